// The broad phase: once per sub-step every listed body proxy's bounds are
// refreshed on bounds jobs, the proxies sorted along the axis of greatest
// spread and gathered into groups no larger than 170 units, and each group
// asked about on a pair job with one host query. Activation callbacks may
// add proxies while the pair jobs run; those get a pass of their own.
#include "physics/vt/vt_broadphase_local.h"

#include <atomic>
#include <string.h>

VT_BroadPhaseStats vt_broadPhaseStats;

namespace
{
struct alignas(16) BoundsAccumulator
{
    float mins[4];
    float maxs[4];
};

// The items of the phase under way, handed out by the atomic counter only.
struct Work
{
    void **items;
    std::atomic<int> next;
    int count;
};

Work s_work;
BoundsAccumulator s_accumulators[VT_BROADPHASE_MAX_JOBS];

// Profiling zones and counters.
constexpr int kZoneBounds = 8;
constexpr int kZoneSort = 9;
constexpr int kZoneGroup = 10;
constexpr int kZonePairs = 11;

void Counter(int kind, int value)
{
    if (vt_lib.profile.counter)
        vt_lib.profile.counter(kind, value);
}

void Widen(float *mins, float *maxs, const VT_Proxy *proxy)
{
    for (int i = 0; i < 3; ++i)
    {
        if (proxy->mins[i] < mins[i])
            mins[i] = proxy->mins[i];
        if (proxy->maxs[i] > maxs[i])
            maxs[i] = proxy->maxs[i];
    }
}

void RefreshProxy(VT_Proxy *proxy, BoundsAccumulator *accumulator)
{
    const VT_ProxyBoundsCallbacks &host = vt_lib.proxyBounds;
    if (proxy->flags & VT_PROXY_SINGLE)
    {
        if (host.updateProxyBounds)
            host.updateProxyBounds(proxy);
    }
    else if (host.updateCompoundProxyBounds)
    {
        host.updateCompoundProxyBounds((VT_CompoundProxy *)proxy);
    }
    proxy->flags &= ~VT_PROXY_GROUPED;
    proxy->groupLink = nullptr;
    Widen(accumulator->mins, accumulator->maxs, proxy);
}

void BoundsJob(void *data)
{
    BoundsAccumulator *accumulator = (BoundsAccumulator *)data;
    for (int i = 0; i < 3; ++i)
    {
        accumulator->mins[i] = 1e30f;
        accumulator->maxs[i] = -1e30f;
    }
    for (;;)
    {
        int index = s_work.next.fetch_add(1);
        if (index >= s_work.count)
            break;
        RefreshProxy((VT_Proxy *)s_work.items[index], accumulator);
    }
}

void PairJob(void *data)
{
    int slot = (int)(intptr_t)data;
    VT_ProxyGroup *groups = (VT_ProxyGroup *)s_work.items;
    for (;;)
    {
        int index = s_work.next.fetch_add(1);
        if (index >= s_work.count)
            break;
        VT_TestGroup(&groups[index], slot);
    }
}

// Queues jobs of the module, the argument of job j made by arg(j), and
// waits for them; the number queued.
template <typename Arg> int RunJobs(void (*function)(void *), const char *name, void **items, int count, Arg arg)
{
    s_work.items = items;
    s_work.next.store(0);
    s_work.count = count;
    int jobs = VT_BroadPhaseJobCount(count);
    VT_JobModule module = {function, name, nullptr, 0};
    for (int j = 0; j < jobs; ++j)
    {
        // The queue copies the record, argument included, as it is queued.
        module.data = arg(j);
        VT_QueueJob(&module);
    }
    VT_WaitForJobs();
    return jobs;
}

// One pass over count proxies from first; returns the head it made (the
// first proxy in sorted order), the pass's proxies ending at stop.
VT_Proxy *BroadPhasePass(VT_Collision *c, VT_Proxy *first, VT_Proxy *stop, int count)
{
    VT_World *world = vt_lib.world;
    if (!world || count <= 0 || !first)
        return first;
    VT_FrameArena *arena = &world->frameArenaA;
    char *mark = arena->current;
    arena->mark = mark;

    VT_ProfileBegin(kZoneBounds);
    VT_Proxy **proxies = (VT_Proxy **)VT_FrameAlloc(arena, (uint32_t)count * (uint32_t)sizeof(VT_Proxy *), 4);
    int n = 0;
    if (proxies)
    {
        for (VT_Proxy *p = first; p && p != stop && n < count; p = p->next)
            proxies[n++] = p;
    }
    VT_ProfileEnd(kZoneBounds);
    if (n == 0)
    {
        arena->current = mark;
        return first;
    }

    VT_ProfileBegin(kZoneBounds);
    int boundsJobs =
        RunJobs(BoundsJob, "bp_env_jq_module1", (void **)proxies, n, [](int j) { return (void *)&s_accumulators[j]; });
    VT_ProfileEnd(kZoneBounds);
    float mins[3] = {1e30f, 1e30f, 1e30f}, maxs[3] = {-1e30f, -1e30f, -1e30f};
    for (int j = 0; j < boundsJobs; ++j)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (s_accumulators[j].mins[i] < mins[i])
                mins[i] = s_accumulators[j].mins[i];
            if (s_accumulators[j].maxs[i] > maxs[i])
                maxs[i] = s_accumulators[j].maxs[i];
        }
    }
    float extent[3] = {maxs[0] - mins[0], maxs[1] - mins[1], maxs[2] - mins[2]};
    int axis = VT_SortAxis(extent);

    VT_ProfileBegin(kZoneSort);
    VT_SortProxiesByAxis(proxies, n, axis);
    c->proxyListHead = proxies[0];
    for (int i = 0; i + 1 < n; ++i)
        proxies[i]->next = proxies[i + 1];
    proxies[n - 1]->next = stop;
    VT_ProfileEnd(kZoneSort);

    VT_ProfileBegin(kZoneGroup);
    Counter(1, n);
    VT_ProxyGroup *groups = nullptr;
    int groupCount = VT_GroupProxies(proxies, n, axis, arena, &groups);
    VT_ProfileEnd(kZoneGroup);

    VT_ProfileBegin(kZonePairs);
    int pairJobs = groupCount > 0 ? RunJobs(PairJob, "bp_env_jq_module2", (void **)groups, groupCount,
                                            [](int j) { return (void *)(intptr_t)j; })
                                  : 0;
    // In group order, whichever job tested which group when.
    for (int g = 0; g < groupCount; ++g)
        VT_DealCandidates(&groups[g].candidates);
    VT_ProfileEnd(kZonePairs);

    VT_BroadPhaseStats &stats = vt_broadPhaseStats;
    ++stats.passes;
    stats.proxies += n;
    stats.lastPassProxies = n;
    stats.groups = groupCount;
    stats.boundsJobs = boundsJobs;
    stats.pairJobs = pairJobs;
    stats.sortAxis = axis;

    arena->current = mark;
    return proxies[0];
}
}   // namespace

int VT_SortAxis(const float *e)
{
    if (e[1] <= e[0])
        return e[0] >= e[2] ? 0 : 2;
    return e[1] >= e[2] ? 1 : 2;
}

void VT_SortProxiesByAxis(VT_Proxy **proxies, int n, int axis)
{
    if (axis < 0 || axis > 2)
        return;
    VT_MergeInsertionSort(
        proxies, n, [axis](const VT_Proxy *a, const VT_Proxy *b) { return a->mins[axis] < b->mins[axis]; },
        [](VT_Proxy *, VT_Proxy *) {});
}

int VT_GroupProxies(VT_Proxy **sorted, int n, int axis, VT_FrameArena *arena, VT_ProxyGroup **groups)
{
    *groups = nullptr;
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        VT_Proxy *start = sorted[i];
        if (start->flags & VT_PROXY_GROUPED)
            continue;
        VT_ProxyGroup *group = (VT_ProxyGroup *)VT_FrameAlloc(arena, sizeof(VT_ProxyGroup), 16);
        // Groups must follow one another to be handed out by index.
        if (!group || (*groups && group != *groups + count))
            break;
        if (!*groups)
            *groups = group;
        ++count;
        start->flags |= VT_PROXY_GROUPED;
        memset(group, 0, sizeof(*group));
        for (int k = 0; k < 3; ++k)
        {
            group->mins[k] = start->mins[k];
            group->maxs[k] = start->maxs[k];
        }
        group->first = start;
        start->groupLink = nullptr;
        group->groupBits = start->groupBits;
        Counter(2, 1);
        for (int j = i + 1; j < n && sorted[j]->mins[axis] - start->mins[axis] <= VT_GROUP_EXTENT; ++j)
        {
            VT_Proxy *p = sorted[j];
            if (p->flags & VT_PROXY_GROUPED)
                continue;
            bool fits = true;
            for (int k = 0; k < 3 && fits; ++k)
            {
                float lo = p->mins[k] < group->mins[k] ? p->mins[k] : group->mins[k];
                float hi = p->maxs[k] > group->maxs[k] ? p->maxs[k] : group->maxs[k];
                fits = hi - lo <= VT_GROUP_EXTENT;
            }
            if (!fits)
                continue;
            Widen(group->mins, group->maxs, p);
            p->flags |= VT_PROXY_GROUPED;
            p->groupLink = group->first;
            group->first = p;
            group->groupBits |= p->groupBits;
            Counter(3, 1);
        }
    }
    return count;
}

int VT_BroadPhaseJobCount(int count)
{
    int threads = 1;
    if (vt_lib.jobs.runningWorkers)
        threads += vt_lib.jobs.runningWorkers();
    int limit = threads < VT_BROADPHASE_MAX_JOBS ? threads : VT_BROADPHASE_MAX_JOBS;
    return count < limit ? count : limit;
}

void VT_SetProxyBoundsCallbacks(const VT_ProxyBoundsCallbacks *callbacks)
{
    if (callbacks)
        vt_lib.proxyBounds = *callbacks;
    else
        vt_lib.proxyBounds = VT_ProxyBoundsCallbacks{};
}

const VT_ProxyBoundsCallbacks *VT_GetProxyBoundsCallbacks()
{
    return &vt_lib.proxyBounds;
}

VT_RwSpinLock *VT_GetCacheLock(VT_CacheLock lock)
{
    if (!vt_collision || lock < 0 || lock >= VT_CACHE_LOCK_COUNT)
        return nullptr;
    return &vt_collision->cacheLocks[lock];
}

VT_Proxy **VT_GetHostProxyCache()
{
    return vt_collision ? &vt_collision->hostProxyCache : nullptr;
}

VT_CompoundProxy **VT_GetHostCompoundCache()
{
    return vt_collision ? &vt_collision->hostCompoundCache : nullptr;
}

void VT_SetQueryObject(broad_phase_terrain_query_callback *query)
{
    if (vt_collision)
        vt_collision->queryObject = query;
}

broad_phase_terrain_query_callback *VT_GetQueryObject()
{
    return vt_collision ? vt_collision->queryObject : nullptr;
}

void VT_BroadPhase()
{
    VT_Collision *c = vt_collision;
    memset(&vt_broadPhaseStats, 0, sizeof(vt_broadPhaseStats));
    if (!c)
        return;
    c->hostProxyCache = nullptr;
    c->hostCompoundCache = nullptr;
    VT_Proxy *first = c->proxyListHead;
    VT_Proxy *stop = nullptr;
    int count = c->proxyCount;
    // Callbacks put the proxies they add at the head of the list: each
    // further pass covers only those, down to the previous pass's head.
    while (count > 0 && first)
    {
        int before = c->proxyCount;
        c->proxyCursor = first;
        stop = BroadPhasePass(c, first, stop, count);
        count = c->proxyCount - before;
        first = c->proxyListHead;
    }
}
