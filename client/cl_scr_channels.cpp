// Stand-in: the console's channel table until the console keeps its own; the built-in channels plus those scripts open.
#include "client/client.h"
#include "core/core.h"

namespace
{
// Keeps a fixed table in which a slot's index is its channel number and an empty name marks a free
// slot. Opening, finding and testing a channel first make sure the built-in names are in place, so
// channels opened by scripts take slots after them.
struct ScrChannel
{
    char name[CON_CHANNEL_NAME_SIZE];
    bool allowScript;
};
ScrChannel con_scrChannels[CON_MAX_CHANNELS];

// The order is the numbering: each name must stand at the index of its channel constant.
const char *const kBuiltinChannelNames[CON_BUILTIN_CHANNEL_COUNT] = {
    "dontfilter", "error",  "gamenotify", "boldgame", "subtitle", "obituary", "logfile_only",
    "console_only", "gfx",  "sound",      "files",    "devgui",   "profile",  "ui",
    "client",     "server", "system",     "playerweap", "ai",     "anim",     "physics",
    "fx",         "leaderboards", "parserscript", "script", "coopinfo",
};

void FillBuiltinChannels()
{
    // Slot 0 doubles as the "already filled" mark, which works because no function here frees a
    // single slot.
    if (con_scrChannels[0].name[0])
        return;
    for (int i = 0; i < CON_BUILTIN_CHANNEL_COUNT; ++i)
    {
        I_strncpyz(con_scrChannels[i].name, kBuiltinChannelNames[i], CON_CHANNEL_NAME_SIZE);
        con_scrChannels[i].allowScript = i == CON_CHANNEL_SCRIPT;
    }
}
} // namespace

bool Con_OpenChannel(const char *name, bool allowScript)
{
    FillBuiltinChannels();
    int existing;
    // A name already open counts as success and keeps its first permission; allowScript is then
    // ignored.
    if (Con_GetChannel(name, &existing))
        return true;
    for (int i = 0; i < CON_MAX_CHANNELS; ++i)
    {
        if (con_scrChannels[i].name[0])
            continue;
        I_strncpyz(con_scrChannels[i].name, name, CON_CHANNEL_NAME_SIZE);
        con_scrChannels[i].allowScript = allowScript;
        return true;
    }
    return false;
}

bool Con_GetChannel(const char *name, int *channel)
{
    FillBuiltinChannels();
    for (int i = 0; i < CON_MAX_CHANNELS; ++i)
    {
        if (con_scrChannels[i].name[0] && !I_stricmp(con_scrChannels[i].name, name))
        {
            *channel = i;
            return true;
        }
    }
    return false;
}

bool Con_IsChannelOpen(int channel)
{
    FillBuiltinChannels();
    return channel >= 0 && channel < CON_MAX_CHANNELS && con_scrChannels[channel].name[0];
}

bool Con_ScriptHasPermission(int channel)
{
    // The open test goes first because it also keeps a bad index out of the table.
    return Con_IsChannelOpen(channel) && con_scrChannels[channel].allowScript;
}

void Con_ResetScriptChannels()
{
    for (ScrChannel &c : con_scrChannels)
        c = ScrChannel{};
    FillBuiltinChannels();
}
