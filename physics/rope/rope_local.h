// Internals of the ropes shared by their files and tests.
#pragma once

#include "physics/physics.h"

constexpr float ROPE_STEP_SECONDS = 0.017f;

struct RopeCollisionPlane
{
    Vec3 point;   // the hit point lifted 0.01 along the normal
    Vec3 normal;
    int pointIndex;
};

struct RopeGlob
{
    Rope ropes[ROPE_COUNT];
    int ropeCount;   // one more than the highest index created since the last Rope_FreeAll
    int lastUpdateTime;
    int entityRopeCount;
    int entityRopes[ROPE_ENTITY_LIST_MAX];
    int drawnThisFrame;
    int planeCount;   // collision planes of the rope being stepped
    RopeCollisionPlane planes[ROPE_MAX_PLANES];
};
extern RopeGlob rope_glob;

void Rope_Init(int index, const Vec3 &start, const Vec3 &end, float length, float tension, float width,
               float forceScale, int mapRope);
// The bounds of the rope's points.
void Rope_UpdateBounds(Rope *rope);
void Rope_Step(int index, float dt, bool forced);
void Rope_Draw(int localClientNum, int index);
void Rope_ExplosionImpulse(int index, const Vec3 &origin, float innerRadius, float outerRadius, int maxDamage,
                           int minDamage);
