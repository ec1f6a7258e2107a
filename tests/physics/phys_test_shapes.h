// The engine's collision shapes for the physics tests: the shape pools bound
// to an arena of the test's, and a step arena for temporary shapes.
#pragma once

#include <stdint.h>
#include <string.h>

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
// as long as the object lives; the engine's pools come back after it.
struct ShapePools
{
    explicit ShapePools(size_t bytes = 1 << 18, size_t stepBytes = 1 << 16) : stepArena(stepBytes)
    {
        memcpy(saved, phys_pools, sizeof(saved));
        Bind(bytes);
    }
    ~ShapePools()
    {
        Phys_SetStepArena(nullptr);
        memcpy(phys_pools, saved, sizeof(saved));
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
    PhysPool saved[PHYS_POOL_COUNT];
};
}   // namespace phystest
