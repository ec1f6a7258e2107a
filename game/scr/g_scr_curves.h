// Script curves: paths through up to 100 nodes that a point travels along at
// a speed (or on a timetable), with a server position that drives notifies
// and a client position for smooth consumers. Every curve is named by its
// index 0..31 in g_scriptCurves. Included through game/game.h.
#pragma once

#include "core/core.h"

struct GameEntity;

enum
{
    CURVE_TYPE_ROUNDED = 0,
    CURVE_TYPE_SMOOTH = 1,
    CURVE_TYPE_TIMED = 2,
    CURVE_TYPE_BSPLINE = 3,
};

// The first free curve, now in use; -1 when all are taken.
int Curve_Alloc();
// Appends a node; the previous node's segment is the chord to it. Nothing on
// a full curve or a bad index.
void Curve_AddNode(int curve, const Vec3 &position);
// The same with the previous node's segment taking that many seconds; the
// curve becomes timed.
void Curve_AddTimedNode(int curve, const Vec3 &position, float seconds);
void Curve_SetBSpline(int curve);
// B-spline padding for a B-spline curve, tangents for the others.
void Curve_Build(int curve);
// Pads a B-spline curve to 3k + 1 nodes with copies of its last node.
void Curve_PadForBSpline(int curve);
void Curve_BuildSmoothTangents(int curve);
// The point at that fraction (clamped to 0..1) of the curve's length.
Vec3 Curve_EvaluateAtFraction(int curve, float fraction);
// Moves the server position on and notifies the first node it reached.
void Curve_AdvanceServer(int curve, float seconds);
// The game frame's step: Curve_AdvanceServer on every curve in use.
void Curve_AdvanceAll(float seconds);
// The client frame's step: draws the curves, then moves every client position on.
void Curve_AdvanceClient(float seconds);
void Curve_DebugDrawAll();
float Curve_GetArcLength(int curve);
// Orders the nodes nearest first from the point and measures them again.
void Curve_SortNodesByDistance(int curve, const Vec3 &point);
// Null colour: the colour of the curve's type.
void Curve_SetDebugDraw(int curve, const float *colour);
// Both positions back to the start, stopped, no node passed.
void Curve_Reset(int curve);
// Empties the curve and lets go of its notify and camera entities.
void Curve_Free(int curve);
// Who receives the notifies: an entity (null for none), or with none and
// toLevel set the curve notify callback.
void Curve_SetNotifyEnt(int curve, GameEntity *ent, bool toLevel);
void Curve_SetCameraEnt(int curve, GameEntity *ent);
// The entities that receive the curve's notifies now; null when none or freed.
GameEntity *Curve_GetNotifyEnt(int curve);
GameEntity *Curve_GetCameraEnt(int curve);

// The level scripts' "Callback_CurveNotify" (0 when there is none).
void Curve_SetNotifyHandle(int handle);
int Curve_GetNotifyHandle();
