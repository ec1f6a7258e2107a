// Script movers and the physics-simulated entities they hand over to: what
// the mover step, the mover methods and the physics step ask of each other.
#pragma once

#include "core/core.h"

struct GameEntity;

// The launch of `physicslaunch`: both trajectories become physics-driven at
// the entity's current evaluated placement with the impulse's contact point
// and force; a launch while simulated only counts in pos.trDuration.
void ScriptMover_SetupPhysicsLaunch(GameEntity *ent, const Vec3 &contactPoint, const Vec3 &force);
// The mover step of an entity whose trajectories are physics-driven (type 8).
void G_RunPhysicsObject(GameEntity *ent);

// The entity that blocks the entity's box swept from start to end, or null.
GameEntity *G_TestEntityPosition(GameEntity *ent, const Vec3 &start, const Vec3 &end);
