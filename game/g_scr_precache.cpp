// Precaching: what a level's scripts name before they first wait, so that
// later lookups find it.
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_items.h"
#include "game/g_scr_handlers.h"
#include "gameshared/bg_weapons.h"
#include "script/script.h"

void GScr_PrecacheItem()
{
    if (!level.initializing)
        Scr_Error(SCRIPTINSTANCE_SERVER, "precacheItem must be called before any wait statements in the level script\n",
                  false);
    const char *name = Scr_GetString(SCRIPTINSTANCE_SERVER, 0);
    if (!BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets))
        Scr_ParamError(0, SCRIPTINSTANCE_SERVER, va("unknown item '%s'", name));
}
