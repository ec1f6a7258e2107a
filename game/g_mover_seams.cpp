// Stand-ins until physics-simulated entities exist: a launch leaves the entity where it is, a physics step does nothing.
#include "game/g_movers.h"

void ScriptMover_SetupPhysicsLaunch(GameEntity *, const Vec3 &, const Vec3 &) {}

void G_RunPhysicsObject(GameEntity *) {}
