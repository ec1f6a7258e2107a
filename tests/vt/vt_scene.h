// Box scenes on a floor for the library's scene tests and the pile
// benchmark (no test framework here, so both may use it): a world and a
// collision module with the engine's counts in one arena, the engine's
// scratch block as candidate block and island buffer, a floor on the world
// body answered by a query object, and 16-unit boxes of mass 1 as bodies
// with box proxies registered with the sweep-and-prune, stepped at 60 Hz
// with the engine's gravity of 800 units/s^2. A scene gives the library the
// tests' host: their proxy bounds and job threads.
#pragma once

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "physics/vt/vt_library.h"
#include "tests/vt/vt_test_bounds.h"
#include "tests/vt/vt_test_jobs.h"
#include "tests/vt/vt_test_limits.h"
#include "tests/vt/vt_test_shapes.h"

namespace vttest
{
// The floor: a static box on the world body, its top at height 0.
struct FloorQuery : broad_phase_terrain_query_callback
{
    VT_Transform transform = {};
    VT_Proxy proxy = {};

    void Make()
    {
        for (int i = 0; i < 3; ++i)
            transform[i][i] = 1.0f;
        transform[3][2] = -8.0f;
        const float half[3] = {5000.0f, 5000.0f, 8.0f}, zero[3] = {};
        proxy = VT_Proxy{};
        proxy.flags = 4;
        proxy.body = VT_GetWorldBody();
        proxy.bodyTransform = VT_GetWorldBody()->transform;
        proxy.worldTransform = proxy.localTransform = transform;
        proxy.owner = 0x101;
        proxy.shape = Box(half, zero);
        proxy.groupBits = VT_GROUP_WORLD;
        UpdateProxyBounds(&proxy);
    }

    void query(const float *mins, const float *maxs, uint32_t groupBits, VT_QueryResult *result) override
    {
        int slot = result->slot;
        *result = VT_QueryResult{};
        result->slot = slot;
        if (!(proxy.groupBits & groupBits))
            return;
        for (int i = 0; i < 3; ++i)
            if (proxy.mins[i] > maxs[i] || mins[i] > proxy.maxs[i])
                return;
        proxy.host.queryNext[slot] = nullptr;
        result->singles = &proxy;
        result->singleCount = 1;
        result->groupBits = proxy.groupBits;
    }
};

class Scene
{
public:
    static constexpr float kHalf = 8.0f;
    static constexpr float kGravity = 800.0f;
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr uint32_t kScratchBytes = 1924608;

    // Creates the world; ok is false when any part of it failed.
    Scene()
    {
        InstallProxyBounds();
        JobRunner::Install();
        // The shapes go to the pools member; the engine's counts.
        VT_CollisionDesc cdesc;
        VT_WorldDesc wdesc;
        EngineLimits(&wdesc, &cdesc);
        VT_MemRequestList list = {};
        VT_GetCollisionMemoryRequirements(&cdesc, &list);
        VT_GetWorldMemoryRequirements(&wdesc, &list);
        Phys_InitArena(&arena, &list);
        ok = arena.block && VT_CreateCollision(&cdesc, &arena) == 0 && VT_CreateWorld(&wdesc, &arena) == 0;
        if (!ok)
            return;
        floor.Make();
        ok = floor.proxy.shape != nullptr;
        VT_SetQueryObject(&floor);
        scratch.assign(kScratchBytes / sizeof(void *), nullptr);
        s_scratch = scratch.data();
        VT_SetIslandBuffer(scratch.data(), kScratchBytes);
        VT_SetCollideCallback(Collide);
    }

    ~Scene()
    {
        for (VT_Proxy *p : proxies)
        {
            VT_SapRemove(p);
            VT_DestroyBodyProxy(p);
        }
        VT_SetCollideCallback(nullptr);
        VT_SetQueryObject(nullptr);
        VT_ClearIslandBuffer();
        VT_EndCandidates();
        VT_DestroyWorld();
        VT_DestroyCollision();
        if (arena.block)
            VT_MemFree(arena.block);
    }

    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // A box centred at (x, y, z), turned by yaw radians about the vertical.
    VT_Body *AddBox(float x, float y, float z, float yaw = 0.0f)
    {
        VT_Body *body = VT_CreateBody();
        VT_Proxy *p = body ? VT_CreateBodyProxy() : nullptr;
        if (!p)
        {
            ok = false;
            return body;
        }
        VT_Transform t = {};
        t[0][0] = t[1][1] = cosf(yaw);
        t[0][1] = sinf(yaw);
        t[1][0] = -sinf(yaw);
        t[2][2] = 1.0f;
        t[3][0] = x;
        t[3][1] = y;
        t[3][2] = z;
        // A solid cube of mass 1: m (a^2 + b^2) / 12 about each axis.
        const float side = 2.0f * kHalf;
        const float inertia[3] = {side * side / 6.0f, side * side / 6.0f, side * side / 6.0f};
        const float zero[3] = {};
        VT_InitBody(body, 1.0f, inertia, t, zero, zero, 1);
        body->gravityReference[0] = body->gravityReference[1] = 0.0f;
        body->gravityReference[2] = -kGravity;
        p->body = body;
        p->bodyTransform = p->worldTransform = body->transform;
        p->localTransform = nullptr;
        p->owner = 0x1000u + (uint32_t)bodies.size();
        p->shape = Box(kHalf, kHalf, kHalf);
        p->groupBits = VT_GROUP_WORLD;
        if (!p->shape || !VT_SapAdd(p))
            ok = false;
        bodies.push_back(body);
        proxies.push_back(p);
        return body;
    }

    // 200 boxes in eight layers of five by five, 18 apart, each layer
    // shifted by half a box from the one below and every box slightly
    // turned, the lowest layer 2 above the floor: they fall, topple and
    // settle into a heap.
    void AddPile()
    {
        for (int layer = 0; layer < 8; ++layer)
            for (int i = 0; i < 25; ++i)
            {
                float x = 18.0f * (i % 5 - 2) + ((layer & 1) ? 9.0f : 0.0f);
                float y = 18.0f * (i / 5 - 2) + ((layer & 2) ? 9.0f : 0.0f);
                float yaw = 0.15f * (float)((i * 7 + layer * 3) % 5 - 2);
                AddBox(x, y, kHalf + 2.0f + 20.0f * layer, yaw);
            }
    }

    static void Step() { VT_StepWorld(kStep); }

    static void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step();
    }

    int AwakeCount() const
    {
        int n = 0;
        for (const VT_Body *b : bodies)
            n += !(b->flags & VT_BODY_ASLEEP);
        return n;
    }

    bool AllAsleep() const { return AwakeCount() == 0; }

    // A box's lowest and highest corner heights.
    static float Bottom(const VT_Body *b)
    {
        const float reach = kHalf * (fabsf(b->transform[0][2]) + fabsf(b->transform[1][2]) + fabsf(b->transform[2][2]));
        return b->transform[3][2] - reach;
    }

    static float Top(const VT_Body *b) { return 2.0f * b->transform[3][2] - Bottom(b); }

    float LowestCorner() const
    {
        float lowest = 1e30f;
        for (const VT_Body *b : bodies)
            lowest = std::min(lowest, Bottom(b));
        return lowest;
    }

    // The pile's height: its highest corner.
    float Height() const
    {
        float top = -1e30f;
        for (const VT_Body *b : bodies)
            top = std::max(top, Top(b));
        return top;
    }

    // Every value finite.
    bool Finite() const
    {
        for (const VT_Body *b : bodies)
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 3; ++k)
                    if (!isfinite(b->transform[i][k]))
                        return false;
        return true;
    }

    bool ok = false;
    std::vector<VT_Body *> bodies;
    std::vector<VT_Proxy *> proxies;

private:
    static void Collide() { VT_Collide(s_scratch, kScratchBytes); }

    static inline void *s_scratch = nullptr;
    ShapePools pools;
    VT_Arena arena = {};
    FloorQuery floor;
    std::vector<void *> scratch;
};
}   // namespace vttest
