// Ground motion in a world of boxes through the collision code's own traces:
// the wheels on the ground, falling, the suspension's reach, the tilt limit,
// the masks, the wheels' brush caches; path vehicles stopped by driven ones;
// and the entities a vehicle touches, pushes and carries.
#include "tests/collision/cm_world_support.h"
#include "tests/vehicles/veh_ground_fixture.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "ai/ai.h"
#include "tests/animation/dobj_test_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/test_random.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
using namespace vehground;

const float kTravel = 8.0f;
const int kFloorSurface = 5;
const float kStepHeights[3] = {10.0f, 20.0f, 40.0f};
// A ray stops this far short of the surface it hits.
const float kClip = 0.125f;

class VehicleGroundWorldTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        gworldtest::InstallEntityPools();
        Scr_CreateConstStrings();
        InstallRecorders();
        LoadWorld();
    }
    void TearDown() override
    {
        VEH_ResetGroundHooks();
        VEH_ClearVehicles();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    // A floor with its top at 0 from -1024 to 1024 (brush 1; brush 0 lies
    // far off so that the floor's cache index is one that seeds) and
    // nothing beyond x 1024: a pit without bottom. On it, boxes of the floor
    // material, each under a car placed for one test: steps 10, 20 and 40
    // high under the front right wheel of cars at x 300, 600 and 900; a box
    // 70 high under the front wheels of a short car at (0, 400) and under the
    // left wheels of a narrow one at (0, 700); and a box of vehicle clip
    // only, 10 high, under a car at (-600, 0).
    void LoadWorld()
    {
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", (uint32_t)kFloorSurface << 20, 0x1}, {"vehicleclip", 0, 0x10000}};
        auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int16_t material) {
            layout.brushes.push_back(mapwriter::BoxBrush(x0, y0, z0, x1, y1, z1, material));
        };
        box(-1024, 900, -16, -1000, 1000, 0, 0);
        box(-1024, -1024, -16, 1024, 1024, 0, 0);
        for (int i = 0; i < 3; ++i)
            box(300.0f * (i + 1) + 30, -30, 0, 300.0f * (i + 1) + 50, -10, kStepHeights[i], 0);
        box(5, 350, 0, 50, 450, 70, 0);
        box(-50, 705, 0, 50, 750, 70, 0);
        box(-700, -100, 0, -500, 100, 10, 1);
        box(3990, -10, -2000, 4000, 10, -1990, 0);   // the world reaches out past the pit
        box(3990, 900, 0, 4000, 1000, 400, 0);       // and high above the floor
        Load(mapwriter::BuildWorld(layout));
    }
    // A "4 wheel" at the point given, level, with wheels 40 forward and back
    // and 20 to the sides, 15 up.
    GameEntity *Car(const Vec3 &at, float halfLength = 40.0f)
    {
        GameEntity *ent = MakeVehicle(VEH_WHEELS4);
        veh_infoTable.infos[0].suspensionTravel = kTravel;
        Vehicle *veh = ent->vehicle;
        veh->origin = veh->prevOrigin = at;
        const float l = halfLength;
        offsets[0] = Vec3{l, 20, 15};
        offsets[1] = Vec3{l, -20, 15};
        offsets[2] = Vec3{-l, 20, 15};
        offsets[3] = Vec3{-l, -20, 15};
        for (int w = 0; w < 4; ++w)
            veh->wheelHeight[w] = at.z + 15.0f;
        return ent;
    }
    void Conform(GameEntity *ent, bool falling)
    {
        Vehicle *veh = ent->vehicle;
        VEH_ConformWheels(ent, veh, falling, offsets, 4);
    }
    Vec3 offsets[VEH_WHEEL_COUNT] = {};
};

TEST_F(VehicleGroundWorldTest, WheelsStandOnTheGroundAndTheBodyOnTheirPlane)
{
    GameEntity *ent = Car(Vec3{0, 0, 50});
    Vehicle *veh = ent->vehicle;
    Conform(ent, false);
    for (int w = 0; w < 4; ++w)
    {
        EXPECT_FLOAT_EQ(kClip, veh->wheelHeight[w]) << w;
        EXPECT_EQ(kFloorSurface, veh->wheelSurface[w]) << w;
        EXPECT_EQ(0.0f, veh->wheelFallSpeed[w]);
    }
    EXPECT_NEAR(kClip, veh->origin.z, 1e-4f);
    EXPECT_NEAR(0.0f, veh->angles.x, 1e-4f);
    EXPECT_NEAR(0.0f, veh->angles.z, 1e-4f);
    EXPECT_EQ(VEH_TERRAIN_MASK, veh->collision.geomVisitor.contentsMask);
    EXPECT_GT(veh->collision.geomVisitor.count, 0);
}

TEST_F(VehicleGroundWorldTest, OverAPitDeeperThan256EachWheelFallsFasterEveryStep)
{
    GameEntity *ent = Car(Vec3{2000, 0, 100});
    Vehicle *veh = ent->vehicle;
    float last = veh->wheelHeight[0];
    for (int step = 1; step <= 4; ++step)
    {
        VEH_SaveMoveState(ent);
        Conform(ent, true);
        for (int w = 0; w < 4; ++w)
        {
            EXPECT_FLOAT_EQ(-40.0f * step, veh->wheelFallSpeed[w]) << step;
            EXPECT_EQ(0, veh->wheelSurface[w]);
            EXPECT_EQ(-1, veh->collision.cachedBrush[w]);
        }
        EXPECT_FLOAT_EQ(-40.0f * 0.05f * step, veh->wheelHeight[0] - last) << step;
        last = veh->wheelHeight[0];
    }
    // The body goes down with the wheels.
    EXPECT_LT(veh->origin.z, 100.0f);
}

TEST_F(VehicleGroundWorldTest, AFallingWheelLandsOnTheGroundAndStops)
{
    GameEntity *ent = Car(Vec3{0, 0, 3});
    Vehicle *veh = ent->vehicle;
    for (int step = 0; step < 12; ++step)
    {
        VEH_SaveMoveState(ent);
        Conform(ent, true);
    }
    EXPECT_FLOAT_EQ(kClip, veh->wheelHeight[2]);
    EXPECT_EQ(0.0f, veh->wheelFallSpeed[2]);
}

// One wheel (front right) on a step: within the suspension's travel the
// plane is the wheels' own; beyond it the plane rises until that wheel is
// exactly the travel above it. With the wheels at (+-40, +-20) and the step
// h high the plane's normal is (-20h, 40h, 3200) / N, the two wheels beside
// the stepped one are 1600h / N above the front-left one, and the body's
// height at the origin is the lift times N / 3200.
TEST_F(VehicleGroundWorldTest, AWheelOnAStepAboveTheTravelRaisesThePlaneToExactlyIt)
{
    for (int i = 0; i < 3; ++i)
    {
        const float h = kStepHeights[i];
        SCOPED_TRACE(h);
        GameEntity *ent = Car(Vec3{300.0f * (i + 1), 0, 0});
        Vehicle *veh = ent->vehicle;
        Conform(ent, false);
        EXPECT_FLOAT_EQ(h + kClip, veh->wheelHeight[1]);
        const float n = sqrtf(2000.0f * h * h + 3200.0f * 3200.0f);
        const float lift = fmaxf(0.0f, 1600.0f * h / n - kTravel);
        EXPECT_NEAR(lift * n / 3200.0f + kClip, veh->origin.z, 1e-3f);
    }
}

TEST_F(VehicleGroundWorldTest, PitchAndRollStayWithinSixtyDegrees)
{
    // A short car with its front wheels (or its left ones) on a box 70 high:
    // 74 degrees of plane.
    struct Case
    {
        Vec3 at;
        float halfLength, halfWidth;
        Vec3 prevAngles;
        float pitch, roll;
    } cases[] = {
        {Vec3{0, 400, 0}, 10.0f, 20.0f, Vec3{-70, 0, 0}, -60.0f, 0.0f},
        {Vec3{0, 700, 0}, 40.0f, 10.0f, Vec3{0, 0, 70}, 0.0f, 60.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.halfLength);
        GameEntity *ent = Car(c.at, c.halfLength);
        for (int w = 0; w < 4; ++w)
            offsets[w].y = offsets[w].y > 0 ? c.halfWidth : -c.halfWidth;
        veh_infoTable.infos[0].suspensionTravel = 1000.0f;
        Vehicle *veh = ent->vehicle;
        veh->prevAngles = c.prevAngles;   // the wheels stand where the level pose puts them
        Conform(ent, false);
        EXPECT_NEAR(c.pitch, veh->angles.x, 1e-3f);
        EXPECT_NEAR(c.roll, fabsf(veh->angles.z), 1e-3f);
        EXPECT_EQ(0.0f, veh->angles.y);
    }
}

TEST_F(VehicleGroundWorldTest, VehicleClipCountsOnlyWhileAPlayerDrives)
{
    for (int flags : {0, (int)VEH_FLAG_DRIVER, VEH_FLAG_DRIVER | VEH_FLAG_FOLLOW_PATH})
    {
        SCOPED_TRACE(flags);
        GameEntity *ent = Car(Vec3{-600, 0, 30});
        Vehicle *veh = ent->vehicle;
        veh->flags = flags;
        Conform(ent, false);
        const bool driven = flags & VEH_FLAG_DRIVER;
        EXPECT_EQ(driven ? VEH_TERRAIN_MASK_DRIVEN : VEH_TERRAIN_MASK, veh->collision.geomVisitor.contentsMask);
        EXPECT_FLOAT_EQ((driven ? 10.0f : 0.0f) + kClip, veh->wheelHeight[0]);
        EXPECT_EQ(driven ? 0 : kFloorSurface, veh->wheelSurface[0]);
        // A driven vehicle off its path keeps its own height.
        EXPECT_NEAR(flags == VEH_FLAG_DRIVER ? 30.0f : (driven ? 10.0f : 0.0f) + kClip, veh->origin.z, 1e-3f);
    }
}

TEST_F(VehicleGroundWorldTest, AWheelsCachedBrushSeedsItsNextTrace)
{
    GameEntity *ent = Car(Vec3{0, 0, 0});
    Vehicle *veh = ent->vehicle;
    Conform(ent, false);
    EXPECT_EQ(1, veh->collision.cachedBrush[0]);   // the floor
    EXPECT_EQ(0x1 | (kFloorSurface << 20), veh->collision.cachedSurfaceFlags[0] | 0x1);
    EXPECT_FLOAT_EQ(1.0f, veh->collision.cachedPlane[0][2]);
    EXPECT_FLOAT_EQ(kClip, veh->collision.cachedPlane[0][3]);   // through the hit point
    // With nothing gathered the cached floor still answers.
    veh->collision.geomVisitor.count = 0;
    TraceResult tr;
    VEH_TraceWheel(veh, 0, Vec3{40, 20, 79}, Vec3{40, 20, -241}, &tr);
    EXPECT_NEAR((79.0f - kClip) / 320.0f, tr.fraction, 1e-5f);
    EXPECT_EQ(kFloorSurface, (tr.surfaceFlags >> 20) & 0x1f);
    EXPECT_EQ(1, veh->collision.cachedBrush[0]);
    // Off the floor it misses and forgets it; brush 0 and none never seed.
    VEH_TraceWheel(veh, 0, Vec3{2000, 20, 79}, Vec3{2000, 20, -241}, &tr);
    EXPECT_EQ(1.0f, tr.fraction);
    EXPECT_EQ(-1, veh->collision.cachedBrush[0]);
    veh->collision.cachedBrush[0] = 0;
    VEH_TraceWheel(veh, 0, Vec3{-1010, 950, 79}, Vec3{-1010, 950, -241}, &tr);
    EXPECT_EQ(1.0f, tr.fraction);
    veh->collision.cachedBrush[0] = 100000;
    VEH_TraceWheel(veh, 0, Vec3{40, 20, 79}, Vec3{40, 20, -241}, &tr);
    EXPECT_EQ(1.0f, tr.fraction);
}

// The wheels from the model's bones: a jeep's display object (wheels 40
// forward and back, 30 to the sides, 14 up).
TEST_F(VehicleGroundWorldTest, TheWheelsComeFromTheModelsBasePose)
{
    GameEntity *ent = Car(Vec3{0, 0, 100});
    Vehicle *veh = ent->vehicle;
    testerrors::Raised raised = testerrors::RaiseOf([&] { VEH_ConformToTerrain(ent, veh, false); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Script vehicle [] needs [tag_wheel_front_left]\n"))
        << raised.message;

    Com_InitDObjs();
    modeltest::ModelStore store;
    std::vector<modeltest::BoneSpec> bones = {{"tag_origin", -1, {}, 0}};
    for (int w = 0; w < 4; ++w)
        bones.push_back({veh_wheelTags[w], 0, Vec3{w < 2 ? 40.0f : -40.0f, w % 2 ? -30.0f : 30.0f, 14.0f}, 0});
    XModel *model = store.Make("jeep", bones);
    const DObj *obj = Com_ServerDObjCreate(ent->s.number, &model, 1, nullptr);
    ASSERT_NE(nullptr, obj);
    for (int w = 0; w < 4; ++w)
    {
        uint8_t index = DOBJ_BONE_UNKNOWN;
        ASSERT_TRUE(DObjGetBoneIndex(obj, Scr_FindString(veh_wheelTags[w], SCRIPTINSTANCE_SERVER), &index));
        veh->bones.wheel[w] = index;
    }
    Vec3 offset;
    VEH_GetWheelOffset(&offset, ent, 3);
    EXPECT_TRUE(modeltest::Near(Vec3{-40, -30, 14}, offset));

    VEH_InitWheelHeights(veh, ent);
    EXPECT_FLOAT_EQ(114.0f, veh->wheelHeight[1]);
    VEH_ConformToTerrain(ent, veh, false);
    EXPECT_FLOAT_EQ(kClip, veh->wheelHeight[2]);
    EXPECT_NEAR(kClip, veh->origin.z, 1e-4f);

    // A driven vehicle keeps its wheels inside its box; on a path it does not.
    veh->maxs = Vec3{30, 30, 60};
    veh->flags = VEH_FLAG_DRIVER;
    VEH_GetWheelOffset(&offset, ent, 0);
    EXPECT_NEAR(28.0f, Vec3Length(offset), 1e-4f);
    EXPECT_NEAR(14.0f * 28.0f / sqrtf(40 * 40 + 30 * 30 + 14 * 14), offset.z, 1e-4f);
    veh->flags = VEH_FLAG_DRIVER | VEH_FLAG_FOLLOW_PATH;
    VEH_GetWheelOffset(&offset, ent, 0);
    EXPECT_TRUE(modeltest::Near(Vec3{40, 30, 14}, offset));
    Com_ServerDObjRelease(ent->s.number);
}

// Two vehicles linked into the world: a path vehicle and one a player may drive.
class VehicleBlockingTest : public VehicleGroundWorldTest
{
protected:
    void SetUp() override
    {
        VehicleGroundWorldTest::SetUp();
            VEH_ClearVehicles();
        veh_infoTable.count = 1;
        veh_infoTable.infos[0] = VehicleInfo{};
        veh_infoTable.infos[0].type = VEH_WHEELS4;
        path = Place(0, 100, Vec3{0, 0, 0});
        driven = Place(1, 101, Vec3{300, 0, 0});
    }
    GameEntity *Place(int record, int number, const Vec3 &at)
    {
        GameEntity *ent = &g_entities[number];
        Vehicle *veh = &g_vehicles[record];
        ent->inUse = 1;
        ent->s.eType = ET_VEHICLE;
        ent->contents = VEH_CONTENTS;
        ent->mins = Vec3{-50, -50, 0};
        ent->maxs = Vec3{50, 50, 100};
        ent->vehicle = veh;
        ResetRecord(veh, number);
        veh->mins = ent->mins;
        veh->maxs = ent->maxs;
        veh->origin = veh->prevOrigin = at;
        VEH_SetEntityState(ent, at, Vec3{0, 0, 0}, Vec3{0, 0, 0});
        return ent;
    }
    GameEntity *path = nullptr;
    GameEntity *driven = nullptr;
};

TEST_F(VehicleBlockingTest, APathVehicleTouchingADrivenVehiclesGrownBoxStays)
{
    Vehicle *veh = path->vehicle;
    veh->flags = VEH_FLAG_FOLLOW_PATH;
    struct Case
    {
        int drivenFlags;
        float toX;
        bool blocked;
    } cases[] = {
        {VEH_FLAG_DRIVER, 140.0f, true},    // 10 into the 64 grown
        {VEH_FLAG_DRIVER, 130.0f, false},   // outside it
        {0, 140.0f, false},                 // nobody drives it
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.toX);
        driven->vehicle->flags = c.drivenFlags;
        VEH_SetEntityState(path, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0});
        veh->origin = Vec3{0, 0, 0};
        veh->angles = Vec3{0, 0, 0};
        VEH_SaveMoveState(path);
        veh->pathStep = 0.25f;
        veh->origin = Vec3{c.toX, 0, 0};
        veh->angles = Vec3{0, 15, 0};
        veh->velocity = Vec3{c.toX * 20, 0, 0};
        veh->speed = 200.0f;
        VEH_SetEntityState(path, veh->origin, veh->angles, veh->velocity);
        VEH_CheckBlockingVehicles(path);
        EXPECT_EQ(c.blocked ? 0.0f : c.toX, veh->origin.x);
        EXPECT_EQ(c.blocked ? 0.0f : 15.0f, veh->angles.y);
        EXPECT_EQ(0.25f, veh->pathStep);   // not part of the motion state kept
        EXPECT_EQ(c.blocked ? 0.0f : 200.0f, veh->speed);
        EXPECT_EQ(c.blocked ? 0.0f : c.toX, path->currentOrigin.x);
        EXPECT_EQ(c.blocked ? 0.0f : c.toX * 20, path->s.lerp.pos.trDelta[0]);
    }
}

// The network position is rewritten, and the entity linked again, only when
// the position cut to whole units or the angles change: thinks that leave
// them as they were touch neither the link nor the trajectories, and a new
// velocity alone replaces the position delta and nothing else.
TEST_F(VehicleBlockingTest, AnUnchangedCutPositionLeavesTheLinkAndTheTrajectoriesAlone)
{
    const Vec3 angles{0, 90, 0};
    VEH_SetEntityState(path, Vec3{10, 20, 0}, angles, Vec3{3, 0, 0});
    SV_UnlinkEntity(path);
    path->s.lerp.pos.trTime = path->s.lerp.apos.trTime = 777;
    struct Case
    {
        const char *what;
        Vec3 origin;
        Vec3 velocity;
        bool rewritten;
        float deltaX;
    } cases[] = {
        {"a think within the same whole units", {10.9f, 20.5f, 0.3f}, {3.9f, 0, 0}, false, 3},
        {"a second one, cut towards zero", {10.2f, 20, -0.6f}, {3.1f, 0.4f, -0.6f}, false, 3},
        {"a new velocity alone", {10, 20, 0}, {-7.5f, 0, 0}, false, -7},
        {"a whole unit further", {11, 20, 0}, {-7, 0, 0}, true, -7},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        VEH_SetEntityState(path, c.origin, angles, c.velocity);
        EXPECT_EQ(c.rewritten, path->linked != 0);
        EXPECT_EQ(c.rewritten ? 0 : 777, path->s.lerp.pos.trTime);
        EXPECT_EQ(c.rewritten ? 0 : 777, path->s.lerp.apos.trTime);
        EXPECT_EQ(c.rewritten ? 11.0f : 10.0f, path->s.lerp.pos.trBase[0]);
        EXPECT_EQ(c.deltaX, path->s.lerp.pos.trDelta[0]);
        EXPECT_EQ(0.0f, path->s.lerp.pos.trDelta[2]);
    }
}

// A blocked move gives back every byte of the motion state the think began
// with (the record up to its entity number), the last of them too, however
// the think changed them: filled with seeded values, saved, filled again
// and blocked.
TEST_F(VehicleBlockingTest, ABlockedMoveGivesBackTheWholeMotionState)
{
    Vehicle *veh = path->vehicle;
    veh->flags = VEH_FLAG_FOLLOW_PATH;
    driven->vehicle->flags = VEH_FLAG_DRIVER;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    const size_t first = offsetof(Vehicle, origin), end = offsetof(Vehicle, entNum);
#pragma GCC diagnostic pop
    testrandom::Random rng(46);
    auto fill = [&](Vehicle *v)
    {
        uint8_t *bytes = reinterpret_cast<uint8_t *>(v);
        for (size_t at = first; at < end; at += 4)
        {
            const float value = (float)rng.Below(20001) / 100.0f - 100.0f;
            memcpy(bytes + at, &value, sizeof(value));
        }
    };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        fill(veh);
        VEH_SetEntityState(path, veh->origin, veh->angles, veh->velocity);
        VEH_SaveMoveState(path);
        std::vector<uint8_t> saved(reinterpret_cast<const uint8_t *>(veh),
                                   reinterpret_cast<const uint8_t *>(veh) + end);
        fill(veh);
        veh->origin = Vec3{140, 0, 0};
        VEH_SetEntityState(path, veh->origin, veh->angles, veh->velocity);
        VEH_CheckBlockingVehicles(path);
        ASSERT_EQ(0, memcmp(saved.data(), veh, end)) << "the motion state as it was saved";
    }
}

// The driver is looked for in every record, the first and the last among
// them, and one that only the path vehicle's own record would give (its own
// driver flag) stops nothing.
TEST_F(VehicleBlockingTest, ADriverInAnyOtherRecordStopsThePathVehicle)
{
    Vehicle *veh = path->vehicle;
    driven->inUse = 0;
    SV_UnlinkEntity(driven);
    ResetRecord(driven->vehicle, VEH_ENTNUM_NONE);
    struct Case
    {
        int record;   // the driven vehicle's; -1 none but the path vehicle's own flag
        bool blocked;
    } cases[] = {{2, true}, {VEH_MAX_VEHICLES - 1, true}, {-1, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.record);
        veh->flags = VEH_FLAG_FOLLOW_PATH | (c.record < 0 ? VEH_FLAG_DRIVER : 0);
        GameEntity *other = c.record < 0 ? nullptr : Place(c.record, 102, Vec3{300, 0, 0});
        if (other)
            other->vehicle->flags = VEH_FLAG_DRIVER;
        VEH_SetEntityState(path, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0});
        veh->origin = Vec3{0, 0, 0};
        VEH_SaveMoveState(path);
        veh->origin = Vec3{140, 0, 0};
        veh->speed = 200.0f;
        VEH_SetEntityState(path, veh->origin, veh->angles, veh->velocity);
        VEH_CheckBlockingVehicles(path);
        EXPECT_EQ(c.blocked ? 0.0f : 140.0f, veh->origin.x);
        EXPECT_EQ(c.blocked ? 0.0f : 200.0f, veh->speed);
        if (other)
        {
            other->inUse = 0;
            SV_UnlinkEntity(other);
            ResetRecord(other->vehicle, VEH_ENTNUM_NONE);
        }
    }
}

// A vehicle box from (-50, -30, 0) to (50, 30, 60) at the origin, linked,
// moving 1 along x this think, and the entities around it.
class VehiclePushTest : public VehicleBlockingTest
{
protected:
    void SetUp() override
    {
        VehicleBlockingTest::SetUp();
        weapontest::ResetTestWeaponTable();
        Dvar_RegisterBool("vehicle_push_during_mantle", true, 0, "test");
        car = path;
        Vehicle *veh = car->vehicle;
        car->mins = veh->mins = Vec3{-50, -30, 0};
        car->maxs = veh->maxs = Vec3{50, 30, 60};
        SV_LinkEntity(car);
        veh->prevOrigin = Vec3{-1, 0, 0};
        veh->origin = Vec3{0, 0, 0};
        driven->inUse = 0;
        SV_UnlinkEntity(driven);
    }
    void TearDown() override
    {
        Actor &actor = g_actors[0];
        actor.inUse = 0;
        actor.stateLevel = 0;
        actor.stateStack[0] = actor.stateStack[1] = 0;
        VehicleBlockingTest::TearDown();
    }
    GameEntity *Other(int number, int eType, const Vec3 &at)
    {
        GameEntity *ent = &g_entities[number];
        ent->inUse = 1;
        ent->s.eType = eType;
        ent->s.groundEntityNum = ENTITYNUM_NONE;
        ent->contents = 0x2000000;
        ent->clipmask = 0x1;
        ent->takedamage = 1;
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 70};
        ent->currentOrigin = at;
        SV_LinkEntity(ent);
        return ent;
    }
    GameEntity *Player(const Vec3 &at)
    {
        GameEntity *ent = Other(1, ET_PLAYER, at);
        ent->client = &g_clients[0];
        return ent;
    }
    GameEntity *ActorAt(const Vec3 &at, int state)
    {
        GameEntity *ent = Other(2, ET_ACTOR, at);
        Actor *actor = &g_actors[0];
        actor->inUse = 1;
        actor->stateLevel = 1;
        actor->stateStack[0] = 1;
        actor->stateStack[1] = state;
        ent->actor = actor;
        return ent;
    }
    GameEntity *car = nullptr;
};

TEST_F(VehiclePushTest, TouchedPlayersAndLivingActorsAreNotifiedAndPushedOutTwentyUnits)
{
    GameEntity *player = Player(Vec3{60, 0, 1});   // 10 off the side, its box overlapping
    car->vehicle->prevOrigin = Vec3{-1, 0, 0};
    VEH_PushEntities(car);
    EXPECT_EQ(2, Count("touch"));
    EXPECT_EQ(2, Count("touch handler"));
    // Up 40, across to 20 from the box, down 30.
    EXPECT_NEAR(70.0f, player->currentOrigin.x, 1e-3f);
    EXPECT_NEAR(0.0f, player->currentOrigin.y, 1e-3f);
    EXPECT_NEAR(11.0f, player->currentOrigin.z, 1e-3f);
    EXPECT_NEAR(70.0f, player->client->ps.origin[0], 1e-3f);

    // Either side, and living actors as players.
    g_events.clear();
    player = Player(Vec3{-30, 45, 1});   // 15 off the left side
    ActorAt(Vec3{-30, -44, 1}, 1);        // 14 off the right side, alive
    VEH_PushEntities(car);
    EXPECT_NEAR(50.0f, player->currentOrigin.y, 1e-3f);
    EXPECT_NEAR(-50.0f, g_entities[2].currentOrigin.y, 1e-3f);
    EXPECT_EQ(4, Count("touch"));
}

TEST_F(VehiclePushTest, MantlingPlayersAnimscriptedActorsAndMoversAreLeftWhereTheyAre)
{
    GameEntity *player = Player(Vec3{60, 0, 1});
    player->client->ps.pm_flags = 0x4;
    GameEntity *actor = ActorAt(Vec3{0, 40, 1}, 8);   // animscripted
    GameEntity *mover = Other(3, ET_SCRIPTMOVER, Vec3{0, -40, 1});
    GameEntity *item = Other(4, ET_ITEM, Vec3{-60, 0, 1});
    VEH_PushEntities(car);
    EXPECT_EQ(60.0f, player->currentOrigin.x);
    EXPECT_EQ(40.0f, actor->currentOrigin.y);
    EXPECT_EQ(-40.0f, mover->currentOrigin.y);
    EXPECT_EQ(-60.0f, item->currentOrigin.x);
    EXPECT_EQ(6, Count("touch"));   // all but the item
    // Without the dvar the mantling player goes too; a negotiating actor stays.
    Dvar_SetBoolByName("vehicle_push_during_mantle", false);
    g_actors[0].stateStack[1] = 10;   // negotiation
    VEH_PushEntities(car);
    EXPECT_NEAR(70.0f, player->currentOrigin.x, 1e-3f);
    EXPECT_EQ(40.0f, actor->currentOrigin.y);
    Dvar_SetBoolByName("vehicle_push_during_mantle", true);
}

TEST_F(VehiclePushTest, AStickingMissileOnTheVehicleRidesAlong)
{
    Vehicle *veh = car->vehicle;
    weapontest::testWeaponDefs[3].stickiness = 1;
    weapontest::testWeaponDefs[4].stickiness = 2;
    GameEntity *sticky = Other(5, ET_MISSILE, Vec3{9, 0, 60});
    GameEntity *bouncer = Other(6, ET_MISSILE, Vec3{-9, 0, 60});
    sticky->s.weapon = 3;
    bouncer->s.weapon = 4;
    for (GameEntity *m : {sticky, bouncer})
    {
        m->s.groundEntityNum = car->s.number;
        m->takedamage = 0;
        m->mins = Vec3{-1, -1, -1};
        m->maxs = Vec3{1, 1, 1};
        SV_LinkEntity(m);
    }
    sticky->currentAngles = Vec3{0, 10, 0};
    veh->prevOrigin = Vec3{-1, 0, 0};
    veh->prevAngles = Vec3{0, 0, 0};
    veh->angles = Vec3{0, 90, 0};
    VEH_PushEntities(car);
    // (10, 0, 60) from the old place, turned a quarter to the left.
    EXPECT_NEAR(0.0f, sticky->currentOrigin.x, 1e-3f);
    EXPECT_NEAR(10.0f, sticky->currentOrigin.y, 1e-3f);
    EXPECT_NEAR(60.0f, sticky->currentOrigin.z, 1e-3f);
    EXPECT_NEAR(100.0f, sticky->currentAngles.y, 1e-3f);
    EXPECT_NEAR(10.0f, sticky->s.lerp.pos.trBase[1], 1e-3f);
    EXPECT_NEAR(-9.0f, bouncer->currentOrigin.x, 1e-3f);
    EXPECT_TRUE(g_events.empty());   // standing on it is no touch
}

// A convoy: the other vehicles around the car are left out of its query, and
// the player and actor among them are touched and pushed just as when the
// vehicles are linked as plain entities that the whole query lists.
TEST_F(VehiclePushTest, AConvoysOtherVehiclesAreLeftOutAndTheRestGoesAsBefore)
{
    for (int i = 0; i < 6; ++i)
        Place(2 + i, 102 + i, Vec3{-150.0f + 60.0f * (float)i, i % 2 ? 150.0f : -150.0f, 0});
    struct Outcome
    {
        std::vector<Event> events;
        Vec3 player, actor;
    };
    auto run = [this] {
        g_events.clear();
        GameEntity *player = Player(Vec3{60, 0, 1});
        GameEntity *actor = ActorAt(Vec3{-30, -44, 1}, 1);
        VEH_PushEntities(car);
        return Outcome{g_events, player->currentOrigin, actor->currentOrigin};
    };
    const Outcome filedApart = run();
    for (int i = 0; i < 6; ++i)
    {
        GameEntity *other = &g_entities[102 + i];
        CM_LinkEntity(SV_ClipHandleForEntity(other), SV_SvEntityForGentity(other), &other->absmin.x, &other->absmax.x);
    }
    const Outcome plain = run();
    ASSERT_EQ(8u, filedApart.events.size());
    ASSERT_EQ(plain.events.size(), filedApart.events.size());
    for (size_t i = 0; i < plain.events.size(); ++i)
    {
        EXPECT_EQ(plain.events[i].ent, filedApart.events[i].ent) << i;
        EXPECT_EQ(plain.events[i].what, filedApart.events[i].what) << i;
        EXPECT_EQ(plain.events[i].param, filedApart.events[i].param) << i;
        EXPECT_LT(filedApart.events[i].param, 102) << i;
    }
    EXPECT_NEAR(70.0f, filedApart.player.x, 1e-3f);
    EXPECT_NEAR(-50.0f, filedApart.actor.y, 1e-3f);
    EXPECT_EQ(0, memcmp(&plain.player, &filedApart.player, sizeof(Vec3)));
    EXPECT_EQ(0, memcmp(&plain.actor, &filedApart.actor, sizeof(Vec3)));
}

TEST_F(VehiclePushTest, AVehicleAtRestPushesThoseStandingInsideItsBoxOut)
{
    Vehicle *veh = car->vehicle;
    veh->prevOrigin = veh->origin;
    GameEntity *player = Player(Vec3{40, 0, 61});
    player->s.groundEntityNum = car->s.number;
    VEH_PushEntities(car);
    // Inside the box grown by half the player's size: a unit out through
    // the nearest side (x 65).
    EXPECT_NEAR(41.0f, player->currentOrigin.x, 1e-3f);
    EXPECT_TRUE(g_events.empty());
    // An unlinked vehicle pushes nothing.
    SV_UnlinkEntity(car);
    VEH_PushEntities(car);
    EXPECT_NEAR(41.0f, player->currentOrigin.x, 1e-3f);
}
}   // namespace
