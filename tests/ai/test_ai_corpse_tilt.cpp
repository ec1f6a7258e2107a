// The ground's tilt under a body on box worlds: flat ground, 45 degree
// slopes facing up and down them (pitch near 45, no roll), a gentler slope
// across the body (roll), a body above a drop (no offset), a corpse's pose
// and a dog easing toward the slope.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_local.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/actor_test_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

const int kMask = 0x820011;
const float kRampStart = 100.0f;

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

// A slope of the given degrees rising along +x from x = 100.
void AddRamp(mw::WorldLayout &layout, float degrees)
{
    mw::Brush ramp = Box(kRampStart, -600, -16, 1400, 600, 1400);
    const float rad = degrees * 0.017453292519943295f;
    const float n[3] = {-sinf(rad), 0, cosf(rad)};
    mw::AddSide(layout, ramp, n, -sinf(rad) * kRampStart, 0);
    layout.brushes.push_back(ramp);
}

float RampHeight(float degrees, float x)
{
    return (x - kRampStart) * tanf(degrees * 0.017453292519943295f);
}

class CorpseTiltTest : public cmtest::WorldTest
{
protected:
    enum
    {
        BODY = 10,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        gworldtest::InstallEntityPools();
        level.time = 1000;
        Actor_InitCorpses();
    }
    void TearDown() override
    {
        actortest::ClearActors();
        Actor_InitCorpses();
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    void LoadWorld(const std::function<void(mw::WorldLayout &)> &build)
    {
        mw::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        build(layout);
        Load(mw::BuildWorld(layout));
        CM_SetTraceThreadSlot(0);
    }
    GameEntity &Body(const Vec3 &at, float yaw)
    {
        GameEntity &ent = g_entities[BODY];
        ent.inUse = 1;
        ent.currentOrigin = at;
        ent.currentAngles = Vec3{0, yaw, 0};
        ent.clipmask = kMask;
        return ent;
    }
};

struct TiltCase
{
    const char *name;
    std::function<void(mw::WorldLayout &)> build;
    Vec3 origin;
    float yaw;
    float pitch, roll, offset;
    float tolerance;
    float offsetTolerance;
};

TEST_F(CorpseTiltTest, TheGroundUnderTheBodyGivesItsPitchRollAndHeight)
{
    const float up45 = RampHeight(45, 500);
    const float up20 = RampHeight(20, 500);
    const auto step = [](float height) {
        return [height](mw::WorldLayout &l) { l.brushes.push_back(Box(5, -1024, 0, 600, 1024, height)); };
    };
    const TiltCase cases[] = {
        {"flat ground", [](mw::WorldLayout &) {}, {0, 0, 0}, 30, 0, 0, 0, 0.01f, 0.2f},
        // Facing down the slope the body pitches forward, up it back; a slope
        // raises the body a little.
        {"45 degrees, facing down", [](mw::WorldLayout &l) { AddRamp(l, 45); }, {500, 0, up45}, 180, 45, 0, 1.5f, 0.3f,
         1.5f},
        {"45 degrees, facing up", [](mw::WorldLayout &l) { AddRamp(l, 45); }, {500, 0, up45}, 0, -45, 0, 1.5f, 0.3f,
         1.5f},
        {"20 degrees across", [](mw::WorldLayout &l) { AddRamp(l, 20); }, {500, 0, up20}, 90, 0, -20, 0.6f, 0.3f, 0.6f},
        // A step ahead: under 30 degrees the roll probes count in the height
        // (the mean of 4 and 0); from 30 on they do not.
        {"a step of 12 ahead", step(12), {0, 0, 0}, 0, -28.83f, 0, 2.0f, 0.3f, 0.2f},
        {"a step of 14 ahead", step(14), {0, 0, 0}, 0, -32.71f, 0, 4.67f, 0.3f, 0.2f},
        // Above a drop the ground is lower, but the body is not sunk; on a
        // ridge it rests on, it is.
        {"over a drop", [](mw::WorldLayout &) {}, {0, 0, 10}, 0, 0, 0, 0, 0.01f, 0.01f},
        {"on a ridge", [](mw::WorldLayout &l) { l.brushes.push_back(Box(-2, -1024, 0, 2, 1024, 10)); }, {0, 0, 10},
         0, 0, 0, -3.33f, 0.01f, 0.2f},
        // Inside a wall the probes start blocked: level.
        {"in a wall", [](mw::WorldLayout &l) { l.brushes.push_back(Box(-200, -200, 0, 200, 200, 200)); },
         {0, 0, 0}, 0, 0, 0, 0, 0.01f, 0.01f},
    };
    for (const TiltCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadWorld(c.build);
        Body(c.origin, c.yaw);
        float pitch = 99, roll = 99, offset = 99;
        Actor_GetGroundTilt(BODY, kMask, c.yaw, &pitch, &roll, &offset);
        EXPECT_NEAR(c.pitch, pitch, c.tolerance);
        EXPECT_NEAR(c.roll, roll, c.tolerance);
        EXPECT_NEAR(c.offset, offset, c.offsetTolerance);
        // Without the optional outputs the pitch is the same.
        float alone = 99;
        Actor_GetGroundTilt(BODY, kMask, c.yaw, &alone, nullptr, nullptr);
        EXPECT_EQ(pitch, alone);
    }
}

// A corpse lies as its slot's pose says; a pose without the tilt flag is left alone.
TEST_F(CorpseTiltTest, ACorpsesPoseFollowsTheGroundOnlyWithItsTiltFlag)
{
    LoadWorld([](mw::WorldLayout &l) { AddRamp(l, 45); });
    GameEntity &ent = Body({500, 0, RampHeight(45, 500)}, 180);
    ent.s.eType = ET_ACTOR_CORPSE;
    ent.s.lerp.u.actor.index.corpseNum = 3;
    ActorCorpseInfo *info = Actor_GetCorpseInfo(3);
    info->entnum = BODY;
    Actor_UpdateBodyTilt(&ent);
    EXPECT_EQ(0.0f, info->pose.groundPitch1);
    info->pose.corpseTilt = 1;
    Actor_UpdateBodyTilt(&ent);
    EXPECT_NEAR(45.0f, info->pose.groundPitch1, 0.3f);
    EXPECT_EQ(0.0f, info->pose.groundPitch2);
    EXPECT_GT(info->pose.heightOffset, 0.0f);
}

// A dog moves at most 6 degrees and 0.6 units an update toward the ground's tilt.
TEST_F(CorpseTiltTest, ADogEasesTowardTheSlope)
{
    LoadWorld([](mw::WorldLayout &l) { AddRamp(l, 45); });
    GameEntity &ent = Body({500, 0, RampHeight(45, 500)}, 180);
    Sentient sentient = {};
    Actor *dog = actortest::MakeActor(0, &ent, &sentient);
    dog->type = ACTOR_SPECIES_DOG;
    dog->prone.dogTilt = 1;
    Actor_SmoothBodyTilt(dog);
    EXPECT_NEAR(6.0f, dog->prone.groundPitch1, 1e-4f);
    EXPECT_NEAR(0.6f, dog->prone.heightOffset, 1e-4f);
    for (int i = 0; i < 10; ++i)
        Actor_SmoothBodyTilt(dog);
    EXPECT_NEAR(45.0f, dog->prone.groundPitch1, 0.3f);
    EXPECT_EQ(0.0f, dog->prone.groundPitch2) << "no roll";
    EXPECT_EQ(0.0f, ent.currentAngles.x) << "the entity's angles move only in zombie mode";
    dog->prone.dogTilt = 0;
    dog->prone.groundPitch1 = 1.0f;
    Actor_SmoothBodyTilt(dog);
    EXPECT_EQ(1.0f, dog->prone.groundPitch1);
}
}   // namespace
