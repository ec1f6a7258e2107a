// The player animation script's loader over scripts of the animation-script
// writer: the writer's text and a hand-written one of the same meaning parse
// to the same record, generated scripts of every size load whole, and the
// default game's script loads with its tree.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/anim_script_load.h"
#include "tools/animscriptwriter/animscriptwriter.h"

namespace
{
// Fixture for the loader tests. A test gives a script to Load, which fills the record behind
// env.Data(), then checks that record directly or through the text made by Describe.
class AnimScriptWriterParseTest : public ::testing::Test
{
protected:
    void SetUp() override { env.Start(); }
    // gtest runs this even when an ASSERT has ended the test body early, so each Start gets its
    // Stop.
    void TearDown() override { env.Stop(); }

    // Puts the script and its animation names into the environment, then runs the loader. The
    // result is the error text, and the tests take an empty string as success. A later call
    // replaces what env.Data() shows, so anything needed from an earlier load must be copied out
    // first.
    std::string Load(const std::string &text, const std::set<std::string> &names)
    {
        env.Write(text, names);
        return env.Load();
    }

    // The record as text, animations by name so that two texts that meet
    // their animations in another order compare equal.
    std::string Describe()
    {
        const PlayerAnimScriptData &d = env.Data();
        std::ostringstream out;
        // An index outside the table becomes "?" instead of a read past the array, so a bad index
        // shows up as a difference in the text.
        auto anim = [&d](int index) -> std::string
        { return index >= 0 && index < d.numAnimations ? d.animations[index].name : "?"; };
        // Appends one item list to the text, with items, conditions and commands in the order the
        // record holds them. Unlike the animations, a change of order here makes two descriptions
        // differ.
        auto list = [&](const char *what, int n, const PlayerAnimItemList &l)
        {
            // An empty list leaves no line, so the text names only the slots that hold items.
            if (!l.count)
                return;
            out << what << " " << n << ": " << l.count << " items\n";
            for (int i = 0; i < l.count; ++i)
            {
                const PlayerAnimItem &item = *l.items[i];
                out << " item";
                for (int c = 0; c < item.numConditions; ++c)
                {
                    // Two 32-bit words as hex take 16 characters and a terminator, which fits.
                    char value[32];
                    // The high word goes first, so the pair reads as one 64-bit mask: value[0]
                    // 0xffffffef with value[1] 0xffffffff prints as ffffffffffffffef.
                    snprintf(value, sizeof(value), "%08x%08x", item.conditions[c].value[1],
                             item.conditions[c].value[0]);
                    out << " " << item.conditions[c].index << "=" << value;
                }
                out << "\n";
                for (int c = 0; c < item.numCommands; ++c)
                {
                    const PlayerAnimItemCommand &command = item.commands[c];
                    out << "  command";
                    // A command has two body part slots. A slot whose bodyPart is 0 is unused and
                    // its animation index is not looked at.
                    for (int p = 0; p < 2; ++p)
                    {
                        if (command.bodyPart[p])
                            out << " " << command.bodyPart[p] << ":" << anim(command.animIndex[p]) << "/"
                                << command.animDuration[p];
                    }
                    // Only the presence of a sound and a tag is written, not which one it is. Two
                    // scripts that differ just in the sound's name give the same text.
                    out << " flags " << command.flags << (command.soundAlias ? " sound" : "")
                        << (command.tagName ? " tag" : "") << "\n";
                }
            }
        };
        // The first index stays 0 here and in the two lists below, so only the first state is
        // described.
        for (int m = 0; m < ANIM_MT_COUNT; ++m)
            list("moveType", m, d.scriptAnims[0][m]);
        for (int m = 0; m < ANIM_MT_COUNT; ++m)
            list("canned", m, d.scriptCannedAnims[0][m]);
        list("statechange", 0, d.scriptStateChange[0][0]);
        for (int e = 0; e < ANIM_ET_COUNT; ++e)
            list("event", e, d.scriptEvents[e]);
        // The set sorts the lines by their text, which removes the table order from the
        // comparison. Animation indexes are not printed for the same reason; commands show names.
        std::set<std::string> entries;
        for (int i = 0; i < d.numAnimations; ++i)
        {
            const PlayerAnimEntry &a = d.animations[i];
            char line[160];
            // Flags, blend time and move types are stored per animation and not per command, so
            // they are compared here. snprintf cuts a line that is too long for the buffer instead
            // of overrunning it.
            snprintf(line, sizeof(line), "%s flags %x blend %d moveTypes %llx", a.name, a.flags, a.blendTime,
                     (unsigned long long)a.moveTypes);
            entries.insert(line);
        }
        for (const std::string &line : entries)
            out << line << "\n";
        return out.str();
    }

    animscriptload::Env env;
};

// The writer's description of a small script of every construct.
asw::Script SmallScript()
{
    asw::Script script;
    asw::Define rifles;
    rifles.condition = "WEAPONCLASS";
    rifles.name = "rifles";
    rifles.terms = asw::Values({"RIFLE", "SMG", "MG"});
    script.defines = {rifles};
    asw::Vehicle tank;
    tank.name = "panzer";
    tank.type = "tank";
    tank.drivers = 1;
    tank.gunners = 2;
    // No type is set here, and the handwritten script says "default" in its place. With one gunner
    // this vehicle has no GUNNER2 seat, which the gunner item below depends on.
    asw::Vehicle jeep;
    jeep.name = "jeep";
    jeep.drivers = 1;
    jeep.gunners = 1;
    script.vehicles = {tank, jeep};

    asw::Item rifleIdle;
    // The condition names the define and not its terms, so the loader has to expand "rifles" into
    // the three classes.
    rifleIdle.conditions = {asw::ValueCondition("WEAPON_POSITION", "ADS"),
                            asw::SetCondition("WEAPONCLASS", {"rifles"})};
    asw::Command both = asw::Play("BOTH", "stand_idle");
    both.parts[0].duration = 400;
    both.parts[0].blendTime = 120;
    both.sound = "breath";
    rifleIdle.commands = {both};
    asw::Item notPistol;
    // The second condition starts from "all" and then takes PISTOL away. The handwritten script
    // says the same with "NOT PISTOL" alone.
    notPistol.conditions = {asw::FlagCondition("CROUCHING"),
                            {"WEAPONCLASS", {{"all", false, false}, {"PISTOL", true, false}}, ""}};
    asw::Command split;
    // One command with two parts, which must land in the two slots of a single loaded command. The
    // attach tag and the grenade option are set on the second part only.
    split.parts = {asw::Part("LEGS", "stand_idle"), asw::Part("TORSO", "torso_ready")};
    split.parts[1].attach = "tag_weapon_left";
    split.parts[1].throwGrenade = true;
    notPistol.commands = {split};
    asw::Item unused;
    // The first term is a single name that contains spaces, so the parser must not split it into
    // three values.
    unused.conditions = {asw::SetCondition("MOVETYPE", {"** UNUSED **", "IDLE"})};
    unused.commands = {asw::Play("LEGS", "stand_idle")};
    asw::Item gunner;
    gunner.conditions = {asw::ValueCondition("VEHICLE_NAME", "%vehicle_name"),
                         asw::SetCondition("VEHICLE_SEAT_TO", {"GUNNER2"})};
    asw::CommandPart ride;
    ride.bodyPart = "BOTH";
    // The name is given in pieces. With the vehicle's name put in, it becomes ride_panzer or
    // ride_jeep.
    ride.animation = {"ride_", "%vehicle_name"};
    ride.turretAnim = true;
    ride.turnToTurret = true;
    gunner.commands = {{{ride}, ""}};
    asw::StateBlock combat;
    // The leading flag of a group marks it as repeated for each vehicle, matching
    // #FOR_ALL_VEHICLES in the handwritten text. IDLE has a plain group of three items and a
    // vehicle group of one.
    combat.moveTypes = {{"IDLE", {{false, "", {rifleIdle, notPistol, unused}}, {true, "", {gunner}}}},
                        {"WALK", {{false, "", {asw::DefaultItem({asw::Play("LEGS", "walk")})}}}}};
    script.animations = {combat};

    asw::EventScript fire;
    fire.event = "FIREWEAPON";
    fire.groups = {{false, "", {asw::DefaultItem({asw::Play("TORSO", "fire")})}}};
    asw::EventScript death;
    death.event = "DEATH";
    death.groups = {{false, "", {asw::DefaultItem({asw::Play("BOTH", "death_a"), asw::Play("BOTH", "death_b")})}}};
    // The copy keeps the event name FIREWEAPON; its groups are replaced below.
    asw::EventScript fireAgain = fire;
    asw::Item ads;
    ads.conditions = {asw::ValueCondition("WEAPON_POSITION", "ADS"), asw::ValueCondition("EVENT", "bang")};
    ads.commands = {asw::Play("TORSO", "fire")};
    fireAgain.groups = {{false, "", {ads}}};
    // The second FIREWEAPON block comes after DEATH, so the loader must add to an event it has
    // already left.
    script.events = {fire, death, fireAgain};
    return script;
}

// The same script as a person writes it: other spacing and case, comments,
// "AND" and "NOT", options and seat counts in another order, the "+" name
// spread over words.
const char kHandWritten[] = "// The same script, by hand.\n"
                            "defines\n"
                            "set WEAPONCLASS rifles = RIFLE AND SMG, MG\n"
                            "#ADD_VEHICLE panzer TANK drivers 1 gunners 2\n"
                            "#ADD_VEHICLE jeep default gunners 1 drivers 1\n"
                            "\n"
                            "animations\n"
                            "state combat\n"
                            "{\n"
                            "  idle\n"
                            "  {\n"
                            "    weapon_position ads   weaponclass rifles\n"
                            "    {\n"
                            "      both stand_idle blendtime 120 duration 400 sound breath\n"
                            "    }\n"
                            "    /* every class but pistols */\n"
                            "    CROUCHING WEAPONCLASS NOT PISTOL\n"
                            "    {\n"
                            "      LEGS stand_idle TORSO torso_ready throw_grenade attach "
                            "tag_weapon_left\n"
                            "    }\n"
                            "    MOVETYPE ** UNUSED **, IDLE\n"
                            "    {\n"
                            "      LEGS stand_idle\n"
                            "    }\n"
                            "    #FOR_ALL_VEHICLES\n"
                            "    VEHICLE_NAME %vehicle_name VEHICLE_SEAT_TO GUNNER2\n"
                            "    {\n"
                            "      BOTH ride_ + %vehicle_name turn_to_turret turretanim\n"
                            "    }\n"
                            "    #END_FOR_ALL_VEHICLES\n"
                            "  }\n"
                            "  WALK\n"
                            "  {\n"
                            "    default\n"
                            "    {\n"
                            "      LEGS walk\n"
                            "    }\n"
                            "  }\n"
                            "}\n"
                            "events\n"
                            "FIREWEAPON\n"
                            "{\n"
                            "  default\n"
                            "  {\n"
                            "    TORSO fire\n"
                            "  }\n"
                            "}\n"
                            "DEATH\n"
                            "{\n"
                            "  default\n"
                            "  {\n"
                            "    BOTH death_a\n"
                            "    BOTH death_b\n"
                            "  }\n"
                            "}\n"
                            "fireweapon\n"
                            "{\n"
                            "  WEAPON_POSITION ADS EVENT bang\n"
                            "  {\n"
                            "    TORSO fire\n"
                            "  }\n"
                            "}\n";

TEST_F(AnimScriptWriterParseTest, WrittenAndHandWrittenScriptsParseToTheSameRecord)
{
    const asw::Script script = SmallScript();
    // Both loads use this one set, so a difference between the records can only come from the
    // script texts.
    const std::set<std::string> names = asw::AnimationNames(script);
    ASSERT_TRUE(names.count("ride_panzer"));
    // The name is expected for the jeep too, although no jeep item will be loaded.
    ASSERT_TRUE(names.count("ride_jeep"));
    ASSERT_EQ("", Load(asw::Write(script), names));
    // Taken as a string now, because the second Load is read through the same env.Data().
    const std::string written = Describe();
    ASSERT_EQ("", animscriptload::CheckSound(env.Data()));

    // What the grammar gives: the define's three classes, every class but
    // pistols, the three-word move type, the gunner item made for the tank
    // alone, two blocks of one event, the command's options.
    const PlayerAnimItemList &idle = env.Data().scriptAnims[0][ANIM_MT_IDLE];
    // An ASSERT, since the lines below index items 0 to 3. The count is three plain items plus one
    // from the vehicle group.
    ASSERT_EQ(4, idle.count);
    EXPECT_EQ(ANIM_COND_WEAPONCLASS, idle.items[0]->conditions[1].index);
    // Three classes set three bits: 1 + 2 + 4 = 0x7.
    EXPECT_EQ(0x7u, idle.items[0]->conditions[1].value[0]);
    EXPECT_EQ(0u, idle.items[0]->conditions[1].value[1]);
    // All 64 bits are set except 0x10, the one for PISTOL.
    EXPECT_EQ(0xffffffefu, idle.items[1]->conditions[1].value[0]);
    EXPECT_EQ(0xffffffffu, idle.items[1]->conditions[1].value[1]);
    // The unused type and IDLE take the two lowest bits, so the mask is 0x3.
    EXPECT_EQ(0x3u, idle.items[2]->conditions[0].value[0]);
    const PlayerAnimItemCommand &both = idle.items[0]->commands[0];
    EXPECT_EQ(ANIM_BP_BOTH, both.bodyPart[0]);
    EXPECT_EQ(400, both.animDuration[0]);
    EXPECT_NE(nullptr, both.soundAlias);
    // The blend time ends up on the animation's entry, while the duration above stays with the
    // command.
    EXPECT_EQ(120, env.Data().animations[both.animIndex[0]].blendTime);
    const PlayerAnimItemCommand &split = idle.items[1]->commands[0];
    EXPECT_EQ(ANIM_BP_LEGS, split.bodyPart[0]);
    EXPECT_EQ(ANIM_BP_TORSO, split.bodyPart[1]);
    // Compared for equality, so any further flag on the command would fail as well.
    EXPECT_EQ(ANIMCMD_THROW_GRENADE, split.flags);
    EXPECT_NE(0, split.tagName);
    const PlayerAnimItemCommand &ride = idle.items[3]->commands[0];
    // Item 3 follows the three plain ones. The jeep gives no item because its single gunner cannot
    // match GUNNER2.
    EXPECT_STREQ("ride_panzer", env.Data().animations[ride.animIndex[0]].name);
    EXPECT_EQ(ANIMCMD_TURN_TO_TURRET, ride.flags);
    // The two turret options go to different places: turn_to_turret to the command's flags,
    // turretanim to the animation's.
    EXPECT_TRUE(env.Data().animations[ride.animIndex[0]].flags & ANIMFL_TURRET);
    EXPECT_EQ(2, env.Data().scriptEvents[ANIM_ET_FIREWEAPON].count);
    // Two BOTH lines in one block make two commands of one item, not two items.
    EXPECT_EQ(2, env.Data().scriptEvents[ANIM_ET_DEATH].items[0]->numCommands);

    ASSERT_EQ("", Load(kHandWritten, names));
    EXPECT_EQ(written, Describe());
}

// Scripts of every size, up to the tables' limits, load whole: each move
// type and event script holds the items asked for, each item its commands.
TEST_F(AnimScriptWriterParseTest, GeneratedScriptsOfEverySizeLoadWhole)
{
    struct Size
    {
        int moveTypes, items, commands, animations;
    };
    // The rows grow in different directions: 16 by 128 has the most items in one move type and in
    // total (2048), 44 by 23 the most move types (1012 items). 511 names and the root make 512
    // entries.
    const Size sizes[] = {{1, 1, 1, 1}, {10, 8, 2, 60}, {20, 40, 4, 300}, {16, 128, 8, 511}, {44, 23, 8, 511}};
    for (const Size &size : sizes)
    {
        // Labels a failure with its row, for example 16128 for 16 move types of 128 items. Items
        // stay below 1000, so the two numbers don't run together.
        SCOPED_TRACE(size.moveTypes * 1000 + size.items);
        asw::GenerateParams params;
        params.moveTypes = size.moveTypes;
        params.items = size.items;
        params.commands = size.commands;
        params.animations = size.animations;
        const asw::Script script = asw::Generate(params);
        ASSERT_EQ("", Load(asw::Write(script), asw::AnimationNames(script)));
        const PlayerAnimScriptData &d = env.Data();
        ASSERT_EQ("", animscriptload::CheckSound(d));
        int items = 0;
        for (const asw::MoveTypeScript &moveType : script.animations[0].moveTypes)
        {
            // The position in the vector comes from the element's address, so the loop must take
            // moveType by reference, not by copy. The first element maps to slot 1, which relies
            // on the generator listing move types in the record's order.
            const PlayerAnimItemList &list = d.scriptAnims[0][&moveType - &script.animations[0].moveTypes[0] + 1];
            ASSERT_EQ((int)moveType.groups[0].items.size(), list.count) << moveType.moveType;
            for (int i = 0; i < list.count; ++i)
                ASSERT_EQ(size.commands, list.items[i]->numCommands);
            items += list.count;
        }
        // Events map straight to their slots from 0, without the offset used for move types.
        for (size_t e = 0; e < script.events.size(); ++e)
        {
            ASSERT_EQ((int)script.events[e].groups[0].items.size(), d.scriptEvents[e].count);
            items += d.scriptEvents[e].count;
        }
        // The record's own total must equal the items found in move types and events, so none is
        // lost and no extra one is counted elsewhere.
        EXPECT_EQ(items, d.numScriptItems);
        // Every name, and the root.
        EXPECT_GE(d.numAnimations, (int)asw::AnimationNames(script).size());
        // With 511 names, 511 or 512 entries pass, so a name entered twice beyond that is caught.
        EXPECT_LE(d.numAnimations, (int)asw::AnimationNames(script).size() + 1);
    }
}

// The default game's script with its tree: every move type the movement code
// asks plays, and the events the weapon code raises have items.
TEST_F(AnimScriptWriterParseTest, TheDefaultGamesScriptLoadsWithItsTree)
{
    const std::string script =
        testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/main_shared/mp/playeranim.script");
    const std::string tree =
        testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/zones/common/animtrees/multiplayer.atr");
    ASSERT_FALSE(script.empty());
    // No names are passed: the animations come from the tree and the description files read below.
    env.Write(script, {});
    env.WriteTree(tree);
    // Each animation of the tree from its description, as the common zone has it.
    std::istringstream leaves(tree);
    std::string leaf;
    while (std::getline(leaves, leaf))
    {
        // rfind with position 0 is a prefix test. Only lines that begin with "player_", after at
        // most one tab, count as leaves.
        if (leaf.rfind("\tplayer_", 0) != 0 && leaf.rfind("player_", 0) != 0)
            continue;
        // Cutting from the first 'p' drops the tab. The rest of the line is used as the file name,
        // so a leaf line must hold nothing after the name.
        const std::string name = leaf.substr(leaf.find('p'));
        aw::AnimFile file;
        std::string error;
        ASSERT_TRUE(aw::ParseAnimDescription(
            testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/zones/common/xanim/" + name + ".anim"), &file,
            &error))
            << name << ": " << error;
        // The text description is turned into the animation file's written form and served under
        // its name. This has to happen before the load below.
        animscriptload::ServedAnims()[name] = aw::WriteAnim(file);
    }
    // Guards against a tree whose lines no longer match the prefix test, which would leave few or
    // no animations served.
    ASSERT_GE(animscriptload::ServedAnims().size(), 30u);
    // Calls env.Load directly, because the fixture's Load would write the script again.
    ASSERT_EQ("", env.Load("sample_level"));
    const PlayerAnimScriptData &d = env.Data();
    EXPECT_EQ("", animscriptload::CheckSound(d));
    for (int moveType : {ANIM_MT_IDLE, ANIM_MT_IDLECR, ANIM_MT_IDLEPRONE, ANIM_MT_WALK, ANIM_MT_RUN, ANIM_MT_SPRINT})
        EXPECT_GT(d.scriptAnims[0][moveType].count, 0) << moveType;
    for (int event :
         {ANIM_ET_FIREWEAPON, ANIM_ET_RELOAD, ANIM_ET_RAISEWEAPON, ANIM_ET_DROPWEAPON, ANIM_ET_JUMP, ANIM_ET_LAND,
          ANIM_ET_PAIN, ANIM_ET_DEATH, ANIM_ET_MELEEATTACK, ANIM_ET_STAND_TO_CROUCH, ANIM_ET_CROUCH_TO_STAND,
          ANIM_ET_CROUCH_TO_PRONE, ANIM_ET_PRONE_TO_CROUCH, ANIM_ET_STAND_TO_PRONE, ANIM_ET_PRONE_TO_STAND})
        EXPECT_GT(d.scriptEvents[event].count, 0) << event;
    int moving = 0;
    // Starts at 1, leaving entry 0 out of the checks.
    for (int i = 1; i < d.numAnimations; ++i)
    {
        moving += d.animations[i].moveSpeed > 0 ? 1 : 0;
        if (d.animations[i].flags & ANIMFL_DEATH)
        {
            // A death animation has to end, so the death flag and the looping flag must not meet
            // on one entry.
            EXPECT_FALSE(d.animations[i].flags & ANIMFL_LOOPING) << d.animations[i].name;
        }
    }
    EXPECT_GE(moving, 11) << "the walk, run and sprint cycles move";
}
}   // namespace
