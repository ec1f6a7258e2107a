// Tessellation of model surfaces, code and mark meshes and particle clouds
// on frame records built in memory, checked on the recording device.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "renderer/backend/rb_call_log.h"
#include "renderer/backend/rb_tess_model_local.h"
#include "renderer/material/r_material_build_local.h"
#include "tests/renderer/rb_draw_test.h"
#include "tests/renderer/rb_source_test.h"
#include "tests/renderer/rb_tess_test.h"
#include "tests/support/test_files.h"

namespace
{
using Draw = rbtesstest::IndexedDraw;

std::vector<Draw> Draws()
{
    return rbtesstest::IndexedDraws();
}

// Returns the recorded device calls that begin with the prefix, in the order they were made. A
// line shorter than the prefix does not match, and the numbers after the prefix stay in the
// result, so a test can compare offsets and strides as text.
std::vector<std::string> CallsStarting(const char *prefix)
{
    std::vector<std::string> lines;
    for (const std::string &line : faked3d::Calls())
    {
        if (line.compare(0, strlen(prefix), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Room for two triangles, though the fixture's surface has a triCount of 1 and so uses just the
// first three entries.
const uint16_t k_triIndices[6] = {0, 1, 2, 2, 1, 0};
// The last component is nonzero on purpose: the view-model test recognises the flipped constant by
// its sign, which a zero could not show.
const float k_depthFromClip[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Fixture for the tessellators. A test fills the frame's record arrays, puts the matching sort
// keys in `keys` and calls Tess; results are read from the recorded calls and from the constants
// and state left in `source` and `state`. These carry over from one Tess call to the next, and
// several tests depend on that to see what a second batch undoes or leaves alone.
class TessModelTest : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        rbdrawtest::DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        // These are the vertex types the tests expect in state->vertexType: 1 for code meshes and
        // marks on models, 2 for world marks, 14 for particle clouds and 16 for water. They all
        // share one declaration here.
        for (int type : {1, 2, 14, 16})
            vertexDecl.decls[type] = decl;
        // Lets the tests that pass TECHNIQUE_LIT find a technique in the material; it is the same
        // one used for the unlit draws.
        mtl.set.techniques[TECHNIQUE_LIT] = &mtl.tech.technique;
        frame.reset(new BackEndFrameData());
        draw.reset(new GfxFrameDrawData());
        frame->draw = draw.get();

        // The eye is at (100, 200, 50) and the scene time is 10. The expected world matrices and
        // game times below are worked out from these numbers.
        view = rbsourcetest::MakeView(100.0f, 200.0f, 50.0f, 0.0f, 0.0f);
        GfxSceneDef scene = {10000, 10.0f, {0.0f, 0.0f, 0.0f}};
        R_SetViewParms(source, &scene, &view);
        source->data = frame.get();
        source->depthHackFlag = 0;
        source->placement = nullptr;
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_DEPTH_FROM_CLIP, k_depthFromClip);
        R_SetDepthRangeType(state, R_DEPTH_RANGE_SCENE);

        state->material = &mtl.material;
        state->technique = &mtl.tech.technique;
        state->techType = TECHNIQUE_UNLIT;
        // Needs the material, technique and technique type set just before it, since the
        // tessellators run with a pass already set up.
        R_SetupPass(source, state, 0);

        for (int i = 0; i < 3; ++i)
            verts[i] = GfxVertex{{(float)i, 0, 0, 1}, 0xFFFFFFFF, {0, 0}, 0};
        surface.vertCount = 3;
        surface.triCount = 1;
        surface.triIndices = const_cast<uint16_t *>(k_triIndices);
        surface.verts = (uint8_t *)verts;
        // Drops the calls made by the setup itself, so that a test counts just what its own draws
        // cause.
        faked3d::ClearCalls();
    }

    void TearDown() override
    {
        // Just the tests that draw from the skin cache create this buffer, so it is often null
        // here.
        if (skinCacheVb)
            skinCacheVb->Release();
        // Tests point the current world at a GfxWorld on their own stack, which is gone by now, so
        // the pointer must not survive into the next test.
        R_SetCurrentWorldForTest(nullptr);
        rbdrawtest::DrawTest::TearDown();
    }

    // A model-surface record in the frame's surface buffer and its key.
    template <typename Record>
    GfxDrawSurf AddModelSurf(int surfType, const Record &record, int fade = 0, int primaryLight = 0)
    {
        // surfsUsed counts bytes while the key holds the offset in units of four bytes, hence the
        // division at the end. Sizes are rounded up to a multiple of four to keep that division
        // exact: a 30-byte record would advance the offset by 32. Nothing checks the buffer's end.
        // Inside a braced key list the calls run left to right, so records lie in key order.
        const int offset = draw->surfsUsed;
        memcpy(draw->surfs + offset, &record, sizeof(record));
        draw->surfsUsed += (int)((sizeof(record) + 3) & ~3u);
        return R_MakeDrawSurf(surfType, 1, 0, primaryLight, 0, fade, 0, offset / 4);
    }

    // Key for records held in a typed array of the frame, such as code meshes, marks and clouds.
    // The index goes in as it is, unlike the byte offset of a model surface, which is divided by
    // four.
    static GfxDrawSurf IndexedKey(int surfType, int index, int fade = 0)
    {
        return R_MakeDrawSurf(surfType, 1, 0, 0, 0, fade, 0, index);
    }

    // A cacheOffset of -1 selects the path that copies skinnedVerts into the dynamic vertex
    // buffer; an offset of zero or more draws from the skin cache. The record points at the
    // fixture's `surface` and does not copy it, so a later change to surface.vertCount also
    // affects records already added.
    GfxSkinnedModelSurf Skinned(int entityIndex, int cacheOffset = -1)
    {
        GfxSkinnedModelSurf s = {};
        s.skinnedCacheOffset = cacheOffset;
        s.surface = &surface;
        s.entityIndex = (uint16_t)entityIndex;
        s.lightingHandle = 1;
        s.skinnedVerts = verts;
        return s;
    }

    // Identity rotation, scale 1 and an origin on the world x axis. The placement is copied into
    // the record, so two records can share the surface and still stand in different places.
    GfxRigidModelSurf Rigid(int entityIndex, float x)
    {
        GfxRigidModelSurf s = {};
        s.surface = &surface;
        s.entityIndex = (uint16_t)entityIndex;
        s.lightingHandle = 1;
        s.placement = GfxScaledPlacement{{0, 0, 0, 1}, {x, 0, 0}, 1.0f};
        return s;
    }

    // Draws the batch starting at `first` of the keys with the type's
    // tessellator.
    int Tess(RB_TessFunc tess, int first = 0, int cameraView = 1, int baseTechType = TECHNIQUE_UNLIT)
    {
        // The list info is rebuilt on each call because `keys` may have been reassigned and its
        // storage moved. The context only borrows `info` and `keys`, which is why both are
        // members.
        info = GfxDrawSurfListInfo{};
        info.drawSurfs = keys.data();
        info.drawSurfCount = (int)keys.size();
        info.baseTechType = baseTechType;
        info.cameraView = cameraView;
        GfxTessContext context = {source, state, first, &info};
        // The result is the number of keys the batch consumed, which can differ from the number of
        // draws: merged meshes give fewer draws than keys, and a rejected record gives none.
        return tess(&context);
    }

    // Points into the live constants, so values read through it change when a later batch writes
    // the same constant.
    const float *Const(int index) const { return source->input.consts[index]; }

    // Both objects are owned here; frame->draw is a plain pointer to the second one and must be
    // set again if that is replaced.
    std::unique_ptr<BackEndFrameData> frame;
    std::unique_ptr<GfxFrameDrawData> draw;
    GfxViewParms view = {};
    GfxDrawSurfListInfo info = {};
    std::vector<GfxDrawSurf> keys;
    XSurface surface = {};
    GfxVertex verts[3] = {};
    IDirect3DVertexBuffer9 *skinCacheVb = nullptr;
};

TEST_F(TessModelTest, AnUncachedSkinnedSurfaceGoesBehindTheUsedPartOrToOffsetZeroWhenItDoesNotFit)
{
    DynamicBufferState &vb = r_buffers.dynamicVb;
    ASSERT_NE(nullptr, vb.buffer);
    // The expected stride is 32 bytes, so the three vertices take 96.
    const int bytes = 3 * (int)sizeof(GfxVertex);
    struct Case
    {
        int used;
        int offset;
    };
    // With 96 bytes to copy, a used count of 64 gives offset 64 and a new count of 160. At total -
    // 96 the copy ends exactly at the buffer's end. At total - 64 just 64 bytes remain, so the
    // copy goes to offset 0 and the used count becomes 96.
    const Case cases[] = {
        {64, 64},                       // fits behind the used part
        {vb.total - bytes, vb.total - bytes},   // fits exactly
        {vb.total - bytes + 32, 0},     // one vertex too many: written at the front
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.used);
        // Rewinds the record buffer so that each case writes its record at the front again.
        draw->surfsUsed = 0;
        keys = {AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(0))};
        vb.used = c.used;
        faked3d::ClearCalls();
        EXPECT_EQ(1, Tess(R_TessXModelSkinnedDrawSurfList));
        const std::vector<std::string> streams = CallsStarting("SetStreamSource 0");
        ASSERT_EQ(1u, streams.size());
        EXPECT_EQ("SetStreamSource 0 " + std::to_string(c.offset) + " 32", streams[0]);
        EXPECT_EQ(c.offset + bytes, vb.used);
        const std::vector<Draw> draws = Draws();
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(3, draws[0].vertexCount);
        EXPECT_EQ(1, draws[0].triCount);
    }
    // Larger than the whole buffer: nothing is copied or drawn.
    surface.vertCount = (uint16_t)(vb.total / (int)sizeof(GfxVertex) + 1);
    // A used count of 64 would reveal both a restart at zero and an advance, so finding it
    // unchanged shows that no space was claimed.
    vb.used = 64;
    faked3d::ClearCalls();
    // The key still counts as consumed although nothing is drawn. Its record need not be rebuilt,
    // since it refers to the surface whose vertCount has just been raised.
    EXPECT_EQ(1, Tess(R_TessXModelSkinnedDrawSurfList));
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(64, vb.used);
}

TEST_F(TessModelTest, ACachedSkinnedSurfaceDrawsFromTheSkinCacheAtItsOffset)
{
    ASSERT_EQ(D3D_OK, r_dx.device->CreateVertexBuffer(65536, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &skinCacheVb,
                                                      nullptr));
    draw->skinCacheVb = skinCacheVb;
    IDirect3DIndexBuffer9 *ib = nullptr;
    ASSERT_EQ(D3D_OK, r_dx.device->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                                                     nullptr));
    // A real index buffer, shared by both records through the surface, makes the index binding
    // visible: one SetIndices has to serve both draws.
    surface.indexBuffer = ib;
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(0, 4096)),
            AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(0, 8192))};
    const int usedBefore = r_buffers.dynamicVb.used;
    EXPECT_EQ(2, Tess(R_TessXModelSkinnedDrawSurfList));
    EXPECT_EQ((std::vector<std::string>{"SetStreamSource 0 4096 32", "SetStreamSource 0 8192 32"}),
              CallsStarting("SetStreamSource 0"));
    EXPECT_EQ(1, faked3d::CountCalls("SetIndices"));
    // The fields are vertex count, first index and triangle count. Both draws look alike because
    // the surfaces differ just in the byte offset of the stream.
    EXPECT_EQ((std::vector<Draw>{{3, 0, 1}, {3, 0, 1}}), Draws());
    // Cached vertices are already in a vertex buffer, so the dynamic one must stay untouched.
    EXPECT_EQ(usedBefore, r_buffers.dynamicVb.used);
    // The state remembers the bound index buffer separately from the device. Both references are
    // cleared before the release, or the remembered pointer would outlive the buffer.
    state->prim.indexBuffer = nullptr;
    r_dx.device->SetIndices(nullptr);
    ib->Release();
}

// Two entities whose parameters agree share a batch; any parameter that
// differs ends it, in the skinned and the rigid lists alike.
TEST_F(TessModelTest, EntitiesWithEqualParametersShareABatchAndADifferentOneEndsIt)
{
    struct Case
    {
        const char *name;
        GfxEntityParams second;
        int drawn;
    };
    // Each variant below changes one field of this set, so a batch that ends early can be blamed
    // on that field alone.
    const GfxEntityParams base = {0, 1.5f, 0.25f, 0.5f, 0.0f, -0.75f};
    GfxEntityParams time = base, charred = base, wet = base, viewModel = base, unread = base;
    time.materialTime = 2.0f;
    charred.charAmount = 0.5f;
    wet.wetness = 0.75f;
    viewModel.flags = R_GFX_ENT_VIEWMODEL;
    // A difference in this field must not split the batch, which a plain comparison of the whole
    // structure would do.
    unread.unused = 9.0f;
    const Case cases[] = {
        {"identical", base, 2},        {"unread field differs", unread, 2}, {"materialTime", time, 1},
        {"charAmount", charred, 1},    {"wetness", wet, 1},                 {"view model", viewModel, 1},
    };
    for (const RB_TessFunc tess : {R_TessXModelSkinnedDrawSurfList, RB_TessXModelRigid})
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(c.name);
            draw->surfsUsed = 0;
            draw->entities[1] = base;
            draw->entities[2] = c.second;
            // The record type has to match the tessellator: each one reads the bytes behind the
            // key as its own structure.
            if (tess == RB_TessXModelRigid)
                keys = {AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(1, 1.0f)),
                        AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(2, 2.0f))};
            else
                keys = {AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(1)),
                        AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(2))};
            faked3d::ClearCalls();
            EXPECT_EQ(c.drawn, Tess(tess));
            // Sharing a batch does not merge model surfaces: two keys in one batch still give two
            // draws.
            EXPECT_EQ((size_t)c.drawn, Draws().size());
            // Clears any depth hack so that it cannot carry over into the next case.
            R_UndoDepthHack(source);
        }
    }
}

TEST_F(TessModelTest, TheFirstEntitysParametersReachTheConstantsAndGameTime)
{
    // Entity 3 is used so that a tessellator reading entity 0, whose parameters are untouched,
    // would fail the checks below.
    draw->entities[3] = GfxEntityParams{0, 4.0f, 0.25f, 0.5f, 0.0f, -0.75f};
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(3))};
    Tess(R_TessXModelSkinnedDrawSurfList);
    const float *destructible = Const(CONST_SRC_CODE_DESTRUCTIBLE_PARMS);
    // The charAmount of 0.25 arrives in two constants, here and in the first component of the
    // charred amount. The second component here comes from a dvar and not from the entity.
    EXPECT_FLOAT_EQ(0.25f, destructible[0]);
    EXPECT_FLOAT_EQ(r_burnedDestructibleColor->current.value, destructible[1]);
    EXPECT_FLOAT_EQ(0.5f, destructible[2]);
    const float *charred = Const(CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT);
    EXPECT_FLOAT_EQ(0.25f, charred[0]);
    EXPECT_FLOAT_EQ(0.75f, charred[1]);     // |wetness|
    EXPECT_FLOAT_EQ(1.0f, charred[2]);      // negative wetness
    EXPECT_FLOAT_EQ(4.0f, source->materialTime);
    EXPECT_FLOAT_EQ(6.0f, Const(CONST_SRC_CODE_GAMETIME)[3]);     // scene time 10 - 4
    // The same parameters again write nothing.
    const uint16_t version = source->constVersions[CONST_SRC_CODE_DESTRUCTIBLE_PARMS];
    Tess(R_TessXModelSkinnedDrawSurfList);
    // Comparing values would not reveal a rewrite with the same numbers; the version does, as it
    // moves when the constant is set.
    EXPECT_EQ(version, source->constVersions[CONST_SRC_CODE_DESTRUCTIBLE_PARMS]);
}

TEST_F(TessModelTest, TheEntitysStableConstantsAndThePassesPixelConstantsReachTheShaders)
{
    // gameTime and destructibleParms are set once per pass, before the
    // tessellator applies the entity's; a material's pixel constant has no
    // other upload on this path.
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The pass gets one vertex constant and two pixel constants, so the number of uploads per
    // shader stage can be predicted exactly.
    mtl.SetArgs(0, {}, {},
                {shaderargs::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 4, CONST_SRC_CODE_GAMETIME),
                 shaderargs::CodeConst(MTL_ARG_CODE_PIXEL_CONST, 2, CONST_SRC_CODE_DESTRUCTIBLE_PARMS),
                 shaderargs::Literal(MTL_ARG_LITERAL_PIXEL_CONST, 3, tint)});
    draw->entities[1].materialTime = 4.0f;
    draw->entities[1].charAmount = 0.5f;
    const struct
    {
        const char *name;
        RB_TessFunc tess;
        GfxDrawSurf key;
    } cases[] = {
        {"rigid", RB_TessXModelRigid, AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(1, 0.0f))},
        {"skinned", R_TessXModelSkinnedDrawSurfList, AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(1))},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts back values that differ from the entity's: time offset 0 against 4, and zeros
        // against a charAmount of 0.5. Without this the skinned case would start with what the
        // rigid case left, and equal parameters write nothing, so the uploads counted below would
        // not be due to the entity.
        source->materialTime = 0.0f;
        R_SetTimeShaderConstant(source, 10.0f);
        R_SetCodeConstant(source, CONST_SRC_CODE_DESTRUCTIBLE_PARMS, 0.0f, 0.0f, 0.0f, 0.0f);
        R_SetupPass(source, state, 0);
        // Must follow R_SetupPass, whose own uploads would otherwise be counted with those of the
        // draw.
        faked3d::ClearCalls();
        keys = {c.key};
        EXPECT_EQ(1, Tess(c.tess));
        // One vertex upload is for gameTime. The two pixel uploads are destructibleParms and the
        // literal tint.
        EXPECT_EQ(1, faked3d::CountCalls("SetVertexShaderConstantF"));
        EXPECT_EQ(2, faked3d::CountCalls("SetPixelShaderConstantF"));
    }
}

TEST_F(TessModelTest, AViewModelDrawsNearAndFlipsDepthFromClipBackForTheNextEntity)
{
    // Only entity 1 is a view model. Entity 2 keeps its flags clear, so the two differ and the
    // first batch stops after one key.
    draw->entities[1].flags = R_GFX_ENT_VIEWMODEL;
    for (const RB_TessFunc tess : {R_TessXModelSkinnedDrawSurfList, RB_TessXModelRigid})
    {
        draw->surfsUsed = 0;
        if (tess == RB_TessXModelRigid)
            keys = {AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(1, 1.0f)),
                    AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(2, 1.0f))};
        else
            keys = {AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(1)),
                    AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(2))};
        faked3d::ClearCalls();
        ASSERT_EQ(1, Tess(tess, 0));
        EXPECT_FLOAT_EQ(0.0f, state->depthRangeNear);
        // View models get the front 1/64 of the depth range. The following entity is drawn in the
        // rest, from 1/64 to 1, so the two ranges do not overlap.
        EXPECT_FLOAT_EQ(1.0f / 64.0f, state->depthRangeFar);
        // The flip is a change of sign: the component is 1 in the fixture, -1 while the view model
        // is drawn and 1 again after the next batch.
        EXPECT_FLOAT_EQ(-k_depthFromClip[3], Const(CONST_SRC_CODE_DEPTH_FROM_CLIP)[3]);
        EXPECT_EQ(R_DEPTH_HACK_VIEWMODEL, source->depthHackFlag);

        faked3d::ClearCalls();
        // Starts at the second key with the source and state left by the first batch. The restored
        // values must therefore come from this call and not from a reset by the test.
        ASSERT_EQ(1, Tess(tess, 1));
        EXPECT_FLOAT_EQ(1.0f / 64.0f, state->depthRangeNear);
        EXPECT_FLOAT_EQ(1.0f, state->depthRangeFar);
        EXPECT_FLOAT_EQ(k_depthFromClip[3], Const(CONST_SRC_CODE_DEPTH_FROM_CLIP)[3]);
        EXPECT_EQ(0, source->depthHackFlag);
    }
}

TEST_F(TessModelTest, WithoutACameraViewModelsDrawNearWithoutEntityParameters)
{
    draw->entities[1] = GfxEntityParams{R_GFX_ENT_VIEWMODEL, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f};
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(1, 1.0f)), AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(2, 1.0f))};
    // With cameraView 0, entities whose parameters differ still share the batch, where the same
    // pair would be split with a camera.
    EXPECT_EQ(2, Tess(RB_TessXModelRigid, 0, 0));     // only the keys are compared
    EXPECT_EQ(R_DEPTH_RANGE_UNSET, state->depthRangeType);
    // The second entity is no view model, yet the near range is still in force after both draws:
    // the first entity of the batch decides it.
    EXPECT_FLOAT_EQ(0.0f, state->depthRangeNear);
    EXPECT_FLOAT_EQ(1.0f / 64.0f, state->depthRangeFar);
    EXPECT_EQ(0, source->depthHackFlag);
    // The entity's charAmount is 0.5, so a zero here shows that its parameters were not applied.
    EXPECT_FLOAT_EQ(0.0f, source->charredAmount);
}

TEST_F(TessModelTest, RigidSurfacesArePlacedRelativeToTheEyeAndDrawnFromTheirOwnBuffers)
{
    GfxRigidModelSurf rigid = Rigid(0, 110.0f);
    rigid.placement.scale = 2.0f;
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_RIGID, rigid)};
    EXPECT_EQ(1, Tess(RB_TessXModelRigid));
    // The translation is the placement origin minus the eye: x is 110 - 100 = 10 and y is 0 - 200
    // = -200. The scale of 2 shows up on the diagonal because the rotation is identity.
    const GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    EXPECT_FLOAT_EQ(2.0f, world.m[0][0]);
    EXPECT_FLOAT_EQ(10.0f, world.m[3][0]);     // 110 - eye 100
    EXPECT_FLOAT_EQ(-200.0f, world.m[3][1]);
    // The fixture's surface has no vertex buffer of its own, so the recorded stream is null.
    // Offset 0 and no copy distinguish this path from the dynamic buffer.
    EXPECT_EQ((std::vector<std::string>{"SetStreamSource 0 null 0 32"}), CallsStarting("SetStreamSource 0"));
    EXPECT_EQ((std::vector<Draw>{{3, 0, 1}}), Draws());
}

TEST_F(TessModelTest, LitModelsTakeTheirLightingCoordinatesAndTheShadowCookie)
{
    GfxWorld world = {};
    world.invModelLightingHeight = 1.0f / 64.0f;
    // The tessellator finds the probes and the lighting height through the current world, so this
    // has to come before the draw.
    R_SetCurrentWorldForTest(&world);
    GfxImage *probes[2] = {r_builtInImages.white, r_builtInImages.black};
    world.reflectionProbes = probes;
    world.reflectionProbeCount = 2;
    mtl.Pass(0).customSamplerFlags = 1;     // samples the reflection probe
    GfxRigidModelSurf rigid = Rigid(0, 0.0f);
    // Handles count from 1 in rows of 64 cells, each 4 texels wide and high, and the coordinate is
    // the cell's centre. Handle 66 is cell 65, so column 1 and row 1, and both centres lie at 1 *
    // 4 + 2 = 6 texels; dividing by 256 and 64 gives the values expected below.
    rigid.lightingHandle = 66;      // column 1, row 1
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_RIGID, rigid)};
    // The bits can simply be added because AddModelSurf leaves the probe field at zero. Probe 1 is
    // the black image, so picking the first entry by mistake would show.
    keys[0] |= (GfxDrawSurf)1 << 25;        // probe 1
    EXPECT_EQ(1, Tess(RB_TessXModelRigid, 0, 1, TECHNIQUE_LIT));
    // Guards the next check, which would also pass if both pointers were null.
    ASSERT_NE(nullptr, r_builtInImages.black->texture.basemap);
    EXPECT_EQ(r_builtInImages.black->texture.basemap, state->texture[R_SAMPLER_REFLECTION_PROBE]);
    EXPECT_EQ(R_SAMPLER_STATE_REFLECTION_PROBE, state->samplerState[R_SAMPLER_REFLECTION_PROBE]);
    const float *coords = Const(CONST_SRC_CODE_BASE_LIGHTING_COORDS);
    EXPECT_FLOAT_EQ(6.0f / 256.0f, coords[0]);
    EXPECT_FLOAT_EQ(6.0f / 64.0f, coords[1]);
    EXPECT_FLOAT_EQ(0.5f, coords[2]);
    EXPECT_EQ(r_builtInImages.white, source->input.codeImages[R_CODE_TEXTURE_SHADOW_COOKIE]);
}

TEST_F(TessModelTest, RigidPartsOfSkinnedModelsAreCopiedFromTheSurfaceAndPlacedEach)
{
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_RIGID_SKINNED, Rigid(0, 101.0f)),
            AddModelSurf(R_SURFTYPE_XMODEL_RIGID_SKINNED, Rigid(0, 102.0f))};
    const int used = r_buffers.dynamicVb.used;
    EXPECT_EQ(2, Tess(R_TessXModelRigidSkinnedDrawSurfList));
    // Both records name the same surface, but its vertices are copied once for each: 2 * 3 * 32 =
    // 192 bytes.
    EXPECT_EQ(used + 2 * 3 * (int)sizeof(GfxVertex), r_buffers.dynamicVb.used);
    EXPECT_EQ(2u, Draws().size());
    // The matrix left behind belongs to the second part: 102 - 100 = 2. Had the first placement
    // been kept for the batch, it would be 1.
    EXPECT_FLOAT_EQ(2.0f, source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)].m[3][0]);
}

TEST_F(TessModelTest, WaterSurfacesIgnoreThePrimaryLightAndBindTwoStreams)
{
    GfxWaterModelSurf water = {};
    // First vertices are counted in vertices of 16 bytes, so 3 becomes the stream offset 48 and 5
    // becomes 80.
    water.firstVertex0 = 3;
    water.firstVertex1 = 5;
    water.vertexCount = 40;
    water.triCount = 20;
    water.origin[0] = 100.0f;
    // The first two keys differ in primary light and share the fade level; the third has the light
    // of the second but another fade level.
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_WATER, water, 0, 1), AddModelSurf(R_SURFTYPE_XMODEL_WATER, water, 0, 2),
            AddModelSurf(R_SURFTYPE_XMODEL_WATER, water, 1, 2)};
    EXPECT_EQ(2, Tess(R_TessXModelWaterList));     // the fade level ends it
    EXPECT_EQ((std::vector<Draw>{{40, 0, 20}, {40, 0, 20}}), Draws());
    // Both records use the same offsets, so each stream is bound just once for the two draws.
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 null 48 16"));
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 1 null 80 16"));
    EXPECT_EQ(16, state->vertexType);
    EXPECT_EQ(nullptr, source->placement);
}

TEST_F(TessModelTest, WithTheCallLogOnEachDrawNamesItselfAndTheMaterial)
{
    ASSERT_EQ(D3D_OK, r_dx.device->CreateVertexBuffer(4096, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &skinCacheVb,
                                                      nullptr));
    draw->skinCacheVb = skinCacheVb;
    GfxWaterModelSurf water = {};
    water.vertexCount = 3;
    water.triCount = 1;
    // Equal radii select the round matrix, so the cloud needs no motion vector. The count below
    // must cover index 0, or the record is rejected and nothing is logged.
    draw->clouds[0].radius[0] = draw->clouds[0].radius[1] = 1.0f;
    draw->cloudCount = 1;
    // The first two keys differ in cache offset, 0 against -1. Together they take the cached and
    // the uncached path within a single skinned batch.
    keys = {AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(0, 0)), AddModelSurf(R_SURFTYPE_XMODEL_SKINNED, Skinned(0)),
            AddModelSurf(R_SURFTYPE_XMODEL_RIGID, Rigid(0, 0.0f)),
            AddModelSurf(R_SURFTYPE_XMODEL_RIGID_SKINNED, Rigid(0, 0.0f)),
            AddModelSurf(R_SURFTYPE_XMODEL_WATER, water), IndexedKey(R_SURFTYPE_PARTICLE_CLOUD, 0)};
    // Removes a log left by an earlier run, whose lines could satisfy the search below.
    remove("dx.log");
    Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
    RB_UpdateLogging();
    EXPECT_EQ(2, Tess(R_TessXModelSkinnedDrawSurfList, 0));
    EXPECT_EQ(1, Tess(RB_TessXModelRigid, 2));
    EXPECT_EQ(1, Tess(R_TessXModelRigidSkinnedDrawSurfList, 3));
    EXPECT_EQ(1, Tess(R_TessXModelWaterList, 4));
    EXPECT_EQ(1, Tess(RB_TessParticleCloud, 5));
    // Logging is switched off and updated before the file is read, so that the read does not
    // compete with a log still in use.
    Dvar_SetInt(r_logFile, 0, DVAR_SOURCE_INTERNAL);
    RB_UpdateLogging();
    const std::string log = testfiles::ReadWholeFile("dx.log");
    for (const char *name : {"R_DrawXModelSkinnedCached", "R_DrawXModelSkinnedUncached", "RB_TessXModelRigid",
                             "R_TessXModelRigidSkinnedDrawSurfList", "R_TessXModelWaterList", "RB_TessParticleCloud"})
        EXPECT_NE(std::string::npos, log.find(std::string("--- ") + name + "( test_mtl ) ---")) << name;
    remove("dx.log");
}

// ---------------------------------------------------------------------------
// Code meshes and marks

class TessMeshTest : public TessModelTest
{
protected:
    // firstIndexByte is a byte offset into 16-bit indices, so the first index seen in a draw is
    // half of it. A triangle takes 6 bytes, and a mesh follows another when it starts where that
    // one's triangles end. The key holds the mesh's array index, taken before the count goes up.
    void AddCodeMesh(int firstIndexByte, int triCount, int argIndex = 0, int argCount = 0)
    {
        GfxCodeMesh &mesh = draw->codeMeshes[draw->codeMeshCount];
        mesh = GfxCodeMesh{triCount, firstIndexByte, (uint16_t)argIndex, (uint16_t)argCount, 0};
        keys.push_back(IndexedKey(R_SURFTYPE_CODE_MESH, draw->codeMeshCount++));
    }

    // The normal has only a z component, so nz of 1 and -1 give two opposite normals. A markKind
    // of 0 is a world mark and 64 a mark on a static model.
    void AddMark(int firstIndexByte, int triCount, float nz, int markKind = 0)
    {
        GfxMarkMesh &mark = draw->markMeshes[draw->markMeshCount];
        mark = GfxMarkMesh{triCount, firstIndexByte, {0.0f, 0.0f, nz}, 0, (uint8_t)markKind, 0};
        keys.push_back(IndexedKey(R_SURFTYPE_MARK_MESH, draw->markMeshCount++));
    }
};

TEST_F(TessMeshTest, ContiguousCodeMeshesMergeAndAMeshWithArgumentsIsDrawnAlone)
{
    // Entry 7 is the one named by the third mesh's argIndex.
    draw->codeMeshArgs[7][0] = 3.0f;
    draw->codeMeshArgs[7][3] = 4.0f;
    AddCodeMesh(0, 2);
    AddCodeMesh(12, 1);         // follows the first
    AddCodeMesh(18, 1, 7, 1);   // follows, but has an argument
    AddCodeMesh(24, 1);         // follows a mesh with arguments
    AddCodeMesh(30, 1);         // follows
    AddCodeMesh(100, 1);        // a gap
    IDirect3DIndexBuffer9 *ib = nullptr;
    ASSERT_EQ(D3D_OK, r_dx.device->CreateIndexBuffer(256, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                                                     nullptr));
    draw->codeMeshIndexBuffer = ib;
    // All six keys are consumed in one batch; gaps and arguments split the draws but do not end
    // the batch.
    EXPECT_EQ(6, Tess(R_TessCodeMeshList));
    // Two triangles from byte 0 end at 12, where the second mesh starts, giving 3 triangles from
    // index 0. Byte 18 is index 9, drawn alone for its argument. Bytes 24 and 30 merge into 2
    // triangles from index 12. Byte 36 would come next, so the mesh at byte 100 starts a draw at
    // index 50.
    EXPECT_EQ((std::vector<Draw>{{16384, 0, 3}, {16384, 9, 1}, {16384, 12, 2}, {16384, 50, 1}}), Draws());
    EXPECT_EQ(1, faked3d::CountCalls("SetIndices"));
    EXPECT_EQ(ib, state->prim.indexBuffer);
    state->prim.indexBuffer = nullptr;
    r_dx.device->SetIndices(nullptr);
    ib->Release();
    // The later meshes have no arguments and leave the constant alone, so the values of the third
    // mesh are still there at the end.
    EXPECT_FLOAT_EQ(3.0f, Const(CONST_SRC_CODE_CODE_MESH_ARG_0)[0]);
    EXPECT_FLOAT_EQ(4.0f, Const(CONST_SRC_CODE_CODE_MESH_ARG_0)[3]);
    EXPECT_EQ(1, state->vertexType);
}

TEST_F(TessMeshTest, ACodeMeshBatchEndsAtAnotherFadeLevel)
{
    AddCodeMesh(0, 1);
    AddCodeMesh(6, 1);
    // Replaces the key but keeps array index 1. The meshes still lie back to back, so the fade
    // level is the only reason to stop.
    keys[1] = IndexedKey(R_SURFTYPE_CODE_MESH, 1, 3);
    EXPECT_EQ(1, Tess(R_TessCodeMeshList));
    EXPECT_EQ((std::vector<Draw>{{16384, 0, 1}}), Draws());
}

TEST_F(TessMeshTest, LitCodeMeshesTakeTheLightingHandleOfTheirFirstArgumentEntry)
{
    GfxWorld world = {};
    world.invModelLightingHeight = 1.0f / 64.0f;
    R_SetCurrentWorldForTest(&world);
    const uint16_t handles[2] = {2, 65};
    // The handle is 16 bits wide and occupies the first two bytes of an argument entry otherwise
    // made of floats, hence the copy. The meshes have an argCount of 0, so the entry does not
    // force them into draws of their own.
    memcpy(draw->codeMeshArgs[4], &handles[0], 2);
    memcpy(draw->codeMeshArgs[5], &handles[1], 2);
    AddCodeMesh(0, 1, 4);
    AddCodeMesh(6, 1, 4);       // the same lighting: merged
    AddCodeMesh(12, 1, 5);      // other lighting: a draw of its own
    EXPECT_EQ(3, Tess(R_TessLitCodeMeshList, 0, 1, TECHNIQUE_LIT));
    EXPECT_EQ((std::vector<Draw>{{16384, 0, 2}, {16384, 6, 1}}), Draws());
    // The constants left are those of the last draw. Handle 65 is cell 64, so column 0 and row 1,
    // with centres at 2 and 6 texels.
    EXPECT_FLOAT_EQ(2.0f / 256.0f, Const(CONST_SRC_CODE_BASE_LIGHTING_COORDS)[0]);
    EXPECT_FLOAT_EQ(6.0f / 64.0f, Const(CONST_SRC_CODE_BASE_LIGHTING_COORDS)[1]);
}

TEST_F(TessMeshTest, MarksMergeWhileContiguousAndWithTheHitNormalFlagWhileTheirNormalsAgree)
{
    struct Case
    {
        uint16_t techniqueFlags;
        std::vector<Draw> draws;
    };
    // Without the flag the first three marks merge into 2 + 1 + 1 = 4 triangles, whatever their
    // normals. With it the third is split off at byte 18, index 9. The last two marks share a
    // normal, but the gap before byte 100 keeps them apart in both cases.
    const Case cases[] = {
        {0, {{6144, 0, 4}, {6144, 50, 1}}},
        {0x100, {{6144, 0, 3}, {6144, 9, 1}, {6144, 50, 1}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.techniqueFlags);
        keys.clear();
        draw->markMeshCount = 0;
        mtl.tech.technique.flags = c.techniqueFlags;
        AddMark(0, 2, 1.0f);
        AddMark(12, 1, 1.0f);
        AddMark(18, 1, -1.0f);  // another normal
        AddMark(100, 1, -1.0f); // a gap
        faked3d::ClearCalls();
        EXPECT_EQ(4, Tess(R_TessMarkMeshList));
        EXPECT_EQ(c.draws, Draws());
        EXPECT_EQ(2, state->vertexType);    // world marks
    }
    // Read after the loop, so these are the values of the case with the flag set, whose last
    // normal points down.
    EXPECT_FLOAT_EQ(-1.0f, Const(CONST_SRC_CODE_MARKS_HIT_NORMAL)[2]);
    EXPECT_FLOAT_EQ(2.0f, Const(CONST_SRC_CODE_MARKS_HIT_NORMAL)[3]);
}

TEST_F(TessMeshTest, MarksOnModelsUseModelVerticesAndNeverShareABatchWithWorldMarks)
{
    GfxWorld world = {};
    GfxStaticModelDrawInst insts[2] = {};
    // Only the second instance gets a handle, so the expected coordinate proves that the mark's
    // modelIndex was followed.
    insts[1].lightingHandle = 3;
    world.smodelInsts = insts;
    world.smodelCount = 2;
    world.invModelLightingHeight = 1.0f / 64.0f;
    R_SetCurrentWorldForTest(&world);
    AddMark(0, 1, 1.0f, 64);
    draw->markMeshes[0].modelIndex = 1;
    AddMark(6, 1, 1.0f, 0);     // a world mark after a static-model mark
    // The second mark is contiguous with the first and has the same normal, so the differing kind
    // alone ends the batch.
    EXPECT_EQ(1, Tess(R_TessMarkMeshList, 0, 1, TECHNIQUE_LIT));
    EXPECT_EQ(1, state->vertexType);
    // Handle 3 is cell 2 in row 0, whose centre is at 2 * 4 + 2 = 10 texels.
    EXPECT_FLOAT_EQ(10.0f / 256.0f, Const(CONST_SRC_CODE_BASE_LIGHTING_COORDS)[0]);     // handle 3
    EXPECT_EQ((std::vector<Draw>{{6144, 0, 1}}), Draws());
}

TEST_F(TessMeshTest, RecordsPastTheirArraysDrawNothing)
{
    // The frame's counts are all zero here, so these indices lie past the records in use.
    keys = {IndexedKey(R_SURFTYPE_CODE_MESH, 5), IndexedKey(R_SURFTYPE_MARK_MESH, 9),
            IndexedKey(R_SURFTYPE_PARTICLE_CLOUD, 300)};
    // A rejected record still consumes its key. With a result of 0, a loop that advances by the
    // result would stay on the same key.
    EXPECT_EQ(1, Tess(R_TessCodeMeshList, 0));
    EXPECT_EQ(1, Tess(R_TessMarkMeshList, 1));
    EXPECT_EQ(1, Tess(RB_TessParticleCloud, 2));
    // The offset is in units of four bytes, so 0xFFFF stands for byte 262140, while the frame has
    // no model records at all.
    keys = {R_MakeDrawSurf(R_SURFTYPE_XMODEL_RIGID, 1, 0, 0, 0, 0, 0, 0xFFFF)};
    EXPECT_EQ(1, Tess(RB_TessXModelRigid));
    EXPECT_TRUE(Draws().empty());
}

// ---------------------------------------------------------------------------
// Particle clouds

class ParticleCloudTest : public TessModelTest
{
protected:
    // A view whose axes are the world's: view-space x and y are world x and y.
    void UseIdentityView()
    {
        // Replaces only the view matrix in the source's copy of the view parameters; the eye
        // position and the fixture's `view` keep their values.
        GfxMatrix &m = source->viewParmsCopy.viewMatrix;
        memset(&m, 0, sizeof(m));
        for (int i = 0; i < 4; ++i)
            m.m[i][i] = 1.0f;
    }

    // The endpos parameter is an offset from the origin and not a position. The origin is away
    // from zero, so a matrix computed from the end point alone, without subtracting the origin,
    // would come out wrong.
    static GfxParticleCloud Cloud(const float endpos[3], float r1, float r2)
    {
        GfxParticleCloud cloud = {};
        cloud.placement = GfxScaledPlacement{{0, 0, 0, 1}, {1.0f, 2.0f, 3.0f}, 1.0f};
        for (int i = 0; i < 3; ++i)
            cloud.endpos[i] = cloud.placement.origin[i] + endpos[i];
        cloud.radius[0] = r1;
        cloud.radius[1] = r2;
        return cloud;
    }
};

TEST_F(ParticleCloudTest, TheCloudMatrixIsRoundForTheDegenerateCasesAndStretchedAlongTheMotion)
{
    UseIdentityView();
    struct Case
    {
        const char *name;
        float direction[3];
        float r1, r2;
        float matrix[4];
    };
    // A round cloud gives {r1, 0, 0, r2}. A stretched one with unit screen direction (x, y) gives
    // {r1 * y, -r1 * x, r2 * x, r2 * y}: motion (-3, 4) has direction (-0.6, 0.8), so radii 1 and
    // 5 give {0.8, 0.6, -3, 4}. In the last case r2 is raised from 1 to r1, which is 2.
    const Case cases[] = {
        {"equal radii", {10, 0, 0}, 3, 3, {3, 0, 0, 3}},
        {"coincident points", {0.0005f, 0.0005f, 0.0005f}, 1, 4, {1, 0, 0, 4}},
        {"motion along the view axis", {0, 0, 10}, 1, 4, {1, 0, 0, 4}},
        {"stretched towards +x", {10, 0, 0}, 1, 4, {0, -1, 4, 0}},
        // The threshold is signed: motions towards negative x and y stay round.
        {"stretched towards -x", {-10, 0, 0}, 1, 4, {1, 0, 0, 4}},
        {"stretched towards -x and -y", {-3, -4, 0}, 1, 5, {1, 0, 0, 5}},
        {"stretched towards -x and +y", {-3, 4, 0}, 1, 5, {0.8f, 0.6f, -3, 4}},
        {"a stretch shorter than r1 grows to r1", {0, 10, 0}, 2, 1, {2, 0, 0, 2}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const GfxParticleCloud cloud = Cloud(c.direction, c.r1, c.r2);
        const uint16_t version = source->constVersions[CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX];
        R_SetParticleCloudConstants(&cloud, source);
        const float *m = Const(CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.matrix[i], m[i], 1e-5f) << i;
        // Some neighbouring cases expect the same matrix, so this also requires the constant to be
        // set again when its value has not changed.
        EXPECT_NE(version, source->constVersions[CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX]);
    }
}

TEST_F(ParticleCloudTest, TheMotionIsTakenIntoViewSpace)
{
    // Looking along world +x: world +y is to the left (view -x) and motion
    // straight ahead shows no stretch on screen.
    view = rbsourcetest::MakeView(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The constants are computed from the source's copy, so changing `view` alone would have no
    // effect.
    source->viewParmsCopy.viewMatrix = view.viewMatrix;
    struct Case
    {
        float direction[3];
        float matrix[4];
    };
    // Radii 1 and 4 are used for all three. World -y becomes view +x and must give the same matrix
    // as motion towards +x under the identity view.
    const Case cases[] = {
        {{0, 10, 0}, {1, 0, 0, 4}},         // view -x: round (the threshold is signed)
        {{0, -10, 0}, {0, -1, 4, 0}},       // view +x: stretched
        {{10, 0, 0}, {1, 0, 0, 4}},
    };
    for (const Case &c : cases)
    {
        const GfxParticleCloud cloud = Cloud(c.direction, 1, 4);
        R_SetParticleCloudConstants(&cloud, source);
        const float *m = Const(CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.matrix[i], m[i], 1e-5f) << c.direction[0] << " " << c.direction[1] << " " << i;
    }
}

TEST_F(ParticleCloudTest, ACloudDrawsTheWholeGridOnceWithItsColourAndPlacement)
{
    const float direction[3] = {0, 0, 0};
    draw->clouds[2] = Cloud(direction, 1, 1);
    // The bytes are stored blue first, and the constant is expected red first and scaled by 1/255:
    // 51 gives 0.2, 0 stays 0, 255 gives 1 and the alpha of 102 gives 0.4.
    const uint8_t bgra[4] = {255, 0, 51, 102};
    memcpy(draw->clouds[2].color, bgra, 4);
    // Index 2 is now the last one the count admits.
    draw->cloudCount = 3;
    keys = {IndexedKey(R_SURFTYPE_PARTICLE_CLOUD, 2), IndexedKey(R_SURFTYPE_PARTICLE_CLOUD, 2)};
    // Set beforehand so that the check for a zero flag below shows the cloud clearing it.
    R_SetDepthHack(source, R_DEPTH_HACK_VIEWMODEL);
    // Both keys are identical, yet only one is consumed: a batch holds a single cloud.
    EXPECT_EQ(1, Tess(RB_TessParticleCloud));
    EXPECT_EQ((std::vector<Draw>{{4096, 0, 2048}}), Draws());
    EXPECT_EQ(1, faked3d::CountCalls("SetStreamSource 0 0 20"));
    EXPECT_EQ(1, faked3d::CountCalls("SetIndices"));
    const float *color = Const(CONST_SRC_CODE_PARTICLE_CLOUD_COLOR);
    EXPECT_FLOAT_EQ(0.2f, color[0]);
    EXPECT_FLOAT_EQ(0.0f, color[1]);
    EXPECT_FLOAT_EQ(1.0f, color[2]);
    EXPECT_FLOAT_EQ(0.4f, color[3]);
    // The source keeps a pointer to the placement inside the frame record, not a copy, so the
    // record has to stay in place while the source refers to it.
    EXPECT_EQ(&draw->clouds[2].placement, source->placement);
    EXPECT_EQ(0, source->depthHackFlag);
    EXPECT_EQ(14, state->vertexType);
}
}   // namespace
