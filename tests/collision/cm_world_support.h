// Shared pieces of the world-link tests: generated worlds of a given size or
// with a row of leaves, and a pool of game entities handed to the server.
#pragma once

#include "tests/collision/cm_test_support.h"

#include <string.h>

#include <functional>

#include "game/game.h"
#include "server/server.h"

namespace cmtest
{
// The sample world with its world model set to the x-y rectangle given (the
// loader widens the file's bounds by one, so the file holds them one unit
// narrower), and a third inline model with no brushes (contents 0).
inline mapwriter::World SizedWorld(float xmin, float ymin, float xmax, float ymax)
{
    mapwriter::World w = mapwriter::SampleWorld();
    w.models[0] = {{xmin + 1, ymin + 1, -63}, {xmax - 1, ymax - 1, 255}, 0, 0, 0, 2};
    w.models.push_back({{-8, -8, 0}, {8, 8, 8}, 0, 0, 0, 0});
    return w;
}

// A row of leaves along x: leaf k covers x from k * step to (k + 1) * step
// (the first and last reach out to infinity), with the clusters given. The
// tree walk meets them from the last to the first.
inline mapwriter::World LeafRowWorld(const std::vector<int> &clusters, float step)
{
    mapwriter::World w = mapwriter::SampleWorld();
    int n = (int)clusters.size();
    w.planes.clear();
    w.nodes.clear();
    w.leaves.clear();
    w.planes.push_back({{0, 0, 1}, 0});   // keeps the sample ramp's side plane at index 2
    w.planes.push_back({{0, 0, 1}, 0});
    w.planes.push_back({{-0.70710678f, 0, 0.70710678f}, 0});
    // Split in halves, as a map's tree would be: the root first, the front
    // (upper) half before the back half.
    std::function<int(int, int)> split = [&](int lo, int hi) {
        if (hi - lo == 1)
            return -1 - lo;
        int mid = (lo + hi) / 2, node = (int)w.nodes.size();
        w.planes.push_back({{1, 0, 0}, mid * step});
        w.nodes.push_back({(uint32_t)w.planes.size() - 1, {0, 0}});
        int front = split(mid, hi);
        w.nodes[(size_t)node].children[0] = front;
        w.nodes[(size_t)node].children[1] = split(lo, mid);
        return node;
    };
    if (n > 1)
        split(0, n);
    for (int k = 0; k < n; ++k)
        w.leaves.push_back({clusters[k], 0, 0, 0, 0});
    w.leaves[0] = {clusters[0], 0, 1, 0, 2};
    w.models[0] = {{-63, -63, -63}, {n * step + 63, 63, 63}, 0, 0, 0, 2};
    return w;
}

// Loads the world as a level's map ("maps/test.d3dbsp"), its bytes kept in
// *bytes while the map is loaded; linked, with traces on this thread's slot.
inline Raised LoadLevelWorld(const mapwriter::World &world, std::vector<uint8_t> *bytes)
{
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    *bytes = mapwriter::BuildDirectory(22, mapwriter::WorldLumps(world, 22));
    Raised raised = RaiseOf(
        [bytes]
        {
            Com_AdoptBsp("maps/test.d3dbsp", bytes->data(), (uint32_t)bytes->size(), false);
            int checksum;
            CM_LoadMap("test", &checksum);
        });
    if (raised.code == -1)
    {
        CM_LinkWorld();
        CM_SetTraceThreadSlot(0);
    }
    return raised;
}

class WorldTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        memset(entities, 0, sizeof(entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            entities[i].s.number = i;
        SV_SetGameEntityPools(entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
    }
    void Load(const mapwriter::World &world)
    {
        std::vector<mapwriter::Lump> lumps = mapwriter::WorldLumps(world, 22);
        Raised raised = LoadClipMap(mapwriter::BuildDirectory(22, lumps));
        ASSERT_EQ(raised.code, -1) << raised.message;
        CM_LinkWorld();
    }
    const AreaSector &Sector(int i) const { return CM_GetAreaWorld()->sectors[i]; }
    SvEntity *Link(int n) { return SV_SvEntityForNum(n); }
    static GameEntity entities[MAX_GENTITIES];
};
inline GameEntity WorldTest::entities[MAX_GENTITIES];
} // namespace cmtest
