// The entity methods for use, hints, health, damage, deletion, paths, weapon
// pickups' ammunition and friendly chains, through level scripts.
#include "tests/game/scr/g_scr_entity_test_support.h"

#include <climits>
#include <string>

#include "ai/ai.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_frame.h"
#include "game/item/g_items.h"
#include "game/trigger/g_trigger.h"
#include "game/g_use.h"
#include "game/g_use_standins.h"
#include "gameshared/weapon/bg_weapons.h"
#include "server/sv_scr_game_commands.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_console.h"
#include "tests/support/weapon_table.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gscrenttest::EntityMethodTest;

// The use tests' fixture. Run adds the level's constant strings to what a test builds, and Classed
// makes an entity whose classname is one of them. The state that G_ResetUseStandins clears is
// shared between tests, so it is reset on both sides of each.
class EntityUseTest : public EntityMethodTest
{
protected:
    void SetUp() override
    {
        EntityMethodTest::SetUp();
        G_ResetUseStandins();
    }
    void TearDown() override
    {
        G_ResetUseStandins();
        EntityMethodTest::TearDown();
    }
    // Runs the body with the level's constant strings in place, so that
    // classnames can be given by them.
    std::string Run(const std::string &body, const std::function<void()> &build)
    {
        // The strings are made inside the level's own callback and before build, because build
        // reads their ids from scr_const and would otherwise find them not yet set for this level.
        return Level(body,
                     [&]
                     {
                         Scr_CreateConstStrings();
                         build();
                     });
    }
    // Makes entity n with the given classname. 255 is what a trigger's hintString holds without a
    // hint, the value sethintstring("") puts back. A caller that wants another hint, or fills
    // another member of kind, does so after this call.
    static GameEntity &Classed(int n, ScrStringId classname)
    {
        GameEntity &ent = Plain(n);
        ent.classname = classname;
        ent.kind.trigger.hintString = 255;
        return ent;
    }
};

// A player on the turret he uses leaves it instead of firing its use
// routine; anyone else sets the routine off with the "trigger" notify.
TEST_F(EntityUseTest, UseByOnTheTurretItsUserIsOnMakesHimLeaveIt)
{
    // Three runs part the cases. With active 1 and the view locked to entity 5 the player leaves
    // it and the handler stays 6; EF_TURRET_ACTIVE decides whether active ends at 2 or at 0.
    // Without active the lock alone does not count as being on the turret, so the use routine runs
    // and moves the handler from 6 to 7.
    EXPECT_EQ("", Run("getent(5) useby(getent(0));",
                      [this]
                      {
                          Plain(5).handler = 6;   // a hurt trigger: its use turns it on
                          GameEntity &p = Player(0, "P");
                          p.active = 1;
                          p.client->ps.viewlocked_entNum = 5;
                          p.client->ps.eFlags = EF_TURRET_ACTIVE;
                      }));
    EXPECT_EQ(g_entities[0].active, 2) << "mounted turrets are left with active 2";
    EXPECT_EQ(g_entities[5].handler, 6) << "the use routine did not run";

    EXPECT_EQ("", Run("getent(5) useby(getent(0));",
                      [this]
                      {
                          Plain(5).handler = 6;
                          GameEntity &p = Player(0, "P");
                          p.active = 1;
                          p.client->ps.viewlocked_entNum = 5;
                      }));
    EXPECT_EQ(g_entities[0].active, 0);

    EXPECT_EQ("", Run("getent(5) useby(getent(0));",
                      [this]
                      {
                          Plain(5).handler = 6;
                          Player(0, "P").client->ps.viewlocked_entNum = 5;   // not active
                      }));
    EXPECT_EQ(g_entities[5].handler, 7) << "the use routine ran";
    EXPECT_EQ(g_entities[5].inUseByScript, 0);
}

// HINT_INHERIT is known for the use trigger but not for the script_model, where it fails just as a
// made-up name does. The error repeats the name as the script spelled it.
TEST_F(EntityUseTest, CursorHintNamesAreMatchedWithoutCase)
{
    struct Case
    {
        const char *name;
        bool trigger;
        int hint;   // -2: the error
    };
    // The number is compared for triggers only. A script_model accepts the hint too, but its
    // kind.trigger.cursorHint must stay 0, so in those rows the number says no more than that no
    // error is expected.
    const Case cases[] = {
        {"hint_activate", true, 3}, {"HINT_NOICON", false, 1},   {"Hint_Spectator", false, 6},
        {"hint_inherit", true, -1}, {"HINT_INHERIT", false, -2}, {"HINT_BOGUS", true, -2},
    };
    for (const Case &c : cases)
    {
        // The list of valid names goes to the console and not into the script's error, so old
        // output has to be gone before it is searched.
        testconsole::g_console.clear();
        const std::string log = Run(std::string("getent(5) setcursorhint(\"") + c.name + "\");",
                                    [&] { Classed(5, c.trigger ? scr_const.trigger_use : scr_const.script_model); });
        if (c.hint == -2)
        {
            EXPECT_EQ("ERR " + std::string(c.name) +
                          " is not a valid hint type. See above for list of valid hint types\n",
                      log);
            EXPECT_NE(testconsole::g_console.find("List of valid hint type strings\nHINT"), std::string::npos);
            // The list has the HINT_INHERIT line for a trigger and leaves it out otherwise, in
            // step with where the name is accepted.
            EXPECT_EQ(testconsole::g_console.find("HINT_INHERIT (for") != std::string::npos, c.trigger) << c.name;
            EXPECT_NE(testconsole::g_console.find("HINT_SPECTATOR\n"), std::string::npos);
        }
        else
        {
            EXPECT_EQ("", log) << c.name;
            EXPECT_EQ(g_entities[5].kind.trigger.cursorHint, c.trigger ? c.hint : 0) << c.name;
        }
    }

    // A mover keeps its path: the hint is accepted but not stored over it.
    EXPECT_EQ("", Run("getent(5) setcursorhint(\"HINT_ACTIVATE\");",
                      []
                      {
                          GameEntity &mover = Classed(5, scr_const.script_model);
                          // The type tells setcursorhint that kind holds a mover's path. A hint
                          // written through kind.trigger would land on that same memory and spoil
                          // moverPos1.
                          mover.s.eType = ET_SCRIPTMOVER;
                          mover.kind.mover.pos.moverPos1 = {1, 2, 3};
                      }));
    EXPECT_EQ(g_entities[5].kind.mover.pos.moverPos1.x, 1.0f);
}

// 48 different texts fill the table; the 49th fails, a repeat does not; the
// empty text clears a trigger's and an actor's hint.
TEST_F(EntityUseTest, HintStringsShareFortyEightSlots)
{
    // The script goes on after an error, so one run covers all the cases. The empty text comes
    // first: if it took a slot, the 48 that follow would not fit and an error would come before
    // "repeated". The loop fills slots 0 to 47; asking again for 3 finds slot 3; 48 is one too
    // many and leaves entity 5 at 3.
    const std::string log = Run("getent(9) sethintstring(&\"\");\n"
                                "t = getent(5);\n"
                                "for (i = 0; i < 48; i++) t sethintstring(\"text\", i);\n"
                                "t sethintstring(\"text\", 3);\n"
                                "log(\"repeated\");\n"
                                "t sethintstring(\"text\", 48);\n"
                                "getent(6) sethintstring(\"\");\n"
                                "getent(7) sethintstring(\"\");\n"
                                "getent(8) sethintstring(\"text\", 1);\n"
                                "t sethintstring();",
                                []
                                {
                                    Classed(5, scr_const.trigger_use);
                                    // Start values other than "no hint", 7 here and 9 for the
                                    // actor, make the clearing visible. Afterwards a trigger holds
                                    // 255 and an actor -1.
                                    Classed(6, scr_const.trigger_radius).kind.trigger.hintString = 7;
                                    Classed(7, scr_const.script_model).actor = &g_actors[0];
                                    // Neither a trigger nor an actor, so it is refused although
                                    // its text already has a slot.
                                    Classed(8, scr_const.script_model);
                                    Classed(9, scr_const.trigger_use_touch).kind.trigger.hintString = 7;
                                    Actor_SetHintString(&g_actors[0], 9);
                                });
    EXPECT_EQ("repeated\n"
              "ERR Too many different hintstring values. Max allowed is 48 different strings\n"
              "ERR The setHintString command only works on trigger_use entities, trigger_radius and actors.\n"
              "ERR parameter 1 does not exist\n",
              log);
    EXPECT_EQ(g_entities[5].kind.trigger.hintString, 3) << "the repeat found its slot; the 49th changed nothing";
    EXPECT_EQ(g_entities[6].kind.trigger.hintString, 255);
    EXPECT_EQ(Actor_GetHintString(&g_actors[0]), -1);
    EXPECT_EQ(g_entities[9].kind.trigger.hintString, 255) << "an empty text clears the hint and takes no slot";
    char held[64];
    // The texts are kept as configstrings from CS_HINT_STRINGS on, so the last of the 48 is at 47
    // and must carry the number given with it.
    SV_GetConfigstring(CS_HINT_STRINGS + 47, held, sizeof(held));
    EXPECT_NE(std::string(held).find("47"), std::string::npos);
}

// A trigger_radius may have a hint string but not this flag: the call is refused and requireLookAt
// stays 0.
TEST_F(EntityUseTest, RequireLookAtOnlyOnUseTriggers)
{
    EXPECT_EQ("ERR The UseTriggerRequireLookAt command only works on trigger_use entities.\n",
              Run("getent(5) usetriggerrequirelookat(); getent(6) usetriggerrequirelookat();",
                  []
                  {
                      Classed(5, scr_const.trigger_use);
                      Classed(6, scr_const.trigger_radius);
                  }));
    EXPECT_EQ(g_entities[5].kind.trigger.requireLookAt, 1);
    EXPECT_EQ(g_entities[6].kind.trigger.requireLookAt, 0);
}

TEST_F(EntityUseTest, NormalHealthOfPlayersAndOtherEntities)
{
    const testsvring::ActiveSlot player(0);   // the droppable refresh reaches a client in the game
    testconsole::g_console.clear();
    // A player's maximum is read from the client, 50 / 100, and another entity's from the entity
    // itself, 10 / 40. Entity 6 has no maximum; instead of dividing by 0 the method gives 0 and
    // warns on the console.
    EXPECT_EQ("0.5\n0.25\n0\n", Run("log(getent(0) getnormalhealth()); log(getent(5) getnormalhealth());"
                                    "log(getent(6) getnormalhealth());",
                                    [this]
                                    {
                                        GameEntity &p = Player(0, "P");
                                        p.health = 50;
                                        p.client->maxHealth = 100;
                                        Plain(5).health = 10;
                                        g_entities[5].maxhealth = 40;
                                        Plain(6).health = 10;
                                    }));
    EXPECT_NE(testconsole::g_console.find("WARNING: GetNormalHealth called on entity with 0 maxHealth.\n"),
              std::string::npos);

    // 2.0 is full health; 0.001 of 100 rounds up to the least health of 1.
    EXPECT_EQ("", Run("getent(0) setnormalhealth(0.25); getent(5) setnormalhealth(2.0);"
                      "getent(6) setnormalhealth(0.001); getent(7) setnormalhealth(0.5);",
                      [this]
                      {
                          GameEntity &p = Player(0, "P");
                          p.health = 10;
                          p.client->maxHealth = 90;
                          for (int n : {5, 6, 7})
                          {
                              Plain(n).health = 30;
                              g_entities[n].maxhealth = 100;
                          }
                          g_entities[7].health = 0;   // dead: left as it is
                      }));
    EXPECT_EQ(g_entities[0].health, 23) << "22.5 rounds to nearest";
    // Setting a player's health also sends a command to that client, number 0 here. It is still
    // the last one after entities 5 to 7 were set, so those sent none.
    EXPECT_EQ(LastCommand(), "J \"0\"");
    // Count() - 1 is the index used next, so an empty ring must stop the test here.
    ASSERT_GT(testsvring::Count(), 0);
    EXPECT_EQ(testsvring::Get(testsvring::Count() - 1)->clientNum, 0);
    EXPECT_EQ(g_entities[5].health, 100);
    EXPECT_EQ(g_entities[6].health, 1);
    EXPECT_EQ(g_entities[7].health, 0);

    // The fraction must be above 0, and so must the maximum, which entity 6 was not given. The
    // message shows the targetname, or <not set> where there is none.
    EXPECT_EQ("ERR setNormalHealth must be greater than 0 (tried to set 0 on ent 5, name <not set>)\n"
              "ERR entity's max health must be greater than 0 to call setNormalHealth (ent 6, name door)\n",
              Run("getent(5) setnormalhealth(0); getent(6) setnormalhealth(0.5);",
                  []
                  {
                      Plain(5).maxhealth = 100;
                      Plain(6).targetname = Scr_InternString("door", gdobjtest::kInst, 0);
                  }));
}

// A script may give an entity or a player any positive health, up to the
// int range's end: the fraction of it is worked out exactly, so full health
// is the maximum itself and never more, nor a conversion out of range.
TEST_F(EntityUseTest, NormalHealthOfAMaximumNearTheIntRangesEnd)
{
    // Floats can't hold these maxima exactly. INT_MAX becomes 2147483648, one past the int range,
    // 123456789 becomes 123456792 and 2147483000 becomes 2147483008, so a product worked out in
    // float would miss the maximum or overflow on the way back to int.
    const struct
    {
        int maxHealth;
        const char *fraction;
        int health;
    } cases[] = {
        {INT_MAX, "1", INT_MAX},       {INT_MAX, "2.0", INT_MAX},
        {INT_MAX, "0.5", 1073741824},   // 1073741823.5 rounds up
        {123456789, "1", 123456789},    // not the float nearest to it
        {2147483000, "1", 2147483000},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.maxHealth) + " x " + c.fraction);
        const int maxHealth = c.maxHealth;
        EXPECT_EQ("", Run(std::string("getent(0) setnormalhealth(") + c.fraction + "); getent(5) setnormalhealth(" +
                              c.fraction + ");",
                          [this, maxHealth]
                          {
                              GameEntity &p = Player(0, "P");
                              p.health = 10;
                              p.client->maxHealth = maxHealth;
                              Plain(5).health = 10;
                              g_entities[5].maxhealth = maxHealth;
                          }));
        EXPECT_EQ(c.health, g_entities[0].health);
        EXPECT_EQ(c.health, g_entities[5].health);
    }
}

TEST_F(EntityUseTest, DoDamageChecksItsArgumentsAndRoutesDestructibles)
{
    // The first call has one argument, too few, hence the usage text. In the second, 1e20 x 1e20
    // is past a float's range and becomes infinity, which makes the source vector invalid.
    const std::string errors = Run("getent(5) dodamage(10); big = 100000000000000000000.0;"
                                   "getent(5) dodamage(10, (1, big * big, 0));",
                                   [] { Plain(5); });
    // Only the start of the log is compared, up to the vector's first component, so the way
    // infinity is printed does not matter.
    EXPECT_EQ(0u, errors.find("ERR Usage: doDamage( <health>, <source position>, <attacker>, "
                              "<destructible_piece_index>, <means of death> )\n"
                              "ERR Source Damage vector is invalid : 1.000000 "))
        << errors;

    // Four or more arguments damage the one piece (30 x a bullet scale of 2),
    // which passes on its damageEntity share, half; the cart then takes that
    // 30 as any direct hit, on its body. Fewer damage the pieces as a blast,
    // which passes the damage on whole for a record without a definition. A
    // piece past the definition passes nothing, and the least hit is 1.
    static XModel model;
    // The pieces, the definition and the records are static because the definition and the
    // entities hold pointers to them, and the entities outlive this function's own variables.
    static DestructiblePiece pieces[3];
    for (DestructiblePiece &p : pieces)
    {
        memset(&p, 0, sizeof(p));
        p.maxHealth = 100;
        p.states[0].model = &model;
        p.bulletDamageScale = 2.0f;
        p.damageEntity = 0.5f;
    }
    static DestructibleDef def = {"crate", nullptr, 3, pieces, 0};
    static Destructible withDef, without, past;
    // Entity 5: piece 2 takes 30 x 2 = 60, which leaves 40, and passes on half, 30. That costs the
    // body, piece 0, 60 as well and the entity 30 health. Entity 7 takes the blast's 30 whole.
    // Entity 8 names piece 3, where the definition has 0 to 2. The unknown means of death raises
    // no error.
    EXPECT_EQ("", Run("getent(5) dodamage(30, (0, 0, 0), getent(6), 2, \"nosuchdeath\");"
                      "getent(7) dodamage(30, (0, 0, 0));"
                      "getent(8) dodamage(30, (0, 0, 0), getent(6), 3);",
                      []
                      {
                          for (Destructible *r : {&withDef, &without, &past})
                          {
                              memset(r, 0, sizeof(*r));
                              r->def = r == &without ? nullptr : &def;
                          }
                          // Gives the pieces their starting health of 100 from the definition, so
                          // def has to be set first. The record named past is left at zeros, so a
                          // hit on its pieceHealth[3] would show.
                          G_DestructibleSetUpPieces(&withDef);
                          const struct
                          {
                              int n;
                              Destructible *record;
                          } ents[] = {{5, &withDef}, {7, &without}, {8, &past}};
                          for (const auto &e : ents)
                          {
                              GameEntity &ent = Plain(e.n, {100, 0, 0});
                              ent.health = 100;
                              ent.takedamage = 1;
                              ent.destructible = e.record;
                          }
                          Plain(6);
                      }));
    EXPECT_EQ(withDef.pieceHealth[2], 40);
    EXPECT_EQ(withDef.pieceHealth[0], 40);
    EXPECT_EQ(g_entities[5].health, 70);
    EXPECT_EQ(g_entities[7].health, 70);
    EXPECT_EQ(past.pieceHealth[3], 0) << "no such piece";
    EXPECT_EQ(g_entities[8].health, 99);
}

// Past the int range the conversion to whole points would be undefined (it
// gave INT_MIN, and so 1 point): such a damage is refused and deals none.
TEST_F(EntityUseTest, DoDamagePastTheIntRangeIsRefusedBeforeItBecomesPoints)
{
    struct Case
    {
        const char *damage;
        const char *error;   // null: dealt
    };
    // An int ends at 2147483647, so 2000000000.0 is dealt and 3000000000.0 is refused. Both signs
    // are tried, and infinity from big * big, since the conversion is undefined for each of them.
    const Case cases[] = {
        {"3000000000.0", "ERR damage 3e+09 is out of range\n"},
        {"0 - 3000000000.0", "ERR damage -3e+09 is out of range\n"},
        {"1000000000000000000000000000000.0", "ERR damage 1e+30 is out of range\n"},
        {"big * big", "ERR damage inf is out of range\n"},
        {"0 - big * big", "ERR damage -inf is out of range\n"},
        {"2000000000.0", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.damage);
        const std::string errors =
            Run(std::string("big = 100000000000000000000.0; getent(5) dodamage(") + c.damage + ", (0, 0, 0));",
                []
                {
                    GameEntity &ent = Plain(5, {100, 0, 0});
                    ent.health = 100;
                    ent.takedamage = 1;
                });
        EXPECT_EQ(c.error ? c.error : "", errors);
        // A dealt damage is far above the health of 100, so the health must end at 0 or less; its
        // exact value is left open.
        if (c.error)
            EXPECT_EQ(100, g_entities[5].health) << "a refused damage deals nothing";
        else
            EXPECT_GE(0, g_entities[5].health) << "a damage inside the range is dealt whole";
    }
}

// Entity 5 is deleted last, which shows that the two refusals before it did not stop the script.
TEST_F(EntityUseTest, DeleteFreesButNeverAPlayerNorTheThinkingEntity)
{
    EXPECT_EQ("ERR Cannot delete a client entity\nERR Cannot delete entity during its think\n",
              Run("getent(0) delete(); getent(6) delete(); getent(5) delete();",
                  [this]
                  {
                      Player(0, "P");
                      Plain(5);
                      Plain(6);
                      // Makes entity 6 the one that is thinking. The field belongs to the global
                      // level state, so it is set back to -1 below and later code is not taken for
                      // part of that think.
                      level.runningEntity = 6;
                  }));
    level.runningEntity = -1;
    EXPECT_TRUE(g_entities[0].inUse);
    EXPECT_TRUE(g_entities[6].inUse);
    EXPECT_FALSE(g_entities[5].inUse);
}

// ET_ACTOR passes as a sentient and gets flag 0x20000; ET_GENERAL is refused. For paths the
// classname decides: a script_model can't connect them, and a script_brushmodel must have its flag
// set, which entity 7 lacks and entity 9 is given as FL_DISCONNECTED_PATHS.
TEST_F(EntityUseTest, StableMissilesAndDynamicPaths)
{
    EXPECT_EQ("ERR Type should be a sentient or a vehicle\n"
              "ERR script_brushmodel must have DYNAMICPATH set to disconnect paths\n"
              "ERR entity of type 'script_model' cannot connect paths \n",
              Run("getent(5) setstablemissile(1); getent(6) setstablemissile(1);"
                  "getent(7) disconnectpaths(); getent(8) connectpaths();"
                  "getent(9) disconnectpaths(); getent(9) connectpaths();",
                  []
                  {
                      Plain(5).s.eType = ET_ACTOR;
                      Plain(6).s.eType = ET_GENERAL;
                      Classed(7, scr_const.script_brushmodel);
                      Classed(8, scr_const.script_model);
                      Classed(9, scr_const.script_brushmodel).flags = FL_DISCONNECTED_PATHS;
                      path_test::Begin();   // no nodes: nothing to cut
                  }));
    EXPECT_EQ(g_entities[5].flags & 0x20000, 0x20000);
    EXPECT_EQ(g_entities[6].flags & 0x20000, 0);
    // Entity 9 disconnected (its time is kept) and then connected again.
    EXPECT_EQ(g_entities[9].pathDisconnectTime, level.time);
    EXPECT_EQ(g_entities[9].flags & FL_PATHS_CONNECTED, FL_PATHS_CONNECTED);
    EXPECT_EQ(g_entities[8].flags & FL_PATHS_CONNECTED, 0);
}

// The clip takes no more than the weapon's clip size; an empty slot stays
// empty.
TEST_F(EntityUseTest, ItemWeaponSetAmmoClampsToTheClipSize)
{
    // The weapon table is global, so it is kept here and put back after the script; later tests
    // then find it as it was.
    const WeaponTable saved = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    weapontest::testWeaponDefs[3].clipSize = 30;
    // 45 is cut to the clip size, 30, while the reserve takes its 90 as given. The call for slot 1
    // gives no error but writes nothing, as that slot's itemIndex is 0. The count -1 and slot 2
    // are refused, so 30 and 90 stand to the end.
    EXPECT_EQ("ERR Entity is not an item.\n"
              "ERR Ammo count must not be negative\n"
              "ERR Value out of range.  Allowed values: 0 to 1\n",
              Run("getent(6) itemweaponsetammo(1, 1);"
                  "getent(5) itemweaponsetammo(45, 90); getent(5) itemweaponsetammo(5, 6, 1);"
                  "getent(5) itemweaponsetammo(-1, 6); getent(5) itemweaponsetammo(1, 1, 2);",
                  []
                  {
                      GameEntity &item = Plain(5);
                      item.s.eType = ET_ITEM;
                      item.s.index = 3;
                      item.kind.item.slots[0] = ItemAmmoSlot{1, 1, 3 + 128};
                      Plain(6);
                  }));
    bg_weaponTable = saved;
    EXPECT_EQ(g_entities[5].kind.item.slots[0].clipAmmo, 30);
    EXPECT_EQ(g_entities[5].kind.item.slots[0].reserveAmmo, 90);
    EXPECT_EQ(g_entities[5].kind.item.slots[1].itemIndex, 0);
    EXPECT_EQ(g_entities[5].kind.item.slots[1].clipAmmo, 0);
}

// The caller is checked before the argument: entity 5 is refused for not being a player, although
// getent(0) is no pathnode either. A player without an argument gets the usage text, and an entity
// passed as the node is refused.
TEST_F(EntityUseTest, FriendlyChainsAreForPlayersWithOneNode)
{
    EXPECT_EQ("ERR Entity must be a player\n"
              "ERR sentient SetFriendlyChain <node>, where <none> is on a friendly chain.\n"
              "ERR not a pathnode\n",
              Run("getent(5) setfriendlychain(getent(0)); getent(0) setfriendlychain();"
                  "getent(0) setfriendlychain(getent(5));",
                  [this]
                  {
                      SentientPlayer(0);
                      Plain(5);
                  }));
}
}   // namespace
