// Stand-in for the ropes' anchor removal until the ropes exist: it records the calls.
#include "physics/physics.h"

namespace
{
int rope_removedAnchors;
int rope_lastRemovedRope = -1;
}   // namespace

void Rope_RemoveAnchorAt(int, int index)
{
    ++rope_removedAnchors;
    rope_lastRemovedRope = index;
}

int Rope_RemovedAnchorCount()
{
    return rope_removedAnchors;
}

int Rope_LastRemovedAnchorRope()
{
    return rope_lastRemovedRope;
}
