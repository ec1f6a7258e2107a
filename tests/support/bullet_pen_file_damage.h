// Damaged bullet penetration tables for the seeded mutation test and the long
// fuzz runs: a sample table of every key, one damage at a time (cuts, odd
// bytes, quotes, semicolons, long values, texts past the loader's limit), the
// load of one file through the file system, and the check that a load either
// was refused with one of the loader's messages or left a sound table.
#pragma once

#include <math.h>

#include <functional>
#include <string>

#include "core/core.h"
#include "gameshared/bg_bullet_pen_local.h"
#include "gameshared/gameshared.h"
#include "tests/support/info_table_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace bulletpendamage
{
const char kPath[] = "info/bullet_penetration_sp";

// Every key, each at a depth of its own.
inline std::string SampleFile()
{
    bpw::Table table;
    for (int size = 0; size < bpw::SIZE_COUNT; ++size)
    {
        for (int surface = 0; surface < bpw::SURFACE_COUNT; ++surface)
            table.depth[size][surface] = (float)(size * 100 + surface) + 0.25f;
    }
    return bpw::WriteTableFile(table);
}

// Texts that make a file interesting where they land.
inline const char *const kInserts[] = {
    "\"",  "\"quoted\"", ";",    "\\",   "\\\\",  "\n", "\r",   "\t", " ",      "\\small_glass\\",
    "\\small_glass\\1e39", "\\medium_metal\\-1e38", "\\large_wood\\nan", "\\large_wood\\inf",
    "\\small_rock\\x",  "\\small_rock\\1e-45", "\\unknown_key\\3", "BULLET_PEN_TABLE",
};

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    return infotabledamage::Damage(rng, good, kInserts, sizeof("BULLET_PEN_TABLE") - 1);
}

// Loads the table afresh; "" when it loaded, else the drop error's text
// ("<not a drop error>" for any other error).
inline std::string Load()
{
    BG_ForgetBulletPenetrationTable();
    std::string message;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        BG_LoadBulletPenetrationTable();
    else
        message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
    com_errorEntered = 0;
    return message;
}

// Empty when the outcome of Load() is sound, else what is wrong.
inline std::string Check(const std::string &message)
{
    WeaponDef weapon = {};
    if (!message.empty())
    {
        const std::string file = std::string("\x15" "File [") + kPath + "] ";
        const char *const refusals[] = {
            "is not a bullet penetration table\n",
            "is too long of a bullet penetration table to parse\n",
            "is not a valid bullet penetration table\n",
        };
        bool known = message == "\x15" "Error parsing bullet penetration table [small].\n" ||
                     message == "\x15" "Error parsing bullet penetration table [medium].\n" ||
                     message == "\x15" "Error parsing bullet penetration table [large].\n";
        for (const char *refusal : refusals)
            known = known || message == file + refusal;
        if (!known)
            return "refused with an unknown message: " + message;
        if (BG_BulletPenetrationTableLoaded())
            return "a refused file left the table loaded";
        for (int type = 0; type < PENETRATE_TYPE_COUNT; ++type)
        {
            weapon.penetrateType = type;
            for (int surface = 0; surface < BULLET_PEN_SURFACE_COUNT; ++surface)
            {
                if (BG_GetSurfacePenetrationDepth(&weapon, surface) != 0.0f)
                    return "a refused file left depths behind";
            }
        }
        return "";
    }
    if (!BG_BulletPenetrationTableLoaded())
        return "a load that raised nothing left the table unloaded";
    for (int type = 0; type < PENETRATE_TYPE_COUNT; ++type)
    {
        weapon.penetrateType = type;
        for (int surface = 0; surface < BULLET_PEN_SURFACE_COUNT; ++surface)
        {
            float depth = BG_GetSurfacePenetrationDepth(&weapon, surface);
            if (!isfinite(depth))
                return "a depth that is not finite";
            if ((type == PENETRATE_TYPE_NONE || surface == 0) && depth != 0.0f)
                return "no penetration or surface type 0 gave a depth";
        }
    }
    return "";
}
}   // namespace bulletpendamage
