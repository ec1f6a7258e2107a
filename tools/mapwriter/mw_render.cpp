// The render part of a level ("gfx_map"): world surfaces, vertices and
// indices for the drawn brushes and terrain, written from the record layouts
// of the world surface (52 bytes) and the world vertex (44 bytes):
//   surface  0 layer data offset, 4 first vertex, 8 vertex count (u16),
//            10 triangle count (u16), 12 base index, 16 stream-2 index (-1),
//            20 material, 24 lightmap (31 none), 25 reflection probe (255
//            none), 26 primary light, 27 flags, 28 bounds (mins, maxs)
//   vertex   0 position, 12 binormal sign, 16 colour (b g r a), 20 texture
//            s t, 28 lightmap s t, 36 packed normal, 40 packed tangent
// A packed direction holds each component as n x 127 + 127.5 in a byte and
// 0x3F in the fourth.
#include "tools/mapwriter/mapwriter.h"

#include <math.h>
#include <string.h>

#include "tools/zonewriter/zonewriter.h"

namespace mapwriter
{
namespace
{
constexpr float kTexelsPerUnit = 1.0f / 64.0f;

void Put32(uint8_t *at, uint32_t bits)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t)(bits >> (8 * i));
}

void PutF(uint8_t *at, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    Put32(at, bits);
}

uint32_t PackDirection(const float *n)
{
    uint32_t bits = 0x3Fu << 24;
    for (int k = 0; k < 3; ++k)
        bits |= (uint32_t)(uint8_t)(n[k] * 127.0f + 127.5f) << (8 * k);
    return bits;
}

void AddVertex(RenderWorld &out, const float *xyz, const float *normal, const float *tangent, float s, float t)
{
    uint8_t v[44] = {};
    for (int k = 0; k < 3; ++k)
        PutF(v + 4 * k, xyz[k]);
    PutF(v + 12, 1.0f);
    Put32(v + 16, 0xFFFFFFFFu);
    PutF(v + 20, s);
    PutF(v + 24, t);
    Put32(v + 36, PackDirection(normal));
    Put32(v + 40, PackDirection(tangent));
    out.vertices.insert(out.vertices.end(), v, v + 44);
}

void Cross(const float *a, const float *b, float *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void BeginSurface(RenderWorld &out, const std::string &material)
{
    RenderSurface s{};
    s.material = material;
    s.firstVertex = (int)(out.vertices.size() / 44);
    s.baseIndex = (int)out.indices.size();
    for (int k = 0; k < 3; ++k)
    {
        s.mins[k] = 1e30f;
        s.maxs[k] = -1e30f;
    }
    out.surfaces.push_back(s);
}

void Extend(RenderSurface &s, const float *p)
{
    for (int k = 0; k < 3; ++k)
    {
        s.mins[k] = fminf(s.mins[k], p[k]);
        s.maxs[k] = fmaxf(s.maxs[k], p[k]);
    }
}

// A triangle of the current surface, wound so that its front faces along
// `normal` (clockwise as seen from that side).
void AddTriangle(RenderWorld &out, const float *a, const float *b, const float *c, const float *normal,
                 const float *tangent, int axisS, int axisT)
{
    RenderSurface &s = out.surfaces.back();
    float e1[3], e2[3], n[3];
    for (int k = 0; k < 3; ++k)
    {
        e1[k] = b[k] - a[k];
        e2[k] = c[k] - a[k];
    }
    Cross(e1, e2, n);
    const bool flip = n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] > 0.0f;
    const float *points[3] = {a, flip ? c : b, flip ? b : c};
    for (const float *p : points)
    {
        out.indices.push_back((uint16_t)s.vertexCount++);
        AddVertex(out, p, normal, tangent, p[axisS] * kTexelsPerUnit, -p[axisT] * kTexelsPerUnit);
        Extend(s, p);
    }
    ++s.triCount;
}

// The six faces of a brush's box, each a surface of two triangles.
void AddBox(RenderWorld &out, const BrushDesc &b, const std::string &material)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            float normal[3] = {0, 0, 0}, tangent[3] = {0, 0, 0};
            normal[axis] = side ? 1.0f : -1.0f;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            tangent[u] = 1.0f;
            float corner[4][3];
            for (int c = 0; c < 4; ++c)
            {
                corner[c][axis] = side ? b.maxs[axis] : b.mins[axis];
                corner[c][u] = (c == 1 || c == 2) ? b.maxs[u] : b.mins[u];
                corner[c][v] = (c >= 2) ? b.maxs[v] : b.mins[v];
            }
            if (corner[0][u] == corner[1][u] || corner[0][v] == corner[2][v])
                continue;   // a flat face draws nothing
            BeginSurface(out, material);
            const int s = axis == 0 ? 1 : 0, t = axis == 2 ? 1 : 2;
            AddTriangle(out, corner[0], corner[1], corner[2], normal, tangent, s, t);
            AddTriangle(out, corner[0], corner[2], corner[3], normal, tangent, s, t);
        }
}
}   // namespace

RenderWorld BuildRenderWorld(const WorldDesc &world)
{
    RenderWorld out;
    for (const BrushDesc &b : world.brushes)
    {
        const std::string name =
            b.drawMaterial.empty() ? (b.material < world.materials.size() ? world.materials[b.material].name : "")
                                   : b.drawMaterial;
        if (!name.empty())
            AddBox(out, b, "w/" + name);
    }
    for (const TerrainDesc &terrain : world.terrain)
    {
        if (terrain.triangles.empty() || terrain.material >= world.materials.size() ||
            terrain.triangles.size() > 20000)
            continue;
        BeginSurface(out, "w/" + world.materials[terrain.material].name);
        for (const TriangleDesc &tri : terrain.triangles)
        {
            float e1[3], e2[3], n[3];
            for (int k = 0; k < 3; ++k)
            {
                e1[k] = tri.v[1][k] - tri.v[0][k];
                e2[k] = tri.v[2][k] - tri.v[0][k];
            }
            Cross(e1, e2, n);
            const float length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length <= 0.0f)
                continue;
            for (float &c : n)
                c = (n[2] < 0.0f ? -c : c) / length;   // terrain faces up
            const float tangent[3] = {1.0f, 0.0f, 0.0f};
            AddTriangle(out, tri.v[0], tri.v[1], tri.v[2], n, tangent, 0, 1);
        }
        if (!out.surfaces.back().triCount)
            out.surfaces.pop_back();
    }
    return out;
}

void RenderSurfaceRecord(const RenderSurface &s, uint8_t out[52])
{
    memset(out, 0, 52);
    Put32(out + 4, (uint32_t)s.firstVertex);
    out[8] = (uint8_t)s.vertexCount;
    out[9] = (uint8_t)(s.vertexCount >> 8);
    out[10] = (uint8_t)s.triCount;
    out[11] = (uint8_t)(s.triCount >> 8);
    Put32(out + 12, (uint32_t)s.baseIndex);
    Put32(out + 16, 0xFFFFFFFFu);
    out[24] = 31;
    out[25] = 255;
    for (int k = 0; k < 3; ++k)
    {
        PutF(out + 28 + 4 * k, s.mins[k]);
        PutF(out + 40 + 4 * k, s.maxs[k]);
    }
}

bool AddRenderWorldToZone(ZwZone *zone, const RenderWorld &render, const std::string &name, std::string *error)
{
    if (render.vertices.size() / 44 > 0x7FFFFFFF || render.surfaces.size() > 0xFFFF)
    {
        *error = "the render world is too large";
        return false;
    }
    ZwGfxMap map{};
    map.name = name.c_str();
    uint8_t *r = map.record;
    const uint32_t indexCount = (uint32_t)render.indices.size();
    const uint32_t vertexCount = (uint32_t)(render.vertices.size() / 44);
    const uint32_t surfaceCount = (uint32_t)render.surfaces.size();
    Put32(r + 16, indexCount);
    Put32(r + 52, vertexCount);
    uint32_t drawn = 0;
    for (const RenderSurface &s : render.surfaces)
        drawn += ZW_FindDescribedMaterial(zone, s.material).node ? 1 : 0;
    (void)surfaceCount;
    Put32(r + 24, drawn);
    Put32(r + 712, drawn);
    if (indexCount)
    {
        std::vector<uint8_t> bytes(2 * (size_t)indexCount);
        for (size_t i = 0; i < render.indices.size(); ++i)
        {
            bytes[2 * i] = (uint8_t)render.indices[i];
            bytes[2 * i + 1] = (uint8_t)(render.indices[i] >> 8);
        }
        map.tables.Set(20, bytes);
    }
    if (vertexCount)
        map.tables.Set(56, render.vertices);
    for (const RenderSurface &s : render.surfaces)
    {
        ZwGfxMapMaterialInst inst{};
        RenderSurfaceRecord(s, inst.raw);
        inst.material = ZW_FindDescribedMaterial(zone, s.material);
        if (!inst.material.node)
            continue;   // clip, trigger and volume brushes have no world material
        inst.materialAdded = true;
        map.materialInsts.push_back(inst);
    }
    ZW_AddGfxMap(zone, map);
    if (!ZW_Error(zone).empty())
    {
        *error = ZW_Error(zone);
        return false;
    }
    return true;
}
}   // namespace mapwriter
