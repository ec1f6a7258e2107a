// The movement probes of the scripts: the ground under a destination, the
// drop test and the step test of the path code; the friendly-fire crossing of
// a move; whether the player sees a teleport's two ends.
#include "ai/ai_actor_seams.h"

#include <limits.h>
#include <math.h>

#include "game/game.h"
#include "game/g_trace.h"

// Answers questions about a planned move or teleport from ground traces, the path code's step
// test, plane arithmetic and sight tests. The probes return their verdict and store nothing
// themselves, so a caller that wants the time of a good move kept must set it through the accessor
// here. The functions do not call one another and need no order among themselves.
bool Actor_MayMoveToPoint(Actor *actor, const Vec3 &from, const Vec3 &to, bool allowStartSolid, bool checkDrop)
{
    const int self = actor->ent->s.number;
    const Vec3 zero = {0, 0, 0};
    const Vec3 above = {to.x, to.y, to.z + ACTOR_PROBE_HEIGHT};
    const Vec3 below = {to.x, to.y, to.z - ACTOR_PROBE_HEIGHT};
    TraceResult ground;
    G_TraceCapsule(&ground, above, zero, zero, below, self, actor->physics.clipMask | ACTOR_PROBE_GROUND_CONTENTS);
    if (ground.startsolid)
        return false;
    if (checkDrop)
    {
        // A level move with from.z and to.z at 0 and a fraction of 0.75 gives 72 - 144 * 0.75 =
        // -36, a drop of 36, which is refused. A fraction of 1 puts the ground 72 below the
        // destination.
        const float groundZ = above.z + (below.z - above.z) * ground.fraction;
        if (from.z - groundZ > (float)ACTOR_PROBE_MAX_DROP)
            return false;
    }
    const float step = actor->physics.prone ? (float)PATH_STEP_HEIGHT_LOW : (float)PATH_STEP_HEIGHT;
    return Path_CanStepTo(from, to, nullptr, self, actor->physics.clipMask | ACTOR_PROBE_STEP_CONTENTS, step,
                          allowStartSolid);
}

bool Actor_MoveCrossesFriendlyFire(const Vec3 &from, const Vec3 &to, const Actor *actor)
{
    float normals[ACTOR_SUPPRESSORS][2];
    float distances[ACTOR_SUPPRESSORS];
    const int count = Actor_GetFriendlyFirePlanes(actor, normals, distances);
    if (count <= 0)
        return false;
    float d[2] = {to.x - from.x, to.y - from.y};
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1]);
    // A move of no length keeps a zero direction, so nothing is divided by zero, the tested end
    // equals the start and no plane is crossed.
    if (length > 0.0f)
    {
        d[0] /= length;
        d[1] /= length;
    }
    const float reach = length + (float)ACTOR_FRIENDLY_FIRE_MARGIN;
    const float past[2] = {from.x + d[0] * reach, from.y + d[1] * reach};
    for (int i = 0; i < count && i < ACTOR_SUPPRESSORS; ++i)
    {
        const float atStart = distances[i] - (normals[i][0] * from.x + normals[i][1] * from.y);
        const float atEnd = distances[i] - (normals[i][0] * past[0] + normals[i][1] * past[1]);
        // Differing signs mean the two ends lie on opposite sides. With normal (1, 0), distance
        // 100 and a move from x 50 to 80, the tested end is 110: 50 against -10, a crossing.
        if ((atStart < 0.0f) != (atEnd < 0.0f))
            return true;
    }
    return false;
}

int Actor_GetLastMayMoveTime(const Actor *actor) { return actor->lastMayMoveTime; }

void Actor_SetLastMayMoveTime(Actor *actor, int time) { actor->lastMayMoveTime = time; }

float Actor_GetFixedNodeSafeVolumeRadiusSq(const Actor *actor) { return actor->fixedNodeSafeRadiusSq; }

void Actor_SetFixedNodeSafeVolumeRadiusSq(Actor *actor, float radiusSq) { actor->fixedNodeSafeRadiusSq = radiusSq; }

int Actor_PlayerSeesTeleport(const Actor *actor, const Vec3 &newOrigin)
{
    GameEntity *player = G_FindByClassname(scr_const.player);
    if (!player || !player->sentient)
        return ACTOR_TELEPORT_UNSEEN;
    Vec3 eye;
    Sentient_GetEyePosition(player->sentient, &eye);
    const int self = actor->ent->s.number;
    // The new origin is tested first, so when both places are seen the answer is the goal.
    if (Actor_PointSeesBodyBox(eye, newOrigin, player->s.number, self))
        return ACTOR_TELEPORT_GOAL_SEEN;
    if (Actor_PointSeesBodyBox(eye, actor->ent->currentOrigin, player->s.number, self))
        return ACTOR_TELEPORT_ACTOR_SEEN;
    return ACTOR_TELEPORT_UNSEEN;
}
