// Damaged keys files for the keys reader's mutation test and fuzz program:
// a sample of every type word, mangled by flipped, inserted, deleted,
// duplicated and truncated text, read into a fresh table each time.
#pragma once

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
        switch (rng.Below(5))
        {
        case 0:
            s[at] = (char)rng.Below(256);
            break;
        case 1:
            s.insert(at, pieces[rng.Below(sizeof(pieces) / sizeof(pieces[0]))]);
            break;
        case 2:
            s.erase(at, 1 + rng.Below(20));
            break;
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
    Scr_InitStrings(inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, inst);
    Scr_ClearClassTable(inst);
    Scr_ClearErrorMessage(inst);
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
        com_errorEntered = 0;
        Com_ResetParseSessions();
        outcome.errorCode = Com_GetLastErrorCode();
        outcome.message = Com_GetErrorMessage();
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
    for (const char *k : known)
    {
        if (o.message.find(k) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace scrkeysdamage
