// Shared pieces of the collision tests: a small hunk, errors caught at a
// restart point, and maps handed to the loader from memory.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"
#include "animation/animation.h"
#include "animation/xmodel_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "tests/support/test_errors.h"
#include "tools/mapwriter/mapwriter.h"
#include "tests/support/test_scr_strings.h"

namespace cmtest
{
// Model files of the static models, served from memory.
inline std::map<std::string, std::string> g_modelFiles;

inline int ReadModelFile(const char *path, void **buffer)
{
    *buffer = nullptr;
    auto it = g_modelFiles.find(path);
    if (it == g_modelFiles.end())
        return -1;
    char *copy = (char *)malloc(it->second.size() + 1);
    memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = 0;
    *buffer = copy;
    return (int)it->second.size();
}

inline void FreeModelFile(void *buffer)
{
    free(buffer);
}

// Model files as the build wrote them below the game folder's main_shared,
// served through the table above.
inline int ReadBuiltModelFile(const char *path, void **buffer)
{
    *buffer = nullptr;
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/" + path, std::ios::binary);
    if (!in)
        return -1;
    std::stringstream bytes;
    bytes << in.rdbuf();
    g_modelFiles[path] = bytes.str();
    return ReadModelFile(path, buffer);
}

inline Material *RegisterModelMaterial(const char *, int)
{
    static int material;
    return (Material *)&material;
}

using testerrors::Raised;
using testerrors::RaiseOf;

class CollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        // Maps come from their files unless a test asks for zones.
        Dvar_SetBool(useFastFile, false);
        com_errorEntered = 0;
        Com_InitHunkMemoryOfSize(32 << 20);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        // Static models come from model files served from memory.
        g_modelFiles.clear();
        // The table is opened once per process: what earlier tests of the
        // process interned there stays theirs.
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        XModel_SetFileHooks(ReadModelFile, FreeModelFile);
        XModel_SetMaterialHook(RegisterModelMaterial);
    }
    void TearDown() override
    {
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
    }
    // The bytes stay in the fixture until the file is freed.
    Raised Adopt(const std::vector<uint8_t> &bytes, const char *path = "maps/test.d3dbsp")
    {
        file = bytes;
        return RaiseOf([&] { Com_AdoptBsp(path, file.data(), (uint32_t)file.size(), false); });
    }
    Raised LoadClipMap(const std::vector<uint8_t> &bytes, const char *name = "test")
    {
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Raised adopted = Adopt(bytes);
        if (adopted.code != -1)
            return adopted;
        return RaiseOf([&] {
            int checksum;
            CM_LoadMap(name, &checksum);
        });
    }
    std::vector<uint8_t> file;
};

// The sample world with its trees out of order: node 2 is the child of
// node 0 and the parent of node 1, which comes before it; tree 2 holds
// trees 0 and 1 as its children. Plane 0 is x = 0 (normal +x): node 0 sends
// x >= 0 to node 2, node 2 to node 1, node 1 gives leaf 0 on the front,
// leaf 1 behind, so a descent reaches the ramp (x >= 0 in leaf 0) as it
// would in the sample world's order.
inline mapwriter::World ReorderedTreesWorld()
{
    mapwriter::World w = mapwriter::SampleWorld();
    w.nodes = {{0, {2, -2}}, {0, {-1, -2}}, {0, {1, -2}}};
    mapwriter::AabbTree leafTree = w.aabbTrees[1];
    w.aabbTrees = {leafTree, leafTree, w.aabbTrees[0]};
    w.aabbTrees[2].u = 0;
    w.aabbTrees[2].childCount = 2;
    w.leaves[0].firstAabb = 2;
    return w;
}

// A world of one terrain tree over one leaf tree (trees 0 and 1) with that
// tree made a chain `depth` levels deep: link k holds link k + 1 and a copy
// of the leaf tree; the last link holds only the leaf. Each tree keeps one
// parent.
inline mapwriter::World TerrainChain(mapwriter::World w, int depth)
{
    const mapwriter::AabbTree link = w.aabbTrees[0], leaf = w.aabbTrees[1];
    w.aabbTrees.clear();
    // Link k at 2k - 1 (the first at 0), its children at 2k + 1 and 2k + 2.
    for (int k = 0; k + 1 < depth; ++k)
    {
        mapwriter::AabbTree t = link;
        t.u = (uint32_t)(2 * k + 1);
        t.childCount = k + 2 < depth ? 2 : 1;
        w.aabbTrees.push_back(t);
        if (k > 0)
            w.aabbTrees.push_back(leaf);
    }
    w.aabbTrees.push_back(leaf);
    return w;
}

// The sample world with its terrain tree a chain `depth` levels deep.
inline mapwriter::World TerrainChainWorld(int depth)
{
    return TerrainChain(mapwriter::SampleWorld(), depth);
}

inline std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace cmtest
