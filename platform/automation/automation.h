// The benchmarking kit: the program's side of an outside benchmarking tool.
//
// The tool comes in as a plug-in. oaInit takes the initialisation text that
// the tool put on the command line and connects to the plug-in it names:
//   "script"         the built-in scripted plug-in, fed by Automation_SetScript
//                    (tests drive the command loop with it);
//   "script:<file>"  the built-in scripted plug-in, commands read from <file>,
//                    every report written to standard output;
//   anything else    the path of a plug-in library; it must export
//                    "AutomationPlugin_Connect" (AutomationPluginConnectFn).
// A plug-in that cannot be reached makes oaInit fail, and the program then
// starts normally.
//
// The kit hands out one command at a time; the program answers a command by
// adding options, option values and benchmarks, or by running.
#pragma once

#include <stddef.h>

enum AutomationType
{
    AUTOMATION_TYPE_INVALID = 0,
    AUTOMATION_TYPE_STRING = 1,
    AUTOMATION_TYPE_INT = 2,
    AUTOMATION_TYPE_FLOAT = 3,
    AUTOMATION_TYPE_ENUM = 4,
    AUTOMATION_TYPE_BOOL = 5,
};

enum AutomationCommandType
{
    AUTOMATION_CMD_NONE = 0,
    AUTOMATION_CMD_EXIT = 1,                // the tool has no more commands
    AUTOMATION_CMD_RUN = 2,                 // start the program normally
    AUTOMATION_CMD_GET_ALL_OPTIONS = 3,     // describe every option
    AUTOMATION_CMD_GET_CURRENT_OPTIONS = 4, // report the stored values
    AUTOMATION_CMD_SET_OPTIONS = 5,         // store the values the tool hands out
    AUTOMATION_CMD_GET_BENCHMARKS = 6,      // list the benchmarks on offer
    AUTOMATION_CMD_RUN_BENCHMARK = 7,       // start the program on one benchmark
};

union AutomationValue
{
    const char *string;     // AUTOMATION_TYPE_STRING
    int integer;            // AUTOMATION_TYPE_INT
    double number;          // AUTOMATION_TYPE_FLOAT
    int boolean;            // AUTOMATION_TYPE_BOOL: 1 or 0
    const char *enumValue;  // AUTOMATION_TYPE_ENUM
};
static_assert(sizeof(AutomationValue) == 8, "AutomationValue layout");

struct AutomationCommand
{
    int size;                   // sizeof(AutomationCommand)
    int command;                // AutomationCommandType
    const char *benchmarkName;  // AUTOMATION_CMD_RUN_BENCHMARK
};
static_assert(sizeof(AutomationCommand) == 12, "AutomationCommand layout");

// Describes one option, or one value of an enumeration (one record for each).
struct AutomationNamedOption
{
    int size;                 // sizeof(AutomationNamedOption)
    int type;                 // AutomationType
    const char *name;
    int stepCount;            // -1: not stepped; ints and floats: number of steps
    AutomationValue minimum;  // ints and floats
    AutomationValue maximum;
    AutomationValue value;    // enumerations: this record's value text
    int displayWidth;         // characters the tool sets aside for the value
    char reserved[36];
};
static_assert(sizeof(AutomationNamedOption) == 80, "AutomationNamedOption layout");

#define AUTOMATION_DISPLAY_WIDTH 32

// One named value passed either way: a current value, or a value to set.
struct AutomationNamedValue
{
    const char *name;
    int type;
    AutomationValue value;
};
static_assert(sizeof(AutomationNamedValue) == 16, "AutomationNamedValue layout");

// What a plug-in offers the kit; every entry may be null (then that call
// does nothing, and a missing getNextCommand means "no more commands").
struct AutomationPlugin
{
    void *context;
    // Fills the command; false when the tool has no more commands.
    bool (*getNextCommand)(void *context, AutomationCommand *command);
    void (*addOption)(void *context, const AutomationNamedOption *option);
    void (*addOptionValue)(void *context, const char *name, int type, const AutomationValue *value);
    // The next value to store, null at the end; valid until the next call.
    const AutomationNamedValue *(*getNextOptionToSet)(void *context);
    void (*addBenchmark)(void *context, const char *name);
    void (*startBenchmark)(void *context);
    void (*endBenchmark)(void *context);
    void (*displayFrame)(void *context, double seconds);
    void (*cleanup)(void *context);
};

// Exported by a plug-in library as "AutomationPlugin_Connect": fills the
// table; false refuses the connection.
typedef bool (*AutomationPluginConnectFn)(const char *initText, AutomationPlugin *plugin);

// ---------------------------------------------------------------------------
// The kit's calls

int oaInit(const char *initText);   // non-zero on success
bool oaGetNextCommand(AutomationCommand *command);
void oaAddOption(const AutomationNamedOption *option);
void oaAddOptionValue(const char *name, int type, const AutomationValue *value);
const AutomationNamedValue *oaGetNextOptionToSet();
void oaAddBenchmark(const char *name);
void oaStartBenchmark();
void oaEndBenchmark();
void oaDisplayFrame(double seconds);
void oaCleanup();                   // disconnects; oaInit may connect again

// ---------------------------------------------------------------------------
// The built-in scripted plug-in
//
// One command per line; blank lines and lines starting with "//" are skipped:
//   exit | run | get_all_options | get_current_options | get_benchmarks
//   run_benchmark <name>
//   set_options <name> <type> <value> [<name> <type> <value> ...]
//       type: string, int, float, enum or bool
//   command <number>      a raw command number (for commands the kit lacks)
// The end of the script reads as "exit".
//
// Every call the program makes is reported as one line:
//   option <name> <type> steps <n>[ range <min> <max>][ value <text>]
//   current <name> <type> <value>
//   benchmark <name>
//   start | end | frame <seconds> | cleanup
void Automation_SetScript(const char *script);  // also empties the report
const char *Automation_GetScriptReport();
// Connects the kit to the scripted plug-in: scriptFile null takes the script
// of Automation_SetScript; false when the file cannot be read.
bool Automation_ConnectScript(const char *scriptFile, AutomationPlugin *plugin);
