// Crates on a level, for the level tests of the physics world and the world
// benchmark (no test framework here, so both may use it): the engine's
// services a level needs, a compiled map loaded as the level through the
// collision map's loader, wooden crates made as physics objects in the one
// physics world of Phys_Init, stepped through the physics clock at 60 Hz,
// and the checks of where they are. Also the benchmark's generated world:
// steps, ramps, pillars and cut blocks over a floor beside a heightfield.
#pragma once

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collision/cm_local.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"
#include "script/script.h"
#include "tools/mapwriter/mapwriter.h"

namespace physlevel
{
constexpr float kCrateHalf = 16.0f;   // the crate model's 32-unit cube
constexpr int kSurfaceWood = 21;
constexpr int kSurfaceConcrete = 5;
constexpr int kSurfaceDirt = 6;
constexpr uint32_t kContentsSolid = 1;
constexpr int kFrameMsec[3] = {17, 17, 16};   // 60 Hz in whole milliseconds

inline uint32_t SurfaceFlags(int surfaceType)
{
    return (uint32_t)surfaceType << 20;
}

// The settings, the hunk and the physics world; once per process. The
// process's main thread must be the engine's already.
inline void StartEngine(int hunkBytes)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
        Com_InitDvars();
    // Levels come from their map files, not from zones.
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(hunkBytes);
    // A level's static models are named by script strings.
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    Phys_Init();
}

// Makes the map file's bytes the level: the compiled map, then its collision
// map. The bytes must stay alive while the level is loaded. Errors are
// raised as the loader raises them.
inline void LoadLevel(std::vector<uint8_t> &file, const char *name)
{
    std::string path = std::string("maps/") + name + ".d3dbsp";
    Com_AdoptBsp(path.c_str(), file.data(), (uint32_t)file.size(), false);
    int checksum = 0;
    CM_LoadMap(name, &checksum);
}

// The crate's material and mass: a wooden preset for its size.
inline PhysPreset CratePreset()
{
    PhysPreset preset = {};
    const float side = 2.0f * kCrateHalf;
    Phys_InitSurfaceParams(&preset, kSurfaceWood, Vec3{side, side, side});
    return preset;
}

inline Axis3 YawAxis(float yaw)
{
    Axis3 axis = {};
    axis[0] = Vec3{cosf(yaw), sinf(yaw), 0.0f};
    axis[1] = Vec3{-sinf(yaw), cosf(yaw), 0.0f};
    axis[2] = Vec3{0.0f, 0.0f, 1.0f};
    return axis;
}

// Where a crate is: its eight corners and the lowest of them.
struct CratePose
{
    Vec3 centre;
    Vec3 corners[8];
    Vec3 lowest;
};

// Crates made in the physics world, destroyed with the object.
class CrateSet
{
public:
    CrateSet() = default;
    CrateSet(const CrateSet &) = delete;
    CrateSet &operator=(const CrateSet &) = delete;
    ~CrateSet() { Clear(); }

    // A crate centred at origin, turned by yaw about the vertical; false when
    // the world had no body or record for it.
    bool Add(const Vec3 &origin, float yaw)
    {
        const float half[3] = {kCrateHalf, kCrateHalf, kCrateHalf};
        const float centre[3] = {0.0f, 0.0f, 0.0f};
        uint32_t owner = 0x10000u + (uint32_t)crates.size();
        phys_gjk_geom *geom = Phys_CreateBoxGeom(half, centre, owner, kSurfaceWood, 0);
        if (!geom)
            return false;
        PhysPreset preset = CratePreset();
        PhysObj *obj = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, Vec3{}, &preset, origin, YawAxis(yaw), geom, -1);
        if (!obj)
            return false;
        crates.push_back(obj);
        return true;
    }

    void Clear()
    {
        for (PhysObj *obj : crates)
            Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
        crates.clear();
    }

    // Starts the physics clock again (the world's objects keep their state).
    void ResetClock()
    {
        Phys_Init();
        frame = 0;
        time = 0;
    }

    // One frame of the client at 60 Hz through the physics clock.
    void Frame()
    {
        time += kFrameMsec[frame % 3];
        ++frame;
        Phys_RunToTime(time);
    }

    // The step the last frame took, in seconds (what the peer steps by).
    float LastFrameSeconds() const { return 0.001f * (float)kFrameMsec[(frame + 2) % 3]; }

    static CratePose Pose(const PhysObj *obj)
    {
        CratePose pose;
        Axis3 axis;
        Phys_ObjGetTransform(obj, axis, pose.centre);
        pose.lowest = Vec3{0.0f, 0.0f, 1e30f};
        for (int i = 0; i < 8; ++i)
        {
            Vec3 &c = pose.corners[i];
            c = pose.centre;
            for (int r = 0; r < 3; ++r)
            {
                float s = (i >> r & 1) ? kCrateHalf : -kCrateHalf;
                for (int k = 0; k < 3; ++k)
                    c[k] += s * axis[r][k];
            }
            if (c.z < pose.lowest.z)
                pose.lowest = c;
        }
        return pose;
    }

    static bool Finite(const PhysObj *obj)
    {
        const VT_Body *b = obj->body;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                if (!isfinite(b->transform[i][k]) || !isfinite(b->linearVelocity[k]) ||
                    !isfinite(b->angularVelocity[k]))
                    return false;
        return true;
    }

    static bool Asleep(const PhysObj *obj) { return (obj->body->flags & VT_BODY_ASLEEP) != 0; }

    static float Speed(const PhysObj *obj)
    {
        const float *v = obj->body->linearVelocity;
        return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }

    int AsleepCount() const
    {
        int n = 0;
        for (const PhysObj *obj : crates)
            n += Asleep(obj);
        return n;
    }

    // Asleep or slower than the speed.
    int RestingCount(float speed) const
    {
        int n = 0;
        for (const PhysObj *obj : crates)
            n += Asleep(obj) || Speed(obj) < speed;
        return n;
    }

    std::vector<PhysObj *> crates;
    int frame = 0;
    int time = 0;
};

// ---------------------------------------------------------------------------
// The benchmark's world: 5,000 brushes (a floor of 100 tiles and 4,900
// steps, ramps, pillars and cut blocks, one to a 64-unit cell of a 70 by 70
// field) at x 0 to 4480, and a heightfield of 20,000 triangles (100 by 100
// squares of 32 units, each cut by one diagonal) at x -3200 to 0.

constexpr int kFieldCells = 70;
constexpr float kFieldCell = 64.0f;
constexpr float kFieldSide = kFieldCells * kFieldCell;   // 4480
constexpr int kFloorTiles = 10;
constexpr int kTerrainSquares = 100;
constexpr float kTerrainSquare = 32.0f;
constexpr float kTerrainMinX = -kTerrainSquares * kTerrainSquare;   // -3200
constexpr float kTerrainMinY = -0.5f * kTerrainSquares * kTerrainSquare;
constexpr float kFieldMinY = -0.5f * kFieldSide;
constexpr float kTallest = 192.0f;   // the highest pillar

// The heightfield's height at a grid point: gentle rolling ground, 8 to 56.
inline float TerrainPointHeight(int i, int j)
{
    return 32.0f + 14.0f * sinf(0.11f * (float)i) * cosf(0.07f * (float)j) + 10.0f * sinf(0.05f * (float)(i + 2 * j));
}

// The height of the triangles at (x, y) inside the heightfield; squares are
// cut from their (0, 0) corner to their (1, 1) corner.
inline float TerrainHeight(float x, float y)
{
    float u = (x - kTerrainMinX) / kTerrainSquare, v = (y - kTerrainMinY) / kTerrainSquare;
    int i = std::min(std::max((int)floorf(u), 0), kTerrainSquares - 1);
    int j = std::min(std::max((int)floorf(v), 0), kTerrainSquares - 1);
    float fu = std::min(std::max(u - (float)i, 0.0f), 1.0f), fv = std::min(std::max(v - (float)j, 0.0f), 1.0f);
    float h00 = TerrainPointHeight(i, j), h11 = TerrainPointHeight(i + 1, j + 1);
    if (fu >= fv)
        return h00 + fu * (TerrainPointHeight(i + 1, j) - h00) + fv * (h11 - TerrainPointHeight(i + 1, j));
    return h00 + fv * (TerrainPointHeight(i, j + 1) - h00) + fu * (h11 - TerrainPointHeight(i, j + 1));
}

inline bool OverTerrain(float x, float y)
{
    return x < 0.0f && x >= kTerrainMinX && y >= kTerrainMinY && y <= -kTerrainMinY;
}

inline mapwriter::SideDesc Side(float nx, float ny, float nz, const float *through, uint32_t material)
{
    float len = sqrtf(nx * nx + ny * ny + nz * nz);
    mapwriter::SideDesc s = {{nx / len, ny / len, nz / len}, 0.0f, material};
    s.dist = s.normal[0] * through[0] + s.normal[1] * through[1] + s.normal[2] * through[2];
    return s;
}

inline mapwriter::MapSource BenchWorldSource()
{
    mapwriter::MapSource source;
    mapwriter::WorldDesc &w = source.world;
    w.materials = {{"concrete", SurfaceFlags(kSurfaceConcrete), kContentsSolid},
                   {"dirt", SurfaceFlags(kSurfaceDirt), kContentsSolid}};
    const float tile = kFieldSide / kFloorTiles;
    for (int i = 0; i < kFloorTiles; ++i)
        for (int j = 0; j < kFloorTiles; ++j)
        {
            mapwriter::BrushDesc b{};
            b.material = 0;
            b.mins[0] = tile * (float)i;
            b.mins[1] = kFieldMinY + tile * (float)j;
            b.mins[2] = -16.0f;
            b.maxs[0] = b.mins[0] + tile;
            b.maxs[1] = b.mins[1] + tile;
            b.maxs[2] = 0.0f;
            w.brushes.push_back(b);
        }
    uint32_t seed = 12345;
    auto random = [&seed](float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < kFieldCells; ++i)
        for (int j = 0; j < kFieldCells; ++j)
        {
            const float x = kFieldCell * (float)i, y = kFieldMinY + kFieldCell * (float)j;
            mapwriter::BrushDesc b{};
            b.material = 0;
            int kind = (int)((uint32_t)(i * 7 + j * 13 + (i * j) % 5) % 10);
            if (kind < 4)
            {
                // A step: runs of rising heights across the field.
                float side = random(40.0f, 60.0f);
                b.mins[0] = x + 0.5f * (kFieldCell - side);
                b.mins[1] = y + 0.5f * (kFieldCell - side);
                b.maxs[0] = b.mins[0] + side;
                b.maxs[1] = b.mins[1] + side;
                b.maxs[2] = 8.0f * (float)((i + j) % 6 + 1);
            }
            else if (kind < 6)
            {
                // A pillar.
                float side = random(12.0f, 24.0f);
                b.mins[0] = x + random(4.0f, kFieldCell - side - 4.0f);
                b.mins[1] = y + random(4.0f, kFieldCell - side - 4.0f);
                b.maxs[0] = b.mins[0] + side;
                b.maxs[1] = b.mins[1] + side;
                b.maxs[2] = random(96.0f, kTallest);
            }
            else if (kind < 8)
            {
                // A ramp: a block whose top slopes up along x or y.
                float length = random(48.0f, 62.0f), width = random(32.0f, 62.0f), rise = random(16.0f, 48.0f);
                bool alongX = (i + j) & 1;
                b.mins[0] = x + 1.0f;
                b.mins[1] = y + 1.0f;
                b.maxs[0] = b.mins[0] + (alongX ? length : width);
                b.maxs[1] = b.mins[1] + (alongX ? width : length);
                b.maxs[2] = rise;
                const float low[3] = {b.mins[0], b.mins[1], 1.0f};
                b.sides.push_back(alongX ? Side(-rise, 0.0f, length, low, 0) : Side(0.0f, -rise, length, low, 0));
            }
            else
            {
                // A cut block: a box with one top edge bevelled at 45 degrees.
                float side = random(36.0f, 60.0f), height = random(24.0f, 64.0f), cut = random(8.0f, 20.0f);
                b.mins[0] = x + 2.0f;
                b.mins[1] = y + 2.0f;
                b.maxs[0] = b.mins[0] + side;
                b.maxs[1] = b.mins[1] + side;
                b.maxs[2] = height;
                const float edge[3] = {b.maxs[0] - cut, b.mins[1], height};
                b.sides.push_back(Side(1.0f, 0.0f, 1.0f, edge, 0));
            }
            b.mins[2] = 0.0f;
            w.brushes.push_back(b);
        }
    mapwriter::TerrainDesc terrain{};
    terrain.material = 1;
    auto point = [](int i, int j, float *out)
    {
        out[0] = kTerrainMinX + kTerrainSquare * (float)i;
        out[1] = kTerrainMinY + kTerrainSquare * (float)j;
        out[2] = TerrainPointHeight(i, j);
    };
    for (int i = 0; i < kTerrainSquares; ++i)
        for (int j = 0; j < kTerrainSquares; ++j)
        {
            float p[4][3];
            point(i, j, p[0]);
            point(i + 1, j, p[1]);
            point(i + 1, j + 1, p[2]);
            point(i, j + 1, p[3]);
            // Both faces up: counter-clockwise seen from above.
            static const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto &c : corners)
            {
                mapwriter::TriangleDesc tri;
                for (int k = 0; k < 3; ++k)
                    memcpy(tri.v[k], p[c[k]], sizeof(tri.v[k]));
                terrain.triangles.push_back(tri);
            }
        }
    w.terrain.push_back(terrain);
    w.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    source.record.lights = mapwriter::DefaultPrimaryLights();
    return source;
}

// The 200 crates of the benchmark: two stacks of four layers of five by five,
// 40 apart, each crate slightly turned, one over the heightfield and one
// over the middle of the brush field above its tallest pillar.
inline std::vector<Vec4> BenchCratePlacements()
{
    std::vector<Vec4> out;
    const float centres[2][2] = {{-1600.0f, 0.0f}, {0.5f * kFieldSide, 0.0f}};
    for (int stack = 0; stack < 2; ++stack)
        for (int layer = 0; layer < 4; ++layer)
            for (int k = 0; k < 25; ++k)
            {
                float x = centres[stack][0] + 40.0f * (float)(k % 5 - 2) + ((layer & 1) ? 12.0f : 0.0f);
                float y = centres[stack][1] + 40.0f * (float)(k / 5 - 2) + ((layer & 2) ? 12.0f : 0.0f);
                float ground = stack == 0 ? TerrainHeight(x, y) : kTallest;
                float yaw = 0.12f * (float)((k * 7 + layer * 3) % 5 - 2);
                out.push_back(Vec4{x, y, ground + 2.0f * kCrateHalf + 8.0f + 40.0f * (float)layer, yaw});
            }
    return out;
}

// How far a crate's lowest corner lies under the ground below it: the
// triangles over the heightfield, else the floor's height (off the world
// there is no ground, and a crate under that height has fallen): positive
// is under.
inline float DepthUnderBenchGround(const CratePose &pose)
{
    const Vec3 &c = pose.lowest;
    if (OverTerrain(c.x, c.y))
        return TerrainHeight(c.x, c.y) - c.z;
    return -c.z;
}
}   // namespace physlevel
