// Script loading: a loading phase per instance, in which each script file
// asked for is read, compiled and linked once however often it is named,
// the files it includes or refers to loaded from inside its own compile;
// function handles found by file and name; and the freeing of the program
// at level end.
#include "script/scr_compiler_local.h"

#include <string.h>

namespace
{
enum
{
    // Files being compiled at once: each nested load comes from a precache
    // entry of the file below it, so the chain is at most that long.
    SCR_MAX_OPEN_SOURCES = SCR_MAX_PRECACHE_ENTRIES + 1,
};

struct ScrLoadPhase
{
    bool loading;
    bool animTreesLoading;
    const uint8_t *programEnd;   // fixed once when loading is over
    // Texts of the files being compiled, innermost last; a compile error
    // leaves them to Scr_FreeScripts.
    ScrSourceText open[SCR_MAX_OPEN_SOURCES];
    int openCount;
};
ScrLoadPhase scr_loadPhase[SCRIPTINSTANCE_COUNT];

enum
{
    SCR_MAX_SCRIPT_PATH = 64,
};

// The file's path: "%s.gsc", or "%s.csc" for a client script of the client
// instance. False when it does not fit: such a file is treated as missing
// rather than read under a cut name.
bool Scr_ScriptPath(int inst, const char *canonical, char *path)
{
    const size_t length = strlen(canonical);
    if (length + 4 >= SCR_MAX_SCRIPT_PATH)
        return false;
    const bool client = inst == SCRIPTINSTANCE_CLIENT && !strncmp(canonical, "clientscripts", 13);
    memcpy(path, canonical, length);
    memcpy(path + length, client ? ".csc" : ".gsc", 5);
    return true;
}
} // namespace

bool Scr_IsIdentifier(const char *text)
{
    for (const char *p = text; *p; ++p)
    {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
            return false;
    }
    return true;
}

void Scr_BeginLoadScripts(int inst, int animTreeUser)
{
    ScrLoadPhase &phase = scr_loadPhase[inst];
    Scr_FreeSourceBuffers(inst);
    phase.loading = true;
    phase.programEnd = nullptr;
    Scr_BeginCompile(inst);
    Scr_ClearCanonicalIds(inst);
    Scr_ClearErrorMessage(inst);
    Scr_ClearLastCompileError(inst);
    phase.animTreesLoading = true;
    Scr_BeginLoadAnimTrees(animTreeUser, inst);
}

bool Scr_IsLoadingScripts(int inst)
{
    return scr_loadPhase[inst].loading;
}

unsigned Scr_LoadScriptOfName(int inst, ScrStringId canonical)
{
    if (Scr_IsFileListed(inst, canonical))
        return Scr_GetFileFunctionTable(inst, canonical);
    Scr_ListFile(inst, canonical);

    const char *name = Scr_StringFromId(canonical, inst);
    char path[SCR_MAX_SCRIPT_PATH];
    if (!Scr_ScriptPath(inst, name, path))
        return 0;
    ScrLoadPhase &phase = scr_loadPhase[inst];
    if (phase.openCount >= SCR_MAX_OPEN_SOURCES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_PRECACHE_ENTRIES exceeded");
    ScrSourceText &source = phase.open[phase.openCount];
    if (!Scr_ReadFileForInstance(path, Scr_CodeEnd(inst), inst, &source))
        return 0;
    ++phase.openCount;
    Scr_CompileLoadedFile(inst, canonical, path, source.text, source.length);
    Scr_ReleaseSourceText(&phase.open[--phase.openCount]);
    return Scr_GetFileFunctionTable(inst, canonical);
}

unsigned Scr_LoadScriptByName(const char *fileName, int inst)
{
    if (!scr_loadPhase[inst].loading)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Scr_LoadScriptByName: scripts are not being loaded");
    // The name's reference goes to the load, so that an error that cuts the
    // load short does not keep it past Scr_EndLoadScripts.
    ScrStringId canonical = Scr_InternCanonicalFilename(inst, fileName);
    Scr_TransferRefToUser(canonical, SCR_STRING_USER_LOADING, inst);
    return Scr_LoadScriptOfName(inst, canonical);
}

int Scr_FindFunctionHandle(int inst, const char *fileName, const char *function)
{
    if (!scr_loadPhase[inst].loading)
        return 0;
    char canonical[SCR_MAX_FILENAME_LENGTH];
    Scr_CanonicalFilename(fileName, canonical);
    ScrStringId file = Scr_FindString(canonical, inst);
    unsigned table = file ? Scr_GetFileFunctionTable(inst, file) : 0;
    if (!table)
        return 0;
    ScrStringId name = Scr_FindLowercaseString(function, inst);
    if (!name)
        return 0;
    unsigned record = Scr_FindVariable(table, name, inst);
    if (!record)
        return 0;
    const uint32_t pos = Scr_PeekVariableValue(inst, record).value;
    const uint32_t handle = pos - Scr_SlotOf(Scr_GetProgramStart(inst));
    const uint32_t length = (uint32_t)(Scr_GetProgramEnd(inst) - Scr_GetProgramStart(inst));
    return handle < length ? (int)handle : 0;
}

void Scr_EndLoadScripts(int inst)
{
    ScrLoadPhase &phase = scr_loadPhase[inst];
    Scr_ReleaseStringsOfUser(inst, SCR_STRING_USER_LOADING);
    phase.loading = false;
    if (scr_compile[inst].program && !phase.programEnd)
        phase.programEnd = Scr_GetProgramEnd(inst);
    Scr_EndCompile(inst);
    Scr_ReleaseBuiltinCache(inst);
}

void Scr_FreeScripts(int inst)
{
    ScrLoadPhase &phase = scr_loadPhase[inst];
    if (phase.loading)
    {
        phase.loading = false;
        Scr_EndLoadScripts(inst);
    }
    if (phase.animTreesLoading)
    {
        phase.animTreesLoading = false;
        Scr_EndLoadAnimTrees(inst);
    }
    // Texts of files whose compile an error cut short, innermost first.
    while (phase.openCount > 0)
        Scr_ReleaseSourceText(&phase.open[--phase.openCount]);
    Scr_ReleaseStringsOfUser(inst, SCR_STRING_USER_CONST);
    Scr_DropCodePosTables(inst);
    Scr_FreeSourceBuffers(inst);
    Scr_ClearSavedSourceTexts(inst);
    Scr_FreeProgram(inst);
    phase.programEnd = nullptr;
}

void Scr_AnimTreesLoaded(int inst)
{
    scr_loadPhase[inst].animTreesLoading = false;
}

const uint8_t *Scr_GetLoadedProgramEnd(int inst)
{
    return scr_loadPhase[inst].programEnd;
}
