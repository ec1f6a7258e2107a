// The broad phase's tests of one group: the host's query around the group,
// then each member against what it returned: candidates for the narrow
// phase, activation callbacks for proxies that carry one (once per step,
// under the callback lock), sweeps of fast compounds to their first contact
// and vehicle wheel rays.
#include "physics/vt/vt_broadphase_local.h"

#include <math.h>
#include <string.h>

namespace
{
bool SharesBits(const VT_Proxy *a, const VT_Proxy *b)
{
    return (a->groupBits & b->groupBits) != 0;
}

bool Near(const VT_Proxy *a, const VT_Proxy *b)
{
    return SharesBits(a, b) && VT_BoxesOverlap(a, b);
}

// A body makes no contact with itself (a kinematic object's own proxy meets
// the host's proxy of the same object), and two bodies that never move
// (kinematic ones or the world) make none with each other.
bool Immovable(const VT_Body *body)
{
    return !body || (body->flags & (VT_BODY_WORLD | VT_BODY_KINEMATIC));
}

bool MayTouch(const VT_Proxy *a, const VT_Proxy *b)
{
    return a->body != b->body && !(Immovable(a->body) && Immovable(b->body));
}

bool RayNear(const VT_WheelRay *ray, const VT_Proxy *p)
{
    for (int i = 0; i < 3; ++i)
    {
        if (ray->boxMin[i] > p->maxs[i] || p->mins[i] > ray->boxMax[i])
            return false;
    }
    return true;
}

// Runs the proxy's activation callback once: the done flag is set and read
// under the callback lock, so two jobs touching it at once fire it once.
void Activate(VT_Proxy *target, uint32_t doneFlag, uint32_t owner, void *callback, VT_Proxy *by)
{
    VT_Collision *c = vt_collision;
    VT_EnterSpinLock(&c->callbackLock);
    if (!(target->flags & doneFlag))
    {
        target->flags |= doneFlag;
        if (callback)
            ((phys_auto_activate_callback *)callback)->activate(by->body, owner);
    }
    VT_LeaveSpinLock(&c->callbackLock);
}

// One part (or a single proxy standing for its only part) against the
// result's single proxy s.
void AgainstSingle(VT_Proxy *part, VT_Proxy *s)
{
    if (!Near(part, s))
        return;
    if (s->flags & VT_PROXY_HAS_CALLBACK)
    {
        if (!(s->flags & VT_PROXY_CALLBACK_DONE) && VT_ProxiesTouch(part, s))
            Activate(s, VT_PROXY_CALLBACK_DONE, s->callbackOwner, s->activationCallback, part);
        return;
    }
    if (MayTouch(part, s))
        VT_AddCandidate(part, s);
}

// One part against a compound of the result (whose box it is near).
void AgainstCompound(VT_Proxy *part, VT_CompoundProxy *c)
{
    VT_Proxy *cp = VT_AsProxy(c);
    if (!Near(part, cp))
        return;
    for (VT_Proxy *q = c->parts; q; q = q->next)
    {
        if (!Near(part, q))
            continue;
        if (c->flags & VT_COMPOUND_HAS_CALLBACK)
        {
            if (cp->flags & VT_COMPOUND_CALLBACK_DONE)
                return;
            if (VT_ProxiesTouch(part, q))
                Activate(cp, VT_COMPOUND_CALLBACK_DONE, c->callbackOwner, c->activationCallback, part);
        }
        else if (MayTouch(part, q))
        {
            VT_AddCandidate(part, q);
        }
    }
}

VT_WheelSet *WheelsOf(const VT_CompoundProxy *proxy)
{
    VT_WheelSet *set = (VT_WheelSet *)proxy->wheelSet;
    if (!set || !proxy->wheelRays || set->wheelCount <= 0 || !set->wheels)
        return nullptr;
    return set;
}

// The smallest time of impact of part against other, below fraction.
float EarliestContact(VT_Proxy *part, VT_Proxy *other, float fraction)
{
    if (!Near(part, other) || !other->shape || !other->worldTransform)
        return fraction;
    VT_Candidate candidate = {nullptr, part, other, nullptr};
    VT_GjkQuery query;
    VT_GjkQueryFromCandidate(&query, &candidate);
    VT_GjkSolver solver;
    if (VT_GjkCollide(&solver, &query, 1.02f, false, true) && solver.toi < fraction)
        return solver.toi;
    return fraction;
}

// ... against everything of the result, with a slightly thinner shape: the
// contact is found a little early rather than a little late.
float EarliestContact(VT_Proxy *part, VT_QueryResult *result, float fraction)
{
    if (!part->shape || !part->worldTransform)
        return fraction;
    int slot = result->slot;
    float margin = part->shape->get_margin();
    part->shape->set_margin(0.9f * margin);
    for (VT_Proxy *s = result->singles; s; s = VT_QueryNext(s, slot))
        fraction = EarliestContact(part, s, fraction);
    for (VT_CompoundProxy *c = result->compounds; c; c = VT_QueryNextCompound(c, slot))
    {
        if (!Near(part, VT_AsProxy(c)))
            continue;
        for (VT_Proxy *q = c->parts; q; q = q->next)
            fraction = EarliestContact(part, q, fraction);
    }
    part->shape->set_margin(margin);
    return fraction;
}

// Into the frame of a transform: (p - T) times the transposed rotation.
void InvTransformPoint(const float (*t)[4], const float *p, float *out)
{
    float d[3] = {p[0] - t[3][0], p[1] - t[3][1], p[2] - t[3][2]};
    for (int i = 0; i < 3; ++i)
        out[i] = VT_Dot3(d, t[i]);
}

void InvRotate(const float (*t)[4], const float *v, float *out)
{
    float x = VT_Dot3(v, t[0]), y = VT_Dot3(v, t[1]), z = VT_Dot3(v, t[2]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
}   // namespace

void VT_TestGroup(VT_ProxyGroup *group, int slot)
{
    VT_Collision *c = vt_collision;
    if (!c || !c->queryObject || slot < 0 || slot >= VT_QUERY_SLOTS)
        return;
    float mins[3], maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = group->mins[i] - VT_PROXY_WIDENING;
        maxs[i] = group->maxs[i] + VT_PROXY_WIDENING;
    }
    VT_QueryResult result = {};
    result.slot = slot;
    c->queryObject->query(mins, maxs, group->groupBits, &result);
    result.slot = slot;
    VT_CollectCandidates(&group->candidates);
    for (VT_Proxy *member = group->first; member; member = member->groupLink)
    {
        if (member->flags & VT_PROXY_SINGLE)
            VT_TestSingleProxy(member, &result);
        else
            VT_TestCompoundProxy((VT_CompoundProxy *)member, &result);
    }
    VT_CollectCandidates(nullptr);
}

void VT_TestSingleProxy(VT_Proxy *proxy, VT_QueryResult *result)
{
    if (!(result->groupBits & proxy->groupBits))
        return;
    int slot = result->slot;
    for (VT_Proxy *s = result->singles; s; s = VT_QueryNext(s, slot))
        AgainstSingle(proxy, s);
    for (VT_CompoundProxy *c = result->compounds; c; c = VT_QueryNextCompound(c, slot))
        AgainstCompound(proxy, c);
}

void VT_TestCompoundProxy(VT_CompoundProxy *proxy, VT_QueryResult *result)
{
    VT_Proxy *self = VT_AsProxy(proxy);
    VT_WheelSet *wheels = WheelsOf(proxy);
    if (!(result->groupBits & self->groupBits))
    {
        // Nothing near: a wheel must not keep the contact of an earlier step.
        for (int i = 0; wheels && i < wheels->wheelCount; ++i)
        {
            if (wheels->wheels[i])
                VT_UpdateWheelFromRay(&proxy->wheelRays[i], wheels->wheels[i]);
        }
        return;
    }
    int slot = result->slot;
    if (self->flags & VT_PROXY_COMPOUND_SWEEP)
        VT_SweepParts(proxy, result);
    for (VT_Proxy *s = result->singles; s; s = VT_QueryNext(s, slot))
    {
        if (!Near(self, s))
            continue;
        for (VT_Proxy *p = proxy->parts; p; p = p->next)
        {
            // A callback proxy is done with once it has fired.
            if ((s->flags & VT_PROXY_HAS_CALLBACK) && (s->flags & VT_PROXY_CALLBACK_DONE))
                break;
            AgainstSingle(p, s);
        }
        if (wheels && !(s->flags & VT_PROXY_HAS_CALLBACK))
        {
            for (int i = 0; i < wheels->wheelCount; ++i)
            {
                if (RayNear(&proxy->wheelRays[i], s))
                    VT_CastWheelRay(&proxy->wheelRays[i], s);
            }
        }
    }
    for (VT_CompoundProxy *c = result->compounds; c; c = VT_QueryNextCompound(c, slot))
    {
        VT_Proxy *cp = VT_AsProxy(c);
        if (!Near(self, cp))
            continue;
        for (VT_Proxy *p = proxy->parts; p; p = p->next)
        {
            if ((c->flags & VT_COMPOUND_HAS_CALLBACK) && (cp->flags & VT_COMPOUND_CALLBACK_DONE))
                break;
            AgainstCompound(p, c);
        }
        if (wheels && !(c->flags & VT_COMPOUND_HAS_CALLBACK))
        {
            for (int i = 0; i < wheels->wheelCount; ++i)
            {
                VT_WheelRay *ray = &proxy->wheelRays[i];
                if (!RayNear(ray, cp))
                    continue;
                for (VT_Proxy *q = c->parts; q; q = q->next)
                {
                    if (RayNear(ray, q))
                        VT_CastWheelRay(ray, q);
                }
            }
        }
    }
    if (wheels)
    {
        for (int i = 0; i < wheels->wheelCount; ++i)
        {
            if (wheels->wheels[i])
                VT_UpdateWheelFromRay(&proxy->wheelRays[i], wheels->wheels[i]);
        }
    }
}

void VT_SweepParts(VT_CompoundProxy *compound, VT_QueryResult *result)
{
    VT_AsProxy(compound)->flags &= ~VT_PROXY_COMPOUND_SWEEP;
    // Parts that share a body move together: the body stops at the first
    // contact of any of them, found from where every part started, and
    // moves once. (Moving it part by part would let a part without contact
    // carry it on through the contact another part found.)
    for (VT_Proxy *part = compound->parts; part; part = part->next)
    {
        VT_Body *body = part->body;
        bool first = true;
        for (VT_Proxy *earlier = compound->parts; earlier != part; earlier = earlier->next)
            first = first && earlier->body != body;
        if (!body || !first)
            continue;
        float fraction = 1.0f;
        for (VT_Proxy *p = part; p; p = p->next)
        {
            if (p->body == body)
                fraction = EarliestContact(p, result, fraction);
        }
        VT_AdvanceBodyByFraction(body, fraction);
    }
    for (VT_Proxy *part = compound->parts; part; part = part->next)
    {
        if (!part->shape || !part->body)
            continue;
        if ((part->flags & VT_PROXY_RECOMPUTE_WORLD) && part->bodyTransform && part->localTransform &&
            part->worldTransform)
            PhysMat44_Multiply(part->bodyTransform, part->localTransform, (float(*)[4])part->worldTransform);
        if (!part->worldTransform)
            continue;
        part->shape->get_world_bounds(part->worldTransform, part->mins, part->maxs);
        if (vt_lib.proxyBounds.expandBoundsBySweep)
            vt_lib.proxyBounds.expandBoundsBySweep(part->body->displacement, part->mins, part->maxs);
        for (int i = 0; i < 3; ++i)
        {
            part->mins[i] -= VT_PROXY_WIDENING;
            part->maxs[i] += VT_PROXY_WIDENING;
        }
    }
}

bool VT_ProxiesTouch(VT_Proxy *p, VT_Proxy *q)
{
    VT_Collision *c = vt_collision;
    if (!c || !p->shape || !q->shape || !p->worldTransform || !q->worldTransform)
        return false;
    VT_GjkCache *cache =
        VT_PairCacheGetShared(p->owner, q->owner, &c->cacheLocks[VT_LOCK_GJK_CACHES], VT_PAIR_CACHE_CREATE);
    VT_Candidate candidate = {nullptr, p, q, cache};
    VT_GjkQuery query;
    VT_GjkQueryFromCandidate(&query, &candidate);
    VT_GjkSolver solver;
    return VT_GjkCollide(&solver, &query, 1.02f, false, true);
}

void VT_CastWheelRay(VT_WheelRay *ray, VT_Proxy *proxy)
{
    if (!proxy->shape || !proxy->worldTransform)
        return;
    float start[4] = {}, direction[4] = {};
    InvTransformPoint(proxy->worldTransform, ray->start, start);
    InvRotate(proxy->worldTransform, ray->direction, direction);
    float fraction = ray->bestFraction, normal[4] = {};
    if (proxy->shape->raycast(start, direction, ray->bestFraction, &fraction, normal))
    {
        ray->bestFraction = fraction;
        for (int i = 0; i < 3; ++i)
            ray->hitNormal[i] = normal[i];
        ray->hitProxy = proxy;
    }
}

void VT_UpdateWheelFromRay(VT_WheelRay *ray, VT_WheelConstraint *wheel)
{
    VT_WheelClearContact(wheel);
    VT_Proxy *hit = ray->hitProxy;
    if (!hit || !hit->worldTransform || !hit->bodyTransform)
        return;
    float length = sqrtf(VT_Dot3(ray->hitNormal, ray->hitNormal));
    if (length <= 0.000001f)
        return;
    float n[3] = {ray->hitNormal[0] / length, ray->hitNormal[1] / length, ray->hitNormal[2] / length};
    float world[3];
    VT_RotateVector(hit->worldTransform, n, world);
    float point[3];
    for (int i = 0; i < 3; ++i)
        point[i] = ray->start[i] + ray->bestFraction * ray->direction[i];
    for (int i = 0; i < 3; ++i)
        ray->hitPoint[i] = point[i];
    float localPoint[4] = {}, localNormal[4] = {};
    InvTransformPoint(hit->bodyTransform, point, localPoint);
    InvRotate(hit->bodyTransform, world, localNormal);
    VT_WheelSetContact(wheel, hit->body, localPoint, localNormal);
}

void VT_AdvanceBodyByFraction(VT_Body *body, float f)
{
    for (int i = 0; i < 3; ++i)
    {
        body->transform[3][i] += body->displacement[i] * f;
        body->displacement[i] *= 1.0f - f;
    }
}
