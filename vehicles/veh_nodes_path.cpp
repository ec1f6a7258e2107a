// A vehicle's position on a node path: one server step at a time it heads
// for a point its look-ahead time ahead on the path, moves at the path speed
// and is projected back onto the nodes; a vehicle's own path switch is laid
// over the node table only for the length of its own step.
#include "vehicles/vehicles.h"
#include "vehicles/veh_lanes_local.h"

namespace
{
// Into -180..180; a level heading reads 0, not -0.
float WrapAngle(float a)
{
    return AngleNormalize180(a) + 0.0f;
}

// WrapAngle of the three, side by side in lanes.
Vec3 WrappedAngles(const Vec3 &a)
{
    return Vec3FromLanes(_mm_add_ps(vehlanes::AngleNormalize180Lanes(Vec3ToLanes(a)), _mm_setzero_ps()));
}

Vec3 BlendAngles(const Vec3 &from, const Vec3 &to, float frac)
{
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = WrapAngle(from[i] + frac * WrapAngle(to[i] - from[i]));
    return out;
}

bool HasSegment(const VehicleNode &node)
{
    return node.next >= 0 && node.length != 0.0f;
}

// The table's node that a switch copy stands for: the first of its name.
int SwitchedNode(const VehiclePathPos *pos)
{
    for (int i = 0; i < g_vehicleNodeCount; ++i)
    {
        if (g_vehicleNodes[i].targetname == pos->switchNode.targetname)
            return i;
    }
    return -1;
}
}   // namespace

void VEH_ResetPathPos(VehiclePathPos *pos)
{
    pos->node = -1;
    pos->atEnd = 0;
    pos->frac = pos->speed = pos->lookahead = pos->rotateBlend = 0.0f;
    pos->position = pos->angles = pos->lookPoint = Vec3{0.0f, 0.0f, 0.0f};
    VEH_ClearNode(&pos->switchNode, -1);
    VEH_ClearNode(&pos->savedNode, -1);
}

void VEH_InitPathPos(VehiclePathPos *pos, int node)
{
    const VehicleNode &n = g_vehicleNodes[node];
    pos->node = (int16_t)node;
    pos->atEnd = 0;
    pos->frac = 0.0f;
    pos->speed = n.speed;
    pos->lookahead = n.lookahead;
    pos->rotateBlend = n.rotate ? 1.0f : 0.0f;
    pos->position = pos->lookPoint = n.origin;
    pos->angles = n.angles;
    VEH_ReleaseNode(&pos->switchNode);
    VEH_ReleaseNode(&pos->savedNode);
}

float VEH_GetRotateBlend(const VehiclePathPos *pos)
{
    const VehicleNode &c = g_vehicleNodes[pos->node];
    if (c.next < 0)
        return c.rotate ? 1.0f : 0.0f;
    const bool nextRotates = g_vehicleNodes[c.next].rotate != 0;
    if (c.rotate && nextRotates)
        return 1.0f;
    if (c.rotate)
        return 1.0f - pos->frac;
    return nextRotates ? pos->frac : 0.0f;
}

Vec3 VEH_GetLookPoint(const VehiclePathPos *pos)
{
    int at = pos->node;
    float s = g_vehicleNodes[at].length * pos->frac + pos->lookahead * pos->speed;
    for (int step = 0; step < g_vehicleNodeCount; ++step)
    {
        const VehicleNode &node = g_vehicleNodes[at];
        if (!HasSegment(node))
        {
            s = 0.0f;
            break;
        }
        if (s < node.length)
            break;
        s -= node.length;
        at = node.next;
    }
    const VehicleNode &node = g_vehicleNodes[at];
    return Vec3Mad(node.origin, s, node.dir);
}

bool VEH_ProjectOntoPath(VehiclePathPos *pos, const Vec3 &dir, int waitNode)
{
    bool metWaitNode = false;
    int at = pos->node;
    float frac = 0.0f;
    for (int step = 0; step < g_vehicleNodeCount; ++step)
    {
        if (at == waitNode)
            metWaitNode = true;
        const VehicleNode &c = g_vehicleNodes[at];
        if (!HasSegment(c))
            break;
        const float g = Vec3Dot(dir, Vec3Sub(pos->position, c.origin));
        const float e = Vec3Dot(dir, Vec3Sub(g_vehicleNodes[c.next].origin, pos->position));
        if (g == 0.0f && e == 0.0f)
            break;
        if (g < 0.0f || e < 0.0f)
        {
            at = c.next;
            continue;
        }
        frac = g / (e + g);
        break;
    }
    const VehicleNode &c = g_vehicleNodes[at];
    pos->node = (int16_t)at;
    pos->frac = frac;
    pos->atEnd = c.next < 0 ? 1 : 0;
    if (c.next >= 0)
    {
        const VehicleNode &n = g_vehicleNodes[c.next];
        pos->speed = c.speed + (n.speed - c.speed) * frac;
        pos->lookahead = c.lookahead + (n.lookahead - c.lookahead) * frac;
    }
    else
    {
        pos->speed = c.speed;
        pos->lookahead = c.lookahead;
    }
    pos->rotateBlend = VEH_GetRotateBlend(pos);
    return metWaitNode;
}

void VEH_BlendRotateAngles(VehiclePathPos *pos)
{
    const VehicleNode &c = g_vehicleNodes[pos->node];
    if (c.next < 0)
    {
        if (c.rotate)
            pos->angles = c.angles;
        return;
    }
    const VehicleNode &n = g_vehicleNodes[c.next];
    if (c.rotate && n.rotate)
        pos->angles = BlendAngles(c.angles, n.angles, pos->frac);
    else if (c.rotate)
        pos->angles = BlendAngles(c.angles, pos->angles, pos->frac);
    else if (n.rotate)
        pos->angles = BlendAngles(pos->angles, n.angles, pos->frac);
}

bool VEH_StepPathPos(VehiclePathPos *pos, int waitNode)
{
    if (pos->atEnd || pos->node < 0)
        return false;
    // The switch copy is laid over the table's node for this step only. The
    // slot borrows the copy's string references meanwhile, and gets back
    // what it held (with two nodes of one name, the first is the one laid
    // over, and it must not keep the other's record afterwards).
    const int switched = pos->switchNode.targetname ? SwitchedNode(pos) : -1;
    VehicleNode tableNode;
    if (switched >= 0)
    {
        tableNode = g_vehicleNodes[switched];
        g_vehicleNodes[switched] = pos->switchNode;
    }
    bool metWaitNode = false;
    pos->lookPoint = VEH_GetLookPoint(pos);
    Vec3 v = Vec3Sub(pos->lookPoint, pos->position);
    if (Vec3Normalize(v) == 0.0f)
        pos->atEnd = 1;
    else
    {
        Vec3ToAngles(v, pos->angles);
        pos->angles = WrappedAngles(pos->angles);
        pos->position = Vec3Mad(pos->position, pos->speed * VEH_PATH_STEP_TIME, v);
        metWaitNode = VEH_ProjectOntoPath(pos, v, waitNode);
        VEH_BlendRotateAngles(pos);
    }
    // The other vehicles see the table as it was, also after a step that
    // found the end.
    if (switched >= 0)
        g_vehicleNodes[switched] = tableNode;
    return metWaitNode;
}

void VEH_SetSwitchNode(VehiclePathPos *pos, int from, int to)
{
    VEH_ReleaseNode(&pos->switchNode);
    VEH_ReleaseNode(&pos->savedNode);
    if (from < 0 || to < 0)
        return;
    VEH_CopyNode(&pos->switchNode, &g_vehicleNodes[from]);
    VEH_CopyNode(&pos->savedNode, &g_vehicleNodes[from]);
    const Vec3 d = Vec3Sub(g_vehicleNodes[to].origin, g_vehicleNodes[from].origin);
    pos->switchNode.next = (int16_t)to;
    pos->switchNode.length = Vec3Length(d);
    pos->switchNode.dir = Vec3Scale(d, 1.0f / (pos->switchNode.length != 0.0f ? pos->switchNode.length : 1.0f));
}
