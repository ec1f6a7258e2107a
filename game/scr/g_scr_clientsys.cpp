// Client systems: up to eight named systems of the client game that level
// scripts register by name and then drive with state texts. A system's slot
// is a config string holding an info string whose key "n" is its name.
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    CS_CLIENT_SYSTEMS = 1404,
    CLIENT_SYSTEM_COUNT = 8,
    CLIENT_SYSTEM_STATE_SIZE = 1024,   // the state text keeps at most 1023 characters
    CLIENT_SYSTEM_INFO_SIZE = 1024,
    CLIENT_SYSTEM_NAME_MAX = CLIENT_SYSTEM_INFO_SIZE - 4,   // after "\n\" and before the terminator
};

// The name a slot holds, "" for an empty slot.
const char *SlotName(int slot, char *info, int size)
{
    SV_GetConfigstring(CS_CLIENT_SYSTEMS + slot, info, size);
    return Info_ValueForKey(info, "n");
}

// Checks the slot and sends "9 <slot> <state>" to one client or, with -1, to
// every client. The state's blanks become '!' so that it stays one word.
void SetState(int clientNum)
{
    const int slot = Scr_GetInt(kInst, 0);
    const char *state = Scr_GetString(kInst, 1);
    // Eight slots: 0 .. 7. Compared unsigned, so that a negative slot is
    // refused as well.
    if ((unsigned)slot >= CLIENT_SYSTEM_COUNT)
    {
        Scr_Errorf(kInst, true, "ClientSysSetState - state index (%i) out of bounds (0 - %i)", slot,
                   CLIENT_SYSTEM_COUNT - 1);
        return;
    }
    char info[CLIENT_SYSTEM_INFO_SIZE];
    SV_GetConfigstring(CS_CLIENT_SYSTEMS + slot, info, sizeof(info));
    if (!info[0])
    {
        Scr_Errorf(kInst, true, "ClientSysSetState - state index (%i) unregistered.  Use ClientSysRegister first.",
                   slot);
        return;
    }
    char value[CLIENT_SYSTEM_STATE_SIZE];
    I_strncpyz(value, state, sizeof(value));
    for (char *p = value; *p; ++p)
        if (*p == ' ')
            *p = '!';
    // The command is the state and its head: a state of the longest kept
    // length does not fit the shared format buffers.
    char command[CLIENT_SYSTEM_STATE_SIZE + 16];
    Com_sprintf(command, sizeof(command), "%c %i %s", '9', slot, value);
    SV_GameSendServerCommand(clientNum, 1, command);
}
}   // namespace

void GScr_ClientSysRegister()
{
    const char *name = Scr_GetString(kInst, 0);
    // The slot's info string "\n\<name>" has to fit a config string; a
    // longer one would overrun the info buffer and come back cut.
    const int length = (int)strlen(name);
    if (length > CLIENT_SYSTEM_NAME_MAX)
    {
        Scr_Errorf(kInst, true, "ClientSysRegister - system name too long (%i characters, at most %i)", length,
                   CLIENT_SYSTEM_NAME_MAX);
        return;
    }
    for (int slot = 0; slot < CLIENT_SYSTEM_COUNT; ++slot)
    {
        char info[CLIENT_SYSTEM_INFO_SIZE];
        const char *held = SlotName(slot, info, sizeof(info));
        if (!info[0])
        {
            char registered[CLIENT_SYSTEM_INFO_SIZE] = "";
            Info_SetValueForKey(registered, "n", name);
            SV_SetConfigstring(CS_CLIENT_SYSTEMS + slot, registered);
            Scr_AddInt(kInst, slot);
            return;
        }
        if (!I_stricmp(held, name))
        {
            Scr_AddInt(kInst, slot);
            return;
        }
    }
    Scr_AddInt(kInst, -1);
}

void GScr_ClientSysSetState()
{
    SetState(-1);
}

void PlayerCmd_ClientSysSetState(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    SetState(ent->client->ps.clientNum);
}
