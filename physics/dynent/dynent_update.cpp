// The client's per-frame update of the dynamic entities: the physics world
// run up to the client time, the poses of the awake props read back (a prop
// whose body sleeps or has fallen out of the world gives its physics object
// back), relinks of the props that moved, their broken joints, then burning,
// timed extras and ropes.
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "physics/physics.h"
#include "renderer/renderer.h"

namespace
{
constexpr float kLostBelowZ = -10000.0f;
constexpr float kRelinkDistSq = 0.0001f;   // 0.01 on an axis

void UpdateEntry(int list, uint16_t index, int time)
{
    DynEntLists l = DynEnt_Lists();
    DynEntClient &client = l.clients[list][index];
    if (!(client.flags & DYNENT_CL_ACTIVE) || !client.physObj)
        return;
    DynEntDef &def = l.defs[list][index];
    PhysObj *obj = client.physObj;
    if ((client.flags & DYNENT_CL_BURNING) && obj->waterState > 0)
        DynEntCl_SetBurning(list, index, false);
    if (def.flags & DYNENT_DEF_FLOATS_FOREVER)
        obj->floatStartTime = time;
    if (!obj->body || (obj->body->flags & VT_BODY_ASLEEP) || obj->body->transform[3][2] < kLostBelowZ)
    {
        // Static again at its last pose until something wakes it.
        DynEntCl_DestroyPhysObj(&client, &def);
        return;
    }
    DynEntPose &pose = l.poses[list][index];
    Vec3 origin;
    Phys_ObjGetInterpolatedState(obj, origin, pose.rotation);
    DynEntCl_BreakConstraints(&client, &def);
    bool moved = false;
    for (int k = 0; k < 3; ++k)
    {
        float d = origin[k] - pose.origin[k];
        moved = moved || d * d > kRelinkDistSq;
    }
    if (!moved)
        return;
    pose.origin = origin;
    // A prop a destroy event took out stays out of the sectors and the world.
    if (!(client.flags & DYNENT_CL_SOLID))
        return;
    if (list == DYNENT_LIST_MODEL)
        DynEntCl_LinkModel(index);
    else
        DynEntCl_LinkBrush(index);
}
}   // namespace

bool DynEntCl_IsFirstActiveClient(int entityNumber, int localClient)
{
    const CgDynEntView *view = CG_GetDynEntView();
    if ((view->snapshotFlags & CG_SNAPSHOT_FLAG_DYNENT_OWNER) && entityNumber == view->snapshotClientNum)
        return true;
    return localClient == view->firstActiveLocalClient;
}

void DynEntCl_Update(int localClient)
{
    if (!DynEntCl_IsFirstActiveClient(DYNENT_NO_ENTITY, localClient) || R_IsGeneratingReflectionProbes())
        return;
    // No physics world, no level: nothing is simulated.
    if (!Phys_GetArena())
        return;
    int time = CG_GetImpactView()->time;
    Phys_RunToTime(time);
    DynEntLists l = DynEnt_Lists();
    if (l.counts && l.defs && l.poses && l.clients)
    {
        int lengths[DYNENT_LIST_COUNT] = {l.counts[DYNENT_COUNT_CLIENT_MODELS], l.counts[DYNENT_COUNT_BRUSHES]};
        for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
        {
            if (!l.defs[list] || !l.poses[list] || !l.clients[list])
                continue;
            for (int i = 0; i < lengths[list]; ++i)
                UpdateEntry(list, (uint16_t)i, time);
        }
    }
    DynEntCl_UpdateBurning(time);
    DynEntCl_UpdateTimed(time);
    Rope_UpdateAll(time);
}
