// Script movers: the plans the mover methods write into an entity's position
// and angle trajectories, the mover step that advances them, and the push of
// what stands in a mover's way.
#pragma once

#include "core/core.h"
#include "game/g_local.h"

enum
{
    MOVER_PUSH_MAX = 1024,   // entities one push may move
    MOVER_PUSH_CONTENTS = 0x2000180,
    MOVER_TEST_DEFAULT_MASK = 0x811,
    MOVER_TEST_NEVER_BLOCKED = 0x4000000,   // with an explicit clip mask
    MOVER_CRUSH_DAMAGE = 99999,
    MOVER_SCRIPT_MODEL_CONTENTS = 0x2080,
    MOVER_EFLAGS = 0x10,
    MOVER_EF_NONSOLID = 0x1,
    MOVER_FLAGS = 0x800,
    MOVER_FLAGS_SCRIPT_MODEL = 0x2000,
    MOVER_FLAGS_SPAWNFLAG_1 = 0x300,
    MOVER_HANDLER_BRUSHMODEL = 12,   // also script_origin
    MOVER_HANDLER_MODEL = 13,
};

// One entity moved by the current push, so that a blocked push can put it back.
struct MoverPushRecord
{
    GameEntity *ent;
    Vec3 origin;
    Vec3 missileVelocity;
    float pushedYaw;
};

// The pushed-entity list of the current push, oldest first.
extern MoverPushRecord g_moverPushed[MOVER_PUSH_MAX];
extern int g_moverPushedCount;

// The mover state of one trajectory of the entity: position or angles.
MoverTrajectoryState *ScriptMover_StateOf(GameEntity *ent, const Trajectory *tr);

void ScriptMover_Init(GameEntity *ent);
// Reads the total, acceleration and deceleration times from the arguments
// from index first on; raises the script errors of bad times.
void ScriptMover_GetMoveTimes(unsigned first, float *total, float *accel, float *decel);
void ScriptMover_SetupMoveTo(GameEntity *ent, Trajectory *tr, Vec3 *current, const Vec3 &target, float total,
                             float accel, float decel);
void ScriptMover_SetupVelocity(GameEntity *ent, const Vec3 &velocity, float total, float accel, float decel);
void ScriptMover_MoveGravity(GameEntity *ent, const Vec3 &velocity, float total);
void ScriptMover_Vibrate(GameEntity *ent, const Vec3 &direction, float amplitude, float period, float total);
// Starts the trajectory's next phase when its current one has ended; true
// when the whole plan has ended and the trajectory is stationary.
bool ScriptMover_AdvancePhase(GameEntity *ent, Trajectory *tr);
// The `reached` routine of script movers: phases that ended advance, and the
// ends of plans are notified.
void ScriptMover_Reached(GameEntity *ent);

// The mover step: moves the entity along its trajectories, pushing what is
// in the way or pausing when that cannot move.
void G_RunMover(GameEntity *ent);
// Moves the pusher by move and amove with what it pushes; false with the
// obstacle when something could not be moved (the list still holds every
// pushed entity for the undo).
bool G_MoverPush(GameEntity *pusher, const Vec3 &move, const Vec3 &amove, GameEntity **obstacle);
bool G_TryPushingEntity(GameEntity *check, GameEntity *pusher, const Vec3 &move, const Vec3 &amove);
