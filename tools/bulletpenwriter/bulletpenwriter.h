// Bullet penetration table writer: "info/bullet_penetration_sp" files from a
// list of depths. A file is the word "BULLET_PEN_TABLE" and then an info
// string ("\key\value..."): one key per penetration size and surface type,
// "<size>_<surface>", with the depth in world units as its decimal value.
//
// Sizes, in order: "small", "medium", "large". Surfaces, in surface-type
// order from 0: "default", "bark", "brick", "carpet", "cloth", "concrete",
// "dirt", "flesh", "foliage", "glass", "grass", "gravel", "ice", "metal",
// "mud", "paper", "plaster", "rock", "sand", "snow", "water", "wood",
// "asphalt", "ceramic", "plastic", "rubber", "cushion", "fruit",
// "paintedmetal", "player", "tallgrass". A key left out reads as 0.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bpw
{
enum
{
    SIZE_COUNT = 3,
    SURFACE_COUNT = 31,
};

extern const char *const sizeNames[SIZE_COUNT];
extern const char *const surfaceNames[SURFACE_COUNT];

// Raw key and value pairs written after the table's keys, as they are:
// unknown keys, or damaged values for tests.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// depth[size][surface]; an absent depth leaves its key out of the file.
struct Table
{
    std::optional<float> depth[SIZE_COUNT][SURFACE_COUNT];
    Pairs extra;
};

// Every key of a file in the order the writer writes them.
std::vector<std::string> KeyNames();
// The file's text; depths are written so that they read back exactly.
std::string WriteTableFile(const Table &table);
// The depths the default game folder ships: every key set, deeper for each
// larger size; thin and soft surfaces deep, metal and stone shallow.
Table DefaultTable();
}   // namespace bpw
