// The vehicle thinks: the first one after spawn sizes the box from the
// wheels and settles the vehicle, the later ones every 50 ms run the motion
// models and write the vehicle's network state; and the freeing of a vehicle.
#include "vehicles/vehicles.h"
#include "vehicles/veh_ground_local.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
int WheelCount(const VehicleInfo &info)
{
    return info.type == VEH_TANK ? 6 : 4;
}

bool GroundType(const VehicleInfo &info)
{
    return info.type == VEH_WHEELS4 || info.type == VEH_TANK;
}

// The box is a cube with one unit of margin over r. With r = 70, h is 71: a ground vehicle's box
// spans -71 to 71 sideways and 0 to 142 upwards from the origin, the other kind is centred on it.
void SetBox(Vehicle *veh, float r, bool fromGround)
{
    const float h = r + 1.0f;
    veh->mins = Vec3{-h, -h, fromGround ? 0.0f : -h};
    veh->maxs = Vec3{h, h, fromGround ? 2.0f * h : h};
}

// Truncates towards zero, not down: 12.7 becomes 12 and -12.7 becomes -12.
void CutToWholeUnits(const Vec3 &in, float *out)
{
    out[0] = truncf(in.x);
    out[1] = truncf(in.y);
    out[2] = truncf(in.z);
}

bool SameVec(const float *a, const float *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

const VehicleInfo &InfoOf(const Vehicle *veh)
{
    return veh_infoTable.infos[veh->infoIndex];
}
}   // namespace

bool VEH_TagPosition(GameEntity *ent, const char *tag, Vec3 *out)
{
    const ScrStringId name = Scr_FindString(tag, SCRIPTINSTANCE_SERVER);
    return name && G_DObjGetWorldTagPos(ent, name, out);
}

// The entity gets the origin and velocity in whole units and the angles uncut, while the vehicle's
// record keeps its fractions. A move from 100.2 to 100.9 therefore changes no position here: both
// cut to 100, and the motion adds up in the record until a whole unit is crossed.
void VEH_SetEntityState(GameEntity *ent, const Vec3 &origin, const Vec3 &angles, const Vec3 &velocity)
{
    float cutOrigin[3], cutVelocity[3];
    CutToWholeUnits(origin, cutOrigin);
    CutToWholeUnits(velocity, cutVelocity);
    const float anglesWords[3] = {angles.x, angles.y, angles.z};
    Trajectory &pos = ent->s.lerp.pos;
    Trajectory &apos = ent->s.lerp.apos;
    // The trajectory and the current pose are both compared, so a change made to either one
    // elsewhere still leads to the full write and a new link.
    const bool samePlace = SameVec(pos.trBase, cutOrigin) && SameVec(&ent->currentOrigin.x, cutOrigin) &&
                           SameVec(apos.trBase, anglesWords) && SameVec(&ent->currentAngles.x, anglesWords);
    if (samePlace)
    {
        // Only a new velocity: the position delta alone.
        if (!SameVec(pos.trDelta, cutVelocity))
            memcpy(pos.trDelta, cutVelocity, sizeof(cutVelocity));
        return;
    }
    pos.trType = TR_INTERPOLATE;
    apos.trType = TR_INTERPOLATE;
    pos.trTime = apos.trTime = 0;
    pos.trDuration = apos.trDuration = 0;
    memcpy(pos.trBase, cutOrigin, sizeof(cutOrigin));
    memcpy(&ent->currentOrigin.x, cutOrigin, sizeof(cutOrigin));
    memcpy(apos.trBase, anglesWords, sizeof(anglesWords));
    ent->currentAngles = angles;
    memset(apos.trDelta, 0, sizeof(apos.trDelta));
    memcpy(pos.trDelta, cutVelocity, sizeof(cutVelocity));
    SV_LinkEntity(ent);
}

// The loop is cleared first, so each early exit leaves the turret silent. State 2 is rotating and
// sets the loop again; state 1 sends a single stop event, as the next aim step moves on from it.
void VEH_UpdateTurretSound(GameEntity *ent)
{
    ent->s.loopSound = 0;
    if (ent->health <= 0 || !ent->vehicle)
        return;
    const Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = InfoOf(veh);
    if (veh->turret.aimState == 2 && info.soundAlias[VEH_SND_TURRET_SPIN])
        ent->s.loopSound = info.soundAlias[VEH_SND_TURRET_SPIN];
    else if (veh->turret.aimState == 1 && info.soundAlias[VEH_SND_TURRET_STOP])
        G_AddEvent(ent, EV_SOUND_ALIAS, info.soundAlias[VEH_SND_TURRET_STOP]);
}

void VEH_InitThink(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = InfoOf(veh);
    // The box reaches past the farthest wheel.
    float r = 0.0f;
    const int wheels = info.type == VEH_HELICOPTER ? VEH_WHEEL_COUNT : WheelCount(info);
    for (int w = 0; w < wheels; ++w)
    {
        Vec3 at;
        if (!VEH_TagPosition(ent, veh_wheelTags[w], &at))
            continue;
        const Vec3 offset = Vec3Sub(at, ent->currentOrigin);
        // The distance counts height as well: a wheel at (60, 30, -20) from the origin gives
        // sqrt(4900) = 70.
        r = fmaxf(r, sqrtf(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z));
        veh->wheelHeight[w] = at.z;
    }
    // A ground vehicle without wheel tags still gets a box, with a half width of 1; a helicopter
    // without them keeps the box it has, as do the remaining types.
    if (GroundType(info))
        SetBox(veh, r, true);
    else if (info.type == VEH_HELICOPTER && r > 0.0f)
        SetBox(veh, r, false);
    Vec3 barrel, flash;
    if (VEH_TagPosition(ent, "tag_barrel", &barrel) && VEH_TagPosition(ent, "tag_flash", &flash))
    {
        const Vec3 d = Vec3Sub(flash, barrel);
        veh->turret.barrelLength = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    if (GroundType(info))
        VEH_ConformToTerrain(ent, veh, false);
    VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
    veh->prevOrigin = veh->origin;
    veh->prevAngles = veh->angles;
    VEH_PushEntities(ent);
    G_TouchTriggers(ent);
    ent->handler = VEH_HANDLER_THINK;
    ent->nextthink = G_LevelTime() + VEH_THINK_INTERVAL;
    Com_DevPrintf(CON_CHANNEL_SERVER, "vehicle %i '%s' thinks every %i ms, box (%.0f %.0f %.0f) (%.0f %.0f %.0f)\n",
                  ent->s.number, info.name, VEH_THINK_INTERVAL, veh->mins.x, veh->mins.y, veh->mins.z, veh->maxs.x,
                  veh->maxs.y, veh->maxs.z);
}

void VEH_Think(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    const VehicleInfo &info = InfoOf(veh);
    if (info.isNitrous && !veh->physVehicle)
        VEH_CreatePhysicsVehicle(ent);
    // Saved before any motion: VEH_AimTurret later takes the turn since then off the gun's yaw. A
    // body turning from 10 to 15 degrees lowers gunYaw by 5, which keeps the gun's world
    // direction.
    veh->prevOrigin = veh->origin;
    veh->prevAngles = veh->angles;
    VEH_SaveMoveState(ent);
    // A driver who died leaves the vehicle.
    if (ent->ownerNum.number)
    {
        // The owner number is stored one higher than the entity index, with 0 for no owner: 5
        // means g_entities[4].
        GameEntity *owner = &g_entities[ent->ownerNum.number - 1];
        if (owner->health < 1)
            G_EntUnlink(owner);
    }
    if (!(veh->flags & VEH_FLAG_GAS_FIRING))
        ent->flags &= ~VEH_FLAG_GAS_FIRING;
    // One mover runs per think, a path before scripted air and both before the player's control.
    // Artillery has none, but still goes through the pose update and the gun steps below.
    if (info.type != VEH_ARTILLERY)
    {
        if (veh->flags & VEH_FLAG_FOLLOW_PATH)
            VEH_FollowPath(ent);
        else if (veh->flags & VEH_FLAG_SCRIPTED_AIR)
            VEH_ScriptedAirMove(ent);
        else if (info.type == VEH_HELICOPTER)
            VEH_PlayerHelicopterDrive(ent);
        else
            VEH_PlayerDrive(ent);
    }
    // A physics vehicle's body gives the pose; without one the motion models do.
    if (!VEH_ReadPhysicsPose(ent))
        VEH_SetEntityState(ent, veh->origin, veh->angles, veh->velocity);
    if (info.type != VEH_ARTILLERY && (veh->flags & VEH_FLAG_FOLLOW_PATH))
        VEH_CheckBlockingVehicles(ent);
    if (veh->flags & VEH_FLAG_SCRIPTED_AIR)
        VEH_CheckScriptedCollision(ent);
    VEH_PushEntities(ent);
    G_TouchTriggers(ent);
    if (VEH_DebugDrawOn())
    {
        static const float kYellow[4] = {1, 1, 0, 1};
        G_DebugBox(veh->origin, Vec3{-2, -2, -2}, Vec3{2, 2, 2}, 0.0f, kYellow, 0, 1);
    }
    // The barrel-blocked bit holds for one think: VEH_UpdateDriverTurret sets it again if its
    // trace is blocked, so it stays clear without a driver. That call must also precede
    // VEH_AimTurret, which turns towards the target position it writes.
    veh->turret.flags &= ~0x1;
    VEH_UpdateDriverTurret(ent);
    VEH_AimTurret(ent);
    VEH_AimGunners(ent);
    VEH_GunnersFire(ent);
    VEH_UpdateJolt(ent);
    if (!veh->physVehicle)
        VEH_UpdateSteering(ent);
    VEH_UpdateTurretSound(ent);
    ent->nextthink = G_LevelTime() + VEH_THINK_INTERVAL;
    VEH_DrawDebug(ent);
}

void VEH_FreeVehicle(GameEntity *ent)
{
    Vehicle *veh = ent->vehicle;
    if (!veh)
        return;
    // Zero health makes VEH_UpdateTurretSound stop the loop and return before it can send a stop
    // event.
    ent->health = 0;
    VEH_UpdateTurretSound(ent);
    VEH_FreePhysicsVehicle(veh);
    for (uint16_t &name : veh->targetNames)
    {
        if (name)
            Scr_ReplaceString(SCRIPTINSTANCE_SERVER, 0, &name);
    }
    EntHandle_SetEnt(&veh->targetEnt, nullptr);
    ent->handler = VEH_HANDLER_FREED;
    ent->nextthink = 0;
    ent->takedamage = 0;
    ent->active = 0;
    ent->s.lerp.eFlags = 0;
    ent->s.lerp.pos.trType = 0;
    ent->s.lerp.apos.trType = 0;
    // The plane's curve goes with it whatever it flies now: one sent on to
    // a goal position still holds the curve it left.
    if (veh->curveIndex >= 0)
    {
        Curve_Free(veh->curveIndex);
        veh->curveIndex = -1;
        veh->curveLength = 0.0f;
        veh->curvePos = 0.0f;
    }
    if (veh->airState == 3)
        veh->airState = 4;
    // The path position's node copies hold string references of their own.
    VEH_ReleaseNode(&veh->pathPos.switchNode);
    VEH_ReleaseNode(&veh->pathPos.savedNode);
    VEH_ReleaseRecord(ent);
}

// Entities without the flag skip the scan. Otherwise every record in use is looked at, as several
// turrets may aim at the same entity.
void VEH_ClearTargetEntity(GameEntity *ent)
{
    if (!(ent->flags & FL_VEHICLE_REFERENCE))
        return;
    for (Vehicle &v : g_vehicles)
    {
        if (v.entNum != VEH_ENTNUM_NONE && v.turretTargetEnt == ent->s.number)
        {
            // Both fields are reset: with the number alone gone, VEH_AimTurret would go on aiming
            // at turretTargetPos. Without a target it winds its state down to idle instead.
            v.turretTargetEnt = VEH_ENTNUM_NONE;
            v.turretHasTarget = 0;
        }
    }
}
