// Point-light scissor rectangles against the projection of the sphere
// itself: 20 spheres in front of a perspective view, spheres off the sides,
// and a sphere around the eye, which gets the whole scene viewport.
#include <math.h>

#include <gtest/gtest.h>

#include <random>

#include "renderer/backend/rb_draw3d_local.h"

namespace
{
// A view at `eye` looking along +x (left +y, up +z) with the given half-angle
// tangents; the projection maps the frustum to x, y in [-1, 1].
void MakeView(GfxViewInfo *view, const float eye[3], float tanX, float tanY)
{
    GfxViewParms &p = view->viewParms;
    p = GfxViewParms{};
    const float forward[3] = {1, 0, 0}, left[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i)
    {
        p.origin[i] = eye[i];
        p.axis[0][i] = forward[i];
        p.axis[1][i] = left[i];
        p.axis[2][i] = up[i];
    }
    p.origin[3] = 1.0f;
    const float sx = 1.0f / tanX, sy = 1.0f / tanY;
    GfxMatrix &m = p.viewProjectionMatrix;
    // Row vectors: clip = (p, 1) M; screen x to the right (-left), y up.
    for (int i = 0; i < 3; ++i)
    {
        m.m[i][0] = -left[i] * sx;
        m.m[i][1] = up[i] * sy;
        m.m[i][2] = forward[i];
        m.m[i][3] = forward[i];
    }
    float dl = 0, du = 0, df = 0;
    for (int i = 0; i < 3; ++i)
    {
        dl += eye[i] * left[i];
        du += eye[i] * up[i];
        df += eye[i] * forward[i];
    }
    m.m[3][0] = dl * sx;
    m.m[3][1] = -du * sy;
    m.m[3][2] = -df - 1.0f;
    m.m[3][3] = -df;
    // The side planes 0 to 3 (xmax, xmin, ymax, ymin): w - x, w + x, w - y, w + y >= 0.
    const int column[4] = {0, 0, 1, 1};
    const float sign[4] = {-1, 1, -1, 1};
    for (int s = 0; s < 4; ++s)
    {
        for (int i = 0; i < 4; ++i)
            view->frustumPlanes[s][i] = m.m[i][3] + sign[s] * m.m[i][column[s]];
    }
}

struct Ndc
{
    float xmin, xmax, ymin, ymax;
};

// The sphere's projection by sampling its surface (all of it in front of the eye).
Ndc Sampled(const GfxViewInfo *view, const float c[3], float r)
{
    Ndc out = {1e9f, -1e9f, 1e9f, -1e9f};
    const GfxMatrix &m = view->viewParms.viewProjectionMatrix;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i)
    {
        const float theta = 3.14159265f * (float)i / steps;
        for (int j = 0; j < steps; ++j)
        {
            const float phi = 2.0f * 3.14159265f * (float)j / steps;
            const float p[3] = {c[0] + r * sinf(theta) * cosf(phi), c[1] + r * sinf(theta) * sinf(phi),
                                c[2] + r * cosf(theta)};
            float clip[4];
            for (int k = 0; k < 4; ++k)
                clip[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
            const float x = fmaxf(-1.0f, fminf(1.0f, clip[0] / clip[3]));
            const float y = fmaxf(-1.0f, fminf(1.0f, clip[1] / clip[3]));
            out.xmin = fminf(out.xmin, x);
            out.xmax = fmaxf(out.xmax, x);
            out.ymin = fminf(out.ymin, y);
            out.ymax = fmaxf(out.ymax, y);
        }
    }
    return out;
}

TEST(LightScissorTest, TwentySpheresMatchTheirProjectionAndAreNeverCut)
{
    GfxViewInfo *view = new GfxViewInfo();
    const float eye[3] = {10.0f, -20.0f, 5.0f};
    MakeView(view, eye, 1.0f, 0.75f);
    view->sceneViewport = {16, 8, 640, 480};
    std::mt19937 random(78);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int n = 0; n < 20; ++n)
    {
        // In front of the eye, some across the frustum's sides.
        const float depth = 20.0f + 200.0f * unit(random);
        const float r = 1.0f + 0.3f * depth * unit(random);
        const float c[3] = {eye[0] + depth + r, eye[1] + (unit(random) - 0.5f) * 2.4f * depth,
                            eye[2] + (unit(random) - 0.5f) * 1.8f * depth};
        SCOPED_TRACE(testing::Message() << "sphere " << n << " at " << c[0] << " " << c[1] << " " << c[2] << " r " << r);
        const RBLightScissor got = RB_LightScissor(view, c, r);
        const Ndc want = Sampled(view, c, r);
        // Never smaller than the sphere's projection, and tight around it.
        EXPECT_LE(got.xmin, want.xmin + 1e-4f);
        EXPECT_GE(got.xmax, want.xmax - 1e-4f);
        EXPECT_LE(got.ymin, want.ymin + 1e-4f);
        EXPECT_GE(got.ymax, want.ymax - 1e-4f);
        EXPECT_NEAR(want.xmin, got.xmin, 0.01f);
        EXPECT_NEAR(want.xmax, got.xmax, 0.01f);
        EXPECT_NEAR(want.ymin, got.ymin, 0.01f);
        EXPECT_NEAR(want.ymax, got.ymax, 0.01f);
        // Pixels: outward rounding, offset by the viewport's corner.
        const int x0 = (int)floorf((got.xmin + 1.0f) * 320.0f);
        const int y0 = (int)floorf((1.0f - got.ymax) * 240.0f);
        EXPECT_EQ(16 + x0, got.pixels.x);
        EXPECT_EQ(8 + y0, got.pixels.y);
        EXPECT_EQ((int)ceilf((got.xmax + 1.0f) * 320.0f) - x0, got.pixels.width);
        EXPECT_EQ((int)ceilf((1.0f - got.ymin) * 240.0f) - y0, got.pixels.height);
    }
    delete view;
}

TEST(LightScissorTest, ASphereAroundTheEyeOrBehindItGetsTheWholeViewport)
{
    GfxViewInfo *view = new GfxViewInfo();
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    MakeView(view, eye, 1.0f, 0.75f);
    view->sceneViewport = {16, 8, 640, 480};
    struct Case
    {
        const char *what;
        float c[3];
        float r;
    };
    const Case cases[] = {
        {"eye inside", {5.0f, 3.0f, 0.0f}, 10.0f},
        {"eye on the surface's shell", {0.5f, 0.0f, 0.0f}, 0.5f},
        {"eye inside the side slab", {30.0f, 0.0f, 0.0f}, 29.9f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const RBLightScissor got = RB_LightScissor(view, c.c, c.r);
        EXPECT_EQ(-1.0f, got.xmin);
        EXPECT_EQ(1.0f, got.xmax);
        EXPECT_EQ(-1.0f, got.ymin);
        EXPECT_EQ(1.0f, got.ymax);
        EXPECT_EQ(16, got.pixels.x);
        EXPECT_EQ(8, got.pixels.y);
        EXPECT_EQ(640, got.pixels.width);
        EXPECT_EQ(480, got.pixels.height);
    }
    // Wholly behind the eye: every side's direction fails the frustum, so
    // the light keeps the whole viewport rather than an inverted one.
    const float behind[3] = {-50.0f, 0.0f, 0.0f};
    const RBLightScissor got = RB_LightScissor(view, behind, 5.0f);
    EXPECT_LE(got.xmin, got.xmax);
    EXPECT_LE(got.ymin, got.ymax);
    delete view;
}
}   // namespace
