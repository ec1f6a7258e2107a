// Crates on the test level: the physics world with the collision world's
// query of the loaded level. Crates dropped over the ramp and the terrain
// slope come to rest and sleep without ever sinking into a brush, the floor
// or the terrain; a kinematic capsule moved through them pushes them aside.
#include <gtest/gtest.h>

#include <math.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/com_main.h"
#include "tests/physics/phys_level_scene.h"

namespace
{
using physlevel::CratePose;
using physlevel::CrateSet;

constexpr float kMargin = 3.0f;   // how deep a resting or landing crate may sink
// The terrain slope of the level's far corner.
constexpr float kSlopeMin = -480.0f, kSlopeMax = -224.0f;
constexpr float kCapsuleRadius = 15.0f;
constexpr float kCapsuleCentre = 45.0f;   // above the kinematic object's origin
constexpr float kCapsuleHalfLength = 5.0f;

std::vector<uint8_t> g_level;

class PhysLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        physlevel::StartEngine(64 << 20);
        static bool loaded = false;
        if (loaded)
            return;
        loaded = true;
        std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
        ASSERT_TRUE(in) << "the build puts the test level in the game folder";
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        g_level.assign(data.begin(), data.end());
        // The level's props name models this test does not serve: their
        // step of the load is left out.
        CM_SetDynEntLoader(nullptr);
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
            physlevel::LoadLevel(g_level, "proving_ground");
        else
        {
            com_errorEntered = 0;
            CM_SetDynEntLoader(DynEnt_LoadEntities);
            FAIL() << Com_GetErrorMessage();
        }
        CM_SetDynEntLoader(DynEnt_LoadEntities);
        ASSERT_EQ(cm_clipMap.numBrushes, 51);   // 44 of the world (a hedge, a glass pane, a ledge and its slope), the
                                                // door, five triggers, the jeeps' collision map
    }

    // The ground under a point of the terrain slope: a point trace down.
    static float SlopeGround(float x, float y)
    {
        TraceResult r;
        CM_ClearTraceResult(&r);
        const Vec3 start = {x, y, 200.0f}, end = {x, y, -100.0f}, zero = {};
        CM_BoxTrace(&r, start, end, zero, zero, 0, physlevel::kContentsSolid);
        return start.z + r.fraction * (end.z - start.z);
    }

    // Why the crate is where no crate may be, or empty: below the floor,
    // a point inside its box (its corners pulled in by the margin, and its
    // centre) inside a brush, or under the terrain slope.
    static std::string Misplaced(const PhysObj *obj)
    {
        if (!CrateSet::Finite(obj))
            return "not finite";
        CratePose pose = CrateSet::Pose(obj);
        if (pose.lowest.z < -kMargin)
            return "corner at z " + std::to_string(pose.lowest.z) + " under the floor";
        const float keep = (physlevel::kCrateHalf - kMargin) / physlevel::kCrateHalf;
        for (int i = 0; i <= 8; ++i)
        {
            Vec3 p = pose.centre;
            if (i < 8)
                for (int k = 0; k < 3; ++k)
                    p[k] += keep * (pose.corners[i][k] - pose.centre[k]);
            if (CM_PointContents(p, 0) & physlevel::kContentsSolid)
                return "point " + std::to_string(i) + " (" + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                       std::to_string(p.z) + ") inside a brush";
            if (p.x > kSlopeMin && p.x < kSlopeMax && p.y > kSlopeMin && p.y < kSlopeMax)
            {
                float ground = SlopeGround(p.x, p.y);
                if (p.z < ground - kMargin)
                    return "point " + std::to_string(i) + " at z " + std::to_string(p.z) + " under the slope at " +
                           std::to_string(ground);
            }
        }
        return std::string();
    }

    // The distance from the capsule's segment (vertical, through its
    // centre at) to a crate's box: the nearest of points along
    // the segment, each clamped into the box's frame.
    static float CapsuleDistance(const CratePose &pose, const Vec3 &at)
    {
        float nearest = 1e30f;
        for (int s = -2; s <= 2; ++s)
        {
            Vec3 p = {at.x, at.y, at.z + 0.5f * kCapsuleHalfLength * (float)s};
            float squared = 0.0f;
            for (int r = 0; r < 3; ++r)
            {
                // The box's axis r runs from corner 0 to corner 1 << r.
                Vec3 axis;
                for (int k = 0; k < 3; ++k)
                    axis[k] = (pose.corners[1 << r][k] - pose.corners[0][k]) / (2.0f * physlevel::kCrateHalf);
                float u = 0.0f;
                for (int k = 0; k < 3; ++k)
                    u += (p[k] - pose.centre[k]) * axis[k];
                float outside = fabsf(u) - physlevel::kCrateHalf;
                if (outside > 0.0f)
                    squared += outside * outside;
            }
            nearest = fminf(nearest, sqrtf(squared));
        }
        return nearest;
    }

    // Runs frames, checking every crate after each; false at the first
    // misplaced crate.
    bool RunChecked(int frames, const char *phase)
    {
        for (int f = 0; f < frames; ++f)
        {
            if (onFrame)
                onFrame(f);
            crates.Frame();
            for (size_t i = 0; i < crates.crates.size(); ++i)
            {
                std::string why = Misplaced(crates.crates[i]);
                if (!why.empty())
                {
                    ADD_FAILURE() << phase << ", frame " << f << ": crate " << i << ": " << why;
                    return false;
                }
            }
        }
        return true;
    }

    // 25 crates over the ramp (the middle nine land on it, the ring
    // around them on the floor beside it) and 25 over the terrain slope,
    // each slightly turned, at staggered heights.
    void DropCrates()
    {
        crates.ResetClock();
        for (int k = 0; k < 25; ++k)
        {
            float yaw = 0.1f * (float)((k * 7) % 5 - 2);
            float lift = 12.0f * (float)(k % 3);
            ASSERT_TRUE(
                crates.Add(Vec3{128.0f + 44.0f * (float)(k % 5 - 2), 44.0f * (float)(k / 5 - 2), 110.0f + lift}, yaw));
            ASSERT_TRUE(crates.Add(
                Vec3{-352.0f + 48.0f * (float)(k % 5 - 2), -352.0f + 48.0f * (float)(k / 5 - 2), 110.0f + lift}, yaw));
        }
    }

    CrateSet crates;
    std::function<void(int frame)> onFrame;
};

TEST_F(PhysLevelTest, CratesOnTheRampAndSlopeSettleAndAreSwept)
{
    DropCrates();
    ASSERT_EQ(crates.crates.size(), 50u);
    ASSERT_TRUE(RunChecked(12 * 60, "settling"));
    EXPECT_EQ(crates.AsleepCount(), 50);
    // Some rest on the ramp's slope, some on the terrain slope, none fell
    // far from where they were dropped.
    int onRamp = 0, onSlope = 0;
    for (const PhysObj *obj : crates.crates)
    {
        CratePose pose = CrateSet::Pose(obj);
        onRamp +=
            pose.centre.x > 70.0f && pose.centre.x < 186.0f && fabsf(pose.centre.y) < 58.0f && pose.lowest.z > 4.0f;
        onSlope += pose.centre.x < kSlopeMax && pose.centre.y < kSlopeMax && pose.lowest.z > 4.0f;
    }
    EXPECT_GE(onRamp, 4);
    EXPECT_GE(onSlope, 10);

    // The capsule sweeps along x beside the ramp, level with the crates
    // standing on the floor there, a little to the ramp's side of their
    // centres so that it pushes them away from it.
    std::vector<int> inPath;
    float pathY = 1e30f;
    for (size_t i = 0; i < crates.crates.size(); ++i)
    {
        CratePose pose = CrateSet::Pose(crates.crates[i]);
        if (pose.centre.y > 72.0f && pose.centre.y < 200.0f && pose.centre.x > -40.0f && pose.centre.x < 300.0f &&
            pose.centre.z < physlevel::kCrateHalf + 2.0f)
        {
            inPath.push_back((int)i);
            pathY = fminf(pathY, pose.centre.y - 14.0f);
        }
    }
    ASSERT_FALSE(inPath.empty()) << "no crate came to rest on the floor beside the ramp";
    std::vector<Vec3> before;
    for (int i : inPath)
        before.push_back(CrateSet::Pose(crates.crates[i]).centre);

    const float originZ = physlevel::kCrateHalf - kCapsuleCentre;
    const float startX = -120.0f, endX = 340.0f, speed = 120.0f;   // units a second
    PhysObj *capsule = Phys_ObjCreateKinematic(Vec3{startX, pathY, originZ}, -1);
    ASSERT_NE(capsule, nullptr);
    // Every frame of the sweep the capsule has made room: no crate reaches
    // into it deeper than a small tolerance.
    float deepest = 0.0f;
    int deepestCrate = -1;
    onFrame = [&](int f)
    {
        if (f > 0)
        {
            Axis3 unused;
            Vec3 at;
            Phys_ObjGetTransform(capsule, unused, at);
            at.z += kCapsuleCentre;   // the shape's centre in the object's frame
            for (size_t i = 0; i < crates.crates.size(); ++i)
            {
                float depth = kCapsuleRadius - CapsuleDistance(CrateSet::Pose(crates.crates[i]), at);
                if (depth > deepest)
                {
                    deepest = depth;
                    deepestCrate = (int)i;
                }
            }
        }
        Phys_ObjSetPosition(capsule, Vec3{startX + speed / 60.0f * (float)(f + 1), pathY, originZ});
    };
    const int sweepFrames = (int)((endX - startX) / (speed / 60.0f));
    bool placed = RunChecked(sweepFrames, "sweeping");
    onFrame = nullptr;
    bool settled = placed && RunChecked(4 * 60, "after the sweep");
    Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, capsule);
    ASSERT_TRUE(settled);
    EXPECT_LT(deepest, 4.0f) << "crate " << deepestCrate << " reached into the capsule";

    // Every crate that stood in the path was pushed aside: it moved, and
    // away from the path's line.
    for (size_t n = 0; n < inPath.size(); ++n)
    {
        Vec3 now = CrateSet::Pose(crates.crates[inPath[n]]).centre;
        float moved = hypotf(now.x - before[n].x, now.y - before[n].y);
        EXPECT_GT(moved, 8.0f) << "crate " << inPath[n] << " was not pushed";
        EXPECT_GT(fabsf(now.y - pathY), fabsf(before[n].y - pathY) + 5.0f)
            << "crate " << inPath[n] << " was not pushed aside: y " << before[n].y << " to " << now.y;
    }
}
}   // namespace
