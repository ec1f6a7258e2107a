// The hint-string table: the texts that use hints show, one per config
// string 333 .. 380, found or added by text.
#include <string.h>

#include "game/item/g_items.h"
#include "game/trigger/g_trigger.h"
#include "server/server.h"

int G_GetHintStringIndex(const char *text)
{
    for (int i = 0; i < ITEM_HINT_STRING_SLOTS; ++i)
    {
        char held[1024];
        SV_GetConfigstring(CS_HINT_STRINGS + i, held, sizeof(held));
        if (!held[0])
        {
            SV_SetConfigstring(CS_HINT_STRINGS + i, text);
            return i;
        }
        if (!strcmp(held, text))
            return i;
    }
    return -1;
}
