// The post effects' shaders on this machine's Direct3D 9 device (Wine on Mesa
// in the test display), with the code zone's own materials and techniques:
// a known picture is put in the scene target, one view's RB_ApplyPostEffects
// runs with one effect asked for, and pixels of the target it ends on are
// read back and set against the screen colour the effect's constants mean.
// Skipped without a display.
#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "core/core.h"
#include "database/db_local.h"
#include "renderer/backend/rb_post_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "tests/support/real_device_window.h"
#include "tests/support/test_random.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb
{
    int r, g, b;
};

// A picture: the colour of each pixel.
typedef std::function<Rgb(int x, int y)> Picture;

Picture Flat(Rgb c)
{
    return [c](int, int) { return c; };
}

// Where the revive effect is all edge: the top left corner and the middles
// of the left and top edges. (Not the right and bottom ones: the stand-in
// blur's linear stretch back from its shrunk rectangle reads the ping-pong
// texels beyond it there.)
const std::pair<int, int> kEdgePixels[] = {{1, 1}, {1, kHeight / 2}, {kWidth / 2, 1}};

// Black with single white pixels at the centre and at the edge pixels: the
// blur makes the edges' dots vanish.
Picture Dots()
{
    return [](int x, int y) {
        bool dot = x == 321 && y == 241;
        for (const auto &at : kEdgePixels)
            dot = dot || (x == at.first && y == at.second);
        return dot ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    };
}

// `top` above row `row`, `bottom` from it on.
Picture RowStep(int row, Rgb top, Rgb bottom)
{
    return [=](int, int y) { return y < row ? top : bottom; };
}

// `left` left of column `column`, `right` from it on.
Picture ColumnStep(int column, Rgb left, Rgb right)
{
    return [=](int x, int) { return x < column ? left : right; };
}

// The renderer started once per process on the machine's device, its code
// materials from the build's code zone, as the program starts it.
bool StartEngine()
{
    static int started = -1;
    if (started >= 0)
        return started != 0;
    started = 0;
    Dvar_Init();
    PMem_InitWithSize(64 * 1024 * 1024);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Com_InitDvars();  // "useFastFile": the materials come from the code zone
    const std::string game = VRN_GAME_DIR;
    Dvar_SetFromStringByName("fs_basepath", game.c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", game.c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    RealDevice_PrepareWindow640();
    DB_SetZoneBaseFolder(game.c_str());
    if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
        return false;
    RendererParams params;
    CL_FillRendererParams(&params);
    R_LoadZonesOfParams(&params);
    DB_WaitForLoader();
    Com_InitHunkMemoryOfSize(8 << 20);
    R_Init();
    if (!r_dx.device)
        return false;
    r_dx.device->BeginScene();
    started = 1;
    return true;
}

// A full-display view at 640 x 480 on the scene target, nothing asked.
std::unique_ptr<GfxViewInfo> PlainView()
{
    std::unique_ptr<GfxViewInfo> view(new GfxViewInfo());
    view->sceneViewport = GfxViewport{0, 0, kWidth, kHeight};
    GfxViewEffects &fx = view->effects;
    fx.fullDisplay = 1;
    fx.zNear = 4.0f;
    for (int i = 0; i < 3; ++i)
        fx.film.darkTint[i] = fx.film.lightTint[i] = 1.0f;
    fx.film.contrast = 1.0f;
    fx.filledByScene = 1;
    return view;
}

IDirect3DSurface9 *TargetSurface(GfxRenderTargetId id)
{
    return gfxRenderTargets[id].surface.color;
}

// Writes the picture into a render target's colour surface.
bool Fill(GfxRenderTargetId id, const Picture &picture)
{
    IDirect3DSurface9 *target = TargetSurface(id);
    if (!target)
        return false;
    D3DSURFACE_DESC desc;
    if (FAILED(target->GetDesc(&desc)))
        return false;
    IDirect3DSurface9 *staging = nullptr;
    if (FAILED(r_dx.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                        &staging, nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    bool ok = SUCCEEDED(staging->LockRect(&locked, nullptr, 0));
    if (ok)
    {
        for (UINT y = 0; y < desc.Height; ++y)
        {
            uint32_t *row = (uint32_t *)((uint8_t *)locked.pBits + (size_t)y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x)
            {
                const Rgb c = picture((int)x, (int)y);
                row[x] = D3DCOLOR_ARGB(255, c.r, c.g, c.b);
            }
        }
        staging->UnlockRect();
        ok = SUCCEEDED(r_dx.device->UpdateSurface(staging, nullptr, target, nullptr));
    }
    staging->Release();
    return ok;
}

// Writes a depth for each pixel into the float-Z target.
bool FillDepth(const std::function<float(int x, int y)> &depthAt)
{
    IDirect3DSurface9 *target = TargetSurface(R_RENDERTARGET_FLOAT_Z);
    D3DSURFACE_DESC desc;
    if (!target || FAILED(target->GetDesc(&desc)) || desc.Format != D3DFMT_R32F)
        return false;
    IDirect3DSurface9 *staging = nullptr;
    if (FAILED(r_dx.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_R32F, D3DPOOL_SYSTEMMEM,
                                                        &staging, nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    bool ok = SUCCEEDED(staging->LockRect(&locked, nullptr, 0));
    if (ok)
    {
        for (UINT y = 0; y < desc.Height; ++y)
        {
            float *row = (float *)((uint8_t *)locked.pBits + (size_t)y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x)
                row[x] = depthAt((int)x, (int)y);
        }
        staging->UnlockRect();
        ok = SUCCEEDED(r_dx.device->UpdateSurface(staging, nullptr, target, nullptr));
    }
    staging->Release();
    return ok;
}

// Writes one depth into the whole float-Z target.
bool FillDepth(float depth)
{
    return FillDepth([depth](int, int) { return depth; });
}

// The pixels of a render target, row after row.
std::vector<Rgb> Read(GfxRenderTargetId id)
{
    std::vector<Rgb> pixels;
    IDirect3DSurface9 *target = TargetSurface(id);
    D3DSURFACE_DESC desc;
    if (!target || FAILED(target->GetDesc(&desc)))
        return pixels;
    IDirect3DSurface9 *copy = nullptr;
    if (FAILED(r_dx.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                        &copy, nullptr)))
        return pixels;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(r_dx.device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        for (UINT y = 0; y < desc.Height; ++y)
        {
            const uint32_t *row = (const uint32_t *)((const uint8_t *)locked.pBits + (size_t)y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x)
                pixels.push_back(Rgb{(int)(row[x] >> 16 & 255), (int)(row[x] >> 8 & 255), (int)(row[x] & 255)});
        }
        copy->UnlockRect();
    }
    copy->Release();
    return pixels;
}

// The documented film grade of one colour (0 to 255 a channel): with a the
// desaturation (at least 2^-12), d = brightness + 0.5 - contrast / 2 and
// tint = dark + (light - dark) x lum,
//   out = d + contrast x tint x (a x lum + (1 - a) x colour).
// Inverted, the contrast is negated and 1 added to d: 1 + 2d minus that.
Rgb Graded(Rgb in, const GfxReviveFilm &film, bool invert = false)
{
    const float c[3] = {in.r / 255.0f, in.g / 255.0f, in.b / 255.0f};
    const float lum = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
    const float a = film.desaturation > 0.000244140625f ? film.desaturation : 0.000244140625f;
    const float d = film.brightness + 0.5f - film.contrast * 0.5f;
    int out[3];
    for (int i = 0; i < 3; ++i)
    {
        const float tint = film.darkTint[i] + (film.lightTint[i] - film.darkTint[i]) * lum;
        const float plain = d + film.contrast * tint * (a * lum + (1.0f - a) * c[i]);
        const float v = invert ? 1.0f + 2.0f * d - plain : plain;
        out[i] = (int)lroundf(fminf(fmaxf(v, 0.0f), 1.0f) * 255.0f);
    }
    return Rgb{out[0], out[1], out[2]};
}

std::string Text(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Each channel within `levels` of the expected colour.
::testing::AssertionResult Near(Rgb got, Rgb want, int levels)
{
    if (abs(got.r - want.r) <= levels && abs(got.g - want.g) <= levels && abs(got.b - want.b) <= levels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Text(got) << ", want " << Text(want);
}

class PostShaderTest : public ::testing::Test
{
protected:
    // The renderer and the code zone go with the suite, so that later suites
    // of the same process start from nothing.
    static void TearDownTestSuite()
    {
        if (r_dx.device)
        {
            r_dx.device->EndScene();
            R_Shutdown(true);
        }
        DB_UnloadAllZones();
        for (const char *name : {"r_fullscreen", "r_customMode", "r_vsync"})
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
    }

    void SetUp() override
    {
        const char *display = getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(StartEngine()) << "no device or no code zone";
    }

    void TearDown() override
    {
        for (const char *name : touched)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        touched.clear();
        r_glowBuild = GfxGlowBuildState{};
    }

    void Set(const char *dvar, const char *value)
    {
        ASSERT_NE(nullptr, Dvar_FindVar(dvar)) << dvar;
        Dvar_SetFromStringByName(dvar, value, DVAR_SOURCE_INTERNAL);
        touched.push_back(dvar);
    }

    // The scene target holds the picture; the view's effects run; the pixels
    // of the target they end on.
    std::vector<Rgb> Run(GfxViewInfo *view, const Picture &picture)
    {
        R_InitSourceState(&gfxCmdBufSourceState, &view->input, false);
        RB_ResetCmdBufState(&gfxCmdBufState);
        RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
        gfxCmdBufSourceState.viewViewport = view->sceneViewport;
        gfxCmdBufSourceState.viewportDirty = true;
        // The view's depth pass leaves its float-Z image, which depth of field reads.
        R_SetCodeImageTexture(&gfxCmdBufSourceState, 20, gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].image);
        EXPECT_TRUE(Fill(R_RENDERTARGET_SCENE, picture));
        RB_ApplyPostEffects(view);
        return Read((GfxRenderTargetId)gfxCmdBufState.renderTargetId);
    }

    static Rgb At(const std::vector<Rgb> &pixels, int x, int y)
    {
        const size_t at = (size_t)y * kWidth + x;
        return at < pixels.size() ? pixels[at] : Rgb{-1000, -1000, -1000};
    }

    std::vector<const char *> touched;
};

const Rgb kInput = {51, 102, 153};
const GfxReviveFilm kNeutral = {{1, 1, 1}, {1, 1, 1}, 0.0f, 1.0f, 0.0f};

// Revive: the centre of the screen is the sharp scene through the centre
// film set, the edges its blur through the edge film set.
TEST_F(PostShaderTest, ReviveGradesTheSharpCentreAndTheBlurredEdgeWithTheirOwnFilmSets)
{
    const GfxReviveFilm edgeDefaults = {{0.931f, 0.955f, 0.939f}, {1, 1.03f, 1.02f}, 0.264f, 2.84f, 1.0f};
    const GfxReviveFilm centreDefaults = {{0.978f, 1.01f, 0.975f}, {1.02f, 1, 0.99f}, 0.234f, 1.9f, 0.845f};
    const GfxReviveFilm warmEdge = {{1, 0.5f, 0.25f}, {1, 0.5f, 0.25f}, 0.0f, 1.0f, 0.0f};
    struct Row
    {
        const char *name;
        GfxReviveFilm edge, centre;
        Picture picture;
        Rgb centreWant, edgeWant;
    } const rows[] = {
        {"the dvars' defaults", edgeDefaults, centreDefaults, Flat(kInput), Graded(kInput, centreDefaults),
         Graded(kInput, edgeDefaults)},
        {"a neutral centre and a tinted edge", warmEdge, kNeutral, Flat(kInput), kInput, Rgb{51, 51, 38}},
        // The dots stay in the sharp centre and are blurred away at the edges.
        {"neutral sets over single dots", kNeutral, kNeutral, Dots(), Rgb{255, 255, 255}, Rgb{0, 0, 0}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        GfxReviveEffect &revive = view->effects.revive;
        revive.active = 1;
        revive.blurRadius = 6.4f;
        revive.edge = row.edge;
        revive.center = row.centre;
        const std::vector<Rgb> out = Run(view.get(), row.picture);
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        EXPECT_TRUE(Near(At(out, 321, 241), row.centreWant, 3)) << "centre";
        for (const auto &at : kEdgePixels)
            EXPECT_TRUE(Near(At(out, at.first, at.second), row.edgeWant, 4)) << "edge " << at.first << ", " << at.second;
    }
}

// The film pass alone over four colours of different luminance (the
// quadrants of the screen): each within 3 levels of its documented grade,
// plain and inverted.
TEST_F(PostShaderTest, FilmGradesEachColourByItsLuminanceTintAndInvertsIt)
{
    const Rgb quadrant[4] = {{51, 102, 153}, {230, 40, 20}, {20, 200, 90}, {250, 250, 240}};
    const Picture picture = [&quadrant](int x, int y) { return quadrant[(x >= kWidth / 2) + 2 * (y >= kHeight / 2)]; };
    struct Row
    {
        const char *name;
        GfxReviveFilm film;
        bool invert;
    } const rows[] = {
        {"the tweak dvars' defaults", {{0.7f, 0.85f, 1}, {1.1f, 1.05f, 0.85f}, 0.0f, 1.4f, 0.2f}, false},
        {"inverted, tinted and desaturated", {{0.7f, 0.85f, 1}, {1.1f, 1.05f, 0.85f}, 0.0f, 1.4f, 0.2f}, true},
        {"no desaturation (its floor), a strong tint, a bias", {{0.2f, 1, 1.6f}, {1.5f, 0.6f, 0.3f}, 0.1f, 0.8f, 0}, false},
        {"full desaturation, low contrast, inverted", {{1, 1, 1}, {1, 1, 1}, -0.2f, 0.6f, 1}, true},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        GfxFilmSet &film = view->effects.film;
        memcpy(&film, &row.film, sizeof(row.film));
        film.invert = row.invert;
        film.enable = 1;
        R_FilmConstants(&film, true, view->input.consts[CONST_SRC_CODE_COLOR_BIAS],
                        view->input.consts[CONST_SRC_CODE_COLOR_TINT_BASE],
                        view->input.consts[CONST_SRC_CODE_COLOR_TINT_DELTA]);
        const std::vector<Rgb> out = Run(view.get(), picture);
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        for (int q = 0; q < 4; ++q)
        {
            const Rgb want = Graded(quadrant[q], row.film, row.invert);
            const int x = kWidth / 4 + (q & 1) * kWidth / 2, y = kHeight / 4 + (q >> 1) * kHeight / 2;
            EXPECT_TRUE(Near(At(out, x, y), want, 3)) << "quadrant " << q;
        }
    }
}

// One-pixel rows, white on the even ones: every blur of it is mid grey.
// (The depth-of-field passes blur down the columns: the 2-D passes get the
// height of a row but no width of a column.)
Picture Rows()
{
    return [](int, int y) { return (y & 1) ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; };
}

// Depth of field over one depth, with the near range 10 to 60, the far range
// 1000 to 7000 and a far blur equal to the near blur (6): the blur c is 0 in
// focus, 1 beyond the far end or before the near start, (depth - 1000) / 6000
// between. With "r_dof_bias" 0.5 at 480 lines, g1 = (672 / (480 x 6))^0.5 =
// 0.483 and g2 = (1728 / (480 x 6))^0.5 = 0.775: up to g1 the sharp scene
// fades into its small blur, beyond g2 into the large one.
TEST_F(PostShaderTest, DepthOfFieldBlendsTheSharpSceneIntoItsBlursByTheBlurOfItsDepth)
{
    struct Row
    {
        const char *name;
        float viewModelStart, viewModelEnd, depth;
        Rgb white, black;  // the pixels of a white and a black row
    } const rows[] = {
        {"in focus", 0, 0, 500.0f, {255, 255, 255}, {0, 0, 0}},
        {"beyond the far end", 0, 0, 20000.0f, {128, 128, 128}, {128, 128, 128}},
        {"before the near start", 0, 0, 2.0f, {128, 128, 128}, {128, 128, 128}},
        // c = g1 / 2: half the sharp scene, half its small blur.
        {"half way to the small blur", 0, 0, 2449.0f, {191, 191, 191}, {64, 64, 64}},
        // The view model's range 2 to 8 in place of the scene's near range:
        // c = (8 - 6.5) / 6 = 0.25, about half sharp.
        {"inside the view model's range", 2, 8, 6.5f, {189, 189, 189}, {66, 66, 66}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(FillDepth(row.depth));
        std::unique_ptr<GfxViewInfo> view = PlainView();
        view->effects.dof = GfxDepthOfField{row.viewModelStart, row.viewModelEnd, 10, 60, 1000, 7000, 6, 6};
        const std::vector<Rgb> out = Run(view.get(), Rows());
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        for (int x : {100, 320, 500})
        {
            EXPECT_TRUE(Near(At(out, x, 240), row.white, 4)) << "white row, column " << x;
            EXPECT_TRUE(Near(At(out, x, 241), row.black, 4)) << "black row, column " << x;
        }
    }
}

// Poison at time 0: "r_poisonFX_warpY" bends the rows about the centre (the
// edges stay), and "r_poisonFX_dvisionX" shows the scene twice, offset by
// +-(1.25 + dvisionX) pixels across. The rows above 120 are red and those
// from it on blue; the columns left of 320 green and those from it on white.
TEST_F(PostShaderTest, PoisonWarpsAboutTheCentreAndAveragesItsTwoDoubleVisionImages)
{
    const Rgb red = {255, 0, 0}, blue = {0, 0, 255}, green = {0, 255, 0}, white = {255, 255, 255};
    struct Row
    {
        const char *name;
        const char *warpY, *dvisionX;
        Picture picture;
        int x, y;
        Rgb want;
    } const rows[] = {
        // Row 127 is read from row 112.5 with a warp of 0.2: 240 - 480 x
        // 0.2344 (1 - 0.4 x 0.2344) / 0.8.
        {"row 127 unwarped", "0", "0", RowStep(120, red, blue), 320, 127, blue},
        {"row 127 warped", "0.2", "0", RowStep(120, red, blue), 320, 127, red},
        {"row 140 warped", "0.2", "0", RowStep(120, red, blue), 320, 140, blue},
        {"the top edge stays", "0.2", "0", RowStep(2, red, blue), 320, 0, red},
        // dx = (1.25 + 18.75) / 640: the two images 20 pixels either side.
        {"within the double vision", "0", "18.75", ColumnStep(320, green, white), 310, 240,
         Rgb{128, 255, 128}},
        {"left of the double vision", "0", "18.75", ColumnStep(320, green, white), 290, 240, green},
        {"right of the double vision", "0", "18.75", ColumnStep(320, green, white), 350, 240, white},
        {"no double vision asked", "0", "0", ColumnStep(320, green, white), 310, 240, green},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        Set("r_poisonFX_warpX", "0");
        Set("r_poisonFX_warpY", row.warpY);
        Set("r_poisonFX_dvisionA", "0");
        Set("r_poisonFX_dvisionX", row.dvisionX);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        view->effects.poisonAmount = 1.0f;
        view->effects.time = 0.0f;
        const std::vector<Rgb> out = Run(view.get(), row.picture);
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        EXPECT_TRUE(Near(At(out, row.x, row.y), row.want, 4)) << "pixel " << row.x << ", " << row.y;
    }
}

// Glow: the bloom image times the bloom intensity and the god-ray image
// times the ray intensity (times the ray scale) are added to the scene.
TEST_F(PostShaderTest, GlowAddsTheBloomAndTheGodRaysByTheirIntensities)
{
    struct Row
    {
        const char *name;
        float bloomIntensity, rayIntensity, rayScale;
        Rgb want;
    } const rows[] = {
        // Scene (51, 102, 153), bloom (40, 20, 10), god rays (10, 30, 50).
        {"bloom alone", 1.0f, 0.0f, 1.0f, Rgb{91, 122, 163}},
        {"twice the bloom", 2.0f, 0.0f, 1.0f, Rgb{131, 142, 173}},
        {"bloom and rays", 1.0f, 2.0f, 0.5f, Rgb{101, 152, 213}},
        {"bright enough to saturate", 6.0f, 0.0f, 1.0f, Rgb{255, 222, 213}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Fill(R_RENDERTARGET_POST_EFFECT_1, Flat(Rgb{40, 20, 10})));
        ASSERT_TRUE(Fill(R_RENDERTARGET_PINGPONG_1, Flat(Rgb{10, 30, 50})));
        std::unique_ptr<GfxViewInfo> view = PlainView();
        GfxGlowSettings &glow = view->effects.glow;
        glow.enable = 1;
        glow.radius = 5.0f;
        glow.bloomIntensity = row.bloomIntensity;
        glow.rayIntensity = row.rayIntensity;
        glow.rayScale = row.rayScale;
        // What the glow build leaves for the pass.
        r_glowBuild.readyCount = 1;
        r_glowBuild.bloomImage = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_1].image;
        r_glowBuild.godRayImage = gfxRenderTargets[R_RENDERTARGET_PINGPONG_1].image;
        const std::vector<Rgb> out = Run(view.get(), Flat(kInput));
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        EXPECT_EQ(0, r_glowBuild.readyCount);
        for (const auto &at : {std::make_pair(320, 240), std::make_pair(5, 470)})
            EXPECT_TRUE(Near(At(out, at.first, at.second), row.want, 3)) << "pixel " << at.first << ", " << at.second;
    }
}

// The overlays (flames, electric shock, transporter): the scene through the
// overlay's film set, faded out by "fadeEffect".x = 1 - (start + duration -
// now) / duration (0 for no duration): at 0 the whole grade, at 1 none. The
// code materials' overlay image is empty and their distortion map flat.
TEST_F(PostShaderTest, OverlaysGradeAndFadeWithTheirFilmSetsAndWaterSheetingGradesNothing)
{
    const GfxFilmSet warm = {{1, 0.5f, 0.25f}, {1, 0.5f, 0.25f}, 0.0f, 1.0f, 0.0f, 0, 0, {}};
    const GfxFilmSet inverted = {{1, 1, 1}, {1, 1, 1}, 0.0f, 1.0f, 0.0f, 1, 0, {}};
    struct Row
    {
        const char *name;
        GfxOverlayEffect GfxViewEffects::*block;
        GfxFilmSet film;
        int fadeStart, now, fadeDuration;
        Rgb want;
    } const rows[] = {
        {"flame, no fade time", &GfxViewEffects::flame, warm, 0, 0, 0, Rgb{51, 51, 38}},
        {"flame, half faded", &GfxViewEffects::flame, warm, 0, 250, 500, Rgb{51, 77, 96}},
        {"flame, faded out", &GfxViewEffects::flame, warm, 0, 1000, 500, kInput},
        {"electric shock, inverted", &GfxViewEffects::electricShock, inverted, 0, 0, 0, Rgb{204, 153, 102}},
        {"transporter, a quarter faded", &GfxViewEffects::transporter, warm, 1000, 1125, 500, Rgb{51, 64, 67}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        GfxOverlayEffect &overlay = view->effects.*row.block;
        overlay.active = 1;
        overlay.film = row.film;
        overlay.distortion0 = 0.02f;
        overlay.distortion1 = 1.0f;
        overlay.fadeStart = row.fadeStart;
        overlay.currentTime = row.now;
        overlay.fadeDuration = row.fadeDuration;
        const std::vector<Rgb> out = Run(view.get(), Flat(kInput));
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        for (const auto &at : {std::make_pair(320, 240), std::make_pair(3, 3)})
            EXPECT_TRUE(Near(At(out, at.first, at.second), row.want, 3)) << "pixel " << at.first << ", " << at.second;
    }

    // The distortion: the flat map's 128 / 255 is 0.00196 above mid grey, so
    // a distortion of 25 across reads the scene 0.049 of the width (31.4
    // pixels) to the right, scaled by what is left of the fade. (The copied
    // scene's reads wrap: with a distortion of 100 a shift by whole widths,
    // such as reading about 0.4 in place of mid grey, would not show.) The
    // columns from 400 on are white, those left of it green; no film grade.
    const Rgb green = {0, 255, 0}, white = {255, 255, 255};
    const GfxFilmSet neutral = {{1, 1, 1}, {1, 1, 1}, 0.0f, 1.0f, 0.0f, 0, 0, {}};
    struct Shift
    {
        const char *name;
        bool water;
        int fadeStart, now, fadeDuration, x;
        Rgb want;
    } const shifts[] = {
        {"flame, the whole shift", false, 0, 0, 0, 372, white},
        {"flame, short of the step", false, 0, 0, 0, 364, green},
        // Half faded: 15.7 pixels.
        {"flame, half the shift", false, 0, 250, 500, 388, white},
        {"flame, half the shift short of the step", false, 0, 250, 500, 380, green},
        {"water, the whole shift", true, 0, 0, 2000, 372, white},
        {"water, short of the step", true, 0, 0, 2000, 364, green},
        {"water, half faded", true, 0, 1000, 2000, 388, white},
        {"water, half faded short of the step", true, 0, 1000, 2000, 380, green},
    };
    for (const Shift &row : shifts)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        if (row.water)
            view->effects.water = GfxWaterSheeting{25.0f, 4.44f, 0.0f, 0.0f, row.fadeStart, row.now, row.fadeDuration, 1, {}};
        else
        {
            GfxOverlayEffect &overlay = view->effects.flame;
            overlay.active = 1;
            overlay.film = neutral;
            overlay.distortion0 = 25.0f;
            overlay.distortion1 = 0.0f;
            overlay.fadeStart = row.fadeStart;
            overlay.currentTime = row.now;
            overlay.fadeDuration = row.fadeDuration;
        }
        const std::vector<Rgb> out = Run(view.get(), ColumnStep(400, green, white));
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        EXPECT_TRUE(Near(At(out, row.x, 240), row.want, 3)) << "column " << row.x;
    }

    // Water sheeting grades nothing, though the source holds a film grade
    // that inverts (the view's own, its film pass off): over the flat
    // distortion map the scene stays as it is, fading or not.
    for (int now : {0, 1000, 5000})
    {
        SCOPED_TRACE("water sheeting at " + std::to_string(now) + " ms");
        std::unique_ptr<GfxViewInfo> view = PlainView();
        GfxFilmSet invert = {{1, 1, 1}, {1, 1, 1}, 0.0f, 1.0f, 0.0f, 1, 0, {}};
        R_FilmConstants(&invert, true, view->input.consts[CONST_SRC_CODE_COLOR_BIAS],
                        view->input.consts[CONST_SRC_CODE_COLOR_TINT_BASE],
                        view->input.consts[CONST_SRC_CODE_COLOR_TINT_DELTA]);
        view->effects.water = GfxWaterSheeting{0.0014f, 4.44f, 0.065f, 0.0f, 0, now, 2000, 1, {}};
        const std::vector<Rgb> out = Run(view.get(), Flat(kInput));
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        EXPECT_TRUE(Near(At(out, 320, 240), kInput, 3));
    }
}

// The overlays' and the water's own images are read with point sampling,
// which reads the same as a linear read only where each image is 1 x 1: every
// point-sampled image of those materials is, and the flame overlay and the
// water sheeting draw the same pixels with their textures' bytes turned back
// to linear (0x62), over a picture whose distortion shift shows.
TEST_F(PostShaderTest, OverlayAndWaterImagesReadTheSameWithPointSamplingAsWithLinear)
{
    const char *const names[] = {"flamethrowerfx_color_distort_overlay_bloom", "zombie_electric_shock_overlay",
                                 "zombie_transporter_overlay", "watersheeting_color_distort_blur", "water_droplet"};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        Material *material = R_CodeMaterial(name);
        ASSERT_NE(nullptr, material);
        for (int i = 0; i < material->textureCount; ++i)
        {
            const MaterialTextureDef &texture = material->textureTable[i];
            const GfxImage *image = texture.u.image;
            ASSERT_NE(nullptr, image);
            if ((texture.samplerState & SAMPLER_BYTE_FILTER_MASK) > 1)
                continue;
            EXPECT_TRUE(image->width == 1 && image->height == 1 && image->depth == 1)
                << "point-sampled image " << (image->name ? image->name : "") << " is " << image->width << " x "
                << image->height;
        }
    }

    const GfxFilmSet warm = {{1, 0.5f, 0.25f}, {1, 0.5f, 0.25f}, 0.0f, 1.0f, 0.0f, 0, 0, {}};
    for (bool water : {false, true})
    {
        SCOPED_TRACE(water ? "water" : "flame");
        Material *material = R_CodeMaterial(water ? names[3] : names[0]);
        ASSERT_NE(nullptr, material);
        auto draw = [&]
        {
            std::unique_ptr<GfxViewInfo> view = PlainView();
            if (water)
                view->effects.water = GfxWaterSheeting{25.0f, 4.44f, 0.0f, 0.0f, 0, 500, 2000, 1, {}};
            else
            {
                GfxOverlayEffect &overlay = view->effects.flame;
                overlay = GfxOverlayEffect{};
                overlay.active = 1;
                overlay.film = warm;
                overlay.distortion0 = 25.0f;
                overlay.fadeStart = 0;
                overlay.currentTime = 125;
                overlay.fadeDuration = 500;
            }
            return Run(view.get(), ColumnStep(400, Rgb{0, 255, 0}, Rgb{255, 255, 255}));
        };
        const std::vector<Rgb> shipped = draw();
        std::vector<uint8_t> bytes;
        for (int i = 0; i < material->textureCount; ++i)
        {
            bytes.push_back(material->textureTable[i].samplerState);
            material->textureTable[i].samplerState = 0x62;
        }
        const std::vector<Rgb> linear = draw();
        for (int i = 0; i < material->textureCount; ++i)
            material->textureTable[i].samplerState = bytes[(size_t)i];
        ASSERT_EQ(shipped.size(), (size_t)kWidth * kHeight);
        ASSERT_EQ(linear.size(), shipped.size());
        size_t differ = 0;
        for (size_t i = 0; i < shipped.size(); ++i)
            differ += shipped[i].r != linear[i].r || shipped[i].g != linear[i].g || shipped[i].b != linear[i].b;
        EXPECT_EQ(0u, differ) << "pixels that differ";
        // The shift shows: the step moved left of column 400.
        EXPECT_TRUE(Near(At(shipped, 390, 240), At(shipped, 500, 240), 0));
    }
}

// Motion blur: the filter material the magnitude picks reads as many times
// along the motion, centred on the pixel, and the frame-based blur mixes the
// saved last frame in by its weight. The columns left of 320 are green, the
// others white; the motion is 0.05 of the width (32 pixels) across.
TEST_F(PostShaderTest, MotionBlurAveragesItsFiltersReadsAlongTheMotionAndMixesTheLastFrameByItsWeight)
{
    const Rgb green = {0, 255, 0}, white = {255, 255, 255};
    struct Row
    {
        const char *name;
        float velocityBlur, magnitude;
        int x;
        Rgb want;
    } const rows[] = {
        // Velocity blur draws "motionblurfilter2": reads 16 pixels either side.
        {"two reads across the step", 1.0f, 1.0f, 330, Rgb{128, 255, 128}},
        {"two reads left of the step", 1.0f, 1.0f, 300, green},
        // Magnitude 1 draws "motionblurfilter4": reads at -16, -5.3, 5.3 and
        // 16 pixels, one of four on the green side at column 330.
        {"four reads across the step", 0.0f, 1.0f, 330, Rgb{191, 255, 191}},
        {"four reads right of the step", 0.0f, 1.0f, 350, white},
        // Magnitude 2.5 draws "motionblurfilter8": reads 80 / 7 = 11.4 pixels
        // apart from -40 to 40; at column 300 the last two of them (at 28.6
        // and 40 pixels) are on the white side.
        {"eight reads across the step", 0.0f, 2.5f, 300, Rgb{64, 255, 64}},
        {"eight reads left of the step", 0.0f, 2.5f, 275, green},
    };
    Set("r_motionblur_enable", "1");
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        view->effects.velocityBlur = row.velocityBlur;
        view->effects.motionBlur.requested = 1;
        view->effects.motionBlur.direction[0] = 0.05f;
        view->effects.motionBlur.magnitude = row.magnitude;
        const std::vector<Rgb> out = Run(view.get(), ColumnStep(320, green, white));
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        EXPECT_TRUE(Near(At(out, row.x, 240), row.want, 4)) << "column " << row.x;
    }

    for (float weight : {0.0f, 0.25f, 1.0f})
    {
        SCOPED_TRACE("frame weight " + std::to_string(weight));
        ASSERT_TRUE(Fill(R_RENDERTARGET_SAVED_SCREEN, Flat(white)));
        std::unique_ptr<GfxViewInfo> view = PlainView();
        GfxMotionBlur &blur = view->effects.motionBlur;
        blur.frameBasedEnable = 1;
        blur.frameBasedReady = 1;
        blur.frameWeight = weight;
        const std::vector<Rgb> out = Run(view.get(), Flat(kInput));
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        const Rgb want = {(int)lroundf(51 + 204 * weight), (int)lroundf(102 + 153 * weight),
                          (int)lroundf(153 + 102 * weight)};
        EXPECT_TRUE(Near(At(out, 320, 240), want, 3));
    }
}

// A picture of noise: every pixel's channels drawn from its own position, so
// that any change in a pass's arithmetic shows in some pixel's rounding.
Rgb Noise(int x, int y)
{
    const uint32_t h = testrandom::Mix((uint32_t)y * 7919u + (uint32_t)x * 104729u + 17u);
    return Rgb{(int)(h & 255), (int)(h >> 8 & 255), (int)(h >> 16 & 255)};
}

// Depths from in front of the view model to beyond the far end.
float NoiseDepth(int x, int y)
{
    const uint32_t h = testrandom::Mix((uint32_t)x * 31337u + (uint32_t)y * 2654435761u);
    return (float)(h % 9000u);
}

void AskOverlay(GfxOverlayEffect &overlay, const GfxFilmSet &film, int fadeStart, int now, int fadeDuration)
{
    overlay.active = 1;
    overlay.distortion0 = 0.02f;
    overlay.distortion1 = 1.0f;
    overlay.distortion2 = 0.5f;
    overlay.film = film;
    overlay.fadeStart = fadeStart;
    overlay.currentTime = now;
    overlay.fadeDuration = fadeDuration;
}

// The screen blur draws its blurred image (the quarter-size target, read
// with point sampling) over the scene by the vertex colour's alpha. From a
// radius of 1440 / height on the alpha is full and the pixels are the
// blurred image's to the bit, drawn with blending left off; below it they mix
// with the scene, blending. And the device's source-over blend of a source
// whose alpha is 1 writes that source to the bit, as drawing it unblended
// does.
TEST_F(PostShaderTest, ScreenBlurReplacesTheSceneAtFullAlphaAndMixesWithItBelow)
{
    struct Row
    {
        const char *blur;
        float radius;
        int alpha;
    } const rows[] = {{"8", 0.0f, 255}, {"3", 0.0f, 255}, {"1.5", 0.0f, 128}, {"1.2", 1.6f, 170}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.blur);
        std::unique_ptr<GfxViewInfo> view = PlainView();
        view->effects.blurRadius = row.radius;
        Set("r_blur", row.blur);
        const std::vector<Rgb> out = Run(view.get(), Noise);
        EXPECT_EQ(row.alpha < 255, (gfxCmdBufState.requestedStateBits0 & GFXS0_BLENDOP_RGB_MASK) != 0)
            << "blending";
        // What draws next blends again.
        RB_DrawFullTargetQuad(R_CodeMaterial("feedbackblend"), 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
        EXPECT_NE(0u, gfxCmdBufState.requestedStateBits0 & GFXS0_BLENDOP_RGB_MASK) << "blending after";
        const GfxRenderTarget &small = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
        const std::vector<Rgb> blurred = Read(R_RENDERTARGET_POST_EFFECT_0);
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        ASSERT_EQ(blurred.size(), (size_t)small.width * small.height);
        size_t differ = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // The texel under the pixel's centre.
                const Rgb b = blurred[(size_t)((2 * y + 1) * small.height / (2 * kHeight)) * small.width +
                                      (size_t)((2 * x + 1) * small.width / (2 * kWidth))];
                const Rgb s = Noise(x, y);
                const float a = row.alpha / 255.0f;
                const Rgb want = {(int)lroundf(s.r + (b.r - s.r) * a), (int)lroundf(s.g + (b.g - s.g) * a),
                                  (int)lroundf(s.b + (b.b - s.b) * a)};
                const ::testing::AssertionResult matches = Near(At(out, x, y), want, row.alpha == 255 ? 0 : 1);
                if (!matches && !differ++)
                    first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") " + matches.message();
            }
        EXPECT_EQ(0u, differ) << "pixels off the mix, first " << first;
    }

    ASSERT_TRUE(Fill(R_RENDERTARGET_POST_EFFECT_0, [](int x, int y) { return Noise(x + 5, y + 9); }));
    std::vector<Rgb> drawn[2];
    for (bool opaque : {false, true})
    {
        std::unique_ptr<GfxViewInfo> view = PlainView();
        R_InitSourceState(&gfxCmdBufSourceState, &view->input, false);
        RB_ResetCmdBufState(&gfxCmdBufState);
        RB_SelectTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_SCENE);
        ASSERT_TRUE(Fill(R_RENDERTARGET_SCENE, Noise));
        R_SetCodeImageTexture(&gfxCmdBufSourceState, TEXTURE_SRC_CODE_FEEDBACK,
                              gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0].image);
        RB_SetOpaqueSource(opaque ? R_CodeMaterial("feedbackblend") : nullptr);
        RB_DrawFullTargetQuadUnit(R_CodeMaterial("feedbackblend"));
        RB_SetOpaqueSource(nullptr);
        EXPECT_EQ(!opaque, (gfxCmdBufState.requestedStateBits0 & GFXS0_BLENDOP_RGB_MASK) != 0) << "blending";
        drawn[opaque] = Read(R_RENDERTARGET_SCENE);
    }
    ASSERT_EQ(drawn[0].size(), (size_t)kWidth * kHeight);
    ASSERT_EQ(drawn[1].size(), drawn[0].size());
    size_t differ = 0;
    for (size_t i = 0; i < drawn[0].size(); ++i)
        differ += drawn[0][i].r != drawn[1][i].r || drawn[0][i].g != drawn[1][i].g || drawn[0][i].b != drawn[1][i].b;
    EXPECT_EQ(0u, differ) << "pixels the blend drew otherwise";

    // The mark is the material's: another source-over material drawn while
    // it is set (as after a draw an error ended) still blends.
    RB_SetOpaqueSource(R_CodeMaterial("feedbackblend"));
    RB_DrawFullTargetQuadUnit(R_CodeMaterial("feedbackfilmblend"));
    RB_SetOpaqueSource(nullptr);
    EXPECT_NE(0u, gfxCmdBufState.requestedStateBits0 & GFXS0_BLENDOP_RGB_MASK) << "another material's blend";
}

// The device the pinned digests are of: the name Wine's Direct3D gives the
// software rasteriser here, and whether the processor has the vector
// instructions that rasteriser's code was made with (AVX-512 and fused
// multiply-adds, which round once where a multiply and an add round twice).
std::string DeviceKey()
{
    D3DADAPTER_IDENTIFIER9 identifier;
    if (!r_dx.d3d9 || FAILED(r_dx.d3d9->GetAdapterIdentifier(r_dx.adapterIndex, 0, &identifier)))
        return std::string();
    __builtin_cpu_init();
    const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
    return std::string(identifier.Description) + (wide ? ", AVX-512 and FMA" : ", no AVX-512 or no FMA");
}

// Every effect's whole picture, to the bit: one digest of the pixels each
// draws over noise (and, for depth of field, noise depths), pinned on the
// machine's software device. A change to a shader that is meant to draw the
// same picture faster (its constants worked out elsewhere, its arithmetic
// laid out otherwise) must keep every digest; a change that is meant to
// draw otherwise takes the new digests along with the reason. On another
// device the digests are not this one's, and the test is skipped.
TEST_F(PostShaderTest, EveryEffectDrawsThePinnedPixelsOverNoise)
{
    const char *const pinnedDevice = "NVIDIA GeForce GTX 470, AVX-512 and FMA";
    const GfxFilmSet warm = {{1.1f, 1.0f, 1.0f}, {1.3f, 1.3f, 1.1f}, 0.07f, 1.25f, 0.23f, 0, 0, {}};
    const GfxFilmSet inverted = {{0.7f, 0.85f, 1}, {1.1f, 1.05f, 0.85f}, -0.05f, 1.4f, 0.2f, 1, 0, {}};
    struct Row
    {
        const char *name;
        std::function<void(GfxViewInfo *view)> ask;
        const char *dvar, *value;
        uint32_t digest;
    } const rows[] = {
        {"flame", [&](GfxViewInfo *v) { AskOverlay(v->effects.flame, warm, 0, 0, 0); }, nullptr, nullptr, 0x2668935d},
        {"flame half faded", [&](GfxViewInfo *v) { AskOverlay(v->effects.flame, warm, 0, 250, 500); }, nullptr,
         nullptr, 0x09b01251},
        {"electric shock inverted",
         [&](GfxViewInfo *v) { AskOverlay(v->effects.electricShock, inverted, 0, 0, 0); }, nullptr, nullptr, 0x7099f4d4},
        {"transporter", [&](GfxViewInfo *v) { AskOverlay(v->effects.transporter, warm, 1000, 1125, 500); },
         nullptr, nullptr, 0xde42824f},
        {"revive",
         [](GfxViewInfo *v)
         {
             GfxReviveEffect &revive = v->effects.revive;
             revive.active = 1;
             revive.blurRadius = 6.4f;
             revive.edge = GfxReviveFilm{{0.93f, 0.95f, 0.94f}, {1, 1.03f, 1.02f}, 0.26f, 2.84f, 1.0f};
             revive.center = GfxReviveFilm{{0.98f, 1.01f, 0.97f}, {1.02f, 1, 0.99f}, 0.23f, 1.9f, 0.85f};
         },
         nullptr, nullptr, 0x6a03e552},
        {"water", [](GfxViewInfo *v) { v->effects.water = GfxWaterSheeting{2.0f, 4.44f, 0.065f, 0.0f, 0, 500, 2000, 1, {}}; },
         nullptr, nullptr, 0x46f61fde},
        {"film", [&](GfxViewInfo *v) { v->effects.film = warm, v->effects.film.enable = 1; }, nullptr, nullptr, 0xe0bd76b5},
        {"film inverted", [&](GfxViewInfo *v) { v->effects.film = inverted, v->effects.film.enable = 1; }, nullptr,
         nullptr, 0xdec42ae8},
        {"depth of field", [](GfxViewInfo *v) { v->effects.dof = GfxDepthOfField{2, 8, 10, 60, 1000, 7000, 6, 1.8f}; },
         nullptr, nullptr, 0xd17f20f2},
        {"poison", [](GfxViewInfo *v) { v->effects.poisonAmount = 1.0f, v->effects.time = 1.5f; }, nullptr, nullptr,
         0xdf784aa8},
        {"motion blur filter",
         [](GfxViewInfo *v)
         {
             v->effects.velocityBlur = 1.0f;
             v->effects.motionBlur.direction[0] = 0.01f;
             v->effects.motionBlur.magnitude = 0.5f;
         },
         "r_motionblur_enable", "1", 0x56120c9f},
        {"motion blur radial",
         [](GfxViewInfo *v)
         {
             v->effects.motionBlur.radial = 1;
             v->effects.motionBlur.radialSamples = 8.0f;
             v->effects.motionBlur.radialHold = 1000;
         },
         "r_motionblur_enable", "1", 0x3dd0c8a2},
        {"screen blur", [](GfxViewInfo *) {}, "r_blur", "8", 0x99fcea25},
        {"glow",
         [](GfxViewInfo *v)
         {
             GfxGlowSettings &glow = v->effects.glow;
             glow.enable = 1;
             glow.radius = 5.0f;
             glow.bloomIntensity = 0.7f;
             glow.rayIntensity = 1.3f;
             glow.rayScale = 0.4f;
             // What the glow build leaves for the pass: its bloom and god-ray images.
             ASSERT_TRUE(Fill(R_RENDERTARGET_POST_EFFECT_1, [](int x, int y) { return Noise(y, x); }));
             ASSERT_TRUE(Fill(R_RENDERTARGET_PINGPONG_1, [](int x, int y) { return Noise(x + 7, y + 3); }));
             r_glowBuild.readyCount = 1;
             r_glowBuild.bloomImage = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_1].image;
             r_glowBuild.godRayImage = gfxRenderTargets[R_RENDERTARGET_PINGPONG_1].image;
         },
         nullptr, nullptr, 0x2fc3daf4},
    };
    const std::string device = DeviceKey();
    if (device != pinnedDevice)
        GTEST_SKIP() << "the digests are of \"" << pinnedDevice << "\", not of \"" << device << "\"";
    ASSERT_TRUE(FillDepth(NoiseDepth));
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        // What earlier draws left in the blur's targets is read where the
        // stand-in blur's stretch reaches past its shrunk rectangle.
        for (GfxRenderTargetId id : {R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1,
                                     R_RENDERTARGET_POST_EFFECT_0, R_RENDERTARGET_POST_EFFECT_1})
            ASSERT_TRUE(Fill(id, Flat(Rgb{0, 0, 0})));
        std::unique_ptr<GfxViewInfo> view = PlainView();
        row.ask(view.get());
        // The view's own film constants, as the scene code computes them.
        R_FilmConstants(&view->effects.film, true, view->input.consts[CONST_SRC_CODE_COLOR_BIAS],
                        view->input.consts[CONST_SRC_CODE_COLOR_TINT_BASE],
                        view->input.consts[CONST_SRC_CODE_COLOR_TINT_DELTA]);
        if (row.dvar)
            Set(row.dvar, row.value);
        const std::vector<Rgb> out = Run(view.get(), Noise);
        if (row.dvar)
            Dvar_Reset(Dvar_FindVar(row.dvar), DVAR_SOURCE_INTERNAL);
        ASSERT_EQ(out.size(), (size_t)kWidth * kHeight);
        uint32_t digest = testrandom::kDigestStart;
        for (const Rgb &c : out)
        {
            const uint8_t bytes[3] = {(uint8_t)c.r, (uint8_t)c.g, (uint8_t)c.b};
            digest = testrandom::DigestBytes(digest, bytes, sizeof(bytes));
        }
        char text[16];
        snprintf(text, sizeof(text), "0x%08x", digest);
        EXPECT_EQ(row.digest, digest) << "digest " << text;
    }
}
} // namespace
