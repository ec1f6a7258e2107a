// The hit-location damage table: the writer's keys against the reader's, the
// shipped file, the reader's refusals, and its seeded mutation run.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_fs.h"   // first: it brings the system headers

#include "core/core.h"
#include "game/weapon/g_combat.h"
#include "tests/support/hitloc_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace
{
// Checks the hit-location damage table from both ends: ldw writes the text, and
// G_ParseHitLocDamageTable or the full load reads it back. Both sides must agree on the key names
// and their order, since the index of a key is the hit location. The fixture further down puts a
// file into a file system of its own, so that the load, its messages and the global table can be
// tested together.
TEST(HitLocTable, TheWritersKeysAreTheReadersInOrder)
{
    const std::vector<std::string> keys = ldw::KeyNames();
    ASSERT_EQ(keys.size(), (size_t)HITLOC_COUNT);
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
        EXPECT_EQ(keys[loc], g_hitLocNames[loc]);
    // Ties the name table to the enum: the entry at MOD_CRUSH must carry that name.
    EXPECT_STREQ(g_meansOfDeathNames[MOD_CRUSH], "MOD_CRUSH");
    EXPECT_EQ((int)MOD_CRUSH, 10);
}

TEST(HitLocTable, EveryWrittenMultiplierReadsBackAndMissingKeysKeepTheDefaults)
{
    ldw::Table table;
    // Multiples of 0.125 are exact in a float, and each location gets its own (0.125, 0.25, 0.375
    // and so on), so swapped keys or lost digits would show in the comparison.
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
        table.multiplier[loc] = 0.125f * (float)(loc + 1);
    const std::string text = ldw::WriteTableFile(table);
    ASSERT_EQ(text.compare(0, 11, "LOCDMGTABLE"), 0);
    float parsed[HITLOC_COUNT] = {};
    // The parser takes the text behind the 11 characters of "LOCDMGTABLE".
    ASSERT_TRUE(G_ParseHitLocDamageTable(text.c_str() + 11, parsed));
    for (int loc = 0; loc < HITLOC_COUNT; ++loc)
        EXPECT_EQ(parsed[loc], *table.multiplier[loc]) << g_hitLocNames[loc];

    float kept[HITLOC_COUNT];
    // A filler that the input does not contain: what still reads 7 afterwards was left alone. The
    // unknown key is skipped and does not fail the parse.
    for (float &value : kept)
        value = 7.0f;
    ASSERT_TRUE(G_ParseHitLocDamageTable("\\head\\3\\unknown_key\\9", kept));
    EXPECT_EQ(kept[HITLOC_HEAD], 3.0f);
    EXPECT_EQ(kept[HITLOC_NECK], 7.0f);
}

TEST(HitLocTable, AMultiplierThatIsNotAFiniteNumberIsRefused)
{
    // Each value fits a double but exceeds the largest float, about 3.4e38, in one sign or the
    // other.
    for (const char *info : {"\\head\\-1e39", "\\gun\\1e300", "\\neck\\1e39"})
    {
        float table[HITLOC_COUNT] = {};
        EXPECT_FALSE(G_ParseHitLocDamageTable(info, table)) << info;
    }
}

TEST(HitLocTable, TheShippedFileIsTheWritersDefault)
{
    const std::string shipped =
        testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/info/ai_lochit_dmgtable");
    EXPECT_EQ(shipped, ldw::WriteTableFile(ldw::DefaultTable()));
}

// A file system over a tree of the test's own.
class HitLocTableLoad : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, because the file system is started over its root.
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
    }
    void Write(const std::string &text)
    {
        fstest::WriteEveryByte(base + "\\main_shared\\info\\ai_lochit_dmgtable", text);
    }
    std::string Load(const std::string &text)
    {
        // The result is the loader's error message, or an empty string on success.
        Write(text);
        return hitlocdamage::Load();
    }
};

TEST_F(HitLocTableLoad, TheDefaultsThenTheFilesValuesAndABadFileIsRefused)
{
    ldw::Table table;
    // The head alone is set and written, so the neck's 1 and the gun's 0 are defaults.
    table.multiplier[HITLOC_HEAD] = 5.0f;
    EXPECT_EQ(Load(ldw::WriteTableFile(table)), "");
    EXPECT_EQ(g_hitLocDamageTable[HITLOC_HEAD], 5.0f);
    EXPECT_EQ(g_hitLocDamageTable[HITLOC_NECK], 1.0f);
    EXPECT_EQ(g_hitLocDamageTable[HITLOC_GUN], 0.0f);

    // The semicolon is not allowed in an info string, so this fails before any number is looked
    // at. The next two get refused for a number out of range and for a wrong header.
    EXPECT_EQ(Load("LOCDMGTABLE\\head\\x;y"),
              "\x15" "File [info/ai_lochit_dmgtable] is not a valid hitloc damage table\n");
    EXPECT_EQ(Load("LOCDMGTABLE\\head\\1e39"),
              "\x15" "Error parsing hitloc damage table info/ai_lochit_dmgtable\n");
    // A refused file leaves the defaults, not half a table.
    EXPECT_EQ(g_hitLocDamageTable[HITLOC_HEAD], 1.0f);
    EXPECT_EQ(Load("NOTATABLE\\head\\2"), "\x15" "File [info/ai_lochit_dmgtable] is not a hitloc damage table\n");
}

TEST_F(HitLocTableLoad, SeededMutationsAreRefusedWithTheLoadersMessagesOrLeaveASoundTable)
{
    const std::string good = hitlocdamage::SampleFile();
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        // The stream depends on the seed, so a failing seed from the message can be run again by
        // itself.
        testrandom::Random rng = testrandom::Stream(seed, "hit location table");
        const std::string message = Load(hitlocdamage::Damage(rng, good));
        const std::string problem = hitlocdamage::Check(message);
        EXPECT_EQ(problem, "") << "seed " << seed;
    }
}
}   // namespace
