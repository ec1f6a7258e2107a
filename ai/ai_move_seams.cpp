// Stand-ins for the path-following and goal calls of actor movement.
#include "ai/ai_move_seams.h"

#include "ai/ai_actor_local.h"

// Stand-in until path following lands: the path gives no step.
void Actor_StepAlongPath(Actor *actor, float) { actor->physics.moveDelta = Vec3{0.0f, 0.0f, 0.0f}; }

// Stand-in until path following lands: the path is left as it is.
void Actor_UpdatePathWhileStill(Actor *) {}

// Stand-in until path following lands: no path follows node corners.
bool Path_IsFollowingNodes(const Actor *) { return false; }

// Stand-in until goals land: nothing is planned again.
void Actor_Repath(Actor *) {}

// Stand-in until path following lands: the path ahead is level.
float Actor_PathLookaheadSlope(const Actor *) { return 0.0f; }

// Stand-in until animation deltas land: the animation does not move the actor.
void Actor_GetMoveDelta(Actor *, Vec3 *delta, float *yaw)
{
    *delta = Vec3{0.0f, 0.0f, 0.0f};
    *yaw = 0.0f;
}

// Stand-in until orientation lands: the wanted yaw turns with the animation.
void Actor_TurnByAnimYaw(Actor *actor, float yaw)
{
    if (yaw != 0.0f)
        actor->desiredangle = AngleNormalize360(actor->desiredangle + yaw);
}
