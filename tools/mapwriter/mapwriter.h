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
// Adds a non-axial side on the plane normal . p = dist to the brush.
void AddSide(WorldLayout &layout, Brush &brush, const float normal[3], float dist, uint32_t material);
World BuildWorld(const WorldLayout &layout);
// The map file of a world (directory form of version 22).
std::vector<uint8_t> WorldMapFile(const World &world);
} // namespace mapwriter
