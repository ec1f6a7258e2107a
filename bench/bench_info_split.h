// The peer of the definition-file parse benchmarks: an info string split
// into its pairs and nothing more.
#pragma once

#include "core/core.h"

namespace benchinfo
{
// The number of pairs of the info string.
inline int SplitPairs(const char *text)
{
    static char key[BIG_INFO_KEY], value[BIG_INFO_VALUE];
    int pairs = 0;
    for (;;)
    {
        Info_NextPair(&text, key, value);
        if (!key[0])
            return pairs;
        ++pairs;
    }
}
}   // namespace benchinfo
