// Stand-in: until the precache builtins exist; looks the name up in the icon and location-selector config strings.
#include "game/g_local.h"

#include "core/core.h"
#include "game/g_client_fields_seams.h"
#include "server/server.h"

namespace
{
// 1..count, 0 for an empty name, -1 when no slot holds the name.
int G_FindIconSlot(const char *name, int first, int count)
{
    // An empty name is a valid request for no icon: 0 passes the callers' test for index >= 0, so
    // no script error is raised.
    if (!name[0])
        return 0;
    for (int i = 0; i < count; ++i)
    {
        char slot[1024];
        SV_GetConfigstring(first + i, slot, sizeof(slot));
        // An empty config string is skipped and does not end the search, so gaps between slots are
        // allowed. A match in the third string, first + 2, returns 3, which keeps 0 free for the
        // empty name.
        if (slot[0] && !I_stricmp(slot, name))
            return i + 1;
    }
    return -1;
}
}   // namespace

int GScr_GetStatusIconIndex(const char *name)
{
    const int index = G_FindIconSlot(name, CS_STATUS_ICONS, MAX_STATUS_ICONS);
    if (index >= 0)
        return index;
    char message[1100];
    Com_sprintf(message, sizeof(message), "Status icon '%s' was not precached\n", name);
    Scr_Error(SCRIPTINSTANCE_SERVER, message, false);
    return -1;
}

int GScr_GetHeadIconIndex(const char *name)
{
    const int index = G_FindIconSlot(name, CS_HEAD_ICONS, MAX_HEAD_ICONS);
    if (index >= 0)
        return index;
    char message[1100];
    Com_sprintf(message, sizeof(message), "Head icon '%s' was not precached\n", name);
    Scr_Error(SCRIPTINSTANCE_SERVER, message, false);
    return -1;
}

int GScr_GetLocationSelectorIndex(const char *name)
{
    // The same search over three config strings from 1419, so a selector held in 1421 gives 3.
    const int index = G_FindIconSlot(name, CS_LOCATION_SELECTORS, MAX_LOCATION_SELECTORS);
    if (index >= 0)
        return index;
    char message[1100];
    Com_sprintf(message, sizeof(message), "Location selector '%s' was not precached\n", name);
    Scr_Error(SCRIPTINSTANCE_SERVER, message, false);
    // When the script error returns, this -1 tells the caller that there is no slot to store.
    return -1;
}
