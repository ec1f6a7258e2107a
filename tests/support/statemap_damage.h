// State-map texts for the tests and the long fuzz runs of their reader: a
// whole text with chosen section bodies, a good sample that uses every kind
// of rule, and one seeded damage of a text.
#pragma once

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_random.h"

namespace statemapdamage
{
inline const char *const kSectionNames[10] = {
    "alphaTest",  "blendFunc",  "separateAlphaBlendFunc", "cullFace", "depthTest",
    "depthWrite", "colorWrite", "polygonOffset",          "stencil",  "wireframe",
};

// A whole text: every section "default: passthrough;" but the ones given
// (section name, body).
inline std::string Text(const std::vector<std::pair<std::string, std::string>> &bodies = {})
{
    std::string text = "// written for the test\n";
    for (const char *section : kSectionNames)
    {
        std::string body = "default: passthrough;";
        for (const auto &given : bodies)
        {
            if (given.first == section)
                body = given.second;
        }
        text += std::string(section) + "\n{\n    " + body + "\n}\n\n";
    }
    return text;
}

inline std::string Repeat(const std::string &piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Conditions joined and shared, every component count, a comment.
inline std::string GoodSample()
{
    return Text({
        {"alphaTest", "mtlAlphaTest == Always: Always; /* the rest */ default: GE128;"},
        {"blendFunc", "mtlBlendOp == Add && mtlSrcBlend == One: Add, SrcAlpha, InvSrcAlpha; default: passthrough;"},
        {"separateAlphaBlendFunc", "mtlBlendOpAlpha == Disable: passthrough; default: Add, One, Zero;"},
        {"cullFace", "mtlCullFace == Back: mtlCullFace == Front: None; default: Back;"},
        {"polygonOffset", "mtlPolygonOffset == shadowmap: 1; default: passthrough;"},
        {"stencil", "mtlStencil == Disable: passthrough; default: TwoSided, Equal, Replace, Keep, Incr, Always, "
                    "Zero, Invert, Decr;"},
    });
}

// One damage: odd bytes (a zero among them), a piece of the grammar put in,
// a run cut out, the text cut short, a part of it copied elsewhere, a long
// token, or one rule repeated past a section's limit.
inline std::string Damage(testrandom::Random &rng, std::string text)
{
    static const char *const kPieces[] = {
        "{",       "}",           ";",          ":",  ",",  "&&", "==", "-",
        "default", "passthrough", "mtlStencil", "/*", "//", "\"", "\n", "mtlCullFace == Back:"};
    int edits = 1 + (int)rng.Below(4);
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
        size_t at = rng.Below((uint32_t)text.size());
        switch (rng.Below(7))
        {
        case 0:
            text[at] = (char)rng.Below(256);
            break;
        case 1:
            text.insert(at, kPieces[rng.Below(sizeof(kPieces) / sizeof(kPieces[0]))]);
            break;
        case 2:
            text.erase(at, 1 + rng.Below(24));
            break;
        case 3:
            text.resize(at);
            break;
        case 4:
            text.insert(at, text.substr(rng.Below((uint32_t)text.size()), rng.Below(64)));
            break;
        case 5:
            text.insert(at, std::string(900 + rng.Below(400), (char)('a' + rng.Below(26))));
            break;
        default:
            text.insert(at, Repeat("mtlCullFace == Front: None; ", 250 + (int)rng.Below(10)));
            break;
        }
    }
    return text;
}
}   // namespace statemapdamage
