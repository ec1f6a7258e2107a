// One file's compile: its functions registered in its function table, their
// bodies compiled, the parse tree released, and the references to its own
// functions patched. The tables of a load (which files are compiled, each
// file's functions and pending references) live as script objects from
// Scr_BeginCompile to Scr_EndCompile.
#include "script/scr_compiler_local.h"

#include <initializer_list>
#include <string.h>

namespace
{
// Turns parsed script files into linked code and keeps, per script instance, the tables that tie
// the files of one load together. A compile walks the definitions twice, first to register names
// and then to emit bodies, then drops the tree and writes code positions into the recorded
// placeholders. A text compiled by itself leaves references to undefined names pending, while a
// file of a load first brings in what it includes or names, which re-enters the compile.
// Scr_BeginLoadTables has to run before the compiles and Scr_EndCompile after them. A stack budget
// bounds how deep the nesting goes.
struct ScrLoadTables
{
    // A file is listed here before its int arrives at the end of Scr_CompileFile, so being present
    // and being compiled are two different answers.
    unsigned loadedScripts;   // file -> int once compiled
    unsigned functionTables;  // file -> object: function name -> CodePos
    // The value under a function name is an object again: key 0 holds the count, and the keys from
    // 1 up to that count hold the placeholders.
    unsigned pendingTables;   // file -> object: function name -> placeholders
    // Used as a stack. A file's entries form one run, and a file loaded from inside it puts its
    // own run above and pops it before returning.
    ScrPrecacheEntry precache[SCR_MAX_PRECACHE_ENTRIES];
    int precacheCount;
};
ScrLoadTables scr_load[SCRIPTINSTANCE_COUNT];

// Returns the object stored under the name and creates an empty one on first use. The order of the
// callers therefore does not matter: a reference to a file may create its pending table first, and
// the compile of that file then picks up the same object.
unsigned Scr_GetObjectChild(int inst, unsigned table, unsigned name)
{
    unsigned record = Scr_FindVariable(table, name, inst);
    if (record)
        return Scr_PeekVariableValue(inst, record).value;
    record = Scr_GetVariable(inst, table, name);
    unsigned object = Scr_AllocStruct(inst);
    Scr_SetVariableValue(inst, ScrStackValue{object, SCR_TYPE_OBJECT}, record);
    return object;
}

// Links the pending references to one name: each placeholder gets the
// function's code position. A reference from another file written as
// «thisfile::name» holds 1 and may only be met by the file's own function.
void Scr_LinkName(int inst, unsigned refs, ScrStackValue fn, bool allowFar)
{
    ScrStackValue count = Scr_PeekVariableValue(inst, Scr_FindVariable(refs, Scr_IntKeyName(0), inst));
    // A count of 2 means placeholders under keys 1 and 2, so the loop starts at 1 and includes the
    // count.
    for (int i = 1; i <= (int)count.value; ++i)
    {
        ScrStackValue ref = Scr_PeekVariableValue(inst, Scr_FindVariable(refs, Scr_IntKeyName(i), inst));
        uint8_t *placeholder = reinterpret_cast<uint8_t *>((uintptr_t)ref.value);
        // The type of the reference tells which kind of code made it. Developer code may use
        // either kind of function, but normal code may not depend on one that is not even
        // registered when developer script is off.
        if (fn.type == SCR_TYPE_DEVELOPER_CODEPOS && ref.type == SCR_TYPE_CODEPOS)
            Scr_CompileErrorAtCode(inst, placeholder,
                                   "normal script cannot reference a function in a /# ... #/ comment");
        // A name without a definition arrives here as an undefined value, so the error is raised
        // at the place in the code that uses the name.
        if (fn.type != SCR_TYPE_CODEPOS && fn.type != SCR_TYPE_DEVELOPER_CODEPOS)
            Scr_CompileErrorAtCode(inst, placeholder, "unknown function");
        // The marker byte has to be read before the copy below overwrites it. For the same reason
        // a placeholder is linked once, and the callers then remove the name from the pending
        // table.
        if (!allowFar && placeholder[0] == 1)
            Scr_CompileErrorAtCode(inst, placeholder, "unknown function");
        // Copied as bytes because an operand inside the code need not be aligned.
        memcpy(placeholder, &fn.value, 4);
    }
}

// A missing name gives the undefined type and no error, which leaves it to the caller to decide
// whether absence matters.
ScrStackValue Scr_FunctionValue(int inst, unsigned functions, unsigned name)
{
    unsigned record = Scr_FindVariable(functions, name, inst);
    return record ? Scr_PeekVariableValue(inst, record) : ScrStackValue{0, SCR_TYPE_UNDEFINED};
}

bool Scr_IsFunctionValue(const ScrStackValue &fn)
{
    return fn.type == SCR_TYPE_CODEPOS || fn.type == SCR_TYPE_DEVELOPER_CODEPOS;
}

// Links the file's pending references. When only the names it defines are
// linked, the others stay pending for a later file of the load; otherwise a
// name it does not define is an unknown function.
void Scr_LinkFile(int inst, unsigned functions, unsigned pending, bool definedOnly)
{
    for (unsigned id = Scr_GetFirstChildId(pending, inst); id;)
    {
        unsigned record = Scr_RecordOfId(inst, id);
        // The next id is taken first because linking removes the current record from the table
        // being walked.
        unsigned nextId = Scr_GetNextSiblingId(inst, id);
        unsigned name = Scr_GetVariableName(inst, record);
        ScrStackValue fn = Scr_FunctionValue(inst, functions, name);
        // With definedOnly off, undefined names go through as well, and Scr_LinkName turns them
        // into errors.
        if (!definedOnly || Scr_IsFunctionValue(fn))
        {
            Scr_LinkName(inst, Scr_PeekVariableValue(inst, record).value, fn, true);
            Scr_RemoveVariable(name, inst, pending);
        }
        id = nextId;
    }
}

// The message of a second definition met through an include: the file
// holding the code of the first one, when it has code.
[[noreturn]] void Scr_AlreadyDefined(int inst, unsigned name, uint32_t codePos, int sourcePos)
{
    const char *text = Scr_StringFromId((ScrStringId)name, inst);
    // The position is 0 from registration until a body has been compiled, and then there is no
    // code to look a file up by.
    const char *file = codePos ? Scr_GetSourceFileOfCode(inst, reinterpret_cast<const uint8_t *>((uintptr_t)codePos))
                               : nullptr;
    if (file)
        Scr_CompileError(inst, sourcePos, "function '%s' already defined in '%s'", text, file);
    else
        Scr_CompileError(inst, sourcePos, "function '%s' already defined", text);
    // Scr_CompileError can come back while errors are merely recorded, so this call is what keeps
    // the function from returning.
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "function '%s' already defined", text);
}

// Copies the functions of an included file into this file's name space:
// none may be defined here or by an earlier include of this file; this
// file's references to them are linked, but not references that other
// files made to this file by name.
void Scr_AddIncludedFunctions(int inst, unsigned functions, unsigned pending, const ScrPrecacheEntry *entries,
                              int first, int index)
{
    const unsigned includedTable = entries[index].table;
    for (unsigned id = Scr_GetFirstChildId(includedTable, inst); id; id = Scr_GetNextSiblingId(inst, id))
    {
        unsigned record = Scr_RecordOfId(inst, id);
        unsigned name = Scr_GetVariableName(inst, record);
        ScrStackValue fn = Scr_PeekVariableValue(inst, record);
        ScrStackValue own = Scr_FunctionValue(inst, functions, name);
        if (Scr_IsFunctionValue(own))
            Scr_AlreadyDefined(inst, name, own.value, entries[index].sourcePos);
        // Looking back at earlier includes compares each pair once and reports the clash at the
        // later one. The third include, for example, is checked against the first two.
        for (int j = first; j < index; ++j)
        {
            // A file that is merely named brings no functions into this name space and cannot
            // clash.
            if (!entries[j].include || !entries[j].table)
                continue;
            ScrStackValue earlier = Scr_FunctionValue(inst, entries[j].table, name);
            if (Scr_IsFunctionValue(earlier))
                Scr_AlreadyDefined(inst, name, earlier.value, entries[index].sourcePos);
        }
        // Nothing is written to this file's own function table: an included function just resolves
        // pending references. A file that includes this one therefore does not see the functions
        // that came from here.
        unsigned refsRecord = Scr_FindVariable(pending, name, inst);
        if (refsRecord)
        {
            Scr_LinkName(inst, Scr_PeekVariableValue(inst, refsRecord).value, fn, false);
            // Once removed, the name is no longer there for the final Scr_LinkFile to report as
            // unknown.
            Scr_RemoveVariable(name, inst, pending);
        }
    }
}

// Loads the files this one includes or names, in the order written, then
// links its references.
void Scr_LoadReferencedFiles(int inst, int first, int end)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrLoadTables &load = scr_load[inst];
    // Loading another file rewrites the shared compile state, so this file's two tables are held
    // in locals.
    const unsigned functions = cs.functionTable;
    const unsigned pending = cs.pendingRefTable;
    for (int i = first; i < end; ++i)
    {
        // The loaded file's own entries follow this file's.
        load.precacheCount = end;
        ScrPrecacheEntry &entry = load.precache[i];
        const ScrStringId name = entry.filename;
        entry.table = Scr_LoadScriptOfName(inst, name);
        if (!entry.table)
            Scr_CompileError(inst, entry.sourcePos, "Could not find script '%s'", Scr_StringFromId(name, inst));
        if (entry.include)
        {
            // Comparing ids is enough because include paths were made canonical before they were
            // added. Two spellings that lead to the same canonical name count as duplicates.
            for (int j = i + 1; j < end; ++j)
            {
                if (load.precache[j].include && load.precache[j].filename == name)
                    Scr_CompileError(inst, load.precache[j].sourcePos, "Duplicate #include");
            }
            Scr_AddIncludedFunctions(inst, functions, pending, load.precache, first, i);
        }
    }
    // The names were held until the duplicate checks were done.
    for (int i = first; i < end; ++i)
    {
        Scr_ReleaseString(load.precache[i].filename, inst);
        load.precache[i].filename = 0;
    }
    // Pops this file's run. If it held entries 3 to 5, the count goes back to 3, which is where
    // the run of the file that loaded it ends.
    load.precacheCount = first;
    // The includes are in by now, so a name that is still pending and not defined here has nowhere
    // left to come from.
    Scr_LinkFile(inst, functions, pending, false);
}

// Consumes the parse tree: the nodes are released before either kind of linking starts. With
// loadReferences set, an unknown name is an error; without it, the name stays pending.
void Scr_CompileFile(int inst, ScrStringId file, const ScrParseRoot &root, bool loadReferences)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrLoadTables &load = scr_load[inst];
    // Marks the start of this file's run. Entries added from here until the references are loaded,
    // including those added while bodies compile, belong to it.
    const int precacheFirst = load.precacheCount;
    cs.functionTable = Scr_GetObjectChild(inst, load.functionTables, file);
    cs.pendingRefTable = Scr_GetObjectChild(inst, load.pendingTables, file);
    cs.keepReferences = false;
    cs.animTree = -1;
    cs.codeMode = SCR_CODE_NORMAL;
    cs.inDeveloperThread = false;

    // Filling the table exactly is allowed. Scr_AddPrecacheEntry tests again for each single
    // entry.
    if (Scr_GetParsePrecacheCount() + load.precacheCount > SCR_MAX_PRECACHE_ENTRIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_PRECACHE_ENTRIES exceeded");
    for (ScrSlot *e = Scr_ListFirst(root.includes); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *include = Scr_NodeOf(e[0]);
        ScrStringId path = (ScrStringId)include[1];
        // Uses up the tree's reference to the path and gives back one to the canonical name, which
        // then belongs to the entry.
        ScrStringId canonical = Scr_CompilePath(inst, path, (int)include[2]);
        Scr_AddPrecacheEntry(inst, canonical, (int)include[2], true);
    }

    // Register the definitions.
    for (ScrSlot *e = Scr_ListFirst(root.definitions); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *d = Scr_NodeOf(e[0]);
        // The developer marks are checked for nesting and pairing in this pass, so the second pass
        // can flip the flag without testing again.
        if (d[0] == NODE_BEGIN_DEVELOPER_THREAD)
        {
            if (cs.inDeveloperThread)
                Scr_CompileError(inst, (int)d[1], "cannot recurse /#");
            cs.inDeveloperThread = true;
            cs.developerThreadPos = (int)d[1];
        }
        else if (d[0] == NODE_END_DEVELOPER_THREAD)
        {
            if (!cs.inDeveloperThread)
                Scr_CompileError(inst, (int)d[1], "#/ has no matching /#");
            cs.inDeveloperThread = false;
        }
        else if (d[0] == NODE_THREAD)
        {
            // With developer script off the function gets no record at all, so a call to it meets
            // an unknown name.
            if (cs.inDeveloperThread && !Scr_IsDeveloperScript(inst))
                continue;
            unsigned record = Scr_GetVariable(inst, cs.functionTable, d[1]);
            // A record that has just been created is still undefined, so another type here shows
            // an earlier definition in the same file.
            if (Scr_EntryType(Scr_ChildEntry(inst, record)) != SCR_TYPE_UNDEFINED)
                Scr_CompileError(inst, (int)d[4], "function '%s' already defined",
                                 Scr_StringFromId((ScrStringId)d[1], inst));
            // The position stays 0 until the body is compiled, but the type already tells normal
            // functions from developer ones.
            Scr_SetVariableValue(inst,
                                 ScrStackValue{0, cs.inDeveloperThread ? (uint32_t)SCR_TYPE_DEVELOPER_CODEPOS
                                                                       : (uint32_t)SCR_TYPE_CODEPOS},
                                 record);
        }
    }
    if (cs.inDeveloperThread)
        Scr_CompileError(inst, cs.developerThreadPos, "/# has no matching #/");
    cs.firstNormalFunction = true;
    cs.firstDeveloperFunction = true;

    // Compile them.
    cs.inDeveloperThread = false;
    for (ScrSlot *e = Scr_ListFirst(root.definitions); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *d = Scr_NodeOf(e[0]);
        if (d[0] == NODE_BEGIN_DEVELOPER_THREAD)
            cs.inDeveloperThread = true;
        else if (d[0] == NODE_END_DEVELOPER_THREAD)
            cs.inDeveloperThread = false;
        else if (d[0] == NODE_USING_ANIMTREE)
        {
            if (cs.inDeveloperThread)
                Scr_CompileError(inst, (int)d[2], "cannot put #using_animtree inside /# ... #/ comment");
            Scr_UsingTree(inst, (ScrStringId)d[1], (int)d[3]);
            Scr_ReleaseString((ScrStringId)d[1], inst);
        }
        else if (d[0] == NODE_THREAD)
        {
            Scr_ScanFunctionLocals(inst, d);
            const bool developer = cs.inDeveloperThread;
            uint8_t *fill = nullptr;
            uint32_t checksum = 0;
            // An unwanted developer function is still compiled, so its errors are reported.
            // Afterwards the end of the code and the checksum go back to the values noted here.
            if (developer && !Scr_IsDeveloperScript(inst))
            {
                fill = Scr_CodeEnd(inst);
                checksum = scr_checksum[inst];
                cs.codeMode = SCR_CODE_DISCARDED;
            }
            else if (developer)
                cs.codeMode = SCR_CODE_DEVELOPER;
            cs.canBreak = cs.canContinue = false;
            cs.breakJumps = cs.continueJumps = nullptr;
            cs.breakBlocks = cs.continueBlocks = nullptr;
            cs.breakBlock = nullptr;
            bool &first = developer ? cs.firstDeveloperFunction : cs.firstNormalFunction;
            // The first function of each kind gets a lone opcode in front. It is emitted before
            // the function's position is taken, so the position points past it, and after the
            // discard mark, so it vanishes together with a discarded body.
            if (first)
            {
                first = false;
                Scr_EmitOpcode(inst, 0, 0, 0);
                Scr_RecordSourcePos(inst, 0, 0);
                Scr_RecordSourcePos(inst, SOURCEPOS_END_OF_FUNCTION, 0);
            }
            if (cs.codeMode != SCR_CODE_DISCARDED)
            {
                // The first pass made this record. It made none for a discarded function, which is
                // why that mode has to skip this step.
                unsigned record = Scr_FindVariable(cs.functionTable, d[1], inst);
                ScrVariable *v = Scr_ChildEntry(inst, record);
                v->u.value = Scr_SlotOf(Scr_CodeEnd(inst));
            }
            // Bounds are offsets from the program start, and the end lies just past the function's
            // last byte.
            const uint32_t start = (uint32_t)(Scr_CodeEnd(inst) - Scr_GetProgramStart(inst));
            Scr_CompileFunction(inst, d);
            if (cs.codeMode != SCR_CODE_DISCARDED)
                Scr_AddFunctionBounds(inst, start, (uint32_t)(Scr_CodeEnd(inst) - Scr_GetProgramStart(inst)));
            if (fill)
            {
                Scr_SetCodeEnd(inst, fill);
                scr_checksum[inst] = checksum;
                // Both pointed into the bytes that were just dropped, which the next function will
                // overwrite.
                cs.lastOpcode = cs.prevOpcode = nullptr;
            }
            cs.codeMode = SCR_CODE_NORMAL;
        }
    }

    // The tree has to go before another file is loaded, because Scr_CompileLoadedFile sets up the
    // same node allocator again. The names and positions needed later already sit in the precache
    // entries.
    Scr_ReleaseAllocNode(inst);
    Scr_FreeCompileMemory();
    if (loadReferences)
        Scr_LoadReferencedFiles(inst, precacheFirst, load.precacheCount);
    else
        Scr_LinkFile(inst, cs.functionTable, cs.pendingRefTable, true);
    // Comes last on purpose: until then Scr_GetCompiledFunctionTable answers 0 for this file, and
    // it goes on doing so if an error cuts the compile short.
    Scr_SetVariableValue(inst, ScrStackValue{1, SCR_TYPE_INT}, Scr_GetVariable(inst, load.loadedScripts, file));
}
} // namespace

namespace
{
// The lowest stack address the compile of the load's files may reach, and
// how many files are being loaded one inside the other.
uintptr_t scr_compileStackLimit;
int scr_compileStackNesting;

// The budget counts from the outermost file of a load: files loaded from
// inside it spend the same budget.
void Scr_EnterCompileStack()
{
    const uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    // Take a budget of 100. An outermost frame at 1000 sets the limit to 900. A nested frame at
    // 950 lies within the window and keeps 900, while one at 5000 is 4100 above the limit and gets
    // its own, 4900.
    const bool inWindow = here > scr_compileStackLimit && here - scr_compileStackLimit <= SCR_COMPILE_STACK_BUDGET;
    // The count is raised in the first operand, so it goes up whatever the window test says. A
    // frame too low for a whole budget gets the limit 0, since the subtraction would wrap around.
    if (scr_compileStackNesting++ == 0 || !inWindow)
        scr_compileStackLimit = here > SCR_COMPILE_STACK_BUDGET ? here - SCR_COMPILE_STACK_BUDGET : 0;
}

void Scr_LeaveCompileStack()
{
    // The count may already be zero if Scr_ResetCompileStack ran in between, and it must not go
    // negative.
    if (scr_compileStackNesting > 0)
        --scr_compileStackNesting;
}
} // namespace

// Makes the next file that is entered count as outermost, even if earlier calls to
// Scr_LeaveCompileStack were skipped.
void Scr_ResetCompileStack()
{
    scr_compileStackNesting = 0;
}

void Scr_CheckCompileStack(int inst, int sourcePos)
{
    // Relies on a stack that grows toward lower addresses: an address below the limit means the
    // budget is spent.
    if ((uintptr_t)__builtin_frame_address(0) >= scr_compileStackLimit)
        return;
    Scr_CompileError(inst, sourcePos, "bad syntax");
    // Only reached while errors are merely recorded: going on would go
    // deeper still.
    Com_Error(ERR_SCRIPT_COMPILE, ERR_LITERAL_MARKER "bad syntax");
}

// Uses up the caller's reference to path and returns one to the canonical name. The text belongs
// to path, so path is released after the canonical string has been made from it.
ScrStringId Scr_CompilePath(int inst, ScrStringId path, int pos)
{
    // A path in the script text that the file system could never name is
    // the script's error, reported where it is written.
    const char *text = Scr_StringFromId(path, inst);
    // The longest accepted path is one character below the limit, which leaves room for the
    // terminator in a buffer of that size.
    if (Scr_GetStringLength(path, inst) >= SCR_MAX_FILENAME_LENGTH)
        Scr_CompileError(inst, pos, "Filename '%.64s...' exceeds maximum length of %d", text,
                         SCR_MAX_FILENAME_LENGTH);
    ScrStringId canonical = Scr_InternCanonicalFilename(inst, text);
    Scr_ReleaseString(path, inst);
    return canonical;
}

// Gives 0 both for an unlisted file and for one that is listed but still compiling.
unsigned Scr_GetCompiledFunctionTable(int inst, ScrStringId file)
{
    const ScrLoadTables &load = scr_load[inst];
    unsigned record = Scr_FindVariable(load.loadedScripts, file, inst);
    if (!record || Scr_EntryType(Scr_ChildEntry(inst, record)) != SCR_TYPE_INT)
        return 0;
    unsigned fn = Scr_FindVariable(load.functionTables, file, inst);
    return fn ? Scr_PeekVariableValue(inst, fn).value : 0;
}

unsigned Scr_GetFilePendingRefTable(int inst, ScrStringId file)
{
    return Scr_GetObjectChild(inst, scr_load[inst].pendingTables, file);
}

// The entry takes over the caller's reference to the name, and Scr_LoadReferencedFiles or
// Scr_EndCompile gives it back. Its table stays 0 until the file has been loaded.
void Scr_AddPrecacheEntry(int inst, ScrStringId file, int sourcePos, bool include)
{
    ScrLoadTables &load = scr_load[inst];
    if (load.precacheCount >= SCR_MAX_PRECACHE_ENTRIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_PRECACHE_ENTRIES exceeded");
    load.precache[load.precacheCount++] = {file, (uint8_t)(include ? 1 : 0), sourcePos, 0};
}

void Scr_BeginLoadTables(int inst)
{
    ScrLoadTables &load = scr_load[inst];
    // An earlier load must let go of its objects and names before their ids are overwritten below.
    Scr_EndCompile(inst);
    load.loadedScripts = Scr_AllocStruct(inst);
    load.functionTables = Scr_AllocStruct(inst);
    load.pendingTables = Scr_AllocStruct(inst);
    load.precacheCount = 0;
}

// Ids and names are zeroed as they are released, so a repeated call finds nothing to release
// twice.
void Scr_EndCompile(int inst)
{
    ScrLoadTables &load = scr_load[inst];
    // Entries still holding their names: those of single-file compiles, and
    // those of files whose load an error cut short.
    for (int i = 0; i < load.precacheCount; ++i)
    {
        if (load.precache[i].filename && Scr_IsStringTableOpen(inst))
            Scr_ReleaseString(load.precache[i].filename, inst);
        load.precache[i].filename = 0;
    }
    load.precacheCount = 0;
    for (unsigned *table : {&load.loadedScripts, &load.functionTables, &load.pendingTables})
    {
        if (*table)
        {
            // Clearing the children first empties the table even if something else still holds the
            // object.
            Scr_ClearObjectChildren(inst, *table);
            Scr_ReleaseObject(*table, inst);
            *table = 0;
        }
    }
    Scr_ShutdownAllocNode(inst);
    Scr_FreeCompileMemory();
}

// Compiles one text by itself. The files it includes are not loaded, and their names stay held in
// the precache entries until Scr_EndCompile.
void Scr_CompileScriptText(int inst, const char *fileName, const char *text, int length)
{
    ScrStringId file = Scr_InternCanonicalFilename(inst, fileName);
    ScrLoadTables &load = scr_load[inst];
    // Lists the file without the int that marks it as compiled.
    if (!Scr_FindVariable(load.loadedScripts, file, inst))
        Scr_GetVariable(inst, load.loadedScripts, file);
    Scr_ClearLastCompileError(inst);
    Scr_SetCompileSource(inst, fileName, text, length);
    // Registered while the end of the code is still where this file's code will begin.
    Scr_AddSourceBuffer(inst, fileName, Scr_CodeEnd(inst), text, length);
    Scr_InitAllocNode(inst);
    ScrParseRoot root;
    Scr_EnterCompileStack();
    if (!Scr_ParseText(inst, text, length, &root))
    {
        Scr_LeaveCompileStack();
        // Scr_CompileFile, which normally releases the nodes, does not run after a failed parse.
        Scr_ShutdownAllocNode(inst);
        return;
    }
    Scr_CompileFile(inst, file, root, false);
    Scr_LeaveCompileStack();
}

uint32_t Scr_GetChecksum(int inst)
{
    return scr_checksum[inst];
}

const uint8_t *Scr_GetProgramStart(int inst)
{
    return scr_compile[inst].programStart;
}

const uint8_t *Scr_GetProgramEnd(int inst)
{
    return scr_compile[inst].program ? Scr_CodeEnd(inst) : nullptr;
}

// Purely a look-up: strings are searched for and not interned. Each step passes a 0 on, so an
// unknown file, one not yet compiled and an unknown function all give null.
const uint8_t *Scr_GetFunctionCodePos(int inst, const char *fileName, const char *function)
{
    char canonical[SCR_MAX_FILENAME_LENGTH];
    Scr_CanonicalFilename(fileName, canonical);
    ScrStringId file = Scr_FindString(canonical, inst);
    unsigned table = file ? Scr_GetCompiledFunctionTable(inst, file) : 0;
    ScrStringId name = table ? Scr_FindLowercaseString(function, inst) : 0;
    unsigned record = name ? Scr_FindVariable(table, name, inst) : 0;
    if (!record)
        return nullptr;
    return reinterpret_cast<const uint8_t *>((uintptr_t)Scr_PeekVariableValue(inst, record).value);
}

// Unlike Scr_EndCompile, this releases neither objects nor names. It fits where the storage behind
// the ids is already gone; elsewhere the objects would leak.
void Scr_ForgetLoadTables(int inst)
{
    ScrLoadTables &load = scr_load[inst];
    load.loadedScripts = load.functionTables = load.pendingTables = 0;
    load.precacheCount = 0;
    Scr_ForgetBuiltinCache(inst);
}

// Also answers for a file whose compile is still running, and does not create a missing table.
unsigned Scr_GetFileFunctionTable(int inst, ScrStringId file)
{
    unsigned record = Scr_FindVariable(scr_load[inst].functionTables, file, inst);
    return record ? Scr_PeekVariableValue(inst, record).value : 0;
}

// True from the moment of listing, so a file met again while it is still loading is recognised.
bool Scr_IsFileListed(int inst, ScrStringId file)
{
    return Scr_FindVariable(scr_load[inst].loadedScripts, file, inst) != 0;
}

void Scr_ListFile(int inst, ScrStringId file)
{
    // The name stays while the load's tables are keyed by it.
    Scr_AddRefToStringId(file, inst);
    Scr_TransferRefToUser(file, SCR_STRING_USER_LOADING, inst);
    Scr_GetVariable(inst, scr_load[inst].loadedScripts, file);
}

void Scr_CompileLoadedFile(int inst, ScrStringId file, const char *path, const char *text, int length)
{
    // The including file's per-file state comes back once this one is in.
    ScrCompileState &cs = scr_compile[inst];
    // The remaining fields need no saving: Scr_CompileFile leaves the code mode at normal, and the
    // jump lists are set up afresh for each function.
    const unsigned functionTable = cs.functionTable;
    const unsigned pendingRefTable = cs.pendingRefTable;
    const int animTree = cs.animTree;
    const bool inDeveloperThread = cs.inDeveloperThread;
    const int developerThreadPos = cs.developerThreadPos;
    const bool firstNormal = cs.firstNormalFunction;
    const bool firstDeveloper = cs.firstDeveloperFunction;
    ScrCompileSourceState source;
    Scr_SaveCompileSource(inst, &source);

    Scr_InitAllocNode(inst);
    Scr_SetCompileSource(inst, path, text, length);
    ScrParseRoot root;
    Scr_EnterCompileStack();
    if (Scr_ParseText(inst, text, length, &root))
        Scr_CompileFile(inst, file, root, true);
    else
        Scr_ShutdownAllocNode(inst);
    // Reached after a successful and after a failed parse, which keeps enter and leave paired.
    Scr_LeaveCompileStack();

    Scr_RestoreCompileSource(inst, source);
    cs.functionTable = functionTable;
    cs.pendingRefTable = pendingRefTable;
    cs.animTree = animTree;
    cs.inDeveloperThread = inDeveloperThread;
    cs.developerThreadPos = developerThreadPos;
    cs.firstNormalFunction = firstNormal;
    cs.firstDeveloperFunction = firstDeveloper;
}
