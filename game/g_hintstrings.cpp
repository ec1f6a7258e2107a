// The hint-string table: the texts that use hints show, one per config
// string 333 .. 380, found or added by text.
#include <string.h>

#include "game/g_configstrings.h"
#include "game/item/g_items.h"
#include "game/trigger/g_trigger.h"
#include "script/script.h"
#include "server/server.h"

int G_GetHintStringIndex(const char *text)
{
    for (int i = 0; i < ITEM_HINT_STRING_SLOTS; ++i)
    {
        // Compared whole, through the config string's own text: a weapon
        // file's hint may be longer than any buffer a copy would go to.
        const unsigned held = G_ConfigstringScriptString(CS_HINT_STRINGS + i);
        if (!held)
        {
            SV_SetConfigstring(CS_HINT_STRINGS + i, text);
            return i;
        }
        if (!strcmp(Scr_StringFromId((ScrStringId)held, SCRIPTINSTANCE_SERVER), text))
            return i;
    }
    return -1;
}
