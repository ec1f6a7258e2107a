// Dynamic entities' collision sectors: four trees of sectors (client models,
// client brushes, server models, server brushes) split along x or y, the
// links of the entities into them, box queries and traces against the
// props. Included through physics/dynent.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct TraceResult;
struct DynEntDef;
struct DynEntPose;

enum DynEntCollTree
{
    DYNENT_TREE_CLIENT_MODEL = 0,
    DYNENT_TREE_CLIENT_BRUSH = 1,
    DYNENT_TREE_SERVER_MODEL = 2,
    DYNENT_TREE_SERVER_BRUSH = 3,
    DYNENT_TREE_COUNT = 4,
};

enum
{
    DYNENT_GATHER_MAX = 4096,   // the most props one box gathers
};

enum
{
    DYNENT_SECTOR_COUNT = 1024,   // sector 0 is never used; 1 is the root
    DYNENT_SECTOR_MIN_SPLIT = 512,   // regions this long or shorter are not split
    DYNENT_SV_LINKED = 0x2,
};

struct DynEntSector
{
    float dist;
    uint16_t axis;       // 0 x, 1 y
    uint16_t parent;     // the free list's next while free
    uint16_t children[2];   // [0] above dist, [1] below dist
    int contents;        // everything beneath
    uint16_t entries;    // list index + 1 of the first entity
};

struct DynEntCollWorld
{
    Vec3 mins, maxs;
    uint16_t freeHead;
    DynEntSector sectors[DYNENT_SECTOR_COUNT];
};

struct DynEntSectorQuery
{
    Vec3 mins, maxs;
    int contentsMask;
    uint16_t *list;
    int capacity;
    int count;
};

// A trace through the props: only rays hit model props.
struct DynEntTrace
{
    Vec3 start, end;
    Vec3 invDelta;   // 1 / (end - start), 0 where the delta is 0
    float size;
    int contents;
    bool isRay;
};

DynEntCollWorld *DynEnt_GetCollWorld(int tree);
// Empties a tree over the loaded collision map's world bounds.
void DynEnt_ClearCollWorld(int tree);
// Empties a tree over the given bounds.
void DynEnt_InitCollWorld(int tree, const Vec3 &mins, const Vec3 &maxs);
void DynEnt_LinkEntity(int tree, uint16_t index, const Vec3 &absMins, const Vec3 &absMaxs);
void DynEnt_UnlinkEntity(int tree, uint16_t index);
// The world bounds of an entity at a pose.
void DynEnt_GetAbsBounds(const DynEntDef *def, const Quat &rotation, const Vec3 &origin, Vec3 *absMins,
                         Vec3 *absMaxs);
// Links a client entity (list DYNENT_LIST_MODEL or _BRUSH) at its pose, and
// the server copy at its definition's pose.
void DynEntCl_LinkEntity(int list, uint16_t index);
void DynEntSv_LinkEntity(int list, uint16_t index);
void DynEntCl_LinkModel(uint16_t index);
void DynEntCl_LinkBrush(uint16_t index);
// Local bounds, as the physics geometry builder asks for them.
void DynEnt_GetBounds(const DynEntDef *def, Vec3 *mins, Vec3 *maxs);

// Queries fill query->list and count; both return the count.
int DynEnt_SectorBoxQuery(int list, DynEntSectorQuery *query);
int DynEntSv_SectorBoxQuery(int list, DynEntSectorQuery *query);

// A trace record from start to end.
DynEntTrace DynEnt_MakeTrace(const Vec3 &start, const Vec3 &end, int contents, bool isRay);
void DynEntCl_Trace(const DynEntTrace *trace, TraceResult *result);
void DynEntSv_Trace(const DynEntTrace *trace, TraceResult *result);

// The squared distance from a point to a box, 0 inside; flat counts x and y only.
float DynEnt_BoundsDistanceSq(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs, bool flat);
// The entities of a sector tree (DYNENT_TREE_*) whose bounds touch the box and
// whose contents meet the mask, at most DYNENT_GATHER_MAX; when more than
// maxCount touch it, only the maxCount nearest to origin are kept, nearest
// first. out holds DYNENT_GATHER_MAX entries; returns the count.
int DynEnt_GatherNearest(int tree, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, int contentsMask, bool flat,
                         int maxCount, uint16_t *out);
