// The counts the engine sizes its rigid-body world and collision module
// with, for the library's tests and benchmarks (no test framework here).
#pragma once

#include <stdint.h>

#include "physics/vt/vt_library.h"

namespace vttest
{
// The engine's counts of its world and collision module.
inline void EngineLimits(VT_WorldDesc *world, VT_CollisionDesc *collision)
{
    const uint32_t kMaxObjects = 468;
    VT_InitWorldDesc(world);
    world->maxBodies = kMaxObjects;
    world->maxKinematicBodies = 20;
    world->frameArenaBytes = 811008;
    world->maxPointConstraints = 36;
    world->maxHingeConstraints = 32;
    world->maxDistanceConstraints = 32;
    world->maxJointConstraints = 176;
    world->maxWheelConstraints = 120;
    world->maxActuatorConstraints = 176;
    world->maxAngularConstraints = 0;
    world->maxContactPairs = 2304;
    world->maxVehicleWorldConstraints = 20;
    world->maxVehicleFrameConstraints = 20;

    VT_InitCollisionDesc(collision);
    collision->maxGjkCaches = 2048;
    collision->maxSingleProxies = kMaxObjects;
    collision->maxCompoundProxies = 36;
    collision->maxForcedPairs = 528;
    collision->maxSapObjects = kMaxObjects;
    collision->maxSapPairs = 2048;
}
}   // namespace vttest
