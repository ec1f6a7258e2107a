// Bullet penetration table: the key list and the file text.
#include "tools/defwriter/defwriter.h"

#include <stdio.h>

namespace bpw
{
const char *const sizeNames[SIZE_COUNT] = {"small", "medium", "large"};

const char *const surfaceNames[SURFACE_COUNT] = {
    "default", "bark",  "brick", "carpet", "cloth",   "concrete", "dirt",    "flesh",   "foliage",      "glass",
    "grass",   "gravel", "ice",  "metal",  "mud",     "paper",    "plaster", "rock",    "sand",         "snow",
    "water",   "wood",  "asphalt", "ceramic", "plastic", "rubber", "cushion", "fruit", "paintedmetal", "player",
    "tallgrass",
};

std::vector<std::string> KeyNames()
{
    std::vector<std::string> keys;
    for (const char *size : sizeNames)
    {
        for (const char *surface : surfaceNames)
            keys.push_back(std::string(size) + "_" + surface);
    }
    return keys;
}

using dfw::FloatText;

std::string WriteTableFile(const Table &table)
{
    std::string text = "BULLET_PEN_TABLE";
    for (int size = 0; size < SIZE_COUNT; ++size)
    {
        for (int surface = 0; surface < SURFACE_COUNT; ++surface)
        {
            if (table.depth[size][surface])
                text += std::string("\\") + sizeNames[size] + "_" + surfaceNames[surface] + "\\" +
                        FloatText(*table.depth[size][surface]);
        }
    }
    for (const auto &pair : table.extra)
        text += "\\" + pair.first + "\\" + pair.second;
    return text;
}

Table DefaultTable()
{
    // The small depth of each surface; medium and large are 1.5 and 2 times
    // as deep for the soft surfaces, 2 and 3 times for the hard ones.
    struct Row
    {
        float small, medium, large;
    };
    const Row rows[SURFACE_COUNT] = {
        {2, 4, 6},      // default
        {4, 8, 12},     // bark
        {2, 4, 6},      // brick
        {6, 12, 18},    // carpet
        {24, 36, 48},   // cloth
        {1, 2, 3},      // concrete
        {2, 4, 6},      // dirt
        {6, 12, 18},    // flesh
        {32, 48, 64},   // foliage
        {32, 48, 64},   // glass
        {12, 24, 36},   // grass
        {2, 4, 6},      // gravel
        {4, 8, 12},     // ice
        {1, 2, 3},      // metal
        {2, 4, 6},      // mud
        {32, 48, 64},   // paper
        {8, 12, 16},    // plaster
        {1, 2, 3},      // rock
        {2, 4, 6},      // sand
        {6, 12, 18},    // snow
        {8, 16, 24},    // water
        {8, 12, 16},    // wood
        {1, 2, 3},      // asphalt
        {4, 8, 12},     // ceramic
        {8, 12, 16},    // plastic
        {4, 8, 12},     // rubber
        {12, 24, 36},   // cushion
        {8, 16, 24},    // fruit
        {1, 2, 3},      // paintedmetal
        {6, 12, 18},    // player
        {24, 36, 48},   // tallgrass
    };
    Table table;
    for (int surface = 0; surface < SURFACE_COUNT; ++surface)
    {
        table.depth[0][surface] = rows[surface].small;
        table.depth[1][surface] = rows[surface].medium;
        table.depth[2][surface] = rows[surface].large;
    }
    return table;
}
}   // namespace bpw
