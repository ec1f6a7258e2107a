// The mover step: a mover follows its trajectories and carries or pushes the
// players, actors, items and missiles in its way; when one of them cannot
// move, the whole push is undone and the mover waits a frame where it was.
#include <math.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "game/g_configstrings.h"
#include "game/g_frame.h"
#include "game/mover/g_mover_local.h"
#include "game/mover/g_movers.h"
#include "game/g_trace.h"
#include "gameshared/gameshared.h"
#include "server/server.h"

MoverPushRecord g_moverPushed[MOVER_PUSH_MAX];
int g_moverPushedCount;

namespace
{
const int kNearbyStep = 4;   // units between the positions tried around a blocked one
// No map reaches further from its centre than this, along x or y.
const float kWorldReach = 131072.0f;

Vec3 Evaluate(const Trajectory &tr, int atTime)
{
    Vec3 out;
    BG_EvaluateTrajectory(&tr, atTime, &out.x);
    return out;
}

void SetTrBase(Trajectory *tr, const Vec3 &v)
{
    for (int i = 0; i < 3; ++i)
        tr->trBase[i] = v[i];
}

bool IsMoving(const Trajectory &tr)
{
    return tr.trType != TR_STATIONARY;
}

bool TimeIsUp(const Trajectory &tr)
{
    return level.time >= tr.trTime + tr.trDuration;
}

bool IsZero(const Vec3 &v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A point moved with the pusher's turn: about the pusher's origin by amove.
Vec3 RotateAboutPusher(const Vec3 &point, const GameEntity *pusher, const Vec3 &amove)
{
    Axis3 axis;
    AnglesToAxis(amove, axis);
    const Vec3 offset = Vec3Sub(point, pusher->currentOrigin);
    return Vec3Add(pusher->currentOrigin, MatrixTransformVector(offset, axis));
}

bool IsLinkedTo(const GameEntity *ent, const GameEntity *pusher)
{
    for (const TagLinkInfo *link = ent->tagInfo; link; link = link->parent ? link->parent->tagInfo : nullptr)
    {
        if (link->parent == pusher)
            return true;
    }
    return false;
}

bool IsPushCandidate(const GameEntity *ent)
{
    if (ent->client || ent->physicsObject)
        return true;
    const int type = ent->s.eType;
    return type == ET_ITEM || type == ET_MISSILE || type == ET_ACTOR || type == ET_ACTOR_CORPSE;
}

// Entities that are left where they are when they cannot be pushed.
bool IsLeftBehind(const GameEntity *ent)
{
    const int type = ent->s.eType;
    return type == ET_ITEM || type == ET_MISSILE || type == ET_ACTOR_CORPSE;
}

bool BoxesMeet(const GameEntity *ent, const float mins[3], const float maxs[3])
{
    for (int i = 0; i < 3; ++i)
    {
        if (ent->absmin[i] >= maxs[i] || ent->absmax[i] <= mins[i])
            return false;
    }
    return true;
}

// A box in world space that holds all of the pusher's collision at its
// current placement: its bounds both turned by its angles and unturned (a
// model's box is traced unturned), widened by a unit for the trace epsilons.
void PusherReach(const GameEntity *pusher, const Vec3 &mins, const Vec3 &maxs, Vec3 *lo, Vec3 *hi)
{
    Axis3 axis;
    AnglesToAxis(pusher->currentAngles, axis);
    *lo = Vec3Add(mins, pusher->currentOrigin);
    *hi = Vec3Add(maxs, pusher->currentOrigin);
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vec3 local = {corner & 1 ? maxs.x : mins.x, corner & 2 ? maxs.y : mins.y, corner & 4 ? maxs.z : mins.z};
        const Vec3 world = Vec3Add(pusher->currentOrigin, MatrixTransformVector(local, axis));
        for (int i = 0; i < 3; ++i)
        {
            (*lo)[i] = fminf((*lo)[i], world[i]);
            (*hi)[i] = fmaxf((*hi)[i], world[i]);
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        (*lo)[i] -= 1.0f;
        (*hi)[i] += 1.0f;
    }
}

// Whether the entity's box where it stands can reach the pusher at all: the
// trace that would tell is spared for the many that cannot.
bool MayTouch(const GameEntity *ent, const Vec3 &lo, const Vec3 &hi)
{
    for (int i = 0; i < 3; ++i)
    {
        if (ent->currentOrigin[i] + ent->mins[i] > hi[i] || ent->currentOrigin[i] + ent->maxs[i] < lo[i])
            return false;
    }
    return true;
}

// Whether the entity's box where it stands meets a brush-model pusher's
// brushes, traced the way the server traces a box against that entity. When
// it does not, no trace of that box can name the pusher.
bool MeetsBrushPusher(const GameEntity *ent, const GameEntity *pusher)
{
    const int mask = ent->clipmask ? ent->clipmask : MOVER_TEST_DEFAULT_MASK;
    if (!(pusher->contents & mask))
        return false;
    Vec3 half, start;
    for (int i = 0; i < 3; ++i)
    {
        half[i] = (ent->maxs[i] - ent->mins[i]) * 0.5f;
        start[i] = ent->currentOrigin[i] + (ent->maxs[i] + ent->mins[i]) * 0.5f;
    }
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    CM_TransformedBoxTrace(&trace, start, start, Vec3Negate(half), half, SV_ClipHandleForEntity(pusher), mask,
                           pusher->currentOrigin, pusher->currentAngles);
    return trace.startsolid || trace.allsolid || trace.fraction < 1.0f;
}

// Whether the pusher moves the entity that is not standing on it: its box
// where it stands is blocked by the pusher.
bool IsInPusher(GameEntity *ent, GameEntity *pusher, const Vec3 &reachLo, const Vec3 &reachHi)
{
    if (!MayTouch(ent, reachLo, reachHi))
        return false;
    if (pusher->bmodel && !MeetsBrushPusher(ent, pusher))
        return false;
    return G_TestEntityPosition(ent, ent->currentOrigin, ent->currentOrigin) == pusher;
}

// What blocks the entity's box at the point. A trace names one obstacle
// only, so a box in the pusher is tested again without it: a wall hidden
// behind the pusher still blocks.
GameEntity *BlockerAt(GameEntity *ent, const Vec3 &point, GameEntity *pusher)
{
    GameEntity *block = G_TestEntityPosition(ent, point, point);
    if (block != pusher)
        return block;
    SV_UnlinkEntity(pusher);
    GameEntity *other = G_TestEntityPosition(ent, point, point);
    SV_LinkEntity(pusher);
    return other ? other : pusher;
}

// Nothing blocks the entity's box at the point but, perhaps, the pusher.
bool FreeOfAllButPusher(GameEntity *ent, const Vec3 &point, GameEntity *pusher)
{
    const GameEntity *block = BlockerAt(ent, point, pusher);
    return !block || block == pusher;
}

// Whether the positions around a blocked one are worth trying for a box of
// this x size. A box of 8 or less has none to try. The search costs the cube
// of the size, and one whose size is no number or infinite (no offset ever
// reaches it) ends only at a free place: a box wider than the world, as a
// damaged map's brush model may give, takes no search either.
bool SearchesAround(float maxsX)
{
    return maxsX > 8.0f && maxsX <= kWorldReach;
}

// Around a blocked position: z offsets 0, -4, +4, -8, ... and, for each, x
// and y offsets -4, +4, -8, ... (never 0), all below half the box's x size.
bool FindNearbyPosition(GameEntity *ent, const Vec3 &blocked, GameEntity *pusher, Vec3 *found)
{
    const float limit = ent->maxs.x * 0.5f;
    for (int zStep = 0;; ++zStep)
    {
        const float z = zStep == 0 ? 0.0f : (float)(((zStep + 1) / 2) * kNearbyStep) * (zStep & 1 ? -1.0f : 1.0f);
        if (fabsf(z) >= limit)
            return false;
        for (int xStep = 1;; ++xStep)
        {
            const float x = (float)(((xStep + 1) / 2) * kNearbyStep) * (xStep & 1 ? -1.0f : 1.0f);
            if (fabsf(x) >= limit)
                break;
            for (int yStep = 1;; ++yStep)
            {
                const float y = (float)(((yStep + 1) / 2) * kNearbyStep) * (yStep & 1 ? -1.0f : 1.0f);
                if (fabsf(y) >= limit)
                    break;
                const Vec3 point = {blocked.x + x, blocked.y + y, blocked.z + z};
                if (FreeOfAllButPusher(ent, point, pusher))
                {
                    *found = point;
                    return true;
                }
            }
        }
    }
}
}   // namespace

GameEntity *G_TestEntityPosition(GameEntity *ent, const Vec3 &start, const Vec3 &end)
{
    if (ent->client && ent->client->ps.pm_type == PM_DEAD)
        return nullptr;
    int mask = MOVER_TEST_DEFAULT_MASK;
    if (ent->clipmask)
    {
        if (ent->contents & MOVER_TEST_NEVER_BLOCKED)
            return nullptr;
        mask = ent->clipmask;
    }
    TraceResult trace;
    G_TraceCapsule(&trace, start, ent->mins, ent->maxs, end, ent->s.number, mask);
    if (!trace.startsolid && !trace.allsolid && trace.fraction >= 1.0f)
        return nullptr;
    // A sweep that starts in a solid and leaves it names nothing: the box
    // at the start tells what it started in.
    if (trace.hitType == CM_TRACE_HIT_NONE && !Vec3Compare(start, end))
        return G_TestEntityPosition(ent, start, start);
    const int hit = trace.hitType == CM_TRACE_HIT_ENTITY ? (int)trace.hitId : ENTITYNUM_WORLD;
    return hit < MAX_GENTITIES ? &g_entities[hit] : &g_entities[ENTITYNUM_WORLD];
}

bool G_TryPushingEntity(GameEntity *check, GameEntity *pusher, const Vec3 &move, const Vec3 &amove)
{
    const Vec3 old = check->currentOrigin;
    const Vec3 moved = RotateAboutPusher(Vec3Add(old, move), pusher, amove);

    GameEntity *block;
    if (check->client && check->s.groundEntityNum != pusher->s.number)
    {
        block = G_TestEntityPosition(check, old, moved);
        if (block == pusher)
            block = BlockerAt(check, moved, pusher);
    }
    else
    {
        block = BlockerAt(check, moved, pusher);
    }

    Vec3 position = moved;
    bool firstTaken = true;
    if (block && block != pusher)
    {
        firstTaken = false;
        if (!SearchesAround(check->maxs.x) || !FindNearbyPosition(check, moved, pusher, &position))
        {
            // Nowhere to go: an entity the pusher has left room for stays.
            if (G_TestEntityPosition(check, old, old))
                return false;
            check->s.groundEntityNum = ENTITYNUM_NONE;
            return true;
        }
    }

    if (check->s.groundEntityNum != pusher->s.number)
        check->s.groundEntityNum = ENTITYNUM_NONE;
    check->currentOrigin = position;
    SetTrBase(&check->s.lerp.pos, position);
    if (check->client)
    {
        PlayerState &ps = check->client->ps;
        for (int i = 0; i < 3; ++i)
            ps.origin[i] = position[i];
        ps.delta_angles[1] += amove.y;
    }
    if (g_moverPushedCount > 0)
        g_moverPushed[g_moverPushedCount - 1].pushedYaw = amove.y;
    if (check->actor)
        Actor_AddPushedYaw(check->actor, amove.y);
    if (check->s.eType == ET_MISSILE)
    {
        Trajectory &pos = check->s.lerp.pos;
        Axis3 axis;
        AnglesToAxis(amove, axis);
        const Vec3 velocity = MatrixTransformVector(Vec3{pos.trDelta[0], pos.trDelta[1], pos.trDelta[2]}, axis);
        for (int i = 0; i < 3; ++i)
            pos.trDelta[i] = velocity[i];
        if (firstTaken)
        {
            check->currentAngles = Vec3Add(check->currentAngles, amove);
            for (int i = 0; i < 3; ++i)
                check->s.lerp.apos.trBase[i] += amove[i];
        }
    }
    return true;
}

bool G_MoverPush(GameEntity *pusher, const Vec3 &move, const Vec3 &amove, GameEntity **obstacle)
{
    *obstacle = nullptr;
    g_moverPushedCount = 0;

    Vec3 mins = pusher->mins;
    Vec3 maxs = pusher->maxs;
    if (pusher->s.eType == ET_SCRIPTMOVER && pusher->model)
    {
        const XModel *model = G_GetModel(pusher->model);
        Vec3 collMins, collMaxs;
        if (model && XModelGetCollBounds(model, &collMaxs, &collMins))
        {
            for (int i = 0; i < 3; ++i)
            {
                mins[i] = fminf(mins[i], collMins[i]);
                maxs[i] = fmaxf(maxs[i], collMaxs[i]);
            }
        }
    }
    float boxMins[3], boxMaxs[3];
    const Vec3 &origin = pusher->currentOrigin;
    if (!IsZero(pusher->currentAngles) || !IsZero(amove))
    {
        const float radius = sqrtf(RadiusSquaredFromBounds(mins, maxs));
        for (int i = 0; i < 3; ++i)
        {
            boxMins[i] = origin[i] - radius;
            boxMaxs[i] = origin[i] + radius;
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            boxMins[i] = origin[i] + mins[i] - 1.0f;
            boxMaxs[i] = origin[i] + maxs[i] + 1.0f;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        if (move[i] > 0.0f)
            boxMaxs[i] += move[i];
        else
            boxMins[i] += move[i];
    }

    // The pusher stays linked while the box is listed (it is passed over
    // below): taking it out of its sector's list and putting it back would
    // cost more than the whole listing.
    int list[MOVER_PUSH_MAX];
    AreaParms parms = {boxMins, boxMaxs, list, 0, MOVER_PUSH_MAX, MOVER_PUSH_CONTENTS};
    CM_AreaEntities(1, &parms);
    pusher->currentOrigin = Vec3Add(pusher->currentOrigin, move);
    pusher->currentAngles = Vec3Add(pusher->currentAngles, amove);
    SV_LinkEntity(pusher);

    Vec3 reachLo, reachHi;
    PusherReach(pusher, mins, maxs, &reachLo, &reachHi);

    // Choose first, then move: an entity pushed into another's box must not
    // make that one a candidate of this push.
    GameEntity *pushed[MOVER_PUSH_MAX];
    int pushedCount = 0;
    for (int i = 0; i < parms.count; ++i)
    {
        GameEntity *check = &g_entities[list[i]];
        if (check == pusher || !check->inUse || !IsPushCandidate(check) || IsLinkedTo(check, pusher))
            continue;
        if (check->s.groundEntityNum != pusher->s.number)
        {
            if (!BoxesMeet(check, boxMins, boxMaxs) || !IsInPusher(check, pusher, reachLo, reachHi))
                continue;
        }
        pushed[pushedCount++] = check;
    }
    // Pushed entities are out of the world while they move, so that they do
    // not block one another. One whose contents no test of this push looks
    // for is invisible to those tests already: it stays linked, sparing the
    // walk of its sector's list twice over.
    int testMasks = 0;
    for (int i = 0; i < pushedCount; ++i)
        testMasks |= pushed[i]->clipmask ? pushed[i]->clipmask : MOVER_TEST_DEFAULT_MASK;
    for (int i = 0; i < pushedCount; ++i)
    {
        if (pushed[i]->contents & testMasks)
            SV_UnlinkEntity(pushed[i]);
    }

    // A crushed player's damage callback may free an entity still to be
    // pushed and spawn another into its slot: the push passes over both.
    int useCounts[MOVER_PUSH_MAX];
    for (int i = 0; i < pushedCount; ++i)
        useCounts[i] = pushed[i]->s.lerp.useCount;

    const bool sine = pusher->s.lerp.pos.trType == TR_SINE || pusher->s.lerp.apos.trType == TR_SINE;
    bool blocked = false;
    int linkedUpTo = 0;
    for (int i = 0; i < pushedCount; ++i)
    {
        GameEntity *check = pushed[i];
        if (check->s.lerp.useCount != useCounts[i])
        {
            linkedUpTo = i + 1;
            continue;
        }
        MoverPushRecord &record = g_moverPushed[g_moverPushedCount++];
        record.ent = check;
        record.origin = check->currentOrigin;
        record.missileVelocity =
            Vec3{check->s.lerp.pos.trDelta[0], check->s.lerp.pos.trDelta[1], check->s.lerp.pos.trDelta[2]};
        record.pushedYaw = 0.0f;
        if (!G_TryPushingEntity(check, pusher, move, amove))
        {
            if (!IsLeftBehind(check))
            {
                if (!sine)
                {
                    *obstacle = check;
                    blocked = true;
                    linkedUpTo = i;
                    break;
                }
                G_Damage(check, pusher, pusher, nullptr, nullptr, MOVER_CRUSH_DAMAGE, 0, MOD_CRUSH, -1, 0, 0, 0);
            }
        }
        if (check->inUse)
            SV_LinkEntity(check);
        linkedUpTo = i + 1;
    }
    for (int i = linkedUpTo; i < pushedCount; ++i)
    {
        if (pushed[i]->inUse)
            SV_LinkEntity(pushed[i]);
    }
    return !blocked;
}

void G_RunMover(GameEntity *ent)
{
    Trajectory &pos = ent->s.lerp.pos;
    Trajectory &apos = ent->s.lerp.apos;
    if (pos.trType == TR_PHYSICS)
    {
        G_RunPhysicsObject(ent);
        SV_LinkEntity(ent);
        return;
    }
    if (pos.trType >= TR_XY_LINEAR && pos.trType <= TR_RAGDOLL)
        return;
    if (pos.trType == TR_INTERPOLATE)
        pos.trType = TR_STATIONARY;
    if (apos.trType == TR_INTERPOLATE)
        apos.trType = TR_STATIONARY;
    if (pos.trType == TR_STATIONARY && apos.trType == TR_STATIONARY)
        return;

    const Vec3 origin = Evaluate(pos, level.time);
    const Vec3 angles = Evaluate(apos, level.time);
    const Vec3 move = Vec3Sub(origin, ent->currentOrigin);
    const Vec3 amove = Vec3Sub(angles, ent->currentAngles);
    GameEntity *obstacle;
    if (!G_MoverPush(ent, move, amove, &obstacle))
    {
        for (int i = g_moverPushedCount - 1; i >= 0; --i)
        {
            const MoverPushRecord &record = g_moverPushed[i];
            GameEntity *check = record.ent;
            if (!check->inUse)
                continue;
            check->currentOrigin = record.origin;
            SetTrBase(&check->s.lerp.pos, record.origin);
            if (check->client)
            {
                PlayerState &ps = check->client->ps;
                for (int k = 0; k < 3; ++k)
                    ps.origin[k] = record.origin[k];
                ps.delta_angles[1] -= record.pushedYaw;
            }
            if (check->actor)
                Actor_AddPushedYaw(check->actor, -record.pushedYaw);
            if (check->s.eType == ET_MISSILE)
            {
                for (int k = 0; k < 3; ++k)
                    check->s.lerp.pos.trDelta[k] = record.missileVelocity[k];
            }
            SV_LinkEntity(check);
        }
        // The mover waits where it was: its plan runs a frame later.
        pos.trTime += level.frameTime;
        apos.trTime += level.frameTime;
        ent->currentOrigin = Evaluate(pos, level.time);
        ent->currentAngles = Evaluate(apos, level.time);
        SV_LinkEntity(ent);
        if (ent->handler < ENTITY_HANDLER_COUNT && entityHandlers[ent->handler].blocked)
            entityHandlers[ent->handler].blocked(ent, obstacle);
        return;
    }

    for (int i = 0; i < g_moverPushedCount; ++i)
    {
        GameEntity *check = g_moverPushed[i].ent;
        if (check->inUse && check->actor)
            Actor_RefreshAfterPush(check->actor);
    }
    void (*reached)(GameEntity *) =
        ent->handler < ENTITY_HANDLER_COUNT ? entityHandlers[ent->handler].reached : nullptr;
    if (!reached)
        return;
    if (IsMoving(pos) && pos.trType != TR_PHYSICS && TimeIsUp(pos))
        reached(ent);
    if (IsMoving(apos) && pos.trType != TR_PHYSICS && TimeIsUp(apos))
        reached(ent);
}
