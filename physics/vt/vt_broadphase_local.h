// Internals of the broad phase shared by its files (and its tests): groups,
// the sort axis, the per-proxy tests and what a step's passes did.
#pragma once

#include "physics/vt/vt_collision_local.h"

enum
{
    VT_BROADPHASE_MAX_JOBS = 3,   // per phase; each pair job owns one query slot
};

// The largest extent a group may reach on any axis.
constexpr float VT_GROUP_EXTENT = 170.0f;

// Neighbouring proxies asked about with one host query.
struct alignas(16) VT_ProxyGroup
{
    float mins[4];
    float maxs[4];
    VT_Proxy *first;   // members linked through their group links
    uint32_t groupBits;
    // The candidates its test made, dealt in group order once the pair jobs
    // are done: dealt as the jobs made them, their order (and so the order
    // in which new contact pairs are made and solved) followed the threads'
    // timing, and the same scene came out differently on more workers.
    VT_CandidateList candidates;
};
static_assert(sizeof(VT_ProxyGroup) == 48, "groups carved one after another form an array");

// What the passes of the last broad phase did (for tests and profiling).
struct VT_BroadPhaseStats
{
    int passes;
    int proxies;   // over all passes
    int lastPassProxies;
    int groups;       // of the last pass
    int boundsJobs;   // of the last pass
    int pairJobs;     // of the last pass
    int sortAxis;     // of the last pass
};
extern VT_BroadPhaseStats vt_broadPhaseStats;

// The axis of the largest extent (ties as the sort wants them).
int VT_SortAxis(const float *extent);
// Stable, by the proxies' min on the axis.
void VT_SortProxiesByAxis(VT_Proxy **proxies, int n, int axis);
// Groups the sorted proxies into groups carved one after another from the
// frame arena; the number made (groups points at the first).
int VT_GroupProxies(VT_Proxy **sorted, int n, int axis, VT_FrameArena *arena, VT_ProxyGroup **groups);
// The jobs a phase of count items gets: one per thread that can run them
// (the waiting thread and the running workers), at most three.
int VT_BroadPhaseJobCount(int count);

void VT_TestGroup(VT_ProxyGroup *group, int slot);
void VT_TestSingleProxy(VT_Proxy *proxy, VT_QueryResult *result);
void VT_TestCompoundProxy(VT_CompoundProxy *proxy, VT_QueryResult *result);
void VT_SweepParts(VT_CompoundProxy *compound, VT_QueryResult *result);
bool VT_ProxiesTouch(VT_Proxy *p, VT_Proxy *q);
void VT_CastWheelRay(VT_WheelRay *ray, VT_Proxy *proxy);
void VT_UpdateWheelFromRay(VT_WheelRay *ray, VT_WheelConstraint *wheel);
// translation += displacement f, displacement *= 1 - f.
void VT_AdvanceBodyByFraction(VT_Body *body, float f);

// The next proxy of a query result in its slot.
inline VT_Proxy *VT_QueryNext(const VT_Proxy *proxy, int slot)
{
    return proxy->host.queryNext[slot];
}
inline VT_CompoundProxy *VT_QueryNextCompound(const VT_CompoundProxy *proxy, int slot)
{
    return (VT_CompoundProxy *)proxy->host.queryNext[slot];
}
