// The source state's views: initialisation from the default input and from
// a view's block, the 3-D and 2-D views with the eye offset, the viewport
// and its clip-space constants, the near plane and the time constant.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>

#include <vector>

#include "tests/renderer/r_device_test.h"
#include "tests/renderer/rb_source_test.h"

namespace
{
using rbsourcetest::MakeView;
using rbsourcetest::Mat4d;
using rbsourcetest::NewSource;

// Expected sines and cosines are worked out with this in double, so the float results under test
// are measured against a more exact value.
const double kTwoPi = 6.283185307179586;

class SourceStateTest : public rbsourcetest::SourceTest
{
};

// EXPECT_FLOAT_EQ allows 4 units in the last place, which lets quotients such as 1/1280 round
// differently on the two sides. The checks are not fatal, so one failure still reports the other
// components.
void ExpectConstant(const GfxCmdBufSourceState &source, int index, float x, float y, float z, float w)
{
    const float *c = source.input.consts[index];
    EXPECT_FLOAT_EQ(x, c[0]) << "constant " << index;
    EXPECT_FLOAT_EQ(y, c[1]) << "constant " << index;
    EXPECT_FLOAT_EQ(z, c[2]) << "constant " << index;
    EXPECT_FLOAT_EQ(w, c[3]) << "constant " << index;
}

// An unwritten constant has FLT_MAX in x, y and z, 0 in w and version 0. Value and version are
// tested together: resetting the one without the other does not count as unwritten.
bool Unwritten(const GfxCmdBufSourceState &source, int index)
{
    const float *c = source.input.consts[index];
    return c[0] == FLT_MAX && c[1] == FLT_MAX && c[2] == FLT_MAX && c[3] == 0.0f && source.constVersions[index] == 0;
}

// A block whose constant i holds (i, i + 0.25, i + 0.5, i + 0.75).
GfxCmdBufInput NumberedInput()
{
    // Quarter steps are exact in float and no two components of the block are equal, so a value
    // that lands at a wrong index or in a wrong component is noticed. Constant 33, for example, is
    // (33, 33.25, 33.5, 33.75).
    GfxCmdBufInput input = {};
    for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
        for (int k = 0; k < 4; ++k)
            input.consts[i][k] = (float)i + 0.25f * (float)k;
    return input;
}

TEST_F(SourceStateTest, TheDefaultInputLeavesEveryConstantUnwrittenAndAViewKeepsItsStableOnes)
{
    // Whatever the default input holds, nothing of it counts as written.
    gfxDefaultCmdBufInput = NumberedInput();
    auto source = NewSource();
    // Stale values put in before the initialisation; the checks below see that it resets them and
    // does not merely leave zeros alone.
    source->eyeOffset[0] = 5.0f;
    source->viewMode = R_VIEW_MODE_2D;
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
    for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
        EXPECT_TRUE(Unwritten(*source, i)) << "constant " << i;
    EXPECT_TRUE(source->cameraView);
    EXPECT_EQ(0.0f, source->eyeOffset[0]);
    EXPECT_EQ(R_VIEW_MODE_NONE, source->viewMode);

    // A view's own block: constants 33 to 52, 62 to 99 and 101 to 104 keep
    // their values with version 1; the rest are unwritten.
    const GfxCmdBufInput view = NumberedInput();
    // The same source is initialised again, so cameraView has to go from true back to false with
    // the third argument.
    R_InitSourceState(source.get(), &view, false);
    EXPECT_FALSE(source->cameraView);
    for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
    {
        // The neighbours of the ranges matter as much as the ranges: 53 to 61 and 100 must be
        // reset although constants on both sides of them survive.
        const bool kept = (i >= 33 && i <= 52) || (i >= 62 && i <= 99) || (i >= 101 && i <= 104);
        if (kept)
        {
            EXPECT_EQ(1, source->constVersions[i]) << "constant " << i;
            ExpectConstant(*source, i, (float)i, (float)i + 0.25f, (float)i + 0.5f, (float)i + 0.75f);
        }
        else
        {
            EXPECT_TRUE(Unwritten(*source, i)) << "constant " << i;
        }
    }
    // The default input is a global that other tests pass to R_InitSourceState, so the numbered
    // block must not stay in it.
    gfxDefaultCmdBufInput = GfxCmdBufInput{};
}

TEST_F(SourceStateTest, ThreeDTakesTheEyeFromTheViewOriginUnlessItsWIsZero)
{
    // With w = 1 the origin becomes the eye offset and coordinates are made relative to it. With w
    // = 0 the same origin is ignored and the offset stays zero.
    const struct
    {
        float w;
        float eye[3];
    } cases[] = {
        {1.0f, {1000.0f, -2000.0f, 150.0f}}, {0.0f, {0.0f, 0.0f, 0.0f}},   // absolute world coordinates
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.w);
        // A new source for each case, so that matrices and versions of the first cannot satisfy
        // the checks of the second.
        auto source = NewSource();
        const GfxViewParms view = MakeView(1000.0f, -2000.0f, 150.0f, 10.0f, 30.0f, c.w);
        const GfxSceneDef scene = {5000, 5.0f, {1.0f, 2.0f, 3.0f}};
        R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
        R_SetViewParms(source.get(), &scene, &view);
        EXPECT_EQ(R_VIEW_MODE_3D, source->viewMode);
        // The source holds both a byte copy of the view and the address of the caller's view, so
        // the caller's object must live as long as the source may read it.
        EXPECT_EQ(0, memcmp(&view, &source->viewParmsCopy, sizeof(view)));
        EXPECT_EQ(&view, source->viewParms);
        EXPECT_EQ(5000, source->sceneDef.time);
        EXPECT_EQ(3.0f, source->sceneViewOffset[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.eye[k], source->eyeOffset[k]);
        EXPECT_EQ(1.0f, source->eyeOffset[3]);
        // The world matrix takes absolute points to eye-relative ones.
        const GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
        // Matrices act on row vectors, so the translation is in row 3. For the eye (1000, -2000,
        // 150) it is (-1000, 2000, -150), which takes a point at the eye to zero. In the zero case
        // the expected value is -0.0, which compares equal to 0.0.
        EXPECT_EQ(-c.eye[0], world.m[3][0]);
        EXPECT_EQ(-c.eye[1], world.m[3][1]);
        EXPECT_EQ(-c.eye[2], world.m[3][2]);
        EXPECT_EQ(1.0f, world.m[0][0]);
        EXPECT_EQ(1.0f, world.m[3][3]);
        // The world matrix's constant carries the version of its base, so the two must agree after
        // the view is set.
        EXPECT_EQ(source->matrixVersions[R_MATRIX_WORLD],
                  source->constVersions[R_CodeMatrixIndex(R_MATRIX_WORLD, R_FORM_MATRIX)]);
        // And the product of world and view-projection is the view's own.
        const GfxMatrix *wvp = R_GetCodeMatrix(source.get(), R_CodeMatrixIndex(R_MATRIX_WORLD_VIEW_PROJECTION, 0));
        EXPECT_EQ("", rbsourcetest::Mismatch(*wvp, rbsourcetest::ToDouble(view.viewProjectionMatrix)));
    }
}

TEST_F(SourceStateTest, SwitchingToTheViewAlreadyInForceDoesNothing)
{
    auto source = NewSource();
    const GfxViewParms view = MakeView(10.0f, 20.0f, 30.0f, 0.0f, 90.0f);
    const GfxSceneDef scene = {};
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
    // The 2-D mapping is built from the size of the target, so the size has to be known before the
    // switch to 2-D below.
    source->renderTargetWidth = 640;
    source->renderTargetHeight = 480;
    source->renderTargetFull = true;
    R_SetViewParms(source.get(), &scene, &view);
    // Versions are compared instead of matrices: recomputing the same matrix would leave its
    // values alike, but a raised version gives the needless work away.
    uint16_t versions[R_BASE_MATRIX_COUNT];
    memcpy(versions, source->matrixVersions, sizeof(versions));
    // R_SetViewParms has already left the source in 3-D mode, so this asks for the mode in force.
    R_Set3D(source.get());
    EXPECT_EQ(0, memcmp(versions, source->matrixVersions, sizeof(versions)));

    // To 2-D: every base of the view moves on, not the shadow lookup or
    // the model's world-to-object matrix.
    R_Set2D(source.get());
    EXPECT_TRUE(source->viewportDirty);
    for (int base = 0; base < R_BASE_MATRIX_COUNT; ++base)
    {
        // A base that moves goes up by exactly one, so one switch must not count as two changes.
        // The two excluded bases keep their version.
        const bool moves = base != R_MATRIX_SHADOW_LOOKUP && base != R_MATRIX_MODEL_WORLD_TO_OBJECT;
        EXPECT_EQ(versions[base] + (moves ? 1 : 0), source->matrixVersions[base]) << "base " << base;
    }
    memcpy(versions, source->matrixVersions, sizeof(versions));
    // Lowered by hand, as if the viewport had been applied. A repeated R_Set2D that raised it
    // again would be caught below.
    source->viewportDirty = false;
    R_Set2D(source.get());
    EXPECT_EQ(0, memcmp(versions, source->matrixVersions, sizeof(versions)));
    EXPECT_FALSE(source->viewportDirty);

    // Back to 3-D copies the view again.
    R_Set3D(source.get());
    EXPECT_EQ(0, memcmp(&view, &source->viewParmsCopy, sizeof(view)));
    EXPECT_EQ(10.0f, source->eyeOffset[0]);
}

TEST_F(SourceStateTest, TwoDMapsPixelsToClipSpaceWithTheHalfPixelOffset)
{
    auto source = NewSource();
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, false);
    // With the whole target in use, its 640x480 size decides the mapping and viewViewport does not
    // matter.
    source->renderTargetFull = true;
    source->renderTargetWidth = 640;
    source->renderTargetHeight = 480;
    // A leftover eye offset would shift 2-D drawing; the switch has to replace it with (0, 0, 0,
    // 1).
    source->eyeOffset[0] = 77.0f;
    R_Set2D(source.get());
    EXPECT_EQ(0.0f, source->eyeOffset[0]);
    EXPECT_EQ(1.0f, source->eyeOffset[3]);
    const GfxViewParms &copy = source->viewParmsCopy;
    // In 2-D the projection alone takes pixels to clip space, so it doubles as the
    // view-projection. The inverse is left all zeros, so nothing can be unprojected with it while
    // 2-D is in force.
    EXPECT_EQ(0, memcmp(&copy.projectionMatrix, &copy.viewProjectionMatrix, sizeof(GfxMatrix)));
    const GfxMatrix zero = {};
    EXPECT_EQ(0, memcmp(&zero, &copy.inverseViewProjectionMatrix, sizeof(zero)));
    // The pixel corner (0, 0) lands half a pixel beyond clip (-1, 1); the
    // corner (640, 480) half a pixel short of (1, -1).
    const GfxMatrix *m = R_GetCodeMatrix(source.get(), R_CodeMatrixIndex(R_MATRIX_WORLD_VIEW_PROJECTION, 0));
    const double corners[2][2] = {{0.0, 0.0}, {640.0, 480.0}};
    // Clip space is 2 wide over 640 pixels, so half a pixel is 1/640 in x and, over 480 pixels,
    // 1/480 in y. Pixel x = 640 gives 2 - 1 - 1/640 = 0.9984375; y runs downwards, so pixel y =
    // 480 gives 1 + 1/480 - 2 = -0.9979167.
    const double want[2][2] = {{-1.0 - 1.0 / 640, 1.0 + 1.0 / 480}, {1.0 - 1.0 / 640, -1.0 + 1.0 / 480}};
    for (int i = 0; i < 2; ++i)
    {
        // The row vector (x, y, 0, 1) times the matrix. Row 2 is left out because z is 0.
        const double x = corners[i][0] * m->m[0][0] + corners[i][1] * m->m[1][0] + m->m[3][0];
        const double y = corners[i][0] * m->m[0][1] + corners[i][1] * m->m[1][1] + m->m[3][1];
        const double w = corners[i][0] * m->m[0][3] + corners[i][1] * m->m[1][3] + m->m[3][3];
        // Half a pixel is about 0.0016 here, far more than the tolerance, so a mapping without the
        // offset fails.
        EXPECT_NEAR(want[i][0], x / w, 1e-6);
        EXPECT_NEAR(want[i][1], y / w, 1e-6);
    }
}

TEST_F(SourceStateTest, TheViewportFollowsTheTargetTheModeAndTheScale)
{
    // A full target ignores the view rectangle, and a scale shrinks the rectangle about its
    // centre. {100, 50, 640, 480} at 0.5 becomes 320x240, moved in by half of what was lost: 100 +
    // 160 = 260 and 50 + 120 = 170. At scale 0 the single pixel is at 1280 / 2 = 640, not at the
    // 639 that halving 1279 in integers would give.
    const struct
    {
        bool full;
        int mode;
        float scale;
        GfxViewport view;
        GfxViewport want;
    } cases[] = {
        {true, R_VIEW_MODE_3D, 1.0f, {5, 6, 7, 8}, {0, 0, 1280, 720}},
        {false, R_VIEW_MODE_3D, 1.0f, {10, 20, 300, 200}, {10, 20, 300, 200}},
        {false, R_VIEW_MODE_3D, 0.5f, {0, 0, 1280, 720}, {320, 180, 640, 360}},
        {true, R_VIEW_MODE_3D, 0.5f, {0, 0, 1, 1}, {320, 180, 640, 360}},
        {false, R_VIEW_MODE_3D, 0.5f, {100, 50, 640, 480}, {260, 170, 320, 240}},
        // A 1-pixel view keeps its pixel; a scale of 0 keeps one pixel.
        {false, R_VIEW_MODE_3D, 0.5f, {5, 5, 1, 1}, {5, 5, 1, 1}},
        {false, R_VIEW_MODE_3D, 0.0f, {0, 0, 1280, 720}, {640, 360, 1, 1}},
        // 2-D views are never scaled.
        {false, R_VIEW_MODE_2D, 0.5f, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
        {true, R_VIEW_MODE_2D, 0.5f, {0, 0, 1, 1}, {0, 0, 1280, 720}},
    };
    // One source serves all the cases, because each of them overwrites the three fields that vary.
    auto source = NewSource();
    source->renderTargetWidth = 1280;
    source->renderTargetHeight = 720;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.view.x << "," << c.view.y << " " << c.view.width << "x" << c.view.height
                                          << " scale " << c.scale << " mode " << c.mode);
        Dvar_SetFloat(r_scaleViewport, c.scale, DVAR_SOURCE_INTERNAL);
        // If the dvar refused or clamped the value, the case would run with another scale than the
        // table says, so the test stops here.
        ASSERT_EQ(c.scale, r_scaleViewport->current.value);
        source->renderTargetFull = c.full;
        source->viewMode = c.mode;
        source->viewViewport = c.view;
        const GfxViewport got = R_GetViewport(source.get());
        EXPECT_EQ(c.want.x, got.x);
        EXPECT_EQ(c.want.y, got.y);
        EXPECT_EQ(c.want.width, got.width);
        EXPECT_EQ(c.want.height, got.height);
    }
}

TEST_F(SourceStateTest, ClipSpaceConstantsOfTheWholeTargetAndOfAPart)
{
    auto source = NewSource();
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, false);
    source->renderTargetWidth = 1280;
    source->renderTargetHeight = 720;
    // Raised by hand, so that the flag found lowered below was lowered by R_SetClipSpaceConstants
    // itself.
    source->viewportDirty = true;
    const GfxViewport whole = {0, 0, 1280, 720};
    R_SetClipSpaceConstants(source.get(), &whole);
    EXPECT_FALSE(source->viewportDirty);
    // The size constant holds width, height and their reciprocals. It describes the target and not
    // the viewport passed in.
    ExpectConstant(*source, CONST_SRC_CODE_RENDER_TARGET_SIZE, 1280.0f, 720.0f, 1.0f / 1280, 1.0f / 720);
    // The lookup takes clip -1 to 1 into texture 0 to 1, and y is negated because texture rows run
    // downwards. The offset adds half a texel: clip x = -1 gives -0.5 + 0.5 + 0.5/1280, the centre
    // of the first texel.
    ExpectConstant(*source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE, 0.5f, -0.5f, 0.0f, 1.0f);
    ExpectConstant(*source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET, 0.5f + 0.5f / 1280, 0.5f + 0.5f / 720, 0.0f, 0.0f);
    for (int index : {CONST_SRC_CODE_RENDER_TARGET_SIZE, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE,
                      CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET})
        EXPECT_EQ(1, source->constVersions[index]) << "constant " << index;

    const GfxViewport part = {320, 180, 640, 360};
    R_SetClipSpaceConstants(source.get(), &part);
    // The scale is half the viewport's share of the target: 640/1280 * 0.5 = 0.25. The offset is
    // the left edge, 320/1280 = 0.25, plus the same 0.25 and half a texel. Clip x from -1 to 1
    // thus covers 0.25 to 0.75, that is pixels 320 to 960.
    ExpectConstant(*source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE, 0.25f, -0.25f, 0.0f, 1.0f);
    ExpectConstant(*source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET, 0.25f + 0.25f + 0.5f / 1280,
                   0.25f + 0.25f + 0.5f / 720, 0.0f, 0.0f);
    // The second call raises the version from 1 to 2, which tells readers of the constant that it
    // has changed.
    EXPECT_EQ(2, source->constVersions[CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET]);
}

TEST_F(SourceStateTest, AScaledThreeDViewportIsAppliedAgainAfterTwoD)
{
    auto source = NewSource();
    const GfxViewParms view = MakeView(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const GfxSceneDef scene = {};
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
    source->renderTargetFull = true;
    source->renderTargetWidth = 1280;
    source->renderTargetHeight = 720;
    R_SetViewParms(source.get(), &scene, &view);
    R_Set2D(source.get());
    // The 2-D viewport went to the device...
    source->viewportDirty = false;
    // Without a scale both modes cover the whole 1280x720 target, so switching the mode alone
    // gives no reason to send the viewport again.
    R_Set3D(source.get());
    EXPECT_FALSE(source->viewportDirty);
    // ...and with a scale the 3-D one differs from it.
    Dvar_SetFloat(r_scaleViewport, 0.5f, DVAR_SOURCE_INTERNAL);
    // The source is in 3-D at this point, so this is a real switch. The 2-D viewport is still the
    // whole target, because the scale does not apply to it.
    R_Set2D(source.get());
    source->viewportDirty = false;
    // At 0.5 the 3-D viewport is 640x360 at (320, 180). With the flag left down, 3-D drawing would
    // go on in the 2-D viewport.
    R_Set3D(source.get());
    EXPECT_TRUE(source->viewportDirty);
}

TEST_F(SourceStateTest, ViewParmsSetTheNearPlaneTheTimeAndClearThePerEntityConstants)
{
    auto source = NewSource();
    const GfxViewParms view = MakeView(100.0f, 200.0f, 300.0f, 20.0f, 45.0f);
    const GfxSceneDef scene = {2250, 2.25f, {}};
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
    // Values as a previous entity might leave them, all different from zero, so that the zeros
    // checked below must come from R_SetViewParms.
    source->materialTime = 1.0f;
    source->destructibleParam = 2.0f;
    source->charredAmount = 3.0f;
    source->wetness = 4.0f;
    R_SetViewParms(source.get(), &scene, &view);
    EXPECT_EQ(0.0f, source->materialTime);
    EXPECT_EQ(0.0f, source->destructibleParam);
    EXPECT_EQ(0.0f, source->charredAmount);
    EXPECT_EQ(0.0f, source->wetness);

    // The near plane's centre relative to the eye and its half extents: the
    // points of the near plane unprojected in double precision.
    const Mat4d inverse = rbsourcetest::ToDouble(view.inverseViewProjectionMatrix);
    // Takes the clip point (x, y, 0, 1) back to world space. Depth 0 is the near plane in Direct3D
    // clip space, so row 2 of the inverse contributes nothing; the division by w undoes the
    // perspective.
    auto unproject = [&](double x, double y, double out[3])
    {
        double p[4] = {};
        for (int j = 0; j < 4; ++j)
            p[j] = x * inverse.m[0][j] + y * inverse.m[1][j] + inverse.m[3][j];
        for (int j = 0; j < 3; ++j)
            out[j] = p[j] / p[3];
    };
    double centre[3], right[3], up[3];
    unproject(0.0, 0.0, centre);
    unproject(1.0, 0.0, right);
    unproject(0.0, 1.0, up);
    const float *org = source->input.consts[CONST_SRC_CODE_NEARPLANE_ORG];
    const float *dx = source->input.consts[CONST_SRC_CODE_NEARPLANE_DX];
    const float *dy = source->input.consts[CONST_SRC_CODE_NEARPLANE_DY];
    for (int j = 0; j < 3; ++j)
    {
        // The unprojected centre is an absolute point, so the view origin is taken off before it
        // is compared with the eye-relative constant.
        EXPECT_NEAR(centre[j] - view.origin[j], org[j], 1e-3);
        // From the centre to clip x = 1 is half the width, and doubling it gives the step across
        // the whole plane. The y step is negative because it leads from the top edge to the bottom
        // one.
        EXPECT_NEAR(2.0 * (right[j] - centre[j]), dx[j], 1e-3);
        EXPECT_NEAR(-2.0 * (up[j] - centre[j]), dy[j], 1e-3);
    }
    EXPECT_EQ(0.0f, org[3]);
    for (int index : {CONST_SRC_CODE_NEARPLANE_ORG, CONST_SRC_CODE_NEARPLANE_DX, CONST_SRC_CODE_NEARPLANE_DY,
                      CONST_SRC_CODE_GAMETIME})
        EXPECT_EQ(1, source->constVersions[index]) << "constant " << index;
    // 2.25 s is a quarter turn.
    const float *time = source->input.consts[CONST_SRC_CODE_GAMETIME];
    // The components are sine, cosine, fraction and full time. For 2.25 the fraction is 0.25, and
    // an angle of a quarter of two pi has sine 1 and cosine 0.
    EXPECT_NEAR(1.0, time[0], 1e-6);
    EXPECT_NEAR(0.0, time[1], 1e-6);
    EXPECT_EQ(0.25f, time[2]);
    EXPECT_EQ(2.25f, time[3]);
}

TEST_F(SourceStateTest, TheTimeConstantTakesTheFractionBelowTheTime)
{
    // The fraction is the time minus its floor, so it stays in 0 up to 1 for negative times too:
    // -0.25 - (-1) = 0.75, where cutting towards zero would give -0.25. All these times are exact
    // in float, so the fraction can be compared for equality.
    const struct
    {
        float time;
        float fraction;
    } cases[] = {
        {0.0f, 0.0f}, {2.25f, 0.25f}, {3.0f, 0.0f}, {2.75f, 0.75f}, {-0.25f, 0.75f}, {-3.0f, 0.0f}, {1000.5f, 0.5f},
    };
    auto source = NewSource();
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.time);
        // The source is shared by the cases and its version keeps rising, so each call is measured
        // from the version before it.
        const uint16_t version = source->constVersions[CONST_SRC_CODE_GAMETIME];
        R_SetTimeShaderConstant(source.get(), c.time);
        const float *t = source->input.consts[CONST_SRC_CODE_GAMETIME];
        EXPECT_EQ(c.fraction, t[2]);
        EXPECT_NEAR(sin(kTwoPi * c.fraction), t[0], 1e-6);
        EXPECT_NEAR(cos(kTwoPi * c.fraction), t[1], 1e-6);
        EXPECT_EQ(c.time, t[3]);
        EXPECT_EQ(version + 1, source->constVersions[CONST_SRC_CODE_GAMETIME]);
    }
}

TEST_F(SourceStateTest, AModelPlacementMovesOnlyTheWorldSideBases)
{
    auto source = NewSource();
    const GfxViewParms view = MakeView(1000.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const GfxSceneDef scene = {};
    R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
    R_SetViewParms(source.get(), &scene, &view);
    // Taken after R_SetViewParms, which raises versions itself, so the differences below belong to
    // the placement alone.
    uint16_t before[R_BASE_MATRIX_COUNT];
    memcpy(before, source->matrixVersions, sizeof(before));
    // A quarter turn about z, scaled by 2.
    const float h = sqrtf(0.5f);
    const GfxScaledPlacement placement = {{0.0f, 0.0f, h, h}, {1010.0f, 20.0f, 30.0f}, 2.0f};
    R_SetModelPlacement(source.get(), &placement);
    // The source keeps the address of the placement, so the caller's object must outlive its use.
    EXPECT_EQ(&placement, source->placement);
    for (int base = 0; base < R_BASE_MATRIX_COUNT; ++base)
    {
        // These four are the bases that a model's placement enters. View, projection and the
        // others must keep their versions, or matrices that did not change would be worked out
        // again for each model.
        const bool moves = base == R_MATRIX_WORLD || base == R_MATRIX_WORLD_VIEW ||
                           base == R_MATRIX_WORLD_VIEW_PROJECTION || base == R_MATRIX_WORLD_OUTDOOR_LOOKUP;
        EXPECT_EQ(before[base] + (moves ? 1 : 0), source->matrixVersions[base]) << "base " << base;
    }
    const GfxMatrix &world = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    // The x axis turns to y and y to -x, both at length 2, and z is only scaled. The position is
    // relative to the eye and not scaled: 1010 - 1000 = 10.
    const float want[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(want[i][j], world.m[i][j], 1e-6) << i << "," << j;
    EXPECT_EQ(source->matrixVersions[R_MATRIX_WORLD],
              source->constVersions[R_CodeMatrixIndex(R_MATRIX_WORLD, R_FORM_MATRIX)]);
}

TEST_F(SourceStateTest, CodeConstantsAndTexturesAreWrittenWithANewVersion)
{
    auto source = NewSource();
    // Both setters write constant 40: the values of the later call stay, and each call adds one to
    // the version.
    R_SetCodeConstant(source.get(), 40, 1.0f, 2.0f, 3.0f, 4.0f);
    const float value[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    R_SetCodeConstantFromVec4(source.get(), 40, value);
    ExpectConstant(*source, 40, 5.0f, 6.0f, 7.0f, 8.0f);
    EXPECT_EQ(2, source->constVersions[40]);
    // Only the address matters: the test compares the pointer and does not read a GfxImage through
    // it.
    const GfxImage *image = reinterpret_cast<const GfxImage *>(&value);
    R_SetCodeImageTexture(source.get(), 35, image);
    EXPECT_EQ(image, source->input.codeImages[35]);
}

// On the recording device: the global source state that device creation
// leaves, and a dirty viewport reaching the device once.
class SourceStateDeviceTest : public rdevicetest::DeviceTest
{
};

TEST_F(SourceStateDeviceTest, DeviceCreationLeavesTheGlobalSourceUnwrittenWithTheDisplayViewport)
{
    Start();
    const GfxCmdBufSourceState &source = gfxCmdBufSourceState;
    for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
        EXPECT_TRUE(Unwritten(source, i)) << "constant " << i;
    EXPECT_EQ(1.0f, source.eyeOffset[3]);
    // The viewport and target sizes are those of the 640x480 display. The raised dirty flag makes
    // the first update send the viewport.
    EXPECT_EQ(640, source.viewViewport.width);
    EXPECT_EQ(480, source.viewViewport.height);
    EXPECT_EQ(640, source.renderTargetWidth);
    EXPECT_TRUE(source.viewportDirty);
}

TEST_F(SourceStateDeviceTest, ADirtyViewportReachesTheDeviceOnceWithItsConstants)
{
    Start();
    GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
    R_SetSourceViewport(10, 20, 300, 200);
    // With a full target the whole 640x480 would be used and the rectangle set above would be
    // ignored.
    source->renderTargetFull = false;
    R_Set3D(source);
    // Calls of the device's creation and of the set-up are dropped, so the count below covers just
    // the two updates.
    faked3d::ClearCalls();
    R_UpdateViewport(source, &gfxCmdBufState);
    // The first update lowers the dirty flag, so this one has nothing to send.
    R_UpdateViewport(source, &gfxCmdBufState);
    std::vector<std::string> viewports;
    for (const std::string &line : faked3d::Calls())
        if (line.rfind("SetViewport", 0) == 0)
            viewports.push_back(line);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(1u, viewports.size());
    // Only the start is compared, so the rest of the line, where the depth range stands, is left
    // open.
    EXPECT_EQ(0u, viewports[0].find("SetViewport 10 20 300 200"));
    EXPECT_EQ(300, gfxCmdBufState.viewport.width);
    EXPECT_FALSE(source->viewportDirty);
    // Half the viewport's share of the target: 300/640 * 0.5 = 0.234375 in x, and -200/480 * 0.5,
    // about -0.2083, in y.
    ExpectConstant(*source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE, 300.0f / 640 * 0.5f, -200.0f / 480 * 0.5f, 0.0f,
                   1.0f);
}
}   // namespace
