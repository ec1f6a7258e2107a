// The benchmarking kit: connects to the tool's plug-in and passes the
// program's calls on to it.
#include "platform/automation/automation.h"

#include <windows.h>
#include <string.h>

static AutomationPlugin s_plugin;
static bool s_connected;
static HMODULE s_pluginLibrary;

// Only a full path is loaded: a bare name would be looked for along the
// search path, where any folder could supply a library of that name.
static bool Automation_IsFullPath(const char *path)
{
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/'))
        return true;
    return path[0] == '\\' && path[1] == '\\';
}

static bool Automation_ConnectLibrary(const char *path, AutomationPlugin *plugin)
{
    if (!Automation_IsFullPath(path))
        return false;
    HMODULE library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return false;
    FARPROC proc = GetProcAddress(library, "AutomationPlugin_Connect");
    AutomationPluginConnectFn connect = proc ? (AutomationPluginConnectFn)(void (*)(void))proc : nullptr;
    if (!connect || !connect(path, plugin))
    {
        FreeLibrary(library);
        return false;
    }
    s_pluginLibrary = library;
    return true;
}

int oaInit(const char *initText)
{
    if (s_connected)
        oaCleanup();
    if (!initText || !initText[0])
        return 0;

    AutomationPlugin plugin;
    memset(&plugin, 0, sizeof(plugin));
    bool connected;
    if (!strcmp(initText, "script"))
        connected = Automation_ConnectScript(nullptr, &plugin);
    else if (!strncmp(initText, "script:", 7))
        connected = Automation_ConnectScript(initText + 7, &plugin);
    else
        connected = Automation_ConnectLibrary(initText, &plugin);
    if (!connected)
        return 0;

    s_plugin = plugin;
    s_connected = true;
    return 1;
}

bool oaGetNextCommand(AutomationCommand *command)
{
    memset(command, 0, sizeof(*command));
    command->size = sizeof(*command);
    command->command = AUTOMATION_CMD_EXIT;
    if (!s_connected || !s_plugin.getNextCommand)
        return false;
    if (!s_plugin.getNextCommand(s_plugin.context, command))
    {
        command->command = AUTOMATION_CMD_EXIT;
        command->benchmarkName = nullptr;
        return false;
    }
    return true;
}

void oaAddOption(const AutomationNamedOption *option)
{
    if (s_connected && s_plugin.addOption && option)
        s_plugin.addOption(s_plugin.context, option);
}

void oaAddOptionValue(const char *name, int type, const AutomationValue *value)
{
    if (s_connected && s_plugin.addOptionValue && name && value)
        s_plugin.addOptionValue(s_plugin.context, name, type, value);
}

const AutomationNamedValue *oaGetNextOptionToSet()
{
    if (!s_connected || !s_plugin.getNextOptionToSet)
        return nullptr;
    return s_plugin.getNextOptionToSet(s_plugin.context);
}

void oaAddBenchmark(const char *name)
{
    if (s_connected && s_plugin.addBenchmark && name)
        s_plugin.addBenchmark(s_plugin.context, name);
}

void oaStartBenchmark()
{
    if (s_connected && s_plugin.startBenchmark)
        s_plugin.startBenchmark(s_plugin.context);
}

void oaEndBenchmark()
{
    if (s_connected && s_plugin.endBenchmark)
        s_plugin.endBenchmark(s_plugin.context);
}

void oaDisplayFrame(double seconds)
{
    if (s_connected && s_plugin.displayFrame)
        s_plugin.displayFrame(s_plugin.context, seconds);
}

void oaCleanup()
{
    if (!s_connected)
        return;
    if (s_plugin.cleanup)
        s_plugin.cleanup(s_plugin.context);
    memset(&s_plugin, 0, sizeof(s_plugin));
    s_connected = false;
    if (s_pluginLibrary)
    {
        FreeLibrary(s_pluginLibrary);
        s_pluginLibrary = nullptr;
    }
}
