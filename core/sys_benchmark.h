// Benchmark automation hook: an outside benchmarking tool starts the program
// with "-openautomate <text>" and drives it through the benchmarking kit, one
// command at a time: the graphics options, their stored values, new values to
// store, the benchmarks on offer, and runs. The hook serves those commands
// before anything else starts; when the game later quits, Sys_Quit comes back
// into the command loop so that the tool can go on.
#pragma once

#include <setjmp.h>

enum
{
    BENCHMARK_OPTION_COUNT = 10,
    BENCHMARK_OPTION_MAX_VALUES = 16,
    BENCHMARK_NAME_SIZE = 260,      // the benchmark-name buffer of WinMain
    BENCHMARK_INIT_TEXT_SIZE = 1024,
};

// The kit's option types.
enum BenchmarkOptionType
{
    BENCHMARK_OPTION_STRING = 1,
    BENCHMARK_OPTION_INT = 2,
    BENCHMARK_OPTION_FLOAT = 3,
    BENCHMARK_OPTION_ENUM = 4,
    BENCHMARK_OPTION_BOOL = 5,
};

// What the command loop does after a command.
enum BenchmarkStep
{
    BENCHMARK_STEP_NEXT_COMMAND = 0,
    BENCHMARK_STEP_START_GAME = 1,   // start-up goes on (plain or benchmark run)
    BENCHMARK_STEP_END_PROCESS = 2,  // the process ends with the exit code
};

union BenchmarkRange
{
    int integer;
    float value;   // float options
};

struct BenchmarkOption
{
    int index;
    int type;                   // BenchmarkOptionType
    char name[56];              // the dvar name, also the name the tool sees
    char description[60];
    char values[BENCHMARK_OPTION_MAX_VALUES][64];
    int count;                  // enumeration values; steps of ints and floats
    BenchmarkRange minimum;
    BenchmarkRange maximum;
};

// The lines of the profile's "config.cfg" while one command is served; each
// text ends with exactly one "\n".
struct ProfileConfigLine
{
    ProfileConfigLine *next;
    char *text;
};

struct ProfileConfig
{
    char profileName[BENCHMARK_NAME_SIZE];
    char path[512];
    ProfileConfigLine *first;
    ProfileConfigLine *last;
    ProfileConfigLine *optionLine[BENCHMARK_OPTION_COUNT];  // the line holding each option, or null
};

// ---------------------------------------------------------------------------
// WinMain

// Marks the place that Sys_Quit returns to while the tool drives the program.
// It must sit in WinMain itself, just before OpenAutomate_ProcessCommandLine,
// so that the place still exists when the game quits; used as a statement.
#define OpenAutomate_SetReturnPoint() setjmp(*OpenAutomate_GetReturnPoint())
jmp_buf *OpenAutomate_GetReturnPoint();

// Returns with the buffer empty (no automation, or a plain run) or holding
// the level of a benchmark run; may end the process instead. After Sys_Quit
// came back, it goes on with the tool's next command.
void OpenAutomate_ProcessCommandLine(const char *cmdline, char *benchmarkName, int nameSize);

// One command of the loop: the step to take, and for BENCHMARK_STEP_END_PROCESS
// the exit code (0 on the tool's exit, -1 unknown command, -3 to -5 failures
// of get current options, set options and get benchmarks).
int OpenAutomate_ServeCommand(int command, const char *commandBenchmarkName, char *benchmarkName, int nameSize,
                              int *exitCode);

// Sys_Quit: when a run handed over from the command loop ends, goes back to
// the loop (does not return); otherwise returns and the process ends.
void OpenAutomate_ResumeCommandLoop();
bool OpenAutomate_IsReturnPointArmed();

// ---------------------------------------------------------------------------
// Runs

bool OpenAutomate_IsInitialized();   // the kit took the initialisation text
bool OpenAutomate_IsActive();        // "r_open_automate" is set
bool OpenAutomate_IsRunStarted();
void OpenAutomate_StartBenchmark();  // the benchmark level's play begins
// Ends a started run and tells the kit; false when no run was started.
bool OpenAutomate_EndBenchmark();
// With "r_open_automate" set, OpenAutomate_EndBenchmark; a caller that gets
// true quits through Com_Quit_f.
bool OpenAutomate_EndActiveRun();
// Each presented frame: reported while "r_open_automate" is set and a run is
// started, in seconds of the engine clock.
void OpenAutomate_ReportFrame();

// ---------------------------------------------------------------------------
// Commands (0 on success, -1 on failure)

const BenchmarkOption *OpenAutomate_GetOption(int index);
int OpenAutomate_RegisterOptions();
int OpenAutomate_GetCurrentOptions();
int OpenAutomate_SetOptions();
int OpenAutomate_GetBenchmarks();   // the levels in ".\\zone" and its folders

int OpenAutomate_ReadProfileConfig(ProfileConfig *config);
int OpenAutomate_WriteProfileConfig(const ProfileConfig *config);
void OpenAutomate_FreeProfileConfig(ProfileConfig *config);

// Test hooks: the folder that holds "players" (null: the local
// application-data folder's user folder), and a reset of the hook's state
// (the kit is cleaned up, the return point forgotten, the run mark cleared).
void OpenAutomate_SetUserFolder(const char *folder);
void OpenAutomate_Reset();
