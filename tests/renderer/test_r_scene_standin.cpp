// The stand-in front end's view of the loaded world: every surface in the lit
// list exactly once, as type-0 draw streams of one material and probe each,
// keys sorted, no primary light; the view's matrices put what lies ahead at
// the screen's centre; a draw stream never names a surface the world lacks.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "renderer/material/r_material_local.h"
#include "renderer/r_world_local.h"
#include "tests/support/test_errors.h"

namespace
{
struct Fixture
{
    Material materials[3];
    std::vector<GfxSurface> surfaces;
    std::vector<uint16_t> indices;
    GfxWorld world;
    std::unique_ptr<GfxFrameDrawData> draw{new GfxFrameDrawData};
    std::vector<GfxDrawSurf> keys = std::vector<GfxDrawSurf>(64);

    Fixture()
    {
        memset(materials, 0, sizeof(materials));
        const char *names[3] = {"w/a", "w/b", "w/c"};
        // Material 2 sorts first, then 0, then 1.
        const int sorted[3] = {1, 2, 0};
        for (int i = 0; i < 3; ++i)
        {
            materials[i].name = names[i];
            materials[i].sortKey = 4;
            materials[i].drawSurf = (uint64_t)(((uint32_t)4 << 26) | ((uint32_t)sorted[i] << 1)) << 32;
        }
        // (material, probe, lightmap, first vertex, base index) per surface.
        const int table[][5] = {{0, 255, 31, 0, 0}, {1, 255, 31, 4, 6}, {0, 255, 31, 0, 6},
                                {2, 3, 0, 8, 12},  {2, 4, 0, 8, 18},   {0, 255, 1, 12, 24}};
        for (const auto &row : table)
        {
            GfxSurface s{};
            s.material = &materials[row[0]];
            s.reflectionProbeIndex = (uint8_t)row[1];
            s.lightmapIndex = (uint8_t)row[2];
            s.firstVertex = row[3];
            s.vertexCount = 4;
            s.baseIndex = row[4];
            s.triCount = 2;
            surfaces.push_back(s);
        }
        memset(&world, 0, sizeof(world));
        world.name = "maps/standin.d3dbsp";
        world.surfaces = surfaces.data();
        world.surfaceCount = (int)surfaces.size();
        R_ClearFrameDrawData(draw.get());
    }
};

RefDef ForwardView(const float origin[3])
{
    RefDef refdef{};
    memcpy(refdef.origin, origin, sizeof(refdef.origin));
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    memcpy(refdef.axis, axis, sizeof(axis));
    refdef.tanHalfFovX = 1.0f;
    refdef.tanHalfFovY = 0.75f;
    refdef.time = 2500;
    return refdef;
}

// The surfaces of a type-0 stream, in order.
std::vector<uint16_t> StreamSurfaces(const GfxFrameDrawData *draw, GfxDrawSurf key)
{
    std::vector<uint16_t> out;
    const uint8_t *at = R_DrawSurfStream(draw, key);
    if (!at)
        return out;
    for (;;)
    {
        uint32_t count;
        memcpy(&count, at, 4);
        if (!count)
            return out;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint16_t index;
            memcpy(&index, at + 4 + 2 * i, 2);
            out.push_back(index);
        }
        at += 4 + ((2 * count + 3) & ~3u);
    }
}

TEST(SceneStandInTest, EveryWorldSurfaceIsInTheLitListOnceAsSortedTypeZeroRunsWithoutALight)
{
    Fixture f;
    const float origin[3] = {10, 20, 30};
    const RefDef refdef = ForwardView(origin);
    ASSERT_TRUE(R_BuildWorldViewStandIn(f.draw.get(), &f.world, &refdef, 640, 480, f.keys.data(),
                                        (int)f.keys.size()));
    const GfxViewInfo &view = f.draw->views[0];
    const GfxDrawSurfListInfo &lit = view.lists[R_VIEW_LIST_LIT];
    // One key per (material, probe): a, b, c with probe 3, c with probe 4.
    ASSERT_EQ(lit.drawSurfCount, 4);
    EXPECT_EQ(lit.baseTechType, TECHNIQUE_LIT);
    EXPECT_EQ(lit.viewInfo, &view);
    for (int i = 1; i < R_VIEW_LIST_COUNT; ++i)
        EXPECT_EQ(view.lists[i].drawSurfCount, 0);
    std::multiset<uint16_t> seen;
    for (int i = 0; i < lit.drawSurfCount; ++i)
    {
        const GfxDrawSurf key = lit.drawSurfs[i];
        if (i)
        {
            EXPECT_LT(lit.drawSurfs[i - 1], key);
        }
        EXPECT_EQ(R_DrawSurfType(key), R_SURFTYPE_WORLD_TRIANGLES);
        EXPECT_EQ(R_DrawSurfPrimaryLight(key), 0);
        EXPECT_EQ(R_DrawSurfFade(key), 0);
        const std::vector<uint16_t> stream = StreamSurfaces(f.draw.get(), key);
        ASSERT_FALSE(stream.empty());
        for (uint16_t s : stream)
        {
            seen.insert(s);
            EXPECT_EQ(f.surfaces[s].material->drawSurf >> 33 & 0x7FF, (uint64_t)R_DrawSurfMaterialIndex(key));
            EXPECT_EQ(f.surfaces[s].reflectionProbeIndex, R_DrawSurfReflectionProbe(key));
        }
        // Within a stream: lightmap, then vertices and indices in order, so
        // the back end's runs merge.
        for (size_t k = 1; k < stream.size(); ++k)
        {
            const GfxSurface &a = f.surfaces[stream[k - 1]], &b = f.surfaces[stream[k]];
            EXPECT_TRUE(a.lightmapIndex < b.lightmapIndex ||
                        (a.lightmapIndex == b.lightmapIndex && a.firstVertex <= b.firstVertex));
        }
    }
    EXPECT_EQ(seen, (std::multiset<uint16_t>{0, 1, 2, 3, 4, 5}));
    // Material c (sorted first) comes first; a's stream holds 5 (lightmap 1)
    // before 0 and 2 (no lightmap, one run).
    EXPECT_EQ(R_DrawSurfMaterialIndex(lit.drawSurfs[0]), 0);
    EXPECT_EQ(StreamSurfaces(f.draw.get(), lit.drawSurfs[2]), (std::vector<uint16_t>{5, 0, 2}));
}

TEST(SceneStandInTest, TheViewLooksFromTheClientGamesEyeOverTheWholeScreen)
{
    Fixture f;
    const float origin[3] = {100, -50, 64};
    const RefDef refdef = ForwardView(origin);
    ASSERT_TRUE(R_BuildWorldViewStandIn(f.draw.get(), &f.world, &refdef, 640, 480, f.keys.data(),
                                        (int)f.keys.size()));
    const GfxViewInfo &view = f.draw->views[0];
    EXPECT_EQ(view.sceneViewport.width, 640);
    EXPECT_EQ(view.sceneViewport.height, 480);
    EXPECT_EQ(view.displayViewport.width, 640);
    EXPECT_EQ(view.sceneDef.time, 2500);
    EXPECT_FLOAT_EQ(view.sceneDef.floatTime, 2.5f);
    EXPECT_EQ(view.shadowType, R_SHADOW_TYPE_NONE);
    EXPECT_FLOAT_EQ(view.viewParms.origin[0], 100.0f);
    EXPECT_EQ(memcmp(&view.input, &gfxFrontEndCmdBufInput, sizeof(view.input)), 0);

    // Clip space of world points: ahead at the centre, left of the eye on
    // the screen's left (negative x), above it up, all with depth in 0..1.
    auto project = [&](float x, float y, float z, float out[3]) {
        const float p[4] = {x, y, z, 1};
        float c[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                c[j] += p[i] * view.viewParms.viewProjectionMatrix.m[i][j];
        for (int k = 0; k < 3; ++k)
            out[k] = c[k] / c[3];
    };
    float c[3];
    project(300, -50, 64, c);
    EXPECT_NEAR(c[0], 0.0f, 1e-5f);
    EXPECT_NEAR(c[1], 0.0f, 1e-5f);
    EXPECT_GT(c[2], 0.0f);
    EXPECT_LT(c[2], 1.0f);
    project(300, 50, 64, c);   // +y is the view's left
    EXPECT_NEAR(c[0], -0.5f, 1e-5f);
    project(300, -50, 214, c);
    EXPECT_NEAR(c[1], 150.0f / (0.75f * 200.0f), 1e-5f);
    // The inverse takes clip space back.
    GfxMatrix product{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                product.m[i][j] +=
                    view.viewParms.viewProjectionMatrix.m[i][k] * view.viewParms.inverseViewProjectionMatrix.m[k][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-3f) << i << j;
    // The side planes face into the view: a point ahead is in front of all.
    for (int p = 0; p < 4; ++p)
    {
        const float *plane = view.frustumPlanes[p];
        EXPECT_GT(plane[0] * 300 + plane[1] * -50 + plane[2] * 64 - plane[3], 0.0f) << p;
    }
}

TEST(SceneStandInTest, ADrawStreamNamingASurfaceTheWorldLacksEndsTheLevelNamingIt)
{
    Fixture f;
    const uint16_t good[] = {0, 5};
    EXPECT_EQ(R_AddWorldSurfStream(f.draw.get(), &f.world, good, 2), 0);
    const uint16_t bad[] = {1, 6};
    testerrors::Raised raised =
        testerrors::RaiseOf([&] { R_AddWorldSurfStream(f.draw.get(), &f.world, bad, 2); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("draw stream names world surface 6 of 6"), std::string::npos) << raised.message;
    EXPECT_EQ(f.draw->streamCount, 1);
}

TEST(SceneStandInTest, AFullStreamBufferOrKeyListGivesNoView)
{
    Fixture f;
    const float origin[3] = {0, 0, 0};
    const RefDef refdef = ForwardView(origin);
    EXPECT_FALSE(R_BuildWorldViewStandIn(f.draw.get(), &f.world, &refdef, 640, 480, f.keys.data(), 2));
    f.draw->streamsUsed = R_FRAME_STREAM_BYTES - 8;
    f.draw->streamCount = 0;
    EXPECT_FALSE(R_BuildWorldViewStandIn(f.draw.get(), &f.world, &refdef, 640, 480, f.keys.data(),
                                         (int)f.keys.size()));
}
}   // namespace
