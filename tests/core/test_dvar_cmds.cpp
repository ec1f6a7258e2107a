// The dvar commands, info strings, named dvar lists and dvars in saved
// games.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/sys_console.h"

namespace
{
// The unnamed namespace gives this file its own buffer and capture function, so they can share
// names with those of other test files in the same program.
std::string g_output;

void CaptureOutput(const char *text)
{
    g_output += text;
}

bool Printed(const std::string &text)
{
    return g_output.find(text) != std::string::npos;
}

class DvarCmdsTest : public ::testing::Test
{
protected:
    // The command buffer and the commands are set up after the dvars, because these tests work
    // mostly through Cmd_ExecuteString. The capture comes last, so nothing printed during the
    // set-up ends up in g_output.
    void SetUp() override
    {
        Dvar_Shutdown();
        Dvar_Init();
        Cbuf_Init();
        Cmd_Init();
        g_output.clear();
        Sys_SetConsoleCapture(CaptureOutput);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
    }
};

// The lines of the output that name a dvar, in order.
std::vector<std::string> OutputLinesWith(const std::string &part)
{
    // Splits at line breaks and leaves them out. A last line without a break runs to the end of
    // the text; start then moves past the end and the loop stops.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < g_output.size())
    {
        size_t end = g_output.find('\n', start);
        if (end == std::string::npos)
            end = g_output.size();
        std::string line = g_output.substr(start, end - start);
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST_F(DvarCmdsTest, DvarlistPrintsFlagColumnsInSortedOrder)
{
    Dvar_RegisterInt("t_list_b", 3, 0, 9, DVAR_ARCHIVE | DVAR_LATCHED, "d");
    Dvar_RegisterString("T_list_a", "x y", DVAR_SERVERINFO2 | DVAR_USERINFO | DVAR_READ_ONLY, "d");
    Dvar_RegisterBool("t_list_c", true, DVAR_WRITE_PROTECTED | DVAR_CHEAT_PROTECTED | DVAR_SAVED, "d");
    Dvar_RegisterBool("t_list_d", false, DVAR_SERVERINFO, "d");
    Cmd_ExecuteString(0, 0, "dvarlist t_list*");
    // The first eight characters are flag columns: S, U, R, I, A, L and C each have a fixed place,
    // and a blank means the flag is absent. Both server info flags show as S, write protection
    // shows as I, and the saved flag of "t_list_c" has no letter. "T_list_a" comes first although
    // it was registered second, because sorting ignores case.
    std::vector<std::string> expected = {
        "SUR     T_list_a \"x y\"",
        "    AL  t_list_b \"3\"",
        "   I  C t_list_c \"1\"",
        "S       t_list_d \"0\"",
    };
    EXPECT_EQ(expected, OutputLinesWith("list_"));
    // The total counts the whole table, not just the dvars that match the filter.
    EXPECT_TRUE(Printed(va("\n%i total dvars\n", Dvar_GetCount()))) << g_output;

    g_output.clear();
    Cmd_ExecuteString(0, 0, "dvarlist");
    // Without a filter the list holds all dvars, but only the four registered here have "list_" in
    // their names.
    EXPECT_EQ(4u, OutputLinesWith("list_").size());
}

TEST_F(DvarCmdsTest, DvardumpShowsLatchedValuesAndCountsEveryDvar)
{
    const Dvar *latched = Dvar_RegisterInt("t_dump_l", 1, 0, 9, DVAR_LATCHED, "d");
    Dvar_RegisterString("t_dump_s", "text", 0, "d");
    // The flag holds the 4 back, so the dump has two values to show: the current 1 and the latched
    // 4.
    Dvar_SetInt(latched, 4, DVAR_SOURCE_CONSOLE);
    Cmd_ExecuteString(0, 0, "dvardump t_dump*");
    EXPECT_TRUE(Printed("=============================== DVAR DUMP ========================================\n"));
    EXPECT_TRUE(Printed("      t_dump_l \"1\" -- latched \"4\"\n")) << g_output;
    EXPECT_TRUE(Printed("      t_dump_s \"text\"\n"));
    EXPECT_FALSE(Printed("sv_cheats"));   // filtered out, but counted
    int count = Dvar_GetCount();
    EXPECT_TRUE(Printed(va("\n%i total dvars\n%i dvar indexes\n", count, count)));
    EXPECT_TRUE(Printed("=============================== END DVAR DUMP =====================================\n"));

    g_output.clear();
    // This channel goes only to the log file, so the console must stay empty.
    Com_DvarDump(CON_CHANNEL_LOGFILE_ONLY, nullptr);   // no log file open
    EXPECT_EQ("", g_output);
}

// Passwords never reach a dump or a list: the three password dvars are
// secret whoever registers them, and so is any dvar with the flag.
TEST_F(DvarCmdsTest, SecretDvarsShowHiddenInDumpsAndLists)
{
    static_assert((DVAR_SECRET & (DVAR_ARCHIVE | DVAR_USERINFO | DVAR_SERVERINFO | DVAR_SYSTEMINFO |
                                  DVAR_WRITE_PROTECTED | DVAR_LATCHED | DVAR_READ_ONLY | DVAR_CHEAT_PROTECTED |
                                  DVAR_SERVER_EXTRA | DVAR_FS_PATH | DVAR_SERVERINFO2 | DVAR_MENU_WRITABLE |
                                  DVAR_SAVED | 0x2000 | DVAR_EXTERNAL)) == 0,
                  "the secret flag is a bit of its own");
    // The first two are registered with no flags at all; the secret bit comes from the name alone.
    Dvar_RegisterString("sv_privatePassword", "pw-one", 0, "d");
    Dvar_RegisterString("g_password", "pw-two", 0, "d");
    const Dvar *socks = Dvar_RegisterString("net_socksPassword", "pw-three", DVAR_LATCHED, "d");
    // Leaves "pw-three" as the current and "pw-four" as the latched value. The dump prints both
    // values of a latched dvar, so hiding just the current one would still show the new password.
    Dvar_SetString(socks, "pw-four");
    // Shows that hiding follows the flag and not the type: an integer's digits are hidden as well.
    Dvar_RegisterInt("t_secret_i", 1234, 0, 9999, DVAR_SECRET, "d");
    Dvar_RegisterString("t_secret_empty", "", DVAR_SECRET, "d");
    Dvar_RegisterString("t_plain", "shown", 0, "d");
    for (const char *command : {"dvardump", "dvarlist"})
    {
        SCOPED_TRACE(command);
        g_output.clear();
        Cmd_ExecuteString(0, 0, command);
        for (const char *password : {"pw-one", "pw-two", "pw-three", "pw-four", "1234"})
            EXPECT_FALSE(Printed(password)) << password;
        EXPECT_TRUE(Printed("sv_privatePassword \"<hidden>\"\n"));
        EXPECT_TRUE(Printed("g_password \"<hidden>\"\n"));
        EXPECT_TRUE(Printed("t_secret_i \"<hidden>\"\n"));
        EXPECT_TRUE(Printed("t_secret_empty \"\"\n")) << "nothing to hide";
        EXPECT_TRUE(Printed("t_plain \"shown\"\n"));
    }
    EXPECT_TRUE(Dvar_FindVar("g_password")->flags & DVAR_SECRET);
    EXPECT_STREQ("pw-two", Dvar_GetString("g_password")) << "the value itself is kept";
}

TEST_F(DvarCmdsTest, CreationCommandsRegisterExternalDvarsOrRefuse)
{
    Cmd_ExecuteString(0, 0, "dvar_bool t_ext_b 1");
    const Dvar *b = Dvar_FindVar("t_ext_b");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(DVAR_TYPE_BOOL, b->type);
    EXPECT_TRUE(b->current.enabled);
    EXPECT_EQ(DVAR_EXTERNAL, b->flags);
    EXPECT_STREQ("External Dvar", b->description);
    // The command does not act as a setter: a dvar that already exists keeps its value.
    Cmd_ExecuteString(0, 0, "dvar_bool t_ext_b 0");   // exists: nothing changes
    EXPECT_TRUE(b->current.enabled);

    Cmd_ExecuteString(0, 0, "dvar_int t_ext_i 7 0 10");
    const Dvar *i = Dvar_FindVar("t_ext_i");
    ASSERT_NE(nullptr, i);
    EXPECT_EQ(DVAR_TYPE_INT, i->type);
    EXPECT_EQ(7, i->current.integer);
    EXPECT_EQ(10, i->domain.integer.max);

    Cmd_ExecuteString(0, 0, "dvar_float t_ext_f 0.5 0 1");
    const Dvar *f = Dvar_FindVar("t_ext_f");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(DVAR_TYPE_FLOAT, f->type);
    EXPECT_FLOAT_EQ(0.5f, f->current.value);

    // An external text set earlier becomes the typed value.
    Cmd_ExecuteString(0, 0, "set t_ext_pre 4");
    // "set" has created an external string "4". The typed command turns it into an integer and
    // keeps the 4, so the 1 given here serves only as the default.
    Cmd_ExecuteString(0, 0, "dvar_int t_ext_pre 1 0 9");
    EXPECT_EQ(DVAR_TYPE_INT, Dvar_FindVar("t_ext_pre")->type);
    EXPECT_EQ(4, Dvar_FindVar("t_ext_pre")->current.integer);

    struct Case
    {
        const char *line;
        const char *message;
    };
    Dvar_RegisterString("t_reg_s", "x", 0, "d");
    // The first three rows meet a string dvar that has an owner and must leave its type alone. The
    // next two have their limits the wrong way round, which has to be noticed before anything is
    // created. The rest have too few arguments.
    const Case cases[] = {
        {"dvar_bool t_reg_s 1", "dvar 't_reg_s' is not a boolean dvar\n"},
        {"dvar_int t_reg_s 1 0 2", "dvar 't_reg_s' is not an integer dvar\n"},
        {"dvar_float t_reg_s 1 0 2", "dvar 't_reg_s' is not a float dvar\n"},
        {"dvar_int t_bad_i 1 5 1", "dvar t_bad_i: min 5 should not be greater than max 1\n"},
        {"dvar_float t_bad_f 1 2.5 1", "dvar t_bad_f: min 2.5 should not be greater than max 1\n"},
        {"dvar_bool t_x", "USAGE: dvar_bool <name> <default>\n"},
        {"dvar_int t_x 1 2", "USAGE: dvar_int <name> <default> <min> <max>\n"},
        {"dvar_float t_x", "USAGE: dvar_float <name> <default> <min> <max>\n"},
    };
    for (const Case &c : cases)
    {
        g_output.clear();
        Cmd_ExecuteString(0, 0, c.line);
        // Compares the whole output, so a refusal prints its one message and nothing more.
        EXPECT_EQ(c.message, g_output) << c.line;
    }
    EXPECT_EQ(DVAR_TYPE_STRING, Dvar_FindVar("t_reg_s")->type);
    EXPECT_EQ(nullptr, Dvar_FindVar("t_bad_i"));
    EXPECT_EQ(nullptr, Dvar_FindVar("t_bad_f"));
    EXPECT_EQ(nullptr, Dvar_FindVar("t_x"));
}

TEST_F(DvarCmdsTest, SetToTimeAndLocalizedSet)
{
    // Taken before and after the command, the two clock readings enclose the stamp, so the check
    // needs no exact time.
    int before = Sys_Milliseconds();
    Cmd_ExecuteString(0, 0, "setdvartotime t_time");
    int stamp = Dvar_GetInt("t_time");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, Sys_Milliseconds());

    // Without a translation the text stays as given.
    Cmd_ExecuteString(0, 0, "setfromlocString t_loc @MENU_NOTHING more");
    // The words after the name are joined into one value with a space between them.
    EXPECT_STREQ("@MENU_NOTHING more", Dvar_GetString("t_loc"));
    Cmd_ExecuteString(0, 0, "setfromlocString t_loc");
    EXPECT_TRUE(Printed("USAGE: setFromLocalizedString <variable> <string>\n"));
}

TEST_F(DvarCmdsTest, InfoStringsTakeDvarsOfTheMask)
{
    // Registered before "t_info_a" but listed after it: the pairs come in name order, each written
    // as a backslash, the key, a backslash and the value.
    Dvar_RegisterString("t_info_b", "two", DVAR_SERVERINFO, "d");
    Dvar_RegisterInt("t_info_a", 1, 0, 9, DVAR_SERVERINFO2, "d");
    Dvar_RegisterString("t_info_u", "me", DVAR_USERINFO, "d");
    // This dvar has no flags, yet its text appears in the user info under the key "name", which is
    // added behind the flagged dvars.
    Dvar_RegisterString("com_playerProfile", "hero", 0, "d");
    EXPECT_STREQ("\\t_info_a\\1\\t_info_b\\two", Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SERVERINFO2));
    EXPECT_STREQ("\\t_info_u\\me\\name\\hero", Dvar_InfoString(0, DVAR_USERINFO));

    // This profile text is not used as a name, so the pair takes its value from the dvar "name"
    // instead.
    Dvar_SetStringByName("com_playerProfile", "$$$");
    Dvar_RegisterString("name", "Guest", 0, "d");
    EXPECT_STREQ("\\t_info_u\\me\\name\\Guest", Dvar_InfoString(0, DVAR_USERINFO));

    EXPECT_STREQ("\\t_info_a\\1", Dvar_InfoStringBig(DVAR_SERVERINFO2));
}

TEST_F(DvarCmdsTest, DvarListsWriteAndReadBack)
{
    const Dvar *a = Dvar_RegisterInt("t_lst_a", 1, 0, 100, 0, "d");
    const Dvar *b = Dvar_RegisterString("t_lst_b", "dflt", 0, "d");
    const Dvar *c = Dvar_RegisterFloat("t_lst_c", 0.25f, 0.0f, 1.0f, 0, "d");
    const char *names[] = {"t_lst_a", "t_lst_b", "t_lst_c"};
    Dvar_SetInt(a, 42, DVAR_SOURCE_INTERNAL);
    Dvar_SetString(b, "two words");

    char buffer[256] = "";
    ASSERT_TRUE(Dvar_WriteListToBuffer(names, 3, buffer, sizeof(buffer)));
    EXPECT_STREQ("t_lst_a \"42\"\nt_lst_b \"two words\"\nt_lst_c \"0.25\"\n", buffer);
    // The first line takes 13 characters and the second would add 20, more than 24 bytes can hold.
    // The writer then returns false and leaves the text ending after the last whole line.
    char small[24] = "";
    EXPECT_FALSE(Dvar_WriteListToBuffer(names, 3, small, sizeof(small)));
    EXPECT_STREQ("t_lst_a \"42\"\n", small);   // no half line

    // Reading resets first; a name given twice takes its last value.
    Dvar_SetFloat(c, 0.75f, DVAR_SOURCE_INTERNAL);
    // Names are matched without regard to case, and a value is one word or one quoted text, so
    // "ignored rest" is dropped. The last line overrides the 7 with 9. An unknown name only brings
    // a warning and does not make the call fail.
    const char *text = "T_LST_A 7 ignored rest\nt_unknown 3\nt_lst_b \"new text\"\nt_lst_a 9\n";
    // A 1 marks a dvar that may be absent: "t_lst_c" is not in the text and the call still
    // succeeds. With 0 the dvar must be given, as the error for "t_lst_b" further down shows.
    const int required[] = {0, 0, 1};
    EXPECT_TRUE(Dvar_SetListFromText(names, 3, required, text, "t_list.txt"));
    EXPECT_EQ(9, a->current.integer);
    EXPECT_STREQ("new text", b->current.string);
    EXPECT_FLOAT_EQ(0.25f, c->current.value);
    EXPECT_TRUE(Printed("WARNING: unknown dvar 't_unknown' in file 't_list.txt'\n")) << g_output;

    g_output.clear();
    EXPECT_FALSE(Dvar_SetListFromText(names, 3, required, "t_lst_a 5\n", "t_short.txt"));
    EXPECT_TRUE(Printed("ERROR: the following dvars were not specified in file 't_short.txt'\n"));
    EXPECT_TRUE(Printed("  t_lst_b\n"));
    EXPECT_FALSE(Printed("  t_lst_c\n"));
    // Without the array nothing has to be present, so an empty text is accepted. The reset still
    // takes place and returns "t_lst_a" to 1.
    EXPECT_TRUE(Dvar_SetListFromText(names, 3, nullptr, "", "t_none.txt"));
    EXPECT_EQ(1, a->current.integer);
}

// ---------------------------------------------------------------------------
// Saved games.

MemoryFile g_saveFile;
MemoryFile g_loadFile;
// One buffer serves saving, crafting and loading, so each new image overwrites the one before. A
// load must use the size returned with the image that is in the buffer at that time.
uint8_t g_saveImage[65536];

int SaveToImage()
{
    MemFile_InitForWriting(&g_saveFile, g_saveImage, sizeof(g_saveImage), false, MEMFILE_PLAIN);
    Dvar_SaveDvars(&g_saveFile);
    // The segment is ended before the position is read, because that position is returned as the
    // size of the finished image.
    MemFile_EndSegment(&g_saveFile);
    EXPECT_FALSE(g_saveFile.hasError);
    return g_saveFile.pos;
}

void LoadFromImage(int size)
{
    MemFile_InitForReading(&g_loadFile, g_saveImage, size, true, MEMFILE_PLAIN);
    Dvar_LoadDvars(&g_loadFile);
}

// A block written by hand, as a crafted file would hold it.
int CraftImage(const std::vector<std::pair<std::string, std::string>> &entries)
{
    MemFile_InitForWriting(&g_saveFile, g_saveImage, sizeof(g_saveImage), false, MEMFILE_PLAIN);
    for (const auto &entry : entries)
    {
        // Each text is stored as its length followed by that many bytes, with no null at the end.
        // The pair "fs_game" and "mods/evil" becomes 7, seven bytes, 9 and nine bytes.
        MemFile_AppendInt(&g_saveFile, (int)entry.first.size());
        MemFile_AppendBytes(&g_saveFile, (int)entry.first.size(), entry.first.data());
        MemFile_AppendInt(&g_saveFile, (int)entry.second.size());
        MemFile_AppendBytes(&g_saveFile, (int)entry.second.size(), entry.second.data());
    }
    // A length of -1 where the next name would begin ends the block.
    MemFile_AppendInt(&g_saveFile, -1);
    MemFile_EndSegment(&g_saveFile);
    return g_saveFile.pos;
}

TEST_F(DvarCmdsTest, SavedGameBlockRoundTripAndRestore)
{
    const Dvar *level = Dvar_RegisterInt("t_sv_level", 1, 0, 10, DVAR_SAVED, "d");
    const Dvar *music = Dvar_RegisterString("t_sv_music", "calm", DVAR_SAVED, "d");
    const Dvar *other = Dvar_RegisterInt("t_sv_other", 3, 0, 10, 0, "d");
    Dvar_SetInt(level, 6, DVAR_SOURCE_INTERNAL);
    Dvar_SetString(music, "battle");
    int size = SaveToImage();

    // These changes come after the save. The load has to replace the first two with the saved
    // values, and a later restore has to bring back exactly what is set here.
    Dvar_SetInt(level, 2, DVAR_SOURCE_INTERNAL);
    Dvar_SetString(music, "quiet");
    Dvar_SetInt(other, 9, DVAR_SOURCE_INTERNAL);
    LoadFromImage(size);
    EXPECT_EQ(6, level->current.integer);
    EXPECT_STREQ("battle", music->current.string);
    EXPECT_EQ(9, other->current.integer);   // not in the block
    // The flag marks that the value from before the load is being kept; restoring puts that value
    // back and clears the flag.
    EXPECT_TRUE(level->hasSavedValue);

    Cmd_ExecuteString(0, 0, "dvarlist_saved");
    EXPECT_TRUE(Printed(" t_sv_level \"6\"\n"));
    EXPECT_TRUE(Printed(" t_sv_music \"battle\"\n"));
    EXPECT_TRUE(Printed("\n2 total SAVED dvars\n")) << g_output;

    // "restoreDvars" puts back what the dvars held before the load.
    Cmd_ExecuteString(0, 0, "restoreDvars");
    EXPECT_EQ(2, level->current.integer);
    EXPECT_STREQ("quiet", music->current.string);
    EXPECT_FALSE(level->hasSavedValue);
    EXPECT_FALSE(music->hasSavedValue);

    // A second load restores first, then keeps the values of that moment.
    LoadFromImage(size);
    // The dvar holds 6 at this point. If the second load took that as the value to keep, the
    // restore below would give 6; restoring first brings back 2 and keeps that.
    LoadFromImage(size);
    Dvar_RestoreSavedValues();
    EXPECT_EQ(2, level->current.integer);

    // With "sv_restoreDvars" off nothing is put back.
    LoadFromImage(size);
    Dvar_SetBool(sv_restoreDvars, false);
    Dvar_RestoreSavedValues();
    EXPECT_EQ(6, level->current.integer);
}

TEST_F(DvarCmdsTest, SavedGameCannotTouchOtherDvars)
{
    const Dvar *level = Dvar_RegisterInt("t_sv_level", 1, 0, 10, DVAR_SAVED, "d");
    // Registered here so that the refusal concerns a dvar that exists but lacks the saved flag,
    // not an unknown name.
    Dvar_RegisterString("fs_game", "", DVAR_SYSTEMINFO | DVAR_LATCHED, "d");
    int count = Dvar_GetCount();
    // The refused entries come first and the permitted one last, so it loads only if each skipped
    // entry is still read over in full. Its upper case name also shows that saved names are
    // matched without regard to case.
    int size = CraftImage({{"sv_cheats", "1"},
                           {"fs_game", "mods/evil"},
                           {"sv_restoreDvars", "0"},
                           {"t_sv_new", "created"},
                           {"T_SV_LEVEL", "4"}});
    LoadFromImage(size);
    EXPECT_FALSE(sv_cheats->current.enabled);
    EXPECT_STREQ("", Dvar_GetString("fs_game"));
    EXPECT_TRUE(sv_restoreDvars->current.enabled);
    EXPECT_EQ(nullptr, Dvar_FindVar("t_sv_new"));
    // Skipping must not create anything: the unknown name leaves the number of dvars as it was.
    EXPECT_EQ(count, Dvar_GetCount());
    EXPECT_EQ(4, level->current.integer);   // the saved dvar still loads
    EXPECT_TRUE(Printed("WARNING: dvar 'sv_cheats' in save game is not a saved dvar; skipped\n")) << g_output;
    EXPECT_TRUE(Printed("WARNING: dvar 't_sv_new' in save game is not a saved dvar; skipped\n"));
}

TEST_F(DvarCmdsTest, SavedGameLimitsOnTexts)
{
    // Writing cuts a long value to 1023 characters with a message.
    const Dvar *longText = Dvar_RegisterString("t_sv_long", "", DVAR_SAVED, "d");
    // 1023 characters is the longest text that goes through uncut, so it must come back in full.
    std::string text(1023, 'v');
    Dvar_SetString(longText, text.c_str());
    int size = SaveToImage();
    // Without this change the dvar would still hold the long text, and the check below would pass
    // even if the load did nothing.
    Dvar_SetString(longText, "short");
    LoadFromImage(size);
    EXPECT_EQ(text, longText->current.string);

    // Reading refuses a length above 1023 with a drop error.
    MemFile_InitForWriting(&g_saveFile, g_saveImage, sizeof(g_saveImage), false, MEMFILE_PLAIN);
    // Only the length is written, with no characters after it, so the refusal has to rest on the
    // length alone.
    MemFile_AppendInt(&g_saveFile, 5000);
    MemFile_EndSegment(&g_saveFile);
    size = g_saveFile.pos;
    // Static storage is not affected by the jump back to the restart point, whereas a local
    // variable may lose its value there.
    static int loadSize;
    loadSize = size;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        LoadFromImage(loadSize);
        // Reached only when the load returns normally. An error jumps back to the restart point,
        // the block is skipped, and the code and message are checked below.
        ADD_FAILURE() << "no error raised";
    }
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    EXPECT_STREQ(ERR_LITERAL_MARKER "SAVE_STRING_MAX_SIZE exceeded in save game", Com_GetErrorMessage());
}
} // namespace
