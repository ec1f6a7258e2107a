// Random client commands for the mutation test and the long fuzz runs: the
// known words (in any case) with random arguments, random words, quotes,
// control bytes, format directives and long runs.
#pragma once

#include <stdint.h>

#include <string>

#include "tests/support/test_random.h"

namespace gcmddamage
{
inline const char *const kWords[] = {
    "say",        "score", "follownext", "followprev",    "fogswitch",       "mr",
    "sl",         "give",  "take",       "god",           "demigod",         "notarget",
    "noclip",     "ufo",   "kill",       "where",         "cameraInterrupt", "setviewpos",
    "jumptonode", "ai",    "echo",       "printentities", "dropweapon",      "GIVE",
};
inline const char *const kArgs[] = {
    "0",    "1",    "-1",       "1023",   "1024", "99999999999", "-2147483648", "nan",
    "inf",  "1e39", "all",      "health", "ammo", "allammo",     "weapons",     "../x",
    "a\\b", "\"",   "\x01\x02", "%s%n%x", "^8",   "\x15",        "\x14",        "",
};

inline std::string RandomWord(testrandom::Random &rng, int maxLength)
{
    std::string word;
    const int length = (int)rng.Below((uint32_t)maxLength + 1);
    for (int i = 0; i < length; ++i)
        word += (char)(1 + rng.Below(255));
    return word;
}

inline std::string RandomCommand(testrandom::Random &rng)
{
    std::string text = rng.Below(5) ? kWords[rng.Below(sizeof(kWords) / sizeof(kWords[0]))] : RandomWord(rng, 90);
    const int argCount = (int)rng.Below(9);
    for (int i = 0; i < argCount; ++i)
    {
        text += ' ';
        if (rng.Below(4))
            text += kArgs[rng.Below(sizeof(kArgs) / sizeof(kArgs[0]))];
        else
            text += RandomWord(rng, rng.Below(10) ? 12 : 700);
    }
    return text;
}
}   // namespace gcmddamage
