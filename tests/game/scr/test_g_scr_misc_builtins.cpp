// The level script's remaining builtins through level scripts: menus, client
// systems, the mini-map and the map centre, string tables, player counts,
// collectibles, the level's switches and the array helpers.
#include <gtest/gtest.h>

#include <string>

#include "core/core.h"
#include "database/database.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "net/net.h"
#include "party/party.h"
#include "server/server.h"
#include "server/sv_client_local.h"
#include "tests/game/g_target_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_sv_ring.h"

namespace
{
using gtargettest::Configstring;

// menuindex(name): the precached menu's slot.
void Bi_MenuIndex()
{
    // The number handed back is the slot, counted from 0. A name without a slot ends in the script
    // error "Menu '...' was not precached", so tests can log a slot or provoke the refusal through
    // the same call.
    Scr_AddInt(scrvm::g_inst, GScr_GetMenuIndex(Scr_GetString(scrvm::g_inst, 0)));
}

// Names known here are answered first and the rest go on to the shared target lookup with both
// pointers unchanged. The rows answered here never write the developer flag, which is how
// developer-only builtins can be called from an ordinary script under their t_ names.
ScrBuiltinFunc MiscFunctions(const char **name, int *developer)
{
    if (!strcmp(*name, "menuindex"))
        return Bi_MenuIndex;
    if (!strcmp(*name, "tick"))
        return scrvm::Bi_Tick;   // the loop guard's test clock
    // The developer-only rows under names that run outside developer scripts.
    if (!strcmp(*name, "t_getdate"))
        return GScr_GetDate;
    if (!strcmp(*name, "t_setdebugorigin"))
        return GScr_SetDebugOrigin;
    if (!strcmp(*name, "t_setdebugangles"))
        return GScr_SetDebugAngles;
    return gtargettest::Functions(name, developer);
}

// Registers the dvar with a default of false when nothing has done so yet, so a test can set it in
// either case. The value outlives the test, which is why the fixture sets its own dvars again each
// time.
void SetBoolDvar(const char *name, bool value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        dvar = Dvar_RegisterBool(name, false, 0, "test setting");
    Dvar_SetBool(dvar, value);
}

// Gives each test empty client slots, a listening command ring, a local game (neither online nor
// system link), a fresh party and an empty console capture. Scripts run through Script(), which
// returns the log text.
class MiscBuiltinsTest : public gtargettest::TargetScriptTest
{
protected:
    void SetUp() override
    {
        // The lookup is assigned after the base SetUp, so nothing the base sets there can replace
        // it.
        TargetScriptTest::SetUp();
        functionLookup = MiscFunctions;
        SV_ClearClientSlots();
        testsvring::Listen();
        // With both off, player counts come from the server's slots. Tests that want party counts
        // must turn one of them on.
        SetBoolDvar("onlinegame", false);
        SetBoolDvar("systemlink", false);
        Party_InitData(Party_GetData(PARTY_INSTANCE_PARTY));
        // Cleared before the capture starts, so a later search of the console text cannot match a
        // message from an earlier test.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // The capture is taken off first, so output of the remaining teardown no longer lands in
        // the shared text.
        Sys_SetConsoleCapture(nullptr);
        SV_ClearClientSlots();
        Party_InitData(Party_GetData(PARTY_INSTANCE_PARTY));
        TargetScriptTest::TearDown();
    }

    // A body whose error is terminal: what it raised, with the unwound level
    // given up (it is not checked for lost variables).
    testerrors::Raised TerminalScript(const std::string &body)
    {
        // Script() does not return normally here, as the error leaves it midway, so its log is
        // lost and only the raised error comes back.
        testerrors::Raised raised = testerrors::RaiseOf([&] { Script(body); });
        // The flag is cleared so that later code does not try to end a level the error has already
        // torn out of. The script objects it leaves behind are freed by hand on the next line,
        // which allows another Script() in the same test.
        levelUp = false;
        Scr_FreeGlobalObjects(scrvm::g_inst, true);
        return raised;
    }

    static int CommandCount() { return testsvring::Count(); }

    // Every slot after the clients' free, for the event entities of a run.
    static void FreshEntityPool()
    {
        // The client entities below MAX_GAME_CLIENTS are left alone, since the scripts' player p
        // must survive.
        for (int i = MAX_GAME_CLIENTS; i < MAX_GENTITIES; ++i)
        {
            memset(&g_entities[i], 0, sizeof(g_entities[i]));
            // The memset wiped the entity's number as well, and it has to match the slot index
            // again.
            g_entities[i].s.number = i;
        }
        // World links and entity handles are reset after the wipe, so neither keeps state about
        // entities that no longer exist.
        SV_ClearWorld();
        EntHandle_Init();
        // Starting the count right after the clients means a later scan from MAX_GAME_CLIENTS to
        // num_entities sees just what the run created. The free list is emptied too, or it could
        // still point into the wiped slots.
        level.num_entities = MAX_GAME_CLIENTS;
        level.firstFreeEnt = nullptr;
    }
};

TEST_F(MiscBuiltinsTest, PrecacheMenuKeepsOneSlotPerNameAndRefusesThe33rd)
{
    // This hook stays in place for the following Script() calls until it is replaced, so the limit
    // and unknown-name checks below also run as if the level were still initializing.
    beforeRun = [] { level.initializing = 1; };
    // Names are folded to lower case, so "Main" and "MAIN" share slot 0 and a lookup in any case
    // finds it.
    EXPECT_EQ("0 1 0\n", Script("precachemenu(\"Main\"); precachemenu(\"pause\"); precachemenu(\"MAIN\");"
                                "log(menuindex(\"main\"), menuindex(\"Pause\"), menuindex(\"MAIN\"));"));
    // A menu's config string is 2658 plus its slot, so the last slot, 31, ends at 2689.
    EXPECT_EQ("main", Configstring(2658));
    EXPECT_EQ("pause", Configstring(2659));
    EXPECT_EQ("", Configstring(2660)) << "a name precached twice takes one slot";

    // The 31 logged before the error proves that all 32 names were accepted and that the 33rd
    // alone is refused. It also shows that the two menus of the previous script no longer take up
    // slots.
    EXPECT_EQ("31\nERR Too many menus precached. Max allowed menus is 32\n",
              Script("for (i = 0; i < 32; i++) precachemenu(\"m\" + i); log(menuindex(\"m31\"));"
                     "precachemenu(\"m32\");"));
    EXPECT_EQ("m31", Configstring(2689));

    EXPECT_EQ("ERR Menu 'other' was not precached\n", Script("precachemenu(\"main\"); menuindex(\"other\");"));

    // Clearing the flag stands for a level script that has passed its first wait. The refusal must
    // leave the first slot's config string empty.
    beforeRun = [] { level.initializing = 0; };
    EXPECT_EQ("ERR precacheMenu must be called before any wait statements in the level script\n",
              Script("precachemenu(\"late\");"));
    EXPECT_EQ("", Configstring(2658));
}

TEST_F(MiscBuiltinsTest, CrunchArrayPacksSixBitGroups)
{
    // A value v sets bit v % 6 of group v / 6, and each group becomes the character 33 plus its
    // bits. Values 0 .. 95 make 16 groups. In the long row 0, 6, ... 84 give groups 0 to 14 the
    // value 1, character 34, while 90 and 95 give the last group 1 + 32 = 33, character 66, a "B".
    // An empty group ends the text, so 0 with 95 shows just one character.
    struct Case
    {
        const char *values;
        const char *log;
    } cases[] = {
        {"0, 7", "[\"#]\n"},             // group 0 = 1 (34), group 1 = 2 (35)
        {"\"0\", \"7\"", "[\"#]\n"},     // strings are read as numbers
        {"6", "[]\n"},                   // group 0 is empty: nothing follows it
        {"", "[]\n"},                    // nothing set
        {"0, 1, 2, 3, 4, 5", "[`]\n"},   // a full group: 33 + 63
        {"0, 95", "[\"]\n"},             // the last group never shows past the empty ones
        {"95, 0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90", "[\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"B]\n"},
        {"96", "ERR Array passed to CrunchArray contained member [0] with the value 96 - valid values are 0 to 95.\n"},
        {"3, -1",
         "ERR Array passed to CrunchArray contained member [1] with the value -1 - valid values are 0 to 95.\n"},
        {"1, 2.5",
         "ERR Array passed to CrunchArray contained member [1] of type float - valid types are string and int.\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.values);
        std::string body = "a = [];";
        std::string list = c.values;
        // The values become a[0], a[1], ... in order.
        int index = 0;
        // Each pass takes the text up to the next ", " and moves past it; with no comma left, pos
        // becomes npos and the loop ends. "3, -1" turns into a[0] = 3;a[1] = -1; and an empty list
        // leaves the array empty.
        for (size_t pos = 0; !list.empty() && pos != std::string::npos;)
        {
            const size_t comma = list.find(", ", pos);
            const std::string value = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            body += "a[" + std::to_string(index++) + "] = " + value + ";";
            pos = comma == std::string::npos ? comma : comma + 2;
        }
        // An error leaves the call's value undefined and the thread going on.
        const bool error = !strncmp(c.log, "ERR", 3);
        // The brackets make an empty result visible in the log. Rows that expect an error call the
        // builtin as a bare statement, so its undefined result is never joined to text.
        EXPECT_EQ(c.log, Script(body + (error ? "cruncharray(a);" : "log(\"[\" + cruncharray(a) + \"]\");")));
    }
    EXPECT_EQ("ERR Parameter (int) must be an array\n", Script("cruncharray(5);"));
    EXPECT_EQ("ERR Parameter (entity) must be an array\n", Script("cruncharray(p);"));
}

TEST_F(MiscBuiltinsTest, ArrayKeysOfIntAndStringKeys)
{
    // The order of the keys is not assumed. The string key must be "x", and the int keys must be
    // two in number and add up to 0 + 7 = 7, which together fix the whole set.
    EXPECT_EQ("3 1 1 1\n", Script("a = []; a[0] = 5; a[\"x\"] = 6; a[7] = 8; k = getarraykeys(a);"
                                  "s = 0; n = 0; x = 0;"
                                  "for (i = 0; i < k.size; i++) { if (isstring(k[i])) x = k[i] == \"x\";"
                                  " else { s += k[i]; n++; } }"
                                  "log(k.size, s == 7, n == 2, x);"));
    // The newest element comes first in the keys.
    EXPECT_EQ("2 1 0\n", Script("a = []; for (i = 0; i < 3; i++) a[a.size] = i; k = getarraykeys(a);"
                                "log(k[0], k[1], k[2]);"));
    // The sum is 1 + 0 + 2 = 3, so the call hands back the integer keys of the two pieces. Had it
    // returned the pieces themselves, the log would hold their letters.
    EXPECT_EQ("3\n", Script("k = clearlocalizedstrings(strtok(\"a b\", \" \")); log(k[0] + k[1] + k.size);"));
    EXPECT_EQ("ERR Parameter (string) must be an array\n", Script("getarraykeys(\"a\");"));
}

TEST_F(MiscBuiltinsTest, ClientSysRegisterTakesTheFirstFreeSlotOrTheNamedOne)
{
    // Eight names fill the slots and the ninth gets -1 without an error. A name already registered
    // still finds its slot when the table is full, whatever its case: "SYS0" gives 0.
    EXPECT_EQ("0 1 2 3 4 5 6 7 -1 0 5\n",
              Script("r = [];"
                     "for (i = 0; i < 8; i++) r[i] = clientsysregister(\"sys\" + i);"
                     "log(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], clientsysregister(\"ninth\"),"
                     " clientsysregister(\"SYS0\"), clientsysregister(\"sys5\"));"));
    // Slot i is stored at config string 1404 + i, so eight slots end at 1411. The refused ninth
    // name must not spill into 1412.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ("\\n\\sys" + std::to_string(i), Configstring(1404 + i));
    EXPECT_EQ("", Configstring(1412));
}

// A slot's info string "\n\<name>" must fit a config string (1023
// characters): a longer name is refused and nothing is stored, where it once
// overran the info buffer and came back cut, taking a new slot each time.
TEST_F(MiscBuiltinsTest, ClientSysRegisterRefusesANameItsSlotCannotHold)
{
    // The text ahead of the name, backslash, n, backslash, takes 3 characters, so 1020 is the
    // longest name that fits: 3 + 1020 = 1023. 1021 is the first that does not.
    struct Case
    {
        int length;
        bool fits;
    } cases[] = {{1020, true}, {1021, false}, {1400, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.length);
        // The name is registered twice in one script. Getting slot 0 both times shows that the
        // stored name still equals the full one; a shortened copy would not match and would take
        // slot 1.
        const std::string body = "n = \"\"; for (i = 0; i < " + std::to_string(c.length) +
                                 "; i++) n += \"a\"; log(clientsysregister(n), clientsysregister(n));";
        if (c.fits)
        {
            EXPECT_EQ("0 0\n", Script(body));
            EXPECT_EQ("\\n\\" + std::string(c.length, 'a'), Configstring(1404));
            continue;
        }
        // A name that does not fit raises a terminal error rather than a script error, so it has
        // to go through TerminalScript.
        const testerrors::Raised raised = TerminalScript(body);
        EXPECT_NE(-1, raised.code);
        EXPECT_NE(std::string::npos,
                  raised.message.find("ClientSysRegister - system name too long (" + std::to_string(c.length) +
                                      " characters, at most 1020)"))
            << raised.message;
        EXPECT_EQ("", Configstring(1404));
    }
}

TEST_F(MiscBuiltinsTest, ClientSysSetStateSendsTheStateAsOneWord)
{
    // The index 7 - 6 is worked out by the script and addresses slot 1. The empty text is a valid
    // state and still sends its command.
    EXPECT_EQ("", Script("clientsysregister(\"a\"); i = clientsysregister(\"b\"); clientsyssetstate(i, \"two words\");"
                         "p clientsyssetstate(0, \"x y z\"); clientsyssetstate(7 - 6, \"\");"));
    ASSERT_EQ(3, CommandCount());
    // The text is the head "9", the slot and the state, with each space of the state turned into
    // "!" so that it stays a single word. An empty state leaves just the trailing space. Client -1
    // stands for everyone, and the player's own command comes last here although it was issued
    // second.
    struct Case
    {
        int clientNum;
        const char *text;
    } expected[] = {{-1, "9 1 two!words"}, {-1, "9 1 "}, {0, "9 0 x!y!z"}};   // everyone's ring first
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].clientNum, testsvring::Get(i)->clientNum);
        EXPECT_EQ(1, testsvring::Get(i)->type);
        EXPECT_STREQ(expected[i].text, testsvring::Get(i)->text);
    }
}

// A state keeps its first 1023 characters; the command with its head is
// longer than the shared format buffers, and still goes to the server (which
// keeps of it what a command holds), the function and the method alike.
TEST_F(MiscBuiltinsTest, ClientSysSetStateSendsAStateOfTheLongestKeptLength)
{
    // The script's text is 2000 characters long, well past the 1023 that are kept. The log after
    // both calls shows that neither of them raised an error.
    EXPECT_EQ("sent\n", Script("clientsysregister(\"a\"); s = \"\"; for (i = 0; i < 2000; i++) s += \"x\";"
                               "clientsyssetstate(0, s); p clientsyssetstate(0, s); log(\"sent\");"));
    ASSERT_EQ(2, CommandCount());
    // Only the start of the command is compared, because the end may be cut by what the ring can
    // hold.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0u, std::string(testsvring::Get(i)->text).find("9 0 xxxxxxxx")) << testsvring::Get(i)->text;
}

// Eight slots, 0 .. 7: an index past them and an empty slot are refused
// before anything is sent, the function and the method alike (slots 0 .. 2
// are registered).
TEST_F(MiscBuiltinsTest, ClientSysSetStateRefusesSlotsPastTheEighthAndEmptySlots)
{
    // The indexes sit on the edges: 8 is the first past the end, -1 the first below, and 3 the
    // first valid slot with nothing registered. The range is tested before the registration, so 8
    // and 9 report bounds, not a missing name.
    struct Case
    {
        const char *call;
        const char *message;
    } cases[] = {
        {"clientsyssetstate(8, \"s\");", "ClientSysSetState - state index (8) out of bounds (0 - 7)"},
        {"p clientsyssetstate(8, \"s\");", "ClientSysSetState - state index (8) out of bounds (0 - 7)"},
        {"clientsyssetstate(9, \"s\");", "ClientSysSetState - state index (9) out of bounds (0 - 7)"},
        {"clientsyssetstate(-1, \"s\");", "ClientSysSetState - state index (-1) out of bounds (0 - 7)"},
        {"clientsyssetstate(3, \"s\");",
         "ClientSysSetState - state index (3) unregistered.  Use ClientSysRegister first."},
        {"p clientsyssetstate(3, \"s\");",
         "ClientSysSetState - state index (3) unregistered.  Use ClientSysRegister first."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The ring is set listening again for each case, so the count of 0 at the end speaks for
        // this call alone.
        testsvring::Listen();
        const testerrors::Raised raised =
            TerminalScript(std::string("for (i = 0; i < 3; i++) clientsysregister(\"s\" + i);") + c.call);
        EXPECT_NE(-1, raised.code);
        EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
        EXPECT_EQ(0, CommandCount());
    }
}

// The infinite-loop guard measures from the last resettimeout.
TEST_F(MiscBuiltinsTest, ResetTimeoutRestartsTheLoopBudget)
{
    // Both scripts advance the test clock by 5 * 2000 = 10000. With a reset after every tick no
    // stretch exceeds 2000 and the loop finishes; without one the same total trips the guard.
    EXPECT_EQ("done\n", Script("for (i = 0; i < 5; i++) { tick(2000); resettimeout(); } log(\"done\");"));
    EXPECT_NE(std::string::npos,
              Script("for (i = 0; i < 5; i++) tick(2000); log(\"done\");").find("potential infinite loop"));
}

TEST_F(MiscBuiltinsTest, MiniMapCornerOrderFollowsTheNorthYaw)
{
    // From the upper left (1000, 500) to the lower right (-1000, -1500) the step is -2000 in x and
    // -2000 in y. With this north both parts point the right way, south and east, so the corners
    // are accepted although both coordinates fall.
    level.compassNorth[0] = 1.0f;   // north along +x: east is -y, south -x
    level.compassNorth[1] = 0.0f;
    EXPECT_EQ("", Script("setminimap(\"compass_map\", 1000, 500, -1000, -1500);"));
    // The map name is quoted and the corners are written with six decimals, in the order the
    // script gave them.
    EXPECT_EQ("\"compass_map\" 1000.000000 500.000000 -1000.000000 -1500.000000", Configstring(1415));
    EXPECT_EQ(1000.0f, level.compassMapUpperLeft[0]);
    EXPECT_EQ(500.0f, level.compassMapUpperLeft[1]);
    // The first axis is the map's width as a world vector and the second its height, so each has a
    // single non-zero component when north lies along a world axis.
    EXPECT_EQ(0.0f, level.compassMapAxes[0][0]);
    EXPECT_EQ(-2000.0f, level.compassMapAxes[0][1]);   // the width runs east
    EXPECT_EQ(-2000.0f, level.compassMapAxes[1][0]);   // the height runs south
    EXPECT_EQ(0.0f, level.compassMapAxes[1][1]);

    const char kOrder[] = "ERR lower-right X and Y coordinates must be southeast of upper-left X and Y coordinates "
                          "in terms of the northyaw\n";
    // The first call reverses both directions. The second still runs south in x but goes from y =
    // -1500 to 500, which is west, so one wrong direction is enough for a refusal.
    EXPECT_EQ(kOrder, Script("setminimap(\"compass_map\", -1000, -1500, 1000, 500);"));
    EXPECT_EQ(kOrder, Script("setminimap(\"compass_map\", 1000, -1500, -1000, 500);"));
    EXPECT_EQ(1000.0f, level.compassMapUpperLeft[0]) << "a refused map keeps the last one";

    level.compassNorth[0] = 0.0f;   // north along +y: east is +x
    level.compassNorth[1] = 1.0f;
    // The same check under another north: 200 to the east in x and 600 to the south in -y.
    // Swapping the x values below makes the width run west, and the map is refused.
    EXPECT_EQ("", Script("setminimap(\"m\", -100, 300, 100, -300);"));
    EXPECT_EQ(200.0f, level.compassMapAxes[0][0]);
    EXPECT_EQ(-600.0f, level.compassMapAxes[1][1]);
    EXPECT_EQ(kOrder, Script("setminimap(\"m\", 100, 300, -100, -300);"));
    // The map name counts as one of the five arguments, so a name with three numbers is one short.
    EXPECT_EQ("ERR Expecting 5 arguments\n", Script("setminimap(\"m\", 1, 2, 3);"));
}

TEST_F(MiscBuiltinsTest, MapCenterGoesToTheLevelAndConfigString12)
{
    EXPECT_EQ("", Script("setmapcenter((1.5, -2, 30000));"));
    // Whole numbers are written without decimals here, unlike the corners of the mini-map.
    EXPECT_EQ("1.5 -2 30000", Configstring(12));
    Vec3 centre;
    G_GetMapCenter(centre);
    EXPECT_EQ(1.5f, centre.x);
    EXPECT_EQ(-2.0f, centre.y);
    EXPECT_EQ(30000.0f, centre.z);
    // The origin coding sends absolute positions relative to the same centre.
    float sent[3];
    // This reads the centre from the message code, a second place besides the level. If the two
    // differed, origins would be coded around one point and placed around another.
    MSG_GetMapCenter(sent);
    EXPECT_EQ(1.5f, sent[0]);
    EXPECT_EQ(-2.0f, sent[1]);
    EXPECT_EQ(30000.0f, sent[2]);
    EXPECT_EQ("ERR Expected 1 argument to setMapCenter()\n", Script("setmapcenter((1, 2, 3), 4);"));
}

// Adds a small string table to the asset database under a file name, so lookups find it without
// any file on disk.
class TableLookupTest : public MiscBuiltinsTest
{
protected:
    void SetUp() override
    {
        MiscBuiltinsTest::SetUp();
        SetBoolDvar("useFastFile", true);
        // The cells lie row by row, three to a row, with the column titles as row 0. The null last
        // cell is the empty "ref" of the pistol and must read as empty text. Static storage keeps
        // the cells and the table valid after SetUp returns.
        static const char *cells[] = {"id", "name", "ref", "1", "rifle", "WEAPON_RIFLE", "2", "pistol", nullptr};
        static StringTable table = {"sp/weapons.csv", 3, 3, cells};
        XAssetHeader header;
        header.stringTable = &table;
        DB_AddAsset(ASSET_TYPE_STRINGTABLE, header);
    }
    void TearDown() override
    {
        // Undone in reverse: the table is unloaded while fast files are still switched on, then
        // the setting goes back to false for the tests that follow.
        DB_UnloadAllZones();
        SetBoolDvar("useFastFile", false);
        MiscBuiltinsTest::TearDown();
    }
};

TEST_F(TableLookupTest, TheResultColumnOfTheRowHoldingTheValue)
{
    // Columns count from 0. A missing row, an empty cell and a column past the table all give an
    // empty string and no error. The search value may be an int: 2 is compared as the text "2".
    struct Case
    {
        const char *call;
        const char *log;
    } cases[] = {
        {"tablelookup(\"sp/weapons.csv\", 0, \"1\", 1)", "[rifle]\n"},
        {"tablelookup(\"sp/weapons.csv\", 1, \"pistol\", 0)", "[2]\n"},
        {"tablelookup(\"sp/weapons.csv\", 0, 2, 1)", "[pistol]\n"},   // the value as text
        {"tablelookup(\"sp/weapons.csv\", 0, \"3\", 1)", "[]\n"},     // no row holds it
        {"tablelookup(\"sp/weapons.csv\", 0, \"2\", 2)", "[]\n"},     // an empty cell
        {"tablelookup(\"sp/weapons.csv\", 0, \"1\", 7)", "[]\n"},     // no such column
        {"isstring(tablelookup(\"sp/weapons.csv\", 0, \"3\", 1))", "[1]\n"},
        {"tablelookup(\"sp/weapons.csv\", 0, \"1\")", "ERR parameter 4 does not exist\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.call);
        // Rows with an error run as a bare statement, while the others are logged between brackets
        // to make an empty result visible.
        const bool error = !strncmp(c.log, "ERR", 3);
        EXPECT_EQ(c.log,
                  Script(error ? std::string(c.call) + ";" : std::string("log(\"[\" + ") + c.call + " + \"]\");"));
    }
    // Two parameters bring up the usage text, whereas three, as in the table's last row, get past
    // that check and fail when the fourth is read.
    EXPECT_EQ("ERR USAGE: tableLookup( filename, searchColumnNum, searchValue, returnValueColumnNum )\n",
              Script("tablelookup(\"sp/weapons.csv\", 0);"));
    EXPECT_EQ("ERR USAGE: tableLookupIString( filename, searchColumnNum, searchValue, returnValueColumnNum )\n",
              Script("tablelookupistring(\"sp/weapons.csv\", 0);"));
    // The second lookup returns a localized string: isstring says no to it, although logging it
    // prints the cell's text.
    EXPECT_EQ("1 WEAPON_RIFLE\n", Script("s = tablelookupistring(\"sp/weapons.csv\", 1, \"rifle\", 2);"
                                         "log(!isstring(s), s);"));
}

TEST_F(TableLookupTest, WithoutFastFilesTheLookupIsEmptyWhateverItsParameters)
{
    // The setting is tested before the parameters, so a call with none at all returns an empty
    // value instead of the usage error. The warning goes to the console and not into the script's
    // log.
    SetBoolDvar("useFastFile", false);
    EXPECT_EQ("1 1\n", Script("log(tablelookup() == \"\", isstring(tablelookup(\"sp/weapons.csv\", 0, \"1\", 1)));"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("You cannot do table lookups without fastfiles.\n"));
    EXPECT_EQ("1\n", Script("log(!isstring(tablelookupistring()));"));
}

TEST_F(MiscBuiltinsTest, ExpectedPlayersCountServerSlotsOrPartyMembers)
{
    testsvring::Unlisten();   // the slots here are the test's own
    // Three slots are in use but the expected count is 2, so not every state counts. In a local
    // game the number of remote clients stays 0.
    SV_ClientSlot(0)->state = SV_CS_ACTIVE;
    SV_ClientSlot(1)->state = SV_CS_CONNECTING;
    SV_ClientSlot(2)->state = SV_CS_CONNECTED;
    EXPECT_EQ("2 0\n", Script("log(getnumexpectedplayers(), numremoteclients());"));

    PartyData *party = Party_GetData(PARTY_INSTANCE_PARTY);
    party->active = true;
    // Members count as present from state 3 upwards: of 3, 2, 5 and 4 three are present, and
    // leaving out this player makes two remote clients.
    party->members[0].state = 3;
    party->members[1].state = 2;   // not yet present
    party->members[2].state = 5;
    party->members[3].state = 4;
    // A null name leaves that setting off. Either setting alone is enough to count the party, but
    // only while the party is active; with neither set the server's slots count, even with an
    // active party.
    struct Case
    {
        const char *online, *systemlink;
        bool active;
        const char *log;
    } cases[] = {
        {"onlinegame", nullptr, true, "3 2\n"},
        {nullptr, "systemlink", true, "3 2\n"},
        {"onlinegame", nullptr, false, "1 0\n"},   // no party: only this player
        {nullptr, nullptr, true, "2 0\n"},         // a local game counts the server's slots
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.log);
        SetBoolDvar("onlinegame", c.online != nullptr);
        SetBoolDvar("systemlink", c.systemlink != nullptr);
        party->active = c.active;
        EXPECT_EQ(c.log, Script("log(getnumexpectedplayers(), numremoteclients());"));
    }
    SetBoolDvar("onlinegame", true);
    party->active = true;
    // Now just the first member is at state 3 or more, so one player is expected and none is
    // remote.
    party->members[2].state = 1;
    party->members[3].state = 0;
    EXPECT_EQ("1 0\n", Script("log(getnumexpectedplayers(), numremoteclients());")) << "one member present";
    // With nobody present the answer is still 1 and 0: the count never falls below this player,
    // and the remote count does not go to -1.
    party->members[0].state = 0;
    EXPECT_EQ("1 0\n", Script("log(getnumexpectedplayers(), numremoteclients());")) << "none present yet";
}

TEST_F(MiscBuiltinsTest, ConnectedPlayersAreActiveSlotsThatReportActive)
{
    // Each pair is the slot's state and the connection state its client reported. Both must match,
    // active and 10, so slots 0 and 3 count, slot 1 fails on the report and slot 2 on the slot
    // state.
    const int states[4][2] = {{SV_CS_ACTIVE, 10}, {SV_CS_ACTIVE, 8}, {SV_CS_LOADING, 10}, {SV_CS_ACTIVE, 10}};
    for (int i = 0; i < 4; ++i)
    {
        SV_ClientSlot(i)->state = states[i][0];
        SV_SetClientConnectionState(i, states[i][1]);
    }
    EXPECT_EQ("2\n", Script("log(getnumconnectedplayers());"));
}

TEST_F(MiscBuiltinsTest, CollectiblesByIndexAndName)
{
    // 0x5 has bits 0 and 2 set, which gives the answers 1 0 1. Index 13 is past the known
    // collectibles, so it warns on the console and answers 0 rather than raising an error.
    g_clients[0].ps.collectibles = 0x5;
    EXPECT_EQ("1 0 1 0\n", Script("log(hascollectible(0), hascollectible(1), hascollectible(2), hascollectible(13));"));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("WARNING: Unknown collectible index '13'\n"));
    EXPECT_EQ("0\n", Script("log(hascollectible(-1));"));

    g_clients[2].ps.collectibles = 0x1;
    // Names match in any case, and an unknown or empty name changes nothing. A card's number is
    // not its bit: card13 sets 0x200, which is bit 9, and card01 clears bit 0.
    EXPECT_EQ("", Script("setcollectible(\"COLLECTIBLE_CARD13\"); unsetcollectible(\"collectible_card01\");"
                         "setcollectible(\"nonsense\"); setcollectible(\"\");"));
    // The change reaches every client. Client 0 goes from 0x5 to 0x204, and client 2 loses its 0x1
    // and holds 0x200 like the rest.
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
        EXPECT_EQ(i == 0 ? 0x204 : 0x200, g_clients[i].ps.collectibles) << "client " << i;
}

TEST_F(MiscBuiltinsTest, LevelSwitches)
{
    // Both ends of the range are allowed, so 32 is accepted and 33 is not. A refused value leaves
    // the limit at 32, and the reset puts it to 0.
    EXPECT_EQ("", Script("setailimit(32);"));
    EXPECT_EQ(32, level.aiLimit);
    EXPECT_EQ("ERR SetAILimit must take a value between 0 and 32 inclusive.\n", Script("setailimit(33);"));
    EXPECT_EQ("ERR SetAILimit must take a value between 0 and 32 inclusive.\n", Script("setailimit(-1);"));
    EXPECT_EQ(32, level.aiLimit);
    EXPECT_EQ("", Script("resetailimit();"));
    EXPECT_EQ(0, level.aiLimit);

    EXPECT_EQ("", Script("disablegrenadesuicide();"));
    EXPECT_EQ(1, level.grenadeSuicideDisabled);
    EXPECT_EQ("", Script("enablegrenadesuicide();"));
    EXPECT_EQ(0, level.grenadeSuicideDisabled);

    if (!Dvar_FindVar("nextmap"))
        Dvar_RegisterString("nextmap", "", 0, "test setting");
    // A value is stored first so that the clearing by forcelevelend can be seen; the level end
    // must not already be forced, or the check after the call would prove nothing.
    Dvar_SetStringByName("nextmap", "map_restart");
    EXPECT_FALSE(SV_IsLevelEndForced());
    EXPECT_EQ("", Script("forcelevelend();"));
    EXPECT_TRUE(SV_IsLevelEndForced());
    EXPECT_STREQ("", Dvar_GetString("nextmap"));

    // The first line is logged before the surplus parameter of the second call raises its usage
    // error.
    EXPECT_EQ("0 0\nERR USAGE: bool = IsCoopEPD()\n", Script("log(iscoopepd(), issplitscreen()); iscoopepd(1);"));
    EXPECT_EQ("0\n", Script("log(p getcurrentarcadehighscore());"));
}

// Collects the argument of each executed command, closed by a semicolon, so the number and the
// order of the runs can both be read from one string.
std::string g_banArgs;
void Cmd_BanClientForTest()
{
    g_banArgs += std::string(Cmd_Argv(1)) + ";";
}

TEST_F(MiscBuiltinsTest, BanQueuesTheConsoleCommandOnlyWithOneParameter)
{
    Cbuf_Init();
    static ConsoleCommand command;
    Cmd_AddCommand("banClient", Cmd_BanClientForTest, &command);
    g_banArgs.clear();
    // The empty log shows that calls with no parameter or with two are ignored without an error.
    // Nothing has been banned at this point, as the command text waits in the buffer until
    // Cbuf_Execute runs it.
    EXPECT_EQ("", Script("ban(2); ban(); ban(1, 2); ban(3);"));
    Cbuf_Execute(0, 0);
    Cmd_RemoveCommand("banClient");
    EXPECT_EQ("2;3;", g_banArgs);
}

TEST_F(MiscBuiltinsTest, HudRefreshesAndTheLeavingMessageGoToEveryClient)
{
    // The quotes in the player's name must not survive, since the message travels inside quotes
    // itself and would end early.
    EXPECT_EQ("", Script("refreshhudcompass(); refreshhudammocounter(); reportclientdisconnected(\"Bob \\\"x\\\"\");"));
    ASSERT_EQ(3, CommandCount());
    // The literal is split after each \x escape on purpose: a hex escape takes in every hex digit
    // that follows, and the "B" of Bob and the "E" of EXE are hex digits.
    const char *expected[] = {"J \"3\"", "J \"1\"",
                              "e \"\x15"
                              "Bob x^7 \x14"
                              "EXE_LEFTGAME\""};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(-1, testsvring::Get(i)->clientNum);
        EXPECT_EQ(0, testsvring::Get(i)->type);
        EXPECT_STREQ(expected[i], testsvring::Get(i)->text);
    }
}

TEST_F(MiscBuiltinsTest, DestructiblePiecesAndDynamicEntitiesAreEvents)
{
    // -1 marks an event not found yet, and real entity numbers are never negative.
    int first = -1, second = -1, third = -1;
    beforeRun = FreshEntityPool;
    // The repeated "door" is listed once but still sends its event, so three calls leave two names
    // and three events.
    EXPECT_EQ("", Script("disabledestructiblepieces(\"door\"); disabledestructiblepieces(\"door\");"
                         "disabledestructiblepieces(\"wheel\");"));
    ASSERT_EQ(2, G_GetDisabledDestructiblePieceCount());
    EXPECT_STREQ("door", G_GetDisabledDestructiblePiece(0));
    EXPECT_STREQ("wheel", G_GetDisabledDestructiblePiece(1));
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
    {
        const GameEntity &ent = g_entities[i];
        // The index goes to the first of the three variables still at -1. The events appear in
        // call order, so first is the first "door", second its repeat and third the "wheel".
        if (ent.inUse && ent.s.eType == ET_EVENTS + EV_DESTRUCTIBLE_DISABLE_PIECES)
            (first < 0 ? first : second < 0 ? second : third) = i;
    }
    ASSERT_GE(third, 0);
    EXPECT_STREQ("door", Scr_StringFromId((ScrStringId)g_entities[first].s.eventParm, scrvm::g_inst));
    EXPECT_STREQ("wheel", Scr_StringFromId((ScrStringId)g_entities[third].s.eventParm, scrvm::g_inst));

    // The model name is placed by hand after the pool reset, so that "crate" resolves to slot 1
    // when the script launches it.
    beforeRun = []
    {
        FreshEntityPool();
        SV_SetConfigstring(1423, "crate");   // model slot 1
    };
    // The second launch leaves out the two optional parameters, to show what they are when absent.
    EXPECT_EQ("", Script("enablealldestructiblepieces();"
                         "createdynentandlaunch(\"crate\", (10, 20, 30), (0, 90, 0), (1, 2, 3), (4, 5, 6), 7, 8);"
                         "createdynentandlaunch(\"crate\", (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0));"));
    EXPECT_EQ(0, G_GetDisabledDestructiblePieceCount());
    const GameEntity *enable = nullptr, *launch = nullptr, *plain = nullptr;
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
    {
        const GameEntity &ent = g_entities[i];
        if (!ent.inUse)
            continue;
        // Enabling everything uses the same event type as disabling a piece; a parameter of 0
        // instead of a string id tells them apart. The first launch event found goes to launch and
        // the next to plain, so a set plain also proves that launch is set.
        if (ent.s.eType == ET_EVENTS + EV_DESTRUCTIBLE_DISABLE_PIECES)
            enable = &ent;
        else if (ent.s.eType == ET_EVENTS + EV_CREATE_DYNENT)
            (launch ? plain : launch) = &ent;
    }
    ASSERT_NE(nullptr, enable);
    EXPECT_EQ(0, enable->s.eventParm);
    ASSERT_NE(nullptr, plain);
    // The event reuses the movement fields: the position is the base and the hit position the
    // delta of pos, while angles and force take the same places in apos. The extra data holds the
    // model slot and then the two optional numbers, which are 0 when not given.
    EXPECT_EQ(10.0f, launch->s.lerp.pos.trBase[0]);
    EXPECT_EQ(3.0f, launch->s.lerp.pos.trDelta[2]);
    EXPECT_EQ(90.0f, launch->s.lerp.apos.trBase[1]);
    EXPECT_EQ(4.0f, launch->s.lerp.apos.trDelta[0]);
    EXPECT_EQ(1, launch->s.lerp.u.anonymous.data[0]);
    EXPECT_EQ(7, launch->s.lerp.u.anonymous.data[1]);
    EXPECT_EQ(8, launch->s.lerp.u.anonymous.data[2]);
    EXPECT_EQ(0, plain->s.lerp.u.anonymous.data[1]);
    EXPECT_EQ(0, plain->s.lerp.u.anonymous.data[2]);
    // Four parameters are one too few, since the force is still required.
    EXPECT_EQ("ERR CreateDynEntAndLaunch called with invalid params. CreateDynEntAndLaunch( <model>, <pos>, "
              "<angles>, <hitpos>, <force>, <fx> )\n",
              Script("createdynentandlaunch(\"crate\", (0, 0, 0), (0, 0, 0), (0, 0, 0));"));
}

TEST_F(MiscBuiltinsTest, NoEffectRowsTakeAnyParameters)
{
    // These calls get missing or surplus parameters on purpose. Reaching the final log shows that
    // none raised an error, and the empty ring shows that nothing was sent to a client.
    EXPECT_EQ("done\n", Script("logstring(1, 2); bbprint(); precacherumble(\"r\"); stopallrumbles();"
                               "setuinextlevel(\"x\"); splitviewallowed(); reportmtu(5); updategamerprofile();"
                               "p uploadscore(3); p uploadtime(); p playrumbleonentity(\"r\"); p stoprumble(\"r\");"
                               "p laseron(); p laseroff(); p logstring(\"x\"); p giveachievement(\"a\");"
                               "log(\"done\");"));
    EXPECT_EQ(0, CommandCount());
}
}   // namespace

namespace
{
TEST_F(MiscBuiltinsTest, DeveloperDateAndDebugCamera)
{
    // The text is expected as month, day and year. Comparing four characters includes the space,
    // so the month must be exactly three letters long, and the scan for the numbers can start at
    // offset 4.
    const std::string date = Script("log(t_getdate());");
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool month = false;
    for (const char *m : kMonths)
        month = month || date.compare(0, 4, std::string(m) + " ") == 0;
    EXPECT_TRUE(month) << date;
    int day = 0, year = 0;
    EXPECT_EQ(2, sscanf(date.c_str() + 4, "%d %d", &day, &year)) << date;
    EXPECT_TRUE(day >= 1 && day <= 31 && year >= 2000) << date;

    // The camera is a global, so it is cleared first; otherwise a value from earlier use could
    // hide that the calls did nothing.
    g_debugCamera = GDebugCamera{};
    const Dvar *freeMove = Dvar_FindVar("cl_freemove");
    if (!freeMove)
        freeMove = Dvar_RegisterInt("cl_freemove", 0, 0, 2, 0, "test setting");
    Dvar_SetInt(freeMove, 0, DVAR_SOURCE_INTERNAL);
    // With free moving off both calls are accepted without an error but leave the camera as it
    // was.
    EXPECT_EQ("", Script("t_setdebugorigin((1, 2, 3)); t_setdebugangles((10, 20, 0));"));
    EXPECT_EQ(0.0f, g_debugCamera.origin.x) << "only while free moving";
    Dvar_SetInt(freeMove, 1, DVAR_SOURCE_INTERNAL);
    // The turn is added to the present angles after the client's view is taken off: 5 + (10 - 0) =
    // 15 for x, 5 + (20 - 15) = 10 for y and 5 + (0 - 0) = 5 for z.
    g_debugCamera.angles = Vec3{5, 5, 5};
    g_debugCamera.viewAngles = Vec3{0, 15, 0};
    EXPECT_EQ("", Script("t_setdebugorigin((1, 2, 3)); t_setdebugangles((10, 20, 0));"));
    EXPECT_EQ(3.0f, g_debugCamera.origin.z);
    EXPECT_EQ(15.0f, g_debugCamera.angles.x);   // turned by the angles less the client's view
    EXPECT_EQ(10.0f, g_debugCamera.angles.y);
    EXPECT_EQ(5.0f, g_debugCamera.angles.z);
    // Set back to 0 because the dvar outlives this test.
    Dvar_SetInt(freeMove, 0, DVAR_SOURCE_INTERNAL);
}
}   // namespace
