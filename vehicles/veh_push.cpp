// What a moving vehicle does to the entities it meets: players, missiles,
// script movers and actors that touch it are told so (both ways), players
// and living actors are pushed out of its way in three short traces,
// missiles that stick to what they land on ride along, and a vehicle at rest
// pushes off those standing inside its box.
#include "vehicles/veh_ground_local.h"

#include <math.h>

#include "ai/ai.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kMantlingFlag = 0x4;          // the player's movement flag while he mantles
const int kSticksToAnything = 1;        // the weapon's stickiness that sticks to what it lands on
const float kPushMinLengthSq = 0.001f;
const float kPushLiftMin = 40.0f;
const float kPushLiftAbove = 30.0f;

void DefaultNotify(GameEntity *ent, ScrStringId name, GameEntity *param)
{
    if (!Scr_IsActive() || !name)
        return;
    if (param)
        Scr_AddEntity(param);
    Scr_Notify(ent, name, param ? 1 : 0);
}

void DefaultTouch(GameEntity *ent, GameEntity *other)
{
    G_CallTouchHandler(ent, other, 1);
}

bool Pushable(int eType)
{
    return eType == ET_PLAYER || eType == ET_MISSILE || eType == ET_SCRIPTMOVER || eType == ET_ACTOR;
}

float BoundsRadius(const Vec3 &mins, const Vec3 &maxs)
{
    float sq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float a = FloatMax(FloatAbs(mins[i]), FloatAbs(maxs[i]));
        sq += a * a;
    }
    return sqrtf(sq);
}

// The box the touch test uses; false for a script model without a model.
bool TouchBox(const GameEntity *ent, Vec3 *mins, Vec3 *maxs)
{
    *mins = ent->absmin;
    *maxs = ent->absmax;
    if (ent->classname && ent->classname == scr_const.script_model)
    {
        const DObj *obj = ent->model ? Com_GetServerDObj(ent->s.number) : nullptr;
        if (!obj)
            return false;
        DObjGetBounds(obj, mins, maxs);
        *mins = Vec3Add(*mins, ent->currentOrigin);
        *maxs = Vec3Add(*maxs, ent->currentOrigin);
    }
    VEH_GrowToWidth(mins, maxs);
    return true;
}

bool LivingActor(const GameEntity *ent)
{
    return ent->s.eType == ET_ACTOR && ent->actor && Actor_IsAlive(ent->actor);
}

// The model's collision box, else (a vehicle without a model) its own box.
void ModelBox(const GameEntity *veh, Vec3 *mins, Vec3 *maxs)
{
    if (!VEH_GetModelBox(veh, mins, maxs))
    {
        *mins = veh->vehicle->mins;
        *maxs = veh->vehicle->maxs;
    }
}

Vec3 IntoFrame(const Axis3 &axis, const Vec3 &v)
{
    return Vec3{Vec3Dot(v, axis[0]), Vec3Dot(v, axis[1]), Vec3Dot(v, axis[2])};
}

Vec3 OutOfFrame(const Axis3 &axis, const Vec3 &v)
{
    return Vec3Mad(Vec3Mad(Vec3Scale(axis[0], v.x), v.y, axis[1]), v.z, axis[2]);
}

// A missile that stuck to the vehicle keeps its place and heading on it.
void Carry(const Vehicle *veh, GameEntity *ent)
{
    Axis3 from, to, own, moved;
    AnglesToAxis(veh->prevAngles, from);
    AnglesToAxis(veh->angles, to);
    AnglesToAxis(ent->currentAngles, own);
    const Vec3 origin = Vec3Add(veh->origin, OutOfFrame(to, IntoFrame(from, Vec3Sub(ent->currentOrigin, veh->prevOrigin))));
    for (int r = 0; r < 3; ++r)
        moved[r] = OutOfFrame(to, IntoFrame(from, own[r]));
    Vec3 angles;
    AxisToAngles(moved, angles);
    ent->currentOrigin = origin;
    ent->currentAngles = angles;
    for (int i = 0; i < 3; ++i)
    {
        ent->s.lerp.pos.trBase[i] = origin[i];
        ent->s.lerp.apos.trBase[i] = angles[i];
    }
    SV_LinkEntity(ent);
}

bool SticksToVehicle(const GameEntity *veh, const GameEntity *ent)
{
    if (ent->s.eType != ET_MISSILE || ent->s.groundEntityNum != veh->s.number)
        return false;
    const WeaponDef *def = BG_GetWeaponDef(ent->s.weapon);
    return def && def->stickiness == kSticksToAnything;
}

Vec3 TraceStep(GameEntity *ent, const TraceIgnoreParams &ignore, const Vec3 &from, const Vec3 &to)
{
    TraceResult tr;
    SV_Trace(&tr, from, ent->mins, ent->maxs, to, &ignore, ent->clipmask, 0, nullptr, 0);
    return Vec3Lerp(from, to, tr.fraction);
}

// Lifted, carried across and set down: the way out avoids low obstacles and
// never passes through the world or other entities.
void MoveBy(GameEntity *veh, GameEntity *ent, const Vec3 &target)
{
    TraceIgnoreParams ignore;
    SV_InitTraceIgnore(&ignore, ent->s.number);
    ignore.ownerNum = veh->s.number;   // the vehicle it leaves does not hold it back
    const Vec3 start = ent->currentOrigin;
    const float liftZ = fmaxf(start.z + kPushLiftMin, target.z + kPushLiftAbove);
    const Vec3 up = TraceStep(ent, ignore, start, Vec3{start.x, start.y, liftZ});
    const Vec3 across = TraceStep(ent, ignore, up, Vec3{target.x, target.y, up.z});
    const Vec3 down = TraceStep(ent, ignore, across, Vec3{across.x, across.y, across.z - kPushLiftAbove});
    ent->currentOrigin = down;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trBase[i] = down[i];
    if (ent->client)
    {
        for (int i = 0; i < 3; ++i)
            ent->client->ps.origin[i] = down[i];
    }
    SV_LinkEntity(ent);
}
}   // namespace

void VEH_GrowToWidth(Vec3 *mins, Vec3 *maxs)
{
    const float width = fmaxf(maxs->x - mins->x, maxs->y - mins->y);
    const float height = maxs->z - mins->z;
    if (height < width)
    {
        const float grow = (width - height) * 0.5f;
        mins->z -= grow;
        maxs->z += grow;
    }
}

VehicleGroundHooks veh_groundHooks = {DefaultNotify, DefaultTouch, nullptr};

void VEH_ResetGroundHooks()
{
    veh_groundHooks = {DefaultNotify, DefaultTouch, nullptr};
}

void VEH_PushOutOfVehicle(GameEntity *veh, GameEntity *ent, bool standing)
{
    if (ent->client && (ent->client->ps.pm_flags & kMantlingFlag) && Dvar_GetBool("vehicle_push_during_mantle"))
        return;
    Vec3 mins, maxs;
    ModelBox(veh, &mins, &maxs);
    if (standing)
    {
        const Vec3 half = Vec3Scale(Vec3Sub(ent->maxs, ent->mins), 0.5f);
        mins = Vec3Sub(mins, half);
        maxs = Vec3Add(maxs, half);
    }
    Axis3 axis;
    AnglesToAxis(veh->currentAngles, axis);
    const Vec3 point = IntoFrame(axis, Vec3Sub(ent->currentOrigin, veh->currentOrigin));
    Vec3 clamped;
    for (int i = 0; i < 3; ++i)
        clamped[i] = fminf(fmaxf(point[i], mins[i]), maxs[i]);
    const bool inside = point.x >= mins.x && point.x <= maxs.x && point.y >= mins.y && point.y <= maxs.y;
    float sign;
    if (inside)
    {
        // Out through the nearest side face.
        const float gaps[4] = {point.x - mins.x, maxs.x - point.x, point.y - mins.y, maxs.y - point.y};
        int nearest = 0;
        for (int f = 1; f < 4; ++f)
            nearest = gaps[f] < gaps[nearest] ? f : nearest;
        const int axisIndex = nearest / 2;
        clamped[axisIndex] = nearest % 2 ? maxs[axisIndex] : mins[axisIndex];
        sign = -1.0f;
    }
    else
    {
        const float dx = point.x - clamped.x, dy = point.y - clamped.y;
        if (standing || dx * dx + dy * dy > VEH_PUSH_REACH * VEH_PUSH_REACH)
            return;
        sign = 1.0f;
    }
    // The push vector points from the entity into the box (inside: away
    // from the face it leaves by), so the entity moves against it: to the
    // reach from the box when outside, a unit at a time out of it.
    Vec3 unit = OutOfFrame(axis, Vec3Scale(Vec3Sub(clamped, point), sign));
    const float n = Vec3Normalize(unit);
    const float length = sign > 0.0f ? VEH_PUSH_REACH - n : 1.0f;
    const Vec3 push = Vec3Scale(unit, -length);
    if (Vec3LengthSq(push) <= kPushMinLengthSq * kPushMinLengthSq)
        return;
    MoveBy(veh, ent, Vec3Add(ent->currentOrigin, push));
}

void VEH_PushEntity(const Vec3 &move, const Vec3 &turn, GameEntity *veh, GameEntity *ent)
{
    if (Vec3LengthSq(move) < kPushMinLengthSq && Vec3LengthSq(turn) < kPushMinLengthSq)
        VEH_PushOutOfVehicle(veh, ent, true);
    else if (SticksToVehicle(veh, ent))
        Carry(veh->vehicle, ent);
    else if (ent->takedamage && !(ent->actor && Actor_IsAnimScriptedOrNegotiating(ent->actor)))
        VEH_PushOutOfVehicle(veh, ent, false);
}

void VEH_PushEntities(GameEntity *ent)
{
    if (!ent->linked)
        return;
    const Vehicle *veh = ent->vehicle;
    const Vec3 move = Vec3Sub(veh->origin, veh->prevOrigin);
    Vec3 turn;
    for (int i = 0; i < 3; ++i)
        turn[i] = AngleNormalize180(veh->angles[i] - veh->prevAngles[i]);
    const float r = BoundsRadius(ent->mins, ent->maxs);
    Vec3 mins = Vec3Sub(veh->prevOrigin, Vec3{r, r, r});
    Vec3 maxs = Vec3Add(veh->prevOrigin, Vec3{r, r, r});
    for (int i = 0; i < 3; ++i)
    {
        if (move[i] > 0.0f)
            maxs[i] += move[i];
        else
            mins[i] += move[i];
    }
    // Other vehicles are never pushed: the query leaves them out, so a
    // convoy costs its vehicles no look at each other.
    int list[VEH_PUSH_QUERY_MAX];
    AreaParms parms = {&mins.x, &maxs.x, list, 0, VEH_PUSH_QUERY_MAX, -1};
    CM_AreaEntitiesWithout(1, &parms, CM_LINK_VEHICLE);
    for (int i = 0; i < parms.count; ++i)
    {
        GameEntity *other = &g_entities[list[i]];
        if (other == ent || !other->inUse || !Pushable(other->s.eType))
            continue;
        const bool standsOnIt = other->s.groundEntityNum == ent->s.number && !veh->physVehicle;
        if (!standsOnIt)
        {
            Vec3 boxMins, boxMaxs;
            if (!TouchBox(other, &boxMins, &boxMaxs) || !SV_EntityContact(&boxMins.x, &boxMaxs.x, ent))
                continue;
            veh_groundHooks.notify(ent, scr_const.touch, other);
            veh_groundHooks.notify(other, scr_const.touch, ent);
            veh_groundHooks.touch(other, ent);
            veh_groundHooks.touch(ent, other);
            // A touch handler may have freed either of them.
            if (!ent->inUse || !ent->vehicle)
                return;
            if (!other->inUse || !(other->s.eType == ET_PLAYER || LivingActor(other)))
                continue;
        }
        if (!other->tagInfo)
            VEH_PushEntity(move, turn, ent, other);
    }
}
