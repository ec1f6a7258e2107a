// Rigid bodies of the library: dynamic bodies, the fixed world body and
// kinematic bodies that follow a host transform; their mass properties,
// forces and the prediction of their motion over a sub-step.
#include "physics/vt/vt_local.h"

#include <math.h>
#include <string.h>

namespace
{
// Sets up, links, counts and predicts the bodies of the one world in vt_lib. Bodies come from the
// world's pools and are then initialised; one initialised during the collision phase is predicted
// at once, as the sub-step is already under way. Constraints and contact pairs point at bodies, so
// a body's links are freed before the body itself. Masses and moments are kept as reciprocals,
// with zero standing for a body that nothing can move. Forces are only added up here, and
// prediction turns velocities into the swept motion of a sub-step.
constexpr float VT_KINEMATIC_ANGLE_CAP = 1000.0f;

void SetVec(float *out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0.0f;
}

void CopyVec(float *out, const float *in)
{
    // A null input gives a zero vector, so hosts may leave out velocities.
    SetVec(out, in ? in[0] : 0.0f, in ? in[1] : 0.0f, in ? in[2] : 0.0f);
}

// A mass or moment handed in by a host: NaN, zero and negative values are
// raised to the floor, so its reciprocal is finite.
float ClampPositive(float value, float floor)
{
    // Any comparison with NaN is false, so this form sends NaN to the floor too.
    return value >= floor ? value : floor;
}

void PredictRotation(VT_Body *body, float dt, float cap)
{
    VT_Transform rotation;
    PhysMat44_FromAngularStep(body->angularVelocity, dt, cap, rotation);
    // The callers write the predicted position after this call, since only the turn is worked out
    // here.
    PhysMat44_MultiplyRotation(body->transform, rotation, body->predictedTransform);
}

bool InCollisionPhase()
{
    return vt_lib.world && (vt_lib.world->flags & VT_WORLD_IN_COLLISION);
}
} // namespace

void VT_InitWorldBody(VT_Body *body)
{
    // Zeroing leaves the inverse mass and inertia at zero, which makes the world body immovable
    // and keeps it out of group sums.
    memset(body, 0, sizeof(*body));
    for (int i = 0; i < 3; ++i)
    {
        body->transform[i][i] = 1.0f;
        body->predictedTransform[i][i] = 1.0f;
    }
    body->flags = VT_BODY_WORLD;
    body->maxSpeed = 1000.0f;
    body->maxIslandStep = 1.0f / 29.5f;
}

VT_Body *VT_CreateBody()
{
    VT_World *world = vt_lib.world;
    return world ? (VT_Body *)VT_PoolAlloc(&world->bodies, &vt_poolKinds[VT_KIND_BODY]) : nullptr;
}

int VT_InitBody(VT_Body *body, float mass, const float *inertia, const VT_Transform transform,
                const float *linearVelocity, const float *angularVelocity, int sleepRowThreshold)
{
    VT_SetMass(body, mass);
    VT_SetInertia(body, inertia);
    VT_CopyTransform(body->transform, transform);
    // Starting both positions equal means that the first prediction measures its displacement from
    // where the body is, and that its swap changes nothing.
    CopyVec(body->otherPosition, transform[3]);
    SetVec(body->displacement, 0.0f, 0.0f, 0.0f);
    body->motionFraction = 0.0f;
    SetVec(body->gravityReference, 0.0f, -9.8f, 0.0f);
    CopyVec(body->linearVelocity, linearVelocity);
    CopyVec(body->angularVelocity, angularVelocity);
    CopyVec(body->startLinearVelocity, linearVelocity);
    CopyVec(body->startAngularVelocity, angularVelocity);
    SetVec(body->force, 0.0f, 0.0f, 0.0f);
    SetVec(body->torque, 0.0f, 0.0f, 0.0f);
    body->maxSpeed = 1000.0f;
    body->maxIslandStep = 1.0f / 29.5f;
    body->energy = 1000.0f;
    body->restTime = 0.0f;
    body->flags = 0;
    body->integrationCount = 0;
    body->sleepRowThreshold = sleepRowThreshold;
    // The prediction reads the transform, otherPosition and velocities, so it must come after all
    // of them are set. The flag is added after flags was cleared above.
    if (InCollisionPhase())
    {
        VT_PredictBody(body, vt_lib.world->subStepLength);
        body->flags |= VT_BODY_MOVED;
    }
    else
    {
        VT_CopyTransform(body->predictedTransform, body->transform);
    }
    return 0;
}

VT_KinematicBody *VT_CreateKinematicBody()
{
    VT_World *world = vt_lib.world;
    return world ? (VT_KinematicBody *)VT_PoolAlloc(&world->kinematicBodies, &vt_poolKinds[VT_KIND_KINEMATIC_BODY])
                 : nullptr;
}

void VT_InitKinematicBody(VT_KinematicBody *kinematic, const VT_Transform hostTransform)
{
    VT_Body *body = &kinematic->body;
    VT_CopyTransform(body->transform, hostTransform);
    CopyVec(body->otherPosition, hostTransform[3]);
    SetVec(body->displacement, 0.0f, 0.0f, 0.0f);
    SetVec(body->invInertia, 0.0f, 0.0f, 0.0f);
    SetVec(body->gravityReference, 0.0f, 0.0f, 0.0f);
    SetVec(body->linearVelocity, 0.0f, 0.0f, 0.0f);
    SetVec(body->angularVelocity, 0.0f, 0.0f, 0.0f);
    SetVec(body->startLinearVelocity, 0.0f, 0.0f, 0.0f);
    SetVec(body->startAngularVelocity, 0.0f, 0.0f, 0.0f);
    body->motionFraction = 0.0f;
    body->invMass = 0.0f;
    // Keeps the host's pointer, not a copy: the matrix must stay valid for as long as the body
    // follows it. VT_FindKinematicBody uses this same address as the key.
    body->kinematic.followedTransform = hostTransform;
    body->flags = VT_BODY_KINEMATIC;
    body->maxIslandStep = 1.0f / 29.5f;
    body->solverRecord = nullptr;
    if (InCollisionPhase())
    {
        VT_PredictKinematicBody(body, vt_lib.world->subStepLength);
        body->flags |= VT_BODY_MOVED;
    }
    else
    {
        VT_CopyTransform(body->predictedTransform, body->transform);
    }
}

// Switches the body to a copy of its own, so the caller's matrix need not outlive the call. From
// then on a search by the former host address no longer finds this body.
void VT_SetKinematicTransform(VT_KinematicBody *kinematic, const VT_Transform transform)
{
    VT_CopyTransform(kinematic->ownTransform, transform);
    kinematic->body.kinematic.followedTransform = kinematic->ownTransform;
}

VT_Body *VT_DestroyBody(VT_Body *body)
{
    VT_World *world = vt_lib.world;
    if (!body || !world)
        return nullptr;
    // The links must go first, or constraints and contact pairs would keep pointing at a freed
    // body.
    VT_DetachBody(body);
    return (VT_Body *)VT_PoolFree(&world->bodies, &vt_poolKinds[VT_KIND_BODY], body);
}

void VT_DestroyKinematicBody(VT_KinematicBody *kinematic)
{
    VT_World *world = vt_lib.world;
    if (!kinematic || !world)
        return;
    VT_DetachBody(&kinematic->body);
    VT_PoolFree(&world->kinematicBodies, &vt_poolKinds[VT_KIND_KINEMATIC_BODY], kinematic);
}

VT_Body *VT_GetWorldBody()
{
    return vt_lib.world ? &vt_lib.world->worldBody : nullptr;
}

// ---------------------------------------------------------------------------
// Freeing the links of bodies

namespace
{
bool IsKinematic(const VT_Body *body)
{
    return body && (body->flags & VT_BODY_KINEMATIC);
}

// Frees every constraint and contact pair for which keep says no. Each
// record's two bodies come from its first two words.
template <typename Pred> void FreeLinksWhere(Pred drop)
{
    // A record is freed when drop returns true for its two bodies. Either body may be null, so
    // drop must cope with that.
    VT_World *world = vt_lib.world;
    if (!world)
        return;
    VT_ConstraintPoolRef pools[9];
    int count = VT_ConstraintPools(world, pools);
    for (int p = 0; p < count; ++p)
    {
        void *record = pools[p].pool->liveHead;
        while (record)
        {
            // Read before the record can be freed, because freeing it takes it out of the list
            // being walked.
            void *next = VT_Links(record, pools[p].kind)->next;
            VT_Body *const *bodies = (VT_Body *const *)record;
            if (drop(bodies[0], bodies[1]))
                VT_PoolFree(pools[p].pool, pools[p].kind, record);
            record = next;
        }
    }
    // Contact pairs have a free function of their own and name their bodies by field, so they are
    // walked apart from the constraint pools.
    VT_ContactPair *pair = (VT_ContactPair *)world->contactPairs.liveHead;
    while (pair)
    {
        VT_ContactPair *next = (VT_ContactPair *)pair->poolLinks.next;
        if (drop(pair->bodyA, pair->bodyB))
            VT_FreeContactPair(pair);
        pair = next;
    }
}
} // namespace

void VT_DetachBody(VT_Body *body)
{
    FreeLinksWhere([body](const VT_Body *a, const VT_Body *b) { return a == body || b == body; });
}

void VT_FreeKinematicLinksOf(VT_Body *body)
{
    // The other end must be kinematic: links between this body and dynamic bodies or the world
    // stay. A link with a missing body stays as well.
    FreeLinksWhere([body](const VT_Body *a, const VT_Body *b) {
        if (!a || !b)
            return false;
        return (a == body && IsKinematic(b)) || (b == body && IsKinematic(a));
    });
}

void VT_FreeKinematicLinks()
{
    FreeLinksWhere([](const VT_Body *a, const VT_Body *b) { return IsKinematic(a) || IsKinematic(b); });
}

void VT_ClearAll()
{
    // Drops all links whatever they join; the bodies themselves remain.
    FreeLinksWhere([](const VT_Body *, const VT_Body *) { return true; });
}

void VT_ClearContactPairs()
{
    VT_World *world = vt_lib.world;
    if (!world)
        return;
    // Each pair leaves the tree while the live list can still be walked; only then does the splice
    // below take the whole list back at once.
    for (VT_ContactPair *pair = (VT_ContactPair *)world->contactPairs.liveHead; pair;
         pair = (VT_ContactPair *)pair->poolLinks.next)
        VT_RemovePairFromTree(pair);
    VT_PoolSpliceLive(&world->contactPairs, &vt_poolKinds[VT_KIND_CONTACT_PAIR]);
}

void VT_FreeUnusedKinematicBodies()
{
    VT_World *world = vt_lib.world;
    if (!world)
        return;
    VT_KinematicBody *body = (VT_KinematicBody *)world->kinematicBodies.liveHead;
    while (body)
    {
        VT_KinematicBody *next = (VT_KinematicBody *)body->poolLinks.next;
        // Relies on counts made by VT_CountBodyConstraints. They must be fresh, since nothing is
        // detached here and an outdated zero would free a body that a constraint still uses.
        if (body->body.constraintCount == 0)
            VT_PoolFree(&world->kinematicBodies, &vt_poolKinds[VT_KIND_KINEMATIC_BODY], body);
        body = next;
    }
}

VT_KinematicBody *VT_FindKinematicBody(const VT_Transform hostTransform)
{
    VT_World *world = vt_lib.world;
    if (!world)
        return nullptr;
    for (VT_KinematicBody *body = (VT_KinematicBody *)world->kinematicBodies.liveHead; body;
         body = (VT_KinematicBody *)body->poolLinks.next)
    {
        // Compares addresses, not contents: two hosts with equal matrices have separate bodies.
        if (body->body.kinematic.followedTransform == hostTransform)
            return body;
    }
    return nullptr;
}

// Recounts from nothing, so the pooled bodies are zeroed before the links are walked.
void VT_CountBodyConstraints()
{
    VT_World *world = vt_lib.world;
    if (!world)
        return;
    for (VT_Body *body = (VT_Body *)world->bodies.liveHead; body; body = (VT_Body *)body->poolLinks.next)
    {
        body->constraintCount = 0;
        body->rowCount = 0;
    }
    for (VT_KinematicBody *body = (VT_KinematicBody *)world->kinematicBodies.liveHead; body;
         body = (VT_KinematicBody *)body->poolLinks.next)
    {
        body->body.constraintCount = 0;
        body->body.rowCount = 0;
    }
    VT_KindList lists[VT_CONSTRAINT_KIND_COUNT];
    VT_KindLists(world, lists);
    for (const VT_KindList &list : lists)
    {
        for (void *record = list.pool->liveHead; record; record = VT_Links(record, list.poolKind)->next)
        {
            VT_Body *const *bodies = (VT_Body *const *)record;
            int rows = VT_LinkRowCount(record, list.kind);
            for (int k = 0; k < 2; ++k)
            {
                if (!bodies[k])
                    continue;
                // Both ends get the full amount: a link of 3 rows adds one constraint and 3 rows
                // to each of its bodies. A null end is skipped.
                ++bodies[k]->constraintCount;
                bodies[k]->rowCount += rows;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Mass and motion

void VT_SetMass(VT_Body *body, float mass)
{
    body->invMass = 1.0f / ClampPositive(mass, VT_MIN_MASS);
}

void VT_SetInertia(VT_Body *body, const float *inertia)
{
    for (int i = 0; i < 3; ++i)
        body->invInertia[i] = 1.0f / ClampPositive(inertia ? inertia[i] : 0.0f, VT_MIN_INERTIA);
    body->invInertia[3] = 0.0f;
}

void VT_SphereMassProperties(float radius, float *inertia, float *volume)
{
    float v = 4.0f / 3.0f * 3.1415925f * radius * radius * radius;
    *volume = v;
    // The moment of a solid sphere whose mass equals its volume, that is, density 1; for another
    // mass it must be scaled by mass / volume. Radius 1 gives a volume of about 4.19 and a moment
    // of about 1.68.
    float moment = 0.4f * v * radius * radius;
    inertia[0] = inertia[1] = inertia[2] = moment;
}

void VT_BoxMassProperties(const float *size, float *inertia, float *volume)
{
    float x = size[0], y = size[1], z = size[2];
    float v = x * y * z;
    *volume = v;
    // Takes full edge lengths and density 1. A box of 1 by 2 by 3 has volume 6 and k = 0.5, so its
    // moments are 6.5, 5 and 2.5.
    float k = v * 0.083333336f;
    inertia[0] = k * (y * y + z * z);
    inertia[1] = k * (z * z + x * x);
    inertia[2] = k * (x * x + y * y);
}

// Adds to what is already gathered, so several forces can act together. The torque is the cross
// product of the arm from the body's position and the force; a torqueScale of 0 gives a push
// without turning.
void VT_ApplyForceAtPoint(VT_Body *body, const float *force, const float *point, float torqueScale)
{
    float r[3] = {point[0] - body->transform[3][0], point[1] - body->transform[3][1], point[2] - body->transform[3][2]};
    for (int i = 0; i < 3; ++i)
        body->force[i] += force[i];
    body->torque[0] += torqueScale * (r[1] * force[2] - r[2] * force[1]);
    body->torque[1] += torqueScale * (r[2] * force[0] - r[0] * force[2]);
    body->torque[2] += torqueScale * (r[0] * force[1] - r[1] * force[0]);
}

void VT_GetGravityReference(const VT_Body *body, float *out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = body->gravityReference[i];
}

void VT_GroupCentreOfMass(VT_Body *const *bodies, int count, float *centre, float *momentum, float *totalMass)
{
    float sum[3] = {}, p[3] = {};
    float mass = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const VT_Body *body = bodies[i];
        // Bodies of infinite mass (world, kinematic) have no finite share.
        if (!body || !(body->invMass > 0.0f))
            continue;
        float m = 1.0f / body->invMass;
        mass += m;
        for (int j = 0; j < 3; ++j)
        {
            sum[j] += body->transform[3][j] * m;
            p[j] += body->linearVelocity[j] * m;
        }
    }
    *totalMass = mass;
    for (int j = 0; j < 3; ++j)
    {
        momentum[j] = p[j];
        // A group without finite mass gets a centre at the origin instead of a division by zero.
        centre[j] = mass > 0.0f ? sum[j] / mass : 0.0f;
    }
}

// Finds the launch velocity that carries the group's centre to the target under gravity with the
// least change from its present velocity, then spreads that change over the bodies as forces. The
// squared distance is written even when no throw follows.
void VT_ThrowGroupAt(VT_Body *const *bodies, int count, const float *target, float *squaredDistance)
{
    float c[3], momentum[3], mass;
    VT_GroupCentreOfMass(bodies, count, c, momentum, &mass);
    float d[3] = {target[0] - c[0], target[1] - c[1], target[2] - c[2]};
    *squaredDistance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float horizontal = sqrtf(d[0] * d[0] + d[2] * d[2]);
    // A target straight above or below gives no horizontal direction to throw along. A positive
    // mass also proves that the list holds a body, so first below cannot stay null.
    if (horizontal < 0.001f || !(mass > 0.0f))
        return;
    const VT_Body *first = nullptr;
    for (int i = 0; i < count && !first; ++i)
        first = bodies[i];
    float u[3] = {momentum[0] / mass, momentum[1] / mass, momentum[2] / mass};
    float h[3] = {d[0] / horizontal, 0.0f, d[2] / horizontal};
    float slope = d[1] / horizontal;
    // A flight at horizontal speed x lasts horizontal / x, so the rise must start at slope * x - k
    // / x. With 10 units to go on the level and gravity -9.8, k is -49, and x = 7 needs an upward
    // speed of 7.
    float k = 0.5f * first->gravityReference[1] * horizontal;
    float a = u[0] * h[0] + u[2] * h[2];
    float b = u[1];
    float x = 1.0f;
    for (int step = 0; step < 10; ++step)
    {
        float vy = slope * x - k / x;
        float dvy = slope + k / (x * x);
        // Newton's method on (x - a)^2 + (vy - b)^2, the squared change of velocity: g1 is its
        // first derivative and g2 its second.
        float g1 = 2.0f * (x - a) + 2.0f * (vy - b) * dvy;
        float g2 = 2.0f + 2.0f * dvy * dvy + 2.0f * (vy - b) * (-2.0f * k / (x * x * x));
        if (!(fabsf(g2) > 1.0e-12f))
            break;
        float change = g1 / g2;
        x -= change;
        if (!isfinite(x))
            x = 1.0f;
        // Keeps x off zero, as the next round divides by it up to the third power.
        if (fabsf(x) < 0.001f)
            x = 0.001f;
        if (fabsf(change) < 0.001f)
            break;
    }
    // The final horizontal speed is at least 1 in size and keeps its sign.
    if (fabsf(x) < 1.0f)
        x = x < 0.0f ? -1.0f : 1.0f;
    float launch[3] = {x * h[0], slope * x - k / x, x * h[2]};
    float squaredMasses = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (bodies[i] && bodies[i]->invMass > 0.0f)
            squaredMasses += 1.0f / (bodies[i]->invMass * bodies[i]->invMass);
    }
    for (int i = 0; i < count; ++i)
    {
        VT_Body *body = bodies[i];
        if (!body || !(body->invMass > 0.0f))
            continue;
        // Shares go by the square of the mass and add up to the total mass. Masses 1 and 3 get 4 *
        // 1 / 10 = 0.4 and 4 * 9 / 10 = 3.6, so the heavier body also gains more speed.
        float share = mass / squaredMasses / (body->invMass * body->invMass);
        for (int j = 0; j < 3; ++j)
            body->force[j] += (launch[j] - u[j]) * share;
    }
}

// ---------------------------------------------------------------------------
// Prediction

void VT_PredictBody(VT_Body *body, float dt)
{
    float end[3];
    for (int i = 0; i < 3; ++i)
        end[i] = body->transform[3][i] + dt * body->linearVelocity[i];
    PredictRotation(body, dt, VT_PREDICT_ANGLE_CAP);
    for (int i = 0; i < 3; ++i)
    {
        body->predictedTransform[3][i] = end[i];
        // Measured from otherPosition, which the swap below makes the transform's position, so
        // transform plus displacement gives the predicted position. From transform 5, other 4,
        // speed 10 and dt 0.1, the end is 6 and the displacement 2; afterwards transform is 4 and
        // other 5.
        body->displacement[i] = end[i] - body->otherPosition[i];
    }
    body->motionFraction = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        float t = body->otherPosition[i];
        body->otherPosition[i] = body->transform[3][i];
        body->transform[3][i] = t;
    }
}

// Unlike a dynamic body, a kinematic one keeps its transform as the start of the motion: there is
// no swap, the displacement is measured from the transform itself, and motionFraction starts at 0.
// Its turn has a cap of its own.
void VT_PredictKinematicBody(VT_Body *body, float dt)
{
    float end[3];
    for (int i = 0; i < 3; ++i)
        end[i] = body->transform[3][i] + dt * body->linearVelocity[i];
    PredictRotation(body, dt, VT_KINEMATIC_ANGLE_CAP);
    for (int i = 0; i < 3; ++i)
    {
        body->predictedTransform[3][i] = end[i];
        body->displacement[i] = end[i] - body->transform[3][i];
    }
    body->motionFraction = 0.0f;
}
