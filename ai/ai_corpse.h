// Actor corpses: a dead actor whose death animation has finished stays in
// the world as a plain entity that keeps the actor's animation tree and lies
// tilted to the ground. At most "ai_corpseCount" bodies are kept; a new one
// takes the slot of the body the player is least likely to notice. The
// ground tilt is shared with live actors lying prone and with dogs.
// Included through ai/ai.h.
#pragma once

#include <stdint.h>

#include "ai/ai_actor.h"

struct Actor;
struct GameEntity;
struct XAnimTree;

enum
{
    AI_MAX_CORPSES = 32,
    AI_CORPSES_KEPT_AFTER_LOAD = 6,
    AI_CORPSE_CONTENTS = 0x4000000,
    AI_CORPSE_CLIP_MASK = 0x820011,
    AI_CORPSE_TILT_MSEC = 500,
};

// One slot of the corpse list; pose is the body's tilt (pitch in
// groundPitch1, roll in groundPitch2), the same record as an actor's prone
// blend.
struct ActorCorpseInfo
{
    XAnimTree *tree;   // swapped with the dead actor slot's tree, so both pools stay filled
    int entnum;        // -1 free
    ActorProne pose;
};
static_assert(sizeof(ActorCorpseInfo) == 32, "ActorCorpseInfo layout");

// Level start: every slot free, the limit from "ai_corpseCount"; and each
// slot's tree over "generic_human", made again when the level's trees are.
void Actor_InitCorpses();
void Actor_AllocCorpseAnimTrees();

// Turns a finished dead actor into a corpse; false when no slot can be had
// (the caller then frees the entity).
bool Actor_BecomeCorpse(GameEntity *ent);
// A free slot, or the slot of the body least in the player's sight after
// freeing it; -1 with a limit of 0.
int ActorCorpse_AllocSlot();
// Frees the bodies in slots at or above the new count (0 .. 32) and keeps it.
void Actor_SetCorpseLimit(int count);
int Actor_GetCorpseLimit();
// Frees every body in the active slots.
void Actor_ClearAllCorpses();
// After a saved game is read: only the 6 bodies nearest the player stay.
void Actor_TrimCorpsesAfterLoad();
// The bodies in the list now.
int Actor_GetCorpseCount();
// The slot's record (null outside 0 .. 31) and the slot a corpse entity
// holds (-1 when it holds none).
ActorCorpseInfo *Actor_GetCorpseInfo(int slot);
int ActorCorpse_SlotOf(const GameEntity *ent);

// The tree a corpse entity keeps; null for an entity the list does not hold.
XAnimTree *ActorCorpse_GetAnimTree(const GameEntity *corpse);
// Whether the corpse was a human's (the species stays in its entity state).
bool ActorCorpse_IsHuman(const GameEntity *corpse);
// Freeing a corpse entity empties its slot.
void ActorCorpse_ReleaseSlot(GameEntity *ent);

// Body tilt. The ground's pitch along the yaw and roll across it under the
// entity, and the height the body lies above (or below) its origin; roll
// and height are optional.
void Actor_GetGroundTilt(int entnum, int clipMask, float yaw, float *pitch, float *roll, float *heightOffset);
// A corpse's pose (entity type 18) or a live actor's prone record, when its
// corpse-tilt flag is set; a corpse that lands after a fall settles here.
void Actor_UpdateBodyTilt(GameEntity *ent);
// A dog's tilt eases toward the ground's: at most 6 degrees of pitch and 0.6
// units of height an update.
void Actor_SmoothBodyTilt(Actor *actor);
