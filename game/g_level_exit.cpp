// The level exit: the fade out, the victory screen and its cinematic, the
// move to the next map and continuing from a saved game. Names set by level
// scripts go into command lines only when they are plain names.
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "server/server.h"

namespace
{
enum
{
    EXIT_FADE_DELAY = 250,
    EXIT_FADE_EXTRA = 750,
    EXIT_DELAY_EXTRA = 1000,
    RELOADING_EXIT = 4,
};

GameEntity *G_FindFirstPlayer()
{
    const ScrStringId player = Scr_FindString("player", 0);
    if (!player)
        return nullptr;
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].inUse && g_entities[i].classname == player)
            return &g_entities[i];
    }
    return nullptr;
}

// Adds "<command> <name><tail>" to the command buffer unless the name could
// carry a second command.
void G_AddLevelExitCommand(const char *command, const char *name, const char *tail, const char *what)
{
    if (!G_IsValidLevelExitName(name))
    {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Level exit refused: the %s name \"%.63s\" is not a plain name\n", what,
                         name);
        return;
    }
    char text[LEVEL_EXIT_TEXT_SIZE + 32];
    snprintf(text, sizeof(text), "%s %s%s", command, name, tail);
    Cbuf_AddText(0, text);
}
}   // namespace

bool G_IsValidLevelExitName(const char *name)
{
    int length = 0;
    for (; name[length]; ++length)
    {
        const char c = name[length];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '/';
        if (!plain || length >= LEVEL_EXIT_TEXT_SIZE - 1)
            return false;
    }
    return length > 0;
}

void G_BeginLevelExitFade()
{
    GameEntity *player = G_FindFirstPlayer();
    // A fade from a script or a saved game may reach the int range's end.
    const int exitDelay = ClampedIntSum(level.exitFadeTime, EXIT_DELAY_EXTRA);
    if (player && player->health > 0 && Dvar_GetInt("g_reloading") == 0)
    {
        SV_SendServerCommand(nullptr, 1, "%c 1 %i %i", 'U', EXIT_FADE_DELAY,
                             ClampedIntSum(level.exitFadeTime, EXIT_FADE_EXTRA));
        if (level.victoryScreen)
            SV_SendServerCommand(nullptr, 1, "%c %i %i %g", 'E', 1, G_FindShellShockIndex("victoryscreen"),
                                 exitDelay * 0.001);
        else
            SV_SendServerCommand(nullptr, 1, "%c 0 %i\n", 'q', exitDelay);
    }
    level.exitTime = ClampedIntSum(level.time, exitDelay);
    Dvar_SetIntByName("g_reloading", RELOADING_EXIT);
}

void G_RestartMap()
{
    if (!level.nextMap[0])
    {
        Cbuf_AddText(0, "disconnect\n");
        return;
    }
    if (Dvar_GetBool("sv_cheats"))
        G_AddLevelExitCommand("spdevmap", level.nextMap, "\n", "map");
    else
        G_AddLevelExitCommand("spmap", level.nextMap, "\n", "map");
}

void G_CheckLevelExit()
{
    if (level.exitRequested)
    {
        level.exitRequested = 0;
        G_BeginLevelExitFade();
    }
    if (level.exitTime && level.time >= level.exitTime)
    {
        level.exitTime = 0;
        if (level.victoryScreen)
        {
            level.victoryScreen = 0;
            if (level.cinematicOnExit[0])
            {
                G_AddLevelExitCommand("cinematic", level.cinematicOnExit, " 0\n", "cinematic");
                level.cinematicOnExit[0] = 0;
            }
            else
                SV_SendServerCommand(nullptr, 1, "%c", '1');
        }
        else if (level.continueFromSave)
        {
            level.continueFromSave = 0;
            Cbuf_AddText(0, "loadgame_continue\n");
        }
        else
            G_RestartMap();
    }
    // The real-time clock may turn negative or wrap while the deadline runs.
    if (level.continueDeadline && (int)((unsigned)Sys_Milliseconds() - (unsigned)level.continueDeadline) > 0)
    {
        level.continueDeadline = 0;
        Cbuf_AddText(0, "loadgame_continue\n");
    }
}
