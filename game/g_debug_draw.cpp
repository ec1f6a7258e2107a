// Debug shapes: every shape is a run of straight lines in the server-side
// debug-line pool, which the client draws and ages; nothing is kept here.
#include "game/game.h"

#include <math.h>

#include "client/client.h"

namespace
{
// Breaks each shape into straight lines and hands them one by one to the client's server-side
// pool. Each public function asks CL_InitDebugLines first and returns when it says no;
// G_AddDebugLine fetches the pool with no check of its own, so a new shape must ask as well. The
// box, circle and arc work out their points in a local array in world space and then join them,
// while the plane adds its lines directly. The caller's colour, depth test and duration are passed
// on unchanged; the arc and the plane fix some of these themselves.
constexpr float kDegreesToRadians = 0.0174533f;
constexpr int kCirclePoints = 16;
constexpr int kArcPoints = 16;
// Serves twice: as half the patch's width, and as the height above the point at which the line to
// the plane is drawn.
constexpr float kPlaneHalfWidth = 50.0f;
constexpr float kPlaneHeight = 100.0f;
constexpr int kPlaneLifetime = 100;
const float kPlaneColour[4] = {1.0f, 0.7f, 0.0f, 1.0f};

// The corner pairs whose numbers differ in one bit, in drawing order.
const int kBoxEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

void G_AddDebugLine(const Vec3 &start, const Vec3 &end, const float *colour, int depthTest, int duration)
{
    CL_AddDebugLineToPool(CL_GetServerDebugLinePool(), colour, start, end, depthTest, duration);
}

Vec3 Scaled(const Vec3 &v, float scale)
{
    return {v.x * scale, v.y * scale, v.z * scale};
}
}   // namespace

void G_DebugLine(const Vec3 &start, const Vec3 &end, const float *colour, int depthTest)
{
    if (!CL_InitDebugLines())
        return;
    G_AddDebugLine(start, end, colour, depthTest, 0);
}

void G_DebugLineWithDuration(const Vec3 &start, const Vec3 &end, const float *colour, int depthTest, int duration)
{
    if (!CL_InitDebugLines())
        return;
    G_AddDebugLine(start, end, colour, depthTest, duration);
}

void G_DebugBox(const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, float yaw, const float *colour, int depthTest,
                int duration)
{
    if (!CL_InitDebugLines())
        return;
    const float c = cosf(yaw * kDegreesToRadians);
    const float s = sinf(yaw * kDegreesToRadians);
    Vec3 corners[8];
    // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, a set bit taking
    // maxs. Corner 5 is (maxs.x, mins.y, maxs.z). kBoxEdges depends on this numbering.
    for (int k = 0; k < 8; ++k)
    {
        const float x = (k & 1) ? maxs.x : mins.x;
        const float y = (k & 2) ? maxs.y : mins.y;
        const float z = (k & 4) ? maxs.z : mins.z;
        // The corner is turned before the origin is added, so the box spins about its own origin.
        // With yaw 90 the corner (10, 0) becomes (0, 10).
        corners[k] = {x * c - y * s + origin.x, x * s + y * c + origin.y, z + origin.z};
    }
    for (const auto &edge : kBoxEdges)
        G_AddDebugLine(corners[edge[0]], corners[edge[1]], colour, depthTest, duration);
}

void G_DebugCircle(const Vec3 &centre, const Vec3 &normal, float radius, const float *colour, int depthTest,
                   int duration)
{
    if (!CL_InitDebugLines())
        return;
    float length = sqrtf(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // A zero normal would divide by zero. With length 1 it stays zero, v comes out zero too, and
    // the circle collapses to a line along x.
    if (length == 0.0f)
        length = 1.0f;
    const Vec3 n = Scaled(normal, 1.0f / length);

    // The axis along which n is smallest gives a vector at right angles to it.
    const float xx = n.x * n.x;
    const float yy = n.y * n.y;
    const float zz = n.z * n.z;
    Vec3 axis = {0.0f, 0.0f, 0.0f};
    if (zz < (xx < yy ? xx : yy))
        axis.z = 1.0f;
    else if (xx <= yy)
        axis.x = 1.0f;
    else
        axis.y = 1.0f;
    const float along = axis.x * n.x + axis.y * n.y + axis.z * n.z;
    // Taking away the part of axis that lies along n leaves u in the circle's plane. For the
    // normal (0, 0, 1) axis is x, u is (1, 0, 0) and v is (0, 1, 0).
    Vec3 u = {axis.x - n.x * along, axis.y - n.y * along, axis.z - n.z * along};
    const float uLength = sqrtf(u.x * u.x + u.y * u.y + u.z * u.z);
    if (uLength > 0.0f)
        u = Scaled(u, 1.0f / uLength);
    const Vec3 v = {n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};

    Vec3 points[kCirclePoints];
    for (int i = 0; i < kCirclePoints; ++i)
    {
        // The step is a sixteenth of a full turn in radians, so it must change together with
        // kCirclePoints.
        const float theta = (float)i * 0.3926991f;
        const float sn = sinf(theta) * radius;
        const float cs = cosf(theta) * radius;
        points[i] = {centre.x + sn * v.x + cs * u.x, centre.y + sn * v.y + cs * u.y, centre.z + sn * v.z + cs * u.z};
    }
    // The remainder joins point 15 back to point 0 and closes the circle.
    for (int i = 0; i < kCirclePoints; ++i)
        G_AddDebugLine(points[i], points[(i + 1) % kCirclePoints], colour, depthTest, duration);
}

void G_DebugArc(const Vec3 &centre, float radius, float startYaw, float endYaw, const float *colour)
{
    if (!CL_InitDebugLines())
        return;
    // Sixteen points have fifteen gaps, so the step is a fifteenth of the sweep and the last point
    // falls on endYaw.
    float step = (endYaw - startYaw) * 0.0666667f;
    if (step < 0.0f)
    {
        // From 350 to 10 the sweep would be -340; starting at -10 instead gives 20 degrees, in
        // steps of about 1.33.
        startYaw -= 360.0f;
        step = (endYaw - startYaw) * 0.0666667f;
    }
    Vec3 points[kArcPoints];
    for (int i = 0; i < kArcPoints; ++i)
    {
        const float a = (startYaw + step * (float)i) * kDegreesToRadians;
        points[i] = {centre.x + radius * cosf(a), centre.y + radius * sinf(a), centre.z};
    }
    for (int i = 0; i + 1 < kArcPoints; ++i)
        G_AddDebugLine(points[i], points[i + 1], colour, 1, 0);
}

void G_DebugPlane(const Vec3 &normal, float distance, const Vec3 &point)
{
    if (!CL_InitDebugLines())
        return;
    float length = sqrtf(normal.x * normal.x + normal.y * normal.y);
    // A normal with no horizontal part leaves nx and ny at 0, and the patch shrinks to a vertical
    // line at the point.
    if (length == 0.0f)
        length = 1.0f;
    const float nx = normal.x / length;
    const float ny = normal.y / length;
    // Signed distance from the point to the plane, in units of the normalised normal. Normal (2,
    // 0), distance 100 and point (10, 0) give (100 - 20) / 2 = 40, so the foot is at x = 50.
    const float d = (distance - (point.x * normal.x + point.y * normal.y)) / length;
    const float qx = point.x + nx * d;
    const float qy = point.y + ny * d;
    const float bottom = point.z;
    const float top = point.z + kPlaneHeight;

    G_AddDebugLine({qx, qy, point.z + kPlaneHalfWidth}, {point.x, point.y, point.z + kPlaneHalfWidth}, kPlaneColour, 0,
                   kPlaneLifetime);
    // (-ny, nx) runs along the plane, so a and b lie 50 units to either side of the foot.
    const float ax = qx - kPlaneHalfWidth * ny;
    const float ay = qy + kPlaneHalfWidth * nx;
    const float bx = qx + kPlaneHalfWidth * ny;
    const float by = qy - kPlaneHalfWidth * nx;
    G_AddDebugLine({ax, ay, bottom}, {bx, by, bottom}, kPlaneColour, 0, kPlaneLifetime);
    G_AddDebugLine({ax, ay, top}, {bx, by, top}, kPlaneColour, 0, kPlaneLifetime);
    G_AddDebugLine({ax, ay, top}, {ax, ay, bottom}, kPlaneColour, 0, kPlaneLifetime);
    G_AddDebugLine({bx, by, top}, {bx, by, bottom}, kPlaneColour, 0, kPlaneLifetime);
}
