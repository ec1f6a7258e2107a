// Weapon files: reading "weapons/sp/<name>" into a weapon definition, the
// default weapon, flame tables and the release of the weapons' script
// strings.
#include "gameshared/weapon/bg_weapons_local.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/bg_misc.h"
#include "script/script.h"
#include "sound/sound.h"

namespace
{
const char kWeaponFolder[] = "sp";
const char kWeaponHeader[] = "WEAPONFILE";
const char kFlameTableHeader[] = "FLAMETABLEFILE";
const char kDefaultWeaponName[] = "defaultweapon";
const char kEmptyString[] = "";

// The flame tables loaded for the weapon being parsed: its first-person and
// third-person tables share one record when they name the same file, and
// no other weapon sees them.
enum
{
    MAX_WEAPON_FLAME_TABLES = 2
};
// Each is kept with the file name it was loaded from: the table's own
// "name" key may say otherwise.
struct WeaponFlameTable
{
    const char *fileName;
    FlameTable *table;
};
WeaponFlameTable s_weaponFlameTables[MAX_WEAPON_FLAME_TABLES];
int s_weaponFlameTableCount;

const char *HunkCopyString(const char *text)
{
    const size_t length = strlen(text);
    char *copy = (char *)Hunk_AllocLowAlign(1, (int)length + 1);
    memcpy(copy, text, length + 1);
    return copy;
}

template <typename T> void StoreAt(unsigned char *record, int offset, T value)
{
    memcpy(record + offset, &value, sizeof(value));
}

void SetStringsEmpty(unsigned char *record, const FieldDef *fields, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (fields[i].type == FIELD_TYPE_STRING)
            StoreAt<const char *>(record, fields[i].offset, kEmptyString);
    }
}

WeaponDef *AllocWeaponDef()
{
    WeaponDef *def = (WeaponDef *)Hunk_AllocLowAlign(32, (int)sizeof(WeaponDef));
    SetStringsEmpty((unsigned char *)def, weaponDefFields, WEAPON_FIELD_COUNT);
    def->internalName = kEmptyString;
    def->animNames[WEAP_ANIM_NAME_ROOT] = kEmptyString;
    return def;
}

// "weapons/sp/<name>" in path, or false (with a message) for a name that
// could leave the weapon folder or does not fit.
bool WeaponFilePath(const char *name, const char *kind, char (&path)[WEAPON_NAME_PATH_CHARS])
{
    if (!BG_IsPlainFileName(name))
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP,
                   "WARNING: refused %s name '%s': a name may not hold \"..\", '/', '\\' or ':'\n", kind,
                   name ? name : "");
        return false;
    }
    if (Com_sprintf(path, sizeof(path), "weapons/%s/%s", kWeaponFolder, name) < 0)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "WARNING: refused %s name '%s': the name is too long\n", kind, name);
        return false;
    }
    return true;
}

// Reads the body of a weapon or flame-table file (the text behind its header
// word) into buffer; false with the kind's warning when the file is missing,
// has another header, is too long or holds a quote or a semicolon.
bool ReadDefinitionText(const char *path, const char *header, const char *kind, char (&buffer)[WEAPON_FILE_BODY_BUFFER])
{
    FileHandle f;
    const int fileLength = FS_FOpenFileRead(path, &f);
    if (fileLength < 0)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "WARNING: Could not load %s file '%s'\n", kind, path);
        return false;
    }
    const int headerLength = (int)strlen(header);
    char word[32] = {};
    const int got = FS_Read(word, headerLength, f);
    if (got != headerLength || strncmp(word, header, (size_t)headerLength) != 0)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "WARNING: \"%s\" does not appear to be a %s file\n", path, kind);
        FS_FCloseFile(f);
        return false;
    }
    const int bodyLength = fileLength - headerLength;
    if (bodyLength >= WEAPON_FILE_BODY_BUFFER)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP,
                   "WARNING: \"%s\" Is too long of a %s file to parse (fileLength = %d identifierLength = %d)\n", path,
                   kind, fileLength, headerLength);
        FS_FCloseFile(f);
        return false;
    }
    memset(buffer, 0, sizeof(buffer));
    // A body that comes back short or fails part-way (a damaged archive
    // member, a file cut meanwhile) would load as a weapon of what was read,
    // or of no values at all: it is a file that cannot be loaded.
    const int bodyGot = bodyLength > 0 ? FS_Read(buffer, bodyLength, f) : 0;
    FS_FCloseFile(f);
    if (bodyGot != (bodyLength > 0 ? bodyLength : 0))
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "WARNING: Could not load %s file '%s'\n", kind, path);
        return false;
    }
    if (!Info_Validate(buffer))
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "WARNING: \"%s\" is not a valid %s file\n", path, kind);
        return false;
    }
    return true;
}

void ParseEnumeration(unsigned char *record, const char *value, int type, int offset)
{
    const WeaponDef *def = (const WeaponDef *)record;
    const WeaponEnumNames *names = BG_GetWeaponEnumNames(type);
    for (int i = 0; i < names->count; ++i)
    {
        if (!I_stricmp(value, names->names[i]))
        {
            StoreAt<int32_t>(record, offset, i);
            return;
        }
    }
    // The message comes from the constant table of enumerations; each takes
    // the value and the weapon's name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Com_Error(ERR_DROP, names->unknownMessage, value, def->internalName);
#pragma GCC diagnostic pop
}

void ParsePlayerAnimType(unsigned char *record, const char *value, int offset)
{
    const WeaponDef *def = (const WeaponDef *)record;
    for (int i = 0; i < bg_playerAnimTypes.count; ++i)
    {
        if (!I_stricmp(value, bg_playerAnimTypes.names[i]))
        {
            StoreAt<int32_t>(record, offset, i);
            return;
        }
    }
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unknown playerAnimType \"%s\" in \"%s\"\n", value, def->internalName);
}

void ParseHideTags(WeaponDef *def, const char *value)
{
    Com_BeginParseSession(def->internalName);
    const char *text = value;
    int count = 0;
    for (;;)
    {
        const char *token = Com_Parse(&text);
        if (!text)
            break;
        if (!token[0])
            continue;
        if (count == MAX_WEAPON_HIDE_TAGS)
        {
            Com_EndParseSession();
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "maximum hide tags (%s) exceeded: %i > %i", token,
                      MAX_WEAPON_HIDE_TAGS, MAX_WEAPON_HIDE_TAGS);
        }
        def->hideTags[count++] = Scr_InternString(token, SCRIPTINSTANCE_SERVER, 0);
    }
    Com_EndParseSession();
}

void ParseNotetrackSoundMap(WeaponDef *def, const char *value)
{
    Com_BeginParseSession(def->internalName);
    const char *text = value;
    int count = 0;
    for (;;)
    {
        const char *token = Com_Parse(&text);
        if (!text)
            break;
        if (!token[0])
            continue;
        char notetrack[NOTETRACK_SOUND_KEY_CHARS];
        const int length = (int)strlen(token);
        if (length >= NOTETRACK_SOUND_KEY_CHARS)
        {
            Com_EndParseSession();
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Notetrack-to-sound: keyname \"%s\" is too long (length %i/%i).\n",
                      token, length, NOTETRACK_SOUND_KEY_CHARS);
        }
        memcpy(notetrack, token, (size_t)length + 1);
        const char *sound = Com_Parse(&text);
        if (!text || !sound[0])
        {
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                             "Notetrack-to-Sound: Weapon '%s' has bad entry; notetrack '%s' doesn't have a "
                             "corresponding sound.\n",
                             def->internalName, notetrack);
            break;
        }
        if (count == MAX_NOTETRACK_SOUND_MAPS)
        {
            Com_EndParseSession();
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Max notetrack-to-sound mappings (%i) exceeded with entry \"%s\".\n",
                      MAX_NOTETRACK_SOUND_MAPS, notetrack);
        }
        def->notetrackSoundMapKeys[count] =
            Scr_InternLowercaseStringOfLength(SCRIPTINSTANCE_SERVER, notetrack, 0, length + 1);
        def->notetrackSoundMapValues[count] =
            Scr_InternLowercaseStringOfLength(SCRIPTINSTANCE_SERVER, sound, 0, (int)strlen(sound) + 1);
        ++count;
    }
    Com_EndParseSession();
}

// The weapon file's own field types (enumerations, player animation types,
// bounce sounds, hide tags and the notetrack map).
bool ParseWeaponFieldType(unsigned char *record, const char *value, int type, int offset)
{
    WeaponDef *def = (WeaponDef *)record;
    switch (type)
    {
    case WFT_ANIMTYPE:
        ParsePlayerAnimType(record, value, offset);
        return true;
    case WFT_BOUNCE_SOUND:
        StoreAt(record, offset, BG_RegisterSurfaceTypeSounds(value));
        return true;
    case WFT_HIDETAGS:
        ParseHideTags(def, value);
        return true;
    case WFT_NOTETRACKSOUNDMAP:
        ParseNotetrackSoundMap(def, value);
        return true;
    default:
        if (BG_GetWeaponEnumNames(type))
        {
            ParseEnumeration(record, value, type, offset);
            return true;
        }
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Bad field type %i in %s\n", type, def->internalName);
    }
}

// The whole-number fields that the weapon code counts with, and the values it
// can use: a clip holds at least one round, ammunition is never negative, and
// a shot's pellets are each a bullet trace. Checked only where the file gives
// the key; a key left out keeps the record's 0.
struct WeaponIntLimit
{
    const char *key;
    int least;
    int most;
};
const WeaponIntLimit kWeaponIntLimits[] = {
    {"clipSize", 1, WEAPON_MAX_AMMO_COUNT},
    {"maxAmmo", 0, WEAPON_MAX_AMMO_COUNT},
    {"startAmmo", 0, WEAPON_MAX_AMMO_COUNT},
    {"sharedAmmoCap", 0, WEAPON_MAX_AMMO_COUNT},
    {"shotCount", 1, WEAPON_MAX_SHOT_COUNT},
};

[[noreturn]] void RefuseWeaponValue(const char *key, const char *value, const char *path, const char *allowed)
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Weapon value out of range: %s \"%s\" in \"%s\" (%s)\n", key, value, path,
              allowed);
}

// Refuses, before anything is stored, a time whose milliseconds do not fit an
// int (the conversion would be undefined, and a wrapped timer runs for weeks)
// and a count outside kWeaponIntLimits.
void CheckWeaponNumbers(const char *text, const char *path)
{
    for (int i = 0; i < WEAPON_FIELD_COUNT; ++i)
    {
        const FieldDef &row = weaponDefFields[i];
        if (row.type != FIELD_TYPE_MILLISECONDS)
            continue;
        const char *value = Info_ValueForKey(text, row.name);
        if (!value[0])
            continue;
        const double ms = atof(value) * 1000.0;
        // Truncation toward zero keeps everything strictly inside these.
        if (!(ms > -2147483649.0 && ms < 2147483648.0))
            RefuseWeaponValue(row.name, value, path, "seconds whose milliseconds fit a 32-bit int");
    }
    for (const WeaponIntLimit &limit : kWeaponIntLimits)
    {
        const char *value = Info_ValueForKey(text, limit.key);
        if (!value[0])
            continue;
        const long long number = strtoll(value, nullptr, 10);   // what the store's atoi reads
        if (number < limit.least || number > limit.most)
        {
            char allowed[64];
            snprintf(allowed, sizeof(allowed), "%d to %d", limit.least, limit.most);
            RefuseWeaponValue(limit.key, value, path, allowed);
        }
    }
}

SoundAliasList *DefaultSound(SoundAliasList *current, const char *alias)
{
    return current ? current : Com_FindSoundAliasList(alias);
}

void LoadWeaponFlameTables(WeaponDef *def)
{
    s_weaponFlameTableCount = 0;
    if (def->flameTableFirstPerson[0])
        def->flameTableFirstPersonPtr = BG_FindOrLoadFlameTable(def->flameTableFirstPerson);
    if (def->flameTableThirdPerson[0])
        def->flameTableThirdPersonPtr = BG_FindOrLoadFlameTable(def->flameTableThirdPerson);
}
}   // namespace

WeaponDef *BG_ParseWeaponFile(const char *name)
{
    char path[WEAPON_NAME_PATH_CHARS];
    if (!WeaponFilePath(name, "weapon", path))
        return nullptr;
    WeaponDef *def = AllocWeaponDef();
    static char text[WEAPON_FILE_BODY_BUFFER];
    if (!ReadDefinitionText(path, kWeaponHeader, "weapon", text))
        return nullptr;
    def->internalName = HunkCopyString(name);
    CheckWeaponNumbers(text, path);
    if (!Info_ParseFieldTable(def, weaponDefFields, WEAPON_FIELD_COUNT, text, WFT_NUM_FIELD_TYPES, ParseWeaponFieldType,
                              HunkCopyString))
        return nullptr;

    LoadWeaponFlameTables(def);

    if (I_stricmp(name, kDefaultWeaponName) != 0)
    {
        if (!def->viewLastShotEjectEffect)
            def->viewLastShotEjectEffect = def->viewShellEjectEffect;
        if (!def->worldLastShotEjectEffect)
            def->worldLastShotEjectEffect = def->worldShellEjectEffect;
        def->raiseSound = DefaultSound(def->raiseSound, "weap_raise");
        def->putawaySound = DefaultSound(def->putawaySound, "weap_putaway");
        def->pickupSound = DefaultSound(def->pickupSound, "weap_pickup");
        def->ammoPickupSound = DefaultSound(def->ammoPickupSound, "weap_ammo_pickup");
        def->emptyFireSound = DefaultSound(def->emptyFireSound, "player_out_of_ammo");
    }

    def->adsTransInTimeScale = def->adsTransInTime < 1 ? 1.0f / 300.0f : 1.0f / (float)def->adsTransInTime;
    def->adsTransOutTimeScale = def->adsTransOutTime < 1 ? 1.0f / 500.0f : 1.0f / (float)def->adsTransOutTime;
    if (def->maxDamageRange <= 0.0f)
        def->maxDamageRange = 999999.0f;
    if (def->minDamageRange <= 0.0f)
        def->minDamageRange = 999999.125f;

    if (def->enemyCrosshairRange > 15000.0f)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Enemy crosshair ranges should be less than %f ", 15000.0);
    if (def->weaponType == WEAPTYPE_PROJECTILE)
    {
        if (def->projectileSpeed <= 0)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Projectile speed for WeapType %s must be greater than 0.0",
                      def->displayName);
        // Written so that a value that is not a number is refused too.
        if (!(def->destabilizationCurvatureMax >= 0.0f && def->destabilizationCurvatureMax < 1000000000.0f))
            Com_Error(ERR_DROP,
                      ERR_LITERAL_MARKER "Destabilization angle for for WeapType %s must be between 0 and 45 degrees",
                      def->displayName);
        if (def->destabilizationRateTime < 0.0f)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Destabilization rate time for for WeapType %s must be non-negative",
                      def->displayName);
    }

    if (!G_LoadWeaponAccuracyGraphs(def))
        return nullptr;

    if (def->ammoName[0])
        I_strlwr((char *)def->ammoName);
    if (def->clipName[0])
        I_strlwr((char *)def->clipName);
    return def;
}

WeaponDef *BG_LoadWeaponDef(const char *name)
{
    if (!name || !name[0])
        return nullptr;
    // A name that could reach a file outside the weapon folder is not
    // answered with the default weapon either: it names no weapon at all.
    char path[WEAPON_NAME_PATH_CHARS];
    if (!WeaponFilePath(name, "weapon", path))
        return nullptr;
    WeaponDef *def = BG_ParseWeaponFile(name);
    if (def)
        return def;
    def = BG_ParseWeaponFile(kDefaultWeaponName);
    if (!def)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "BG_LoadWeaponDef: Could not find default weapon");
    def->internalName = HunkCopyString(name);
    return def;
}

WeaponDef *BG_CreateDefaultWeaponDef()
{
    WeaponDef *def = AllocWeaponDef();
    def->internalName = "none";
    def->aiVsAiAccuracyGraph = "noweapon.accu";
    def->aiVsPlayerAccuracyGraph = "noweapon.accu";
    def->sprintDurationScale = 1.75f;
    G_LoadWeaponAccuracyGraphs(def);
    return def;
}

FlameTable *BG_LoadFlameTable(const char *name)
{
    char path[WEAPON_NAME_PATH_CHARS];
    if (!WeaponFilePath(name, "flametable", path))
        return nullptr;
    FlameTable *table = (FlameTable *)Hunk_AllocLowAlign(32, (int)sizeof(FlameTable));
    SetStringsEmpty((unsigned char *)table, flameTableFields, FLAME_TABLE_FIELD_COUNT);
    static char text[WEAPON_FILE_BODY_BUFFER];
    if (!ReadDefinitionText(path, kFlameTableHeader, "flametable", text))
        return nullptr;
    table->name = HunkCopyString(name);
    const char *fileName = table->name;
    Info_ParseFieldTable(table, flameTableFields, FLAME_TABLE_FIELD_COUNT, text, FIELD_TYPE_CUSTOM, nullptr,
                         HunkCopyString);
    if (s_weaponFlameTableCount < MAX_WEAPON_FLAME_TABLES)
        s_weaponFlameTables[s_weaponFlameTableCount++] = {fileName, table};
    return table;
}

FlameTable *BG_FindOrLoadFlameTable(const char *name)
{
    for (int i = 0; i < s_weaponFlameTableCount; ++i)
    {
        if (!I_stricmp(s_weaponFlameTables[i].fileName, name))
            return s_weaponFlameTables[i].table;
    }
    return BG_LoadFlameTable(name);
}

void BG_FreeWeaponDefStrings()
{
    for (int i = 1; i <= bg_weaponTable.count && i < MAX_WEAPONS; ++i)
    {
        const WeaponDef *def = bg_weaponTable.defs[i];
        if (!def)
            continue;
        for (ScrStringId tag : def->hideTags)
        {
            if (tag)
                Scr_ReleaseString(tag, SCRIPTINSTANCE_SERVER);
        }
        for (int pair = 0; pair < MAX_NOTETRACK_SOUND_MAPS; ++pair)
        {
            if (def->notetrackSoundMapKeys[pair])
                Scr_ReleaseString(def->notetrackSoundMapKeys[pair], SCRIPTINSTANCE_SERVER);
            if (def->notetrackSoundMapValues[pair])
                Scr_ReleaseString(def->notetrackSoundMapValues[pair], SCRIPTINSTANCE_SERVER);
        }
    }
}
