// Damaged destructible definition and piece files for the seeded mutation
// test and the long fuzz runs: a car of three pieces written by the
// definition writer, one file damaged at a time, loaded through the file
// system, and the check that a load was refused with one of the readers'
// messages, or gave a sound definition; and the server's script memory, which
// a dropped or refused definition must give back.
#pragma once

#include <string>

#include "core/core.h"
#include "database/database.h"
#include "game/destructible/g_destructible_def.h"
#include "script/script.h"
#include "tests/support/info_table_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace destructibledamage
{
const char kDefName[] = "fuzzcar";
const char kPieceName[] = "fuzzcar_body";
const char kDoorName[] = "fuzzcar_door";

inline std::string Built(ddw::Kind kind, const ddw::Pairs &pairs)
{
    std::string text, error;
    ddw::WriteFile(kind, pairs, &text, &error);
    return text;
}

inline std::string DefFile()
{
    return Built(ddw::KIND_DEF, {{"piece0", kPieceName},
                                 {"piece0Health", "200"},
                                 {"piece1", kDoorName},
                                 {"piece1Health", "50"},
                                 {"parentPiece1", "0"},
                                 {"parentDamage1", "25"},
                                 {"piece2", kDoorName},
                                 {"piece2Health", "60"},
                                 {"bulletDamageScale0", "1"},
                                 {"explosiveDamageScale0", "2.5"},
                                 {"damageEntity0", "50"},
                                 {"pieceLabel2", "Left_Door"}});
}

inline std::string PieceFile()
{
    return Built(ddw::KIND_PIECE, {{"model", "fuzz_body"},
                                   {"breakHealthD1", "50"},
                                   {"modelD1", "fuzz_body_d1"},
                                   {"explosiveDamageOnlyD1", "1"},
                                   {"breakNotify", "dented"},
                                   {"loopSound", "fire_loop"}});
}

// A definition's key of piece `number`: "piece" and the number, then the
// rest of the key's name ("Health", "" for the model).
inline std::string PieceKey(int number, const char *rest = "")
{
    return "piece" + std::to_string(number) + rest;
}

// The texts a damage may insert: separators, the last piece number the
// reader takes and one well past it, values out of range, the header words.
inline const char *const (&Inserts())[14]
{
    static const std::string last = "\\" + PieceKey(DESTRUCTIBLE_PIECE_LIMIT - 1) + "\\x";
    static const std::string past = "\\" + PieceKey(DESTRUCTIBLE_PIECE_LIMIT + 8) + "\\x";
    static const char *const inserts[] = {
        "\\",
        "\\\\",
        ";",
        "\"",
        last.c_str(),
        "\\piece0\\",
        "\\piece0Health\\-5",
        "\\parentPiece1\\255",
        past.c_str(),
        "DESTRUCTIBLEDEF",
        "DESTRUCTIBLEPIECE",
        "\\breakHealth\\nan",
        "\\modelD4\\",
        "\\piece1\\..\\x",
    };
    return inserts;
}

inline std::string Damage(testrandom::Random &rng, const std::string &good, size_t headerLength)
{
    return infotabledamage::Damage(rng, good, Inserts(), headerLength);
}

// The free 12-byte units of the server's script memory.
inline int FreeScriptUnits()
{
    const MemoryTree *tree = MT_GetTree(SCRIPTINSTANCE_SERVER);
    int units = 0;
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
    {
        // Each tree is walked with a stack of its own: at most 17 levels, so
        // never more than 2 x 17 pending nodes.
        unsigned pending[64];
        int count = 0;
        if (tree->heads[k])
            pending[count++] = tree->heads[k];
        while (count > 0)
        {
            const MemoryNode &node = tree->nodes[pending[--count]];
            units += 1 << k;
            for (unsigned link : node.link)
                if (link)
                    pending[count++] = link;
        }
    }
    return units;
}

// Empty when the load's outcome is sound; console: what the load printed.
inline std::string Check(const DestructibleDef *def, const std::string &console)
{
    if (!def)
    {
        // A refused definition: a message of a reader, or a definition
        // whose piece 0 has no model (it says nothing).
        return console.find("ERROR: ") != std::string::npos || console.empty() ||
                       console.find("xmodel") != std::string::npos
                   ? ""
                   : "refused with an unknown message: " + console;
    }
    if (def->numPieces < 1 || def->numPieces > DESTRUCTIBLE_PIECE_LIMIT || !def->pieces)
        return "a definition of " + std::to_string(def->numPieces) + " pieces";
    if (!def->pieces[0].states[0].model)
        return "piece 0 without a model";
    return "";
}
}   // namespace destructibledamage
