// What the source-state and code-matrix tests share: the renderer's dvars
// without a device, a scene view built from an eye and its angles, and
// matrices in double precision to check the float ones against.
#pragma once

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <string>

#include "core/core.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_local.h"

namespace rbsourcetest
{
struct Mat4d
{
    double m[4][4];
};

inline Mat4d ToDouble(const GfxMatrix &f)
{
    Mat4d d;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            d.m[i][j] = f.m[i][j];
    return d;
}

inline GfxMatrix ToFloat(const Mat4d &d)
{
    GfxMatrix f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            f.m[i][j] = (float)d.m[i][j];
    return f;
}

inline Mat4d Identity()
{
    Mat4d r = {};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0;
    return r;
}

inline Mat4d Mul(const Mat4d &a, const Mat4d &b)
{
    Mat4d r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

inline Mat4d Transposed(const Mat4d &a)
{
    Mat4d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

// Gauss-Jordan elimination with partial pivoting.
inline Mat4d Inverted(const Mat4d &in)
{
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = in.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (fabs(a[row][col]) > fabs(a[pivot][col]))
                pivot = row;
        for (int j = 0; j < 8; ++j)
        {
            const double t = a[col][j];
            a[col][j] = a[pivot][j];
            a[pivot][j] = t;
        }
        const double d = a[col][col];
        for (int j = 0; j < 8; ++j)
            a[col][j] /= d;
        for (int row = 0; row < 4; ++row)
        {
            if (row == col)
                continue;
            const double f = a[row][col];
            for (int j = 0; j < 8; ++j)
                a[row][j] -= f * a[col][j];
        }
    }
    Mat4d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a[i][j + 4];
    return r;
}

// The translation that takes eye-relative points to absolute ones.
inline Mat4d Translation(const float e[3])
{
    Mat4d t = Identity();
    t.m[3][0] = e[0];
    t.m[3][1] = e[1];
    t.m[3][2] = e[2];
    return t;
}

// The form (0 plain, 1 inverse, 2 transpose, 3 inverse transpose) of a base.
inline Mat4d Form(const Mat4d &base, int form)
{
    Mat4d r = form & 1 ? Inverted(base) : base;
    return form & 2 ? Transposed(r) : r;
}

// Empty when every element is within the tolerance, else the first element
// that is not. The tolerance is relative to the reference's largest element
// or, where the float result cancels larger terms (coordinates far from the
// origin), to the size of those terms.
inline std::string Mismatch(const GfxMatrix &got, const Mat4d &want, double relative = 2e-5, double terms = 1.0)
{
    double largest = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            largest = fmax(largest, fabs(want.m[i][j]));
    const double tolerance = relative * fmax(largest, terms);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(fabs(got.m[i][j] - want.m[i][j]) <= tolerance))
            {
                char text[160];
                snprintf(text, sizeof(text), "[%d][%d] is %.9g, want %.9g (tolerance %.3g)", i, j, got.m[i][j],
                         want.m[i][j], tolerance);
                return text;
            }
    return "";
}

// A perspective projection (row vectors, depth 0 at the near plane).
inline Mat4d Perspective(double tanHalfX, double tanHalfY, double zNear, double zFar)
{
    Mat4d p = {};
    p.m[0][0] = 1.0 / tanHalfX;
    p.m[1][1] = 1.0 / tanHalfY;
    p.m[2][2] = zFar / (zFar - zNear);
    p.m[2][3] = 1.0;
    p.m[3][2] = -zNear * zFar / (zFar - zNear);
    return p;
}

// A scene view at the eye looking along the angles (degrees), with w the
// origin's fourth component (0: the view draws in absolute coordinates).
inline GfxViewParms MakeView(float x, float y, float z, float pitch, float yaw, float w = 1.0f)
{
    GfxViewParms view = {};
    Axis3 axis;
    AnglesToAxis(Vec3{pitch, yaw, 0.0f}, axis);
    Matrix44 viewer;
    MatrixForViewer(Vec3{x, y, z}, axis, viewer);
    static_assert(sizeof(viewer) == sizeof(view.viewMatrix), "matrix layout");
    memcpy(&view.viewMatrix, &viewer, sizeof(viewer));
    const Mat4d projection = Perspective(0.75, 0.5625, 4.0, 10000.0);
    view.projectionMatrix = ToFloat(projection);
    const Mat4d viewProjection = Mul(ToDouble(view.viewMatrix), ToDouble(view.projectionMatrix));
    view.viewProjectionMatrix = ToFloat(viewProjection);
    view.inverseViewProjectionMatrix = ToFloat(Inverted(ToDouble(view.viewProjectionMatrix)));
    view.origin[0] = x;
    view.origin[1] = y;
    view.origin[2] = z;
    view.origin[3] = w;
    for (int i = 0; i < 3; ++i)
    {
        view.axis[i][0] = axis[i].x;
        view.axis[i][1] = axis[i].y;
        view.axis[i][2] = axis[i].z;
    }
    view.depthHackNearClip = -0.75f;
    view.zNear = 4.0f;
    return view;
}

// Source states are large: each test takes a fresh one from the heap.
inline std::unique_ptr<GfxCmdBufSourceState> NewSource()
{
    std::unique_ptr<GfxCmdBufSourceState> source(new GfxCmdBufSourceState());
    return source;
}

class SourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!R_AreDvarsRegistered())
            R_RegisterDvars();
        ResetDvars();
    }

    void TearDown() override { ResetDvars(); }

    static void ResetDvars()
    {
        Dvar_SetFloat(r_scaleViewport, 1.0f, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(r_outdoorAwayBias, 32.0f, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(r_outdoorDownBias, 0.0f, DVAR_SOURCE_INTERNAL);
    }
};
}   // namespace rbsourcetest
