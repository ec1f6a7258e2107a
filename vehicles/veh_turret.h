// Vehicle turrets and gunners: the main turret and the gunner guns turned
// towards their aims each think, the turret's state told to scripts, the
// gunners' fire with cooldown and overheating, the driver's aim and reload,
// and the bone controller that poses the guns. Included by vehicles/vehicles.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct GameEntity;

enum
{
    // Aim states of the turret and of each gunner.
    VEH_AIM_IDLE = 0,
    VEH_AIM_STOPPED = 1,   // stopped this think
    VEH_AIM_ROTATING = 2,

    // Gunner flags.
    VEH_GUNNER_SECOND_FLASH = 0x2,   // the seat has "tag_flash_gunner<n>a"
    VEH_GUNNER_ALTERNATE = 0x4,      // one flash per shot, in turn
    VEH_GUNNER_NO_FIRE = 0x8,

    VEH_TURRET_BARREL_BLOCKED = 0x1,   // turret flag: the barrel's line to the flash is blocked

    VEH_DRIVER_AIM_CONTENTS = 0x280e091,
    VEH_TURRET_SIGHT_CONTENTS = 0x801,
    VEH_DRIVER_AIM_RANGE = 10240,
    VEH_DRIVER_AIM_NEAR = 300,   // the ray starts this far out, less the weapon's view offset
};

// The think's four gun steps, in this order: the driver's turret (reload
// events, "turret_fire", the aim ray), the main turret's aim with its
// notifies, the gunners' aim, the gunners' fire.
void VEH_UpdateDriverTurret(GameEntity *ent);
void VEH_AimTurret(GameEntity *ent);
void VEH_AimGunners(GameEntity *ent);
void VEH_GunnersFire(GameEntity *ent);
// One gunner's turn and one gunner's firing think (gunner 0 to 3).
void VEH_AimGunner(GameEntity *ent, int gunner);
void VEH_GunnerFireThink(GameEntity *ent, int gunner);
// One shot of the gunner's weapon from its flash (the alternate flash in
// turn); shooter null: the seat's occupant, else the vehicle. Also the
// script method "firegunnerweapon".
void VEH_FireGunner(GameEntity *shooter, GameEntity *ent, int gunner);

// The bone controllers of the vehicle handler rows: body pitch and roll,
// turret yaw, barrel pitch and each gunner's yaw and pitch.
void VEH_BoneControllers(GameEntity *ent, const uint32_t *partBits);

// The vehicle's weapon (its turret's), 0 for none or for an entity that is no vehicle.
int VEH_GetWeapon(const GameEntity *vehicle);
// Where the gun of a gunner seat (1 to 4) is and points: its flash tag, else
// its barrel; false when the vehicle has neither.
bool VEH_GetGunnerBone(GameEntity *vehicle, int seat, Vec3 *origin, Vec3 *forward);
