// Stand-in: what the client think asks of turrets, anti-lag, AI and physics.
#pragma once

#include <stdint.h>

#include "ai/ai_events.h"
#include "core/core.h"

struct Actor;
struct GameEntity;

// One recorded call: the stand-in's name, the entity it was made for (-1
// none), one integer argument and the points and further integers the call
// has.
enum
{
    CLIENT_THINK_STANDIN_CALLS_KEPT = 64,
};
struct ClientThinkStandinCall
{
    const char *name;
    int entnum;
    int arg;
    float point[3];
    float vec[3];
    int extra[3];
};
struct ClientThinkStandins
{
    int callCount;
    ClientThinkStandinCall calls[CLIENT_THINK_STANDIN_CALLS_KEPT];
    // Answers the stand-ins give.
    uint8_t hasPhysicsObject[1024];   // the entity has a moving physics object
    Vec3 physicsVelocity[1024];       // its velocity (units/s)
};
extern ClientThinkStandins g_clientThinkStandins;
void G_ResetClientThinkStandins();
// The first recorded call of that name from index start on, or null.
const ClientThinkStandinCall *G_FindClientThinkStandinCall(const char *name, int start = 0);
int G_CountClientThinkStandinCalls(const char *name);
// AI events raised are recorded too, from the reset on: "Actor_BroadcastPointEvent" with the point,
// "Actor_BroadcastLineEvent" with start in point and end in vec; the mask in extra[0].

// The death of a player.
void G_PlayerDie(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath,
                 int weapon, const float *dir, int hitLoc);
// The renderer's water simulation: a ripple at the point of a bullet hit.
void R_WaterSimAddRipple(const float *point);
// Physics objects: false when the entity has none, else its velocity.
bool G_GetPhysicsObjectVelocity(GameEntity *ent, Vec3 *velocity);

