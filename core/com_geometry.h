// Planes and boxes, culling tests for spheres, boxes and cones, a 2-D convex
// hull, smooth value tracking, and the packing of directions, unit vectors
// and float pairs. Conventions (floats, degrees, row vectors) are those of
// com_math.h.
#pragma once

#include <stdint.h>

#include "core/com_types.h"

// ---------------------------------------------------------------------------
// Planes and boxes
// ---------------------------------------------------------------------------

enum
{
    PLANE_X = 0,
    PLANE_Y = 1,
    PLANE_Z = 2,
    PLANE_NON_AXIAL = 3,
};

enum
{
    SIDE_FRONT = 1,
    SIDE_BACK = 2,
    SIDE_ON = 3, // the box crosses the plane
};

// 0, 1 or 2 when the normal's x, y or z component is exactly 1 (tested in
// that order), else 3.
int PlaneTypeForNormal(const Vec3 &normal);
// Bit i set when normal component i is negative.
int SignbitsForNormal(const Vec3 &normal);
// Fills the plane's type and sign bits from its normal.
void SetPlaneSignbits(Plane &plane);

// 1 when the box lies in front of the plane, 2 behind, 3 across. The corners
// are chosen by the plane's sign bits.
int BoxOnPlaneSide(const Vec3 &mins, const Vec3 &maxs, const Plane &plane);

// 1 and the plane through the three points (normal (a - c) x (b - c)), or 0
// when they are degenerate. The plane's type and sign bits are filled too.
int PlaneFromPoints(const Vec3 &a, const Vec3 &b, Plane &plane, const Vec3 &c);
// 1 and the common point of three planes, or 0 when they are nearly parallel.
int PlanesIntersection(const Plane *const planes[3], Vec3 &point);
// Snaps the point's coordinates to quarter units when the point strays from
// the three planes by 0.01 or more and the snapped point strays no further.
void SnapPointToPlanes(const Plane *const planes[3], Vec3 &point);

inline bool PlaneFromThreePoints(const Vec3 &a, const Vec3 &b, Plane &plane, const Vec3 &c)
{
    return PlaneFromPoints(a, b, plane, c) != 0;
}
inline bool IntersectPlanes(const Plane *const planes[3], Vec3 &point)
{
    return PlanesIntersection(planes, point) != 0;
}

// True when the point lies inside the convex polygon (counter-clockwise in
// the two axes) projected onto the axes u and v (0 x, 1 y, 2 z).
bool PointInPolygon2D(const Vec3 *verts, int axisU, int axisV, int count, const Vec3 &point);
// The two axes other than the normal's dominant one, ordered by its sign.
void ProjectionAxesForNormal(int &first, int &second, const Vec3 &normal);
// True when the squared distance from the point to the box exceeds the limit.
bool BoxDistSqExceeds(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs, float limit);
// True when the point lies within the range (plus 15 units of slack) of the
// origin horizontally, within the half height vertically, and in the yaw
// sector from start to end (counter-clockwise, wrapping through 0 when end
// is not above start).
bool PointInYawSector(const Vec3 &origin, const Vec3 &point, float range, float startYaw,
                      float endYaw, float halfHeight);

// ---------------------------------------------------------------------------
// Culling tests. cosHalfAngle is the cosine of the cone's half angle, apex
// its tip, axis its unit axis.
// ---------------------------------------------------------------------------

// True when the sphere does not reach the box.
bool SphereOutsideBox(const Vec3 &boxHalfSize, const Vec3 &boxCentre, const Vec3 &sphereCentre,
                      float radius);
// 1 when the box lies wholly outside the cone that opens from the apex
// against the axis, else 0.
int ConeBoxTest(const Vec3 &boxCentre, const Vec3 &axis, const Vec3 &boxHalfSize, const Vec3 &apex,
                float cosHalfAngle);
// 1 when the sphere about the apex misses the box, else ConeBoxTest.
int ConeSphereBoxTest(const Vec3 &boxCentre, const Vec3 &apex, const Vec3 &boxHalfSize,
                      const Vec3 &axis, float cosHalfAngle, float radius);
// 1 when the sphere lies wholly outside the cone that opens from the apex
// against the axis, else 0.
int ConeSphereTest(const Vec3 &sphereCentre, const Vec3 &axis, const Vec3 &apex,
                   float cosHalfAngle, float radius);

// The forward direction of the pitch and yaw with its component along the
// normal removed, as angles (roll 0).
void AnglesProjectedOntoPlane(const Vec3 &angles, const Vec3 &normal, Vec3 &out);

// Convex hull of the points (quickhull). The input points are translated in
// place by minus the first point and stay so; the hull, translated back, runs
// clockwise (y up) from the lowest point. hull must hold count points.
// Returns the number of hull points.
int ConvexHull2D(Vec2 *points, int count, Vec2 *hull);

// ---------------------------------------------------------------------------
// Tracking: move a current value toward a target.
// ---------------------------------------------------------------------------

// Proportional step (target - current) * rate * time, never overshooting.
float DiffTrack(float target, float current, float rate, float time);
float DiffTrackAngle(float target, float current, float rate, float time);
// Constant-speed step speed * time, never overshooting.
float LinearTrack(float target, float current, float speed, float time);
// As LinearTrack on angles, over a fixed step of 0.05 s.
float LinearTrackAngle(float target, float current, float speed);

// ---------------------------------------------------------------------------
// Packing
// ---------------------------------------------------------------------------

enum
{
    NUMVERTEXNORMALS = 162,
};

// Index 0 to 161 of the table direction nearest the vector; 0 for a null
// vector.
int DirToByte(const Vec3 &dir);
// The table direction of the index; (0, 0, 0) for an index outside 0..161.
void ByteToDir(int index, Vec3 &dir);

// A unit vector as three component bytes and a scale byte:
// scale << 24 | z << 16 | y << 8 | x, each component (byte - 127) *
// (scale + 192) / 32385. The vector is normalised first; 0 when nothing fits
// (a null vector).
uint32_t PackUnitVector(const Vec3 &v);
inline uint32_t Vec3PackUnitVec(const Vec3 &v) { return PackUnitVector(v); }
// Inverse of PackUnitVector (without renormalising).
void UnpackUnitVector(uint32_t packed, Vec3 &v);

// Two 16-bit floats, x in the high half and y in the low half; mantissas are
// truncated, large magnitudes saturate and small ones flush.
uint32_t PackHalfFloatPair(float x, float y);
void UnpackHalfFloatPair(uint32_t packed, float &x, float &y);
