// What the vehicle method files share.
#pragma once

#include "core/core.h"
#include "game/game.h"
#include "vehicles/vehicles.h"

// Script speeds are miles per hour; the record keeps units per second
// (VEH_MPH_TO_UNITS the other way).
constexpr float kVehUnitsToMph = 0.05681818f;

// The vehicle a vehicle method is called on: an object that is not an entity
// (a number above 0xffff) is the script error "not an entity"; an entity
// without a script vehicle is VEH_GetVehicleEntity's error. Null after an
// error (the error normally leaves the method; inside a notify it returns).
GameEntity *VEH_MethodVehicle(scr_entref_t entref);

// Arguments that end up in the vehicle record: a value that is not a finite
// number (or becomes one in units per second) is the argument error
// "parameter <n> is not a finite number", and reads as 0 where the error
// returns. VEH_MethodMph converts miles per hour (or mph per second) to
// units per second.
float VEH_MethodFloat(unsigned index);
float VEH_MethodMph(unsigned index);
Vec3 VEH_MethodVector(unsigned index);

struct Vehicle;
// VEH_MethodVehicle's record (and its entity into ent, when asked); null
// after an error.
Vehicle *VEH_MethodRecord(scr_entref_t entref, GameEntity **ent = nullptr);
// The record's vehicle type (VehicleType).
int VEH_MethodType(const Vehicle *veh);
// The unit vector from one point to another, worked in doubles so that far
// points cannot overflow; false (dir untouched) when the points coincide.
bool VEH_MethodDirection(const Vec3 &from, const Vec3 &to, Vec3 *dir);

// The handlers of the vehicle method table (game/scr/g_scr_tables.cpp),
// rows "attachpath" to "setvehiclelookattext".
void VehicleCmd_AttachPath(scr_entref_t entref);
void VehicleCmd_GetAttachPos(scr_entref_t entref);
void VehicleCmd_StartPath(scr_entref_t entref);
void VehicleCmd_SetSwitchNode(scr_entref_t entref);
void VehicleCmd_SetWaitNode(scr_entref_t entref);
void VehicleCmd_SetWaitSpeed(scr_entref_t entref);
void VehicleCmd_SetSpeed(scr_entref_t entref);
void VehicleCmd_SetSpeedImmediate(scr_entref_t entref);
void VehicleCmd_GetSpeed(scr_entref_t entref);
void VehicleCmd_GetSpeedMph(scr_entref_t entref);
void VehicleCmd_GetGoalSpeedMph(scr_entref_t entref);
void VehicleCmd_SetAcceleration(scr_entref_t entref);
void VehicleCmd_SetDeceleration(scr_entref_t entref);
void VehicleCmd_ResumeSpeed(scr_entref_t entref);
void VehicleCmd_SetYawSpeed(scr_entref_t entref);
void VehicleCmd_SetMaxPitchRoll(scr_entref_t entref);
void VehicleCmd_SetTurningAbility(scr_entref_t entref);
void VehicleCmd_SetAirResistance(scr_entref_t entref);
void VehicleCmd_SetHoverParams(scr_entref_t entref);
void VehicleCmd_JoltBody(scr_entref_t entref);
void VehicleCmd_FreeVehicle(scr_entref_t entref);
void VehicleCmd_GetWheelSurface(scr_entref_t entref);
void VehicleCmd_GetVehicleOwner(scr_entref_t entref);
void VehicleCmd_IsVehicleUsable(scr_entref_t entref);
void VehicleCmd_MakeVehicleUsable(scr_entref_t entref);
void VehicleCmd_MakeVehicleUnusable(scr_entref_t entref);
void VehicleCmd_UseVehicle(scr_entref_t entref);
void VehicleCmd_AddVehicleToCompass(scr_entref_t entref);
void VehicleCmd_RemoveVehicleFromCompass(scr_entref_t entref);
void VehicleCmd_SetVehicleLookAtText(scr_entref_t entref);

// The same readers telling whether the argument was refused (ok false after
// an error).
float VEH_MethodFloat(unsigned index, bool *ok);
// A float argument scaled (miles per hour to units per second), refused
// like VEH_MethodFloat when the scaled value is not finite.
float VEH_MethodScaledFloat(unsigned index, float scale, bool *ok);
// A vector argument whose three parts are finite; false after an error.
bool VEH_MethodVector(unsigned index, Vec3 *out);
// An entity argument, or null for an undefined one (the "none" of the
// target methods); false after an error.
bool VEH_MethodEntityOrNone(unsigned index, GameEntity **out);
// A gunner index argument 0..3, else the script error "Invalid gunner index
// set in <method>"; -1 after an error.
int VEH_MethodGunnerIndex(unsigned index, const char *method);

// A bomb dropped from the vehicle's flash (fireweapon's bomb weapons).
struct WeaponFireParms;
GameEntity *VEH_FireBomb(const WeaponFireParms *wp, float spread, GameEntity *shooter, int weapon,
                         const Vec3 &addVelocity, GameEntity *target, const Vec3 &targetOffset);

// The handlers of the vehicle method table's rows from "setvehicleteam" on.
void VehicleCmd_SetVehicleTeam(scr_entref_t entref);
void VehicleCmd_SetNearGoalNotifyDist(scr_entref_t entref);
void VehicleCmd_SetVehGoalPos(scr_entref_t entref);
void VehicleCmd_SetPlaneGoalPos(scr_entref_t entref);
void VehicleCmd_SetPlaneBarrelRoll(scr_entref_t entref);
void VehicleCmd_SetGoalYaw(scr_entref_t entref);
void VehicleCmd_ClearGoalYaw(scr_entref_t entref);
void VehicleCmd_SetTargetYaw(scr_entref_t entref);
void VehicleCmd_ClearTargetYaw(scr_entref_t entref);
void VehicleCmd_SetLookAtEnt(scr_entref_t entref);
void VehicleCmd_ClearLookAtEnt(scr_entref_t entref);
void VehicleCmd_ReturnPlayerControl(scr_entref_t entref);
void VehicleCmd_SetHealthPercent(scr_entref_t entref);
void VehicleCmd_VehForceMaterialSpeed(scr_entref_t entref);
void VehicleCmd_SetVehMaxSpeed(scr_entref_t entref);
void VehicleCmd_GetVehOccupants(scr_entref_t entref);
void VehicleCmd_GetSeatOccupant(scr_entref_t entref);
void VehicleCmd_GetOccupantSeat(scr_entref_t entref);
void VehicleCmd_SeatHasWeapon(scr_entref_t entref);
void VehicleCmd_GetSeatFiringOrigin(scr_entref_t entref);
void VehicleCmd_GetSeatFiringAngles(scr_entref_t entref);
void VehicleCmd_SetTurretTargetVec(scr_entref_t entref);
void VehicleCmd_SetTurretTargetEnt(scr_entref_t entref);
void VehicleCmd_ClearTurretTarget(scr_entref_t entref);
void VehicleCmd_SetGunnerTargetVec(scr_entref_t entref);
void VehicleCmd_SetGunnerTargetEnt(scr_entref_t entref);
void VehicleCmd_ClearGunnerTarget(scr_entref_t entref);
void VehicleCmd_SetVehWeapon(scr_entref_t entref);
void VehicleCmd_FireWeapon(scr_entref_t entref);
void VehicleCmd_FireGunnerWeapon(scr_entref_t entref);
void VehicleCmd_StopFireWeapon(scr_entref_t entref);
void VehicleCmd_IsTurretReady(scr_entref_t entref);
void VehicleCmd_IsGunnerFiring(scr_entref_t entref);
void VehicleCmd_DisableGunnerFiring(scr_entref_t entref);
