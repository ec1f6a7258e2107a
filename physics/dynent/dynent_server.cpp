// The server's copy of the dynamic entities: no pose and no physics, only a
// health and a link into the server sector trees, so that server traces and
// damage see the props until damage switches them off.
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "physics/dynent/dynent_local.h"

namespace
{

// Main thread only: the radius damage's candidates.
uint16_t dynent_gathered[DYNENT_GATHER_MAX];

int ServerCount(const DynEntLists &l, int list)
{
    return l.counts[list == DYNENT_LIST_MODEL ? DYNENT_COUNT_SERVER_MODELS : DYNENT_COUNT_SERVER_BRUSHES];
}

// Null for a list number out of range, a list whose arrays were not allocated, or an index at or
// past the server count. Otherwise it points into the live array, so writes through it stick.
DynEntServer *ServerOf(int list, uint16_t index)
{
    DynEntLists l = DynEnt_Lists();
    if (list < 0 || list >= DYNENT_LIST_COUNT || !l.servers[list] || !l.defs[list] || index >= ServerCount(l, list))
        return nullptr;
    return &l.servers[list][index];
}

// The sum picks the right tree only while the lists are numbered in the trees' order, models
// before brushes.
void SwitchOff(int list, uint16_t index, DynEntServer *server)
{
    server->flags &= (uint16_t)~DYNENT_SV_ACTIVE;
    DynEnt_UnlinkEntity(DYNENT_TREE_SERVER_MODEL + list, index);
}

// A copy whose health is used up, or one that breaks at its first hit.
bool IsSpent(const DynEntDef &def, const DynEntServer &server)
{
    // Only a DYNENT_TYPE_DESTRUCT copy lives on its health; any other type is spent by the first
    // hit that gets this far.
    return def.type != DYNENT_TYPE_DESTRUCT || server.health < 1;
}
}   // namespace

void DynEntSv_LinkModel(uint16_t index)
{
    DynEntSv_LinkEntity(DYNENT_LIST_MODEL, index);
}

void DynEntSv_LinkBrush(uint16_t index)
{
    DynEntSv_LinkEntity(DYNENT_LIST_BRUSH, index);
}

void DynEntSv_InitEntities()
{
    DynEnt_CheckLists();
    DynEntLists l = DynEnt_Lists();
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        // Done before the check below, so a list without entities still gets its tree emptied.
        DynEnt_ClearCollWorld(DYNENT_TREE_SERVER_MODEL + list);
        int count = ServerCount(l, list);
        if (!l.servers[list] || !l.defs[list] || !l.colls[DYNENT_TREE_SERVER_MODEL + list])
            continue;
        for (int i = 0; i < count; ++i)
        {
            DynEntServer &server = l.servers[list][i];
            // A plain assignment, so a DYNENT_SV_LINKED bit left from the last game goes too, in
            // step with the emptied tree.
            server.flags = DYNENT_SV_ACTIVE;
            server.health = l.defs[list][i].health;
            // Old link data must be gone before the copy is linked again below.
            memset(&l.colls[DYNENT_TREE_SERVER_MODEL + list][i], 0, sizeof(DynEntColl));
            if (list == DYNENT_LIST_MODEL)
                DynEntSv_LinkModel((uint16_t)i);
            else
                DynEntSv_LinkBrush((uint16_t)i);
        }
    }
}

void DynEntSv_Damage(int list, uint16_t index, int damage, bool isExplosive)
{
    DynEntServer *server = ServerOf(list, index);
    if (!server || !(server->flags & DYNENT_SV_ACTIVE))
        return;
    const DynEntDef &def = DynEnt_Lists().defs[list][index];
    if ((def.flags & DYNENT_DEF_NO_DAMAGE) || (isExplosive && (def.flags & DYNENT_DEF_NO_EXPLOSIONS)))
        return;
    server->health -= damage;
    if (IsSpent(def, *server))
        SwitchOff(list, index, server);
}

void DynEntSv_RadiusDamage(const Vec3 &origin, float radius, float coneDot, const Vec3 *coneDir, float maxDamage,
                           float minDamage)
{
    radius *= DynEnt_DvarFloat("dynEnt_damageRadiusScale", 1.0f);
    // The falloff below divides by the radius.
    if (radius == 0)
        return;
    // The box is only a coarse gather: at radius 100 it reaches 141.4, so a prop 120 away along x
    // is gathered, then dropped by the distance test (14400 >= 10000).
    float reach = radius * 1.4142135f;
    Vec3 mins = {origin.x - reach, origin.y - reach, origin.z - reach};
    Vec3 maxs = {origin.x + reach, origin.y + reach, origin.z + reach};
    // The limit holds for each list by itself, so at 20 one blast can consider 20 models and 20
    // brushes.
    int maxCount = DynEnt_DvarInt("dynEnt_explodeMaxEnts", 20);
    DynEntLists l = DynEnt_Lists();
    for (int list = 0; list < DYNENT_LIST_COUNT; ++list)
    {
        int tree = DYNENT_TREE_SERVER_MODEL + list;
        int count =
            DynEnt_GatherNearest(tree, origin, mins, maxs, DYNENT_SV_RADIUS_CONTENTS, false, maxCount, dynent_gathered);
        // The indexes were copied out of the tree, so SwitchOff can unlink entities while this
        // loop runs.
        for (int i = 0; i < count; ++i)
        {
            uint16_t index = dynent_gathered[i];
            DynEntServer *server = ServerOf(list, index);
            if (!server || !(server->flags & DYNENT_SV_ACTIVE))
                continue;
            const DynEntColl &coll = l.colls[tree][index];
            float distSq = DynEnt_BoundsDistanceSq(origin, coll.absMins, coll.absMaxs, false);
            if (distSq >= radius * radius)
                continue;
            const DynEntDef &def = l.defs[list][index];
            // The cone is tested against the definition's origin, not the bounds. The division
            // turns the dot product into a cosine if coneDir has unit length. A prop right at the
            // blast origin has no direction and passes.
            if (coneDir && coneDot != -1.0f)
            {
                Vec3 toward = Vec3Sub(def.origin, origin);
                float length = Vec3Length(toward);
                if (length >= 0.00001f && Vec3Dot(toward, *coneDir) / length <= coneDot)
                    continue;
            }
            if (def.flags & (DYNENT_DEF_NO_DAMAGE | DYNENT_DEF_NO_EXPLOSIONS))
                continue;
            // Linear falloff: with radius 100, distSq 2500, maxDamage 200 and minDamage 50 this is
            // 50 + 0.5 * 150 = 125.
            float damage = minDamage + (1.0f - sqrtf(distSq) / radius) * (maxDamage - minDamage);
            server->health -= (int)damage;
            if (IsSpent(def, *server))
                SwitchOff(list, index, server);
        }
    }
}
