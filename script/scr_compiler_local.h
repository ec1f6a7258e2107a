// Internals of the script compiler: the parse tree, the scanner and parser
// entry, the compile state with its emission fields, the scope blocks of
// local variables, and the routines that compile each kind of node. The
// compiler's users outside script/ go through script/script.h.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "script/scr_local.h"

static_assert(sizeof(void *) == 4, "parse-tree slots hold 32-bit pointers");

// ---------------------------------------------------------------------------
// Parse tree: nodes are arrays of 32-bit slots; slot 0 is the kind.

typedef uint32_t ScrSlot;

enum ScrNodeKind
{
    NODE_NOP = 0,
    NODE_ASSIGNMENT = 2,
    NODE_LOCAL_VARIABLE = 5,
    NODE_PRIMITIVE_EXPRESSION = 8,
    NODE_INTEGER = 9,
    NODE_FLOAT = 10,
    NODE_MINUS_INTEGER = 11,
    NODE_MINUS_FLOAT = 12,
    NODE_STRING = 13,
    NODE_ISTRING = 14,
    NODE_ARRAY_VARIABLE = 15,
    NODE_FIELD_VARIABLE = 17,
    NODE_VARIABLE = 19,
    NODE_FUNCTION = 20,
    NODE_CALL_EXPRESSION = 21,
    NODE_LOCAL_FUNCTION = 22,
    NODE_FAR_FUNCTION = 23,
    NODE_FUNCTION_POINTER = 24,
    NODE_CALL = 25,
    NODE_METHOD = 26,
    NODE_CALL_EXPRESSION_STATEMENT = 27,
    NODE_SCRIPT_CALL = 28,
    NODE_RETURN = 29,
    NODE_END = 30,
    NODE_WAIT = 31,
    NODE_SCRIPT_THREAD_CALL = 32,
    NODE_UNDEFINED = 33,
    NODE_SELF = 34,
    NODE_LEVEL = 36,
    NODE_GAME = 37,
    NODE_ANIM = 38,
    NODE_IF = 39,
    NODE_IF_ELSE = 40,
    NODE_WHILE = 41,
    NODE_FOR = 42,
    NODE_INC = 43,
    NODE_DEC = 44,
    NODE_BINARY_EQUALS = 45,
    NODE_STATEMENT_LIST = 46,
    NODE_DEVELOPER_STATEMENT_LIST = 47,
    NODE_EXPRESSION_LIST = 48,
    NODE_BOOL_OR = 49,
    NODE_BOOL_AND = 50,
    NODE_BINARY = 51,
    NODE_BOOL_NOT = 52,
    NODE_BOOL_COMPLEMENT = 53,
    NODE_SIZE = 54,
    NODE_SELF_FIELD = 55,
    NODE_WAITTILL = 57,
    NODE_WAITTILLMATCH = 58,
    NODE_WAITTILLFRAMEEND = 59,
    NODE_NOTIFY = 60,
    NODE_ENDON = 61,
    NODE_SWITCH = 62,
    NODE_CASE = 63,
    NODE_DEFAULT = 64,
    NODE_BREAK = 65,
    NODE_CONTINUE = 66,
    NODE_EXPRESSION = 67,
    NODE_EMPTY_ARRAY = 68,
    NODE_ANIMATION = 69,
    NODE_THREAD = 70,
    NODE_BEGIN_DEVELOPER_THREAD = 71,
    NODE_END_DEVELOPER_THREAD = 72,
    NODE_USING_ANIMTREE = 73,
    NODE_FALSE = 74,
    NODE_TRUE = 75,
    NODE_ANIMTREE = 76,
    NODE_BREAKON = 77,
    NODE_BREAKPOINT = 78,
    NODE_PROF_BEGIN = 79,
    NODE_PROF_END = 80,
    NODE_DEBUGGER_VARIABLE = 82,
    NODE_INCLUDE = 88,
};

inline ScrSlot Scr_SlotOf(const void *p)
{
    return (ScrSlot)(uintptr_t)p;
}
inline ScrSlot *Scr_NodeOf(ScrSlot slot)
{
    return reinterpret_cast<ScrSlot *>((uintptr_t)slot);
}

// Node memory of the compiling instance (one user hunk per file).
void Scr_InitAllocNode(int inst);
void Scr_ShutdownAllocNode(int inst);   // destroys it
void Scr_ReleaseAllocNode(int inst);    // the file's tree is done: kept emptied for the next file
bool Scr_HasNodeMemory(int inst);
ScrSlot *Scr_AllocNodeSlots(int count);
// A node of kind `kind` followed by `count` slots.
ScrSlot *Scr_NewNode(int kind, int count, const ScrSlot *slots);
ScrSlot *Scr_Node0(int kind);
ScrSlot *Scr_Node1(int kind, ScrSlot a);
ScrSlot *Scr_Node2(int kind, ScrSlot a, ScrSlot b);
ScrSlot *Scr_Node3(int kind, ScrSlot a, ScrSlot b, ScrSlot c);
ScrSlot *Scr_Node4(int kind, ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d);
ScrSlot *Scr_Node5(int kind, ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e);
ScrSlot *Scr_Node6(ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e, ScrSlot f);   // NODE_THREAD
ScrSlot *Scr_Node7(ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e, ScrSlot f, ScrSlot g);   // NODE_IF_ELSE
ScrSlot *Scr_Node8(ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e, ScrSlot f, ScrSlot g, ScrSlot h);   // NODE_FOR
// Lists: header {first entry, last entry}; entries {value, next}; the first
// entry is a placeholder holding a NODE_NOP node.
ScrSlot *Scr_NewList();
void Scr_AppendList(ScrSlot *list, ScrSlot value);
// Expression lists: a NODE_NOP node used as the head pointer, entries
// prepended, so they run from the last expression written to the first.
ScrSlot *Scr_NewExpressionList();
void Scr_PrependExpressionList(ScrSlot *head, ScrSlot value);
ScrSlot *Scr_NewItem(ScrSlot value, int pos);   // {value, position}
inline ScrSlot *Scr_ListFirst(const ScrSlot *list)   // first real entry or null
{
    return Scr_NodeOf(Scr_NodeOf(list[0])[1]);
}
inline ScrSlot *Scr_ExprListFirst(const ScrSlot *head)
{
    return Scr_NodeOf(head[0]);
}
int Scr_ExprListCount(const ScrSlot *head);

// The root: {include list, definition list}.
struct ScrParseRoot
{
    ScrSlot *includes;
    ScrSlot *definitions;
};

// ---------------------------------------------------------------------------
// Scanner and parser.

enum
{
    SCR_SCANNER_BUFFER_SIZE = 16384,
    SCR_SCANNER_READ_SIZE = 8192,
    SCR_MAX_STRING_BODY = 8191,
    SCR_PARSER_STACK_INITIAL = 200,
    SCR_PARSER_STACK_MAX = 10000,
};

// Parses the source (first "+", then the text) into a tree. Returns false
// only when errors are merely being recorded; a compile error otherwise
// unwinds.
bool Scr_ParseText(int inst, const char *text, int length, ScrParseRoot *root);
// The reader the scanner refills through: at most maxSize bytes, never past
// a newline; the "+" first.
int Scr_ReadScannerInput(char *buffer, int maxSize);
// The file's count of precache entries (includes and far references).
int Scr_GetParsePrecacheCount();
void Scr_AdjustParsePrecacheCount(int delta);

// The scanner on its own: tokens of a text (the "+" first), each with its
// value and position; 0 at the end.
void Scr_BeginScan(int inst, const char *text, int length);
int Scr_ScanToken(uint32_t *value, int *pos);

// Scanner internals shared with the parser.
int Scr_ScannerLex();
void Scr_ScannerReset();
extern int scr_parseInst;
extern int scr_scanPos;        // position counter
extern int scr_lastTokenPos;   // position of the last scanned token
extern int scr_lastToken;

// ---------------------------------------------------------------------------
// Compile errors.

// Formats, then unwinds with Com_Error code 5 (or records it when errors are
// only recorded and returns).
void Scr_CompileError(int inst, int sourcePos, const char *fmt, ...) VRN_PRINTF(3, 4);
void Scr_SetCompileSource(int inst, const char *fileName, const char *text, int length);
struct ScrCompileSourceState
{
    const char *fileName;
    const char *text;
    int length;
};
void Scr_SaveCompileSource(int inst, ScrCompileSourceState *out);
void Scr_RestoreCompileSource(int inst, const ScrCompileSourceState &saved);
// The last compile error of an instance, for callers that report it again
// and for tests: its message and source position.
const char *Scr_GetLastCompileError(int inst, int *sourcePos);
void Scr_ClearLastCompileError(int inst);
void Scr_GetLineInfo(const char *text, int length, int sourcePos, int *line, int *column, char *lineText, int lineSize);
void Scr_PrintSourcePos(int channel, const char *fileName, const char *text, int length, int sourcePos,
                        char *lineText, int lineSize, bool fromSaveGame);

// ---------------------------------------------------------------------------
// Code position tables (only with the instance's developer flag).
void Scr_CreateCodePosTables(int inst);
void Scr_DropCodePosTables(int inst);
void Scr_RecordSourcePos(int inst, int sourcePos, int flags);
void Scr_UnrecordSourcePos(int inst);
int Scr_GetSourcePosCount(int inst);
bool Scr_FindSourcePos(int inst, const uint8_t *codePos, int index, int *sourcePos, int *flags);
// Gives the pending end-of-function record its position (flag 4 added).
void Scr_FillPendingSourcePos(int inst, int sourcePos);
bool Scr_HasCodePosTables(int inst);

enum
{
    SOURCEPOS_STATEMENT = 1,
    SOURCEPOS_CALL = 3,
    SOURCEPOS_PATCHED = 4,
    SOURCEPOS_BUILTIN = 9,
    SOURCEPOS_NOTIFY = 16,
    SOURCEPOS_PENDING = -1,
    SOURCEPOS_END_OF_FUNCTION = -2,
};

// ---------------------------------------------------------------------------
// Emission.

enum ScrCodeMode
{
    SCR_CODE_NORMAL = 0,
    SCR_CODE_DEVELOPER = 1,
    SCR_CODE_DISCARDED = 2,
};

enum
{
    SCR_MAX_PENDING_CONSTANTS = 32,
    SCR_MAX_LOCALS = 64,
    SCR_MAX_BLOCK_LIST = 512,
    SCR_FUNC_TABLE_SIZE = 1024,
    SCR_MAX_BUILTIN_ARGS = 255,
};

struct ScrConstant
{
    uint32_t value;
    int type;   // ScrVarType
    int pos;
};

// Scope block of local variables.
struct ScrLocalBlock
{
    int abortState;   // 0 reachable, 1 continue, 2 break, 3 return
    int createdCount;
    int publicCount;
    int nameCount;
    uint64_t assignedBits;
    uint32_t names[SCR_MAX_LOCALS];
};
static_assert(sizeof(ScrLocalBlock) == 24 + 256, "ScrLocalBlock layout");

enum
{
    SCR_ABORT_NONE = 0,
    SCR_ABORT_CONTINUE = 1,
    SCR_ABORT_BREAK = 2,
    SCR_ABORT_RETURN = 3,
};

struct ScrBlockList
{
    ScrLocalBlock **blocks;   // SCR_MAX_BLOCK_LIST entries
    int count;
};

// A pending forward jump of "break" or "continue".
struct ScrJumpRecord
{
    uint8_t *operand;
    uint8_t *after;
    ScrJumpRecord *next;
};

struct ScrCompileState
{
    HunkUser *program;
    uint8_t *programStart;
    uint8_t *lastItem;
    uint8_t *lastOpcode;
    uint8_t *prevOpcode;
    int stackDepth;
    int maxStackDepth;
    int maxCallDepth;
    bool statementStart;
    bool keepReferences;
    bool mustBeAssigned;
    int codeMode;
    ScrConstant constants[SCR_MAX_PENDING_CONSTANTS];
    int constantCount;
    // Loop and switch context.
    bool canBreak;
    bool canContinue;
    ScrJumpRecord *breakJumps;
    ScrJumpRecord *continueJumps;
    ScrLocalBlock *breakBlock;
    ScrBlockList *breakBlocks;
    ScrBlockList *continueBlocks;
    // Current file.
    unsigned functionTable;     // object: function name -> CodePos
    unsigned pendingRefTable;   // object: function name -> placeholders
    int animTree;               // current animation tree index, -1 when none
    bool inDeveloperThread;
    int developerThreadPos;
    bool firstNormalFunction;
    bool firstDeveloperFunction;
};

extern ScrCompileState scr_compile[SCRIPTINSTANCE_COUNT];
extern uint32_t scr_checksum[SCRIPTINSTANCE_COUNT];

void Scr_BeginCompile(int inst);   // program buffer, builtin tables
uint8_t *Scr_CodeEnd(int inst);
void Scr_SetCodeEnd(int inst, uint8_t *end);   // discards code after end
void Scr_FreeProgram(int inst);                 // the program hunk goes; no program is left
void Scr_EmitOpcode(int inst, int opcode, int stackChange, int callKind);
void Scr_EmitByte(int inst, int value);
void Scr_EmitShort(int inst, int value);
void Scr_EmitInt(int inst, int32_t value);
void Scr_EmitCodepos(int inst, uint32_t value);
void Scr_EmitFloat(int inst, float value);
uint8_t *Scr_EmitPlaceholder(int inst, int size);   // zero bytes; their address
void Scr_EmitCanonicalName(int inst, ScrStringId id);
void Scr_EmitStringId(int inst, ScrStringId id);
// A string constant's reference becomes the program's user reference, which
// goes with the scripts; code being discarded gives it up.
void Scr_HoldConstString(int inst, ScrStringId id);
void Scr_PushConstant(int inst, const ScrConstant &c);
bool Scr_PopConstant(int inst, ScrConstant *c);
void Scr_FlushConstants(int inst);
void Scr_EmitConstant(int inst, const ScrConstant &c);
void Scr_EmitInteger(int inst, int value, int pos);
void Scr_ReleaseStackValue(int inst, ScrStackValue value);
void Scr_ReleaseConstant(int inst, const ScrConstant &c);
bool Scr_IsDiscarding(int inst);
// Writes a forward distance into a u16 jump operand, or reports
// "jump too long" at the position when it does not fit.
void Scr_PatchShortJump(int inst, uint8_t *operand, const uint8_t *target, int sourcePos);
void Scr_PatchLongJump(uint8_t *operand, const uint8_t *target);

// ---------------------------------------------------------------------------
// Local variables and scope blocks.

ScrLocalBlock *Scr_AllocBlock();
ScrBlockList *Scr_NewBlockList();   // room for SCR_MAX_BLOCK_LIST blocks, in compile memory
// The source position of a statement that holds other statements ("if",
// loops, "switch", blocks), -1 for any other statement.
int Scr_NestingStatementPos(const ScrSlot *statement);
void Scr_FreeCompileMemory();
void Scr_ScanFunctionLocals(int inst, ScrSlot *thread);
void Scr_ScanStatementLocals(int inst, ScrSlot *statement, ScrLocalBlock *block);
int Scr_LocalIndex(int inst, ScrLocalBlock *block, ScrStringId name, int pos, bool assigning);
void Scr_AlignBlock(int inst, ScrLocalBlock *nested, const ScrLocalBlock *outer);
void Scr_CreatePublicLocals(int inst, ScrLocalBlock *block);
void Scr_RemoveOwnLocals(int inst, ScrLocalBlock *block);
void Scr_RemoveLocalsDownTo(int inst, ScrLocalBlock *block, int publicCount);
void Scr_MergeReachingBlocks(ScrLocalBlock *target, ScrLocalBlock **blocks, int count);

// ---------------------------------------------------------------------------
// Expressions, calls and statements.

// Compiles an expression: emits code (returns false) or leaves a constant in
// *out (returns true).
bool Scr_CompileExpression(int inst, ScrSlot *expr, ScrLocalBlock *block, ScrConstant *out);
bool Scr_CompilePrimitive(int inst, ScrSlot *expr, ScrLocalBlock *block, ScrConstant *out);
void Scr_CompileExpressionValue(int inst, ScrSlot *expr, ScrLocalBlock *block);   // constant emitted
void Scr_CompilePrimitiveValue(int inst, ScrSlot *expr, ScrLocalBlock *block);
void Scr_CompileVariableRead(int inst, ScrSlot *var, ScrLocalBlock *block);
void Scr_CompileVariableRef(int inst, ScrSlot *var, ScrLocalBlock *block);
void Scr_CompileArrayElementTarget(int inst, ScrSlot *var, ScrLocalBlock *block);
void Scr_CompileFieldObject(int inst, ScrSlot *expr, int pos, ScrLocalBlock *block);
void Scr_CompileCall(int inst, ScrSlot *call, ScrLocalBlock *block, bool isStatement);
void Scr_CompileMethodCall(int inst, ScrSlot *method, ScrLocalBlock *block, bool isStatement);
void Scr_EmitFunctionRef(int inst, ScrSlot *function, int pos);
void Scr_CompileArgs(int inst, ScrSlot *head, ScrLocalBlock *block);
void Scr_CompileStatementList(int inst, ScrSlot *list, bool isLast, int endPos, ScrLocalBlock *block);
void Scr_CompileStatement(int inst, ScrSlot *statement, bool isLast, int endPos, ScrLocalBlock *block);
void Scr_CompileFunction(int inst, ScrSlot *thread);
// Notes the opcode just emitted as one a thread may resume after, with the
// block's live locals.
void Scr_RecordResumePoint(int inst, const ScrLocalBlock *block);

// Builtins (scr_builtins.cpp).
void Scr_ClearBuiltins(int inst);
// Forgets the caches without releasing their names (the string table was
// started over).
void Scr_ForgetBuiltinCache(int inst);
// Releases the per-load caches; the handler table stays for the level.
void Scr_ReleaseBuiltinCache(int inst);
unsigned Scr_RegisterBuiltin(int inst, void *handler);
void *Scr_GetBuiltinHandler(int inst, unsigned index);
unsigned Scr_GetBuiltinCount(int inst);
// The handler of a builtin named by id (null when unknown), whether it is
// developer-only; looked up in the game's tables at most once per load.
void *Scr_FindBuiltin(int inst, ScrStringId name, bool method, bool *developer);

void *Scr_CompileAlloc(int size);   // released by Scr_FreeCompileMemory

// Whether only developer blocks that are discarded follow the list entry.
bool Scr_OnlyDiscardedFollow(int inst, const ScrSlot *entry);

// Walks a statement list with the brace blocks in it entered in place (their
// statements share the list's scope), the rest of each outer list kept in
// compile memory, so that blocks in blocks cost no native stack. Next gives
// each statement that is not a brace block, with whether it is the last that
// runs (for a list that is itself last), and null at the end.
struct ScrStatementWalk
{
    struct Outer;
    int inst;
    ScrSlot *entry;
    bool isLast;
    Outer *outer;
};
void Scr_BeginStatementWalk(ScrStatementWalk *walk, int inst, ScrSlot *list, bool isLast);
ScrSlot *Scr_NextStatement(ScrStatementWalk *walk, bool *last);

// The compiler walks the tree with one native call per level of nesting
// (statements in statements, expressions in brackets, calls and fields).
// The parser bounds most nesting, but chains such as «a.b.c...» or
// «a f() g() h()...» are not bounded by it, and a level of some kinds costs
// more stack than the parser's entries for it. A load's compile gets a
// budget of native stack, well inside a main thread's 1 MB, and nesting that
// would go beyond it is reported like nesting beyond the parser's own stack:
// "bad syntax" at the position of the statement or expression.
enum
{
    SCR_COMPILE_STACK_BUDGET = 512 * 1024,
};
void Scr_ResetCompileStack();   // a load starts: no file is being compiled
void Scr_CheckCompileStack(int inst, int sourcePos);
bool Scr_IsEndlessCondition(const ScrSlot *cond);

// Animation references: registers the 32-bit placeholder of a "%name" with
// the file's current animation tree (the tree layer fills it). Until that
// layer exists the name is only released.
void Scr_EmitAnimation(int inst, uint8_t *placeholder, ScrStringId name, int pos);

// Per-load file tables (scr_compile_file.cpp): the function table of a file
// that is fully compiled (0 otherwise), a file's pending-reference table
// (made on first use), and the precache entries of the load.
struct ScrPrecacheEntry
{
    uint16_t filename;   // canonical name, one reference
    uint8_t include;     // 1 "#include", 0 a «path::f» reference
    int sourcePos;
    unsigned table;      // the file's function table once loaded
};
enum
{
    SCR_MAX_PRECACHE_ENTRIES = 1024,
};
unsigned Scr_GetCompiledFunctionTable(int inst, ScrStringId file);
unsigned Scr_GetFilePendingRefTable(int inst, ScrStringId file);
void Scr_AddPrecacheEntry(int inst, ScrStringId file, int sourcePos, bool include);
void Scr_CompileSwitch(int inst, ScrSlot *s, bool isLast, int endPos, ScrLocalBlock *block);
void Scr_FillJumps(ScrJumpRecord *list, const uint8_t *target);
void Scr_UsingTree(int inst, ScrStringId name, int pos);
void Scr_BeginLoadTables(int inst);
// Forgets the load's tables and builtin caches without freeing them (the
// variables and strings were started over).
void Scr_ForgetLoadTables(int inst);
// The canonical file name of a path written in the script (the path's
// reference is consumed); a path too long for any file name is a compile
// error at its position.
ScrStringId Scr_CompilePath(int inst, ScrStringId path, int pos);

// A variable's value without taking a reference: the compiler's tables only
// look at what they hold.
inline ScrStackValue Scr_PeekVariableValue(int inst, unsigned record)
{
    const ScrVariable *v = Scr_ChildEntry(inst, record);
    return ScrStackValue{v->u.value, Scr_EntryType(v)};
}

// ---------------------------------------------------------------------------
// Script sources (scr_sourcebuf.cpp): the text of a file as the loader reads
// it, and the per-load record of every file asked for.
struct ScrSourceText
{
    const char *text;
    int length;
    void *fileBuffer;   // read from the file system: freed with the text
    char *heapText;     // a saved game's copy: freed with the text
};
// The file's text from the raw-file asset or the file system, as the mod
// folder and "developer" decide; false when missing. Records the source
// buffer either way.
bool Scr_ReadFile(const char *fileName, const uint8_t *codeStart, int inst, ScrSourceText *out);
// As Scr_ReadFile, unless a saved game's texts are waiting: then the last of
// them.
bool Scr_ReadFileForInstance(const char *fileName, const uint8_t *codeStart, int inst, ScrSourceText *out);
void Scr_ReleaseSourceText(ScrSourceText *text);
bool Scr_SourcesFromSaveGame(int inst);
// The source buffer holding a position of the program (-1 outside it), its
// file name and its kept text (null without debug information).
int Scr_GetSourceBufferIndex(int inst, const uint8_t *codePos);
int Scr_GetSourceBufferCount(int inst);
const char *Scr_GetSourceBufferName(int inst, int index);
const char *Scr_GetSourceBufferText(int inst, int index, int *length);
// A buffer marked for saved games: its kept text (null when none) and its
// length (-1 for a missing file); false for one not marked.
bool Scr_GetSavedSourceBuffer(int inst, int index, const char **text, int *length);
const char *Scr_GetSourceFileOfCode(int inst, const uint8_t *codePos);

// A compile error located by a code position (linking), with the file, line
// and column of that position when debug information exists, else its
// offset in the program.
[[noreturn]] void Scr_CompileErrorAtCode(int inst, const uint8_t *codePos, const char *fmt, ...) VRN_PRINTF(3, 4);

// The loader (scr_load.cpp): the function table of a file named by its
// canonical name, loading and compiling it first when needed; 0 when the
// file cannot be read.
unsigned Scr_LoadScriptOfName(int inst, ScrStringId canonical);
// The function table of a file of this load, compiled or not (0 when none).
unsigned Scr_GetFileFunctionTable(int inst, ScrStringId file);
bool Scr_IsFileListed(int inst, ScrStringId file);
void Scr_ListFile(int inst, ScrStringId file);
void Scr_CompileLoadedFile(int inst, ScrStringId file, const char *path, const char *text, int length);
