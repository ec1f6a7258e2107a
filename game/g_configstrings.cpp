// Config-string registries. A name is turned into its script string once and
// the ranges are searched by comparing ids, never texts.
#include "game/g_local.h"

#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "database/database.h"
#include "script/script.h"
#include "renderer/renderer.h"
#include "server/server.h"

namespace
{
XModel *s_cachedModels[MAX_MODELS];

bool G_RangeFoldsCase(int first)
{
    return first >= CS_FIRST_CASE_FOLDED;
}

// The script string a range's slots are compared with, without creating it:
// 0 when no config string can hold the name.
ScrStringId G_FindNameString(const char *name, int first)
{
    return G_RangeFoldsCase(first) ? Scr_FindLowercaseString(name, SCRIPTINSTANCE_SERVER)
                                   : Scr_FindString(name, SCRIPTINSTANCE_SERVER);
}

XModel *G_LoadModel(const char *name)
{
    if (Dvar_GetBool("useFastFile"))
        return (XModel *)DB_FindAssetHeader(ASSET_TYPE_XMODEL, name).data;
    return XModelLoad(name, R_ModelAlloc, R_ModelAlloc);
}

int G_SoundRingNext(int slot)
{
    return slot < SOUND_RING_LAST ? slot + 1 : SOUND_RING_FIRST;
}
}   // namespace

unsigned G_ConfigstringScriptString(int index)
{
    // An empty config string holds the empty string's id: no name matches it.
    const ScrStringId id = SV_GetConfigstringConst(index);
    return id == Scr_FindString("", SCRIPTINSTANCE_SERVER) ? 0 : id;
}

int G_FindConfigstringIndex(const char *name, int first, int max, bool create, const char *kindName)
{
    if (!name || !name[0])
        return 0;
    const ScrStringId nameId = G_FindNameString(name, first);
    int slot = 1;
    for (; slot < max; ++slot)
    {
        const unsigned id = G_ConfigstringScriptString(first + slot);
        if (!id)
            break;
        if (nameId && id == nameId)
            return slot;
    }
    if (!create)
    {
        if (kindName)
            Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "%s \"%s\" not precached", kindName, name);
        return 0;
    }
    if (slot == max)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_FindConfigstringIndex: overflow (%d): '%s'", first, name);
    SV_SetConfigstring(first + slot, name);
    return slot;
}

int G_LocalizedStringIndex(const char *name)
{
    if (!name || !name[0])
        return 0;
    if (level.initializing || !Dvar_GetBool("loc_warnings"))
        return G_FindConfigstringIndex(name, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, true, nullptr);
    if (Dvar_GetBool("loc_warningsAsErrors"))
        return G_FindConfigstringIndex(name, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, false, "localized string");
    const int slot = G_FindConfigstringIndex(name, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, false, nullptr);
    if (slot)
        return slot;
    Com_Printf(CON_CHANNEL_SCRIPT, "WARNING: %s \"%s\" not precached\n", "localized string", name);
    return G_FindConfigstringIndex(name, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, true, nullptr);
}

int G_ModelIndex(const char *name)
{
    if (!name || !name[0])
        return 0;
    const ScrStringId nameId = Scr_FindLowercaseString(name, SCRIPTINSTANCE_SERVER);
    int slot = 1;
    for (; slot < MAX_MODELS; ++slot)
    {
        const unsigned id = G_ConfigstringScriptString(CS_MODELS + slot);
        if (!id)
            break;
        if (nameId && id == nameId)
            return slot;
    }
    // Inside a builtin the error ends it; the model is registered only when
    // the error returns.
    if (!level.initializing)
        Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "model '%s' not precached", name);
    if (slot == MAX_MODELS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "G_ModelIndex: overflow");
    s_cachedModels[slot] = G_LoadModel(name);
    SV_SetConfigstring(CS_MODELS + slot, name);
    return slot;
}

int G_MaterialIndex(const char *name)
{
    if (!name || !name[0])
        return 0;
    // Only A to Z fold: a name's other bytes are kept as they are. The name
    // is never cut: a cut one would name another material, and one that
    // does not fit a config string could not be read back whole.
    char lower[SV_CONFIGSTRING_SIZE];
    const int length = (int)strlen(name);
    if (length >= (int)sizeof(lower))
    {
        Scr_Errorf(SCRIPTINSTANCE_SERVER, false, "material name is too long (%i characters, at most %i)", length,
                   (int)sizeof(lower) - 1);
        return 0;
    }
    memcpy(lower, name, (size_t)length + 1);
    for (char *p = lower; *p; ++p)
    {
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
    }
    return G_FindConfigstringIndex(lower, CS_MATERIALS, MAX_MATERIALS, level.initializing, "material");
}

int G_EffectIndex(const char *name)
{
    return G_FindConfigstringIndex(name, CS_EFFECTS, MAX_EFFECTS, level.initializing, "effect");
}

int G_ShellShockIndex(const char *name)
{
    return G_FindConfigstringIndex(name, CS_SHELLSHOCKS, MAX_SHELLSHOCKS, true, nullptr);
}

int G_TagIndex(const char *name)
{
    return G_FindConfigstringIndex(name, CS_TAGS, MAX_TAGS, true, nullptr);
}

int G_SoundAliasIndexPermanent(const char *name)
{
    return G_FindConfigstringIndex(name, CS_SOUND_ALIASES, SOUND_ALIAS_PERMANENT_COUNT, true, nullptr);
}

int G_SoundAliasIndexTransient(const char *name)
{
    if (!name || !name[0])
        return 0;
    const ScrStringId nameId = Scr_FindLowercaseString(name, SCRIPTINSTANCE_SERVER);
    if (nameId)
    {
        for (int slot = level.soundRingHead; slot != level.soundRingTail; slot = G_SoundRingNext(slot))
        {
            if (G_ConfigstringScriptString(CS_SOUND_ALIASES + slot) == nameId)
                return slot;
        }
    }
    const int slot = level.soundRingTail;
    // A full ring drops its oldest entry; its config string stays until the
    // slot is taken again.
    int ahead = slot;
    for (int i = 0; i < SOUND_RING_MAX_LIVE; ++i)
        ahead = G_SoundRingNext(ahead);
    if (ahead == level.soundRingHead)
        level.soundRingHead = (uint16_t)G_SoundRingNext(level.soundRingHead);
    level.soundRingTail = (uint16_t)G_SoundRingNext(slot);
    SV_SetConfigstring(CS_SOUND_ALIASES + slot, name);
    return slot;
}

bool G_ModelIndexIsNamed(int index, const char *name)
{
    if (index <= 0 || index >= MAX_MODELS || !name || !s_cachedModels[index])
        return false;
    if (Dvar_GetBool("useFastFile"))
        return s_cachedModels[index]->name && !I_stricmp(s_cachedModels[index]->name, name);
    return G_LoadModel(name) == s_cachedModels[index];
}

XModel *G_GetModel(int index)
{
    return index > 0 && index < MAX_MODELS ? s_cachedModels[index] : nullptr;
}

bool G_ModelIsDefault(int index, const char *name)
{
    if (Dvar_GetBool("useFastFile"))
        return DB_IsDefaultAsset(ASSET_TYPE_XMODEL, name);
    const XModel *model = G_GetModel(index);
    return model && XModelBad(model);
}

void G_OverrideModel(int index, const char *name)
{
    if (index > 0 && index < MAX_MODELS)
        s_cachedModels[index] = G_LoadModel(name);
}

void G_ClearModelTable()
{
    memset(s_cachedModels, 0, sizeof(s_cachedModels));
}
