// Proxy bounds for the rigid-body library's own tests and benchmarks, as the
// engine gives them to the broad phase (VT_ProxyBoundsCallbacks): the
// shape's world bounds over the body's motion of the step, widened so that
// one proxy serves the whole collision pass; a vehicle's compound also
// covers its wheel rays, carved from the pass's candidate block. Nothing of
// the engine or of a test framework.
#pragma once

#include "physics/vt/vt_library.h"

namespace vttest
{
namespace bounds
{
inline void Union(float *mins, float *maxs, const float *otherMins, const float *otherMaxs)
{
    for (int i = 0; i < 3; ++i)
    {
        if (otherMins[i] < mins[i])
            mins[i] = otherMins[i];
        if (otherMaxs[i] > maxs[i])
            maxs[i] = otherMaxs[i];
    }
}
}   // namespace bounds

// mins = min(mins, mins + sweep), maxs = max(maxs, maxs + sweep).
inline void ExpandBoundsBySweep(const float *sweep, float *mins, float *maxs)
{
    for (int i = 0; i < 3; ++i)
    {
        float lo = mins[i] + sweep[i], hi = maxs[i] + sweep[i];
        if (lo < mins[i])
            mins[i] = lo;
        if (hi > maxs[i])
            maxs[i] = hi;
    }
}

inline void UpdateProxyBounds(VT_Proxy *proxy)
{
    if (!proxy->shape || !proxy->worldTransform)
        return;
    if ((proxy->flags & VT_PROXY_RECOMPUTE_WORLD) && proxy->bodyTransform && proxy->localTransform)
        PhysMat44_Multiply(proxy->bodyTransform, proxy->localTransform, (float(*)[4])proxy->worldTransform);
    proxy->shape->get_world_bounds(proxy->worldTransform, proxy->mins, proxy->maxs);
    if (proxy->body)
        ExpandBoundsBySweep(proxy->body->displacement, proxy->mins, proxy->maxs);
    for (int i = 0; i < 3; ++i)
    {
        proxy->mins[i] -= VT_PROXY_WIDENING;
        proxy->maxs[i] += VT_PROXY_WIDENING;
    }
}

inline void SetupWheelRay(VT_WheelRay *ray, const VT_WheelConstraint *wheel, const VT_Transform bodyTransform)
{
    float start[3], end[3];
    VT_WheelGetRay(wheel, bodyTransform, start, end);
    for (int i = 0; i < 3; ++i)
    {
        ray->start[i] = start[i];
        ray->direction[i] = end[i] - start[i];
        ray->boxMin[i] = start[i] < end[i] ? start[i] : end[i];
        ray->boxMax[i] = start[i] < end[i] ? end[i] : start[i];
    }
    ray->start[3] = ray->direction[3] = 0.0f;
    ray->bestFraction = 1.0f;
    ray->hitProxy = nullptr;
}

inline void UpdateCompoundProxyBounds(VT_CompoundProxy *compound)
{
    VT_Proxy *self = VT_AsProxy(compound);
    bool first = true;
    uint32_t bits = 0;
    for (VT_Proxy *part = compound->parts; part; part = part->next)
    {
        UpdateProxyBounds(part);
        if (first)
        {
            for (int i = 0; i < 3; ++i)
            {
                self->mins[i] = part->mins[i];
                self->maxs[i] = part->maxs[i];
            }
            first = false;
        }
        else
        {
            bounds::Union(self->mins, self->maxs, part->mins, part->maxs);
        }
        bits |= part->groupBits;
    }
    compound->groupBits = bits;
    VT_WheelSet *set = (VT_WheelSet *)compound->wheelSet;
    if (!set || set->wheelCount <= 0 || !set->wheels || !set->wheels[0] || !set->wheels[0]->header.bodyA)
        return;
    // The rays live as long as the collision pass: in its candidate block.
    uint32_t bytes = (uint32_t)set->wheelCount * (uint32_t)sizeof(VT_WheelRay);
    VT_WheelRay *rays = (VT_WheelRay *)VT_CandidateArenaAlloc(bytes, 16);
    compound->wheelRays = rays;
    if (!rays)
        return;
    const VT_Body *body = set->wheels[0]->header.bodyA;
    for (int i = 0; i < set->wheelCount; ++i)
    {
        if (!set->wheels[i])
        {
            rays[i] = VT_WheelRay{};
            continue;
        }
        SetupWheelRay(&rays[i], set->wheels[i], body->transform);
        if (first)
        {
            for (int k = 0; k < 3; ++k)
            {
                self->mins[k] = rays[i].boxMin[k];
                self->maxs[k] = rays[i].boxMax[k];
            }
            first = false;
        }
        else
        {
            bounds::Union(self->mins, self->maxs, rays[i].boxMin, rays[i].boxMax);
        }
    }
}

// Gives the library these bounds.
inline void InstallProxyBounds()
{
    const VT_ProxyBoundsCallbacks callbacks = {UpdateProxyBounds, UpdateCompoundProxyBounds, ExpandBoundsBySweep};
    VT_SetProxyBoundsCallbacks(&callbacks);
}
}   // namespace vttest
