// The meshes the frame generates geometry into, made with the device's
// resources and released with them.
#include "tests/renderer/r_device_test.h"

#include <algorithm>

#include "renderer/device/r_dvars.h"
#include "renderer/r_backend_local.h"

namespace
{
using rdevicetest::DeviceTest;

// Describes a mesh nobody has written to yet: both limits set, both fill counts zero and nothing
// locked. The vertex limit is in bytes, so callers pass vertices times stride. Indices are
// expected even without a vertex buffer.
void ExpectMesh(const DynamicMesh &mesh, int vertexBytes, int indexLimit, int stride, bool withBuffer)
{
    EXPECT_EQ(0, mesh.indexCount);
    EXPECT_EQ(indexLimit, mesh.indexLimit);
    EXPECT_NE(nullptr, mesh.indices);
    EXPECT_EQ(0, mesh.vertexBytesUsed);
    EXPECT_EQ(vertexBytes, mesh.vertexBytesLimit);
    EXPECT_EQ(stride, mesh.vertexStride);
    EXPECT_EQ(nullptr, mesh.lockedVertices);
    EXPECT_EQ(withBuffer, mesh.vertexBuffer != nullptr);
}

class DynamicMeshTest : public DeviceTest
{
protected:
    void TearDown() override
    {
        // Undoes what the test without buffers changed, before the base class takes the device
        // down.
        Dvar_SetBool(r_loadForRenderer, true);
        DeviceTest::TearDown();
    }

    void ExpectAllMeshes(bool withBuffers)
    {
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            const BackEndFrameData *data = R_GetFrameData(i);
            // 16384 vertices of 32 bytes make 524288 bytes, the size the buffer creation calls
            // show below.
            ExpectMesh(data->dynamicMesh, 16384 * 32, 61440, 32, withBuffers);
            // 6144 vertices form 1536 quads of four; at six indices each that gives the limit of
            // 9216.
            ExpectMesh(data->fxMesh, 6144 * 44, 9216, 44, withBuffers);
        }
        for (const GfxQuadMeshData &quad : r_meshes.viewportQuads)
        {
            EXPECT_EQ(0.0f, quad.x);
            EXPECT_EQ(0.0f, quad.y);
            EXPECT_EQ((float)vidConfig.sceneWidth, quad.width);
            EXPECT_EQ((float)vidConfig.sceneHeight, quad.height);
            ExpectMesh(quad.mesh, 4 * 32, 6, 32, withBuffers);
        }
        // Position and size of each tile: four of 512 stacked in one column and two of 1024
        // stacked in another layout, both ending at 2048.
        const float tiles[6][4] = {{0, 0, 512, 512},    {0, 512, 512, 512}, {0, 1024, 512, 512},
                                   {0, 1536, 512, 512}, {0, 0, 1024, 1024}, {0, 1024, 1024, 1024}};
        for (int i = 0; i < 6; ++i)
        {
            const GfxQuadMeshData &quad = r_meshes.tileQuads[i];
            EXPECT_EQ(std::vector<float>(tiles[i], tiles[i] + 4),
                      std::vector<float>({quad.x, quad.y, quad.width, quad.height}));
            ExpectMesh(quad.mesh, 4 * 32, 6, 32, withBuffers);
        }
        // Must stop here on null, because the end of this function writes through the pointer. Two
        // halves of 1 MiB make 2097151 the last valid offset.
        ASSERT_NE(nullptr, r_meshes.scratch.base);
        EXPECT_EQ(0, r_meshes.scratch.used);
        EXPECT_EQ(1024 * 1024, r_meshes.scratch.halfSize);
        // Committed at once: every byte can be written.
        r_meshes.scratch.base[2 * 1024 * 1024 - 1] = 1;
    }
};

TEST_F(DynamicMeshTest, TheDeviceBringsEveryMeshWithItsDynamicBufferAndTakesThemAway)
{
    Start();
    ExpectAllMeshes(true);
    // Two frame meshes per buffer and the ten quads.
    faked3d::ClearCalls();
    // Start has already built the meshes among many other device calls. Rebuilding them after the
    // log was cleared leaves only their own calls to count.
    R_ShutdownDynamicMeshes();
    R_InitDynamicMeshes();
    std::vector<std::string> calls = faked3d::Calls();
    // Matches whole lines, so size, usage and pool must all agree.
    auto created = [&](const char *line) { return (int)std::count(calls.begin(), calls.end(), std::string(line)); };
    EXPECT_EQ(2, created("CreateVertexBuffer 524288 usage=0x208 fvf=0x0 pool=0"));
    EXPECT_EQ(2, created("CreateVertexBuffer 270336 usage=0x208 fvf=0x0 pool=0"));
    EXPECT_EQ(10, created("CreateVertexBuffer 128 usage=0x208 fvf=0x0 pool=0"));
    R_Shutdown(true);
    // One pointer is sampled from each group of meshes.
    EXPECT_EQ(nullptr, R_GetFrameData(0)->dynamicMesh.indices);
    EXPECT_EQ(nullptr, R_GetFrameData(1)->fxMesh.vertexBuffer);
    EXPECT_EQ(nullptr, r_meshes.tileQuads[5].mesh.indices);
    EXPECT_EQ(nullptr, r_meshes.scratch.base);
}

TEST_F(DynamicMeshTest, WithoutLoadingForTheRendererTheMeshesHaveNoVertexBuffers)
{
    // Has to come before Start, which creates the buffers.
    Dvar_SetBool(r_loadForRenderer, false);
    Start();
    ExpectAllMeshes(false);
}
} // namespace
