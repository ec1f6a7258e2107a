// Actor animation: each actor slot's animation tree, the prone pitch blend
// and the bone controller that tilts a prone actor's root. Included through
// ai/ai.h.
#pragma once

#include <stdint.h>

struct Actor;
struct ActorProne;
struct GameEntity;
struct XAnimTree;

// The trees of the 32 slots over "generic_human", made again at each level
// start (a slot's tree stays with the slot, not with the actor in it).
void Actor_AllocAnimTrees();
void Actor_SetSlotAnimTree(int slot, XAnimTree *tree);   // for tests
// The actor's own animation tree; null when the entity has no actor.
XAnimTree *Actor_GetAnimTree(const GameEntity *ent);
// Whether the actor or actor corpse is of the human kind.
bool Actor_IsHumanKind(const GameEntity *ent);
// The tree of the corpse slot that holds this actor corpse; null when none does.
XAnimTree *Actor_GetCorpseSlotAnimTree(const GameEntity *corpse);

// The prone blend at a level time. Both answers end a blend-out that has run
// its course (the record turns inactive) and settle a finished blend-in.
bool BG_ActorIsProne(ActorProne *prone, int time);
float BG_ActorGetProneFraction(ActorProne *prone, int time);   // 0 .. 1
// Re-blends the three prone animations for the ground's slope; with
// checkGround the ground pitches are measured again first.
void Actor_UpdateProne(Actor *actor, bool checkGround);
// Entity handler rows 1 and 2: turns a prone actor's root bone by its body pitch.
void Actor_BoneController(GameEntity *ent, const uint32_t *partBits);
