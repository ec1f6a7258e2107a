// The command buffer, splitting text into commands and arguments, console
// command registration and the execution of command lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/fs_searchpath.h"
#include "core/sys_console.h"
#include "tests/support/config_file_damage.h"
#include "tests/support/configure_table_damage.h"
#include "tests/support/test_fs.h"

namespace
{
// Grows for as long as CaptureOutput is installed, across several commands. Checks mostly look for
// a substring, so a test clears it first when an earlier message could satisfy, or spoil, the next
// check.
std::string g_output;
// One entry for each run of Record_f, in running order, so a comparison with an expected list
// checks the arguments, the number of runs and their order at once.
std::vector<std::vector<std::string>> g_calls;

void CaptureOutput(const char *text)
{
    g_output += text;
}

// Counts from 1 to leave out the command's own name: "t_rec a" adds {"a"}. A bare "t_rec" still
// adds an entry, an empty one, and the loop in SetUp depends on that to see that the command ran.
void Record_f()
{
    std::vector<std::string> args;
    for (int i = 1; i < Cmd_Argc(); ++i)
        args.push_back(Cmd_Argv(i));
    g_calls.push_back(args);
}

// The registry works with the caller's record itself, not a copy (Cmd_FindCommand hands back the
// same address), so records given to Cmd_AddCommand need static lifetime. This one is registered
// anew by every SetUp.
ConsoleCommand g_recordCmd;

class CmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dvar_Shutdown();
        Dvar_Init();
        Cbuf_Init();
        Cmd_Init();
        Cmd_AddCommand("t_rec", Record_f, &g_recordCmd);
        // Leave no wait pending from an earlier test.
        while (true)
        {
            // A pending wait makes Cbuf_Execute return without running anything, and each such
            // call uses up one count. With a wait of 2 left, the first two rounds record nothing
            // and the third runs all the lines queued so far. Clearing the calls before executing
            // means that an entry can only come from this round.
            Cbuf_AddText(0, "t_rec\n");
            g_calls.clear();
            Cbuf_Execute(0, 0);
            if (!g_calls.empty())
                break;
        }
        // The lines of the loop above have left their own entries, which must not count in the
        // test. The capture goes in last, so nothing printed during the set-up reaches g_output.
        g_calls.clear();
        g_output.clear();
        Sys_SetConsoleCapture(CaptureOutput);
    }
    void TearDown() override
    {
        // Without this, whatever is printed after the test would still be appended to g_output.
        Sys_SetConsoleCapture(nullptr);
    }
};

using Args = std::vector<std::string>;

Args Tokenize(const char *text)
{
    // Opens an argument level that Cmd_Argc and Cmd_Argv read from. The arguments are copied into
    // strings before the level is closed, because Cmd_Argv no longer reaches them afterwards, and
    // closing it leaves the stack as it was for the next case.
    Cmd_TokenizeString(text);
    Args args;
    for (int i = 0; i < Cmd_Argc(); ++i)
        args.push_back(Cmd_Argv(i));
    Cmd_EndTokenizedString();
    return args;
}

TEST_F(CmdTest, TokenizesQuotesCommentsAndSeparators)
{
    struct Case
    {
        const char *text;
        Args expected;
    };
    // A quote inside a word is an ordinary character, while a closing quote ends its token even
    // with no space after it. Of the control characters, \x0b and \x1a separate words but \x01 and
    // \x1c belong to them. The literals are split after some escapes because a following b or c is
    // itself a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"set name value", {"set", "name", "value"}},
        {"set \"two words\" x", {"set", "two words", "x"}},
        {"say \"a \\\"quoted\\\" word\"", {"say", "a \"quoted\" word"}},
        {"ab\"cd ef", {"ab\"cd", "ef"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"unclosed text", {"unclosed text"}},
        {"word // comment", {"word"}},
        {"one/*note*/two", {"one", "two"}},
        {"one /* unclosed", {"one"}},
        {"a\x01" "b\x1c c", {"a\x01" "b\x1c", "c"}},
        {"a\x0b" "b\x1a" "c", {"a", "b", "c"}},
        {"\"// kept\" x", {"// kept", "x"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, Tokenize(c.text));
    }
    EXPECT_STREQ("", Cmd_Argv(0));   // no level open
}

TEST_F(CmdTest, TokenBudgetAndPoolLimits)
{
    // A private stack and pool, so that their counters can be checked without disturbing cmd_args.
    // A nesting of -1 means that no level is open, and the first call raises it to 0. Being
    // static, the pool starts zeroed.
    static CmdArgs args = {-1, {}, {}};
    static CmdArgsPool pool;
    // With a budget of 2 the last token takes all the remaining text, quotes and comment included,
    // instead of being split further.
    Cmd_TokenizeStringToArgStack(&args, &pool, "a b \"c d\" // e", 2);
    ASSERT_EQ(0, args.nesting);
    ASSERT_EQ(2, args.argc[0]);
    EXPECT_STREQ("a", args.argv[0][0]);
    EXPECT_STREQ("b \"c d\" // e", args.argv[0][1]);   // the rest, verbatim

    // A second level uses the pool after the first; closing it returns it.
    std::string big(9000, 'x');
    big += " tail";
    // The budget is what the first level left of the token pool, here CMD_MAX_TOKENS - 2. The text
    // pool runs out first: the 9000 characters are cut to the space left after level 0, which is
    // the length checked below, and "tail" still counts as a token but has no characters.
    Cmd_TokenizeStringToArgStack(&args, &pool, big.c_str(), CMD_MAX_TOKENS - pool.totalUsedArgvPool);
    ASSERT_EQ(1, args.nesting);
    ASSERT_EQ(2, args.argc[1]);
    EXPECT_LE(pool.totalUsedTextPool, CMD_MAX_TEXT_POOL_USE);
    EXPECT_EQ(CMD_MAX_TEXT_POOL_USE - pool.usedTextPool[0], (int)strlen(args.argv[1][0]));
    EXPECT_STREQ("", args.argv[1][1]);

    // The call still opens a level, at index 2. The total stays at 4: two tokens from each of the
    // two levels before it.
    Cmd_TokenizeStringToArgStack(&args, &pool, "", 0);   // a budget of 0 gives no tokens
    EXPECT_EQ(0, args.argc[2]);
    EXPECT_EQ(4, pool.totalUsedArgvPool);
}

TEST_F(CmdTest, CommandsSplitAtSemicolonsOutsideQuotesAndLineBreaks)
{
    // The break "\r\n" followed by a semicolon leaves empty commands, which run nothing, and the
    // last command runs although nothing terminates it.
    Cbuf_ExecuteBuffer(0, 0, "t_rec a; t_rec \"b;c\"\nt_rec d\r\n;t_rec e");
    std::vector<Args> expected = {{"a"}, {"b;c"}, {"d"}, {"e"}};
    EXPECT_EQ(expected, g_calls);
}

TEST_F(CmdTest, LongCommandIsCutAndItsRestRunsNext)
{
    // No terminator: the first 4095 characters run, the 4096th is consumed.
    std::string text = "t_rec " + std::string(4095 - 6, 'y') + "Z" + "t_rec tail";
    // "t_rec " is 6 characters and the 4089 y's fill the command up to 4095. The Z is the
    // character that gets lost; if it were kept, the next command would start with "Zt_rec" and
    // record nothing.
    Cbuf_AddText(0, text.c_str());
    Cbuf_Execute(0, 0);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(4095u - 6u, g_calls[0][0].size());
    EXPECT_EQ("tail", g_calls[1][0]);
}

TEST_F(CmdTest, PlayerPrefixZeroIsRemoved)
{
    // Only "p0" is stripped, together with the blanks after it. With "p1" left in place the line's
    // command is not t_rec, so y is never recorded. The 3 given to Cbuf_AddText does not keep the
    // text from running in Cbuf_Execute(0, 0).
    Cbuf_AddText(3, "p0  t_rec x\n");
    Cbuf_AddText(0, "p1 t_rec y\n");
    Cbuf_Execute(0, 0);
    std::vector<Args> expected = {{"x"}};
    EXPECT_EQ(expected, g_calls);
}

TEST_F(CmdTest, InsertTextRunsFirstAndOverflowsAreRefused)
{
    Cbuf_AddText(0, "t_rec second\n");
    // The inserted text has no line break of its own. It must still be kept apart from what is
    // already buffered, or the two would join into "t_rec firstt_rec second" and give one call
    // instead of two.
    Cbuf_InsertText(0, "t_rec first");
    Cbuf_Execute(0, 0);
    std::vector<Args> expected = {{"first"}, {"second"}};
    EXPECT_EQ(expected, g_calls);

    g_calls.clear();
    // Text of exactly CMD_BUFFER_SIZE characters is already too long, both for adding and for
    // inserting, and each function reports it with a message of its own.
    std::string huge(CMD_BUFFER_SIZE, 'x');
    Cbuf_AddText(0, huge.c_str());
    EXPECT_NE(std::string::npos, g_output.find("Cbuf_AddText: overflow\n"));
    Cbuf_InsertText(0, huge.c_str());
    EXPECT_NE(std::string::npos, g_output.find("Cbuf_InsertText overflowed\n"));
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CmdTest, WaitHoldsTheBufferForCalls)
{
    // The wait is run directly, not from the buffer, and still holds the buffer back: three calls
    // of Cbuf_Execute pass without running the line and the fourth runs it.
    Cmd_ExecuteString(0, 0, "wait 3");
    Cbuf_AddText(0, "t_rec later\n");
    for (int i = 0; i < 3; ++i)
    {
        Cbuf_Execute(0, 0);
        EXPECT_TRUE(g_calls.empty()) << i;
    }
    Cbuf_Execute(0, 0);
    EXPECT_EQ(1u, g_calls.size());
}

TEST_F(CmdTest, SetLinesAndDvarNamesAsCommands)
{
    // The first command creates the dvar, marked DVAR_EXTERNAL because no code registered it. The
    // second is just the dvar's name, which prints its value and default.
    Cbuf_ExecuteBuffer(0, 0, "set t_x 5; t_x\n");
    const Dvar *x = Dvar_FindVar("t_x");
    ASSERT_NE(nullptr, x);
    EXPECT_TRUE(x->flags & DVAR_EXTERNAL);
    EXPECT_STREQ("5", x->current.string);
    EXPECT_NE(std::string::npos, g_output.find("\"t_x\" is: \"5^7\" default: \"5^7\"\n")) << g_output;

    // The value is put together from the tokens with one space between them, so the blanks between
    // a and b shrink to one while those inside the quotes stay.
    Cmd_ExecuteString(0, 0, "set t_y a  b   \"c  d\"");
    EXPECT_STREQ("a b c  d", Dvar_GetString("t_y"));

    Cmd_ExecuteString(0, 0, "seta t_new 1");
    const Dvar *created = Dvar_FindVar("t_new");
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(DVAR_EXTERNAL | DVAR_ARCHIVE, created->flags);

    const Dvar *count = Dvar_RegisterInt("t_count", 1, 0, 10, 0, "d");
    // A dvar's name followed by a value sets it, whatever the case of the letters. The pointer
    // from the registration shows the new value, so it can be kept across changes.
    Cmd_ExecuteString(0, 0, "T_COUNT 7");
    EXPECT_EQ(7, count->current.integer);
    const Dvar *fixed = Dvar_RegisterInt("t_fixed", 1, 0, 10, DVAR_READ_ONLY, "d");
    Cmd_ExecuteString(0, 0, "set t_fixed 7");
    EXPECT_EQ(1, fixed->current.integer);
    EXPECT_NE(std::string::npos, g_output.find("t_fixed is read only.\n"));

    // Cleared so that the messages below can only come from the refused lines. A name with a
    // hyphen creates no dvar at all, and seta without a value prints its usage.
    g_output.clear();
    Cmd_ExecuteString(0, 0, "set bad-name 1");
    EXPECT_EQ(nullptr, Dvar_FindVar("bad-name"));
    EXPECT_NE(std::string::npos, g_output.find("invalid variable name: bad-name\n"));
    Cmd_ExecuteString(0, 0, "seta t_only");
    EXPECT_NE(std::string::npos, g_output.find("USAGE: seta <variable> <value>\n"));
}

// The start-up runs command-line "set" and "seta" lines straight through
// their handlers before the owners register the dvars.
TEST_F(CmdTest, CommandLineSetsSurviveRegistration)
{
    // The handlers take no parameters and read the current argument level, so the line has to be
    // tokenized before the call and its level closed after it.
    Cmd_TokenizeString("seta t_startup 2");
    Dvar_SetA_f();
    Cmd_EndTokenizedString();
    Cmd_TokenizeString("set t_level \"1\"");
    Dvar_Set_f();
    Cmd_EndTokenizedString();
    // The early text "2" is turned into an integer and wins over the default of 0. DVAR_ARCHIVE
    // from the seta survives although the registration passes no flags, while DVAR_EXTERNAL is
    // gone: the flags are compared exactly.
    const Dvar *startup = Dvar_RegisterInt("t_startup", 0, 0, 2, 0, "d");
    EXPECT_EQ(2, startup->current.integer);
    EXPECT_EQ(DVAR_ARCHIVE, startup->flags);
    EXPECT_EQ(1, Dvar_RegisterInt("t_level", 0, 0, 2, 0, "d")->current.integer);
}

TEST_F(CmdTest, ToggleAndReset)
{
    const Dvar *low = Dvar_RegisterInt("t_tog", 3, 0, 5, 0, "d");
    const Dvar *high = Dvar_RegisterInt("t_tog2", 2, 2, 5, 0, "d");
    struct Case
    {
        const Dvar *dvar;
        int before;
        int after;
    };
    // Where the range includes 0 and 1, a value other than 0 goes to 0, and 0 goes to 1. The range
    // 2 to 5 has neither, so the toggle uses its ends: 2, the minimum, goes to 5, and 4 goes to
    // the minimum.
    const Case cases[] = {{low, 3, 0}, {low, 0, 1}, {high, 2, 5}, {high, 4, 2}};
    for (const Case &c : cases)
    {
        Dvar_SetInt(c.dvar, c.before, DVAR_SOURCE_INTERNAL);
        Cmd_ExecuteString(0, 0, va("toggle %s", c.dvar->name));
        EXPECT_EQ(c.after, c.dvar->current.integer) << c.dvar->name << " " << c.before;
    }

    Dvar_SetStringByName("t_seq", "a");
    // With a list of values, toggle moves to the one after the current value and wraps from the
    // last to the first. A value that is not in the list, such as zzz, goes to the first.
    const char *order[][2] = {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"zzz", "a"}};
    for (auto &step : order)
    {
        Dvar_SetStringByName("t_seq", step[0]);
        Cmd_ExecuteString(0, 0, "toggle t_seq a b c");
        EXPECT_STREQ(step[1], Dvar_GetString("t_seq")) << step[0];
    }

    // The toggles above left this dvar at 1, so the 3 shows that reset returns to the registered
    // default.
    Cmd_ExecuteString(0, 0, "reset t_tog");
    EXPECT_EQ(3, low->current.integer);
}

TEST_F(CmdTest, RegistrationDuplicatesRemovalAndMoveToFront)
{
    static ConsoleCommand duplicate;
    // The name is taken, so the new record is not linked and the built-in command stays. The same
    // attempt with a null function is refused as well, only without a message.
    Cmd_AddCommand("wait", Record_f, &duplicate);
    EXPECT_NE(&duplicate, Cmd_FindCommand("wait"));
    EXPECT_NE(std::string::npos, g_output.find("Cmd_AddCommand: wait already defined\n"));
    g_output.clear();
    Cmd_AddCommand("wait", nullptr, &duplicate);   // silent
    EXPECT_EQ("", g_output);
    EXPECT_EQ(Cmd_FindCommand("wait"), Cmd_FindCommand("WAIT"));   // names ignore case

    // Running a command moves it to the front of the list. After vstr and then t_rec the order is
    // t_rec, vstr; both run here only for that effect.
    Cmd_ExecuteString(0, 0, "vstr");
    Cmd_ExecuteString(0, 0, "T_REC");
    std::vector<std::string> names;
    // The lambda captures nothing, so it can serve as a plain function pointer, and a static local
    // is what it can still reach. It is set again on each run, before the walk, because the vector
    // it points to ends with the test.
    static std::vector<std::string> *s_names;
    s_names = &names;
    Cmd_ForEachCommand([](const char *name) { s_names->push_back(name); });
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ("t_rec", names[0]);
    EXPECT_EQ("vstr", names[1]);

    Cmd_RemoveCommand("t_rec");
    EXPECT_EQ(nullptr, Cmd_FindCommand("t_rec"));
    g_calls.clear();
    Cmd_ExecuteString(-1, 0, "t_rec gone");   // neither command nor dvar: dropped
    EXPECT_TRUE(g_calls.empty());
    // A record that was removed can be registered again, which leaves the command list with t_rec
    // in it as SetUp had it.
    Cmd_AddCommand("t_rec", Record_f, &g_recordCmd);
}

// Two counters, one for each handler, show which registration a name led to and not merely that
// something ran.
int g_firstRuns;
int g_secondRuns;
void First_f()
{
    ++g_firstRuns;
}
void Second_f()
{
    ++g_secondRuns;
}

// Registering and executing compare names the same way: two spellings that
// differ only in case are one command, for the console and the server list.
TEST_F(CmdTest, NamesDifferingOnlyInCaseAreOneCommand)
{
    static ConsoleCommand first;
    static ConsoleCommand second;
    g_firstRuns = 0;
    g_secondRuns = 0;
    Cmd_AddCommand("ExpCmd", First_f, &first);
    g_output.clear();
    Cmd_AddCommand("expcmd", Second_f, &second);
    EXPECT_EQ("Cmd_AddCommand: expcmd already defined\n", g_output);
    EXPECT_EQ(&first, Cmd_FindCommand("EXPCMD"));

    Cmd_ExecuteString(0, 0, "expcmd");
    Cmd_ExecuteString(0, 0, "EXPCMD");
    EXPECT_EQ(2, g_firstRuns);
    EXPECT_EQ(0, g_secondRuns);

    // Counts the spellings that match without regard to case: a result of 1 shows that the refused
    // record did not get into the list under its own spelling.
    int listed = 0;
    static int *s_listed;
    s_listed = &listed;
    Cmd_ForEachCommand([](const char *name) { *s_listed += _stricmp(name, "expcmd") == 0 ? 1 : 0; });
    EXPECT_EQ(1, listed);

    Cmd_RemoveCommand("EXPCMD");
    EXPECT_EQ(nullptr, Cmd_FindCommand("ExpCmd"));

    static ConsoleCommand serverFirst;
    static ConsoleCommand serverSecond;
    // Server commands are checked against one another in the same way, with a message of their
    // own, and run through Cmd_ExecuteServerString.
    Cmd_AddServerCommand("SvExp", First_f, &serverFirst);
    g_output.clear();
    Cmd_AddServerCommand("svexp", Second_f, &serverSecond);
    EXPECT_EQ("Cmd_AddServerCommand: svexp already defined\n", g_output);
    Cmd_ExecuteServerString("SVEXP");
    // The counter was not reset: the two console runs above plus this one make 3.
    EXPECT_EQ(3, g_firstRuns);
    EXPECT_EQ(0, g_secondRuns);
}

TEST_F(CmdTest, VstrRunsADvarsText)
{
    Dvar_SetStringByName("t_script", "t_rec from_dvar");
    Cmd_ExecuteString(0, 0, "vstr t_script");
    // Runs whatever vstr left in the buffer before the calls are compared.
    Cbuf_Execute(0, 0);
    std::vector<Args> expected = {{"from_dvar"}};
    EXPECT_EQ(expected, g_calls);

    Dvar_RegisterInt("t_number", 1, 0, 10, 0, "d");
    Cmd_ExecuteString(0, 0, "vstr t_number");
    EXPECT_NE(std::string::npos, g_output.find("t_number is not a string-based dvar\n"));
    Cmd_ExecuteString(0, 0, "vstr t_nothing");
    EXPECT_NE(std::string::npos, g_output.find("t_nothing doesn't exist\n"));
}

// A value as long as a dvar keeps runs whole, its line break added: longer
// than a formatted text of the string helpers holds.
TEST_F(CmdTest, VstrRunsTheLongestValue)
{
    // "t_rec " takes 6 characters, so the whole value is exactly DVAR_MAX_STRING_LENGTH long. The
    // assertion on its length makes sure that the dvar kept all of it; a value cut on the way in
    // would test something shorter.
    const std::string arg(DVAR_MAX_STRING_LENGTH - 6, 'x');
    Dvar_SetStringByName("t_script", ("t_rec " + arg).c_str());
    ASSERT_EQ((size_t)DVAR_MAX_STRING_LENGTH, strlen(Dvar_GetString("t_script")));
    ComRestartPoint restartPoint;
    // Returns 0 when the point is set. An error raised by the commands comes back here with
    // another value, so it ends in the else branch as a test failure.
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Cmd_ExecuteString(0, 0, "vstr t_script");
        Cbuf_Execute(0, 0);
    }
    else
    {
        // The jump skips the code that would have closed the argument levels and left the error
        // state. Both are put right before FAIL, which returns from the test at once, so that
        // later tests start clean.
        com_errorEntered = 0;
        Cmd_ResetArgStacks();
        FAIL() << "vstr raised: " << Com_GetErrorMessage();
    }
    std::vector<Args> expected = {{arg}};
    EXPECT_EQ(expected, g_calls);
}

// ---------------------------------------------------------------------------
// Configuration files. The tests write them into a folder of the working
// folder that is put on the search path.

const char *const kCfgFolder = "t_cfgs";

// The name may lead into t_comp, the one subfolder made here. A folder that already exists just
// makes CreateDirectoryA fail, which is ignored. A failed ASSERT leaves only this helper; the
// calling test goes on.
void WriteCfg(const char *name, const std::string &text)
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof(folder), folder);
    std::string dir = std::string(folder) + "\\" + kCfgFolder;
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\t_comp").c_str(), nullptr);
    // Binary mode keeps the line breaks as the test wrote them; text mode would turn each "\n"
    // into "\r\n".
    FILE *f = fopen((dir + "\\" + name).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    // The folder outlives a single test, so it goes onto the search path once per run of the
    // program and not again with every file.
    static bool onSearchPath = false;
    if (!onSearchPath)
    {
        FS_AddSearchFolder(folder, kCfgFolder, 0, 0);
        onSearchPath = true;
    }
}

TEST_F(CmdTest, ExecRunsAFileWithItsExtensionAdded)
{
    WriteCfg("t_exec.cfg", "t_rec one; t_rec \"two;three\"\r\n// comment line\nt_rec four // trailing\nset t_from_cfg 12\n");
    // The calls are compared with no Cbuf_Execute between, because exec runs the file's lines
    // before it returns.
    Cmd_ExecuteString(0, 0, "exec t_exec");
    std::vector<Args> expected = {{"one"}, {"two;three"}, {"four"}};
    EXPECT_EQ(expected, g_calls);
    EXPECT_STREQ("12", Dvar_GetString("t_from_cfg"));
    EXPECT_NE(std::string::npos, g_output.find("execing t_exec.cfg from disk\n")) << g_output;

    g_output.clear();
    Cmd_ExecuteString(0, 0, "exec t_no_such_file");
    EXPECT_NE(std::string::npos, g_output.find("couldn't exec t_no_such_file\n")) << g_output;
    Cmd_ExecuteString(0, 0, "exec");
    EXPECT_NE(std::string::npos, g_output.find("exec <filename> : execute a script file\n"));

    // The most recently used command comes first.
    g_output.clear();
    // The output has to be cleared first, since the list is expected at position 0. The command
    // itself has moved to the front by the time it prints, hence cmdlist and then exec.
    Cmd_ExecuteString(0, 0, "cmdlist");
    EXPECT_EQ(0u, g_output.find("cmdlist\nexec\n")) << g_output;
}

// exec names its file in 64 bytes: a name cut to fit them (or whose ".cfg"
// would be cut) would run another file, so it is refused; the longest name
// that fits with its extension runs.
TEST_F(CmdTest, ExecOfANameTooLongForItsBufferRunsNoOtherFile)
{
    struct Case
    {
        std::string argument;
        std::string cutName;   // the file a cut name would open
        bool runs;
    };
    // The buffer holds 63 characters and the terminator. 59 letters and ".cfg" make 63 and fit; 60
    // letters make 64, which cut to size would end in ".cf". The last name is 67 long, and its cut
    // leaves the 63 letters without an extension.
    const Case cases[] = {
        {std::string(59, 'e'), "", true},
        {std::string(60, 'e'), std::string(60, 'e') + ".cf", false},
        {std::string(60, 'h') + ".cfg", std::string(60, 'h') + ".cf", false},   // one past the buffer
        {std::string(63, 'f') + ".cfg", std::string(63, 'f'), false},
    };
    for (const Case &c : cases)
    {
        // For a refused name, the file that a cut name would open really exists. Running it by
        // mistake would therefore record "cut", where a missing file would have hidden the
        // mistake.
        if (c.runs)
            WriteCfg((c.argument + ".cfg").c_str(), "t_rec whole\n");
        else
            WriteCfg(c.cutName.c_str(), "t_rec cut\n");
        g_calls.clear();
        g_output.clear();
        Cmd_ExecuteString(0, 0, ("exec " + c.argument).c_str());
        EXPECT_EQ(c.runs ? std::vector<Args>{{"whole"}} : std::vector<Args>{}, g_calls) << c.argument;
        if (!c.runs)
        {
            EXPECT_NE(std::string::npos, g_output.find("couldn't exec " + c.argument + ": the name is too long\n"))
                << c.argument << "\n" << g_output;
        }
    }
}

TEST_F(CmdTest, ExecOfItselfStopsWithAMessage)
{
    WriteCfg("t_self.cfg", "t_rec deeper\nexec t_self\n");
    Cmd_ExecuteString(0, 0, "exec t_self");
    // Each file needs an argument level for its lines; the eighth nested
    // file has none left and is refused.
    EXPECT_EQ((size_t)CMD_MAX_NESTING - 1, g_calls.size());
    EXPECT_NE(std::string::npos, g_output.find("couldn't exec t_self.cfg: configuration files nested too deeply\n"))
        << g_output;
    // The refusal unwinds every level: no file counts as running and no argument level is open.
    EXPECT_EQ(0, Cmd_GetExecDepth());
    EXPECT_EQ(-1, cmd_args.nesting);

    // The same through the buffer, and the buffer still works afterwards.
    g_calls.clear();
    Cbuf_AddText(0, "exec t_self\nt_rec after\n");
    Cbuf_Execute(0, 0);
    // The nested runs give CMD_MAX_NESTING - 1 calls as before, and the line after the exec adds
    // one.
    ASSERT_EQ((size_t)CMD_MAX_NESTING, g_calls.size());
    EXPECT_EQ("after", g_calls.back()[0]);
}

// A line of a file may load a map, and a level change starts the hunk the
// file was read into afresh and fills it: the rest of the file still runs as
// it was written, and its buffer is not handed back into the new level.
TEST_F(CmdTest, AFileThatLoadsAMapRunsToItsEnd)
{
    // The test needs a hunk of its own, 1 MB, because its command shuts the hunk down and
    // allocates from it again. It is released at the end.
    Com_InitHunkMemoryOfSize(1 << 20);
    static ConsoleCommand newLevel;
    Cmd_AddCommand(
        "t_newlevel",
        []
        {
            // Plays the level change: the hunk starts afresh and 64 KB of it are filled with a
            // runnable line of 12 characters. If the rest of the file were still read from its old
            // place in the hunk, it would run "stale" and not "after". The loop stops before a
            // partial copy, leaving the last 4 bytes unwritten.
            Hunk_ShutdownMemory();
            const int size = 64 * 1024;
            char *level = (char *)Hunk_AllocLow(size);
            for (int at = 0; at + 12 <= size; at += 12)
                memcpy(level + at, "t_rec stale\n", 12);
        },
        &newLevel);
    WriteCfg("t_newlevel.cfg", "t_rec before\nt_newlevel\nt_rec after\n");
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Cmd_ExecuteString(0, 0, "exec t_newlevel");
    }
    else
    {
        // After an error the levels are reset by hand, as the jump did not close them. The failure
        // is then added without returning, so that the command is still removed and the hunk
        // released below.
        com_errorEntered = 0;
        Cmd_ResetArgStacks();
        ADD_FAILURE() << "exec raised: " << Com_GetErrorMessage();
    }
    std::vector<Args> expected = {{"before"}, {"after"}};
    EXPECT_EQ(expected, g_calls);
    EXPECT_EQ(0, Cmd_GetExecDepth());
    Cmd_RemoveCommand("t_newlevel");
    Com_ReleaseHunkMemory();
}

TEST_F(CmdTest, NegativeWaitWaitsForNothing)
{
    // A negative count must not hold the buffer: the first Cbuf_Execute already runs the line.
    Cmd_ExecuteString(0, 0, "wait -5");
    Cbuf_AddText(0, "t_rec now\n");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(1u, g_calls.size());
}

// "+set com_maxfps 30 +exec t_cmdline.cfg +quit" as the start-up runs it:
// the set lines first, then every line as a command.
TEST_F(CmdTest, CommandLineRunsThroughTheCommandLayer)
{
    static ConsoleCommand quitRecorder;
    // An existing quit would make the registration below a refused duplicate, and the command line
    // would then run the real one.
    ASSERT_EQ(nullptr, Cmd_FindCommand("quit")) << "a real quit would end the test program";
    // Static so that the lambda can set it without capturing it. It is cleared in a statement of
    // its own because the initialisation happens only once, even if the test is repeated.
    static bool quitCalled;
    quitCalled = false;
    Cmd_AddCommand("quit", [] {
        quitCalled = true;
        g_calls.push_back({"quit"});
    }, &quitRecorder);
    WriteCfg("t_cmdline.cfg", "t_rec from_file\nwait\nt_rec after_wait\n");

    char commandLine[] = "+set com_maxfps 30 +exec t_cmdline.cfg +quit";
    Com_ParseCommandLine(commandLine);
    // Has to come before the registration, which then takes the 30 over its default of 85.
    Com_StartupVariable(nullptr);
    const Dvar *maxfps = Dvar_RegisterInt("com_maxfps", 85, 0, 1000, DVAR_ARCHIVE, "d");
    EXPECT_EQ(30, maxfps->current.integer);
    Com_AddStartupCommands();
    // Removed as soon as the lines have run, so that the check for an existing quit also holds
    // when the test is repeated.
    Cmd_RemoveCommand("quit");

    // A file runs at once, without the buffer's wait.
    std::vector<Args> expected = {{"from_file"}, {"after_wait"}, {"quit"}};
    EXPECT_EQ(expected, g_calls);
    EXPECT_TRUE(quitCalled);
    EXPECT_EQ(30, maxfps->current.integer);
}

// A line that no command, dvar or game takes is reported, not dropped; a
// button's release nobody bound and a server-side line are not.
TEST_F(CmdTest, UnknownCommandsAreReported)
{
    Cmd_ExecuteString(0, 0, "t_mistyped 1 2");
    EXPECT_NE(std::string::npos, g_output.find("Unknown command \"t_mistyped\"\n")) << g_output;
    Cmd_ExecuteString(0, 0, "+t_press");
    EXPECT_NE(std::string::npos, g_output.find("Unknown command \"+t_press\"\n")) << g_output;

    // The two reports above would match the search below, so they are dropped first.
    g_output.clear();
    Cmd_ExecuteString(0, 0, "-t_release");
    Cmd_ExecuteString(-1, 0, "t_server_side");
    Cmd_ExecuteString(0, 0, "t_rec known");
    Dvar_RegisterInt("t_known_dvar", 1, 0, 9, 0, "d");
    Cmd_ExecuteString(0, 0, "t_known_dvar 2");
    EXPECT_EQ(std::string::npos, g_output.find("Unknown command")) << g_output;
    EXPECT_EQ(1u, g_calls.size());
}

TEST_F(CmdTest, AutoCompleteNeedsAFolderAndAnExtension)
{
    // Starts at -1 to show that the count is set to 0 even when no list is returned. The command
    // t_rec exists, but no folder or extension was set for it.
    int count = -1;
    EXPECT_EQ(nullptr, Cmd_GetAutoCompleteFileList("t_rec", &count));
    EXPECT_EQ(0, count);
    WriteCfg("t_comp\\t_complete_a.cfg", "");
    WriteCfg("t_comp\\t_complete_b.cfg", "");
    static ConsoleCommand completing;
    Cmd_AddCommand("t_complete", Record_f, &completing);
    Cmd_SetAutoComplete("t_complete", "t_comp", "cfg");
    const char **files = Cmd_GetAutoCompleteFileList("t_complete", &count);
    ASSERT_NE(nullptr, files);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(files[i]);
    // Looks for a part of each name, so the check does not depend on whether the list gives
    // folders or extensions.
    auto has = [&](const char *part) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string &name) { return name.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("t_complete_a")) << count;
    EXPECT_TRUE(has("t_complete_b"));
    // The caller owns the list and frees it, here after the names have been copied out.
    Sys_FreeFileList(files);
    Cmd_RemoveCommand("t_complete");
}

TEST_F(CmdTest, ArgsBufferJoinsAndBounds)
{
    Cmd_TokenizeString("cmd one two three");
    char buffer[64];
    Cmd_ArgsBuffer(1, buffer, sizeof(buffer));
    EXPECT_STREQ("one two three", buffer);
    // "one two" and its terminator fill the 8 bytes exactly; the rest is cut and the text still
    // ends properly.
    char small[8];
    Cmd_ArgsBuffer(1, small, sizeof(small));
    EXPECT_STREQ("one two", small);
    Cmd_EndTokenizedString();
}

// The start-up's configuration files as a mod ships them, damaged: every
// case runs them through the file system and the command buffer and leaves
// the command layer at rest, its pools whole and every dvar in its domain.
class ConfigFileDamageTest : public fstest::TreeTest
{
};

TEST_F(ConfigFileDamageTest, SeededDamagedConfigurationFilesRunSoundly)
{
    // The undamaged files go first: if they did not run through and leave these values, an empty
    // problem from the damaged cases would prove little.
    const cfgdamage::Outcome good = cfgdamage::RunCase(root, 0, true);
    ASSERT_EQ("", good.problem) << "the good files";
    EXPECT_FALSE(good.stillRunning);
    EXPECT_STREQ("3", Dvar_GetString("fz_count"));
    EXPECT_STREQ("1", Dvar_GetString("fz_user_done"));
    EXPECT_STREQ("semi;colon", Dvar_GetString("fz_quoted"));
    // Each case has its own seed, so a reported number can be run again alone. The assertion stops
    // at the first case with a problem.
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ("", cfgdamage::RunCase(root, 20270103 + i).problem) << "case " << i;
    Sys_SetConsoleCapture(fstest::CaptureConsole);
}

// The automatic configuration's table as a mod ships it, damaged: every case
// configures the machine or stops with the table's own fatal message, and
// leaves no parse session open.
class ConfigureTableDamageTest : public fstest::TreeTest
{
};

TEST_F(ConfigureTableDamageTest, SeededDamagedTablesConfigureOrStopWithTheTablesMessage)
{
    testfiles::MakeFolders(root + "\\base\\main_shared");
    const std::string good = configuredamage::SampleTable();
    testrandom::Random machine = testrandom::Stream(20270104, "machine");
    const configuredamage::Outcome first = configuredamage::RunCase(root, good, machine);
    ASSERT_EQ("", first.problem);
    ASSERT_TRUE(first.configured) << first.message;
    int refused = 0;
    for (uint32_t i = 0; i < 300; ++i)
    {
        // The stream depends on the case number, not on the cases before it. The same stream first
        // damages the table and then feeds RunCase, so the order of these two calls is part of
        // what a case number reproduces.
        testrandom::Random rng = testrandom::Stream(20270104, "configure table", i);
        const std::string table = configuredamage::Damage(rng, good);
        const configuredamage::Outcome outcome = configuredamage::RunCase(root, table, rng);
        ASSERT_EQ("", outcome.problem) << "case " << i;
        refused += !outcome.configured;
    }
    // The two bounds keep the test meaningful: of 300 tables at least 21 must be refused and at
    // least 21 must still configure. Damage that is too mild or too harsh would leave one of the
    // outcomes nearly untested.
    EXPECT_GT(refused, 20) << "the damage reaches the table's refusals";
    EXPECT_LT(refused, 280) << "and leaves some tables usable";
    Sys_SetConsoleCapture(fstest::CaptureConsole);
}
} // namespace
