// The path that "g_vehicleDrawPath" names, drawn each frame: the walk a
// vehicle would make from its first node in red, straight runs merged into
// one line, and a box at each node along its links (the first in green).
#include "vehicles/vehicles.h"

#include <string.h>

#include "game/game.h"
#include "script/script.h"

namespace
{
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float kMergeDot = 0.9999f;

// A fresh path position's walk from the start node, until its end, until
// it comes back to the start, or for the most steps any path may take.
void DrawWalk(int start)
{
    VehiclePathPos pos;
    VEH_ResetPathPos(&pos);
    VEH_InitPathPos(&pos, start);
    Vec3 lineStart = pos.position;
    Vec3 previous = pos.position;
    Vec3 lineDir{0.0f, 0.0f, 0.0f};
    bool left = false;
    int step = 0;
    for (; step < VEH_DEBUG_PATH_MAX_STEPS && !pos.atEnd; ++step)
    {
        const bool met = VEH_StepPathPos(&pos, left ? start : -1);
        left = left || pos.node != start;
        Vec3 dir = Vec3Sub(pos.position, previous);
        if (Vec3Normalize(dir) != 0.0f)
        {
            if (Vec3Dot(dir, lineDir) < kMergeDot && !Vec3Compare(lineStart, previous))
            {
                G_DebugLine(lineStart, previous, kRed, 0);
                lineStart = previous;
            }
            lineDir = dir;
            previous = pos.position;
        }
        if (met)
            break;
    }
    if (!Vec3Compare(lineStart, previous))
        G_DebugLine(lineStart, previous, kRed, 0);
    if (step == VEH_DEBUG_PATH_MAX_STEPS && !pos.atEnd)
        Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: Invalid vehicle path.  Possible infinite loop\n");
}

void DrawNodes(int start)
{
    const Vec3 mins{-4.0f, -4.0f, -4.0f};
    const Vec3 maxs{4.0f, 4.0f, 4.0f};
    int at = start;
    for (int step = 0; step < g_vehicleNodeCount; ++step)
    {
        const VehicleNode &node = g_vehicleNodes[at];
        G_DebugBox(node.origin, mins, maxs, node.angles.y, at == start ? kGreen : kBlue, 0, 0);
        if (node.next < 0 || node.next == start)
            break;
        at = node.next;
    }
}
}   // namespace

void VEH_DrawPathDebug()
{
    const Dvar *drawPath = Dvar_FindVar("g_vehicleDrawPath");
    if (!drawPath || !drawPath->current.string)
        return;
    const char *name = drawPath->current.string;
    if (!name[0] || !strcmp(name, "0"))
        return;
    const ScrStringId id = Scr_FindString(name, SCRIPTINSTANCE_SERVER);
    if (!id)
        return;
    for (int i = 0; i < g_vehicleNodeCount; ++i)
    {
        if (g_vehicleNodes[i].targetname == id)
        {
            DrawWalk(i);
            DrawNodes(i);
            return;
        }
    }
}
