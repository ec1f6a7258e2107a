// What a level's scripts precache, as other parts of the game look it up:
// the icon and location-selector slots, and the shell-shock records.
#pragma once

struct ShellShockParams;

enum
{
    CS_LOCATION_SELECTORS = 1419,
    MAX_LOCATION_SELECTORS = 3,
};

// The slot of a precached status icon (1..8), player head icon (1..15) or
// location selector (1..3), 0 for an empty name; a name that was not
// precached is a script error (-1 when the error returns, as it does inside
// a notify).
int GScr_GetStatusIconIndex(const char *name);
int GScr_GetHeadIconIndex(const char *name);
int GScr_GetLocationSelectorIndex(const char *name);

// Registers a shell shock and reads its file into the record of its index;
// a shock without a file (nor the default one) ends the level. The index.
int G_PrecacheShellShock(const char *name);
// The record of a registered shell shock (index 0 .. 15), null outside.
const ShellShockParams *G_GetShellShockParams(int index);
