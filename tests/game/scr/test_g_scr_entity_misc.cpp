// The miscellaneous entity methods through level scripts: a player's view
// effects, the small entity switches, launching and ragdolls.
#include "tests/game/scr/g_scr_sound_fx_test_support.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <string>

#include "game/weapon/g_turret.h"
#include "game/weapon/g_combat.h"
#include "ai/ai.h"
#include "game/g_configstrings.h"
#include "game/scr/g_scr_entity_misc_seams.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "game/weapon/g_weapon_fire.h"
#include "gameshared/pmove/bg_pmove.h"
#include "vehicles/vehicles.h"
#include "renderer/renderer.h"
#include "server/sv_client.h"
#include "tests/support/weapon_table.h"
#include "tests/support/test_sv_ring.h"

namespace
{
// Tests build a level through Script or OnPlayer, let its script call the methods and then read
// the entity and client tables. Those tables and the AI listener list are global, so some tests
// carry state from one run to the next on purpose.
class EntityMiscTest : public gsoundfxtest::SoundFxScriptTest
{
protected:
    // The listener list is global and not part of a level, so it is emptied before and after each
    // test; entries would otherwise reach the next one.
    void SetUp() override
    {
        SoundFxScriptTest::SetUp();
        Actor_ClearEventListeners();
    }
    // The reverse of SetUp: the list is emptied while the base fixture is still in place.
    void TearDown() override
    {
        Actor_ClearEventListeners();
        SoundFxScriptTest::TearDown();
    }
    // The body with p the player in slot 0, who has shell shock "Blast" in
    // slot 3 precached.
    std::string OnPlayer(
        const std::string &body, const std::function<void()> &build = [] {})
    {
        // The player is made before build runs, so build can change the client. Slots 1 and 2 hold
        // other names, so an index of 3 shows that the slot was found by name. The default build
        // is an empty lambda and can be called without a check; a null one would throw.
        return Script("p = getent(0);\n" + body,
                      [&]
                      {
                          Player(0, "P");
                          SV_SetConfigstring(CS_SHELLSHOCKS + 1, "a");
                          SV_SetConfigstring(CS_SHELLSHOCKS + 2, "b");
                          SV_SetConfigstring(CS_SHELLSHOCKS + 3, "Blast");
                          build();
                      });
    }
    static PlayerState &Ps() { return g_clients[0].ps; }
};

TEST_F(EntityMiscTest, ShellShockKeepsTheLongerShockAndRefusesBadInput)
{
    // The start of a shock is taken from the level time, which is why 700 comes back below. The
    // duration is given in seconds and kept in milliseconds.
    levelTime = 700;
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 5);"));
    EXPECT_EQ(3, Ps().shellshockIndex) << "names compare without case";
    EXPECT_EQ(700, Ps().shellshockTime);
    EXPECT_EQ(5000, Ps().shellshockDuration);
    EXPECT_TRUE(Ps().pm_flags & PMF_SHELLSHOCKED);

    // The running shock lasts from 100 to 5100. Two seconds from 700 would end at 2700, so neither
    // the duration nor the start may change.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 2);",
                           []
                           {
                               g_clients[0].ps.shellshockDuration = 5000;
                               g_clients[0].ps.shellshockTime = 100;
                           }));
    EXPECT_EQ(5000, Ps().shellshockDuration) << "a shorter shock leaves the running one";
    EXPECT_EQ(100, Ps().shellshockTime);

    // 60 seconds is the largest duration allowed; the table below refuses 60.001.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 60);"));
    EXPECT_EQ(60000, Ps().shellshockDuration);

    // The last duration, 1e11 seconds, would not fit an int as milliseconds; the range check
    // refuses it first. The final row passes an argument to a method that takes none.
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
        // find giving 0 means that the log begins with this error, whatever text follows it. The
        // other error tables of these tests compare in the same way.
        EXPECT_EQ(0u, log.find(c.error)) << log;
        // A refused call must not start a shock.
        EXPECT_EQ(0, Ps().shellshockDuration);
    }

    // Stopping clears the flag as well as the index and the duration.
    EXPECT_EQ("", OnPlayer("p shellshock(\"blast\", 4); p stopshellshock();"));
    EXPECT_EQ(0, Ps().shellshockIndex);
    EXPECT_EQ(0, Ps().shellshockDuration);
    EXPECT_FALSE(Ps().pm_flags & PMF_SHELLSHOCKED);
}

TEST_F(EntityMiscTest, ShellShockUnderTheCheatNeedsTheForceParameter)
{
    // With this dvar on, shellshock is dropped without an error unless its third parameter is
    // given and nonzero. An explicit 0 counts like no parameter.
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
    // The six values are near start, near end, far start, far end, near blur and far blur, in the
    // order of the script call. Rows with an error leave expected empty, because it is not read
    // for them.
    struct Case
    {
        const char *args;
        const char *error;   // null: stored as expected
        float expected[6];
    } cases[] = {
        {"1, 20, 100, 400, 5, 2", nullptr, {1, 20, 100, 400, 5, 2}},
        {"1, 20, 20, 400, 5, 2", nullptr, {1, 20, 20, 400, 5, 2}},    // far may start where near ends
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
        // -7 is a near start the method would refuse, so finding it afterwards shows that a failed
        // call stored nothing.
        const std::string log =
            OnPlayer(std::string("p setdepthoffield(") + c.args + ");", [] { g_clients[0].ps.dofNearStart = -7; });
        const PlayerState &ps = Ps();
        if (c.error)
        {
            // One bad value rejects the whole call. A range whose start is not below its end is
            // different: it is stored as 0, 0. Near 10 to 5 becomes 0 to 0, and a far start of 2
            // then passes because it is compared with 0 and not with 5.
            EXPECT_EQ(0u, log.find(c.error)) << log;
            EXPECT_EQ(-7, ps.dofNearStart) << "nothing stored";
            continue;
        }
        // In the row with far blur 0 the far start 10 lies before the near end 20, but no error
        // comes because the far range is already off.
        EXPECT_EQ("", log);
        const float got[6] = {ps.dofNearStart, ps.dofNearEnd,  ps.dofFarStart,
                              ps.dofFarEnd,    ps.dofNearBlur, ps.dofFarBlur};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c.expected[i], got[i]) << i;
    }

    EXPECT_EQ("", OnPlayer("p setviewmodeldepthoffield(2, 8);"));
    EXPECT_EQ(2, Ps().dofViewmodelStart);
    EXPECT_EQ(8, Ps().dofViewmodelEnd);
    // A start equal to the end leaves no range, so both are stored as 0. The 3 set beforehand
    // shows that the old end is overwritten.
    EXPECT_EQ("", OnPlayer("p setviewmodeldepthoffield(8, 8);", [] { g_clients[0].ps.dofViewmodelEnd = 3; }));
    EXPECT_EQ(0, Ps().dofViewmodelStart);
    EXPECT_EQ(0, Ps().dofViewmodelEnd);
    EXPECT_EQ(0u, OnPlayer("p setviewmodeldepthoffield(-1, 8);").find("ERR start must be >= 0"));
    EXPECT_EQ(0u, OnPlayer("p setviewmodeldepthoffield(1, -8);").find("ERR end must be >= 0"));
}

TEST_F(EntityMiscTest, ViewKickScalesByMaximumHealth)
{
    // The force is scaled as (30 * 100 + 50) / 100 = 30 in whole numbers. damageFrom is the
    // player's origin minus the source: 50 - 10 = 40 in x and 5 - 5 = 0 in z.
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
    // A weak kick on a player with little maximum health can come out as 0: 99 / 100 in whole
    // numbers.
    EXPECT_EQ("", OnPlayer("p viewkick(1, (0, 0, 0));", [] { g_entities[0].maxhealth = 49; }));
    EXPECT_EQ(0, g_clients[0].damageBlood) << "(1 * 49 + 50) / 100 rounds down";
    EXPECT_EQ(0u, OnPlayer("p viewkick(-90, (0, 0, 0));", [] { g_entities[0].maxhealth = 100; })
                      .find("ERR viewkick: damage -90 < 0"));
    EXPECT_EQ(0u, OnPlayer("p viewkick(3);").find("ERR USAGE: <player> viewkick <force 0-127> <source position>"));
}

TEST_F(EntityMiscTest, FlagSwitchesSetAndClearTheirOwnBit)
{
    // Names a call that sets the bit and one that clears it. A pointer to member can only name a
    // direct member of GameEntity, so a null field stands for the nested s.lerp.eFlags.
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
        // Reads the word that belongs to the case after each run, so both directions share one
        // check.
        auto bits = [&]() -> int { return c.field ? g_entities[7].*c.field : g_entities[7].s.lerp.eFlags; };
        // The 0x1 in eFlags is a neighbour that must survive; it is expected back only where
        // eFlags is the word that is read.
        EXPECT_EQ("", Script(std::string("e = getent(7); e ") + c.on + ";", [] { Thing(7).s.lerp.eFlags = 0x1; }));
        EXPECT_EQ(c.bit | (c.field ? 0 : 0x1), bits());
        // The bit is put into both words before the off call. The call has to clear it in the word
        // of its own case, leaving 0 in flags or the neighbour 0x1 in eFlags.
        EXPECT_EQ("", Script(std::string("e = getent(7); e ") + c.off + ";",
                             [&]
                             {
                                 Thing(7).s.lerp.eFlags = 0x1 | c.bit;
                                 g_entities[7].flags = c.bit;
                             }));
        EXPECT_EQ(c.field ? 0 : 0x1, bits());
    }
    EXPECT_EQ("1", Script("log(getent(7) toggleik(1));", [] { Thing(7); }));
    EXPECT_EQ(0u, Script("getent(7) haseyes();", [] { Thing(7); }).find("ERR HasEyes() called with wrong params."));
    EXPECT_EQ("", Script("getent(7) transmittargetname();", [] { Thing(7); }));
    // The flag goes into svFlags and not into eFlags.
    EXPECT_TRUE(g_entities[7].svFlags & 0x100);
    EXPECT_EQ("7", Script("log(getent(7) getentitynumber());", [] { Thing(7); }));
}

TEST_F(EntityMiscTest, LaunchThrowsTheEntityUnderGravity)
{
    // The trajectory starts at the level time, from the place where the entity stands, with the
    // given vector as its velocity.
    levelTime = 1250;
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
    // From now on the entity moves as a physics object, and its contents are cleared so that it no
    // longer blocks.
    EXPECT_EQ(1, g_entities[7].physicsObject);
    EXPECT_EQ(0, g_entities[7].contents);

    EXPECT_EQ(0u, Script("getent(7) launch();", [] { Thing(7); }).find("ERR Incorrect number of parameters"));
    // The product is 1e40, past the largest float of about 3.4e38, so the script itself arrives at
    // infinity. The call must refuse it before touching the trajectory, which stays stationary.
    const std::string log =
        Script("getent(7) launch((100000000000000000000.0 * 100000000000000000000.0, 0, 0));", [] { Thing(7); });
    EXPECT_EQ(0u, log.find("ERR invalid velocity parameter in launch command: inf")) << log;
    EXPECT_EQ(TR_STATIONARY, g_entities[7].s.lerp.pos.trType);
}

TEST_F(EntityMiscTest, LocalToWorldCoordsUsesForwardLeftUp)
{
    // At yaw 90 the sum is (100, 0, 0) + 10 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) = (98,
    // 10, 3).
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
    // Trajectory types of 10 and above are ragdolls. An interpolated entity becomes 12, one under
    // gravity 11, another moving one 10, and an entity that is a ragdoll already keeps its type.
    struct Case
    {
        int before;
        int after;
    } cases[] = {{TR_INTERPOLATE, 12}, {TR_GRAVITY, 11}, {10, 10}, {12, 12}, {TR_LINEAR, 10}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.before);
        levelTime = 2000;
        // isragdoll is asked before the start too, so the two logged numbers show the change: "0
        // 1" for an ordinary entity and "1 1" for one that was a ragdoll already.
        const std::string before = c.before >= 10 ? "1" : "0";
        EXPECT_EQ(before + " 1", Script("e = getent(7); a = e isragdoll(); e startragdoll(); log(a, e isragdoll());",
                                        [&]
                                        {
                                            Trajectory &pos = Thing(7).s.lerp.pos;
                                            pos.trType = c.before;
                                            pos.trTime = 1000;
                                            pos.trBase[0] = 10;
                                            pos.trDelta[0] = 5;
                                            // Position and angles start with the same type,
                                            // because both are expected to change together.
                                            g_entities[7].s.lerp.apos.trType = c.before;
                                        }));
        EXPECT_EQ(c.after, g_entities[7].s.lerp.pos.trType);
        EXPECT_EQ(c.after, g_entities[7].s.lerp.apos.trType);
        // The linear motion has run for 2000 - 1000 = 1000 ms at 5 units a second from 10, which
        // gives 15. That place becomes the new base and the velocity is dropped.
        if (c.before == TR_LINEAR)
        {
            EXPECT_EQ(15, g_entities[7].s.lerp.pos.trBase[0]) << "evaluated at the level time";
            EXPECT_EQ(0, g_entities[7].s.lerp.pos.trDelta[0]);
        }
    }

    // A script mover also gets its server flags replaced, 0x4 giving way to 0x2, and a box that is
    // 72 high.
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
    // The call is accepted without an error on an entity that is no ragdoll, but no entity
    // carrying the event appears.
    EXPECT_EQ("", Script("getent(7) launchragdoll((1, 2, 3), \"head\");", [] { Thing(7); }));
    EXPECT_EQ(nullptr, Carrier(EV_PHYS_LAUNCH)) << "not a ragdoll: nothing";

    // The event is sent by a separate entity that names the ragdoll in otherEntityNum. The hit
    // location is looked up without case and sent as its index in g_hitLocNames.
    EXPECT_EQ("", Script("getent(7) launchragdoll((1, 2, 3), \"HEAD\");", [] { Thing(7).s.lerp.pos.trType = 12; }));
    GameEntity *event = Carrier(EV_PHYS_LAUNCH);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(7, event->s.otherEntityNum);
    EXPECT_STREQ("head", g_hitLocNames[event->s.eventParm]);

    // A hit location that is not in the table is sent as index 0 and raises no error.
    EXPECT_EQ("", Script("getent(7) launchragdoll((1, 2, 3), \"elbow\");", [] { Thing(7).s.lerp.pos.trType = 10; }));
    ASSERT_NE(nullptr, Carrier(EV_PHYS_LAUNCH));
    EXPECT_EQ(0, Carrier(EV_PHYS_LAUNCH)->s.eventParm);

    // A vehicle record of its own: without a physics vehicle, then with one.
    static Vehicle vehicle;
    static int physicsRecord;
    vehicle.physVehicle = nullptr;
    EXPECT_EQ("", Script("getent(7) launchvehicle((1, 2, 3), (0, 0, 100));", [] { Thing(7).vehicle = &vehicle; }));
    EXPECT_EQ(nullptr, Carrier(EV_PHYS_LAUNCH)) << "a vehicle without its physics state: nothing";
    // The address of an int makes the pointer non-null, which is the difference between this run
    // and the one before.
    vehicle.physVehicle = &physicsRecord;
    EXPECT_EQ("", Script("getent(7) launchvehicle((1, 2, 3), (0, 0, 100));",
                         []
                         {
                             Thing(7).vehicle = &vehicle;
                             g_entities[7].currentOrigin = {0, 0, 40};
                         }));
    event = Carrier(EV_PHYS_LAUNCH);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(7, event->s.otherEntityNum);
    // The point is sent relative to the vehicle's origin: 100 - 40 = 60.
    EXPECT_EQ(60, event->s.lerp.pos.trDelta[2]);
    EXPECT_EQ("", Script("getent(7) launchvehicle((1, 2, 3), (0, 0, 100));", [] { Thing(7); }));
    EXPECT_EQ(nullptr, Carrier(EV_PHYS_LAUNCH)) << "no vehicle: nothing";

    // This event carries the entity number in trTime and the argument in eventParm.
    EXPECT_EQ("1", Script("log(getent(7) bloodimpact(4));", [] { Thing(7); }));
    event = Carrier(EV_BLOOD_IMPACTS);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(7, event->s.lerp.pos.trTime);
    EXPECT_EQ(4, event->s.eventParm);
}

TEST_F(EntityMiscTest, EntityKindChecks)
{
    // The number goes into the union member for script movers, so the method has to refuse other
    // entity types; writing it there would overwrite their own data.
    EXPECT_EQ("", Script("getent(7) setexploderid(12);", [] { Thing(7).s.eType = ET_SCRIPTMOVER; }));
    EXPECT_EQ(12, g_entities[7].s.lerp.u.scriptMover.exploderIndex);
    EXPECT_EQ(0u, Script("getent(7) setexploderid(12);", [] { Thing(7); })
                      .find("ERR SetExploderId called on an ent that's not a script mover."));

    // Team names compare without case. The check after the loop sees the last run, where "Neutral"
    // gives team 3.
    for (const char *team : {"AXIS", "allies", "Neutral"})
    {
        EXPECT_EQ("", Script(std::string("getent(7) setspawnerteam(\"") + team + "\");",
                             [] { Thing(7).s.eType = ET_ACTOR_SPAWNER; }));
    }
    EXPECT_EQ(3, g_entities[7].kind.spawner.team);
    EXPECT_EQ(0u, Script("getent(7) setspawnerteam(\"axis\");", [] { Thing(7); })
                      .find("ERR setspawnerteam can only be applied to AI spawners"));
    EXPECT_EQ(0u, Script("getent(7) setspawnerteam(\"red\");", [] { Thing(7).s.eType = ET_ACTOR_SPAWNER; })
                      .find("ERR unknown team 'red', should be axis, allies, or neutral"));

    // Here the classname decides, and not the entity type.
    EXPECT_EQ("",
              Script("getent(7) enablegrenadetouchdamage();", [] { Thing(7).classname = scr_const.trigger_damage; }));
    EXPECT_EQ(0x4000, g_entities[7].flags);
    EXPECT_EQ(0u, Script("getent(7) enablegrenadetouchdamage();", [] { Thing(7); })
                      .find("ERR Currently on supported on damage triggers"));

    // Being a script mover is not enough. The call succeeds in the next run, where bit 0x2000 of
    // flags is set too.
    EXPECT_EQ(0u, Script("getent(7) makefakeai();", [] { Thing(7).s.eType = ET_SCRIPTMOVER; })
                      .find("ERR makeFakeAI must be applied to a script_model"));
    EXPECT_EQ("", Script("getent(7) makefakeai();",
                         []
                         {
                             Thing(7).s.eType = ET_SCRIPTMOVER;
                             g_entities[7].flags = 0x2000;
                         }));
    // A fake AI gets a body box and contents bit 0x8000.
    EXPECT_EQ(-15, g_entities[7].mins.x);
    EXPECT_TRUE(g_entities[7].contents & 0x8000);
}
TEST_F(EntityMiscTest, StatsKeepBytesAndIntsInRange)
{
    // Entries below 2000 are bytes and later ones whole ints. 255 is the largest byte, -70000
    // needs an int, and 3497 lies near the end of the valid range.
    EXPECT_EQ("", OnPlayer("p setstat(12, 255); p setstat(2000, -70000); p setstat(3497, 9);"));
    EXPECT_EQ(255, SV_GetClientStat(0, 12));
    EXPECT_EQ(-70000, SV_GetClientStat(0, 2000));
    // The builder writes the values straight into the server's table, so getstat is tested apart
    // from setstat. 3498 and 3499 can still be read; 3500 is the first index refused.
    EXPECT_EQ("255 -70000 9 0 0", OnPlayer("log(p getstat(12), p getstat(2000), p getstat(3497), p getstat(3498), "
                                           "p getstat(3499));",
                                           []
                                           {
                                               SV_SetClientStat(0, 12, 255);
                                               SV_SetClientStat(0, 2000, -70000);
                                               SV_SetClientStat(0, 3497, 9);
                                           }));
    // Bit numbers wrap at 32, so bit 33 sets bit 1 of entry 5. Entry 2100 starts at 1, gains the
    // sign bit and then loses bit 0, which leaves 0x80000000 alone.
    EXPECT_EQ("", OnPlayer("p setstatbit(5, 33, 1); p setstatbit(2100, 31, 1); p setstatbit(2100, 0, 0);",
                           []
                           {
                               SV_SetClientStat(0, 5, 0);
                               SV_SetClientStat(0, 2100, 1);
                           }));
    EXPECT_EQ(2, SV_GetClientStat(0, 5)) << "bit 33 is bit 1";
    EXPECT_EQ((int)0x80000000, SV_GetClientStat(0, 2100));

    // The limits are tried on both sides, with 256 and -1 for a byte. Setting bit 8 of a byte
    // entry is refused for the value it would give, 256.
    struct Case
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"p getstat(3500);", "ERR getstat: invalid index 3500"},
        {"p getstat(-1);", "ERR getstat: invalid index -1"},
        {"p setstat(3500, 1);", "ERR setstat: invalid index 3500"},
        {"p setstat(1);", "ERR setstat: takes 2 arguments, got 1."},
        {"p setstat(1999, 256);", "ERR setstat: index 1999 is a byte value, and you're trying to set it to 256"},
        {"p setstat(0, -1);", "ERR setstat: index 0 is a byte value, and you're trying to set it to -1"},
        {"p setstatbit(3, 8, 1);", "ERR setstatbit: index 3 is a byte value, and you're trying to set it to 256"},
        {"p setstatbit(3, 8);", "ERR setstatbit: takes 3 arguments, got 2."},
        {"p setstatbit(4000, 1, 1);", "ERR setstatbit: invalid index 4000"},
        {"getent(7) getstat(1);", "ERR getstat: entity must be a player entity"},
        {"getent(7) setstat(1, 1);", "ERR setstat: entity must be a player entity"},
        {"getent(7) setstatbit(1, 1, 1);", "ERR setstat: entity must be a player entity"},
        {"getent(7) removeplayerfromstatslb();", "ERR RemovePlayerFromStatsLB: entity must be a player entity"},
        {"getent(7) setstatlbbyname(\"x\", 1);", "ERR SetStatLBByName: entity must be a player entity"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The list of sent texts is emptied before each call, so an empty list afterwards shows
        // that this call sent client 0 nothing.
        testsvring::Clear();
        const std::string log = OnPlayer(c.call, [] { Thing(7); });
        EXPECT_EQ(0u, log.find(c.error)) << log;
        EXPECT_TRUE(testsvring::Texts(0).empty()) << "no statistic changed";
    }
    // A player entity alone is not enough; its client must be connected as well.
    const std::string log = OnPlayer("p getstat(1);", [] { g_clients[0].connected = 0; });
    EXPECT_EQ(0u, log.find("ERR getstat: called on a disconnected player")) << log;
}

TEST_F(EntityMiscTest, ConnectionStateNames)
{
    // A state is the index of its name here, so the order is fixed by the numbers of the
    // connection states.
    const char *names[] = {"disconnected", "cinematic",    "uicinematic", "logo",   "connecting", "challenging",
                           "connected",    "sendingstats", "loading",     "primed", "active",     "map_restart"};
    // Runs from one below the first state to one past the last, so both ends give "unknown".
    for (int state = -1; state <= 12; ++state)
    {
        SCOPED_TRACE(state);
        const std::string expected = state >= 0 && state < 12 ? names[state] : "unknown";
        // state is captured by value, and Script calls the builder while the level is being made.
        EXPECT_EQ(expected,
                  OnPlayer("log(p getplayerconnectionstate());", [state] { SV_SetClientConnectionState(0, state); }));
    }
    EXPECT_EQ(0u, Script("getent(7) getplayerconnectionstate();", [] { Thing(7); })
                      .find("ERR GetPlayerConnectionState: entity must be a player entity"));
}

TEST_F(EntityMiscTest, HasUsedWeaponReadsTheUsedSet)
{
    // Weapon numbers follow the position in names. Number 40 lies past the first 32, so a used set
    // kept in 32-bit words has to be read beyond its first word.
    weapontest::ResetTestWeaponTable();
    const char *names[] = {"", "kar98", "mp40", "frag", "colt"};
    for (int i = 1; i <= 4; ++i)
        weapontest::testWeaponDefs[i].internalName = names[i];
    weapontest::testWeaponDefs[40].internalName = "panzer";
    // The weapons player 0 has fired, as the firing code marks them; client 1's never count.
    auto used = [](std::initializer_list<int> weapons)
    {
        return [weapons]
        {
            // The marks are cleared first, so a case does not see the weapons of the one before
            // it.
            memset(bg_weaponTable.firedWeapons, 0, sizeof(bg_weaponTable.firedWeapons));
            for (int w : weapons)
                G_MarkWeaponUsed(0, &weapontest::testWeaponDefs[w]);
            // If client 1's weapon counted, the case that uses 1 and 2 would give 4 for the frag
            // instead of 2.
            G_MarkWeaponUsed(1, &weapontest::testWeaponDefs[3]);
        };
    };
    // The names as the script array a, then the call.
    auto call = [](std::initializer_list<const char *> weaponNames, const char *rest)
    {
        std::string body = "a = [];";
        int i = 0;
        for (const char *n : weaponNames)
            body += " a[" + std::to_string(i++) + "] = " + n + ";";
        return body + " log(p hasusedweapon(a" + rest + "));";
    };
    // Without the exclusive check the result is 1 shifted by the position of the last listed
    // weapon that was used: frag at position 2 gives 4. An unknown name still takes a position, so
    // colt after it gives 2. With the exclusive check the result is 1 or 0, and it is 0 once a
    // weapon outside the list was used.
    struct Case
    {
        std::initializer_list<const char *> names;
        const char *exclusive;
        std::initializer_list<int> used;
        const char *result;
    } cases[] = {
        {{"\"none\""}, ", 0", {}, "1"},
        {{"\"NONE\""}, ", 0", {2}, "0"},
        {{"\"kar98\"", "\"mp40\""}, ", 0", {}, "0"},
        {{"\"kar98\"", "\"mp40\"", "\"frag\""}, ", 0", {1, 2}, "2"},   // the last listed one used: position 1
        {{"\"kar98\"", "\"mp40\"", "\"frag\""}, ", 0", {3}, "4"},
        {{"\"kar98\"", "\"panzer\""}, ", 1", {1, 40}, "1"},
        {{"\"kar98\""}, ", 1", {1, 40}, "0"},   // another weapon was used too
        {{"\"unknown\"", "\"colt\""}, ", 0", {4}, "2"},
        {{"\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"",
          "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"",
          "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"",
          "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"mp40\"", "\"kar98\""},
         ", 0",
         {2},
         "-2147483648"},   // the 33rd name is left out; the 32nd is the sign bit
    };
    for (const Case &c : cases)
    {
        const std::string body = call(c.names, c.exclusive);
        SCOPED_TRACE(body);
        EXPECT_EQ(c.result, OnPlayer(body, used(c.used)));
    }
    // The argument must be an array, even for a single name.
    EXPECT_EQ(0u, OnPlayer("p hasusedweapon(\"kar98\", 0);").find("ERR Parameter (string) must be an array"));
    EXPECT_EQ(0u, OnPlayer(call({"\"kar98\""}, ""))
                      .find("ERR Requires 2 params.  Params are weaponname and bool for exclusive check."));
    // A member that is no string is reported with its index, and the array's second element is
    // [1].
    EXPECT_EQ(0u, OnPlayer(call({"\"kar98\"", "3"}, ", 0"))
                      .find("ERR Array passed to hasusedweapon contained member [1] - valid types are string."));
}

TEST_F(EntityMiscTest, WaterSheetingSoundBlendAndLookAtText)
{
    // The time is given in seconds and sent in milliseconds, so 2.5 becomes 2500. Left out, it is
    // sent as 0.
    EXPECT_EQ("", OnPlayer("p setwatersheeting(1, 2.5);", [] { g_entities[0].s.eType = ET_PLAYER; }));
    ASSERT_EQ(1u, ClientCommands().size());
    EXPECT_EQ("0 1 ! 1 2500", ClientCommands()[0]);
    EXPECT_EQ("", OnPlayer("p setwatersheeting(0);", [] { g_entities[0].s.eType = ET_PLAYER; }));
    EXPECT_EQ("0 1 ! 0 0", ClientCommands().back());
    // 1e11 seconds is far more than an int can hold in milliseconds. Unlike shellshock, this
    // method cuts the time down and raises no error.
    EXPECT_EQ("", OnPlayer("p setwatersheeting(1, 100000000000.0);", [] { g_entities[0].s.eType = ET_PLAYER; }));
    EXPECT_EQ("0 1 ! 1 2147483647", ClientCommands().back()) << "a time past an int is held at the largest";
    EXPECT_EQ(0u, Script("getent(7) setwatersheeting(1);", [] { Thing(7); })
                      .find("ERR SetWaterSheeting called on an ent that's not a player."));

    // The two sound names are sent as their indices 1 and 2, and the blend between them as a
    // fraction from 0 to 1.
    EXPECT_EQ("", Script("getent(7) setsoundblend(\"wind_low\", \"wind_high\", 0.25);",
                         [] { Thing(7).s.eType = ET_SOUND_BLEND; }));
    EXPECT_EQ(1, g_entities[7].s.eventParms[0]);
    EXPECT_EQ(2, g_entities[7].s.eventParms[1]);
    EXPECT_EQ(0.25f, g_entities[7].s.lerp.u.soundBlend.lerp);
    EXPECT_EQ(0u, Script("getent(7) setsoundblend(\"a\", \"b\", 1.5);", [] { Thing(7).s.eType = ET_SOUND_BLEND; })
                      .find("ERR Lerp must be between 0.0f and 1.0f"));
    EXPECT_EQ(0u, Script("getent(7) setsoundblend(\"a\", \"b\", 0.5);", [] { Thing(7); })
                      .find("ERR Entity is not a sound_blend"));

    // The second call replaces the first text. The text is kept as a script string in lookAtName,
    // and lookAtText stays 0.
    EXPECT_EQ("",
              Script("e = getent(7); e setlookattext(\"Sgt. Roe\"); e setlookattext(\"Cpl. Ash\");", [] { Thing(7); }));
    EXPECT_STREQ("Cpl. Ash", Scr_StringFromId(g_entities[7].lookAtName, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, g_entities[7].lookAtText);
}

TEST_F(EntityMiscTest, ActorHelpersNeedAnActor)
{
    // The actor and the entity have to point at each other, because the methods go from the entity
    // to the actor's state. Entity 8 is there to be looked at.
    auto soldier = []
    {
        Thing(7).actor = &g_actors[0];
        g_actors[0].ent = &g_entities[7];
        g_entities[7].classname = scr_const.script_model;
        Thing(8);
    };
    // The three runs go from 1 to 2 to 0, so each one changes what the last left behind; the final
    // 0 shows that an unknown name resets the type. Case does not matter.
    EXPECT_EQ("", Script("getent(7) sethudwarningtype(\"Banzai\");", soldier));
    EXPECT_EQ(1, g_actors[0].state.hudwarningType);
    EXPECT_EQ("", Script("getent(7) sethudwarningtype(\"banzai_grenadesuicide\");", soldier));
    EXPECT_EQ(2, g_actors[0].state.hudwarningType);
    EXPECT_EQ("", Script("getent(7) sethudwarningtype(\"other\");", soldier));
    EXPECT_EQ(0, g_actors[0].state.hudwarningType);

    EXPECT_EQ("", Script("getent(7) lookatentity(getent(8));", soldier));
    EXPECT_EQ(8, g_actors[0].state.lookAtEntNum);
    // This relies on the run before it: soldier does not reset the actor's state, so the 8 set
    // there is still in place.
    EXPECT_EQ("", Script("getent(7) lookatentity(5);", soldier));
    EXPECT_EQ(8, g_actors[0].state.lookAtEntNum) << "other values leave it";
    // Leaving the argument out is the way to stop looking: the number becomes 1023, which is no
    // entity in use here.
    EXPECT_EQ("", Script("getent(7) lookatentity();", soldier));
    EXPECT_EQ(1023, g_actors[0].state.lookAtEntNum);

    // Entity 8 has no actor, so the call is refused and the message names its classname.
    const std::string hud =
        Script("getent(8) sethudwarningtype(\"banzai\");", [] { Thing(8).classname = scr_const.script_model; });
    EXPECT_EQ("ERR sethudwarningtype must be called on an AI, not on a 'script_model'", hud);
    EXPECT_EQ(0u, Script("getent(8) lookatentity();", [] { Thing(8).classname = scr_const.script_model; })
                      .find("ERR lookatentity must be called on an AI, not on a 'script_model'"));

}

TEST_F(EntityMiscTest, AiEventListenersKeepOneEntryPerEntity)
{
    // The list is read by reference and lasts from one run to the next, so the runs below build on
    // each other and their order matters.
    const AIEventListeners &list = g_aiEventListeners;
    // One notify may name several events: grenade and projectile pings both warn of a grenade.
    EXPECT_EQ("", Script("e = getent(8); e addaieventlistener(\"grenade danger\"); e addaieventlistener(\"gunshot\");"
                         "e addaieventlistener(\"gunshot\");",
                         [] { Thing(8); }));
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(8, list.entries[0].entnum);
    EXPECT_EQ((1u << 8) | (1u << 9) | (1u << 10), list.entries[0].eventMask);

    // Removing a name takes away all the events it stands for, here both grenade bits, and leaves
    // the entry while a bit remains.
    EXPECT_EQ("", Script("getent(8) removeaieventlistener(\"grenade danger\");", [] { Thing(8); }));
    EXPECT_EQ(1u << 10, list.entries[0].eventMask);
    EXPECT_EQ("", Script("getent(8) removeaieventlistener(\"gunshot\");", [] { Thing(8); }));
    EXPECT_EQ(0, list.count) << "an empty mask leaves the list";
    // The freed entry is marked as unused as well, and not just left beyond the count.
    EXPECT_EQ(AI_EVENT_LISTENER_NONE, list.entries[0].entnum);

    // Entity 7 takes entry 0 and entity 8 entry 1. Without a name the call drops all events of
    // entity 7, and entity 8 moves down to entry 0, so the entries in use stay next to each other.
    EXPECT_EQ("", Script("getent(7) addaieventlistener(\"explode\"); getent(8) addaieventlistener(\"gunshot\");"
                         "getent(7) removeaieventlistener();",
                         []
                         {
                             Thing(7);
                             Thing(8);
                         }));
    ASSERT_EQ(1, list.count) << "the last entry moves into the freed place";
    EXPECT_EQ(8, list.entries[0].entnum);
    EXPECT_EQ("", Script("freeent(8);", [] { Thing(8); }));
    EXPECT_EQ(0, list.count) << "a freed entity stops listening";

    // A name without a matching event is an error and must not leave an entry with an empty mask
    // behind.
    const std::string unknown = Script("getent(8) addaieventlistener(\"footstep\");", [] { Thing(8); });
    EXPECT_EQ(0u, unknown.find("ERR Unable to find AI event for [footstep]")) << unknown;
    EXPECT_EQ(0, list.count);
}

// Listeners hear within the event's reach, with the position and the originator;
// a "grenade danger" listener hears projectile pings as well as grenade pings.
TEST_F(EntityMiscTest, AiEventListenersAreNotifiedWithinReach)
{
    // The script stops at waittill, so the first run logs nothing. Its thread stays alive and is
    // woken later by the events sent from here.
    const std::string waiting = Script("e = getent(8); e addaieventlistener(\"grenade danger\");"
                                       "e waittill(\"grenade danger\", pos, who); log(pos); log(who == getent(9));",
                                       []
                                       {
                                           Thing(8).currentOrigin = Vec3{100, 0, 0};
                                           Thing(9);
                                       });
    EXPECT_EQ("", waiting);
    // The reach is read from a dvar that may not be registered in this program, so the test
    // registers it where it is missing.
    if (!Dvar_FindVar("ai_eventDistProjPing"))
        Dvar_RegisterFloat("ai_eventDistProjPing", 128, 0, FLT_MAX, DVAR_CHEAT_PROTECTED, "");
    // The listener stands at x = 100. The far event is 200 units away and the near one 50, with a
    // reach of 128 between them.
    const float far[3] = {300, 0, 0};   // projectile pings reach 128
    const float near[3] = {50, 0, 0};
    // The far event has to come first: waittill wakes once, and a thread that had already logged
    // would say nothing about it.
    Actor_BroadcastPointEvent(&g_entities[9], AI_EV_PROJECTILE_PING, ACTOR_TEAM_MASK_ALL, far);
    // The script thread gets its turn in a server frame, so the log is read after one has run.
    Frames(1);
    EXPECT_EQ(std::string::npos, scrvm::g_log.find("(300")) << scrvm::g_log;
    Actor_BroadcastPointEvent(&g_entities[9], AI_EV_PROJECTILE_PING, ACTOR_TEAM_MASK_ALL, near);
    Frames(1);
    EXPECT_NE(std::string::npos, scrvm::g_log.find("(50, 0, 0)\n1\n")) << "the position, then the originator: "
                                                                        << scrvm::g_log;
}

TEST_F(EntityMiscTest, AThirtyThirdListenerIsRefused)
{
    // Entities 100 to 132 are 33 listeners. The first 32 fill the list, and the last one, entity
    // 132, is refused.
    const std::string log = Script("for (i = 100; i < 133; i++) getent(i) addaieventlistener(\"bulletwhizby\");",
                                   []
                                   {
                                       for (int i = 100; i < 133; ++i)
                                           Thing(i);
                                   });
    EXPECT_EQ(0u, log.find("ERR Max listeners exceeded; entity id: 132")) << log;
    EXPECT_EQ(AI_EVENT_LISTENERS_MAX, g_aiEventListeners.count);
}

TEST_F(EntityMiscTest, MissileTargetAndLeavingATurret)
{
    // The target is kept as an entity handle on the missile and the offset in its missile state.
    EXPECT_EQ("", Script("getent(7) missile_settarget(getent(8), (0, 0, 40));",
                         []
                         {
                             Thing(7).classname = scr_const.rocket;
                             Thing(8);
                         }));
    EXPECT_EQ(&g_entities[8], EntHandle_GetEnt(&g_entities[7].missileTarget));
    EXPECT_EQ(40, G_MissileState(&g_entities[7])->targetOffset.z);
    // An undefined target is a valid request that clears the offset too. Leaving the argument out
    // altogether is an error.
    EXPECT_EQ("", Script("getent(7) missile_settarget(undefined);", [] { Thing(7).classname = scr_const.rocket; }));
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&g_entities[7].missileTarget));
    EXPECT_EQ(0, G_MissileState(&g_entities[7])->targetOffset.z);
    EXPECT_EQ(0u,
              Script("getent(7) missile_settarget(undefined);", [] { Thing(7); }).find("ERR Entity 7 is not a rocket"));
    EXPECT_EQ(0u, Script("getent(7) missile_settarget();", [] { Thing(7).classname = scr_const.rocket; })
                      .find("ERR parameter 1 does not exist"));

    // A player leaves the gun only if his flags say that he uses one and the entity his view is
    // locked to is a turret. The last two rows each fail one of these: no flag, and an entity of
    // another type.
    struct Case
    {
        int eFlags;
        int turretType;
        int stops;
    } cases[] = {{0x100, ET_MG42, 1}, {0x300, ET_MG42, 1}, {0, ET_MG42, 0}, {0x200, ET_GENERAL, 0}};
    static TurretInfo record;
    for (const Case &c : cases)
    {
        // The record is shared by the cases, so each one starts from a blank record.
        record = TurretInfo{};
        record.userStance = -1;
        EXPECT_EQ("", OnPlayer("p stopusingturret();",
                               [&]
                               {
                                   // The player and the gun are tied together from both sides, by
                                   // the player's viewlocked_entNum and by the gun's owner handle.
                                   g_clients[0].ps.eFlags = c.eFlags;
                                   g_clients[0].ps.viewlocked_entNum = 9;
                                   GameEntity &gun = Thing(9);
                                   gun.s.eType = c.turretType;
                                   gun.turret = &record;
                                   gun.active = 1;
                                   EntHandle_SetEnt(&gun.ownerNum, &g_entities[0]);
                               }));
        // active falls from 1 to 0 when the player leaves, so 1 - active is 1 exactly in the cases
        // that stop.
        EXPECT_EQ(c.stops, 1 - g_entities[9].active) << c.eFlags << " " << c.turretType;
        // The entity must not keep pointing at the test's record once the case is done.
        g_entities[9].turret = nullptr;
    }
}
// Entity 7 is a turret with every limit and the drop pitch at 55 and its fire
// enabled; entity 8 has no turret record.
class TurretArcTest : public EntityMiscTest
{
protected:
    // The record belongs to the test object and is not set again by OnTurret, so a change made by
    // one script is still there for the next. 55 is a value that no call here asks for, so an
    // untouched limit is easy to tell.
    void SetUp() override
    {
        EntityMiscTest::SetUp();
        memset(&record, 0, sizeof(record));
        SetLimits(55.0f);
        record.dropPitch = 55.0f;
        record.flags = 0x1003;
    }
    std::string OnTurret(const std::string &body)
    {
        // t always has the record and o has none. Their classnames matter too, because some errors
        // print them.
        return Script("t = getent(7); o = getent(8);\n" + body,
                      [this]
                      {
                          Thing(7).turret = &record;
                          Thing(7).classname = Scr_InternString("misc_turret", SCRIPTINSTANCE_SERVER, 0);
                          Thing(8).classname = Scr_InternString("script_model", SCRIPTINSTANCE_SERVER, 0);
                      });
    }
    // The four limits: pitch minimum and maximum, yaw minimum and maximum.
    float &Limit(int i) { return i & 1 ? record.arcMax[i >> 1] : record.arcMin[i >> 1]; }
    // Limit picks the array by the lowest bit of i and the axis by the next one: i = 3 is
    // arcMax[1], the largest yaw, and i = 2 is arcMin[1].
    void SetLimits(float v)
    {
        for (int i = 0; i < 4; ++i)
            Limit(i) = v;
    }
    TurretInfo record;
};

// The order has to agree with Limit: an odd value is a maximum, and the values from 2 on are yaw.
enum
{
    PITCH_MIN,
    PITCH_MAX,
    YAW_MIN,
    YAW_MAX,
};

TEST_F(TurretArcTest, ArcsTakeTheirSignAndStopAtZero)
{
    // Right and top are the negative sides, so their arcs are stored negated in the minimum:
    // setrightarc(30) gives -30. An arc below 0 is stored as 0 and not turned to the other side.
    struct Case
    {
        const char *call;
        int limit;
        float expected;
    } cases[] = {
        {"t setrightarc(30);", YAW_MIN, -30},   {"t setrightarc(-10);", YAW_MIN, 0},
        {"t setleftarc(40.5);", YAW_MAX, 40.5}, {"t setleftarc(-5);", YAW_MAX, 0},
        {"t settoparc(15);", PITCH_MIN, -15},   {"t settoparc(-1);", PITCH_MIN, 0},
        {"t setbottomarc(20);", PITCH_MAX, 20}, {"t setbottomarc(-3);", PITCH_MAX, 0},
        {"t setbottomarc(0);", PITCH_MAX, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The record keeps its values between runs, so the limit changed by the last case is put
        // back first.
        SetLimits(55.0f);
        EXPECT_EQ("", OnTurret(c.call));
        // The three limits that the call does not own must still be 55.
        for (int limit = 0; limit < 4; ++limit)
            EXPECT_EQ(limit == c.limit ? c.expected : 55.0f, Limit(limit));
    }
}

TEST_F(TurretArcTest, DropPitchAndFireSwitch)
{
    // The drop pitch may be negative, unlike an arc, and is stored as given.
    EXPECT_EQ("", OnTurret("t setdefaultdroppitch(-12.5);"));
    EXPECT_EQ(-12.5f, record.dropPitch);
    EXPECT_EQ("", OnTurret("t restoredefaultdroppitch();"));
    EXPECT_EQ(-12.5f, record.dropPitch) << "a gun without its bones keeps its drop pitch";

    // Disabling fire sets 0x4000: 0x1003 becomes 0x5003.
    EXPECT_EQ("", OnTurret("t turretfiredisable();"));
    EXPECT_EQ(0x5003u, record.flags);
    // The record still has 0x4000 from the run before, so the first call disables a gun that is
    // already disabled. The bit stays set instead of flipping, and enabling then clears it.
    EXPECT_EQ("", OnTurret("t turretfiredisable(); t turretfireenable();"));
    EXPECT_EQ(0x1003u, record.flags);
}

// Each refused call leaves the record as it was and the drop pitch is not
// measured again.
TEST_F(TurretArcTest, ErrorsOfTheTurretMethods)
{
    // Multiplies two numbers that fit a float into 1e40, which does not, so the script passes
    // infinity. Subtracting the value from itself gives a number that is not a number.
    const std::string inf = "(100000000000000000000.0 * 100000000000000000000.0)";
    struct Case
    {
        std::string call;
        const char *error;
    } cases[] = {
        {"o setrightarc(10);", "ERR entity is not a turret"},
        {"o setbottomarc(10);", "ERR entity is not a turret"},
        {"o setdefaultdroppitch(10);", "ERR entity is not a turret"},
        {"o restoredefaultdroppitch();", "ERR entity is not a turret"},
        {"o turretfiredisable();", "ERR entity type 'script_model' is not a turret"},
        {"o turretfireenable();", "ERR entity type 'script_model' is not a turret"},
        {"t setdefaultdroppitch();", "ERR illegal call to setdefaultdroppitch()"},
        {"t setdefaultdroppitch(1, 2);", "ERR illegal call to setdefaultdroppitch()"},
        {"t restoredefaultdroppitch(1);", "ERR illegal call to restoredefaultdroppitch()"},
        {"t setleftarc(" + inf + ");", "ERR invalid arc parameter in setleftarc command: inf"},
        {"t settoparc(0 - " + inf + ");", "ERR invalid arc parameter in settoparc command: -inf"},
        {"t setdefaultdroppitch(" + inf + " - " + inf + ");",
         "ERR invalid pitch parameter in setdefaultdroppitch command: "},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string log = OnTurret(c.call);
        EXPECT_EQ(0u, log.find(c.error)) << log;
        // The record is not reset between cases, so a value changed by one refused call would also
        // be seen in the later ones.
        for (int limit = 0; limit < 4; ++limit)
            EXPECT_EQ(55.0f, Limit(limit));
        EXPECT_EQ(55.0f, record.dropPitch);
        EXPECT_EQ(0x1003u, record.flags);
    }
}

// Light 2 of the map: radius 300, a 90 degree outer and 60 degree inner cone.
class LightMethodTest : public EntityMiscTest
{
protected:
    // The methods compare an entity with the light the map was compiled with, so three lights are
    // installed and the last gets values. Cones are kept as the cosine of half their angle: 90
    // degrees across is cos 45.
    void SetUp() override
    {
        EntityMiscTest::SetUp();
        CompiledPrimaryLight lights[3] = {};
        lights[2].radius = 300;
        lights[2].cosHalfFovOuter = cosf(45 * 3.14159265f / 180);
        lights[2].cosHalfFovInner = cosf(30 * 3.14159265f / 180);
        R_SetStandInPrimaryLights(lights, 3);
    }
    // The lights are global to the renderer, so they are taken away again before the base fixture
    // ends.
    void TearDown() override
    {
        R_SetStandInPrimaryLights(nullptr, 0);
        EntityMiscTest::TearDown();
    }
    std::string OnLight(
        const std::string &body, const std::function<void()> &build = [] {})
    {
        // Entity 7 refers to compiled light 2 by its index and starts with the same cone. build
        // runs last, so a test can replace these values, for example the index.
        return Script("l = getent(7);\n" + body,
                      [&]
                      {
                          GameEntity &light = Thing(7);
                          light.s.eType = ET_PRIMARY_LIGHT;
                          light.s.index = 2;
                          LerpEntityStatePrimaryLight &state = light.s.lerp.u.primaryLight;
                          // The exponent shares an array with the colour. 9 makes it visible if
                          // setting a colour touches it.
                          state.colorAndExp[3] = 9;
                          state.cosHalfFovOuter = cosf(45 * 3.14159265f / 180);
                          state.cosHalfFovInner = cosf(30 * 3.14159265f / 180);
                          build();
                      });
    }
    static const LerpEntityStatePrimaryLight &State() { return g_entities[7].s.lerp.u.primaryLight; }
};

TEST_F(LightMethodTest, FieldOfViewIsSetInDegreesAndReadInRadians)
{
    // The getters give the full angle: twice 45 degrees is 1.5708 radians and twice 30 degrees
    // 1.0472.
    const std::string log = OnLight("log(l getlightfovouter(), l getlightfovinner());");
    float outer = 0, inner = 0;
    // The numbers are read back from the log to compare them with a tolerance; ASSERT stops here
    // if the log held anything else, such as an error.
    ASSERT_EQ(2, sscanf(log.c_str(), "%f %f", &outer, &inner)) << log;
    EXPECT_NEAR(1.5708f, outer, 0.001f);
    EXPECT_NEAR(1.0472f, inner, 0.001f);

    // The arguments are full angles, so 60 and 20 are stored as the cosines of 30 and 10.
    EXPECT_EQ("", OnLight("l setlightfovrange(60, 20);"));
    EXPECT_NEAR(cosf(30 * 3.14159265f / 180), State().cosHalfFovOuter, 1e-5f);
    EXPECT_NEAR(cosf(10 * 3.14159265f / 180), State().cosHalfFovInner, 1e-5f);
    // The cosines of 30 and 29.995 degrees differ by about 0.00004. The inner one is raised to
    // 0.001 above the outer, which keeps the two cones apart.
    EXPECT_EQ("", OnLight("l setlightfovrange(60, 59.99);"));
    EXPECT_NEAR(State().cosHalfFovOuter + 0.001f, State().cosHalfFovInner, 1e-6f) << "inner at least just inside";
    // Without an inner angle: the smaller cosine of the compiled inner cone
    // and just inside the outer one.
    EXPECT_EQ("", OnLight("l setlightfovrange(80);"));
    EXPECT_NEAR(State().cosHalfFovOuter + 0.001f, State().cosHalfFovInner, 1e-6f);
    EXPECT_EQ("", OnLight("l setlightfovrange(50);"));
    EXPECT_NEAR(cosf(30 * 3.14159265f / 180), State().cosHalfFovInner, 1e-6f);
    EXPECT_EQ("", OnLight("l setlightfovrange(20);"));
    EXPECT_NEAR(cosf(30 * 3.14159265f / 180), State().cosHalfFovInner, 1e-5f);
    // A narrow cone's inner cosine is stored past 1; it reads as closed.
    EXPECT_EQ("0", OnLight("l setlightfovrange(2, 1); log(l getlightfovinner());"));
    EXPECT_GT(State().cosHalfFovInner, 1.0f);

    // The outer angle has two upper limits: 120 degrees for any light, and the compiled cone,
    // which is 90 here and refuses 100.
    struct Case
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"l setlightfovrange(0.5);", "ERR outer fov must be in the range of 1 to 120"},
        {"l setlightfovrange(120.01);", "ERR outer fov must be in the range of 1 to 120"},
        {"l setlightfovrange(100);", "ERR outer fov cannot be larger than the fov when the map was compiled"},
        {"l setlightfovrange(60, 61);", "ERR inner fov must be in the range of 0 to outer fov"},
        {"l setlightfovrange(60, -1);", "ERR inner fov must be in the range of 0 to outer fov"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string out = OnLight(c.call);
        EXPECT_EQ(0u, out.find(c.error)) << out;
        // The light still has the cone from the builder, so a refused call changed nothing.
        EXPECT_NEAR(cosf(45 * 3.14159265f / 180), State().cosHalfFovOuter, 1e-6f);
    }
}

TEST_F(LightMethodTest, ColourIntensityRadiusAndExponentKeepTheirLimits)
{
    // A channel is scaled to 255 and rounded: 0.5 gives 127.5 and is stored as 128. An intensity
    // just below 0 is taken as 0, while the table below refuses -0.01.
    EXPECT_EQ("", OnLight("l setlightcolor((1, 0.5, 2)); l setlightintensity(-0.0005); l setlightradius(120);"));
    EXPECT_EQ(255, State().colorAndExp[0]);
    EXPECT_EQ(128, State().colorAndExp[1]);
    EXPECT_EQ(255, State().colorAndExp[2]) << "clamped";
    EXPECT_EQ(9, State().colorAndExp[3]) << "the exponent stays";
    EXPECT_EQ(0, State().intensity);
    EXPECT_EQ(120, State().radius);
    // Reading the colour back divides the stored byte by 255, so 0.5 returns as 128 / 255 =
    // 0.501961.
    EXPECT_EQ("(1, 0.501961, 1) 9",
              OnLight("l setlightcolor((1, 0.5, 2)); log(l getlightcolor(), l getlightexponent());"));
    // The radius has the same small tolerance at both ends: 300.0005 is held at the compiled 300
    // and -0.0005 at 0, while 301 and -0.01 are errors.
    EXPECT_EQ("", OnLight("l setlightradius(300.0005);"));
    EXPECT_EQ(300, State().radius);
    EXPECT_EQ("", OnLight("l setlightradius(-0.0005); l setlightexponent(100);"));
    EXPECT_EQ(0, State().radius);
    EXPECT_EQ(100, State().colorAndExp[3]);

    struct Case
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"l setlightintensity(-0.01);", "ERR intensity must be >= 0"},
        {"l setlightradius(-0.01);", "ERR radius must be >= 0"},
        {"l setlightradius(301);", "ERR radius must be less than the bsp radius (300)"},
        {"l setlightexponent(101);", "ERR exponent must be in the range from 0 to 100"},
        {"l setlightexponent(-1);", "ERR exponent must be in the range from 0 to 100"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string out = OnLight(c.call);
        EXPECT_EQ(0u, out.find(c.error)) << out;
    }
    // Without the primary light type the call is refused, and the error names the entity's
    // classname.
    const std::string notLight =
        Script("getent(7) getlightradius();", [] { Thing(7).classname = scr_const.script_model; });
    EXPECT_EQ("ERR Function can only be called on a 'light' entity; actual classname is 'script_model'", notLight);
    // The entity is a light, but its index 40 lies past the three lights installed in SetUp. The
    // index has to be checked before the compiled light is looked up.
    EXPECT_EQ(
        0u,
        OnLight("l getlightradius();", [] { g_entities[7].s.index = 40; }).find("ERR primary light 40 does not exist"));
}
}   // namespace
