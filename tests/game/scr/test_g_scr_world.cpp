// Bad places and the world switches through level scripts: what reaches the
// AI, the dvars, config string 1414 and the snapshot marks.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "core/core.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_client_local.h"
#include "tests/game/g_target_test_support.h"

namespace
{
using gtargettest::Configstring;

// The mask holds one bit per team number: axis is bit 1, allies bit 2 and neutral bit 3, so all
// three give 2 + 4 + 8 = 14. Bit 0 stays clear.
const int kAllTeams = 14;

// Starts each test with no bad places, cleared client slots and the bad place switch on. Scripts
// are run through Run or Script, and the tests then read the slots, dvars and entities that the
// run left behind.
class WorldBuiltinsTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        TargetScriptTest::SetUp();
        Forget();
        SV_ClearClientSlots();
        // Sequences set by one test, such as 40 and 38 for slot 0, must not reach the next one.
        for (int i = 0; i < SV_MAX_CLIENTS; ++i)
            SV_SetClientSequences(i, 0, 0);
        const Dvar *enable = Dvar_FindVar("ai_enableBadPlaces");
        if (!enable)
            enable = Dvar_RegisterBool("ai_enableBadPlaces", true, 0, "test setting");
        // Set even when the dvar was found, because a test that stops halfway through its
        // switched-off part would leave it at 0 and later tests would then lay no shapes.
        Dvar_SetBool(enable, true);
    }
    void TearDown() override
    {
        // Takes the state down in the reverse order of SetUp, with the base fixture last.
        SV_ClearClientSlots();
        Forget();
        TargetScriptTest::TearDown();
    }

    // Every script run makes its string table afresh: the slots' names die
    // with the run that made them, so the slots are dropped, not released.
    static void Forget() { Badplace_Forget(); }
    // Script runs with the bad places of the last one dropped first.
    std::string Run(const std::string &body)
    {
        // Dropping happens before the run and not after it, so a test can still read the slots
        // once the script has ended. It also means that slot numbers start again at 0 and that a
        // live count speaks for the latest run only.
        Forget();
        return Script(body);
    }
    static const BadPlace &Slot(int i) { return *Badplace_Get(i); }
    // Milliseconds left at the current level time. It has no meaning for a place that lasts
    // forever, so such a place is checked by its endTime directly.
    static int DurationOf(int i) { return Slot(i).endTime - G_LevelTime(); }

    // The text of a bad place's name (in the run that made it).
    static std::string NameOf(uint16_t name) { return name ? Scr_StringFromId(name, SCRIPTINSTANCE_SERVER) : ""; }
};

TEST_F(WorldBuiltinsTest, CylinderIsAFullArcOfHalfTheHeightWithTheDurationRoundedUp)
{
    // The three durations cover the rounding: 1.0001 s is 1000.1 ms and becomes 1001, 2 s stays
    // 2000, and 0.0004 s is 0.4 ms and becomes 1 rather than 0. The places fill slots 0, 1 and 2
    // in the order of the calls.
    ASSERT_EQ("", Run("badplace_cylinder(\"c\", 1.0001, (1, 2, 3), 64, 100);"
                      "badplace_cylinder(\"\", 2, (0, 0, 0), 8, 10, \"axis\", \"neutral\");"
                      "badplace_cylinder(\"d\", 0.0004, (0, 0, 0), 8, 10, \"allies\");"));
    ASSERT_EQ(3, Badplace_LiveCount());
    const BadPlace &c = Slot(0);
    EXPECT_EQ(BADPLACE_CYLINDER, c.shape);
    EXPECT_EQ(1001, DurationOf(0)) << "seconds round up to whole milliseconds";
    EXPECT_EQ(1.0f, c.parms.arc.origin.x);
    EXPECT_EQ(3.0f, c.parms.arc.origin.z);
    EXPECT_EQ(64.0f, c.parms.arc.radius);
    // The script gives the whole height of 100, and the record keeps half of it.
    EXPECT_EQ(50.0f, c.parms.arc.halfHeight);
    EXPECT_EQ(0.0f, c.parms.arc.angle0);
    EXPECT_EQ(360.0f, c.parms.arc.angle1);
    EXPECT_EQ(kAllTeams, c.teamMask) << "no team named: every team";
    EXPECT_EQ("c", NameOf(c.name));
    EXPECT_EQ(0, Slot(1).name) << "an empty name makes an unnamed bad place";
    // Several team names are joined into one mask: axis gives 2 and neutral gives 8, so the result
    // is 10.
    EXPECT_EQ((1 << 1) | (1 << 3), Slot(1).teamMask);
    EXPECT_EQ(2000, DurationOf(1));
    EXPECT_EQ(1, DurationOf(2));
    EXPECT_EQ(1 << 2, Slot(2).teamMask);

    // The height is left out. The zero count that follows shows that the refused call laid
    // nothing, since Run had already dropped the three earlier places.
    EXPECT_EQ("ERR Incorrect badplace_cylinder() call.\n", Run("badplace_cylinder(\"c\", 1, (1, 2, 3), 64);"));
    EXPECT_EQ(0, Badplace_LiveCount());

    // Without a duration a named one lasts until deleted; an unnamed one is refused.
    ASSERT_EQ("", Run("badplace_cylinder(\"c\", 0, (1, 2, 3), 64, 100);"));
    EXPECT_EQ(BADPLACE_FOREVER, Slot(0).endTime);
    EXPECT_EQ("ERR anonymous bad places must have a duration\n",
              Run("badplace_cylinder(\"\", 0, (1, 2, 3), 64, 100);"));
    EXPECT_EQ(0, Badplace_LiveCount());
}

// The arc runs from the yaw of the direction minus the left angle to the yaw plus the right angle,
// each brought into the circle. For (0, 1, 0) the yaw is 90, so 30 and 30 give 60 to 120.
TEST_F(WorldBuiltinsTest, ArcAnglesTurnWithTheDirection)
{
    // The angles are text because they are pasted into the script. When left and right add up to
    // 360 or more, the result is 0 to 360. An arc across 0 has angle0 above angle1: yaw 0 with 30
    // and 10 gives 330 to 10, so a reader of the record can't rely on their order.
    struct Case
    {
        const char *direction;
        const char *left;
        const char *right;
        float angle0;
        float angle1;
    } cases[] = {
        {"(0, 1, 0)", "30", "30", 60.0f, 120.0f},
        {"(0, 1, 0)", "200", "200", 0.0f, 360.0f},   // 400 degrees: the full circle
        {"(1, 0, 0)", "180", "180", 0.0f, 360.0f},   // exactly 360
        {"(1, 0, 0)", "30", "10", 330.0f, 10.0f},    // across 0
        {"(0, 0, 5)", "10", "20", 350.0f, 20.0f},    // straight up: yaw 0
        {"(-1, -1, 0)", "0", "45", 225.0f, 270.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.direction) + " " + c.left + " " + c.right);
        ASSERT_EQ("", Run(std::string("badplace_arc(\"a\", 3, (0, 0, 0), 100, 40, ") + c.direction + ", " + c.left +
                          ", " + c.right + ", \"allies\");"));
        ASSERT_EQ(1, Badplace_LiveCount());
        // Compared with a tolerance, since the angles come out of float arithmetic on a direction
        // vector.
        EXPECT_NEAR(c.angle0, Slot(0).parms.arc.angle0, 1e-3f);
        EXPECT_NEAR(c.angle1, Slot(0).parms.arc.angle1, 1e-3f);
        EXPECT_EQ(20.0f, Slot(0).parms.arc.halfHeight);
        EXPECT_EQ(1 << 2, Slot(0).teamMask);
        EXPECT_EQ(3000, DurationOf(0));
    }
    // Zero is accepted on either side, as the last case above shows for the left; only a negative
    // angle raises the error, with its own text for each side.
    EXPECT_EQ("ERR left angle < 0 in badplace_arc\n",
              Run("badplace_arc(\"a\", 3, (0, 0, 0), 100, 40, (1, 0, 0), -1, 5);"));
    EXPECT_EQ("ERR right angle < 0 in badplace_arc\n",
              Run("badplace_arc(\"a\", 3, (0, 0, 0), 100, 40, (1, 0, 0), 1, -5);"));
    EXPECT_EQ("ERR Incorrect usage for badplace_arc()\n",
              Run("badplace_arc(\"a\", 3, (0, 0, 0), 100, 40, (1, 0, 0), 1);"));
    EXPECT_EQ("ERR unknown team 'foes' in badplace_arc (should be axis, allies, or neutral)\n",
              Run("badplace_arc(\"a\", 3, (0, 0, 0), 100, 40, (1, 0, 0), 1, 1, \"foes\");"));
    EXPECT_EQ(0, Badplace_LiveCount());
}

TEST_F(WorldBuiltinsTest, BrushDeleteAndTheSwitch)
{
    // The bounds reach 30 from the origin in x and 40 in y, each taken as the larger of the two
    // sides, so the horizontal radius is sqrt(900 + 1600) = 50. Counting the height of 50 as well
    // would give about 70.7.
    Ent(12).s.number = 12;
    Ent(12).mins = {-30, -40, 0};
    Ent(12).maxs = {10, 20, 50};
    ASSERT_EQ("", Run("badplace_brush(\"b\", 0.5, getent(12), \"axis\"); badplace_brush(\"b2\", 1, getent(12));"
                      "badplace_delete(\"b\");"));
    // The deleted place still counts here: badplace_delete only marks its slot, and
    // Badplace_Update does the removal.
    ASSERT_EQ(2, Badplace_LiveCount());
    EXPECT_EQ(BADPLACE_BRUSH, Slot(0).shape);
    EXPECT_EQ(&Ent(12), Slot(0).parms.brush.volume);
    EXPECT_EQ(50.0f, Slot(0).parms.brush.radius) << "the horizontal radius of its bounds";
    EXPECT_EQ(500, DurationOf(0));
    EXPECT_EQ(1 << 1, Slot(0).teamMask);
    EXPECT_EQ(kAllTeams, Slot(1).teamMask);
    EXPECT_TRUE(g_badPlaces.pendingRemoval[0]) << "deleted by the name it was made with";
    EXPECT_FALSE(g_badPlaces.pendingRemoval[1]);
    Badplace_Update();
    EXPECT_EQ(1, Badplace_LiveCount());
    // The survivor keeps slot 1 after slot 0 is emptied, so an index stays good across the update.
    EXPECT_EQ("b2", NameOf(Slot(1).name));

    EXPECT_EQ("ERR Incorrect badplace_cylinder() call.\n", Run("badplace_brush(\"b\", 0.5);"));
    EXPECT_EQ("ERR badplace_delete called with name \"\"\n", Run("badplace_delete(\"\");"));
    EXPECT_EQ("ERR Incorrect number of parameters\n", Run("badplace_delete(\"a\", \"b\");"));
    EXPECT_EQ("ERR Incorrect number of parameters\n", Run("badplace_delete();"));
    EXPECT_EQ(0, Badplace_LiveCount());

    // Switched off, no shape is laid.
    EXPECT_EQ("0\n", Run("badplacesenable(0); log(getdvarint(\"ai_enableBadPlaces\"));"
                         "badplace_cylinder(\"c\", 1, (1, 2, 3), 64, 100);"
                         "badplace_arc(\"a\", 3, (0, 0, 0), 100, 40, (1, 0, 0), 1, 1);"
                         "badplace_brush(\"b\", 0.5, getent(12));"));
    // The only output was the logged 0, so the three calls ended quietly without a script error.
    EXPECT_EQ(0, Badplace_LiveCount());
    // Besides testing the way back, this leaves the dvar on again at the end of the test.
    EXPECT_EQ("1\n", Run("badplacesenable(1); log(getdvarint(\"ai_enableBadPlaces\"));"
                         "badplace_cylinder(\"c\", 1, (1, 2, 3), 64, 100);"));
    EXPECT_EQ(1, Badplace_LiveCount());
    EXPECT_EQ("ERR BadPlacesEnable() called with wrong params.\n", Script("badplacesenable(1, 2);"));
}

TEST_F(WorldBuiltinsTest, WaterSimSwitchIsMadeExternalWhenMissing)
{
    // Holds only while nothing else in the process has registered the dvar, as the test is about
    // the call that creates it.
    ASSERT_EQ(nullptr, Dvar_FindVar("r_watersim_enabled"));
    EXPECT_EQ("", Script("watersimenable(0);"));
    const Dvar *dvar = Dvar_FindVar("r_watersim_enabled");
    ASSERT_NE(nullptr, dvar);
    EXPECT_STREQ("0", Dvar_GetString("r_watersim_enabled"));
    EXPECT_EQ(0x4000, dvar->flags & 0x4000);
    EXPECT_STREQ("External Dvar", dvar->description);
    // The argument is taken as a truth value: 5 is stored as 1.
    EXPECT_EQ("1\n", Script("watersimenable(5); log(getdvar(\"r_watersim_enabled\"));"));
    EXPECT_EQ("ERR watersimenable() called with wrong params.\n", Script("watersimenable();"));
}

TEST_F(WorldBuiltinsTest, TimeScaleStaysWhileTwoClientsAreConnected)
{
    const Dvar *timescale = Dvar_FindVar("com_timescale");
    if (!timescale)
        timescale = Dvar_RegisterFloat("com_timescale", 1.0f, 0.001f, 1000.0f, 0, "test setting");
    Dvar_SetFloat(timescale, 1.0f, DVAR_SOURCE_INTERNAL);
    // One client in the game doesn't block the change.
    SV_ClientSlot(0)->state = SV_CS_ACTIVE;
    EXPECT_EQ("0.5\n", Script("settimescale(0.5); log(gettimescale());"));
    // A second client that is connected, though not yet active, is enough. The call to set 2 then
    // does nothing and raises no error, so the value stays at 0.5.
    SV_ClientSlot(1)->state = SV_CS_CONNECTED;
    EXPECT_EQ("0.5\n", Script("settimescale(2); log(gettimescale());"));
    // A client that is still connecting isn't counted, so the same call now goes through.
    SV_ClientSlot(1)->state = SV_CS_CONNECTING;
    EXPECT_EQ("2\n", Script("settimescale(2); log(gettimescale());"));
    // The dvar outlives the test, so the normal speed is put back for those that follow.
    Dvar_SetFloat(timescale, 1.0f, DVAR_SOURCE_INTERNAL);
}

TEST_F(WorldBuiltinsTest, NorthYawCorpsesAndCompass)
{
    EXPECT_EQ("90\n", Script("setnorthyaw(\"90\"); log(getnorthyaw());"));
    // The north vector is the cosine and sine of the yaw: 90 degrees gives (0, 1), and 180 degrees
    // further down gives -1 for the first part.
    EXPECT_NEAR(0.0f, level.compassNorth[0], 1e-6f);
    EXPECT_NEAR(1.0f, level.compassNorth[1], 1e-6f);
    // getnorthyaw reads the number at the front of the config string and ignores the text after
    // it.
    beforeRun = [] { SV_SetConfigstring(1414, "45.5 and the rest"); };
    EXPECT_EQ("45.5\n", Script("log(getnorthyaw());"));
    // Cleared so that the hook doesn't write the old string again before the next script.
    beforeRun = nullptr;
    EXPECT_EQ("", Script("setnorthyaw(\"180\");"));
    EXPECT_EQ("180", Configstring(1414));
    EXPECT_NEAR(-1.0f, level.compassNorth[0], 1e-6f);

    // Every body in the list goes, and a second call finds none.
    Actor_InitCorpses();
    Actor_SetCorpseLimit(3);
    // Each body and its corpse record must point at each other: the entity holds the slot number,
    // and the record holds the entity number. Two bodies stay under the limit of 3.
    for (int slot = 0; slot < 2; ++slot)
    {
        GameEntity &body = Ent(40 + slot);
        body.s.eType = ET_ACTOR_CORPSE;
        body.s.lerp.u.actor.index.corpseNum = slot;
        Actor_GetCorpseInfo(slot)->entnum = body.s.number;
    }
    ASSERT_EQ(2, Actor_GetCorpseCount());
    EXPECT_EQ("", Script("clearallcorpses(); clearallcorpses(); drawcompassfriendlies(3);"));
    EXPECT_EQ(0, Actor_GetCorpseCount());
    EXPECT_FALSE(g_entities[40].inUse);
    EXPECT_FALSE(g_entities[41].inUse);
    EXPECT_EQ(3, Actor_GetDrawCompassFriendlies());
    Actor_SetCorpseLimit(0);
}

TEST_F(WorldBuiltinsTest, SnapshotMarksWaitForActiveClientsOrASecond)
{
    SV_ClientSlot(0)->state = SV_CS_ACTIVE;
    SV_ClientSlot(2)->state = SV_CS_ACTIVE;
    SV_ClientSlot(1)->state = SV_CS_CONNECTED;
    // Client 0 gets a mark of 41 from its sequence 40, and client 2 gets 8 from 7: the mark is the
    // next snapshot. Client 1 is only connected and gets none. The last element is the deadline,
    // 5000 + 1000 = 6000 ms.
    SV_SetClientSequences(0, 40, 38);
    SV_SetClientSequences(2, 7, 5);
    level.time = 5000;
    const std::string marks = "m = getsnapshotindexarray();";
    EXPECT_EQ("41 undefined 8 undefined 6000\n", Script(marks + "log(m[0], m[1], m[2], m[3], m[4]);"));

    // The answer is 1 when both clients have acknowledged their mark or a later one, or when the
    // deadline is reached. At 5999 ms the acknowledgements 50 and 9 still decide; at 6000 ms even
    // 0 and 0 pass. Until then the script gets undefined and not 0.
    struct Case
    {
        int ack0, ack2, time;
        const char *result;
    } cases[] = {
        {40, 8, 5000, "undefined"},                                          // client 0 is behind
        {41, 7, 5000, "undefined"},                                          // client 2 is behind
        {41, 8, 5000, "1"},         {50, 9, 5999, "1"}, {0, 0, 6000, "1"},   // a second has passed
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.time);
        const int ack0 = c.ack0, ack2 = c.ack2, time = c.time;
        beforeRun = [ack0, ack2, time]
        {
            // The first sequence is 60 in every case, so only the acknowledged number and the time
            // tell the cases apart.
            SV_SetClientSequences(0, 60, ack0);
            SV_SetClientSequences(2, 60, ack2);
            level.time = time;
        };
        // The marks are taken at 5000 ms with the sequences above.
        EXPECT_EQ(std::string(c.result) + "\n",
                  Script("m = []; m[0] = 41; m[2] = 8; m[4] = 6000; log(snapshotacknowledged(m));"));
    }
    beforeRun = nullptr;
    // With no marks there is nothing to wait for, so the answer is 1 at once.
    EXPECT_EQ("1\n", Script("log(snapshotacknowledged([]));"));
    EXPECT_EQ("ERR Parameter (int) must be an array\n", Script("snapshotacknowledged(4);"));
}
}   // namespace
