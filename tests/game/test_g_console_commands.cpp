// Game console commands: the IP filter list and its "g_banIPs" text, the
// entity list, "say" on a dedicated server and the lines left to the console.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/core.h"
#include "game/client/g_ip_filter.h"
#include "game/g_local.h"
#include "server/sv_local.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_sv_ring.h"

namespace
{
// The filters, the dvar and the console text are global, so both SetUp and TearDown empty them.
// Lines are run through G_ConsoleCommand, and the results are read from the captured console,
// g_ipFilters, "g_banIPs" or the recorded server commands.
class ConsoleCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        G_RegisterDvars();
        Cbuf_Init();
        // Clear first, then update: the dvar's text is built from the filters, so the other order
        // would leave the old addresses in it.
        G_ClearIPFilters();
        G_UpdateBannedIPDvar();
        testsvring::Listen();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        testsvring::Unlisten();
        Sys_SetConsoleCapture(nullptr);
        G_ClearIPFilters();
        G_UpdateBannedIPDvar();
    }

    // Runs a line as the console offers it: its words on the console's stack only.
    static bool Run(const char *line)
    {
        Cmd_TokenizeString(line);
        const bool handled = G_ConsoleCommand();
        Cmd_EndTokenizedString();
        return handled;
    }
    static std::string BannedIPs() { return gdvar.g_banIPs->current.string; }
    static std::string &Console() { return testconsole::g_console; }
};

struct FilterCase
{
    const char *address;
    bool valid;
    uint32_t mask;   // first octet in the low byte
    uint32_t compare;
    const char *banned;    // "g_banIPs" afterwards
    const char *message;   // the console's text
};

// Two hundred digits, more than the 127 that still fit the parser's number buffer.
const std::string kLongRun(200, '7');

// clang-format off
const FilterCase kFilterCases[] = {
    {"192.168.0.0", true, 0x0000FFFF, 0x0000A8C0, "192.168.0.0 ", ""},
    {"10", true, 0x000000FF, 0x0000000A, "10.0.0.0 ", ""},
    {"1.2.3.4", true, 0xFFFFFFFF, 0x04030201, "1.2.3.4 ", ""},
    {"1.2.3.4.5", true, 0xFFFFFFFF, 0x04030201, "1.2.3.4 ", ""},
    {"1.256.3.4", true, 0xFFFF00FF, 0x04030001, "1.0.3.4 ", ""},
    {"9-8/7x6", true, 0xFFFFFFFF, 0x06070809, "9.8.7.6 ", ""},
    {"*.1.2.3", false, 0, 0, "", "Bad filter address: *.1.2.3\n"},
    {"1..2.3", false, 0, 0, "", "Bad filter address: .2.3\n"},
    {"10.", false, 0, 0, "", "Bad filter address: \n"},
    {"1234.1.1.1", true, 0xFFFFFFFF, 0x010101D2, "210.1.1.1 ", ""},
    {"1.2.0999", true, 0x00FFFFFF, 0x00E70201, "1.2.231.0 ", ""},
    {"0010.0.0.1", true, 0xFF0000FF, 0x0100000A, "10.0.0.1 ", ""},
    {"99999999999999999999.1", true, 0x0000FFFF, 0x000001FF, "255.1.0.0 ", ""},
};
// clang-format on

TEST_F(ConsoleCommandTest, AddIPParsesEachAddressIntoMaskAndCompareBytes)
{
    for (const FilterCase &c : kFilterCases)
    {
        SCOPED_TRACE(c.address);
        // Empties the list for each row, so the address under test is always entry 0 and the count
        // is 1.
        G_ClearIPFilters();
        G_UpdateBannedIPDvar();
        Console().clear();
        EXPECT_TRUE(Run(va("addip %s", c.address)));
        EXPECT_EQ(c.message, Console());
        ASSERT_EQ(1, g_ipFilterCount) << "a bad address still takes an entry, left free";
        if (c.valid)
        {
            EXPECT_EQ(c.mask, g_ipFilters[0].mask);
            EXPECT_EQ(c.compare, g_ipFilters[0].compare);
        }
        else
        {
            // This compare value marks a free entry, which a later addip can take.
            EXPECT_EQ(0xFFFFFFFFu, g_ipFilters[0].compare);
        }
        EXPECT_EQ(c.banned, BannedIPs());
    }
}

// A run of digits longer than the number buffer is a bad address, not a
// read past it; the longest that fits keeps the low 8 bits of its value.
TEST_F(ConsoleCommandTest, ALongDigitRunIsABadAddress)
{
    // Arbitrary values, there only to show that a failed parse writes neither field.
    IPFilter filter = {0x12345678, 0x9abcdef0};
    const std::string address = "1.2." + kLongRun;
    EXPECT_EQ(0, G_ParseIPFilter(address.c_str(), &filter));
    EXPECT_EQ("Bad filter address: " + kLongRun + "\n", Console());
    EXPECT_EQ(0x12345678u, filter.mask) << "a bad address leaves the filter as it was";
    EXPECT_EQ(0x9abcdef0u, filter.compare);

    Console().clear();
    const std::string longest = "1." + std::string(127, '7');
    ASSERT_EQ(1, G_ParseIPFilter(longest.c_str(), &filter));
    EXPECT_EQ("", Console());
    EXPECT_EQ(0x0000FFFFu, filter.mask);
    // 256 divides 10 to the 8th, so the last eight digits decide the low byte: 77777777 is 256 *
    // 303819 + 113. The two octets not given leave zero bytes in mask and compare.
    EXPECT_EQ(0x00000001u | (113u << 8), filter.compare);
}

TEST_F(ConsoleCommandTest, RemoveIPFindsTheEntryOfTheSameMaskAndCompare)
{
    Run("addip 10");
    Run("addip 1.2.3.4");
    Console().clear();
    EXPECT_TRUE(Run("removeip 10.0.0.0"));
    EXPECT_EQ("Removed.\n", Console());
    EXPECT_EQ(0xFFFFFFFFu, g_ipFilters[0].compare);
    // The entry is freed in place, so the other filters keep their positions.
    EXPECT_EQ(2, g_ipFilterCount) << "a removed entry stays counted";
    EXPECT_EQ("1.2.3.4 ", BannedIPs());

    Console().clear();
    EXPECT_TRUE(Run("removeip 10.0.0.0"));
    EXPECT_EQ("Didn't find 10.0.0.0.\n", Console());

    Console().clear();
    EXPECT_TRUE(Run("removeip *.1"));
    EXPECT_EQ("Bad filter address: *.1\n", Console()) << "only the parser's message";
    EXPECT_EQ("1.2.3.4 ", BannedIPs());
}

TEST_F(ConsoleCommandTest, WithoutAnAddressTheCommandsPrintTheirUsage)
{
    const struct
    {
        const char *line;
        const char *usage;
    } cases[] = {{"addip", "Usage:  addip <ip-mask>\n"}, {"removeip", "Usage:  sv removeip <ip-mask>\n"}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        Console().clear();
        // Handled even though nothing is done, so the line does not go on to the console.
        EXPECT_TRUE(Run(c.line));
        EXPECT_EQ(c.usage, Console());
        EXPECT_EQ(0, g_ipFilterCount);
    }
}

TEST_F(ConsoleCommandTest, AFullListRefusesMoreUntilAnEntryIsFreed)
{
    for (int i = 0; i < MAX_IPFILTERS; ++i)
        G_AddIPFilter(va("10.%d.%d.1", i / 256 + 1, i % 256));
    ASSERT_EQ(MAX_IPFILTERS, g_ipFilterCount);
    EXPECT_EQ("", Console());
    // Only the text is cut, at 1535 characters and a terminator. The list itself still holds every
    // filter.
    EXPECT_LE(BannedIPs().size(), 1535u) << "the text is cut to its buffer";
    EXPECT_EQ(0u, BannedIPs().find("10.1.0.1 10.1.1.1 "));

    EXPECT_TRUE(Run("addip 1.1.1.1"));
    EXPECT_EQ("IP filter list is full\n", Console());

    // This address was added as number 5, so entry 5 is the one freed for the next addip.
    Run("removeip 10.1.5.1");
    Console().clear();
    Run("addip 1.1.1.1");
    EXPECT_EQ("", Console());
    EXPECT_EQ(MAX_IPFILTERS, g_ipFilterCount);
    EXPECT_EQ(0x01010101u, g_ipFilters[5].compare) << "the freed entry is reused";
}

TEST_F(ConsoleCommandTest, ListIPHasTheConsolePrintGBanIPsNext)
{
    Run("addip 192.168.0.0");
    Console().clear();
    EXPECT_TRUE(Run("LISTIP"));
    EXPECT_EQ("", Console());
    // The command only queues a line for the console and prints nothing itself, so the text
    // appears once the buffer is executed.
    Cbuf_Execute(0, 0);
    EXPECT_NE(std::string::npos, Console().find("\"g_banIPs\" is: \"192.168.0.0 ")) << Console();
}

// Keeps the value of "dedicated" from before the test and puts it back, since the dvar is shared
// with every other test in the program.
class ConsoleSayTest : public ConsoleCommandTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it registers the dvars that are read on the next line.
        ConsoleCommandTest::SetUp();
        m_dedicated = gdvar.dedicated->current.integer;
    }
    void TearDown() override
    {
        Dvar_SetInt(gdvar.dedicated, m_dedicated, DVAR_SOURCE_INTERNAL);
        ConsoleCommandTest::TearDown();
    }
    int m_dedicated = 0;
};

TEST_F(ConsoleSayTest, ADedicatedServerSendsEveryClientTheText)
{
    Dvar_SetInt(gdvar.dedicated, 1, DVAR_SOURCE_INTERNAL);
    EXPECT_TRUE(Run("say \"hello  there\" friend"));
    ASSERT_EQ(1, testsvring::Count());
    const testsvring::Queued *sent = testsvring::Get(0);
    // A null client stands for a send to everyone.
    EXPECT_EQ(nullptr, sent->client);
    EXPECT_EQ(0, sent->reliable);
    // The words are joined with one space each. The two spaces in the middle survive because the
    // quotes made them part of a single word.
    EXPECT_STREQ("e \"GAME_SERVER\x15: hello  there friend\"", sent->text);

    // The words reach the server's stack as the console split them.
    EXPECT_TRUE(Run(R"(say back\ in"side //x)"));
    ASSERT_EQ(2, testsvring::Count());
    EXPECT_STREQ("e \"GAME_SERVER\x15: back\\ in\"side\"", testsvring::Get(1)->text);
}

TEST_F(ConsoleSayTest, OtherLinesAreLeftToTheConsole)
{
    Dvar_SetInt(gdvar.dedicated, 0, DVAR_SOURCE_INTERNAL);
    // Without a dedicated server "say" is not the game's to handle. The others show that a command
    // must match as a whole word, and that an empty line is harmless.
    for (const char *line : {"say hello", "sayit", "ipadd 1.2.3.4", ""})
    {
        SCOPED_TRACE(line);
        EXPECT_FALSE(Run(line));
    }
    EXPECT_EQ(0, testsvring::Count());
    EXPECT_EQ(0, g_ipFilterCount);
}

class EntityListTest : public ConsoleCommandTest
{
protected:
    void SetUp() override
    {
        ConsoleCommandTest::SetUp();
        // The class names are interned in this instance, so it is reset before any of them is
        // made.
        ScrTest_ResetInstance(SCRIPTINSTANCE_SERVER);
        // The tests use slots 0 to 6, so clearing eight leaves no entity of another test in the
        // list.
        memset(g_entities, 0, sizeof(GameEntity) * 8);
        m_savedCount = level.num_entities;
        scr_const.tempEntity = Scr_InternString("tempEntity", SCRIPTINSTANCE_SERVER, 0);
    }
    void TearDown() override
    {
        // The id belongs to this test's strings and would mean nothing after the next reset.
        scr_const.tempEntity = 0;
        memset(g_entities, 0, sizeof(GameEntity) * 8);
        level.num_entities = m_savedCount;
        ConsoleCommandTest::TearDown();
    }
    static void Use(int number, int eType, const char *classname)
    {
        GameEntity &ent = g_entities[number];
        ent.inUse = 1;
        ent.s.eType = eType;
        // Id 0 means no class name, and the list then prints the type alone.
        ent.classname = classname ? Scr_InternString(classname, SCRIPTINSTANCE_SERVER, 0) : 0;
    }
    int m_savedCount = 0;
};

TEST_F(EntityListTest, ListsTheEntitiesInUseFromSlotOne)
{
    Use(0, ET_GENERAL, "worldspawn");
    Use(1, ET_GENERAL, "script_model");
    // A type above ET_EVENTS has no name of its own and is listed as TEMP_ENTITY.
    Use(3, ET_EVENTS + 2, "tempEntity");
    Use(4, ET_ACTOR, nullptr);
    Use(5, ET_MG42, "misc_turret");
    Use(6, ET_PLAYER, "player");   // past num_entities
    level.num_entities = 6;
    EXPECT_TRUE(Run("EntityList"));
    // Slot 0 is in use but the list starts at 1, slot 2 is not in use, and slot 6 lies past the
    // count of 6.
    EXPECT_EQ("  1: 'ET_GENERAL', 'script_model'\n"
              "  3: 'TEMP_ENTITY', 'tempEntity'\n"
              "  4: 'ET_ACTOR'\n"
              "  5: 'ET_MG42', 'misc_turret'\n",
              Console());
}
}   // namespace
