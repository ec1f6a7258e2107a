// AI physics: the collision-checked moves of actors (and of the simulated
// actor that walks between path nodes when the graph is built), the footstep
// and foliage side effects of a move, and the sight-collision cache.
#pragma once

#include "ai/ai_actor.h"

struct GameEntity;

// Physics modes: set once a frame from the animation mode, 0 after a move.
enum AIPhysMode
{
    AIPHYS_NONE = 0,
    AIPHYS_WALK = 1,           // code-driven: the delta is in world space
    AIPHYS_ANIM_GRAVITY = 2,   // horizontal animation delta with gravity
    AIPHYS_NOCLIP = 3,         // no collision
    AIPHYS_NOGRAVITY = 4,
    AIPHYS_ZONLY = 5,          // horizontal animation delta, vertical from physics
};

enum
{
    AIPHYS_CLIP_MASK = 0x2820011,       // the default clip mask of an actor
    AIPHYS_PLAYER_CLIP = 0x2000000,     // player clip: passed once inside, dropped by "pushplayer"
    AIPHYS_GATHER_CONTENTS = 0x283C013, // what the move gathers around itself
    AIPHYS_SIGHT_CONTENTS = 0x280D803,  // what the sight cache gathers
    AIPHYS_FRAME_MSEC = 50,
    AIPHYS_STEP_HEIGHT = 18,
    AIPHYS_PRONE_STEP_HEIGHT = 10,
    AIPHYS_MAX_TOUCH = 32,
};

// The record of the move that runs (and of the last one): collision
// callbacks and the footstep step read it.
extern ActorPhysics *g_aiPhysCurrent;

// One collision-checked move of the record by its move delta. 0 when the
// actor is stuck in solid, else 1.
int AIPhys_Move(ActorPhysics *phys);
// The same move with another step height (the path builder's walker climbs 50).
int AIPhys_MoveWithStepHeight(ActorPhysics *phys, float stepHeight);

// The actor's box at the origin is clear of everything its clip mask stops.
bool AIPhys_BodyFits(ActorPhysics *phys, const Vec3 &origin);

// The record at spawn: at rest on the world, active, the entity's bounds.
void AIPhys_InitRecord(ActorPhysics *phys, int entityNum, const Vec3 &mins, const Vec3 &maxs);
void Actor_InitPhysics(Actor *actor, GameEntity *ent);

// Footsteps and foliage after a move that changed the origin. The footstep
// step counts the physics mode of the frame's move: the move keeps it here
// with the record and the level time before the mode is reset to 0.
void AIPhys_KeepFrameMode(const ActorPhysics *phys, int mode, int levelTime);
int AIPhys_FrameMode(const ActorPhysics *phys, int levelTime);   // 0 when this record did not move then
void AIPhys_FootstepEvent(Actor *actor);
void AIPhys_FoliageSound(Actor *actor);

// The sight-collision cache: gathers the world geometry around the capsule
// unless the visitor already holds a capsule of the same mask that holds it.
void Actor_GatherSightCollision(const Vec3 &start, const Vec3 &end, float radius,
                                colgeom_visitor_inlined_t<200> *visitor);

// ---------------------------------------------------------------------------
// Actor movement over the AI physics.
enum
{
    ACTOR_SIDESTEP_FIRST = 0x10,    // entity flags: stepping around an obstacle to one side
    ACTOR_SIDESTEP_SECOND = 0x8,    // and to the other
    ACTOR_SIDESTEP_FLAGS = 0x18,
    ACTOR_ENT_FLAG_OBSTACLE = 0x400,
};

// The frame's animation mode turned into a physics mode and a move delta.
void Actor_UpdateAnimMode(Actor *actor);
// One frame of movement by the record's delta and mode.
void Actor_DoMove(Actor *actor);
bool Actor_MoveAlongPath(Actor *actor);
bool Actor_IsBlockedBy(int entityNum, const Actor *actor);
// side 0 steps to (-ny, nx) of the hit normal, 1 to (ny, -nx); returns the side's flag.
int Actor_SideStep(Actor *actor, int side, float length);
// Moves a trapped actor vertically toward the nearest path node.
void Actor_Unstick(Actor *actor);

// The game's touch routines between a mover and the entities its move
// touched (the players' movement calls them too).
void G_ClientImpacts(GameEntity *ent, int count, const int *entityNumbers);

// Pushing entities: who presses against the actor and how it makes way.
void Actor_UpdatePushingEntity(Actor *actor);
void Actor_CheckPlayerPush(Actor *actor, GameEntity *player);
void Actor_CheckNearbyActors(Actor *actor);
bool Actor_MoveAwayFromPusher(Actor *actor);
bool Actor_CheckPushAmongActors(Actor *actor);
