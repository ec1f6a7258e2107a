// Bounce sounds: one sound list per surface type for each prefix weapons
// name, shared by prefix.
#include "gameshared/weapon/bg_weapons_local.h"

#include <string.h>

#include "core/core.h"
#include "sound/sound.h"

// Builds and keeps a table of sound lists, one slot per distinct prefix.
// BG_RegisterSurfaceTypeSounds searches the used slots first and fills the next one only for a new
// prefix, so weapons with equal prefixes get the same pointer. That pointer leads into the static
// table, so it must not be used after BG_ClearSurfaceTypeSounds.
static_assert((int)SURF_TYPE_COUNT == (int)WEAPON_SURFACE_TYPE_COUNT, "one bounce sound per surface type");

namespace
{
struct SurfaceTypeSoundList
{
    const char *prefix;   // on the hunk
    SoundAliasList *sounds[WEAPON_SURFACE_TYPE_COUNT];
};
SurfaceTypeSoundList s_surfaceTypeSoundLists[MAX_SURFACE_TYPE_SOUND_LISTS];
int s_surfaceTypeSoundListCount;

// An alias name of a prefix, which is a value of a weapon file (shorter
// than the info string's values).
char s_aliasName[BIG_INFO_VALUE + 64];
}   // namespace

SoundAliasList **BG_RegisterSurfaceTypeSounds(const char *prefix)
{
    if (!prefix || !prefix[0])
        return nullptr;
    for (int i = 0; i < s_surfaceTypeSoundListCount; ++i)
    {
        if (!strcmp(s_surfaceTypeSoundLists[i].prefix, prefix))
            return s_surfaceTypeSoundLists[i].sounds;
    }
    if (s_surfaceTypeSoundListCount == MAX_SURFACE_TYPE_SOUND_LISTS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Exceeded MAX_SURFACE_TYPE_SOUND_LISTS (%d)",
                  MAX_SURFACE_TYPE_SOUND_LISTS);

    SurfaceTypeSoundList &list = s_surfaceTypeSoundLists[s_surfaceTypeSoundListCount];
    Com_sprintf(s_aliasName, sizeof(s_aliasName), "%s_default", prefix);
    SoundAliasList *fallback = SND_FindAliasListNoDefault(s_aliasName);
    // The second lookup runs only when the first finds no default alias.
    if (!fallback)
        fallback = Com_FindSoundAliasList(s_aliasName);
    list.sounds[0] = fallback;
    for (int surface = 1; surface < WEAPON_SURFACE_TYPE_COUNT; ++surface)
    {
        SoundAliasList *sound = nullptr;
        // A negative result skips the lookup, and the surface takes the fallback like one without
        // its own alias: prefix "shell" then plays "shell_default".
        if (Com_sprintf(s_aliasName, sizeof(s_aliasName), "%s_%s", prefix, Com_SurfaceTypeNames[surface]) >= 0)
            sound = SND_FindAliasListNoDefault(s_aliasName);
        list.sounds[surface] = sound ? sound : fallback;
    }
    const size_t length = strlen(prefix);
    char *copy = (char *)Hunk_AllocLowAlign(1, (int)length + 1);
    memcpy(copy, prefix, length + 1);
    list.prefix = copy;
    // Counted last, so the search above never compares against a slot whose prefix is not set.
    ++s_surfaceTypeSoundListCount;
    return list.sounds;
}

void BG_ClearSurfaceTypeSounds()
{
    // Only the table is emptied; the prefix copies stay with the hunk.
    memset(s_surfaceTypeSoundLists, 0, sizeof(s_surfaceTypeSoundLists));
    s_surfaceTypeSoundListCount = 0;
}
