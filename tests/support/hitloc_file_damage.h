// Damaged hit-location damage tables for the seeded mutation test and the
// long fuzz runs: a sample table of every key, one damage at a time (cuts,
// odd bytes, quotes, semicolons, long values, texts past the loader's limit),
// the load of one file through the file system, and the check that a load
// either was refused with one of the loader's messages or left a sound table.
#pragma once

#include <math.h>

#include <string>

#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "tests/support/info_table_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace hitlocdamage
{
const char kPath[] = "info/ai_lochit_dmgtable";

// Every key, each with a multiplier of its own.
inline std::string SampleFile()
{
    ldw::Table table;
    for (int loc = 0; loc < ldw::LOCATION_COUNT; ++loc)
        table.multiplier[loc] = 0.25f * (float)loc + 0.5f;
    return ldw::WriteTableFile(table);
}

inline const char *const kInserts[] = {
    "\"", "\"quoted\"", ";", "\\", "\\\\", "\n", "\r", "\t", " ", "\\head\\", "\\head\\1e39", "\\neck\\-1e38",
    "\\gun\\nan", "\\gun\\inf", "\\helmet\\x", "\\helmet\\1e-45", "\\unknown_key\\3", "LOCDMGTABLE",
};

inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    return infotabledamage::Damage(rng, good, kInserts, sizeof("LOCDMGTABLE") - 1);
}

// Loads the table afresh over a table of marks; "" when it loaded, else the
// drop error's text ("<not a drop error>" for any other error).
inline std::string Load()
{
    for (float &value : g_hitLocDamageTable)
        value = -12345.0f;
    std::string message;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        G_LoadHitLocDamageTable();
    else
        message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
    com_errorEntered = 0;
    return message;
}

// Empty when the outcome of Load() is sound, else what is wrong.
inline std::string Check(const std::string &message)
{
    if (!message.empty())
    {
        const std::string file = std::string("\x15" "File [") + kPath + "] ";
        const char *const refusals[] = {
            "is not a hitloc damage table\n",
            "is too long of a hitloc damage table to parse\n",
            "is not a valid hitloc damage table\n",
        };
        bool known = message == std::string("\x15" "Error parsing hitloc damage table ") + kPath + "\n";
        for (const char *refusal : refusals)
            known = known || message == file + refusal;
        if (!known)
            return "refused with an unknown message: " + message;
        // A refusal raised after the defaults leaves them; one raised by the
        // file's read before them leaves the marks.
        const bool defaults = g_hitLocDamageTable[0] == 1.0f;
        for (int loc = 0; loc < HITLOC_COUNT; ++loc)
        {
            const float expected = !defaults ? -12345.0f : (loc == HITLOC_GUN ? 0.0f : 1.0f);
            if (g_hitLocDamageTable[loc] != expected)
                return "a refused file left part of a table";
        }
        return "";
    }
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
    {
        if (!isfinite(g_hitLocDamageTable[loc]))
            return "a multiplier that is not finite";
    }
    return "";
}
}   // namespace hitlocdamage
