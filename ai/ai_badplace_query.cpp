// Whether a point, a node or an actor lies in a bad place, and the largest
// reach of the live ones.
#include <math.h>

#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "ai/ai_path.h"
#include "core/core.h"
#include "game/game.h"
#include "server/sv_entity_contact.h"

namespace
{
// The reach added to a cylinder's radius: an actor's half width.
const float kRadiusSlack = 15.0f;

// These shapes keep their area in parms.arc, while a brush uses parms.brush. A new arc shape left
// out here would be skipped by InAny and Badplace_MaxRadius.
bool IsArcShape(int shape)
{
    return shape == BADPLACE_CYLINDER || shape == BADPLACE_FIRE || shape == BADPLACE_FLAME;
}

bool InAny(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs)
{
    // A slot waiting in pendingRemoval still has its shape, so it counts here until it is freed.
    for (const BadPlace &bp : g_badPlaces.slots)
    {
        if (IsArcShape(bp.shape))
        {
            if (Badplace_PointInArc(bp.parms.arc, point))
                return true;
        }
        else if (bp.shape == BADPLACE_BRUSH && Badplace_BoxTouchesVolume(bp.parms.brush.volume, mins, maxs))
        {
            return true;
        }
    }
    return false;
}
}   // namespace

bool Badplace_PointInArc(const BadPlaceArc &arc, const Vec3 &point)
{
    const float dx = point.x - arc.origin.x, dy = point.y - arc.origin.y;
    const float d = sqrtf(dx * dx + dy * dy);
    // With radius 100, a point 110 away measures 95 and passes; one 120 away measures 105 and
    // fails.
    if ((d - kRadiusSlack) * (d - kRadiusSlack) > arc.radius * arc.radius)
        return false;
    if (fabsf(point.z - arc.origin.z) > arc.halfHeight)
        return false;
    // The full circle returns early because the strict comparisons below would drop a yaw of
    // exactly 0.
    if (arc.angle0 == 0.0f && arc.angle1 == 360.0f)
        return true;
    const float yaw = (dx == 0.0f && dy == 0.0f) ? 0.0f : AngleNormalize360(atan2f(dy, dx) * COM_RAD2DEG);
    if (arc.angle1 > arc.angle0)
        return arc.angle0 < yaw && yaw < arc.angle1;
    // The arc runs through 0 here: from 350 to 10, yaws 355 and 5 are inside and 180 is outside.
    return yaw < arc.angle1 || yaw > arc.angle0;
}

bool Badplace_BoxTouchesVolume(GameEntity *volume, const Vec3 &mins, const Vec3 &maxs)
{
    return volume && volume->inUse && SV_EntityContact(&mins.x, &maxs.x, volume) != 0;
}

bool Actor_IsInBadPlace(Actor *actor)
{
    if (!actor || !actor->ent)
        return false;
    // The answer depends on a roll. At awareness 0.5 a draw of 20000 exceeds 16383.5 and gives
    // false wherever the actor stands.
    if ((float)G_RandomDraw() > actor->badplaceawareness * 32767.0f)
        return false;
    const GameEntity *ent = actor->ent;
    return InAny(ent->currentOrigin, ent->absmin, ent->absmax);
}

bool Badplace_PointInAny(const Vec3 &point)
{
    return InAny(point, point, point);
}

bool Badplace_NodeInAny(const PathNode *node)
{
    return node && Badplace_PointInAny(node->origin);
}

float Badplace_MaxRadius()
{
    // Stays -1 when no slot is live.
    float best = -1.0f;
    for (const BadPlace &bp : g_badPlaces.slots)
    {
        if (IsArcShape(bp.shape))
            best = fmaxf(best, bp.parms.arc.radius);
        else if (bp.shape == BADPLACE_BRUSH)
            best = fmaxf(best, bp.parms.brush.radius);
    }
    return best;
}
