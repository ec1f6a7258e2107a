// The player animation script's grammar and loader: a script that uses every
// kind of statement fills the record as written, with the flags that the
// places of its commands give their animations.
#include "tests/gameshared/animscript_parse_fixture.h"

namespace animscripttest
{
namespace
{
// Both big tests below load this script, and several parts exist for one check each: two WALK
// blocks, two PAIN blocks, vehicles that differ in type and gunner count, and an #IF whose level
// name does not match. Changing a block shifts the item counts, the condition positions or the
// flags that the tests expect.
const char kScript[] = R"(defines
set WEAPONCLASS guns = RIFLE, SMG, MG
set WEAPONCLASS sidearm = PISTOL
#ADD_VEHICLE jeep default drivers 1 gunners 1 passengers 2
#ADD_VEHICLE halftrack tank drivers 1 gunners 2

animations
state COMBAT
{
    IDLE
    {
        WEAPONCLASS guns
        {
            both pb_idle
        }
        default
        {
            legs pb_idle_legs torso pb_idle_torso duration 700
        }
    }
    WALK
    {
        STRAFING LEFT, WEAPONCLASS all MINUS PISTOL
        {
            legs pb_walk
        }
    }
    WALK
    {
        STRAFING RIGHT, CROUCHING, WEAPONCLASS MINUS sidearm
        {
            legs pb_walk
        }
    }
    CLIMBUP
    {
        MOVETYPE ** UNUSED **
        {
            both pb_walk
        }
    }
}

events
FIREWEAPON
{
    default
    {
        torso pb_fire blendtime 100
    }
}
DEATH
{
    default
    {
        both pb_death
    }
}
RELOAD
{
    default
    {
        torso pb_reload sound reload_snd
    }
}
SCRIPTEVENT
{
    EVENT lean_out
    {
        both pb_script
    }
}
KNIFE_MELEE
{
    default
    {
        both pb_knife duration 40000
    }
}
RAISEWEAPON
{
    default
    {
        both pb_raise turretanim attach tag_weapon turn_to_turret throw_grenade
    }
}
#FOR_ALL_VEHICLES
VEHICLE_ENTRY
{
    VEHICLE_NAME %vehicle_name, VEHICLE_SEAT_TO GUNNER2
    {
        both pb_enter_ + %vehicle_name
    }
#IF vehicle_anim_type tank
    VEHICLE_NAME %vehicle_name
    {
        both pb_tank_ + %vehicle_name
    }
#END_IF
}
#END_FOR_ALL_VEHICLES
#IF level_name other testmap
PAIN
{
    default
    {
        both pb_pain
    }
}
#END_IF
#IF level_name elsewhere
JUMP
{
    default
    {
        both pb_not_in_the_tree
    }
}
#END_IF
PAIN
{
    VEHICLE_ANIM_STAGE 3
    {
        both pb_pain2
    }
}
)";

// Lists one animation on each line, with pb_walk inside the blend node "moves". pb_enter_jeep,
// pb_tank_jeep and pb_not_in_the_tree are left out on purpose: the loader refuses a script that
// uses an animation the tree lacks, so a clean load shows that the commands naming them were
// dropped. pb_loop is here only for the LAND block that the flags test appends.
const char kTree[] =
    "pb_idle\npb_idle_legs\npb_idle_torso\nmoves\n{\n\tpb_walk\n}\npb_fire\npb_death\npb_reload\n"
    "pb_script\npb_knife\npb_raise\npb_enter_halftrack\npb_tank_halftrack\npb_pain\npb_pain2\npb_loop\n";
}   // namespace

// Follows the parsed statements into the record: lists by move type and event, then each item's
// conditions and commands. The ASSERT checks on counts come before the code indexes a list, so a
// short list ends the test instead of reading past it.
TEST_F(AnimScriptTest, AScriptFillsItsScriptsItemsAndCommands)
{
    MovingAnims() = {"pb_idle", "pb_walk", "pb_death", "pb_reload", "pb_script", "pb_enter_halftrack"};
    ASSERT_EQ("", Load(kScript, kTree).error) << fstest::g_console;

    const PlayerAnimItemList &idle = record.scriptAnims[0][ANIM_MT_IDLE];
    ASSERT_EQ(2, idle.count);
    ASSERT_EQ(1, idle.items[0]->numConditions);
    EXPECT_EQ(ANIM_COND_WEAPONCLASS, idle.items[0]->conditions[0].index);
    // A weapon class condition is a 64-bit set with one bit for each class index, so the define
    // "guns" must give the three bits of RIFLE, SMG and MG and no other.
    EXPECT_EQ((1ull << WEAPCLASS_RIFLE) | (1ull << WEAPCLASS_SMG) | (1ull << WEAPCLASS_MG),
              SetOf(idle.items[0]->conditions[0]))
        << "a define made of names separated by commas";
    EXPECT_EQ(0, idle.items[1]->numConditions) << "default has no conditions";
    const PlayerAnimItemCommand &two = idle.items[1]->commands[0];
    // One command can hold two animations, with slot 0 for legs and slot 1 for torso. The
    // "duration 700" at the end of the line belongs to the animation named just before it, so the
    // legs keep the length of their own animation.
    EXPECT_EQ(ANIM_BP_LEGS, two.bodyPart[0]);
    EXPECT_EQ(ANIM_BP_TORSO, two.bodyPart[1]);
    EXPECT_EQ(Anim("pb_idle_legs"), two.animIndex[0]);
    EXPECT_EQ(Anim("pb_idle_torso"), two.animIndex[1]);
    EXPECT_EQ(500, two.animDuration[0]) << "a one-frame animation lasts 500 ms";
    EXPECT_EQ(700, two.animDuration[1]);

    // A move type listed twice keeps the second; "MINUS" alone starts from every class.
    const PlayerAnimItemList &walk = record.scriptAnims[0][ANIM_MT_WALK];
    ASSERT_EQ(1, walk.count);
    // The count tells the blocks apart: the first WALK item has two conditions, the second has
    // three.
    ASSERT_EQ(3, walk.items[0]->numConditions);
    EXPECT_EQ(ANIM_COND_STRAFING, walk.items[0]->conditions[0].index);
    EXPECT_EQ(2u, walk.items[0]->conditions[0].value[0]);
    EXPECT_EQ(ANIM_COND_CROUCHING, walk.items[0]->conditions[1].index);
    // CROUCHING is written without a value and is stored as 1.
    EXPECT_EQ(1u, walk.items[0]->conditions[1].value[0]);
    // The complement covers all 64 bits, so bits that match no class name are set too. "sidearm"
    // is a define holding only PISTOL, and a define can be subtracted like a plain name.
    EXPECT_EQ(~(1ull << WEAPCLASS_PISTOL), SetOf(walk.items[0]->conditions[2]));
    ASSERT_EQ(1, record.scriptAnims[0][ANIM_MT_CLIMBUP].count);
    EXPECT_EQ(1ull, SetOf(record.scriptAnims[0][ANIM_MT_CLIMBUP].items[0]->conditions[0]))
        << "a name of several words is looked up as one";

    // An event listed twice collects both; a skipped #IF block adds nothing.
    ASSERT_EQ(2, record.scriptEvents[ANIM_ET_PAIN].count);
    // Items keep the order of the script: the block inside the matching #IF comes first, the later
    // PAIN block second. That #IF lists two level names, and one match is enough.
    EXPECT_EQ(Anim("pb_pain"), record.scriptEvents[ANIM_ET_PAIN].items[0]->commands[0].animIndex[0]);
    EXPECT_EQ(3u, record.scriptEvents[ANIM_ET_PAIN].items[1]->conditions[0].value[0]);
    EXPECT_EQ(0, record.scriptEvents[ANIM_ET_JUMP].count);
    // The skipped JUMP block must not even look up its animation, otherwise the load above would
    // have failed on a name the tree lacks.
    EXPECT_EQ(-1, Anim("pb_not_in_the_tree"));

    const PlayerAnimItemList &scripted = record.scriptEvents[ANIM_ET_SCRIPTEVENT];
    ASSERT_EQ(1, scripted.count);
    EXPECT_EQ(ANIM_COND_EVENT, scripted.items[0]->conditions[0].index);
    // An EVENT name is not looked up in a keyword table. The condition stores its keyword hash, so
    // a script event is matched by comparing hashes.
    EXPECT_EQ((uint32_t)BG_KeywordHash("lean_out"), scripted.items[0]->conditions[0].value[0]);

    // Seats: only the halftrack has a second gunner; only it is a tank.
    const PlayerAnimItemList &entry = record.scriptEvents[ANIM_ET_VEHICLE_ENTRY];
    ASSERT_EQ(2, entry.count);
    // The loop body is read once for each vehicle. The jeep pass leaves no item, since the jeep
    // has one gunner and is not a tank, so both entries here come from the halftrack pass.
    EXPECT_EQ(Anim("pb_enter_halftrack"), entry.items[0]->commands[0].animIndex[0]) << "'+' joins the words";
    EXPECT_EQ(1u, entry.items[0]->conditions[0].value[0]) << "the halftrack's index";
    EXPECT_EQ(Anim("pb_tank_halftrack"), entry.items[1]->commands[0].animIndex[0]);
    // Vehicles are numbered in the order they were added, jeep 0 and halftrack 1, and names match
    // without case. "tank" is a vehicle type and not a name, so it gives -1.
    EXPECT_EQ(1, BG_GetVehicleIndexForScriptString(Scr_InternString("HALFTRACK", kInst, 0)));
    EXPECT_EQ(0, BG_GetVehicleIndexForScriptString(Scr_InternString("jeep", kInst, 0)));
    EXPECT_EQ(-1, BG_GetVehicleIndexForScriptString(Scr_InternString("tank", kInst, 0)));

    const PlayerAnimItemCommand &raise = record.scriptEvents[ANIM_ET_RAISEWEAPON].items[0]->commands[0];
    // The exact match shows that "turretanim" leaves no bit in the command. Its mark goes on the
    // animation instead, as ANIMFL_TURRET, which the flags test checks.
    EXPECT_EQ(ANIMCMD_TURN_TO_TURRET | ANIMCMD_THROW_GRENADE, raise.flags);
    EXPECT_STREQ("tag_weapon", Scr_StringFromId(raise.tagName, kInst));
    const PlayerAnimItemCommand &reload = record.scriptEvents[ANIM_ET_RELOAD].items[0]->commands[0];
    ASSERT_EQ(1u, soundNames().count("reload_snd"));
    EXPECT_NE(nullptr, reload.soundAlias);

    int items = 0;
    for (const PlayerAnimItemList &list : record.scriptEvents)
        items += list.count;
    for (const PlayerAnimItemList &list : record.scriptAnims[0])
        items += list.count;
    // The lists hold 4 animation items (2 IDLE, 1 WALK, 1 CLIMBUP) and 10 event items, so the pool
    // must count 15. Only state 0 is summed because COMBAT is the one state the script fills. The
    // equality also shows that the jeep's dropped item takes no slot in the pool.
    EXPECT_EQ(items + 1, record.numScriptItems) << "the first WALK's item stays in the pool, unlisted";
}

// Checks the animation table, which is shared by all commands: an entry gathers flags and move
// types from every place that names it, while its length and speed start from the animation
// itself.
TEST_F(AnimScriptTest, TheTreeAndThePlacesOfCommandsGiveTheAnimationsTheirFlags)
{
    // Most of these are expected to end with speed 0 although they are set up as moving, so the
    // zero has to come from where the script uses them. pb_walk is the one whose speed must
    // survive.
    MovingAnims() = {"pb_idle", "pb_walk", "pb_death", "pb_reload", "pb_script", "pb_enter_halftrack"};
    LoopingAnims() = {"pb_loop"};
    // kScript ends inside its events section, so an appended block is read as one more event.
    const std::string script = std::string(kScript) + "LAND\n{\n\tdefault\n\t{\n\t\tboth pb_loop\n\t}\n}\n";
    ASSERT_EQ("", Load(script, kTree).error) << fstest::g_console;

    // Entry 0 is the root of the tree and not an animation of the script, so animations start at
    // index 1.
    EXPECT_STREQ("root", record.animations[0].name);
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_NONE, record.animations[0].flags);
    EXPECT_EQ(ANIMFL_NONE, Entry("unused").flags) << "the blend node the script does not name";
    EXPECT_EQ(-1, Anim("moves"));
    EXPECT_EQ(BG_KeywordHash("pb_walk"), Entry("pb_walk").nameHash);

    const PlayerAnimEntry &walk = Entry("pb_walk");
    EXPECT_EQ(1000, walk.duration);
    EXPECT_NEAR(60.0f, walk.moveSpeed, 0.5f);
    // -1 marks an animation whose commands gave no blendtime, which keeps it apart from a blend
    // time of 0.
    EXPECT_EQ(-1, walk.blendTime);
    // STRAFE_LEFT comes from the first WALK block, STRAFE_RIGHT from the second and CLIMBING from
    // CLIMBUP. Flags add up while parsing, and replacing an item list does not take them back.
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_CLIMBING | ANIMFL_STRAFE_LEFT | ANIMFL_STRAFE_RIGHT, walk.flags)
        << "both WALK blocks were read, though only the second is kept";
    EXPECT_EQ((1ull << ANIM_MT_WALK) | (1ull << ANIM_MT_CLIMBUP), walk.moveTypes);

    EXPECT_EQ(0.0f, Entry("pb_idle").moveSpeed) << "an idle animation does not move";
    EXPECT_EQ(1ull << ANIM_MT_IDLE, Entry("pb_idle").moveTypes);
    EXPECT_EQ(1ull << ANIM_MT_IDLE, Entry("pb_idle_legs").moveTypes);
    EXPECT_EQ(0ull, Entry("pb_idle_torso").moveTypes) << "only legs and both carry the move type";

    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_FIRINGANIM, Entry("pb_fire").flags);
    EXPECT_EQ(30, Entry("pb_fire").blendTime) << "firing wins over the command's blendtime";
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_DEATH, Entry("pb_death").flags);
    EXPECT_EQ(0.0f, Entry("pb_death").moveSpeed);
    EXPECT_EQ(0.0f, Entry("pb_reload").moveSpeed);
    EXPECT_EQ(0.0f, Entry("pb_enter_halftrack").moveSpeed);
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_SCRIPTEVENT, Entry("pb_script").flags);
    EXPECT_EQ(0.0f, Entry("pb_script").moveSpeed);
    // 40000 ms is more than the 32767 that a signed 16-bit duration can hold, so the entry gets
    // the overflow flag while the command keeps 32767.
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_KNIFE_MELEE | ANIMFL_DURATION_OVERFLOW, Entry("pb_knife").flags);
    EXPECT_EQ(INT16_MAX, record.scriptEvents[ANIM_ET_KNIFE_MELEE].items[0]->commands[0].animDuration[0])
        << "a duration past 16 bits is kept at the most the command holds";
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_TURRET, Entry("pb_raise").flags);
    EXPECT_EQ(ANIMFL_EXISTS | ANIMFL_LOOPING, Entry("pb_loop").flags);
    // 61 x 1000 / 30 is 2033.3, cut down to whole milliseconds.
    EXPECT_EQ(2033, Entry("pb_loop").duration) << "61 frames to the loop's end at 30 a second";

    // Only the reload script's animations are marked used.
    for (int i = 0; i < record.numAnimations; ++i)
        EXPECT_EQ(i == Anim("pb_reload") ? 1 : 0, record.animations[i].used) << record.animations[i].name;
    EXPECT_EQ(BG_GetPlayerAnimList(), Scr_FindAnimTree("multiplayer"));
    // The table has one entry for each entry of the tree, counting the root and the blend node, so
    // one index serves both.
    EXPECT_EQ(BG_GetPlayerAnimList()->size, record.numAnimations);
}

// The counterpart of the "used" check above: with the same script and tree, a record whose
// animTree is already set must leave the reload animation unmarked.
TEST_F(AnimScriptTest, ARecordThatHoldsItsTreeMarksNoReloadAnimation)
{
    XAnimTree tree = {};
    record.animTree = &tree;
    ASSERT_EQ("", Load(kScript, kTree).error) << fstest::g_console;
    EXPECT_EQ(0, Entry("pb_reload").used);
    record.animTree = nullptr;
}

// Each list is loaded as the only condition of a one-item script, and the resulting set is
// compared bit for bit.
TEST_F(AnimScriptTest, ValueListsAddRemoveAndEndAtNone)
{
    struct Case
    {
        const char *values;
        uint64_t set;
    };
    // "all" means every one of the 64 bits, not just those of the named classes.
    const uint64_t all = ~0ull;
    const uint64_t pistol = 1ull << WEAPCLASS_PISTOL;
    // AND and the comma both add to the set. MINUS and NOT both switch to removing, and the switch
    // lasts past a comma: "all MINUS PISTOL, SMG" removes both classes. "none" is bit 0, so after
    // ITEM it adds that bit and does not clear the set.
    const Case cases[] = {
        {"RIFLE", 1ull << WEAPCLASS_RIFLE},
        {"RIFLE AND SMG", (1ull << WEAPCLASS_RIFLE) | (1ull << WEAPCLASS_SMG)},
        {"all MINUS PISTOL", all & ~pistol},
        {"all NOT PISTOL", all & ~pistol},
        {"MINUS PISTOL", all & ~pistol},
        {"all MINUS PISTOL, SMG", all & ~pistol & ~(1ull << WEAPCLASS_SMG)},
        {"NON-PLAYER", 1ull << WEAPCLASS_NON_PLAYER},
        {"none", 1ull},
        {"ITEM, none", (1ull << WEAPCLASS_ITEM) | 1ull},
    };
    for (const Case &c : cases)
    {
        const std::string script =
            std::string("events\nPAIN\n{\n\tWEAPONCLASS ") + c.values + "\n\t{\n\t\tboth pb_pain\n\t}\n}\n";
        ASSERT_EQ("", Load(script, "pb_pain\n").error) << c.values;
        // A count of 1 on every round also shows that each load starts from an empty record and
        // does not add to the last one.
        ASSERT_EQ(1, record.scriptEvents[ANIM_ET_PAIN].count) << c.values;
        EXPECT_EQ(c.set, SetOf(record.scriptEvents[ANIM_ET_PAIN].items[0]->conditions[0])) << c.values;
    }
    // "none," ends the list: a condition may follow it.
    ASSERT_EQ("", Load("events\nPAIN\n{\n\tMOVETYPE none, FIRING\n\t{\n\t}\n}\n", "").error);
    // If "none" did not end the list, FIRING would be looked up as a move type instead of becoming
    // the second condition. The item has no commands, and it still loads.
    ASSERT_EQ(2, record.scriptEvents[ANIM_ET_PAIN].items[0]->numConditions);
    EXPECT_EQ(ANIM_COND_FIRING, record.scriptEvents[ANIM_ET_PAIN].items[0]->conditions[1].index);
}

TEST_F(AnimScriptTest, ThePlayerAnimTypesComeFromTheirFile)
{
    ASSERT_EQ("", Load("events\nPAIN\n{\n\tPLAYERANIMTYPE pistol AND sniper\n\t{\n\t}\n}\n", "").error);
    // "pistol" stands for bit 2 and "sniper" for bit 5, so the set is 4 + 32 = 36.
    EXPECT_EQ((1ull << 2) | (1ull << 5), SetOf(record.scriptEvents[ANIM_ET_PAIN].items[0]->conditions[0]));
}

// The weight is 119 plus the position of the character, so order matters: "ab" gives 23303 but
// "ba" gives 23302. EVENT conditions store this hash, so a change to the formula changes what they
// hold.
TEST(BgAnimScriptKeywordTest, HashesAreTheWeightedSumOfFoldedCharacters)
{
    // "ab": 97 x 119 + 98 x 120; the case is folded.
    EXPECT_EQ(23303, BG_KeywordHash("ab"));
    // Without folding, "AB" would give 65 x 119 + 66 x 120 = 15655.
    EXPECT_EQ(23303, BG_KeywordHash("AB"));
    // "IDLE": 105 x 119 + 100 x 120 + 108 x 121 + 101 x 122.
    EXPECT_EQ(105 * 119 + 100 * 120 + 108 * 121 + 101 * 122, BG_KeywordHash("IDLE"));
    EXPECT_EQ(0, BG_KeywordHash(""));
    EXPECT_EQ(1, BG_IndexForString(animMoveTypeKeywords, "idle", false)) << "names compare without case";
    // With the last argument true an unknown name returns -1. With false it is a parse error, as
    // the table lookup test in the error tests shows.
    EXPECT_EQ(-1, BG_IndexForString(animMoveTypeKeywords, "fly", true));
}
}   // namespace animscripttest

namespace animscripttest
{
// A command's line ends at blanks or a comment; a "+" on
// the line joins the words of a name even past a comment, and a word that
// only starts with "+" is not a join.
TEST_F(AnimScriptTest, CommandLinesEndAndJoinPastBlanksAndComments)
{
    struct Case
    {
        const char *command;
        const char *error;   // "" when the item loads
        int duration;        // of the command's one animation, pb_idle
    };
    // The two comment styles differ before a "+". A block comment leaves the line going, so the
    // join still works. A line comment runs to the line break, so the "+" on the next line begins
    // a new command and is refused.
    const Case cases[] = {
        {"both pb_idle \t \r", "", 500},
        {"both pb_ + idle", "", 500},
        {"both pb_ \t+\t idle duration 900", "", 900},
        {"both pb_ /* a comment */ + idle", "", 500},
        {"both pb_ // a comment\n+ idle", "BG_ParseCommands: unknown parameter '+'", 0},
        {"both pb_idle /* a comment */ duration 700", "", 700},
        {"both pb_idle // a comment", "", 500},
        {"both pb_idle +idle", "BG_ParseCommands: unknown parameter '+idle'", 0},
        {"both pb_ + /* a comment */ idle", "", 500},
    };
    for (const Case &c : cases)
    {
        const std::string script = std::string("events\nPAIN\n{\n\tdefault // the only item\n\t{\n\t\t") + c.command +
                                   "\n\t}\n}\n";
        // The tree holds only pb_idle, so a join that failed or kept a blank would name a missing
        // animation and the load would report it.
        const Outcome outcome = Load(script, "pb_idle\n");
        if (c.error[0])
        {
            // The message goes on with the script name and line, so only as much of it as the case
            // spells out is compared.
            EXPECT_EQ(c.error, outcome.error.substr(0, strlen(c.error))) << c.command;
            continue;
        }
        ASSERT_EQ("", outcome.error) << c.command;
        ASSERT_EQ(1, record.scriptEvents[ANIM_ET_PAIN].count) << c.command;
        const PlayerAnimItem &item = *record.scriptEvents[ANIM_ET_PAIN].items[0];
        ASSERT_EQ(1, item.numCommands) << c.command;
        EXPECT_EQ(Anim("pb_idle"), item.commands[0].animIndex[0]) << c.command;
        EXPECT_EQ(c.duration, item.commands[0].animDuration[0]) << c.command;
    }
}
}   // namespace animscripttest
