// The bone controllers of vehicles: before the skeleton is posed, the body
// takes its pitch and roll, the turret its yaw, the barrel its pitch, and
// each gunner's turret and barrel the gunner's yaw and pitch.
#include "vehicles/veh_turret_local.h"

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"

void VEH_BoneControllers(GameEntity *ent, const uint32_t *partBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    const Vehicle *veh = ent->vehicle;
    if (!obj || !veh)
        return;
    const LerpEntityStateVehicle &state = ent->s.lerp.u.vehicle;
    const VehicleBones &bones = veh->bones;
    // A physics vehicle's body moves with its rigid body, not a controller.
    const Vec3 body = veh->physVehicle ? Vec3{0, 0, 0} : Vec3{state.bodyPitch, 0.0f, state.bodyRoll};
    DObjSetControlBoneAngles(bones.body, obj, partBits, body);
    DObjSetControlBoneAngles(bones.turret, obj, partBits, Vec3{0.0f, state.gunYaw, 0.0f});
    DObjSetControlBoneAngles(bones.barrel, obj, partBits, Vec3{state.gunPitch, 0.0f, 0.0f});
    for (int g = 0; g < VEH_GUNNER_COUNT; ++g)
    {
        const LerpEntityStateVehicleGunnerAngles &gunner = state.gunnerAngles[g];
        DObjSetControlBoneAngles(bones.gunnerTurret[g], obj, partBits, Vec3{0.0f, gunner.yaw, 0.0f});
        DObjSetControlBoneAngles(bones.gunnerBarrel[g], obj, partBits, Vec3{gunner.pitch, 0.0f, 0.0f});
    }
}
