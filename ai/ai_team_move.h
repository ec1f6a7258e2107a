// Team moves: before an actor walks its path, the sentients near its line of
// motion are looked at, the one in the way is chosen, and the actor moves on,
// waits, follows a slower friend at its pace or dodges around the blocker by
// inserting corners into its path. Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;
struct Sentient;

enum ActorTeamMoveResult
{
    TEAM_MOVE_GO = 0,
    TEAM_MOVE_WAIT = 1,
    TEAM_MOVE_FOLLOW = 2,   // move at the pace of the friend ahead
};

enum
{
    TEAM_MOVE_WAIT_MSEC = 500,
    TEAM_MOVE_PUSHED_WAIT_MSEC = 50,
    TEAM_MOVE_DODGE_RETRY_MSEC = 1000,
    TEAM_MOVE_REEVALUATE_MSEC = 2000,
    TEAM_MOVE_HUMAN_SPEED = 190,
    TEAM_MOVE_DOG_SPEED = 300,
    TEAM_MOVE_MAX_MET = 36,
};

const float TEAM_MOVE_AVOID_RADIUS = 30.0f;
const float TEAM_MOVE_CLOSE_RADIUS = 37.5f;
const float TEAM_MOVE_DODGE_OFFSET = 37.5f;
const float TEAM_MOVE_FAR = 60.0f;
const float TEAM_MOVE_HEIGHT = 80.0f;

// The nearest moving sentient that did not block outright.
struct MoveMovingBlocker
{
    float distSq;
    Sentient *sentient;
    float velocity[2];
};

// One team-move check, on the stack.
struct MoveCheck
{
    Actor *actor;
    float velocity[2];
    float dir[2];
    float speedSq;
    float leadTerm;
    float avoidRadiusSq;
    float closeRadiusSq;
    float searchRadiusSq;   // narrowed to the nearest blocker found
    bool stuck;             // the lookahead has no area left
    bool standing;          // the actor itself moves slower than 1 unit a second
    bool inGoalOrQueued;
    int metCount;
    int met[TEAM_MOVE_MAX_MET];   // entity numbers of the actors met
    MoveMovingBlocker moving;
};

// One sentient as the check sees it.
struct MoveObstacle
{
    Sentient *sentient;
    Vec3 origin;
    float velocity[2];
    float offset[2];   // from the actor
    float distSq;
    float lead;        // along the actor's motion
    float pathOffset;  // from the actor's predicted path
};

// The move wrapper of the moving states: the team-move check, then the
// move, follow or stop animation; returns the check's result.
int Actor_MoveWithTeam(Actor *actor, bool useInterval, bool checkGoal, bool moveVariant);
int Actor_CheckTeamMove(Actor *actor, bool useInterval, bool checkGoal);   // ActorTeamMoveResult
// Fills the check's motion and radii; false: the actor neither moves nor looks anywhere.
bool Actor_InitMoveCheck(Actor *actor, bool useInterval, MoveCheck *check);
void Actor_InitMoveObstacle(Sentient *sentient, const MoveCheck *check, MoveObstacle *out);
bool Actor_SentientBlocksMove(MoveObstacle *blocker, MoveCheck *check);
bool Actor_SentientInMovePath(const MoveObstacle *blocker, const MoveCheck *check);
bool Actor_ShareBlocker(Actor *blockedActor, Actor *actor);
int Actor_EndDodge(MoveCheck *check, int result);
bool Actor_NeverKnewSentient(const Actor *actor, const Sentient *sentient);
// The two corners around a blocker at origin on one side (0 right, 1 left) of
// the unit direction of motion.
void Actor_DodgeCorners(const float dir[2], const Vec3 &origin, int side, Vec3 corners[2]);
