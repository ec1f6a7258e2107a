// The back end's 2-D commands on the recording device: the quad batch and
// where it splits, the fade and flash colours, and the commands that draw
// what is pending before they change state.
#include <math.h>

#include <string>
#include <vector>

#include "renderer/r_backend_local.h"
#include "tests/renderer/rb_draw_test.h"

namespace
{
// Collects commands back to back in one byte buffer, the form in which RB_ExecuteRenderCommands
// takes a list. Add and Raw return the object so that a test can chain them, and Execute closes
// the list and runs it. The end marker stays in the buffer, so a test builds a new CmdBytes for
// each run.
class CmdBytes
{
public:
    // The command is taken by value, so stamping the header leaves the caller's struct alone and
    // the test can change it and add it again. The stored size is sizeof(T): data that trails a
    // command, such as vertices, has to be a member of T to be counted. T must begin with room for
    // the header, as the first bytes are overwritten.
    template <typename T> CmdBytes &Add(T cmd, RenderCommandId id)
    {
        // Every command begins with its header.
        const RenderCmdHeader header = {(uint16_t)id, (uint16_t)sizeof(T)};
        memcpy((void *)&cmd, &header, sizeof(header));
        const uint8_t *at = (const uint8_t *)&cmd;
        bytes_.insert(bytes_.end(), at, at + sizeof(T));
        return *this;
    }
    CmdBytes &Raw(const void *data, size_t size)
    {
        const uint8_t *at = (const uint8_t *)data;
        bytes_.insert(bytes_.end(), at, at + size);
        return *this;
    }
    // The marker's size of 4 is the header alone, with no payload behind it.
    void Execute()
    {
        const RenderCmdHeader end = {RC_END_OF_LIST, 4};
        Raw(&end, sizeof(end));
        RB_ExecuteRenderCommands(bytes_.data());
    }

private:
    std::vector<uint8_t> bytes_;
};

// The tests share the globals behind the back end: tess holds the batch being built, source the
// inputs of the commands and state what was last set up for drawing. A quad stays in tess until
// something forces a draw, so a test reads either the pending vertices or the draw calls the
// device recorded.
class TwoDBatch : public rbdrawtest::DrawTest
{
protected:
    void SetUp() override
    {
        rbdrawtest::DrawTest::SetUp();
        UseOnePassAndEmptyTess();
        // The expected values below are worked out from this 640 x 480 target, for example a
        // full-target corner at (640, 480) or a viewport share of 320 / 640.
        source->renderTargetWidth = 640;
        source->renderTargetHeight = 480;
    }

    // Some tests end with quads still pending; dropping the counts first keeps the batch from
    // reaching the base class's teardown or the next test.
    void TearDown() override
    {
        tess.vertexCount = 0;
        tess.indexCount = 0;
        rbdrawtest::DrawTest::TearDown();
    }

    // The quad spans x 10 to 40 and y 20 to 60, with s from 0.25 to 0.75 and t from 0.5 to 1.
    // Calls with the same material add to one batch.
    void Pic(rbdrawtest::TestMaterial *m)
    {
        RB_DrawStretchPic(&m->material, 10, 20, 30, 40, 0.25f, 0.5f, 0.75f, 1.0f, 0xFF102030u);
    }

    // Counts what was recorded since the last faked3d::ClearCalls, so a test that clears in
    // between starts again from zero.
    static int Draws() { return Count("DrawIndexedPrimitive"); }
};

TEST_F(TwoDBatch, OneMaterialSplitsOnlyWhenTheVerticesRunOut)
{
    // 1362 quads of 4 vertices make 5448, the last whole quad that fits under the limit of 5450;
    // one more would need 5452.
    for (int i = 0; i < 1362; ++i)
        Pic(&mtl);
    EXPECT_EQ(0, Draws());
    EXPECT_EQ(5448, tess.vertexCount);
    EXPECT_EQ(1362 * 6, tess.indexCount);
    EXPECT_EQ(TECHNIQUE_UNLIT, state->techType);
    Pic(&mtl);   // 5448 + 4 > 5450
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(4, tess.vertexCount);
    EXPECT_EQ(6, tess.indexCount);
    // These 37 quads join the one left pending by the split. The 38 together need 152 vertices, so
    // they go out in a single second draw.
    for (int i = 1363; i < 1400; ++i)
        Pic(&mtl);
    RB_EndTessSurfaceIfPending();
    EXPECT_EQ(2, Draws());
}

TEST_F(TwoDBatch, QuadVerticesAndIndices)
{
    // The second quad is the one examined: its indices must be offset by the 4 vertices before it,
    // which a first quad starting at 0 could not show.
    Pic(&mtl);
    Pic(&mtl);
    // Corners run top left, top right, bottom right, bottom left, each as x, y, s, t.
    const float expected[4][4] = {{10, 20, 0.25f, 0.5f}, {40, 20, 0.75f, 0.5f}, {40, 60, 0.75f, 1}, {10, 60, 0.25f, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const GfxVertex &v = tess.verts[4 + i];
        EXPECT_EQ(expected[i][0], v.xyzw[0]) << i;
        EXPECT_EQ(expected[i][1], v.xyzw[1]) << i;
        EXPECT_EQ(0.0f, v.xyzw[2]);
        EXPECT_EQ(1.0f, v.xyzw[3]);
        EXPECT_EQ(expected[i][2], v.texCoord[0]) << i;
        EXPECT_EQ(expected[i][3], v.texCoord[1]) << i;
        EXPECT_EQ(0xFF102030u, v.color);
        EXPECT_EQ(0x3FFE7F7Fu, v.normal);
    }
    // The pattern 3, 0, 2, 2, 0, 1 with the base vertex 4 added.
    const uint16_t indices[6] = {7, 4, 6, 6, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], tess.indices[6 + i]) << i;
}

TEST_F(TwoDBatch, MaterialChangesAndStateCommandsDrawThePendingBatch)
{
    // The first two quads share a batch. The change to the other material draws them, and the
    // change back draws the single quad of the other material, which leaves the fourth quad
    // pending for the colour command.
    Pic(&mtl);
    Pic(&mtl);
    Pic(&other);
    EXPECT_EQ(1, Draws());
    Pic(&mtl);
    EXPECT_EQ(2, Draws());
    // Id 1 draws the pending quad before the constant changes.
    GfxCmdSetMaterialColor color = {};
    color.color[0] = 0.5f;
    color.color[3] = 1.0f;
    // The version is a 16-bit counter that goes up by one for each write of the constant, hence
    // the cast in the comparison below, which lets it wrap.
    const uint16_t version = source->constVersions[41];
    CmdBytes().Add(color, RC_SET_MATERIAL_COLOR).Execute();
    EXPECT_EQ(3, Draws());
    EXPECT_EQ(0.5f, source->input.consts[41][0]);
    EXPECT_EQ(1.0f, source->input.consts[41][3]);
    EXPECT_EQ((uint16_t)(version + 1), source->constVersions[41]);

    // Id 5: the viewport, changed and with no projection set.
    Pic(&mtl);
    GfxCmdSetViewport viewport = {};
    viewport.viewport = GfxViewport{8, 16, 320, 200};
    // Start from the opposite of what the command must leave behind, so that the flag and the mode
    // checked below can only come from it.
    source->viewMode = R_VIEW_MODE_2D;
    source->viewportDirty = false;
    CmdBytes().Add(viewport, RC_SET_VIEWPORT).Execute();
    EXPECT_EQ(4, Draws());
    EXPECT_EQ(320, source->viewViewport.width);
    EXPECT_EQ(16, source->viewViewport.y);
    EXPECT_TRUE(source->viewportDirty);
    EXPECT_EQ(R_VIEW_MODE_NONE, source->viewMode);
}

TEST_F(TwoDBatch, AViewportCommandReachesTheDeviceBeforeTheNextBatchDraws)
{
    source->renderTargetFull = false;
    GfxCmdSetViewport viewport = {};
    viewport.viewport = GfxViewport{8, 16, 320, 200};
    GfxCmdProjection projection = {};
    projection.mode = R_PROJECTION_2D;
    // Drawing one batch beforehand gets the set-up for the old viewport out of the way; after the
    // clear, the recorded calls belong to the two commands and the batch that follows them.
    Pic(&mtl);
    RB_EndTessSurfaceIfPending();
    faked3d::ClearCalls();
    CmdBytes().Add(viewport, RC_SET_VIEWPORT).Add(projection, RC_PROJECTION).Execute();
    Pic(&mtl);
    RB_EndTessSurfaceIfPending();
    const std::vector<std::string> calls = faked3d::Calls();
    // Both positions start at the size of the list, which stands for not found. The search keeps
    // the first matching viewport call and the last draw.
    size_t viewportAt = calls.size();
    size_t drawAt = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].rfind("SetViewport 8 16 320 200", 0) == 0 && viewportAt == calls.size())
            viewportAt = i;
        if (calls[i].rfind("DrawIndexedPrimitive", 0) == 0)
            drawAt = i;
    }
    ASSERT_LT(viewportAt, calls.size());
    EXPECT_LT(viewportAt, drawAt);
    EXPECT_FALSE(source->viewportDirty);
    EXPECT_EQ(320, state->viewport.width);
    // The size constant stays that of the whole target, while the lookup scale follows the
    // viewport: 320 / 640 x 0.5 = 0.25.
    EXPECT_EQ(640.0f, source->input.consts[CONST_SRC_CODE_RENDER_TARGET_SIZE][0]);
    EXPECT_EQ(320.0f / 640 * 0.5f, source->input.consts[CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE][0]);
}

TEST_F(TwoDBatch, FullTargetQuadDrawsWhatIsPendingThenItself)
{
    Pic(&mtl);
    GfxCmdDrawFullTargetQuad quad = {};
    quad.material = &other.material;
    quad.s1 = 1;
    quad.t1 = 0.5f;
    quad.color = 0x80FFFFFFu;
    // The quad is laid out in target pixels, so the command has to switch from the 3-D mode to the
    // 2-D one by itself.
    source->viewMode = R_VIEW_MODE_3D;
    CmdBytes().Add(quad, RC_DRAW_FULL_TARGET_QUAD).Execute();
    EXPECT_EQ(2, Draws());
    EXPECT_EQ(R_VIEW_MODE_2D, source->viewMode);
    EXPECT_EQ(640.0f, tess.verts[2].xyzw[0]);
    EXPECT_EQ(480.0f, tess.verts[2].xyzw[1]);
    EXPECT_EQ(0.5f, tess.verts[2].texCoord[1]);
    EXPECT_EQ(0x80FFFFFFu, tess.verts[0].color);
}

TEST_F(TwoDBatch, CapturedFrameFadeAndFlashColours)
{
    // The fade and the flash draw with these code materials, so a missing one is reported here
    // rather than as wrong colours further down.
    ASSERT_NE(nullptr, R_CodeMaterial("shellshock"));
    ASSERT_NE(nullptr, R_CodeMaterial("shellshock_flashed"));
    struct Fade
    {
        int elapsed;
        int duration;
        int alpha;   // -1: nothing drawn
    };
    // Alpha is 0.01 raised to elapsed / duration, capped at 0.99 and scaled to a byte, so the
    // first row gives 0.99 x 255 = 252.45, or 252. Nothing is drawn once the whole duration has
    // passed, nor when the capture time lies after the scene's time, as with -1.
    const Fade fades[] = {
        {0, 1000, 252},        // 0.01^0 = 1, at most 0.99
        {250, 1000, 81},       // 0.316 x 255 = 80.6
        {900, 1000, 4},        // 0.0158 x 255 = 4.04
        {1000, 1000, -1},
        {-1, 1000, -1},
        {100000, 500, -1},     // captured long ago
    };
    source->sceneDef.time = 50000;
    for (const Fade &f : fades)
    {
        SCOPED_TRACE(f.elapsed);
        faked3d::ClearCalls();
        // Clearing the colour lets a row that draws nothing be told from one that draws: the
        // vertices of the previous row would otherwise still be there.
        tess.verts[0].color = 0;
        RB_SetCaptureSlotTime(1, source->sceneDef.time - f.elapsed);
        GfxCmdCapturedFrameFade fade = {};
        fade.duration = f.duration;
        fade.x = 0.25f;
        fade.y = 0.5f;
        fade.w = 0.5f;
        fade.h = 0.25f;
        fade.slot = 1;
        CmdBytes().Add(fade, RC_CAPTURED_FRAME_FADE).Execute();
        if (f.alpha < 0)
        {
            EXPECT_EQ(0u, tess.verts[0].color);
            continue;
        }
        // Checks the table against the formula first, so a failure shows whether the expected
        // number or the command is off.
        const double computed = round(fmin(pow(0.01, (double)f.elapsed / f.duration), 0.99) * 255.0);
        EXPECT_EQ(f.alpha, (int)computed);
        EXPECT_EQ(((uint32_t)f.alpha << 24) | 0xFFFFFFu, tess.verts[0].color);
        // The far corner lies at w and h of the target, 0.5 x 640 and 0.25 x 480. The texture
        // coordinates there are x + w and y + h, both 0.75, so x and y choose the part of the
        // saved screen that is shown.
        EXPECT_EQ(320.0f, tess.verts[2].xyzw[0]);
        EXPECT_EQ(120.0f, tess.verts[2].xyzw[1]);
        EXPECT_EQ(0.75f, tess.verts[2].texCoord[0]);
        EXPECT_EQ(0.75f, tess.verts[2].texCoord[1]);
        EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image, source->input.codeImages[9]);
    }

    struct Flash
    {
        float brightness;
        float alpha;
        uint32_t color;
    };
    // Brightness fills the three colour bytes and alpha the top one. Each is clamped to 0..1,
    // scaled by 255 and rounded, so 0.5 gives 127.5 and then 128, or 0x80.
    const Flash flashes[] = {
        {0.25f, 0.6f, 0x99404040u},   // grey 63.75 -> 64, alpha 153
        {1.0f, 1.0f, 0xFFFFFFFFu},
        {0.0f, 0.5f, 0x80000000u},
        {2.0f, 1.5f, 0xFFFFFFFFu},    // above 1 stays white rather than wrapping the byte
        {-1.0f, -0.5f, 0x00000000u},
    };
    for (const Flash &f : flashes)
    {
        GfxCmdFlashOverlay flash = {};
        flash.brightness = f.brightness;
        flash.alpha = f.alpha;
        flash.w = 1.0f;
        flash.h = 1.0f;
        CmdBytes().Add(flash, RC_FLASH_OVERLAY).Execute();
        EXPECT_EQ(f.color, tess.verts[0].color) << f.brightness;
        EXPECT_EQ(640.0f, tess.verts[2].xyzw[0]);
    }
}

TEST_F(TwoDBatch, CaptureCommandsStoreTheTimeAndOnlyIdTwoCopies)
{
    source->sceneDef.time = 1234;
    // Clear the slots so that the times read back below can only have been stored by the commands.
    RB_SetCaptureSlotTime(0, 0);
    RB_SetCaptureSlotTime(2, 0);
    Pic(&mtl);
    GfxCmdCaptureFrame capture = {};
    capture.slot = 0;
    state->renderTargetId = R_RENDERTARGET_FRAME_BUFFER;
    faked3d::ClearCalls();
    CmdBytes().Add(capture, RC_CAPTURE_FRAME).Execute();
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(1234, RB_GetCaptureSlotTime(0));
    // The copy runs from the frame buffer's surface to the saved screen's image; both must exist
    // before its StretchRect can be expected.
    ASSERT_NE(nullptr, gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image);
    ASSERT_NE(nullptr, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].surface.color);
    EXPECT_EQ(1, Count("StretchRect"));

    faked3d::ClearCalls();
    source->sceneDef.time = 2000;
    GfxCmdCaptureFrameTime timeOnly = {};
    timeOnly.slot = 2;
    GfxCmdCaptureFrameTime outside = {};
    outside.slot = R_CAPTURE_SLOT_COUNT;   // no slot: nothing stored
    CmdBytes().Add(timeOnly, RC_CAPTURE_FRAME_TIME).Add(outside, RC_CAPTURE_FRAME_TIME).Execute();
    EXPECT_EQ(2000, RB_GetCaptureSlotTime(2));
    EXPECT_EQ(1234, RB_GetCaptureSlotTime(0));
    EXPECT_EQ(0, Count("StretchRect"));
}

TEST_F(TwoDBatch, RawImageGoesThroughAnOffscreenSurface)
{
    // Two pixels of four bytes: the source is 2 x 1, while width and height give the 64 x 32 area
    // it is stretched over.
    const uint8_t pixels[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    GfxCmdDrawRawImage raw = {};
    raw.x = 4;
    raw.y = 8;
    raw.width = 64;
    raw.height = 32;
    raw.columns = 2;
    raw.rows = 1;
    raw.pixels = &pixels[0][0];
    Pic(&mtl);
    CmdBytes().Add(raw, RC_DRAW_RAW_IMAGE).Execute();
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(1, Count("CreateOffscreenPlainSurface 2x1 fmt=22 pool=0"));
    EXPECT_EQ(1, Count("LockRect"));
    ASSERT_NE(nullptr, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].surface.color);
    EXPECT_EQ(1, Count("StretchRect"));
    // No pixels or an empty size: nothing is made.
    faked3d::ClearCalls();
    raw.pixels = nullptr;
    // Copied after the pixels were cleared, then given pixels again, so that each of the two
    // commands lacks just one thing.
    GfxCmdDrawRawImage empty = raw;
    empty.pixels = &pixels[0][0];
    empty.columns = 0;
    CmdBytes().Add(raw, RC_DRAW_RAW_IMAGE).Add(empty, RC_DRAW_RAW_IMAGE).Execute();
    EXPECT_EQ(0, Count("CreateOffscreenPlainSurface"));
}

TEST_F(TwoDBatch, RotatedPicsTurnTheirCornersOrTheirTexture)
{
    GfxCmdStretchPicRotateXY rotated = {};
    rotated.material = &mtl.material;
    rotated.w = 4;
    rotated.h = 2;
    rotated.s1 = rotated.t1 = 1;
    rotated.rotation = 90;
    CmdBytes().Add(rotated, RC_STRETCH_PIC_ROTATE_XY).Execute();
    // The quad turns about its own centre (2, 1). Its top-left corner has the offset (-2, -1),
    // which a turn of 90 degrees takes to (1, -2), so it ends at (3, -1).
    const float corners[4][2] = {{3, -1}, {3, 3}, {1, 3}, {1, -1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(corners[i][0], tess.verts[i].xyzw[0], 1e-5) << i;
        EXPECT_NEAR(corners[i][1], tess.verts[i].xyzw[1], 1e-5) << i;
    }

    GfxCmdStretchPicRotateST turned = {};
    turned.material = &mtl.material;
    turned.w = 8;
    turned.h = 8;
    turned.centerS = 0.5f;
    turned.centerT = 0.5f;
    turned.radius = 0.5f;
    turned.scaleS = 1;
    turned.scaleT = 1;
    turned.rotation = 90;
    // Here the corners stay in place and only the texture coordinates turn. The turned offset is
    // scaled by the radius and added to the centre: s = 0.5 + 0.5 x 1 = 1 and t = 0.5 - 0.5 x 1 =
    // 0.
    CmdBytes().Add(turned, RC_STRETCH_PIC_ROTATE_ST).Execute();
    // The top-left corner's offset (-1, -1) turns to (1, -1).
    EXPECT_NEAR(1.0f, tess.verts[0].texCoord[0], 1e-5);
    EXPECT_NEAR(0.0f, tess.verts[0].texCoord[1], 1e-5);
    EXPECT_EQ(0.0f, tess.verts[0].xyzw[0]);
    EXPECT_EQ(8.0f, tess.verts[2].xyzw[1]);

    GfxCmdStretchPic flip = {};
    flip.material = &mtl.material;
    flip.w = flip.h = 1;
    flip.s0 = 0.1f;
    flip.t0 = 0.2f;
    flip.s1 = 0.3f;
    flip.t1 = 0.4f;
    CmdBytes().Add(flip, RC_STRETCH_PIC_FLIP_ST).Execute();
    // The flip exchanges the axes of the texture, so t grows along the top edge and s down the
    // left one. Vertices 0 and 2 would be the same without it; only 1 and 3 tell the difference.
    EXPECT_EQ(0.1f, tess.verts[1].texCoord[0]);
    EXPECT_EQ(0.4f, tess.verts[1].texCoord[1]);
    EXPECT_EQ(0.3f, tess.verts[3].texCoord[0]);
    EXPECT_EQ(0.2f, tess.verts[3].texCoord[1]);
}

TEST_F(TwoDBatch, TrianglesCopyTheirVerticesAndRefuseBadIndices)
{
    // The command's data follows its header as separate arrays, all positions, then all normals,
    // and so on, not as one record per vertex. The member order here is therefore the format
    // itself.
    struct Triangles
    {
        GfxCmdDrawTriangles header;
        float positions[3][4];
        float normals[3][3];
        uint32_t colors[3];
        float st[3][2];
        uint16_t indices[4];   // three, and the padding to 4 bytes
    };
    // A vertex takes 16 + 12 + 4 + 8 = 40 bytes. Any padding the compiler put between the arrays
    // would shift the data after it, so the layout is pinned at build time.
    static_assert(sizeof(Triangles) == 16 + 40 * 3 + 8, "one triangle");
    Triangles tri = {};
    tri.header.material = &mtl.material;
    tri.header.techType = TECHNIQUE_UNLIT;
    tri.header.indexCount = 3;
    tri.header.vertexCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        tri.positions[i][0] = (float)i;
        tri.positions[i][3] = 1;
        tri.normals[i][2] = 1;
        tri.colors[i] = 0xFF0000FFu + (uint32_t)i;
        tri.indices[i] = (uint16_t)(2 - i);
    }
    tri.normals[1][0] = -1;
    tri.normals[1][2] = 0;
    CmdBytes().Add(tri, RC_DRAW_TRIANGLES).Execute();
    EXPECT_EQ(1, Draws());
    // The normals are packed a byte per axis with x lowest: -1 becomes 0x00, 0 becomes 0x7F and 1
    // becomes 0xFE. Vertex 0 points along +z, vertex 1 along -x.
    EXPECT_EQ(0x3FFE7F7Fu, tess.verts[0].normal);
    EXPECT_EQ(0x3F7F7F00u, tess.verts[1].normal);
    EXPECT_EQ(0xFF0000FFu + 2, tess.verts[2].color);
    EXPECT_EQ(2, tess.indices[0]);
    EXPECT_EQ(R_VIEW_MODE_3D, source->viewMode);

    faked3d::ClearCalls();
    // With three vertices the highest valid index is 2. One bad index drops the whole command, so
    // nothing is drawn.
    tri.indices[1] = 3;   // past the vertices
    CmdBytes().Add(tri, RC_DRAW_TRIANGLES).Execute();
    EXPECT_EQ(0, Draws());
}

TEST_F(TwoDBatch, QuadsListsAndTwoDimensionalLines)
{
    GfxCmdDrawQuadPic quad = {};
    quad.material = &mtl.material;
    const float corners[4][2] = {{0, 0}, {5, 1}, {6, 6}, {1, 5}};
    memcpy(quad.verts, corners, sizeof(corners));
    struct QuadList
    {
        GfxCmdDrawQuadList header;
        GfxQuadVertex verts[8];
    } quads = {};
    quads.header.material = &mtl.material;
    quads.header.count = 2;
    quads.verts[5].xy[0] = 9;
    CmdBytes bytes;
    bytes.Add(quad, RC_DRAW_QUAD_PIC).Add(quads, RC_DRAW_QUAD_LIST);
    // A list whose count does not fit its bytes is stepped over.
    QuadList tooMany = quads;
    // Three quads need 12 vertices and the command carries 8. The size in its header still lets
    // the reader find the next command.
    tooMany.header.count = 3;
    bytes.Add(tooMany, RC_DRAW_QUAD_LIST);
    bytes.Execute();
    // The single quad and the list use the same material and so share one batch. The list's
    // vertices start at 4, which puts its vertex 5 at tess.verts[9].
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(6.0f, tess.verts[2].xyzw[1]);
    EXPECT_EQ(1.0f, tess.verts[2].texCoord[0]);
    EXPECT_EQ(9.0f, tess.verts[9].xyzw[0]);

    // A horizontal line one unit wide; a zero-length one has no width.
    struct Lines
    {
        GfxCmdDrawLines header;
        GfxPointVertex ends[4];
    } lines = {};
    // The ends are taken in pairs, and each line becomes a quad widened by half its size to either
    // side, here y 0.5 and -0.5. Two equal ends have no direction to widen across, so vertices 4
    // to 7 all stay on the point.
    lines.header.count = 2;
    lines.header.size = 1;
    lines.header.dimensions = 2;
    lines.ends[1].xyz[0] = 10;
    lines.ends[2].xyz[0] = lines.ends[3].xyz[0] = 3;
    faked3d::ClearCalls();
    CmdBytes().Add(lines, RC_DRAW_LINES).Execute();
    ASSERT_NE(nullptr, R_CodeMaterial("white"));
    {
        EXPECT_EQ(0.5f, tess.verts[0].xyzw[1]);
        EXPECT_EQ(10.0f, tess.verts[1].xyzw[0]);
        EXPECT_EQ(-0.5f, tess.verts[3].xyzw[1]);
        EXPECT_EQ(3.0f, tess.verts[4].xyzw[0]);
        EXPECT_EQ(0.0f, tess.verts[4].xyzw[1]);
    }
}
}   // namespace

namespace
{
TEST_F(TwoDBatch, ViewportQuadsSetTheirDimensionsOnlyWhenTheyChange)
{
    const GfxViewport viewport = {160, 120, 320, 240};
    const uint16_t version = source->constVersions[CONST_SRC_CODE_VIEWPORT_DIMENSIONS];
    RB_DrawViewportQuad(&viewport, &mtl.material, 0xFFFFFFFFu);
    EXPECT_EQ(1, Draws());
    // The pointer refers to the live constant, so the checks after the full-target quad read the
    // new values through it. The viewport gives 160 / 640 and 120 / 480, then 640 / 320 and 480 /
    // 240.
    const float *dims = source->input.consts[CONST_SRC_CODE_VIEWPORT_DIMENSIONS];
    EXPECT_EQ(0.25f, dims[0]);
    EXPECT_EQ(0.25f, dims[1]);
    EXPECT_EQ(2.0f, dims[2]);
    EXPECT_EQ(2.0f, dims[3]);
    EXPECT_EQ((uint16_t)(version + 1), source->constVersions[CONST_SRC_CODE_VIEWPORT_DIMENSIONS]);
    EXPECT_EQ(480.0f, tess.verts[2].xyzw[0]);
    EXPECT_EQ(0.75f, tess.verts[2].texCoord[0]);
    EXPECT_EQ(0.75f, tess.verts[2].texCoord[1]);
    // The same viewport again: the quad is drawn, but the constant is not rewritten and its
    // version stays.
    RB_DrawViewportQuad(&viewport, &mtl.material, 0xFFFFFFFFu);
    EXPECT_EQ(2, Draws());
    EXPECT_EQ((uint16_t)(version + 1), source->constVersions[CONST_SRC_CODE_VIEWPORT_DIMENSIONS]);

    RB_DrawFullTargetQuadUnit(&mtl.material);
    EXPECT_EQ(3, Draws());
    EXPECT_EQ(0.0f, dims[0]);
    EXPECT_EQ(1.0f, dims[2]);
    EXPECT_EQ((uint16_t)(version + 2), source->constVersions[CONST_SRC_CODE_VIEWPORT_DIMENSIONS]);
    EXPECT_EQ(640.0f, tess.verts[2].xyzw[0]);
    EXPECT_EQ(1.0f, tess.verts[2].texCoord[1]);
}

TEST_F(TwoDBatch, PointsAndLinesInTheWorldAreProjectedOnTheCpu)
{
    GfxViewParms view = {};
    for (int i = 0; i < 4; ++i)
        view.viewProjectionMatrix.m[i][i] = 1.0f;
    view.viewProjectionMatrix.m[3][3] = 2.0f;   // w 2 for every point
    source->viewParms = &view;
    source->viewMode = R_VIEW_MODE_2D;

    struct Points
    {
        GfxCmdDrawPoints header;
        GfxPointVertex points[1];
    } points = {};
    points.header.count = 1;
    points.header.size = 4;
    points.header.dimensions = 3;
    points.points[0] = GfxPointVertex{{0.5f, 0.25f, 0.125f}, 0xFF00FF00u};
    CmdBytes().Add(points, RC_DRAW_POINTS).Execute();
    EXPECT_EQ(3, source->viewMode);
    // The vertices are already projected when they reach tess, so the matrix in the copy must be
    // the identity; m[3][3] is 1 there, not the view's 2.
    EXPECT_EQ(1.0f, source->viewParmsCopy.viewProjectionMatrix.m[0][0]);
    EXPECT_EQ(1.0f, source->viewParmsCopy.viewProjectionMatrix.m[3][3]);
    // Clip space is 2 wide over 640 pixels, so half of a 4-pixel point is 4 / 640. Multiplying by
    // w, here 2, cancels the later division by w and keeps the size in pixels the same at any
    // distance.
    EXPECT_FLOAT_EQ(0.5f - 4.0f / 640 * 2, tess.verts[0].xyzw[0]);
    EXPECT_FLOAT_EQ(0.25f - 4.0f / 480 * 2, tess.verts[0].xyzw[1]);
    EXPECT_FLOAT_EQ(0.125f - 0.002f, tess.verts[0].xyzw[2]);
    EXPECT_EQ(2.0f, tess.verts[0].xyzw[3]);
    EXPECT_FLOAT_EQ(0.25f + 4.0f / 480 * 2, tess.verts[1].xyzw[1]);
    EXPECT_EQ(1.0f, tess.verts[1].texCoord[1]);
    EXPECT_EQ(0xFF00FF00u, tess.verts[2].color);

    // A line along x, 3 pixels wide: its ends move along y by 3 / 480 x w.
    struct Lines
    {
        GfxCmdDrawLines header;
        GfxPointVertex ends[2];
    } lines = {};
    lines.header.count = 1;
    lines.header.size = 3;
    lines.header.dimensions = 3;
    lines.ends[1].xyz[0] = 1.0f;
    CmdBytes().Add(lines, RC_DRAW_LINES).Execute();
    EXPECT_FLOAT_EQ(0.0f, tess.verts[0].xyzw[0]);
    EXPECT_FLOAT_EQ(3.0f / 480 * 2, tess.verts[0].xyzw[1]);
    EXPECT_FLOAT_EQ(1.0f, tess.verts[1].xyzw[0]);
    EXPECT_FLOAT_EQ(-3.0f / 480 * 2, tess.verts[2].xyzw[1]);
    // view is a local of this test, and source outlives it; the pointer must not be left behind.
    source->viewParms = nullptr;
}
}   // namespace
