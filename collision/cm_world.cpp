// Area sectors: a two-dimensional tree over the level that answers which
// linked entities and static models lie in a box or along a segment. A
// sector is split only when something is linked into it and its region is
// large enough, and freed again when it empties. Everything here runs on the
// main thread.
#include <string.h>

#include "animation/animation.h"
#include "collision/cm_local.h"
#include "server/server.h"

namespace
{
// Sector index 0 means "no sector", 1 is the root, and the rest start on a free list. Child 0 of a
// sector lies above splitDist on splitAxis and child 1 below it. What straddles or touches the
// plane, or has no child to go to, is on the sector's own lists. The two contents masks of a
// sector also cover both its subtrees, so a walk can drop a whole branch on one test. A spare bit
// in a mask costs a wasted visit; a lacking bit would hide things.
AreaWorld areaWorld;

// A compact copy of each link's list pointer and contents, written wherever
// those fields of the server's link records are: the walks read this copy,
// since in a crowded sector the cache lines of the large link records cost
// most of a walk.
struct LinkShadow
{
    // The next entity's number plus one, so that 0 can end the list while entity 0 can still be
    // linked. A stored 6 means entity 5.
    uint16_t nextInSector;
    uint8_t kind;   // CmLinkKind
    int linkContents;
};
// Indexed by the entity number itself, not by the number plus one that the lists store.
LinkShadow linkShadows[MAX_GENTITIES];

// The link kinds held by each sector and those below it, one bit a kind
// (more than it holds after an unlink until the sector is recomputed).
uint8_t sectorKinds[CM_AREA_SECTOR_COUNT];

// The kind must be below 8: a higher one would be shifted out of the byte and give an empty mask.
uint8_t KindBit(int kind)
{
    return (uint8_t)(1u << kind);
}

// Takes the stored form, number plus one, and returns the same form; it must not be called with 0.
uint16_t NextInSector(uint16_t at)
{
    return linkShadows[at - 1].nextInSector;
}

// Here number is the plain entity number while next is in the stored form, number plus one or 0.
// Both records are written together because the walks read the shadow alone.
void SetNextInSector(uint16_t number, uint16_t next)
{
    SV_SvEntityForNum(number)->nextInSector = next;
    linkShadows[number].nextInSector = next;
}

void SetLinkContents(SvEntity *link, uint16_t number, int contents)
{
    link->linkContents = contents;
    linkShadows[number].linkContents = contents;
}

// The game's entities by number, without a call for each one.
struct GamePool
{
    uint8_t *base;
    size_t stride;
    const GameEntity *operator[](int number) const { return (const GameEntity *)(base + (size_t)number * stride); }
};

// The stride is measured as the distance between entities 0 and 1, so the pool must be one array
// of equal records. It is fetched again for each walk or recompute rather than kept.
GamePool CurrentGamePool()
{
    uint8_t *base = (uint8_t *)SV_GentityNum(0);
    return GamePool{base, (size_t)((uint8_t *)SV_GentityNum(1) - base)};
}

struct Region
{
    float mins[2];
    float maxs[2];
};

// The low 16 bits of writable hold the list link, as the next model's index plus one, with 0 for
// the end.
uint16_t StaticModelNext(const StaticModel &model)
{
    return (uint16_t)(model.writable & 0xffffu);
}

// The high 16 bits of writable are not part of the link and have to survive.
void SetStaticModelNext(StaticModel &model, uint16_t next)
{
    model.writable = (model.writable & 0xffff0000u) | next;
}

// A model without an xmodel counts as having no contents, so CM_LinkAllStaticModels leaves it out
// and the traces pass over it.
int StaticModelContents(const StaticModel &model)
{
    return model.xmodel ? model.xmodel->contents : 0;
}

GameEntity *EntityOfLink(const SvEntity *link)
{
    return SV_GentityNum(SV_SvEntityNum(link));
}

int LinkNumber(const SvEntity *link)
{
    return SV_SvEntityNum(link);
}

// A square region splits on y, since a tie goes to axis 1. The root in CM_LinkWorld follows the
// same rule.
int LongerAxis(const Region &region)
{
    return region.maxs[1] - region.mins[1] >= region.maxs[0] - region.mins[0] ? 1 : 0;
}

// Whether a sector may be made for the region at all.
bool RegionCanBeSector(const Region &region)
{
    int axis = LongerAxis(region);
    return region.maxs[axis] - region.mins[axis] > (float)CM_AREA_MIN_SPLIT_SIZE;
}

// A child sector for the region, or 0 when none can be made.
uint16_t AllocAreaSector(const Region &region)
{
    // Running out of sectors is not an error: 0 goes back through ChildFor, and whatever wanted
    // the child stays listed in the parent, where walks still find it.
    uint16_t index = areaWorld.freeHead;
    if (!index)
        return 0;
    int axis = LongerAxis(region);
    if (!RegionCanBeSector(region))
        return 0;
    AreaSector &sector = areaWorld.sectors[index];
    // parentOrNextFree is the free-list link until the sector is in use and its parent index
    // afterwards. It has to be read before the memset wipes it, and ChildFor fills in the parent.
    areaWorld.freeHead = sector.parentOrNextFree;
    memset(&sector, 0, sizeof(sector));
    sectorKinds[index] = 0;
    sector.splitAxis = (uint16_t)axis;
    sector.splitDist = (region.mins[axis] + region.maxs[axis]) * 0.5f;
    return index;
}

// Entity lists are kept in ascending entity order.
void InsertEntity(AreaSector &sector, uint16_t number)
{
    uint16_t prev = 0, cur = sector.firstEntity;
    while (cur && cur - 1 < number)
    {
        prev = cur;
        cur = NextInSector(cur);
    }
    SetNextInSector(number, cur);
    if (prev)
        SetNextInSector((uint16_t)(prev - 1), (uint16_t)(number + 1));
    else
        sector.firstEntity = (uint16_t)(number + 1);
}

// Returns whether the sector held the number. The link's own next field is cleared either way, so
// a caller walking the list must read it first.
bool RemoveEntity(AreaSector &sector, uint16_t number)
{
    uint16_t prev = 0, cur = sector.firstEntity;
    while (cur && cur - 1 != number)
    {
        prev = cur;
        cur = NextInSector(cur);
    }
    bool found = cur != 0;
    if (found)
    {
        uint16_t after = linkShadows[number].nextInSector;
        if (prev)
            SetNextInSector((uint16_t)(prev - 1), after);
        else
            sector.firstEntity = after;
    }
    SetNextInSector(number, 0);
    return found;
}

// Same ordering and same rule as InsertEntity: a model already in the list would end up linked to
// itself.
void InsertStaticModel(AreaSector &sector, uint16_t index)
{
    StaticModel *models = cm_clipMap.staticModelList;
    uint16_t prev = 0, cur = sector.firstStaticModel;
    while (cur && cur - 1 < index)
    {
        prev = cur;
        cur = StaticModelNext(models[cur - 1]);
    }
    SetStaticModelNext(models[index], cur);
    if (prev)
        SetStaticModelNext(models[prev - 1], (uint16_t)(index + 1));
    else
        sector.firstStaticModel = (uint16_t)(index + 1);
}

// Child 0 keeps the part above dist and child 1 the part below. For a range of 0 to 100 split at
// 50, child 0 gets 50 to 100.
Region ChildRegion(const Region &region, int axis, float dist, int child)
{
    Region out = region;
    if (child == 0)
        out.mins[axis] = dist;
    else
        out.maxs[axis] = dist;
    return out;
}

// The child a box belongs to on the sector's plane, or -1 when it straddles.
int SideOfBox(const AreaSector &sector, const float *mins, const float *maxs)
{
    if (mins[sector.splitAxis] > sector.splitDist)
        return 0;
    if (sector.splitDist > maxs[sector.splitAxis])
        return 1;
    return -1;
}

// Returns the existing child or makes one, and 0 when none can be made. A caller must put
// something into a child made here, since sectors are freed only when an unlink empties them.
uint16_t ChildFor(uint16_t index, const Region &region, int child)
{
    AreaSector &sector = areaWorld.sectors[index];
    if (!sector.children[child])
    {
        uint16_t made = AllocAreaSector(ChildRegion(region, sector.splitAxis, sector.splitDist, child));
        if (!made)
            return 0;
        areaWorld.sectors[made].parentOrNextFree = index;
        sector.children[child] = made;
    }
    return sector.children[child];
}

// Moves what lies wholly on one side of the sector's plane one level down.
void SplitAreaSector(uint16_t index, const Region &region)
{
    // A sector with no children whose halves are too small to be sectors
    // keeps all it holds: its lists need no walk. Sectors that small are
    // where crowds are listed, so this is most links.
    const AreaSector &split = areaWorld.sectors[index];
    bool mayMove = false;
    for (int child = 0; child < 2 && !mayMove; ++child)
        mayMove =
            split.children[child] || RegionCanBeSector(ChildRegion(region, split.splitAxis, split.splitDist, child));
    if (!mayMove)
        return;
    uint16_t next;
    for (uint16_t at = areaWorld.sectors[index].firstEntity; at; at = next)
    {
        uint16_t number = (uint16_t)(at - 1);
        SvEntity *link = SV_SvEntityForNum(number);
        // Must be read before RemoveEntity, which clears the link's next field.
        next = linkShadows[number].nextInSector;
        int side = SideOfBox(areaWorld.sectors[index], &link->linkMins.x, &link->linkMaxs.x);
        if (side < 0)
            continue;
        uint16_t child = ChildFor(index, region, side);
        if (!child)
            continue;
        RemoveEntity(areaWorld.sectors[index], number);
        InsertEntity(areaWorld.sectors[child], number);
        link->sector = child;
        // The child's masks are widened by hand as items arrive. The parent's need no change,
        // because they cover the subtrees as well as the parent's own list.
        areaWorld.sectors[child].entityContents |=
            (uint32_t)(EntityOfLink(link)->contents | linkShadows[number].linkContents);
        sectorKinds[child] |= KindBit(linkShadows[number].kind);
    }
    StaticModel *models = cm_clipMap.staticModelList;
    // The last model that stayed. Models are unhooked through it directly, without searching the
    // list from its head again.
    uint16_t prev = 0;
    for (uint16_t cur = areaWorld.sectors[index].firstStaticModel; cur; cur = next)
    {
        StaticModel &model = models[cur - 1];
        next = StaticModelNext(model);
        int side = SideOfBox(areaWorld.sectors[index], &model.absmin.x, &model.absmax.x);
        uint16_t child = side < 0 ? 0 : ChildFor(index, region, side);
        if (!child)
        {
            prev = cur;
            continue;
        }
        if (prev)
            SetStaticModelNext(models[prev - 1], next);
        else
            areaWorld.sectors[index].firstStaticModel = next;
        // This overwrites the model's next link, which is why next was read at the top of the
        // loop.
        InsertStaticModel(areaWorld.sectors[child], (uint16_t)(cur - 1));
        areaWorld.sectors[child].staticModelContents |= (uint32_t)StaticModelContents(model);
    }
}

// Recomputes the entity contents of a sector and its ancestors from what
// they still hold.
void RecomputeEntityContents(uint16_t index)
{
    const GamePool ents = CurrentGamePool();
    while (index)
    {
        AreaSector &sector = areaWorld.sectors[index];
        uint32_t contents = 0;
        uint8_t kinds = 0;
        for (int c = 0; c < 2; ++c)
            if (sector.children[c])
            {
                contents |= areaWorld.sectors[sector.children[c]].entityContents;
                kinds |= sectorKinds[sector.children[c]];
            }
        for (uint16_t at = sector.firstEntity; at; at = NextInSector(at))
        {
            // Both sets of bits are needed: CM_AreaEntities tests the game entity's contents,
            // while the box trace first tests the contents of the clip model it was linked with.
            contents |= (uint32_t)(ents[at - 1]->contents | linkShadows[at - 1].linkContents);
            kinds |= KindBit(linkShadows[at - 1].kind);
        }
        sector.entityContents = contents;
        sectorKinds[index] = kinds;
        index = index == 1 ? 0 : sector.parentOrNextFree;
    }
}

// Boxes that share just a face or an edge count as touching.
bool BoxesTouch(const Vec3 &mins, const Vec3 &maxs, const float *boxMins, const float *boxMaxs)
{
    for (int axis = 0; axis < 3; ++axis)
        if (mins[axis] > boxMaxs[axis] || maxs[axis] < boxMins[axis])
            return false;
    return true;
}
} // namespace

// Clears the copies alone. The server's link records have to be cleared along with them, or the
// two would disagree about the lists.
void CM_ClearEntityLinkShadows()
{
    memset(linkShadows, 0, sizeof(linkShadows));
}

const AreaWorld *CM_GetAreaWorld()
{
    return &areaWorld;
}

// Starts an empty tree sized to the bounds of model 0. The static model lists go with the old
// tree, so CM_LinkAllStaticModels has to come after this call, and entities must be linked again.
void CM_LinkWorld()
{
    memset(&areaWorld, 0, sizeof(areaWorld));
    memset(sectorKinds, 0, sizeof(sectorKinds));
    // Nothing is in the new tree: links to the old one would free sectors
    // that are no longer theirs.
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        SvEntity *link = SV_SvEntityForNum(i);
        link->sector = 0;
        link->nextInSector = 0;
        linkShadows[i].nextInSector = 0;
    }
    CM_ModelBounds(0, areaWorld.mins, areaWorld.maxs);
    // The free list starts at 2, after the null index and the root. The loop stops one short of
    // the last sector, whose link stays 0 from the memset and so ends the list.
    areaWorld.freeHead = 2;
    for (int i = 2; i < CM_AREA_SECTOR_COUNT - 1; ++i)
        areaWorld.sectors[i].parentOrNextFree = (uint16_t)(i + 1);
    // The root is set up directly, not through AllocAreaSector, so it exists however small the
    // level is.
    AreaSector &root = areaWorld.sectors[1];
    root.splitAxis = areaWorld.maxs[1] - areaWorld.mins[1] >= areaWorld.maxs[0] - areaWorld.mins[0] ? 1 : 0;
    root.splitDist = (areaWorld.mins[root.splitAxis] + areaWorld.maxs[root.splitAxis]) * 0.5f;
}

void CM_LinkEntity(unsigned clipHandle, SvEntity *link, const float *mins, const float *maxs)
{
    CM_LinkEntityOfKind(clipHandle, link, mins, maxs, CM_LINK_PLAIN);
}

// Walks from the root to the deepest existing sector that holds the box, widening the masks on the
// way. A link that must move, or that loses contents bits, is first unlinked and the walk starts
// over.
void CM_LinkEntityOfKind(unsigned clipHandle, SvEntity *link, const float *mins, const float *maxs, CmLinkKind kind)
{
    // The temporary box's leaf has the same contents in every thread's copy.
    const ClipModel &model =
        clipHandle < (unsigned)cm_clipMap.numSubModels ? cm_clipMap.cmodels[clipHandle] : cm_clipMap.box_model;
    int contents = model.leaf.brushContents | model.leaf.terrainContents;
    // Nothing can hit a model without contents, so linking one amounts to unlinking it.
    if (!contents)
    {
        CM_UnlinkEntity(link);
        return;
    }
    int own = EntityOfLink(link)->contents;
    uint16_t number = (uint16_t)LinkNumber(link);
    // Set before a possible unlink and split, since both derive sector kinds from the shadow.
    linkShadows[number].kind = (uint8_t)kind;
    const uint8_t kindBit = KindBit(kind);
    // Runs at most twice: the unlink sets link->sector to 0, so the second pass cannot reach it
    // again.
    for (;;)
    {
        Region region = {{areaWorld.mins[0], areaWorld.mins[1]}, {areaWorld.maxs[0], areaWorld.maxs[1]}};
        uint16_t index = 1;
        for (;;)
        {
            AreaSector &sector = areaWorld.sectors[index];
            sector.entityContents |= (uint32_t)(contents | own);
            sectorKinds[index] |= kindBit;
            int side = SideOfBox(sector, mins, maxs);
            if (side < 0)
            {
                // The usual case of a straddling entity that moved a little: the lists stay as
                // they are. The mask test finds bits the link had and now lacks. Old contents 3
                // and new contents 1 leave 2, so the masks above may be too wide and the link
                // takes the slow way through an unlink.
                if (link->sector == index && !(link->linkContents & ~contents))
                {
                    SetLinkContents(link, number, contents);
                    memcpy(&link->linkMins, mins, sizeof(Vec3));
                    memcpy(&link->linkMaxs, maxs, sizeof(Vec3));
                    return;
                }
                break;
            }
            if (!sector.children[side])
                break;
            region = ChildRegion(region, sector.splitAxis, sector.splitDist, side);
            index = sector.children[side];
        }
        if (link->sector && (link->sector != index || (link->linkContents & ~contents)))
        {
            CM_UnlinkEntity(link);
            // The unlink may have freed the sector just found, and its recompute may have dropped
            // the bits just added, so the walk begins again at the root.
            continue;
        }
        if (!link->sector)
        {
            InsertEntity(areaWorld.sectors[index], number);
            link->sector = index;
        }
        SetLinkContents(link, number, contents);
        // The bounds and contents have to be stored before the split, which reads them to choose a
        // child and fill its masks.
        memcpy(&link->linkMins, mins, sizeof(Vec3));
        memcpy(&link->linkMaxs, maxs, sizeof(Vec3));
        SplitAreaSector(index, region);
        return;
    }
}

void CM_UnlinkEntity(SvEntity *link)
{
    // An entity that is not linked has sector 0, so unlinking twice does no harm.
    uint16_t index = link->sector;
    if (!index)
        return;
    link->sector = 0;
    // A link that its sector does not hold frees nothing: the sector may
    // belong to something else by now.
    if (!RemoveEntity(areaWorld.sectors[index], (uint16_t)LinkNumber(link)))
        return;
    // Frees empty sectors upwards until one still holds something or has a child. The root is
    // never freed, so index stays valid for the recompute.
    while (index != 1)
    {
        AreaSector &sector = areaWorld.sectors[index];
        if (sector.firstEntity || sector.firstStaticModel || sector.children[0] || sector.children[1])
            break;
        // Read before the memset; the same field then becomes the free-list link.
        uint16_t parent = sector.parentOrNextFree;
        memset(&sector, 0, sizeof(sector));
        sectorKinds[index] = 0;
        sector.parentOrNextFree = areaWorld.freeHead;
        areaWorld.freeHead = index;
        AreaSector &up = areaWorld.sectors[parent];
        for (int c = 0; c < 2; ++c)
            if (up.children[c] == index)
                up.children[c] = 0;
        index = parent;
    }
    // Starts at the first sector that survived, since the freed ones have no masks left to
    // correct.
    RecomputeEntityContents(index);
}

// Call it once for a model after CM_LinkWorld. Unlike an entity, a model has no record of its
// sector and is not unlinked first, so a second call could link it to itself.
void CM_LinkStaticModel(StaticModel *model)
{
    int contents = StaticModelContents(*model);
    uint16_t modelIndex = (uint16_t)(model - cm_clipMap.staticModelList);
    Region region = {{areaWorld.mins[0], areaWorld.mins[1]}, {areaWorld.maxs[0], areaWorld.maxs[1]}};
    uint16_t index = 1;
    for (;;)
    {
        AreaSector &sector = areaWorld.sectors[index];
        sector.staticModelContents |= (uint32_t)contents;
        int side = SideOfBox(sector, &model->absmin.x, &model->absmax.x);
        if (side < 0 || !sector.children[side])
            break;
        region = ChildRegion(region, sector.splitAxis, sector.splitDist, side);
        index = sector.children[side];
    }
    // The model goes into the list first so that the split can move it down with the others.
    InsertStaticModel(areaWorld.sectors[index], modelIndex);
    SplitAreaSector(index, region);
}

void CM_LinkAllStaticModels()
{
    for (int i = 0; i < cm_clipMap.numStaticModels; ++i)
        if (StaticModelContents(cm_clipMap.staticModelList[i]))
            CM_LinkStaticModel(&cm_clipMap.staticModelList[i]);
}

namespace
{
// The box query, leaving out (when skipping) the links of the kinds in
// skipKinds (bits) and the sectors that hold no other kind; the plain query
// is compiled without the kind tests.
template <bool kSkipping> void AreaEntities(int index, AreaParms *parms, uint8_t skipKinds)
{
    const GamePool ents = CurrentGamePool();
    while (index)
    {
        const AreaSector &sector = areaWorld.sectors[index];
        // The kind test drops a branch when all the kinds in it are skipped: kinds 3 with
        // skipKinds 1 leaves 2 and goes on, while kinds 1 leaves 0 and stops.
        if (!(sector.entityContents & (uint32_t)parms->contentMask) ||
            (kSkipping && !(sectorKinds[index] & (uint8_t)~skipKinds)))
            return;
        for (uint16_t at = sector.firstEntity; at; at = NextInSector(at))
        {
            if (kSkipping && (KindBit(linkShadows[at - 1].kind) & skipKinds))
                continue;
            const GameEntity *ent = ents[at - 1];
            if (!(ent->contents & parms->contentMask) || !BoxesTouch(ent->absmin, ent->absmax, parms->mins, parms->maxs))
                continue;
            // The message comes when one more entity matches than the list can take; a list that
            // is exactly full is silent.
            if (parms->count == parms->maxCount)
            {
                Com_DevPrintf(CON_CHANNEL_SYSTEM, "CM_AreaEntities: MAXCOUNT\n");
                return;
            }
            parms->list[parms->count++] = at - 1;
        }
        int axis = sector.splitAxis;
        // Strict tests suffice, as the children hold nothing that touches the plane. A query box
        // lying flat on the plane needs neither child.
        bool above = parms->maxs[axis] > sector.splitDist, below = parms->mins[axis] < sector.splitDist;
        if (above && below)
        {
            AreaEntities<kSkipping>(sector.children[0], parms, skipKinds);
            index = sector.children[1];
        }
        else if (above)
            index = sector.children[0];
        else if (below)
            index = sector.children[1];
        else
            return;
    }
}
} // namespace

void CM_AreaEntities(int index, AreaParms *parms)
{
    AreaEntities<false>(index, parms, 0);
}

void CM_AreaEntitiesWithout(int index, AreaParms *parms, CmLinkKind without)
{
    AreaEntities<true>(index, parms, KindBit(without));
}

// ---------------------------------------------------------------------------
// Segment tests shared by the walks, the client's trace and dynamic entities.

int CM_ClipSegmentToBox(const Vec3 &mins, const Vec3 &maxs, const TraceSegment *segment, float *enter, float *exit)
{
    for (int face = 0; face < 2; ++face)
    {
        float sign = face ? 1.0f : -1.0f;
        const Vec3 &bound = face ? maxs : mins;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Positive means outside this face. When a and b are both at or below 0 the face does
            // not limit the segment.
            float a = (segment->start[axis] - bound[axis]) * sign;
            float b = (segment->end[axis] - bound[axis]) * sign;
            if (a > 0)
            {
                if (b > 0)
                    return 1;
                // For t to be the crossing fraction, invDelta must be 1 / (start - end). With
                // start 0, end 10 and a mins of 4, a is 4 and -0.1 * 4 * -1 gives 0.4. An axis
                // without movement has a equal to b and never gets here.
                float t = segment->invDelta[axis] * a * sign;
                if (t >= *exit)
                    return 1;
                if (t > *enter)
                    *enter = t;
            }
            else if (b > 0)
            {
                float t = segment->invDelta[axis] * a * sign;
                if (*enter >= t)
                    return 1;
                if (t < *exit)
                    *exit = t;
            }
        }
    }
    return 0;
}

// Finds the nearest point on the segment, no further along than limit. For a segment from 0 to 10,
// a point beside 8 and a limit of 0.5, t drops from 0.8 to 0.5 and the distance is measured from
// 5. A distance equal to the radius counts as outside.
bool CM_PointOutsideSegmentRadius(const Vec3 &start, const Vec3 &end, const Vec3 &point, float radius, float limit)
{
    Vec3 d = Vec3Sub(end, start);
    float length = Vec3LengthSq(d);
    // The value is a squared length. A segment of no length would divide by zero; with 1 instead,
    // t is 0 and the start is used.
    if (!(length > 0))
        length = 1;
    float t = Vec3Dot(d, Vec3Sub(point, start)) / length;
    if (t > limit)
        t = limit;
    if (t < 0)
        t = 0;
    return radius * radius <= Vec3DistanceSq(point, Vec3Mad(start, t, d));
}

// ---------------------------------------------------------------------------
// Sector walks.

namespace
{
// Where a sweep at distances t1 (start) and t2 (end) from a sector's split,
// thickened by ext, crosses it: the child the start lies in, the fraction
// ending the near half (at most 1) and the one starting the far half (at
// least 0). A sweep along the split stays wholly in child 0.
struct SectorSplit
{
    int nearChild;
    float f1;
    float f2;
};

// Both callers first rule out a sweep that stays ext or more to one side, so f1 needs no lower
// clamp and f2 no upper one. For t1 10, t2 -10 and ext 2, f1 is 12 / 20 = 0.6 and f2 is 8 / 20 =
// 0.4: the halves overlap where the thick sweep touches the plane.
SectorSplit SplitAtSector(float t1, float t2, float ext)
{
    SectorSplit split{0, 1, 0};
    float d = t2 - t1;
    // Without movement on this axis f1 stays 1 and f2 stays 0, so the callers send the whole piece
    // into both children.
    if (d != 0)
    {
        float s = d >= 0 ? -t1 : t1, len = d >= 0 ? d : -d;
        split.f1 = (s + ext) / len;
        split.f2 = (s - ext) / len;
        split.nearChild = d >= 0 ? 1 : 0;
    }
    if (split.f1 > 1)
        split.f1 = 1;
    if (split.f2 < 0)
        split.f2 = 0;
    return split;
}

Vec4 Lerp4(const Vec4 &a, const Vec4 &b, float t)
{
    return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vec3 Lerp3(const Vec3 &a, const Vec3 &b, float t)
{
    return Vec3Lerp(a, b, t);
}

// The fraction travels in w, so Lerp4 keeps it in step with the position whenever a piece is cut.
Vec4 Point4(const Vec3 &p, float fraction)
{
    return Vec4{p.x, p.y, p.z, fraction};
}

// Walks the sectors a thin line crosses, nearest first. visit returns false
// to end the whole walk; stopAt, when given, ends a crossing piece that
// starts at or beyond the result's fraction.
template <typename Visit>
bool ThinLineWalk(int index, Vec4 p1, Vec4 p2, uint32_t mask, bool statics, const float *stopAt, Visit &visit)
{
    while (index)
    {
        const AreaSector &sector = areaWorld.sectors[index];
        if (!((statics ? sector.staticModelContents : sector.entityContents) & mask))
            return true;
        if (!visit(sector))
            return false;
        int axis = sector.splitAxis;
        float t1 = p1[axis] - sector.splitDist, t2 = p2[axis] - sector.splitDist;
        // Both ends are on one side, or an end is on the plane. With t1 0 and t2 -5 the smaller is
        // negative and child 1 is taken; child 0 holds nothing that touches the plane.
        if (t1 * t2 >= 0)
        {
            index = sector.children[(t1 < t2 ? t1 : t2) >= 0 ? 0 : 1];
            continue;
        }
        // Read through the pointer each time because visit may have lowered the fraction since.
        // The test is made at crossings alone, so a sector beyond the hit can still be visited.
        if (stopAt && p1.w >= *stopAt)
            return true;
        // The signs differ here, so the divisor is not 0. With t1 10 and t2 -30 the cut is at 10 /
        // 40 = 0.25.
        Vec4 mid = Lerp4(p1, p2, t1 / (t1 - t2));
        int nearChild = t2 >= 0 ? 1 : 0;
        if (!ThinLineWalk(sector.children[nearChild], p1, mid, mask, statics, stopAt, visit))
            return false;
        index = sector.children[1 - nearChild];
        p1 = mid;
    }
    return true;
}
} // namespace

void CM_TraceStaticModels(const Vec3 &start, const Vec3 &end, int mask, TraceResult *result)
{
    StaticModelTraceWalk walk = {mask, {start, end, {0, 0, 0}}};
    CM_CalcTraceInvDelta(&walk.segment);
    StaticModel *models = cm_clipMap.staticModelList;
    auto visit = [&](const AreaSector &sector) {
        for (uint16_t at = sector.firstStaticModel; at; at = StaticModelNext(models[at - 1]))
        {
            const StaticModel &model = models[at - 1];
            // The bounds are tested against the current fraction, so a hit already found rules out
            // models that lie beyond it.
            if ((StaticModelContents(model) & mask) &&
                !CM_TraceMissesBox(&walk.segment, model.absmin, model.absmax, result->fraction))
                CM_TraceStaticModel(start, end, result, &model, mask);
        }
        return true;
    };
    ThinLineWalk(1, Point4(start, 0), Point4(end, 1), (uint32_t)mask, true, &result->fraction, visit);
}

// Returns 1 when the line is clear and 0 once a model blocks it; the visitor's false ends the walk
// at that model.
int CM_SightTraceStaticModels(const Vec3 &start, const Vec3 &end, int mask)
{
    TraceSegment segment = {start, end, {0, 0, 0}};
    CM_CalcTraceInvDelta(&segment);
    StaticModel *models = cm_clipMap.staticModelList;
    auto visit = [&](const AreaSector &sector) {
        for (uint16_t at = sector.firstStaticModel; at; at = StaticModelNext(models[at - 1]))
        {
            const StaticModel &model = models[at - 1];
            if ((StaticModelContents(model) & mask) && !CM_TraceMissesBox(&segment, model.absmin, model.absmax, 1.0f) &&
                !CM_SightTraceStaticModel(start, end, &model, mask))
                return false;
        }
        return true;
    };
    return ThinLineWalk(1, Point4(start, 0), Point4(end, 1), (uint32_t)mask, true, nullptr, visit) ? 1 : 0;
}

void SV_PointTraceToEntities(const PointTraceWalk *walk, TraceResult *result)
{
    auto visit = [&](const AreaSector &sector) {
        for (uint16_t at = sector.firstEntity; at; at = NextInSector(at))
            SV_PointTraceToEntity(walk, at - 1, result);
        return true;
    };
    // The end carries the fraction the result has on entry, not 1, so that w can be compared with
    // result->fraction during the walk. With 0.5 on entry, the middle of the segment gets 0.25.
    ThinLineWalk(1, Point4(walk->segment.start, 0), Point4(walk->segment.end, result->fraction),
                 (uint32_t)walk->contentMask, false, &result->fraction, visit);
}

namespace
{
// The server's first refusals of an entity for a box trace, made here so
// that the many entities of a crowded sector cost no call: contents that the
// trace does not look for, or a segment wholly to one side of the entity's
// bounds grown by the box on some axis.
bool SweepPassesEntity(const BoxTraceWalk *walk, const GameEntity *ent)
{
    if (!(ent->contents & walk->contentMask))
        return true;
    // An absmin of 100 with a walk mins of -16 gives 84, so a segment from 50 to 80 on that axis
    // is refused. A diagonal near miss gets through and is left to SV_ClipMoveToEntity.
    const Vec3 boxMins = Vec3Add(ent->absmin, walk->mins), boxMaxs = Vec3Add(ent->absmax, walk->maxs);
    const Vec3 &start = walk->segment.start, &end = walk->segment.end;
    for (int axis = 0; axis < 3; ++axis)
    {
        if ((start[axis] < boxMins[axis] && end[axis] < boxMins[axis]) ||
            (start[axis] > boxMaxs[axis] && end[axis] > boxMaxs[axis]))
            return true;
    }
    return false;
}
} // namespace

void SV_ClipMoveToEntitiesInSectors(const BoxTraceWalk *walk, int index, const Vec4 &start, const Vec4 &end,
                                    TraceResult *result)
{
    const GamePool ents = CurrentGamePool();
    Vec4 p1 = start;
    while (index)
    {
        const AreaSector &sector = areaWorld.sectors[index];
        if (!(sector.entityContents & (uint32_t)walk->contentMask))
            return;
        // The shadow is tested first, so that entities the trace does not look for are refused
        // without reading their game records.
        for (uint16_t at = sector.firstEntity; at; at = NextInSector(at))
            if ((linkShadows[at - 1].linkContents & walk->contentMask) && !SweepPassesEntity(walk, ents[at - 1]))
                SV_ClipMoveToEntity(walk, at - 1, result);
        int axis = sector.splitAxis;
        float ext = walk->extents[axis];
        float t1 = p1[axis] - sector.splitDist, t2 = end[axis] - sector.splitDist;
        // The sweep stays at least ext above the plane: with ext 16, distances of 40 and 20 need
        // child 0 alone.
        if ((t1 < t2 ? t1 : t2) >= ext)
        {
            index = sector.children[0];
            continue;
        }
        if (-ext >= (t1 > t2 ? t1 : t2))
        {
            index = sector.children[1];
            continue;
        }
        // This piece starts at or beyond the nearest hit so far, so neither child can improve on
        // it.
        if (p1.w >= result->fraction)
            return;
        SectorSplit split = SplitAtSector(t1, t2, ext);
        // The near half goes first because a hit there lowers the fraction, which can then end the
        // far half early.
        SV_ClipMoveToEntitiesInSectors(walk, sector.children[split.nearChild], p1, Lerp4(p1, end, split.f1), result);
        // f2 is relative to the piece from the current p1 to end, so p1 may be replaced only after
        // the near half has been cut from it.
        p1 = Lerp4(p1, end, split.f2);
        index = sector.children[1 - split.nearChild];
    }
}

// Returns 0 when the sweep is clear, otherwise the first nonzero answer from an entity: the
// opposite sense to CM_SightTraceStaticModels. Any blocker will do, so the points carry no
// fraction.
int SV_BoxSightTraceEntitiesInSectors(const BoxSightWalk *walk, int index, const Vec3 &start, const Vec3 &end)
{
    Vec3 p1 = start;
    while (index)
    {
        const AreaSector &sector = areaWorld.sectors[index];
        if (!(sector.entityContents & (uint32_t)walk->contentMask))
            return 0;
        for (uint16_t at = sector.firstEntity; at; at = NextInSector(at))
            if (int blocked = SV_BoxSightTraceToEntity(walk, at - 1))
                return blocked;
        int axis = sector.splitAxis;
        float ext = walk->extents[axis];
        float t1 = p1[axis] - sector.splitDist, t2 = end[axis] - sector.splitDist;
        if ((t1 < t2 ? t1 : t2) >= ext)
        {
            index = sector.children[0];
            continue;
        }
        if (-ext >= (t1 > t2 ? t1 : t2))
        {
            index = sector.children[1];
            continue;
        }
        SectorSplit split = SplitAtSector(t1, t2, ext);
        if (int blocked = SV_BoxSightTraceEntitiesInSectors(walk, sector.children[split.nearChild], p1,
                                                                 Lerp3(p1, end, split.f1)))
            return blocked;
        p1 = Lerp3(p1, end, split.f2);
        index = sector.children[1 - split.nearChild];
    }
    return 0;
}

// Tests the children, near one first, before the sector's own list. The blocker returned is the
// first met in that order, which need not be the nearest along the line.
int SV_SightTraceEntitiesInSectors(const PointSightWalk *walk, int index, const Vec3 &start, const Vec3 &end)
{
    if (!index)
        return 0;
    const AreaSector &sector = areaWorld.sectors[index];
    if (!(sector.entityContents & (uint32_t)walk->contentMask))
        return 0;
    int axis = sector.splitAxis;
    float t1 = start[axis] - sector.splitDist, t2 = end[axis] - sector.splitDist;
    int blocked;
    if (t1 * t2 >= 0)
        blocked = SV_SightTraceEntitiesInSectors(walk, sector.children[(t1 < t2 ? t1 : t2) >= 0 ? 0 : 1], start, end);
    else
    {
        Vec3 mid = Lerp3(start, end, t1 / (t1 - t2));
        int nearChild = t2 >= 0 ? 1 : 0;
        blocked = SV_SightTraceEntitiesInSectors(walk, sector.children[nearChild], start, mid);
        if (!blocked)
            blocked = SV_SightTraceEntitiesInSectors(walk, sector.children[1 - nearChild], mid, end);
    }
    if (blocked)
        return blocked;
    for (uint16_t at = sector.firstEntity; at; at = NextInSector(at))
        if ((blocked = SV_SightTraceToEntityInSector(walk, at - 1)) != 0)
            return blocked;
    return 0;
}
