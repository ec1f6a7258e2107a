// Stand-in: turret shots are recorded until the turret code fires them.
#include "game/g_turret_standins.h"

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

void Turret_ClearShotCalls()
{
    g_turretShotCallCount = 0;
}
