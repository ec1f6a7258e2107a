// The map writer: compiled map files ("IBSP") of both header generations,
// from lumps or from a small world of records. Written from the file's lump
// tables, independent of the engine's loader.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace mapwriter
{
struct Lump
{
    int id;
    std::vector<uint8_t> bytes;
};

// Directory form (versions 19 to 31): lumps in the given order, each padded
// to four bytes.
std::vector<uint8_t> BuildDirectory(uint32_t version, const std::vector<Lump> &lumps);
// Fixed form (versions 6 to 18): a table of the version's lump count; lumps
// of ids outside the table are left out.
std::vector<uint8_t> BuildFixed(uint32_t version, const std::vector<Lump> &lumps);
int FixedLumpCount(uint32_t version);

struct Material { std::string name; uint32_t surfaceFlags, contentFlags; };
struct PlaneRec { float normal[3]; float dist; };
struct SideRec { uint32_t plane; uint32_t material; uint8_t edges; };
struct Brush
{
    float mins[3], maxs[3];
    uint32_t axialMaterial[6];   // min x, max x, min y, max y, min z, max z
    uint8_t axialEdges[6];
    int16_t material;            // the brush's own
    std::vector<SideRec> sides;  // non-axial
    std::vector<float> corners;  // x y z per corner
};
struct Node { uint32_t plane; int32_t children[2]; };
struct Leaf { int32_t cluster; uint32_t firstAabb, aabbCount, firstLeafBrush, leafBrushCount; };
struct Model { float mins[3], maxs[3]; uint32_t firstAabb, aabbCount, firstBrush, brushCount; };
struct Partition { uint8_t triCount, borderCount; uint32_t firstTri, firstBorder, nuinds, fuind; };
struct AabbTree { float origin[3], halfSize[3]; uint16_t material, childCount; uint32_t u; };

struct World
{
    std::vector<Material> materials;
    std::vector<PlaneRec> planes;
    std::vector<Brush> brushes;
    std::vector<Node> nodes;
    std::vector<Leaf> leaves;
    std::vector<uint32_t> leafBrushes;
    std::vector<uint32_t> leafSurfaces;
    std::vector<float> collisionVerts;   // x y z per vertex
    std::vector<uint16_t> triIndices;
    std::vector<uint8_t> walkable;
    std::vector<float> borders;          // seven floats each
    std::vector<Partition> partitions;
    std::vector<AabbTree> aabbTrees;
    std::vector<uint16_t> vertexIndices;
    std::vector<Model> models;
    std::string entities;
    bool vised = false;
    uint32_t numClusters = 0, clusterBytes = 0;
    std::vector<uint8_t> visibility;
};

// Primary lights (lump 43), in the 132-byte form (long) or the 96-byte form.
struct PrimaryLight
{
    uint8_t type, flagA, flagB, flagD;
    uint16_t valueC;
    float vectorV[3], dir[3], origin[3];
    float radius, cosOuter, cosInner, rotationLimit, floatE;
    std::string defName;
};
Lump PrimaryLightLump(const std::vector<PrimaryLight> &lights, bool longForm);
// The two lights every world record starts with: an empty one and a sun.
std::vector<PrimaryLight> DefaultPrimaryLights();
// World grid: bounds (lump 52, one 20-byte record) and 8-byte cells (53).
struct GridCell { uint16_t value; uint8_t a, b; uint32_t word; };
std::vector<Lump> WorldGridLumps(const int32_t bounds[4], const std::vector<GridCell> &cells);
// Burn map: bounds (55), cells { column, row, unused, bitmap index } (56)
// and 32-byte bitmaps (57).
struct BurnCell { int32_t column, row; uint32_t bitmap; };
std::vector<Lump> BurnMapLumps(const int32_t bounds[4], const std::vector<BurnCell> &cells,
                               const std::vector<std::vector<uint8_t>> &bitmaps);

// The collision lumps of a world, in the record forms of the version.
std::vector<Lump> WorldLumps(const World &world, uint32_t version);

// The world record of a map: primary lights (at least two), world grid and
// burn map; and the collision box of each model that a "misc_model" names.
struct WorldRecord
{
    std::vector<PrimaryLight> lights;
    bool hasGrid = false;
    int32_t gridBounds[4] = {0, 0, 0, 0};
    std::vector<GridCell> gridCells;
    bool hasBurnMap = false;
    int32_t burnBounds[4] = {0, 0, 0, 0};
    std::vector<BurnCell> burnCells;
    std::vector<std::vector<uint8_t>> burnBitmaps;
};
struct ModelBox
{
    std::string name;
    float mins[3], maxs[3];
};
// The world record's lumps (43, 52 and 53, 55 to 57) for the version.
std::vector<Lump> WorldRecordLumps(const WorldRecord &record, uint32_t version);
// A small world that loads: one room-sized box brush and a ramp of one
// sloped side in one leaf, a door model, a terrain partition of two
// triangles under a two-level tree, and an entity string.
World SampleWorld();
} // namespace mapwriter

namespace mapwriter
{
// Worlds for traces: brushes and triangle patches placed by the caller; the
// BSP tree over them, the leaves, leaf brush lists, partitions and AABB
// trees are made here.
struct Patch
{
    uint16_t material;
    std::vector<float> verts;            // x y z per vertex
    std::vector<uint16_t> tris;          // three indices into verts per triangle
    std::vector<uint8_t> walkableEdges;  // one 0/1 per triangle edge (3 per triangle), empty: none
    std::vector<float> borders;          // seven floats each
};
struct WorldLayout
{
    std::vector<Material> materials;
    std::vector<PlaneRec> planes;        // planes of brush sides; split planes follow them
    std::vector<Brush> brushes;          // the world's
    std::vector<Patch> patches;          // the world's; a patch holds at most 255 triangles
    std::vector<std::vector<Brush>> models;   // inline models 1, 2, ...
    int leafBrushes = 4;                 // a leaf stops splitting at this many brushes
};
Brush BoxBrush(const float mins[3], const float maxs[3], int16_t material);
// The same box given by its two corners' coordinates.
inline Brush BoxBrush(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return BoxBrush(mins, maxs, material);
}
// Adds a non-axial side on the plane normal . p = dist to the brush.
void AddSide(WorldLayout &layout, Brush &brush, const float normal[3], float dist, uint32_t material);
World BuildWorld(const WorldLayout &layout);
// The map file of a world (directory form of version 22).
std::vector<uint8_t> WorldMapFile(const World &world);
// The collision map as the engine keeps it once loaded, worked out here from
// the world on its own: plane kinds, brush contents and adjacency positions,
// the leaf-brush split trees, model bounds, the box hull, visibility, the
// filtered entity text and the static models. Indexes stand for pointers.
struct ClipPlane { float normal[3], dist; uint8_t type, signbits; };
struct ClipSide { uint32_t plane, material; int16_t firstAdjacent; uint8_t edges; };
struct ClipBrush
{
    float mins[3];
    int32_t contents;
    float maxs[3];
    uint32_t numSides, firstSide;
    int16_t axialMaterial[2][3];
    uint32_t firstEdge;
    int16_t firstAdjacent[2][3];
    uint8_t edgeCount[2][3];
    uint32_t numVerts, firstVert;
};
struct ClipLeaf
{
    uint16_t firstAabb = 0, aabbCount = 0;
    int32_t brushContents = 0, terrainContents = 0;
    float mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
    int32_t leafBrushNode = 0;
    int16_t cluster = 0;
};
struct ClipModel { float mins[3], maxs[3], radius; ClipLeaf leaf; };
struct ClipLeafBrushNode
{
    uint8_t axis = 0;
    int16_t count = 0;
    int32_t contents = 0;
    std::vector<uint16_t> brushes;   // count > 0: the brush indexes
    int64_t leafBrushesAt = -1;      // where they lie in leafBrushes; -1: a list of their own
    float dist = 0, range = 0;
    uint16_t childOffset[2] = {0, 0};
};
struct ClipStaticModel
{
    std::string model;
    float origin[3];
    float invScaledAxis[3][3];
    float absmin[3], absmax[3];
    float mins[3], maxs[3];   // the model's own collision box, the bounds of its zone asset
};
struct ClipRecords
{
    std::string name;
    std::vector<Material> materials;   // content flags as kept
    std::vector<ClipPlane> planes;
    std::vector<ClipSide> sides;
    std::vector<ClipBrush> brushes;    // the box brush is not among them
    std::vector<uint8_t> brushEdges;
    std::vector<Node> nodes;
    std::vector<ClipLeaf> leaves;
    std::vector<ClipLeafBrushNode> leafBrushNodes;   // node 0 is the empty one
    std::vector<uint16_t> leafBrushes;
    std::vector<uint32_t> leafSurfaces;
    std::vector<float> verts, brushVerts;
    std::vector<uint16_t> vertexIndices, triIndices;
    std::vector<uint8_t> walkable;     // three bits per triangle
    std::vector<float> borders;
    std::vector<Partition> partitions;
    std::vector<AabbTree> aabbTrees;
    std::vector<ClipModel> models;
    int32_t numClusters = 0, clusterBytes = 0;
    bool vised = false;
    std::vector<uint8_t> visibility;
    std::string entityString;          // without its terminator
    std::vector<ClipStaticModel> staticModels;
    ClipBrush boxBrush;
    ClipModel boxModel;
    // Dynamic-entity lists as a zone stores them (none from CompileClipMap):
    // the five counts at 260 (map models, client models, brushes, server
    // models, server brushes), the definitions of the two client lists (84
    // plain bytes each, with no model, effect, pieces or preset) and the
    // block-1 tables that the counts size.
    uint16_t dynEntCounts[5] = {0, 0, 0, 0, 0};
    std::vector<std::vector<uint8_t>> dynEntDefs[2];
};
ClipRecords CompileClipMap(const World &world, const std::vector<ModelBox> &modelBoxes, const std::string &name);

// The world record as the engine keeps it, for a file of the version.
struct ComLight
{
    uint8_t type, flagA, flagB, flagD;
    uint16_t valueC;
    float vectorV[3], dir[3], origin[3];
    float radius, cosOuter, cosInner, cosExpanded, rotationLimit, floatE;
    std::string defName;               // types 0 and 1: none
};
struct ComRecords
{
    std::vector<ComLight> lights;
    int32_t gridMins[2] = {0, 0}, gridMaxs[2] = {0, 0};
    std::vector<GridCell> gridCells;
    int32_t burnMins[2] = {0, 0}, burnMaxs[2] = {0, 0};
    std::vector<BurnCell> burnCells;   // sorted; bitmap names the bitmap
    std::vector<std::vector<uint8_t>> burnBitmaps;
};
ComRecords CompileWorldRecord(const WorldRecord &record, uint32_t version);
} // namespace mapwriter

struct ZwZone;
namespace mapwriter
{
// Puts the world in a zone as the engine's records: the collision map
// ("col_map_mp" or "col_map_sp", with its map entities and a model asset of
// each static model's name) and the common map ("com_map"), both under name.
void AddWorldToZone(ZwZone *zone, int colMapType, const ClipRecords &clip, const ComRecords &com,
                    const std::string &name);
} // namespace mapwriter

namespace mapwriter
{
// The level's path graph. Its nodes are the map's "node_*" entities in the
// order of the entity text; its links and node-pair visibility come from the
// description's path statements (see ParseMapSource). The writer works out
// what the level keeps of it: node records with their flags, overlap nodes
// and friendly chains, the chain order, the node tree; and it packs the path
// lump (40) of the compiled map.
enum
{
    PATH_LUMP_ID = 40,
    PATH_LUMP_FORMAT = 8,
    PATH_NODE_LIMIT = 8192,
    PATH_LINK_LIMIT = 0x80000,
};
struct PathNodeDesc
{
    std::string classname;
    std::vector<std::pair<std::string, std::string>> keys;   // in the order written
};
struct PathLinkDesc
{
    uint32_t from, to;
    float distance;
};
struct PathGraphDesc
{
    std::vector<PathNodeDesc> nodes;
    std::vector<PathLinkDesc> links;   // in the order given; a node's links keep it
    bool hasVis = false;
    std::vector<uint8_t> vis;          // the unpacked node-pair bits
};

struct PathLinkRecord
{
    float cost;
    uint16_t target;
    uint8_t negotiation;               // begin node to the end node its target names
};
struct PathNodeRecord
{
    int32_t type = 0;
    uint16_t spawnflags = 0;
    std::string targetname, scriptLinkname, scriptNoteworthy, target, animscript;
    float origin[3] = {0, 0, 0};
    float yaw = 0;
    float forward[2] = {1, 0};
    float radius = 0, minUseDistSq = 0;
    int16_t overlap[2] = {-1, -1};
    int16_t chainId = 0, chainPos = 0, chainParent = -1;
    std::vector<PathLinkRecord> links;
};
// A node-tree record: an inner one (axis 0 or 1) splits at value into the
// records children[0] (up to the split) and children[1]; a leaf (axis -1)
// lists its nodes.
struct PathTreeRecord
{
    int32_t axis = -1;
    float value = 0;
    uint32_t children[2] = {0, 0};
    std::vector<uint16_t> nodes;
};
struct PathGraph
{
    std::vector<PathNodeRecord> nodes;
    uint32_t chainNodeCount = 0;
    std::vector<uint16_t> chainOrder, chainSlotByNode;
    std::vector<uint8_t> vis;
    std::vector<PathTreeRecord> tree;   // the root first, each record before its children
};

// The node type of a "node_*" classname (1 to 19), -1 for another name;
// the display name of a type.
int PathNodeTypeForClassname(const std::string &classname);
uint32_t PathVisByteCount(uint32_t nodeCount);
// The run-length form of the visibility bytes.
std::vector<uint8_t> PackPathVis(const std::vector<uint8_t> &bytes);
// False with a message for a graph the level would refuse: an unknown node
// class, too many nodes or links, a link between nodes that do not exist,
// visibility of the wrong size, duplicate or crowded nodes, a bad chain.
bool CompilePathGraph(const PathGraphDesc &desc, PathGraph *out, std::string *error);
Lump PathLump(const PathGraph &graph);
// A node's 128 bytes as the zone stores them: the script strings and the
// links pointer are the zone writer's, the dynamic part is zero.
void PathNodeRecordBytes(const PathNodeRecord &node, uint8_t out[128]);
// The level's "game_map_sp" under name: nodes with their links, the chain
// tables, the visibility bytes, the node tree and room for the base nodes.
void AddPathGraphToZone(ZwZone *zone, const PathGraph &graph, const std::string &name);
} // namespace mapwriter

namespace mapwriter
{
// A world described by its shapes; BuildWorld works out the records: planes,
// brush sides and corner points, the BSP tree over the world's brushes with
// the brush list of each leaf, terrain partitions under collision trees, and
// the inline models.
struct SideDesc { float normal[3]; float dist; uint32_t material; };
struct BrushDesc
{
    uint32_t material;
    float mins[3], maxs[3];
    std::vector<SideDesc> sides;   // sloped sides that cut the box
    std::string drawMaterial;      // the world material it is drawn with; empty: its own material's name
};
struct TriangleDesc { float v[3][3]; };
struct TerrainDesc
{
    uint32_t material;
    std::vector<TriangleDesc> triangles;
};
struct WorldDesc
{
    std::vector<Material> materials;
    std::vector<BrushDesc> brushes;               // the world's
    std::vector<TerrainDesc> terrain;
    std::vector<std::vector<BrushDesc>> models;   // inline models 1, 2, ...
    std::string entities;
    int leafBrushLimit = 8;                       // brushes a leaf holds before it is split
};
World BuildWorld(const WorldDesc &desc);

// The plain-text description of a map, one statement a line ('#' starts a
// comment; names and entity texts may be quoted):
//   version <6..31>
//   material <name> <surface flags> <content flags>
//   brush <material> <minx miny minz> <maxx maxy maxz>
//   side <nx ny nz> <dist> <material>       a sloped side of the last brush
//   drawn <world material>                  the last brush is drawn with "w/<world material>"
//   model ... end                           the brushes between form an inline model
//   terrain <material> ... end              with lines: tri <x y z> <x y z> <x y z>
//   entity ... end                          with lines: "key" "value"
//   static <model> <x y z> <pitch yaw roll> <scale> <minx miny minz> <maxx maxy maxz>
//                                           a "misc_model" entity and its model's collision box
//                                           (solid; the zone's asset of the model carries it)
//   light <type> <x y z> <dx dy dz> <radius> <cos outer> <cos inner> <rotation limit> [name]
//   grid <minx miny maxx maxy>; gridcell <value> <a> <b> <word>
//   burn <minx miny maxx maxy>; burncell <column> <row> <64 hexadecimal digits>
//   pathlink <from> <to> <distance>         a link of the path graph between nodes, which are
//                                           the "node_*" entities counted from 0 in the order
//                                           written; a node's links keep the order of their lines
//   pathvis <hexadecimal digits>            node-pair visibility bytes as the level keeps them,
//                                           unpacked; the lines join up (none: all clear)
// A map with node entities gets a path lump and its zone the graph.
// Numbers are in the units of the records (flags may be hexadecimal with 0x).
struct MapSource
{
    uint32_t version = 31;
    WorldDesc world;
    WorldRecord record;
    std::vector<ModelBox> modelBoxes;
    PathGraphDesc paths;   // node entities and path statements
    PathGraph pathGraph;   // worked out from paths once the description is read
};
// False with the line and a message on a bad description.
bool ParseMapSource(const std::string &text, MapSource *out, std::string *error);
// The compiled map file of a description.
std::vector<uint8_t> BuildMapFile(const MapSource &source);
} // namespace mapwriter

namespace mapwriter
{
// The map entities of dynamic props and their joints, and the keys each class
// takes: "dyn_model", "dyn_brushmodel", "dyn_pointconstraint",
// "dyn_hingeconstraint", "rope" and "info_null", and the "script_model"
// entities ropes hang from.
struct EntityDesc
{
    std::string classname;
    std::vector<std::pair<std::string, std::string>> keys;   // in the order written
};
bool IsDynamicEntityClass(const std::string &classname);
// Whether the class takes the key (keys without case).
bool DynamicEntityTakesKey(const std::string &classname, const std::string &key);
// The entity's block of the entity text; false with a message for a class or
// key the writer does not know.
bool DynamicEntityText(const EntityDesc &entity, std::string *text, std::string *error);
// Statements of the map description that add these entities:
//   dynmodel <model> [key value ...]         "model" "xmodel/<model>"
//   dynbrushmodel <inline model> [key value ...]  "model" "*<inline model>"
//   pointconstraint | hingeconstraint | rope | infonull | scriptmodel [key value ...]
// False when words is not such a statement; *ok false with *error for a bad one.
bool ParseDynamicEntityStatement(const std::vector<std::string> &words, std::string *entities, bool *ok,
                                 std::string *error);
} // namespace mapwriter

struct ZwZone;
namespace mapwriter
{
// The render part of a level: one world surface per drawn box face and per
// terrain block, its 44-byte vertices and its indices (counting from the
// surface's first vertex), over the materials "w/<name>" already in the zone
// (ZW_AddDescribedMaterial). Layout: GfxSurface and GfxWorldVertex of the world loader.
struct RenderSurface
{
    std::string material;           // full name
    int firstVertex, vertexCount, baseIndex, triCount;
    float mins[3], maxs[3];
};
struct RenderWorld
{
    std::vector<uint8_t> vertices;  // 44 bytes each
    std::vector<uint16_t> indices;
    std::vector<RenderSurface> surfaces;
};
RenderWorld BuildRenderWorld(const WorldDesc &world);
// The 52-byte surface record (material field left 0).
void RenderSurfaceRecord(const RenderSurface &surface, uint8_t out[52]);
// Adds the "gfx_map" named `name` to the zone; surfaces whose material the
// zone lacks (clip, trigger and volume brushes) are left out. False with a
// message.
bool AddRenderWorldToZone(ZwZone *zone, const RenderWorld &render, const std::string &name, std::string *error);
} // namespace mapwriter
