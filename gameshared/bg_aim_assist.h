// Aim assist: stick input reshaped by a response graph, the turn rate slowed
// over a target, lock-on, the pull toward a melee target and the melee-charge
// fields of the command. Client side only, per local client: the client game
// collects aim targets while it adds entities and projects them once a frame;
// the input code asks for the adjusted view deltas while it builds a command.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "gameshared/bg_graph.h"

struct PlayerState;
struct UserCmd;

enum
{
    AIM_LOCAL_CLIENT_COUNT = 1,
    AIM_TARGET_MAX = 64,
    AIM_SCREEN_TARGET_MAX = 64,
    AIM_INPUT_GRAPH_COUNT = 4,
    AIM_ENTITY_NONE = 1023,
    AIM_SIGHT_BATCH_MAX = 64,
};

struct AimTarget
{
    int32_t entIndex;
    float worldDistSqr;
    float mins[3];   // relative to the entity's origin
    float maxs[3];
    float velocity[3];   // units per second
};
static_assert(sizeof(AimTarget) == 44, "AimTarget layout");

struct AimScreenTarget
{
    int32_t entIndex;
    float clipMins[2];   // projected, -1 to 1, the screen centre at 0
    float clipMaxs[2];
    float aimPos[3];
    float velocity[3];
    float distSqr;
    float crosshairDistSqr;
};
static_assert(sizeof(AimScreenTarget) == 52, "AimScreenTarget layout");

// What the client game tells of one of its entities.
enum AimEntityKind
{
    AIM_ENT_OTHER,
    AIM_ENT_PLAYER,
    AIM_ENT_ACTOR,
    AIM_ENT_BRUSHMODEL,
    AIM_ENT_VEHICLE,
};

struct AimEntity
{
    int entIndex;
    int kind;   // AimEntityKind
    int eFlags;
    bool validClientInfo;   // players
    int team;               // players
    bool hostile;           // actors
    Vec3 origin;
    Axis3 axis;
    Vec3 prevOrigin;   // at the previous snapshot
    int prevSnapTime;  // ms
    int snapTime;      // ms
    Vec3 mins, maxs;   // model bounds, relative to the origin
    // A player's or an actor's aim tag (the row's aimTag) in the world,
    // when the client game has it at hand as it reads the entity; else the
    // aim point is asked of getTagPos.
    bool aimTagKnown;
    Vec3 aimTag;
};

// Whether a sight trace toward entity entIndex's aim point that stopped at
// fraction, hitting hitEntIndex (AIM_ENTITY_NONE for the world or nothing),
// reaches it: it got through, or what stopped it is the entity itself.
inline bool AimSight_TraceReaches(float fraction, int hitEntIndex, int entIndex)
{
    return !(fraction < 1.0f) || hitEntIndex == entIndex;
}

// One sight question: the entity, and the end of the segment from the viewer,
// its aim point.
struct AimSightQuery
{
    int32_t entIndex;
    int32_t brushModel;   // nonzero for a brush model
    Vec3 end;
};
static_assert(sizeof(AimSightQuery) == 20, "AimSightQuery layout");

// The client game's row of services for aim assist.
struct AimAssistClient
{
    // The entity when the client game has it this frame, else null. The
    // record is the client game's and stays as it is until the row's next
    // getEntity call; its entIndex is not read.
    const AimEntity *(*getEntity)(int localClientNum, int entIndex);
    // The world position of a tag of the entity's display object.
    bool (*getTagPos)(int localClientNum, int entIndex, const char *tag, Vec3 *out);
    // How much of each entity the viewer at start sees at its aim point, for
    // the entities that pass the facing test, in the order they passed it:
    // fractions[i] answers queries[i] (count of them, 1 to
    // AIM_SIGHT_BATCH_MAX), and the questions are answered in their order.
    // One answer is 0 when a trace from start to the query's end (passing
    // passEntIndex, the world and the entities) does not reach the entity
    // (AimSight_TraceReaches), unless the entity is a brush model that the
    // segment still meets; otherwise the fraction of sight that effect
    // blockers (smoke) leave along the segment. The questions of a frame are
    // asked together when its list is published (AimTarget_UpdateClientList),
    // sooner when AIM_SIGHT_BATCH_MAX of them wait or the viewer changes.
    void (*sight)(int localClientNum, const Vec3 &start, int passEntIndex, const AimSightQuery *queries, int count,
                  float *fractions);
    // The local player's state (the predicted one). Asked once a frame of
    // aim targets (the first entity after the list was last published);
    // the record it gives is read afresh for each entity.
    const PlayerState *(*playerState)(int localClientNum);
    // The screen placement: real pixels per virtual unit and the real viewport.
    void (*screenPlacement)(int localClientNum, float *scaleX, float *scaleY, float *realWidth, float *realHeight);
    // Whether the local client's gamepad is in use.
    bool (*gamepadInUse)(int localClientNum);
    // The tag that marks the aim point of players and actors.
    const char *aimTag;
};

// The row the client game gives; null restores the stand-in row. Entities
// of the frame that still wait for their sight are dropped: the new row
// answers for its own.
void AimAssist_SetClient(const AimAssistClient *client);
const AimAssistClient *AimAssist_GetClient();

// The input record of one command.
struct AimInput
{
    float deltaTime;   // seconds
    float pitchAxis;   // -1 to 1
    float pitchMax;    // degrees per second; 0 for none
    float yawAxis;
    float yawMax;
    float pitch;   // the view deltas, degrees
    float yaw;
    int buttons;
    int localClientNum;
    const PlayerState *ps;
};

struct AimOutput
{
    float pitch;
    float yaw;
    float meleeChargeYaw;
    uint8_t meleeChargeDist;
};

void AimAssist_Init(int localClientNum);
void AimAssist_Reset(int localClientNum);
void AimAssist_RegisterDvars();
void AimAssist_UpdateScreenTargets(int localClientNum, const Vec3 &viewOrigin, const Vec3 &viewAngles, float tanHalfFovX,
                                   float tanHalfFovY);
void AimAssist_UpdateGamepadInput(const AimInput *input, AimOutput *output);
void AimAssist_UpdateMouseInput(const AimInput *input, AimOutput *output);
void AimAssist_ClearEntity(int localClientNum, int entIndex);

void AimTarget_Init(int localClientNum);
// Considers one client-game entity as an aim target for this frame, seen from
// the view origin along the view forward; one that passes the facing test
// waits for its sight (the row's sight) to join the list.
void AimTarget_ProcessEntity(int localClientNum, int entIndex, const Vec3 &viewOrigin, const Vec3 &viewForward);
void AimTarget_UpdateClientList(int localClientNum);
// The tag's world position; a missing tag is a drop error.
void AimTarget_GetTagPos(int localClientNum, int entIndex, const char *tag, Vec3 *out);
void AimAssist_GetTagPos(int localClientNum, int entIndex, const char *tag, Vec3 *out);
