// Turret records of entities spawned at run time.
#pragma once

struct GameEntity;

enum
{
    TURRET_RECORD_COUNT = 96,
    TURRET_WEAPON_NAME_SIZE = 64,
};

// Takes a free turret record for the entity (ent->turret) and sets it up
// with the turret weapon of that weapon info; a drop error when all 96
// records are used.
void G_SpawnTurret(GameEntity *ent, const char *weaponInfo);
// Whether one of the 96 turret records is free.
bool G_CanSpawnTurret();

// What the stand-in was asked: the turrets it set up and the last one's
// entity number and weapon info.
struct TurretSpawnCalls
{
    int count;
    int lastEntity;
    char lastWeaponInfo[TURRET_WEAPON_NAME_SIZE];
};
extern TurretSpawnCalls g_turretSpawnCalls;
