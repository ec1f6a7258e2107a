// The collision phase of one sub-step: the broad phase, forced pairs and
// the sweep-and-prune deal candidates into the batches (in that order),
// every candidate gets its pair's GJK cache on this thread, and the narrow
// phase turns the batches into manifolds.
#include "physics/vt/vt_broadphase_local.h"

int VT_Collide(void *scratch, uint32_t size)
{
    VT_Collision *c = vt_collision;
    VT_ProfileBegin(5);
    vt_lib.inCollision = 1;
    VT_BeginCandidates(scratch, size);
    if (c)
    {
        c->inBroadPhase = 1;
        c->proxyCursor = nullptr;
        VT_ProfileBegin(6);
        VT_BroadPhase();
        VT_ProfileEnd(6);
        c->inBroadPhase = 0;
    }
    VT_AddForcedPairCandidates();   // zone 12 inside
    VT_ProfileBegin(13);
    VT_SapUpdate();
    VT_ProfileEnd(13);
    VT_ProfileEnd(5);

    // Looked up here, after every candidate exists, so that the narrow
    // phase's jobs never create store entries.
    VT_ProfileBegin(23);
    VT_GiveCandidatesCaches();
    VT_ProfileEnd(23);

    VT_ProfileBegin(19);
    VT_DispatchCollideJobs(VT_GetCandidateBatches());
    VT_ProfileEnd(19);

    VT_EndCandidates();
    vt_lib.inCollision = 0;
    return 0;
}
