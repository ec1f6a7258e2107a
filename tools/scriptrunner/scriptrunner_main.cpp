// The script runner: loads a level's script from a folder of loose script
// files into the server instance the way a level loads its scripts (the
// file, the files it includes or names, linking, the anim trees), starts its
// main() as a level thread and steps game frames. Scripts call the game's own
// builtin functions and methods, on a level without a map (no world to trace
// or collide with, no players); println prints to the output. Used by tests
// for execution logs.
//   scriptrunner <folder> <script> [frames] [+set developer_script 1]
// <script> is the script's name without ".gsc" (for example maps/hello); it
// is looked up in <folder> by the file system, whose rules apply to it as to
// any name a script gives (no "..", no way out of the folder). The folder
// itself may be any folder, whatever its name.
// Standard output holds the script's prints and the error reports; the
// closing "ERROR: ..." banner of a run that stops goes to standard error.
// Exit code: 0 after the frames ran; 1 when the run stopped on an error (the
// script is missing or has no main, a compile or link error, an error that
// drops the level while loading or running, a fatal error); 2 on bad use.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"
// The runner's file system is one folder of loose files, which no game
// setting describes: it builds that search path itself.
#include "core/fs_searchpath.h"
#include "script/scr_vm_local.h"
#include "tools/tool_files.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
// The trees of a level that no running server publishes: the user set of a
// load that is not the server's own.
const int kAnimTreeUserSet = 0;
const int kHunkSize = 16 << 20;
// A server frame at the default "sv_fps" of 20.
const int kFrameMsec = 50;

const char kUsage[] = "usage: scriptrunner <folder> <script> [frames] [+set developer_script <0|1>]\n"
                      "  loads <folder>/<script>.gsc as a level loads its script and runs its main for a\n"
                      "  number of server frames (default 20)\n";

// println(value): its debug-string form and a line break.
void Runner_Println()
{
    const char *text = Scr_GetNumParam(kInst) ? Scr_GetDebugString(kInst, 0) : "";
    fputs(text ? text : "", stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// println is the runner's own, so that a run prints without the game's
// developer settings; every other name is the game's.
ScrBuiltinFunc Runner_Functions(const char **name, int *developer)
{
    if (std::string(*name) == "println")
        return Runner_Println;
    return Scr_GetFunction(name, developer);
}

// Method handlers take the object they run on; the interpreter calls them so.
ScrBuiltinFunc Runner_Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Runtime error reports that the engine keeps for its log file go to the
// output here, so that a run shows them as the log would.
void Runner_Report(int channel, const char *text)
{
    if (channel == CON_CHANNEL_LOGFILE_ONLY)
    {
        fputs(text, stdout);
        fflush(stdout);
    }
}

struct RunnerArgs
{
    std::string folder;
    std::string script;
    int frames = 20;
    bool developerScript = false;
};

bool Runner_ParseFrames(const char *text, int *frames)
{
    if (!text[0] || strlen(text) > 9)
        return false;
    for (const char *p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
    }
    *frames = atoi(text);
    return true;
}

// Settings use the game's command-line form, "+set <dvar> <value>", so that
// a run is asked for with the words that ask the game for it; the runner
// knows only the dvars it honours.
bool Runner_ParseArgs(int argc, char **argv, RunnerArgs *args)
{
    std::vector<const char *> positional;
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i][0] != '+')
        {
            positional.push_back(argv[i]);
            continue;
        }
        if (strcmp(argv[i], "+set") || i + 2 >= argc)
        {
            fprintf(stderr, "scriptrunner: '%s' is not \"+set <dvar> <value>\"\n", argv[i]);
            return false;
        }
        const char *name = argv[i + 1];
        const char *value = argv[i + 2];
        i += 2;
        if (strcmp(name, "developer_script"))
        {
            fprintf(stderr, "scriptrunner: the only dvar it honours is developer_script, not '%s'\n", name);
            return false;
        }
        if (strcmp(value, "0") && strcmp(value, "1"))
        {
            fprintf(stderr, "scriptrunner: developer_script is 0 or 1, not '%s'\n", value);
            return false;
        }
        args->developerScript = value[0] == '1';
    }
    if (positional.size() < 2 || positional.size() > 3)
        return false;
    args->folder = positional[0];
    args->script = positional[1];
    if (positional.size() == 3 && !Runner_ParseFrames(positional[2], &args->frames))
    {
        fprintf(stderr, "scriptrunner: frames must be a count, not '%s'\n", positional[2]);
        return false;
    }
    return true;
}

// The folder becomes the file system's only search folder: its parent as
// the base and its own name as the game folder below it.
bool Runner_MountFolder(const std::string &folder)
{
    char full[FS_MAX_OSPATH];
    DWORD length = GetFullPathNameA(folder.c_str(), sizeof(full), full, nullptr);
    if (!length || length >= sizeof(full))
    {
        fprintf(stderr, "scriptrunner: folder '%s' has no usable path\n", folder.c_str());
        return false;
    }
    while (length > 1 && (full[length - 1] == '\\' || full[length - 1] == '/'))
        full[--length] = 0;
    const DWORD attributes = GetFileAttributesA(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        fprintf(stderr, "scriptrunner: '%s' is not a folder\n", folder.c_str());
        return false;
    }
    char *slash = strrchr(full, '\\');
    if (!slash || !slash[1] || strlen(slash + 1) >= FS_MAX_OSPATH || strstr(slash + 1, ".."))
    {
        fprintf(stderr, "scriptrunner: '%s' cannot be the runner's folder\n", folder.c_str());
        return false;
    }
    *slash = 0;
    FS_RegisterSettings();
    // The folder is any folder the user names ("dot.dir", a temporary
    // folder): it is not a game folder named by content, so it is mounted
    // as it is, without the game folders' name rules. The names looked up
    // inside it, the script's among them, still follow the file system's.
    static SearchFolder mounted;
    static SearchPath location;
    I_strncpyz(mounted.path, full, sizeof(mounted.path));
    I_strncpyz(mounted.folder, slash + 1, sizeof(mounted.folder));
    location = SearchPath{};
    location.searchFolder = &mounted;
    location.next = searchPathHead;
    searchPathHead = &location;
    I_strncpyz(currentGameFolder, mounted.folder, sizeof(currentGameFolder));
    return true;
}

// After an error unwound to the runner: what the engine's clean-up prints
// for it, and the runner stops. Errors that would end the game's process
// end it the same way here (exit code 1).
[[noreturn]] void Runner_Stop()
{
    const int code = Com_GetLastErrorCode();
    const char *message = Com_GetErrorMessage();
    if (code != ERR_DROP && code != ERR_SERVER_LOST && code != ERR_DISCONNECT)
        Sys_Error("%s", message);
    if (message[0] == ERR_LITERAL_MARKER[0])
        ++message;
    // The closing banner is the runner's, not the script's: standard output
    // keeps the script's prints and the error reports alone.
    fflush(stdout);
    if (code == ERR_DISCONNECT)
        fprintf(stderr, "********************\nDisconnecting: %s\n********************\n", message);
    else
        fprintf(stderr, "********************\nERROR: %s\n********************\n", message);
    fflush(stderr);
    ExitProcess(1);
}

// The level's load: the script and its label main through the loader, the
// end of the load, then the anim trees the scripts use. 0 when the script
// or its main is missing (the loader has said so).
int Runner_LoadLevelScript(const char *script)
{
    int handle = 0;
    ScrFunctionList list = {1, 0, &handle};
    Scr_BeginLoadScripts(kInst, kAnimTreeUserSet);
    GScr_LoadScriptAndLabel(&list, script, kInst, "main");
    // The game's script fields are named while the load is open, as a level
    // start names them.
    G_BeginScriptOnlyLevel();
    Scr_EndLoadScripts(kInst);
    Scr_PrecacheAnimTrees(kInst, Scr_AllocAnimTreeMemory, kAnimTreeUserSet, true);
    Scr_EndLoadAnimTrees(kInst);
    return handle;
}
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    RunnerArgs args;
    if (!Runner_ParseArgs(argc, argv, &args))
    {
        fputs(kUsage, stderr);
        return 2;
    }
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    // Loose files, as a game without fast files reads them.
    Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    Dvar_RegisterBool("developer_script", args.developerScript, 0, "Enable developer script comments");
    if (!Runner_MountFolder(args.folder))
    {
        fputs(kUsage, stderr);
        return 2;
    }
    Com_InitHunkMemoryOfSize(kHunkSize);

    Scr_InitStrings(kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, kInst);
    // Debug information, as "developer" gives it: reports name files and
    // lines. The interpreter's own developer mode stays off, so runtime
    // errors that only end their thread do not stop the run. Developer
    // script blocks are compiled only when asked for.
    Scr_SetDebugFlags(kInst, true, Dvar_GetBool("developer_script"));
    Scr_SetInterpreterDeveloper(false);
    Scr_SetReportCapture(Runner_Report);
    Scr_SetBuiltinLookups(kInst, Runner_Functions, Runner_Methods);
    Scr_InitInstance(kInst);

    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
        Runner_Stop();
    const int handle = Runner_LoadLevelScript(args.script.c_str());
    if (!handle)
    {
        fflush(stdout);
        return 1;
    }
    Scr_CreateGlobalObjects(kInst);
    Scr_FreeThread(Scr_ExecLevelThread(kInst, (unsigned)handle, 0), kInst);
    for (int i = 0; i < args.frames; ++i)
    {
        G_AdvanceScriptOnlyLevel(kFrameMsec);
        Scr_RunFrame(kInst);
    }
    Scr_FreeGlobalObjects(kInst, true);
    Scr_FreeScripts(kInst);
    fflush(stdout);
    return 0;
}
