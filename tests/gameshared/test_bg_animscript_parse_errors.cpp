// The player animation script's errors: each a drop error naming the script
// and the line, and the limits of its tables.
#include "tests/gameshared/animscript_parse_fixture.h"

#include <windows.h>

#include <functional>

namespace animscripttest
{
namespace
{
std::string At(const std::string &text, int line)
{
    return text + ": (mp/playeranim.script, line " + std::to_string(line) + ")";
}

// An events script of one PAIN item with the given conditions and commands.
std::string Item(const std::string &conditions, const std::string &commands)
{
    return "events\nPAIN\n{\n" + conditions + "\n{\n" + commands + "\n}\n}\n";
}

std::string Repeat(const std::string &text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}
}   // namespace

// Loads one broken script for each error and compares the whole message, so a changed wording or a
// line number that is off by one fails.
TEST_F(AnimScriptTest, EveryParseErrorNamesTheScriptAndTheLine)
{
    struct Case
    {
        std::string script;
        std::string error;
        // Counted from 1, and it is where the reader stands when it gives up, which can be later
        // than the faulty statement.
        int line;
    };
    const std::string cmd = "default";
    // A line after an error at the end of a line: a read to the end of the
    // file's last line counts the file's last line break.
#define M "more\n"
    const Case cases[] = {
        // Sections.
        {"}\n", "BG_AnimParseAnimScript: unexpected '}'", 1},
        {"animations\n{\n", "BG_AnimParseAnimScript: unexpected '{'", 2},
        {"animations\nstate COMBAT\n{\nIDLE\n{\n}\nevents\n", "BG_AnimParseAnimScript: unexpected 'events'", 7},
        {"animations\nCOMBAT\n", "BG_AnimParseAnimScript: expected 'state'", 2},
        {"animations\nstate\n", "BG_AnimParseAnimScript: expected state type", 3},   // the end of the file
        {"animations\nstate COMBAT\nIDLE\n", "BG_AnimParseAnimScript: expected '{'", 3},
        {"animations\nstate PEACE\n{\n", "BG_IndexForString: unknown token 'PEACE'", 2},
        {"animations\nstate COMBAT\n{\nFLY\n{\n", "BG_IndexForString: unknown token 'FLY'", 4},
        {"animations\nstate COMBAT\n{\nIDLE\n{\n", "BG_AnimParseAnimScript: unexpected end of file: animations", 6},
        {"statechanges\nchange COMBAT COMBAT\n", "BG_AnimParseAnimScript: expected 'statechange', got 'change'", 2},
        {"statechanges\nstatechange COMBAT\n{\n", "BG_AnimParseAnimScript: expected <state type>", 2},
        {"events\nPAIN\ndefault\n", "BG_AnimParseAnimScript: expected '{'", 3},
        // Defines and the pre-processor.
        {"defines\nunset\n", "BG_AnimParseAnimScript: unexpected 'unset'", 2},
        {"defines\nset\n" M, "BG_AnimParseAnimScript: expected condition type string", 2},
        {"defines\nset FIRING x = y\n", "BG_AnimParseAnimScript: can not make a define of type 'FIRING'", 2},
        {"defines\nset WEAPONCLASS\n" M, "BG_AnimParseAnimScript: expected condition define string", 2},
        {"defines\nset WEAPONCLASS guns\n" M, "BG_AnimParseAnimScript: expected '=', found end of line", 2},
        {"defines\nset WEAPONCLASS guns : RIFLE\n", "BG_AnimParseAnimScript: expected '=', found ':'", 2},
        {"defines\nset WEAPONCLASS guns = LASER\n" M, "BG_IndexForString: unknown token 'LASER'", 2},
        {"defines\n#IF\n" M, "BG_AnimParseAnimScript: expected #IF <conditional> <value>", 2},
        {"defines\n#IF weather rain\n", "BG_AnimParseAnimScript: unknown pre-processor conditional (weather)", 2},
        {"defines\n#IF level_name other\nset\n\n", "BG_AnimParseAnimScript: expected #END_IF, reached end of file", 5},
        {"defines\n#ADD_VEHICLE jeep\n" M,
         "BG_AnimParseAnimScript: expected #ADD_VEHICLE <vehicle_name> <default/tank>", 2},
        {"defines\n#ADD_VEHICLE jeep car\n", "BG_IndexForString: unknown token 'car'", 2},
        {"defines\n#ADD_VEHICLE jeep default wheels 4\n",
         "BG_AnimParseAnimScript: unknown token (wheels) in #ADD_VEHICLE command", 2},
        {"defines\n#ADD_VEHICLE jeep default gunners\n" M, "BG_AnimParseAnimScript: missing index for seat type", 2},
        {"defines\n#ADD_VEHICLE jeep default gunners 5\n" M,
         "BG_AnimParseAnimScript: seat count out of range in #ADD_VEHICLE jeep (at most 4 gunners and 4 passengers)",
         2},
        {"defines\n#ADD_VEHICLE a_vehicle_of_24_letters_ default\n" M,
         "BG_AnimParseAnimScript: vehicle name 'a_vehicle_of_24_letters_' is longer than 23 characters", 2},
        {"events\n#FOR_ALL_VEHICLES\nPAIN\n",
         "BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file", 4},
        {"defines\n#ADD_VEHICLE jeep default\nevents\n#FOR_ALL_VEHICLES\n\n",
         "BG_AnimParseAnimScript: expected #END_FOR_ALL_VEHICLES, reached end of file", 6},
        {"events\n#END_FOR_ALL_VEHICLES\n", "BG_AnimParseAnimScript: unexpected '#END_FOR_ALL_VEHICLES'", 2},
        {"events\n#IF vehicle_anim_type tank\n",
         "BG_AnimParseAnimScript: #IF vehicle_anim_type found outside of #FOR_ALL_VEHICLES loop", 2},
        // Conditions and value lists.
        {Item("", ""), "BG_AnimParseAnimScript: unexpected '{'", 5},
        {Item("default FIRING", ""), "BG_ParseConditions: unexpected 'FIRING'", 4},
        {Item("SPEED 3", ""), "BG_IndexForString: unknown token 'SPEED'", 4},
        {Item("STRAFING", ""), "BG_ParseConditions: expected condition value, found end of line", 4},
        {Item("STRAFING UP", ""), "BG_IndexForString: unknown token 'UP'", 4},
        {Item("EVENT", ""), "BG_ParseConditions: expected condition value, found end of line", 4},
        {Item("VEHICLE_NAME %vehicle_name", ""),
         "BG_ParseConditions: %vehicle_name found outside of #FOR_ALL_VEHICLES loop", 4},
        {Item("FIRING, CROUCHING, UNDERHAND, MOUNTED MG42, STRAFING LEFT", ""),
         "BG_ParseConditions: exceeded maximum conditions per item (4)", 4},
        {Item("WEAPONCLASS", ""), "BG_ParseConditionBits: unexpected end of condition", 4},
        {Item("WEAPONCLASS RIFLE AND", ""), "BG_ParseConditionBits: unexpected end of condition", 4},
        {Item("WEAPONCLASS RIFLE, AND SMG", ""), "BG_ParseConditionBits: unexpected end of condition", 4},
        {Item("WEAPONCLASS RIFLE AND AND SMG", ""), "BG_ParseConditionBits: unexpected end of condition", 4},
        {Item("WEAPONCLASS AND SMG", ""), "BG_ParseConditionBits: unexpected 'AND'", 4},
        {Item("WEAPONCLASS MINUS NOT SMG", ""), "BG_ParseConditionBits: unexpected 'MINUS'", 4},
        {Item("WEAPONCLASS RIFLE SMG", ""), "BG_IndexForString: unknown token 'RIFLE SMG'", 4},
        // Commands.
        {Item(cmd, "both"), "BG_ParseCommands: expected animation", 6},
        {Item(cmd, "both a +"), "BG_ParseCommands: expected animation", 6},
        {Item(cmd, "both a duration"), "BG_ParseCommands: expected duration value", 6},
        {Item(cmd, "torso a turretanim"),
         "BG_ParseCommands: Turret animations can only be played on the 'both' body part", 6},
        {Item(cmd, "both a blendtime"), "BG_ParseCommands: expected blendtime value", 6},
        {Item(cmd, "both a attach"), "BG_ParseCommands: expected attach tag name", 6},
        {Item(cmd, "both a sound"), "BG_ParseCommands: expected sound", 6},
        {Item(cmd, "sound step.wav"), "BG_ParseCommands: wav files not supported, only sound scripts", 6},
        {Item(cmd, "both a fly"), "BG_ParseCommands: unknown parameter 'fly'", 6},
        {Item(cmd, "{\nboth a\n}"), "BG_AnimParseAnimScript: unexpected '{'", 6},   // a block within an item
        {Item(cmd, "both a {"), "BG_AnimParseAnimScript: unexpected '{'", 6},
        {Item(cmd, "duration 5"), "BG_ParseCommands: unknown parameter 'duration'", 6},
        {Item(cmd, "both a torso b"), "BG_ParseCommands: unknown parameter 'torso'", 6},
        {Item(cmd, "legs a torso b legs c"), "BG_ParseCommands: unknown parameter 'legs'", 6},
        {Item(cmd, "both pb_ + %vehicle_name"),
         "BG_ParseCommands: %vehicle_name variable used outside #FOR_ALL_VEHICLES loop", 6},
        {Item(cmd, Repeat("both a\n", 9)), "BG_ParseCommands: exceeded maximum number of animations (8)", 14},
        {Item(cmd, "both " + std::string(64, 'x')),
         "BG_AnimationIndexForString: animation name '" + std::string(64, 'x') + "' is longer than 63 characters", 6},
    };
#undef M
    for (const Case &c : cases)
    {
        // The tree has the names a, b and c that the cases use, so a missing animation cannot be
        // the reason for a refusal.
        const Outcome outcome = Load(c.script, "a\nb\nc\n");
        EXPECT_EQ(1, outcome.code) << c.script;
        EXPECT_EQ(At(c.error, c.line), outcome.error) << c.script;
    }
}

// Covers two failures that are not errors of grammar: a sound script whose animation the tree
// lacks, and a script file that does not exist.
TEST_F(AnimScriptTest, AMissingScriptOrTreeEndsTheLevelStart)
{
    Outcome outcome = Load("events\nPAIN\n{\ndefault\n{\nboth a\n}\n}\n", "b\n");
    EXPECT_EQ(1, outcome.code);
    // Only the quoted name is looked for, so the rest of the wording is left open.
    EXPECT_NE(std::string::npos, outcome.error.find("'a'")) << outcome.error;
    // Removes the script that the load above left in the level's folder. If this failed, the next
    // load would find a file and prove nothing.
    ASSERT_TRUE(DeleteFileA((levelFiles.base + "\\main_shared\\mp\\playeranim.script").c_str()));
    ComRestartPoint restartPoint;
    std::string error;
    // The restart point returns 0 when it is set and comes back with another value when an error
    // jumps to it. The error text is therefore picked up in the else branch, and it stays empty if
    // the load succeeds.
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        // The loader needs an open animation tree load around it. The matching end call stands
        // after the if, so it runs whether the load returned or jumped out.
        Scr_BeginLoadAnimTrees(1, kInst);
        BG_LoadPlayerAnimScript("testmap");
    }
    else
    {
        // The jump leaves the loader in the middle of its work, so the error mark and any parse
        // sessions still open are cleared by hand before anything else runs.
        com_errorEntered = 0;
        Com_ResetParseSessions();
        error = gloadtest::StripMarker(Com_GetErrorMessage());
    }
    Scr_EndLoadAnimTrees(kInst);
    // No line is named, since there was no text to read.
    EXPECT_EQ("Couldn't load player animation script mp/playeranim.script\n", error);
}

// Fills each table exactly, which must load, then adds one entry, which must be refused.
TEST_F(AnimScriptTest, DefinesConditionsAndVehiclesStopAtTheirTables)
{
    std::string defines = "defines\n";
    for (int i = 0; i < ANIM_MAX_DEFINES_PER_CONDITION; ++i)
        defines += "set WEAPONCLASS d" + std::to_string(i) + " = RIFLE\n";
    EXPECT_EQ("", Load(defines, "").error);
    EXPECT_EQ(At("BG_AnimParseAnimScript: exceeded maximum defines for condition WEAPONCLASS (16)", 18),
              Load(defines + "set WEAPONCLASS more = SMG\nevents\n", "").error);
    EXPECT_EQ("", Load(defines + "set MOVETYPE other = IDLE\n", "").error) << "each condition has its own";

    std::string vehicles = "defines\n";
    for (int i = 0; i < ANIM_MAX_VEHICLES; ++i)
        vehicles += "#ADD_VEHICLE v" + std::to_string(i) + " default\n";
    // The vehicle table is already full here, so this loads only if the name is compared, without
    // case, before the room is checked. The different type on the repeated line raises no error
    // either.
    EXPECT_EQ("", Load(vehicles + "#ADD_VEHICLE V0 tank\n", "").error) << "a name already added is passed over";
    EXPECT_EQ(At("BG_AnimParseAnimScript: exceeded maximum vehicles (16)", 18),
              Load(vehicles + "#ADD_VEHICLE more default\nevents\n", "").error);
}

// The buffer is shared by all conditions, unlike the tables of defines: nine names under
// WEAPONCLASS leave too little room for a long one under MOVETYPE.
TEST_F(AnimScriptTest, TheStringBufferHoldsDefineNamesUpTo9999Bytes)
{
    // Nine names of 999 characters and one of 998, each with its terminator: 9999 bytes.
    std::string defines = "defines\n";
    // 998 letters and a digit make 999 characters, and each name uses its own letter. Nine defines
    // stay well below the 16 of one condition, so only the buffer can run out.
    for (int i = 0; i < 9; ++i)
        defines += "set WEAPONCLASS " + std::string(998, 'a' + i) + std::to_string(i) + " = RIFLE\n";
    EXPECT_EQ("", Load(defines + "set MOVETYPE " + std::string(998, 'z') + " = IDLE\n", "").error);
    EXPECT_EQ(At("BG_CopyStringIntoBuffer: out of buffer space", 11),
              Load(defines + "set MOVETYPE " + std::string(999, 'z') + " = IDLE\nevents\n", "").error);
}

TEST_F(AnimScriptTest, ItemsStopAt128AScriptAnd2048InAll)
{
    // The smallest item that loads. It takes three lines, which the expected line numbers below
    // build on.
    const std::string item = "default\n{\n}\n";
    EXPECT_EQ("", Load("events\nPAIN\n{\n" + Repeat(item, 128) + "}\n", "").error);
    EXPECT_EQ(At("BG_AnimParseAnimScript: exceeded maximum items per script (128)", 4 + 128 * 3),
              Load("events\nPAIN\n{\n" + Repeat(item, 129) + "}\n", "").error);
    // 16 events of 128 items fill the pool; one more item anywhere is too many.
    std::string full = "events\n";
    // Uses the first 16 event names, because one event cannot hold more than 128 items: 16 x 128 =
    // 2048.
    for (int e = 0; e < 16; ++e)
        full += std::string(animEventKeywords[e].name) + "\n{\n" + Repeat(item, 128) + "}\n";
    EXPECT_EQ("", Load(full, "").error);
    EXPECT_EQ(ANIM_MAX_ITEMS, record.numScriptItems);
    const Outcome over = Load(full + "SHELLSHOCK\n{\n" + item + "}\n", "");
    EXPECT_EQ(At("BG_AnimParseAnimScript: exceeded maximum global items (2048)", 16 * 387 + 4), over.error);
}

// Two separate limits meet here: the entries of the finished tree, and the list of names gathered
// from the script before the tree is looked at.
TEST_F(AnimScriptTest, AnimationsStopAtTheTablesRoom)
{
    // 511 animations and the root fill the 512 entries.
    std::string commands, tree;
    for (int i = 0; i < ANIM_MAX_ANIMATIONS - 1; ++i)
    {
        commands += "both a" + std::to_string(i) + "\n";
        tree += "a" + std::to_string(i) + "\n";
    }
    std::string script = "events\n";
    // An item takes at most 8 animations, so the names are split into groups of 8, the last with
    // 7. That makes 64 items, and since repeated PAIN blocks add to one list, they stay below its
    // limit of 128.
    for (int i = 0; i < ANIM_MAX_ANIMATIONS - 1; i += 8)
    {
        script += "PAIN\n{\ndefault\n{\n";
        for (int j = i; j < i + 8 && j < ANIM_MAX_ANIMATIONS - 1; ++j)
            script += "both a" + std::to_string(j) + "\n";
        script += "}\n}\n";
    }
    ASSERT_EQ("", Load(script, tree).error);
    EXPECT_EQ(ANIM_MAX_ANIMATIONS, record.numAnimations);
    // The last name must have an index above 0, since 0 is the root and -1 means not found.
    EXPECT_LT(0, Anim("a510"));
    // One more needs a 513th entry of the tree.
    const Outcome over = Load(script + "JUMP\n{\ndefault\n{\nboth a511\n}\n}\n", tree + "a511\n");
    EXPECT_EQ(1, over.code);
    // This error is about the tree and not about the script's text, so it names no script line.
    EXPECT_EQ("Animation tree 'multiplayer' has 513 entries, more than the 512 of the player animations", over.error);
    // The first pass's list itself holds 512 names.
    std::string many = "events\n";
    // The loop includes ANIM_MAX_ANIMATIONS itself, giving 513 names, b0 to b512, in 65 items. The
    // last item holds only b512, the name that no longer fits.
    for (int i = 0; i <= ANIM_MAX_ANIMATIONS; i += 8)
    {
        many += "PAIN\n{\ndefault\n{\n";
        for (int j = i; j < i + 8 && j <= ANIM_MAX_ANIMATIONS; ++j)
            many += "both b" + std::to_string(j) + "\n";
        many += "}\n}\n";
    }
    // The tree is empty, yet the error is about the list, so the names are counted before any of
    // them is looked up in the tree.
    const Outcome list = Load(many, "");
    // A position of 0 means that the message starts with this text. The script line after it is
    // left unchecked.
    EXPECT_EQ(0u, list.error.find("BG_AnimationIndexForString: exceeded maximum player animations (512)"))
        << list.error;
}

TEST_F(AnimScriptTest, TableLookupsOutOfRangeAreParseErrors)
{
    // Set by hand, with no script loaded, so that index 3 at the end of the test is the first one
    // out of range.
    record.numAnimations = 3;
    struct Case
    {
        // Holds the call back until the restart point is set. Run any earlier, its error would
        // have nowhere to return to.
        std::function<void()> call;
        std::string error;
    };
    // The body part table has indexes 0 to 3, so 4 and -1 are the nearest misses on either side.
    const Case cases[] = {
        {[] { BG_StringForIndex(animBodyPartKeywords, 4); }, "BG_StringForIndex: index out of range (4, max is 3)"},
        {[] { BG_StringForIndex(animBodyPartKeywords, -1); }, "BG_StringForIndex: index out of range (-1, max is 3)"},
        {[] { BG_IndexForString(animBodyPartKeywords, "ARMS", false); }, "BG_IndexForString: unknown token 'ARMS'"},
    };
    for (const Case &c : cases)
    {
        ComRestartPoint restartPoint;
        std::string error;
        // The lookups report their errors as parse errors, which need a session for the line
        // number. Nothing has been read from it, so the line is 1, and the message names the
        // player animation script even though the session is called "test".
        Com_BeginParseSession("test");
        if (Com_SetRestartPoint(restartPoint) == 0)
            c.call();
        else
            error = gloadtest::StripMarker(Com_GetErrorMessage());
        // Runs after every case, whether or not the call raised an error, so that each round
        // starts with no error marked and no session left open.
        com_errorEntered = 0;
        Com_ResetParseSessions();
        EXPECT_EQ(At(c.error, 1), error);
    }
    EXPECT_STREQ("TORSO", BG_StringForIndex(animBodyPartKeywords, 2));
    ComRestartPoint restartPoint;
    std::string error;
    // This lookup is checked outside any parse session, and its message carries no script or line.
    if (Com_SetRestartPoint(restartPoint) == 0)
        BG_GetAnimEntryForIndex(3);
    else
        error = gloadtest::StripMarker(Com_GetErrorMessage());
    com_errorEntered = 0;
    EXPECT_EQ("Player animation index 3 out of 0 to 2 range", error);
}
}   // namespace animscripttest
