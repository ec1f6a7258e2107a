// Damaged AI accuracy files for the seeded mutation test and the long fuzz
// runs: the shipped bolt-action rifle's graph, one damage at a time (cuts,
// odd bytes, numbers that are not numbers or not finite, knots out of order,
// counts that disagree, too many knots, bodies near the length limit), the
// load of a bullet weapon's two graphs through the file system, and the check
// that a load was refused with one of the reader's messages and left the
// weapon without graphs, or gave it sound graphs.
#pragma once

#include <math.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "tests/support/info_table_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace accuracydamage
{
const char kName[] = "damaged.accu";
const char kVsAiPath[] = "accuracy/aivsai/damaged.accu";
const char kVsPlayerPath[] = "accuracy/aivsplayer/damaged.accu";

inline std::string SampleFile()
{
    afw::Graph graph;
    afw::FindShippedAccuracyGraph("aivsai", "boltrifle.accu", &graph);
    return afw::WriteAccuracyFile(graph);
}

// Texts that make a file interesting where they land.
inline const char *const kInserts[] = {
    "\n",   " ",       "\t",     "//",      "/*",       "*/",     "}",      "{",         " 0 ",    " -1 ",
    " 16 ", " 1e39 ",  " nan ",  " inf ",   " -inf ",   " x ",    " 0.5 ",  " 2 2 ",     " 1 1 ",  " 0 0 ",
    " 1 ",  " 0.99 ",  " -5 3 ", " 1e-45 ", " -0 ",     "\"",     "WEAPONACCUFILE",      " 99999999999 ",
};

inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    return infotabledamage::Damage(rng, good, kInserts, sizeof("WEAPONACCUFILE") - 1);
}

// The weapon a load fills: a bullet weapon naming the damaged file for both
// graphs (the same file under both folders).
inline WeaponDef &Loaded()
{
    static WeaponDef def;
    return def;
}

// Loads both graphs afresh into a clean weapon; true when the load passed.
// The graphs go to the low hunk, given back to the mark after each load.
inline bool Load()
{
    WeaponDef &def = Loaded();
    def = WeaponDef{};
    def.weaponType = WEAPTYPE_BULLET;
    def.aiVsAiAccuracyGraph = kName;
    def.aiVsPlayerAccuracyGraph = kName;
    return G_LoadWeaponAccuracyGraphs(&def);
}

// Empty when the outcome of Load() is sound, else what is wrong; `console`
// is what the load printed.
inline std::string Check(bool loaded, const std::string &console)
{
    const WeaponDef &def = Loaded();
    if (!loaded)
    {
        bool known = false;
        for (const char *path : {kVsAiPath, kVsPlayerPath})
        {
            const std::string quoted = std::string("\"") + path + "\" ";
            const std::string messages[] = {
                std::string("WARNING: Could not load ai weapon accuracy file '") + path + "'\n",
                "WARNING: " + quoted + "does not appear to be an ai weapon accuracy file\n",
                "WARNING: " + quoted + "Is too long of an ai weapon accuracy file to parse\n",
                "WARNING: " + quoted + "has too many graph knots\n",
                "ERROR: " + quoted + "Error in parsing an ai weapon accuracy file\n",
                "ERROR: " + quoted + "Range must be 0.0 to 1.0\n",
            };
            for (const std::string &m : messages)
                known = known || console.find(m) != std::string::npos;
        }
        if (!known)
            return "refused with an unknown message: " + console;
        if (def.accuracyGraphKnotCount[1] || def.accuracyGraphKnots[1])
            return "a refused file left the second graph";
        return "";
    }
    for (int g = 0; g < 2; ++g)
    {
        const int count = def.accuracyGraphKnotCount[g];
        if (count < 2 || count > 15)
            return "a graph of " + std::to_string(count) + " knots";
        if (def.originalAccuracyGraphKnotCount[g] != count ||
            def.originalAccuracyGraphKnots[g] != def.accuracyGraphKnots[g])
            return "the loaded copy is not the graph in use";
        const float(*knots)[2] = def.accuracyGraphKnots[g];
        if (knots[0][0] != 0.0f || knots[count - 1][0] != 1.0f)
            return "a graph that does not run from x 0 to x 1";
        for (int i = 1; i < count; ++i)
        {
            if (!(knots[i][0] > knots[i - 1][0]))
                return "knots not in increasing x";
        }
    }
    return "";
}
}   // namespace accuracydamage
