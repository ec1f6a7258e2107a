// Hits on the client's dynamic entities: bullets, melee swings, flames,
// bullets that strike client entities carrying a physics object or a
// ragdoll, and explosions, turned into pushes and damage. Included through
// physics/physics.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct DynEntDef;
struct TraceResult;

enum
{
    DYNENT_HIT_CONTENTS = 0x802013,   // what bullets and explosions see of the props
    DYNENT_FLAME_DAMAGE = 5,
};

// The shooter's entity number is DYNENT_NO_ENTITY when there is none. True
// when a prop was hit and reacted; a prop that ignores bullets shows the
// impact but reacts with nothing.
bool DynEntCl_BulletTrace(int localClient, int shooter, const Vec3 &start, const Vec3 &end, int damage, bool isMelee);
// The impact effect and sound of the shooter's weapon on the surface type.
void DynEntCl_PlayHitEffect(int shooter, int surfaceType, int localClient, const Vec3 &hitPos,
                            const TraceResult &trace);
// The melee swing of a client entity: up to five traces, the first hit ends it.
bool DynEntCl_MeleeSwing(int localClient, int entityNumber);
// Flames on a prop burn it only when its surface is flammable.
void DynEntCl_FlameHit(int list, const Vec3 &hitPos, uint16_t index, const Vec3 &dir);
// A bullet that struck a client entity: its ragdoll's body of the hit
// location and its own physics object are pushed.
void DynEntCl_EntityHit(const TraceResult &trace, int localClient, int shooter, const Vec3 &start, const Vec3 &hitPos);
// dir is the zero vector for an ordinary blast; a cylinder blast measures
// distances in x and y only.
void DynEntCl_ExplosionEvent(const Vec3 &origin, int localClient, bool cylinder, float innerRadius, float outerRadius,
                             const Vec3 &dir, float scale, int maxDamage, int minDamage);
// The solid props of the list whose bounds touch the box, at most
// "dynEnt_explodeMaxEnts" of them: the nearest to origin when there are more.
// Returns the count written to out (room for DYNENT_GATHER_MAX).
int DynEntCl_GatherForExplosion(int list, const Vec3 &mins, const Vec3 &maxs, const Vec3 &origin, bool cylinder,
                                uint16_t *out);

// Bits 20 to 24 of the prop's surface flags: its model's collision surface,
// or its inline model's first brush; 0 when it has neither.
int DynEnt_GetSurfaceType(const DynEntDef *def);
bool DynEnt_IsFlammableSurface(int surfaceType);
