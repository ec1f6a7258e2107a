// Stand-in for the ragdolls' release of a rope's joint until the ragdolls exist: it records the calls.
#include "physics/physics.h"

namespace
{
int rope_freedJoints;
int rope_lastFreedJoint = -1;
}   // namespace

void Ragdoll_FreeRopeJoint(int linkId)
{
    ++rope_freedJoints;
    rope_lastFreedJoint = linkId;
    Ragdoll_ReleaseRopeJoints(linkId);
}

int Ragdoll_FreedRopeJointCount()
{
    return rope_freedJoints;
}

int Ragdoll_LastFreedRopeJoint()
{
    return rope_lastFreedJoint;
}

void Ragdoll_ResetRopeJointRecord()
{
    rope_freedJoints = 0;
    rope_lastFreedJoint = -1;
}
