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
struct ScrLoadTables
{
    unsigned loadedScripts;   // file -> int once compiled
    unsigned functionTables;  // file -> object: function name -> CodePos
    unsigned pendingTables;   // file -> object: function name -> placeholders
    ScrPrecacheEntry precache[SCR_MAX_PRECACHE_ENTRIES];
    int precacheCount;
};
ScrLoadTables scr_load[SCRIPTINSTANCE_COUNT];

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

// Patches every pending reference of the file to a function it defines;
// names it does not define stay pending for the linking of the load.
void Scr_LinkOwnFunctions(int inst, unsigned functions, unsigned pending)
{
    for (unsigned id = Scr_GetFirstChildId(pending, inst); id;)
    {
        unsigned record = Scr_RecordOfId(inst, id);
        unsigned nextId = Scr_GetNextSiblingId(inst, id);
        unsigned name = Scr_GetVariableName(inst, record);
        unsigned fnRecord = Scr_FindVariable(functions, name, inst);
        ScrStackValue fn = fnRecord ? Scr_PeekVariableValue(inst, fnRecord) : ScrStackValue{0, SCR_TYPE_UNDEFINED};
        if (fn.type == SCR_TYPE_CODEPOS || fn.type == SCR_TYPE_DEVELOPER_CODEPOS)
        {
            unsigned refs = Scr_PeekVariableValue(inst, record).value;
            ScrStackValue count = Scr_PeekVariableValue(inst, Scr_FindVariable(refs, Scr_IntKeyName(0), inst));
            for (int i = 1; i <= (int)count.value; ++i)
            {
                ScrStackValue ref = Scr_PeekVariableValue(inst, Scr_FindVariable(refs, Scr_IntKeyName(i), inst));
                uint8_t *placeholder = reinterpret_cast<uint8_t *>((uintptr_t)ref.value);
                if (fn.type == SCR_TYPE_DEVELOPER_CODEPOS && ref.type == SCR_TYPE_CODEPOS)
                {
                    int pos = 0, flags = 0;
                    Scr_FindSourcePos(inst, placeholder, 0, &pos, &flags);
                    Scr_CompileError(inst, pos, "normal script cannot reference a function in a /# ... #/ comment");
                }
                memcpy(placeholder, &fn.value, 4);
            }
            Scr_RemoveVariable(name, inst, pending);
        }
        id = nextId;
    }
}

void Scr_CompileFile(int inst, ScrStringId file, const ScrParseRoot &root)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrLoadTables &load = scr_load[inst];
    cs.functionTable = Scr_GetObjectChild(inst, load.functionTables, file);
    cs.pendingRefTable = Scr_GetObjectChild(inst, load.pendingTables, file);
    cs.keepReferences = false;
    cs.animTree = -1;
    cs.codeMode = SCR_CODE_NORMAL;
    cs.inDeveloperThread = false;

    if (Scr_GetParsePrecacheCount() + load.precacheCount > SCR_MAX_PRECACHE_ENTRIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_PRECACHE_ENTRIES exceeded");
    for (ScrSlot *e = Scr_ListFirst(root.includes); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *include = Scr_NodeOf(e[0]);
        ScrStringId path = (ScrStringId)include[1];
        ScrStringId canonical = Scr_CompilePath(inst, path, (int)include[2]);
        Scr_AddPrecacheEntry(inst, canonical, (int)include[2], true);
    }

    // Register the definitions.
    for (ScrSlot *e = Scr_ListFirst(root.definitions); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *d = Scr_NodeOf(e[0]);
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
            if (cs.inDeveloperThread && !Scr_IsDeveloperScript(inst))
                continue;
            unsigned record = Scr_GetVariable(inst, cs.functionTable, d[1]);
            if (Scr_EntryType(Scr_ChildEntry(inst, record)) != SCR_TYPE_UNDEFINED)
                Scr_CompileError(inst, (int)d[4], "function '%s' already defined",
                                 Scr_StringFromId((ScrStringId)d[1], inst));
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
            if (first)
            {
                first = false;
                Scr_EmitOpcode(inst, 0, 0, 0);
                Scr_RecordSourcePos(inst, 0, 0);
                Scr_RecordSourcePos(inst, SOURCEPOS_END_OF_FUNCTION, 0);
            }
            if (cs.codeMode != SCR_CODE_DISCARDED)
            {
                unsigned record = Scr_FindVariable(cs.functionTable, d[1], inst);
                ScrVariable *v = Scr_ChildEntry(inst, record);
                v->u.value = Scr_SlotOf(Scr_CodeEnd(inst));
            }
            Scr_CompileFunction(inst, d);
            if (fill)
            {
                Scr_SetCodeEnd(inst, fill);
                scr_checksum[inst] = checksum;
                cs.lastOpcode = cs.prevOpcode = nullptr;
            }
            cs.codeMode = SCR_CODE_NORMAL;
        }
    }

    Scr_ReleaseAllocNode(inst);
    Scr_FreeCompileMemory();
    Scr_LinkOwnFunctions(inst, cs.functionTable, cs.pendingRefTable);
}
} // namespace

ScrStringId Scr_CompilePath(int inst, ScrStringId path, int pos)
{
    // A path in the script text that the file system could never name is
    // the script's error, reported where it is written.
    const char *text = Scr_StringFromId(path, inst);
    if (Scr_GetStringLength(path, inst) >= SCR_MAX_FILENAME_LENGTH)
        Scr_CompileError(inst, pos, "Filename '%.64s...' exceeds maximum length of %d", text,
                         SCR_MAX_FILENAME_LENGTH);
    ScrStringId canonical = Scr_InternCanonicalFilename(inst, text);
    Scr_ReleaseString(path, inst);
    return canonical;
}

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

void Scr_AddPrecacheEntry(int inst, ScrStringId file, int sourcePos, bool include)
{
    ScrLoadTables &load = scr_load[inst];
    if (load.precacheCount >= SCR_MAX_PRECACHE_ENTRIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_PRECACHE_ENTRIES exceeded");
    load.precache[load.precacheCount++] = {file, (uint8_t)(include ? 1 : 0), sourcePos};
}

void Scr_BeginLoadTables(int inst)
{
    ScrLoadTables &load = scr_load[inst];
    Scr_EndCompile(inst);
    load.loadedScripts = Scr_AllocStruct(inst);
    load.functionTables = Scr_AllocStruct(inst);
    load.pendingTables = Scr_AllocStruct(inst);
    load.precacheCount = 0;
}

void Scr_EndCompile(int inst)
{
    ScrLoadTables &load = scr_load[inst];
    for (unsigned *table : {&load.loadedScripts, &load.functionTables, &load.pendingTables})
    {
        if (*table)
        {
            Scr_ClearObjectChildren(inst, *table);
            Scr_ReleaseObject(*table, inst);
            *table = 0;
        }
    }
    Scr_ShutdownAllocNode(inst);
    Scr_FreeCompileMemory();
}

void Scr_CompileScriptText(int inst, const char *fileName, const char *text, int length)
{
    ScrStringId file = Scr_InternCanonicalFilename(inst, fileName);
    ScrLoadTables &load = scr_load[inst];
    if (!Scr_FindVariable(load.loadedScripts, file, inst))
        Scr_GetVariable(inst, load.loadedScripts, file);
    Scr_ClearLastCompileError(inst);
    Scr_SetCompileSource(inst, fileName, text, length);
    Scr_InitAllocNode(inst);
    ScrParseRoot root;
    if (!Scr_ParseText(inst, text, length, &root))
    {
        Scr_ShutdownAllocNode(inst);
        return;
    }
    Scr_CompileFile(inst, file, root);
    unsigned record = Scr_FindVariable(load.loadedScripts, file, inst);
    Scr_SetVariableValue(inst, ScrStackValue{1, SCR_TYPE_INT}, record);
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
    return Scr_CodeEnd(inst);
}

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

void Scr_ForgetLoadTables(int inst)
{
    ScrLoadTables &load = scr_load[inst];
    load.loadedScripts = load.functionTables = load.pendingTables = 0;
    load.precacheCount = 0;
    Scr_ForgetBuiltinCache(inst);
}
