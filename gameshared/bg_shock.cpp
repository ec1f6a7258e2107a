// Shell-shock files: "shock/<name>.shock" holds the "bg_shock_" dvars as name
// and value lines; loading sets the dvars, saving writes their current
// values, and the client game turns the dvars into the record it plays a
// shock from.
#include "gameshared/bg_misc.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_shock_local.h"
#include "sound/sound.h"

namespace
{
// BG_GetShellShockDvarNames hands these names out first, in this order, and both loading and
// saving work from that list, so a setting missing here is neither read nor written. The array has
// a fixed size: a name removed without lowering SHELLSHOCK_DVAR_COUNT leaves a null pointer at the
// end.
const char *const s_shockDvarNames[SHELLSHOCK_DVAR_COUNT] = {
    "bg_shock_screenType",
    "bg_shock_screenBlurBlendTime",
    "bg_shock_screenBlurBlendFadeTime",
    "bg_shock_screenFlashWhiteFadeTime",
    "bg_shock_screenFlashShotFadeTime",
    "bg_shock_viewKickPeriod",
    "bg_shock_viewKickRadius",
    "bg_shock_viewKickFadeTime",
    "bg_shock_soundLoop",
    "bg_shock_soundLoopSilent",
    "bg_shock_soundEnd",
    "bg_shock_soundEndAbort",
    "bg_shock_sound",
    "bg_shock_soundFadeInTime",
    "bg_shock_soundFadeOutTime",
    "bg_shock_soundLoopFadeTime",
    "bg_shock_soundLoopEndDelay",
    "bg_shock_soundRoomType",
    "bg_shock_soundDryLevel",
    "bg_shock_soundWetLevel",
    "bg_shock_soundModEndDelay",
    "bg_shock_lookControl",
    "bg_shock_lookControl_maxpitchspeed",
    "bg_shock_lookControl_maxyawspeed",
    "bg_shock_lookControl_mousesensitivityscale",
    "bg_shock_lookControl_fadeTime",
    "bg_shock_movement",
};

const char DEFAULT_SHOCK_FILE[] = "shock/default.shock";

enum
{
    SHOCK_PATH_CHARS = 256,
    // sizeof counts the literal's closing zero, so 1 is taken off: 16 characters of prefix, then
    // the room for the bus name.
    VOLUME_DVAR_NAME_CHARS = sizeof("bg_shock_volume_") - 1 + SND_BUS_NAME_MAX,
    // A dvar keeps its name's storage for good, so every name ever
    // registered keeps a slot; busses rarely change, so this is plenty.
    VOLUME_DVAR_NAME_SLOTS = 4 * SHELLSHOCK_MAX_BUSSES,
};

// The first s_volumeDvarNameCount slots are in use. A slot is never emptied or given another name,
// because a registered dvar goes on pointing into it.
char s_volumeDvarNames[VOLUME_DVAR_NAME_SLOTS][VOLUME_DVAR_NAME_CHARS];
int s_volumeDvarNameCount;
// Only the entries below s_volumeDvarCount are valid. The index is the bus number, and
// BG_GetShellShockParamsFromDvars uses it for soundVolumes as well.
const Dvar *s_volumeDvars[SHELLSHOCK_MAX_BUSSES];   // by bus
int s_volumeDvarCount;

// Work space of BG_SaveShellShockDvars, overwritten by every save that gets as far as building its
// text.
char s_shockText[SHELLSHOCK_FILE_MAX];

// Gives a name seen before its old slot, so registering the same busses again uses up nothing.
// Null means that the name is new and the table is full.
const char *VolumeDvarNameSlot(const char *name)
{
    for (int i = 0; i < s_volumeDvarNameCount; ++i)
    {
        if (strcmp(s_volumeDvarNames[i], name) == 0)
            return s_volumeDvarNames[i];
    }
    // Tested after the search, so a full table still serves the names it already holds.
    if (s_volumeDvarNameCount == VOLUME_DVAR_NAME_SLOTS)
        return nullptr;
    char *slot = s_volumeDvarNames[s_volumeDvarNameCount++];
    I_strncpyz(slot, name, VOLUME_DVAR_NAME_CHARS);
    return slot;
}

// The shock name becomes part of a path: it must stay a plain name inside
// the shock folder, since it comes from the server's config strings and
// from scripts.
bool ShockPathForName(const char *name, const char *action, char *path, int pathSize)
{
    // Must come first: the checks and messages below all use the name as a string.
    if (!name)
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "can't %s a shell shock without a name\n", action);
        return false;
    }
    if (!BG_IsPlainFileName(name))
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP,
                       "can't %s shell shock '%s': a name may not hold \"..\", '/', '\\' or ':'\n", action, name);
        return false;
    }
    // The folder and the extension take 12 characters, so with a 256-byte path a name of up to 243
    // characters fits beside the closing zero.
    if (Com_sprintf(path, pathSize, "shock/%s.shock", name) < 0)
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "can't %s shell shock '%s': the name is too long\n", action, name);
        return false;
    }
    return true;
}

// The text of a shock file, null when there is none; *fromFileSystem tells
// that the caller frees it with FS_FreeFile.
const char *ReadShockText(const char *path, void **fromFileSystem)
{
    *fromFileSystem = nullptr;
    // With fast files the text belongs to the asset database: *fromFileSystem stays null and the
    // caller frees nothing. A missing asset gives null at once, without a look in the file system.
    if (Dvar_GetBool("useFastFile"))
    {
        const RawFile *rawfile = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, path, false).rawfile;
        return rawfile ? rawfile->buffer : nullptr;
    }
    void *buffer = nullptr;
    if (FS_ReadFile(path, &buffer) < 0 || !buffer)
        return nullptr;
    *fromFileSystem = buffer;
    return (const char *)buffer;
}

// The dvars hold seconds and the record whole milliseconds: 0.25 becomes 250. Rounding keeps a
// float that lies just under a whole millisecond from losing one.
int MillisecondsOf(const Dvar *dvar)
{
    return FloatRoundToInt(dvar->current.value * 1000.0f);
}
}   // namespace

// Until this has run, s_volumeDvarCount is 0 and loading, saving and the record leave the volumes
// out. It may run again when the busses change, since the list by bus is rebuilt from the start.
void BG_RegisterShellShockVolumeDvars()
{
    int count = SND_GetBusCount();
    // Keeps s_volumeDvars in bounds, and with it the name arrays of the load and save code, which
    // have room for SHELLSHOCK_MAX_BUSSES volumes.
    if (count > SHELLSHOCK_MAX_BUSSES)
        count = SHELLSHOCK_MAX_BUSSES;
    s_volumeDvarCount = 0;
    for (int bus = 0; bus < count; ++bus)
    {
        char name[VOLUME_DVAR_NAME_CHARS];
        Com_sprintf(name, sizeof(name), "bg_shock_volume_%s", SND_GetBusName(bus));
        // The dvar gets the stored copy, since the local name is gone after this pass of the loop.
        const char *stored = VolumeDvarNameSlot(name);
        if (!stored)
        {
            Com_PrintError(CON_CHANNEL_PLAYERWEAP, "too many shell shock volume dvars: '%s' left out\n", name);
            // Stops instead of skipping one bus: a gap would move the later dvars down, and their
            // index would no longer be their bus.
            break;
        }
        s_volumeDvars[s_volumeDvarCount++] =
            Dvar_RegisterFloat(stored, 0.5f, 0.0f, 1.0f, DVAR_CHEAT_PROTECTED, "Shell shock volume of a sound bus");
    }
}

// Returns how many names were written, at most capacity; a list that is cut short is not reported.
// The pointers belong to the table and the dvars, so the caller frees none.
int BG_GetShellShockDvarNames(const char **names, int capacity)
{
    int count = 0;
    for (int i = 0; i < SHELLSHOCK_DVAR_COUNT && count < capacity; ++i)
        names[count++] = s_shockDvarNames[i];
    for (int bus = 0; bus < s_volumeDvarCount && count < capacity; ++bus)
        names[count++] = s_volumeDvars[bus]->name;
    return count;
}

// True also when the default file stood in for the one asked for. On false no dvar has been
// changed, as both failures return before the first set.
bool BG_LoadShellShockDvars(const char *name)
{
    char path[SHOCK_PATH_CHARS];
    if (!ShockPathForName(name, "load", path, sizeof(path)))
        return false;

    void *fileBuffer = nullptr;
    const char *text = ReadShockText(path, &fileBuffer);
    if (!text)
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "couldn't open '%s'.\n", path);
        // From here on path names the default file, so the parser below is given the name of the
        // text it really reads.
        I_strncpyz(path, DEFAULT_SHOCK_FILE, sizeof(path));
        text = ReadShockText(path, &fileBuffer);
        if (!text)
        {
            Com_PrintError(CON_CHANNEL_PLAYERWEAP,
                           "couldn't open 'shock/default.shock'. This is a default shock file that you should have.\n");
            return false;
        }
    }

    // Done before the text is applied: a bus that the file doesn't mention ends at full volume,
    // not at the value left by the last shock. The other settings get no such reset.
    for (int bus = 0; bus < s_volumeDvarCount; ++bus)
        Dvar_SetFromString(s_volumeDvars[bus], "1.0", DVAR_SOURCE_INTERNAL);
    const char *names[SHELLSHOCK_DVAR_COUNT + SHELLSHOCK_MAX_BUSSES];
    const int count = BG_GetShellShockDvarNames(names, (int)(sizeof(names) / sizeof(names[0])));
    Dvar_SetListFromText(names, count, nullptr, text, path);

    // Only after the parsing, because text points into this buffer. It is null for text from the
    // asset database.
    if (fileBuffer)
        FS_FreeFile(fileBuffer);
    return true;
}

// The whole text is built in memory first, so settings that don't fit are refused before the file
// on disk is touched.
bool BG_SaveShellShockDvarsToBuffer(const char *name, char *buffer, int size)
{
    char path[SHOCK_PATH_CHARS];
    if (!ShockPathForName(name, "save", path, sizeof(path)))
        return false;

    const char *names[SHELLSHOCK_DVAR_COUNT + SHELLSHOCK_MAX_BUSSES];
    const int count = BG_GetShellShockDvarNames(names, (int)(sizeof(names) / sizeof(names[0])));
    // The next line needs at least one byte to write to.
    if (size <= 0)
        return false;
    buffer[0] = 0;
    if (!Dvar_WriteListToBuffer(names, count, buffer, size))
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "couldn't save '%s': the settings take more than %i bytes\n", path,
                       size);
        return false;
    }

    // Written whole beside the old file and then put in its place: a failed
    // write leaves the shock file that was there.
    if (!FS_WriteTextFile(path, buffer))
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "couldn't write '%s'.\n", path);
        return false;
    }
    return true;
}

bool BG_SaveShellShockDvars(const char *name)
{
    return BG_SaveShellShockDvarsToBuffer(name, s_shockText, sizeof(s_shockText));
}

void BG_GetShellShockParamsFromDvars(ShellShockParams *params)
{
    // Busses without a volume dvar keep the volume 0 from here, as the loop below stops at
    // s_volumeDvarCount.
    memset(params, 0, sizeof(*params));
    params->screenBlurBlendFadeTime = MillisecondsOf(bgdvar.bg_shock_screenBlurBlendFadeTime);
    params->screenBlurBlendTime = MillisecondsOf(bgdvar.bg_shock_screenBlurBlendTime);
    params->screenFlashWhiteFadeTime = MillisecondsOf(bgdvar.bg_shock_screenFlashWhiteFadeTime);
    params->screenFlashShotFadeTime = MillisecondsOf(bgdvar.bg_shock_screenFlashShotFadeTime);
    params->screenType = bgdvar.bg_shock_screenType->current.integer;
    params->viewKickFadeTime = MillisecondsOf(bgdvar.bg_shock_viewKickFadeTime);
    const float period = bgdvar.bg_shock_viewKickPeriod->current.value;
    // The period is in seconds and the rate in cycles per millisecond: 0.5 gives 0.001 / 0.5 =
    // 0.002. The floor of 0.001 prevents a division by zero and holds the rate to 1 at most.
    params->viewKickRate = 0.001f / (period > 0.001f ? period : 0.001f);
    params->viewKickRadius = bgdvar.bg_shock_viewKickRadius->current.value;
    params->soundEnabled = bgdvar.bg_shock_sound->current.enabled;
    // Strings are copied into the record, so it doesn't depend on the dvar's string staying in
    // place. A longer alias is cut to fit.
    I_strncpyz(params->soundLoop, bgdvar.bg_shock_soundLoop->current.string, SHELLSHOCK_ALIAS_CHARS);
    I_strncpyz(params->soundLoopSilent, bgdvar.bg_shock_soundLoopSilent->current.string, SHELLSHOCK_ALIAS_CHARS);
    I_strncpyz(params->soundEnd, bgdvar.bg_shock_soundEnd->current.string, SHELLSHOCK_ALIAS_CHARS);
    I_strncpyz(params->soundEndAbort, bgdvar.bg_shock_soundEndAbort->current.string, SHELLSHOCK_ALIAS_CHARS);
    params->soundFadeInTime = MillisecondsOf(bgdvar.bg_shock_soundFadeInTime);
    params->soundFadeOutTime = MillisecondsOf(bgdvar.bg_shock_soundFadeOutTime);
    params->soundDryLevel = bgdvar.bg_shock_soundDryLevel->current.value;
    params->soundWetLevel = bgdvar.bg_shock_soundWetLevel->current.value;
    I_strncpyz(params->soundRoomType, bgdvar.bg_shock_soundRoomType->current.string, SHELLSHOCK_ALIAS_CHARS);
    for (int bus = 0; bus < s_volumeDvarCount; ++bus)
        params->soundVolumes[bus] = ClampFloat(s_volumeDvars[bus]->current.value, 0.0f, 1.0f);
    params->soundModEndDelay = MillisecondsOf(bgdvar.bg_shock_soundModEndDelay);
    params->soundLoopFadeTime = MillisecondsOf(bgdvar.bg_shock_soundLoopFadeTime);
    params->soundLoopEndDelay = MillisecondsOf(bgdvar.bg_shock_soundLoopEndDelay);
    params->lookControl = bgdvar.bg_shock_lookControl->current.enabled;
    params->lookControlFadeTime = MillisecondsOf(bgdvar.bg_shock_lookControl_fadeTime);
    params->lookControlMouseSensitivityScale = bgdvar.bg_shock_lookControl_mousesensitivityscale->current.value;
    params->lookControlMaxPitchSpeed = bgdvar.bg_shock_lookControl_maxpitchspeed->current.value;
    params->lookControlMaxYawSpeed = bgdvar.bg_shock_lookControl_maxyawspeed->current.value;
    params->movement = bgdvar.bg_shock_movement->current.enabled;
}
