// The turret methods and functions through level scripts: what each leaves in
// the turret record and the entity, and the errors of a non-turret.
#include <gtest/gtest.h>

#include <string>

#include "core/core.h"
#include "game/g_local.h"
#include "game/weapon/g_turret.h"
#include "tests/game/g_target_test_support.h"
#include "tests/support/test_console.h"

namespace
{
// Slots in g_entities. The script prefix in Turret() and the expected error texts spell these
// numbers out as 10 and 11, so changing one here means changing those strings too.
enum
{
    TURRET_NUM = 10,
    OTHER_NUM = 11,
};

// Hangs a turret record owned by the fixture on entity 10 and leaves entity 11 without one. The
// tests write the record directly, run a line of script, then compare both the script's output and
// the fields it left behind.
class TurretMethodsTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        TargetScriptTest::SetUp();
        EntHandle_Init();
        // The record has no initialiser, and several tests count on fields they never set, such as
        // flags and fireSoundTime, being zero.
        memset(&record, 0, sizeof(record));
        GameEntity &turretEnt = Ent(TURRET_NUM);
        turretEnt.s.number = TURRET_NUM;
        turretEnt.turret = &record;
        Ent(OTHER_NUM).s.number = OTHER_NUM;
        turret = &turretEnt;
        // Names live in the script instance that each run makes afresh.
        beforeRun = []
        {
            g_entities[TURRET_NUM].classname = Scr_InternString("misc_turret", SCRIPTINSTANCE_SERVER, 0);
            g_entities[OTHER_NUM].classname = Scr_InternString("script_model", SCRIPTINSTANCE_SERVER, 0);
        };
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // The handles are emptied while the record still exists, and the turret pointer is cleared
        // after them: g_entities outlives the fixture and would otherwise keep pointing into a
        // destroyed member.
        EntHandle_SetEnt(&turret->ownerNum, nullptr);
        EntHandle_SetEnt(&record.targetEnt, nullptr);
        EntHandle_SetEnt(&record.currentTarget, nullptr);
        turret->turret = nullptr;
        TargetScriptTest::TearDown();
    }

    // The body runs with t the turret and o an entity without a turret record.
    std::string Turret(const std::string &body) { return Script("t = getent(10); o = getent(11);" + body); }

    TurretInfo record;
    GameEntity *turret = nullptr;
};

TEST_F(TurretMethodsTest, FlagMethodsSetAndClearTheirBits)
{
    // Each row starts with unrelated bits set, to show that they survive. The mode is the low two
    // bits and is replaced whole: "manual" takes 0x1007 to 0x1004, keeping 0x1000 and 0x4, and
    // "auto_nonai" takes 0x41 to 0x42.
    struct Case
    {
        const char *call;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {"t startfiring();", 0x1, 0x5},
        {"t stopfiring();", 0x7, 0x3},
        {"t maketurretusable();", 0x2000, 0x3000},
        {"t maketurretunusable();", 0x1004, 0x4},
        {"t setturretignoregoals(1);", 0x1, 0x2001},
        {"t setturretignoregoals(0);", 0x3001, 0x1001},
        {"t setmode(\"manual\");", 0x1007, 0x1004},
        {"t setmode(\"manual_ai\");", 0x2, 0x1},
        {"t setmode(\"auto_nonai\");", 0x41, 0x42},
        {"t setmode(\"auto_ai\");", 0x0, 0x3},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // Flags are written afresh for each row, so no case depends on the one before it.
        record.flags = c.before;
        EXPECT_EQ("", Turret(c.call));
        EXPECT_EQ(c.after, record.flags);
    }
}

TEST_F(TurretMethodsTest, ModeNamesMustMatchTheirCaseAndTeamNamesNeedNot)
{
    // A nonzero mode to start from, so that a refused name falling back to mode 0 would show.
    record.flags = 0x1;
    EXPECT_EQ("ERR Error setting the mode of a turret.\n", Turret("t setmode(\"AUTO_AI\");"));
    EXPECT_EQ("ERR Error setting the mode of a turret.\n", Turret("t setmode(\"auto\");"));
    EXPECT_EQ(0x1u, record.flags);

    EXPECT_EQ("", Turret("t setturretteam(\"Allies\");"));
    EXPECT_EQ(2, record.team);
    EXPECT_EQ("", Turret("t setturretteam(\"AXIS\");"));
    EXPECT_EQ(1, record.team);
    // The team is still 1 from the call before, so the check after this one proves that a refused
    // name writes nothing.
    EXPECT_EQ("ERR unknown team 'neutral', should be 'axis' or 'allies'\n", Turret("t setturretteam(\"neutral\");"));
    EXPECT_EQ(1, record.team);
}

TEST_F(TurretMethodsTest, TimesAreWholeMillisecondsAndTheAxisDefaultsToYaw)
{
    // Index 0 is pitch and 1 is yaw. The odd 77 would reveal a write to the wrong axis.
    record.convergenceTime[0] = 77;
    EXPECT_EQ("", Turret("t setconvergencetime(1.5);"));
    EXPECT_EQ(1500, record.convergenceTime[1]);
    EXPECT_EQ(77, record.convergenceTime[0]) << "one argument leaves the pitch time";
    // Seconds are cut, not rounded: 0.0019 is 1.9 ms and is stored as 1, and 2.9999 is stored as
    // 2999 where rounding would give 3000.
    EXPECT_EQ("", Turret("t setconvergencetime(0.0019, \"pitch\"); t setsuppressiontime(2.9999);"));
    EXPECT_EQ(1, record.convergenceTime[0]);
    EXPECT_EQ(2999, record.suppressionTime);
    EXPECT_EQ(1500, record.convergenceTime[1]);
    EXPECT_EQ("ERR Convergence type should be either 'pitch' or 'yaw'\n", Turret("t setconvergencetime(3, \"Yaw\");"));
    EXPECT_EQ(1500, record.convergenceTime[1]);

    EXPECT_EQ("", Turret("t setaispread(2.5); t setplayerspread(4);"));
    EXPECT_EQ(2.5f, record.aiSpread);
    EXPECT_EQ(4.0f, record.playerSpread);
}

TEST_F(TurretMethodsTest, OwnerAndTargetsAreGivenOnlyWhileTheyCount)
{
    EntHandle_SetEnt(&turret->ownerNum, player);
    // The owner handle is already filled here, so the undefined answer comes from active being 0
    // and not from an empty handle.
    turret->active = 0;
    EXPECT_EQ("0\n", Turret("log(isdefined(t getturretowner()));")) << "an unused turret has no owner";
    turret->active = 1;
    EXPECT_EQ("1\n", Turret("log(t getturretowner() == p);"));

    EXPECT_EQ("", Turret("t settargetentity(o);"));
    EXPECT_EQ(OTHER_NUM, EntHandle_GetEnt(&record.targetEnt)->s.number);
    EXPECT_EQ("", Turret("t cleartargetentity();"));
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&record.targetEnt));

    EntHandle_SetEnt(&record.currentTarget, &g_entities[OTHER_NUM]);
    EXPECT_EQ("0\n", Turret("log(isdefined(t getturrettarget()));")) << "no target without flag 0x40";
    record.flags = TURRET_HAS_TARGET;
    EXPECT_EQ("1\n", Turret("log(t getturrettarget() == o);"));
    // The flag stays set while the handle is emptied, so a target needs both.
    EntHandle_SetEnt(&record.currentTarget, nullptr);
    EXPECT_EQ("0\n", Turret("log(isdefined(t getturrettarget()));"));
}

// A turret a script spawned without a model has neither the flash tag its
// shots leave from nor the tag a player on it sees from: shooting it and
// putting a player on it are the script's errors, and the script goes on.
TEST_F(TurretMethodsTest, ATurretWithoutItsTagsRefusesShotsAndPlayersWithScriptErrors)
{
    EXPECT_EQ("ERR Couldn't find tag_flash on turret (entity 10, classname 'misc_turret')\nafter\n",
              Turret("t shootturret(); log(\"after\");"));
    EXPECT_EQ("ERR Missing tag [tag_player] on turret (entity 10)\nafter\n",
              Turret("t useby(getent(0)); log(\"after\");"));
    EXPECT_FALSE(ps->eFlags & EF_TURRET_ACTIVE);
}

TEST_F(TurretMethodsTest, ShootingAndFiringState)
{
    // With its fire disabled the gun ignores the call (shots are tested with
    // the turret models).
    record.flags = TURRET_FIRING_DISABLED;
    // The turret has no tag_flash, which is an error when it may fire. The empty output therefore
    // shows that the disabled flag is tested before the tag is looked up, with or without an
    // owner.
    EXPECT_EQ("", Turret("t shootturret();"));
    EntHandle_SetEnt(&turret->ownerNum, player);
    EXPECT_EQ("", Turret("t shootturret();"));
    EXPECT_EQ(0, record.fireSoundTime);
    record.flags = 0;

    // The three sources of firing are tried one at a time. The entity's EF_FIRING and the script
    // flag count only for isturretfiring, while state 3 satisfies isfiringturret as well.
    turret->s.lerp.eFlags = EF_FIRING | EF_PRONE;
    EXPECT_EQ("1 0\n", Turret("log(isturretfiring(t), t isfiringturret());"));
    EXPECT_EQ("0\n", Turret("t stopshootturret(); log(isturretfiring(t));"));
    // Stopping removes EF_FIRING alone and leaves the other entity flags as they were.
    EXPECT_EQ(EF_PRONE, turret->s.lerp.eFlags);
    record.flags = TURRET_SCRIPT_FIRING;
    EXPECT_EQ("1 0\n", Turret("log(isturretfiring(t), t isfiringturret());"));
    record.flags = 0;
    record.state = 3;
    EXPECT_EQ("1 1\n", Turret("log(isturretfiring(t), t isfiringturret());"));

    // The value 7 comes back as stored, not reduced to 1. An entity without a turret answers 0
    // here, whereas isturretfiring raises an error for it.
    turret->active = 7;
    EXPECT_EQ("7 0\n", Turret("log(isturretactive(t), isturretactive(o));"));
    EXPECT_EQ("ERR illegal call to isturretactive()\n", Turret("isturretactive(t, o);"));
    EXPECT_EQ("ERR illegal call to isturretactive()\n", Turret("isturretactive();"));
}

TEST_F(TurretMethodsTest, EntitiesWithoutATurretAreRefused)
{
    const char *calls[] = {"o startfiring();",         "o setmode(\"manual\");",     "o getturretowner();",
                           "o setconvergencetime(1);", "o setturretteam(\"axis\");", "o shootturret();",
                           "o maketurretusable();",    "isturretfiring(o);"};
    for (const char *call : calls)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ("ERR entity type 'script_model' is not a turret\n", Turret(call));
    }
    // The refusal comes before any write, so even shootturret leaves the entity's flags untouched.
    EXPECT_EQ(0, g_entities[OTHER_NUM].s.lerp.eFlags);
}

TEST_F(TurretMethodsTest, AccuracyOnlyWarnsOnAnyEntity)
{
    record.flags = 0x3;
    EXPECT_EQ("", Turret("o setturretaccuracy(5); t setturretaccuracy(1);"));
    EXPECT_EQ(0x3u, record.flags);
    const std::string warning = "WARNING: Turret Accuracy no longer has any effect\n";
    // SetUp emptied the capture, so the exact match means one warning per call and nothing else
    // printed, for the entity without a record as well as for the turret.
    const std::string console = testconsole::g_console;
    EXPECT_EQ(warning + warning, console);
}
}   // namespace
