// Trigger spawns: the keys, flags and contents each class takes from the map,
// the errors of bad blocks, the hint strings of use triggers and the disk's
// band around its circle.
#include "tests/game/spawn/g_spawn_test_support.h"
#include "tests/game/trigger/g_touch_world_fixture.h"

#include "game/trigger/g_trigger.h"
#include "tests/support/test_errors.h"

using namespace gspawntest;

namespace
{
// Builds map text, runs it through the spawner and compares the resulting entity fields, console
// prints and raised errors. TriggerSpawnTest goes through Spawn with a world block in front, and
// SpawnOne hands back the single entity that came of it. Because it accepts exactly one, tests
// that spawn repeatedly call G_ResetEntityPool in between; configstrings outlive that reset, which
// the hint string tests build on. TriggerDiskTest instead calls the spawn function directly inside
// the touch world, so that the spawned volume can be walked through by a player.
const char kMarker[] = "\x15";

class TriggerSpawnTest : public MapSpawnTest
{
protected:
    // Returns null unless exactly one entity was spawned, so leftovers from an earlier spawn fail
    // the caller's null check. An error code of -1 means that nothing was raised; tests that
    // expect a drop call Spawn themselves.
    GameEntity *SpawnOne(const std::vector<std::pair<std::string, std::string>> &keys)
    {
        Raised raised = Spawn(kWorld + Block(keys));
        EXPECT_EQ(-1, raised.code) << raised.message;
        std::vector<GameEntity *> ents = Spawned();
        return ents.size() == 1 ? ents[0] : nullptr;
    }
};

// Spawnflags 1, 2 and 4 add 0x40000, 0x80000 and 0x100000 to the contents, which start as
// 0x40000000. So 6 gives 0x40180000. In 27 (1, 2, 8 and 16) the last two together add 0x8 and take
// 0x40000000 away, leaving 0xC0008. A wait of 0 or -1 sets 0x40, which trigger_once has without
// any wait key; 0.5 does not set it. On trigger_damage a wait of -1 sets 0x200 instead.
TEST_F(TriggerSpawnTest, EachClassTakesItsHandlerContentsAndFlags)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        int handler;
        int contents;
        int spawnflags;   // after the spawn
    } cases[] = {
        {{{"classname", "trigger_multiple"}}, 4, 0x40000000, 0},
        {{{"classname", "trigger_multiple"}, {"spawnflags", "27"}, {"wait", "-1"}}, 4, 0xC0008, 27 | 0x40},
        {{{"classname", "trigger_multiple"}, {"spawnflags", "6"}, {"wait", "0"}}, 4, 0x40180000, 6 | 0x40},
        {{{"classname", "trigger_multiple"}, {"wait", "0.5"}}, 4, 0x40000000, 0},
        {{{"classname", "trigger_once"}, {"spawnflags", "1"}}, 4, 0x40040000, 1 | 0x40},
        {{{"classname", "trigger_friendlychain"}, {"target", "chain1"}}, 5, 0x40000000, 0},
        {{{"classname", "trigger_hurt"}}, 7, 0x405C0008, 0},
        {{{"classname", "trigger_hurt"}, {"spawnflags", "1"}}, 6, 0x405C0008, 1},
        {{{"classname", "trigger_damage"}, {"wait", "-1"}}, 8, 0x405C0008, 0x200},
        {{{"classname", "trigger_damage"}, {"spawnflags", "4"}}, 8, 0x405C0008, 4},
        {{{"classname", "trigger_lookat"}}, 0, 0x20000000, 0},
        {{{"classname", "trigger_use"}}, ENTITY_HANDLER_TRIGGER_USE, 0x200000, 0},
        {{{"classname", "trigger_use_touch"}}, ENTITY_HANDLER_TRIGGER_USE, 0x200000, 0},
    };
    for (Case &c : cases)
    {
        // Each case gets a valid brush model, since these classes are killed at spawn without one.
        c.keys.push_back({"model", "*1"});
        c.keys.push_back({"origin", "10 20 30"});
        SCOPED_TRACE(Block(c.keys));
        G_ResetEntityPool();
        GameEntity *ent = SpawnOne(c.keys);
        ASSERT_NE(nullptr, ent);
        EXPECT_EQ(c.handler, ent->handler);
        EXPECT_EQ(c.contents, ent->contents);
        EXPECT_EQ(c.spawnflags, ent->spawnflags);
        EXPECT_EQ(SVF_NOCLIENT, ent->svFlags);
        // The mask keeps the check to these two bits; other bits of eFlags may differ.
        EXPECT_EQ(0x21, ent->s.lerp.eFlags & 0x21) << "a brush without a model index";
        EXPECT_EQ(1, ent->linked);
        EXPECT_EQ("", testconsole::g_console);
    }
}

TEST_F(TriggerSpawnTest, HurtAndDamageKeysAndTheirDefaults)
{
    GameEntity *hurt = SpawnOne({{"classname", "trigger_hurt"}, {"model", "*1"}});
    ASSERT_NE(nullptr, hurt);
    EXPECT_EQ(5, hurt->dmg) << "no dmg hurts for 5";
    G_ResetEntityPool();
    hurt = SpawnOne({{"classname", "trigger_hurt"}, {"model", "*1"}, {"dmg", "40"}});
    ASSERT_NE(nullptr, hurt);
    EXPECT_EQ(40, hurt->dmg);

    G_ResetEntityPool();
    GameEntity *damage =
        SpawnOne({{"classname", "trigger_damage"}, {"model", "*1"}, {"threshold", "50"}, {"accumulate", "100"}});
    ASSERT_NE(nullptr, damage);
    EXPECT_EQ(50, damage->kind.trigger.threshold);
    EXPECT_EQ(100, damage->kind.trigger.accumulate);
    // Health is the counter of damage taken, not a life total: hits lower it and a reaction sets
    // it back to 32000.
    EXPECT_EQ(32000, damage->health);
    EXPECT_EQ(1, damage->takedamage);
}

TEST_F(TriggerSpawnTest, ABadBrushModelKillsTheTriggerWithItsClassInThePrint)
{
    struct Case
    {
        const char *classname;
        const char *printed;
    } cases[] = {
        {"trigger_multiple", "Killing trigger at (1.500000 -2.000000 3.000000) because the brush model is invalid.\n"},
        {"trigger_hurt", "Killing trigger at (1.500000 -2.000000 3.000000) because the brush model is invalid.\n"},
        {"trigger_damage", "Killing trigger at (1.500000 -2.000000 3.000000) because the brush model is invalid.\n"},
        {"trigger_use",
         "Killing trigger_use_shared at (1.500000 -2.000000 3.000000) because the brush model is invalid.\n"},
        {"trigger_lookat",
         "Killing trigger_lookat at (1.500000 -2.000000 3.000000) because the brush model is invalid.\n"},
    };
    for (const Case &c : cases)
    {
        // The empty string stands for a block with no model key at all. All three end the same
        // way: the entity is gone and the level goes on, so the code stays -1.
        for (const char *model : {"*0", "*3", ""})
        {
            SCOPED_TRACE(std::string(c.classname) + " " + model);
            G_ResetEntityPool();
            std::vector<std::pair<std::string, std::string>> keys = {{"classname", c.classname},
                                                                     {"origin", "1.5 -2 3"}};
            if (model[0])
                keys.push_back({"model", model});
            ASSERT_EQ(-1, Spawn(kWorld + Block(keys)).code);
            EXPECT_TRUE(Spawned().empty());
            // The text is searched for within the console, so other prints do not matter. The
            // origin comes out with six decimals here, unlike in the drop messages of the next
            // test.
            EXPECT_NE(std::string::npos, testconsole::g_console.find(c.printed)) << testconsole::g_console;
        }
    }
}

// These blocks end the load with ERR_DROP instead of removing one entity. The disk shares the
// radius check and so reports itself as trigger_radius. The friendly chain block has a valid
// model, which leaves the absent target as its only fault.
TEST_F(TriggerSpawnTest, MissingKeysDropTheLevel)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        const char *message;
    } cases[] = {
        {{{"classname", "trigger_friendlychain"}, {"model", "*1"}},
         "trigger_friendlychain must target a friendly chain node"},
        {{{"classname", "trigger_radius"}, {"height", "10"}}, "radius not specified for trigger_radius at (1 -2.5 3)"},
        {{{"classname", "trigger_radius"}, {"radius", "10"}}, "height not specified for trigger_radius at (1 -2.5 3)"},
        {{{"classname", "trigger_disk"}}, "radius not specified for trigger_radius at (1 -2.5 3)"},
    };
    for (Case &c : cases)
    {
        c.keys.push_back({"origin", "1 -2.5 3"});
        SCOPED_TRACE(Block(c.keys));
        G_ResetEntityPool();
        Raised raised = Spawn(kWorld + Block(c.keys));
        EXPECT_EQ(ERR_DROP, raised.code);
        // Raised messages carry kMarker in front, so the expected text needs it too.
        EXPECT_EQ(std::string(kMarker) + c.message, raised.message);
    }
}

// A trigger_radius stands on its origin, with z from 0 to the height, and is as wide as its radius
// to each side. A disk needs no height: it extends 100000 up and down, and its box is 64 wider
// than the radius, so 200 gives 264.
TEST_F(TriggerSpawnTest, RadiusAndDiskBounds)
{
    GameEntity *radius = SpawnOne(
        {{"classname", "trigger_radius"}, {"radius", "64"}, {"height", "128"}, {"spawnflags", "2"}, {"wait", "0"}});
    ASSERT_NE(nullptr, radius);
    EXPECT_EQ(-64, radius->mins.x);
    EXPECT_EQ(0, radius->mins.z);
    EXPECT_EQ(64, radius->maxs.y);
    EXPECT_EQ(128, radius->maxs.z);
    EXPECT_EQ(0x21, radius->svFlags);
    // 0x40000000 is the starting value, spawnflag 2 adds 0x80000, and 0x200000 is the bit that
    // trigger_use has as its whole contents.
    EXPECT_EQ(0x40280000, radius->contents) << "players, allies and the use bit";
    EXPECT_EQ(2 | 0x40, radius->spawnflags);
    EXPECT_EQ(4, radius->handler);
    EXPECT_EQ(0, radius->kind.trigger.cursorHint);
    // 255 means that no hint string was given.
    EXPECT_EQ(255, radius->kind.trigger.hintString);

    G_ResetEntityPool();
    GameEntity *disk = SpawnOne({{"classname", "trigger_disk"}, {"radius", "200"}});
    ASSERT_NE(nullptr, disk);
    EXPECT_EQ(-264, disk->mins.x);
    EXPECT_EQ(264, disk->maxs.y);
    EXPECT_EQ(-100000, disk->mins.z);
    EXPECT_EQ(100000, disk->maxs.z);
    EXPECT_EQ(0x41, disk->svFlags);
    EXPECT_EQ(0x40000000, disk->contents);
    EXPECT_EQ(4, disk->handler);
}

// The cases run in order on the same configstrings. "Open the door" takes slot 0, "Press the
// button" slot 1, and the repeated first text finds slot 0 again. An empty text takes no slot and
// leaves 255. Hint names match in either letter case, and an unknown name falls back to the
// default of 3.
TEST_F(TriggerSpawnTest, UseTriggersTakeTheirCursorHintAndShareHintStrings)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        int cursorHint;
        int hintString;
    } cases[] = {
        {{}, 3, 255},
        {{{"cursorhint", "HINT_INHERIT"}}, -1, 255},
        {{{"cursorhint", "hint_noicon"}}, 1, 255},
        {{{"cursorhint", "HINT_SPECTATOR"}}, 6, 255},
        {{{"cursorhint", "HINT_BOGUS"}}, 3, 255},
        {{{"hintstring", "Open the door"}}, 3, 0},
        {{{"hintstring", "Press the button"}}, 3, 1},
        {{{"hintstring", ""}}, 3, 255},
        {{{"hintstring", "Open the door"}}, 3, 0},
    };
    for (Case &c : cases)
    {
        c.keys.push_back({"classname", "trigger_use"});
        c.keys.push_back({"model", "*1"});
        SCOPED_TRACE(Block(c.keys));
        G_ResetEntityPool();
        GameEntity *ent = SpawnOne(c.keys);
        ASSERT_NE(nullptr, ent);
        EXPECT_EQ(c.cursorHint, ent->kind.trigger.cursorHint);
        EXPECT_EQ(c.hintString, ent->kind.trigger.hintString);
    }
    EXPECT_EQ("Open the door", Configstring(CS_HINT_STRINGS));
    EXPECT_EQ("Press the button", Configstring(CS_HINT_STRINGS + 1));
    // Still empty, so neither the repeated text nor the empty one used up a slot.
    EXPECT_EQ("", Configstring(CS_HINT_STRINGS + 2));
}

TEST_F(TriggerSpawnTest, A49thHintStringDropsTheLevel)
{
    // Fills every slot, 0 to 47, before a trigger asks for one.
    for (int i = 0; i < TRIGGER_MAX_HINT_STRINGS; ++i)
        SV_SetConfigstring(CS_HINT_STRINGS + i, ("hint " + std::to_string(i)).c_str());
    // A text already in the table is found even when the table is full; only a new text has
    // nowhere to go and drops the level.
    GameEntity *again = SpawnOne({{"classname", "trigger_use"}, {"model", "*1"}, {"hintstring", "hint 47"}});
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(47, again->kind.trigger.hintString);

    G_ResetEntityPool();
    Raised raised = Spawn(kWorld + Block({{"classname", "trigger_use"}, {"model", "*1"}, {"hintstring", "new"}}));
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(std::string(kMarker) +
                  "Too many different hintstring key values on trigger_use entities. Max allowed is 48 different "
                  "strings",
              raised.message);
}

// ---------------------------------------------------------------------------
// The disk fires in the band around its circle, as a player walks out.

class TriggerDiskTest : public gtouchtest::TouchWorldTest
{
};

TEST_F(TriggerDiskTest, ADiskOfRadius200FiresForAPlayerWalkingOutNotAtItsCentre)
{
    const std::string block = "{\n\"classname\" \"trigger_disk\"\n\"radius\" \"200\"\n}\n";
    // Parsing reads from this position, so block must stay alive until the position is set back to
    // null below.
    G_SetEntityTokenPosition(block.c_str());
    ASSERT_TRUE(G_ParseSpawnVars(&level.spawnVars));
    GameEntity *disk = &g_entities[40];
    disk->inUse = 1;
    G_SetOrigin(disk, &gtouchtest::kBase.x);
    SP_trigger_disk(disk);
    // Closes the spawn variables again, so that later code does not take this block's keys for its
    // own.
    level.spawnVars.spawnVarsValid = 0;
    G_SetEntityTokenPosition(nullptr);
    ASSERT_EQ(4, disk->handler);
    disk->handler = 2;   // the actor touch, which the fixture records, to see the contact
    struct Case
    {
        float x;   // of the player from the centre
        bool fires;
    } cases[] = {{0, false}, {100, false}, {180, false}, {230, true}, {260, true}, {300, false}};
    for (const Case &c : cases)
    {
        gtouchtest::g_actorTouches.clear();
        Place(player, At(c.x, 0, 0));
        G_TouchTriggers(player);
        EXPECT_EQ(c.fires ? 1u : 0u, gtouchtest::g_actorTouches.size()) << c.x;
    }
}
}   // namespace
