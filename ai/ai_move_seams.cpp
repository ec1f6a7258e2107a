// Stand-ins for the goal calls of actor movement.
#include "ai/ai_move_seams.h"

#include "ai/ai_actor_local.h"

// Stand-in until goals land: nothing is planned again.
void Actor_Repath(Actor *) {}

// Stand-in until animation deltas land: the animation does not move the actor.
void Actor_GetMoveDelta(Actor *, Vec3 *delta, float *yaw)
{
    *delta = Vec3{0.0f, 0.0f, 0.0f};
    *yaw = 0.0f;
}
