// What the player fields use of the precache builtins, not written yet.
#pragma once

// The slot of a precached status icon (1..8) or player head icon (1..15),
// 0 for an empty name; a name that was not precached is a script error
// (-1 when the error returns, as it does inside a notify).
int GScr_GetStatusIconIndex(const char *name);
int GScr_GetHeadIconIndex(const char *name);
enum
{
    CS_LOCATION_SELECTORS = 1419,
    MAX_LOCATION_SELECTORS = 3,
};
// The slot of a precached location selector (1..3), 0 for an empty name; a
// name that was not precached is a script error (-1 when it returns).
int GScr_GetLocationSelectorIndex(const char *name);
