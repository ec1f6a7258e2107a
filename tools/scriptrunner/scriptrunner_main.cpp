// The script runner: loads a script from a folder of loose script files into
// the server instance, starts its main() as a level thread and steps game
// frames, with println as the only builtin. Used by tests for execution logs.
//   scriptrunner <folder> <script> [frames]
// <script> is the script's name without ".gsc" (for example maps/hello).
// Exit code: 0 after the frames ran, 1 after a compile error, 2 on bad use.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "core/core.h"
#include "script/scr_vm_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// println(value): its debug-string form and a line break.
void Runner_Println()
{
    const char *text = Scr_GetNumParam(kInst) ? Scr_GetDebugString(kInst, 0) : "";
    fputs(text ? text : "", stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

ScrBuiltinFunc Runner_Functions(const char **name, int *)
{
    return std::string(*name) == "println" ? Runner_Println : nullptr;
}

ScrBuiltinFunc Runner_Methods(const char **, int *)
{
    return nullptr;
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

bool Runner_ReadFile(const std::string &path, std::string *text)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text->append(buffer, n);
    fclose(f);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: scriptrunner <folder> <script> [frames]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string script = argv[2];
    const int frames = argc > 3 ? atoi(argv[3]) : 20;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();

    Scr_InitStrings(kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, kInst);
    // Debug information, as "developer" gives it: reports name files and
    // lines. The interpreter's own developer mode stays off, so runtime
    // errors do not stop the run.
    Scr_SetDebugFlags(kInst, true, true);
    Scr_SetInterpreterDeveloper(false);
    Scr_SetReportCapture(Runner_Report);
    Scr_SetBuiltinLookups(kInst, Runner_Functions, Runner_Methods);
    Scr_InitInstance(kInst);

    static std::string text;
    const std::string path = folder + "/" + script + ".gsc";
    if (!Runner_ReadFile(path, &text))
    {
        fprintf(stdout, "could not find script '%s'\n", script.c_str());
        return 1;
    }
    const uint8_t *mainPos = nullptr;
    {
        ComRestartPoint point;
        if (Com_SetRestartPoint(point) != 0)
        {
            fflush(stdout);
            return 1;
        }
        Scr_BeginCompile(kInst);
        const std::string fileName = script + ".gsc";
        Scr_CompileScriptText(kInst, fileName.c_str(), text.data(), (int)text.size());
        mainPos = Scr_GetFunctionCodePos(kInst, fileName.c_str(), "main");
        Scr_EndCompile(kInst);
    }
    if (!mainPos)
    {
        fprintf(stdout, "script '%s' has no function main\n", script.c_str());
        return 1;
    }
    {
        ComRestartPoint point;
        if (Com_SetRestartPoint(point) != 0)
        {
            fflush(stdout);
            return 3;
        }
        Scr_CreateGlobalObjects(kInst);
        unsigned handle = (unsigned)(mainPos - Scr_GetProgramStart(kInst));
        Scr_FreeThread(Scr_ExecLevelThread(kInst, handle, 0), kInst);
        for (int i = 0; i < frames; ++i)
            Scr_RunFrame(kInst);
        Scr_FreeGlobalObjects(kInst, true);
    }
    fflush(stdout);
    return 0;
}
