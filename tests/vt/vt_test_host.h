// A host for the broad phase's tests: a query object that answers with a
// floor box and a few static boxes on the world body (box shapes with the
// engine's geometry, with the host's bounds update), and may hang activation
// callbacks on them; a fixture with the engine's world and collision counts,
// the test shapes' pools and the engine's scratch block.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <deque>
#include <memory>
#include <vector>

#include "physics/vt/vt_broadphase_local.h"
#include "tests/vt/vt_test_bounds.h"
#include "tests/vt/vt_test_collision.h"
#include "tests/vt/vt_test_world.h"

namespace vttest
{
struct TestHost : broad_phase_terrain_query_callback
{
    struct Static
    {
        VT_Transform transform;
        VT_Proxy proxy;
    };

    struct Compound
    {
        VT_CompoundProxy compound;
        std::vector<VT_Proxy *> parts;
    };

    std::deque<Static> statics;
    std::deque<Compound> compounds;
    std::atomic<int> queries{0};
    std::atomic<uint32_t> queriedBits{0};

    // A box on the world body, centred at c with half extents h.
    VT_Proxy *AddBox(const float *c, const float *h, uint32_t groupBits = VT_GROUP_WORLD)
    {
        statics.emplace_back();
        Static &s = statics.back();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                s.transform[i][j] = i == j && i < 3 ? 1.0f : 0.0f;
        for (int i = 0; i < 3; ++i)
            s.transform[3][i] = c[i];
        const float zero[3] = {};
        uint32_t owner = 0x100u + (uint32_t)statics.size();
        s.proxy = VT_Proxy{};
        s.proxy.flags = 4;
        s.proxy.body = VT_GetWorldBody();
        // Placed in the world by its own transform; the world body's is the
        // identity.
        s.proxy.bodyTransform = VT_GetWorldBody()->transform;
        s.proxy.worldTransform = s.proxy.localTransform = s.transform;
        s.proxy.shape = Box(h, zero);
        EXPECT_NE(nullptr, s.proxy.shape);
        s.proxy.owner = owner;
        s.proxy.groupBits = groupBits;
        UpdateProxyBounds(&s.proxy);
        return &s.proxy;
    }

    VT_Proxy *AddBox(float cx, float cy, float cz, float hx, float hy, float hz, uint32_t groupBits = VT_GROUP_WORLD)
    {
        float c[3] = {cx, cy, cz}, h[3] = {hx, hy, hz};
        return AddBox(c, h, groupBits);
    }

    // The floor: its top at height top, 10000 units across.
    VT_Proxy *AddFloor(float top = 0.0f) { return AddBox(0.0f, 0.0f, top - 8.0f, 5000.0f, 5000.0f, 8.0f); }

    void SetCallback(VT_Proxy *proxy, phys_auto_activate_callback *callback, uint32_t owner)
    {
        proxy->flags = 0x204;
        proxy->activationCallback = callback;
        proxy->callbackOwner = owner;
    }

    // A compound of static boxes (taken off the single list) with a callback.
    VT_CompoundProxy *AddCallbackCompound(std::vector<VT_Proxy *> parts, phys_auto_activate_callback *callback,
                                          uint32_t owner)
    {
        compounds.emplace_back();
        Compound &c = compounds.back();
        c.compound = VT_CompoundProxy{};
        c.parts = parts;
        c.compound.flags = 0x88;
        c.compound.activationCallback = callback;
        c.compound.callbackOwner = owner;
        for (size_t i = parts.size(); i-- > 0;)
        {
            parts[i]->flags = 0x101;
            parts[i]->next = c.compound.parts;
            c.compound.parts = parts[i];
            ++c.compound.partCount;
        }
        UpdateCompoundProxyBounds(&c.compound);
        return &c.compound;
    }

    // A new step's proxies: no callback has run.
    void NewStep()
    {
        for (Static &s : statics)
            s.proxy.flags &= ~VT_PROXY_CALLBACK_DONE;
        for (Compound &c : compounds)
            c.compound.flags &= ~VT_COMPOUND_CALLBACK_DONE;
    }

    bool InCompound(const VT_Proxy *p) const
    {
        for (const Compound &c : compounds)
            for (const VT_Proxy *part : c.parts)
                if (part == p)
                    return true;
        return false;
    }

    void query(const float *mins, const float *maxs, uint32_t groupBits, VT_QueryResult *result) override
    {
        ++queries;
        queriedBits |= groupBits;
        int slot = result->slot;
        *result = VT_QueryResult{};
        result->slot = slot;
        auto touches = [&](const VT_Proxy *p)
        {
            if (!(p->groupBits & groupBits))
                return false;
            for (int i = 0; i < 3; ++i)
                if (p->mins[i] > maxs[i] || mins[i] > p->maxs[i])
                    return false;
            return true;
        };
        for (Static &s : statics)
        {
            if (InCompound(&s.proxy) || !touches(&s.proxy))
                continue;
            s.proxy.host.queryNext[slot] = result->singles;
            result->singles = &s.proxy;
            ++result->singleCount;
            result->groupBits |= s.proxy.groupBits;
        }
        for (Compound &c : compounds)
        {
            VT_Proxy *p = VT_AsProxy(&c.compound);
            if (!touches(p))
                continue;
            c.compound.host.queryNext[slot] = (VT_Proxy *)result->compounds;
            result->compounds = &c.compound;
            ++result->compoundCount;
            result->groupBits |= p->groupBits;
        }
    }
};

// Counts its calls; may add a body proxy from inside the callback.
struct CountingCallback : phys_auto_activate_callback
{
    std::atomic<int> calls{0};
    uint32_t lastOwner = 0;
    VT_Body *lastBody = nullptr;
    std::function<void()> onCall;

    void activate(VT_Body *body, uint32_t owner) override
    {
        ++calls;
        lastOwner = owner;
        lastBody = body;
        if (onCall)
            onCall();
    }
};

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = *VT_GetCallbacks();
        UseTestCallbacks();
        EngineCollisionCounts(&cdesc);
        EngineCounts(&wdesc);
        VT_MemRequestList list = {};
        VT_GetCollisionMemoryRequirements(&cdesc, &list);
        VT_GetWorldMemoryRequirements(&wdesc, &list);
        Phys_InitArena(&arena, &list);
        ASSERT_NE(nullptr, arena.block);
        ASSERT_EQ(0, VT_CreateCollision(&cdesc, &arena));
        ASSERT_EQ(0, VT_CreateWorld(&wdesc, &arena));
        VT_SetQueryObject(host.get());
        scratch.assign(kScratchBytes / sizeof(void *), nullptr);
    }

    void TearDown() override
    {
        VT_SetCollideCallback(nullptr);
        VT_ClearIslandBuffer();
        VT_EndCandidates();
        VT_DestroyWorld();
        VT_DestroyCollision();
        if (arena.block)
            VT_MemFree(arena.block);
        arena = VT_Arena{};
        VT_SetCallbacks(&saved);
    }

    static void Identity(VT_Transform t, float x = 0.0f, float y = 0.0f, float z = 0.0f) { SetIdentity(t, x, y, z); }

    VT_Body *MakeBody(float x, float y, float z, float mass = 1.0f)
    {
        VT_Body *body = VT_CreateBody();
        EXPECT_NE(nullptr, body);
        if (!body)
            return nullptr;
        VT_Transform t;
        Identity(t, x, y, z);
        float inertia[3] = {1.0f, 1.0f, 1.0f};
        float zero[3] = {};
        VT_InitBody(body, mass, inertia, t, zero, zero, 1);
        return body;
    }

    // A library body proxy of a box with half extent h on the body, placed
    // at its pose.
    VT_Proxy *BodyBox(VT_Body *body, float h, uint32_t groupBits = VT_GROUP_WORLD)
    {
        VT_Proxy *p = VT_CreateBodyProxy();
        EXPECT_NE(nullptr, p);
        if (!p)
            return nullptr;
        p->body = body;
        p->bodyTransform = p->worldTransform = body->transform;
        p->localTransform = nullptr;
        p->owner = nextOwner++;
        p->shape = Box(h, h, h);
        p->groupBits = groupBits;
        return p;
    }

    // A library compound of one box part per body offset (all on one body,
    // placed through the part's own world transform).
    VT_CompoundProxy *BodyCompound(VT_Body *body, const std::vector<std::array<float, 3>> &offsets, float h)
    {
        VT_CompoundProxy *c = VT_CreateCompoundBodyProxy();
        EXPECT_NE(nullptr, c);
        if (!c)
            return nullptr;
        c->parts = nullptr;
        c->partCount = 0;
        c->wheelSet = nullptr;
        c->wheelRays = nullptr;
        for (const auto &o : offsets)
        {
            parts.emplace_back();
            Part &part = parts.back();
            Identity(part.local, o[0], o[1], o[2]);
            Identity(part.world);
            part.proxy = VT_Proxy{};
            part.proxy.flags = 0x141;   // a part whose world transform follows its body
            part.proxy.body = body;
            part.proxy.bodyTransform = body->transform;
            part.proxy.localTransform = part.local;
            part.proxy.worldTransform = part.world;
            part.proxy.owner = nextOwner++;
            part.proxy.shape = Box(h, h, h);
            part.proxy.groupBits = VT_GROUP_WORLD;
            part.proxy.next = c->parts;
            c->parts = &part.proxy;
            ++c->partCount;
        }
        return c;
    }

    // The engine's scratch block, the candidates' and the island buffer's.
    void *Scratch() { return scratch.data(); }

    struct Part
    {
        VT_Transform local;
        VT_Transform world;
        VT_Proxy proxy;
    };

    static constexpr uint32_t kScratchBytes = 1924608;
    ShapePools pools;
    std::unique_ptr<TestHost> host{new TestHost};
    std::deque<Part> parts;
    uint32_t nextOwner = 0x1000;
    std::vector<void *> scratch;
    VT_Callbacks saved = {};
    VT_CollisionDesc cdesc = {};
    VT_WorldDesc wdesc = {};
    VT_Arena arena = {};
};
}   // namespace vttest
