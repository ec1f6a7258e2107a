// The engine's collision shapes for the library's tests: the shape pools
// bound to an arena of the test's, a step arena for temporary shapes,
// proxies that carry shapes at their bodies' poses, and a distance-search
// result made by hand.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "physics/physics.h"

namespace phystest
{
// An arena over a buffer of the test's, with room for bytes.
struct TestArena
{
    explicit TestArena(size_t bytes) : storage(bytes + 16)
    {
        char *start = (char *)(((uintptr_t)storage.data() + 15) & ~(uintptr_t)15);
        arena.block = start;
        arena.totalSize = (uint32_t)bytes;
        arena.largestAlignment = 16;
        arena.region.start = start;
        arena.region.end = start + bytes;
        arena.region.current = start;
    }
    size_t Used() const { return (size_t)(arena.region.current - arena.region.start); }
    std::vector<char> storage;
    VT_Arena arena = {};
};

const PhysPoolIndex kGeomPools[] = {PHYS_POOL_GEOM_BOX,     PHYS_POOL_GEOM_BRUSH,    PHYS_POOL_GEOM_PARTITION,
                                    PHYS_POOL_GEOM_CAPSULE, PHYS_POOL_GEOM_CYLINDER, PHYS_POOL_GEOM_LIST};

// Empty shape pools over a physics arena of their own and a step arena, for
// as long as the object lives.
struct ShapePools
{
    explicit ShapePools(size_t bytes = 1 << 18, size_t stepBytes = 1 << 16) : stepArena(stepBytes) { Bind(bytes); }
    ~ShapePools()
    {
        Phys_SetStepArena(nullptr);
        Phys_InitObjectPools();
    }
    ShapePools(const ShapePools &) = delete;
    ShapePools &operator=(const ShapePools &) = delete;

    // Empties the pools again, over a fresh arena of the given size.
    void Bind(size_t bytes)
    {
        Phys_InitObjectPools();
        physArena.reset(new TestArena(bytes));
        for (PhysPoolIndex pool : kGeomPools)
            phys_pools[pool].arena = &physArena->arena;
        Phys_SetStepArena(&stepArena.arena);
    }

    std::unique_ptr<TestArena> physArena;
    TestArena stepArena;
};

// Pooled shapes in a few words.
inline phys_gjk_geom *Box(float hx, float hy, float hz, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f)
{
    const float half[3] = {hx, hy, hz}, centre[3] = {cx, cy, cz};
    return Phys_CreateBoxGeom(half, centre, 0, 0, 0);
}

// A brush over the caller's vertices, which must outlive it.
inline phys_gjk_geom *Hull(const std::vector<Vec3> &vertices)
{
    return Phys_CreateBrushGeom(vertices.data(), (int)vertices.size(), 0, 0, 0);
}
phys_gjk_geom *Hull(std::vector<Vec3> &&vertices) = delete;

inline void SetIdentity(VT_Transform t, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i][j] = i == j && i < 3 ? 1.0f : 0.0f;
    t[3][0] = x;
    t[3][1] = y;
    t[3][2] = z;
}

// A proxy of a shape placed at its body's pose (no local transform).
struct TestProxy
{
    VT_Proxy proxy = {};

    TestProxy() = default;
    TestProxy(VT_Body *body, phys_gjk_geom *shape) { Set(body, shape); }
    void Set(VT_Body *body, phys_gjk_geom *shape)
    {
        proxy.flags = 1;
        proxy.body = body;
        proxy.bodyTransform = body->transform;
        proxy.worldTransform = body->transform;
        proxy.shape = shape;
    }
};

// The distance search's result for two shapes whose frames differ by a
// translation: witnesses, the normal from B to A and B's pose in A's frame.
inline VT_GjkContact Contact(const float *witnessA, const float *witnessB, const float *normal,
                             const float *translationB = nullptr)
{
    VT_GjkContact g = {};
    for (int k = 0; k < 3; ++k)
    {
        g.witnessA[k] = witnessA[k];
        g.witnessB[k] = witnessB[k];
        g.normal[k] = normal[k];
    }
    SetIdentity(g.relativePose);
    if (translationB)
    {
        for (int k = 0; k < 3; ++k)
            g.relativePose[3][k] = translationB[k];
    }
    return g;
}
}   // namespace phystest
