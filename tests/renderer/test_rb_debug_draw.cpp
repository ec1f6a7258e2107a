// The back end's developer drawing on the recording device: line batches
// that split where they fill up or the depth test changes, plumes that live
// for their duration and fade in its second half, polygon lists larger than
// one surface, and the overlays the dvars choose.
#include <math.h>

#include <string>
#include <vector>

#include "renderer/backend/rb_debug_draw_local.h"
#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/font/r_font_local.h"
#include "tests/renderer/rb_draw_test.h"
#include "tools/fontwriter/fontwriter.h"

namespace
{
// A draw of the log: its vertex and triangle counts and whether depth was
// tested (the last "SetRenderState 7" before it).
struct Draw
{
    int vertices;
    int triangles;
    bool depthTest;
};

// Makes the log predictable: the code materials are `other` except for the two names given `mtl`,
// the view-projection is the identity, and the call log starts empty. The material table, tess and
// the dvars outlive a test, so TearDown restores or resets them.
class BackEndDebugDraw : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        rbdrawtest::DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        // "$line" tests depth, everything else does not.
        mtl.bits[0].loadBits[1] = 0xC;
        // Saved before the fill below overwrites the table; TearDown copies it back.
        memcpy(savedCodeMaterials, rgp_codeMaterials, sizeof(savedCodeMaterials));
        // The fill comes before the two named entries because it would overwrite them if it ran
        // later. It also leaves a non-null material under names no test mentions.
        for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
            rgp_codeMaterials[i] = &other.material;
        SetCodeMaterial("$line", &mtl);
        SetCodeMaterial("frame_color_debug", &mtl);
        source->renderTargetWidth = 640;
        source->renderTargetHeight = 480;
        // view starts zeroed, so setting the diagonal is enough for a full identity matrix.
        for (int i = 0; i < 4; ++i)
            view.viewProjectionMatrix.m[i][i] = 1.0f;
        view.axis[0][0] = 1.0f;   // forward x, left y, up z
        view.axis[1][1] = 1.0f;
        view.axis[2][2] = 1.0f;
        source->viewParms = &view;
        source->viewMode = R_VIEW_MODE_2D;
        // Comes last so that calls logged during set-up are not counted among a test's draws.
        faked3d::ClearCalls();
    }

    void TearDown() override
    {
        // tess is shared between tests, so its counts go back to zero rather than carry a batch
        // over.
        tess.vertexCount = 0;
        tess.indexCount = 0;
        // view is a member of this fixture, so source must not keep its address once the fixture
        // is destroyed.
        source->viewParms = nullptr;
        memcpy(rgp_codeMaterials, savedCodeMaterials, sizeof(savedCodeMaterials));
        // The dvars are reset here because TearDown still runs after a failed ASSERT has left the
        // test body early.
        Dvar_SetInt(r_showFbColorDebug, 0, DVAR_SOURCE_INTERNAL);
        Dvar_SetBool(r_showFloatZDebug, false);
        Dvar_SetBool(sc_showDebug, false);
        rbdrawtest::DrawTest::TearDown();
    }

    static void SetCodeMaterial(const char *name, rbdrawtest::TestMaterial *m)
    {
        // Names and materials share their index. The loop has no early exit, so a name listed
        // twice is set twice; an unknown name changes nothing and raises no failure.
        for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
        {
            if (strcmp(r_codeMaterialNames[i], name) == 0)
                rgp_codeMaterials[i] = &m->material;
        }
    }

    // Replays the log in order, carrying the last depth state forward to each draw. The state
    // starts as false, so a draw logged after ClearCalls reads as untested until the state is set
    // again, even if it was on before the clear.
    static std::vector<Draw> Draws()
    {
        std::vector<Draw> draws;
        bool depth = false;
        for (const std::string &call : faked3d::Calls())
        {
            int a = 0, b = 0, c = 0, vertices = 0, start = 0, triangles = 0;
            if (sscanf(call.c_str(), "SetRenderState 7 %d", &a) == 1)
                depth = a != 0;
            else if (sscanf(call.c_str(), "DrawIndexedPrimitive %d %d %d %d %d %d", &a, &b, &c, &vertices, &start,
                            &triangles) == 6)
                draws.push_back({vertices, triangles, depth});
        }
        return draws;
    }

    // A segment at the given x from y 0 to y 0.5, in opaque red. Flag 1 asks for the depth test
    // and 0 for none, which is what the batch tests switch on.
    static DebugLine Line(float x, int flags)
    {
        DebugLine line = {};
        line.start[0] = x;
        line.end[0] = x;
        line.end[1] = 0.5f;
        line.colour[0] = line.colour[3] = 1.0f;
        line.flags = flags;
        return line;
    }

    Material *savedCodeMaterials[R_CODE_MATERIAL_COUNT];
    GfxViewParms view = {};
};

// Each line becomes a quad of 4 vertices and 2 triangles. A surface of 5,450 vertices takes 5450 /
// 4 = 1362 whole quads, so 2,000 tested lines split into 1362 and 638, and the single untested
// line needs a third draw.
TEST_F(BackEndDebugDraw, DebugGeometryLineBatchesSplitWhenFullAndWhereTheDepthTestChanges)
{
    std::vector<DebugLine> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back(Line(0.0001f * (float)i, 1));
    lines.push_back(Line(0.5f, 0));
    DebugGlobals debug = {};
    debug.lines = lines.data();
    debug.lineCount = (int)lines.size();
    debug.lineLimit = (int)lines.size();
    RB_DrawDebugGeometry(&debug);

    const std::vector<Draw> draws = Draws();
    ASSERT_EQ(3u, draws.size());
    const int expected[3] = {1362, 638, 1};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(4 * expected[i], draws[i].vertices) << i;
        EXPECT_EQ(2 * expected[i], draws[i].triangles) << i;
        EXPECT_EQ(i < 2, draws[i].depthTest) << i;
    }
    // Drawing consumes the list: the count is back at zero, so the same lines are not drawn again
    // next time.
    EXPECT_EQ(0, debug.lineCount);
    // The line's colour, packed, on every corner of its quad.
    EXPECT_EQ(0xFFFF0000u, tess.verts[0].color);
}

TEST_F(BackEndDebugDraw, DebugGeometryClientLinesDrawInTheirOwnBatchAndASegmentWithoutColourIsWhite)
{
    std::vector<DebugLine> client = {Line(0.1f, 0), Line(0.2f, 0)};
    DebugGlobals debug = {};
    debug.clientLines = client.data();
    debug.clientLineCount = 2;
    RB_DrawDebugGeometry(&debug);
    const std::vector<Draw> draws = Draws();
    // The main line list is empty here and must not add a draw of its own; the two client lines
    // share one batch of 2 * 4 vertices.
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(8, draws[0].vertices);
    EXPECT_FALSE(draws[0].depthTest);

    RBDebugLineBatch *batch = RB_DebugLineBatch(RB_DEBUG_LINE_BATCH_LINES);
    const float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    // The last argument is the vertex count so far and the result is the new one, so the caller
    // has to carry it from call to call. From 0 the two end points land in verts[0] and verts[1].
    EXPECT_EQ(2, RB_AddDebugLineSegment(batch, a, b, nullptr, 0));
    EXPECT_EQ(0xFFFFFFFFu, batch->verts[0].color);
    EXPECT_EQ(6.0f, batch->verts[1].xyz[2]);
    // A full batch is drawn before the segment starts it again.
    faked3d::ClearCalls();
    // One free vertex can't take a segment's two, so the batch is flushed and the new segment
    // starts at 0, giving 2 again instead of a count past the end. The flush draws 1362 segments,
    // each as a quad.
    EXPECT_EQ(2, RB_AddDebugLineSegment(batch, a, b, nullptr, RB_DEBUG_LINE_BATCH_VERTS - 1));
    ASSERT_EQ(1u, Draws().size());
    EXPECT_EQ(4 * 1362, Draws()[0].vertices);
}

TEST_F(BackEndDebugDraw, DebugGeometryPlumeShowsForItsDurationAndFadesInItsSecondHalf)
{
    struct Case
    {
        // Milliseconds since the plume's start time of 5000; a negative age is a plume that has
        // not begun yet.
        int age;
        bool shown;
        float alpha;
    };
    // Both ends of the duration are included: age 1000 still yields a string, with alpha 0, and
    // 1001 yields none. In the second half alpha is the time left over half the duration: (1000 -
    // 750) / 500 = 0.5 and (1000 - 900) / 500 = 0.2.
    const Case cases[] = {{-1, false, 0}, {0, true, 1}, {250, true, 1}, {500, true, 1},
                          {750, true, 0.5f}, {900, true, 0.2f}, {1000, true, 0}, {1001, false, 0}};
    for (const Case &c : cases)
    {
        // Strings and plume are built afresh for each case because drawing writes the faded alpha
        // back into the plume; a reused one would start from the previous case's alpha.
        std::vector<DebugString> strings(4);
        DebugPlume plume = {{10, 20, 30}, {0.25f, 0.5f, 0.75f, 1}, 42, 5000, 1000};
        DebugGlobals debug = {};
        debug.plumes = &plume;
        debug.plumeCount = 1;
        debug.plumeLimit = 1;
        debug.strings = strings.data();
        debug.stringLimit = (int)strings.size();
        source->sceneDef.time = 5000 + c.age;
        RB_DrawDebugPlumes(&debug);
        // A plume is not drawn directly: it is turned into a debug string, so the string count
        // tells whether it was shown. ASSERT stops before strings[0] is read in vain.
        ASSERT_EQ(c.shown ? 1 : 0, debug.stringCount) << c.age;
        if (!c.shown)
            continue;
        const DebugString &s = strings[0];
        EXPECT_STREQ("42", s.text);
        EXPECT_NEAR(c.alpha, s.colour[3], 1e-5f) << c.age;
        EXPECT_NEAR(c.alpha, plume.colour[3], 1e-5f) << c.age;
        EXPECT_EQ(0.75f, s.colour[2]);
        EXPECT_EQ(0.5f, s.scale);
        // Swaying along the view's left axis with a period of 500 ms, rising 0.064 a ms.
        EXPECT_EQ(10.0f, s.origin[0]);
        // 0.012566371 is 2 pi / 500. Ages that are multiples of 250 give a sine of zero, so 900 is
        // the case that really shows the sway: 20 + 4 * sin(3.6 pi) is about 16.2. Its height is
        // 30 + 57.6 = 87.6.
        EXPECT_NEAR(20.0f + 4.0f * sinf((float)c.age * 0.012566371f), s.origin[1], 1e-3f) << c.age;
        EXPECT_NEAR(30.0f + 0.064f * (float)c.age, s.origin[2], 1e-3f) << c.age;
    }
    EXPECT_EQ(0.0f, RB_DebugPlumeAlpha(1000, 1000));
    // A zero duration must give full alpha at age 0 and not the result of 0 / 0.
    EXPECT_EQ(1.0f, RB_DebugPlumeAlpha(0, 0));
}

TEST_F(BackEndDebugDraw, DebugGeometryPolygonListsLargerThanASurfaceSplitWithoutLoss)
{
    // 600 polygons of 10 vertices: 6,000 vertices, one surface holds 5,450.
    const int polyCount = 600;
    const int n = 10;
    std::vector<float[3]> verts(polyCount * n);
    for (size_t i = 0; i < verts.size(); ++i)
    {
        // 0.6283185 is a tenth of a full turn, so each run of ten vertices is a regular decagon.
        // The polygons lie on top of one another; the counts matter here, not the picture.
        const float angle = (float)(i % n) * 0.6283185f;
        verts[i][0] = 0.1f * cosf(angle);
        verts[i][1] = 0.1f * sinf(angle);
        verts[i][2] = 0.5f;
    }
    std::vector<DebugPoly> polys;
    for (int p = 0; p < polyCount; ++p)
        polys.push_back({{0, 1, 0, 1}, p * n, n});
    // One that names vertices past the list is left out.
    polys.push_back({{0, 1, 0, 1}, polyCount * n - 2, n});
    // The extra polygon starts at 5998 and would run to 6007 in a list of 6,000, so it counts in
    // polyCount but must add neither fill nor outline.
    DebugGlobals debug = {};
    debug.verts = verts.data();
    debug.vertCount = debug.vertLimit = (int)verts.size();
    debug.polys = polys.data();
    debug.polyCount = debug.polyLimit = (int)polys.size();
    RB_DrawDebugGeometry(&debug);

    const std::vector<Draw> draws = Draws();
    // Guards the indexing of the first two draws. 5450 / 10 gives 545 polygons in the first
    // surface and leaves 55 for the second; a fan of 10 vertices has 8 triangles.
    ASSERT_LE(2u, draws.size());
    EXPECT_EQ(545 * n, draws[0].vertices);
    EXPECT_EQ(545 * (n - 2), draws[0].triangles);
    EXPECT_EQ(55 * n, draws[1].vertices);
    EXPECT_EQ(55 * (n - 2), draws[1].triangles);
    // Then every edge of every polygon, closing ones too, without depth testing.
    int outlineLines = 0;
    for (size_t i = 2; i < draws.size(); ++i)
    {
        EXPECT_FALSE(draws[i].depthTest);
        outlineLines += draws[i].vertices / 4;
    }
    // Edges are counted over however many batches they took. The rejected polygon would have
    // raised the sum from 6,000 to 6,010.
    EXPECT_EQ(polyCount * n, outlineLines);
    EXPECT_EQ(0, debug.polyCount);
}

TEST_F(BackEndDebugDraw, DebugGeometryPolygonVerticesAndFan)
{
    float verts[4][3] = {{0, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0.5f}};
    DebugPoly poly = {{0, 1, 1, 0.25f}, 0, 4};
    DebugGlobals debug = {};
    debug.verts = verts;
    debug.vertCount = debug.vertLimit = 4;
    debug.polys = &poly;
    debug.polyCount = debug.polyLimit = 1;
    RB_DrawDebugPolygons(&debug);
    // The fill is the first draw; the buffers keep what it held.
    const std::vector<Draw> draws = Draws();
    // One fill and one outline batch: a fan of 4 vertices makes 4 - 2 = 2 triangles, and the
    // outline includes the edge from the last vertex back to the first.
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(4, draws[0].vertices);
    EXPECT_EQ(2, draws[0].triangles);
    EXPECT_EQ(4, draws[1].vertices / 4);   // four edges
    EXPECT_EQ(0, debug.polyCount);
}

TEST_F(BackEndDebugDraw, DebugGeometryStringsFaceTheEyeInTheDeveloperFont)
{
    std::vector<uint8_t> sheet;
    int width = 0;
    int height = 0;
    const fw::FontSource written = fw::BitmapFont("fonts/smalldevfont", "sheet", 1, &sheet, &width, &height);
    const std::vector<uint8_t> file = fw::WriteFontFile(written);
    std::vector<Glyph> glyphs(written.glyphs.size());
    // The glyph records are copied straight from the file bytes behind the header, which relies on
    // Glyph having the same layout in memory as in the file.
    memcpy(glyphs.data(), file.data() + fw::kHeaderSize, glyphs.size() * sizeof(Glyph));
    Font font = {"fonts/smalldevfont", written.pixelHeight, (int)glyphs.size(), &mtl.material, &other.material,
                 glyphs.data()};
    RB_SetDebugFontForTest(&font);

    std::vector<DebugString> strings(1);
    strings[0] = DebugString{{0, 0, 0.5f}, {0, 0, 1, 1}, 2.0f, "7"};
    DebugGlobals debug = {};
    debug.clientStrings = strings.data();
    debug.clientStringCount = 1;
    RB_DrawDebugGeometry(&debug);
    // font and its glyphs are locals, so the override is removed before the assertions, one of
    // which can leave the test early.
    RB_SetDebugFontForTest(nullptr);

    const std::vector<Draw> draws = Draws();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(4, draws[0].vertices);
    EXPECT_EQ(0xFF0000FFu, tess.verts[0].color);
    // x runs along the left axis times -scale, y along the up axis times -scale.
    const Glyph *glyph = R_GetGlyph('7', &font);
    EXPECT_FLOAT_EQ(0.0f, tess.verts[0].xyzw[0]);
    EXPECT_FLOAT_EQ(1.0f - 2.0f * (float)glyph->x0, tess.verts[0].xyzw[1]);
    EXPECT_FLOAT_EQ(0.5f + 1.0f - 2.0f * (float)glyph->y0, tess.verts[0].xyzw[2]);
    // The second corner lies one scaled glyph width further along negative left, which is to the
    // viewer's right, so the text reads left to right.
    EXPECT_FLOAT_EQ(tess.verts[0].xyzw[1] - 2.0f * (float)glyph->pixelWidth, tess.verts[1].xyzw[1]);
}

TEST_F(BackEndDebugDraw, DebugOverlayDvarsChooseOneOverlayInOrder)
{
    IDirect3DSurface9 *savedFloatZ = gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color;
    struct Case
    {
        int fbColor;
        bool floatZ;
        bool floatZSurface;
        bool cookies;
        int draws;
    };
    // The order is colour channels, then float Z, then cookies, and the first dvar that is set
    // wins. With float Z set but no surface the result is 0 draws: it does not fall through to the
    // cookies.
    const Case cases[] = {
        {0, false, false, false, 0}, {1, true, true, true, 2}, {2, true, true, true, 4},
        {0, true, true, true, 1},    {0, true, false, true, 0}, {0, false, false, true, 1},
    };
    for (const Case &c : cases)
    {
        Dvar_SetInt(r_showFbColorDebug, c.fbColor, DVAR_SOURCE_INTERNAL);
        Dvar_SetBool(r_showFloatZDebug, c.floatZ);
        Dvar_SetBool(sc_showDebug, c.cookies);
        // The test needs a non-null pointer here; the address is not a real surface, so nothing
        // may call through it.
        gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color =
            c.floatZSurface ? (IDirect3DSurface9 *)&view : nullptr;
        source->renderTargetWidth = 640;
        source->renderTargetHeight = 480;
        faked3d::ClearCalls();
        RB_DrawDebugOverlays(nullptr);
        EXPECT_EQ(c.draws, (int)Draws().size()) << c.fbColor << c.floatZ << c.floatZSurface << c.cookies;
    }
    gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color = savedFloatZ;
}

TEST_F(BackEndDebugDraw, DebugOverlayQuadsAndColourMatrices)
{
    // The frame's colour channels: three tinted quads then the alpha one.
    RB_ShowFrameColorChannels();
    const float *v = tess.verts[0].xyzw;
    // tess holds the last quad, the alpha one. Its first corner at half of 640 x 480 puts it in
    // the lower right quarter, and it is untinted white.
    EXPECT_EQ(320.0f, v[0]);
    EXPECT_EQ(240.0f, v[1]);
    EXPECT_EQ(0xFFFFFFFFu, tess.verts[0].color);

    // The float-Z target in the middle half of a 640 x 480 target.
    source->renderTargetWidth = 640;
    source->renderTargetHeight = 480;
    IDirect3DSurface9 *savedFloatZ = gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color;
    gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color = (IDirect3DSurface9 *)&view;
    RB_ShowFloatZ();
    gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].surface.color = savedFloatZ;
    // Each row is x, y, s, t. Corners at a quarter and three quarters of the target (640 / 4 =
    // 160, 480 / 4 = 120) use the same fractions as texture coordinates, so the image keeps its
    // own scale.
    const float corners[4][4] = {{160, 120, 0.25f, 0.25f}, {480, 120, 0.75f, 0.25f}, {480, 360, 0.75f, 0.75f},
                                 {160, 360, 0.25f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i][0], tess.verts[i].xyzw[0]) << i;
        EXPECT_EQ(corners[i][1], tess.verts[i].xyzw[1]) << i;
        EXPECT_EQ(corners[i][2], tess.verts[i].texCoord[0]) << i;
        EXPECT_EQ(corners[i][3], tess.verts[i].texCoord[1]) << i;
    }

    // The feedback channels: the alpha quad last, grey from three equal rows,
    // each matrix change a new version of the constants.
    source->renderTargetWidth = 640;
    source->renderTargetHeight = 480;
    const uint16_t before = source->constVersions[30];
    RB_ShowFeedbackChannels();
    // The difference is cut back to 16 bits so that a counter that wraps still compares correctly:
    // from 65534 to 2 is 4 changes.
    EXPECT_EQ(4, (int)(uint16_t)(source->constVersions[30] - before));
    for (int row = 30; row <= 32; ++row)
    {
        const float *m = source->input.consts[row];
        EXPECT_EQ(0.0f, m[0]);
        EXPECT_EQ(1.0f, m[3]);
    }
    EXPECT_EQ(320.0f, tess.verts[0].xyzw[0]);
    EXPECT_EQ(0.5f, tess.verts[0].texCoord[0]);
    EXPECT_EQ(0.75f, tess.verts[2].texCoord[1]);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_DYNAMICSHADOWS].image, source->input.codeImages[10]);
}

TEST_F(BackEndDebugDraw, DebugOverlayShadowCookieOverlayInTheCorner)
{
    const int savedWidth = vidConfig.displayWidth;
    vidConfig.displayWidth = 800;
    R_Set2D(source);
    RB_DrawShadowCookieOverlay();
    // Restored before the first ASSERT, which would otherwise leave the global width changed when
    // it fails.
    vidConfig.displayWidth = savedWidth;
    ASSERT_EQ(1u, Draws().size());
    EXPECT_EQ(4.0f, tess.verts[0].xyzw[0]);
    // The square runs from 4 to 204 on both axes, a side of 200 at a display width of 800.
    EXPECT_EQ(204.0f, tess.verts[2].xyzw[0]);
    EXPECT_EQ(204.0f, tess.verts[2].xyzw[1]);
    const float *parms = source->input.consts[8];
    EXPECT_EQ(0.0f, parms[0]);
    EXPECT_EQ(1.0f, parms[3]);
    const GfxMatrix &projection = source->matrices[R_CodeMatrixSlot(R_MATRIX_PROJECTION, R_FORM_MATRIX)];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(r == c ? 1.0f : 0.0f, projection.m[r][c]);
}
}   // namespace
