// The distance joint that hangs a physics-driven entity from a command rope:
// the rope itself never pushes on what it holds.
#include "physics/rope/rope_local.h"

bool Rope_MakeEntityJoint(int index, PhysObj *obj)
{
    Rope *rope = Rope_Get(index);
    VT_Body *world = VT_GetWorldBody();
    if (!rope || !rope->live || !obj || !obj->body || !world)
        return false;
    Rope_FreeEntityJoint(index);
    VT_DistanceConstraint *joint = VT_CreateDistanceConstraint(obj->body, world, 1);
    if (!joint)
        return false;
    // The library anchors each end in its body's frame; the world body's is the world's.
    const VT_Transform &t = obj->body->transform;
    float local[3], start[3] = {rope->start.x, rope->start.y, rope->start.z};
    for (int r = 0; r < 3; ++r)
    {
        local[r] = 0;
        for (int k = 0; k < 3; ++k)
            local[r] += (rope->end[k] - t[3][k]) * t[r][k];
    }
    VT_DistanceSetup(joint, local, start, 0.0f, rope->length);
    rope->joint = joint;
    rope->hasJoint = 1;
    return true;
}

void Rope_FreeEntityJoint(int index)
{
    Rope *rope = Rope_Get(index);
    if (!rope || !rope->joint)
        return;
    VT_DestroyDistanceConstraint(rope->joint);
    rope->joint = nullptr;
    rope->hasJoint = 0;
}
