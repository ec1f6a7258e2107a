// What the miscellaneous entity methods need of others: the per-client stats are the server's
// (SV_GetClientStat); the used-weapon sets and missile target offsets are the
// weapons code's.
#pragma once

#include "core/core.h"

enum
{
    MAX_CLIENT_STATS = 3500,
    CLIENT_STATS_FIRST_INT = 2000,   // indexes below are bytes
    CLIENT_STATS_LAST_INT = 3497,    // indexes above read as 0
};
