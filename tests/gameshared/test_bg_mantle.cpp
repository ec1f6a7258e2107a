// Mantling on box worlds: the surface and ledge checks with their debug
// lines, the climb along the mantle animations to its exact end, the
// animation root-motion check of the level start and the view yaw cap.
#include "tests/support/weapon_table.h"
#include "tests/gameshared/pm_test_world.h"

#include <math.h>

#include <functional>
#include <string>

#include "core/sys_console.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
namespace mw = pmtest::mw;
using pmtest::Box;
using pmtest::MAT_FLOOR;
using pmtest::MAT_MANTLE_ON;
using pmtest::MAT_MANTLE_OVER;

// Materials this file adds after the fixture's own.
enum
{
    MAT_MANTLE_PLAIN = 7,   // mantle contents without a mantle surface flag
    MAT_MOUNT = 8,          // a mount spot that can also be climbed onto
};

const int kUpMsec = 800;     // 24 frame intervals at 30 a second
const int kOverMsec = 500;   // 15

class MantleTest : public pmtest::PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        animmantle::ResetDescriptions();
        scrxanim::UseVoidOnly();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetBoolByName("mantle_debug", false);
        Dvar_SetBoolByName("mantle_enable", true);
        scrxanim::UseFileSystem();
        animmantle::ResetDescriptions();
        PmoveWorldTest::TearDown();
    }

    // The floor plus the test's brushes.
    // The planes are those the brushes' own sides name.
    void LoadWith(const std::vector<mw::Brush> &brushes, const std::vector<mw::PlaneRec> &planes = {})
    {
        mw::WorldLayout layout = pmtest::EmptyLayout();
        layout.planes = planes;
        layout.materials.push_back({"mantle_plain", 0, 0x1 | 0x1000000});
        layout.materials.push_back({"mount", 0x8000000 | 0x2000000, 0x1 | 0x1000000});
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        for (const mw::Brush &b : brushes)
            layout.brushes.push_back(b);
        LoadLayout(layout);
        testerrors::Raised raised = testerrors::RaiseOf([] { Mantle_CreateAnims(); });
        ASSERT_EQ(-1, raised.code) << raised.message;
    }

    // One mantle check of the player as the driver makes it, with the jump
    // button newly pressed unless told otherwise.
    void Check(bool jump = true, float yaw = 0.0f)
    {
        PmoveContext *c = Context();
        c->cmd.buttons = jump ? BUTTON_JUMP : 0;
        c->oldcmd.buttons = 0;
        ps.viewangles[1] = yaw;
        PmoveLocals pml = {};
        Mantle_Check(c, &pml);
    }

    // Mantle steps of msec until the mantle ends (at most limit steps).
    int RunMantle(int msec, int limit = 100)
    {
        int steps = 0;
        PmoveLocals pml = {};
        pml.msec = msec;
        while ((ps.pm_flags & PMF_MANTLE) && steps < limit)
        {
            Mantle_Move(pm.get(), &pml);
            ++steps;
        }
        return steps;
    }

    bool StandingBoxFree(const Vec3 &at)
    {
        TraceResult trace;
        pmtest::TestTrace(&trace, at, playerMins, playerStandMaxs, at, ENTITYNUM_NONE, 0x2810011, nullptr, 0);
        return !trace.startsolid && !trace.allsolid;
    }

    bool HasEvent(int event) const
    {
        for (int i = 0; i < PLAYER_STATE_EVENT_SLOTS; ++i)
        {
            if (ps.events[i] == event)
                return true;
        }
        return false;
    }
};

std::string StripMarker(const std::string &message)
{
    return !message.empty() && message[0] == ERR_LITERAL_MARKER[0] ? message.substr(1) : message;
}

// A block whose face is 16 units ahead of the player, its top at height.
mw::Brush Block(float height, int16_t material = MAT_MANTLE_ON)
{
    return Box(16, -64, 0, 80, 64, height, material);
}

TEST_F(MantleTest, LedgesAtEachHeightEndExactlyOnTheLedge)
{
    // Height, the transition whose height is nearest.
    struct Case
    {
        float height;
        int transIndex;
    } cases[] = {{60, 0}, {40, 3}, {20, 6}};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.height);
        LoadWith({Block(k.height)});
        // Standing where a trace down to the floor leaves the player, just
        // above it, so that a ledge at 60 lies just under the first check.
        PmVec(ps.origin) = Vec3{0.0f, 0.0f, 0.125f};
        ps.pm_flags = 0;
        ps.mantleState = MantleState{};
        Check();
        ASSERT_TRUE(ps.pm_flags & PMF_MANTLE);
        EXPECT_EQ(k.transIndex, ps.mantleState.transIndex);
        EXPECT_EQ(0.0f, ps.mantleState.yaw);
        EXPECT_EQ(0x2 | 0x10, ps.mantleState.flags);
        EXPECT_EQ(kUpMsec / 50, RunMantle(50));
        EXPECT_FALSE(ps.pm_flags & PMF_MANTLE);
        EXPECT_TRUE(ps.mantleState.flags & 0x80);
        EXPECT_EQ(kUpMsec, ps.mantleState.timer);
        // On the ledge: 16 on from the start, on top of the block and free.
        EXPECT_NEAR(16.0f, ps.origin[0], 0.01f);
        EXPECT_NEAR(0.0f, ps.origin[1], 0.01f);
        EXPECT_GE(ps.origin[2], k.height);
        EXPECT_LT(ps.origin[2], k.height + 0.25f);
        EXPECT_TRUE(StandingBoxFree(Origin()));
        EXPECT_EQ(kUpMsec / 50, animfixture::MoveTypePlays(ANIM_MT_MANTLE_ROOT + 1 + k.transIndex));
    }
}

TEST_F(MantleTest, ALowLedgeUnderAnOverhangNeedsTheTwentyUnitCheck)
{
    // The overhang stops the boxes of the 60 and 40 checks; the ledge lies
    // below 20 so that the crouched player still fits under it.
    LoadWith({Block(19), Box(16, -64, 69.5f, 80, 64, 200, MAT_FLOOR)});
    Dvar_SetBoolByName("mantle_debug", true);
    Check();
    const std::string &log = testconsole::g_console;
    const size_t at60 = log.find("Checking for ledge at 60.000000 units\n");
    const size_t at40 = log.find("Checking for ledge at 40.000000 units\n");
    const size_t at20 = log.find("Checking for ledge at 20.000000 units\n");
    ASSERT_NE(std::string::npos, at20) << log;
    EXPECT_LT(at60, at40);
    EXPECT_LT(at40, at20);
    EXPECT_NE(std::string::npos, log.find("Mantle Failed: Forward movement is blocked\n", at60));
    EXPECT_NE(std::string::npos, log.find("Mantle available!\n", at20));
    ASSERT_TRUE(ps.pm_flags & PMF_MANTLE);
    RunMantle(50);
    EXPECT_NEAR(16.0f, ps.origin[0], 0.01f);
    EXPECT_NEAR(19.0f, ps.origin[2], 0.25f);
}

TEST_F(MantleTest, OverAMantleOverWallEndsThirtyOneOnAndEighteenDown)
{
    LoadWith({Box(16, -64, 0, 28, 64, 40, MAT_MANTLE_OVER)});
    Check();
    ASSERT_TRUE(ps.pm_flags & PMF_MANTLE);
    EXPECT_EQ(0x1 | 0x8 | 0x10, ps.mantleState.flags);
    EXPECT_EQ(1, pm->mantleBlockerRequested);
    EXPECT_EQ(kUpMsec + kOverMsec, pm->mantleBlockerDuration);
    EXPECT_EQ((kUpMsec + kOverMsec) / 50, RunMantle(50));
    EXPECT_NEAR(47.0f, ps.origin[0], 0.01f);
    EXPECT_NEAR(40.0f - 18.0f, ps.origin[2], 0.25f);
    EXPECT_NEAR(pm->mantleBlockerPoint.x, ps.origin[0], 0.01f);
    EXPECT_NEAR(pm->mantleBlockerPoint.z, ps.origin[2], 0.01f);
    EXPECT_EQ(0, pm->mantleBlockerRequested);
    EXPECT_TRUE(HasEvent(EV_STANCE_FORCE_STAND));
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_JUMP));
    EXPECT_GT(animfixture::MoveTypePlays(ANIM_MT_MANTLE_OVER_MID), 0);
}

TEST_F(MantleTest, AnOverMantleWithNoRoomBeyondGoesUpOnly)
{
    // A wall stands on the far side of the top.
    LoadWith({Box(16, -64, 0, 28, 64, 40, MAT_MANTLE_OVER), Box(50, -64, 0, 60, 64, 200, MAT_FLOOR)});
    Check();
    ASSERT_TRUE(ps.pm_flags & PMF_MANTLE);
    EXPECT_FALSE(ps.mantleState.flags & 0x3);
    EXPECT_EQ(kUpMsec, pm->mantleBlockerDuration);
    RunMantle(50);
    EXPECT_NEAR(16.0f, ps.origin[0], 0.01f);
    EXPECT_NEAR(40.0f, ps.origin[2], 0.25f);
    EXPECT_EQ(0, animfixture::EventPlays(ANIM_ET_JUMP));
}

TEST_F(MantleTest, TheLastStepStopsAtTheAnimationsEnd)
{
    LoadWith({Block(40)});
    Check();
    ASSERT_TRUE(ps.pm_flags & PMF_MANTLE);
    const Vec3 start = Origin();
    const Vec3 end = Vec3Add(start, Mantle_GetAnimDelta(ps.mantleState, kUpMsec));
    EXPECT_EQ(1, pm->mantleBlockerRequested);
    EXPECT_NEAR(end.x, pm->mantleBlockerPoint.x, 0.001f);
    EXPECT_NEAR(end.z, pm->mantleBlockerPoint.z, 0.001f);
    EXPECT_EQ(kUpMsec, pm->mantleBlockerDuration);

    // 12 steps of 66 ms leave 8 ms; the thirteenth runs that and no more.
    EXPECT_EQ(13, RunMantle(66));
    EXPECT_EQ(kUpMsec, ps.mantleState.timer);
    EXPECT_NEAR(end.x, ps.origin[0], 0.01f);
    EXPECT_NEAR(end.z, ps.origin[2], 0.01f);
    // The velocity of the last step is its movement over its 8 ms.
    const Vec3 before = Vec3Add(start, Mantle_GetAnimDelta(ps.mantleState, 12 * 66));
    EXPECT_NEAR((end.z - before.z) / 0.008f, ps.velocity[2], 0.5f);
    EXPECT_EQ(0, pm->mantleBlockerRequested);
    EXPECT_TRUE(ps.mantleState.flags & 0x80);

    // A step after the end moves nothing.
    ps.pm_flags |= PMF_MANTLE;
    RunMantle(50, 1);
    EXPECT_NEAR(end.z, ps.origin[2], 0.01f);
    EXPECT_EQ(0.0f, ps.velocity[2]);
}

TEST_F(MantleTest, WithoutANewJumpPressTheMantleIsOnlyAvailable)
{
    LoadWith({Block(40)});
    Check(false);
    EXPECT_FALSE(ps.pm_flags & PMF_MANTLE);
    EXPECT_TRUE(ps.mantleState.flags & 0x10);
    EXPECT_EQ(0, pm->mantleBlockerRequested);
    EXPECT_EQ(0.0f, ps.origin[0]);
    // Jump held since the previous command.
    PmoveContext *c = Context();
    c->cmd.buttons = c->oldcmd.buttons = BUTTON_JUMP;
    PmoveLocals pml = {};
    Mantle_Check(c, &pml);
    EXPECT_FALSE(ps.pm_flags & PMF_MANTLE);
}

// One world and player per line the debug output must end with.
struct FailCase
{
    const char *line;
    std::vector<mw::Brush> brushes;
    std::function<void(PlayerState &)> setup;
    float yaw;
    std::vector<mw::PlaneRec> planes = {};
};

TEST_F(MantleTest, EveryRefusalIsPrintedUnderMantleDebug)
{
    // A block whose top slopes up away from the player too steeply to stand on.
    mw::WorldLayout slopeLayout;
    mw::Brush slope = Block(60);
    const float n[3] = {-0.8f, 0.0f, 0.6f};
    mw::AddSide(slopeLayout, slope, n, -0.8f * 16 + 0.6f * 30, MAT_MANTLE_ON);
    const auto none = [](PlayerState &) {};
    const FailCase cases[] = {
        {"Mantle Failed: Not enabled",
         {Block(40)},
         [](PlayerState &) { Dvar_SetBoolByName("mantle_enable", false); },
         0},
        {"Mantle Failed: Player is dead", {Block(40)}, [](PlayerState &p) { p.pm_type = PM_DEAD; }, 0},
        {"Mantle Failed: Player already mantling", {Block(40)}, [](PlayerState &p) { p.pm_flags = PMF_MANTLE; }, 0},
        {"Mantle Failed: Player not standing", {Block(40)}, [](PlayerState &p) { p.eFlags = 0x4; }, 0},
        {"Mantle Failed: Player not standing", {Block(40)}, [](PlayerState &p) { p.eFlags = 0x8; }, 0},
        {"Mantle Failed: Mantle brush is too thick", {Box(-20, -64, 0, -10, 64, 60, MAT_MANTLE_ON)}, none, 0},
        {"Mantle Failed: No mantle surface found", {}, none, 0},
        {"Mantle Failed: No mantle surface found", {Block(40, MAT_FLOOR)}, none, 0},
        {"Mantle Failed: No mantle surface found", {Box(40, -64, 0, 80, 64, 40, MAT_MANTLE_ON)}, none, 0},
        {"Mantle Failed: No mantle surface with MANTLE_ON, MANTLE_OVER or MOUNT found",
         {Block(40, MAT_MANTLE_PLAIN)},
         none,
         0},
        {"Mantle Failed: Player is not facing mantle surface", {Block(40)}, none, 62},
        {"Mantle Failed: Player is not facing mantle surface", {Block(40)}, none, -62},
        {"Mantle Failed: Forward movement is blocked", {Block(200)}, none, 0},
        {"Mantle Failed: Can't find ledge", {Box(16, -64, 0, 17, 64, 10, MAT_MANTLE_ON)}, none, 0},
        {"Mantle Failed: Ledge is too steep", {slope}, none, 0, slopeLayout.planes},
        {"Mantle Failed: Player can't fit crouched on ledge", {Block(45), Box(16, -64, 92, 80, 64, 200)}, none, 0},
    };
    for (const FailCase &k : cases)
    {
        SCOPED_TRACE(k.line);
        LoadWith(k.brushes, k.planes);
        memset(&ps.origin, 0, sizeof(ps.origin));
        ps.pm_type = PM_NORMAL;
        ps.pm_flags = 0;
        ps.eFlags = 0;
        ps.mantleState = MantleState{};
        Dvar_SetBoolByName("mantle_enable", true);
        Dvar_SetBoolByName("mantle_debug", true);
        k.setup(ps);
        const bool wasMantling = ps.pm_flags & PMF_MANTLE;
        testconsole::g_console.clear();
        Check(true, k.yaw);
        const std::string &log = testconsole::g_console;
        EXPECT_EQ(0u, log.find("====== Mantle Debug ======\n")) << log;
        EXPECT_NE(std::string::npos, log.find(std::string(k.line) + "\n")) << log;
        EXPECT_EQ(std::string::npos, log.find("Mantle available!")) << log;
        EXPECT_EQ(wasMantling, (ps.pm_flags & PMF_MANTLE) != 0);
        EXPECT_FALSE(ps.mantleState.flags & 0x10);

        // Without the dvar nothing is printed.
        Dvar_SetBoolByName("mantle_debug", false);
        testconsole::g_console.clear();
        Check(false, k.yaw);
        EXPECT_EQ(std::string::npos, testconsole::g_console.find("Mantle")) << testconsole::g_console;
    }

    // Within the angle the same wall is climbable.
    LoadWith({Block(40)});
    Dvar_SetBoolByName("mantle_debug", true);
    testconsole::g_console.clear();
    Check(false, 55);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Mantle available!\n")) << testconsole::g_console;
}

TEST_F(MantleTest, AnAnimationMoreThanAUnitOffStopsTheLevelStart)
{
    struct Case
    {
        const char *name;
        int frames;
        float x, y, z;
        const char *message;   // null: accepted
    } cases[] = {
        {"player_mantle_up_45", 25, 16, 0, 43.5f,
         "Mantle anim [player_mantle_up_45] has Z translation 43.500000, should be 45.000000\n"},
        {"player_mantle_up_45", 25, 16, 0, 45.9f, nullptr},
        {"player_mantle_up_21", 25, 14.5f, 0, 21,
         "Mantle anim [player_mantle_up_21] has X translation 14.500000, should be 16.000000\n"},
        {"player_mantle_over_mid", 16, 31, 1.5f, -18,
         "Mantle anim [player_mantle_over_mid] has Y translation 1.500000, should be 0.000000\n"},
        {"player_mantle_over_low", 16, 31, -0.9f, -17.1f, nullptr},
        {"player_mantle_over_high", 16, 31, 0, -16.5f,
         "Mantle anim [player_mantle_over_high] has Z translation -16.500000, should be -18.000000\n"},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.name);
        Com_InitHunkMemoryOfSize(32 << 20);   // the animations are read again
        animmantle::ResetDescriptions();
        animmantle::Descriptions()[k.name] = animmantle::Describe(k.frames, k.x, k.y, k.z);
        testerrors::Raised raised = testerrors::RaiseOf([] { Mantle_CreateAnims(); });
        if (!k.message)
        {
            EXPECT_EQ(-1, raised.code) << raised.message;
            continue;
        }
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(std::string(k.message), StripMarker(raised.message));
    }
}

TEST_F(MantleTest, TheViewYawStaysWithinTheCapOfTheMantleYaw)
{
    struct Case
    {
        float mantleYaw, view, expectedView, expectedDelta;
    } cases[] = {
        {0, 100, 60, -40}, {0, 270, 300, 30}, {0, 30, 30, 0}, {90, 160, 150, -10}, {350, 60, 50, -10},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.view);
        ps.mantleState.yaw = k.mantleYaw;
        ps.viewangles[1] = k.view;
        ps.delta_angles[1] = 0;
        Mantle_CapView(&ps);
        EXPECT_NEAR(0.0f, AngleDelta(ps.viewangles[1], k.expectedView), 0.001f);
        EXPECT_NEAR(k.expectedDelta, ps.delta_angles[1], 0.001f);
    }
}

TEST_F(MantleTest, AMountSpotOnALowLedgeIsOfferedToAMountableWeapon)
{
    LoadWith({Block(40, MAT_MOUNT)});
    weapontest::testWeaponDefs[3].mountableWeapon = true;
    weapontest::testWeaponDefs[3].clipIndex = 2;
    ps.weapon = 3;
    ps.ammoclip[2] = 10;
    Check(false);
    EXPECT_EQ(1, ps.mountAvailable);
    EXPECT_NEAR(16.0f, ps.mountPos[0], 0.01f);
    EXPECT_NEAR(40.0f, ps.mountPos[2], 0.25f);
    EXPECT_EQ(0.0f, ps.mountYaw);
    EXPECT_EQ(ENTITYNUM_NONE, ps.cursorHintEntIndex);
    EXPECT_TRUE(ps.mantleState.flags & 0x40);

    // No ammunition in the clip, a weapon being reloaded, or a high ledge.
    ps.ammoclip[2] = 0;
    Check(false);
    EXPECT_EQ(0, ps.mountAvailable);
    EXPECT_FALSE(ps.mantleState.flags & 0x40);
    ps.ammoclip[2] = 10;
    ps.weaponstate = 8;
    Check(false);
    EXPECT_EQ(0, ps.mountAvailable);
    ps.weaponstate = 0;
    LoadWith({Block(55, MAT_MOUNT)});
    Check(false);
    EXPECT_EQ(0, ps.mountAvailable);
}

TEST_F(MantleTest, TheWeaponIsPutAwayExceptOverTheLowestObstacles)
{
    ps.pm_flags = PMF_MANTLE;
    for (int trans = 0; trans < 7; ++trans)
    {
        ps.mantleState.transIndex = trans;
        EXPECT_EQ(trans < 5, Mantle_IsWeaponInactive(&ps)) << trans;
    }
    ps.mantleState.transIndex = 2;
    Dvar_SetBoolByName("mantle_enable", false);
    EXPECT_FALSE(Mantle_IsWeaponInactive(&ps));
    Dvar_SetBoolByName("mantle_enable", true);
    ps.pm_flags = 0;
    EXPECT_FALSE(Mantle_IsWeaponInactive(&ps));
}
} // namespace

namespace
{
TEST_F(MantleTest, PmoveClimbsOntoTheLedgeAndWalksOnFromIt)
{
    LoadWith({Box(16, -64, 0, 400, 64, 40, MAT_MANTLE_ON)});
    Run(50);   // settles on the floor
    ASSERT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    // Nothing happens until the jump button goes down.
    EXPECT_FALSE(ps.pm_flags & PMF_MANTLE);
    EXPECT_TRUE(ps.mantleState.flags & 0x10);

    PmoveContext *c = Run(50, BUTTON_JUMP);
    ASSERT_TRUE(ps.pm_flags & PMF_MANTLE);
    EXPECT_EQ(1, c->mantleBlockerRequested);
    EXPECT_EQ(kUpMsec, c->mantleBlockerDuration);
    const Vec3 end = c->mantleBlockerPoint;
    EXPECT_EQ(ENTITYNUM_NONE, ps.groundEntityNum);
    int commands = 1;
    while ((ps.pm_flags & PMF_MANTLE) && commands < 40)
    {
        c = Run(50, BUTTON_JUMP);
        ++commands;
    }
    EXPECT_EQ(kUpMsec / 50, commands);
    EXPECT_EQ(0, c->mantleBlockerRequested);
    EXPECT_NEAR(end.x, ps.origin[0], 0.01f);
    EXPECT_NEAR(end.z, ps.origin[2], 0.01f);
    EXPECT_TRUE(ps.mantleState.flags & 0x80);

    // The climb's last speed carries the player a unit or two on up (the
    // straight root motion of these animations ends at full speed); he comes
    // down on the ledge and walks on.
    for (int i = 0; i < 10 && ps.groundEntityNum != CM_ENTITYNUM_WORLD; ++i)
        Run(50);
    EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    EXPECT_NEAR(end.z, ps.origin[2], 0.25f);
    for (int i = 0; i < 10; ++i)
        Run(50, 0, 127);
    EXPECT_GT(ps.origin[0], end.x + 10);
    EXPECT_NEAR(end.z, ps.origin[2], 0.25f);
}
} // namespace
