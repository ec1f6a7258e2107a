// The vehicle methods of team, goals, yaws, look-at, control hand-back,
// health display, wheel-material speed, speed cap and the seat queries: each
// checks its arguments and writes the record; the motion and seat code act
// on it each think.
#include "vehicles/veh_methods_local.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "vehicles/veh_turret_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// Shorthand for the methods that need the record and not the entity. A reference that is no
// vehicle gives null here, so callers test one pointer.
Vehicle *MethodRecord(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    return ent ? ent->vehicle : nullptr;
}

// A yaw argument into the record's value and its "set" mark.
void SetYaw(scr_entref_t entref, float Vehicle::*yaw, int32_t Vehicle::*isSet)
{
    Vehicle *veh = MethodRecord(entref);
    bool ok = false;
    // Without a vehicle the argument is not read and ok stays false, so the one test below covers
    // both a missing vehicle and a bad argument.
    const float value = veh ? VEH_MethodFloat(0, &ok) : 0.0f;
    if (!ok)
        return;
    // The mark is kept apart from the value because 0 is itself a valid yaw: the number alone
    // could not tell "face yaw 0" from "no yaw asked for".
    veh->*yaw = value;
    veh->*isSet = 1;
}

void ClearYaw(scr_entref_t entref, float Vehicle::*yaw, int32_t Vehicle::*isSet)
{
    if (Vehicle *veh = MethodRecord(entref))
    {
        veh->*yaw = 0.0f;
        veh->*isSet = 0;
    }
}

// The seat argument's firing origin and angles; false after the error.
bool SeatFiring(scr_entref_t entref, Vec3 *origin, Vec3 *angles, const char *error)
{
    // Origin and angles come from one call, and each caller below keeps only the half it needs. On
    // false the outputs must not be used. A reference that is no vehicle returns false without
    // reaching the seat error.
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return false;
    const int seat = Scr_GetInt(kInst, 0);
    if (!VEH_GetSeatFiringOrigin(seat, ent, origin, angles))
    {
        Scr_Error(kInst, error, false);
        return false;
    }
    return true;
}
}   // namespace

// Names match in any letter case, and an unknown one leaves the team as it was. The numbers must
// agree with kTeamAxis and kTeamAllies, which the compass method compares with this field.
void VehicleCmd_SetVehicleTeam(scr_entref_t entref)
{
    Vehicle *veh = MethodRecord(entref);
    if (!veh)
        return;
    const char *team = Scr_GetString(kInst, 0);
    if (!I_stricmp(team, "axis"))
        veh->team = 1;
    else if (!I_stricmp(team, "allies"))
        veh->team = 2;
    else if (!I_stricmp(team, "none"))
        veh->team = 0;
    else
        Scr_Error(kInst, "setVehicleTeam: invalid team used must be 'axis', 'allies', or 'none'\n", false);
}

void VehicleCmd_SetNearGoalNotifyDist(scr_entref_t entref)
{
    Vehicle *veh = MethodRecord(entref);
    bool ok = false;
    const float dist = veh ? VEH_MethodFloat(0, &ok) : 0.0f;
    if (ok)
        veh->nearGoalDist = dist;
}

void VehicleCmd_SetVehGoalPos(scr_entref_t entref)
{
    Vehicle *veh = MethodRecord(entref);
    Vec3 goal;
    if (!veh || !VEH_MethodVector(0, &goal))
        return;
    veh->speedMode = 1;
    veh->goalPos = goal;
    // The stop mark is rewritten on each call, so leaving out the second argument turns off a stop
    // asked for with an earlier goal.
    veh->stopAtGoal = Scr_GetNumParam(kInst) > 1 ? Scr_GetInt(kInst, 1) != 0 : 0;
    // The scripted-air flag and the state below are set only when goal speed, acceleration and
    // deceleration are all non-zero, so scripts set those first.
    if (veh->goalSpeed == 0.0f || veh->accelRate == 0.0f || veh->decelRate == 0.0f)
    {
        Scr_Error(kInst, "Speed and acceleration must not be zero before setting goal pos", false);
        return;
    }
    // This flag is what VehicleCmd_ReturnPlayerControl clears again. The slowing mark is reset
    // with it, so a new goal does not inherit the slowing begun for the last one.
    veh->flags |= VEH_FLAG_SCRIPTED_AIR;
    veh->airState = VEH_AIR_TO_GOAL;
    veh->slowingToGoal = 0;
}

void VehicleCmd_SetPlaneGoalPos(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // The leading vectors are the points; the first must be there, so it is
    // read whatever its type (a missing one is "parameter 1 does not exist").
    const unsigned params = Scr_GetNumParam(kInst);
    Vec3 points[VEH_PLANE_POINTS_MAX];
    unsigned count = 0;
    // The count is tested against the array and the parameter count before the type is asked for,
    // so neither is read past its end. With two vectors and a number, count stops at 2 and
    // argument 2 is taken as the speed. After a full set of points, the next argument is taken as
    // the speed whatever its type.
    do
    {
        if (!VEH_MethodVector(count, &points[count]))
            return;
        ++count;
    } while (count < VEH_PLANE_POINTS_MAX && count < params && Scr_GetType(kInst, count) == SCR_TYPE_VECTOR);
    bool hasSpeed = false;
    float speedMph = 0.0f;
    if (count < params)
    {
        bool ok = false;
        // Dividing by the factor given to the reader brings the number back to miles per hour, the
        // unit passed on below.
        speedMph = VEH_MethodScaledFloat(count, VEH_MPH_TO_UNITS, &ok) / VEH_MPH_TO_UNITS;
        if (!ok)
            return;
        hasSpeed = true;
    }
    // A null return means the goal was accepted; otherwise the returned text becomes the script
    // error.
    if (const char *error = VEH_SetPlaneGoalPos(ent, points, (int)count, hasSpeed, speedMph))
        Scr_Error(kInst, error, false);
}

void VehicleCmd_SetPlaneBarrelRoll(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    const int count = Scr_GetInt(kInst, 0);
    // A roll lasts 2 when the script gives only the count.
    float duration = 2.0f;
    if (Scr_GetNumParam(kInst) > 1)
    {
        bool ok = false;
        duration = VEH_MethodFloat(1, &ok);
        if (!ok)
            return;
    }
    if (const char *error = VEH_SetPlaneBarrelRoll(ent, count, duration))
        Scr_Error(kInst, error, false);
}

void VehicleCmd_SetGoalYaw(scr_entref_t entref)
{
    SetYaw(entref, &Vehicle::goalYaw, &Vehicle::goalYawSet);
}

void VehicleCmd_ClearGoalYaw(scr_entref_t entref)
{
    ClearYaw(entref, &Vehicle::goalYaw, &Vehicle::goalYawSet);
}

// The target yaw has its own value and mark, so setting or clearing it leaves the goal yaw alone,
// and the reverse.
void VehicleCmd_SetTargetYaw(scr_entref_t entref)
{
    SetYaw(entref, &Vehicle::targetYaw, &Vehicle::targetYawSet);
}

void VehicleCmd_ClearTargetYaw(scr_entref_t entref)
{
    ClearYaw(entref, &Vehicle::targetYaw, &Vehicle::targetYawSet);
}

void VehicleCmd_SetLookAtEnt(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    Vehicle *veh = ent->vehicle;
    // The refusals run before the target argument is read, so a failed call leaves the former
    // target in place.
    if (veh->flags & VEH_FLAG_DRIVER)
    {
        Scr_Error(kInst, "Can't set target on player's vehicle", false);
        return;
    }
    if (ent->health <= 0)
    {
        Scr_Error(kInst, "Vehicle must have health to control", false);
        return;
    }
    GameEntity *target = Scr_GetEntity(0);
    if (!target)
    {
        Scr_Error(kInst, "Invalid entity", false);
        return;
    }
    EntHandle_SetEnt(&veh->targetEnt, target);
}

void VehicleCmd_ClearLookAtEnt(scr_entref_t entref)
{
    Vehicle *veh = MethodRecord(entref);
    // An empty handle is left untouched, so clearing twice does nothing the second time.
    if (veh && EntHandle_GetEnt(&veh->targetEnt))
        EntHandle_SetEnt(&veh->targetEnt, nullptr);
}

// Ends the scripted flight that VehicleCmd_SetVehGoalPos began. Without an owner it does nothing
// and raises no error. A helicopter also has its tilt reset; other types only lose the flag.
void VehicleCmd_ReturnPlayerControl(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent || !EntHandle_GetEnt(&ent->ownerNum))
        return;
    ent->vehicle->flags &= ~VEH_FLAG_SCRIPTED_AIR;
    if (VEH_TurretInfoOf(ent).type == VEH_HELICOPTER)
        VEH_ResetHelicopterTilt(ent);
}

void VehicleCmd_SetHealthPercent(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent || !EntHandle_GetEnt(&ent->ownerNum))
        return;
    if (Scr_GetNumParam(kInst) < 1)
    {
        Scr_Error(kInst, "Insufficient arguments for setHealthPercent", false);
        return;
    }
    bool ok = false;
    // Despite the method's name the argument is a fraction, shown in fifteenths: 1.0 gives 15 and
    // 0.5 gives 7, since 7.5 is rounded down. A value of 50 would give 750, which wraps to 14.
    const float fraction = VEH_MethodFloat(0, &ok);
    if (!ok)
        return;
    // Only the low four bits are sent: a huge fraction wraps as the int would, without overflowing it.
    const double scaled = floor(fabs((double)fraction * 15.0));
    const int bits = (int)fmod(scaled, 16.0);
    // The sign is put back before masking, so a negative fraction wraps in two's complement: -0.25
    // gives 3, then -3, and is stored as 13.
    ent->s.time2 = (fraction < 0.0f ? -bits : bits) & 0xf;
}

void VehicleCmd_VehForceMaterialSpeed(scr_entref_t entref)
{
    Vehicle *veh = MethodRecord(entref);
    if (!veh)
        return;
    if (!Scr_GetInt(kInst, 0))
    {
        veh->flags &= ~VEH_FLAG_MATERIAL_SPEED;
        return;
    }
    bool ok = false;
    // The speed is needed only when switching on. It is read before the flag is set, so a bad one
    // leaves the earlier setting as it was.
    const float speed = VEH_MethodFloat(1, &ok);
    if (!ok)
        return;
    veh->flags |= VEH_FLAG_MATERIAL_SPEED;
    veh->forcedMaterialSpeed = speed;
}

void VehicleCmd_SetVehMaxSpeed(scr_entref_t entref)
{
    // The first argument is not read: the speed is the second.
    Vehicle *veh = MethodRecord(entref);
    bool ok = false;
    // The script speaks in miles per hour, while the record keeps the speed scaled to game units.
    const float speed = veh ? VEH_MethodScaledFloat(1, VEH_MPH_TO_UNITS, &ok) : 0.0f;
    if (ok)
        veh->maxSpeedOverride = speed;
}

void VehicleCmd_GetVehOccupants(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // Made before the seats are looked at, so a vehicle with nobody aboard returns an empty array
    // rather than nothing.
    Scr_MakeArray(kInst);
    for (int seat = 0; seat < VEH_SEAT_COUNT; ++seat)
    {
        if (GameEntity *occupant = VEH_GetSeat(ent, seat))
        {
            // The entity is pushed first and then moved into the array. Empty seats are skipped,
            // so riders in seats 0 and 3 come back as elements 0 and 1: an element's index is not
            // its seat.
            Scr_AddEntity(occupant);
            Scr_AddArrayElement(kInst);
        }
    }
}

void VehicleCmd_GetSeatOccupant(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    if (!ent)
        return;
    // An empty seat pushes no value at all.
    if (GameEntity *occupant = VEH_GetSeat(ent, Scr_GetInt(kInst, 0)))
        Scr_AddEntity(occupant);
}

void VehicleCmd_GetOccupantSeat(scr_entref_t entref)
{
    GameEntity *ent = VEH_MethodVehicle(entref);
    GameEntity *rider = ent ? Scr_GetEntity(0) : nullptr;
    if (!rider)
        return;
    const int seat = VEH_GetOccupantSeat(ent, rider);
    // Seat 0 is a real seat, so only a negative number means the entity is not aboard, and then
    // nothing is returned.
    if (seat >= 0)
        Scr_AddInt(kInst, seat);
}

void VehicleCmd_SeatHasWeapon(scr_entref_t entref)
{
    // The weapon number is reduced to 1 or 0, so scripts learn whether there is a weapon but not
    // which one.
    if (GameEntity *ent = VEH_MethodVehicle(entref))
        Scr_AddInt(kInst, VEH_GetSeatWeapon(ent, Scr_GetInt(kInst, 0)) != 0);
}

void VehicleCmd_GetSeatFiringOrigin(scr_entref_t entref)
{
    Vec3 origin, angles;
    if (SeatFiring(entref, &origin, &angles, "Can't get firing origin for a seat that has no weapon."))
        Scr_AddVector(kInst, origin.x, origin.y, origin.z);
}

void VehicleCmd_GetSeatFiringAngles(scr_entref_t entref)
{
    Vec3 origin, angles;
    if (SeatFiring(entref, &origin, &angles, "Can't get firing angles for a seat that has no weapon."))
        Scr_AddVector(kInst, angles.x, angles.y, angles.z);
}
