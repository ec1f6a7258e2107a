// The scripted plug-in: plays a list of commands to the program and writes
// down everything the program tells it, so that a test or a shell script can
// stand in for the benchmarking tool.
#include "platform/automation/automation.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    SCRIPT_TOKEN_SIZE = 1024,
    SCRIPT_MAX_TOKENS = 1 + 3 * 32,
    SCRIPT_MAX_SET_VALUES = 32,
};

struct ScriptSetValue
{
    char name[SCRIPT_TOKEN_SIZE];
    char text[SCRIPT_TOKEN_SIZE];
    AutomationNamedValue value;
};

struct ScriptPlugin
{
    char *script;          // the script that the next connection plays
    char *playing;         // the connected copy
    const char *position;
    bool toStdout;         // file scripts report on standard output

    char *report;
    size_t reportLength;
    size_t reportCapacity;

    char benchmarkName[SCRIPT_TOKEN_SIZE];
    ScriptSetValue setValues[SCRIPT_MAX_SET_VALUES];
    int setCount;
    int setNext;
};

static ScriptPlugin s_script;

static char *Script_CopyText(const char *text, size_t length)
{
    char *copy = (char *)malloc(length + 1);
    if (!copy)
        return nullptr;
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

static void Script_Report(const char *fmt, ...)
{
    char line[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    size_t length = strlen(line);

    if (s_script.toStdout)
    {
        fputs(line, stdout);
        fputc('\n', stdout);
        fflush(stdout);
        return;
    }
    size_t needed = s_script.reportLength + length + 2;
    if (needed > s_script.reportCapacity)
    {
        size_t capacity = s_script.reportCapacity ? s_script.reportCapacity : 1024;
        while (capacity < needed)
            capacity *= 2;
        char *grown = (char *)realloc(s_script.report, capacity);
        if (!grown)
            return;
        s_script.report = grown;
        s_script.reportCapacity = capacity;
    }
    memcpy(s_script.report + s_script.reportLength, line, length);
    s_script.reportLength += length;
    s_script.report[s_script.reportLength++] = '\n';
    s_script.report[s_script.reportLength] = 0;
}

static const char *Script_TypeName(int type)
{
    switch (type)
    {
    case AUTOMATION_TYPE_STRING:
        return "string";
    case AUTOMATION_TYPE_INT:
        return "int";
    case AUTOMATION_TYPE_FLOAT:
        return "float";
    case AUTOMATION_TYPE_ENUM:
        return "enum";
    case AUTOMATION_TYPE_BOOL:
        return "bool";
    default:
        return "invalid";
    }
}

static int Script_TypeFromName(const char *name)
{
    for (int type = AUTOMATION_TYPE_STRING; type <= AUTOMATION_TYPE_BOOL; ++type)
    {
        if (!strcmp(name, Script_TypeName(type)))
            return type;
    }
    return AUTOMATION_TYPE_INVALID;
}

// Splits the next non-empty, non-comment line into tokens; a token in double
// quotes may hold spaces. Returns the token count, 0 at the end.
static int Script_NextLine(char tokens[][SCRIPT_TOKEN_SIZE], int maxTokens)
{
    while (s_script.position && *s_script.position)
    {
        const char *line = s_script.position;
        const char *end = line;
        while (*end && *end != '\n')
            ++end;
        s_script.position = *end ? end + 1 : end;

        int count = 0;
        const char *p = line;
        while (p < end && count < maxTokens)
        {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
                ++p;
            if (p >= end)
                break;
            if (count == 0 && p + 1 < end && p[0] == '/' && p[1] == '/')
                break;
            int length = 0;
            bool quoted = *p == '"';
            if (quoted)
                ++p;
            while (p < end && (quoted ? *p != '"' : (*p != ' ' && *p != '\t' && *p != '\r')))
            {
                if (length < SCRIPT_TOKEN_SIZE - 1)
                    tokens[count][length++] = *p;
                ++p;
            }
            if (quoted && p < end)
                ++p;
            tokens[count][length] = 0;
            ++count;
        }
        if (count)
            return count;
    }
    return 0;
}

static void Script_QueueSetValues(char tokens[][SCRIPT_TOKEN_SIZE], int count)
{
    s_script.setCount = 0;
    s_script.setNext = 0;
    for (int t = 1; t + 2 < count && s_script.setCount < SCRIPT_MAX_SET_VALUES; t += 3)
    {
        ScriptSetValue *set = &s_script.setValues[s_script.setCount];
        int type = Script_TypeFromName(tokens[t + 1]);
        memcpy(set->name, tokens[t], SCRIPT_TOKEN_SIZE);
        memcpy(set->text, tokens[t + 2], SCRIPT_TOKEN_SIZE);
        set->value.name = set->name;
        set->value.type = type;
        switch (type)
        {
        case AUTOMATION_TYPE_INT:
            set->value.value.integer = atoi(set->text);
            break;
        case AUTOMATION_TYPE_FLOAT:
            set->value.value.number = atof(set->text);
            break;
        case AUTOMATION_TYPE_BOOL:
            set->value.value.boolean = atoi(set->text);
            break;
        case AUTOMATION_TYPE_ENUM:
            set->value.value.enumValue = set->text;
            break;
        default:
            set->value.value.string = set->text;
            break;
        }
        ++s_script.setCount;
    }
}

static bool Script_GetNextCommand(void *, AutomationCommand *command)
{
    static char tokens[SCRIPT_MAX_TOKENS][SCRIPT_TOKEN_SIZE];
    int count = Script_NextLine(tokens, SCRIPT_MAX_TOKENS);
    if (!count || !strcmp(tokens[0], "exit"))
        return false;

    const char *word = tokens[0];
    command->benchmarkName = nullptr;
    if (!strcmp(word, "run"))
        command->command = AUTOMATION_CMD_RUN;
    else if (!strcmp(word, "get_all_options"))
        command->command = AUTOMATION_CMD_GET_ALL_OPTIONS;
    else if (!strcmp(word, "get_current_options"))
        command->command = AUTOMATION_CMD_GET_CURRENT_OPTIONS;
    else if (!strcmp(word, "get_benchmarks"))
        command->command = AUTOMATION_CMD_GET_BENCHMARKS;
    else if (!strcmp(word, "set_options"))
    {
        command->command = AUTOMATION_CMD_SET_OPTIONS;
        Script_QueueSetValues(tokens, count);
    }
    else if (!strcmp(word, "run_benchmark"))
    {
        command->command = AUTOMATION_CMD_RUN_BENCHMARK;
        if (count > 1)
            memcpy(s_script.benchmarkName, tokens[1], SCRIPT_TOKEN_SIZE);
        else
            s_script.benchmarkName[0] = 0;
        command->benchmarkName = s_script.benchmarkName;
    }
    else if (!strcmp(word, "command") && count > 1)
        command->command = atoi(tokens[1]);
    else
        command->command = AUTOMATION_CMD_NONE;
    return true;
}

static void Script_AddOption(void *, const AutomationNamedOption *option)
{
    char range[128] = "";
    if (option->type == AUTOMATION_TYPE_INT)
        snprintf(range, sizeof(range), " range %d %d", option->minimum.integer, option->maximum.integer);
    else if (option->type == AUTOMATION_TYPE_FLOAT)
        snprintf(range, sizeof(range), " range %g %g", option->minimum.number, option->maximum.number);
    else if (option->type == AUTOMATION_TYPE_ENUM && option->value.enumValue)
        snprintf(range, sizeof(range), " value %s", option->value.enumValue);
    Script_Report("option %s %s steps %d%s", option->name ? option->name : "", Script_TypeName(option->type),
                  option->stepCount, range);
}

static void Script_AddOptionValue(void *, const char *name, int type, const AutomationValue *value)
{
    char text[300];
    switch (type)
    {
    case AUTOMATION_TYPE_INT:
        snprintf(text, sizeof(text), "%d", value->integer);
        break;
    case AUTOMATION_TYPE_FLOAT:
        snprintf(text, sizeof(text), "%g", value->number);
        break;
    case AUTOMATION_TYPE_BOOL:
        snprintf(text, sizeof(text), "%d", value->boolean);
        break;
    default:
        snprintf(text, sizeof(text), "%s", value->string ? value->string : "");
        break;
    }
    Script_Report("current %s %s %s", name, Script_TypeName(type), text);
}

static const AutomationNamedValue *Script_GetNextOptionToSet(void *)
{
    if (s_script.setNext >= s_script.setCount)
        return nullptr;
    return &s_script.setValues[s_script.setNext++].value;
}

static void Script_AddBenchmark(void *, const char *name)
{
    Script_Report("benchmark %s", name);
}

static void Script_StartBenchmark(void *)
{
    Script_Report("start");
}

static void Script_EndBenchmark(void *)
{
    Script_Report("end");
}

static void Script_DisplayFrame(void *, double seconds)
{
    Script_Report("frame %.3f", seconds);
}

static void Script_Cleanup(void *)
{
    Script_Report("cleanup");
    free(s_script.playing);
    s_script.playing = nullptr;
    s_script.position = nullptr;
}

static char *Script_ReadFile(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return nullptr;
    char *text = nullptr;
    size_t length = 0;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        char *grown = (char *)realloc(text, length + got + 1);
        if (!grown)
        {
            free(text);
            fclose(file);
            return nullptr;
        }
        text = grown;
        memcpy(text + length, chunk, got);
        length += got;
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
    {
        free(text);
        return nullptr;
    }
    if (!text)
        return Script_CopyText("", 0);
    text[length] = 0;
    return text;
}

bool Automation_ConnectScript(const char *scriptFile, AutomationPlugin *plugin)
{
    char *playing = scriptFile ? Script_ReadFile(scriptFile)
                               : Script_CopyText(s_script.script ? s_script.script : "",
                                                 s_script.script ? strlen(s_script.script) : 0);
    if (!playing)
        return false;
    free(s_script.playing);
    s_script.playing = playing;
    s_script.position = playing;
    s_script.toStdout = scriptFile != nullptr;
    s_script.setCount = 0;
    s_script.setNext = 0;

    plugin->context = &s_script;
    plugin->getNextCommand = Script_GetNextCommand;
    plugin->addOption = Script_AddOption;
    plugin->addOptionValue = Script_AddOptionValue;
    plugin->getNextOptionToSet = Script_GetNextOptionToSet;
    plugin->addBenchmark = Script_AddBenchmark;
    plugin->startBenchmark = Script_StartBenchmark;
    plugin->endBenchmark = Script_EndBenchmark;
    plugin->displayFrame = Script_DisplayFrame;
    plugin->cleanup = Script_Cleanup;
    return true;
}

void Automation_SetScript(const char *script)
{
    free(s_script.script);
    s_script.script = script ? Script_CopyText(script, strlen(script)) : nullptr;
    s_script.reportLength = 0;
    if (s_script.report)
        s_script.report[0] = 0;
}

const char *Automation_GetScriptReport()
{
    return s_script.report ? s_script.report : "";
}
