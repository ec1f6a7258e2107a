// The target list through level scripts: its 32 slots and their config
// strings, materials and modes, the view tests, the reticle commands, the
// players' off-screen materials, and what freeing an entity and a level start
// do to it.
#include <gtest/gtest.h>

#include <string>

#include "game/g_configstrings.h"
#include "game/g_local.h"
#include "game/g_targets.h"
#include "server/sv_scr_game_commands.h"
#include "tests/game/g_target_test_support.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gtargettest::Configstring;

// Entities 10 to 59 exist before each script, more than the list can hold, so scripts can fill it
// and still have unlisted ones left over.
class TargetTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        TargetScriptTest::SetUp();
        for (int i = 10; i < 60; ++i)
            Ent(i);
    }
};

TEST_F(TargetTest, ThirtyTwoSlotsThenTheNextIsRefusedUntilOneIsFreed)
{
    // An error ends the thread it happens in, so the refused call runs in a thread of its own and
    // the main script goes on to log. The last function is left open in the text because Script
    // adds the closing brace.
    EXPECT_EQ("ERR Maximum number of targets exceeded\n"
              "1 0 32\n"
              "0 1 32\n",
              Script("for (i = 0; i < 32; i++) target_set(getent(10 + i));\n"
                     "thread over();\n"
                     "log(target_istarget(getent(15)), target_istarget(getent(50)), target_getarray().size);\n"
                     "target_remove(getent(15));\n"
                     "target_set(getent(50));\n"
                     "log(target_istarget(getent(15)), target_istarget(getent(50)), target_getarray().size);\n"
                     "}\n"
                     "over() { target_set(getent(50)); "));
    EXPECT_EQ(32, g_targetCount);
    // Entity 15 was the sixth to be set, from 10 on, and so held slot 5. The new target takes that
    // gap; entity 41 is still in slot 31, which shows that nothing was shifted.
    EXPECT_EQ(&g_entities[50], g_targets[5].entity) << "the freed slot";
    EXPECT_EQ("\\ent\\50\\offs\\0 0 0\\mat\\-1\\offmat\\-1\\flags\\0", Configstring(CS_TARGETS + 5));
    EXPECT_EQ("\\ent\\41\\offs\\0 0 0\\mat\\-1\\offmat\\-1\\flags\\0", Configstring(CS_TARGETS + 31));
    EXPECT_NE(0, g_entities[50].flags & FL_TARGET_LIST_REFERENCE);
}

TEST_F(TargetTest, OffsetsAreExactOnTheServerAndWholeInTheConfigString)
{
    level.initializing = 1;   // the materials may still be registered
    EXPECT_EQ("", Script("e = getent(12);\n"
                         "target_set(e, (1.9, -1.9, 0));\n"
                         "target_setshader(e, \"hud_mark\");\n"
                         "target_setoffscreenshader(e, \"hud_arrow\");\n"));
    const int mark = G_MaterialIndex("hud_mark");
    const int arrow = G_MaterialIndex("hud_arrow");
    // Checks that both names were registered and got different numbers, without which the expected
    // config string below would prove little.
    ASSERT_GT(mark, 0);
    ASSERT_GT(arrow, mark);
    // The server keeps the fractions. The config string drops them toward zero, so 1.9 becomes 1
    // and -1.9 becomes -1 rather than -2.
    EXPECT_FLOAT_EQ(1.9f, g_targets[0].offset.x);
    EXPECT_FLOAT_EQ(-1.9f, g_targets[0].offset.y);
    EXPECT_EQ("\\ent\\12\\offs\\1 -1 0\\mat\\" + std::to_string(mark) + "\\offmat\\" + std::to_string(arrow) +
                  "\\flags\\0",
              Configstring(CS_TARGETS));

    // Setting a listed entity again resets its offset and keeps its materials;
    // an empty material name is none.
    EXPECT_EQ("", Script("e = getent(12);\n"
                         "target_set(e, (5, 6, 7));\n"
                         "target_set(e);\n"
                         "target_setoffscreenshader(e, \"\");\n"));
    // Setting an entity that is already listed reuses its slot, so the count stays at 1 even after
    // two more calls.
    EXPECT_EQ(1, g_targetCount);
    EXPECT_FLOAT_EQ(0.0f, g_targets[0].offset.x);
    EXPECT_EQ(mark, g_targets[0].materialIndex);
    EXPECT_EQ(-1, g_targets[0].offscreenMaterialIndex);
    EXPECT_EQ("\\ent\\12\\offs\\0 0 0\\mat\\" + std::to_string(mark) + "\\offmat\\-1\\flags\\0",
              Configstring(CS_TARGETS));
}

TEST_F(TargetTest, ModesAndTheJavelinFlagAreWrittenAndANewTargetStartsWithoutThem)
{
    EXPECT_EQ("", Script("a = getent(20);\n"
                         "target_set(a);\n"
                         "target_setattackmode(a, \"top\");\n"
                         "target_setjavelinonly(a, 1);\n"));
    // The flags are bits: top attack is 1 and javelin only is 2, which gives the 3 in the config
    // string.
    EXPECT_EQ(TARGET_FLAG_ATTACK_MODE_TOP | TARGET_FLAG_JAVELIN_ONLY, g_targets[0].flags);
    EXPECT_EQ(1, Target_GetAttackModeFlag(&g_entities[20]));
    EXPECT_EQ("\\ent\\20\\offs\\0 0 0\\mat\\-1\\offmat\\-1\\flags\\3", Configstring(CS_TARGETS));

    // Top attack is switched on again just before the removal, so the slot is given up with a flag
    // set and the next target would inherit it if it weren't cleared.
    EXPECT_EQ("", Script("a = getent(20);\n"
                         "target_setattackmode(a, \"direct\");\n"
                         "target_setjavelinonly(a, 0);\n"
                         "target_setattackmode(a, \"top\");\n"
                         "target_remove(a);\n"
                         "target_set(getent(21));\n"));
    // The freed slot is taken again: the last entity's top attack must not
    // carry over to the new one.
    EXPECT_EQ(&g_entities[21], g_targets[0].entity);
    EXPECT_EQ(0, g_targets[0].flags);
    EXPECT_EQ(0, Target_GetAttackModeFlag(&g_entities[21]));
    // An entity that is no longer listed gives 0, as does a null pointer, so callers needn't look
    // the target up first.
    EXPECT_EQ(0, Target_GetAttackModeFlag(&g_entities[20]));
    EXPECT_EQ(0, Target_GetAttackModeFlag(nullptr));
    EXPECT_EQ("\\ent\\21\\offs\\0 0 0\\mat\\-1\\offmat\\-1\\flags\\0", Configstring(CS_TARGETS));
}

TEST_F(TargetTest, ScriptErrorsLeaveTheListAsItWas)
{
    struct Case
    {
        // The statement under test, which is run in a thread beside the main script, and the error
        // line it should log.
        const char *body;
        const char *log;
    } cases[] = {
        {"target_set();", "ERR Too few arguments\n"},
        {"target_remove();", "ERR Too few arguments\n"},
        {"target_istarget();", "ERR Too few arguments\n"},
        {"target_setshader(getent(11));", "ERR Too few arguments\n"},
        {"target_remove(getent(12));", "ERR Entity 12 is not a target\n"},
        {"target_setshader(getent(12), \"\");", "ERR Entity 12 is not a target\n"},
        {"target_setjavelinonly(getent(12), 1);", "ERR Entity 12 is not a target\n"},
        {"target_setattackmode(getent(11), \"TOP\");", "ERR Incorrect mode name passed to target_setAttackMode().\n"},
        {"target_setshader(getent(11), \"never_precached\");", "ERR material \"never_precached\" not precached\n"},
        {"target_set(getent(13), \"high\");", "ERR type string is not a vector\n"},
        {"player_setoffscreenmaterial(0);", "ERR Too few arguments\n"},
        {"player_setoffscreenmaterial(4, \"hud_off\");", "ERR 4 is not a valid player number\n"},
        {"player_setoffscreendownmaterial(-1, \"hud_off\");", "ERR -1 is not a valid player number\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // Every case runs in the same test, so the list of the one before is emptied by hand. The
        // config string of slot 0 needs no clearing, as setting entity 11 writes it again.
        memset(g_targets, 0, sizeof(g_targets));
        g_targetCount = 0;
        // The trailing line shows that the error stopped its own thread alone and that one target
        // is still listed. The text closes the main body early and leaves t() open for Script to
        // close.
        EXPECT_EQ(
            std::string(c.log) + "listed 1\n",
            Script(std::string("target_set(getent(11));\nthread t();\nlog(\"listed\", target_getarray().size);\n}\n"
                               "t() { ") +
                   c.body));
        EXPECT_EQ(1, g_targetCount);
        EXPECT_EQ("\\ent\\11\\offs\\0 0 0\\mat\\-1\\offmat\\-1\\flags\\0", Configstring(CS_TARGETS));
        // A refused target_set must not have begun to fill the next slot: a bad offset, as in the
        // case with "high", is found before anything is written.
        EXPECT_EQ("", Configstring(CS_TARGETS + 1));
    }
}

TEST_F(TargetTest, ARestoredTargetIsEditedLikeAnyOther)
{
    beforeRun = []
    {
        // Written by hand with no offmat key and with offsets beyond the range of an int. Slot 3
        // is used while the slots before it are empty, so the restored target has to keep its slot
        // number.
        SV_SetConfigstring(CS_TARGETS + 3, "\\ent\\12\\offs\\1e38 -1e38 2.5\\mat\\4\\flags\\1");
        Target_RestoreFromConfigStrings();
    };
    EXPECT_EQ("1 1\n", Script("target_setjavelinonly(getent(12), 1);\n"
                              "log(target_istarget(getent(12)), target_getarray().size);"));
    // Whole numbers as far as an int goes.
    EXPECT_EQ("\\ent\\12\\offs\\2147483647 -2147483648 2\\mat\\4\\offmat\\-1\\flags\\3", Configstring(CS_TARGETS + 3));
    // The top attack flag from the restored string survives the script's edit, which adds the
    // javelin bit to it: 1 becomes 3.
    EXPECT_EQ(1, Target_GetAttackModeFlag(&g_entities[12]));
}

TEST_F(TargetTest, OffscreenMaterialsOfEachPlayerAreInfoStrings)
{
    EXPECT_EQ("", Script("player_setoffscreenmaterial(1, \"hud_off\");\n"
                         "player_setoffscreendownmaterial(3, \"hud_down\");\n"
                         "player_setoffscreenmaterial(1, \"hud_off2\");\n"));
    // The string's index is the base plus the player's number, and a second call for the same
    // player replaces the first name.
    EXPECT_EQ("\\material\\hud_off2", Configstring(CS_OFFSCREEN_MATERIALS + 1));
    EXPECT_EQ("\\material\\hud_down", Configstring(CS_OFFSCREEN_DOWN_MATERIALS + 3));
    // Player 0 set nothing, and player 1's ordinary material must not turn up among the "down"
    // materials, so both of these strings stay empty.
    EXPECT_EQ("", Configstring(CS_OFFSCREEN_MATERIALS));
    EXPECT_EQ("", Configstring(CS_OFFSCREEN_DOWN_MATERIALS + 1));
}

// "\material\<name>" must fit a config string (1023 characters): a longer
// name is refused and the player's material stays, where it once overran the
// info buffer.
TEST_F(TargetTest, OffscreenMaterialNamesPastTheConfigStringAreRefused)
{
    struct Case
    {
        const char *builtin;
        int index;
        // The key with its two backslashes takes 10 characters, which leaves 1023 - 10 = 1013 for
        // the name. The cases stand on both sides of that limit and well past it.
        int length;
        bool fits;
    } cases[] = {
        {"player_setoffscreenmaterial", CS_OFFSCREEN_MATERIALS + 2, 1013, true},
        {"player_setoffscreenmaterial", CS_OFFSCREEN_MATERIALS + 2, 1014, false},
        {"player_setoffscreendownmaterial", CS_OFFSCREEN_DOWN_MATERIALS + 2, 1014, false},
        {"player_setoffscreendownmaterial", CS_OFFSCREEN_DOWN_MATERIALS + 2, 1500, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.length));
        // A short name is set first, so a refused long one has something to leave in place. The
        // long name is built by the script itself, one letter at a time.
        const std::string body = std::string(c.builtin) + "(2, \"hud_off\");\nn = \"\";\nfor (i = 0; i < " +
                                 std::to_string(c.length) + "; i++) n += \"m\";\n" + c.builtin + "(2, n);\n";
        if (c.fits)
        {
            EXPECT_EQ("", Script(body));
            EXPECT_EQ("\\material\\" + std::string(c.length, 'm'), Configstring(c.index));
            continue;
        }
        EXPECT_EQ("ERR Material name is too long (" + std::to_string(c.length) + " characters, at most 1013)\n",
                  Script(body));
        EXPECT_EQ("\\material\\hud_off", Configstring(c.index));
    }
}

TEST_F(TargetTest, ReticleLockOnGoesToEveryClient)
{
    EXPECT_EQ("", Script("target_startreticlelockon(getent(14), 1.2345);\ntarget_clearreticlelockon();"));
    ASSERT_EQ(2, testsvring::Count());
    // A client number of -1 addresses the command to everybody instead of a single player.
    EXPECT_EQ(-1, testsvring::Get(0)->clientNum);
    EXPECT_EQ(1, testsvring::Get(0)->type);
    // The duration goes out in whole milliseconds with the rest cut off: 1.2345 seconds is 1234.5
    // and is sent as 1234.
    EXPECT_STREQ("T 14 1234", testsvring::Get(0)->text);
    EXPECT_EQ(-1, testsvring::Get(1)->clientNum);
    EXPECT_STREQ("T 1023 0", testsvring::Get(1)->text);
}

// The player stands at the origin with its eye 60 units up.
class TargetViewTest : public TargetTest
{
protected:
    void SetUp() override
    {
        TargetTest::SetUp();
        ps->viewHeightCurrent = 60.0f;
    }
    // Sets the base of the player's angle trajectory, which is where the view tests take the
    // facing from; the player's position isn't touched.
    void Face(float pitch, float yaw)
    {
        player->s.lerp.apos.trBase[0] = pitch;
        player->s.lerp.apos.trBase[1] = yaw;
    }
    // isincircle and isinrect of entity 30 at a place, fov 90.
    std::string Tests(float x, float y, float z, const char *circle, const char *rect)
    {
        // Places entity 30 again at the wanted point before the script makes it a target, so one
        // test can try many places.
        Ent(30, x, y, z);
        return Script(std::string("t = getent(30); target_set(t);\n"
                                  "log(target_isincircle(t, p, 90, ") +
                      circle + "), target_isinrect(t, p, 90, " + rect + "));");
    }
};

TEST_F(TargetViewTest, AheadIsInsideAnyCircleAndBehindIsNever)
{
    struct Case
    {
        float pitch, yaw;
        float x, y, z;
        // The radius around the middle of the view, and below it the half width and half height of
        // the rectangle, kept as text because they are pasted into the script. At (160, 80) the
        // distance is about 178.9, so 178 misses the point and 179 takes it in; the rectangle is
        // tested on each axis by itself.
        const char *circle;
        const char *rect;
        const char *log;
    } cases[] = {
        {0, 0, 500, 0, 60, "0.01", "0.01, 0.01", "1 1\n"},
        {0, 0, -500, 0, 60, "100000", "100000, 100000", "0 0\n"},
        {0, 0, 0, 500, 60, "100000", "100000, 100000", "0 0\n"},   // beside the player
        // Turned to the left the same point is straight ahead.
        {0, 90, 0, 500, 60, "0.01", "0.01, 0.01", "1 1\n"},
        {0, 90, 500, 0, 60, "100000", "100000, 100000", "0 0\n"},
        // 100 to the left of a point 200 ahead is 160 across a 90-degree view,
        // 50 up is 240 x 50 / (200 x 0.75) = 80 up.
        {0, 0, 200, 100, 110, "178", "161, 81", "0 1\n"},
        {0, 0, 200, 100, 110, "179", "159, 81", "1 0\n"},
        {0, 0, 200, 100, 110, "179", "161, 79", "1 0\n"},
        // Looking down 90 degrees, a point below the eye is ahead.
        {90, 0, 0, 0, 0, "0.01", "0.01, 0.01", "1 1\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.yaw) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        Face(c.pitch, c.yaw);
        // Without this the target of the case before would still hold its slot, and each case
        // should start from an empty list.
        memset(g_targets, 0, sizeof(g_targets));
        g_targetCount = 0;
        EXPECT_EQ(c.log, Tests(c.x, c.y, c.z, c.circle, c.rect));
    }
}

TEST_F(TargetViewTest, TheOffsetMovesTheMarkedPoint)
{
    // The entity is 500 behind the player at eye height. The offset of 1000 along x puts the
    // marked point 500 straight ahead, so the same circle fails first and then passes.
    Ent(30, -500, 0, 60);
    EXPECT_EQ("0\n1\n", Script("t = getent(30); target_set(t);\n"
                               "log(target_isincircle(t, p, 90, 1));\n"
                               "target_set(t, (1000, 0, 0));\n"
                               "log(target_isincircle(t, p, 90, 1));\n"));
}

TEST_F(TargetViewTest, ViewTestsCheckThePlayerTheFovAndTheTarget)
{
    Ent(30, 500, 0, 60);
    // One line per thread, in the order they are started. Each call gets the earlier checks right
    // and fails at the next: the argument count, then the player, the FOV and at last the target,
    // which is why the last call names a valid player and FOV.
    EXPECT_EQ("ERR Too few arguments\n"
              "ERR entity 31 is not a player\n"
              "ERR FOV must be positive\n"
              "ERR FOV must be positive\n"
              "ERR Entity 32 is not a target\n",
              Script("target_set(getent(30));\n"
                     "thread a(); thread b(); thread c(); thread d(); thread e();\n"
                     "}\n"
                     "a() { target_isincircle(getent(30)); }\n"
                     "b() { target_isincircle(getent(30), getent(31), 90, 10); }\n"
                     "c() { target_isincircle(getent(30), getent(0), 0, 10); }\n"
                     "d() { target_isinrect(getent(30), getent(0), -5, 10, 10); }\n"
                     "e() { target_isinrect(getent(32), getent(0), 90, 10, 10); "));
}

TEST_F(TargetTest, FreeingAListedEntityTakesItOut)
{
    // The second log subtracts 1 from the result for entity 17, so the 0 there means that it is
    // still a target.
    EXPECT_EQ("1\n0\n", Script("target_set(getent(16)); target_set(getent(17));\n"
                               "log(target_istarget(getent(16)));\n"
                               "freeent(16);\n"
                               "log(target_istarget(getent(17)) - 1);\n"));
    EXPECT_EQ(1, g_targetCount);
    // The slot is emptied in place and entity 17 keeps slot 1, so the number of a config string
    // goes on meaning the same target for its whole time on the list.
    EXPECT_EQ(nullptr, g_targets[0].entity);
    EXPECT_EQ("", Configstring(CS_TARGETS));
    EXPECT_EQ(&g_entities[17], g_targets[1].entity);
    // Filled with a value that can't be mistaken for a result: for an entity that isn't listed the
    // call returns false and also sets the offset to zero.
    Vec3 offset = {9, 9, 9};
    EXPECT_FALSE(Target_GetOffset(&g_entities[16], &offset));
    EXPECT_EQ(0.0f, offset.x);
}

TEST_F(TargetTest, LevelStartAndClearAllEmptyTheList)
{
    EXPECT_EQ("", Script("target_set(getent(18), (1, 2, 3)); target_set(getent(19));"));
    Vec3 offset = {};
    EXPECT_TRUE(Target_GetOffset(&g_entities[18], &offset));
    EXPECT_EQ(3.0f, offset.z);
    EXPECT_EQ(2, g_targetCount);

    Target_ClearAll();
    EXPECT_EQ(0, g_targetCount);
    // The slots are emptied along with the count; an entity pointer left behind would still look
    // like a target to code that walks the slots.
    EXPECT_EQ(nullptr, g_targets[1].entity);
    EXPECT_EQ("", Configstring(CS_TARGETS));
    EXPECT_EQ("", Configstring(CS_TARGETS + 1));

    // A level start clears every slot and config string, whatever the count.
    SV_SetConfigstring(CS_TARGETS + 31, "\\ent\\5");
    // The state is made inconsistent on purpose: a config string in slot 31 without an entity, an
    // entity in slot 3 without a config string, and a count that matches neither. A start that
    // trusted the count would miss slot 31.
    g_targets[3].entity = &g_entities[19];
    g_targetCount = 5;
    Target_Init();
    EXPECT_EQ(0, g_targetCount);
    for (int slot = 0; slot < MAX_TARGETS; ++slot)
    {
        EXPECT_EQ(nullptr, g_targets[slot].entity) << slot;
        EXPECT_EQ("", Configstring(CS_TARGETS + slot)) << slot;
    }
}
}   // namespace
