// The broad phase of the rigid-body library and the host's side of it: the
// query object the host answers with everything near a box, the activation
// callbacks it hangs on its proxies, the proxy bounds updates the library
// asks of it, and the caches and locks of a pass the host shares with it.
// Included through physics/vt/vt_library.h.
#pragma once

#include "physics/vt/vt_collision.h"

enum
{
    VT_QUERY_SLOTS = 6,   // per-query links of a proxy (VT_Proxy::host.queryNext)
};

// How far the host widens its proxies' boxes on every side, and the library
// a group's box before it asks about it.
constexpr float VT_PROXY_WIDENING = 0.51f;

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

// The host's bounds of its proxies, asked at the start of every pass for each
// listed proxy (on the bounds jobs, several at once): a proxy's box is the
// shape's world bounds over the body's motion of the step, widened by
// VT_PROXY_WIDENING (a compound: the union of its parts and of its wheel
// rays). expandBoundsBySweep grows a part's shape bounds by its body's
// remaining motion once a compound's sweep has moved the body. A null entry
// leaves the bounds as they are.
struct VT_ProxyBoundsCallbacks
{
    void (*updateProxyBounds)(VT_Proxy *proxy);
    void (*updateCompoundProxyBounds)(VT_CompoundProxy *compound);
    void (*expandBoundsBySweep)(const float *sweep, float *mins, float *maxs);
};

// Null restores the library's own behaviour (no entries).
void VT_SetProxyBoundsCallbacks(const VT_ProxyBoundsCallbacks *callbacks);
const VT_ProxyBoundsCallbacks *VT_GetProxyBoundsCallbacks();

// The collision module's reader-writer locks: the store of GJK caches (the
// library's), and the host's caches of one broad-phase pass, which its
// queries fill from the pair jobs (looked up under the read side, inserted
// under the write side).
enum VT_CacheLock
{
    VT_LOCK_GJK_CACHES,
    VT_LOCK_HOST_PROXIES,
    VT_LOCK_HOST_COMPOUNDS,
    VT_CACHE_LOCK_COUNT,
};

// Null without a collision module (or for a lock outside the enum).
VT_RwSpinLock *VT_GetCacheLock(VT_CacheLock lock);
// The roots of the host's caches of the pass under way: trees of the host's
// own making through its proxies' cache links, emptied by the library at the
// start of every broad phase. Null without a collision module.
VT_Proxy **VT_GetHostProxyCache();
VT_CompoundProxy **VT_GetHostCompoundCache();
