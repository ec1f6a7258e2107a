// Damaged map entity strings for the spawn code's mutation test and fuzz
// program: a sample of every class rule, mangled by flipped, inserted,
// deleted, duplicated and truncated text. A damaged string must spawn or be
// refused with one of the entity reader's or spawn code's errors of code 1.
#pragma once

#include "tests/support/scr_damage_common.h"
#include "tests/support/test_random.h"

#include <string>

#include "vehicles/vehicles.h"

namespace entstringdamage
{
using Random = testrandom::Random;

// The text is built on the first call and shared afterwards, so callers get a const reference and
// DamagedEntities copies it before editing. The worldspawn block has to stay first, since one of
// the refusals below is about a first entity that isn't worldspawn. The three vehicle nodes target
// each other in a ring, v1 to v2 to v3 and back to v1, so the undamaged text gives the path code a
// complete loop to follow.
inline const std::string &SampleEntities()
{
    static const std::string text =
        "{\n\"classname\" \"worldspawn\"\n\"message\" \"The Yard\"\n\"ambienttrack\" \"yard\"\n"
        "\"northyaw\" \"45\"\n\"sunColor\" \"1 0.9 0.8\"\n\"sunDirection\" \"-30 120 0\"\n\"gravity\" \"700\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 8\"\n\"angles\" \"0 90 0\"\n}\n"
        "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"door\"\n}\n"
        "{\n\"classname\" \"script_model\"\n\"model\" \"xmodel/props/crate\"\n\"destructibledef\" \"crate\"\n}\n"
        "{\n\"classname\" \"script_model\"\n\"model\" \"props/barrel\"\n\"spawnflags\" \"2\"\n}\n"
        "{\n\"classname\" \"script_origin\"\n\"clientside\" \"1\"\n\"origin\" \"8 8 8\"\n}\n"
        "{\n\"classname\" \"trigger_multiple\"\n\"target\" \"door\"\n\"spawnflags\" \"1\"\n}\n"
        "{\n\"classname\" \"misc_turret\"\n\"weaponinfo\" \"mg42_bipod\"\n\"count\" \"3\"\n\"rightarc\" \"45\"\n"
        "\"leftarc\" \"30\"\n\"toparc\" \"-10\"\n\"maxrange\" \"900\"\n\"yawconvergencetime\" \"2\"\n"
        "\"convergencetime\" \"1.5\"\n\"suppressionTime\" \"3\"\n\"accuracy\" \"0.4\"\n\"aiSpread\" \"2\"\n}\n"
        "{\n\"classname\" \"script_struct\"\n\"targetname\" \"spot\\nline\"\n\"script_label\" \"random\"\n}\n"
        "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"32 0 0\"\n}\n"
        "{\n\"classname\" \"actor_axis_rifleman\"\n\"count\" \"2\"\n\"model\" \"props/crate\"\n}\n"
        "{\n\"classname\" \"weapon_rifle\"\n\"origin\" \"4 4 4\"\n}\n"
        "{\n\"classname\" \"info_notnull\"\n\"script_noteworthy\" \"x\\\\y\"\n\"anglelerprate\" \"90\"\n"
        "\"health\" \"100\"\n\"maxhealth\" \"100\"\n\"dmg\" \"5\"\n\"script_linkname\" \"l\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"0 0 128\"\n}\n"
        "{\n\"classname\" \"info_vehicle_node\"\n\"targetname\" \"v1\"\n\"target\" \"v2\"\n\"origin\" \"0 0 0\"\n"
        "\"speed\" \"10\"\n\"lookahead\" \"0.5\"\n}\n"
        "{\n\"classname\" \"info_vehicle_node_rotate\"\n\"targetname\" \"v2\"\n\"target\" \"v3\"\n"
        "\"origin\" \"100 0 0\"\n\"angles\" \"0 90 0\"\n}\n"
        "{\n\"classname\" \"info_vehicle_node\"\n\"targetname\" \"v3\"\n\"target\" \"v1\"\n"
        "\"origin\" \"100 100 0\"\n\"speed\" \"20\"\n}\n";
    return text;
}

// Each edit works on the result of the one before, so a later edit can break text that an earlier
// one inserted. The random choices made here come from rng, and base itself is left untouched.
inline std::string DamagedEntities(const std::string &base, Random &rng)
{
    // These are fragments with a meaning to the reader or the spawn code: braces, quotes, escapes,
    // comment openers, model numbers, key names and classname prefixes. They get damaged text past
    // the tokenizer more often than random bytes would.
    static const char *const pieces[] = {"{",          "}",          "\"",
                                         " ",          "\n",         "\\",
                                         "\\n",        "//",         "/*",
                                         "\xff",       "classname",  "worldspawn",
                                         "*",          "*99",        "*0",
                                         "model",      "misc_mg42",  "script_model",
                                         "2",          "spawnflags", "destructibledef",
                                         "clientside", "actor_",     "dyn_",
                                         "weapon_",    "\"}\""};
    std::string s = base;
    const int edits = 1 + (int)rng.Below(5);
    // A truncation at position 0 leaves an empty string, in which no position can be drawn any
    // more, so the remaining edits are dropped.
    for (int e = 0; e < edits && !s.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)s.size());
        const uint32_t kind = (uint32_t)rng.Below(6);
        // When BasicEdit reports that it took this kind, the edit is done. The switch below sees
        // just the kinds it declined.
        if (scrdamagecommon::BasicEdit(rng, s, at, kind, pieces, 40))
            continue;
        switch (kind)
        {
        // A run of up to 3000 equal characters: 'k' stretches a token far beyond normal length,
        // spaces open a long gap between tokens.
        case 3:
            s.insert(at, std::string(1 + rng.Below(3000), rng.Below(2) ? 'k' : ' '));
            break;
        case 4:
        {
            // A block again: duplicated pairs and blocks.
            const size_t from = rng.Below((uint32_t)s.size());
            // The substring is a copy made before the insertion, so the string can be inserted
            // into itself. It is cut at the end of the text when fewer characters remain than were
            // asked for, and a drawn length of 0 changes nothing.
            s.insert(at, s.substr(from, rng.Below(400)));
            break;
        }
        // Truncation: at lies below the size, so at least one character goes, and position 0
        // leaves nothing.
        default:
            s.resize(at);
            break;
        }
    }
    return s;
}

// The refusals of the spawn code (code 1 texts, after their marker byte).
inline bool IsRefusal(const std::string &message)
{
    // A refusal text that is absent from this list makes IsRefusal return false, so a new error in
    // the spawn code needs an entry here.
    static const char *const known[] = {"G_ParseSpawnVars: ",
                                        "G_AddSpawnVarToken: MAX_SPAWN_VARS",
                                        "SpawnEntities: no entities",
                                        "SP_worldspawn: The first entity isn't 'worldspawn'",
                                        "no weaponinfo specified for turret",
                                        "SP_script_brushmodel: bad brush model",
                                        "destructible definition",
                                        "G_NewString: len",
                                        "G_Spawn: no free entities",
                                        "GScr_LoadScriptsAndAnimsForEntities: no entities",
                                        "GScr_SetScriptsAndAnimsForEntities: no entities",
                                        "could not find weapon info",
                                        "weapClass in weapon info",
                                        "bad weaponinfo '",
                                        "G_SpawnTurret: max number of turrets",
                                        "cannot spawn turret '",
                                        "BG_LoadWeaponDef: Could not find default weapon",
                                        "Vehicle path node( ",
                                        "Vehicle path node at( ",
                                        "Hit max vehicle path node count",
                                        "Hit max vehicle count [",
                                        "Can't find info for script vehicle [",
                                        "Could not load vehicle file ["};
    // A damaged node classname is refused by the path code's own message,
    // which carries no localization marker.
    if (message.find(" doesn't have a spawn function") != std::string::npos)
        return true;
    // The empty test has to come before the first byte is read. A listed text without the leading
    // 0x15 byte is not accepted as a refusal, which keeps errors raised in another way from
    // passing as expected ones.
    return !message.empty() && message[0] == '\x15' && scrdamagecommon::NamesOneOf(message, known);
}

// The level start's links of the spawned vehicle nodes (refused only by the
// node code's messages), then a path position walked from every node for a
// number of steps, as the vehicles would: it must neither fault nor hang.
inline void WalkVehicleNodes(int steps)
{
    // The nodes must have been spawned already; with a count of 0 nothing is walked.
    for (int node = 0; node < g_vehicleNodeCount; ++node)
    {
        VehiclePathPos pos;
        // Each walk starts from a freshly reset position, so nothing of the previous node's walk
        // carries over.
        VEH_ResetPathPos(&pos);
        VEH_InitPathPos(&pos, node);
        // The step limit is what ends the walk on a closed path, such as the ring v1, v2, v3 of
        // the sample, where atEnd may stay false.
        for (int i = 0; i < steps && !pos.atEnd; ++i)
            VEH_StepPathPos(&pos, 0);
    }
}
}   // namespace entstringdamage
