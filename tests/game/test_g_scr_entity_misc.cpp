// The miscellaneous entity methods through level scripts: a player's view
// effects, the small entity switches, launching and ragdolls.
#include "tests/game/g_scr_sound_fx_test_support.h"

#include <math.h>

#include <string>

#include "game/g_combat.h"
#include "game/g_configstrings.h"
#include "gameshared/bg_pmove.h"

namespace
{
// Each test runs a short script through Script and compares the text it logged, then reads what
// the script changed in the global client and entity arrays. An empty log means that the call
// raised no error; a refused call logs a line starting with "ERR". OnPlayer adds a ready player
// for the methods that need one. Tests on other entities use Thing(7), whose callback sets the
// starting fields.
class EntityMiscTest : public gsoundfxtest::SoundFxScriptTest
{
protected:
    // The body with p the player in slot 0, who has shell shock "Blast" in
    // slot 3 precached.
    std::string OnPlayer(const std::string &body, const std::function<void()> &build = [] {})
    {
        // The getent line goes before the body, so test scripts can use p without declaring it.
        return Script("p = getent(0);\n" + body,
                      [&]
                      {
                          Player(0, "P");
                          // The two filler names put "Blast" at offset 3, so an index of 3 proves
                          // that the lookup searched by name and did not take the first slot.
                          SV_SetConfigstring(CS_SHELLSHOCKS + 1, "a");
                          SV_SetConfigstring(CS_SHELLSHOCKS + 2, "b");
                          SV_SetConfigstring(CS_SHELLSHOCKS + 3, "Blast");
                          // build runs last, so a test can overwrite what the player setup stored,
                          // such as a shock that is already running.
                          build();
                      });
    }
    // This refers to live global state, so it has to be read after the script has run and shows
    // only the latest run.
    static PlayerState &Ps() { return g_clients[0].ps; }
};

TEST_F(EntityMiscTest, ShellShockKeepsTheLongerShockAndRefusesBadInput)
{
    levelTime = 700;
    // Scripts give the duration in seconds and the player state holds milliseconds: 5 becomes
    // 5000. The start time is the level time, 700.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 5);"));
    EXPECT_EQ(3, Ps().shellshockIndex) << "names compare without case";
    EXPECT_EQ(700, Ps().shellshockTime);
    EXPECT_EQ(5000, Ps().shellshockDuration);
    EXPECT_TRUE(Ps().pm_flags & PMF_SHELLSHOCKED);

    // The running shock started at 100 and lasts 5000, so it ends at 5100. The new one would end
    // at 700 + 2000 = 2700. Both fields must stay as they were, because a new start time alone
    // would stretch the old shock.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 2);",
                           []
                           {
                               g_clients[0].ps.shellshockDuration = 5000;
                               g_clients[0].ps.shellshockTime = 100;
                           }));
    EXPECT_EQ(5000, Ps().shellshockDuration) << "a shorter shock leaves the running one";
    EXPECT_EQ(100, Ps().shellshockTime);

    // 60 seconds is the longest duration accepted; the table below shows 60.001 being refused.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 60);"));
    EXPECT_EQ(60000, Ps().shellshockDuration);

    // The limits belong to the value in seconds. The 1e+11 row would be 1e14 milliseconds, far
    // more than a 32-bit int holds, so the range has to be checked before any conversion to int.
    struct Case
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"p shellshock(\"blast\");", "ERR USAGE: <player> shellshock(<shellshockname>, <duration>)"},
        {"p shellshock(\"blast\", 60.001);", "ERR duration 60.001 should be >= 0 and <= 60"},
        {"p shellshock(\"blast\", -1);", "ERR duration -1 should be >= 0 and <= 60"},
        {"p shellshock(\"blast\", 100000000000.0);", "ERR duration 1e+11 should be >= 0 and <= 60"},
        {"p shellshock(\"gas\", 1);", "ERR shellshock 'gas' was not precached"},
        {"p stopshellshock(1);", "ERR USAGE: <player> stopshellshock()"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string log = OnPlayer(c.call);
        // A find result of 0 means that the log begins with the expected error; whatever follows
        // it is not compared.
        EXPECT_EQ(0u, log.find(c.error)) << log;
        // The 60 second run above left 60000 here, so a 0 also shows that the player state starts
        // afresh for each script.
        EXPECT_EQ(0, Ps().shellshockDuration);
    }

    // Start and stop share one script, so there is a shock to stop. Index, duration and the
    // movement flag must all be cleared together.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 4); p stopshellshock();"));
    EXPECT_EQ(0, Ps().shellshockIndex);
    EXPECT_EQ(0, Ps().shellshockDuration);
    EXPECT_FALSE(Ps().pm_flags & PMF_SHELLSHOCKED);
}

TEST_F(EntityMiscTest, ShellShockUnderTheCheatNeedsTheForceParameter)
{
    // With this dvar on, a call without the third parameter is dropped silently: no error is
    // logged and no duration is stored. Passing 0 acts like leaving it out, and 1 applies the
    // shock, 3 seconds as 3000.
    gsoundfxtest::SetBoolDvar("quilletCheat", true);
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 3);"));
    EXPECT_EQ(0, Ps().shellshockDuration);
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 3, 0);"));
    EXPECT_EQ(0, Ps().shellshockDuration);
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 3, 1);"));
    EXPECT_EQ(3000, Ps().shellshockDuration);
}

TEST_F(EntityMiscTest, DepthOfFieldRangesAndErrors)
{
    // The arguments are near start, near end, far start, far end, near blur and far blur. A range
    // whose start is not below its end is stored as 0, 0. That happens before the far start is
    // compared with the near end: "10, 5, 2, 400" passes because the near end has become 0, while
    // 2 against the given 5 would fail. A far range that is switched off skips that comparison
    // too, so far start 10 below near end 20 is an error only while the far blur is not 0.
    struct Case
    {
        const char *args;
        const char *error;   // null: stored as expected
        // Same order as the script arguments; rows that expect an error leave it zeroed and it is
        // not read.
        float expected[6];
    } cases[] = {
        {"1, 20, 100, 400, 5, 2", nullptr, {1, 20, 100, 400, 5, 2}},
        {"10, 5, 100, 400, 5, 2", nullptr, {0, 0, 100, 400, 5, 2}},   // near range off, no error
        {"1, 20, 400, 100, 5, 2", nullptr, {1, 20, 0, 0, 5, 2}},
        {"1, 20, 10, 400, 5, 0", nullptr, {1, 20, 0, 0, 5, 0}},   // far blur 0 turns the far range off
        {"10, 5, 2, 400, 5, 2", nullptr, {0, 0, 2, 400, 5, 2}},   // against the adjusted near end
        {"1, 20, 10, 400, 5, 2", "ERR far start must be >= near end, or far depth of field should be disabled", {}},
        {"-1, 20, 100, 400, 5, 2", "ERR near start must be >= 0", {}},
        {"1, -20, 100, 400, 5, 2", "ERR near end must be >= 0", {}},
        {"1, 20, -1, 400, 5, 2", "ERR far start must be >= 0", {}},
        {"1, 20, 100, -4, 5, 2", "ERR far end must be >= 0", {}},
        {"1, 20, 100, 400, 3.9, 2", "ERR near blur should be between 4 and 10", {}},
        {"1, 20, 100, 400, 10.5, 2", "ERR near blur should be between 4 and 10", {}},
        {"1, 20, 100, 400, 5, 6", "ERR far blur should be >= 0 and <= near blur", {}},
        {"1, 20, 100, 400, 5, -1", "ERR far blur should be >= 0 and <= near blur", {}},
        {"1, 20, 100, 400, 5", "ERR Incorrect number of parameters", {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.args);
        // The callback plants -7 as the near start. A successful call cannot leave a negative
        // value there, so finding -7 afterwards proves that the refused call stopped before
        // storing.
        const std::string log = OnPlayer(std::string("p setdepthoffield(") + c.args + ");",
                                         [] { g_clients[0].ps.dofNearStart = -7; });
        const PlayerState &ps = Ps();
        if (c.error)
        {
            EXPECT_EQ(0u, log.find(c.error)) << log;
            EXPECT_EQ(-7, ps.dofNearStart) << "nothing stored";
            continue;
        }
        EXPECT_EQ("", log);
        // Listed in argument order, so the index printed on a failure tells which argument was
        // stored wrongly. The exact float comparison works because the expected values are small
        // whole numbers.
        const float got[6] = {ps.dofNearStart, ps.dofNearEnd, ps.dofFarStart,
                              ps.dofFarEnd,    ps.dofNearBlur, ps.dofFarBlur};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c.expected[i], got[i]) << i;
    }

    EXPECT_EQ("", OnPlayer("p setviewmodeldepthoffield(2, 8);"));
    EXPECT_EQ(2, Ps().dofViewmodelStart);
    EXPECT_EQ(8, Ps().dofViewmodelEnd);
    // An equal start and end count as an empty range, which is stored as 0, 0 without an error.
    // The planted 3 shows that the end is really written and not just left at zero.
    EXPECT_EQ("", OnPlayer("p setviewmodeldepthoffield(8, 8);",
                           [] { g_clients[0].ps.dofViewmodelEnd = 3; }));
    EXPECT_EQ(0, Ps().dofViewmodelStart);
    EXPECT_EQ(0, Ps().dofViewmodelEnd);
    EXPECT_EQ(0u, OnPlayer("p setviewmodeldepthoffield(-1, 8);").find("ERR start must be >= 0"));
    EXPECT_EQ(0u, OnPlayer("p setviewmodeldepthoffield(1, -8);").find("ERR end must be >= 0"));
}

TEST_F(EntityMiscTest, ViewKickScalesByMaximumHealth)
{
    // The damage is scaled with rounding: (30 * 100 + 50) / 100 is 30 in whole numbers. The
    // direction is the player's origin minus the source position, so x is 50 - 10 = 40 and z is 5
    // - 5 = 0.
    EXPECT_EQ("", OnPlayer("p viewkick(30, (10, 0, 5));",
                           []
                           {
                               g_entities[0].maxhealth = 100;
                               g_clients[0].ps.origin[0] = 50;
                               g_clients[0].ps.origin[2] = 5;
                           }));
    EXPECT_EQ(30, g_clients[0].damageBlood);
    EXPECT_EQ(40, g_clients[0].damageFrom.x);
    EXPECT_EQ(0, g_clients[0].damageFrom.z);
    // A maximum health of 49 is the largest that loses a kick of 1: 99 / 100 gives 0, where 50
    // would give 100 / 100 = 1.
    EXPECT_EQ("", OnPlayer("p viewkick(1, (0, 0, 0));", [] { g_entities[0].maxhealth = 49; }));
    EXPECT_EQ(0, g_clients[0].damageBlood) << "(1 * 49 + 50) / 100 rounds down";
    // The message shows the damage as the script passed it; the scaled value would be (-9000 + 50)
    // / 100 = -89.
    EXPECT_EQ(0u, OnPlayer("p viewkick(-90, (0, 0, 0));", [] { g_entities[0].maxhealth = 100; })
                      .find("ERR viewkick: damage -90 < 0"));
    EXPECT_EQ(0u, OnPlayer("p viewkick(3);").find("ERR USAGE: <player> viewkick <force 0-127> <source position>"));
}

TEST_F(EntityMiscTest, FlagSwitchesSetAndClearTheirOwnBit)
{
    // "on" is the call that sets the bit, whatever its argument looks like: toggleik(0) sets its
    // bit and toggleik(1) clears it. A null field means that the bit lives in s.lerp.eFlags;
    // otherwise field names the GameEntity member that holds it.
    struct Case
    {
        const char *on;
        const char *off;
        int bit;
        int GameEntity::*field;
    } cases[] = {
        {"locklightvis()", "unlocklightvis()", 0x400, nullptr},
        {"enableaimassist()", "disableaimassist()", 0x800, nullptr},
        {"haseyes(1)", "haseyes(0)", 0x20000, nullptr},
        {"toggleik(0)", "toggleik(1)", 0x10000000, &GameEntity::flags},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.on);
        // This reads the entity anew at each use, so one lambda serves the checks after both
        // scripts.
        auto bits = [&]() -> int { return c.field ? g_entities[7].*c.field : g_entities[7].s.lerp.eFlags; };
        // Bit 0x1 stands for some other flag that is already set. The eFlags rows must keep it:
        // locklightvis has to give 0x401, not 0x400.
        EXPECT_EQ("", Script(std::string("e = getent(7); e ") + c.on + ";", [] { Thing(7).s.lerp.eFlags = 0x1; }));
        EXPECT_EQ(c.bit | (c.field ? 0 : 0x1), bits());
        // The bit is planted in both eFlags and flags, so whichever of them the row uses starts
        // out set and the off call has something to clear.
        EXPECT_EQ("", Script(std::string("e = getent(7); e ") + c.off + ";",
                             [&]
                             {
                                 Thing(7).s.lerp.eFlags = 0x1 | c.bit;
                                 g_entities[7].flags = c.bit;
                             }));
        EXPECT_EQ(c.field ? 0 : 0x1, bits());
    }
    // toggleik also returns a value to the script, unlike the uses above, which ignore it.
    EXPECT_EQ("1", Script("log(getent(7) toggleik(1));", [] { Thing(7); }));
    EXPECT_EQ(0u, Script("getent(7) haseyes();", [] { Thing(7); }).find("ERR HasEyes() called with wrong params."));
    EXPECT_EQ("", Script("getent(7) transmittargetname();", [] { Thing(7); }));
    EXPECT_TRUE(g_entities[7].svFlags & 0x100);
    EXPECT_EQ("7", Script("log(getent(7) getentitynumber());", [] { Thing(7); }));
}

TEST_F(EntityMiscTest, LaunchThrowsTheEntityUnderGravity)
{
    levelTime = 1250;
    // A launch starts a gravity path at the current level time, with the entity's origin as base
    // and the argument as velocity. It also marks the entity as a physics object and clears its
    // contents, which is why contents starts at 1 here.
    EXPECT_EQ("", Script("getent(7) launch((10, 0, 200));",
                         []
                         {
                             Thing(7).currentOrigin = {4, 5, 6};
                             g_entities[7].contents = 1;
                         }));
    const Trajectory &pos = g_entities[7].s.lerp.pos;
    EXPECT_EQ(TR_GRAVITY, pos.trType);
    EXPECT_EQ(1250, pos.trTime);
    EXPECT_EQ(6, pos.trBase[2]);
    EXPECT_EQ(200, pos.trDelta[2]);
    EXPECT_EQ(1, g_entities[7].physicsObject);
    EXPECT_EQ(0, g_entities[7].contents);

    EXPECT_EQ(0u, Script("getent(7) launch();", [] { Thing(7); }).find("ERR Incorrect number of parameters"));
    // The product would be 1e40, beyond the float maximum of about 3.4e38, so the script passes
    // infinity.
    const std::string log = Script("getent(7) launch((100000000000000000000.0 * 100000000000000000000.0, 0, 0));", [] { Thing(7); });
    EXPECT_EQ(0u, log.find("ERR invalid velocity parameter in launch command: inf")) << log;
    // The refused launch must leave the path as it was; a gravity type here would mean that the
    // velocity was checked too late.
    EXPECT_EQ(TR_STATIONARY, g_entities[7].s.lerp.pos.trType);
}

TEST_F(EntityMiscTest, LocalToWorldCoordsUsesForwardLeftUp)
{
    // The local x, y and z are distances along forward, left and up. At yaw 90 that adds 10 to y,
    // takes 2 from x and adds 3 to z: (100 - 2, 0 + 10, 0 + 3). Three different lengths make a
    // swapped axis or a wrong sign show up.
    const std::string log = Script("log(getent(7) localtoworldcoords((10, 2, 3)));",
                                   []
                                   {
                                       Thing(7).currentOrigin = {100, 0, 0};
                                       g_entities[7].currentAngles = {0, 90, 0};
                                   });
    EXPECT_EQ("(98, 10, 3)", log) << "forward is +y at yaw 90, left is -x";
}

TEST_F(EntityMiscTest, RagdollsStartFromTheEntitysMotion)
{
    // Trajectory types from 10 up already count as ragdolls and stay unchanged. Of the others,
    // interpolation becomes 12, gravity becomes 11 and linear motion becomes 10.
    struct Case
    {
        int before;
        int after;
    } cases[] = {{TR_INTERPOLATE, 12}, {TR_GRAVITY, 11}, {10, 10}, {12, 12}, {TR_LINEAR, 10}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.before);
        levelTime = 2000;
        const std::string before = c.before >= 10 ? "1" : "0";
        // a is taken before startragdoll, so the log holds the state before and after the call: "0
        // 1" for an ordinary entity and "1 1" for one that was a ragdoll already.
        EXPECT_EQ(before + " 1", Script("e = getent(7); a = e isragdoll(); e startragdoll(); log(a, e isragdoll());",
                                [&]
                                {
                                    Trajectory &pos = Thing(7).s.lerp.pos;
                                    pos.trType = c.before;
                                    // The path began one second before the level time of 2000, so
                                    // linear motion has reached 10 + 5 * 1 = 15 when the ragdoll
                                    // starts.
                                    pos.trTime = 1000;
                                    pos.trBase[0] = 10;
                                    pos.trDelta[0] = 5;
                                    g_entities[7].s.lerp.apos.trType = c.before;
                                }));
        EXPECT_EQ(c.after, g_entities[7].s.lerp.pos.trType);
        EXPECT_EQ(c.after, g_entities[7].s.lerp.apos.trType);
        // The stored path is replaced by the position reached, with no velocity left; keeping the
        // old base would make the body jump back to 10.
        if (c.before == TR_LINEAR)
        {
            EXPECT_EQ(15, g_entities[7].s.lerp.pos.trBase[0]) << "evaluated at the level time";
            EXPECT_EQ(0, g_entities[7].s.lerp.pos.trDelta[0]);
        }
    }

    // On a script mover the call also replaces server flag 0x4 with 0x2 and sets the bounds and
    // the surface type. The flags are compared whole, so a leftover 0x4 would fail.
    EXPECT_EQ("", Script("getent(7) startragdoll();",
                         []
                         {
                             Thing(7).s.eType = ET_SCRIPTMOVER;
                             g_entities[7].svFlags = 0x4;
                         }));
    EXPECT_EQ(0x2, g_entities[7].svFlags);
    EXPECT_EQ(72, g_entities[7].maxs.z);
    EXPECT_EQ(7, g_entities[7].s.surfType);
}

TEST_F(EntityMiscTest, LaunchRagdollSendsAnEventOnlyForRagdolls)
{
    EXPECT_EQ("", Script("getent(7) launchragdoll((1, 2, 3), \"head\");", [] { Thing(7); }));
    EXPECT_EQ(nullptr, Carrier(EV_PHYS_LAUNCH)) << "not a ragdoll: nothing";

    // Type 12 makes the entity a ragdoll without calling startragdoll. The hit location is matched
    // without case: "HEAD" finds the "head" entry.
    EXPECT_EQ("", Script("getent(7) launchragdoll((1, 2, 3), \"HEAD\");",
                         [] { Thing(7).s.lerp.pos.trType = 12; }));
    GameEntity *event = Carrier(EV_PHYS_LAUNCH);
    // An ASSERT, because the lines below read through the pointer.
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(7, event->s.otherEntityNum);
    EXPECT_STREQ("head", g_hitLocNames[event->s.eventParm]);

    // An unknown hit location is not an error: the event is still sent, with location 0.
    EXPECT_EQ("", Script("getent(7) launchragdoll((1, 2, 3), \"elbow\");",
                         [] { Thing(7).s.lerp.pos.trType = 10; }));
    ASSERT_NE(nullptr, Carrier(EV_PHYS_LAUNCH));
    EXPECT_EQ(0, Carrier(EV_PHYS_LAUNCH)->s.eventParm);

    EXPECT_EQ("1", Script("log(getent(7) bloodimpact(4));", [] { Thing(7); }));
    event = Carrier(EV_BLOOD_IMPACTS);
    ASSERT_NE(nullptr, event);
    // The blood event carries the entity number in the trajectory time, whereas the launch event
    // above uses otherEntityNum.
    EXPECT_EQ(7, event->s.lerp.pos.trTime);
    EXPECT_EQ(4, event->s.eventParm);
}

TEST_F(EntityMiscTest, EntityKindChecks)
{
    EXPECT_EQ("", Script("getent(7) setexploderid(12);", [] { Thing(7).s.eType = ET_SCRIPTMOVER; }));
    EXPECT_EQ(12, g_entities[7].s.lerp.u.scriptMover.exploderIndex);
    // The same call on an entity that is not a script mover is refused, so the entity type has to
    // be set before an exploder id.
    EXPECT_EQ(0u, Script("getent(7) setexploderid(12);", [] { Thing(7); })
                      .find("ERR SetExploderId called on an ent that's not a script mover."));

    // Team names are accepted in any mix of case. Each run replaces the one before, so the check
    // after the loop sees only "Neutral", stored as 3; reordering the list changes the value to
    // expect.
    for (const char *team : {"AXIS", "allies", "Neutral"})
    {
        EXPECT_EQ("", Script(std::string("getent(7) setspawnerteam(\"") + team + "\");",
                             [] { Thing(7).s.eType = ET_ACTOR_SPAWNER; }));
    }
    EXPECT_EQ(3, g_entities[7].kind.spawner.team);
    EXPECT_EQ(0u, Script("getent(7) setspawnerteam(\"axis\");", [] { Thing(7); })
                      .find("ERR setspawnerteam can only be applied to AI spawners"));
    // The entity is a spawner this time, so the error comes from the team name and not from the
    // entity type.
    EXPECT_EQ(0u, Script("getent(7) setspawnerteam(\"red\");", [] { Thing(7).s.eType = ET_ACTOR_SPAWNER; })
                      .find("ERR unknown team 'red', should be axis, allies, or neutral"));

    // Damage triggers are recognised by class name, not by entity type.
    EXPECT_EQ("", Script("getent(7) enablegrenadetouchdamage();",
                         [] { Thing(7).classname = scr_const.trigger_damage; }));
    EXPECT_EQ(0x4000, g_entities[7].flags);
    EXPECT_EQ(0u, Script("getent(7) enablegrenadetouchdamage();", [] { Thing(7); })
                      .find("ERR Currently on supported on damage triggers"));

    // Being a script mover is not enough: without flag 0x2000 the entity is refused, and with it
    // the next script succeeds.
    EXPECT_EQ(0u, Script("getent(7) makefakeai();", [] { Thing(7).s.eType = ET_SCRIPTMOVER; })
                      .find("ERR makeFakeAI must be applied to a script_model"));
    EXPECT_EQ("", Script("getent(7) makefakeai();",
                         []
                         {
                             Thing(7).s.eType = ET_SCRIPTMOVER;
                             g_entities[7].flags = 0x2000;
                         }));
    EXPECT_EQ(-15, g_entities[7].mins.x);
    // Only this bit is tested, so other contents bits may be set as well.
    EXPECT_TRUE(g_entities[7].contents & 0x8000);
}
}   // namespace
