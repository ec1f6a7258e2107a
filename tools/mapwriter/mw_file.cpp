// Compiled map files from lumps, and the collision lumps from records.
#include "tools/mapwriter/mapwriter.h"

#include <string.h>

namespace mapwriter
{
namespace
{
// Lowest byte first whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}

void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void PutF(std::vector<uint8_t> &out, float f)
{
    uint32_t v;
    // Copies the bits of the float, where a cast would convert its value.
    memcpy(&v, &f, 4);
    Put32(out, v);
}

void PutZero(std::vector<uint8_t> &out, size_t n)
{
    out.insert(out.end(), n, 0);
}
} // namespace

int FixedLumpCount(uint32_t version)
{
    // Indexed by version - 6: version 15 reads entry 9, which is 44. Versions outside 6 to 18 give
    // 0.
    static const int counts[] = {41, 41, 42, 43, 43, 43, 43, 44, 44, 44, 46, 46, 47};
    return version >= 6 && version <= 18 ? counts[version - 6] : 0;
}

// The table holds only ids and lengths, no offsets. A reader has to add up the padded lengths, so
// the bodies must follow in the order of the table.
std::vector<uint8_t> BuildDirectory(uint32_t version, const std::vector<Lump> &lumps)
{
    std::vector<uint8_t> out;
    Put32(out, 0x50534249u);
    Put32(out, version);
    Put32(out, (uint32_t)lumps.size());
    for (const Lump &l : lumps)
    {
        Put32(out, (uint32_t)l.id);
        Put32(out, (uint32_t)l.bytes.size());
    }
    for (const Lump &l : lumps)
    {
        out.insert(out.end(), l.bytes.begin(), l.bytes.end());
        // A 5-byte lump gets 3 zeros while its table entry still says 5. The outer % 4 keeps a
        // lump of exact size from gaining 4 needless bytes.
        PutZero(out, (4 - l.bytes.size() % 4) % 4);
    }
    return out;
}

// Here the table has one slot for each lump id, holding length and then offset. A slot whose lump
// is not given stays zero, and if an id comes twice the slot describes the later one.
std::vector<uint8_t> BuildFixed(uint32_t version, const std::vector<Lump> &lumps)
{
    int count = FixedLumpCount(version);
    std::vector<uint8_t> out;
    Put32(out, 0x50534249u);
    Put32(out, version);
    // The table is reserved before any body is written, so offsets count from the start of the
    // file. With 41 slots the first body lies at 8 + 8 * 41 = 336.
    PutZero(out, 8 * (size_t)count);
    for (const Lump &l : lumps)
    {
        // A lump whose id has no slot in this version is left out without an error. For a version
        // that FixedLumpCount does not know, that is every lump, and only the 8-byte header
        // remains.
        if (l.id < 0 || l.id >= count)
            continue;
        uint32_t offset = (uint32_t)out.size();
        out.insert(out.end(), l.bytes.begin(), l.bytes.end());
        PutZero(out, (4 - l.bytes.size() % 4) % 4);
        std::vector<uint8_t> entry;
        Put32(entry, (uint32_t)l.bytes.size());
        Put32(entry, offset);
        // The address is taken after the body is appended, because growing out may move its
        // storage.
        memcpy(&out[8 + 8 * (size_t)l.id], entry.data(), 8);
    }
    return out;
}

std::vector<Lump> WorldLumps(const World &w, uint32_t version)
{
    std::vector<Lump> lumps;
    // The returned reference lasts only until the next add, which may move the lumps. Each lump is
    // therefore filled completely before the next one is begun.
    auto add = [&lumps](int id) -> std::vector<uint8_t> & {
        lumps.push_back({id, {}});
        return lumps.back().bytes;
    };
    std::vector<uint8_t> &materials = add(0);
    for (const Material &m : w.materials)
    {
        size_t at = materials.size();
        // The 64-byte name field is zeroed first and takes at most 63 characters, so it always
        // ends in a zero. With the two flag words a record is 72 bytes.
        PutZero(materials, 64);
        memcpy(&materials[at], m.name.c_str(), m.name.size() < 63 ? m.name.size() : 63);
        Put32(materials, m.surfaceFlags);
        Put32(materials, m.contentFlags);
    }
    std::vector<uint8_t> &planes = add(4);
    for (const PlaneRec &p : w.planes)
    {
        for (float n : p.normal)
            PutF(planes, n);
        PutF(planes, p.dist);
    }
    // One pass over the brushes fills these six arrays side by side. They are locals because
    // references from add would not survive each other.
    std::vector<uint8_t> sides, edgeCounts, brushes, vertCounts, corners, adjacency;
    for (const Brush &b : w.brushes)
    {
        int total = 0;
        for (int s = 0; s < 6; ++s)
        {
            // The axial sides go in the order min x, max x, min y, max y, min z, max z: s = 3 is
            // odd and 3 >> 1 is 1, so it writes maxs[1].
            PutF(sides, (s & 1) ? b.maxs[s >> 1] : b.mins[s >> 1]);
            Put32(sides, b.axialMaterial[s]);
            edgeCounts.push_back(b.axialEdges[s]);
            total += b.axialEdges[s];
        }
        for (const SideRec &s : b.sides)
        {
            Put32(sides, s.plane);
            Put32(sides, s.material);
            edgeCounts.push_back(s.edges);
            total += s.edges;
        }
        // Adjacency takes one zero byte for each edge counted above. The ramp of SampleWorld has 1
        // + 2 axial edges and 3 on its own side, so it takes 6 bytes.
        PutZero(adjacency, (size_t)total);
        // The count includes the six axial sides, so a brush with one further side writes 7. No
        // first-side index is stored; it follows from the counts of the brushes before.
        Put16(brushes, (uint16_t)(6 + b.sides.size()));
        Put16(brushes, (uint16_t)b.material);
        // corners is a flat list of x, y, z, so 6 floats make 2 corners.
        vertCounts.push_back((uint8_t)(b.corners.size() / 3));
        for (float c : b.corners)
            PutF(corners, c);
    }
    add(5) = sides;
    add(6) = edgeCounts;
    add(7) = adjacency;
    add(8) = brushes;
    add(22) = vertCounts;
    add(23) = corners;
    std::vector<uint8_t> &nodes = add(27);
    for (const Node &n : w.nodes)
    {
        Put32(nodes, n.plane);
        Put32(nodes, (uint32_t)n.children[0]);
        Put32(nodes, (uint32_t)n.children[1]);
        // Fills each node record up to 36 bytes.
        PutZero(nodes, 24);
    }
    std::vector<uint8_t> &leaves = add(28);
    for (const Leaf &l : w.leaves)
    {
        Put32(leaves, (uint32_t)l.cluster);
        // Up to version 14 a leaf has one more word here and a longer tail, 36 bytes in all; from
        // 15 on it is 24.
        if (version <= 14)
            Put32(leaves, 0);
        Put32(leaves, l.firstAabb);
        Put32(leaves, l.aabbCount);
        Put32(leaves, l.firstLeafBrush);
        Put32(leaves, l.leafBrushCount);
        PutZero(leaves, version <= 14 ? 12 : 4);
    }
    std::vector<uint8_t> &leafBrushes = add(29);
    for (uint32_t b : w.leafBrushes)
        Put32(leafBrushes, b);
    std::vector<uint8_t> &leafSurfaces = add(30);
    for (uint32_t s : w.leafSurfaces)
        Put32(leafSurfaces, s);
    std::vector<uint8_t> &verts = add(31);
    for (float f : w.collisionVerts)
        PutF(verts, f);
    std::vector<uint8_t> &tris = add(32);
    for (uint16_t i : w.triIndices)
        Put16(tris, i);
    add(33) = w.walkable;
    std::vector<uint8_t> &borders = add(34);
    for (float f : w.borders)
        PutF(borders, f);
    std::vector<uint8_t> &partitions = add(35);
    for (const Partition &p : w.partitions)
    {
        // The two zero bytes and the two counts share the first word of a 20-byte record.
        PutZero(partitions, 2);
        partitions.push_back(p.triCount);
        partitions.push_back(p.borderCount);
        Put32(partitions, p.firstTri);
        Put32(partitions, p.firstBorder);
        Put32(partitions, p.nuinds);
        Put32(partitions, p.fuind);
    }
    std::vector<uint8_t> &trees = add(36);
    for (const AabbTree &t : w.aabbTrees)
    {
        for (float f : t.origin)
            PutF(trees, f);
        for (float f : t.halfSize)
            PutF(trees, f);
        Put16(trees, t.material);
        Put16(trees, t.childCount);
        Put32(trees, t.u);
    }
    // Lumps come out in the order of these calls, not by id. BuildFixed files them by id, while
    // BuildDirectory keeps this order.
    std::vector<uint8_t> &indices = add(21);
    for (uint16_t i : w.vertexIndices)
        Put16(indices, i);
    std::vector<uint8_t> &models = add(37);
    for (const Model &m : w.models)
    {
        for (float f : m.mins)
            PutF(models, f);
        for (float f : m.maxs)
            PutF(models, f);
        PutZero(models, 8);
        Put32(models, m.firstAabb);
        Put32(models, m.aabbCount);
        Put32(models, m.firstBrush);
        Put32(models, m.brushCount);
    }
    std::vector<uint8_t> &vis = add(38);
    // Without visibility the lump is still added, with no bytes in it.
    if (w.vised)
    {
        Put32(vis, w.numClusters);
        Put32(vis, w.clusterBytes);
        vis.insert(vis.end(), w.visibility.begin(), w.visibility.end());
    }
    std::vector<uint8_t> &ents = add(39);
    ents.assign(w.entities.begin(), w.entities.end());
    // The entity text ends in a zero byte, which the lump's length includes.
    ents.push_back(0);
    return lumps;
}

// A small world whose records refer to each other by index, so a change to one list usually needs
// a matching change in others.
World SampleWorld()
{
    World w;
    w.materials = {{"wall", 0x100, 1}, {"ramp", 0x200, 1 | 0x4 | 0x20000000}, {"ground", 0x300, 0x10000}};
    // The third plane is the slope z = x, which cuts the ramp's 32 by 32 profile from corner to
    // corner.
    w.planes = {{{1, 0, 0}, 0}, {{0, 0, 1}, 0}, {{-0.70710678f, 0, 0.70710678f}, 0}};
    Brush room = {{-64, -64, -8}, {64, 64, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, 0, {}, {}};
    room.corners = {-64, -64, -8, 64, 64, 0};
    Brush ramp = {{0, -16, 0}, {32, 16, 32}, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 2}, 1, {{2, 1, 3}}, {}};
    Brush door = {{-8, 60, 0}, {8, 64, 96}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, {}, {}};
    w.brushes = {room, ramp, door};
    w.nodes = {{0, {-1, -2}}};
    w.leaves = {{0, 0, 1, 0, 2}, {-1, 0, 0, 2, 0}};
    w.leafBrushes = {0, 1};
    w.leafSurfaces = {7};
    // Four corners of a sloping quad, split below into triangles 0 1 2 and 0 2 3. Its box, 150 50
    // 8 plus or minus 50 50 8, is the one both tree records carry.
    w.collisionVerts = {100, 0, 0, 200, 0, 16, 200, 100, 16, 100, 100, 0};
    w.triIndices = {0, 1, 2, 0, 2, 3};
    w.walkable = {0x3f};
    w.borders = {1, 0, 0, 0, 0.16f, 0, 100};
    w.partitions = {{2, 1, 0, 0, 4, 0}};
    w.vertexIndices = {0, 1, 2, 3};
    w.aabbTrees = {{{150, 50, 8}, {50, 50, 8}, 2, 1, 1}, {{150, 50, 8}, {50, 50, 8}, 2, 0, 0}};
    // The first model's box encloses the room, the ramp and the quad. The second has the door's
    // box and is the "*1" that the script_brushmodel entity names.
    w.models = {{{-64, -64, -8}, {200, 100, 32}, 0, 0, 0, 2}, {{-8, 60, 0}, {8, 64, 96}, 0, 0, 2, 1}};
    w.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                 "{\n\"classname\" \"light\"\n\"origin\" \"0 0 64\"\n}\n"
                 "{\n\"classname\" \"light\"\n\"pl#\" \"2\"\n}\n"
                 "{\n\"classname\" \"func_group\"\n}\n"
                 "{\n\"classname\" \"misc_model\"\n\"model\" \"xmodel/crate\"\n\"origin\" \"1 2 3\"\n}\n"
                 "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n}\n";
    return w;
}
} // namespace mapwriter

namespace mapwriter
{
std::vector<PrimaryLight> DefaultPrimaryLights()
{
    // The braces zero every field, so the two lights differ only in type, 0 and 1.
    PrimaryLight base{};
    base.rotationLimit = 1;
    std::vector<PrimaryLight> lights = {base, base};
    lights[1].type = 1;
    return lights;
}

// A record takes 132 bytes in the long form and 96 in the short one. The number of lights is not
// written; it follows from the lump's length.
Lump PrimaryLightLump(const std::vector<PrimaryLight> &lights, bool longForm)
{
    Lump lump{43, {}};
    std::vector<uint8_t> &out = lump.bytes;
    for (const PrimaryLight &l : lights)
    {
        if (longForm)
        {
            out.push_back(l.type);
            out.push_back(l.flagA);
            Put16(out, l.valueC);
            out.push_back(l.flagD);
            PutZero(out, 3);
        }
        else
        {
            // The short form keeps the type in the fourth byte, not the first, and drops flagA,
            // valueC and flagD.
            PutZero(out, 3);
            out.push_back(l.type);
        }
        for (const float *v : {l.vectorV, l.dir, l.origin})
            for (int i = 0; i < 3; ++i)
                PutF(out, v[i]);
        PutF(out, l.radius);
        PutF(out, l.cosOuter);
        PutF(out, l.cosInner);
        out.push_back(l.flagB);
        PutZero(out, 3);
        if (longForm)
        {
            PutF(out, l.rotationLimit);
            PutF(out, l.floatE);
        }
        // The name fills the rest of the record: 64 bytes, or 40 in the short form.
        size_t nameAt = out.size();
        size_t room = longForm ? 64 : 40;
        PutZero(out, room);
        // A name that would fill the field is cut to one byte less, so the last byte stays zero:
        // at most 63 characters, or 39 in the short form.
        memcpy(&out[nameAt], l.defName.data(), l.defName.size() < room ? l.defName.size() : room - 1);
    }
    return lump;
}

// Writes a 20-byte head and 8 bytes for each cell, in the order given.
std::vector<Lump> WorldGridLumps(const int32_t bounds[4], const std::vector<GridCell> &cells)
{
    Lump head{52, {}};
    for (int i = 0; i < 4; ++i)
        Put32(head.bytes, (uint32_t)bounds[i]);
    Put32(head.bytes, 0);
    Lump body{53, {}};
    for (const GridCell &c : cells)
    {
        Put16(body.bytes, c.value);
        body.bytes.push_back(c.a);
        body.bytes.push_back(c.b);
        Put32(body.bytes, c.word);
    }
    return {head, body};
}

std::vector<Lump> BurnMapLumps(const int32_t bounds[4], const std::vector<BurnCell> &cells,
                               const std::vector<std::vector<uint8_t>> &bitmaps)
{
    Lump head{55, {}};
    for (int i = 0; i < 4; ++i)
        Put32(head.bytes, (uint32_t)bounds[i]);
    Lump body{56, {}};
    for (const BurnCell &c : cells)
    {
        Put32(body.bytes, (uint32_t)c.column);
        Put32(body.bytes, (uint32_t)c.row);
        Put32(body.bytes, 0);
        Put32(body.bytes, c.bitmap);
    }
    Lump maps{57, {}};
    for (const std::vector<uint8_t> &b : bitmaps)
    {
        maps.bytes.insert(maps.bytes.end(), b.begin(), b.end());
        // Bitmaps of up to 32 bytes are filled to 32, so bitmap n begins at 32 * n.
        PutZero(maps.bytes, 32 - b.size());
    }
    return {head, body, maps};
}
} // namespace mapwriter

namespace mapwriter
{
// Lights are left out below version 15, short in 15 and 16, and long from 17 on. The grid and burn
// map ids, 52 to 57, lie past the 47 slots of the largest fixed table, so BuildFixed skips them
// and only BuildDirectory carries them.
std::vector<Lump> WorldRecordLumps(const WorldRecord &record, uint32_t version)
{
    std::vector<Lump> lumps;
    if (version >= 15)
        lumps.push_back(PrimaryLightLump(record.lights, version >= 17));
    if (record.hasGrid)
        for (const Lump &l : WorldGridLumps(record.gridBounds, record.gridCells))
            lumps.push_back(l);
    if (record.hasBurnMap)
        for (const Lump &l : BurnMapLumps(record.burnBounds, record.burnCells, record.burnBitmaps))
            lumps.push_back(l);
    return lumps;
}
} // namespace mapwriter
