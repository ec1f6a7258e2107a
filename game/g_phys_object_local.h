// Physics-simulated entities: the calls into the physics library that the
// physics step makes, so tests can look at what is held around each.
#pragma once

#include "core/core.h"

struct PhysObj;
struct PhysPreset;
struct phys_gjk_geom;

struct GPhysObjectCalls
{
    PhysObj *(*create)(int kind, const Vec3 &velocity, const PhysPreset *preset, const Vec3 &origin, const Axis3 &axis,
                       phys_gjk_geom *geom, int ownerId);
    void (*destroy)(int kind, PhysObj *obj);
    void (*getInterpolatedState)(const PhysObj *obj, Vec3 &origin, Quat &rotation);
};
// The physics library's own functions unless a test put others in.
extern GPhysObjectCalls g_physObjectCalls;
void G_ResetPhysObjectCalls();
