// Stand-in until precachemenu's menu slots exist: no menu is precached, so every lookup is the script error.
#include "game/g_scr_handlers.h"

#include "core/core.h"
#include "script/script.h"

int GScr_GetMenuIndex(const char *name)
{
    Scr_Error(SCRIPTINSTANCE_SERVER, va("Menu '%s' was not precached\n", name), false);
    return 0;
}
