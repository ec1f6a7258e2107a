// The island solve job: every island of one solver context, each over its
// own sub-steps, with kinematic bodies replaced by per-job copies so that two
// jobs never write one record.
#include "physics/vt/vt_local.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

namespace
{
// Carves with 4-byte alignment (undo records).
void *ContextAlloc4(VT_SolverContext *context, uint32_t size)
{
    uintptr_t start = ((uintptr_t)context->arenaCursor + 3) & ~(uintptr_t)3;
    if (!context->arenaCursor || start > (uintptr_t)context->arenaEnd || size > (uintptr_t)context->arenaEnd - start)
        return nullptr;
    context->arenaCursor = (char *)(start + size);
    return (void *)start;
}

// A per-job copy of a kinematic body: the body and its own tree node.
struct KinematicCopy
{
    VT_Body body;
    VT_TreeNode node;
    KinematicCopy *nextCopy;
};

struct UndoRecord
{
    UndoRecord *next;
    VT_Body **reference;
    VT_Body *body;
};

struct IslandState
{
    VT_TreeNode *copyTree;
    KinematicCopy *copies;
    UndoRecord *undo;
    bool outOfRoom;
};

// Points a constraint's reference to a kinematic body at this job's copy.
void Localise(VT_SolverContext *context, IslandState *state, VT_Body **references)
{
    VT_Body **reference = nullptr;
    if (references[0] && (references[0]->flags & VT_BODY_KINEMATIC))
        reference = &references[0];
    else if (references[1] && (references[1]->flags & VT_BODY_KINEMATIC))
        reference = &references[1];
    if (!reference)
        return;
    VT_Body *body = *reference;
    uint32_t key[2] = {(uint32_t)(uintptr_t)body, 0};
    VT_TreeNode *node = VT_TreeFind(state->copyTree, key);
    KinematicCopy *copy;
    if (node)
    {
        copy = (KinematicCopy *)((char *)node - offsetof(KinematicCopy, node));
    }
    else
    {
        copy = (KinematicCopy *)VT_ContextAlloc(context, sizeof(KinematicCopy));
        if (!copy)
        {
            // Without room the constraint keeps the body itself, which is
            // external to every row: solved, but not private to this job.
            state->outOfRoom = true;
            return;
        }
        memcpy(&copy->body, body, sizeof(VT_Body));
        copy->body.flags |= VT_BODY_MOVED;
        copy->body.solverRecord = nullptr;
        copy->node.key[0] = key[0];
        copy->node.key[1] = 0;
        VT_TreeInsert(&state->copyTree, &copy->node);
        copy->nextCopy = state->copies;
        state->copies = copy;
    }
    UndoRecord *undo = (UndoRecord *)ContextAlloc4(context, sizeof(UndoRecord));
    if (!undo)
    {
        state->outOfRoom = true;
        return;
    }
    undo->next = state->undo;
    undo->reference = reference;
    undo->body = body;
    state->undo = undo;
    *reference = &copy->body;
}

template <typename Fn> void ForEachOfKind(VT_Body *head, int kind, Fn fn)
{
    for (void *record = head->islandLists[kind - 1]; record; record = *(void **)VT_IslandNextLink(record))
        fn(record);
}

inline VT_Manifold *ManifoldOf(void *m)
{
    return (VT_Manifold *)m;
}

// Contact patches of one pair: one per manifold of its current list.
void BuildPairRows(VT_SolverContext *context, VT_ContactPair *pair, float h)
{
    pair->previousManifolds = nullptr;
    VT_Body *a = pair->bodyA;
    VT_Body *b = pair->bodyB;
    if (!a || !a->solverRecord)
        return;
    for (VT_Manifold *m = pair->currentManifolds; m; m = m->next)
    {
        if (m->pointCount <= 0 || m->pointCount > 5)
            continue;
        VT_ContactPatch *patch = VT_AddContactPatch(context, m->pointCount);
        if (!patch)
            continue; // no room: no rows from this manifold in this sub-step
        const float(*pointsA)[4] = VT_ManifoldPointsA(m);
        const float(*pointsB)[4] = VT_ManifoldPointsB(m);
        VT_ImpulseSlot *caches = VT_ManifoldCaches(m);
        for (int i = 0; i < 3; ++i)
            patch->n[i] = m->normal[i];
        patch->mu = m->friction;
        for (int k = 0; k < m->pointCount; ++k)
        {
            float r1[3], q[3];
            VT_RotateVector(a->transform, pointsA[k], r1);
            if (b)
                VT_RotateVector(b->transform, pointsB[k], q);
            else
                memcpy(q, pointsB[k], sizeof(q));
            VT_PatchPoint *p = &patch->points[k];
            VT_SetupContactPoint(patch, p, a, r1, b, q, &caches[k * 3], h, m);
        }
    }
}
} // namespace

void VT_SolveIsland(VT_SolverContext *context, VT_Body *head)
{
    float T = head->islandStep;
    int S = head->islandPasses > 0 ? head->islandPasses : 1;
    context->arenaCursor = context->arenaStart;
    IslandState state = {};

    for (VT_Body *body = head; body; body = body->islandNext)
    {
        for (int i = 0; i < 3; ++i)
        {
            float t = body->otherPosition[i];
            body->otherPosition[i] = body->transform[3][i];
            body->transform[3][i] = t;
        }
    }
    for (int kind = 1; kind <= VT_CONSTRAINT_KIND_COUNT; ++kind)
    {
        ForEachOfKind(head, kind, [&](void *record) {
            Localise(context, &state, (VT_Body **)record);
            VT_ConstraintBeforeIsland(record, kind, T);
        });
    }
    for (VT_Body *body = head; body; body = body->islandNext)
        body->flags &= ~VT_BODY_MOVED;
    for (KinematicCopy *copy = state.copies; copy; copy = copy->nextCopy)
        copy->body.flags &= ~VT_BODY_MOVED;

    context->arenaMark = context->arenaCursor;
    int first = context->velocityIterations / S;
    int second = context->positionIterations / S;
    context->firstSweepBudget = first > 1 ? first : 1;
    context->secondSweepBudget = second > 1 ? second : 1;
    context->firstThreshold = VT_FIRST_THRESHOLD;
    context->secondThreshold = VT_SECOND_THRESHOLD;
    float h = T / (float)S;
    context->subStepLength = h;

    for (int i = 0; i < S; ++i)
    {
        VT_ResetContextRows(context);
        for (VT_Body *body = head; body; body = body->islandNext)
        {
            // A body that finds no room is external to the rows of this
            // sub-step rather than written past the slice.
            if (!VT_AddSolverBody(context, body))
                state.outOfRoom = true;
        }
        for (int kind = 1; kind <= VT_CONSTRAINT_KIND_COUNT; ++kind)
        {
            ForEachOfKind(head, kind, [&](void *record) {
                if (kind == 8)
                    BuildPairRows(context, (VT_ContactPair *)record, h);
                else if (!VT_BuildConstraintRows(context, record, kind, h))
                    state.outOfRoom = true;
            });
        }
        context->readFrame = context->frameBase + i;
        context->writeFrame = i + 1 == S ? context->nextFrameBase : context->frameBase + i + 1;
        VT_SolveRows(context);
        VT_ReleaseSolverBodies(context);
        for (KinematicCopy *copy = state.copies; copy; copy = copy->nextCopy)
            VT_AdvanceCopy(&copy->body, h);
        for (int kind = 3; kind <= 6; kind += 3)
        {
            ForEachOfKind(head, kind, [&](void *record) { VT_ConstraintAfterPass(record, kind, h); });
        }
    }

    for (UndoRecord *undo = state.undo; undo; undo = undo->next)
        *undo->reference = undo->body;

    for (int kind : {1, 5, 7})
    {
        ForEachOfKind(head, kind, [&](void *record) { VT_ConstraintAfterIsland(record, kind, T); });
    }
    ForEachOfKind(head, 8, [&](void *record) {
        VT_ContactPair *pair = (VT_ContactPair *)record;
        if (pair->bodyB && (pair->bodyB->flags & VT_BODY_WORLD) && pair->bodyA)
        {
            for (VT_Manifold *m = pair->currentManifolds; m; m = m->next)
            {
                if (m->timeOfImpact < pair->bodyA->motionFraction)
                    pair->bodyA->motionFraction = m->timeOfImpact;
            }
        }
        pair->previousManifolds = pair->currentManifolds;
        pair->currentManifolds = nullptr;
    });
    for (VT_Body *body = head; body; body = body->islandNext)
    {
        for (int i = 0; i < 3; ++i)
            body->otherPosition[i] += body->motionFraction * body->displacement[i];
    }
    if (state.outOfRoom)
        VT_Printf("island of %d bodies does not fit its solver slice: solved with the rows that fit",
                  head->islandBodyCount);
}

void VT_SolveIslandJob(void *data)
{
    VT_SolverContext *context = (VT_SolverContext *)data;
    for (VT_Body *head = context->islandList; head; head = head->nextIsland)
        VT_SolveIsland(context, head);
}

// ---------------------------------------------------------------------------
// Contact points of a manifold

namespace
{
// How far apart a point's two sides may be and still bounce (units).
constexpr float kBounceTouch = 0.001f;
}

void VT_SetupContactPoint(VT_ContactPatch *patch, VT_PatchPoint *p, VT_Body *a, const float *r1, VT_Body *b,
                          const float *q, VT_ImpulseSlot *slots, float h, const VT_Manifold *m)
{
    const float *n = patch->n;
    // The relative velocity decides the tangent: along the sliding, with
    // the sliding this sub-step's gravity, forces and torques are about to
    // add (the rows are built before they are applied). From the leftover
    // velocity alone the one tangent turns 90 degrees each sub-step and
    // what pushes across it goes unresisted: a box held by its friction
    // crept down a slope at half a sub-step's share of gravity a sub-step,
    // and one pushed sideways by half its weight slid off at 5 units a
    // second.
    float vrel[3];
    VT_RelativePointVelocity(a, r1, b, q, vrel);
    const VT_Body *moving[2] = {a, b && b->solverRecord ? b : nullptr};
    const float *offsets[2] = {r1, q};
    for (int k = 0; k < 2; ++k)
    {
        const VT_Body *body = moving[k];
        if (!body)
            continue;
        float spin[3] = {}, push[3] = {};
        for (int i = 0; body->solverRecord && i < 3; ++i)
            spin[i] = h * VT_Dot3(body->solverRecord->invInertiaWorld[i], body->torque);
        VT_Cross3(spin, offsets[k], push);
        float sign = k == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 3; ++i)
            vrel[i] += sign * (h * (body->gravityReference[i] + body->invMass * body->force[i]) + push[i]);
    }
    float along = VT_Dot3(vrel, n);
    float t[4] = {vrel[0] - along * n[0], vrel[1] - along * n[1], vrel[2] - along * n[2], 0.0f};
    if (VT_Dot3(t, t) < 0.0001f * 0.0001f)
    {
        VT_LinearRow probe;
        VT_SetupLinearRow(&probe, a, r1, b, q, n, nullptr, nullptr);
        float u[3];
        VT_LinearRowResponse(&probe, u);
        float un = VT_Dot3(u, n);
        for (int i = 0; i < 3; ++i)
            t[i] = u[i] - un * n[i];
        if (VT_Dot3(t, t) < 0.0001f * 0.0001f)
            VT_Vec3Perpendicular(t, n);
    }
    VT_Vec3Normalize(t, t);
    VT_SetupPatchPoint(patch, p, a, r1, b, q, t, slots);

    // Overlap and the bias that removes it; a gap may close in the step.
    float xa[3], xb[3];
    for (int i = 0; i < 3; ++i)
    {
        xa[i] = a->transform[3][i] + r1[i];
        xb[i] = (b ? b->transform[3][i] : 0.0f) + q[i];
    }
    float e = n[0] * (xa[0] - xb[0]) + n[1] * (xa[1] - xb[1]) + n[2] * (xa[2] - xb[2]);
    float bias = -e / (h > 1.0f / 240.0f ? h : 1.0f / 240.0f);
    if (bias < 0.0f)
    {
        bias *= 0.3f;
        if (bias < -170.0f)
            bias = -170.0f;
    }
    p->targetT = 0.0f;
    if (bias >= 0.0f)
    {
        p->targetN = bias;
        p->biasN = 0.0f;
    }
    else
    {
        p->targetN = 0.0f;
        p->biasN = bias;
    }

    // Restitution of an impact fast enough to bounce. A point counts as
    // touching within kBounceTouch of its partner: the time of impact puts
    // a landing body back exactly where its points touch, so the sign of
    // their depth is rounding, and a flat box whose corners fell either
    // side of 0 bounced on some of them only and turned over. The approach
    // is taken with the bodies' turn from before the last sub-step's
    // rows: a gap closed in that sub-step brought every corner down at
    // once by turning the body by the gaps' difference, and bouncing that
    // turn back grew a flat box's tilt a hundredfold each bounce. The slip
    // the tangent adds is left out: with it every bounce of a box of
    // restitution 1 came back a sub-step's gravity faster than it landed.
    if (m && m->restitution > 0.00001f && m->maxBounceSpeed > 0.00001f && e >= -kBounceTouch)
    {
        float sa[3], sb[3] = {}, ca[3], cb[3] = {};
        VT_PointVelocity(a->startLinearVelocity, a->startAngularVelocity, r1, sa);
        VT_PointVelocity(a->linearVelocity, a->startAngularVelocity, r1, ca);
        if (b)
        {
            VT_PointVelocity(b->linearVelocity, b->solverRecord ? b->startAngularVelocity : b->angularVelocity, q, cb);
            // A body outside the rows (a kinematic copy, the world) is not
            // integrated, so its start velocities are not this sub-step's:
            // it moves with its stored velocity throughout.
            if (b->solverRecord)
                VT_PointVelocity(b->startLinearVelocity, b->startAngularVelocity, q, sb);
            else
                memcpy(sb, cb, sizeof(sb));
        }
        float startAlong = n[0] * (sa[0] - sb[0]) + n[1] * (sa[1] - sb[1]) + n[2] * (sa[2] - sb[2]);
        float nowAlong = n[0] * (ca[0] - cb[0]) + n[1] * (ca[1] - cb[1]) + n[2] * (ca[2] - cb[2]);
        float g = nowAlong > startAlong ? nowAlong : startAlong;
        float gravity = 0.3f * sqrtf(VT_Dot3(a->gravityReference, a->gravityReference));
        if (g > 0.0f && gravity * gravity < g * g)
        {
            float o = m->restitution * g;
            if (o > m->maxBounceSpeed)
                o = m->maxBounceSpeed;
            if (p->biasN > -0.00001f)
                p->targetN -= o;
            else if (-o < p->biasN)
            {
                p->targetN = -o;
                p->biasN = 0.0f;
            }
        }
    }
}
