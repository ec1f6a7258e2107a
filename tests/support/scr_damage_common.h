// What the damaged-script helpers share: a fresh script instance, the edits
// every damaged text may take, and reading the error a damaged input stopped
// with.
#pragma once

#include "tests/support/test_random.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/core.h"
#include "script/scr_local.h"
#include "tests/support/test_scr_strings.h"

namespace scrdamagecommon
{
using Random = testrandom::Random;

// Fresh strings, variables, classes and error message for the instance.
inline void ResetInstance(int inst)
{
    testscr::InitStrings(inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, inst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, inst);
    Scr_ClearClassTable(inst);
    Scr_ClearErrorMessage(inst);
}

// The edits every damaged text takes at `at`: kind 0 flips a byte, 1 inserts
// one of the pieces, 2 erases a run of up to eraseMost bytes. Any other kind
// is left to the caller (false).
template <size_t N>
inline bool BasicEdit(Random &rng, std::string &s, size_t at, uint32_t kind, const char *const (&pieces)[N],
                      uint32_t eraseMost)
{
    switch (kind)
    {
    case 0:
        s[at] = (char)rng.Below(256);
        return true;
    case 1:
        s.insert(at, pieces[rng.Below(N)]);
        return true;
    case 2:
        s.erase(at, 1 + rng.Below(eraseMost));
        return true;
    default:
        return false;
    }
}

// Copies out the error the restart point caught and leaves the error state.
inline void TakeError(int &errorCode, std::string &message)
{
    com_errorEntered = 0;
    errorCode = Com_GetLastErrorCode();
    message = Com_GetErrorMessage();
}

// Whether the message holds one of the known texts.
template <size_t N>
inline bool NamesOneOf(const std::string &message, const char *const (&known)[N])
{
    for (const char *k : known)
    {
        if (message.find(k) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace scrdamagecommon
