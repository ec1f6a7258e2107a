// Damage and destruction of the client's dynamic entities: a destructible
// prop brought to 0 health stops being drawn and solid, plays its destroy
// effect and throws its pieces; a server-sent destroy event does the same
// whatever the health.
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "effects/effects.h"
#include "physics/physics.h"
#include "renderer/renderer.h"

namespace
{
int ListLength(const DynEntLists &l, int list)
{
    if (list == DYNENT_LIST_MODEL)
        return l.counts[DYNENT_COUNT_CLIENT_MODELS];
    return list == DYNENT_LIST_BRUSH ? l.counts[DYNENT_COUNT_BRUSHES] : 0;
}

bool ValidEntry(const DynEntLists &l, int list, uint16_t index)
{
    return l.counts && (list == DYNENT_LIST_MODEL || list == DYNENT_LIST_BRUSH) && l.defs[list] && l.poses[list] &&
           l.clients[list] && index < ListLength(l, list);
}

// Takes the prop out of the collision sectors, the cells and the primary
// lights, and puts its fire out.
void Unlink(int list, uint16_t index)
{
    if (DynEnt_Lists().clients[list][index].flags & DYNENT_CL_BURNING)
        DynEntCl_SetBurning(list, index, false);
    DynEnt_UnlinkEntity(list == DYNENT_LIST_MODEL ? DYNENT_TREE_CLIENT_MODEL : DYNENT_TREE_CLIENT_BRUSH, index);
    R_UnlinkDynEntFromCells(index, list);
    R_UnlinkDynEntFromPrimaryLights(list, index);
}

void PlayDestroyEffects(const DynEntDef &def, const DynEntPose &pose, const Vec3 &hitPos, const Vec3 &dir)
{
    if (!def.destroyFx && !def.destroyPieces)
        return;
    Axis3 axis;
    UnitQuatToAxis(pose.rotation, axis);
    if (def.destroyFx)
        FX_PlayEffectAt(def.destroyFx, pose.origin, axis, CG_GetImpactView()->time);
    if (def.destroyPieces)
        DynEntPieces_Spawn(def.destroyPieces, axis, pose.origin, hitPos, dir);
}
}   // namespace

void DynEntCl_Damage(int list, int localClient, uint16_t index, const Vec3 &hitPos, const Vec3 &dir, int damage)
{
    if (!DynEntCl_IsFirstActiveClient(DYNENT_NO_ENTITY, localClient))
        return;
    DynEntLists l = DynEnt_Lists();
    if (!ValidEntry(l, list, index))
        return;
    DynEntDef &def = l.defs[list][index];
    DynEntClient &client = l.clients[list][index];
    client.health -= damage;
    if (!DynEnt_TypeCanBeDestroyed(def.type) || client.health > 0)
        return;
    // Destroyed once: a wreck hit again throws nothing more.
    if (!(client.flags & DYNENT_CL_SOLID))
        return;
    client.flags &= (uint16_t) ~(DYNENT_CL_ACTIVE | DYNENT_CL_SOLID);
    // Through the prop's own release, so its joints do not keep the freed body.
    DynEntCl_DestroyPhysObj(&client, &def);
    Unlink(list, index);
    PlayDestroyEffects(def, l.poses[list][index], hitPos, dir);
}

void DynEntCl_DestroyEvent(int localClient, uint16_t index, int list, const Vec3 &hitPos, const Vec3 &dir)
{
    if (!DynEntCl_IsFirstActiveClient(DYNENT_NO_ENTITY, localClient))
        return;
    DynEntLists l = DynEnt_Lists();
    if (!ValidEntry(l, list, index))
        return;
    DynEntClient &client = l.clients[list][index];
    if (!(client.flags & DYNENT_CL_SOLID))
        return;
    client.flags &= (uint16_t)~DYNENT_CL_SOLID;
    Unlink(list, index);
    PlayDestroyEffects(l.defs[list][index], l.poses[list][index], hitPos, dir);
}
