// Checks of a collision-map record that did not come from our own builder
// (a zone's copy): every array the traces and the shapes walk must hold what
// its counts say.
#include "physics/phys/phys_collmap.h"

namespace
{
// An edge run may end exactly at totalEdgeCount: with 24 bytes, offset 20 and 4 edges pass, offset
// 21 does not. A face without edges passes too, as the builder stores degenerate faces that way.
bool FaceIsWellFormed(const PhysCollmapBrush *brush, int offset, int edgeCount, int planeCount)
{
    if (offset < 0 || edgeCount > PHYS_COLLMAP_MAX_FACE_EDGES || (uint32_t)(offset + edgeCount) > brush->totalEdgeCount)
        return false;
    // Each byte is a plane number, 0 to 5 axial and 6 + k for sides[k], so with two sides 7 is the
    // highest accepted.
    for (int i = 0; i < edgeCount; ++i)
        if (brush->brush.baseAdjacentSide[offset + i] >= planeCount)
            return false;
    return true;
}

bool BrushIsWellFormed(const PhysCollmapBrush *brush)
{
    const CollisionBrush &b = brush->brush;
    // Capping numsides first keeps the later cast to int and planeCount, at most 32, in range.
    if (b.numsides > PHYS_COLLMAP_MAX_SIDES - 6 || brush->totalEdgeCount > PHYS_COLLMAP_MAX_SIDES * 12)
        return false;
    if (b.numsides && (!b.sides || !brush->planes))
        return false;
    if (brush->totalEdgeCount && !b.baseAdjacentSide)
        return false;
    if (b.numVerts < 0 || b.numVerts > PHYS_COLLMAP_MAX_POINTS || (b.numVerts && !b.verts))
        return false;
    const int planeCount = 6 + (int)b.numsides;
    // Indexed as the builder stores them, [b & 1][b >> 1]: plane 3, max y, is at [1][1].
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
            if (!FaceIsWellFormed(brush, b.firstAdjacentSideOffsets[face][axis], b.edgeCount[face][axis], planeCount))
                return false;
    for (uint32_t i = 0; i < b.numsides; ++i)
        if (!b.sides[i].plane ||
            !FaceIsWellFormed(brush, b.sides[i].firstAdjacentSideOffset, b.sides[i].edgeCount, planeCount))
            return false;
    return true;
}
}   // namespace

bool PhysCollmap_IsWellFormed(const PhysCollmap *map)
{
    // A null map has nothing to walk, so true does not promise a record.
    if (!map)
        return true;
    if (map->count && !map->geoms)
        return false;
    for (uint32_t i = 0; i < map->count; ++i)
    {
        const PhysCollmapGeom &geom = map->geoms[i];
        switch (geom.type)
        {
        case PHYS_COLLMAP_BRUSH:
            if (!geom.brush || !BrushIsWellFormed(geom.brush))
                return false;
            break;
        case PHYS_COLLMAP_BOX:
        case PHYS_COLLMAP_CYLINDER:
            // The builder leaves brush null for these shapes, so a pointer here contradicts the
            // type.
            if (geom.brush)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}
