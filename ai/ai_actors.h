// The actor pool and its lifecycle: spawning, the per-frame think, the touch,
// pain and die handlers, delayed death, freeing, and what the game's other
// code reads of an actor record. Included through ai/ai.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct Actor;
struct GameEntity;
struct PathNode;
struct Sentient;
struct ActorSentientInfo;

enum
{
    ACTOR_SPAWNFLAG_SPAWNER = 0x1,
    ACTOR_SPAWNFLAG_FORCE = 0x2,         // a full pool evicts another actor
    ACTOR_SPAWNFLAG_UNDELETABLE = 0x4,   // never evicted
    ACTOR_HANDLER_NO_THINK = 1,
    ACTOR_HANDLER_THINK = 2,
    ACTOR_HANDLER_CORPSE = 3,
    ACTOR_FREED_NUM = 32,   // the entity state's actor number once freed
    ACTOR_CLIP_MASK = 0x2820011,
    ACTOR_CONTENTS = 0x4000,
    ACTOR_ENTITY_FLAGS = 0x2800,
    ACTOR_THINK_MSEC = 50,
    ACTOR_TEAM_MASK_ALL = -1,
};

// Spawning and the pool.
int Actor_Spawn(GameEntity *ent);   // 1 spawned, 0 the entity was freed
Actor *Actor_Alloc();                // the first free slot, cleared and defaulted; null when full
void Actor_InitDefaults(Actor *actor);
bool Actor_DropToFloor(GameEntity *ent);   // true: the box starts in solid and the entity stays 1 above
void Actor_EvictForForcedSpawn();
void Actor_ClearAll();
void Actor_FinishSpawningAll();
void Actor_RunTypeScript(Actor *actor);
void Actor_StartFirstThink(Actor *actor, GameEntity *ent);
void Actor_Free(Actor *actor);
// The spawner set-up of an entity with spawnflag 0x1: 1 when it waits as a spawner.
int Actor_SetupSpawner(GameEntity *ent);

// Entity handlers (rows 1 and 2).
void Actor_Think(GameEntity *ent);
void Actor_Touch(GameEntity *self, GameEntity *other, int touched);
void Actor_Pain(GameEntity *self, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
                const float *dir, int hitLoc, int weapon);
void Actor_Die(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath, int weapon,
               const float *dir, int hitLoc);
// The "entinfo" of the actor rows: debug lines and text for this frame.
void Actor_EntInfo(GameEntity *ent, const float *origin);
// Whether the code goal is worth drawing beside the script goal: its kind
// is not the script goal's, and a goal entity is set or its position or
// radius differs.
bool Actor_CodeGoalDiffers(const Actor *actor);
// The actor leaves the turret it uses; its turret becomes none either way.
void Actor_StopUsingTurret(Actor *actor);
// Whether the actor may man the turret now ("useturret", "canuseturret").
bool Turret_CanActorUse(GameEntity *turret, Actor *actor);
// What the actor knows of the sentient; null for none.
ActorSentientInfo *Actor_GetSentientInfo(Actor *actor, const Sentient *sentient);
void ActorCorpse_Think(GameEntity *ent);
// What G_Damage takes off a lethal hit so that the actor lives at 1 health
// while a scripted or negotiation state runs.
int Actor_CheckDelayedDeath(int damage, Actor *actor);
void Actor_CheckGoalNotifies(Actor *actor);
bool Actor_IsAtGoalForNotify(Actor *actor);
void Actor_UpdateModelRecord(Actor *actor);

// Knowledge, enemies and goals.
void Actor_ForgetSentient(Actor *actor, const Sentient *gone);
// While a load clears the level every entity in use is about to be freed and
// the load then reads each actor and sentient over what the frees left: an
// actor whose entity is still in use forgets a freed sentient without the
// threat update, which would only rescore enemies for records about to go.
void Actor_SetClearingForLoad(bool clearing);
void Actor_ShareSentientInfo(int sentientIndex, Actor *receiver, const Actor *giver);
GameEntity *Actor_GetEnemyEntity(const Actor *actor);
Sentient *Actor_GetEnemySentient(const Actor *actor);
Vec3 *Actor_GetEnemyOrigin(const Actor *actor, Vec3 *out);
Vec3 *Actor_GetEnemyEyePos(const Actor *actor, Vec3 *out);
void Actor_SetScriptGoal(Actor *actor, const Vec3 &pos, const Vec3 &angles, PathNode *node);

// Iteration in slot order over the actors in use whose sentient's team bit
// (1 << team) is in the mask; -1 visits every actor.
Actor *Actor_FirstActor(int teamMask);
Actor *Actor_NextActor(const Actor *actor, int teamMask);

enum ActorSpecies
{
    ACTOR_SPECIES_HUMAN = 0,
    ACTOR_SPECIES_DOG = 1,
    ACTOR_SPECIES_ALL = 2,   // a filter, never an actor's own
};
bool Actor_IsAlive(const Actor *actor);
// True when the state stack, up to the current level, holds the animscripted
// or the negotiation state (a moving vehicle leaves such an actor be).
bool Actor_IsAnimScriptedOrNegotiating(const Actor *actor);
// The entity method "animscripted" pushes the animscripted state (when the
// state machine allows it) and ends the running animation script;
// "stopanimscripted" pops that state when it is the current one.
void Actor_BeginAnimScripted(Actor *actor);
void Actor_EndAnimScripted(Actor *actor);
// "animrelative": the actor follows its scripted animation relative to the start.
void Actor_SetPointRelativeAnimMode(Actor *actor);
bool Actor_IsMarkedForDelayedDeath(const Actor *actor);
int Actor_GetSpecies(const Actor *actor);

// What the player, use, look-at and sentient code read and write of an
// actor.
enum
{
    ACTOR_FLAG_AVOID_PLAYER = 0x2000000,   // the actor steps aside for a touching player
    AI_STATE_TURRET = 2,
};
GameEntity *Actor_GetPushEntity(const Actor *actor);   // null: the push handle is empty
void Actor_SetPushEntity(Actor *actor, GameEntity *ent);
int Actor_GetDontAvoidPlayer(const Actor *actor);
uint32_t Actor_GetFlags(const Actor *actor);
int Actor_GetAIState(const Actor *actor);   // the current behaviour state
PathNode *Actor_GetClaimedNode(const Actor *actor);
// The actor stands at its claimed node: within 15 units horizontally and 80
// vertically of it.
bool Actor_IsAtClaimedNode(const Actor *actor);
// Refreshes the cached eye position (once a level time).
void Actor_UpdateEyeInformation(Actor *actor);
Vec3 Actor_GetEyePosition(const Actor *actor);   // the cached eye
Vec3 Actor_GetVelocity(const Actor *actor);
// The approximate eye: an actor with the low-eye flag has its eye 11 up,
// else at 0.9 of its eye height.
bool Actor_HasLowEye(const Actor *actor);
float Actor_GetEyeHeight(const Actor *actor);
// The enemy side: the actor's enemy state starts over when its sentient's
// enemy changes; an actor that tracks its enemy's eye aims at a stored point.
void Actor_ResetEnemyState(Actor *actor);
bool Actor_TracksEnemyEye(const Actor *actor);
void Actor_SetEnemyEyeTarget(Actor *actor, const Vec3 &eye);
void Actor_StopTrackingEnemyEye(Actor *actor);
// The AI event of a kind for a sentient (4: it has had its enemy a while).
// A mover's push: the actor's yaws turn with the mover, and its movement
// state is refreshed once the push stands.
void Actor_AddPushedYaw(Actor *actor, float yaw);
void Actor_RefreshAfterPush(Actor *actor);

enum
{
    AI_AWARENESS_SENTIENTS = 36,   // one record per sentient pool slot
};
// The actor's awareness of the sentient in a pool slot: positive when the
// actor knows of it.
int Actor_GetSentientAwareness(const Actor *actor, int sentientSlot);

// Per slot, outside the actor: its appearance by name, which saved games keep
// so that it can be restored by name.
enum
{
    ACTOR_MODEL_NAME_SIZE = 64,
    ACTOR_ATTACHMENTS = 6,
};
struct ActorModelRecord
{
    int inUse;
    int actorNum;
    int entityNum;
    char modelName[ACTOR_MODEL_NAME_SIZE];
    char attachModelNames[ACTOR_ATTACHMENTS][ACTOR_MODEL_NAME_SIZE];
    char attachTagNames[ACTOR_ATTACHMENTS][ACTOR_MODEL_NAME_SIZE];
    int linkedEntNum;   // 1023 none
    char linkTagName[ACTOR_MODEL_NAME_SIZE];
    int linkTagIndex;
    int scriptedAnim;
    int scriptedAnimTime;
    int none1;   // 1023
    int none2;   // 1023
};
static_assert(sizeof(ActorModelRecord) == 932, "ActorModelRecord layout");
extern ActorModelRecord g_actorModelRecords[];

// What damage and bullets ask of an actor entity.
int Actor_ArmorAbsorbs(GameEntity *actor, int damage, int meansOfDeath, int hitLoc);   // Actor_CheckDelayedDeath
int Actor_GetSpecies(const GameEntity *actor);   // 0 human, 1 dog
// Where the actor looks from and towards (unit length).
void Actor_GetEyeAndDirection(const GameEntity *actor, Vec3 *eye, Vec3 *forward);
bool Actor_IsAnimScripted(const GameEntity *actor);   // in the animscripted state
bool Actor_IsEnemyOf(const GameEntity *actor, const GameEntity *target);

// Script fields of the snapshot state and the use code.
void Actor_SetHudWarningType(Actor *actor, int type);
void Actor_SetLookAtEntity(Actor *actor, int entityNum);
int Actor_GetLookAtEntity(const Actor *actor);
int Actor_GetHintString(const Actor *actor);   // -1 none
void Actor_SetHintString(Actor *actor, int index);
bool Actor_IsUseable(const Actor *actor);
bool Actor_ActivatesCrosshair(const Actor *actor);

// Freeing an entity frees its actor.
void G_EntFreeActor(GameEntity *ent);
