// The server world: links game entities into the world (absolute bounds,
// visibility clusters and the collision model's area sectors). The game's
// entity pool is reached through the base and record size it hands over.
#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "animation/animation.h"
#include "core/core.h"
#include "server/sv_local.h"

namespace
{
SvEntity svEntities[MAX_GENTITIES];
uint8_t *gameEntities;
int gameEntityCount;
int gameEntitySize = (int)sizeof(GameEntity);

const Vec3 actorBoxMins = {-36, -36, -10}, actorBoxMaxs = {36, 36, 72};

int ClampSolid(int v)
{
    return v < 1 ? 1 : (v > 255 ? 255 : v);
}

int PackedSolid(const GameEntity &ent)
{
    if (ent.bmodel)
        return SV_SOLID_BMODEL;
    if (!(ent.contents & 0x200C001))
        return 0;
    int x = ClampSolid((int)ent.maxs.x);
    int zd = ClampSolid((int)(1.0f - ent.mins.z));
    int zu = ClampSolid((int)(ent.maxs.z + 32.0f));
    return x | zd << 8 | zu << 16;
}

// Each entity's box and the radius of the sphere about its origin that holds
// it: most links move an entity without changing its box, and the radius is
// on the way to every bound. The same box to the bit gives the same radius,
// so a zeroed record (a zero box, radius 0) is as good as any.
struct RadiusMemo
{
    Vec3 mins, maxs;
    float radius;
};
RadiusMemo radiusMemos[MAX_GENTITIES];

float BoundsRadius(const GameEntity &ent)
{
    RadiusMemo &memo = radiusMemos[ent.s.number];
    if (!Com_SameBits(memo.mins, ent.mins) || !Com_SameBits(memo.maxs, ent.maxs))
    {
        memo.mins = ent.mins;
        memo.maxs = ent.maxs;
        memo.radius = sqrtf(RadiusSquaredFromBounds(ent.mins, ent.maxs));
    }
    return memo.radius;
}

void AbsoluteBounds(GameEntity &ent)
{
    const Vec3 &o = ent.currentOrigin, &a = ent.currentAngles;
    if (ent.bmodel && (a.x != 0 || a.z != 0))
    {
        float r = BoundsRadius(ent);
        ent.absmin = Vec3Make(o.x - r, o.y - r, o.z - r);
        ent.absmax = Vec3Make(o.x + r, o.y + r, o.z + r);
    }
    else if (ent.bmodel && a.y != 0)
    {
        float r = sqrtf(RadiusSquaredFromBounds2D(ent.mins, ent.maxs));
        ent.absmin = Vec3Make(o.x - r, o.y - r, o.z + ent.mins.z);
        ent.absmax = Vec3Make(o.x + r, o.y + r, o.z + ent.maxs.z);
    }
    else if (ent.sentient)
    {
        ent.absmin = Vec3Add(o, ent.mins);
        ent.absmax = Vec3Add(o, ent.maxs);
    }
    else
    {
        // Whatever its angles: the box may be turned by the game at any time.
        float r = BoundsRadius(ent);
        ent.absmin = Vec3Make(o.x - r, o.y - r, o.z - r);
        ent.absmax = Vec3Make(o.x + r, o.y + r, o.z + r);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        ent.absmin[axis] -= 1.0f;
        ent.absmax[axis] += 1.0f;
    }
}

// Each entity's clusters as its last walk over the leaves found them, and
// the reach of that walk: a link whose bounds stay within it touches the same
// leaves, so it takes these again without the walk.
struct ClusterMemo
{
    CmLeafReach reach;
    int numClusters;
    int clusters[SV_MAX_ENTITY_CLUSTERS];
    int lastCluster;
};
ClusterMemo clusterMemos[MAX_GENTITIES];

void TakeClusters(SvEntity &link, const ClusterMemo &memo)
{
    link.numClusters = memo.numClusters;
    memcpy(link.clusters, memo.clusters, sizeof(link.clusters[0]) * (size_t)memo.numClusters);
    link.lastCluster = memo.lastCluster;
}

// The clusters of the leaves under the entity's absolute bounds. False when
// no leaf is touched.
bool FillClusters(const GameEntity &ent, SvEntity &link)
{
    ClusterMemo &memo = clusterMemos[ent.s.number];
    if (CM_BoxWithinReach(memo.reach, ent.absmin, ent.absmax))
    {
        TakeClusters(link, memo);
        return true;
    }
    uint16_t fixed[SV_LINK_LEAF_LIMIT];
    LeafList list = {0, SV_LINK_LEAF_LIMIT, 0, fixed, {ent.absmin, ent.absmax}, 0};
    CM_BoxLeafnumsWithReach(&list, &memo.reach);
    if (!list.count)
    {
        memo.reach.nodes = nullptr;
        return false;
    }
    // A box over more leaves than the list holds: list them all again, so
    // that clusters past the first leaves are not lost to the snapshots.
    std::vector<uint16_t> grown;
    if (list.overflowed)
    {
        grown.resize((size_t)CM_LeafCount());
        list = {0, CM_LeafCount(), 0, grown.data(), {ent.absmin, ent.absmax}, 0};
        CM_BoxLeafnums(&list, 0);
    }
    for (int i = 0; i < list.count; ++i)
    {
        int cluster = CM_LeafCluster(list.list[i]);
        if (cluster == -1)
            continue;
        link.clusters[link.numClusters++] = cluster;
        if (link.numClusters == SV_MAX_ENTITY_CLUSTERS)
        {
            link.lastCluster = CM_LeafCluster(list.lastLeaf);
            break;
        }
    }
    memo.numClusters = link.numClusters;
    memcpy(memo.clusters, link.clusters, sizeof(link.clusters[0]) * (size_t)link.numClusters);
    memo.lastCluster = link.lastCluster;
    return true;
}
// Vehicles are filed apart, so that a vehicle's push query passes over the
// others. A vehicle's entity type changes only to its corpse while it is
// linked (a freed entity is unlinked), so the kind holds until its next link.
CmLinkKind LinkKindOf(const GameEntity &ent)
{
    const bool vehicle = ent.vehicle && (ent.s.eType == ET_VEHICLE || ent.s.eType == ET_VEHICLE_CORPSE);
    return vehicle ? CM_LINK_VEHICLE : CM_LINK_PLAIN;
}
} // namespace

SvGamePools sv_gamePools;

void SV_SetGameEntityPools(GameEntity *entities, int count, int entitySize, void *clients, int clientSize,
                           void *actors, int actorSize, void *animCommands, int commandSize)
{
    gameEntities = (uint8_t *)entities;
    gameEntityCount = count;
    gameEntitySize = entitySize;
    sv_gamePools.clients = (const uint8_t *)clients;
    sv_gamePools.clientSize = clientSize;
    sv_gamePools.actors = (const uint8_t *)actors;
    sv_gamePools.actorSize = actorSize;
    sv_gamePools.animCommands = (const uint8_t *)animCommands;
    sv_gamePools.commandSize = commandSize;
}

int SV_GetGameEntityCount()
{
    return gameEntities ? gameEntityCount : 0;
}

GameEntity *SV_GentityNum(int num)
{
    return (GameEntity *)(gameEntities + (size_t)num * (size_t)gameEntitySize);
}

SvEntity *SV_SvEntityForNum(int num)
{
    return &svEntities[num];
}

int SV_SvEntityNum(const SvEntity *svEnt)
{
    return (int)(svEnt - svEntities);
}

SvEntity *SV_SvEntityForGentity(const GameEntity *ent)
{
    if (!ent || (unsigned)ent->s.number >= MAX_GENTITIES)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_SvEntityForGentity: bad gEnt %d", ent ? ent->s.number : -1);
    return &svEntities[ent->s.number];
}

void SV_ClearWorld()
{
    memset(svEntities, 0, sizeof(svEntities));
    memset(clusterMemos, 0, sizeof(clusterMemos));
    memset(radiusMemos, 0, sizeof(radiusMemos));
    CM_ClearEntityLinkShadows();
}

// The three angles side by side in vector lanes, each as the plain code
// snaps one:
//     r = RoundHalfAway(v + 9.3132257e-10f);
//     if ((r - v) * (r - v) < 1.0000001e-6f) v = r;
// without a branch: whether an angle is near a whole degree is a coin's
// toss to the branch predictor.
void SV_SnapAngles(Vec3 &angles)
{
    const __m128 v = Vec3ToLanes(angles);
    const __m128 r = RoundHalfAwayLanes(_mm_add_ps(v, _mm_set1_ps(9.3132257e-10f)));
    const __m128 d = _mm_sub_ps(r, v);
    const __m128 near = _mm_cmplt_ps(_mm_mul_ps(d, d), _mm_set1_ps(1.0000001e-6f));
    angles = Vec3FromLanes(SelectLanes(near, r, v));
}

unsigned SV_ClipHandleForEntity(const GameEntity *ent)
{
    if (ent->bmodel)
        return (unsigned)ent->s.index;
    return CM_TempBoxModel(ent->mins, ent->maxs, ent->contents);
}

void SV_LinkEntity(GameEntity *ent)
{
    SvEntity *link = SV_SvEntityForGentity(ent);
    ent->s.solid = PackedSolid(*ent);
    SV_SnapAngles(ent->currentAngles);
    AbsoluteBounds(*ent);
    link->numClusters = 0;
    link->lastCluster = 0;
    if (!(ent->svFlags & (SVF_NOCLIENT | SVF_BROADCAST | SVF_NOCLUSTERS)) && !FillClusters(*ent, *link))
    {
        // Outside every leaf: out of the sectors, and no longer linked, so
        // that nothing takes its link fields for current.
        CM_UnlinkEntity(link);
        ent->linked = 0;
        return;
    }
    ent->linked = 1;
    if (!ent->contents)
    {
        CM_UnlinkEntity(link);
        return;
    }
    Vec3 mins = ent->absmin, maxs = ent->absmax;
    const DObj *obj = (ent->svFlags & (SVF_HITBOXES | SVF_COLLMODELS)) ? Com_GetServerDObj(ent->s.number) : nullptr;
    if (obj)
    {
        if (ent->svFlags & SVF_HITBOXES)
        {
            mins = Vec3Add(ent->currentOrigin, actorBoxMins);
            maxs = Vec3Add(ent->currentOrigin, actorBoxMaxs);
        }
        else
        {
            Vec3 r = {obj->radius, obj->radius, obj->radius};
            mins = Vec3Sub(ent->currentOrigin, r);
            maxs = Vec3Add(ent->currentOrigin, r);
        }
    }
    // The sectors take only the model's leaf contents, and the temporary
    // box's leaf holds every contents whatever its size: the box itself is
    // set up by the traces that use it, not here.
    const unsigned clipHandle = ent->bmodel ? (unsigned)ent->s.index : (unsigned)CM_TEMP_BOX_HANDLE;
    CM_LinkEntityOfKind(clipHandle, link, &mins.x, &maxs.x, LinkKindOf(*ent));
}

void SV_UnlinkEntity(GameEntity *ent)
{
    SvEntity *link = SV_SvEntityForGentity(ent);
    // Its next link walks the leaves afresh.
    clusterMemos[ent->s.number].reach.nodes = nullptr;
    ent->linked = 0;
    CM_UnlinkEntity(link);
}

