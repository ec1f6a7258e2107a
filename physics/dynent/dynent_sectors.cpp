// Dynamic entities' collision sectors: the four trees, linking entities into
// the deepest sector that holds them, giving emptied sectors back, and box
// queries.
#include <algorithm>
#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"
#include "renderer/renderer.h"

namespace
{
// Sector numbers index world.sectors: 1 is the root and 0 stands for none, in children, parent,
// freeHead and an entity's coll.sector alike. Entry links hold the list index plus one, so 0 ends
// a list and entity 0 can still be linked. A tree's low bit picks the model or brush list; the
// client trees come before the server ones.
DynEntCollWorld dynent_trees[DYNENT_TREE_COUNT];

// The box a sector divides. It is worked out on the way down from the world's bounds, one halving
// per level, and serves to place the split of a new child.
struct Region
{
    Vec3 mins, maxs;
};

DynEntColl *Colls(int tree)
{
    return DynEnt_Lists().colls[tree];
}

// Mirrors the tree's state in the entity's own record, which differs between client and server
// trees. A list without such records is passed over.
void SetLinkedFlag(int tree, uint16_t index, bool linked)
{
    DynEntLists l = DynEnt_Lists();
    int list = tree & 1;
    if (tree < DYNENT_TREE_SERVER_MODEL)
    {
        if (!l.clients[list])
            return;
        uint16_t &flags = l.clients[list][index].flags;
        flags = linked ? (uint16_t)(flags | DYNENT_CL_LINKED) : (uint16_t)(flags & ~DYNENT_CL_LINKED);
    }
    else if (l.servers[list])
    {
        uint16_t &flags = l.servers[list][index].flags;
        flags = linked ? (uint16_t)(flags | DYNENT_SV_LINKED) : (uint16_t)(flags & ~DYNENT_SV_LINKED);
    }
}

// Keeps the entry list in ascending list index.
void InsertEntry(DynEntSector &sector, DynEntColl *colls, uint16_t index)
{
    // The walk holds the address of the link rather than an entry, so the head and the middle of
    // the list are handled alike. With entries 3 and 7 linked (stored as 4 and 8), inserting 5
    // stops at the link holding 8, copies 8 into the new entry and writes 6 in its place.
    uint16_t *link = &sector.entries;
    while (*link && *link - 1 < index)
        link = &colls[*link - 1].nextEntInSector;
    colls[index].nextEntInSector = *link;
    *link = (uint16_t)(index + 1);
}

// An index that is not in this sector's list leaves the list as it was; its own link is cleared
// either way.
void RemoveEntry(DynEntSector &sector, DynEntColl *colls, uint16_t index)
{
    uint16_t *link = &sector.entries;
    while (*link && *link - 1 != index)
        link = &colls[*link - 1].nextEntInSector;
    if (*link)
        *link = colls[index].nextEntInSector;
    colls[index].nextEntInSector = 0;
}

// Takes a sector off the free list, or returns 0 when none is left or the region is too small to
// split. The new sector knows its parent, but the caller must store it in the parent's children.
uint16_t AllocSector(DynEntCollWorld &world, uint16_t parent, const Region &region)
{
    if (!world.freeHead)
        return 0;
    // The longer horizontal side is split, and a tie goes to y. A region of 1024 by 512 gets axis
    // 0 and, if it starts at x = 0, dist 512. Height never splits a sector.
    int axis = region.maxs.x - region.mins.x > region.maxs.y - region.mins.y ? 0 : 1;
    if (region.maxs[axis] - region.mins[axis] <= DYNENT_SECTOR_MIN_SPLIT)
        return 0;
    uint16_t s = world.freeHead;
    DynEntSector &sector = world.sectors[s];
    // A free sector's parent field holds the next free one, so it must be read before the memset
    // wipes it.
    world.freeHead = sector.parent;
    memset(&sector, 0, sizeof(sector));
    sector.axis = (uint16_t)axis;
    sector.dist = (region.mins[axis] + region.maxs[axis]) * 0.5f;
    sector.parent = parent;
    return s;
}

// Side 0 is the half above the split and side 1 the half below. Linking, pushing down and queries
// all rely on this order.
Region ChildRegion(const Region &region, const DynEntSector &sector, int side)
{
    Region child = region;
    if (side == 0)
        child.mins[sector.axis] = sector.dist;
    else
        child.maxs[sector.axis] = sector.dist;
    return child;
}

// Moves the entries that lie wholly on one side of the split into that child.
void PushDown(DynEntCollWorld &world, DynEntColl *colls, uint16_t s, const Region &region)
{
    uint16_t next = world.sectors[s].entries;
    while (next)
    {
        uint16_t index = (uint16_t)(next - 1);
        DynEntColl &coll = colls[index];
        // The next link is saved first, because moving the entry into a child rewrites
        // nextEntInSector.
        next = coll.nextEntInSector;
        DynEntSector &sector = world.sectors[s];
        int side;
        if (sector.dist < coll.absMins[sector.axis])
            side = 0;
        else if (sector.dist > coll.absMaxs[sector.axis])
            side = 1;
        else
            continue;
        if (!sector.children[side])
        {
            // If no child can be made, the entry stays here. That is still correct, since a query
            // tests the entries of each sector it visits; it only costs more tests.
            uint16_t child = AllocSector(world, s, ChildRegion(region, sector, side));
            if (!child)
                continue;
            world.sectors[s].children[side] = child;
        }
        uint16_t child = world.sectors[s].children[side];
        RemoveEntry(world.sectors[s], colls, index);
        InsertEntry(world.sectors[child], colls, index);
        coll.sector = child;
        world.sectors[child].contents |= coll.contents;
    }
}

// The children's masks already cover all below them, so one level is enough. This holds only if
// the children are up to date, which is why DynEnt_UnlinkEntity works from the bottom up.
int EntryContents(const DynEntCollWorld &world, const DynEntColl *colls, uint16_t s)
{
    const DynEntSector &sector = world.sectors[s];
    int contents = 0;
    for (int k = 0; k < 2; ++k)
        if (sector.children[k])
            contents |= world.sectors[sector.children[k]].contents;
    for (uint16_t e = sector.entries; e; e = colls[e - 1].nextEntInSector)
        contents |= colls[e - 1].contents;
    return contents;
}

// Boxes that merely touch count as overlapping.
bool Overlaps(const DynEntColl &coll, const DynEntSectorQuery &q)
{
    for (int i = 0; i < 3; ++i)
        if (coll.absMins[i] > q.maxs[i] || coll.absMaxs[i] < q.mins[i])
            return false;
    return true;
}

// False once the list is full.
bool QuerySector(int tree, uint16_t s, DynEntSectorQuery *q)
{
    const DynEntCollWorld &world = dynent_trees[tree];
    DynEntLists l = DynEnt_Lists();
    const DynEntColl *colls = l.colls[tree];
    const DynEntDef *defs = l.defs[tree & 1];
    const DynEntClient *clients = tree < DYNENT_TREE_SERVER_MODEL ? l.clients[tree & 1] : nullptr;
    while (s)
    {
        const DynEntSector &sector = world.sectors[s];
        // The mask covers the whole subtree, so nothing below can match either. Returning true
        // ends this branch only; a caller still goes on to the other side.
        if (!(sector.contents & q->contentsMask))
            return true;
        for (uint16_t e = sector.entries; e; e = colls[e - 1].nextEntInSector)
        {
            uint16_t index = (uint16_t)(e - 1);
            // The bounds first: they share the record the walk reads anyway,
            // and most entries of a sector lie outside the box, so their
            // client and definition records are never fetched.
            if (!Overlaps(colls[index], *q))
                continue;
            if (clients && (clients[index].flags & (DYNENT_CL_ACTIVE | DYNENT_CL_SOLID)) !=
                               (DYNENT_CL_ACTIVE | DYNENT_CL_SOLID))
                continue;
            if (!(defs[index].contents & q->contentsMask))
                continue;
            // A list that is exactly full is not yet an end: the walk stops at the next match that
            // finds no room.
            if (q->count >= q->capacity)
                return false;
            q->list[q->count++] = index;
        }
        if (q->maxs[sector.axis] > sector.dist)
        {
            // With dist 512, a box from 500 to 600 reaches both sides: the upper child is searched
            // by recursion and the loop goes on into the lower one. The strict comparisons lose
            // nothing, as entries in a child lie strictly beyond the split and cannot touch a box
            // that ends on it.
            if (q->mins[sector.axis] < sector.dist && sector.children[0] && !QuerySector(tree, sector.children[0], q))
                return false;
            s = q->mins[sector.axis] < sector.dist ? sector.children[1] : sector.children[0];
        }
        else
            s = q->mins[sector.axis] < sector.dist ? sector.children[1] : 0;
    }
    return true;
}

// Matches are appended after query->count, so the caller sets it to 0 for a fresh list.
int Query(int tree, DynEntSectorQuery *query)
{
    DynEntLists l = DynEnt_Lists();
    if (!l.colls[tree] || !l.defs[tree & 1])
        return query->count;
    QuerySector(tree, 1, query);
    return query->count;
}
}   // namespace

DynEntCollWorld *DynEnt_GetCollWorld(int tree)
{
    return tree >= 0 && tree < DYNENT_TREE_COUNT ? &dynent_trees[tree] : nullptr;
}

// Empties the tree and chains sectors 2 and up into the free list through their parent fields. The
// entities' records are not touched: a coll.sector left from before would name a sector that no
// longer holds it, so Relink zeroes both link fields before linking again.
void DynEnt_InitCollWorld(int tree, const Vec3 &mins, const Vec3 &maxs)
{
    DynEntCollWorld &world = dynent_trees[tree];
    memset(&world, 0, sizeof(world));
    world.mins = mins;
    world.maxs = maxs;
    for (int s = 2; s < DYNENT_SECTOR_COUNT; ++s)
        world.sectors[s].parent = (uint16_t)(s + 1 < DYNENT_SECTOR_COUNT ? s + 1 : 0);
    world.freeHead = 2;
    DynEntSector &root = world.sectors[1];
    root.axis = maxs.y - mins.y >= maxs.x - mins.x ? 1 : 0;
    root.dist = (mins[root.axis] + maxs[root.axis]) * 0.5f;
}

void DynEnt_ClearCollWorld(int tree)
{
    Vec3 mins = {0, 0, 0}, maxs = {0, 0, 0};
    CM_ModelBounds(0, &mins.x, &maxs.x);
    DynEnt_InitCollWorld(tree, mins, maxs);
}

// Puts the entity in the deepest existing sector that holds its bounds, or moves it there if it is
// linked already. A box that touches or crosses a split stays in the sector that owns the split.
void DynEnt_LinkEntity(int tree, uint16_t index, const Vec3 &absMins, const Vec3 &absMaxs)
{
    DynEntLists l = DynEnt_Lists();
    DynEntColl *colls = l.colls[tree];
    if (!colls || !l.defs[tree & 1])
        return;
    DynEntCollWorld &world = dynent_trees[tree];
    DynEntColl &coll = colls[index];
    coll.contents = l.defs[tree & 1][index].contents;
    for (;;)
    {
        Region region = {world.mins, world.maxs};
        uint16_t s = 1;
        for (;;)
        {
            DynEntSector &sector = world.sectors[s];
            sector.contents |= coll.contents;
            int side;
            if (sector.dist < absMins[sector.axis])
                side = 0;
            else if (sector.dist > absMaxs[sector.axis])
                side = 1;
            else
                break;
            if (!sector.children[side])
                break;
            region = ChildRegion(region, sector, side);
            s = sector.children[side];
        }
        // Same sector as before: the list and the linked flag are already right, so only the
        // bounds change.
        if (coll.sector == s)
        {
            coll.absMins = absMins;
            coll.absMaxs = absMaxs;
            return;
        }
        if (coll.sector)
        {
            // Unlinking may free sectors on the path just walked, even s itself if it was kept
            // only by the branch the entity leaves. It also recomputes masks, so the descent
            // starts over; coll.sector is then 0 and the second pass inserts.
            DynEnt_UnlinkEntity(tree, index);
            continue;
        }
        InsertEntry(world.sectors[s], colls, index);
        coll.sector = s;
        coll.absMins = absMins;
        coll.absMaxs = absMaxs;
        // Sector, contents and bounds must be set by now: PushDown reads the bounds and contents,
        // and may move this very entry on into a child, overwriting coll.sector.
        PushDown(world, colls, s, region);
        SetLinkedFlag(tree, index, true);
        return;
    }
}

// Does nothing for an entity that is not linked, so callers need not check first.
void DynEnt_UnlinkEntity(int tree, uint16_t index)
{
    DynEntColl *colls = Colls(tree);
    if (!colls)
        return;
    DynEntCollWorld &world = dynent_trees[tree];
    DynEntColl &coll = colls[index];
    uint16_t s = coll.sector;
    if (!s)
        return;
    coll.sector = 0;
    RemoveEntry(world.sectors[s], colls, index);
    // Empty leaves go back to the free list, and a parent left empty by that follows. If sector 5
    // held only this entity and its parent 3 held only 5, both go. The root has parent 0 and is
    // never freed.
    while (!world.sectors[s].entries && !world.sectors[s].children[0] && !world.sectors[s].children[1] &&
           world.sectors[s].parent)
    {
        DynEntSector &sector = world.sectors[s];
        uint16_t parent = sector.parent;
        sector.contents = 0;
        sector.parent = world.freeHead;
        world.freeHead = s;
        DynEntSector &up = world.sectors[parent];
        for (int k = 0; k < 2; ++k)
            if (up.children[k] == s)
                up.children[k] = 0;
        s = parent;
    }
    // s is now the lowest sector that remains. Its mask and those above are rebuilt, since the
    // removed entity's bits may have no other holder.
    for (; s; s = world.sectors[s].parent)
        world.sectors[s].contents = EntryContents(world, colls, s);
    SetLinkedFlag(tree, index, false);
}

void DynEnt_GetBounds(const DynEntDef *def, Vec3 *mins, Vec3 *maxs)
{
    DynEnt_GetLocalBounds(def, mins, maxs);
}

namespace
{
// World bounds of local bounds turned by the rotation about the origin.
void AbsBoundsOf(const Vec3 &mins, const Vec3 &maxs, const Quat &rotation, const Vec3 &origin, Vec3 *absMins,
                 Vec3 *absMaxs)
{
    Axis3 axis;
    UnitQuatToAxis(rotation, axis);
    for (int j = 0; j < 3; ++j)
    {
        // Center and half size are turned separately; absolute values make the extent cover every
        // corner. A box from (0,0,0) to (10,2,2) turned 90 degrees about z gives x from -2 to 0
        // and y from 0 to 10.
        float center = origin[j], extent = 0;
        for (int i = 0; i < 3; ++i)
        {
            float a = axis[i][j];
            center += a * (mins[i] + maxs[i]) * 0.5f;
            extent += fabsf(a) * (maxs[i] - mins[i]) * 0.5f;
        }
        (*absMins)[j] = center - extent;
        (*absMaxs)[j] = center + extent;
    }
}
}   // namespace

void DynEnt_GetAbsBounds(const DynEntDef *def, const Quat &rotation, const Vec3 &origin, Vec3 *absMins,
                         Vec3 *absMaxs)
{
    Vec3 mins, maxs;
    DynEnt_GetLocalBounds(def, &mins, &maxs);
    AbsBoundsOf(mins, maxs, rotation, origin, absMins, absMaxs);
}

// Updates the sectors only; the renderer's cells and the pose's radius stay as they are, unlike in
// DynEntCl_LinkModel and DynEntCl_LinkBrush.
void DynEntCl_LinkEntity(int list, uint16_t index)
{
    DynEntLists l = DynEnt_Lists();
    if (!l.defs[list] || !l.poses[list] || !l.colls[list])
        return;
    const DynEntPose &pose = l.poses[list][index];
    Vec3 mins, maxs;
    DynEnt_GetAbsBounds(&l.defs[list][index], pose.rotation, pose.origin, &mins, &maxs);
    DynEnt_LinkEntity(list, index, mins, maxs);
}

// The server side links by the definition's own placement, not by a client pose.
void DynEntSv_LinkEntity(int list, uint16_t index)
{
    DynEntLists l = DynEnt_Lists();
    if (!l.defs[list] || !l.colls[2 + list])
        return;
    const DynEntDef &def = l.defs[list][index];
    Vec3 mins, maxs;
    DynEnt_GetAbsBounds(&def, def.rotation, def.origin, &mins, &maxs);
    DynEnt_LinkEntity(2 + list, index, mins, maxs);
}

void DynEntCl_LinkModel(uint16_t index)
{
    DynEntLists l = DynEnt_Lists();
    if (!l.defs[DYNENT_LIST_MODEL] || !l.poses[DYNENT_LIST_MODEL] || !l.colls[DYNENT_LIST_MODEL])
        return;
    const DynEntDef &def = l.defs[DYNENT_LIST_MODEL][index];
    DynEntPose &pose = l.poses[DYNENT_LIST_MODEL][index];
    if (def.model)
        pose.radius = def.model->radius;
    Vec3 mins, maxs;
    DynEnt_GetAbsBounds(&def, pose.rotation, pose.origin, &mins, &maxs);
    DynEnt_LinkEntity(DYNENT_TREE_CLIENT_MODEL, index, mins, maxs);
    // The links of the old place go before those of the new bounds are made.
    R_UnlinkDynEntFromCells(index, DYNENT_LIST_MODEL);
    R_LinkDynEnt(DYNENT_LIST_MODEL, index, mins, maxs);
}

void DynEntCl_LinkBrush(uint16_t index)
{
    DynEntLists l = DynEnt_Lists();
    if (!l.defs[DYNENT_LIST_BRUSH] || !l.poses[DYNENT_LIST_BRUSH] || !l.colls[DYNENT_LIST_BRUSH])
        return;
    const DynEntDef &def = l.defs[DYNENT_LIST_BRUSH][index];
    DynEntPose &pose = l.poses[DYNENT_LIST_BRUSH][index];
    // The bounds the world draws the inline model with.
    Vec3 localMins = {0, 0, 0}, localMaxs = {0, 0, 0};
    if (!R_GetInlineModelBounds(def.brushModel, &localMins, &localMaxs))
        DynEnt_GetLocalBounds(&def, &localMins, &localMaxs);
    // Taken from the bounds before rotation, so the radius does not change as the brush turns.
    pose.radius = sqrtf(RadiusSquaredFromBounds(localMins, localMaxs));
    Vec3 mins, maxs;
    AbsBoundsOf(localMins, localMaxs, pose.rotation, pose.origin, &mins, &maxs);
    DynEnt_LinkEntity(DYNENT_TREE_CLIENT_BRUSH, index, mins, maxs);
    R_SetInlineModelWorldBounds(def.brushModel, mins, maxs);
    R_UnlinkDynEntFromCells(index, DYNENT_LIST_BRUSH);
    R_LinkDynEnt(DYNENT_LIST_BRUSH, index, mins, maxs);
}

int DynEnt_SectorBoxQuery(int list, DynEntSectorQuery *query)
{
    return list == 0 || list == 1 ? Query(list, query) : query->count;
}

int DynEntSv_SectorBoxQuery(int list, DynEntSectorQuery *query)
{
    return list == 0 || list == 1 ? Query(2 + list, query) : query->count;
}

namespace
{
struct GatherEntry
{
    float distSq;
    uint16_t index;
};
// Main thread only: a crowded gather's distances.
GatherEntry dynent_gatherOrder[DYNENT_GATHER_MAX];
}   // namespace

// Zero for a point inside the box. With flat set, height is ignored: from (0,0,50) to a box from
// (3,4,0) to (9,9,10) it is 9 + 16 = 25, and 1625 with height counted.
float DynEnt_BoundsDistanceSq(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs, bool flat)
{
    float sq = 0;
    for (int k = 0; k < (flat ? 2 : 3); ++k)
    {
        float d = point[k] < mins[k] ? mins[k] - point[k] : point[k] > maxs[k] ? point[k] - maxs[k] : 0.0f;
        sq += d * d;
    }
    return sq;
}

// Returns at most maxCount indices, sorted by distance only when more were found. The query writes
// straight into out, so out needs room for DYNENT_GATHER_MAX entries, however small maxCount is.
int DynEnt_GatherNearest(int tree, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, int contentsMask, bool flat,
                         int maxCount, uint16_t *out)
{
    DynEntLists l = DynEnt_Lists();
    if (tree < 0 || tree >= DYNENT_TREE_COUNT || maxCount <= 0 || !l.colls[tree])
        return 0;
    DynEntSectorQuery query;
    query.mins = mins;
    query.maxs = maxs;
    query.contentsMask = contentsMask;
    query.list = out;
    // The same bound as dynent_gatherOrder's length, so the copy below cannot run past it.
    query.capacity = DYNENT_GATHER_MAX;
    query.count = 0;
    int list = tree & 1;
    int count =
        tree >= DYNENT_TREE_SERVER_MODEL ? DynEntSv_SectorBoxQuery(list, &query) : DynEnt_SectorBoxQuery(list, &query);
    if (count <= maxCount)
        return count;
    // Only a crowded blast pays for the order.
    const DynEntColl *colls = l.colls[tree];
    for (int i = 0; i < count; ++i)
        dynent_gatherOrder[i] = {DynEnt_BoundsDistanceSq(origin, colls[out[i]].absMins, colls[out[i]].absMaxs, flat),
                                 out[i]};
    // Entities at equal distance, such as several whose bounds contain the origin, come in no
    // fixed order.
    std::sort(dynent_gatherOrder, dynent_gatherOrder + count,
              [](const GatherEntry &a, const GatherEntry &b) { return a.distSq < b.distSq; });
    for (int i = 0; i < maxCount; ++i)
        out[i] = dynent_gatherOrder[i].index;
    return maxCount;
}
