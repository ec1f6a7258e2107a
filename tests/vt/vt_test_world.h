// A rigid-body world for the library's tests: the engine's counts, an arena
// summed by the host's rule from the world's requests, callbacks that keep
// the library's messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/vt/vt_local.h"
#include "tests/vt/vt_test_limits.h"
#include "tests/vt/vt_test_shapes.h"

namespace vttest
{
// One list for the whole process, built on first use; UseTestCallbacks empties it, so each test
// starts with none.
inline std::vector<std::string> &Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

inline int KeepMessage(const char *text)
{
    Messages().push_back(text);
    return 1;
}

inline void EngineCounts(VT_WorldDesc *desc)
{
    VT_CollisionDesc collision;
    EngineLimits(desc, &collision);
}

// Library callbacks of the tests: the runtime's allocator, messages kept.
inline void UseTestCallbacks()
{
    VT_Callbacks callbacks = {};
    callbacks.messageSink = KeepMessage;
    VT_SetCallbacks(&callbacks);
    Messages().clear();
}

class WorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Copied before UseTestCallbacks replaces them, so that TearDown can put them back.
        saved = *VT_GetCallbacks();
        UseTestCallbacks();
        EngineCounts(&desc);
        MakeWorld(desc);
    }

    // A test may call this again with other counts: the old world and its arena go first. A failed
    // ASSERT leaves only this function, so a test that calls it from its body runs on.
    void MakeWorld(const VT_WorldDesc &d)
    {
        VT_DestroyWorld();
        FreeArena();
        VT_MemRequestList list = {};
        VT_GetWorldMemoryRequirements(&d, &list);
        requests = list;
        arena = VT_Arena{};
        Phys_InitArena(&arena, &list);
        ASSERT_NE(nullptr, arena.block);
        ASSERT_EQ(0, VT_CreateWorld(&d, &arena));
    }

    void FreeArena()
    {
        if (arena.block)
            VT_MemFree(arena.block);
        // Clears the block pointer, so that a second call frees nothing.
        arena = VT_Arena{};
    }

    void TearDown() override
    {
        // The callbacks go back last, so that the arena is freed under the same ones it was
        // allocated with.
        VT_DestroyWorld();
        FreeArena();
        VT_SetCallbacks(&saved);
    }

    static void Identity(VT_Transform t, float x = 0.0f, float y = 0.0f, float z = 0.0f) { SetIdentity(t, x, y, z); }

    VT_Body *MakeBody(float mass = 1.0f, float x = 0.0f, float y = 0.0f, float z = 0.0f)
    {
        VT_Body *body = VT_CreateBody();
        if (!body)
            return nullptr;
        VT_Transform t;
        Identity(t, x, y, z);
        // Unit inertia whatever the mass; a test that needs the shape's calls
        // SetBodyInertiaFromShape afterwards.
        float inertia[3] = {1.0f, 1.0f, 1.0f};
        float zero[3] = {};
        VT_InitBody(body, mass, inertia, t, zero, zero, 1);
        return body;
    }

    // The engine's island buffer (1,924,608 bytes) handed to the world.
    void UseEngineIslandBuffer()
    {
        // Pointer elements keep the buffer pointer-aligned; with 8-byte pointers 1924608 / 8 =
        // 240576 elements, with no remainder. As a member it outlives the world that TearDown
        // destroys.
        islandBuffer.resize(kEngineIslandBytes / sizeof(void *));
        VT_SetIslandBuffer(islandBuffer.data(), kEngineIslandBytes);
    }

    static constexpr int kEngineIslandBytes = 1924608;
    std::vector<void *> islandBuffer;
    VT_Callbacks saved = {};
    VT_WorldDesc desc = {};
    VT_MemRequestList requests = {};
    VT_Arena arena = {};
};
} // namespace vttest
