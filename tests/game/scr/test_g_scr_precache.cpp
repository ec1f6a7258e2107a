// The precache builtins through level scripts: registration only before the
// level's scripts wait, the empty-name errors, the head icons and location
// selectors with their lookups, and the shell shocks read from their files.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_fs.h"   // first: it brings the system headers

#include "animation/xmodel_local.h"
#include "core/core.h"
#include "game/client/g_client_fields.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_precache.h"
#include "gameshared/bg_misc.h"
#include "gameshared/gameshared.h"
#include "sound/sound.h"
#include "vehicles/vehicles.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
using gscrtest::GScrTest;

// The text is copied into a std::string, so EXPECT_EQ compares characters rather than addresses,
// and the result outlives the local buffer. A slot that nothing has filled is expected to read as
// "".
std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// Test builtins: setcs(index, text) sets a config string; headicon(name),
// statusicon(name) and locationselector(name) log what the lookups give.
void Bi_SetCs()
{
    // Argument 0 is the absolute config string index, not an offset into a range, so callers add
    // the base themselves, as in CS_STATUS_ICONS + 7. An empty text frees the slot again.
    SV_SetConfigstring(Scr_GetInt(scrvm::g_inst, 0), Scr_GetString(scrvm::g_inst, 1));
}

void Bi_HeadIcon()
{
    // Hands the lookup's number back to the script, which can pass it to log. The numbers count
    // from one: a name in the range's first slot gives 1, and 0 is the answer for an empty name.
    Scr_AddInt(scrvm::g_inst, GScr_GetHeadIconIndex(Scr_GetString(scrvm::g_inst, 0)));
}

void Bi_StatusIcon()
{
    Scr_AddInt(scrvm::g_inst, GScr_GetStatusIconIndex(Scr_GetString(scrvm::g_inst, 0)));
}

void Bi_LocationSelector()
{
    Scr_AddInt(scrvm::g_inst, GScr_GetLocationSelectorIndex(Scr_GetString(scrvm::g_inst, 0)));
}

// clang-format off
const gscrtest::Row kPrecacheBuiltins[] = {
    {"setcs", Bi_SetCs}, {"headicon", Bi_HeadIcon}, {"statusicon", Bi_StatusIcon},
    {"locationselector", Bi_LocationSelector},
    {"precachemodel", GScr_PrecacheModel}, {"precacheshellshock", GScr_PrecacheShellShock},
    {"precacheitem", GScr_PrecacheItem}, {"precacheshader", GScr_PrecacheShader},
    {"precachestring", GScr_PrecacheString}, {"precacheheadicon", GScr_PrecacheHeadIcon},
    {"precachelocationselector", GScr_PrecacheLocationSelector}, {"precachevehicle", GScr_PrecacheVehicle},
};
// clang-format on

ScrBuiltinFunc PrecacheLookup(const char **name, int *developer)
{
    // The table is searched before the shared lookup, so a row here wins over a builtin of the
    // same name there. The match is exact, case included, and developer is left unwritten for
    // these rows.
    for (const gscrtest::Row &r : kPrecacheBuiltins)
        if (!strcmp(*name, r.name))
            return r.func;
    return gscrtest::Lookup(name, developer);
}

// Every model file is missing: each name loads as a default model.
int NoModelFile(const char *, void **buffer)
{
    *buffer = nullptr;
    // A length of -1 together with the null buffer reports the file as absent, so the tests need
    // no model files on disk.
    return -1;
}

// NoModelFile never hands out a buffer, so there is nothing to release here.
void NoFileToFree(void *) {}

// Runs precache builtins from small script bodies and compares what they logged and which config
// strings they filled. Model files are stubbed out, and console text is captured because some
// messages go there rather than into the script log.
class PrecacheBuiltinTest : public GScrTest
{
protected:
    void SetUp() override
    {
        SV_ClearServer();
        GScrTest::SetUp();
        Dvar_RegisterBool("loc_warnings", false, 0, "test");
        Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "test");
        // 32 << 20 is 33554432 bytes, or 32 MiB. TearDown releases it last, after the model table
        // has been cleared.
        Com_InitHunkMemoryOfSize(32 << 20);
        XModel_SetFileHooks(NoModelFile, NoFileToFree);
        // Emptied before capture starts, so a search of the console text finds only what this test
        // printed.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // Config strings are given up while the script instance they belong to still exists, hence
        // before GScrTest::TearDown.
        SV_ClearServer();
        G_ClearModelTable();
        GScrTest::TearDown();
        XModel_SetFileHooks(nullptr, nullptr);
        Com_ReleaseHunkMemory();
    }

    // Runs the body on empty config strings with registration open or
    // closed; the log, each error as "ERR <message>".
    std::string Run2(const std::string &body, bool open)
    {
        SV_ClearServer();   // the last run's config strings go back to its instance
        // A test may call Run2 many times. The level of the previous call has to end before the
        // next script is loaded.
        if (levelUp)
            EndLevel();
        // Cleared after EndLevel, so nothing logged while the old level ends can show up in this
        // run's result.
        scrvm::g_log.clear();
        functionLookup = PrecacheLookup;
        // The body becomes the whole of function f. A script that does not compile returns a text
        // that matches no expected log, so the caller's comparison fails visibly.
        if (!Load("f()\n{\n" + body + "\n}\n", {"f"}, true))
            return "compile failed";
        // Config strings and the model table start empty for each run, which is why every table
        // row can expect its name in the same first slot.
        SV_ResetConfigstrings();
        G_ClearModelTable();
        // This flag is what separates the two cases: 1 lets the gated builtins register, 0 makes
        // them raise the "before any wait statements" error. It has to be set before f runs.
        level.initializing = open ? 1 : 0;
        Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }
};

// Once the level's scripts have waited, nothing is registered any more: the
// error comes before any lookup (an unknown weapon is not even named).
TEST_F(PrecacheBuiltinTest, RegistrationClosesAtTheFirstWait)
{
    struct Case
    {
        // Each body is run on its own, since an error ends the script and would hide the calls
        // after it.
        const char *body;
        const char *log;
        int configstring;   // the slot that stays empty
    } cases[] = {
        {"precachemodel(\"props/barrel\");",
         "ERR precacheModel must be called before any wait statements in the level script\n", CS_MODELS + 1},
        {"precacheshellshock(\"blast\");",
         "ERR precacheShellShock must be called before any wait statements in the level script\n", CS_SHELLSHOCKS + 1},
        {"precacheitem(\"nosuch_weapon\");",
         "ERR precacheItem must be called before any wait statements in the level script\n", CS_MODELS + 1},
        {"precacheshader(\"hud_icon\");",
         "ERR precacheShader must be called before any wait statements in the gametype or level script\n",
         CS_MATERIALS + 1},
        {"precachestring(&\"GAME_HELLO\");",
         "ERR precacheString must be called before any wait statements in the gametype or level script\n",
         CS_LOCALIZED_STRINGS + 1},
        {"precachevehicle(\"jeep\");",
         "ERR precacheVehicle must be called before any wait statements in the level script\n", CS_VEHICLE_TYPES},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        // Run2 has to come before the slot is read, because it empties the config strings and then
        // runs the body.
        EXPECT_EQ(c.log, Run2(c.body, false));
        EXPECT_EQ("", Configstring(c.configstring));
    }
}

// Model and shader names are stored in lower case, while a localized string reference keeps its
// case. An empty model or shader name is an error, but an empty string reference is accepted
// quietly and the script runs on to its log call.
TEST_F(PrecacheBuiltinTest, WhileOpenNamesAreRegisteredAndEmptyNamesRefused)
{
    struct Case
    {
        const char *body;
        const char *log;
        int configstring;
        // The text expected in the slot afterwards. For the call with the extra argument 5 it is
        // the reference, a 0x15 byte and the digit 5. That literal is split in two because "\x155"
        // would be read as one longer hex escape.
        const char *text;
    } cases[] = {
        {"precachemodel(\"props/Barrel\");", "", CS_MODELS + 1, "props/barrel"},
        {"precachemodel(\"\");", "ERR Model name string is empty\n", CS_MODELS + 1, ""},
        {"precacheshader(\"HUD_Icon\");", "", CS_MATERIALS + 1, "hud_icon"},
        {"precacheshader(\"\");", "ERR Shader name string is empty\n", CS_MATERIALS + 1, ""},
        {"precachestring(&\"GAME_HELLO\");", "", CS_LOCALIZED_STRINGS + 1, "GAME_HELLO"},
        {"precachestring(&\"GAME_HELLO\", 5);", "", CS_LOCALIZED_STRINGS + 1,
         "GAME_HELLO\x15"
         "5"},
        {"precachestring(&\"\"); log(\"no error\");", "no error\n", CS_LOCALIZED_STRINGS + 1, ""},
        {"precachestring(&\"GAME-HELLO\");",
         "ERR Illegal localized string reference: GAME-HELLO must contain only alpha-numeric characters and "
         "underscores\n",
         CS_LOCALIZED_STRINGS + 1, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.log, Run2(c.body, true));
        EXPECT_EQ(c.text, Configstring(c.configstring));
    }
}

// Head icons and location selectors take the first free slot, a name once
// whatever its case, and need no open registration.
TEST_F(PrecacheBuiltinTest, HeadIconsAndLocationSelectorsFillTheirSlots)
{
    // The loop fills all 15 slots with head0 to head14. HEAD3 matches head3, so it needs no slot
    // and the script goes on to log "duplicate"; head15 is new, finds no slot and raises the
    // error.
    std::string body = "for (i = 0; i < 15; i++) precacheheadicon(\"head\" + i);"
                       "precacheheadicon(\"HEAD3\"); log(\"duplicate\"); precacheheadicon(\"head15\");";
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "test");
    // The duplicate message is looked for with developer at 1. The dvar goes back to 0 straight
    // after the run, so the later runs have it off.
    Dvar_SetIntByName("developer", 1);
    const std::string log = Run2(body, false);
    Dvar_SetIntByName("developer", 0);
    EXPECT_EQ("duplicate\nERR Too many player head icons precached. Max allowed is 15\n", log);
    // The message quotes the name as the script wrote it, HEAD3, not the stored head3.
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Script tried to precache the player head icon 'HEAD3' more than once\n"));
    // Head icons start at the base slot itself, unlike models and shaders, whose first name lands
    // at base + 1.
    EXPECT_EQ("head0", Configstring(CS_HEAD_ICONS));
    EXPECT_EQ("head3", Configstring(CS_HEAD_ICONS + 3));
    EXPECT_EQ("head14", Configstring(CS_HEAD_ICONS + 14));
    EXPECT_EQ("", Configstring(CS_HEAD_ICONS + 15)) << "the next range is left alone";

    // MAP_A shares map_a's slot, so map_b and map_c still fit and "three" is logged. Only map_d,
    // the fourth distinct name, is refused.
    body = "precachelocationselector(\"map_a\"); precachelocationselector(\"MAP_A\");"
           "precachelocationselector(\"map_b\"); precachelocationselector(\"map_c\"); log(\"three\");"
           "precachelocationselector(\"map_d\");";
    EXPECT_EQ("three\nERR Too many location selectors precached. Max allowed is 3\n", Run2(body, false));
    EXPECT_EQ("map_a", Configstring(CS_LOCATION_SELECTORS));
    EXPECT_EQ("map_b", Configstring(CS_LOCATION_SELECTORS + 1));
    EXPECT_EQ("map_c", Configstring(CS_LOCATION_SELECTORS + 2));

    // A slot freed in the middle is the one the next name takes.
    EXPECT_EQ("", Run2("precacheheadicon(\"a\"); precacheheadicon(\"b\"); setcs(" + std::to_string(CS_HEAD_ICONS) +
                           ", \"\"); precacheheadicon(\"c\");",
                       false));
    // Here a took slot 0 and b slot 1; setcs then emptied slot 0, so c went there and b stayed
    // where it was.
    EXPECT_EQ("c", Configstring(CS_HEAD_ICONS));
    EXPECT_EQ("b", Configstring(CS_HEAD_ICONS + 1));
}

TEST_F(PrecacheBuiltinTest, LookupsGiveTheSlotAndRefuseNamesNotPrecached)
{
    // The status icon is put in place with setcs, as the builtin table has no precache call for
    // it. The failing lookup comes last because it ends the script.
    const std::string body = "precacheheadicon(\"head_a\"); precacheheadicon(\"head_b\");"
                             "precachelocationselector(\"map_a\");"
                             "setcs(" +
                             std::to_string(CS_STATUS_ICONS + 7) +
                             ", \"status_last\");"
                             "log(headicon(\"HEAD_B\"), headicon(\"\"), locationselector(\"map_a\"),"
                             "    statusicon(\"status_last\"), statusicon(\"\"));"
                             "headicon(\"head_c\");";
    // Each number is the slot's offset plus one: HEAD_B sits at offset 1 and gives 2, map_a at 0
    // gives 1, status_last at 7 gives 8. Both empty names give 0.
    EXPECT_EQ("2 0 1 8 0\nERR Head icon 'head_c' was not precached\n", Run2(body, false));
    EXPECT_EQ("ERR Status icon 'none' was not precached\n", Run2("statusicon(\"none\");", false));
    EXPECT_EQ("ERR Location selector 'map_b' was not precached\n",
              Run2("precachelocationselector(\"map_a\"); locationselector(\"map_b\");", false));
}

// Shell shocks: the name gets its slot and the file's settings the record of
// that slot; without the file and the default one the level ends.
class ShellShockPrecacheTest : public fstest::TreeTest
{
protected:
    // These tests call G_PrecacheShellShock directly, so no script is loaded. The instance is
    // reset between clearing the server and filling in fresh config strings, the same order Run2
    // keeps around its load.
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        BG_RegisterDvars();
        // Static storage keeps the array valid after SetUp returns; TearDown takes the names out
        // again with a null list.
        static const char *const kBusses[] = {"music", "voice"};
        SND_SetStandInBusNames(kBusses, 2);
        BG_RegisterShellShockVolumeDvars();
        SV_ClearServer();
        ScrTest_ResetInstance(SCRIPTINSTANCE_SERVER);
        SV_ResetConfigstrings();
    }
    void TearDown() override
    {
        SV_ClearServer();
        SND_SetStandInBusNames(nullptr, 0);
        fstest::TreeTest::TearDown();
    }
    void WriteShock(const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(base + "\\main_shared\\shock\\" + name + ".shock", text);
    }
};

TEST_F(ShellShockPrecacheTest, TheFileFillsTheRecordOfTheShocksSlot)
{
    WriteShock("blast", "bg_shock_viewKickRadius \"0.5\"\nbg_shock_screenBlurBlendTime \"0.25\"\n");
    WriteShock("flash", "bg_shock_screenType \"flashed\"\n");
    // The returned index is the offset from CS_SHELLSHOCKS and also the key for
    // G_GetShellShockParams. The first shock gets 1.
    EXPECT_EQ(1, G_PrecacheShellShock("blast"));
    EXPECT_EQ(2, G_PrecacheShellShock("flash"));
    EXPECT_EQ("blast", Configstring(CS_SHELLSHOCKS + 1));
    const ShellShockParams *blast = G_GetShellShockParams(1);
    ASSERT_NE(nullptr, blast);
    EXPECT_FLOAT_EQ(0.5f, blast->viewKickRadius);
    // The file gives seconds and the record holds whole milliseconds: 0.25 * 1000 = 250.
    EXPECT_EQ(250, blast->screenBlurBlendTime);
    // The word "flashed" is stored as the number 1. The blast file names no screen type, and its
    // record reads 0.
    EXPECT_EQ(1, G_GetShellShockParams(2)->screenType);
    EXPECT_EQ(0, G_GetShellShockParams(1)->screenType) << "each record keeps its own file's settings";
    // Valid indices end at MAX_SHELLSHOCKS - 1; the first one past them gives null rather than a
    // record.
    EXPECT_EQ(nullptr, G_GetShellShockParams(MAX_SHELLSHOCKS));
}

TEST_F(ShellShockPrecacheTest, AShockWithoutAnyFileEndsTheLevel)
{
    // RaiseOf catches the error and returns its code and message, so the test can carry on after
    // the drop.
    const testerrors::Raised raised = testerrors::RaiseOf([] { G_PrecacheShellShock("nosuch"); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "couldn't find shell shock 'nosuch' -- see console\n", raised.message);

    // With the default file a missing shock takes its settings.
    WriteShock("default", "bg_shock_viewKickRadius \"0.75\"\n");
    // The index is 2 because "nosuch" had already taken slot 1 when its load failed: the name is
    // registered before the file is read.
    EXPECT_EQ(2, G_PrecacheShellShock("other"));
    EXPECT_FLOAT_EQ(0.75f, G_GetShellShockParams(2)->viewKickRadius);
}
}   // namespace
