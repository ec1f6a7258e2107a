// The world step: a frame cut into equal sub-steps; each predicts the
// bodies, lets the host collide, prunes and orders contact pairs, joins the
// bodies into islands and solves the islands on solver jobs.
#include "physics/vt/vt_local.h"

#include <string.h>

namespace
{
// The link is read after fn returns, so fn must not free the body it is given.
template <typename Fn> void ForEachBody(VT_World *world, Fn fn)
{
    for (VT_Body *body = (VT_Body *)world->bodies.liveHead; body; body = (VT_Body *)body->poolLinks.next)
        fn(body);
}

template <typename Fn> void ForEachKinematic(VT_World *world, Fn fn)
{
    for (VT_KinematicBody *body = (VT_KinematicBody *)world->kinematicBodies.liveHead; body;
         body = (VT_KinematicBody *)body->poolLinks.next)
        fn(body);
}

// Stable merge sort of a singly linked list (no buffer needed), by a key
// that less() orders; equal keys keep their order.
template <typename T, typename Next, typename Less> T *SortList(T *head, Next next, Less less)
{
    if (!head || !*next(head))
        return head;
    // Split in the middle.
    T *slow = head, *fast = *next(head);
    // fast starts one record ahead so that the second half is not empty. Five records split into 3
    // and 2, and two into 1 and 1; starting both at the head would leave a list of two whole and
    // the recursion without an end.
    while (fast && *next(fast))
    {
        slow = *next(slow);
        fast = *next(*next(fast));
    }
    T *second = *next(slow);
    *next(slow) = nullptr;
    T *a = SortList(head, next, less);
    T *b = SortList(second, next, less);
    T *result = nullptr;
    // tail is the address of the link to fill next, so the first record is attached in the same
    // way as the rest.
    T **tail = &result;
    while (a && b)
    {
        // Take from the second half only when it is strictly first.
        if (less(b, a))
        {
            *tail = b;
            b = *next(b);
        }
        else
        {
            *tail = a;
            a = *next(a);
        }
        tail = next(*tail);
    }
    *tail = a ? a : b;
    return result;
}

void PrunePairs(VT_World *world)
{
    VT_ContactPair *pair = (VT_ContactPair *)world->contactPairs.liveHead;
    while (pair)
    {
        // Freeing the pair may change its links, so the next one is read beforehand.
        VT_ContactPair *next = (VT_ContactPair *)pair->poolLinks.next;
        if (VT_ManifoldListPointCount(pair->currentManifolds) == 0)
            VT_FreeContactPair(pair);
        pair = next;
    }
}

// Pairs of lower kinds first; the live list relinked in that order.
void OrderPairs(VT_World *world)
{
    // Three pairs or fewer keep the order they have, so code after this cannot count on sorted
    // kinds in a short list.
    if (world->contactPairs.liveCount <= 3)
        return;
    auto next = [](VT_ContactPair *p) { return (VT_ContactPair **)&p->poolLinks.next; };
    auto less = [](VT_ContactPair *a, VT_ContactPair *b) { return a->kind < b->kind; };
    // A list already in order (pairs of one kind, as a pile of boxes makes)
    // stays as the stable sort would leave it, its links as they are.
    bool ordered = true;
    // One look at each pair of neighbours is enough, and the first that stands out of order ends
    // the scan. The list has a head here, because short lists have already returned.
    for (VT_ContactPair *p = (VT_ContactPair *)world->contactPairs.liveHead; ordered && *next(p); p = *next(p))
        ordered = !less(*next(p), p);
    if (ordered)
        return;
    VT_ContactPair *head = SortList((VT_ContactPair *)world->contactPairs.liveHead, next, less);
    world->contactPairs.liveHead = head;
    VT_ContactPair *prev = nullptr;
    // The sort rewrites the next links alone, so the prev links are rebuilt from the new order.
    for (VT_ContactPair *p = head; p; p = (VT_ContactPair *)p->poolLinks.next)
    {
        p->poolLinks.prev = prev;
        prev = p;
    }
}

// Gives null for a missing body and for a kinematic one, whose head VT_BuildIslands clears. Such
// bodies therefore do not join islands: two boxes resting on one kinematic floor stay in separate
// islands.
VT_Body *RootOf(VT_Body *body)
{
    return body ? body->islandHead : nullptr;
}

void CountAndUnion(VT_Body *a, VT_Body *b, int rows)
{
    VT_Body *bodies[2] = {a, b};
    for (VT_Body *body : bodies)
    {
        if (!body)
            continue;
        // Kinematic bodies are counted as well, although they belong to no island.
        ++body->constraintCount;
        body->rowCount += rows;
    }
    VT_Body *ra = RootOf(a), *rb = RootOf(b);
    if (!ra || !rb || ra == rb)
        return;
    // The smaller island joins the larger; on equal sizes body B's joins A's.
    VT_Body *large = ra, *small = rb;
    // Only the smaller side gets new heads, which keeps repeated joins cheap. With 3 bodies on A's
    // side and 5 on B's, the 3 are relabelled and the larger head then counts 8.
    if (ra->islandBodyCount < rb->islandBodyCount)
    {
        large = rb;
        small = ra;
    }
    large->islandTail->islandNext = small;
    large->islandTail = small->islandTail;
    large->islandBodyCount += small->islandBodyCount;
    for (VT_Body *body = small; body; body = body->islandNext)
        body->islandHead = large;
    // A count of 0 marks a body that is no longer a head; the later walks in VT_BuildIslands use
    // it to pass over such bodies.
    small->islandBodyCount = 0;
    small->islandTail = nullptr;
}

} // namespace

int VT_StepContextCount(const VT_World *world)
{
    int n = world->solverContexts;
    // A count out of range gives the default rather than the nearest limit.
    return n >= 1 && n <= VT_SOLVER_CONTEXT_COUNT ? n : VT_DEFAULT_STEP_CONTEXTS;
}

VT_Body **VT_IslandNextLink(void *record)
{
    // Every record's third word is its island link.
    return (VT_Body **)((void **)record + 2);
}

// Works in stages that depend on each other: reset the bodies, join them over the constraint
// records, set the passes of each island, hand the records to their heads, then share the heads
// among the contexts. The contexts must arrive with empty lists and zero load. Returns the largest
// pass count of any island, or 0 without bodies.
int VT_BuildIslands(VT_World *world, VT_SolverContext *contexts, float h)
{
    ForEachBody(world, [](VT_Body *body) {
        body->constraintCount = body->rowCount = 0;
        body->islandHead = body;
        body->islandTail = body;
        body->islandNext = nullptr;
        body->islandBodyCount = 1;
    });
    ForEachKinematic(world, [](VT_KinematicBody *k) {
        k->body.constraintCount = k->body.rowCount = 0;
        // A null head keeps a kinematic body from linking the islands it touches.
        k->body.islandHead = nullptr;
    });

    VT_KindList lists[VT_CONSTRAINT_KIND_COUNT];
    VT_KindLists(world, lists);
    for (const VT_KindList &list : lists)
    {
        for (void *record = list.pool->liveHead; record; record = VT_Links(record, list.poolKind)->next)
        {
            // A record of any kind begins with its two body pointers, which lets one loop serve
            // all the lists.
            VT_Body *const *bodies = (VT_Body *const *)record;
            CountAndUnion(bodies[0], bodies[1], VT_LinkRowCount(record, list.kind));
        }
    }

    int largest = 0;
    ForEachBody(world, [&](VT_Body *head) {
        if (head->islandBodyCount <= 0)
            return;
        for (void *&list : head->islandLists)
            list = nullptr;
        // The strictest body sets the step for its whole island.
        float m = head->maxIslandStep;
        for (VT_Body *body = head; body; body = body->islandNext)
        {
            if (body->maxIslandStep < m)
                m = body->maxIslandStep;
        }
        int p = 1;
        if (m > 0.0f)
        {
            float ratio = h / m;
            // The ratio is limited before the cast, because a float too large for an int has no
            // defined result. With h = 0.02 and m = 0.006 the ratio 3.33 gives 3; as 0.02 / 3 is
            // still above 0.006, the next line but one makes it 4. A limit of zero or less leaves
            // one pass.
            p = ratio < 1.0f ? 1 : (ratio > 1000000.0f ? 1000000 : (int)ratio);
            if (h / (float)p > m)
                ++p;
        }
        // The island keeps the whole sub-step here, with the number of passes beside it.
        head->islandStep = h;
        head->islandPasses = p;
        if (p > largest)
            largest = p;
    });

    // Distribution: each record at the head of its island's list of its kind.
    for (const VT_KindList &list : lists)
    {
        // This needs a second walk over the records, since a head is final only once the joins are
        // done.
        for (void *record = list.pool->liveHead; record; record = VT_Links(record, list.poolKind)->next)
        {
            VT_Body *const *bodies = (VT_Body *const *)record;
            // Either side may lack a head. If both have one, it is the same, as the records joined
            // them earlier.
            VT_Body *root = RootOf(bodies[0]) ? RootOf(bodies[0]) : RootOf(bodies[1]);
            if (!root)
                continue; // two kinematic or world bodies: nothing to solve
            void **link = (void **)VT_IslandNextLink(record);
            *link = root->islandLists[list.kind - 1];
            // Each record goes in front, so an island's list runs opposite to the live list. Kinds
            // count from 1 and the lists from 0.
            root->islandLists[list.kind - 1] = record;
        }
    }

    // The heads, largest first (ties in world order), each to the least
    // loaded context.
    VT_Body *heads = nullptr;
    VT_Body **tail = &heads;
    ForEachBody(world, [&](VT_Body *body) {
        if (body->islandBodyCount > 0)
        {
            *tail = body;
            tail = &body->nextIsland;
        }
    });
    *tail = nullptr;
    // Placing the large islands first lets the small ones even out the loads.
    heads = SortList(
        heads, [](VT_Body *b) { return &b->nextIsland; },
        [](VT_Body *a, VT_Body *b) { return a->islandBodyCount > b->islandBodyCount; });
    const int contextCount = VT_StepContextCount(world);
    VT_Body *head = heads;
    while (head)
    {
        // nextIsland is about to be reused for the context's own list, so the following head is
        // read first.
        VT_Body *next = head->nextIsland;
        if (vt_lib.profile.counter)
            vt_lib.profile.counter(6, 1);
        VT_SolverContext *best = &contexts[0];
        for (int j = 1; j < contextCount; ++j)
        {
            // Load counts bodies, and a tie goes to the lower context. Islands of 5, 4, 3 and 3 on
            // two contexts end as 5 + 3 and 4 + 3.
            if (contexts[j].load < best->load)
                best = &contexts[j];
        }
        head->nextIsland = best->islandList;
        best->islandList = head;
        best->load += head->islandBodyCount;
        head = next;
    }
    return largest;
}

namespace
{
void VT_RunJobRecord(void *record)
{
    const VT_JobRecord *job = (const VT_JobRecord *)record;
    job->module.function(job->module.data);
}

const VT_JobDescriptor vt_jobDescriptor = {VT_RunJobRecord};
} // namespace

// Null restores the empty callbacks, with which jobs run inside VT_QueueJob and waiting returns at
// once.
void VT_SetJobCallbacks(const VT_JobCallbacks *callbacks)
{
    if (callbacks)
        vt_lib.jobs = *callbacks;
    else
        vt_lib.jobs = VT_JobCallbacks{};
}

const VT_JobCallbacks *VT_GetJobCallbacks()
{
    return &vt_lib.jobs;
}

void VT_QueueJob(const VT_JobModule *module)
{
    // The record lives on this stack frame, so a queue callback that runs the job later has to
    // copy it before returning.
    VT_JobRecord record = {};
    record.module = *module;
    record.descriptor = &vt_jobDescriptor;
    if (vt_lib.jobs.queue)
        vt_lib.jobs.queue(&record);
    else
        VT_RunJobRecord(&record);
}

void VT_WaitForJobs()
{
    if (vt_lib.jobs.wait)
        vt_lib.jobs.wait();
}

void VT_DispatchSolverJobs(VT_World *world, VT_SolverContext *contexts, int frameBase, int nextFrameBase)
{
    VT_JobModule module = {VT_SolveIslandJob, "phys_jq_constraint_solver_module", nullptr, sizeof(VT_SolverContext)};
    const int contextCount = VT_StepContextCount(world);
    for (int j = 0; j < contextCount; ++j)
    {
        VT_SolverContext *context = &contexts[j];
        // A context that received no island gets no job.
        if (!context->islandList)
            continue;
        context->frameBase = frameBase;
        context->nextFrameBase = nextFrameBase;
        context->velocityIterations = world->velocityIterations;
        context->positionIterations = world->positionIterations;
        // One module serves all the jobs, with only its data changed, because VT_QueueJob copies
        // it into each record. The contexts themselves are passed by pointer and must stay
        // untouched until the wait below is over.
        module.data = context;
        VT_QueueJob(&module);
    }
    VT_WaitForJobs();
}

// The order matters: the host collides bodies at their predicted places, empty pairs go before
// islands are built so that they join nothing, and the solver runs on the finished islands.
void VT_WorldSubstep(VT_World *world, float h, bool last)
{
    VT_ProfileBegin(3);
    world->subStepLength = h;
    ForEachBody(world, [](VT_Body *body) { body->flags |= VT_BODY_MOVED; });
    ForEachKinematic(world, [](VT_KinematicBody *k) { k->body.flags |= VT_BODY_MOVED; });
    world->flags |= VT_WORLD_IN_COLLISION;
    VT_ProfileBegin(4);
    ForEachBody(world, [h](VT_Body *body) { VT_PredictBody(body, h); });
    ForEachKinematic(world, [h](VT_KinematicBody *k) { VT_PredictKinematicBody(&k->body, h); });
    VT_ProfileEnd(4);
    if (vt_lib.profile.counter)
        vt_lib.profile.counter(4, world->bodies.liveCount);
    if (world->collideCallback)
        world->collideCallback();
    world->flags &= ~VT_WORLD_IN_COLLISION;
    VT_ProfileBegin(29);
    PrunePairs(world);
    VT_ProfileEnd(29);
    VT_ProfileEnd(3);
    VT_ProfileBegin(28);
    // Sorting comes before the islands are built, as their record lists take their order from the
    // live list.
    OrderPairs(world);
    VT_ProfileEnd(28);

    // Contexts: an equal slice of the island buffer each.
    const int contextCount = VT_StepContextCount(world);
    // The division drops any remainder: 1000 split over 3 contexts gives 333 each, with the last
    // unit unused. Without a buffer the arena pointers are null.
    uint32_t slice = world->islandCapacity > 0 ? (uint32_t)world->islandCapacity / (uint32_t)contextCount : 0;
    for (int j = 0; j < contextCount; ++j)
    {
        VT_SolverContext *context = &world->contexts[j];
        char *start = world->islandBuffer ? (char *)world->islandBuffer + slice * j : nullptr;
        context->arenaStart = context->arenaCursor = context->arenaMark = start;
        context->arenaEnd = start ? start + slice : nullptr;
        // VT_BuildIslands adds to the list and the load, so what the last sub-step left must be
        // cleared.
        context->islandList = nullptr;
        context->load = 0;
    }
    VT_ProfileBegin(27);
    int passes = VT_BuildIslands(world, world->contexts, h);
    VT_ProfileEnd(27);

    VT_ProfileBegin(30);
    vt_lib.inCollision = 1;
    VT_DispatchSolverJobs(world, world->contexts, world->stepCounter, world->stepCounter + passes);
    // The counter advances by the passes of the island that needs most, so the next sub-step
    // starts beyond the range given to these jobs.
    world->stepCounter += passes;
    vt_lib.inCollision = 0;
    VT_ProfileEnd(30);

    VT_ProfileBegin(26);
    ForEachKinematic(world, [last](VT_KinematicBody *k) {
        k->body.flags &= ~VT_BODY_MOVED;
        // The last sub-step takes the followed transform itself, so rounding over the sub-steps
        // does not leave the body beside its target.
        if (last && k->body.kinematic.followedTransform)
            VT_CopyTransform(k->body.transform, k->body.kinematic.followedTransform);
        else
            VT_CopyTransform(k->body.transform, k->body.predictedTransform);
    });
    VT_ProfileEnd(26);

    // What was placed in arena A during this sub-step stays readable in B through the next one.
    // The arena that becomes A is rewound, which ends the data of the sub-step before.
    VT_FrameArena swap = world->frameArenaA;
    world->frameArenaA = world->frameArenaB;
    world->frameArenaB = swap;
    world->frameArenaA.current = world->frameArenaA.start;
}

void VT_WorldStepSubsteps(VT_World *world, float dt)
{
    // Written as negated comparisons, the tests refuse NaN as well as zero and negative values. A
    // refused step returns before the forces are cleared, so they remain for the next call.
    if (!(dt > 0.0f) || !(world->maxSubStep > 0.0f))
        return;
    float ratio = dt / world->maxSubStep;
    // With dt = 0.05 and a largest sub-step of 0.02 the ratio 2.5 gives 2; 0.05 / 2 is still too
    // long, so 3 sub-steps of about 0.0167 are taken.
    int n = ratio < 1.0f ? 1 : (ratio > 1000.0f ? 1000 : (int)ratio);
    if (dt / (float)n > world->maxSubStep)
        ++n;
    float h = dt / (float)n;
    float inv = 1.0f / dt;
    // Divides the gathered force and torque by the frame time: 2 with dt = 0.5 becomes 4, which
    // held over the whole frame amounts to 2 again, however many sub-steps there are.
    ForEachBody(world, [inv](VT_Body *body) {
        for (int i = 0; i < 3; ++i)
        {
            body->force[i] *= inv;
            body->torque[i] *= inv;
        }
    });
    // The velocity is worked out once over the full dt, before any sub-step moves the body, so the
    // sub-steps share the way to the target evenly.
    ForEachKinematic(world, [dt](VT_KinematicBody *k) {
        if (k->body.kinematic.followedTransform)
            VT_VelocityFromTransforms(k->body.transform, k->body.kinematic.followedTransform, dt,
                                      k->body.linearVelocity, k->body.angularVelocity);
    });
    // The constraint hooks before and after the loop run once a frame and receive the full dt, not
    // the sub-step length.
    for (void *c = world->distanceConstraints.liveHead; c; c = ((VT_DistanceConstraint *)c)->poolLinks.next)
        VT_DistanceBeforeStep((VT_DistanceConstraint *)c, dt);
    for (void *c = world->actuatorConstraints.liveHead; c; c = ((VT_ActuatorConstraint *)c)->poolLinks.next)
        VT_ActuatorBeforeStep((VT_ActuatorConstraint *)c, dt);
    for (int i = 1; i <= n; ++i)
        VT_WorldSubstep(world, h, i == n);
    // Cleared after the last sub-step, since each sub-step works with the same forces and the next
    // frame gathers its own.
    ForEachBody(world, [](VT_Body *body) {
        for (int i = 0; i < 4; ++i)
            body->force[i] = body->torque[i] = 0.0f;
    });
    for (void *c = world->distanceConstraints.liveHead; c; c = ((VT_DistanceConstraint *)c)->poolLinks.next)
        VT_DistanceAfterStep((VT_DistanceConstraint *)c, dt);
    for (void *c = world->actuatorConstraints.liveHead; c; c = ((VT_ActuatorConstraint *)c)->poolLinks.next)
        VT_ActuatorAfterStep((VT_ActuatorConstraint *)c, dt);
}

void VT_StepWorld(float dt)
{
    if (vt_lib.world)
        VT_WorldStepSubsteps(vt_lib.world, dt);
}
