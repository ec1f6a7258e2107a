// Material texts (technique sets, and any other text of the material files)
// damaged one way at a time for the seeded mutation tests and the long fuzz
// runs: bytes flipped, cut short, runs of the grammar's own tokens put in,
// runs repeated, zeroed or swapped.
#pragma once

#include <string>

#include "tests/support/test_random.h"

namespace techsetdamage
{
// A technique set of every kind of entry the grammar has.
inline std::string SampleTechniqueSet()
{
    return "// depth first\n"
           "\"depth prepass\":\n"
           "\"build floatz\": l_depth;\n"
           "\"build shadowmap depth\": \"build shadowmap color\": l_shadow;\n"
           "\"unlit\": l_unlit;\n"
           "\"lit\": \"lit sun\": \"lit sun shadow\": l_lit;\n"
           "/* types this build does not load */\n"
           "\"fakelight normal\": \"shaded wireframe\": l_preview;\n"
           "\"debug bumpmap\": l_debug;\n";
}

inline const char *const kTokens[] = {
    "\"lit\"", "\"unlit\"", "\"lit spot shadow fade charred\"", "\"fakelight view\"", "\"case texture\"", ":", ";",
    "\"", "\"\"", "//", "/*", "*/", "{", "}", "l_lit", "missing_tech", "\n", " ", "\t", "\\", "\"lit", "::",
    "\"debug bumpmap instanced\":", "\xff", "0x7fffffff", "-1",
};

inline std::string Token(testrandom::Random &rng)
{
    return kTokens[rng.Below(sizeof(kTokens) / sizeof(kTokens[0]))];
}

// One damage of the text; never empty unless the text was.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string text = good;
    if (text.empty())
        return Token(rng);
    const size_t at = rng.Below((uint32_t)text.size());
    const size_t span = 1 + rng.Below((uint32_t)(text.size() - at));
    switch (rng.Below(8))
    {
    case 0:     // flipped bytes
        for (uint32_t n = 1 + rng.Below(8); n; --n)
            text[rng.Below((uint32_t)text.size())] ^= (char)(1u << rng.Below(8));
        break;
    case 1:     // cut short
        text.resize(at);
        break;
    case 2:     // the grammar's tokens put in
        for (uint32_t n = 1 + rng.Below(6); n; --n)
            text.insert(rng.Below((uint32_t)text.size() + 1), Token(rng));
        break;
    case 3:     // a run repeated many times
        for (uint32_t n = 1 + rng.Below(64); n; --n)
            text.insert(at, good.substr(at, span > 64 ? 64 : span));
        break;
    case 4:     // a run removed
        text.erase(at, span);
        break;
    case 5:     // a zeroed run
        for (size_t i = at; i < at + span && i < text.size(); ++i)
            text[i] = 0;
        break;
    case 6:     // a very long token
        text.insert(at, std::string(1 + rng.Below(3000), (char)('a' + rng.Below(26))));
        break;
    default:    // two runs swapped
    {
        const size_t other = rng.Below((uint32_t)text.size());
        const size_t length = span < 32 ? span : 32;
        if (other + length <= text.size() && at + length <= text.size())
        {
            std::string first = text.substr(at, length);
            text.replace(at, length, text.substr(other, length));
            text.replace(other, length, first);
        }
        break;
    }
    }
    return text;
}
} // namespace techsetdamage
