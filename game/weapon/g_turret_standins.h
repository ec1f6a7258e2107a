// The turret record of a mounted gun and the one shot the turret code fires,
// as the script methods see them.
#pragma once

#include "game/g_records.h"

enum
{
    TURRET_MODE_MASK = 0x3,   // 0 manual, 1 manual_ai, 2 auto_nonai, 3 auto_ai
    TURRET_SCRIPT_FIRING = 0x4,
    TURRET_HAS_TARGET = 0x40,
    TURRET_USABLE = 0x1000,
    TURRET_IGNORE_GOALS = 0x2000,
    TURRET_FIRING_DISABLED = 0x4000,
};

struct TurretInfo
{
    uint32_t flags;
    int firingState;   // nonzero while the turret fires
    EntHandle scriptTarget;
    EntHandle target;
    float pitchMin;
    float pitchMax;
    float yawMin;
    float yawMax;
    float dropPitch;
    int convergencePitchTime;   // ms
    int convergenceYawTime;     // ms
    int suppressionTime;        // ms
    float aiSpread;
    float playerSpread;
    int team;   // 1 axis, 2 allies
};

// Fires one turret shot for the owner; nothing while the turret is disabled.
void Turret_ShootOnce(GameEntity *owner, GameEntity *turretEnt);

// Measures the drop pitch again from the gun, as the first think does; a
// gun whose model lacks the bones for it keeps the drop pitch it has.
void G_RestoreDefaultDropPitch(GameEntity *turretEnt);
// The turrets whose drop pitch was asked for again, up to 8 kept; tests read and clear it.
extern int g_turretDropPitchRestores[8];
extern int g_turretDropPitchRestoreCount;

// Stand-in record of the shots asked for, oldest first, up to 8 kept; tests read and clear it.
struct TurretShotCall
{
    int ownerNum;
    int turretNum;
};
extern TurretShotCall g_turretShotCalls[8];
extern int g_turretShotCallCount;
void Turret_ClearShotCalls();   // also the drop-pitch record
