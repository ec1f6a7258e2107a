// Generated collision maps and their damage, shared by the mutation test and
// the long fuzz runs: a few brushes (boxes cut by random planes, up to 46
// sides), boxes and cylinders; then tokens dropped, doubled, replaced or the
// text cut short.
#pragma once

#include <stddef.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/test_random.h"
#include "tools/collmapwriter/collmapwriter.h"

namespace collmapdamage
{
inline cw::Vec3f V3(float x, float y, float z)
{
    return cw::Vec3f{x, y, z};
}

// Starts from a 32-unit cube about the origin and adds 0 to 39 further sides; with none drawn it
// stays the plain box. The planes are added without a test of whether they still cut anything.
inline cw::Brush RandomBrush(testrandom::Random &rng)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    cw::Brush brush = cw::BoxBrush(V3(-16, -16, -16), V3(16, 16, 16));
    int cuts = (int)(rng() % 40);
    // The distance 8 + 8 * unit runs from 0 to 16, the box's half size, so it is never negative.
    for (int i = 0; i < cuts; ++i)
        brush.sides.push_back(cw::SideOnPlane(V3(unit(rng), unit(rng), unit(rng)), 8 + 8 * unit(rng)));
    if (rng() % 3 == 0)
        brush.contents = {"clip"};
    if (rng() % 4 == 0)
        brush.layer = "l";
    return brush;
}

// Holds one to four primitives, never none. Every choice draws from the one generator in turn, so
// a draw added here shifts all that follow for the same seed.
inline std::string RandomFile(testrandom::Random &rng)
{
    cw::CollmapFile file;
    file.comments = rng() % 2;
    int count = 1 + (int)(rng() % 4);
    for (int i = 0; i < count; ++i)
    {
        switch (rng() % 3)
        {
        case 0:
            file.primitives.push_back(cw::BrushPrimitive(RandomBrush(rng)));
            break;
        case 1:
        {
            cw::Box box;
            box.halfLengths = V3(1, 2, 3);
            file.primitives.push_back(cw::BoxPrimitive(box));
            break;
        }
        default:
        {
            cw::Cylinder cylinder;
            cylinder.length = 10;
            cylinder.radius = 2;
            file.primitives.push_back(cw::CylinderPrimitive(cylinder));
            break;
        }
        }
    }
    return cw::WriteCollmap(file);
}

// Tokens with the white space before each, so that lines survive.
inline std::vector<std::string> Pieces(const std::string &text)
{
    // "a  b\n" gives "a", "  b" and "\n": white space at the end becomes a piece of its own, and
    // the pieces joined give back the text exactly.
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < text.size())
    {
        size_t start = i;
        while (i < text.size() && (unsigned char)text[i] <= ' ')
            ++i;
        // Without the cast, bytes above 127 would count as white space where char is signed.
        while (i < text.size() && (unsigned char)text[i] > ' ')
            ++i;
        pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

// Makes one to three edits on the pieces, each on the result of the one before, then joins them.
inline std::string Mutate(const std::string &text, testrandom::Random &rng)
{
    static const char *const replacements[] = {
        "{",     "}",        "(",         ")",  "curve", "mesh", "physics_box", "physics_cylinder",
        "layer", "contents", "toolFlags", ";",  "\\",    "\"",   "1e39",        "-1e30",
        "nan",   "zqmap",    "3",         "//", "/*",    "\n",   "x;",          ""};
    std::vector<std::string> pieces = Pieces(text);
    int edits = 1 + (int)(rng() % 3);
    // An edit can leave no pieces, and the modulo below would then divide by zero.
    for (int e = 0; e < edits && !pieces.empty(); ++e)
    {
        size_t at = rng() % pieces.size();
        switch (rng() % 4)
        {
        case 0:
            pieces.erase(pieces.begin() + (long)at);
            break;
        case 1:
            pieces.insert(pieces.begin() + (long)at, pieces[at]);
            break;
        case 2:
            // The space stands in for the old piece's white space, so a line break before the
            // token goes with it; the empty replacement leaves only the space.
            pieces[at] = " " + std::string(replacements[rng() % (sizeof(replacements) / sizeof(*replacements))]);
            break;
        default:
            // With at 0 nothing is left, which ends the edits and returns an empty text.
            pieces.resize(at);   // the file ends early
            break;
        }
    }
    std::string out;
    for (const std::string &piece : pieces)
        out += piece;
    return out;
}
}   // namespace collmapdamage
