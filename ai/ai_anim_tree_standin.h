// Stand-in until actors animate: the animation trees and kinds of actors and of the corpse slots, set by tests.
#pragma once

struct GameEntity;
struct XAnimTree;

// The actor's own animation tree.
XAnimTree *Actor_GetAnimTree(const GameEntity *ent);
// Whether the actor or actor corpse is of the human kind.
bool Actor_IsHumanKind(const GameEntity *ent);
// The tree of the corpse slot that holds this actor corpse; null when none does.
XAnimTree *Actor_GetCorpseSlotAnimTree(const GameEntity *corpse);

enum
{
    AI_STANDIN_ENTITIES = 1024,
};
struct ActorAnimTreeStandin
{
    XAnimTree *actorTree[AI_STANDIN_ENTITIES];    // by entity number
    XAnimTree *corpseTree[AI_STANDIN_ENTITIES];   // by entity number of the corpse
    bool nonHuman[AI_STANDIN_ENTITIES];
};
extern ActorAnimTreeStandin g_actorAnimTreeStandin;
void Actor_ResetAnimTreeStandin();
