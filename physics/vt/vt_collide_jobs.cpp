// The narrow phase of a collision step: the candidate buckets go to
// collision jobs that share the rest of frame arena A, each making the
// manifolds of its touching pairs; the manifolds are then linked to their
// contact pairs on the stepping thread.
#include "physics/vt/vt_local.h"

#include <string.h>

namespace
{
VT_CollideJobRecord vt_collideJobs[VT_MAX_COLLIDE_JOBS];

// Profiling zone of the linking.
constexpr int kLinkZone = 20;
} // namespace

VT_CollideJobRecord *VT_CollideJobRecords()
{
    return vt_collideJobs;
}

void VT_CollideJob(void *data)
{
    VT_CollideJobRecord *record = (VT_CollideJobRecord *)data;
    // The gather scratch lives on the job's own stack, rewound for each pair.
    alignas(16) char scratch[VT_GATHER_SCRATCH_BYTES];
    VT_ManifoldBuilder builder;
    VT_InitManifoldBuilder(&builder, scratch, sizeof(scratch), record->arenaStart, record->arenaSize, record->pairTree);
    for (VT_Candidate *c = record->candidates; c; c = c->next)
    {
        if (VT_BoxBoxCollideCandidate(&builder, c))
            continue;
        VT_GjkContact contact;
        if (VT_GjkCollideCandidate(c, &contact))
            VT_BuildManifold(&builder, c, &contact);
    }
    record->output = builder.head;
}

void VT_DispatchCollideJobs(VT_CandidateBatches *batches)
{
    VT_World *world = vt_lib.world;
    if (!world || !batches)
        return;
    int k = batches->bucketCount;
    if (k <= 0)
        return;
    if (k > VT_MAX_COLLIDE_JOBS)
        k = VT_MAX_COLLIDE_JOBS;

    // The whole rest of frame arena A, in equal 16-byte shares.
    VT_FrameArena *arena = &world->frameArenaA;
    uintptr_t start = ((uintptr_t)arena->current + 15) & ~(uintptr_t)15;
    uintptr_t end = (uintptr_t)arena->end;
    uint32_t total = start < end ? (uint32_t)(end - start) : 0;
    if (start < end)
        arena->current = arena->end;
    uint32_t share = total / (uint32_t)k & ~15u;

    VT_JobModule module = {VT_CollideJob, "phys_gjk_collide_jq_module", nullptr, sizeof(VT_CollideJobRecord)};
    for (int i = 0; i < k; ++i)
    {
        VT_CollideJobRecord *record = &vt_collideJobs[i];
        memset(record, 0, sizeof(*record));
        VT_Candidate *candidates = batches->buckets[i].head;
        if (!candidates)
            continue;
        record->arenaStart = (char *)(start + (uintptr_t)share * i);
        record->arenaSize = share;
        record->pairTree = world->pairTreeRoot;
        record->candidates = candidates;
        module.data = record;
        VT_QueueJob(&module);
    }
    VT_WaitForJobs();

    for (int i = 0; i < k; ++i)
    {
        VT_ProfileBegin(kLinkZone);
        VT_LinkManifolds(vt_collideJobs[i].output);
        VT_ProfileEnd(kLinkZone);
    }
}

namespace
{
bool IsFixed(const VT_Body *body)
{
    return !body || (body->flags & (VT_BODY_WORLD | VT_BODY_KINEMATIC));
}
}   // namespace

void VT_LinkManifolds(VT_Manifold *list)
{
    VT_Manifold *next;
    for (VT_Manifold *m = list; m; m = next)
    {
        next = m->next;
        const VT_Candidate *candidate = (const VT_Candidate *)m->candidate;
        // The candidate lives in the collision scratch, which the same
        // sub-step hands on as its island buffer.
        m->candidate = nullptr;
        VT_ContactPair *pair = m->pair;
        if (!pair && candidate)
        {
            VT_Body *a = candidate->proxyA->body, *b = candidate->proxyB->body;
            // The solve drives body A of a pair, so a new pair of a fixed
            // (world or kinematic) body and a moving one puts the moving one
            // first.
            pair = IsFixed(a) && !IsFixed(b) ? VT_GetContactPair(b, a) : VT_GetContactPair(a, b);
            // A pair made by an earlier manifold of this step may have the
            // other body order.
            if (pair && pair->bodyA != a)
                VT_FlipManifold(m);
        }
        if (!pair)
        {
            m->next = nullptr;
            continue;
        }
        m->pair = pair;
        pair->kind = (int)(m->flags & 7);
        m->next = pair->currentManifolds;
        pair->currentManifolds = m;
    }
}
