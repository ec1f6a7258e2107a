// Script menus: the level script precaches up to 32 menus by name while the
// level starts; the clients load them from the config strings and the player
// methods that open a menu send its slot.
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    CS_SCRIPT_MENUS = 2658,
    MAX_SCRIPT_MENUS = 32,
};

// The menu name in a slot, "" for an empty slot.
void MenuSlot(int slot, char *name, int size)
{
    SV_GetConfigstring(CS_SCRIPT_MENUS + slot, name, size);
}
}   // namespace

void GScr_PrecacheMenu()
{
    if (!level.initializing)
    {
        Scr_Error(kInst, "precacheMenu must be called before any wait statements in the level script\n", false);
        return;
    }
    const char *name = Scr_GetString(kInst, 0);
    int firstEmpty = -1;
    for (int slot = 0; slot < MAX_SCRIPT_MENUS; ++slot)
    {
        char held[SV_CONFIGSTRING_SIZE];
        MenuSlot(slot, held, sizeof(held));
        if (!held[0])
        {
            if (firstEmpty < 0)
                firstEmpty = slot;
            continue;
        }
        if (!I_stricmp(held, name))
        {
            if (Dvar_GetInt("developer"))
                Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Script tried to precache the menu '%s' more than once\n", name);
            return;
        }
    }
    if (firstEmpty < 0)
    {
        Scr_Errorf(kInst, false, "Too many menus precached. Max allowed menus is %i", MAX_SCRIPT_MENUS);
        return;
    }
    SV_SetConfigstring(CS_SCRIPT_MENUS + firstEmpty, name);
}

int GScr_GetMenuIndex(const char *name)
{
    for (int slot = 0; slot < MAX_SCRIPT_MENUS; ++slot)
    {
        char held[SV_CONFIGSTRING_SIZE];
        MenuSlot(slot, held, sizeof(held));
        if (held[0] && !I_stricmp(held, name))
            return slot;
    }
    Scr_Errorf(kInst, false, "Menu '%s' was not precached\n", name);
    return 0;
}
