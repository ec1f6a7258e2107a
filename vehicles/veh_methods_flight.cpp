// Vehicle methods of turning and flight: yaw rates, the tilt limits of
// aircraft, turning and air resistance, hover parameters, and jolting the body.
#include "vehicles/vehicles.h"

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "vehicles/veh_methods_local.h"

namespace
{
// The shared argument readers use this same instance, so the counts taken here and the values they
// return belong to one call.
const int kInst = SCRIPTINSTANCE_SERVER;
}   // namespace

void VehicleCmd_SetYawSpeed(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    veh->yawSpeed = VEH_MethodFloat(0);
    veh->yawAccel = VEH_MethodFloat(1);
    // Without a third argument the turn slows at the rate it builds: (90, 45) stores a yawDecel of
    // 45.
    veh->yawDecel = count > 2 ? VEH_MethodFloat(2) : veh->yawAccel;
    // With three arguments or fewer, the overshoot from an earlier call stays in force.
    if (count > 3)
    {
        // Checked before it is kept: the yaw control takes the overshoot as
        // a fraction of its stopping angle.
        const float overshoot = VEH_MethodFloat(3);
        if (overshoot < 0.0f || overshoot > 1.0f)
        {
            // Scr_Error can come back here inside a notify, so the return below is what keeps a
            // refused overshoot out of the record.
            Scr_Error(kInst, "Overshoot must be in 0 to 1 range", false);
            return;
        }
        veh->yawOvershoot = overshoot;
    }
    if (veh->yawSpeed < 0.0f)
    {
        Scr_Error(kInst, "Cannot set negative yaw speed on vehicle", false);
        return;
    }
    if (veh->yawAccel < 0.0f)
        Scr_Error(kInst, "Cannot set negative yaw acceleration on vehicle", false);
}

void VehicleCmd_SetMaxPitchRoll(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    // The type is tested before the limits are read, so a refused vehicle keeps the ones it had.
    const int type = VEH_MethodType(veh);
    if (type != VEH_HELICOPTER && type != VEH_PLANE)
    {
        Scr_Error(kInst, "Max Pitch Roll only valid for helicopters and planes.", false);
        return;
    }
    veh->maxPitch = VEH_MethodFloat(0);
    veh->maxRoll = VEH_MethodFloat(1);
    if (veh->maxPitch < 0.0f)
    {
        Scr_Error(kInst, "Cannot set negative max pitch", false);
        return;
    }
    if (veh->maxRoll < 0.0f)
        Scr_Error(kInst, "Cannot set negative max roll", false);
}

void VehicleCmd_SetTurningAbility(scr_entref_t entref)
{
    if (Vehicle *veh = VEH_MethodRecord(entref))
        veh->turningAbility = VEH_MethodFloat(0);
}

// The argument is in miles per hour and is stored in units per second: 10 becomes about 176.
void VehicleCmd_SetAirResistance(scr_entref_t entref)
{
    if (Vehicle *veh = VEH_MethodRecord(entref))
        veh->airResistance = VEH_MethodMph(0);
}

void VehicleCmd_SetHoverParams(scr_entref_t entref)
{
    Vehicle *veh = VEH_MethodRecord(entref);
    if (!veh)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    veh->hoverRadius = VEH_MethodFloat(0);
    // An omitted speed or acceleration keeps its former value; only the radius is written on every
    // call.
    if (count > 1)
        veh->hoverSpeed = VEH_MethodFloat(1);
    if (count > 2)
        veh->hoverAccel = VEH_MethodFloat(2);
}

void VehicleCmd_JoltBody(scr_entref_t entref)
{
    GameEntity *ent;
    Vehicle *veh = VEH_MethodRecord(entref, &ent);
    if (!veh)
        return;
    const Vec3 point = VEH_MethodVector(0);
    const float intensity = VEH_MethodFloat(1);
    // With two arguments both stay 0, and VEH_JoltBody then records a speed limit and an
    // acceleration limit of 0.
    float fraction = 0.0f;
    float decel = 0.0f;
    if (Scr_GetNumParam(kInst) >= 3)
    {
        fraction = VEH_MethodFloat(2);
        // The fraction scales the speed at the moment of the hit: 0.25 at 400 units per second
        // gives a limit of 100.
        if (fraction < 0.0f || fraction > 1.0f)
        {
            Scr_Error(kInst, "Speed fraction must be between [0,1]", false);
            return;
        }
        decel = VEH_MethodMph(3);
        if (decel < 0.0f)
        {
            Scr_Error(kInst, "Deceleration can't be negative", false);
            return;
        }
    }
    // VEH_MethodDirection leaves dir untouched when the point is exactly the vehicle's origin, so
    // it must start as zero.
    Vec3 dir = {0.0f, 0.0f, 0.0f};
    // The direction runs from the hit point to the vehicle: a hit straight ahead of a level
    // vehicle points backwards, giving a pitch of -maxBodyPitch times intensity and no roll.
    VEH_MethodDirection(point, ent->currentOrigin, &dir);
    // Intensity needs no range check here because VEH_JoltBody clamps it to 0..1.
    VEH_JoltBody(ent, dir, intensity, fraction, decel);
}
