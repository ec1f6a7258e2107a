// Collision model and world queries: the records and operations that the
// core services and the asset database use of it.
#pragma once

#include <stdint.h>
#include <stddef.h>

#include "core/core.h"

// Per-thread trace bookkeeping; each engine thread context points at its own.
struct CollisionTraceRecord
{
    int checkCount;
    int lastBrushCheck;
    int lastPatchCheck;
    int lastModelCheck;
    int hitCount;
};
static_assert(sizeof(CollisionTraceRecord) == 20, "CollisionTraceRecord layout");

// The loaded map's collision record ("col_map_sp"/"col_map_mp" assets load
// into it); its second word is non-zero while it is in use.
struct CollisionMapRecord;
CollisionMapRecord *CM_GetCollisionMapRecord();
void CM_ClearCollisionMapRecord();      // clears all but the first field
void CM_FreeLoadedMapFile();            // frees the loaded compiled-map file, if any
bool CM_IsCollisionMapInUse();

// The world record ("com_map" assets load into it): primary lights, world
// grid and burn map, one per process.
struct ComPrimaryLight
{
    uint8_t type;
    uint8_t flagA;
    uint8_t flagB;
    uint8_t flagD;
    uint16_t valueC;
    float vectorV[3];
    float dir[3];
    float origin[3];
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    float cosHalfFovExpanded;
    float rotationLimit;
    float floatE;
    const char *defName;   // shared between lights of one name; null for types 0 and 1
};
static_assert(sizeof(ComPrimaryLight) == 72, "ComPrimaryLight layout");

struct ComWorldGridCell
{
    uint16_t value;
    uint8_t a;
    uint8_t b;
    uint32_t word;
};
static_assert(sizeof(ComWorldGridCell) == 8, "ComWorldGridCell layout");

struct ComBurnCell
{
    int column;
    int row;
    uint8_t *bitmap;   // 16 x 16 bits, two bytes per row, most significant bit first
};
static_assert(sizeof(ComBurnCell) == 12, "ComBurnCell layout");

struct ComWorldRecord
{
    const char *name;
    int isInUse;
    uint32_t primaryLightCount;
    ComPrimaryLight *primaryLights;
    int gridMins[2];   // in 16-unit cells
    int gridMaxs[2];
    uint32_t gridCellCount;
    ComWorldGridCell *gridCells;
    int burnMins[2];   // in 384-unit cells
    int burnMaxs[2];
    uint32_t burnCellCount;
    ComBurnCell *burnCells;
};
static_assert(sizeof(ComWorldRecord) == 64, "ComWorldRecord layout");
ComWorldRecord *CM_GetWorldRecord();
bool CM_IsWorldInUse();

// Start of the map's entity string, or null when no map is loaded.
const char *CM_GetMapEntityString();

// ---------------------------------------------------------------------------
// The compiled map file "maps/%s.d3dbsp" (one loaded at a time).
void Com_LoadBsp(const char *path);
void Com_FreeBsp();
bool Com_IsBspLoaded();
const char *Com_GetBspName();
uint32_t Com_GetBspChecksum();
bool Com_BspHeaderTruncated();
// A lump's bytes inside the loaded file and its element count; null and 0
// for an empty or absent lump. Drop errors for a lump past the end of the
// file or not a whole number of elements.
const void *Com_GetBspLump(int lumpId, uint32_t elementSize, int *count);
const void *Com_CheckBspLump(int lumpId, uint32_t elementSize, int *count);
// Rewrites the loaded (directory-form) file with one lump replaced; the file
// is then freed, and loaded again when reload is set.
void Com_SaveBspLump(int lumpId, const void *data, uint32_t length, int reload);
// Lump 40 of the map, from the loaded file or read from "maps/%s.d3dbsp"
// into high temporary memory; null with *length 0 when there is none.
const void *Com_GetBspPathLump(const char *mapName, int *length);
// True for a name from content that could lead out of the game's folders:
// "..", a leading separator, a drive letter or any ':'.
bool Com_IsUnsafeContentName(const char *name);

// The world record from the loaded file: primary lights, world grid, burn map.
void Com_LoadComMapFromBsp(const char *mapName);
// The same record from the "com_map" asset of that name.
void Com_LoadComMapFromAsset(const char *mapName);
void Com_LoadPrimaryLights();
void Com_LoadPrimaryLightsShort();
void Com_LoadWorldGrid();
void Com_LoadBurnMap();
const char *Com_FindOrCopyLightDefName(const char *name, uint32_t lightCount);
int Com_CompareBurnCells(const void *a, const void *b);
float Com_CosOfAngleSum(float a, float b);
bool Com_PrimaryLightTouchesPoint(const float *point, const ComPrimaryLight *light);
// The world-grid cell of a point, or null outside the grid or past its cells.
const ComWorldGridCell *Com_WorldGridCellAt(float x, float y);
char *Com_DuplicateStringInHunk(const char *text);

// ---------------------------------------------------------------------------
// The collision map.
struct ClipMap;
extern ClipMap cm_clipMap;
// Loads the collision map of a level from the loaded compiled map file;
// the same name again (without case) is a no-op.
void CM_LoadMap(const char *name, int *checksum);
void CM_ModelBounds(unsigned handle, float *mins, float *maxs);
int CM_GetModelSurfaceFlags(unsigned index);

enum { CM_TRACE_THREAD_SLOTS = 14, CM_SOUND_TRACE_SLOT = 10 };
struct TraceThreadContext;
// The trace context of a slot, or null when the slot got none at load.
TraceThreadContext *CM_GetTraceThreadContext(int slot);

// Binds the calling thread to a trace slot; for threads the engine did not
// start (tools, tests). Engine threads are found by their thread id.
void CM_SetTraceThreadSlot(int slot);

// ---------------------------------------------------------------------------
// Traces against the collision map. The moving volume is a vertical capsule
// fitted into the caller's box; faces are approached within 0.125 units.
struct CollisionMaterial;
// A convex brush: its bounds, its non-axial sides and the six axial ones,
// the adjacency bytes of every face, and its corner points.
struct CollisionBrushSide
{
    Plane *plane;
    uint32_t materialNum;
    int16_t firstAdjacentSideOffset;
    uint8_t edgeCount;
};

struct CollisionBrush
{
    Vec3 mins;
    int contents;
    Vec3 maxs;
    uint32_t numsides;
    CollisionBrushSide *sides;
    int16_t axialMaterialNum[2][3];
    uint8_t *baseAdjacentSide;
    int16_t firstAdjacentSideOffsets[2][3];
    uint8_t edgeCount[2][3];
    int numVerts;
    Vec3 *verts;
};
static_assert(sizeof(CollisionBrush) == 80, "CollisionBrush layout");

struct CollisionAabbTree;

typedef unsigned ClipHandle;
enum
{
    CM_TEMP_BOX_HANDLE = 16383,       // the calling thread's temporary box
    CM_TEMP_COLLMAP_HANDLE = 16384,   // the calling thread's collision-map model
    CM_ENTITYNUM_WORLD = 1022,
    CM_ENTITYNUM_NONE = 1023,
    CM_TRACE_HIT_NONE = 0,
    CM_TRACE_HIT_ENTITY = 1,
    CM_TRACE_HIT_DYNENT_MODEL = 2,
    CM_TRACE_HIT_DYNENT_BRUSH = 3,
};

// Callers set fraction 1.0 and boneIndex 254 and clear the rest before a
// trace; a trace only ever lowers fraction.
struct TraceResult
{
    Vec3 normal;
    float normalUnused;
    float fraction;
    int surfaceFlags;
    int contents;
    const CollisionMaterial *material;
    int hitType;
    uint16_t hitId;
    uint16_t modelIndex;
    uint16_t partName;
    uint16_t boneIndex;
    uint16_t partGroup;
    uint8_t allsolid;
    uint8_t startsolid;
    uint8_t walkable;
};
static_assert(sizeof(TraceResult) == 52, "TraceResult layout");
// A cleared result: fraction 1.0, boneIndex 254.
void CM_ClearTraceResult(TraceResult *result);

// A caller's list of brushes and triangle trees.
struct TraceGeometryEntry
{
    int isBrush;   // nonzero: brush, zero: tree
    union
    {
        const CollisionBrush *brush;
        const CollisionAabbTree *tree;
    };
};
static_assert(sizeof(TraceGeometryEntry) == 8, "TraceGeometryEntry layout");

// A physics collision map as the temporary collision-map model traces it:
// the map's own records (physics/phys/phys_collmap.h), each primitive beginning
// with its brush. Boxes and cylinders carry no brush and are not traced.
struct CollmapBrushEntry
{
    const CollisionBrush *brush;
    uint8_t shape[64];   // type, axis, origin and half lengths
};
static_assert(sizeof(CollmapBrushEntry) == 68, "CollmapBrushEntry layout");
struct CollmapGeometryList
{
    int count;
    const CollmapBrushEntry *entries;
};

void CM_BoxTrace(TraceResult *result, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                 ClipHandle model, int mask, const TraceGeometryEntry *list = nullptr, int listCount = 0);
void CM_TransformedBoxTrace(TraceResult *result, const Vec3 &start, const Vec3 &end, const Vec3 &mins,
                            const Vec3 &maxs, ClipHandle model, int mask, const Vec3 &origin, const Vec3 &angles);
ClipHandle CM_TempBoxModel(const Vec3 &mins, const Vec3 &maxs, int contents);
ClipHandle CM_TempCollmapModel(const CollmapGeometryList *list);
int CM_TraceGetHitEntityNum(const TraceResult *result);
// Visits the brushes of an inline model in its leaf-brush tree's order (a
// one-leaf tree: its list), or the calling thread's temporary box brush for
// an index at or past the inline models, until visit returns false; returns
// how many were visited.
int CM_VisitInlineModelBrushes(unsigned model, bool (*visit)(const CollisionBrush *brush, void *context),
                               void *context);
// The surface flags of the material of a brush's minimum-x side, or fallback
// when the brush names no material of the map (the box brush).
int CM_BrushSurfaceFlags(const CollisionBrush *brush, int fallback);

// A segment with its per-axis reciprocals 1 / (start - end), 0 where equal.
struct TraceSegment
{
    Vec3 start;
    Vec3 end;
    Vec3 invDelta;
};
void CM_CalcTraceInvDelta(TraceSegment *segment);
// Nonzero when the segment misses the box before the fraction limit.
int CM_TraceMissesBox(const TraceSegment *segment, const Vec3 &mins, const Vec3 &maxs, float limit);

int CM_PointContents(const Vec3 &point, ClipHandle model);
int CM_TransformedPointContents(const Vec3 &point, ClipHandle model, const Vec3 &origin, const Vec3 &angles);
// True when the point (less origin) lies inside a brush of the inline model.
bool CM_PointInModelBrush(unsigned model, const Vec3 &point, const Vec3 &origin);

struct LeafList
{
    int count;
    int maxCount;
    int overflowed;
    uint16_t *list;
    Vec3 bounds[2];
    int lastLeaf;
};
void CM_BoxLeafnums(LeafList *leafList, int node);
int CM_PointLeafnum(const Vec3 &point);
// The loaded map's leaves, and the visibility cluster of one (-1 for none,
// and for a number that is not a leaf of the map).
int CM_LeafCount();
int CM_LeafCluster(int leafnum);
// Where a box may go and still touch the same leaves: bounds on its corners
// (lo <= mins < hi, lo <= maxs < hi on each axis) inside which the leaf walk
// from the root takes every node the way it took for the box it was taken
// from, on the map it was taken on. A walk through a plane that is not one
// of the axes gives none.
struct CmLeafReach
{
    const void *nodes;   // the node table walked; null for no reach
    const void *leafs;
    int nodeCount;
    uint32_t checksum;
    Vec3 minsLo, minsHi, maxsLo, maxsHi;
};
// CM_BoxLeafnums from the root, and the box's reach.
void CM_BoxLeafnumsWithReach(LeafList *leafList, CmLeafReach *reach);
// Whether the walk for this box lists what the reach's own walk listed.
bool CM_BoxWithinReach(const CmLeafReach &reach, const Vec3 &mins, const Vec3 &maxs);
// The map's cluster visibility: the row of cluster c is base + c x rowBytes
// (bit j set: cluster j is visible from c); without visibility data every
// cluster uses the base itself. base is null while no map is loaded.
struct CmClusterVis
{
    bool vised;
    int rowBytes;
    const uint8_t *base;
};
CmClusterVis CM_ClusterVisData();
struct SphereLeafList
{
    int count;
    int maxCount;
    int *list;
};
void CM_SphereTraceLeafnums(const Vec3 &start, const Vec3 &end, float radius, int node, SphereLeafList *leafList);

// Sight tests return a blocker number: 0 nothing, 1..numBrushes the brush
// n - 1, above that a triangle tree, -1 a brush of the collision-map model.
// Pass the last answer back as the hint for the same line.
int CM_BoxSightTrace(int hint, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                     ClipHandle model, int mask);
int CM_TransformedBoxSightTrace(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                                ClipHandle model, int mask, const Vec3 &origin, const Vec3 &angles);
int CM_PointSightTrace(int hint, const Vec3 &start, const Vec3 &end, int mask, const TraceGeometryEntry *list,
                       int listCount);
bool CM_PointTraceForSurface(const Vec3 &start, const Vec3 &end, int mask, int surfaceFlags, Vec3 *point,
                             float *fraction);
void CM_RayTraceBrushList(TraceResult *result, const Vec3 &start, const Vec3 &end, const TraceGeometryEntry *list,
                          int listCount, int *hitIndex);
// The map's brush of an index as CM_RayTraceBrushList reports hits, or null
// for any other index (triangles, none, past the map's brushes).
const CollisionBrush *CM_BrushForHitIndex(int index);
// Spheres swept along delta; fraction is the limit on entry and lowered at a
// contact, which returns true.
bool CM_SweepSphereThroughBrush(const Vec3 &start, const Vec3 &delta, float *fraction, float radius,
                                const CollisionBrush *brush, Vec3 *normal, int *surfaceFlags);
bool CM_SweepSphereThroughPartition(const Vec3 &start, const Vec3 &delta, float *fraction,
                                    const CollisionAabbTree *tree, Vec3 *normal, int *surfaceFlags);
bool CM_SegmentHitsGeometryList(const Vec3 &start, const Vec3 &end, const TraceGeometryEntry *list, int listCount);

// Line traces against one collidable static model; a hit is entity 1022.
struct StaticModel;
void CM_TraceStaticModel(const Vec3 &start, const Vec3 &end, TraceResult *result, const StaticModel *model, int mask);
// Nonzero when the line passes the model.
int CM_SightTraceStaticModel(const Vec3 &start, const Vec3 &end, const StaticModel *model, int mask);

// Takes a compiled map already in memory as the loaded file under path; the
// caller keeps the bytes alive until Com_FreeBsp unless owned is set (a
// Z_Malloc block the file then frees).
void Com_AdoptBsp(const char *path, uint8_t *bytes, uint32_t size, bool owned);

// ---------------------------------------------------------------------------
// Area sectors: a lazily split two-dimensional tree over the level holding
// the linked entities and the static models.
enum
{
    CM_AREA_SECTOR_COUNT = 1024,   // sector 0 is never used, 1 is the root
    CM_AREA_MIN_SPLIT_SIZE = 512,  // a sector exists only for a longer side above this
};

struct AreaSector
{
    uint32_t staticModelContents;
    uint32_t entityContents;
    uint16_t firstEntity;          // entity number + 1; 0 = empty
    uint16_t firstStaticModel;     // static-model index + 1; 0 = empty
    float splitDist;
    uint16_t splitAxis;            // 0 x, 1 y
    uint16_t parentOrNextFree;
    uint16_t children[2];          // [0] wholly above the plane, [1] wholly below
};
static_assert(sizeof(AreaSector) == 24, "AreaSector layout");

struct AreaWorld
{
    float mins[3];
    float maxs[3];
    uint16_t freeHead;
    AreaSector sectors[CM_AREA_SECTOR_COUNT];
};
static_assert(sizeof(AreaWorld) == 24604, "AreaWorld layout");

struct AreaParms
{
    const float *mins;
    const float *maxs;
    int *list;
    int count;
    int maxCount;
    int contentMask;
};

struct SvEntity;
struct StaticModel;
const AreaWorld *CM_GetAreaWorld();
void CM_LinkWorld();
// Forgets the collision model's copy of the link fields, when the server
// clears its link records.
void CM_ClearEntityLinkShadows();
void CM_LinkAllStaticModels();
void CM_LinkStaticModel(StaticModel *model);
void CM_LinkEntity(unsigned clipHandle, SvEntity *ent, const float *mins, const float *maxs);
void CM_UnlinkEntity(SvEntity *ent);
void CM_AreaEntities(int sector, AreaParms *parms);
// The kind a link is filed under, for box queries that want no links of one
// kind: the server's entities that are vehicles, and all others. Each sector
// knows the kinds below it, so a query passes over a crowd of one kind
// without a look at its entities. CM_LinkEntity links as the plain kind.
enum CmLinkKind
{
    CM_LINK_PLAIN = 0,
    CM_LINK_VEHICLE = 1,
};
void CM_LinkEntityOfKind(unsigned clipHandle, SvEntity *ent, const float *mins, const float *maxs, CmLinkKind kind);
// CM_AreaEntities without the links of the kind given: the same list in the
// same order, the links of that kind left out (the list's limit counts only
// what is kept).
void CM_AreaEntitiesWithout(int sector, AreaParms *parms, CmLinkKind without);

// Records of the sector walks. Walk points carry the fraction of the whole
// trace as a fourth component.
struct TraceIgnoreParams;
struct StaticModelTraceWalk
{
    int contentMask;
    TraceSegment segment;
};
struct PointTraceWalk
{
    TraceSegment segment;
    const TraceIgnoreParams *ignore;
    int contentMask;
    int locational;
    const uint8_t *priorityMap;
};
struct BoxTraceWalk
{
    Vec3 mins;                 // the box about its centre
    Vec3 maxs;
    Vec3 extents;              // half extents plus 1
    TraceSegment segment;      // the centred start and end
    int passEntityNum;
    int passOwnerNum;
    int contentMask;
};
struct BoxSightWalk
{
    Vec3 mins;
    Vec3 maxs;
    Vec3 extents;
    Vec3 start;
    Vec3 end;
    int passEntityNum[2];      // 1023 = none
    int contentMask;
};
struct PointSightWalk
{
    Vec3 start;
    Vec3 end;
    int passEntityNum[2];
    int contentMask;
    int locational;
};

void CM_TraceStaticModels(const Vec3 &start, const Vec3 &end, int mask, TraceResult *result);
int CM_SightTraceStaticModels(const Vec3 &start, const Vec3 &end, int mask);   // 1 clear, 0 blocked
void SV_ClipMoveToEntitiesInSectors(const BoxTraceWalk *walk, int sector, const Vec4 &start, const Vec4 &end,
                                    TraceResult *result);
void SV_PointTraceToEntities(const PointTraceWalk *walk, TraceResult *result);
int SV_BoxSightTraceEntitiesInSectors(const BoxSightWalk *walk, int sector, const Vec3 &start, const Vec3 &end);
int SV_SightTraceEntitiesInSectors(const PointSightWalk *walk, int sector, const Vec3 &start, const Vec3 &end);
// Nonzero when the segment misses the box; narrows entry and exit when it meets.
int CM_ClipSegmentToBox(const Vec3 &mins, const Vec3 &maxs, const TraceSegment *segment, float *enter, float *exit);
bool CM_PointOutsideSegmentRadius(const Vec3 &start, const Vec3 &end, const Vec3 &point, float radius, float limit);
// Dynamic entities and map constraints of a map loaded from its file: the
// last step of the collision map's load. The physics side installs the
// builder of their records; until then the step checks the entity count
// and leaves the map without any.
typedef void (*CM_DynEntLoader)();
void CM_SetDynEntLoader(CM_DynEntLoader loader);
void CM_LoadDynEntities();
// The fields of the collision map that hold the dynamic entities' counts,
// lists and map constraints, for the physics side to fill and read.
struct MapConstraint;
struct CM_DynEntFields
{
    uint16_t *counts;   // five
    void **defs;        // two lists
    void **poses;
    void **clients;
    void **servers;
    void **colls;   // four lists
    int *constraintCount;
    MapConstraint **constraints;
    uint16_t clientModelCapacity;   // entries of the client model arrays
};
CM_DynEntFields CM_GetDynEntFields();
// Takes the client model arrays' size from the used length, as the lists
// arrive (built from the map file, or as a zone stored them).
void CM_NoteDynEntCapacity();
int CM_NumInlineModels();
// The union of an inline model's brush and terrain contents; 0 past the models.
int CM_InlineModelContents(unsigned index);
// Each block of the loaded map's entity text (all of it, filtered or not),
// as keys and values cut to 63 characters; a malformed text is a drop error.
typedef void (*CM_MapEntityVisitor)(void *context, const char *const *keys, const char *const *values, int count);
void CM_VisitMapEntities(CM_MapEntityVisitor visit, void *context);

// ---------------------------------------------------------------------------
// Map constraints: the joints and ropes that a level designer places between
// dynamic entities, the world and script entities. The collision map holds
// them; the physics side fills and uses them. The record is the zone's
// stored form, so a fast-file level and one loaded from its file agree.
enum MapConstraintKind
{
    MAP_CONSTRAINT_POINT = 1,
    MAP_CONSTRAINT_DISTANCE = 2,
    MAP_CONSTRAINT_HINGE = 3,
    MAP_CONSTRAINT_ROPE = 8,
};
enum MapConstraintAttach
{
    MAP_CONSTRAINT_ATTACH_WORLD = 0,
    MAP_CONSTRAINT_ATTACH_DYNENT = 1,
    MAP_CONSTRAINT_ATTACH_SCRIPT_ENTITY = 2,
};

// One end of a constraint: what it hangs from.
struct MapConstraintEnd
{
    int attachKind;       // MapConstraintAttach
    int id;               // dynamic-entity id or entity number; -1 until bound
    uint16_t name;        // script string of the bound entity's targetname
    uint16_t namePad;
    const char *text;     // a text the stored form carries with each end; unread here
};
static_assert(sizeof(MapConstraintEnd) == 16, "MapConstraintEnd layout");

struct Material;
struct MapConstraint
{
    uint16_t targetname;  // script string
    uint16_t targetnamePad;
    int kind;             // MapConstraintKind
    MapConstraintEnd ends[2];
    Vec3 point1;          // world position of a world end, else offset in the bound entity's frame
    Vec3 point2;
    Vec3 angles;          // hinge axis orientation
    int flags;            // 0x1: a rope collides with the world
    int cleared;          // zero at creation
    int breakHealth;      // 0: never breaks
    float length;
    float damp;
    float forceScale;
    float lengthScale;
    float minAngleOrWidth;   // hinge lower limit in degrees, or rope width
    float maxAngle;
    uint32_t reserved[7];    // words of the stored form no code here reads
    Material *material;      // of a rope; null: the default rope material
    void *joint;             // the rigid-body constraint; null when none
    int ropeIndex;           // -1 when none
};
static_assert(sizeof(MapConstraint) == 152, "MapConstraint layout");
static_assert(offsetof(MapConstraint, ends[0].name) == 16 && offsetof(MapConstraint, ends[0].text) == 20 &&
                  offsetof(MapConstraint, ends[1].name) == 32 && offsetof(MapConstraint, ends[1].text) == 36 &&
                  offsetof(MapConstraint, point1) == 40 && offsetof(MapConstraint, maxAngle) == 108 &&
                  offsetof(MapConstraint, material) == 140 && offsetof(MapConstraint, joint) == 144 &&
                  offsetof(MapConstraint, ropeIndex) == 148,
              "MapConstraint layout");

// Script ropes: a table of entity numbers, one per rope that level script
// made, after the map's own ropes.
enum
{
    CM_SCRIPT_ROPE_SLOTS = 75,
    CM_SERVER_COMMAND_ROPE_ENTITY_GONE = 78,
};
// At game start and after a saved game is read: the range starts and ends
// after the map's ropes and every slot is -1.
void CM_ResetMapConstraintRefs();
// Before a saved game is restored: no joints, an empty range.
void CM_ClearMapConstraintRefs();
// A game entity was freed: the clients hear of a rope that hung from it.
void CM_NotifyConstraintEntityRemoved(int entityNumber);
// A new script rope attached to the entity (or -1): its slot, or -1 when the
// table is full.
int CM_AddScriptRopeSlot(int entityNumber);
// The script rope slot range (start, end) and a slot's entity number.
void CM_GetScriptRopeSlotRange(int *start, int *end);
int CM_GetScriptRopeSlot(int slot);
#include "collision/cm_constraint_gamestate.h"
