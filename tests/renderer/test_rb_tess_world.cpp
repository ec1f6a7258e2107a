// The world's tessellators on the recording device, over frame records and a
// world built in memory: how world-triangle runs merge and break, light
// conflicts, lightmap 31, pre-tessellated runs, brush models of two
// entities, the stream strides by vertex type, and draw streams that name
// surfaces the world does not have.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "renderer/backend/rb_source_local.h"
#include "renderer/backend/rb_tess_world_local.h"
#include "tests/renderer/rb_draw_test.h"
#include "tests/renderer/rb_tess_test.h"

// Declared by hand, so the signature has to stay the same as that of the definition or the tests
// no longer link.
void R_SetCurrentWorldForTest(GfxWorld *world);

namespace
{
using Draw = rbtesstest::IndexedDraw;

// Fixture with a small world whose surfaces and streams the tests add themselves. AddSurface()
// fills the world, TrianglesStream() or BeginStream() fills the frame's streams, and Tessellate()
// runs one tessellator and leaves just its own calls in the log.
class WorldTessTest : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        IDirect3DDevice9 *device = r_dx.device;
        // The tests compare bindings, offsets and strides of these buffers; no vertex data is ever
        // written to them.
        for (IDirect3DVertexBuffer9 **vb : {&worldVb, &layerVb, &stream2Vb})
            ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(4096, 0, 0, D3DPOOL_MANAGED, vb, nullptr));
        for (int i = 0; i < kImages; ++i)
        {
            ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr));
            images[i] = GfxImage{};
            images[i].mapType = 3;
            images[i].texture.map = textures[i];
            images[i].name = "test_image";
        }
        // Each pair is the primary and the secondary lightmap. Every slot has a texture of its
        // own, so a test can tell by the address which one was bound.
        lightmaps[0] = {&images[0], &images[1]};
        lightmaps[1] = {&images[2], &images[3]};
        probes[0] = &images[4];
        probes[1] = &images[5];

        mtl.tech.technique.passCount = 1;
        mtl.set.techniques[TECHNIQUE_LIT] = &mtl.tech.technique;
        mtl.material.stateBitsEntry[TECHNIQUE_LIT] = 0;
        for (int type = 1; type < VERTEX_TYPE_COUNT; ++type)
            vertexDecl.decls[type] = decl;
        // With all three flags set the pass samples the probe and both lightmaps; the lightmap
        // test uses 3 to leave out the secondary one.
        mtl.Pass(0).customSamplerFlags = 7;

        draw.reset(new GfxFrameDrawData());
        frame = BackEndFrameData{};
        frame.draw = draw.get();
        source->data = &frame;

        world = GfxWorld{};
        world.name = "test_world";
        indices.assign(3000, 0);
        // The values stay below 7, inside the ten vertices AddSurface() gives a surface by
        // default.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (uint16_t)(i % 7);
        // A raw pointer into the vector: a test that resizes the indices has to set it and the
        // count again.
        world.indices = indices.data();
        world.indexCount = (int)indices.size();
        world.vertexBuffer = worldVb;
        world.layerVertexBuffer = layerVb;
        world.stream2Buffer = stream2Vb;
        world.lightmaps = lightmaps;
        world.lightmapCount = 2;
        world.reflectionProbes = probes;
        world.reflectionProbeCount = 2;
        R_SetCurrentWorldForTest(&world);
    }

    void TearDown() override
    {
        // Both settings are global; the other tests count on light conflicts being off and the
        // lightmap setting being 1.
        Dvar_SetBool(r_lightConflicts, false);
        Dvar_SetInt(r_lightMap, 1, DVAR_SOURCE_INTERNAL);
        R_SetCurrentWorldForTest(nullptr);
        source->data = nullptr;
        state->material = nullptr;
        // Streams and indices are unbound before the buffers are released, and images before their
        // textures, so that the shared state names nothing that is gone.
        for (int i = 0; i < R_VERTEX_STREAMS; ++i)
            R_SetStream(&state->prim, i, nullptr, 0, 0);
        R_SetIndices(&state->prim, nullptr);
        for (IUnknown *object : {(IUnknown *)worldVb, (IUnknown *)layerVb, (IUnknown *)stream2Vb})
            object->Release();
        R_UnbindAllImages();
        for (IDirect3DTexture9 *texture : textures)
            texture->Release();
        DrawTest::TearDown();
    }

    // A world surface; returns its index.
    int AddSurface(int firstVertex, int baseIndex, int triCount, int lightmap = 0, int probe = 0,
                   int vertexCount = 10)
    {
        GfxSurface s = {};
        s.firstVertex = firstVertex;
        s.baseIndex = baseIndex;
        s.triCount = (uint16_t)triCount;
        s.vertexCount = (uint16_t)vertexCount;
        // Marks a surface without stream-2 data.
        s.stream2Index = -1;
        s.lightmapIndex = (uint8_t)lightmap;
        s.reflectionProbeIndex = (uint8_t)probe;
        s.material = &mtl.material;
        surfaces.push_back(s);
        // Adding a surface may move the vector, so the world's pointer is refreshed each time.
        // Addresses of single surfaces are good only after the last call, which is why the
        // brush-model tests fill their records at the end.
        world.surfaces = surfaces.data();
        world.surfaceCount = (int)surfaces.size();
        return (int)surfaces.size() - 1;
    }

    int BeginStream()
    {
        const int index = draw->streamCount++;
        // The stream starts where the last appended group ended. Its groups must be appended
        // before another stream is begun, since the append functions are given no stream number.
        draw->streamOffsets[index] = (uint32_t)draw->streamsUsed;
        return index;
    }

    // A type-0 stream of the groups; returns its index.
    int TrianglesStream(const std::vector<std::vector<uint16_t>> &groups)
    {
        const int index = BeginStream();
        for (const std::vector<uint16_t> &group : groups)
            EXPECT_TRUE(R_AddWorldTrianglesStreamGroup(draw.get(), group.data(), (int)group.size()));
        // A group of no surfaces is the end mark of the stream.
        EXPECT_TRUE(R_AddWorldTrianglesStreamGroup(draw.get(), nullptr, 0));
        return index;
    }

    // The calls of one tessellation with a list of the keys.
    int Tessellate(RB_TessFunc func, int baseTechType, const std::vector<GfxDrawSurf> &keys)
    {
        // The list info points at the keys, so they are kept in a member that outlives the call.
        keyStore = keys;
        info = GfxDrawSurfListInfo{};
        info.drawSurfs = keyStore.data();
        info.drawSurfCount = (int)keyStore.size();
        info.baseTechType = baseTechType;
        info.cameraView = 1;
        // Restores the material, technique and type on each run, because a test calls this several
        // times with different techniques, and sets up the pass from them.
        state->material = &mtl.material;
        state->technique = &mtl.tech.technique;
        state->techType = baseTechType;
        R_SetupPass(source, state, 0);
        // Cleared after the pass setup, so that counts and sequences in the tests cover the
        // tessellator alone.
        faked3d::ClearCalls();
        GfxTessContext context = {source, state, 0, &info};
        return func(&context);
    }

    int TessStream(RB_TessFunc func, int surfType, int baseTechType, int stream)
    {
        return Tessellate(func, baseTechType, {R_MakeDrawSurf(surfType, 0, 0, 0, 0, 0, 0, stream)});
    }

    static std::vector<Draw> Draws() { return rbtesstest::IndexedDraws(); }

    // The calls whose lines begin with one of the prefixes, in order, as
    // "D" (draw) and the sampler number of "SetTexture".
    static std::string Sequence()
    {
        std::string out;
        for (const std::string &line : faked3d::Calls())
        {
            // The word "SetTexture " is 11 characters long, so one character from position 11 is
            // the sampler; this reads samplers 0 to 9.
            if (line.rfind("DrawIndexedPrimitive", 0) == 0)
                out += "D";
            else if (line.rfind("SetTexture ", 0) == 0)
                out += line.substr(11, 1);
        }
        return out;
    }

    static constexpr int kImages = 6;
    IDirect3DVertexBuffer9 *worldVb = nullptr;
    IDirect3DVertexBuffer9 *layerVb = nullptr;
    IDirect3DVertexBuffer9 *stream2Vb = nullptr;
    IDirect3DTexture9 *textures[kImages] = {};
    GfxImage images[kImages];
    GfxLightmapImages lightmaps[2];
    GfxImage *probes[2];
    std::unique_ptr<GfxFrameDrawData> draw;
    BackEndFrameData frame;
    GfxWorld world;
    std::vector<GfxSurface> surfaces;
    std::vector<uint16_t> indices;
    std::vector<GfxDrawSurf> keyStore;
    GfxDrawSurfListInfo info;
};

TEST_F(WorldTessTest, TessWorldTrianglesRunsMergeOnSharedVerticesAndContiguousIndices)
{
    // a, b: one vertex block, contiguous; c: contiguous but other vertices;
    // d: c's vertices, a gap in the indices; e: after d, in the next group.
    const int a = AddSurface(0, 0, 2);
    const int b = AddSurface(0, 6, 3);
    const int c = AddSurface(40, 15, 1, 0, 0, 20);
    const int d = AddSurface(40, 30, 2);
    const int e = AddSurface(40, 36, 4);
    // The group border between c and d is no run border by itself: d breaks off because of the gap
    // in the indices, and the run may continue from one group to the next.
    const int stream = TrianglesStream({{(uint16_t)a, (uint16_t)b, (uint16_t)c}, {(uint16_t)d, (uint16_t)e}});
    // The surfaces share lightmap and probe, so both techniques have to give the same three runs.
    for (int tech : {TECHNIQUE_LIT, TECHNIQUE_DEPTH_PREPASS})
    {
        SCOPED_TRACE(tech);
        EXPECT_EQ(1, TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, tech, stream));
        const std::vector<Draw> draws = Draws();
        ASSERT_EQ(3u, draws.size());
        // The run's vertex count is its first surface's; each run's indices
        // follow the previous run's in the dynamic index buffer.
        EXPECT_EQ(10, draws[0].vertexCount);
        EXPECT_EQ(5, draws[0].triCount);
        EXPECT_EQ(20, draws[1].vertexCount);
        EXPECT_EQ(1, draws[1].triCount);
        EXPECT_EQ(draws[0].startIndex + 15, draws[1].startIndex);
        EXPECT_EQ(6, draws[2].triCount);
        EXPECT_EQ(draws[1].startIndex + 3, draws[2].startIndex);
        // Stream 0 of the second block starts at its first vertex.
        EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 1760 44"));
    }
}

TEST_F(WorldTessTest, TessWorldTrianglesRunsBeyondOneUploadEachDrawTheirOwnIndices)
{
    // 600 one-triangle runs (each on its own vertices) are more runs than
    // one upload of the dynamic index buffer takes; then a surface of 6,000
    // triangles, more indices than any upload gathers; then one more run.
    const int small = 600, big = 6000;
    // 19,803 indices in all. The multiplier and the prime modulus make their values all different,
    // so indices taken from a wrong place cannot compare equal.
    indices.resize(3 * small + 3 * big + 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (uint16_t)(i * 7 % 65521);
    // The resize may have moved the vector that the world points into.
    world.indices = indices.data();
    world.indexCount = (int)indices.size();
    std::vector<uint16_t> group;
    // The indices of neighbours are contiguous, and only the first vertex, 4 further each time,
    // keeps the runs from merging.
    for (int i = 0; i < small; ++i)
        group.push_back((uint16_t)AddSurface(4 * i, 3 * i, 1));
    group.push_back((uint16_t)AddSurface(0, 3 * small, big));
    group.push_back((uint16_t)AddSurface(8, 3 * small + 3 * big, 1));
    const int stream = TrianglesStream({group});
    for (int tech : {TECHNIQUE_LIT, TECHNIQUE_DEPTH_PREPASS})
    {
        SCOPED_TRACE(tech);
        TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, tech, stream);
        const std::vector<Draw> draws = Draws();
        // 602 surfaces, one draw each and in stream order, so draw i can be compared with group[i]
        // below.
        ASSERT_EQ(group.size(), draws.size());
        // The runs have to be gathered into a few uploads, not locked one by one.
        EXPECT_LE(faked3d::CountCalls("Lock"), 4);
        // A null current buffer means that the dynamic one is in use.
        DynamicBufferState *ib = r_buffers.currentIb ? r_buffers.currentIb : &r_buffers.dynamicIb;
        IDirect3DIndexBuffer9 *buffer = (IDirect3DIndexBuffer9 *)ib->buffer;
        void *at = nullptr;
        // Read back after the last draw, so the check also needs no later upload to have
        // overwritten the indices of an earlier draw.
        ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &at, D3DLOCK_READONLY));
        const uint16_t *uploaded = (const uint16_t *)at;
        for (size_t i = 0; i < group.size(); ++i)
        {
            const GfxSurface &surface = surfaces[group[i]];
            ASSERT_EQ(surface.triCount, draws[i].triCount) << "draw " << i;
            // Three 16-bit indices make 6 bytes a triangle.
            ASSERT_EQ(0, memcmp(uploaded + draws[i].startIndex, &indices[(size_t)surface.baseIndex],
                                6 * (size_t)surface.triCount))
                << "draw " << i;
        }
        buffer->Unlock();
    }
}

TEST_F(WorldTessTest, TessWorldTrianglesLightingChangesBreakRunsAndLightConflictsDrawEachAlone)
{
    // Contiguous on one vertex block; b changes the lightmap, c the probe.
    const int a = AddSurface(0, 0, 1, 0, 0);
    const int a2 = AddSurface(0, 3, 1, 0, 0);
    const int b = AddSurface(0, 6, 1, 1, 0);
    const int c = AddSurface(0, 9, 1, 1, 1);
    const int stream = TrianglesStream({{(uint16_t)a, (uint16_t)a2, (uint16_t)b, (uint16_t)c}});

    TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
    // Where the upload starts in the dynamic buffer is not fixed, so the start is taken from the
    // first draw and only the distances are checked: two triangles are 6 indices, one more makes
    // 9.
    EXPECT_EQ((std::vector<Draw>{{10, Draws()[0].startIndex, 2}, {10, Draws()[0].startIndex + 6, 1},
                                 {10, Draws()[0].startIndex + 9, 1}}),
              Draws());
    // Probe and both lightmaps before the first run, the new lightmaps
    // before the second, the new probe before the third.
    EXPECT_EQ("123D23D1D", Sequence());

    // Without the lit base technique the lighting is no boundary.
    TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_DEPTH_PREPASS, stream);
    // All four surfaces are contiguous on one vertex block, so they become a single draw.
    EXPECT_EQ(1u, Draws().size());

    // With the setting on, even a and a2, which have the same lighting, are drawn apart.
    Dvar_SetBool(r_lightConflicts, true);
    TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
    const std::vector<Draw> draws = Draws();
    ASSERT_EQ(4u, draws.size());
    for (const Draw &d : draws)
        EXPECT_EQ(1, d.triCount);
}

TEST_F(WorldTessTest, TessWorldLightmapBindingFollowsTheIndexTheDvarAndThePass)
{
    struct Case
    {
        const char *name;
        int lightmap;
        int lightMapDvar;
        // The frame setting, the pass's flags and the default-primary request are varied one at a
        // time against the first case.
        uint8_t samplerFlags;
        bool primaryIsDefault;
        IDirect3DBaseTexture9 *primary;     // expected on samplers 2 and 3 (null: none bound)
        IDirect3DBaseTexture9 *secondary;
    };
    IDirect3DBaseTexture9 *white = r_builtInImages.white->texture.basemap;
    IDirect3DBaseTexture9 *black = r_builtInImages.black->texture.basemap;
    const Case cases[] = {
        {"lightmap 1", 1, 1, 7, false, textures[2], textures[3]},
        {"lightmap 31 binds none", R_LIGHTMAP_NONE, 1, 7, false, nullptr, nullptr},
        {"frame asks for the default primary", 1, 1, 7, true, white, textures[3]},
        {"r_lightMap black", 1, 0, 7, false, black, black},
        {"pass samples only the primary", 1, 1, 3, false, textures[2], nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives the case's surface index 0 again; the world's pointer and count are brought up to
        // date by the AddSurface() that follows.
        surfaces.clear();
        const int s = AddSurface(0, 0, 1, c.lightmap, 0);
        const int stream = TrianglesStream({{(uint16_t)s}});
        Dvar_SetInt(r_lightMap, c.lightMapDvar, DVAR_SOURCE_INTERNAL);
        mtl.Pass(0).customSamplerFlags = c.samplerFlags;
        draw->primaryLightmapIsDefault = c.primaryIsDefault;
        // Cleared so that null after the run means this case bound nothing, and not that a texture
        // of the case before was found.
        for (int i = 2; i <= 3; ++i)
            state->texture[i] = nullptr;
        TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
        EXPECT_EQ(1u, Draws().size());
        EXPECT_EQ(c.primary, state->texture[2]);
        EXPECT_EQ(c.secondary, state->texture[3]);
        // The probe is bound in every case, whatever happens to the lightmaps.
        EXPECT_EQ(textures[4], state->texture[1]);   // probe 0
    }
}

TEST_F(WorldTessTest, TessWorldPretessSumsTrianglesOfSharedVerticesFromTheRunningIndex)
{
    // The triangle counts and index bases here do not show up in the draws: a pre-tessellated
    // stream brings its own counts and start index.
    const int a = AddSurface(0, 0, 9, 0, 0, 12);
    const int b = AddSurface(0, 0, 9, 0, 0, 30);
    const int c = AddSurface(50, 0, 9, 1, 0, 8);
    IDirect3DIndexBuffer9 *pretess = nullptr;
    ASSERT_EQ(D3D_OK, r_dx.device->CreateIndexBuffer(4096, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &pretess, nullptr));
    frame.pretessIndexBuffer = pretess;
    const int stream = BeginStream();
    const uint16_t group1[] = {(uint16_t)a, (uint16_t)b, (uint16_t)c};
    const uint16_t tris1[] = {2, 3, 4};
    const uint16_t group2[] = {(uint16_t)c};
    const uint16_t tris2[] = {5};
    // The group carries its start index, 100, and a triangle count for each surface. The next
    // group starts at 400, away from where this one ends.
    ASSERT_TRUE(R_AddWorldPretessStreamGroup(draw.get(), 100, group1, tris1, 3));
    ASSERT_TRUE(R_AddWorldPretessStreamGroup(draw.get(), 400, group2, tris2, 1));
    ASSERT_TRUE(R_AddWorldPretessStreamGroup(draw.get(), 0, nullptr, nullptr, 0));

    // a and b share vertices: one call of 5 triangles covering the larger
    // vertex count; c follows at 100 + 15; the second group from 400.
    TessStream(R_TessWorldPretessDrawSurfList, R_SURFTYPE_WORLD_PRETESS, TECHNIQUE_DEPTH_PREPASS, stream);
    // a and b give 2 + 3 triangles and the larger count of 12 and 30 vertices, unlike
    // world-triangle runs, which keep the first surface's. Surface c ends at 115 + 12 = 127, so
    // its second entry at 400 cannot join it.
    EXPECT_EQ((std::vector<Draw>{{30, 100, 5}, {8, 115, 4}, {8, 400, 5}}), Draws());
    EXPECT_EQ(1, faked3d::CountCalls("SetIndices"));

    // Lit: every entry its own call; lighting bound on changes only.
    TessStream(R_TessWorldPretessDrawSurfList, R_SURFTYPE_WORLD_PRETESS, TECHNIQUE_LIT, stream);
    // The running index advances by three per triangle: 100, then 106 after two triangles, then
    // 115 after three more.
    EXPECT_EQ((std::vector<Draw>{{12, 100, 2}, {30, 106, 3}, {8, 115, 4}, {8, 400, 5}}), Draws());
    // The last entries use lightmap 1, whose primary image is images[2].
    EXPECT_EQ(textures[2], state->texture[2]);
    // The frame's index buffer is still bound and is about to be released.
    R_SetIndices(&state->prim, nullptr);
    pretess->Release();
}

TEST_F(WorldTessTest, BrushModelSurfacesOfTwoEntitiesNeverShareADraw)
{
    // Surfaces contiguous in the world's indices on one vertex block.
    const int a = AddSurface(0, 0, 2);
    const int b = AddSurface(0, 6, 2, 0, 0, 25);
    const int c = AddSurface(0, 12, 2);
    // An unrotated placement at unit scale; the two differ in their origin, 10 and 50.
    GfxScaledPlacement entity1 = {{0, 0, 0, 1}, {10, 0, 0}, 1};
    GfxScaledPlacement entity2 = {{0, 0, 0, 1}, {50, 0, 0}, 1};
    GfxBrushModelSurf *records = (GfxBrushModelSurf *)draw->surfs;
    // The first three records are contiguous in the indices, so it is the change of entity that
    // has to keep the third apart from the first two.
    records[0] = {&entity1, &surfaces[a], 0, 0};
    records[1] = {&entity1, &surfaces[b], 0, 0};
    records[2] = {&entity2, &surfaces[c], 0, 0};
    records[3] = {&entity2, &surfaces[c], 0.5f, 0};   // destructible state differs
    std::vector<GfxDrawSurf> keys;
    for (int i = 0; i < 4; ++i)
        keys.push_back(R_MakeDrawSurf(R_SURFTYPE_BMODEL, 0, 0, 0, 0, 0, 0, i * 4));
    // A key of another material ends the batch.
    keys.push_back(R_MakeDrawSurf(R_SURFTYPE_BMODEL, 1, 0, 0, 0, 0, 0, 0));

    for (int tech : {TECHNIQUE_LIT, TECHNIQUE_DEPTH_PREPASS})
    {
        SCOPED_TRACE(tech);
        EXPECT_EQ(4, Tessellate(R_TessBrushModelDrawSurfList, tech, keys));
        const std::vector<Draw> draws = Draws();
        ASSERT_EQ(3u, draws.size());
        // Records 0 and 1 merge into 2 + 2 triangles. Record 2 is drawn apart for its entity and
        // record 3 for its destructible value, although it names the same surface.
        EXPECT_EQ(4, draws[0].triCount);
        EXPECT_EQ(25, draws[0].vertexCount);     // the largest of the pending surfaces
        EXPECT_EQ(2, draws[1].triCount);
        EXPECT_EQ(2, draws[2].triCount);
        // The last entity's placement stays recorded after the batch, so the world batch below has
        // something to undo.
        EXPECT_EQ(&entity2, source->placement);
        EXPECT_FLOAT_EQ(0.5f, source->input.consts[CONST_SRC_CODE_DESTRUCTIBLE_PARMS][0]);
        EXPECT_FLOAT_EQ(r_burnedDestructibleColor->current.value,
                        source->input.consts[CONST_SRC_CODE_DESTRUCTIBLE_PARMS][1]);
    }

    // A world batch afterwards is drawn with the identity placement again.
    const int stream = TrianglesStream({{(uint16_t)a}});
    TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
    EXPECT_EQ(nullptr, source->placement);

    // So is one after a batch that wrote the world matrix directly and left
    // no placement (static models, water).
    source->eyeOffset[0] = 3.0f;
    R_SetModelPlacement(source, &entity1);
    source->placement = nullptr;
    TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
    const GfxMatrix &worldMatrix = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    EXPECT_FLOAT_EQ(-3.0f, worldMatrix.m[3][0]);
    EXPECT_FLOAT_EQ(1.0f, worldMatrix.m[0][0]);
    source->eyeOffset[0] = 0.0f;
}

TEST_F(WorldTessTest, EachBrushModelDestructibleStateReachesThePixelShader)
{
    // Set before Tessellate(), which sets up the pass with these arguments.
    mtl.SetArgs(0, {}, {}, {shaderargs::CodeConst(MTL_ARG_CODE_PIXEL_CONST, 2, CONST_SRC_CODE_DESTRUCTIBLE_PARMS)});
    const int a = AddSurface(0, 0, 2);
    const int b = AddSurface(0, 6, 2);
    GfxScaledPlacement entity = {{0, 0, 0, 1}, {10, 0, 0}, 1};
    GfxBrushModelSurf *records = (GfxBrushModelSurf *)draw->surfs;
    records[0] = {&entity, &surfaces[a], 0.25f, 0};
    records[1] = {&entity, &surfaces[b], 0.75f, 0};
    records[2] = {&entity, &surfaces[b], 0.75f, 0};
    std::vector<GfxDrawSurf> keys;
    // The last argument counts four units for each record, so record 2 is named by 8.
    for (int i = 0; i < 3; ++i)
        keys.push_back(R_MakeDrawSurf(R_SURFTYPE_BMODEL, 0, 0, 0, 0, 0, 0, i * 4));
    // The surfaces share the entity and are contiguous, so nothing but the destructible value can
    // separate them.
    EXPECT_EQ(3, Tessellate(R_TessBrushModelDrawSurfList, TECHNIQUE_UNLIT, keys));
    // The batch's own upload, then each new destructible state; the third
    // surface repeats the second's.
    EXPECT_EQ(3, faked3d::CountCalls("SetPixelShaderConstantF"));
    // What stays in the source is the last state that was set.
    EXPECT_FLOAT_EQ(0.75f, source->input.consts[CONST_SRC_CODE_DESTRUCTIBLE_PARMS][0]);
}

TEST_F(WorldTessTest, WorldStreamsFollowTheStrideTableByVertexType)
{
    struct Case
    {
        int vertexType;
        unsigned layerStride;   // 0: stream 1 unbound
        unsigned stream2Stride;
    };
    const Case cases[] = {
        {0, 0, 0},   {1, 0, 0},   {2, 0, 4},   {3, 8, 4},   {4, 12, 4},  {5, 16, 4},  {6, 20, 4},  {7, 24, 4},
        {8, 24, 4},  {9, 28, 4},  {10, 32, 4}, {11, 32, 4}, {12, 36, 4}, {13, 40, 4}, {14, 0, 0},  {15, 0, 0},
        {16, 16, 0},
    };
    // The first vertex is scaled by the 44-byte stride, 3 * 44 = 132, and the stream-2 index by
    // its own stride, 5 * 4 = 20. The layer offset is already in bytes and is used as it is.
    GfxSurface surface = {};
    surface.firstVertex = 3;
    surface.layerDataOffset = 64;
    surface.stream2Index = 5;
    // The same surface without stream-2 data, to show that the missing index unbinds stream 2
    // whatever the vertex type.
    GfxSurface plain = surface;
    plain.stream2Index = -1;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.vertexType);
        state->vertexType = c.vertexType;
        R_SetWorldVertexStreams(state, &surface);
        const GfxCmdBufStream *s = state->prim.streams;
        EXPECT_EQ(worldVb, s[0].buffer);
        EXPECT_EQ(3u * 44, s[0].offset);
        EXPECT_EQ(44u, s[0].stride);
        EXPECT_EQ(c.layerStride ? layerVb : nullptr, s[1].buffer);
        EXPECT_EQ(c.layerStride ? 64u : 0u, s[1].offset);
        EXPECT_EQ(c.layerStride, s[1].stride);
        // With a stream-2 stride of 0 the buffer is still bound, at offset 0; it is the surface's
        // index that decides about the binding.
        EXPECT_EQ(stream2Vb, s[2].buffer);
        EXPECT_EQ(5 * c.stream2Stride, s[2].offset);
        EXPECT_EQ(c.stream2Stride, s[2].stride);
        // Without stream-2 data stream 2 is unbound.
        R_SetWorldVertexStreams(state, &plain);
        EXPECT_EQ(nullptr, state->prim.streams[2].buffer);
    }

    // A technique that reads an optional source draws vertex type 2 + the
    // set's worldVertFormat, and binds the layer stream by it.
    const int a = AddSurface(0, 0, 1);
    const int stream = TrianglesStream({{(uint16_t)a}});
    // Format 3 gives vertex type 2 + 3 = 5, which the table above pairs with a layer stride of 16.
    // Without the flag the type stays 2, which has no layer stream.
    mtl.set.worldVertFormat = 3;
    // The casts give both values one type, which the loop over a braced list needs.
    for (uint16_t flags : {(uint16_t)0, (uint16_t)TECHNIQUE_FLAG_OPTIONAL_SOURCE})
    {
        mtl.tech.technique.flags = flags;
        TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
        EXPECT_EQ(flags ? 5 : 2, state->vertexType);
        EXPECT_EQ(flags ? 16u : 0u, state->prim.streams[1].stride);
        EXPECT_EQ(1u, Draws().size());
    }
}

TEST_F(WorldTessTest, TessWorldStreamsNamingMissingSurfacesOrRunningPastTheBufferAreRefused)
{
    RB_SetDrawErrorThreadOverride(1);
    const int good = AddSurface(0, 0, 1);
    AddSurface(0, 3, 1);
    // Valid indices are 0 and 1, so the count itself, 2, is the first missing surface.
    const int count = (int)surfaces.size();
    // The good surface stands in front of the bad one and is not drawn either: here a refused
    // stream draws nothing at all.
    const int badIndex = TrianglesStream({{(uint16_t)good, (uint16_t)count}});
    // A stream whose only group claims more surfaces than the buffer holds.
    const int overrun = draw->streamCount++;
    // 16 bytes hold the count and at most six 16-bit indices, far fewer than the 100 claimed.
    draw->streamOffsets[overrun] = R_FRAME_STREAM_BYTES - 16;
    const uint32_t claimed = 100;
    memcpy(draw->streams + R_FRAME_STREAM_BYTES - 16, &claimed, 4);
    // A stream whose one good group fills the buffer, without its end.
    const int unended = draw->streamCount++;
    // 8 bytes hold the count, one surface index and its padding. The zeros written below name
    // surface 0, which exists, so what is wrong is only that the next count would lie past the
    // buffer.
    draw->streamOffsets[unended] = R_FRAME_STREAM_BYTES - 8;
    const uint32_t one = 1;
    memcpy(draw->streams + R_FRAME_STREAM_BYTES - 8, &one, 4);
    memset(draw->streams + R_FRAME_STREAM_BYTES - 4, 0, 4);
    // A pre-tessellated stream naming a missing surface.
    const int pretess = BeginStream();
    const uint16_t bad[] = {(uint16_t)(count + 7)};
    const uint16_t tris[] = {1};
    ASSERT_TRUE(R_AddWorldPretessStreamGroup(draw.get(), 0, bad, tris, 1));
    ASSERT_TRUE(R_AddWorldPretessStreamGroup(draw.get(), 0, nullptr, nullptr, 0));
    // Borrowed from the dynamic buffers so that the pre-tessellated case has an index buffer; it
    // is not released here.
    frame.pretessIndexBuffer = (IDirect3DIndexBuffer9 *)r_buffers.dynamicIb.buffer;
    const int good0 = TrianglesStream({{(uint16_t)good}});

    struct Case
    {
        const char *name;
        RB_TessFunc func;
        int surfType;
        int stream;
        std::string message;
    };
    const Case cases[] = {
        {"surface index = count", R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, badIndex,
         "names surface " + std::to_string(count) + ", but the world 'test_world' has " + std::to_string(count)},
        {"group past the end", R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, overrun,
         "runs past the end"},
        {"no end before the buffer's", R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, unended,
         "runs past the end"},
        {"pre-tessellated", R_TessWorldPretessDrawSurfList, R_SURFTYPE_WORLD_PRETESS, pretess,
         "names surface " + std::to_string(count + 7)},
        {"stream past the table", R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, 4000,
         "not in the frame's stream table"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both the reported errors and the console are emptied, so a message found below belongs
        // to this case.
        RB_ClearReportedDrawErrors();
        testconsole::g_console.clear();
        // The refused stream still counts as its surface and draws nothing.
        EXPECT_EQ(1, TessStream(c.func, c.surfType, TECHNIQUE_LIT, c.stream));
        EXPECT_EQ(0u, Draws().size());
        bool found = false;
        for (const std::string &line : rdevicetest::ConsoleLines())
            found = found || line.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.message;
        // A refused stream is reported without marking the drawing as failed, and the good stream
        // after it must draw.
        EXPECT_FALSE(rb_drawFailed);
        // The next stream draws as usual.
        TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, good0);
        EXPECT_EQ(1u, Draws().size());
    }
    R_SetIndices(&state->prim, nullptr);
}

TEST_F(WorldTessTest, TessWorldMutatedStreamsNeverDrawPastTheWorld)
{
    RB_SetDrawErrorThreadOverride(1);
    // Three surfaces on each of two vertex blocks, with two triangles and ten vertices each. Their
    // indices run on from one to the next, 36 in all.
    for (int i = 0; i < 6; ++i)
        AddSurface(i < 3 ? 0 : 90, 6 * i, 2);
    IDirect3DIndexBuffer9 *pretess = nullptr;
    ASSERT_EQ(D3D_OK, r_dx.device->CreateIndexBuffer(4096, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &pretess, nullptr));
    frame.pretessIndexBuffer = pretess;
    // Streams at the end of the buffer, so that mutated counts run past it.
    const int kBytes = 48;
    const uint32_t at = R_FRAME_STREAM_BYTES - kBytes;
    std::mt19937 random(78);
    for (int round = 0; round < 400; ++round)
    {
        const bool pretessellated = round % 2 != 0;
        draw->streamCount = 1;
        draw->streamOffsets[0] = at;
        // Moves the append position back, so each round writes its groups over those of the last.
        // Bytes behind them are not cleared and keep earlier changes.
        draw->streamsUsed = (int)at;
        const uint16_t group[] = {0, 1, 2, 3, 4};
        const uint16_t tris[] = {2, 2, 2, 2, 2};
        if (pretessellated)
            ASSERT_TRUE(R_AddWorldPretessStreamGroup(draw.get(), 0, group, tris, 5));
        else
            ASSERT_TRUE(R_AddWorldTrianglesStreamGroup(draw.get(), group, 5));
        // The empty world-triangle group also serves as the end mark of the pre-tessellated form.
        ASSERT_TRUE(R_AddWorldTrianglesStreamGroup(draw.get(), nullptr, 0));
        // One to four bytes are changed anywhere in the 48 bytes: counts, indices, the end mark or
        // the bytes behind it.
        for (int m = 1 + (int)(random() % 4); m > 0; --m)
            draw->streams[at + random() % kBytes] = (uint8_t)random();
        RB_ClearReportedDrawErrors();
        // The round modulo 2 picks the form and modulo 4 the technique, so the 400 rounds give
        // each of the four combinations 100 times.
        EXPECT_EQ(1, TessStream(pretessellated ? R_TessWorldPretessDrawSurfList : R_TessWorldTrianglesDrawSurfList,
                                pretessellated ? R_SURFTYPE_WORLD_PRETESS : R_SURFTYPE_WORLD_TRIANGLES,
                                round % 4 < 2 ? TECHNIQUE_LIT : TECHNIQUE_DEPTH_PREPASS, 0));
        for (const Draw &d : Draws())
        {
            // World triangles come from the world's 36 indices of its
            // surfaces; a pre-tessellated draw covers what its entry says.
            EXPECT_LE(d.vertexCount, 10);
            if (!pretessellated)
            {
                // 36 indices are 12 triangles. A run grows only over contiguous indices, so naming
                // a surface twice cannot take it past that.
                EXPECT_LE(d.triCount, 12);
            }
        }
    }
    R_SetIndices(&state->prim, nullptr);
    pretess->Release();
}
TEST_F(WorldTessTest, TessWorldLitBatchesSetScorchLayersAndTheShadowCookie)
{
    // The scorch images and the shadow target are global, so they are saved here and put back at
    // the end.
    GfxImage *saved[R_TERRAIN_SCORCH_COUNT];
    memcpy(saved, rgp_terrainScorchImages, sizeof(saved));
    GfxImage *savedShadows = gfxRenderTargets[R_RENDERTARGET_DYNAMICSHADOWS].image;
    // With the table emptied, only the types that a case fills in, 0 and 5, can have an image;
    // type 7 stays without one.
    memset(rgp_terrainScorchImages, 0, sizeof(rgp_terrainScorchImages));
    gfxRenderTargets[R_RENDERTARGET_DYNAMICSHADOWS].image = &images[5];
    const int a = AddSurface(0, 0, 1);
    const int stream = TrianglesStream({{(uint16_t)a}});
    // Layers of surface types 5, 7 (no image of its own) and 31 (past the
    // table); seven layers claimed, but only five slots exist.
    const uint32_t types = 5u | 7u << 5 | 31u << 10 | 5u << 15 | 5u << 20 | 5u << 25;
    struct Case
    {
        const char *name;
        GfxImage *first;            // the first scorch image (surface type 0)
        uint32_t layerBits;
        bool cookies;
        const GfxImage *slots[5];   // 31 to 35; null: not written
        const GfxImage *cookie;
    };
    const GfxImage *white = r_builtInImages.white;
    // Layer by layer, type 5 gives images[1], while 7 and 31 fall back to the first image, or to
    // white if that is missing too. With a count of 3 the fourth and fifth slots are not written;
    // a count of 7 stops at the fifth.
    const Case cases[] = {
        {"three layers", &images[0], types | 3u << 29, true, {&images[1], &images[0], &images[0], nullptr, nullptr},
         &images[5]},
        {"no first image", nullptr, types | 3u << 29, false, {&images[1], white, white, nullptr, nullptr}, white},
        {"seven layers", &images[0], types | 7u << 29, true,
         {&images[1], &images[0], &images[0], &images[1], &images[1]}, &images[5]},
    };
    // The pass samples the first layer and the cookie as per-object code
    // textures: they reach the device with the draw.
    mtl.SetArgs(0, {}, {rbdrawtest::CodeSampler(5, R_CODE_TEXTURE_FIRST_SCORCH),
                        rbdrawtest::CodeSampler(6, R_CODE_TEXTURE_SHADOW_COOKIE)},
                {});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        rgp_terrainScorchImages[0] = c.first;
        rgp_terrainScorchImages[5] = &images[1];
        mtl.material.layerSurfaceTypes = c.layerBits;
        Dvar_SetBool(sc_enable, c.cookies);
        // Emptied so that a slot the case does not write is still null afterwards.
        for (int i = 0; i < 5; ++i)
            source->input.codeImages[R_CODE_TEXTURE_FIRST_SCORCH + i] = nullptr;
        TessStream(R_TessWorldTrianglesDrawSurfList, R_SURFTYPE_WORLD_TRIANGLES, TECHNIQUE_LIT, stream);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.slots[i], source->input.codeImages[R_CODE_TEXTURE_FIRST_SCORCH + i]) << "slot " << 31 + i;
        EXPECT_EQ(c.cookie, source->input.codeImages[R_CODE_TEXTURE_SHADOW_COOKIE]);
        // Checks the path to the device as well: the textures on samplers 5 and 6 have to be those
        // of the first slot and the cookie.
        EXPECT_EQ(c.slots[0]->texture.basemap, state->texture[5]);
        EXPECT_EQ(c.cookie->texture.basemap, state->texture[6]);
    }
    mtl.SetArgs(0, {}, {}, {});
    Dvar_SetBool(sc_enable, false);
    memcpy(rgp_terrainScorchImages, saved, sizeof(saved));
    gfxRenderTargets[R_RENDERTARGET_DYNAMICSHADOWS].image = savedShadows;
}

TEST_F(WorldTessTest, BrushModelPendingDrawIsFlushedBeforeTheIndexBufferStartsOver)
{
    // Contiguous, on one vertex block and of one entity: with enough room in the buffer nothing
    // would separate the two surfaces.
    const int a = AddSurface(0, 0, 2);
    const int b = AddSurface(0, 6, 2);
    GfxScaledPlacement entity = {{0, 0, 0, 1}, {10, 0, 0}, 1};
    GfxBrushModelSurf *records = (GfxBrushModelSurf *)draw->surfs;
    records[0] = {&entity, &surfaces[a], 0, 0};
    records[1] = {&entity, &surfaces[b], 0, 0};
    const std::vector<GfxDrawSurf> keys = {R_MakeDrawSurf(R_SURFTYPE_BMODEL, 0, 0, 0, 0, 0, 0, 0),
                                           R_MakeDrawSurf(R_SURFTYPE_BMODEL, 0, 0, 0, 0, 0, 0, 4)};
    // Room behind the used part for the first surface's six indices only:
    // the second's start the buffer over, and the first is drawn before.
    DynamicBufferState *ib = r_buffers.currentIb ? r_buffers.currentIb : &r_buffers.dynamicIb;
    // Of the 8 indices left the first surface takes 6, and the remaining 2 are too few for the
    // second. The draws thus start at total - 8 and at 0.
    ib->used = ib->total - 8;
    EXPECT_EQ(2, Tessellate(R_TessBrushModelDrawSurfList, TECHNIQUE_DEPTH_PREPASS, keys));
    EXPECT_EQ((std::vector<Draw>{{10, ib->total - 8, 2}, {10, 0, 2}}), Draws());
    std::vector<std::string> calls = faked3d::Calls();
    // Positions in the call log. The second lock is the upload that starts the buffer over, and
    // the first draw has to come before it, while its indices are still there.
    int firstDraw = -1;
    int secondLock = -1;
    int locks = 0;
    for (int i = 0; i < (int)calls.size(); ++i)
    {
        if (firstDraw < 0 && calls[i].rfind("DrawIndexedPrimitive", 0) == 0)
            firstDraw = i;
        if (calls[i].rfind("Lock", 0) == 0 && ++locks == 2)
            secondLock = i;
    }
    // If there were no second lock its position would stay -1 and fail the comparison; that a
    // first draw exists was checked above.
    EXPECT_LT(firstDraw, secondLock);
}
}   // namespace
