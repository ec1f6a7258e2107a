// The broad phase of the rigid-body library and the host's side of it: the
// query object the host answers with everything near a box, the activation
// callbacks it hangs on its proxies, and the proxy bounds updates the
// library asks of it. Included through physics/physics.h.
#pragma once

#include "physics/vt/vt_collision.h"

// What one host query returns: its proxies linked through the per-query link
// of the caller's slot (0 to 5), so that several queries can hold the same
// proxy at once.
struct VT_QueryResult
{
    VT_Proxy *singles;
    VT_CompoundProxy *compounds;
    int singleCount;
    int compoundCount;
    uint32_t groupBits;   // the OR of everything returned
    int slot;
};

// Group bits of proxies and of the bodies' queries.
enum VT_GroupBits : uint32_t
{
    VT_GROUP_WORLD = 0x1,
    VT_GROUP_ENTITIES = 0x2,
    VT_GROUP_DYNAMIC_ENTITIES = 0x4,
    VT_GROUP_ACTIVATING = 0x8,
};

// Flags of the host's proxies that the broad phase reads and writes.
enum VT_HostProxyFlags : uint32_t
{
    VT_PROXY_PART = 0x100,               // a part of a compound (with 0x01)
    VT_PROXY_COMPOUND_SWEEP = 0x40,      // on a compound: sweep its parts to their first contact
    VT_PROXY_RECOMPUTE_WORLD = 0x40,     // on a single or part: world = body times local first
    VT_COMPOUND_HAS_CALLBACK = 0x80,     // on a host compound
    VT_COMPOUND_CALLBACK_DONE = 0x100,   // on a host compound
    VT_PROXY_HAS_CALLBACK = 0x200,       // on a host single proxy
    VT_PROXY_CALLBACK_DONE = 0x400,      // on a host single proxy
};

// The host's query: fills result with everything near the box that bodies
// of these group bits collide with. Called from the pair jobs, several at
// once, each with its own slot in the result.
struct broad_phase_terrain_query_callback
{
    virtual void query(const float *mins, const float *maxs, uint32_t groupBits, VT_QueryResult *result) = 0;

protected:
    ~broad_phase_terrain_query_callback() = default;
};

// Called once per proxy and collision step when a body truly touches a proxy
// that carries it, under the module's callback lock; it may create body
// proxies (they get a pass of their own in the same step).
struct phys_auto_activate_callback
{
    virtual void activate(VT_Body *body, uint32_t owner) = 0;

protected:
    ~phys_auto_activate_callback() = default;
};

// The two words a vehicle's record ends with: its wheel constraints.
struct VT_WheelSet
{
    VT_WheelConstraint **wheels;
    int wheelCount;
};

void VT_SetQueryObject(broad_phase_terrain_query_callback *query);
broad_phase_terrain_query_callback *VT_GetQueryObject();

// Refreshes every listed proxy's bounds, groups neighbours and asks the
// host about each group; candidates go to the running step's batches.
void VT_BroadPhase();

// The host's bounds of a proxy: the shape's world bounds widened by the
// body's motion of the step and by 0.51 on every side (a compound: the
// union of its parts and of its wheel rays).
void Phys_UpdateProxyBounds(VT_Proxy *proxy);
void Phys_UpdateCompoundProxyBounds(VT_CompoundProxy *compound);
// mins = min(mins, mins + sweep), maxs = max(maxs, maxs + sweep).
void Phys_ExpandBoundsBySweep(const float *sweep, float *mins, float *maxs);
void Phys_SetupWheelRay(VT_WheelRay *ray, const VT_WheelConstraint *wheel, const VT_Transform bodyTransform);
