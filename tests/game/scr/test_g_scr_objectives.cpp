// The objective and battle-map marker builtins through level scripts: the
// info strings they leave in the config strings, the notices they send to
// the clients, the checks of objective texts and icons, and their errors.
#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include <gtest/gtest.h>

#include <string>

#include "core/core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_objectives.h"
#include "server/sv_scr_game_commands.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/script/scr_load_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gscrtest::GScrTest;

// clear(): forgets the commands sent so far.
void Bi_Clear()
{
    testsvring::Listen();
}

// clang-format off
const gscrtest::Row kObjectiveBuiltins[] = {
    {"clear", Bi_Clear},
    {"objective_add", GScr_Objective_Add}, {"objective_delete", GScr_Objective_Delete},
    {"objective_state", GScr_Objective_State}, {"objective_string", GScr_Objective_String},
    {"objective_string_nomessage", GScr_Objective_String_NoMessage}, {"objective_icon", GScr_Objective_Icon},
    {"objective_position", GScr_Objective_Position},
    {"objective_additionalposition", GScr_Objective_AdditionalPosition},
    {"objective_current", GScr_Objective_Current}, {"objective_additionalcurrent", GScr_Objective_AdditionalCurrent},
    {"objective_ring", GScr_Objective_Ring}, {"battlemap_addmarker", GScr_BattleMap_AddMarker},
    {"battlemap_removemarker", GScr_BattleMap_RemoveMarker},
};
// clang-format on

ScrBuiltinFunc ObjectiveLookup(const char **name, int *developer)
{
    // This table is searched before the shared one, so a name found in both would resolve to the
    // entry here. The comparison is exact, letter case included.
    for (const gscrtest::Row &r : kObjectiveBuiltins)
        if (!strcmp(*name, r.name))
            return r.func;
    // Names the table lacks, such as log, chr and getent in the scripts below, are left to the
    // shared lookup with the same arguments.
    return gscrtest::Lookup(name, developer);
}

std::string Configstring(int index)
{
    // Room for 1023 characters and the terminator, the same limit the builtins name in their "more
    // than 1023 characters" error. A smaller buffer could hide the tail of a long objective from
    // the comparisons.
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// The number is an offset from the first objective's config string and is not range checked, so a
// number outside 0 to 15 reads some other config string.
std::string Objective(int number)
{
    return Configstring(CS_OBJECTIVES + number);
}

std::string Marker(int number)
{
    return Configstring(CS_BATTLEMAP_MARKERS + number);
}

// The commands sent since the last clear(), one "<type>:<text>" a line.
std::string Commands()
{
    std::string out;
    // Commands are listed in queue order, so a test that compares the text also checks that the
    // refresh comes before the notice. A line reads 0:J "3" for a droppable command and 1:V "1"
    // for a reliable one.
    for (int i = 0; i < testsvring::Count(); ++i)
    {
        const testsvring::Queued *c = testsvring::Get(i);
        // The notices are addressed to client number -1, not to one client. The check is not
        // fatal, so the remaining commands are still collected for the comparison.
        EXPECT_EQ(-1, c->clientNum) << c->text;
        out += std::to_string(c->type) + ":" + c->text + "\n";
    }
    return out;
}

// Shared ground for the script tests. A test passes script text to Run2(), compares the returned
// log with the expected errors, then reads the results through Objective(), Marker() and
// Commands(). Those readings hold until the next Run2(), which empties the config strings again.
class ObjectiveTest : public GScrTest
{
protected:
    void SetUp() override
    {
        SV_ClearServer();
        GScrTest::SetUp();
        Dvar_RegisterBool("loc_warnings", false, 0, "test");
        Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "test");
        // Registering may find a dvar that already exists with another value, so both are also set
        // explicitly. The expected texts depend on this: with "loc_warnings" on, a plain text with
        // letters is stored with a mark in front.
        Dvar_SetBoolByName("loc_warnings", false);
        Dvar_SetBoolByName("loc_warningsAsErrors", false);
        // Icons are materials: registered while the level initializes.
        level.initializing = 1;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // The capture is taken away before the rest is torn down, so output from the teardown no
        // longer goes to the test console.
        Sys_SetConsoleCapture(nullptr);
        // The tests turn on this dvar alone, so it is the one put back. A test that changes
        // "loc_warningsAsErrors" has to restore it as well.
        Dvar_SetBoolByName("loc_warnings", false);
        SV_ClearServer();
        GScrTest::TearDown();
    }

    // Runs the body on empty config strings and gives the log, each error as
    // "ERR <message>". The commands the head sends are dropped before the
    // body runs.
    std::string Run2(const std::string &body, const std::string &head = "")
    {
        SV_ClearServer();   // the last run's config strings go back to its instance
        // A test may call Run2() many times, often once per table row. A level still up from the
        // previous call is ended here, so script variables and entity state do not carry over.
        if (levelUp)
            EndLevel();
        scrvm::g_log.clear();
        functionLookup = ObjectiveLookup;
        // Head and body become one function with clear() between them, so a variable set in the
        // head can be used in the body. A script that does not compile gives a text that matches
        // no expected log, so the caller's comparison fails.
        if (!Load("f()\n{\n" + head + "\nclear();\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        // Emptied after the load and before the run, so what the test reads afterwards was written
        // by the head or the body and not while loading.
        SV_ResetConfigstrings();
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        // The entity class needs its array before the script handles entities such as getent(9).
        // An array that is already there is kept, since replacing it would lose the id the record
        // holds.
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }
};

// objective_add stores the keys it is given, asks the clients to refresh
// ('J' "3", droppable) and then sends the reliable notice of the new state.
TEST_F(ObjectiveTest, AddStoresTheKeysAndNotifiesByState)
{
    // The rows show the state numbers: empty 0, active 1, invisible 2, done 3, current 4, failed
    // 5. Active and current send V "0" with the given text, or GAME_OBJECTIVESUPDATED when there
    // is none; done sends "1", failed sends "2", and invisible and empty send no notice.
    // Coordinates are cut toward zero, so (10.7, -3.9, 0.5) is stored as 10 -3 0.
    struct Case
    {
        const char *body;
        const char *info;
        const char *commands;
    } cases[] = {
        {"objective_add(1, \"active\", &\"OBJ_ONE\", (10.7, -3.9, 0.5), \"objicon\");",
         "\\state\\1\\str\\OBJ_ONE\\org0\\10 -3 0\\icon\\1", "0:J \"3\"\n1:V \"0\" \"OBJ_ONE\"\n"},
        {"objective_add(1, \"current\");", "\\state\\4", "0:J \"3\"\n1:V \"0\" \"GAME_OBJECTIVESUPDATED\"\n"},
        {"objective_add(1, \"done\", &\"OBJ_ONE\");", "\\state\\3\\str\\OBJ_ONE", "0:J \"3\"\n1:V \"1\"\n"},
        {"objective_add(1, \"failed\");", "\\state\\5", "0:J \"3\"\n1:V \"2\"\n"},
        {"objective_add(1, \"invisible\", &\"OBJ_ONE\");", "\\state\\2\\str\\OBJ_ONE", "0:J \"3\"\n"},
        {"objective_add(1, \"empty\");", "\\state\\0", "0:J \"3\"\n"},
        {"objective_add(1, \"active\", \"42\");", "\\state\\1\\str\\42", "0:J \"3\"\n1:V \"0\" \"42\"\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ("", Run2(c.body));
        EXPECT_EQ(c.info, Objective(1));
        EXPECT_EQ(c.commands, Commands());
        // The neighbours on both sides must stay empty, which would catch a write at the wrong
        // offset.
        EXPECT_EQ("", Objective(0));
        EXPECT_EQ("", Objective(2));
    }
}

// A position becomes whole units only once each coordinate fits an int; a
// coordinate past it is refused and the objective keeps what it had.
TEST_F(ObjectiveTest, APositionPastTheIntRangeIsRefused)
{
    // The largest int is 2147483647, so 3e9 and -3e9 fall outside on either side. In the second
    // row big is 1e20, which a float can hold, but its square of 1e40 is past the float range and
    // becomes inf. The rows cover the three builtins that take a position.
    struct Case
    {
        const char *body;
        const char *log;
    } cases[] = {
        {"objective_position(1, (3000000000.0, 0, 0));", "ERR position coordinate 3e+09 is out of range\n"},
        {"objective_additionalposition(1, 1, (0, 0, big * big));", "ERR position coordinate inf is out of range\n"},
        {"objective_add(1, \"active\", &\"OBJ_ONE\", (0, 0 - 3000000000.0, 0));",
         "ERR position coordinate -3e+09 is out of range\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // The variable is defined for each row though one row uses it. The head leaves a complete
        // objective, so a partial write by the refused call would show in the comparison below.
        EXPECT_EQ(c.log, Run2(std::string("big = 100000000000000000000.0;") + c.body,
                              "objective_add(1, \"active\", &\"OBJ_ONE\", (1, 2, 3));"));
        EXPECT_EQ("\\state\\1\\str\\OBJ_ONE\\org0\\1 2 3", Objective(1));
    }
}

TEST_F(ObjectiveTest, AddingAgainWithoutTextKeepsTextPositionAndIcon)
{
    EXPECT_EQ("", Run2("objective_add(3, \"active\");",
                       "objective_add(3, \"current\", &\"OBJ_A\", (1, 2, 3), \"compass_icon\"); objective_ring(3);"));
    // A key that is written again moves to the end. The head leaves state 4 in front of the other
    // keys; the second objective_add takes it out and appends state 1 after ring, while the keys
    // it was not given stay where they were.
    EXPECT_EQ("\\str\\OBJ_A\\org0\\1 2 3\\icon\\1\\ring\\1\\state\\1", Objective(3));
    // The notice carries the general text and not the stored OBJ_A, because this call was given no
    // text of its own.
    EXPECT_EQ("0:J \"3\"\n1:V \"0\" \"GAME_OBJECTIVESUPDATED\"\n", Commands());
}

// A text given to objective_add alone is checked as it is stored: after a
// plain text with letters gets its mark (with "loc_warnings" on).
TEST_F(ObjectiveTest, ObjectiveTextChecks)
{
    const std::string k1009 = "s = \"\"; for (i = 0; i < 1009; i++) s += \"a\";";
    // The mark "UNLOCALIZED: " is 13 characters long, so 1010 letters become 1023 and are already
    // refused while the text is built.
    const std::string k1010 = "s = \"\"; for (i = 0; i < 1010; i++) s += \"a\";";
    // Digits get no mark, so this text passes unchanged and is refused by the later check of the
    // stored text: 1024 is more than 1023.
    const std::string k1024 = "s = \"\"; for (i = 0; i < 1024; i++) s += \"1\";";
    // The mark is added before the characters are checked, which is why the error for "go; now"
    // quotes the marked text when warnings are on. "1234" has no letters and stays unmarked.
    // Character 21 has an error of its own, as it is the escape byte 0x15 that built messages use.
    struct Case
    {
        bool warnings;
        std::string body;
        const char *log;
        std::string str;   // the "str" key afterwards, empty when the objective stayed empty
    } cases[] = {
        {false, "objective_add(0, \"active\", \"go; now\");",
         "ERR Objective strings can not have a \", a ;, or a \\ in them. Illegal objective string: go; now\n", ""},
        {false, "objective_add(0, \"active\", \"go  now\");", "", "go  now"},
        {true, "objective_add(0, \"active\", \"go; now\");",
         "ERR Objective strings can not have a \", a ;, or a \\ in them. Illegal objective string: UNLOCALIZED: go; "
         "now\n",
         ""},
        {true, "objective_add(0, \"active\", \"go  now\");", "", "UNLOCALIZED: go  now"},
        {true, "objective_add(0, \"active\", \"1234\");", "", "1234"},
        {false, "objective_add(0, \"active\", \"a\\\"b\");",
         "ERR Objective strings can not have a \", a ;, or a \\ in them. Illegal objective string: a\"b\n", ""},
        {false, "objective_add(0, \"active\", \"a\\\\b\");",
         "ERR Objective strings can not have a \", a ;, or a \\ in them. Illegal objective string: a\\b\n", ""},
        {false, "objective_add(0, \"active\", \"a\" + chr(7));",
         "ERR Illegal character '\x07'(ascii 7) in objective string: a\x07\n", ""},
        {false, "objective_add(0, \"active\", \"a\" + chr(127));",
         "ERR Illegal character '\x7f'(ascii 127) in objective string: a\x7f\n", ""},
        {false, "objective_add(0, \"active\", \"a\" + chr(21));", "ERR bad escape character (21) present in string\n",
         ""},
        {false, "objective_add(0, \"active\", &\"OBJ-ONE\");",
         "ERR Illegal localized string reference: OBJ-ONE (must contain only alpha-numeric characters and "
         "underscores\n",
         ""},
        {false, "objective_add(0, \"active\", &\"-\");", "", "-"},
        {true, k1010 + "objective_add(0, \"active\", s);", "ERR Objective String is too long. Max length is 1024\n",
         ""},
        {false, k1024 + "objective_add(0, \"active\", s);", "ERR Objective strings is too long (> 1023): 1111", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // Set before the run because the text is checked while the script executes. Run2() leaves
        // the dvar alone, so each row has to set its own value.
        Dvar_SetBoolByName("loc_warnings", c.warnings);
        const std::string log = Run2(c.body);
        // An empty expectation needs its own comparison: searching for an empty string succeeds at
        // position 0 in whatever log there is, so an unexpected error would pass.
        if (*c.log)
            EXPECT_EQ(0u, log.find(c.log)) << log;   // long texts: their start
        else
            EXPECT_EQ("", log);
        const std::string info = Objective(0);
        if (c.str.empty())
        {
            EXPECT_EQ("", info);
            // A refused text must not even cause the refresh command, so the checks have to come
            // before anything is sent.
            EXPECT_EQ("", Commands());
        }
        else
        {
            EXPECT_EQ("\\state\\1\\str\\" + c.str, info);
            EXPECT_EQ("0:J \"3\"\n1:V \"0\" \"" + c.str + "\"\n", Commands());
        }
    }
}

// An objective whose keys together no longer fit a config string is refused
// whole instead of being cut where the clients would read a broken key.
TEST_F(ObjectiveTest, AnObjectiveThatNoLongerFitsIsRefusedWhole)
{
    Dvar_SetBoolByName("loc_warnings", true);
    // With its mark the text is 1009 + 13 = 1022 characters and passes on its own. The position
    // key takes 11 more, the state key 8 and the name of the text key 5, which makes 1046 and goes
    // past 1023. The head's own text is a localized reference and gets no mark.
    const std::string head = "s = \"\"; for (i = 0; i < 1009; i++) s += \"a\";"
                             "objective_add(4, \"active\", &\"OBJ_A\", (1, 2, 3));";
    const std::string log = Run2("objective_add(4, \"current\", s);", head);
    EXPECT_EQ(0u, log.find("ERR objective 4 does not fit in its configuration string (more than 1023 characters): "
                           "\\org0\\1 2 3\\state\\4\\str\\UNLOCALIZED: aaaa"))
        << log;
    // State, text and position are all the old ones. Storing the new state 4 before finding out
    // that the text does not fit would fail here.
    EXPECT_EQ("\\state\\1\\str\\OBJ_A\\org0\\1 2 3", Objective(4));
    EXPECT_EQ("", Commands());
}

TEST_F(ObjectiveTest, CurrentMakesTheOthersActiveAndNotifiesEveryTime)
{
    const char head[] = "objective_add(5, \"current\"); objective_add(2, \"active\"); objective_add(7, \"done\");";
    // The first call moves objective 2 from active to current and objective 5 from current to
    // active; objective 7 is done and stays done. The second call finds nothing to change but
    // still has to notify.
    EXPECT_EQ("again\n", Run2("objective_current(2); log(\"again\"); objective_current(2);", head));
    EXPECT_EQ("\\state\\4", Objective(2));
    EXPECT_EQ("\\state\\1", Objective(5));
    EXPECT_EQ("\\state\\3", Objective(7));
    // Both calls notify; a client's ring keeps one of two equal texts it has
    // not acknowledged.
    EXPECT_EQ("1:V \"0\" \"GAME_OBJECTIVESUPDATED\"\n", Commands());

    // Unlike objective_current, this call leaves objective 5 current. It makes 2 and 7 current
    // too, even though 7 was done, and one notice covers both.
    EXPECT_EQ("", Run2("objective_additionalcurrent(2, 7);", head));
    EXPECT_EQ("\\state\\4", Objective(2));
    EXPECT_EQ("\\state\\4", Objective(5));
    EXPECT_EQ("\\state\\4", Objective(7));
    EXPECT_EQ("1:V \"0\" \"GAME_OBJECTIVESUPDATED\"\n", Commands());

    // A bad index among them changes nothing.
    EXPECT_EQ("ERR index 16 is an illegal objective index. Valid indexes are 0 to 15\n",
              Run2("objective_current(2, 16);", head));
    // Index 2 is valid and comes before the bad 16, yet it is still active, so the indexes must
    // all be checked before the first state is written.
    EXPECT_EQ("\\state\\1", Objective(2));
    EXPECT_EQ("\\state\\4", Objective(5));
    EXPECT_EQ("", Commands());
}

TEST_F(ObjectiveTest, StringBuildsAMessageAndNotifiesUnlessDone)
{
    // The byte 0x15 separates the localized reference from the plain part of the message, here the
    // number 5. The literals are split after \x15 because a hex escape takes in all hex digits
    // that follow: "\x155" would be read as one character.
    struct Case
    {
        const char *state;
        const char *call;
        const char *commands;
    } cases[] = {
        {"active", "objective_string",
         "1:V \"0\" \"OBJ_A\x15"
         "5\"\n"},
        {"current", "objective_string",
         "1:V \"0\" \"OBJ_A\x15"
         "5\"\n"},
        {"failed", "objective_string", "1:V \"2\"\n"},
        {"invisible", "objective_string", ""},
        {"done", "objective_string", ""},
        {"active", "objective_string_nomessage", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " " + c.state);
        // The head sets the state and an old text, and the call replaces the text only. The state
        // then decides the notice: failed sends "2" without the text, while invisible and done
        // stay silent.
        EXPECT_EQ("", Run2(std::string(c.call) + "(6, &\"OBJ_A\", 5);",
                           std::string("objective_add(6, \"") + c.state + "\", &\"OBJ_OLD\");"));
        // The search looks for the text key alone, so the check does not depend on the state
        // number or on the order of the keys.
        EXPECT_NE(std::string::npos, Objective(6).find("\\str\\OBJ_A\x15"
                                                       "5"))
            << Objective(6);
        EXPECT_EQ(c.commands, Commands());
    }
    // A plain text without a localized reference in front starts with the 0x15 byte, and the error
    // quotes it that way. The old objective must survive the refusal.
    EXPECT_EQ("ERR Objective strings can not have a \", a ;, or a \\ in them. Illegal objective string: \x15"
              "a;b\n",
              Run2("objective_string(6, \"a;b\");", "objective_add(6, \"active\", &\"OBJ_OLD\");"));
    EXPECT_EQ("\\state\\1\\str\\OBJ_OLD", Objective(6));
    EXPECT_EQ("ERR Illegal character '\x01'(ascii 1) in objective string: \x15"
              "a\x01\n",
              Run2("objective_string(6, \"a\" + chr(1));"));
}

TEST_F(ObjectiveTest, RingPositionsIconStateAndDelete)
{
    // Each call flips the ring: a missing key becomes 1, and the second call turns it into 0
    // instead of removing it.
    EXPECT_EQ("", Run2("objective_ring(1); objective_ring(1);"));
    EXPECT_EQ("\\ring\\0", Objective(1));

    // The entity is marked as in use so that getent(9) can hand it to the script.
    g_entities[9].inUse = 1;
    EXPECT_EQ("", Run2("objective_additionalposition(2, 3, (1.9, 2, -3.9));"
                       "objective_additionalposition(2, 4, getent(9));"
                       "objective_position(2, (7, 8, 9));"
                       "objective_additionalposition(2, 0, getent(9));"
                       "objective_position(2, (4, 5, 6));"
                       "objective_additionalposition(2, 4, (0, 0, 1));"
                       "objective_additionalposition(2, 3, getent(9));"));
    // In slots 3 and 4 the position and the entity replace each other: org3 gives way to ent3, and
    // ent4 to org4. The last objective_position writes org0 and leaves ent0 beside it. The keys
    // stand in the order of their last write.
    EXPECT_EQ("\\ent0\\9\\org0\\4 5 6\\org4\\0 0 1\\ent3\\9", Objective(2));

    EXPECT_EQ("", Run2("objective_icon(2, \"compass\"); objective_state(2, \"failed\"); objective_delete(3);",
                       "objective_add(3, \"active\"); objective_add(2, \"active\", &\"OBJ_B\");"));
    EXPECT_EQ("\\str\\OBJ_B\\icon\\1\\state\\5", Objective(2));
    EXPECT_EQ("", Objective(3));
    // The single notice comes from the change to failed. Setting the icon and deleting an
    // objective send nothing.
    EXPECT_EQ("1:V \"2\"\n", Commands());
}

TEST_F(ObjectiveTest, IndexStateIconAndParameterErrors)
{
    // One character over the limit of 63; the case after the loop uses exactly 63 to show that the
    // limit itself is accepted.
    const std::string longIcon(64, 'i');
    // The messages are compared in full, so they have to match to the letter. State names are case
    // sensitive, as "Active" shows. Objective indexes run from 0 to 15 and position indexes from 0
    // to 7, each tried just outside both ends.
    struct Case
    {
        std::string body;
        std::string log;
    } cases[] = {
        {"objective_add(16, \"active\");", "ERR index 16 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_state(-1, \"active\");", "ERR index -1 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_ring(16);", "ERR index 16 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_additionalcurrent(0, -2);",
         "ERR index -2 is an illegal objective index. Valid indexes are 0 to 15\n"},
        {"objective_add(1, \"Active\");",
         "ERR Illegal objective state \"Active\". Valid states are \"empty\", \"active\", \"invisible\", \"done\", "
         "\"current\", \"failed\"\n"},
        {"objective_add(1);", "ERR objective_add needs at least the first two parameters out of its parameter list "
                              "of: index state [string] [position]\n"},
        {"objective_additionalposition(1, 8, (0, 0, 0));",
         "ERR index 8 is an illegal position index. Valid indexes are 0 to 7\n"},
        {"objective_additionalposition(1, -1, (0, 0, 0));",
         "ERR index -1 is an illegal position index. Valid indexes are 0 to 7\n"},
        {"objective_additionalposition(1, 2);", "ERR parameter 3 does not exist\n"},
        {"objective_icon(1, \"ic\" + chr(9));", "ERR Illegal character '\t'(ascii 9) in objective icon name: ic\t\n"},
        {"objective_icon(1, \"" + longIcon + "\");", "ERR Objective icon name is too long (> 63): " + longIcon + "\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Run2(c.body));
        EXPECT_EQ("", Objective(1));
        EXPECT_EQ("", Commands());
    }
    // An icon of 63 characters and an empty one are fine.
    EXPECT_EQ("", Run2("objective_icon(1, \"" + std::string(63, 'i') + "\"); objective_icon(2, \"\");"));
    // The icon is stored as a number, not as a name: 1 for the first material of this run and 0
    // for an empty name.
    EXPECT_EQ("\\icon\\1", Objective(1));
    EXPECT_EQ("\\icon\\0", Objective(2));
}

TEST_F(ObjectiveTest, ClearingEmptiesTheSixteenObjectivesOnly)
{
    // An empty script is enough here: it brings up a level and leaves the config strings empty for
    // the direct writes below.
    EXPECT_EQ("", Run2(""));
    // The loop fills one config string before the objectives and one after them, 18 in all. With
    // the objectives alone, clearing too far would go unnoticed.
    for (int i = CS_OBJECTIVES - 1; i <= CS_OBJECTIVES + OBJECTIVE_SLOTS; ++i)
        SV_SetConfigstring(i, "\\state\\1");
    GScr_ClearObjectives();
    EXPECT_EQ("\\state\\1", Configstring(CS_OBJECTIVES - 1));
    for (int i = 0; i < OBJECTIVE_SLOTS; ++i)
        EXPECT_EQ("", Objective(i)) << i;
    EXPECT_EQ("\\state\\1", Configstring(CS_OBJECTIVES + OBJECTIVE_SLOTS));
}

// A level started again (a restart keeps most config strings) still starts
// without the objectives of the last one.
class ObjectiveLevelStartTest : public gframetest::GameFrameTest
{
};

TEST_F(ObjectiveLevelStartTest, ARestartedLevelHasNoObjectives)
{
    // The level is shut down first and the config strings are planted after that, so they stand
    // for what a restart would leave behind. Planted earlier, they might be cleared by the
    // shutdown, and the test would show nothing about the start.
    G_ShutdownGame(false);
    SV_SetConfigstring(CS_OBJECTIVES + 3, "\\state\\1");
    SV_SetConfigstring(CS_OBJECTIVES + OBJECTIVE_SLOTS - 1, "\\state\\4");
    // Makes sure the planted text really is there; otherwise the empty results at the end would
    // prove nothing.
    ASSERT_EQ("\\state\\1", Objective(3));
    SaveGame *save = nullptr;
    // An error raised during the start is caught and returned as text, so it fails the test
    // through the assertion below.
    const std::string error = scrload::Guarded([&] { G_InitGame(1234, true, "", true, false, &save); });
    ASSERT_EQ("", gloadtest::StripMarker(error));
    EXPECT_EQ("", Objective(3));
    EXPECT_EQ("", Objective(OBJECTIVE_SLOTS - 1));
}

TEST_F(ObjectiveTest, MarkersFollowAnEntityOrStandAtAPosition)
{
    g_entities[9].inUse = 1;
    // Index 3 goes from a position to an entity and index 4 the other way, to show that the old
    // target does not linger. Index 5 is added and then removed.
    EXPECT_EQ("", Run2("battlemap_addmarker(0, \"m_tank\", getent(9));"
                       "battlemap_addmarker(7, \"m_flag\", (1, 2.5, -3), 1.5);"
                       "battlemap_addmarker(3, \"m_a\", (1, 2, 3)); battlemap_addmarker(3, \"m_b\", getent(9), 0);"
                       "battlemap_addmarker(4, \"m_c\", getent(9)); battlemap_addmarker(4, \"m_c\", (0, 0, 0));"
                       "battlemap_addmarker(5, \"m_d\", getent(9)); battlemap_removemarker(5);"));
    EXPECT_EQ("\\shader\\m_tank\\ent\\9", Marker(0));
    // Marker positions keep their fractions, written with six decimals, unlike objective
    // positions. The scale key appears only when a scale is given, even one of 0, as marker 3
    // shows.
    EXPECT_EQ("\\shader\\m_flag\\vec\\1.000000 2.500000 -3.000000\\scale\\1.500000", Marker(7));
    EXPECT_EQ("\\shader\\m_b\\ent\\9\\scale\\0.000000", Marker(3));
    EXPECT_EQ("\\shader\\m_c\\vec\\0.000000 0.000000 0.000000", Marker(4));
    EXPECT_EQ("", Marker(5));
    EXPECT_EQ("", Commands());

    // A scale of 0 is accepted above, while -0.5 is refused here. The index errors of the two
    // builtins differ in their first letter, "Index" for adding and "index" for removing, and the
    // full comparison depends on it.
    struct Case
    {
        const char *body;
        const char *log;
    } cases[] = {
        {"battlemap_addmarker(1, \"m\");", "ERR battlemap_addmarker needs at least three parameters out of its "
                                           "parameter list of: index shader {entity or vector} [scale]\n"},
        {"battlemap_addmarker(8, \"m\", (0, 0, 0));",
         "ERR Index 8 is an illegal configString index. Valid indexes are 0 to 7\n"},
        {"battlemap_addmarker(-1, \"m\", (0, 0, 0));",
         "ERR Index -1 is an illegal configString index. Valid indexes are 0 to 7\n"},
        {"battlemap_addmarker(1, \"m\", 5);", "ERR Marker is neither an entity nor a vector.\n"},
        {"battlemap_addmarker(1, \"m\", (0, 0, 0), -0.5);", "ERR Negative scale.\n"},
        {"battlemap_removemarker();", "ERR battlemap_removemarker needs one parameter: index\n"},
        {"battlemap_removemarker(8);", "ERR index 8 is an illegal configString index. Valid indexes are 0 to 7\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Run2(c.body));
        // Marker 1 is the target of the rows that fail on the parameter count, the target or the
        // scale, so it must still be empty: nothing is written until the parameters have passed.
        EXPECT_EQ("", Marker(1));
        EXPECT_EQ("", Objective(7));
    }
}
}   // namespace
