// Stand-ins: each builtin below raises a script error naming itself until its real handler exists.
#include "game/scr/g_scr_handlers.h"

#include "core/core.h"
#include "script/script.h"

namespace
{
// Answers each vehicle method in the list with a script error that carries the builtin's script
// name. A macro turns every line of the list into one externally visible handler, and a handler
// does nothing but pass its name to the single helper in the unnamed namespace. No parameter is
// read, no entity is looked up and no result is pushed, so a call leaves the vehicle as it was.
void GScr_NotAvailable(const char *builtin)
{
    // For getspeed the text reads "getspeed is not available yet", so builtin has to be the name
    // that scripts write and not the name of the C++ handler.
    Scr_Error(SCRIPTINSTANCE_SERVER, va("%s is not available yet", builtin), false);
}
}   // namespace

#define GSCR_STANDIN_FUNCTION(handler, builtin)                                                                        \
    void handler()                                                                                                     \
    {                                                                                                                  \
        GScr_NotAvailable(builtin);                                                                                    \
    }
// The entity reference is part of the signature but stays unnamed, as the body has no use for it.
// The expansion is a whole function definition, which is why the lines using it end without a
// semicolon.
#define GSCR_STANDIN_METHOD(handler, builtin)                                                                          \
    void handler(scr_entref_t)                                                                                         \
    {                                                                                                                  \
        GScr_NotAvailable(builtin);                                                                                    \
    }

// These handlers have external linkage. Once a function of the same name and signature is defined
// elsewhere, its line here has to go, or the program holds two definitions and does not link.
GSCR_STANDIN_METHOD(VehicleCmd_AddVehicleToCompass, "addvehicletocompass")
GSCR_STANDIN_METHOD(VehicleCmd_AttachPath, "attachpath")
GSCR_STANDIN_METHOD(VehicleCmd_FreeVehicle, "freevehicle")
GSCR_STANDIN_METHOD(VehicleCmd_GetAttachPos, "getattachpos")
GSCR_STANDIN_METHOD(VehicleCmd_GetGoalSpeedMph, "getgoalspeedmph")
GSCR_STANDIN_METHOD(VehicleCmd_GetSpeed, "getspeed")
GSCR_STANDIN_METHOD(VehicleCmd_GetSpeedMph, "getspeedmph")
GSCR_STANDIN_METHOD(VehicleCmd_GetVehicleOwner, "getvehicleowner")
GSCR_STANDIN_METHOD(VehicleCmd_GetWheelSurface, "getwheelsurface")
GSCR_STANDIN_METHOD(VehicleCmd_IsVehicleUsable, "isvehicleusable")
GSCR_STANDIN_METHOD(VehicleCmd_JoltBody, "joltbody")
GSCR_STANDIN_METHOD(VehicleCmd_MakeVehicleUnusable, "makevehicleunusable")
GSCR_STANDIN_METHOD(VehicleCmd_MakeVehicleUsable, "makevehicleusable")
GSCR_STANDIN_METHOD(VehicleCmd_RemoveVehicleFromCompass, "removevehiclefromcompass")
GSCR_STANDIN_METHOD(VehicleCmd_ResumeSpeed, "resumespeed")
GSCR_STANDIN_METHOD(VehicleCmd_SetAcceleration, "setacceleration")
GSCR_STANDIN_METHOD(VehicleCmd_SetAirResistance, "setairresistance")
GSCR_STANDIN_METHOD(VehicleCmd_SetDeceleration, "setdeceleration")
GSCR_STANDIN_METHOD(VehicleCmd_SetHoverParams, "sethoverparams")
GSCR_STANDIN_METHOD(VehicleCmd_SetMaxPitchRoll, "setmaxpitchroll")
GSCR_STANDIN_METHOD(VehicleCmd_SetSpeed, "setspeed")
GSCR_STANDIN_METHOD(VehicleCmd_SetSpeedImmediate, "setspeedimmediate")
GSCR_STANDIN_METHOD(VehicleCmd_SetSwitchNode, "setswitchnode")
GSCR_STANDIN_METHOD(VehicleCmd_SetTurningAbility, "setturningability")
GSCR_STANDIN_METHOD(VehicleCmd_SetVehicleLookAtText, "setvehiclelookattext")
GSCR_STANDIN_METHOD(VehicleCmd_SetWaitNode, "setwaitnode")
GSCR_STANDIN_METHOD(VehicleCmd_SetWaitSpeed, "setwaitspeed")
GSCR_STANDIN_METHOD(VehicleCmd_SetYawSpeed, "setyawspeed")
GSCR_STANDIN_METHOD(VehicleCmd_StartPath, "startpath")
GSCR_STANDIN_METHOD(VehicleCmd_UseVehicle, "usevehicle")
