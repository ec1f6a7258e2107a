// Benchmark automation hook: serves the benchmarking tool's commands before
// start-up, keeps the graphics options in the profile's "config.cfg", and
// reports benchmark runs and their frames to the kit.
#include "core/sys_benchmark.h"

#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_events.h"
#include "core/sys_thread.h"
#include "platform/platform.h"

// Answers the benchmarking kit's commands before the game starts, one at a time, until one starts
// the game or ends the process. ServeCommand turns each command into a step; option commands go
// through a ProfileConfig, the profile's file held as a list of lines with a pointer to each
// option's line. One static state record links the parts: the kit must be initialised before any
// kit call is made, and a start of the game arms a return point, so that quitting can jump back
// and serve the next command. Run reports and frame times go out through the same state.
static_assert((int)BENCHMARK_OPTION_STRING == (int)AUTOMATION_TYPE_STRING &&
                  (int)BENCHMARK_OPTION_INT == (int)AUTOMATION_TYPE_INT &&
                  (int)BENCHMARK_OPTION_FLOAT == (int)AUTOMATION_TYPE_FLOAT &&
                  (int)BENCHMARK_OPTION_ENUM == (int)AUTOMATION_TYPE_ENUM &&
                  (int)BENCHMARK_OPTION_BOOL == (int)AUTOMATION_TYPE_BOOL,
              "the option types are the kit's");

// A row's position is its identity: ProfileConfig's optionLine array uses the same index, so the
// two must stay in step. The number after a value list must equal the values in it (14 for
// r_mode), because registration walks exactly that many. The names are matched against the words
// of "config.cfg" and the names the kit sends.
static const BenchmarkOption s_options[BENCHMARK_OPTION_COUNT] = {
    {0, BENCHMARK_OPTION_ENUM, "r_mode", "Screen resolution",
     {"640x480", "800x600", "1024x768", "1152x864", "1280x720", "1280x800", "1280x960", "1280x1024", "1360x768",
      "1440x900", "1680x1050", "1680x1200", "1920x1080", "1920x1200"},
     14, {0}, {0}},
    {1, BENCHMARK_OPTION_ENUM, "r_displayRefresh", "Screen Refresh Rate", {"56", "60", "70", "72", "75"}, 5, {0}, {0}},
    {2, BENCHMARK_OPTION_ENUM, "aspectRatio", "Aspect Ratio", {"standard", "auto", "wide 16:10", "wide 16:9"}, 4,
     {0}, {0}},
    {3, BENCHMARK_OPTION_ENUM, "r_aaSamples", "Anti Aliasing", {"1", "2", "4"}, 3, {0}, {0}},
    {4, BENCHMARK_OPTION_BOOL, "r_vsync", "Synch Evry Frame", {}, 0, {0}, {0}},
    {5, BENCHMARK_OPTION_BOOL, "r_specular", "Specular Map", {}, 0, {0}, {0}},
    {6, BENCHMARK_OPTION_BOOL, "r_zFeather", "Soften Smoke Edges", {}, 0, {0}, {0}},
    {7, BENCHMARK_OPTION_BOOL, "r_gfxopt_water", "Ocean Simulation", {}, 0, {0}, {0}},
    {8, BENCHMARK_OPTION_ENUM, "r_texFilterMipMode", "Texture Filtering",
     {"Unchanged", "Force Bilinear", "Force Trilinear"}, 3, {0}, {0}},
    {9, BENCHMARK_OPTION_INT, "r_texFilterAnisoMin", "Anisotropic Filtering", {}, 0, {1}, {16}},
};

// Names as they stand before ".ff" in the zone folder, compared whole and with case: "isl2.ff" is
// offered, "isl2_x.ff" is not.
static const char *const s_benchmarkLevels[] = {"isl2", "cor1"};

// One static instance outlives the longjmp in OpenAutomate_ResumeCommandLoop, so flags set just
// before the jump are still there when the command loop is entered again.
struct OpenAutomateState
{
    // True from a successful oaInit until clean-up; OA_Ready tests it before the kit is called.
    bool initialized;
    // Follows start and end of a run even when the kit is not initialised; frames are reported
    // only while it is set.
    bool runStarted;
    // Set when a command starts the game, cleared when the loop asks for the next command or is
    // resumed.
    bool returnArmed;
    // Records that the jump buffer was handed out. The setjmp itself is the caller's work, and its
    // frame must still be live when the jump is made.
    bool returnPointSet;
    bool resuming;   // Sys_Quit came back: serve the next command
    jmp_buf returnPoint;
    char userFolder[FS_MAX_OSPATH];
    // While set, userFolder holds a given folder and is not looked up again.
    bool userFolderOverride;
};

static OpenAutomateState s_oa;

// ---------------------------------------------------------------------------
// Kit calls: each only while the kit is initialised

static bool OA_Ready()
{
    if (s_oa.initialized)
        return true;
    fprintf(stderr, "ERROR: %s\n", "OA not initialized.");
    fflush(stderr);
    return false;
}

static void OA_GetNextCommand(AutomationCommand *command)
{
    // The command is preset to exit, so a kit that is not initialised yields an orderly end of the
    // process instead of a loop that asks forever.
    memset(command, 0, sizeof(*command));
    command->size = sizeof(*command);
    command->command = AUTOMATION_CMD_EXIT;
    if (OA_Ready())
        oaGetNextCommand(command);
}

static void OA_AddOption(const AutomationNamedOption *option)
{
    if (OA_Ready())
        oaAddOption(option);
}

static void OA_AddOptionValue(const char *name, int type, const AutomationValue *value)
{
    if (OA_Ready())
        oaAddOptionValue(name, type, value);
}

static const AutomationNamedValue *OA_GetNextOptionToSet()
{
    // Null also stands for "no more options", so the loop in OpenAutomate_SetOptions simply ends
    // when the kit is not ready.
    return OA_Ready() ? oaGetNextOptionToSet() : nullptr;
}

static void OA_AddBenchmark(const char *name)
{
    if (OA_Ready())
        oaAddBenchmark(name);
}

static void OA_Cleanup()
{
    if (OA_Ready())
        oaCleanup();
    s_oa.initialized = false;
}

[[noreturn]] static void OpenAutomate_EndProcess(int exitCode)
{
    // ExitProcess is not the C runtime's exit, so buffered output of all open streams is written
    // out first.
    fflush(nullptr);
    ExitProcess((UINT)exitCode);
}

// ---------------------------------------------------------------------------
// Options

const BenchmarkOption *OpenAutomate_GetOption(int index)
{
    if (index < 0 || index >= BENCHMARK_OPTION_COUNT)
        return nullptr;
    return &s_options[index];
}

// An enum option is sent once per value, the others once each. With the present table that is 29
// calls for the five enums, 4 for the bools and 1 for the int: 34 in all.
int OpenAutomate_RegisterOptions()
{
    for (const BenchmarkOption &row : s_options)
    {
        AutomationNamedOption option;
        memset(&option, 0, sizeof(option));
        option.size = sizeof(option);
        // The table's type goes to the kit unconverted; the static_assert at the top is what makes
        // the two numberings interchangeable.
        option.type = row.type;
        option.name = row.name;
        // The -1 stays for enum and bool options; only the numeric cases replace it with the row's
        // count.
        option.stepCount = -1;
        option.displayWidth = AUTOMATION_DISPLAY_WIDTH;
        switch (row.type)
        {
        case BENCHMARK_OPTION_INT:
            option.stepCount = row.count;
            option.minimum.integer = row.minimum.integer;
            option.maximum.integer = row.maximum.integer;
            OA_AddOption(&option);
            break;
        case BENCHMARK_OPTION_FLOAT:
            option.stepCount = row.count;
            option.minimum.number = row.minimum.value;
            option.maximum.number = row.maximum.value;
            OA_AddOption(&option);
            break;
        case BENCHMARK_OPTION_ENUM:
            for (int v = 0; v < row.count; ++v)
            {
                // The same record is sent again with only the value changed, so name, type and
                // size stay equal across one option's values.
                option.value.enumValue = row.values[v];
                OA_AddOption(&option);
            }
            break;
        default:
            OA_AddOption(&option);
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The profile's configuration file

static const char *OpenAutomate_UserFolder()
{
    // The folder is looked up on each call unless overridden, and the result points into the
    // shared state: the next lookup or override writes over it.
    if (!s_oa.userFolderOverride)
        FS_GetUserFolder(CSIDL_LOCAL_APPDATA, s_oa.userFolder);
    return s_oa.userFolder;
}

static bool OpenAutomate_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Copies the next word of the line (text up to a blank, a quote or the line's
// end) and returns the text after it; null when there is no word.
static const char *OpenAutomate_NextWord(const char *p, char *word, int wordSize)
{
    while (OpenAutomate_IsBlank(*p))
        ++p;
    int length = 0;
    while (*p && !OpenAutomate_IsBlank(*p) && *p != '"' && *p != '\n' && *p != '\r')
    {
        // A word too long for the buffer is cut, but the scan still runs to its real end, so the
        // returned position never lies inside a word.
        if (length < wordSize - 1)
            word[length++] = *p;
        ++p;
    }
    word[length] = 0;
    return length ? p : nullptr;
}

// A line holds an option when it sets the option's dvar: "seta" or "set"
// and the option's name as its first two words. Bindings and other commands
// that merely mention the name are not the option's line.
static bool OpenAutomate_LineSetsOption(const char *text, const char *name)
{
    // For a line such as seta r_vsync "1" the words are "seta" and "r_vsync", and the scan stops
    // at the blank before the quote. A binding that has the name inside its quoted text fails at
    // the first word. Words compare without regard to case.
    char word[64];
    const char *p = OpenAutomate_NextWord(text, word, sizeof(word));
    if (!p || (I_stricmp(word, "seta") && I_stricmp(word, "set")))
        return false;
    p = OpenAutomate_NextWord(p, word, sizeof(word));
    return p && !I_stricmp(word, name) && (OpenAutomate_IsBlank(*p) || *p == '"' || !*p || *p == '\n');
}

// Takes text without a line end and stores it with one line feed, so a file with carriage returns
// is written back with plain line feeds. The list owns both allocations. On failure the list is
// unchanged, and lines added earlier remain for the caller to free.
static bool OpenAutomate_AppendLine(ProfileConfig *config, const char *text, size_t length)
{
    ProfileConfigLine *line = (ProfileConfigLine *)malloc(sizeof(ProfileConfigLine));
    char *copy = (char *)malloc(length + 2);
    if (!line || !copy)
    {
        free(line);
        free(copy);
        return false;
    }
    memcpy(copy, text, length);
    copy[length] = '\n';
    copy[length + 1] = 0;
    line->next = nullptr;
    line->text = copy;
    if (config->last)
        config->last->next = line;
    else
        config->first = line;
    config->last = line;

    for (int index = BENCHMARK_OPTION_COUNT - 1; index >= 0; --index)
    {
        if (OpenAutomate_LineSetsOption(copy, s_options[index].name))
        {
            // A later line for the same option replaces the earlier one here, so with two "seta
            // r_vsync" lines the last is the one read and rewritten.
            config->optionLine[index] = line;
            break;
        }
    }
    return true;
}

// Clears the pointers too, since optionLine points at lines just freed; a second call then finds
// an empty list.
void OpenAutomate_FreeProfileConfig(ProfileConfig *config)
{
    ProfileConfigLine *line = config->first;
    while (line)
    {
        ProfileConfigLine *next = line->next;
        free(line->text);
        free(line);
        line = next;
    }
    config->first = nullptr;
    config->last = nullptr;
    memset(config->optionLine, 0, sizeof(config->optionLine));
}

// Lines of any length are kept whole: a line is the text up to a line feed,
// without the carriage returns that end it.
static bool OpenAutomate_ReadLines(FILE *file, ProfileConfig *config)
{
    size_t capacity = 1024;
    char *buffer = (char *)malloc(capacity);
    if (!buffer)
        return false;
    size_t length = 0;
    bool ok = true;
    // Tells a last line without a line feed from a file that ended cleanly: "a\nb" gives two
    // lines, "a\n" gives one.
    bool pending = false;
    // An int, so that a 0xFF byte in the file is not taken for EOF.
    int c;
    while (ok && (c = fgetc(file)) != EOF)
    {
        if (c == '\n')
        {
            while (length && buffer[length - 1] == '\r')
                --length;
            ok = OpenAutomate_AppendLine(config, buffer, length);
            length = 0;
            pending = false;
            continue;
        }
        if (length + 1 >= capacity)
        {
            // The result goes to a second pointer because a failed realloc leaves the old block
            // allocated; it is still freed at the end.
            char *grown = (char *)realloc(buffer, capacity * 2);
            if (!grown)
            {
                ok = false;
                break;
            }
            buffer = grown;
            capacity *= 2;
        }
        buffer[length++] = (char)c;
        pending = true;
    }
    // fgetc returns EOF for a read error as well. Without this test a partly read file would count
    // as complete, and setting options would write it back shortened.
    if (ok && ferror(file))
        ok = false;
    if (ok && pending)
    {
        while (length && buffer[length - 1] == '\r')
            --length;
        ok = OpenAutomate_AppendLine(config, buffer, length);
    }
    free(buffer);
    return ok;
}

// The first line of "active.txt" names the profile, and that profile's "config.cfg" is then read.
// Returns -1 when either file cannot be read, the name is empty or a path does not fit. After -1
// the config holds no lines, so only a successful call has to be paired with
// OpenAutomate_FreeProfileConfig.
int OpenAutomate_ReadProfileConfig(ProfileConfig *config)
{
    // Must come before any line is added: appending relies on null first and last pointers, and
    // options without a line must stay null.
    memset(config, 0, sizeof(*config));
    const char *userFolder = OpenAutomate_UserFolder();

    char activePath[512];
    if (snprintf(activePath, sizeof(activePath), "%s/players/profiles/active.txt", userFolder) >=
        (int)sizeof(activePath))
        return -1;
    FILE *active = fopen(activePath, "rb");
    if (!active)
        return -1;
    char *name = fgets(config->profileName, sizeof(config->profileName), active);
    fclose(active);
    if (!name)
        return -1;
    config->profileName[strcspn(config->profileName, "\r\n")] = 0;
    if (!config->profileName[0])
        return -1;

    if (snprintf(config->path, sizeof(config->path), "%s/players/profiles/%s/config.cfg", userFolder,
                 config->profileName) >= (int)sizeof(config->path))
        return -1;
    FILE *file = fopen(config->path, "rb");
    if (!file)
        return -1;
    bool ok = OpenAutomate_ReadLines(file, config);
    fclose(file);
    if (!ok)
    {
        OpenAutomate_FreeProfileConfig(config);
        return -1;
    }
    return 0;
}

// Written beside the file and moved over it, so that a failed write never
// leaves the player with half a configuration.
int OpenAutomate_WriteProfileConfig(const ProfileConfig *config)
{
    char tempPath[sizeof(config->path) + 8];
    if (snprintf(tempPath, sizeof(tempPath), "%s.tmp", config->path) >= (int)sizeof(tempPath))
        return -1;
    FILE *file = fopen(tempPath, "wb");
    if (!file)
        return -1;
    bool ok = true;
    for (const ProfileConfigLine *line = config->first; line && ok; line = line->next)
    {
        size_t length = strlen(line->text);
        ok = fwrite(line->text, 1, length, file) == length;
    }
    // Buffered data may reach the disk only here or in fclose, so both results count; a full disk
    // must not lead to the move below.
    if (fflush(file) != 0)
        ok = false;
    if (fclose(file) != 0)
        ok = false;
    if (ok && !MoveFileExA(tempPath, config->path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = false;
    if (!ok)
    {
        // The temporary file is removed after any failure, and the player's own file keeps its
        // former content.
        DeleteFileA(tempPath);
        return -1;
    }
    return 0;
}

// Splits "<word> <word> \"<value>\"" and copies the value; false for any
// other form.
static bool OpenAutomate_ParseSetLine(const char *text, char *value, int valueSize)
{
    // For seta r_mode "1280x720" both words are passed over and the value is 1280x720. The word
    // buffer is only scratch space. A value without quotes or without a closing quote is refused,
    // and one too long for the caller's buffer is cut.
    char word[256];
    const char *p = OpenAutomate_NextWord(text, word, sizeof(word));
    if (!p)
        return false;
    p = OpenAutomate_NextWord(p, word, sizeof(word));
    if (!p)
        return false;
    while (OpenAutomate_IsBlank(*p))
        ++p;
    if (*p != '"')
        return false;
    ++p;
    const char *close = strchr(p, '"');
    if (!close)
        return false;
    int length = (int)(close - p);
    if (length > valueSize - 1)
        length = valueSize - 1;
    memcpy(value, p, length);
    value[length] = 0;
    return true;
}

// Options with no line in the file are left out. A line whose value is not in quotes ends the work
// with -1, though the options before it have already been sent to the kit.
int OpenAutomate_GetCurrentOptions()
{
    ProfileConfig config;
    if (OpenAutomate_ReadProfileConfig(&config) < 0)
        return -1;
    int result = 0;
    for (int index = 0; index < BENCHMARK_OPTION_COUNT; ++index)
    {
        const ProfileConfigLine *line = config.optionLine[index];
        if (!line)
            continue;
        char text[1024];
        if (!OpenAutomate_ParseSetLine(line->text, text, sizeof(text)))
        {
            result = -1;
            break;
        }
        const BenchmarkOption &row = s_options[index];
        AutomationValue value;
        memset(&value, 0, sizeof(value));
        switch (row.type)
        {
        case BENCHMARK_OPTION_INT:
            value.integer = atoi(text);
            break;
        case BENCHMARK_OPTION_FLOAT:
            value.number = atof(text);
            break;
        case BENCHMARK_OPTION_BOOL:
            // Only the first character counts: "0" is false, while "1" and an empty value are
            // true.
            value.boolean = text[0] != '0';
            break;
        default:
            // Points into this pass's local buffer, so the pointer holds only for the call that
            // follows.
            value.string = text;
            break;
        }
        OA_AddOptionValue(row.name, row.type, &value);
    }
    OpenAutomate_FreeProfileConfig(&config);
    return result;
}

// The value goes between double quotes into a file that is executed as
// commands: a quote or a line break in it would end the line early and let
// the rest run as commands of its own.
static bool OpenAutomate_IsSafeValueText(const char *text)
{
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p)
    {
        // The text is walked as unsigned char so that bytes from 0x80 up are not negative and
        // refused as control characters.
        if (*p == '"' || *p < 0x20 || *p == 0x7f)
            return false;
    }
    return true;
}

// The format follows the type the kit sent with the value, not the table's row. False means the
// value is refused: an unknown type, or text that could break out of its quotes.
static bool OpenAutomate_FormatValue(const AutomationNamedValue *set, char *text, int size)
{
    switch (set->type)
    {
    case AUTOMATION_TYPE_STRING:
    case AUTOMATION_TYPE_ENUM:
        // A null string becomes an empty value; longer text is cut to 255 characters before it is
        // checked.
        snprintf(text, size, "%.255s", set->value.string ? set->value.string : "");
        return OpenAutomate_IsSafeValueText(text);
    case AUTOMATION_TYPE_INT:
        snprintf(text, size, "%d", set->value.integer);
        return true;
    case AUTOMATION_TYPE_FLOAT:
        snprintf(text, size, "%f", set->value.number);
        return true;
    case AUTOMATION_TYPE_BOOL:
        // Only exactly 1 is written as true; other numbers become "0".
        snprintf(text, size, "%s", set->value.boolean == 1 ? "1" : "0");
        return true;
    default:
        return false;
    }
}

// Changes the lines in memory and writes the file once, after the kit has no more options. Unknown
// names, options without a line and refused values are skipped and the rest still applied. If
// memory runs out, nothing is written.
int OpenAutomate_SetOptions()
{
    ProfileConfig config;
    if (OpenAutomate_ReadProfileConfig(&config) < 0)
        return -1;
    bool ok = true;
    const AutomationNamedValue *set;
    while (ok && (set = OA_GetNextOptionToSet()) != nullptr)
    {
        if (!set->name)
            continue;
        int index = 0;
        while (index < BENCHMARK_OPTION_COUNT && strcmp(s_options[index].name, set->name))
            ++index;
        if (index == BENCHMARK_OPTION_COUNT || !config.optionLine[index])
            continue;

        char value[512];
        if (!OpenAutomate_FormatValue(set, value, sizeof(value)))
        {
            fprintf(stderr, "ERROR: %s\n", "OA option value refused.");
            continue;
        }
        char line[640];
        // The line always becomes "seta", even where the file had "set". It fits: the longest
        // number "%f" gives for a double is 317 characters, and with the 19-letter longest name,
        // "seta", blanks, quotes and line feed that makes 345 of 640.
        snprintf(line, sizeof(line), "%s %s \"%s\"\n", "seta", s_options[index].name, value);
        char *copy = (char *)malloc(strlen(line) + 1);
        if (!copy)
        {
            ok = false;
            break;
        }
        strcpy(copy, line);
        // The new copy exists before the old text is freed, so the list never holds a dangling
        // pointer. An option set twice just replaces its own earlier copy.
        free(config.optionLine[index]->text);
        config.optionLine[index]->text = copy;
    }
    if (ok && OpenAutomate_WriteProfileConfig(&config) < 0)
        ok = false;
    OpenAutomate_FreeProfileConfig(&config);
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Benchmarks

static void OpenAutomate_OfferIfBenchmark(const char *fileName)
{
    const char *dot = strrchr(fileName, '.');
    if (!dot || strcmp(dot, ".ff"))
        return;
    size_t baseLength = (size_t)(dot - fileName);
    for (const char *level : s_benchmarkLevels)
    {
        // Equal length is required first; strncmp alone would also accept a longer file name that
        // merely begins with the level.
        if (strlen(level) == baseLength && !strncmp(fileName, level, baseLength))
            OA_AddBenchmark(level);
    }
}

// Looks in "zone" under the current directory and in its direct subfolders, no deeper. A level
// found in two folders is offered twice. Only a failed search of "zone" itself gives -1; a
// subfolder that cannot be searched is passed over.
int OpenAutomate_GetBenchmarks()
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(".\\zone\\*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            OpenAutomate_OfferIfBenchmark(found.cFileName);
            // In a do-while loop continue goes to the condition, so FindNextFileA still moves the
            // search on.
            continue;
        }
        // Leaves out "." and "..", which would search the same folder again or the one above it.
        if (found.cFileName[0] == '.')
            continue;
        // A found name has at most 259 characters; with the 7 before it, the 2 after it and the
        // terminator that is 269 of 276.
        char pattern[MAX_PATH + 16];
        if (snprintf(pattern, sizeof(pattern), ".\\zone\\%s\\*", found.cFileName) >= (int)sizeof(pattern))
            continue;
        WIN32_FIND_DATAA inner;
        HANDLE innerSearch = FindFirstFileA(pattern, &inner);
        if (innerSearch == INVALID_HANDLE_VALUE)
            continue;
        do
        {
            if (!(inner.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                OpenAutomate_OfferIfBenchmark(inner.cFileName);
        } while (FindNextFileA(innerSearch, &inner));
        FindClose(innerSearch);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 0;
}

// ---------------------------------------------------------------------------
// The command loop

// The name reaches the command line after "+devmap": it must stay one plain
// level name, not split into further commands or command-line lines.
static bool OpenAutomate_IsSafeLevelName(const char *name)
{
    for (const char *p = name; *p; ++p)
    {
        char c = *p;
        // Written as plain ranges so that the locale cannot add letters. Blanks, quotes, '+', ';'
        // and path separators are refused; an empty name passes.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

// Carries out one command and tells the loop what comes next: another command, the game, or the
// end of the process with exitCode. Failed option reading gives -3, option writing -4, the level
// search -5 and an unknown command -1. The benchmark name is written only by the two commands that
// start the game.
int OpenAutomate_ServeCommand(int command, const char *commandBenchmarkName, char *benchmarkName, int nameSize,
                              int *exitCode)
{
    *exitCode = 0;
    switch (command)
    {
    case AUTOMATION_CMD_EXIT:
        if (s_oa.initialized)
            OA_Cleanup();
        return BENCHMARK_STEP_END_PROCESS;
    case AUTOMATION_CMD_RUN:
        // An empty name tells the caller that the game starts without a benchmark level.
        if (benchmarkName && nameSize > 0)
            benchmarkName[0] = 0;
        s_oa.returnArmed = true;
        return BENCHMARK_STEP_START_GAME;
    case AUTOMATION_CMD_GET_ALL_OPTIONS:
        OpenAutomate_RegisterOptions();
        return BENCHMARK_STEP_NEXT_COMMAND;
    case AUTOMATION_CMD_GET_CURRENT_OPTIONS:
        if (OpenAutomate_GetCurrentOptions() < 0)
        {
            *exitCode = -3;
            return BENCHMARK_STEP_END_PROCESS;
        }
        return BENCHMARK_STEP_NEXT_COMMAND;
    case AUTOMATION_CMD_SET_OPTIONS:
        if (OpenAutomate_SetOptions() < 0)
        {
            *exitCode = -4;
            return BENCHMARK_STEP_END_PROCESS;
        }
        return BENCHMARK_STEP_NEXT_COMMAND;
    case AUTOMATION_CMD_GET_BENCHMARKS:
        if (OpenAutomate_GetBenchmarks() < 0)
        {
            *exitCode = -5;
            return BENCHMARK_STEP_END_PROCESS;
        }
        return BENCHMARK_STEP_NEXT_COMMAND;
    case AUTOMATION_CMD_RUN_BENCHMARK:
    {
        const char *name = commandBenchmarkName ? commandBenchmarkName : "";
        if (!OpenAutomate_IsSafeLevelName(name))
        {
            fprintf(stderr, "ERROR: %s\n", "OA benchmark name refused.");
            fflush(stderr);
            // A refused name costs only this command; the kit stays connected and is asked for the
            // next.
            return BENCHMARK_STEP_NEXT_COMMAND;
        }
        if (benchmarkName && nameSize > 0)
        {
            int size = nameSize < BENCHMARK_NAME_SIZE ? nameSize : BENCHMARK_NAME_SIZE;
            I_strncpyz(benchmarkName, name, size);
        }
        s_oa.returnArmed = true;
        return BENCHMARK_STEP_START_GAME;
    }
    default:
        *exitCode = -1;
        return BENCHMARK_STEP_END_PROCESS;
    }
}

// The initialisation text follows the option, maybe in double quotes.
static void OpenAutomate_CopyInitText(const char *p, char *text, int size)
{
    // Three steps cover the ways of quoting. After "-openautomate" "abc" the first quote closes
    // the option, the blanks are skipped and the second opens the text. With the whole pair in one
    // set of quotes, the copy stops at the closing one. Either way the result is abc.
    if (*p == '"')
        ++p;
    while (*p == ' ')
        ++p;
    if (*p == '"')
        ++p;
    int length = 0;
    while (*p && *p != ' ' && *p != '"' && length < size - 1)
        text[length++] = *p++;
    text[length] = 0;
}

// Returns only when the game is to start: at once when the option is absent or oaInit fails,
// otherwise after a command that starts it. An ending command leaves through ExitProcess. The name
// is empty unless a benchmark was asked for.
void OpenAutomate_ProcessCommandLine(const char *cmdline, char *benchmarkName, int nameSize)
{
    if (benchmarkName && nameSize > 0)
        benchmarkName[0] = 0;

    // After a jump back the kit is still initialised from the first pass, so the command line is
    // not searched and oaInit is not called again.
    if (!s_oa.resuming)
    {
        static const char option[] = "-openautomate";
        const char *found = cmdline ? strstr(cmdline, option) : nullptr;
        if (!found)
            return;
        char initText[BENCHMARK_INIT_TEXT_SIZE];
        // sizeof counts the terminator, so 13 characters are passed over, the length of
        // "-openautomate".
        OpenAutomate_CopyInitText(found + sizeof(option) - 1, initText, sizeof(initText));
        if (!oaInit(initText))
            return;
        s_oa.initialized = true;
    }
    s_oa.resuming = false;

    for (;;)
    {
        // Disarmed while commands are served; only the command that starts the game arms the
        // return again.
        s_oa.returnArmed = false;
        AutomationCommand command;
        OA_GetNextCommand(&command);
        int exitCode = 0;
        int step = OpenAutomate_ServeCommand(command.command, command.benchmarkName, benchmarkName, nameSize,
                                             &exitCode);
        if (step == BENCHMARK_STEP_START_GAME)
            return;
        if (step == BENCHMARK_STEP_END_PROCESS)
            OpenAutomate_EndProcess(exitCode);
    }
}

// Call it for a setjmp in start-up code on the main thread, in a function that does not return
// while the game runs: jumping into a function that has returned is undefined.
jmp_buf *OpenAutomate_GetReturnPoint()
{
    s_oa.returnPointSet = true;
    return &s_oa.returnPoint;
}

bool OpenAutomate_IsReturnPointArmed()
{
    return s_oa.returnArmed;
}

// Returns normally when no return is possible, so the caller must be ready to go on with its usual
// quit. Otherwise it does not come back.
void OpenAutomate_ResumeCommandLoop()
{
    // Only the thread whose start-up set the point can go back to it.
    if (!s_oa.returnArmed || !s_oa.returnPointSet || !Sys_IsMainThread())
        return;
    s_oa.returnArmed = false;
    // Set before the jump, as nothing after longjmp runs; OpenAutomate_ProcessCommandLine reads it
    // to skip initialisation.
    s_oa.resuming = true;
    longjmp(s_oa.returnPoint, 1);
}

// ---------------------------------------------------------------------------
// Runs

bool OpenAutomate_IsInitialized()
{
    return s_oa.initialized;
}

bool OpenAutomate_IsActive()
{
    // The order matters: the dvar is read only once the dvar system is up, so this may be asked
    // early in start-up.
    return Dvar_IsInitialized() && Dvar_GetBool("r_open_automate");
}

bool OpenAutomate_IsRunStarted()
{
    return s_oa.runStarted;
}

void OpenAutomate_StartBenchmark()
{
    s_oa.runStarted = true;
    if (OA_Ready())
        oaStartBenchmark();
}

// True once per started run; a second call finds the flag cleared and neither reports to the kit
// nor returns true.
bool OpenAutomate_EndBenchmark()
{
    if (!s_oa.runStarted)
        return false;
    s_oa.runStarted = false;
    if (OA_Ready())
        oaEndBenchmark();
    return true;
}

bool OpenAutomate_EndActiveRun()
{
    // With the dvar off the run is not ended and its flag stays set, because the second call is
    // never made.
    return OpenAutomate_IsActive() && OpenAutomate_EndBenchmark();
}

void OpenAutomate_ReportFrame()
{
    // The plain flag is tested before the dvar lookup, so frames outside a run cost almost
    // nothing.
    if (!s_oa.runStarted || !OpenAutomate_IsActive())
        return;
    // Milliseconds become seconds: 2500 is reported as 2.5.
    if (OA_Ready())
        oaDisplayFrame(Sys_Milliseconds() * 0.001);
}

// ---------------------------------------------------------------------------
// Test hooks

void OpenAutomate_SetUserFolder(const char *folder)
{
    // Null goes back to looking the folder up; the old text stays in the buffer until that lookup
    // writes over it.
    s_oa.userFolderOverride = folder != nullptr;
    if (folder)
        I_strncpyz(s_oa.userFolder, folder, sizeof(s_oa.userFolder));
}

// Calls the kit's clean-up directly, only when it was initialised, so no error is printed
// otherwise. The user folder and its override are kept.
void OpenAutomate_Reset()
{
    if (s_oa.initialized)
        oaCleanup();
    s_oa.initialized = false;
    s_oa.runStarted = false;
    s_oa.returnArmed = false;
    s_oa.returnPointSet = false;
    s_oa.resuming = false;
}
