// What the destructible-object code asks of a vehicle that is built from
// pieces: the break-notify texts of its pieces, the damage states of pieces
// at its wheels' bones and the point of it a blast reaches.
#include "vehicles/vehicles.h"

#include "vehicles/veh_nitrous.h"

void VEH_DestructibleBroken(GameEntity *vehicle, const char *breakNotify)
{
    if (!vehicle || !vehicle->vehicle || !breakNotify)
        return;
    // A tread's break stops a physics vehicle's powered driving on that side.
    if (vehicle->vehicle->physVehicle)
        NitrousVeh_TreadDestroyed((NitrousVehicle *)vehicle->vehicle->physVehicle, breakNotify);
}

void VEH_DestructibleBoneDamage(GameEntity *vehicle, uint16_t bone, int state)
{
    if (!vehicle || !vehicle->vehicle || !bone)
        return;
    if (vehicle->vehicle->physVehicle)
        NitrousVeh_SetWheelDamage((NitrousVehicle *)vehicle->vehicle->physVehicle, state, bone);
}

bool VEH_NearestPoint(const GameEntity *vehicle, const Vec3 &centre, Vec3 *out)
{
    if (!vehicle || !vehicle->vehicle)
        return false;
    Vec3 mins, maxs;
    if (!VEH_GetModelBox(vehicle, &mins, &maxs))
    {
        mins = vehicle->vehicle->mins;
        maxs = vehicle->vehicle->maxs;
    }
    // The centre in the vehicle's frame, held inside its box, and back.
    Axis3 axis;
    AnglesToAxis(vehicle->currentAngles, axis);
    const Vec3 delta = Vec3Sub(centre, vehicle->currentOrigin);
    Vec3 at = vehicle->currentOrigin;
    for (int k = 0; k < 3; ++k)
    {
        float local = Vec3Dot(delta, axis[k]);
        local = local < mins[k] ? mins[k] : local > maxs[k] ? maxs[k] : local;
        at = Vec3Mad(at, local, axis[k]);
    }
    *out = at;
    return true;
}
