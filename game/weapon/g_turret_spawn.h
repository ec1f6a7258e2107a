// Turrets as the rest of the server sees them: each turret entity holds one
// of 96 records; spawning, freeing, player use, one shot, deploying a
// mountable weapon, and the aim and sight tests the actors share.
#pragma once

#include "core/core.h"

struct GameEntity;
struct Sentient;

enum
{
    TURRET_RECORD_COUNT = 96,
};

// Whether one of the 96 turret records is free.
bool G_CanSpawnTurret();
// G_SpawnTurret (entity, weapon info) is in g_spawn.h.
// Releases the entity's record (from the entity's freeing).
void G_FreeTurret(GameEntity *ent);
// The weapon of a turret entity; 0 for anything else.
int G_GetTurretWeapon(const GameEntity *turret);

// Whether the player may take the turret now.
bool G_IsTurretUsable(GameEntity *turret, GameEntity *player);
// The player's frame on the turret he uses.
void G_PlayerTurretThink(GameEntity *player, GameEntity *turret);
// The player using the turret leaves it.
void G_ClientStopUsingTurret(GameEntity *turret);
// The player's mountable weapon set up as a turret in front of him.
void G_DeployMountableWeapon(GameEntity *player);
// A frame of firing heats the turret a player fires, on top of what each
// shot adds; at 100 it is held there and overheated.
void G_HeatPlayerTurret(GameEntity *turret, float amount);

// One shot of the turret's weapon for the shooter (none: the turret itself);
// nothing while its fire is disabled.
void G_TurretShoot(GameEntity *turret, GameEntity *shooter);
// Measures the unmanned gun's pitch again ("restoredefaultdroppitch").
void G_RestoreDefaultDropPitch(GameEntity *turret);

// The gun angles (pitch, yaw relative to the turret) and the flash position
// to aim at a point; false when it lies outside the arcs.
bool Turret_GetFlashForPoint(const Vec3 &point, GameEntity *turret, float *angles, Vec3 *flash);
// The same for a sentient, with the point aimed at.
bool Turret_GetFlashForSentient(GameEntity *turret, Sentient *sentient, Vec3 *flash, Vec3 *aimPoint, float *angles);
// True when the sight line is blocked or smoke along it hides more than 80%.
bool Turret_SightBlocked(const Vec3 &from, const Vec3 &to, int ignore1, int ignore2);
// Whether the point lies within the cone of the turret's whole yaw arc
// around the turret entity's forward direction.
bool Turret_InForwardCone(const GameEntity *turret, const Vec3 &point);
// The horizontal distance of two points.
float G_Distance2D(const Vec3 &a, const Vec3 &b);
