// Code matrices against a reference in double precision: the 36 forms of
// the nine bases in a scene far from the origin, with and without the view
// model's depth hack and in either reading order; forms derived from a
// current partner; recomputation only after a version change.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "tests/renderer/rb_source_test.h"

namespace
{
using rbsourcetest::Form;
using rbsourcetest::Inverted;
using rbsourcetest::Mat4d;
using rbsourcetest::Mismatch;
using rbsourcetest::Mul;
using rbsourcetest::ToDouble;

const float kAway = 32.0f;
const float kDown = 8.0f;

// The scene lies about 2,000 units from the origin: float results that cancel
// terms of that size keep about a millionth of it.
std::string Differs(const GfxMatrix &got, const Mat4d &want)
{
    return Mismatch(got, want, 1e-6, 2048.0);
}

// A view far from the origin, a model near the eye, a shadow lookup and a
// model world-to-object matrix, all invertible.
class CodeMatrixTest : public rbsourcetest::SourceTest
{
protected:
    void SetUp() override
    {
        rbsourcetest::SourceTest::SetUp();
        Dvar_SetFloat(r_outdoorAwayBias, kAway, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(r_outdoorDownBias, kDown, DVAR_SOURCE_INTERNAL);
        view = rbsourcetest::MakeView(1000.0f, -2000.0f, 150.0f, 10.0f, 30.0f);
        // 50 degrees about (1, 2, 2) / 3.
        const double half = 25.0 * M_PI_VALUE / 180.0;
        const double s = sin(half) / 3.0;
        placement = {{(float)(s * 1.0), (float)(s * 2.0), (float)(s * 2.0), (float)cos(half)},
                     {1040.0f, -1980.0f, 120.0f},
                     1.5f};
        shadow = {
            {{0.5f, 0.0f, 0.1f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.25f, 0.0f}, {0.3f, 0.4f, 0.5f, 1.0f}}};
        worldToObject = {
            {{0.0f, 1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0.0f}, {5.0f, 6.0f, 7.0f, 1.0f}}};
    }

    std::unique_ptr<GfxCmdBufSourceState> Scene(int depthHackFlag)
    {
        auto source = rbsourcetest::NewSource();
        const GfxSceneDef scene = {1000, 1.0f, {}};
        R_InitSourceState(source.get(), &gfxDefaultCmdBufInput, true);
        R_SetViewParms(source.get(), &scene, &view);
        R_SetModelPlacement(source.get(), &placement);
        source->shadowLookupMatrix = shadow;
        ++source->matrixVersions[R_MATRIX_SHADOW_LOOKUP];
        R_SetModelWorldToObjectMatrix(source.get(), &worldToObject);
        source->depthHackFlag = depthHackFlag;
        return source;
    }

    // The nine bases computed afresh in double precision, in absolute terms.
    std::vector<Mat4d> Reference(bool depthHack) const
    {
        const Mat4d eye = rbsourcetest::Translation(view.origin);
        // The placement's rotation from the quaternion, scaled.
        const double x = placement.quat[0], y = placement.quat[1], z = placement.quat[2], w = placement.quat[3];
        const double k = placement.scale;
        Mat4d worldAbs = {{{k * (1 - 2 * (y * y + z * z)), k * 2 * (x * y + w * z), k * 2 * (x * z - w * y), 0},
                           {k * 2 * (x * y - w * z), k * (1 - 2 * (x * x + z * z)), k * 2 * (y * z + w * x), 0},
                           {k * 2 * (x * z + w * y), k * 2 * (y * z - w * x), k * (1 - 2 * (x * x + y * y)), 0},
                           {placement.origin[0], placement.origin[1], placement.origin[2], 1}}};
        Mat4d world = worldAbs;
        for (int j = 0; j < 3; ++j)
            world.m[3][j] -= view.origin[j];
        const Mat4d v = ToDouble(view.viewMatrix);
        Mat4d p = ToDouble(view.projectionMatrix);
        if (depthHack)
            p.m[3][2] = view.depthHackNearClip;
        const Mat4d vp = depthHack ? Mul(v, p) : ToDouble(view.viewProjectionMatrix);
        const Mat4d viewRel = Mul(eye, v);
        // The outdoor lookup (the identity without a world) biased against
        // the view's forward axis and along z.
        Mat4d outdoor = worldAbs;
        const Mat4d inverseView = Inverted(viewRel);
        for (int j = 0; j < 4; ++j)
            outdoor.m[3][j] += -kAway * inverseView.m[2][j] + (j == 2 ? kDown : 0.0);
        return {
            world,
            viewRel,
            p,
            Mul(worldAbs, v),
            Mul(eye, vp),
            Mul(worldAbs, vp),
            Mul(eye, ToDouble(shadow)),
            outdoor,
            ToDouble(worldToObject),
        };
    }

    static constexpr double M_PI_VALUE = 3.14159265358979323846;
    GfxViewParms view = {};
    GfxScaledPlacement placement = {};
    GfxMatrix shadow = {};
    GfxMatrix worldToObject = {};
};

TEST_F(CodeMatrixTest, EachOfTheThirtySixFormsMatchesTheReference)
{
    for (int depthHack : {0, (int)R_DEPTH_HACK_VIEWMODEL})
    {
        const std::vector<Mat4d> bases = Reference(depthHack != 0);
        // Forward order finds each inverse transpose from a current inverse;
        // backward order finds it from the transpose, and the inverse from
        // a current inverse transpose.
        for (bool backward : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "depth hack " << depthHack << (backward ? ", backward" : ""));
            auto source = Scene(depthHack);
            for (int n = 0; n < R_BASE_MATRIX_COUNT * R_MATRIX_FORM_COUNT; ++n)
            {
                const int slot = backward ? R_BASE_MATRIX_COUNT * R_MATRIX_FORM_COUNT - 1 - n : n;
                const int index = CONST_SRC_FIRST_CODE_MATRIX + slot;
                const GfxMatrix *got = R_GetCodeMatrix(source.get(), index);
                ASSERT_EQ(&source->matrices[slot], got);
                EXPECT_EQ("", Differs(*got, Form(bases[slot / 4], slot % 4)))
                    << "code constant " << index << " (base " << slot / 4 << ", form " << slot % 4 << ")";
                EXPECT_EQ(source->matrixVersions[slot / 4], source->constVersions[index]);
            }
        }
    }
}

TEST_F(CodeMatrixTest, AnInverseTransposeComesFromACurrentTransposeUntilTheVersionChanges)
{
    auto source = Scene(0);
    const int base = R_MATRIX_WORLD_VIEW;
    const int transpose = R_CodeMatrixIndex(base, R_FORM_TRANSPOSE);
    const int inverse = R_CodeMatrixIndex(base, R_FORM_INVERSE);
    const int inverseTranspose = R_CodeMatrixIndex(base, R_FORM_INVERSE_TRANSPOSE);
    R_GetCodeMatrix(source.get(), transpose);
    ASSERT_NE(source->matrixVersions[base], source->constVersions[inverse]);

    // Stand a marked matrix in for the current transpose: the inverse
    // transpose is its inverse, and the inverse stays behind.
    const GfxMatrix marked = {{{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 1, 8, 0}, {3, 5, 7, 1}}};
    source->matrices[transpose - CONST_SRC_FIRST_CODE_MATRIX] = marked;
    const GfxMatrix *got = R_GetCodeMatrix(source.get(), inverseTranspose);
    EXPECT_EQ("", Mismatch(*got, Inverted(ToDouble(marked)), 1e-6));
    EXPECT_NE(source->matrixVersions[base], source->constVersions[inverse]);

    // Asked again without a version change, it is the stored matrix.
    source->matrices[transpose - CONST_SRC_FIRST_CODE_MATRIX] = GfxMatrix{};
    const GfxMatrix stored = *got;
    EXPECT_EQ(got, R_GetCodeMatrix(source.get(), inverseTranspose));
    EXPECT_EQ(0, memcmp(&stored, got, sizeof(stored)));

    // A new version derives the base again and every form from it.
    ++source->matrixVersions[base];
    got = R_GetCodeMatrix(source.get(), inverseTranspose);
    EXPECT_EQ("", Differs(*got, Form(Reference(false)[base], R_FORM_INVERSE_TRANSPOSE)));
}

TEST_F(CodeMatrixTest, AnInverseComesFromACurrentInverseTranspose)
{
    auto source = Scene(0);
    const int base = R_MATRIX_WORLD_VIEW_PROJECTION;
    const int inverseTranspose = R_CodeMatrixIndex(base, R_FORM_INVERSE_TRANSPOSE);
    R_GetCodeMatrix(source.get(), inverseTranspose);
    const GfxMatrix marked = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    source->matrices[inverseTranspose - CONST_SRC_FIRST_CODE_MATRIX] = marked;
    const GfxMatrix *got = R_GetCodeMatrix(source.get(), R_CodeMatrixIndex(base, R_FORM_INVERSE));
    EXPECT_EQ("", Mismatch(*got, rbsourcetest::Transposed(ToDouble(marked)), 0.0));
}

TEST_F(CodeMatrixTest, ABaseIsDerivedAgainOnlyAfterItsVersionChanges)
{
    const struct
    {
        int base;
        GfxMatrix GfxViewParms::*input;   // null: the shadow lookup
    } cases[] = {
        {R_MATRIX_VIEW, &GfxViewParms::viewMatrix},
        {R_MATRIX_PROJECTION, &GfxViewParms::projectionMatrix},
        {R_MATRIX_WORLD_VIEW, &GfxViewParms::viewMatrix},
        {R_MATRIX_VIEW_PROJECTION, &GfxViewParms::viewProjectionMatrix},
        {R_MATRIX_WORLD_VIEW_PROJECTION, &GfxViewParms::viewProjectionMatrix},
        {R_MATRIX_SHADOW_LOOKUP, nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.base);
        auto source = Scene(0);
        const int index = R_CodeMatrixIndex(c.base, R_FORM_MATRIX);
        const GfxMatrix before = *R_GetCodeMatrix(source.get(), index);
        GfxMatrix &input = c.input ? source->viewParmsCopy.*c.input : source->shadowLookupMatrix;
        input.m[0][0] += 1.0f;
        EXPECT_EQ(0, memcmp(&before, R_GetCodeMatrix(source.get(), index), sizeof(before)));
        ++source->matrixVersions[c.base];
        EXPECT_NE(0, memcmp(&before, R_GetCodeMatrix(source.get(), index), sizeof(before)));
    }
}

TEST_F(CodeMatrixTest, ANewPlacementReachesTheWorldSideFormsAndLeavesTheViewSide)
{
    auto source = Scene(0);
    std::vector<GfxMatrix> first;
    for (int index = CONST_SRC_FIRST_CODE_MATRIX; index < R_CODE_CONSTANT_COUNT; ++index)
        first.push_back(*R_GetCodeMatrix(source.get(), index));
    placement.origin[0] += 16.0f;
    R_SetModelPlacement(source.get(), &placement);
    const std::vector<Mat4d> bases = Reference(false);
    for (int index = CONST_SRC_FIRST_CODE_MATRIX; index < R_CODE_CONSTANT_COUNT; ++index)
    {
        const int slot = index - CONST_SRC_FIRST_CODE_MATRIX;
        const int base = slot / 4;
        const GfxMatrix *got = R_GetCodeMatrix(source.get(), index);
        EXPECT_EQ("", Differs(*got, Form(bases[base], slot % 4))) << "code constant " << index;
        const bool worldSide = base == R_MATRIX_WORLD || base == R_MATRIX_WORLD_VIEW ||
                               base == R_MATRIX_WORLD_VIEW_PROJECTION || base == R_MATRIX_WORLD_OUTDOOR_LOOKUP;
        EXPECT_EQ(worldSide, memcmp(&first[slot], got, sizeof(GfxMatrix)) != 0) << "code constant " << index;
    }
}
}   // namespace
