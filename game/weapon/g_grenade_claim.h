// What the actors' grenade reactions reach of a live grenade: its missile
// part (who claims it for a throw-back, where and when its flight is
// predicted to end, whether a pick-up has begun), the prediction itself, and
// the set-up that lets a grenade an actor drops fly on by itself.
#pragma once

#include "core/core.h"

struct GameEntity;

enum
{
    GRENADE_SVF_HELD = 0x1,   // server flag bit while an actor holds the grenade in its hand
};

// Pointers into the grenade's missile part.
struct GrenadeClaim
{
    GameEntity **claimant;   // the actor that claims (and may hold) it; null none
    Vec3 *landing;           // predicted resting point; all zero = not predicted
    int *stopTime;           // level time at which the predicted flight ends
    int *pickupStarted;      // an actor began the throw-back animation
};
GrenadeClaim G_GrenadeClaim(GameEntity *grenade);

// Where the missile's flight of the next duration ms ends, on a copy of it
// (see game/weapon/g_missile.h).
int G_PredictMissile(GameEntity *ent, int durationMs, Vec3 *landing, int *stopTime);
// The grenade entity's kind, bounds, owner and handler as a thrown grenade
// of its weapon, from the owner.
void G_InitGrenadeEntity(GameEntity *grenade, GameEntity *owner);
// Its flight from start with the velocity (tumbling when rotate is set).
void G_InitGrenadeMovement(GameEntity *grenade, const Vec3 &start, const Vec3 &velocity, bool rotate);
