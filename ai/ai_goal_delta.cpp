// The root motion the actor's animation tree makes this frame: the
// translation in the actor's own frame and the yaw change in degrees.
#include "ai/ai.h"

#include <math.h>

#include "animation/animation.h"
#include "ai/ai_actor_local.h"

void Actor_GetMoveDelta(Actor *actor, Vec3 *delta, float *yaw)
{
    *delta = Vec3{0.0f, 0.0f, 0.0f};
    *yaw = 0.0f;
    const GameEntity *ent = actor->ent;
    const DObj *obj = ent ? Com_GetServerDObj(ent->s.number) : nullptr;
    if (!obj || !obj->tree)
        return;
    float rotation[2];
    XAnimCalcTreeRelDelta(obj, delta, rotation, false);
    // The rotation is the half-angle pair (sin, cos) of a turn about the vertical.
    const float z = rotation[0];
    const float w = rotation[1];
    *yaw = atan2f(2.0f * z * w, w * w - z * z) * (180.0f / 3.14159265358979f);
    if (Dvar_GetInt("ai_debugAnimDeltas") == ent->s.number)
        Com_Printf(CON_CHANNEL_AI, "deltas = %g %g %g\n", delta->x, delta->y, delta->z);
}
