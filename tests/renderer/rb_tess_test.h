// What the tessellator tests read back from the recording device: its
// indexed draws.
#pragma once

#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_d3d9.h"

namespace rbtesstest
{
// One DrawIndexedPrimitive call.
struct IndexedDraw
{
    int vertexCount;
    int startIndex;
    int triCount;
    bool operator==(const IndexedDraw &o) const
    {
        return vertexCount == o.vertexCount && startIndex == o.startIndex && triCount == o.triCount;
    }
};

inline std::ostream &operator<<(std::ostream &out, const IndexedDraw &d)
{
    return out << "{verts " << d.vertexCount << ", start " << d.startIndex << ", tris " << d.triCount << "}";
}

// The indexed draws the device has recorded, in order.
inline std::vector<IndexedDraw> IndexedDraws()
{
    std::vector<IndexedDraw> draws;
    for (const std::string &line : faked3d::Calls())
    {
        int type, baseVertex, minIndex, verts, start, tris;
        if (sscanf(line.c_str(), "DrawIndexedPrimitive %d %d %d %d %d %d", &type, &baseVertex, &minIndex, &verts,
                   &start, &tris) == 6)
            draws.push_back(IndexedDraw{verts, start, tris});
    }
    return draws;
}
}   // namespace rbtesstest
