// Static-model tessellation on the recording device: draw streams of the
// four static-model surface types built in the frame's records, the pages of
// the static-model cache, the cross-fade of instances and the streams that
// must end before they name something that does not exist.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "renderer/backend/rb_smodel_local.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/material/r_material_build_local.h"
#include "tests/renderer/rb_draw_test.h"

namespace
{
// Writes a draw stream into the frame's stream buffer, 4-byte records.
struct StreamWriter
{
    GfxFrameDrawData *draw;
    // Byte offset from the start of the whole stream buffer, not of the stream, so after the last
    // record it marks where the stream ends. The caller picks a start that leaves room for its
    // records before the buffer's end.
    size_t at;
    // Lets the mutation test tell which bytes belong to a pointer and leave those unchanged.
    std::vector<size_t> pointers = {};   // offsets of the pointer words written

    StreamWriter &U32(uint32_t value)
    {
        // Copied as bytes because the offset need not be a multiple of 4; one test starts a stream
        // at 66.
        memcpy(draw->streams + at, &value, 4);
        at += 4;
        return *this;
    }
    StreamWriter &Ptr(const void *pointer)
    {
        pointers.push_back(at);
        // A pointer takes one 32-bit word of the stream, so the address survives the round trip
        // only where addresses fit in 32 bits.
        return U32((uint32_t)(uintptr_t)pointer);
    }
    // 16-bit values padded to 4 bytes.
    StreamWriter &U16s(const std::vector<uint16_t> &values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            memcpy(draw->streams + at + 2 * i, &values[i], 2);
        // Rounds the byte length up to a multiple of 4: three values take 6 bytes, (6 + 3) & ~3 =
        // 8, while two values stay at 4. Padding bytes are skipped, not written, so they keep what
        // the buffer held before.
        at += (values.size() * 2 + 3) & ~(size_t)3;
        return *this;
    }
};

// Filters the device's call log down to the argument text of its indexed draws, in call order. The
// log runs since the last ClearCalls, so a test clears it before the tessellation it wants to look
// at.
std::vector<std::string> Draws()
{
    std::vector<std::string> draws;
    for (const std::string &call : faked3d::Calls())
    {
        // Searching backwards from position 0 can only match at the start of the line, which makes
        // this a prefix test.
        if (call.rfind("DrawIndexedPrimitive ", 0) == 0)
            draws.push_back(call.substr(strlen("DrawIndexedPrimitive ")));
    }
    return draws;
}

// A triangle-list draw as the recording device spells it.
std::string DrawOf(int vertexCount, int baseIndex, int triCount)
{
    // The order is that of DrawIndexedPrimitive: primitive type, base vertex, lowest vertex,
    // vertex count, start index, triangle count. Both vertex offsets are 0 because a surface's
    // place is chosen by the stream binding instead.
    return "4 0 0 " + std::to_string(vertexCount) + " " + std::to_string(baseIndex) + " " + std::to_string(triCount);
}

// Valid instance indices are 0 to 3. The refusal tests use 4 as the first index past the world and
// 5 as a group count above it.
constexpr int k_instCount = 4;
// Three different nonzero values, so a matrix that forgets the eye or mixes up the axes gives a
// wrong translation.
constexpr float k_eye[3] = {100.0f, 200.0f, 300.0f};

// Fixture with one model of two levels of detail, four placed instances and a filled static-model
// cache. A test writes stream 0 through Stream(), runs it with Tess() and then reads the call log,
// the source's constants and the world matrix.
class TessStaticModelTest : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        vertexDecl.decls[1] = decl;
        vertexDecl.decls[15] = decl;
        draw.reset(new GfxFrameDrawData());
        frame.reset(new BackEndFrameData());
        frame->draw = draw.get();
        source->data = frame.get();
        source->cameraView = true;
        for (int i = 0; i < 3; ++i)
            source->eyeOffset[i] = k_eye[i];
        source->eyeOffset[3] = 1.0f;

        IDirect3DDevice9 *device = r_dx.device;
        for (int s = 0; s < 2; ++s)
        {
            // The two surfaces differ in every count so that a draw shows which one it came from:
            // surface 0 has 4 vertices and 2 triangles, surface 1 has 8 vertices, 6 triangles and
            // a first triangle of 1.
            XSurface &surf = surfs[s];
            surf.vertCount = (uint16_t)(4 + 4 * s);
            surf.triCount = (uint16_t)(2 + 4 * s);
            surf.baseTriIndex = (uint16_t)s;
            indexData[s].assign((size_t)surf.triCount * 3, 0);
            // The modulo keeps each index below the surface's vertex count; surface 0 gets 0, 1,
            // 2, 3, 0, 1.
            for (size_t i = 0; i < indexData[s].size(); ++i)
                indexData[s][i] = (uint16_t)(i % surf.vertCount);
            // 32 bytes a vertex, the stride the tests expect in the SetStreamSource calls.
            vertexData[s].assign((size_t)surf.vertCount * 32, 0);
            surf.triIndices = indexData[s].data();
            surf.verts = vertexData[s].data();
            // A failed assertion here skips the test body but not TearDown, which is why the
            // release loop there checks for null.
            ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(surf.vertCount * 32, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                                         &vbs[s], nullptr));
            ASSERT_EQ(D3D_OK, device->CreateIndexBuffer(surf.triCount * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                        D3DPOOL_DEFAULT, &ibs[s], nullptr));
            surf.vertexBuffer = vbs[s];
            surf.indexBuffer = ibs[s];
        }
        ASSERT_EQ(D3D_OK, device->CreateIndexBuffer(4096, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &smcIb,
                                                    nullptr));
        draw->smcIndexBuffer = smcIb;

        model.name = "tree";
        model.surfs = surfs;
        model.numsurfs = 2;
        model.numLods = 2;
        // Each level owns exactly one surface, surface 0 for level 0 and surface 1 for level 1.
        // Within a level the surface number 0 is therefore the only valid one, which the refusal
        // cases rely on.
        model.lodInfo[0].numsurfs = 1;
        model.lodInfo[0].surfIndex = 0;
        model.lodInfo[1].numsurfs = 1;
        model.lodInfo[1].surfIndex = 1;
        model.flags = R_XMODEL_FLAG_LOD_CROSS_FADE;
        for (int i = 0; i < k_instCount; ++i)
        {
            GfxStaticModelDrawInst &inst = insts[i];
            // The array member has no initializer, so this gives the fields not set below, such as
            // the view slots, a defined value.
            inst = GfxStaticModelDrawInst{};
            inst.model = &model;
            inst.scale = 2.0f + (float)i;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    inst.axis[r][c] = r == c ? 1.0f : 0.0f;
            // Instance 3, whose matrix a test checks in full, gets scale 5, origin (40, -5, 1) and
            // lighting handle 4.
            inst.origin[0] = 10.0f * (float)(i + 1);
            inst.origin[1] = -5.0f;
            inst.origin[2] = 1.0f;
            inst.lightingHandle = (uint16_t)(i + 1);
        }
        world.smodelInsts = insts;
        world.smodelCount = k_instCount;
        world.invModelLightingHeight = 1.0f / 64.0f;
        R_SetCurrentWorldForTest(&world);

        // Streams number the entries from 1, so entry n is cacheEntries[n - 1]. With 8,200 of them
        // the second page is fully populated, and the numbers 9000 and 60000 used by the refusal
        // cases lie past the end.
        cacheEntries.assign(8200, GfxStaticModelCacheEntry{});
        // The index base cycles through 0, 24, 48 and 72. Surface 1 needs 18 indices from its
        // first triangle, that is from index 3, and so ends at 72 + 21 = 93 at most, inside the
        // 256 indices allotted below.
        for (size_t e = 0; e < cacheEntries.size(); ++e)
            cacheEntries[e] = GfxStaticModelCacheEntry{(uint32_t)(e % 4) * 24, (uint16_t)(e % k_instCount), 0};
        cacheIndices.assign(256, 0);
        // The cache holds raw pointers into the two vectors. Tests may change elements in place,
        // but resizing either vector would leave these pointers dangling.
        cache = GfxStaticModelCache{cacheEntries.data(), (int)cacheEntries.size(), cacheIndices.data(),
                                    (int)cacheIndices.size()};
        R_SetStaticModelCacheForTest(&cache);

        // The material, technique and type have to be in place before the pass is set up from
        // them.
        state->material = &mtl.material;
        state->technique = &mtl.tech.technique;
        state->techType = TECHNIQUE_UNLIT;
        R_SetupPass(source, state, 0);
        Dvar_SetBool(r_gfxopt_dynamic_foliage, false);
        // Drops the calls that creating the buffers and setting up the pass have logged.
        faked3d::ClearCalls();
    }

    void TearDown() override
    {
        // The world, cache and frame belong to this fixture, so the renderer's pointers to them
        // are cleared before they are destroyed.
        R_SetCurrentWorldForTest(nullptr);
        R_SetStaticModelCacheForTest(nullptr);
        source->data = nullptr;
        source->placement = nullptr;
        // The setting is global and would otherwise carry over into the next test.
        Dvar_Reset(r_gfxopt_dynamic_foliage, DVAR_SOURCE_INTERNAL);
        // Unbinding comes before the releases below, so that the primitive state does not go on
        // naming buffers that are gone.
        R_SetStreamSource(&state->prim, nullptr, 0, 0);
        R_SetIndices(&state->prim, nullptr);
        for (IUnknown *object : std::vector<IUnknown *>{vbs[0], vbs[1], ibs[0], ibs[1], smcIb})
        {
            if (object)
                object->Release();
        }
        DrawTest::TearDown();
    }

    // A new stream at a byte offset of the stream buffer; returns its writer.
    StreamWriter Stream(size_t offset = 64)
    {
        // Always redefines stream 0, so a second call replaces the first stream. Bytes behind the
        // new records stay as they were, which is why a well-formed stream is written with its
        // closing zero.
        draw->streamOffsets[0] = (uint32_t)offset;
        draw->streamCount = 1;
        return StreamWriter{draw.get(), offset};
    }

    // Tessellates one surface of the type naming stream 0.
    int Tess(int type, bool lit = false)
    {
        // The last argument is the stream number. The key and the list info are members, not
        // locals, because the info points at the key and a test passes the info on again after
        // this call has returned.
        key = R_MakeDrawSurf(type, 0, 0, 0, 0, 0, 0, 0);
        info = GfxDrawSurfListInfo{};
        info.drawSurfs = &key;
        info.drawSurfCount = 1;
        // The pass set up in SetUp stays the unlit one; lit only changes the base technique the
        // tessellator sees, which decides about the lighting constants.
        info.baseTechType = lit ? TECHNIQUE_LIT : TECHNIQUE_UNLIT;
        info.cameraView = 1;
        const GfxTessContext context = {source, state, 0, &info};
        switch (type)
        {
        case R_SURFTYPE_SMODEL_RIGID:
            return R_TessStaticModelRigidDrawSurfList(&context);
        case R_SURFTYPE_SMODEL_CACHED:
            return RB_TessStaticModelCached(&context);
        case R_SURFTYPE_SMODEL_CACHED_BATCHED:
            return RB_TessStaticModelCachedBatched(&context);
        default:
            return R_TessStaticModelSkinnedDrawSurfList(&context);
        }
    }

    const float *Const(int index) const { return source->input.consts[index]; }
    // Rows 0 to 2 hold the scaled axes and row 3 the translation, relative to the eye.
    const GfxMatrix &World() const { return source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)]; }

    std::unique_ptr<GfxFrameDrawData> draw;
    std::unique_ptr<BackEndFrameData> frame;
    XSurface surfs[2] = {};
    std::vector<uint16_t> indexData[2];
    std::vector<uint8_t> vertexData[2];
    IDirect3DVertexBuffer9 *vbs[2] = {};
    IDirect3DIndexBuffer9 *ibs[2] = {};
    IDirect3DIndexBuffer9 *smcIb = nullptr;
    XModel model = {};
    GfxStaticModelDrawInst insts[k_instCount];
    GfxWorld world = {};
    std::vector<GfxStaticModelCacheEntry> cacheEntries;
    std::vector<uint16_t> cacheIndices;
    GfxStaticModelCache cache = {};
    GfxDrawSurf key = 0;
    GfxDrawSurfListInfo info = {};
};

TEST_F(TessStaticModelTest, AStreamWhoseFirstRecordEndsItCountsOneSurfaceAndDrawsNothing)
{
    // Relies on the four static-model types having consecutive values from rigid to skinned.
    for (int type = R_SURFTYPE_SMODEL_RIGID; type <= R_SURFTYPE_SMODEL_SKINNED; ++type)
    {
        for (bool lit : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << (lit ? " lit" : ""));
            Stream().U32(0).U32(0).U32(0);
            faked3d::ClearCalls();
            // The result counts the draw surfaces taken from the list, not the draws made, so an
            // empty stream still gives 1.
            EXPECT_EQ(1, Tess(type, lit));
            EXPECT_TRUE(Draws().empty());
        }
    }
}

TEST_F(TessStaticModelTest, CacheEntriesLieInPagesOf4096AndEachPageIsDrawnWhole)
{
    // Entries count from 1, so the offset is (n - 1) / 4096 pages of 65,536 vertices at 32 bytes,
    // 2,097,152 bytes each. Entry 4,096 gives 4095 / 4096 = 0 and entry 4,097 gives 1.
    EXPECT_EQ(0u, R_StaticModelCachePageOffset(1));
    EXPECT_EQ(0u, R_StaticModelCachePageOffset(4096));
    EXPECT_EQ(2097152u, R_StaticModelCachePageOffset(4097));
    EXPECT_EQ(2097152u, R_StaticModelCachePageOffset(8192));
    EXPECT_EQ(4194304u, R_StaticModelCachePageOffset(8193));

    // Entries 4,096 (level 0, 2 triangles, 3 times) and 4,097 (level 1,
    // 6 triangles once): each binds its own page and draws the whole page.
    Stream().U32(4096u << 16 | 0 << 8 | 0).U32(3).U32(30).U32(4097u << 16 | 1 << 8 | 0).U32(1).U32(90).U32(0);
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_CACHED));
    const std::vector<std::string> expected = {DrawOf(65536, 30, 6), DrawOf(65536, 90, 6)};
    EXPECT_EQ(expected, Draws());
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 0 32"));
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 2097152 32"));
    // Both records read the one index buffer of the cache, so changing the page does not bind it
    // again.
    EXPECT_EQ(1, faked3d::CountCalls("SetIndices"));
    // The cached forms draw placed vertices: the identity placement.
    EXPECT_EQ(0.0f, World().m[3][0] + k_eye[0]);
    EXPECT_EQ(1.0f, World().m[0][0]);
}

TEST_F(TessStaticModelTest, ACachedGroupCopiesEachEntrysTrianglesAndDrawsThemWithOneCall)
{
    // Surface 1: 6 triangles from its first triangle (1); entries 4,097 and 4,098.
    for (int i = 0; i < 256; ++i)
        cacheIndices[i] = (uint16_t)i;
    Stream().U32(2).Ptr(&surfs[1]).U32(0).U16s({4097, 4098}).U32(0);
    // With no current index buffer the dynamic one is used, so its fill position alone decides
    // where the group lands.
    r_buffers.currentIb = nullptr;
    r_buffers.dynamicIb.used = 300;
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_CACHED_BATCHED, true));
    // Two entries of 6 triangles make 12 triangles or 36 indices, written from 300 on, which
    // leaves the used count at 336. Both entries lie in the second page, so one stream binding
    // serves the whole draw.
    const std::vector<std::string> expected = {DrawOf(65536, 300, 12)};
    EXPECT_EQ(expected, Draws());
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 2097152 32"));
    EXPECT_EQ(336, r_buffers.dynamicIb.used);
    // One draw covers several instances here, so the lighting constant cannot differ between them
    // as it does for rigid models.
    const float coords[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    EXPECT_EQ(0, memcmp(coords, Const(CONST_SRC_CODE_BASE_LIGHTING_COORDS), sizeof(coords)));

    // A group that does not fit behind the used part starts the buffer again.
    faked3d::ClearCalls();
    // Only 10 indices are left and the group needs 36.
    r_buffers.dynamicIb.used = r_buffers.dynamicIb.total - 10;
    Stream().U32(2).Ptr(&surfs[1]).U32(0).U16s({4097, 4098}).U32(0);
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_CACHED_BATCHED));
    EXPECT_EQ(std::vector<std::string>{DrawOf(65536, 0, 12)}, Draws());
}

TEST_F(TessStaticModelTest, RigidGroupsBindTheirBuffersOnceAndSetEachInstancesMatrix)
{
    Stream().U32(2).Ptr(&surfs[0]).U16s({0, 2}).U32(1).Ptr(&surfs[1]).U16s({3}).U32(0);
    // Read before the run so that the difference shows one matrix write for each of the three
    // instances and no other.
    const uint16_t before = source->matrixVersions[R_MATRIX_WORLD];
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_RIGID, true));
    const std::vector<std::string> expected = {DrawOf(4, 0, 2), DrawOf(4, 0, 2), DrawOf(8, 0, 6)};
    EXPECT_EQ(expected, Draws());
    EXPECT_EQ(2, faked3d::CountCalls("SetIndices"));
    EXPECT_EQ(2, faked3d::CountCalls("SetStreamSource 0 0 32"));
    EXPECT_EQ(3, source->matrixVersions[R_MATRIX_WORLD] - before);
    // The matrix is written without a placement, and none may be left recorded, or a later batch
    // could take the last instance's matrix for that placement's.
    EXPECT_EQ(nullptr, source->placement);

    // The last instance's matrix: its axes times its scale, relative to the eye.
    const GfxStaticModelDrawInst &last = insts[3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(c < 3 ? last.axis[r][c] * last.scale : 0.0f, World().m[r][c]) << r << c;
    EXPECT_EQ(last.origin[0] - k_eye[0], World().m[3][0]);
    EXPECT_EQ(last.origin[1] - k_eye[1], World().m[3][1]);
    EXPECT_EQ(last.origin[2] - k_eye[2], World().m[3][2]);
    EXPECT_EQ(1.0f, World().m[3][3]);
    // Lit: the lighting coordinates of its handle (4: column 3).
    EXPECT_FLOAT_EQ(14.0f / 256.0f, Const(CONST_SRC_CODE_BASE_LIGHTING_COORDS)[0]);
}

TEST_F(TessStaticModelTest, SkinnedGroupsCopyTheSurfaceOnceAndWrapTheVertexBuffer)
{
    Stream().U32(2).Ptr(&surfs[1]).U16s({1, 2}).U32(0);
    // The used count of the vertex buffer is in bytes: 100 are left, while 8 vertices of 32 bytes
    // need 256. The count of the index buffer is in indices.
    r_buffers.dynamicVb.used = r_buffers.dynamicVb.total - 100;
    r_buffers.currentIb = nullptr;
    r_buffers.dynamicIb.used = 60;
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_SKINNED));
    // Both instances start at index 60, which shows that the surface was copied once and only the
    // matrix changed between the draws.
    const std::vector<std::string> expected = {DrawOf(8, 60, 6), DrawOf(8, 60, 6)};
    EXPECT_EQ(expected, Draws());
    // 8 vertices do not fit behind the used part: written at offset 0.
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 0 32"));
    EXPECT_EQ(256, r_buffers.dynamicVb.used);
}

TEST_F(TessStaticModelTest, CrossFadeFollowsTheFoliageSettingTheFrameAndTheModelFlag)
{
    struct Case
    {
        const char *name;
        bool foliage;
        bool frameSuppresses;
        uint8_t modelFlags;
        // The level kept with the instance. When it equals the group's level the fade is used as
        // it is, otherwise its complement, so the two levels of one instance add up to 1.
        uint8_t storedLod;
        uint32_t groupLod;
        float expected;
    };
    // Fades are stored as bytes: 51 / 255 is 0.2, and the complement is 0.8.
    const float fade = 51.0f / 255.0f;
    const Case cases[] = {
        {"foliage off", false, false, 0x2, 1, 1, 1.0f},
        {"fading from the drawn level", true, false, 0x2, 1, 1, fade},
        {"fading to the drawn level", true, false, 0x2, 0, 1, 1.0f - fade},
        {"the frame suppresses it", true, true, 0x2, 1, 1, 1.0f},
        {"the model does not fade", true, false, 0x0, 1, 1, 1.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetBool(r_gfxopt_dynamic_foliage, c.foliage);
        draw->noStaticModelCrossFade = c.frameSuppresses;
        model.flags = c.modelFlags;
        insts[0].viewSlots[0].fade = 51;
        insts[0].viewSlots[0].lod = c.storedLod;
        // None of the expected values is 0.25, so each case, including those that end at 1, has to
        // write the constant.
        R_SetCodeConstant(source, CONST_SRC_CODE_CROSS_FADE_ALPHA, 0.25f, 0.25f, 0.25f, 0.25f);
        // The group's level sits in the top four bits of the header, above the instance count.
        Stream().U32(c.groupLod << 28 | 1).Ptr(&surfs[1]).U16s({0}).U32(0);
        // Taken after the constant was preset, so that only the change made by the tessellation is
        // counted.
        const uint16_t version = source->constVersions[CONST_SRC_CODE_CROSS_FADE_ALPHA];
        EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_RIGID));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expected, Const(CONST_SRC_CODE_CROSS_FADE_ALPHA)[i]);
        EXPECT_EQ(version + 1, source->constVersions[CONST_SRC_CODE_CROSS_FADE_ALPHA]);
        // Unchanged: neither written nor its version increased.
        const GfxTessContext context = {source, state, 0, &info};
        R_SetStaticModelCrossFade(&insts[0], &context, c.groupLod << 28 | 1);
        EXPECT_EQ(version + 1, source->constVersions[CONST_SRC_CODE_CROSS_FADE_ALPHA]);
    }
}

TEST_F(TessStaticModelTest, EachCrossFadeThatChangesReachesThePixelShader)
{
    mtl.SetArgs(0, {}, {}, {shaderargs::CodeConst(MTL_ARG_CODE_PIXEL_CONST, 2, CONST_SRC_CODE_CROSS_FADE_ALPHA)});
    // The arguments changed after SetUp prepared the pass, so it is set up again; the log is
    // cleared later to leave these uploads out.
    R_SetupPass(source, state, 0);
    Dvar_SetBool(r_gfxopt_dynamic_foliage, true);
    // The stored level equals the group's level 1, so the alphas are the plain fades 0.2, 0.4 and
    // 0.4.
    insts[0].viewSlots[0] = {51, 1, {}};
    insts[1].viewSlots[0] = {102, 1, {}};
    insts[2].viewSlots[0] = {102, 1, {}};
    Stream().U32(1u << 28 | 3).Ptr(&surfs[1]).U16s({0, 1, 2}).U32(0);
    faked3d::ClearCalls();
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_RIGID));
    // The pass's own upload, then the first two instances' fades; the third
    // repeats the second's.
    EXPECT_EQ(3, faked3d::CountCalls("SetPixelShaderConstantF"));
    EXPECT_FLOAT_EQ(102.0f / 255.0f, Const(CONST_SRC_CODE_CROSS_FADE_ALPHA)[0]);
}

TEST_F(TessStaticModelTest, LitStaticModelsNeverDrawWithTheShadowCookieOfTheBatchBefore)
{
    IDirect3DTexture9 *texture = nullptr;
    ASSERT_EQ(D3D_OK, r_dx.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    GfxImage shadows = {};
    shadows.mapType = 3;
    shadows.texture.map = texture;
    shadows.name = "shadows";
    mtl.SetArgs(0, {}, {rbdrawtest::CodeSampler(5, R_CODE_TEXTURE_SHADOW_COOKIE)}, {});
    R_SetupPass(source, state, 0);
    for (int type : {R_SURFTYPE_SMODEL_RIGID, R_SURFTYPE_SMODEL_SKINNED})
    {
        SCOPED_TRACE(type);
        // What a lit model batch with shadow cookies leaves behind.
        R_SetCodeImageTexture(source, R_CODE_TEXTURE_SHADOW_COOKIE, &shadows);
        R_SetSampler(source, state, 5, &shadows, 0);
        Stream().U32(1).Ptr(&surfs[0]).U16s({0}).U32(0);
        faked3d::ClearCalls();
        EXPECT_EQ(1, Tess(type, true));
        EXPECT_EQ(1u, Draws().size());
        EXPECT_EQ(r_builtInImages.white->texture.basemap, state->texture[5]);
    }
    // The image is a local and its texture is released next, so no sampler may keep either.
    R_UnbindImage(state, &shadows);
    texture->Release();
}

TEST_F(TessStaticModelTest, AStreamNamingWhatDoesNotExistEndsThereAndStillCountsOneSurface)
{
    struct Case
    {
        const char *name;
        int type;
        std::function<void(StreamWriter &)> write;
        size_t offset;
        // Rigid, skinned and cached records draw as they are read, so valid ones before the bad
        // one still show. A batched group is checked as a whole before its single draw.
        int draws;   // of the valid records before the bad one
    };
    const uintptr_t k_end = R_FRAME_STREAM_BYTES;
    // The offsets near the end leave exactly the words that are written: end - 8 holds two, end -
    // 4 one and end - 16 four, so the next read would leave the buffer. Offset 66 is no multiple
    // of 4.
    const Case cases[] = {
        {"rigid instance past the world's count", R_SURFTYPE_SMODEL_RIGID,
         [&](StreamWriter &w) {
             // Instance 0 is drawn, then index 4 ends the stream: neither the rest of the group
             // nor the next group with instance 2 is reached.
             w.U32(3).Ptr(&surfs[0]).U16s({0, k_instCount, 1}).U32(1).Ptr(&surfs[0]).U16s({2}).U32(0);
         },
         64, 1},
        {"rigid null surface", R_SURFTYPE_SMODEL_RIGID,
         [&](StreamWriter &w)
         { w.U32(1).Ptr(&surfs[0]).U16s({0}).U32(1).Ptr(nullptr).U16s({1}).U32(1).Ptr(&surfs[0]).U16s({2}).U32(0); },
         64, 1},
        {"rigid group past the stream buffer's end", R_SURFTYPE_SMODEL_RIGID,
         [&](StreamWriter &w) { w.U32(R_SMODEL_GROUP_COUNT_MASK).Ptr(&surfs[0]); }, k_end - 8, 0},
        {"rigid header in the last word", R_SURFTYPE_SMODEL_RIGID, [&](StreamWriter &w) { w.U32(1); }, k_end - 4, 0},
        {"skinned instance past the world's count", R_SURFTYPE_SMODEL_SKINNED,
         [&](StreamWriter &w) {
             w.U32(2).Ptr(&surfs[0]).U16s({1, 0xFFFF}).U32(0);
         },
         64, 1},
        {"skinned null surface", R_SURFTYPE_SMODEL_SKINNED,
         [&](StreamWriter &w) { w.U32(1).Ptr(nullptr).U16s({1}).U32(0); }, 64, 0},
        {"cached entry past the cache", R_SURFTYPE_SMODEL_CACHED,
         [&](StreamWriter &w) { w.U32(1u << 16).U32(1).U32(0).U32(9000u << 16).U32(1).U32(0).U32(0); }, 64, 1},
        {"cached entry 0 with a surface", R_SURFTYPE_SMODEL_CACHED,
         [&](StreamWriter &w) { w.U32(5).U32(1).U32(0).U32(0); }, 64, 0},
        {"cached level of detail past the model's", R_SURFTYPE_SMODEL_CACHED,
         [&](StreamWriter &w) { w.U32(1u << 16 | 3 << 8).U32(1).U32(0).U32(0); }, 64, 0},
        {"cached surface past its level's", R_SURFTYPE_SMODEL_CACHED,
         [&](StreamWriter &w) { w.U32(1u << 16 | 1).U32(1).U32(0).U32(0); }, 64, 0},
        {"cached entry past the stream buffer's end", R_SURFTYPE_SMODEL_CACHED,
         [&](StreamWriter &w) { w.U32(1u << 16).U32(1); }, k_end - 8, 0},
        {"batched count above the static-model count", R_SURFTYPE_SMODEL_CACHED_BATCHED,
         [&](StreamWriter &w)
         {
             w.U32(1).Ptr(&surfs[0]).U32(0).U16s({1});
             // All five entries exist in the cache; the count alone, 5 against 4 instances, ends
             // the stream, and the valid group behind it is not drawn.
             w.U32(k_instCount + 1).Ptr(&surfs[0]).U32(0).U16s({1, 2, 3, 4, 5});
             w.U32(1).Ptr(&surfs[0]).U32(0).U16s({1}).U32(0);
         },
         64, 1},
        {"batched entry 0", R_SURFTYPE_SMODEL_CACHED_BATCHED,
         [&](StreamWriter &w) {
             // Entry 1 is valid, but it shares the one draw with entry 0, so nothing of the group
             // is drawn.
             w.U32(2).Ptr(&surfs[0]).U32(0).U16s({1, 0}).U32(0);
         },
         64, 0},
        {"batched entry past the cache", R_SURFTYPE_SMODEL_CACHED_BATCHED,
         [&](StreamWriter &w) { w.U32(1).Ptr(&surfs[0]).U32(0).U16s({60000}).U32(0); }, 64, 0},
        {"batched null surface", R_SURFTYPE_SMODEL_CACHED_BATCHED,
         [&](StreamWriter &w) { w.U32(1).Ptr(nullptr).U32(0).U16s({1}).U32(0); }, 64, 0},
        {"batched entries past the stream buffer's end", R_SURFTYPE_SMODEL_CACHED_BATCHED,
         [&](StreamWriter &w) { w.U32(3).Ptr(&surfs[0]).U32(0).U16s({1}); }, k_end - 16, 0},
        {"a stream off its 4-byte alignment", R_SURFTYPE_SMODEL_RIGID,
         [&](StreamWriter &w) { w.U32(1).Ptr(&surfs[0]).U16s({0}).U32(0); }, 66, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the records of the case before, which could otherwise be read as a continuation
        // of this one.
        memset(draw->streams, 0, sizeof(draw->streams));
        StreamWriter writer = Stream(c.offset);
        c.write(writer);
        faked3d::ClearCalls();
        EXPECT_EQ(1, Tess(c.type));
        EXPECT_EQ(c.draws, (int)Draws().size());
    }

    // Entries whose index data lies past the cache's are refused whole.
    cacheEntries[0].indexBase = (uint32_t)cacheIndices.size();
    // Entry 1 is cacheEntries[0], whose index base was just moved to 256, the first position past
    // the cache's indices.
    Stream().U32(1).Ptr(&surfs[0]).U32(0).U16s({1}).U32(0);
    faked3d::ClearCalls();
    EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_CACHED_BATCHED));
    EXPECT_TRUE(Draws().empty());
}

TEST_F(TessStaticModelTest, SeededMutationsOfEveryStreamFormNeverCrash)
{
    // Pointers are the front end's and are kept; every other byte may change.
    const std::function<void(StreamWriter &)> streams[] = {
        [&](StreamWriter &w) {
            // The four writers stand in the order of the surface types, because the round's number
            // picks both the writer and the type.
            w.U32(1u << 28 | 2).Ptr(&surfs[1]).U16s({0, 3}).U32(1).Ptr(&surfs[0]).U16s({2}).U32(0);
        },
        [&](StreamWriter &w) { w.U32(4096u << 16).U32(2).U32(30).U32(4097u << 16 | 1 << 8).U32(1).U32(0).U32(0); },
        [&](StreamWriter &w) {
            w.U32(2).Ptr(&surfs[1]).U32(0).U16s({4097, 4098}).U32(1).Ptr(&surfs[0]).U32(0).U16s({7}).U32(0);
        },
        [&](StreamWriter &w) {
            w.U32(2).Ptr(&surfs[1]).U16s({1, 2}).U32(1).Ptr(&surfs[0]).U16s({0}).U32(0);
        },
    };
    // A fixed seed makes each run try the same streams, so the round number in a failure is enough
    // to find it again.
    std::mt19937 rng(78);
    for (int round = 0; round < 400; ++round)
    {
        const int form = round % 4;
        // Clears the last round's bytes, also behind the stream, so that a stream whose end mark
        // was changed runs on into zeros.
        memset(draw->streams, 0, 256);
        StreamWriter writer = Stream(64);
        streams[form](writer);
        const int flips = 1 + (int)(rng() % 4);
        for (int f = 0; f < flips; ++f)
        {
            const size_t at = 64 + rng() % (writer.at - 64);
            bool inPointer = false;
            // A changed pointer would be followed into arbitrary memory. A hit inside one is
            // dropped, not drawn again, so a round may change fewer bytes than planned.
            for (size_t p : writer.pointers)
                inPointer = inPointer || (at >= p && at < p + 4);
            if (!inPointer)
                draw->streams[at] = (uint8_t)rng();
        }
        // Each round starts with empty buffers and so does not depend on how much the rounds
        // before it uploaded.
        r_buffers.dynamicIb.used = 0;
        r_buffers.dynamicVb.used = 0;
        // Lit is chosen by the round modulo 3 and the form modulo 4, so each form runs both lit
        // and unlit.
        EXPECT_EQ(1, Tess(R_SURFTYPE_SMODEL_RIGID + form, round % 3 == 0)) << "round " << round;
    }
}
}   // namespace
