// Damaged weapon files, flame tables and player animation type lists for the
// seeded mutation test and the long fuzz runs: a sample of each, one damage
// at a time (cuts, odd bytes, quotes, semicolons, long values and keys,
// texts past the loader's limit, values that the weapon-specific fields
// refuse), the load of one file through the file system, and the check that
// a load either was refused with one of the loaders' messages or left a
// sound record.
#pragma once

#include <math.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "gameshared/animscript/bg_animscript_standins.h"
#include "gameshared/weapon/bg_weapons_local.h"
#include "script/script.h"
#include "sound/sound.h"
#include "tests/support/test_random.h"

namespace weapondamage
{
const char kWeaponName[] = "fuzzgun";
const char kFlameName[] = "fuzzflame";
const char kWeaponPath[] = "weapons/sp/fuzzgun";   // relative to main_shared
const char kFlamePath[] = "weapons/sp/fuzzflame";
const char kDefaultPath[] = "weapons/sp/defaultweapon";
const char kAnimTypesPath[] = "mp/playeranimtypes.txt";

// A plain default weapon, so that a refused file falls back to it.
inline std::string DefaultWeaponFile()
{
    return "WEAPONFILE\\displayName\\WEAPON_DEFAULT\\fireTime\\0.1";
}

inline std::string SampleAnimTypes()
{
    return "// the player's animation types\nnone rifle pistol\n/* held */ sniper revivee briefcase smg\n";
}

// A value of each kind that the loader accepts.
inline std::string GoodValue(const FieldDef &row, int index)
{
    if (const WeaponEnumNames *names = BG_GetWeaponEnumNames(row.type))
    {
        // Projectiles need more than the sample gives: keep the first type.
        return row.type == WFT_WEAPONTYPE ? names->names[0] : names->names[index % names->count];
    }
    switch (row.type)
    {
    case FIELD_TYPE_STRING:
        if (!strcmp(row.name, "flameTableFirstPerson") || !strcmp(row.name, "flameTableThirdPerson"))
            return kFlameName;
        // The accuracy graphs are files of their own, with their own tests.
        if (!strcmp(row.name, "aiVsAiAccuracyGraph") || !strcmp(row.name, "aiVsPlayerAccuracyGraph"))
            return "";
        return std::string("s") + std::to_string(index);
    case FIELD_TYPE_INT:
        return std::to_string(1 + index % 50);   // inside every count's range
    case FIELD_TYPE_BOOL:
        return "1";
    case FIELD_TYPE_FLOAT:
        return "1.5";
    case FIELD_TYPE_MILLISECONDS:
        return "0.25";
    case FIELD_TYPE_SOUND:
    case FIELD_TYPE_FX:
    case FIELD_TYPE_MATERIAL:
        return std::string("a") + std::to_string(index);
    case WFT_ANIMTYPE:
        return "SNIPER";
    case WFT_BOUNCE_SOUND:
        return "bounce";
    case WFT_HIDETAGS:
        return "tag_clip tag_scope";
    case WFT_NOTETRACKSOUNDMAP:
        return "Clip_Out snd_clip_out bolt snd_bolt";
    default:
        return "";   // models: the stand-in loads none, which would fail the weapon
    }
}

// Every field other than the models, floats and ints thinned so that the
// text stays well inside the loader's 10240 bytes.
inline std::string SampleWeaponFile()
{
    std::string text = "WEAPONFILE";
    for (int i = 0; i < WEAPON_FIELD_COUNT; ++i)
    {
        const FieldDef &row = weaponDefFields[i];
        const bool number = row.type == FIELD_TYPE_FLOAT || row.type == FIELD_TYPE_INT;
        if (number && i % 3 != 0)
            continue;
        const std::string value = GoodValue(row, i);
        if (!value.empty())
            text += std::string("\\") + row.name + "\\" + value;
    }
    return text;
}

inline std::string SampleFlameTable()
{
    std::string text = "FLAMETABLEFILE";
    for (int i = 0; i < FLAME_TABLE_FIELD_COUNT; ++i)
        text += std::string("\\") + flameTableFields[i].name + "\\" + (i % 2 ? "0.5" : "m" + std::to_string(i));
    return text;
}

// Texts that make a file interesting where they land.
inline const char *const kInserts[] = {
    "\"",
    ";",
    "\\",
    "\\\\",
    "\n",
    " ",
    "\\weaponType\\projectile",
    "\\weaponType\\laser",
    "\\weaponClass\\\\",
    "\\playerAnimType\\tank",
    "\\hideTags\\t1 t2 t3 t4 t5 t6 t7 t8 t9",
    "\\hideTags\\// a comment\n/* open",
    "\\notetrackSoundMap\\odd",
    "\\notetrackSoundMap\\a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F G H I J K L M N O P Q",
    "\\notetrackSoundMap\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa x",
    "\\bounceSound\\",
    "\\enemyCrosshairRange\\15001",
    "\\projectileSpeed\\-1",
    "\\destabilizationCurvatureMax\\nan",
    "\\fireTime\\1e30",
    "\\fireTime\\1e39",
    "\\reloadTime\\-2147483.649",
    "\\clipSize\\99999999999999999999",
    "\\clipSize\\0",
    "\\maxAmmo\\-1",
    "\\shotCount\\100000",
    "\\flameTableFirstPerson\\..\\defaultweapon",
    "\\flameTableThirdPerson\\missingflame",
    "\\gunModel\\missing",
    "WEAPONFILE",
    "FLAMETABLEFILE",
};

// One damaged copy of good, whose header word is headerLength bytes.
inline std::string Damage(testrandom::Random &rng, const std::string &good, size_t headerLength)
{
    std::string bytes = good;
    switch (rng() % 7)
    {
    case 0:   // cut short, perhaps inside the header word
        bytes.resize(rng() % (bytes.size() + 1));
        break;
    case 1:   // odd bytes, a zero among them
        for (int n = 1 + (int)(rng() % 8); n > 0; --n)
            bytes[rng() % bytes.size()] = (char)(rng() % 256);
        break;
    case 2:   // an interesting text somewhere
    case 3:
        bytes.insert(rng() % (bytes.size() + 1), kInserts[rng() % (sizeof(kInserts) / sizeof(kInserts[0]))]);
        break;
    case 4:   // a long value or key
        bytes.insert(rng() % (bytes.size() + 1), std::string(100 + rng() % 3000, (char)('a' + rng() % 26)));
        break;
    case 5:   // a text near or past the loader's limit
        bytes += std::string(rng() % 12000, (rng() % 2) ? ' ' : 'x');
        break;
    default:   // the pairs repeated
    {
        std::string body = bytes.size() > headerLength ? bytes.substr(headerLength) : "";
        for (int n = 1 + (int)(rng() % 3); n > 0; --n)
            bytes += body;
        break;
    }
    }
    return bytes;
}

struct Outcome
{
    std::string message;   // the drop error's text, "" when none was raised
    const void *record = nullptr;
};

template <typename Fn> Outcome Run(Fn fn)
{
    Outcome outcome;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        outcome.record = fn();
    else
        outcome.message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
    com_errorEntered = 0;
    Com_ResetParseSessions();
    return outcome;
}

// A fresh low hunk for each load (records are never freed), the bounce
// lists emptied.
inline void FreshLevel()
{
    Com_InitHunkMemoryOfSize(2 << 20);
    BG_ClearSurfaceTypeSounds();
}

// The animation types of SampleAnimTypes(), held outside the hunk so that
// they outlive FreshLevel().
inline void SetSampleAnimTypes()
{
    static const char *const names[] = {"none", "rifle", "pistol", "sniper", "revivee", "briefcase", "smg"};
    bg_playerAnimTypes = PlayerAnimTypes{};
    bg_playerAnimTypes.count = (int)(sizeof(names) / sizeof(names[0]));
    for (int i = 0; i < bg_playerAnimTypes.count; ++i)
        bg_playerAnimTypes.names[i] = names[i];
    bg_playerAnimTypes.sniper = 3;
    bg_playerAnimTypes.revivee = 4;
    bg_playerAnimTypes.briefcase = 5;
}

// Loads the weapon afresh and releases the script strings it took.
inline Outcome LoadWeapon()
{
    FreshLevel();
    SetSampleAnimTypes();
    Outcome outcome = Run([] { return (const void *)BG_LoadWeaponDef(kWeaponName); });
    if (outcome.record)
    {
        bg_weaponTable.defs[1] = (WeaponDef *)outcome.record;
        bg_weaponTable.count = 1;
        BG_FreeWeaponDefStrings();
        bg_weaponTable.count = 0;
        bg_weaponTable.defs[1] = nullptr;
    }
    return outcome;
}

inline bool StartsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

inline bool KnownWeaponError(const std::string &message)
{
    const char *const known[] = {
        "\x15Unknown ",
        "\x15maximum hide tags (",
        "\x15Notetrack-to-sound: keyname \"",
        "\x15Max notetrack-to-sound mappings (20) exceeded with entry \"",
        "\x15"
        "Enemy crosshair ranges should be less than 15000.000000 ",
        "\x15Projectile speed for WeapType ",
        "\x15"
        "Destabilization angle for for WeapType ",
        "\x15"
        "Destabilization rate time for for WeapType ",
        "\x15"
        "Exceeded MAX_SURFACE_TYPE_SOUND_LISTS (16)",
        "\x15Weapon value out of range: ",
        // A single value longer than info strings allow.
        "Info_ValueForKey: oversize key ",
    };
    for (const char *prefix : known)
    {
        if (StartsWith(message, prefix))
            return true;
    }
    return false;
}

// Empty when the outcome of LoadWeapon() is sound, else what is wrong.
inline std::string CheckWeapon(const Outcome &outcome)
{
    if (!outcome.message.empty())
        return KnownWeaponError(outcome.message) ? "" : "refused with an unknown message: " + outcome.message;
    const WeaponDef *def = (const WeaponDef *)outcome.record;
    if (!def)
        return "a load that raised nothing gave no weapon";
    if (strcmp(def->internalName, kWeaponName) != 0)
        return "the weapon lost its name";
    for (int i = 0; i < WEAPON_FIELD_COUNT; ++i)
    {
        const FieldDef &row = weaponDefFields[i];
        const unsigned char *at = (const unsigned char *)def + row.offset;
        int value;
        memcpy(&value, at, sizeof(value));
        if (row.type == FIELD_TYPE_STRING)
        {
            const char *text;
            memcpy(&text, at, sizeof(text));
            if (!text)
                return std::string("a null string at ") + row.name;
        }
        else if (const WeaponEnumNames *names = BG_GetWeaponEnumNames(row.type))
        {
            if (value < 0 || value >= names->count)
                return std::string("an enumeration out of range at ") + row.name;
        }
        else if (row.type == FIELD_TYPE_BOOL && value != 0 && value != 1)
            return std::string("a flag that is neither 0 nor 1 at ") + row.name;
    }
    // A count the file gave lies in the weapon code's range; one it left out
    // is 0.
    if (def->clipSize < 0 || def->clipSize > WEAPON_MAX_AMMO_COUNT || def->maxAmmo < 0 ||
        def->maxAmmo > WEAPON_MAX_AMMO_COUNT || def->shotCount < 0 || def->shotCount > WEAPON_MAX_SHOT_COUNT)
        return "a clip, ammunition or pellet count out of range";
    if (def->playerAnimType < 0 || (def->playerAnimType > 0 && def->playerAnimType >= bg_playerAnimTypes.count))
        return "a player animation type out of range";
    if (!(def->maxDamageRange > 0.0f) || !(def->minDamageRange > 0.0f))
        return "a damage range left at or below 0";
    for (const char *c = def->ammoName; *c; ++c)
    {
        if (*c >= 'A' && *c <= 'Z')
            return "an ammunition name not lower-cased";
    }
    if (def->flameTableFirstPersonPtr && def->flameTableFirstPersonPtr == def->flameTableThirdPersonPtr &&
        I_stricmp(def->flameTableFirstPerson, def->flameTableThirdPerson) != 0)
        return "two flame tables of different names share a record";
    return "";
}

inline Outcome LoadFlame()
{
    FreshLevel();
    return Run([] { return (const void *)BG_LoadFlameTable(kFlameName); });
}

inline std::string CheckFlame(const Outcome &outcome)
{
    if (!outcome.message.empty())
        return StartsWith(outcome.message, "Info_ValueForKey: oversize key ")
                   ? ""
                   : "a flame table raised " + outcome.message;
    const FlameTable *table = (const FlameTable *)outcome.record;
    if (!table)
        return "";   // refused with a warning
    if (!table->name)
        return "a flame table without a name";
    return "";
}

inline Outcome LoadAnimTypes()
{
    FreshLevel();
    return Run(
        []
        {
            BG_LoadPlayerAnimTypes();
            BG_InitPlayerAnimTypeKeywords();
            return (const void *)&bg_playerAnimTypes;
        });
}

inline std::string CheckAnimTypes(const Outcome &outcome)
{
    if (!outcome.message.empty())
        return outcome.message == "\x15Player anim type array size exceeded" ? "" : "refused with " + outcome.message;
    const PlayerAnimTypes &types = bg_playerAnimTypes;
    if (types.count < 0 || types.count > MAX_PLAYER_ANIM_TYPES)
        return "a count out of range";
    for (int i = 0; i < types.count; ++i)
    {
        if (!types.names[i] || !types.names[i][0])
            return "an empty animation type name";
        if (animPlayerAnimTypeKeywords[i].name != types.names[i])
            return "a keyword that is not its type";
    }
    if (animPlayerAnimTypeKeywords[types.count].name)
        return "the keyword table does not end after the types";
    const int remembered[] = {types.revivee, types.sniper, types.briefcase};
    for (int index : remembered)
    {
        if (index < -1 || index >= types.count)
            return "a remembered index out of range";
    }
    return "";
}
}   // namespace weapondamage
