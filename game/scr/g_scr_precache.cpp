// Precaching: what a level's scripts name before they first wait, so that
// later lookups find it.
#include "game/scr/g_scr_precache.h"

#include <stdarg.h>
#include <stdio.h>

#include "core/core.h"
#include "game/client/g_client_fields.h"
#include "game/g_configstrings.h"
#include "game/item/g_items.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    CONFIGSTRING_CHARS = 1024,
    PRECACHE_STRING_CHARS = 1024,
};

// One record per shell-shock index, filled by G_PrecacheShellShock and handed out by pointer from
// G_GetShellShockParams, so a later load into the same index changes what holders of that pointer
// see.
ShellShockParams g_shellShockParams[MAX_SHELLSHOCKS];

// Registration is open only until the level's scripts first wait.
bool RegistrationOpen(const char *message)
{
    if (level.initializing)
        return true;
    // The message goes through "%s" so that a percent sign in it is not read as a format.
    // GScr_Error may return, which is why callers must stop when they get false.
    GScr_Error("%s", message);
    return false;
}

// 1..count for the slot holding the name (without case), 0 for an empty
// name, -1 when no slot holds it.
int FindNamedSlot(const char *name, int first, int count)
{
    if (!name[0])
        return 0;
    // Empty slots are skipped rather than ending the search. A match in the third slot, first + 2,
    // returns 3, which leaves 0 free to mean no name.
    for (int i = 0; i < count; ++i)
    {
        char slot[CONFIGSTRING_CHARS];
        SV_GetConfigstring(first + i, slot, sizeof(slot));
        if (slot[0] && !I_stricmp(slot, name))
            return i + 1;
    }
    return -1;
}

// The two ranges that precache takes names into in the first free slot.
enum NamedSlotKind
{
    SLOTS_HEAD_ICONS,
    SLOTS_LOCATION_SELECTORS,
};

// A name in the first free slot of the range; a name already there is only
// reported in developer mode.
void PrecacheNamedSlot(NamedSlotKind kind, const char *name)
{
    const bool headIcons = kind == SLOTS_HEAD_ICONS;
    const int first = headIcons ? (int)CS_HEAD_ICONS : (int)CS_LOCATION_SELECTORS;
    const int count = headIcons ? (int)MAX_HEAD_ICONS : (int)MAX_LOCATION_SELECTORS;
    int freeSlot = -1;
    // The whole range is read before anything is written: the name may already sit behind a gap,
    // and taking the first free slot at once would store it twice.
    for (int i = 0; i < count; ++i)
    {
        char slot[CONFIGSTRING_CHARS];
        SV_GetConfigstring(first + i, slot, sizeof(slot));
        if (!I_stricmp(slot, name))
        {
            if (headIcons)
                Com_DevPrintf(CON_CHANNEL_PARSERSCRIPT,
                              "Script tried to precache the player head icon '%s' more than once\n", name);
            else
                Com_DevPrintf(CON_CHANNEL_PARSERSCRIPT,
                              "Script tried to precache the location selector '%s' more than once\n", name);
            return;
        }
        // Remembers the first free slot only; later ones must not replace it.
        if (!slot[0] && freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot < 0)
    {
        if (headIcons)
            GScr_Error("Too many player head icons precached. Max allowed is %i", count);
        else
            GScr_Error("Too many location selectors precached. Max allowed is %i", count);
        return;
    }
    // Free slot 2 becomes configstring first + 2, which FindNamedSlot later reports as 3.
    const ConfigStringBundleEntry entry = {first + freeSlot, name};
    SV_SetConfigstringBundle(&entry, 1);
}
}   // namespace

int GScr_GetStatusIconIndex(const char *name)
{
    const int index = FindNamedSlot(name, CS_STATUS_ICONS, MAX_STATUS_ICONS);
    // Only a negative index is an error; 0 for an empty name is passed on as a valid answer.
    if (index < 0)
        GScr_Error("Status icon '%s' was not precached\n", name);
    return index;
}

int GScr_GetHeadIconIndex(const char *name)
{
    const int index = FindNamedSlot(name, CS_HEAD_ICONS, MAX_HEAD_ICONS);
    if (index < 0)
        GScr_Error("Head icon '%s' was not precached\n", name);
    return index;
}

int GScr_GetLocationSelectorIndex(const char *name)
{
    const int index = FindNamedSlot(name, CS_LOCATION_SELECTORS, MAX_LOCATION_SELECTORS);
    if (index < 0)
        GScr_Error("Location selector '%s' was not precached\n", name);
    return index;
}

int G_PrecacheShellShock(const char *name)
{
    // The name gets its index before its file is read, so the index is known when the values are
    // stored below.
    const int index = G_ShellShockIndex(name);
    if (!BG_LoadShellShockDvars(name))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "couldn't find shell shock '%s' -- see console\n", name);
    // The loaded values sit in dvars shared by all shocks, so they are copied into this shock's
    // record before another load replaces them. Index 0 is returned to the caller but has no
    // record filled.
    if (index > 0 && index < MAX_SHELLSHOCKS)
        BG_GetShellShockParamsFromDvars(&g_shellShockParams[index]);
    return index;
}

const ShellShockParams *G_GetShellShockParams(int index)
{
    // Index 0 passes the range test, though G_PrecacheShellShock stores nothing in that record.
    return index >= 0 && index < MAX_SHELLSHOCKS ? &g_shellShockParams[index] : nullptr;
}

void GScr_PrecacheModel()
{
    if (!RegistrationOpen("precacheModel must be called before any wait statements in the level script\n"))
        return;
    const char *name = Scr_GetString(kInst, 0);
    if (!name[0])
    {
        Scr_ParamError(0, kInst, "Model name string is empty");
        return;
    }
    // Called for its side effect of registering the name; the index it returns is not needed here.
    G_ModelIndex(name);
}

void GScr_PrecacheShellShock()
{
    if (!RegistrationOpen("precacheShellShock must be called before any wait statements in the level script\n"))
        return;
    // The returned index is dropped; a script call gets no value back.
    G_PrecacheShellShock(Scr_GetString(kInst, 0));
}

void GScr_PrecacheItem()
{
    if (!RegistrationOpen("precacheItem must be called before any wait statements in the level script\n"))
        return;
    const char *name = Scr_GetString(kInst, 0);
    // Passing G_RegisterWeaponAssets lets the lookup load a weapon that is not there yet. Calls
    // such as PlayerCmd_HasWeapon, which only search, depend on this having been done.
    if (!BG_GetWeaponIndexForName(name, G_RegisterWeaponAssets))
        Scr_ParamErrorf(0, kInst, "unknown item '%s'", name);
}

void GScr_PrecacheShader()
{
    if (!RegistrationOpen("precacheShader must be called before any wait statements in the gametype or level script\n"))
        return;
    const char *name = Scr_GetString(kInst, 0);
    // An empty name is refused before it can reach G_MaterialIndex and be registered.
    if (!name[0])
    {
        Scr_ParamError(0, kInst, "Shader name string is empty");
        return;
    }
    G_MaterialIndex(name);
}

void GScr_PrecacheString()
{
    if (!RegistrationOpen("precacheString must be called before any wait statements in the gametype or level script\n"))
        return;
    char text[PRECACHE_STRING_CHARS];
    // All parameters are joined into one text, from 0 to the last: three parameters give the range
    // 0 to 2.
    GScr_BuildMessageString(0, (int)Scr_GetNumParam(kInst) - 1, "Precache String", text, sizeof(text));
    // An empty text registers nothing and is not an error, unlike an empty model or shader name.
    if (text[0])
        G_LocalizedStringIndex(text);
}

void GScr_PrecacheHeadIcon()
{
    // Does not look at level.initializing, so the name is taken at any time while a slot is free.
    PrecacheNamedSlot(SLOTS_HEAD_ICONS, Scr_GetString(kInst, 0));
}

void GScr_PrecacheLocationSelector()
{
    // Shares the slot search with head icons, but its range has 3 slots, so a fourth distinct name
    // is a script error.
    PrecacheNamedSlot(SLOTS_LOCATION_SELECTORS, Scr_GetString(kInst, 0));
}
