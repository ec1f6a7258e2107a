// What animation-script control asks of node claiming, answered by a
// stand-in (ai_anim_seams.cpp) until that lands.
#pragma once

struct Actor;
struct GameEntity;
struct XAnimTree;

// The actor lets go of its claimed node.
void Actor_GiveUpNode(Actor *actor);

// The stand-ins' answers and what they were asked, for tests.
struct ActorAnimSeams
{
    int giveUpCalls;
};
extern ActorAnimSeams g_actorAnimSeams;
void Actor_ResetAnimSeams();
