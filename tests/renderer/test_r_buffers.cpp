// The renderer's vertex and index buffers on the recording fake device: the
// shared dynamic buffers' sizes, the append rule at the edge of a buffer,
// the particle cloud against the C runtime's generator, and the failures.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/test_console.h"

namespace
{
// Points the renderer's global device at a fake one, so the buffer code runs without real
// hardware. baseline is taken with the device already made, and tests compare against it to find
// buffers left over.
class BufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        faked3d::Install();
        R_RegisterDvars();
        Dvar_SetBool(r_loadForRenderer, true);
        r_dx.device = faked3d::NewDevice();
        baseline = faked3d::LiveObjects();
        // Drops whatever pointers and counts an earlier test left in the global.
        r_buffers = RBufferGlobals{};
    }

    void TearDown() override
    {
        // Some tests have already released these buffers, so both calls must accept null pointers.
        // The device goes after everything made from it.
        R_ShutdownDynamicBuffers();
        R_ReleaseParticleCloudBuffer();
        r_dx.device->Release();
        r_dx.device = nullptr;
        faked3d::Uninstall();
    }

    // The calls the fake saw whose text begins with prefix.
    static std::vector<std::string> CallsOf(const char *prefix)
    {
        std::vector<std::string> found;
        for (const std::string &call : faked3d::Calls())
            if (call.compare(0, strlen(prefix), prefix) == 0)
                found.push_back(call);
        return found;
    }

    int baseline = 0;
};

// A vertex buffer's state counts bytes, while the index buffer's state below counts indices.
void ExpectVertexBuffer(const DynamicBufferState &state, int bytes)
{
    EXPECT_EQ(0, state.used);
    EXPECT_EQ(bytes, state.total);
    // A failure here leaves this helper only; the calling test goes on with its next line.
    ASSERT_NE(nullptr, state.buffer);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(D3D_OK, ((IDirect3DVertexBuffer9 *)state.buffer)->GetDesc(&desc));
    EXPECT_EQ((UINT)bytes, desc.Size);
    EXPECT_EQ((DWORD)(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY), desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    EXPECT_EQ(0u, desc.FVF);
}

void ExpectIndexBuffer(const DynamicBufferState &state, int indices)
{
    EXPECT_EQ(0, state.used);
    EXPECT_EQ(indices, state.total);
    ASSERT_NE(nullptr, state.buffer);
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(D3D_OK, ((IDirect3DIndexBuffer9 *)state.buffer)->GetDesc(&desc));
    // A 16-bit index takes two bytes, so 1048576 of them need 2097152.
    EXPECT_EQ((UINT)indices * 2, desc.Size);
    EXPECT_EQ((DWORD)(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY), desc.Usage);
    EXPECT_EQ(D3DFMT_INDEX16, desc.Format);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
}

TEST_F(BufferTest, TheSharedDynamicBuffersHaveTheirSizesAndAreAllReleased)
{
    R_InitDynamicBuffers();
    ExpectVertexBuffer(r_buffers.dynamicVb, 1048576);
    ExpectVertexBuffer(r_buffers.skinnedCacheVb[0], 6291456);
    ExpectVertexBuffer(r_buffers.skinnedCacheVb[1], 6291456);
    ExpectIndexBuffer(r_buffers.dynamicIb, 1048576);
    ExpectIndexBuffer(r_buffers.frameIb[0], 1048576);
    ExpectIndexBuffer(r_buffers.frameIb[1], 1048576);
    EXPECT_EQ(&r_buffers.dynamicVb, r_buffers.currentVb);
    EXPECT_EQ(&r_buffers.dynamicIb, r_buffers.currentIb);
    EXPECT_EQ(&r_buffers.frameIb[0], r_buffers.currentFrameIb);
    EXPECT_EQ(0, r_buffers.frameIbIndex);
    EXPECT_EQ(baseline + 6, faked3d::LiveObjects());

    R_ShutdownDynamicBuffers();
    EXPECT_EQ(baseline, faked3d::LiveObjects());
    // The pointers must be null as well as released, because TearDown shuts the buffers down
    // again.
    for (const DynamicBufferState *state :
         {&r_buffers.dynamicVb, &r_buffers.skinnedCacheVb[0], &r_buffers.skinnedCacheVb[1], &r_buffers.dynamicIb,
          &r_buffers.frameIb[0], &r_buffers.frameIb[1]})
        EXPECT_EQ(nullptr, state->buffer);
}

TEST_F(BufferTest, WithoutLoadingForTheRendererTheStatesExistWithoutBuffers)
{
    Dvar_SetBool(r_loadForRenderer, false);
    // SetUp made a device, and its calls must not count against the empty log expected below.
    faked3d::ClearCalls();
    R_InitDynamicBuffers();
    // The totals are the same as with buffers loaded, so a non-zero total does not prove that a
    // buffer exists; only the pointer does.
    static const struct
    {
        const DynamicBufferState *state;
        int total;
    } cases[] = {
        {&r_buffers.dynamicVb, 1048576},         {&r_buffers.skinnedCacheVb[0], 6291456},
        {&r_buffers.skinnedCacheVb[1], 6291456}, {&r_buffers.dynamicIb, 1048576},
        {&r_buffers.frameIb[0], 1048576},        {&r_buffers.frameIb[1], 1048576},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(c.total, c.state->total);
        EXPECT_EQ(0, c.state->used);
        EXPECT_EQ(nullptr, c.state->buffer);
    }
    EXPECT_TRUE(faked3d::Calls().empty());
    EXPECT_EQ(baseline, faked3d::LiveObjects());
    R_ShutdownDynamicBuffers();
}

// ---------------------------------------------------------------------------
// The append rule

class AppendTest : public BufferTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it makes the device that the buffer is created on.
        BufferTest::SetUp();
        ASSERT_EQ(D3D_OK, r_dx.device->CreateIndexBuffer(kTotal * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                         D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr));
        // Nothing used out of 16 indices, around a buffer that this fixture owns and releases
        // itself.
        state = DynamicBufferState{0, kTotal, buffer, 0};
        // All values differ, so an index copied to or from the wrong place shows.
        for (int i = 0; i < kTotal + 1; ++i)
            indices[i] = (uint16_t)(100 + i);
    }

    void TearDown() override
    {
        buffer->Release();
        BufferTest::TearDown();
    }

    // What the buffer holds, read back through the fake.
    std::vector<uint16_t> Contents()
    {
        void *data = nullptr;
        EXPECT_EQ(D3D_OK, buffer->Lock(0, 0, &data, D3DLOCK_READONLY));
        std::vector<uint16_t> held((uint16_t *)data, (uint16_t *)data + kTotal);
        buffer->Unlock();
        return held;
    }

    static constexpr int kTotal = 16;
    IDirect3DIndexBuffer9 *buffer = nullptr;
    DynamicBufferState state{};
    uint16_t indices[kTotal + 1];
};

TEST_F(AppendTest, AWriteOfTheFreeRoomAppendsAndOneMoreStartsAgainWithADiscard)
{
    // A write that ends exactly at 16 still fits, as with 10 + 6, while 10 + 7 = 17 starts over at
    // 0 and leaves 7 used. Writes at 0 discard the old contents, wrapped or not; appends behind
    // older data promise with NOOVERWRITE to leave that data alone.
    static const struct
    {
        int used;
        int count;
        int first;
        int usedAfter;
        DWORD lockFlags;
    } cases[] = {
        {0, 4, 0, 4, D3DLOCK_DISCARD},          // an empty buffer is discarded
        {10, 6, 10, 16, D3DLOCK_NOOVERWRITE},   // exactly the free room: no wrap
        {10, 7, 0, 7, D3DLOCK_DISCARD},         // one more: wraps to 0
        {16, 1, 0, 1, D3DLOCK_DISCARD},         // a full buffer wraps
        {0, 16, 0, 16, D3DLOCK_DISCARD},        // the whole buffer at once
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.used << " + " << c.count);
        state.used = c.used;
        faked3d::ClearCalls();
        EXPECT_EQ(c.first, R_AppendToIndexBuffer(&state, indices, c.count));
        EXPECT_EQ(c.usedAfter, state.used);
        std::vector<std::string> locks = CallsOf("Lock ");
        ASSERT_EQ(1u, locks.size());
        // Lock works in bytes and the state in indices, so both numbers double: 10 + 6 must log an
        // offset of 20 and a size of 12.
        EXPECT_EQ(std::string(va("Lock %i %i flags=0x%lx", c.first * 2, c.count * 2, (unsigned long)c.lockFlags)),
                  locks[0]);
        // Contents makes a Lock of its own, so it has to come after the log has been read.
        std::vector<uint16_t> held = Contents();
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(indices[i], held[c.first + i]) << i;
    }
}

TEST_F(AppendTest, WhileTheDeviceIsLostNothingIsWrittenAndTheUsedCountStays)
{
    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICELOST;
    state.used = 5;
    faked3d::ClearCalls();
    // This is the same 5 that a real append would return, so the return value does not tell a
    // caller that nothing was written.
    EXPECT_EQ(5, R_AppendToIndexBuffer(&state, indices, 4));
    EXPECT_EQ(5, state.used);
    EXPECT_TRUE(CallsOf("Lock ").empty());
    faked3d::GetScript().cooperativeLevel = D3D_OK;
    // The same call now appends at 5 and ends at 5 + 4 = 9, so the lost spell left no gap.
    EXPECT_EQ(5, R_AppendToIndexBuffer(&state, indices, 4));
    EXPECT_EQ(9, state.used);
}

// ---------------------------------------------------------------------------
// Particle cloud

// The C runtime's generator: multiplier 214013, increment 2531011, bits 16
// to 30 of the state.
struct ReferenceRand
{
    uint32_t state;
    int Next()
    {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 0x7FFF);
    }
};

TEST_F(BufferTest, TheParticleCloudHasOneRandomCentrePerCellAndTwoTrianglesPerParticle)
{
    // ReferenceRand below starts from the same seed. Another call to rand before the buffer is
    // filled would shift every particle.
    srand(7211);
    R_CreateParticleCloudBuffer();
    ASSERT_NE(nullptr, r_buffers.particleCloudVb);
    ASSERT_NE(nullptr, r_buffers.particleCloudIb);
    EXPECT_EQ(baseline + 2, faked3d::LiveObjects());
    D3DVERTEXBUFFER_DESC vbDesc{};
    ASSERT_EQ(D3D_OK, r_buffers.particleCloudVb->GetDesc(&vbDesc));
    // 8 * 8 * 16 = 1024 particles with 4 vertices of 5 floats each: 1024 * 4 * 20 = 81920.
    EXPECT_EQ(81920u, vbDesc.Size);
    EXPECT_EQ((DWORD)D3DUSAGE_WRITEONLY, vbDesc.Usage);
    D3DINDEXBUFFER_DESC ibDesc{};
    ASSERT_EQ(D3D_OK, r_buffers.particleCloudIb->GetDesc(&ibDesc));
    // Six 16-bit indices for each particle: 1024 * 6 * 2 = 12288.
    EXPECT_EQ(12288u, ibDesc.Size);
    EXPECT_EQ(D3DFMT_INDEX16, ibDesc.Format);

    void *vbData = nullptr;
    void *ibData = nullptr;
    ASSERT_EQ(D3D_OK, r_buffers.particleCloudVb->Lock(0, 0, &vbData, D3DLOCK_READONLY));
    ASSERT_EQ(D3D_OK, r_buffers.particleCloudIb->Lock(0, 0, &ibData, D3DLOCK_READONLY));
    const uint16_t *index = (const uint16_t *)ibData;
    // The first two quads are written out, so the order of the corners is also checked without the
    // formula below.
    static const uint16_t first[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(first[i], index[i]) << i;
    static const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    // i / 6 * 4 is the quad's first vertex. Index 7 belongs to quad 1, so it must be 4 + quad[1] =
    // 5.
    for (int i = 0; i < 6144; ++i)
        ASSERT_EQ(i / 6 * 4 + quad[i % 6], index[i]) << i;

    const float *vertex = (const float *)vbData;
    static const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    ReferenceRand rng{7211};
    int p = 0;
    // The nesting must match the order in which the buffer is filled, since each particle takes
    // the next three random numbers, for x, y and then z.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 16; ++k, ++p)
            {
                SCOPED_TRACE(p);
                // Scales 0..32767 to 0..1. volatile makes each product round to a float before it
                // enters the sums, so extra register precision cannot carry over, and separate
                // statements fix the order of the three Next calls.
                volatile float rx = (float)rng.Next() * 3.0518509e-05f;
                volatile float ry = (float)rng.Next() * 3.0518509e-05f;
                volatile float rz = (float)rng.Next() * 3.0518509e-05f;
                // Eight cells of 0.25 along x and y and sixteen of 0.125 along z span -1 to 1.
                // With i = 7 and rx = 1, x is 8 * 0.25 - 1 = 1.
                float centre[3] = {(rx + (float)i) * 0.25f - 1.0f, (ry + (float)j) * 0.25f - 1.0f,
                                   (rz + (float)k) * 0.125f - 1.0f};
                for (int c = 0; c < 4; ++c)
                {
                    // Corner 2 of particle 1 starts at float (4 + 2) * 5 = 30. All four corners
                    // repeat the centre and differ only in their last two floats.
                    const float *v = vertex + (p * 4 + c) * 5;
                    ASSERT_FLOAT_EQ(centre[0], v[0]);
                    ASSERT_FLOAT_EQ(centre[1], v[1]);
                    ASSERT_FLOAT_EQ(centre[2], v[2]);
                    ASSERT_EQ(corners[c][0], v[3]);
                    ASSERT_EQ(corners[c][1], v[4]);
                }
                // Inside its own cell of the cube.
                ASSERT_GE(centre[0], i * 0.25f - 1.0f);
                ASSERT_LE(centre[0], (i + 1) * 0.25f - 1.0f);
                ASSERT_GE(centre[2], k * 0.125f - 1.0f);
                ASSERT_LE(centre[2], (k + 1) * 0.125f - 1.0f);
            }
    r_buffers.particleCloudVb->Unlock();
    r_buffers.particleCloudIb->Unlock();

    R_ReleaseParticleCloudBuffer();
    EXPECT_EQ(nullptr, r_buffers.particleCloudVb);
    EXPECT_EQ(nullptr, r_buffers.particleCloudIb);
    EXPECT_EQ(baseline, faked3d::LiveObjects());
}

// ---------------------------------------------------------------------------
// Static buffers and their failures

TEST_F(BufferTest, ALockedVertexBufferIsWholeWritableAndUnlocksOnce)
{
    IDirect3DVertexBuffer9 *buffer = nullptr;
    uint8_t *data = (uint8_t *)R_CreateLockedVertexBuffer(300, &buffer);
    ASSERT_NE(nullptr, data);
    ASSERT_NE(nullptr, buffer);
    // Fills the whole size asked for; byte 299, read back below, is the last one.
    memset(data, 0x5A, 300);
    R_UnlockVertexBuffer(buffer);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(D3D_OK, buffer->GetDesc(&desc));
    EXPECT_EQ(300u, desc.Size);
    EXPECT_EQ((DWORD)D3DUSAGE_WRITEONLY, desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    void *back = nullptr;
    ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &back, D3DLOCK_READONLY));
    EXPECT_EQ(0x5A, ((uint8_t *)back)[299]);
    buffer->Unlock();
    // The caller holds the only reference, so one release must free the buffer.
    EXPECT_EQ(0u, buffer->Release());
}

TEST_F(BufferTest, AnIndexBufferThatCannotBeMadeOrLockedGivesNullAndLeavesNothing)
{
    // When Lock fails the buffer already exists, so it has to be released again for the live count
    // to return to the baseline.
    static const char *const failing[] = {"CreateIndexBuffer", "Lock"};
    for (const char *method : failing)
    {
        SCOPED_TRACE(method);
        faked3d::FailNext(method, E_OUTOFMEMORY, 1);
        // A made-up non-null value, so the null checked below must have been written by the
        // function.
        IDirect3DIndexBuffer9 *buffer = (IDirect3DIndexBuffer9 *)1;
        EXPECT_EQ(nullptr, R_CreateLockedIndexBuffer(64, &buffer));
        EXPECT_EQ(nullptr, buffer);
        EXPECT_EQ(baseline, faked3d::LiveObjects());
    }
}

// googletest runs suites whose names end in DeathTest before the others.
class BufferDeathTest : public BufferTest
{
};

TEST_F(BufferDeathTest, AVertexBufferThatCannotBeMadeOrLockedEndsTheProgramWithItsMessage)
{
    static const struct
    {
        const char *method;
        bool dynamic;
        const char *message;
    } cases[] = {
        {"CreateVertexBuffer", false, "DirectX didn't create a 4096-byte vertex buffer: "},
        {"Lock", false, "DirectX didn't lock a vertex buffer: "},
        {"CreateVertexBuffer", true, "DirectX didn't create a 4096-byte dynamic vertex buffer: "},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.message);
        // The block runs in a child process, so the injected failure never reaches the parent's
        // fake. googletest matches the message against the child's stderr, hence the redirect of
        // stdout. If the create function returns, exit(0) ends the child with a status that the
        // predicate refuses.
        EXPECT_EXIT(
            {
                testconsole::SendStdoutToStderr();
                faked3d::FailNext(c.method, E_OUTOFMEMORY, 1);
                IDirect3DVertexBuffer9 *buffer = nullptr;
                if (c.dynamic)
                    R_CreateDynamicVertexBuffer(4096, &buffer);
                else
                    R_CreateLockedVertexBuffer(4096, &buffer);
                exit(0);
            },
            [](int status) { return status != 0; }, c.message);
    }
}
}   // namespace
