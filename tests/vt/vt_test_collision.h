// A collision module and a world in one arena summed by the host's rule
// from their requests (the engine's collision counts), a candidate scratch
// block opened for the test, and box proxies standing for the host's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "physics/vt/vt_collision_local.h"
#include "tests/vt/vt_test_world.h"

namespace vttest
{
inline void EngineCollisionCounts(VT_CollisionDesc *desc)
{
    VT_WorldDesc world;
    EngineLimits(&world, desc);
}

// The candidates of the running step, bucket by bucket.
inline std::vector<VT_Candidate *> StepCandidates()
{
    std::vector<VT_Candidate *> out;
    VT_CandidateBatches *batches = VT_GetCandidateBatches();
    if (!batches)
        return out;
    for (int b = 0; b < batches->bucketCount; ++b)
    {
        for (VT_Candidate *c = batches->buckets[b].head; c; c = c->next)
            out.push_back(c);
    }
    return out;
}

class VtCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = *VT_GetCallbacks();
        UseTestCallbacks();
        EngineCollisionCounts(&cdesc);
        Make(cdesc);
    }

    void TearDown() override
    {
        Release();
        VT_SetCallbacks(&saved);
    }

    // The world only lends frame arena A (the sweep's arrays) and bodies.
    void Make(const VT_CollisionDesc &c, uint32_t frameBytes = 65536)
    {
        Release();
        VT_MemRequestList list = {};
        VT_GetCollisionMemoryRequirements(&c, &list);
        collisionRequests = list.count;
        VT_InitWorldDesc(&wdesc);
        wdesc.frameArenaBytes = frameBytes;
        wdesc.maxBodies = bodies;
        wdesc.maxKinematicBodies = kinematicBodies;
        VT_GetWorldMemoryRequirements(&wdesc, &list);
        requests = list;
        Phys_InitArena(&arena, &list);
        ASSERT_NE(nullptr, arena.block);
        ASSERT_EQ(0, VT_CreateCollision(&c, &arena));
        ASSERT_EQ(0, VT_CreateWorld(&wdesc, &arena));
        scratch.assign(1 << 20, 0);
        VT_BeginCandidates(scratch.data(), (uint32_t)scratch.size());
    }

    void Release()
    {
        VT_EndCandidates();
        VT_DestroyWorld();
        VT_DestroyCollision();
        if (arena.block)
            VT_MemFree(arena.block);
        arena = VT_Arena{};
        proxies.clear();
        compounds.clear();
    }

    // A host-style single proxy with a box and an owner.
    VT_Proxy *Box(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t owner = 0)
    {
        proxies.emplace_back();
        VT_Proxy *p = &proxies.back();
        *p = VT_Proxy{};
        p->flags = VT_PROXY_SINGLE | 0x04;
        p->owner = owner ? owner : 0x1000u + (uint32_t)proxies.size();
        SetBox(p, x0, y0, z0, x1, y1, z1);
        return p;
    }

    static void SetBox(VT_Proxy *p, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        p->mins[0] = x0;
        p->mins[1] = y0;
        p->mins[2] = z0;
        p->maxs[0] = x1;
        p->maxs[1] = y1;
        p->maxs[2] = z1;
    }

    static void SetCompoundBox(VT_CompoundProxy *c, float x0, float y0, float z0, float x1, float y1, float z1)
    {
        SetBox(VT_AsProxy(c), x0, y0, z0, x1, y1, z1);
    }

    // A compound of the given parts (its box their union).
    VT_CompoundProxy *Compound(std::vector<VT_Proxy *> parts)
    {
        compounds.emplace_back();
        VT_CompoundProxy *c = &compounds.back();
        *c = VT_CompoundProxy{};
        c->flags = 0x08;
        for (size_t i = parts.size(); i-- > 0;)
        {
            parts[i]->next = c->parts;
            c->parts = parts[i];
            ++c->partCount;
        }
        for (int i = 0; i < 3; ++i)
        {
            c->mins[i] = 1e30f;
            c->maxs[i] = -1e30f;
            for (VT_Proxy *p : parts)
            {
                c->mins[i] = std::min(c->mins[i], p->mins[i]);
                c->maxs[i] = std::max(c->maxs[i], p->maxs[i]);
            }
        }
        return c;
    }

    // The candidates of the step so far, bucket by bucket.
    static std::vector<VT_Candidate *> Candidates() { return StepCandidates(); }

    static VT_Body *MakeBodyForTest()
    {
        VT_Body *body = VT_CreateBody();
        if (!body)
            return nullptr;
        VT_Transform t = {};
        t[0][0] = t[1][1] = t[2][2] = 1.0f;
        float inertia[3] = {1.0f, 1.0f, 1.0f};
        float zero[3] = {};
        VT_InitBody(body, 1.0f, inertia, t, zero, zero, 1);
        return body;
    }

    // A new collision step's candidates.
    void NextStep()
    {
        VT_EndCandidates();
        VT_BeginCandidates(scratch.data(), (uint32_t)scratch.size());
    }

    uint32_t bodies = 16;
    uint32_t kinematicBodies = 4;
    VT_Callbacks saved = {};
    VT_CollisionDesc cdesc = {};
    VT_WorldDesc wdesc = {};
    VT_MemRequestList requests = {};
    int collisionRequests = 0;
    VT_Arena arena = {};
    std::vector<char> scratch;
    std::deque<VT_Proxy> proxies;
    std::deque<VT_CompoundProxy> compounds;
};
}   // namespace vttest
