// Forced pairs: pairs of proxies the host wants tested in every collision
// step whatever the broad phase finds (a ragdoll's limbs against each
// other); each step offers those whose boxes touch.
#include "physics/vt/vt_collision_local.h"

const VT_PoolKind vt_forcedPairKind = {sizeof(VT_ForcedPair), 4, offsetof(VT_ForcedPair, poolLinks), nullptr};

VT_ForcedPair *VT_CreateForcedPair()
{
    VT_Collision *c = vt_collision;
    return c ? (VT_ForcedPair *)VT_PoolAlloc(&c->forcedPairPool, &vt_forcedPairKind) : nullptr;
}

void VT_DestroyForcedPair(VT_ForcedPair *pair)
{
    VT_Collision *c = vt_collision;
    if (c)
        VT_PoolFree(&c->forcedPairPool, &vt_forcedPairKind, pair);
}

void VT_FreeForcedPairChain(VT_ForcedPair *first)
{
    while (first)
    {
        VT_ForcedPair *next = first->chainNext;
        VT_DestroyForcedPair(first);
        first = next;
    }
}

void VT_AddForcedPairCandidates()
{
    VT_Collision *c = vt_collision;
    if (!c)
        return;
    VT_ProfileBegin(12);
    for (VT_ForcedPair *pair = (VT_ForcedPair *)c->forcedPairPool.liveHead; pair;
         pair = (VT_ForcedPair *)pair->poolLinks.next)
    {
        if (pair->proxyA && pair->proxyB && VT_BoxesOverlap(pair->proxyA, pair->proxyB))
            VT_AddCandidateDirect(pair->proxyA, pair->proxyB, nullptr);
    }
    VT_ProfileEnd(12);
}
