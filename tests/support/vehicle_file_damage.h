// Damaged vehicle files for the seeded mutation test and the long fuzz runs
// of the vehicle-file reader: a jeep written by the definition writer,
// damaged once, loaded through the file system, and the check that a load
// was refused with one of the loader's messages or gave a sound record.
#pragma once

#include <string.h>

#include <string>

#include "tests/support/info_table_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"
#include "vehicles/vehicles.h"

namespace vehicledamage
{
const char kName[] = "fuzzjeep";
const size_t kHeaderLength = 11;   // "VEHICLEFILE"

inline std::string JeepFile()
{
    std::string text, error;
    dfw::WriteFile(dfw::FILE_VEHICLE,
                   {{"type", "4 wheel"},
                    {"isDrivable", "1"},
                    {"numberOfSeats", "3"},
                    {"maxSpeed", "30"},
                    {"nitrous_body_mass", "1500"},
                    {"turretWeapon", "turret_mg"},
                    {"gunnerWeapon2", "turret_mg"},
                    {"lowIdleSnd", "veh_idle"},
                    {"tankBoostPerkSndPlyr", "veh_boost"},
                    {"mantleAngleLeft", "120"},
                    {"extraWheelLeft1", "tag_wheel_extra"},
                    {"nitrous_traction_type", "TRACTION_TYPE_BACK"}},
                   &text, &error);
    return text;
}

// The texts a damage may insert: separators, the names of the custom types
// in other cases and unknown, numbers out of range, a long string value.
inline const char *const (&Inserts())[12]
{
    static const std::string longName = "\\turretWeapon\\" + std::string(200, 'w');
    static const char *const inserts[] = {
        "\\",          "\\\\",
        ";",           "\"",
        "\\type\\HELICOPTER", "\\type\\hovercraft",
        "\\nitrous_traction_type\\none", "\\numberOfSeats\\-99999999999",
        "\\maxSpeed\\1e39",  "\\extraWheelRight2\\",
        longName.c_str(), "VEHICLEFILE",
    };
    return inserts;
}

inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    return infotabledamage::Damage(rng, good, Inserts(), kHeaderLength);
}

// The loader's messages: "" when the message is one of them.
inline std::string CheckRefusal(const std::string &message)
{
    for (const char *known : {"Could not load vehicle file", "is not a vehicle file", "is too long of a vehicle file",
                              "is not a valid vehicle file", "Unknown vehicle type", "Unknown traction type"})
    {
        if (message.find(known) != std::string::npos)
            return "";
    }
    return "refused with an unknown message: " + message;
}

// A loaded record: what readers of it rely on.
inline std::string CheckRecord(const VehicleInfo &info)
{
    if (info.type < VEH_WHEELS4 || info.type > VEH_HELICOPTER)
        return "type " + std::to_string(info.type);
    if (info.nitrous.tractionType < 0 || info.nitrous.tractionType > 2)
        return "traction " + std::to_string(info.nitrous.tractionType);
    if (strcmp(info.name, kName))
        return std::string("name ") + info.name;
    const char *strings[] = {info.turretWeapon, info.gunnerWeapon[0], info.gunnerWeapon[3], info.animSet};
    for (const char *s : strings)
    {
        if (!memchr(s, 0, VEH_INFO_NAME_SIZE))
            return "a name without its end";
    }
    for (int i = 0; i < VEH_SOUND_COUNT; ++i)
    {
        if (!memchr(info.sounds[i], 0, VEH_INFO_NAME_SIZE) || (info.sounds[i][0] != 0) != (info.soundAlias[i] != 0))
            return "sound " + std::to_string(i);
    }
    return "";
}
}   // namespace vehicledamage
