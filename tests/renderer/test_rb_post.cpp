// The post effects of a view: which passes run and in which order, what they
// copy, and the golden values of their code constants, through the trace of
// the effects (no device).
#include <gtest/gtest.h>

#include <float.h>
#include <stddef.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/backend/rb_post_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_image.h"

namespace
{
// Filled by Record and emptied in SetUp. RB_ApplyPostEffects does not empty it, so a test that
// runs the effects more than once clears it before comparing the next run, or sees both runs
// joined.
std::vector<std::string> g_trace;

// Matches the signature of the trace hook. The text is copied into a std::string, so the caller
// may reuse its buffer after the call.
void Record(const char *line)
{
    g_trace.push_back(line);
}

// The dvars the tests change, put back after each test.
const char *const kDvars[] = {"r_blur",          "r_flameFX_enable",   "r_showFbColorDebug",  "r_motionblur_enable",
                              "r_reviveFX_debug", "r_glow",             "r_waterSheetingFX_enable", "r_dof_bias",
                              "r_znear_depthhack", "r_fullbright",      "r_motionblur_blurOrigin"};

// Works on the renderer's own global tables rather than on a device: SetUp saves them and puts in
// a fixed 640 x 480 layout, the tests read the trace and the source state, and TearDown puts the
// tables back.
class PostEffectsTest : public ::testing::Test
{
protected:
    // Value-initialised, so a test sets just the members of the effect it asks for, on top of the
    // neutral values SetUp writes.
    std::unique_ptr<GfxViewInfo> view{new GfxViewInfo()};
    GfxRenderTarget savedTargets[R_RENDERTARGET_COUNT];
    uint8_t savedClear[R_RENDERTARGET_COUNT];
    DisplayConfig savedConfig;
    // The effects tests use these for their addresses: each target has its own image, so comparing
    // pointers tells which target's image was bound last.
    GfxImage images[R_RENDERTARGET_COUNT] = {};

    void SetUp() override
    {
        // Other suites of the same process may have started the dvars already; both steps are
        // guarded so that they run once.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!r_blur)
            R_RegisterDvars();
        // Has to come before the loop below overwrites the tables.
        memcpy(savedTargets, gfxRenderTargets, sizeof(savedTargets));
        memcpy(savedClear, r_renderTargetNeedsClear, sizeof(savedClear));
        savedConfig = vidConfig;
        // Many expected values follow from this size: the row delta 1 / 480, the radial origin
        // (320, 240) and the blur threshold 1440 / 480 = 3.
        vidConfig.sceneWidth = vidConfig.displayWidth = 640;
        vidConfig.sceneHeight = vidConfig.displayHeight = 480;
        for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
        {
            // The ping-pong and post-effect targets are quarter size.
            const bool full = id != 8 && id != 9 && (id < 12 || id > 15);
            // Targets 8, 9 and 12 to 15 get 160 x 120, the others 640 x 480.
            gfxRenderTargets[id].image = &images[id];
            gfxRenderTargets[id].width = full ? 640 : 160;
            gfxRenderTargets[id].height = full ? 480 : 120;
        }
        // Starts with no target marked, so a mark found after a run was made by that run.
        memset(r_renderTargetNeedsClear, 0, sizeof(r_renderTargetNeedsClear));
        // Zeroes the constants, their versions and the bound code images. It must precede
        // R_SetRenderTargetSize, which is given the same state.
        memset(&gfxCmdBufSourceState, 0, sizeof(gfxCmdBufSourceState));
        gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;
        R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SCENE);
        r_glowBuild = GfxGlowBuildState{};
        g_trace.clear();
        RB_SetPostTraceHookForTest(Record);

        view->sceneViewport = GfxViewport{0, 0, 640, 480};
        GfxViewEffects &fx = view->effects;
        // A full-display view's quads are traced as "full"; with 0 they are traced as "viewport".
        fx.fullDisplay = 1;
        // The near plane takes part in the depth-of-field checks: a near range that has to be
        // replaced becomes (0, 4 / 2).
        fx.zNear = 4.0f;
        // Tints of 1 with a contrast of 1 and no brightness make a neutral grade: its bias is 0 +
        // 0.5 - 1 / 2 = 0.
        for (int i = 0; i < 3; ++i)
            fx.film.darkTint[i] = fx.film.lightTint[i] = 1.0f;
        fx.film.contrast = 1.0f;
    }

    void TearDown() override
    {
        // Unhooked first, so that nothing done after the test is recorded.
        RB_SetPostTraceHookForTest(nullptr);
        // Set keeps no list of what it changed, so a dvar that a test changes must be in kDvars,
        // or its value carries over into later tests.
        for (const char *name : kDvars)
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
        // The target table points into this fixture's images, which go away with the fixture, so
        // the saved pointers have to be back before then.
        memcpy(gfxRenderTargets, savedTargets, sizeof(savedTargets));
        memcpy(r_renderTargetNeedsClear, savedClear, sizeof(savedClear));
        vidConfig = savedConfig;
        // Drops the pointers a test may have set to images on its own stack.
        r_glowBuild = GfxGlowBuildState{};
    }

    static void Set(const char *dvar, const char *value)
    {
        Dvar_SetFromStringByName(dvar, value, DVAR_SOURCE_INTERNAL);
    }

    // Points into the live source state, so the values seen are those of the latest run, not a
    // snapshot.
    static const float *Constant(int index) { return gfxCmdBufSourceState.input.consts[index]; }

    // The tolerance is 1e-5 for values up to 1 in size and relative above that: an expected 4095
    // may be off by about 0.04, while the small film tints near 0.0002 can still be told from 0.
    static void ExpectConstant(int index, float x, float y, float z, float w, const char *what)
    {
        const float *c = Constant(index);
        const float expected[4] = {x, y, z, w};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(expected[i], c[i], 1e-5f * fmaxf(1.0f, fabsf(expected[i]))) << what << " component " << i;
    }

    // One string with a newline after each line, so a single comparison checks the passes, their
    // arguments and their order. It is empty when nothing was recorded.
    std::string Trace() const
    {
        std::string all;
        for (const std::string &line : g_trace)
            all += line + "\n";
        return all;
    }

    // Compares the start of each line with "draw", the name and a space: for "poison" that is 5 +
    // 6 + 1 = 12 characters. The closing space keeps a name from matching a longer one that begins
    // with it.
    bool Drew(const char *material) const
    {
        for (const std::string &line : g_trace)
            if (line.compare(0, 5 + strlen(material) + 1, std::string("draw ") + material + " ") == 0)
                return true;
        return false;
    }

    // Inverting the neutral film gives a bias of 1, which sets the view's own grade apart from an
    // overlay's when both are asked for.
    void ActivateFilm()
    {
        view->effects.film.enable = 1;
        view->effects.film.invert = 1;
    }
};

TEST_F(PostEffectsTest, ViewWithNothingAskedDrawsAndCopiesNothing)
{
    RB_ApplyPostEffects(view.get());
    EXPECT_TRUE(g_trace.empty()) << Trace();
    for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
        EXPECT_EQ(0, r_renderTargetNeedsClear[id]) << id;
    // The versions were zeroed in SetUp, so a 0 here means that the constant was not sent, not
    // even with an unchanged value.
    for (int c = 0; c < R_CODE_CONSTANT_INPUT_COUNT; ++c)
        EXPECT_EQ(0, gfxCmdBufSourceState.constVersions[c]) << c;

    // The feedback debug view alone gets the scene copy and nothing else; the
    // ping-pong and post-effect targets are cleared on their next use.
    Set("r_showFbColorDebug", "Feedback");
    RB_ApplyPostEffects(view.get());
    EXPECT_EQ("copy 2\n", Trace());
    for (int id : {8, 9, 14, 15})
        EXPECT_EQ(1, r_renderTargetNeedsClear[id]) << id;
    EXPECT_EQ(&images[R_RENDERTARGET_RESOLVED_SCENE],
              gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_RESOLVED_SCENE]);
}

// With a as the desaturation, at least 2^-12, the bias is brightness + 0.5 - contrast / 2 with 1 /
// a - 1 in w, the base is contrast x a x dark tint and the delta is contrast x a x (light - dark).
// First case: 0.1 + 0.5 - 0.75 = -0.15, and 4096 - 1 = 4095.
TEST_F(PostEffectsTest, FilmConstantsFollowTheFormulaWithItsFloorAndInvert)
{
    struct Case
    {
        const char *what;
        GfxFilmSet film;
        float bias[4], base[4], delta[4];
    };
    const float c = 0.0003662109375f;  // contrast 1.5 times the 2^-12 floor
    // In the inverted case the plain bias is 0 + 0.5 - 1 = -0.5, lifted to 0.5; contrast x a is 2
    // x 0.5 = 1, so the base is the negated dark tint, and the blue delta is -(1 - 2) = 1.
    const Case cases[] = {
        {"desaturation 0 takes the floor",
         {{0.5f, 1.0f, 1.0f}, {1.0f, 1.0f, 2.0f}, 0.1f, 1.5f, 0.0f, 0, 1, {}},
         {-0.15f, -0.15f, -0.15f, 4095.0f},
         {0.5f * c, c, c, 0.0f},
         {0.5f * c, 0.0f, c, 0.0f}},
        {"a desaturation below the floor takes it too",
         {{0.5f, 1.0f, 1.0f}, {1.0f, 1.0f, 2.0f}, 0.1f, 1.5f, 0.0001f, 0, 1, {}},
         {-0.15f, -0.15f, -0.15f, 4095.0f},
         {0.5f * c, c, c, 0.0f},
         {0.5f * c, 0.0f, c, 0.0f}},
        {"invert negates the tints and lifts the bias by 1",
         {{0.5f, 1.0f, 2.0f}, {1.0f, 1.0f, 1.0f}, 0.0f, 2.0f, 0.5f, 1, 1, {}},
         {0.5f, 0.5f, 0.5f, 1.0f},
         {-0.5f, -1.0f, -2.0f, 0.0f},
         {-0.5f, 0.0f, 1.0f, 0.0f}},
    };
    for (const Case &t : cases)
    {
        RB_SetFilmConstants(&t.film);
        ExpectConstant(CONST_SRC_CODE_COLOR_BIAS, t.bias[0], t.bias[1], t.bias[2], t.bias[3], t.what);
        ExpectConstant(CONST_SRC_CODE_COLOR_TINT_BASE, t.base[0], t.base[1], t.base[2], t.base[3], t.what);
        ExpectConstant(CONST_SRC_CODE_COLOR_TINT_DELTA, t.delta[0], t.delta[1], t.delta[2], t.delta[3], t.what);
    }
    // A constant is sent again only when a component changed.
    const uint16_t version = gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_COLOR_BIAS];
    // Relies on cases[2] being the last one the loop set: the same film gives the same components,
    // so the version must stay. A case added after it would break this check.
    RB_SetFilmConstants(&cases[2].film);
    EXPECT_EQ(version, gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_COLOR_BIAS]);
}

// A range becomes a line in depth. The near range 10 to 60 gives 1 / (10 - 60) = -0.02 and 60 / 50
// = 1.2, which is blur 1 at depth 10 and 0 at 60. The far range 1000 to 7000 gives 1 / 6000 and
// -1000 / 6000, rising from 0 to 1.
TEST_F(PostEffectsTest, DepthOfFieldConstantsWithTheNearFarAndViewModelReplacements)
{
    GfxDepthOfField &dof = view->effects.dof;
    // In order: view model start and end, near start and end, far start and end, near blur, far
    // blur.
    dof = GfxDepthOfField{2.0f, 8.0f, 10.0f, 60.0f, 1000.0f, 7000.0f, 6.0f, 1.8f};
    RB_ApplyPostEffects(view.get());
    ExpectConstant(CONST_SRC_CODE_DOF_EQUATION_SCENE, -0.02f, 1.0f / 6000.0f, 1.2f, -1.0f / 6.0f, "scene");
    // The view model's range 2 to 8 gives -1 / 6 and 8 / 6. The last component is the far blur
    // against the near one, raised to the dof bias: (1.8 / 6)^0.5 = 0.5477.
    ExpectConstant(CONST_SRC_CODE_DOF_EQUATION_VIEWMODEL_AND_FAR_BLUR, -1.0f / 6.0f, 0.0f, 4.0f / 3.0f, 0.5477226f,
                   "view model");
    ExpectConstant(CONST_SRC_CODE_DOF_ROW_DELTA, 0.0f, 1.0f / 480.0f, 0.0f, 0.0f, "row delta");
    // These are ramps between two break points, g1 = (672 / (480 x 6))^0.5 = 0.483 and g2 = (1728
    // / (480 x 6))^0.5 = 0.775. The scales are -1 / g1, -1 / (g2 - g1) and -1 / (1 - g2), the last
    // one also with its sign turned.
    ExpectConstant(CONST_SRC_CODE_DOF_LERP_SCALE, -2.0701967f, -3.4299343f, -4.4364917f, 4.4364917f, "lerp scale");
    // The offsets that go with those scales: g2 / (g2 - g1) = 2.657, 1 / (1 - g2) = 4.436 and -g2
    // / (1 - g2) = -3.436.
    ExpectConstant(CONST_SRC_CODE_DOF_LERP_BIAS, 1.0f, 2.6568157f, 4.4364917f, -3.4364917f, "lerp bias");
    EXPECT_EQ("copy 2\n"
              "draw dof_downsample 15 full ffffffff\n"
              "gaussian 1.5 15\n"
              "draw dof_near_coc 8 full ffffffff\n"
              "draw small_blur 15 full ffffffff\n"
              "draw postfx_dof 1 full ffffffff\n",
              Trace());
    EXPECT_EQ(&images[R_RENDERTARGET_PINGPONG_0], gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK]);

    // nearEnd at or below max(nearStart, zNear): the near range is (0, zNear / 2).
    dof.nearEnd = 4.0f;
    // viewModelEnd at or below max(viewModelStart, depth hack 0.1): (0, 0.05).
    dof.viewModelStart = 0.0f;
    // Equal to the depth hack, so this also checks that the bound itself counts as too small.
    dof.viewModelEnd = 0.1f;
    RB_ApplyPostEffects(view.get());
    // The replaced near range (0, 2) gives -1 / 2 and 2 / 2 = 1; the far terms are untouched.
    ExpectConstant(CONST_SRC_CODE_DOF_EQUATION_SCENE, -0.5f, 1.0f / 6000.0f, 1.0f, -1.0f / 6.0f, "near replaced");
    // The replaced range (0, 0.05) gives -1 / 0.05 = -20 and 1.
    ExpectConstant(CONST_SRC_CODE_DOF_EQUATION_VIEWMODEL_AND_FAR_BLUR, -20.0f, 0.0f, 1.0f, 0.5477226f,
                   "view model replaced");

    // farEnd at or below max(zNear, farStart): the far terms are 0.
    dof = GfxDepthOfField{2.0f, 8.0f, 10.0f, 60.0f, 1000.0f, 1000.0f, 6.0f, 1.8f};
    RB_ApplyPostEffects(view.get());
    // The far range has no width here; its slope and offset are 0 instead of a division by zero.
    ExpectConstant(CONST_SRC_CODE_DOF_EQUATION_SCENE, -0.02f, 0.0f, 1.2f, 0.0f, "far replaced");

    // Equal bounds everywhere: no depth of field.
    dof = GfxDepthOfField{5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.0f, 1.8f};
    // The runs above have left their lines in the trace.
    g_trace.clear();
    RB_ApplyPostEffects(view.get());
    EXPECT_TRUE(g_trace.empty()) << Trace();
}

// The magnitudes lie at and beyond both ends: -3 picks the same filter as 0, and 40 the same as
// 2.5. The constant still carries the magnitude as given, in both z and w.
TEST_F(PostEffectsTest, MotionBlurFilterFollowsTheMagnitude)
{
    Set("r_motionblur_enable", "1");
    GfxMotionBlur &blur = view->effects.motionBlur;
    blur.requested = 1;
    blur.direction[0] = 0.25f;
    blur.direction[1] = -0.5f;
    const struct
    {
        float magnitude;
        const char *material;
    } cases[] = {{0.0f, "motionblurfilter2"}, {1.0f, "motionblurfilter4"}, {2.0f, "motionblurfilter7"},
                 {2.5f, "motionblurfilter8"}, {40.0f, "motionblurfilter8"}, {-3.0f, "motionblurfilter2"}};
    for (const auto &t : cases)
    {
        blur.magnitude = t.magnitude;
        g_trace.clear();
        // The expected trace starts with a scene copy in each round, so the copy bound by the
        // round before is dropped first.
        gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_RESOLVED_SCENE] = nullptr;
        RB_ApplyPostEffects(view.get());
        EXPECT_EQ(std::string("copy 2\ndraw ") + t.material + " 2 full ffffffff\n", Trace()) << t.magnitude;
        ExpectConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, 0.25f, -0.5f, t.magnitude, t.magnitude,
                       t.material);
    }

    // Radial: the origin in target pixels, the fade past the hold time.
    blur.radial = 1;
    blur.radialSamples = 3.0f;
    blur.radialStart = 0;
    blur.radialHold = 1000;
    blur.radialFadeDuration = 1000;
    blur.radialCurrent = 1500;
    g_trace.clear();
    RB_ApplyPostEffects(view.get());
    EXPECT_TRUE(Drew("motionblurradial")) << Trace();
    // The origin is the middle of 640 x 480. The strength is what is left of the fade: 1500 is 500
    // past the hold of 1000, so 1 - 500 / 1000 = 0.5. The sample count follows in w.
    ExpectConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, 320.0f, 240.0f, 0.5f, 3.0f, "radial");
    blur.radialFadeDuration = 0;  // faded out at once, not a division by zero
    RB_ApplyPostEffects(view.get());
    ExpectConstant(CONST_SRC_CODE_MOTIONBLUR_DIRECTION_AND_MAGNITUDE, 320.0f, 240.0f, 0.0f, 3.0f, "no fade time");

    // Frame-based blur that is not ready draws nothing.
    blur.frameBasedEnable = 1;
    // The radial and the filter blur are still asked for, so an empty trace shows that the
    // frame-based blur does not fall back to them.
    g_trace.clear();
    RB_ApplyPostEffects(view.get());
    EXPECT_TRUE(g_trace.empty()) << Trace();
}

// Below the threshold the gaussian keeps radius 3 and the quad's alpha is lowered instead: 1.5 / 3
// x 255 rounds to 0x80. From the threshold on the alpha is full and the radius grows.
TEST_F(PostEffectsTest, BlurBelowAndAtTheThresholdOfTheTargetHeight)
{
    // 480 lines: the threshold is 1440 / 480 = 3 pixels.
    const struct
    {
        const char *dvar;
        // Joined with the dvar's radius as the root of the sum of squares: 1.2 and 1.6 give 2, and
        // 2 / 3 x 255 = 170, the 0xaa in the expected colour.
        float viewRadius;
        const char *expected;
    } cases[] = {
        {"1.5", 0.0f, "copy 2\nblurcopy 2\ngaussian 3 5\ndraw feedbackblend 2 full 80ffffff\n"},
        {"3", 0.0f, "copy 2\nblurcopy 2\ngaussian 3 5\ndraw feedbackblend 2 full ffffffff\n"},
        {"1.2", 1.6f, "copy 2\nblurcopy 2\ngaussian 3 5\ndraw feedbackblend 2 full aaffffff\n"},
        {"8", 0.0f, "copy 2\nblurcopy 2\ngaussian 8 5\ndraw feedbackblend 2 full ffffffff\n"},
    };
    for (const auto &t : cases)
    {
        Set("r_blur", t.dvar);
        view->effects.blurRadius = t.viewRadius;
        g_trace.clear();
        gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_RESOLVED_SCENE] = nullptr;
        RB_ApplyPostEffects(view.get());
        EXPECT_EQ(t.expected, Trace()) << t.dvar;
    }
    EXPECT_EQ(&images[R_RENDERTARGET_POST_EFFECT_0], gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK]);

    // With the film on the blur blends through the film; a split-screen view
    // covers only its viewport.
    view->effects.film.enable = 1;
    // The dvar is still 8 from the last case, which is why the alpha below is full.
    view->effects.fullDisplay = 0;
    g_trace.clear();
    RB_ApplyPostEffects(view.get());
    EXPECT_TRUE(Drew("feedbackfilmblend")) << Trace();
    EXPECT_NE(std::string::npos, Trace().find("feedbackfilmblend 2 viewport ffffffff"));
}

// An overlay's fade is the time since its start over the duration, held to 0 to 1: 500 / 1000 =
// 0.5, 2000 / 1000 becomes 1, and a current time before the start becomes 0.
TEST_F(PostEffectsTest, OverlayFadeClampsAndAZeroDurationGivesZero)
{
    // The dvar alone is enough to draw the flame overlay; the view's active member stays 0 here.
    Set("r_flameFX_enable", "1");
    GfxOverlayEffect &flame = view->effects.flame;
    flame.distortion0 = 0.25f;
    flame.distortion1 = 0.0f;  // no division: the reciprocal is 0
    flame.distortion2 = 0.75f;
    flame.frame = 3.0f;
    flame.film = GfxFilmSet{{1, 1, 1}, {1, 1, 1}, 0.0f, 1.0f, 0.0f, 0, 0, {}};
    const struct
    {
        int start, current, duration;
        float fade;
    } cases[] = {{0, 500, 0, 0.0f}, {0, 500, 1000, 0.5f}, {0, 2000, 1000, 1.0f}, {1000, 500, 1000, 0.0f}};
    for (const auto &t : cases)
    {
        flame.fadeStart = t.start;
        flame.currentTime = t.current;
        flame.fadeDuration = t.duration;
        RB_ApplyPostEffects(view.get());
        ExpectConstant(CONST_SRC_CODE_FADE_EFFECT, t.fade, 0.0f, 0.0f, 0.0f, "overlay fade");
    }
    // The constant holds distortion0, distortion1, the reciprocal of distortion1 and distortion2;
    // with 4 the reciprocal is 0.25.
    ExpectConstant(CONST_SRC_CODE_FLAME_DISTORTION, 0.25f, 0.0f, 0.0f, 0.75f, "zero p1");
    flame.distortion1 = 4.0f;
    RB_ApplyPostEffects(view.get());
    ExpectConstant(CONST_SRC_CODE_FLAME_DISTORTION, 0.25f, 4.0f, 0.25f, 0.75f, "p1 4");

    // Water sheeting's fade is not clamped; a zero duration and a non-positive
    // scale give 0.
    Set("r_flameFX_enable", "0");
    // Flame is switched off first because water sheeting writes the same two constants.
    GfxWaterSheeting &water = view->effects.water;
    water = GfxWaterSheeting{0.1f, 0.0f, 0.2f, 0.3f, 0, 2500, 1000, 1, {}};
    RB_ApplyPostEffects(view.get());
    // The fade sits in w and may pass 1: 2500 / 1000 = 2.5.
    ExpectConstant(CONST_SRC_CODE_FADE_EFFECT, 0.0f, 1.0f, 0.0f, 2.5f, "water fade");
    ExpectConstant(CONST_SRC_CODE_FLAME_DISTORTION, 0.1f, 0.2f, 0.0f, 0.3f, "water scale 0");
    water.fadeDuration = 0;
    water.distortionScale = -2.0f;
    RB_ApplyPostEffects(view.get());
    ExpectConstant(CONST_SRC_CODE_FADE_EFFECT, 0.0f, 1.0f, 0.0f, 0.0f, "water duration 0");
    ExpectConstant(CONST_SRC_CODE_FLAME_DISTORTION, 0.1f, 0.2f, 0.0f, 0.3f, "water scale negative");
    water.distortionScale = 0.5f;
    RB_ApplyPostEffects(view.get());
    // The third component is the reciprocal of the scale, 1 / 0.5 = 2. For the scale -2 above it
    // was 0, not -0.5.
    ExpectConstant(CONST_SRC_CODE_FLAME_DISTORTION, 0.1f, 0.2f, 2.0f, 0.3f, "water scale 0.5");
}

TEST_F(PostEffectsTest, FlameExcludesTheOtherExclusiveEffectsButNotPoisonFilmGlowOrBlur)
{
    Set("r_flameFX_enable", "1");
    Set("r_motionblur_enable", "1");
    Set("r_blur", "4");
    GfxViewEffects &fx = view->effects;
    // Asked for together with flame, as are depth of field and motion blur below; none of them may
    // show up in the trace.
    fx.electricShock.active = fx.transporter.active = 1;
    fx.dof = GfxDepthOfField{2.0f, 8.0f, 10.0f, 60.0f, 1000.0f, 7000.0f, 6.0f, 1.8f};
    fx.motionBlur.requested = 1;
    fx.poisonAmount = 0.5f;
    fx.glow.enable = 1;
    fx.glow.bloomIntensity = 2.0f;
    fx.glow.radius = 5.0f;
    fx.glow.rayIntensity = 3.0f;
    fx.glow.rayScale = 0.5f;
    ActivateFilm();
    fx.flame.film = GfxFilmSet{{1, 1, 1}, {1, 1, 1}, 0.25f, 1.0f, 0.0f, 0, 0, {}};
    // The view's own film constants (the scene code's) are not what the
    // grade draws with after an overlay.
    R_SetCodeConstant(&gfxCmdBufSourceState, CONST_SRC_CODE_COLOR_BIAS, 9.0f, 9.0f, 9.0f, 9.0f);
    // Marks a glow build as ready. The glow pass uses the mark up, so it has to be set again
    // before each run that should draw glow.
    r_glowBuild.readyCount = 1;
    GfxImage bloom = {}, rays = {};
    r_glowBuild.bloomImage = &bloom;
    r_glowBuild.godRayImage = &rays;

    RB_ApplyPostEffects(view.get());
    // The scene is copied a second time after flame and poison have drawn and before the grade.
    // Glow and then the screen blur come last.
    EXPECT_EQ("copy 2\n"
              "draw flamethrowerfx_color_distort_overlay_bloom 2 full ffffffff\n"
              "draw poison 2 full ffffffff\n"
              "copy 2\n"
              "draw postfx_color 2 full ffffffff\n"
              "glowbuild 5 0\n"
              "draw glow_apply_bloom 2 full ffffffff\n"
              "blurcopy 2\n"
              "gaussian 4 5\n"
              "draw feedbackfilmblend 2 full ffffffff\n",
              Trace());
    // The overlay's film gives 0.25 + 0.5 - 0.5 = 0.25. The 9s set above or the view's own
    // inverted film, with a bias of 1, would show here.
    ExpectConstant(CONST_SRC_CODE_COLOR_BIAS, 0.25f, 0.25f, 0.25f, 4095.0f, "the overlay's film");
    // The third component is the ray intensity times the ray scale, 3 x 0.5 = 1.5; the fourth is
    // the bloom intensity.
    ExpectConstant(CONST_SRC_CODE_GLOW_APPLY, 0.0f, 0.0f, 1.5f, 2.0f, "glow apply");
    EXPECT_EQ(&rays, gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_GODRAYS]);
    EXPECT_EQ(0, r_glowBuild.readyCount);

    // "glowApply" is written on every call, changed or not.
    const uint16_t version = gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_GLOW_APPLY];
    r_glowBuild.readyCount = 1;
    RB_ApplyPostEffects(view.get());
    EXPECT_EQ(version + 1, gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_GLOW_APPLY]);
    // Without a ready build the glow pass draws nothing.
    g_trace.clear();
    // The run before used up the ready mark. The trace had to be cleared, or Drew would find the
    // glow of the earlier runs.
    RB_ApplyPostEffects(view.get());
    EXPECT_FALSE(Drew("glow_apply_bloom")) << Trace();
}

// The film is asked for throughout, so each missing "postfx_color" is due to the other effect and
// not to a film that is off.
TEST_F(PostEffectsTest, ReviveAndMotionBlurSkipTheFilmAndSplitScreenGetsNoGlow)
{
    GfxViewEffects &fx = view->effects;
    ActivateFilm();
    fx.revive.active = 1;
    fx.revive.blurRadius = 6.4f;
    fx.revive.edge = GfxReviveFilm{{1, 1, 1}, {1, 1, 1}, 0.0f, 2.0f, 0.5f};
    fx.revive.center = GfxReviveFilm{{1, 1, 1}, {1, 1, 1}, 0.5f, 1.0f, 1.0f};
    RB_ApplyPostEffects(view.get());
    EXPECT_EQ("copy 2\ngaussian 6.4 5\ndraw revivefx 2 full ffffffff\n", Trace());
    // Each set goes through the film formula. The edge gives 0 + 0.5 - 2 / 2 = -0.5 with 1 / 0.5 -
    // 1 = 1 in w; the centre gives 0.5 + 0.5 - 0.5 = 0.5 with 0 in w.
    ExpectConstant(CONST_SRC_CODE_COLOR_BIAS, -0.5f, -0.5f, -0.5f, 1.0f, "edge");
    ExpectConstant(CONST_SRC_CODE_COLOR_BIAS1, 0.5f, 0.5f, 0.5f, 0.0f, "centre");
    ExpectConstant(CONST_SRC_CODE_COLOR_TINT_BASE, 1.0f, 1.0f, 1.0f, 0.0f, "edge tint");

    fx.revive.active = 0;
    Set("r_motionblur_enable", "1");
    // Velocity blur counts as a request by itself: motionBlur.requested stays 0.
    fx.velocityBlur = 1.0f;
    fx.motionBlur.magnitude = 0.5f;
    g_trace.clear();
    RB_ApplyPostEffects(view.get());
    EXPECT_TRUE(Drew("motionblurfilter2")) << Trace();
    EXPECT_FALSE(Drew("postfx_color")) << Trace();

    // Neither: the film draws, over the viewport only for a split-screen
    // view, which never gets glow.
    Set("r_motionblur_enable", "0");
    fx.fullDisplay = 0;
    fx.glow.enable = 1;
    fx.glow.bloomIntensity = 1.0f;
    fx.glow.radius = 5.0f;
    // A build is ready and glow is enabled, so the missing glow draw comes from the split-screen
    // view.
    r_glowBuild.readyCount = 1;
    g_trace.clear();
    RB_ApplyPostEffects(view.get());
    // No copy line is expected: the copy bound by the earlier runs is not dropped in this test.
    EXPECT_EQ("draw postfx_color 2 viewport ffffffff\n", Trace());
}

// No infinity or NaN reaches a shader constant, whatever the view holds: every
// word of the effect members through 0 and the ends of the ranges, with each
// effect asked for in turn.
TEST_F(PostEffectsTest, NoInfinityOrNaNReachesAShaderConstant)
{
    Set("r_motionblur_enable", "1");
    // Members that are integers receive the same bits: 1.0f arrives as 1065353216 and -0.0f as the
    // smallest int, so times and flags are pushed to extremes as well.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 32.0f, 1e-30f, FLT_MAX, -FLT_MAX, INFINITY, NAN};
    typedef void (*Ask)(GfxViewEffects &);
    const Ask asks[] = {
        [](GfxViewEffects &fx) { fx.flame.active = 1; },
        [](GfxViewEffects &fx) { fx.revive.active = 1, fx.revive.blurRadius = 4.0f; },
        [](GfxViewEffects &fx) { fx.water.active = 1; },
        [](GfxViewEffects &fx) { fx.electricShock.active = 1; },
        [](GfxViewEffects &fx) { fx.transporter.active = 1; },
        [](GfxViewEffects &fx) { fx.dof = GfxDepthOfField{2, 8, 10, 60, 1000, 7000, 6, 1.8f}; },
        [](GfxViewEffects &fx) { fx.velocityBlur = 1.0f; },
        [](GfxViewEffects &fx) { fx.motionBlur.radial = 1, fx.motionBlur.requested = 1; },
        [](GfxViewEffects &fx) { fx.motionBlur.requested = 1; },
        [](GfxViewEffects &fx) { fx.poisonAmount = 1.0f; },
        [](GfxViewEffects &fx) { fx.glow.enable = 1, fx.glow.bloomIntensity = 1, fx.glow.radius = 5; },
        [](GfxViewEffects &fx) { fx.blurRadius = 2.0f; },
    };
    // Taken after SetUp, so each run starts from the same neutral effects and differs from them by
    // one request and one word.
    const GfxViewEffects base = view->effects;
    // Random bits in a pointer would be a wild address, so this member is left out. One word is
    // skipped, which covers a pointer of 4 bytes.
    const size_t pointerWord = offsetof(GfxViewEffects, viewportQuad) / 4;
    int runs = 0;
    for (const Ask ask : asks)
        for (size_t word = 0; word < sizeof(GfxViewEffects) / 4; ++word)
        {
            if (word == pointerWord)
                continue;
            for (float value : values)
            {
                view->effects = base;
                ask(view->effects);
                // Written after the effect is asked for, so the word may also overwrite the
                // request itself or the values that came with it.
                memcpy(reinterpret_cast<char *>(&view->effects) + word * 4, &value, 4);
                r_glowBuild.readyCount = 1;
                // Clears what earlier runs wrote, so a value that is not finite belongs to the
                // effect, word and value named in the message.
                memset(gfxCmdBufSourceState.input.consts, 0, sizeof(gfxCmdBufSourceState.input.consts));
                RB_ApplyPostEffects(view.get());
                ++runs;
                for (int c = 0; c < R_CODE_CONSTANT_INPUT_COUNT; ++c)
                    for (int i = 0; i < 4; ++i)
                        ASSERT_TRUE(isfinite(Constant(c)[i]))
                            << "constant " << c << " word " << word << " value " << value;
            }
        }
    // Guards against loops that ran over nothing and so checked nothing.
    EXPECT_GT(runs, 0);

    // The depth-of-field dvars at the ends of their ranges.
    for (const char *bias : {"0.1", "3"})
        for (const char *hack : {"0.001", "16"})
        {
            Set("r_dof_bias", bias);
            Set("r_znear_depthhack", hack);
            view->effects = base;
            view->effects.dof = GfxDepthOfField{0, 0, 0, 0, 0, 1e30f, 4, 10};
            // With a near plane of 0 the replacement near range (0, zNear / 2) has no width
            // either, the hardest case for the division. The far end of 1e30 keeps the bounds from
            // being all equal, which would turn the effect off.
            view->effects.zNear = 0.0f;
            RB_ApplyPostEffects(view.get());
            for (int c = 0; c < R_CODE_CONSTANT_INPUT_COUNT; ++c)
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE(isfinite(Constant(c)[i])) << "constant " << c << " bias " << bias << " " << hack;
        }
}
} // namespace
