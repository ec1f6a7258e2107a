// Diagnostic shapes of the server game, broken into lines of the client's
// server-side debug-line pool. Colours are r, g, b, a in 0..1; a non-zero
// depth test hides a line behind world geometry; lifetimes are in frames
// (0: this frame only). Nothing is added while the pools do not exist.
#pragma once

#include "core/core.h"

void G_DebugLine(const Vec3 &start, const Vec3 &end, const float *colour, int depthTest);
void G_DebugLineWithDuration(const Vec3 &start, const Vec3 &end, const float *colour, int depthTest, int duration);
// mins and maxs are relative to origin; yaw in degrees turns the box about the vertical axis.
void G_DebugBox(const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, float yaw, const float *colour, int depthTest,
                int duration);
void G_DebugCircle(const Vec3 &centre, const Vec3 &normal, float radius, const float *colour, int depthTest,
                   int duration);
// A horizontal arc at the centre's height, always counter-clockwise from the start yaw to the end yaw (degrees).
void G_DebugArc(const Vec3 &centre, float radius, float startYaw, float endYaw, const float *colour);
// A patch of the vertical plane (normal's x and y, distance) beside point, and the line from point to it.
void G_DebugPlane(const Vec3 &normal, float distance, const Vec3 &point);
