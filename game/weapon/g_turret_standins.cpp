// Stand-in: turret shots are recorded until the turret code fires them.
#include "game/weapon/g_turret_standins.h"

#include "game/game.h"

TurretShotCall g_turretShotCalls[8];
int g_turretShotCallCount;

void Turret_ShootOnce(GameEntity *owner, GameEntity *turretEnt)
{
    if (turretEnt->turret && (turretEnt->turret->flags & TURRET_FIRING_DISABLED))
        return;
    if (g_turretShotCallCount < (int)(sizeof(g_turretShotCalls) / sizeof(g_turretShotCalls[0])))
        g_turretShotCalls[g_turretShotCallCount++] = {owner->s.number, turretEnt->s.number};
}

// Stand-in: without the gun's bones the drop pitch stays as it is, as the turret code leaves a gun that lacks them.
int g_turretDropPitchRestores[8];
int g_turretDropPitchRestoreCount;

void G_RestoreDefaultDropPitch(GameEntity *turretEnt)
{
    if (g_turretDropPitchRestoreCount < (int)(sizeof(g_turretDropPitchRestores) / sizeof(g_turretDropPitchRestores[0])))
        g_turretDropPitchRestores[g_turretDropPitchRestoreCount++] = turretEnt->s.number;
}

void Turret_ClearShotCalls()
{
    g_turretShotCallCount = 0;
    g_turretDropPitchRestoreCount = 0;
}
