// Config strings: the store of script-string ids, its refusals, the ids the
// game's registries compare, the release at a clear, and the commands that
// carry changes while a level runs.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "server/sv_local.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_scr_strings.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using testerrors::Raised;
using testerrors::RaiseOf;

class ConfigStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        SV_ClearServer();
        SV_ResetConfigstrings();
        testsvring::Listen();
    }
    void TearDown() override
    {
        SV_ClearServer();
        testsvring::Unlisten();
    }
    static std::string Get(int index)
    {
        char text[2048];
        SV_GetConfigstring(index, text, (int)sizeof(text));
        return text;
    }
    static std::vector<std::string> Sent()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < testsvring::Count(); ++i)
            texts.push_back(testsvring::Get(i)->text);
        return texts;
    }
};

TEST_F(ConfigStringTest, TextsReadBackAndMirrorTheirScriptStrings)
{
    SV_SetConfigstring(5, "Hello");
    SV_SetConfigstring(3055, "Models/Crate");
    SV_SetConfigstring(1412, "KeepCase");
    SV_SetConfigstring(1413, "LowerCase");
    EXPECT_EQ("Hello", Get(5));
    EXPECT_EQ("models/crate", Get(3055)) << "from 1413 on texts are kept in lower case";
    EXPECT_EQ("KeepCase", Get(1412));
    EXPECT_EQ("lowercase", Get(1413));

    // The same text in two slots is one script string; the game finds it by id.
    SV_SetConfigstring(6, "Hello");
    EXPECT_EQ(SV_GetConfigstringConst(5), SV_GetConfigstringConst(6));
    EXPECT_EQ(Scr_FindString("Hello", SCRIPTINSTANCE_SERVER), SV_GetConfigstringConst(5));
    EXPECT_NE(0, SV_GetConfigstringConst(5));

    // Empty slots, an emptied slot and a null text hold the empty string's id.
    const uint16_t empty = Scr_FindString("", SCRIPTINSTANCE_SERVER);
    ASSERT_NE(0, empty);
    EXPECT_EQ(empty, SV_GetConfigstringConst(0));
    SV_SetConfigstring(5, nullptr);
    EXPECT_EQ(empty, SV_GetConfigstringConst(5));
    EXPECT_EQ("", Get(5));

    // A short buffer takes what fits, terminated.
    char small[4] = {'x', 'x', 'x', 'x'};
    SV_GetConfigstring(6, small, (int)sizeof(small));
    EXPECT_STREQ("Hel", small);
}

TEST_F(ConfigStringTest, IndexesOutsideTheStoreAreRefused)
{
    for (int index : {-1, 3056})
    {
        SCOPED_TRACE(index);
        const std::string tail = ": bad index " + std::to_string(index) + "\n";
        Raised set = RaiseOf([&] { SV_SetConfigstring(index, "x"); });
        EXPECT_EQ(ERR_DROP, set.code);
        EXPECT_EQ(ERR_LITERAL_MARKER "SV_SetConfigstring" + tail, set.message);
        Raised get = RaiseOf(
            [&]
            {
                char text[8];
                SV_GetConfigstring(index, text, (int)sizeof(text));
            });
        EXPECT_EQ(ERR_DROP, get.code);
        EXPECT_EQ(ERR_LITERAL_MARKER "SV_GetConfigstring" + tail, get.message);
        Raised mirror = RaiseOf([&] { SV_GetConfigstringConst(index); });
        EXPECT_EQ(ERR_DROP, mirror.code);
    }
    // A bad entry in a bundle stops it there; the entries before it are set.
    const ConfigStringBundleEntry bundle[] = {{7, "before"}, {4000, "bad"}, {8, "after"}};
    EXPECT_EQ(ERR_DROP, RaiseOf([&] { SV_SetConfigstringBundle(bundle, 3); }).code);
    EXPECT_EQ("before", Get(7));
    EXPECT_EQ("", Get(8));
}

TEST_F(ConfigStringTest, ClearingReleasesEveryIdAndNothingIsStoredUntilTheNextReset)
{
    // A reset empties the slots and gives back what they held.
    SV_SetConfigstring(41, "gone at the reset");
    SV_ResetConfigstrings();
    EXPECT_EQ("", Get(41));
    EXPECT_EQ(0, Scr_FindString("gone at the reset", SCRIPTINSTANCE_SERVER));
    // So does a new text.
    SV_SetConfigstring(42, "replaced text");
    SV_SetConfigstring(42, "replacing text");
    EXPECT_EQ(0, Scr_FindString("replaced text", SCRIPTINSTANCE_SERVER));

    SV_SetConfigstring(40, "only in slot forty");
    SV_SetConfigstring(2000, "Only In Slot Two Thousand");
    ASSERT_NE(0, Scr_FindString("only in slot forty", SCRIPTINSTANCE_SERVER));
    SV_ClearServer();
    EXPECT_EQ(0, Scr_FindString("only in slot forty", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, Scr_FindString("only in slot two thousand", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, SV_GetConfigstringConst(40));
    EXPECT_EQ(0, SV_GetConfigstringConst(0));

    // Before a spawn resets the store a set is passed over and reads empty.
    SV_SetConfigstring(40, "too early");
    EXPECT_EQ("", Get(40));
    EXPECT_EQ(0, Scr_FindString("too early", SCRIPTINSTANCE_SERVER));

    // The empty string holds one reference per slot and one for the store,
    // all given back at a clear.
    const uint16_t empty = Scr_InternString("", SCRIPTINSTANCE_SERVER, 0);   // keeps the id across the clears
    const unsigned before = Scr_GetStringRefCount(empty, SCRIPTINSTANCE_SERVER);
    SV_ResetConfigstrings();
    EXPECT_EQ(empty, SV_GetConfigstringConst(0));
    EXPECT_EQ(before + SV_MAX_CONFIGSTRINGS + 1, Scr_GetStringRefCount(empty, SCRIPTINSTANCE_SERVER));
    SV_ResetConfigstrings();
    EXPECT_EQ(before + SV_MAX_CONFIGSTRINGS + 1, Scr_GetStringRefCount(empty, SCRIPTINSTANCE_SERVER));
    SV_ClearServer();
    EXPECT_EQ(before, Scr_GetStringRefCount(empty, SCRIPTINSTANCE_SERVER));
    Scr_ReleaseString(empty, SCRIPTINSTANCE_SERVER);
}

TEST_F(ConfigStringTest, ChangesGoOutOnlyWhileTheLevelRunsAndOnlyWhenTheTextChanges)
{
    for (int state : {SS_DEAD, SS_LOADING})
    {
        sv.state = state;
        SV_SetConfigstring(5, state == SS_DEAD ? "dead" : "loading");
        EXPECT_TRUE(Sent().empty()) << "the game state carries texts set while the level loads";
    }
    sv.state = SS_GAME;
    SV_SetConfigstring(5, "loading");
    EXPECT_TRUE(Sent().empty());
    const ConfigStringBundleEntry bundle[] = {{5, "abc"}, {0x1a, ""}, {2000, "Name"}};
    SV_SetConfigstringBundle(bundle, 3);
    SV_SetConfigstring(0x1a, "");
    EXPECT_EQ((std::vector<std::string>{"d 5 3 abc7d0 4 Name"}), Sent())
        << "the unchanged empty text is not sent; the others share one batch";
}

TEST_F(ConfigStringTest, LongTextsGoOutInPiecesAndFullBatchesFirst)
{
    sv.state = SS_GAME;
    struct Case
    {
        std::string text;
        std::vector<std::string> commands;
    };
    const std::string a495(495, 'a'), b210(210, 'b');
    // Blanks at 494 and 495: the cut moves back to the last 'c', which then
    // begins the next piece.
    const std::string blanks = std::string(494, 'c') + "  " + std::string(20, 'd');
    const Case cases[] = {
        {a495, {"d 4 1ef " + a495}},
        {a495 + "e", {"x 4 1f0 " + a495, "z e"}},
        {a495 + a495 + b210, {"x 4 4b0 " + a495, "y " + a495, "z " + b210}},
        {blanks, {"x 4 204 " + std::string(493, 'c'), "z c  " + std::string(20, 'd')}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text.size());
        SV_SetConfigstring(4, "");
        testsvring::Listen();
        const ConfigStringBundleEntry entry = {4, c.text.c_str()};
        SV_SetConfigstringBundle(&entry, 1);
        EXPECT_EQ(c.commands, Sent());
        EXPECT_EQ(c.text, Get(4));
    }
    // 9, 1416 and 2997 are keyed by client number: a bundle that ends with
    // one sends its batch, the other entries with it, then each client its
    // own part.
    for (int keyed : {9, 1416, 2997})
    {
        SCOPED_TRACE(keyed);
        testsvring::Listen();
        const ConfigStringBundleEntry bundle[] = {{5, "abc"}, {keyed, "\\0\\first\\3\\third"}};
        SV_SetConfigstringBundle(bundle, 2);
        char batch[64], own[64];
        snprintf(batch, sizeof(batch), "d 5 3 abc%x 10 \\0\\first\\3\\third", keyed);
        snprintf(own, sizeof(own), "d %x 8 \\3\\third", keyed);
        EXPECT_EQ((std::vector<std::string>{batch, own}), Sent());
        EXPECT_EQ("\\0\\first\\3\\third", Get(keyed));
        SV_SetConfigstring(5, "");
    }
    // A keyed one alone: the client's own part takes the place of the batch
    // it has not been sent yet (the same first word).
    testsvring::Listen();
    SV_SetConfigstring(9, "\\0\\first");
    EXPECT_EQ((std::vector<std::string>{"d 9 3 \\3\\"}), Sent());
    // Two texts that do not fit one batch: the first batch goes out first.
    testsvring::Listen();
    const std::string first(300, 'f'), second(200, 's');
    const ConfigStringBundleEntry two[] = {{10, first.c_str()}, {11, second.c_str()}};
    SV_SetConfigstringBundle(two, 2);
    EXPECT_EQ((std::vector<std::string>{"d a 12c " + first, "d b c8 " + second}), Sent());
    // A piece of nothing but blanks after its first character cannot be cut.
    const std::string spaces = "q" + std::string(600, ' ') + "q";
    const ConfigStringBundleEntry bad = {12, spaces.c_str()};
    Raised raised = RaiseOf([&] { SV_SetConfigstringBundle(&bad, 1); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "SV_SetConfigstringBundle: big config string with 495 empty spaces", raised.message);
}
}   // namespace

namespace
{
// The info strings come from the dvars of their flags, the synced dvars go
// into the key and value ranges from 13, and each leaves its modified bits
// cleared.
TEST_F(ConfigStringTest, InfoConfigstringsComeFromTheirDvars)
{
    Dvar_RegisterString("t_server_info", "alpha", DVAR_SERVERINFO, "test");
    Dvar_RegisterString("t_system_info", "beta", DVAR_SYSTEMINFO, "test");
    Dvar_RegisterInt("t_synced", 7, 0, 9, DVAR_SERVER_EXTRA, "test");
    Dvar_SetIntByName("t_synced", 8);
    ASSERT_TRUE(dvar_modifiedFlags & DVAR_SERVER_EXTRA);
    SV_SetInfoConfigstrings();
    EXPECT_NE(std::string::npos, Get(0).find("\\t_server_info\\alpha")) << Get(0);
    EXPECT_EQ(std::string::npos, Get(0).find("t_system_info"));
    EXPECT_NE(std::string::npos, Get(1).find("\\t_system_info\\beta")) << Get(1);
    EXPECT_EQ(0, dvar_modifiedFlags & (DVAR_SERVERINFO | DVAR_SERVERINFO2 | DVAR_SYSTEMINFO | DVAR_SERVER_EXTRA));
    int key = -1;
    for (int i = SV_SYNCED_DVAR_KEYS_FIRST; i < SV_SYNCED_DVAR_KEYS_FIRST + SV_SYNCED_DVAR_KEYS; ++i)
    {
        if (Get(i) == "t_synced")
            key = i;
    }
    ASSERT_NE(-1, key);
    EXPECT_EQ("8", Get(key + SV_SYNCED_DVAR_KEYS));
}
} // namespace
