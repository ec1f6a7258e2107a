// Stand-ins: each builtin below raises a script error naming itself until its real handler exists.
#include "game/scr/g_scr_handlers.h"

#include "core/core.h"
#include "script/script.h"

namespace
{
void GScr_NotAvailable(const char *builtin)
{
    Scr_Error(SCRIPTINSTANCE_SERVER, va("%s is not available yet", builtin), false);
}
}   // namespace

#define GSCR_STANDIN_FUNCTION(handler, builtin)                                                                        \
    void handler()                                                                                                     \
    {                                                                                                                  \
        GScr_NotAvailable(builtin);                                                                                    \
    }
#define GSCR_STANDIN_METHOD(handler, builtin)                                                                          \
    void handler(scr_entref_t)                                                                                         \
    {                                                                                                                  \
        GScr_NotAvailable(builtin);                                                                                    \
    }

GSCR_STANDIN_METHOD(VehicleCmd_ClearGoalYaw, "cleargoalyaw")
GSCR_STANDIN_METHOD(VehicleCmd_ClearGunnerTarget, "cleargunnertarget")
GSCR_STANDIN_METHOD(VehicleCmd_ClearLookAtEnt, "clearlookatent")
GSCR_STANDIN_METHOD(VehicleCmd_ClearTargetYaw, "cleartargetyaw")
GSCR_STANDIN_METHOD(VehicleCmd_ClearTurretTarget, "clearturrettarget")
GSCR_STANDIN_METHOD(VehicleCmd_DisableGunnerFiring, "disablegunnerfiring")
GSCR_STANDIN_METHOD(VehicleCmd_FireGunnerWeapon, "firegunnerweapon")
GSCR_STANDIN_METHOD(VehicleCmd_FireWeapon, "fireweapon")
GSCR_STANDIN_METHOD(VehicleCmd_GetOccupantSeat, "getoccupantseat")
GSCR_STANDIN_METHOD(VehicleCmd_GetSeatFiringAngles, "getseatfiringangles")
GSCR_STANDIN_METHOD(VehicleCmd_GetSeatFiringOrigin, "getseatfiringorigin")
GSCR_STANDIN_METHOD(VehicleCmd_GetSeatOccupant, "getseatoccupant")
GSCR_STANDIN_METHOD(VehicleCmd_GetVehOccupants, "getvehoccupants")
GSCR_STANDIN_METHOD(VehicleCmd_IsGunnerFiring, "isgunnerfiring")
GSCR_STANDIN_METHOD(VehicleCmd_IsTurretReady, "isturretready")
GSCR_STANDIN_METHOD(VehicleCmd_ReturnPlayerControl, "returnplayercontrol")
GSCR_STANDIN_METHOD(VehicleCmd_SeatHasWeapon, "seathasweapon")
GSCR_STANDIN_METHOD(VehicleCmd_SetGoalYaw, "setgoalyaw")
GSCR_STANDIN_METHOD(VehicleCmd_SetGunnerTargetEnt, "setgunnertargetent")
GSCR_STANDIN_METHOD(VehicleCmd_SetGunnerTargetVec, "setgunnertargetvec")
GSCR_STANDIN_METHOD(VehicleCmd_SetHealthPercent, "sethealthpercent")
GSCR_STANDIN_METHOD(VehicleCmd_SetLookAtEnt, "setlookatent")
GSCR_STANDIN_METHOD(VehicleCmd_SetNearGoalNotifyDist, "setneargoalnotifydist")
GSCR_STANDIN_METHOD(VehicleCmd_SetPlaneBarrelRoll, "setplanebarrelroll")
GSCR_STANDIN_METHOD(VehicleCmd_SetPlaneGoalPos, "setplanegoalpos")
GSCR_STANDIN_METHOD(VehicleCmd_SetTargetYaw, "settargetyaw")
GSCR_STANDIN_METHOD(VehicleCmd_SetTurretTargetEnt, "setturrettargetent")
GSCR_STANDIN_METHOD(VehicleCmd_SetTurretTargetVec, "setturrettargetvec")
GSCR_STANDIN_METHOD(VehicleCmd_SetVehGoalPos, "setvehgoalpos")
GSCR_STANDIN_METHOD(VehicleCmd_SetVehMaxSpeed, "setvehmaxspeed")
GSCR_STANDIN_METHOD(VehicleCmd_SetVehWeapon, "setvehweapon")
GSCR_STANDIN_METHOD(VehicleCmd_SetVehicleTeam, "setvehicleteam")
GSCR_STANDIN_METHOD(VehicleCmd_StopFireWeapon, "stopfireweapon")
GSCR_STANDIN_METHOD(VehicleCmd_VehForceMaterialSpeed, "vehforcematerialspeed")
