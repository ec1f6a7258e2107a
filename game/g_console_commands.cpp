// Game console commands: the lines the console offers the game when no
// command or dvar of that name exists and a level runs.
#include "game/game.h"

#include <string.h>

#include "core/core.h"
#include "game/client/g_cmds.h"
#include "game/client/g_ip_filter.h"
#include "game/g_local.h"
#include "server/server.h"

namespace
{
constexpr int kArgumentSize = 1024;

void G_ConsoleEntityList()
{
    int count = level.num_entities;
    if (count > MAX_GENTITIES)
        count = MAX_GENTITIES;
    for (int i = 1; i < count; ++i)
    {
        const GameEntity &ent = g_entities[i];
        if (!ent.inUse)
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i: ", i);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "'%s'", G_EntityTypeCodeName(&ent));
        if (ent.classname)
            Com_Printf(CON_CHANNEL_DONT_FILTER, ", '%s'", Scr_StringFromId(ent.classname, SCRIPTINSTANCE_SERVER));
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    }
}

void G_ConsoleAddIP()
{
    if (Cmd_ServerArgc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage:  addip <ip-mask>\n");
        return;
    }
    char address[kArgumentSize];
    Cmd_ServerArgvBuffer(1, address, sizeof(address));
    G_AddIPFilter(address);
}

void G_ConsoleRemoveIP()
{
    if (Cmd_ServerArgc() < 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage:  sv removeip <ip-mask>\n");
        return;
    }
    char address[kArgumentSize];
    Cmd_ServerArgvBuffer(1, address, sizeof(address));
    const int removed = G_RemoveIPFilter(address);
    if (removed > 0)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Removed.\n");
    else if (removed == 0)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Didn't find %s.\n", address);
}

void G_ConsoleSay()
{
    SV_SendServerCommand(nullptr, 0, "%c \"GAME_SERVER\x15: %s\"", 101, ConcatArgs(1));
}

// A word that the tokenizer would split or cut is written in quotes; a plain
// one as it is, so that a trailing backslash is not read as an escape.
bool G_WordNeedsQuotes(const char *word)
{
    if (!*word)
        return true;
    for (const char *c = word; *c; ++c)
    {
        if ((unsigned char)*c <= ' ' || *c == '"' || *c == '/')
            return true;
    }
    return false;
}

// The handlers read their words through the server's argument access, the
// one client commands use; a line typed at the console is only on the
// console's stack, so its words are put on the server's stack for the call.
void G_RunWithServerArgs(void (*handler)())
{
    static char line[16384];
    int pos = 0;
    const int argc = Cmd_Argc();
    for (int i = 0; i < argc && pos < (int)sizeof(line) - 4; ++i)
    {
        const char *word = Cmd_Argv(i);
        const bool quoted = G_WordNeedsQuotes(word);
        if (i)
            line[pos++] = ' ';
        if (quoted)
            line[pos++] = '"';
        for (const char *c = word; *c && pos < (int)sizeof(line) - 4; ++c)
        {
            if (*c == '"')
                line[pos++] = '\\';
            line[pos++] = *c;
        }
        if (quoted)
            line[pos++] = '"';
    }
    line[pos] = 0;
    Cmd_TokenizeServerString(line);
    handler();
    Cmd_EndTokenizedServerString();
}
}   // namespace

// The entity types by their code names; event carriers have none.
const char *const kEntityTypeCodeNames[ET_EVENTS] = {
    "ET_GENERAL",        "ET_PLAYER",      "ET_PLAYER_CORPSE", "ET_ITEM",         "ET_MISSILE",
    "ET_INVISIBLE",      "ET_SCRIPTMOVER", "ET_SOUND_BLEND",   "ET_FX",           "ET_LOOP_FX",
    "ET_PRIMARY_LIGHT",  "ET_MG42",        "ET_PLANE",         "ET_VEHICLE",      "ET_VEHICLE_COLLMAP",
    "ET_VEHICLE_CORPSE", "ET_ACTOR",       "ET_ACTOR_SPAWNER", "ET_ACTOR_CORPSE",
};

const char *G_EntityTypeCodeName(const GameEntity *ent)
{
    // An event carrier has no type name of its own: it is a temporary entity.
    const int eType = ent->s.eType;
    if ((ent->classname && ent->classname == scr_const.tempEntity) || eType < 0 || eType >= ET_EVENTS)
        return "TEMP_ENTITY";
    return kEntityTypeCodeNames[eType];
}

bool G_ConsoleCommand()
{
    const char *command = Cmd_Argv(0);
    if (!I_stricmp(command, "entitylist"))
    {
        G_ConsoleEntityList();
        return true;
    }
    if (!I_stricmp(command, "addip"))
    {
        G_RunWithServerArgs(G_ConsoleAddIP);
        return true;
    }
    if (!I_stricmp(command, "removeip"))
    {
        G_RunWithServerArgs(G_ConsoleRemoveIP);
        return true;
    }
    if (!I_stricmp(command, "listip"))
    {
        // The console prints the dvar's value when it runs the line next.
        Cbuf_InsertText(0, "g_banIPs");
        return true;
    }
    if (!I_stricmp(command, "say") && gdvar.dedicated && gdvar.dedicated->current.integer)
    {
        G_RunWithServerArgs(G_ConsoleSay);
        return true;
    }
    return false;
}
