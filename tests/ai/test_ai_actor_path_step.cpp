// The step probe on worlds from the map writer: ledges against the step
// heights 18 and 10, slopes either side of the 0.7 normal, walls, and
// sentients in the way.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

// The first corner must be the low one on each axis, since the two are handed on as mins and maxs
// without sorting.
mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

// A ramp rising along +x from x = 100 with the given normal z.
void AddRamp(mw::WorldLayout &layout, float normalZ)
{
    // The block spans x 100 to 1000 and is then cut by one sloped side, so what remains below that
    // plane is the ramp.
    mw::Brush ramp = Box(100, -300, -16, 1000, 300, 900);
    const float s = sqrtf(1.0f - normalZ * normalZ);
    const float n[3] = {-s, 0, normalZ};
    // The plane passes through x 100, z 0, where the dot product with the normal is -s * 100. For
    // a normal z of 0.8, s is 0.6 and the distance is -60, so the ramp meets the floor without a
    // lip.
    mw::AddSide(layout, ramp, n, -s * 100.0f, 0);
    layout.brushes.push_back(ramp);
}

float RampHeight(float normalZ, float x)
{
    const float s = sqrtf(1.0f - normalZ * normalZ);
    // The ramp's plane solved for z: with a normal z of 0.8, x 160 gives 60 * 0.6 / 0.8 = 45.
    return (x - 100.0f) * s / normalZ;
}

class PathStepTest : public cmtest::WorldTest
{
protected:
    // WALKER and OTHER must stay consecutive: Stand subtracts WALKER to index the two actors.
    enum
    {
        WALKER = 10,
        OTHER = 11,
        PLAYER = 0,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
    }
    void TearDown() override
    {
        for (Actor &a : actors)
            a = Actor{};
        // The entities point at this fixture's own actors, sentients and client, so they are
        // cleared before those go away.
        memset(g_entities, 0, sizeof(g_entities));
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    // Replaces the world with a floor whose top is at z 0 plus whatever the callback adds. A test
    // may call it once per case.
    void LoadWith(const std::function<void(mw::WorldLayout &)> &build)
    {
        mw::WorldLayout layout;
        layout.materials = {{"floor", 0, 0x1}};
        layout.brushes.push_back(Box(-2048, -2048, -16, 2048, 2048, 0));
        build(layout);
        Load(mw::BuildWorld(layout));
    }
    // An actor (or a player) standing at the point.
    GameEntity *Stand(int num, const Vec3 &at, bool player)
    {
        GameEntity *ent = &g_entities[num];
        ent->inUse = 1;
        ent->currentOrigin = at;
        // The origin is at the feet: the box is 30 wide and reaches 72 up.
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 72};
        ent->contents = player ? 0x2000000 : ACTOR_CONTENTS;
        // The player takes slot 0 and the actors follow: entity 10 gets slot 1, entity 11 slot 2.
        Sentient &s = sentients[num == PLAYER ? 0 : num - WALKER + 1];
        s = Sentient{};
        s.ent = ent;
        ent->sentient = &s;
        if (player)
            ent->client = &client;
        else
        {
            Actor &a = actors[num - WALKER];
            a = Actor{};
            a.ent = ent;
            a.sentient = &s;
            ent->actor = &a;
        }
        // Linked last, because linking places the entity by the origin and bounds set above.
        SV_LinkEntity(ent);
        return ent;
    }
    // By default the probe meets actors and ignores nobody; a test with a prober standing at the
    // start passes its number as ignore.
    bool Step(const Vec3 &from, const Vec3 &to, float stepHeight = PATH_STEP_HEIGHT, int ignore = ACTOR_NONE_ENTNUM,
              int mask = ACTOR_CLIP_MASK | ACTOR_CONTENTS, Vec3 *end = nullptr)
    {
        return Path_CanStepTo(from, to, end, ignore, mask, stepHeight, false);
    }
    Actor actors[2];
    Sentient sentients[3];
    GameClient client;
};

TEST_F(PathStepTest, LedgesAreClimbedUpToTheStepHeight)
{
    struct Case
    {
        const char *name;
        float ledge;   // height of a block from x = 100 on; 0 none
        float stepHeight;
        bool passes;
    };
    const Case cases[] = {
        {"flat", 0, 18, true},
        {"16 with 18", 16, 18, true},
        {"16 with the low stance's 10", 16, 10, false},
        {"8 with 10", 8, 10, true},
        {"30 with 18", 30, 18, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadWith([&](mw::WorldLayout &l) {
            // With a height of 0 the box would have no volume, so the flat case adds none.
            if (c.ledge > 0)
                l.brushes.push_back(Box(100, -300, 0, 600, 300, c.ledge));
        });
        Vec3 end = {};
        EXPECT_EQ(c.passes, Step(Vec3{0, 0, 1}, Vec3{200, 0, c.ledge}, c.stepHeight, ACTOR_NONE_ENTNUM,
                                 ACTOR_CLIP_MASK, &end));
        if (c.passes)
        {
            EXPECT_EQ(200.0f, end.x);
            // The end point stays raised by the step height: a ledge of 16 with a step of 18 ends
            // near z 34, not 16.
            EXPECT_NEAR(c.ledge + c.stepHeight, end.z, 0.2f) << "the ground plus the step height";
        }
    }
}

TEST_F(PathStepTest, SlopesAreWalkedAboveANormalOf07AndWallsStopTheProbe)
{
    struct Case
    {
        const char *name;
        float normalZ;
        bool passes;
    };
    const Case cases[] = {
        {"0.8", 0.8f, true},
        {"0.75", 0.75f, true},
        {"0.6", 0.6f, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadWith([&](mw::WorldLayout &l) { AddRamp(l, c.normalZ); });
        // The target lies on the ramp's surface, at about 45, 53 and 80 for the three normals.
        // Each rise exceeds a single step, so a pass means the slope itself was walked.
        EXPECT_EQ(c.passes, Step(Vec3{0, 0, 1}, Vec3{160, 0, RampHeight(c.normalZ, 160)}));
    }
    LoadWith([](mw::WorldLayout &l) { l.brushes.push_back(Box(100, -300, 0, 110, 300, 300)); });
    // The target is at floor level, so the wall is what stops this probe, not the height.
    EXPECT_FALSE(Step(Vec3{0, 0, 1}, Vec3{200, 0, 0}));
    EXPECT_FALSE(Step(Vec3{0, 0, 1}, Vec3{200, 0, 200})) << "a target far above fails the height test";
    LoadWith([](mw::WorldLayout &) {});
    EXPECT_FALSE(Step(Vec3{0, 0, 1}, Vec3{200, 0, 100})) << "more than 72 above the ground reached";
}

// An actor walking its path is passed; a standing one only when it queues
// behind the prober; a player never.
TEST_F(PathStepTest, SentientsInTheWayArePassedOnlyWhenTheyMakeWay)
{
    LoadWith([](mw::WorldLayout &) {});
    GameEntity *walker = Stand(WALKER, Vec3{0, 0, 0}, false);
    // Halfway along the probe's line, his box covers x 85 to 115, so a straight trace at
    // mid-height of the lane must meet him.
    GameEntity *other = Stand(OTHER, Vec3{100, 0, 0}, false);
    Actor *blocker = other->actor;
    const Vec3 from = {0, 0, 1}, to = {200, 0, 0};

    blocker->animMode = AI_ANIM_CODE;
    blocker->movemode = AI_MOVE_WALK;
    EXPECT_TRUE(Step(from, to, PATH_STEP_HEIGHT, WALKER)) << "walking its path";
    blocker->movemode = AI_MOVE_STOP;
    EXPECT_FALSE(Step(from, to, PATH_STEP_HEIGHT, WALKER)) << "standing";
    // This must name the same actor as the ignored entity, as the exception holds for the prober
    // only.
    blocker->blockedBy = walker->actor;
    EXPECT_TRUE(Step(from, to, PATH_STEP_HEIGHT, WALKER)) << "queued behind the prober";
    // Cleared so that he is again a standing blocker, and the mask alone explains the next pass.
    blocker->blockedBy = nullptr;
    EXPECT_TRUE(Step(from, to, PATH_STEP_HEIGHT, WALKER, ACTOR_CLIP_MASK)) << "a mask without actors";

    // The actor leaves the world before the player takes the same spot, so the last probe can be
    // stopped only by the player.
    SV_UnlinkEntity(other);
    other->inUse = 0;
    Stand(PLAYER, Vec3{100, 0, 0}, true);
    EXPECT_FALSE(Step(from, to, PATH_STEP_HEIGHT, WALKER)) << "a player";
}
} // namespace
