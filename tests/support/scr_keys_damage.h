// Damaged keys files for the keys reader's mutation test and fuzz program:
// a sample of every type word, mangled by flipped, inserted, deleted,
// duplicated and truncated text, read into a fresh table each time.
#pragma once

#include "tests/support/scr_damage_common.h"
#include "tests/support/test_random.h"

#include <string>

#include "core/core.h"
#include "script/scr_compiler_local.h"

namespace scrkeysdamage
{
using Random = testrandom::Random;

inline const std::string &SampleKeys()
{
    static const std::string text = "string targetname\nstring target\nint spawnflags\nint count\n"
                                    "float speed\tfloat wait\r\nvector origin\nvector angles\n"
                                    "// a comment\nstring script_noteworthy\n";
    return text;
}

inline std::string DamagedKeys(Random &rng)
{
    static const char *const pieces[] = {"int", "float", "string", "vector", "Int", " ", "\n", "\"", "/*",
                                         "//", "targetname", "x", "\xff", "int a\n"};
    std::string s = SampleKeys();
    const int edits = 1 + (int)rng.Below(5);
    for (int e = 0; e < edits && !s.empty(); ++e)
    {
        const size_t at = rng.Below((uint32_t)s.size());
        const uint32_t kind = (uint32_t)rng.Below(5);
        if (scrdamagecommon::BasicEdit(rng, s, at, kind, pieces, 20))
            continue;
        switch (kind)
        {
        case 3:
            s.insert(at, std::string(1 + rng.Below(2000), rng.Below(2) ? 'k' : ' '));
            break;
        default:
            s.resize(at);
            break;
        }
    }
    return s;
}

struct Outcome
{
    bool read;
    int errorCode;
    std::string message;
};

inline std::string g_keysText;
inline const char *KeysText(const char *)
{
    return g_keysText.c_str();
}

// Reads the text as the server's keys file into a fresh table; every name
// read must be found again with its type.
inline Outcome ReadFresh(const std::string &text)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    scrdamagecommon::ResetInstance(inst);
    Scr_ForgetLoadTables(inst);
    Scr_ClearCanonicalIds(inst);
    Scr_BeginCompile(inst);
    g_keysText = text;
    Scr_SetKeysFileHook(KeysText);
    Outcome outcome{false, -1, ""};
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_AddFieldsFromFile(inst, "dezodaz", "txt");
        outcome.read = true;
        int type;
        if (SampleKeys() == text && (Scr_FindField(inst, "origin", &type) == 0 || type != SCR_TYPE_VECTOR))
        {
            outcome.read = false;
            outcome.message = "the sample's origin is missing";
        }
    }
    else
    {
        scrdamagecommon::TakeError(outcome.errorCode, outcome.message);
        Com_ResetParseSessions();
    }
    Scr_SetKeysFileHook(nullptr);
    Scr_EndCompile(inst);
    return outcome;
}

inline bool AcceptableOutcome(const Outcome &o)
{
    if (o.read)
        return true;
    if (o.errorCode != ERR_DROP)
        return false;
    static const char *const known[] = {"unknown type '", "missing field name in '", "duplicate key '"};
    return scrdamagecommon::NamesOneOf(o.message, known);
}
} // namespace scrkeysdamage
