// The test level that the fuzz programs damage their input against: its
// compiled map from the built game folder, adopted and loaded into the
// collision map, with any material a model asks for.
#pragma once

#include <stdio.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "collision/collision.h"
#include "core/core.h"
#include "tests/support/served_files.h"

struct Material;

namespace fuzzlevel
{
inline Material *AnyMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

// The level's model files from the game folder, read once, for the model
// loader's read hook; a missing one loads as a default model.
inline int ReadGameFile(const char *path, void **buffer)
{
    static std::map<std::string, std::string> files;
    if (!files.count(path))
    {
        std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/" + path, std::ios::binary);
        if (!in)
        {
            *buffer = nullptr;
            return -1;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[path] = bytes.str();
    }
    return servedfiles::Read(files, path, buffer);
}

// The map's bytes stay in *bsp, which the collision map keeps using; false
// (with the reason on stderr) when the game folder has no built level or it
// does not load.
inline bool LoadTestLevelMap(std::string *bsp)
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "no test level in %s: build first\n", VRN_GAME_DIR);
        return false;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    *bsp = bytes.str();
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) != 0)
    {
        fprintf(stderr, "the test level did not load: %s\n", Com_GetErrorMessage());
        return false;
    }
    Com_AdoptBsp("maps/proving_ground.d3dbsp", (uint8_t *)&(*bsp)[0], (uint32_t)bsp->size(), false);
    int checksum;
    CM_LoadMap("proving_ground", &checksum);
    return true;
}
}   // namespace fuzzlevel
