// Internals of the physics objects shared by their files: transforms of an
// object's geometry and the pool's two halves.
#pragma once

#include "physics/physics.h"

// Rotation rows and translation into a library transform (fourth column
// 0, 0, 0, 1).
void Phys_ObjMakeTransform(const Axis3 &axis, const Vec3 &origin, VT_Transform out);
// The geometry's world transform now: body transform times geomOffset.
void Phys_ObjCurrentTransform(const PhysObj *obj, VT_Transform out);

// The world inertia of a body times an angular velocity: into body axes,
// times the principal moments, back to the world.
void Phys_BodyWorldInertiaTimes(const VT_Body *body, const float *w, float *out);

// A record off the free list or carved from the arena, cleared but for its
// links and on no list yet (null when the arena is full).
PhysObj *PhysObjPool_Take();
// Puts a whole record at the head of the pool's live list.
void PhysObjPool_Link(PhysObj *obj);
// Gives back a taken record that never went live.
void PhysObjPool_Return(PhysObj *obj);

// The silence and priority timers' first values.
float Phys_ObjFirstImpactTimer();
float Phys_ObjFirstPriorityTimer();
