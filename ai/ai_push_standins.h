// What a mover's push asks of an actor: its two yaw angles turned by the
// mover's yaw, and its movement state refreshed once the push stands.
#pragma once

struct Actor;

void Actor_AddPushedYaw(Actor *actor, float yaw);
void Actor_RefreshAfterPush(Actor *actor);

// Stand-in records by actor slot; tests read what the pushes did.
struct ActorPushStandin
{
    float pushedYaw;   // the sum of the yaws added
    int yawCalls;
    int refreshes;
};
extern ActorPushStandin g_actorPushStandins[];
void Actor_ClearPushStandins();
