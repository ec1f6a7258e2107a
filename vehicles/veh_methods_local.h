// What the vehicle script method files share: the vehicle a method runs on
// and the argument readers that keep the record's values finite.
#pragma once

#include "game/game.h"
#include "vehicles/vehicles.h"

// Script speeds are miles per hour; the record keeps units per second.
constexpr float kVehMphToUnits = 17.6f;
constexpr float kVehUnitsToMph = 0.05681818f;

// The vehicle entity a method is called on: a caller that is no entity is
// the script error "not an entity"; otherwise VEH_GetVehicleEntity's
// errors. Null after an error.
GameEntity *VEH_MethodVehicle(scr_entref_t entref);

// A float argument (an int is taken too) that must be finite: a NaN or an
// infinity is the argument error "value must be a finite number". ok false
// after an error.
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
