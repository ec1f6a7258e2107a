// The eleven mantle animations that every level start builds into
// "PLAYER_MANTLE", written by the animation writer from descriptions like
// those of the default game's common zone: the tests' loose "xanim/" files
// for them, with a way to give one of them other root motion.
#pragma once

#include <string.h>

#include <map>
#include <string>

#include "tools/animwriter/animwriter.h"

namespace animmantle
{
const float kUpHeights[7] = {57, 51, 45, 39, 33, 27, 21};
const char *const kOverNames[3] = {"high", "mid", "low"};
const int kUpFrames = 25;     // 800 ms at 30 frames a second
const int kOverFrames = 16;   // 500 ms
const int kRate = 30;

// Descriptions by animation name; a test may replace one before the
// animations are loaded.
inline std::map<std::string, std::string> &Descriptions()
{
    static std::map<std::string, std::string> descriptions;
    return descriptions;
}

inline std::string Describe(int frames, float x, float y, float z)
{
    return "frames " + std::to_string(frames) + "\nrate " + std::to_string(kRate) + "\ndelta " + std::to_string(x) +
           " " + std::to_string(y) + " " + std::to_string(z) + "\n";
}

inline void ResetDescriptions()
{
    std::map<std::string, std::string> &d = Descriptions();
    d.clear();
    for (float h : kUpHeights)
        d["player_mantle_up_" + std::to_string((int)h)] = Describe(kUpFrames, 16, 0, h);
    for (const char *over : kOverNames)
        d[std::string("player_mantle_over_") + over] = Describe(kOverFrames, 31, 0, -18);
}

// The file of "xanim/<name>" when name is a mantle animation; false for any
// other path.
inline bool FileFor(const char *path, std::string *bytes)
{
    if (strncmp(path, "xanim/player_mantle_", 20) != 0)
        return false;
    if (Descriptions().empty())
        ResetDescriptions();
    auto found = Descriptions().find(path + 6);
    if (found == Descriptions().end())
        return false;
    aw::AnimFile file;
    std::string error;
    if (!aw::ParseAnimDescription(found->second, &file, &error))
        return false;
    *bytes = aw::WriteAnim(file);
    return true;
}
} // namespace animmantle
