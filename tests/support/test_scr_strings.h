// Starting a script instance's string table afresh inside one test process.
// A fresh process has no strings and nothing that holds one; here earlier
// tests may have left holders behind. The dvars move their texts out by
// themselves (Scr_InitStrings); the server's config strings, "" among them,
// are level state that the server gives back only when it clears, which may
// come after the table has started again: they go back first, while the
// table still has them.
#pragma once

#include "script/script.h"
#include "server/sv_local.h"

namespace testscr
{
inline void InitStrings(int inst)
{
    if (inst == SCRIPTINSTANCE_SERVER)
        SV_ReleaseConfigstrings();
    Scr_InitStrings(inst);
}
} // namespace testscr
