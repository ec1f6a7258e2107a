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

// The head look-at controller: blends a centre and two side look
// animations so that the head turns toward the target within limits.
struct ActorLookAt
{
    Vec3 target;
    float currentYaw;
    float yawSpeed;   // degrees per second
    float maxSpeed;
    float yawRange;
    float yawLimit;
    uint16_t animCentre;
    uint16_t animNegative;
    uint16_t animPositive;
    uint8_t hasTarget;
    uint8_t enabled;
    int limitBlendEnd;    // level time
    float yawRangeRate;   // per millisecond
    float yawLimitRate;
};
static_assert(sizeof(ActorLookAt) == 52, "ActorLookAt layout");

enum
{
    AI_TURN_FRAME_MSEC = 50,
    AI_LOOKAT_MAX_SPEED = 120,
    AI_LOOKAT_YAW_RANGE = 90,
    AI_LOOKAT_YAW_LIMIT = 90,
};

float AI_Normalize360(float angle);
float AI_Normalize180(float angle);
// Orientation at spawn: both records face the entity's yaw.
void Actor_InitOrientation(Actor *actor, float yaw);
void Actor_SetOrientMode(Actor *actor, int mode);
void Actor_SetOrientYaw(ActorOrient *record, float pitch, float yaw);
void Actor_SetOrientDesiredYaw(ActorOrient *record, float yaw);
void Actor_FaceDirection(const Vec3 &direction, ActorOrient *record);   // no horizontal part: unchanged
// Faces from the actor's origin toward a point at least 1 unit away (2D).
void Actor_FacePoint(Actor *actor, const Vec3 &point, ActorOrient *record);
void Actor_SetLookAngles(Actor *actor, float pitch, float yaw);
void Actor_SetEntityYaw(Actor *actor, float yaw);
void Actor_RotateOrientation(Actor *actor, float delta);
void Actor_LookTowardOrientYaw(Actor *actor);
void Actor_UpdateOrientation(Actor *actor);
void Actor_TurnTowardDesiredYaw(Actor *actor);
void Actor_SetDefaultOrient(Actor *actor);
// The record the turn follows: the script's when its mode is set.
ActorOrient *Actor_ActiveOrient(Actor *actor);
bool Actor_PathAllowsFacingEnemy(const Actor *actor, const Vec3 &direction);
bool Actor_GetAnglesToLikelyEnemyPath(Actor *actor);
void Actor_InitLookAt(Actor *actor);
void Actor_SetLookAtAnimNodes(Actor *actor, int centre, int negativeSide, int positiveSide);
void Actor_SetLookAtYawLimits(Actor *actor, float yawRange, float yawLimit, float blendTime);
void Actor_UpdateLookAt(Actor *actor);
