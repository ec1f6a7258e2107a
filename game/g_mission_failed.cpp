// The mission-failed sequence after the player's death: the death screen
// commands for the clients and the time the level restarts at.
#include "game/g_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "server/server.h"

namespace
{
enum
{
    RELOADING_AFTER_DEATH = 1,
    RESTART_EXTRA_MSEC = 1000,
    SERVER_COMMAND_RELIABLE = 1,
    ALL_CLIENTS = -1,
    COMMAND_TEXT_SIZE = 1024,
};

void SendToAll(const char *text)
{
    SV_GameSendServerCommand(ALL_CLIENTS, SERVER_COMMAND_RELIABLE, text);
}

// The quote goes inside a command the client splits into arguments and
// commands: quotes, backslashes, line breaks and control bytes are dropped
// so that no text of a script can end the command or start another.
void CopyQuoteText(const char *quote, char *out, size_t size)
{
    size_t n = 0;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(quote); *c && n + 1 < size; ++c)
    {
        if (*c == '"' || *c == '\\' || *c < 0x20 || *c == 0x7f)
            continue;
        out[n++] = (char)*c;
    }
    out[n] = 0;
}
}   // namespace

void G_MissionFailed()
{
    if (Dvar_GetInt("g_reloading"))
        return;
    Dvar_SetIntByName("g_reloading", RELOADING_AFTER_DEATH);
    const int deathDelay = Dvar_GetInt("g_deathDelay");
    // On the real-time clock, which wraps; 0 would mean no deadline.
    const int deadline = (int)((unsigned)Sys_Milliseconds() + (unsigned)deathDelay + RESTART_EXTRA_MSEC);
    level.continueDeadline = deadline ? deadline : 1;

    char text[COMMAND_TEXT_SIZE];
    snprintf(text, sizeof(text), "%c 0 %i", 'q', deathDelay);
    SendToAll(text);
    snprintf(text, sizeof(text), "%c 0 0 0 0", 'A');
    SendToAll(text);
    snprintf(text, sizeof(text), "%c %i %f %f", 'X', deathDelay, 1.0, 0.1);
    SendToAll(text);
    snprintf(text, sizeof(text), "%c 0 0", '4');
    SendToAll(text);
    snprintf(text, sizeof(text), "%c 0", '0');
    SendToAll(text);
    if (Dvar_FindVar("ui_deadquote"))
    {
        char quote[COMMAND_TEXT_SIZE];
        CopyQuoteText(Dvar_GetString("ui_deadquote"), quote, sizeof(quote));
        snprintf(text, sizeof(text), "%c 1 %s ", 'Y', quote);
        SendToAll(text);
    }
}
