// Physics debug drawing: the collision geometry of the physics objects, the
// world's brushes and terrain near the player, contact points with their
// normals, the joints of map constraints and vehicle frames, as client
// debug lines, crosses and boxes. Included through physics/physics.h.
#pragma once

#include "core/core.h"
#include "physics/vt/vt_library.h"

struct CollisionBrush;
struct CollisionPartition;
struct PhysObj;
struct TraceGeometryEntry;
struct phys_gjk_geom;

enum
{
    PHYS_DEBUG_MAX_BRUSH_PLANES = 512,
    PHYS_DEBUG_MAX_FACE_POINTS = 512,
    PHYS_DEBUG_WORLD_VIEW_ENTRIES = 200,
};

extern const float phys_debugRed[4];
extern const float phys_debugGreen[4];
extern const float phys_debugBlue[4];
extern const float phys_debugYellow[4];
extern const float phys_debugWhite[4];
extern const float phys_debugBrushGreen[4];

// One line into the client's debug-line pool while the pools exist and the
// client's debug drawing is active; a full pool drops it.
void Phys_AddDebugLine(const float *colour, const Vec3 &start, const Vec3 &end, int depthTest, int duration);

// Before an object's step: its geometry's world transform (body transform
// times geometry offset) is stored in the object and drawn, with a yellow
// cross at the body.
void Phys_DrawObjGeom(PhysObj *obj);
// Boxes, capsules and cylinders draw their local bounds in red, a brush its
// source brush, a list each member; a terrain partition draws nothing.
void Phys_DrawGeom(const phys_gjk_geom *geom, const VT_Transform transform);
// The twelve edges of the box from mins to maxs under the transform.
void Phys_DrawBox(const VT_Transform transform, const float *maxs, const float *colour, const float *mins);
// Every face of a collision brush; transform null for the world.
void Phys_DrawBrush(const CollisionBrush *brush, const VT_Transform transform);
void Phys_DrawTerrainPartition(const CollisionPartition *partition);
// The entries of an inline visitor's list: brushes and terrain nodes.
void Phys_DrawCollisionWorldList(int count, const TraceGeometryEntry *entries);
// Every contact point of the pair with its normal.
void Phys_DrawContacts(const VT_ContactPair *pair);
// When "phys_drawcontacts" is set: every contact pair of the world.
void Phys_DrawAllContacts();
// When "phys_drawCollisionObj" is set: the joints of the distance and rope
// map constraints.
void Phys_DrawMapConstraints();
void Phys_DrawJointPivots(const VT_DistanceConstraint *joint);
void Phys_DrawBodyFrameBox(const VT_Transform transform);
void Phys_DrawRotatedBox(const VT_Transform transform, const float *halfExtents, const float *colour);
// "debug_trace" 3: the world geometry within 50 units of the origin.
void Phys_DrawWorldNear(const Vec3 &origin);
// The "debug_trace" view of the physics step: value 3 draws the world near
// the local player; other values are not drawn here.
void Phys_DebugTraceDraw();

// A plane of a brush face list.
struct PhysDebugPlane
{
    Vec3 normal;
    float dist;
};
// The brush's planes in drawing order: its non-axial sides, then the six
// axial planes; at most PHYS_DEBUG_MAX_BRUSH_PLANES. Returns the count.
int Phys_BrushPlanes(const CollisionBrush *brush, PhysDebugPlane *planes);
// The face of plane j: its base square clipped to the back of every other
// plane. Returns the point count (0: no face, or a later copy of an earlier
// plane).
int Phys_BrushFacePolygon(const PhysDebugPlane *planes, int planeCount, int j, Vec3 *points);
// Keeps the part of the polygon in front of (n, d); returns the new count.
int Phys_ClipPolygonToPlane(Vec3 *points, int count, const Vec3 &normal, float dist);
