// The rope code's release of the joint a ragdoll holds on a rope: the
// ragdolls let it go (Ragdoll_ReleaseRopeJoints), and the call is counted
// with the link it named, so that the rope's callers can be checked.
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
