// The collision world the library's broad phase asks about: one query object
// that offers the level's brushes and terrain, dormant dynamic entities,
// client entities and the kinematic objects near a box as proxies built on
// first demand in the step arena and cached by owner for the collision pass;
// the temporary kinematic bodies of moving client entities, the two
// activation callbacks, the destructibles they wake and the contact
// material of new contacts. Included through physics/physics.h.
#pragma once

#include <stdint.h>

#include "physics/dynent/dynent_phys_query.h"
#include "physics/phys/phys_geom.h"
#include "physics/vt/vt_library.h"

struct centity;
struct GameEntity;
struct Dvar;
struct VT_Manifold;
struct VT_Candidate;

enum
{
    PHYS_QUERY_MAX_CLIENT_ENTITIES = 16,
    PHYS_QUERY_MAX_DYNENTS = 4096,   // per dynamic-entity list
    PHYS_ENTITY_BODY_COUNT = 128,
    PHYS_ENTITY_BODY_FRAMES = 3,   // frames a temporary body lives without a query
    PHYS_MAX_DESTRUCTIBLE_ACTIVATIONS = 10,
    PHYS_DESTRUCTIBLE_DAMAGE = 100,
    PHYS_DESTRUCTIBLE_MEANS_OF_DEATH = 10,
};

// Contents the world part of a query collects; an activating query also
// takes 0x200.
constexpr int PHYS_QUERY_CONTENTS = 0x280E491;
constexpr int PHYS_QUERY_CONTENTS_ACTIVATING = 0x280E691;

// Flags of the proxies built here.
enum PhysQueryProxyFlags : uint32_t
{
    PHYS_QUERY_PROXY = 0x4,
    PHYS_QUERY_PROXY_CALLBACK = 0x204,
    PHYS_QUERY_COMPOUND = 0x8,
    PHYS_QUERY_COMPOUND_CALLBACK = 0x88,
};

struct standard_query final : broad_phase_terrain_query_callback
{
    void query(const float *mins, const float *maxs, uint32_t groupBits, VT_QueryResult *result) override;
};

// A dormant dynamic entity touched by a body starts simulating.
struct dynamic_ent_aa final : phys_auto_activate_callback
{
    void activate(VT_Body *body, uint32_t owner) override;
};

// A destructible touched by an activating body is queued for damage.
struct destructible_ent_aa final : phys_auto_activate_callback
{
    void activate(VT_Body *body, uint32_t owner) override;
};

extern standard_query phys_standardQuery;
extern dynamic_ent_aa phys_dynamicEntActivation;
extern destructible_ent_aa phys_destructibleActivation;

// "ragdoll_enable" (registered with the physics settings unless the
// ragdolls did first): the query passes over entities in ragdoll motion.
extern const Dvar *phys_ragdollEnable;

// Hands the library the query object and the contact-material callback.
void Phys_InitWorldQuery();

// Proxies from the step arena: a single one (flags 1, no links), or a
// compound with an array of partCount parts (each flags 1, no links). Null
// when the arena has no room (or partCount is not positive).
VT_Proxy *Phys_AllocProxy();
VT_CompoundProxy *Phys_AllocCompoundProxy(int partCount, VT_Proxy **parts);
// The pass's cached proxy of an owner, or null.
VT_Proxy *Phys_FindProxy(uint32_t owner);
VT_CompoundProxy *Phys_FindCompoundProxy(uint32_t owner);
// Height-balanced insertion keyed by the callback owner (equal keys go
// right); false when the tree is too deep to take it (it is left out).
bool PhysTree_Insert(VT_Proxy **root, VT_Proxy *node);
bool PhysTree_Insert(VT_CompoundProxy **root, VT_CompoundProxy *node);

// The proxies' bounds as the library's broad phase asks for them
// (VT_ProxyBoundsCallbacks): the shape's world bounds widened by the body's
// motion of the step and by VT_PROXY_WIDENING on every side (a compound: the
// union of its parts and of its wheel rays, carved from the step arena).
void Phys_UpdateProxyBounds(VT_Proxy *proxy);
void Phys_UpdateCompoundProxyBounds(VT_CompoundProxy *compound);
// mins = min(mins, mins + sweep), maxs = max(maxs, maxs + sweep).
void Phys_ExpandBoundsBySweep(const float *sweep, float *mins, float *maxs);
void Phys_SetupWheelRay(VT_WheelRay *ray, const VT_WheelConstraint *wheel, const VT_Transform bodyTransform);

// Component-wise minimum and maximum; a -= b.
void Vec3_Min(const float *a, const float *b, float *out);
void Vec3_Max(const float *a, const float *b, float *out);
void Vec3_SubtractInPlace(float *a, const float *b);

// The library's contact-material callback: friction and bounce of a new
// contact from the two bodies' objects, or from the first object and the
// pair table of the two surface types.
void Phys_GetContactMaterial(VT_Manifold *manifold, const VT_Candidate *candidate);

// Entity geometry (temporary shapes come from the step arena).
int Phys_GetEntityGeomCount(const centity *ent);
phys_gjk_geom *Phys_GetClientEntityGeom(int localClientNum, const centity *ent, int temporary);
// A server entity's shape, pooled: a "script_brushmodel" collides with its
// inline model, any other entity with its display object's first model.
phys_gjk_geom *Phys_GetServerEntityGeom(const GameEntity *ent);
// A dynamic entity's model collision map, else its inline model's brushes,
// else a box of its local bounds.
phys_gjk_geom *Phys_GetDynEntGeom(const DynEntDef *def, int temporary);

// Adds a client entity's proxy (single or compound) to a query result.
void Phys_QueryClientEntity(centity *ent, VT_QueryResult *result, uint32_t flags);
// Once per physics frame before the step: the temporary bodies follow
// their entities, and those not queried for three frames go.
void Phys_UpdateEntityBodies();
// When a client entity goes away.
void Phys_RemoveEntityBody(const centity *ent);

// Once per physics frame after the step, on the main thread: the queued
// destructibles take their damage and the queue empties.
void Phys_ProcessDestructibleActivations();
