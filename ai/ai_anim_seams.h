// What animation-script control asks of the orientation, node-claim and
// cover code, answered by stand-ins (ai_anim_seams.cpp) until those land.
#pragma once

struct Actor;
struct GameEntity;
struct XAnimTree;
struct AnimScript;
struct PathNode;

// Orientation: "face default".
void Actor_SetDefaultOrient(Actor *actor);
// The claimed-node rule: the actor may go on holding its sentient's node.
bool Actor_ClaimedNodeHolds(Actor *actor);
// The cover code's script for a node: false when the node serves no script;
// true with a null entry when it does but is not safe.
bool Actor_CheckCoverNodeSafety(Actor *actor, PathNode *node, AnimScript **entry);
// The actor lets go of its claimed node.
void Actor_GiveUpNode(Actor *actor);

// Corpses: the tree a corpse keeps and whether it was a human's.
XAnimTree *ActorCorpse_GetAnimTree(const GameEntity *corpse);
bool ActorCorpse_IsHuman(const GameEntity *corpse);

// The stand-ins' answers and what they were asked, for tests.
struct ActorAnimSeams
{
    bool claimedNodeHolds;
    bool coverNodeServes;
    AnimScript *coverScript;
    int defaultOrientCalls;
    int giveUpCalls;
    XAnimTree *corpseTree[1024];   // by entity number
    bool corpseNonHuman[1024];
};
extern ActorAnimSeams g_actorAnimSeams;
void Actor_ResetAnimSeams();
