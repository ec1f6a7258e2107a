// Orientation: the orient modes that turn into a desired yaw, the limited
// turn toward it, the look angles and the head look-at controller.
// Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;

enum
{
    AI_ORIENT_NONE = 0,   // in the script record: no override
    AI_ORIENT_FIXED = 1,
    AI_ORIENT_MOTION = 2,
    AI_ORIENT_ENEMY = 3,
    AI_ORIENT_ENEMY_OR_MOTION = 4,
    AI_ORIENT_ENEMY_OR_PATH = 5,
    AI_ORIENT_GOAL = 6,
};

struct ActorOrient
{
    int mode;
    float pitch;
    float yaw;
    float desiredYaw;
};
static_assert(sizeof(ActorOrient) == 16, "ActorOrient layout");

float AI_Normalize360(float angle);
float AI_Normalize180(float angle);
void Actor_SetOrientMode(Actor *actor, int mode);
void Actor_SetOrientYaw(ActorOrient *record, float pitch, float yaw);
void Actor_SetOrientDesiredYaw(ActorOrient *record, float yaw);
void Actor_FaceDirection(const Vec3 &direction, ActorOrient *record);
void Actor_SetLookAngles(Actor *actor, float pitch, float yaw);
void Actor_SetEntityYaw(Actor *actor, float yaw);
void Actor_RotateOrientation(Actor *actor, float delta);
void Actor_LookTowardOrientYaw(Actor *actor);
void Actor_UpdateOrientation(Actor *actor);
void Actor_TurnTowardDesiredYaw(Actor *actor);
void Actor_SetDefaultOrient(Actor *actor);
bool Actor_GetAnglesToLikelyEnemyPath(Actor *actor);
void Actor_InitLookAt(Actor *actor);
void Actor_SetLookAtAnimNodes(Actor *actor, int centre, int negativeSide, int positiveSide);
void Actor_SetLookAtYawLimits(Actor *actor, float yawRange, float yawLimit, float blendTime);
void Actor_UpdateLookAt(Actor *actor);
