// The animation-script writer: the texts it writes for each part of the
// grammar against hand-written ones, the animation names a script gives, and
// the generated scripts' sizes and limits.
#include <gtest/gtest.h>

#include <string>

#include "tools/animscriptwriter/animscriptwriter.h"

namespace
{
// Every section, a define per level, a vehicle, conditions of each kind and
// the command options.
TEST(AnimScriptWriterTest, SectionsDefinesItemsAndCommandsAsWrittenByHand)
{
    // The script is filled by hand, then handed to Write for the text and to AnimationNames for
    // the names. Both results come from this one object, so a change to a part below needs a
    // matching change in the expected text and perhaps in the name set.
    asw::Script script;
    // The empty line in the middle must come out as a bare "//" with no space behind it, and a
    // blank line closes the comment block.
    script.comment = "A test script.\n\nTwo lines.";
    asw::Define rifles;
    rifles.condition = "WEAPONCLASS";
    rifles.name = "rifles";
    rifles.terms = asw::Values({"RIFLE", "SMG", "MG"});
    // A copy keeps the condition WEAPONCLASS, so just the name, terms and levels differ. Levels
    // that are not empty wrap the set line in #IF level_name and #END_IF; rifles has none and
    // stands bare.
    asw::Define local = rifles;
    local.name = "local";
    local.terms = asw::Values({"PISTOL"});
    local.levels = {"sample_level", "proving_ground"};
    script.defines = {rifles, local};
    // The type and the gunners stay unset here: the text then says "default" for the type and
    // leaves the gunners out, as it leaves out the tank's drivers and passengers.
    asw::Vehicle jeep;
    jeep.name = "jeep";
    jeep.drivers = 1;
    jeep.passengers = 2;
    asw::Vehicle tank;
    tank.name = "panzer";
    tank.type = "tank";
    tank.gunners = 2;
    script.vehicles = {jeep, tank};

    asw::Item idle;
    // The three kinds differ in what follows the name: a flag has nothing, a value has one word
    // and a set has a value list. They are joined by spaces on one header line.
    idle.conditions = {asw::FlagCondition("CROUCHING"), asw::ValueCondition("WEAPON_POSITION", "ADS"),
                       asw::SetCondition("WEAPONCLASS", {"rifles"})};
    // The options follow the animation in a fixed order: duration, blendtime, turretanim. The
    // sound belongs to the command and not to a part, so it ends the line.
    asw::Command both = asw::Play("BOTH", "pb_stand_idle");
    both.parts[0].duration = 400;
    both.parts[0].blendTime = 120;
    both.parts[0].turretAnim = true;
    both.sound = "player_breath";
    asw::Command split;
    // Two parts share one line, and the options of a part must come right after its own animation.
    // A wrong order would hang the tag on the LEGS part.
    split.parts = {asw::Part("LEGS", "pb_stand_idle"), asw::Part("TORSO", "pt_stand_ready")};
    split.parts[1].attach = "tag_weapon_left";
    split.parts[1].turnToTurret = true;
    split.parts[1].throwGrenade = true;
    idle.commands = {both, split};
    asw::ItemGroup plain;
    plain.items = {idle, asw::DefaultItem({asw::Play("LEGS", "pb_stand_idle")})};

    asw::Item ride;
    ride.conditions = {asw::ValueCondition("VEHICLE_NAME", "%vehicle_name"),
                       asw::SetCondition("VEHICLE_SEAT_TO", {"GUNNER2"})};
    asw::CommandPart joined;
    joined.bodyPart = "BOTH";
    // The name is held in two pieces. Write puts " + " between them, while AnimationNames joins
    // them directly and puts in the vehicle names, which gives pb_ride_jeep and pb_ride_panzer.
    joined.animation = {"pb_ride_", "%vehicle_name"};
    asw::Command rideCommand;
    rideCommand.parts = {joined};
    ride.commands = {rideCommand};
    asw::ItemGroup loop;
    loop.forAllVehicles = true;
    loop.items = {ride};

    // No state name is set, so the "state COMBAT" in the text comes from the default of the type.
    // The state change further down relies on its defaults in the same way for "COMBAT COMBAT".
    asw::StateBlock combat;
    combat.moveTypes = {{"IDLE", {plain, loop}}};
    script.animations = {combat};
    asw::StateBlock canned;
    // The braces fill an item group: the vehicle loop flag, the vehicle type and the items. The
    // capitals in PB_Walk are deliberate input: Write keeps them and AnimationNames gives pb_walk.
    canned.moveTypes = {{"WALK", {{false, "", {asw::DefaultItem({asw::Play("LEGS", "PB_Walk")})}}}}};
    script.cannedAnimations = {canned};
    asw::StateChange change;
    change.groups = {{false, "", {asw::DefaultItem({asw::Play("TORSO", "pt_stand_ready")})}}};
    script.stateChanges = {change};
    asw::EventScript fire;
    fire.event = "FIREWEAPON";
    // With no parts, the line must start at the word "sound" without a leading space.
    asw::Command soundOnly;
    soundOnly.sound = "weap_fire";
    fire.groups = {{false, "", {asw::DefaultItem({asw::Play("TORSO", "pt_stand_fire"), soundOnly})}}};
    asw::EventScript entry;
    entry.event = "VEHICLE_ENTRY";
    entry.forAllVehicles = true;
    asw::Item entryItem = asw::DefaultItem({asw::Play("BOTH", "pb_enter")});
    // Giving conditions to a default item replaces its "default" header by those conditions.
    entryItem.conditions = {asw::ValueCondition("VEHICLE_NAME", "%vehicle_name")};
    // The "tank" in the second place puts #IF vehicle_anim_type tank around the items inside the
    // braces, whereas the loop flag of the event wraps the whole event from outside.
    entry.groups = {{false, "tank", {entryItem}}};
    script.events = {fire, entry};

    // Adjacent literals join into one string, so a line of the script ends only where a \n is
    // written. The line with turn_to_turret runs over two literals and needs the space at the end
    // of the first.
    const char *const expected = "// A test script.\n"
                                 "//\n"
                                 "// Two lines.\n"
                                 "\n"
                                 "defines\n"
                                 "set WEAPONCLASS rifles = RIFLE, SMG, MG\n"
                                 "#IF level_name sample_level proving_ground\n"
                                 "set WEAPONCLASS local = PISTOL\n"
                                 "#END_IF\n"
                                 "#ADD_VEHICLE jeep default drivers 1 passengers 2\n"
                                 "#ADD_VEHICLE panzer tank gunners 2\n"
                                 "\n"
                                 "animations\n"
                                 "state COMBAT\n"
                                 "{\n"
                                 "\tIDLE\n"
                                 "\t{\n"
                                 "\t\tCROUCHING WEAPON_POSITION ADS WEAPONCLASS rifles\n"
                                 "\t\t{\n"
                                 "\t\t\tBOTH pb_stand_idle duration 400 blendtime 120 turretanim sound player_breath\n"
                                 "\t\t\tLEGS pb_stand_idle TORSO pt_stand_ready attach tag_weapon_left turn_to_turret "
                                 "throw_grenade\n"
                                 "\t\t}\n"
                                 "\t\tdefault\n"
                                 "\t\t{\n"
                                 "\t\t\tLEGS pb_stand_idle\n"
                                 "\t\t}\n"
                                 "\t\t#FOR_ALL_VEHICLES\n"
                                 "\t\tVEHICLE_NAME %vehicle_name VEHICLE_SEAT_TO GUNNER2\n"
                                 "\t\t{\n"
                                 "\t\t\tBOTH pb_ride_ + %vehicle_name\n"
                                 "\t\t}\n"
                                 "\t\t#END_FOR_ALL_VEHICLES\n"
                                 "\t}\n"
                                 "}\n"
                                 "\n"
                                 "canned_animations\n"
                                 "state COMBAT\n"
                                 "{\n"
                                 "\tWALK\n"
                                 "\t{\n"
                                 "\t\tdefault\n"
                                 "\t\t{\n"
                                 "\t\t\tLEGS PB_Walk\n"
                                 "\t\t}\n"
                                 "\t}\n"
                                 "}\n"
                                 "\n"
                                 "statechanges\n"
                                 "statechange COMBAT COMBAT\n"
                                 "{\n"
                                 "\tdefault\n"
                                 "\t{\n"
                                 "\t\tTORSO pt_stand_ready\n"
                                 "\t}\n"
                                 "}\n"
                                 "\n"
                                 "events\n"
                                 "FIREWEAPON\n"
                                 "{\n"
                                 "\tdefault\n"
                                 "\t{\n"
                                 "\t\tTORSO pt_stand_fire\n"
                                 "\t\tsound weap_fire\n"
                                 "\t}\n"
                                 "}\n"
                                 "#FOR_ALL_VEHICLES\n"
                                 "VEHICLE_ENTRY\n"
                                 "{\n"
                                 "\t#IF vehicle_anim_type tank\n"
                                 "\tVEHICLE_NAME %vehicle_name\n"
                                 "\t{\n"
                                 "\t\tBOTH pb_enter\n"
                                 "\t}\n"
                                 "\t#END_IF\n"
                                 "}\n"
                                 "#END_FOR_ALL_VEHICLES\n";
    EXPECT_EQ(expected, asw::Write(script));

    // Names joined without the plus, one per vehicle in a loop, lower case.
    const std::set<std::string> names = asw::AnimationNames(script);
    // The set drops repeats: pb_stand_idle is played by three commands and stands here once.
    // pb_enter sits inside a vehicle loop but holds no variable, so two vehicles still give one
    // name.
    const std::set<std::string> expectedNames = {"pb_stand_idle", "pt_stand_ready", "pb_ride_jeep", "pb_ride_panzer",
                                                 "pb_walk",       "pt_stand_fire",  "pb_enter"};
    EXPECT_EQ(expectedNames, names);
}

// Value lists: commas, "AND", "MINUS" first and after a name, names of two
// words; an empty script is empty.
TEST(AnimScriptWriterTest, ValueListsJoinNamesAndOperators)
{
    struct Case
    {
        std::vector<asw::ValueTerm> terms;
        const char *text;
    };
    // The two flags of a term stand for MINUS and AND, in that order, and say how it joins the
    // term before it; with neither, a comma is used. A first term has nothing to join, so
    // {"PISTOL", true, false} alone gives "MINUS PISTOL" without a leading space.
    const Case cases[] = {
        {asw::Values({"RIFLE"}), "RIFLE"},
        {asw::Values({"RIFLE", "SMG", "MG"}), "RIFLE, SMG, MG"},
        {{{"all", false, false}, {"PISTOL", true, false}}, "all MINUS PISTOL"},
        {{{"PISTOL", true, false}}, "MINUS PISTOL"},
        {{{"RIFLE", false, false}, {"SMG", false, true}, {"MG", true, false}}, "RIFLE AND SMG MINUS MG"},
        {{{"two words", false, false}, {"none", false, false}}, "two words, none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, asw::WriteValueList(c.terms));
    // Sections without content leave out their heading word too, otherwise this text would hold at
    // least "defines".
    EXPECT_EQ("", asw::Write(asw::Script()));
    EXPECT_EQ("sound a", asw::WriteCommand({{}, "a"}));
    // The names go in as b, a and come out as a, b, one on a line below the comment.
    EXPECT_EQ("// x\na\nb\n", asw::WriteAnimTree({"b", "a"}, "x"));
}

// Generated scripts: the sizes asked for, within the script's limits, the
// same for the same seed.
TEST(AnimScriptWriterTest, GeneratedScriptsHaveTheAskedSizeWithinTheLimits)
{
    asw::GenerateParams params;
    params.moveTypes = 12;
    params.items = 6;
    params.commands = 3;
    params.animations = 40;
    const asw::Script script = asw::Generate(params);
    // The size checks that guard an index are ASSERTs, since going on after a failure would read
    // past the end of the vector.
    ASSERT_EQ(1u, script.animations.size());
    ASSERT_EQ(12u, script.animations[0].moveTypes.size());
    EXPECT_EQ("IDLE", script.animations[0].moveTypes[0].moveType);
    // Names at two places of the list pin the order in which move types are taken, not just their
    // number.
    EXPECT_EQ("RUNBK", script.animations[0].moveTypes[10].moveType);
    ASSERT_EQ(12u, script.events.size());
    for (const asw::MoveTypeScript &moveType : script.animations[0].moveTypes)
    {
        ASSERT_EQ(1u, moveType.groups.size());
        ASSERT_EQ(6u, moveType.groups[0].items.size());
        // The last item of a group is the one without conditions, which is the default item.
        EXPECT_TRUE(moveType.groups[0].items.back().conditions.empty());
        for (const asw::Item &item : moveType.groups[0].items)
        {
            EXPECT_EQ(3u, item.commands.size());
            EXPECT_LE(item.conditions.size(), 4u);
        }
    }
    // The move types alone hold 12 * 6 * 3 = 216 commands, room enough for all 40 names to be used
    // at least once.
    EXPECT_EQ(40u, asw::AnimationNames(script).size());
    // A second run with unchanged parameters must give the same text, so the generator may not
    // depend on state left by an earlier run.
    EXPECT_EQ(asw::Write(script), asw::Write(asw::Generate(params)));
    params.seed = 2;
    EXPECT_NE(asw::Write(script), asw::Write(asw::Generate(params)));

    // The largest asks are cut to the tables: 44 move types, 128 items, 8
    // commands, 2048 items in all, 511 animations.
    params.moveTypes = 100;
    params.items = 1000;
    params.commands = 20;
    params.animations = 5000;
    const asw::Script big = asw::Generate(params);
    size_t items = 0;
    for (const asw::MoveTypeScript &moveType : big.animations[0].moveTypes)
        items += moveType.groups[0].items.size();
    for (const asw::EventScript &event : big.events)
        items += event.groups[0].items.size();
    EXPECT_LE(items, 2048u);
    // Uncut, 44 move types of 128 items would be 5632 items. The total of 2048 holds 16 full
    // blocks, shared between move types and events, so the sum is exact and no block is left
    // partly filled.
    EXPECT_EQ(16u * 128u, items);
    EXPECT_EQ(8u, big.animations[0].moveTypes[0].groups[0].items[0].commands.size());
    EXPECT_EQ(511u, asw::AnimationNames(big).size());

    // Event scripts go first: 20 move types of 64 items leave room for 12.
    params.moveTypes = 20;
    params.items = 64;
    // The other parameters keep the large values from above. The move types take 20 * 64 = 1280
    // items, which leaves 768, and 768 / 64 = 12 events.
    const asw::Script some = asw::Generate(params);
    EXPECT_EQ(20u, some.animations[0].moveTypes.size());
    EXPECT_EQ(12u, some.events.size());
}
}   // namespace
