// What animation-script control asks of the cover code, answered by
// stand-ins (ai_anim_seams.cpp) until that lands.
#pragma once

struct Actor;
struct GameEntity;
struct XAnimTree;
struct AnimScript;
struct PathNode;

// The cover code's script for a node: false when the node serves no script;
// true with a null entry when it does but is not safe.
bool Actor_CheckCoverNodeSafety(Actor *actor, PathNode *node, AnimScript **entry);
// The actor lets go of its claimed node.
void Actor_GiveUpNode(Actor *actor);

// The stand-ins' answers and what they were asked, for tests.
struct ActorAnimSeams
{
    bool coverNodeServes;
    AnimScript *coverScript;
    int giveUpCalls;
};
extern ActorAnimSeams g_actorAnimSeams;
void Actor_ResetAnimSeams();
