// The wheels' steering angle that clients draw, for vehicles moved by the
// motion models (a physics vehicle reports its own): ten times this think's
// change of heading, the other way round when backing, at most 45 degrees.
#include "vehicles/veh_ground_local.h"

#include "core/core.h"
#include "game/game.h"

void VEH_UpdateSteering(GameEntity *ent)
{
    const Vehicle *veh = ent->vehicle;
    float &steerYaw = ent->s.lerp.u.vehicle.steerYaw;
    if (!veh_infoTable.infos[veh->infoIndex].steerWheels)
    {
        steerYaw = 0.0f;
        return;
    }
    const float turn = AngleNormalize180(veh->angles.y - veh->prevAngles.y);
    Vec3 forward;
    AngleVectors(veh->angles, &forward, nullptr, nullptr);
    const float factor = Vec3Dot(veh->velocity, forward) < 0.0f ? -VEH_STEER_FACTOR : VEH_STEER_FACTOR;
    const float yaw = factor * turn;
    steerYaw = yaw < -VEH_STEER_LIMIT ? -VEH_STEER_LIMIT : (yaw > VEH_STEER_LIMIT ? VEH_STEER_LIMIT : yaw);
}
