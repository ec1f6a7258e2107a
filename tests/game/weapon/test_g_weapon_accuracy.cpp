// AI accuracy files: what loads, every refusal with its message, the
// weapons that have no graphs, the shipped graphs, and damaged files that
// never crash the reader.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tests/support/test_fs.h"

#include "game/game.h"
#include "gameshared/gameshared.h"
#include "tests/support/accuracy_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace
{
// Spreads the knots evenly over x with y fixed at 0.5: a count of 3 gives x 0, 0.5 and lastX. The
// last knot takes lastX directly instead of a quotient, so it is exact, and a count of 1 never
// divides by zero.
std::string Knots(int count, float lastX = 1.0f)
{
    afw::Graph graph;
    for (int i = 0; i < count; ++i)
        graph.knots.push_back({i == count - 1 ? lastX : (float)i / (float)(count - 1), 0.5f});
    return afw::WriteAccuracyFile(graph);
}

// Gives each test a file tree with the accuracy folders, a running file system and a hunk for the
// graphs. Tests put files in place with Write, then Load fills def and leaves its messages in the
// console for Printed or a whole comparison.
class AccuracyFileTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because the lines below use its root and base paths.
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        // One megabyte of hunk; the loaded knots are expected to lie in it, so it must exist
        // before any Load.
        Com_InitHunkMemoryOfSize(1 << 20);
        for (const char *folder : afw::folderNames)
            testfiles::MakeFolders(base + "\\main_shared\\accuracy\\" + folder);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the hunk is shut down before its memory is
        // released, and the base class goes last.
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fstest::TreeTest::TearDown();
    }
    void Write(const char *folder, const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(base + "\\main_shared\\accuracy\\" + folder + "\\" + name, text);
    }
    // A weapon of the type naming `name` for both graphs, loaded; the console
    // holds what the load printed.
    bool Load(const std::string &name, int type = WEAPTYPE_BULLET)
    {
        // def keeps bare pointers to the name, so the text is copied into the fixture first.
        // Callers pass literals that become temporary strings, which are gone once Load returns.
        names = name;
        // A fresh definition for each load, so a refused case can't pass or fail on the knots of
        // the case before it.
        def = WeaponDef{};
        def.weaponType = type;
        def.aiVsAiAccuracyGraph = names.c_str();
        def.aiVsPlayerAccuracyGraph = names.c_str();
        fstest::g_console.clear();
        return G_LoadWeaponAccuracyGraphs(&def);
    }
    bool Printed(const std::string &text) const { return fstest::g_console.find(text) != std::string::npos; }

    // Backs both graph names in def and must stay unchanged as long as def is used; the next Load
    // replaces both together.
    std::string names;
    WeaponDef def;
};

TEST_F(AccuracyFileTest, GraphsLoadOrAreRefusedWithTheReadersMessage)
{
    // These are fragments of the messages. The check below puts the quoted path and a space in
    // front and looks for the result anywhere in the console.
    const char *const kParse = "Error in parsing an ai weapon accuracy file";
    const char *const kRange = "Range must be 0.0 to 1.0";
    const char *const kTooMany = "has too many graph knots";
    // Each text is the header, a knot count, then x y pairs. "WEAPONACCUFILE 2 0 1 0.99 0.5" holds
    // the knots (0, 1) and (0.99, 0.5): the count agrees, but the last x stops short of 1, so the
    // range message is due. Knots(15) and Knots(16) stand on either side of the knot limit.
    const struct
    {
        const char *what;
        std::string text;
        int knots;              // loaded knots; 0 when refused
        const char *message;    // the refusal
    } cases[] = {
        {"15 knots", Knots(15), 15, nullptr},
        {"16 knots", Knots(16), 0, kTooMany},
        {"a count of 4 with 3 knots", "WEAPONACCUFILE 4 0 1 0.5 1 1 0.5", 0, kParse},
        {"a count of 2 with 3 knots", "WEAPONACCUFILE 2 0 1 0.5 1 1 0.5", 0, kParse},
        {"last x 0.99", "WEAPONACCUFILE 2 0 1 0.99 0.5", 0, kRange},
        {"last knot (1, 0.5)", "WEAPONACCUFILE 2 0 1 1.0 0.5", 2, nullptr},
        {"a half knot is dropped", "WEAPONACCUFILE 2 0 1 1 0.5 0.7", 2, nullptr},
        {"a closing brace ends the list", "WEAPONACCUFILE\n2\n0 1 // near\n/* far */ 1 0.5\n} 7 7 nonsense", 2,
         nullptr},
        // Mended: the x must rise from 0 to 1, and an empty graph has no range.
        {"no knots", "WEAPONACCUFILE 0", 0, kRange},
        {"nothing after the header", "WEAPONACCUFILE", 0, kRange},
        {"one knot at 1", "WEAPONACCUFILE 1 1 0.5", 0, kRange},
        {"first x 0.25", "WEAPONACCUFILE 2 0.25 1 1 0.5", 0, kRange},
        {"x falling back", "WEAPONACCUFILE 4 0 1 0.75 1 0.5 1 1 1", 0, kRange},
        {"x standing still", "WEAPONACCUFILE 4 0 1 0.5 1 0.5 1 1 1", 0, kRange},
        {"x beyond 1 on the way", "WEAPONACCUFILE 3 0 1 2 1 1 1", 0, kRange},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both folders get the same text, so a good case must load twice and a bad one must
        // already stop at the first folder.
        for (const char *folder : afw::folderNames)
            Write(folder, "case.accu", c.text);
        const bool loaded = Load("case.accu");
        EXPECT_EQ(c.message == nullptr, loaded) << fstest::g_console;
        if (c.message)
        {
            EXPECT_TRUE(Printed(std::string("\"accuracy/aivsai/case.accu\" ") + c.message)) << fstest::g_console;
            EXPECT_FALSE(Printed("aivsplayer")) << "the second graph is not tried";
            EXPECT_EQ(nullptr, def.accuracyGraphKnots[0]);
            EXPECT_EQ(0, def.accuracyGraphKnotCount[0]);
            continue;
        }
        // Slot 0 holds the graph from "aivsai", slot 1 the one from "aivsplayer".
        for (int g = 0; g < 2; ++g)
        {
            ASSERT_EQ(c.knots, def.accuracyGraphKnotCount[g]);
            EXPECT_EQ(c.knots, def.originalAccuracyGraphKnotCount[g]);
            ASSERT_NE(nullptr, def.accuracyGraphKnots[g]);
            // The original graph is the same block as the working one, not a copy, so writing
            // through either pointer changes both.
            EXPECT_EQ(def.accuracyGraphKnots[g], def.originalAccuracyGraphKnots[g]);
            EXPECT_TRUE(Hunk_DataOnHunk(def.accuracyGraphKnots[g]));
            EXPECT_EQ(0.0f, def.accuracyGraphKnots[g][0][0]);
            EXPECT_EQ(1.0f, def.accuracyGraphKnots[g][c.knots - 1][0]);
        }
        EXPECT_NE(def.accuracyGraphKnots[0], def.accuracyGraphKnots[1]) << "a block each";
    }
    // The knots as written.
    Write("aivsai", "case.accu", "WEAPONACCUFILE3 0 0.75 0.5 0.25 1 0.125");
    // The two files differ here, so swapped slots would show. The first also has its count
    // directly behind the header without a space, which the reader accepts.
    Write("aivsplayer", "case.accu", "WEAPONACCUFILE 2 0 0.5 1 0");
    ASSERT_TRUE(Load("case.accu"));
    const float expect[3][2] = {{0, 0.75f}, {0.5f, 0.25f}, {1, 0.125f}};
    // Knots lie one after another as x y float pairs. A bytewise comparison works because 0.75,
    // 0.5, 0.25 and 0.125 are exact in binary.
    EXPECT_EQ(0, memcmp(expect, def.accuracyGraphKnots[0], sizeof(expect)));
    EXPECT_EQ(0.5f, def.accuracyGraphKnots[1][0][1]);
}

TEST_F(AccuracyFileTest, TheFileItselfIsCheckedBeforeItsText)
{
    // These 11 characters and the space before them make 12 body bytes, so the long case pads with
    // 8180 spaces to reach 8192. The 14 characters of the header are not part of that count.
    const std::string graph = "2 0 1 1 0.5";
    const struct
    {
        const char *what;
        const char *name;
        std::string text;   // empty: no file
        const char *message;
    } cases[] = {
        {"no such file", "missing.accu", "", "WARNING: Could not load ai weapon accuracy file 'accuracy/aivsai/missing.accu'\n"},
        {"another header", "other.accu", "WEAPONFILE\\x\\y" + graph,
         "WARNING: \"accuracy/aivsai/other.accu\" does not appear to be an ai weapon accuracy file\n"},
        // Mended: a file shorter than the header is refused before comparing.
        {"shorter than the header", "short.accu", "WEAPONACCU",
         "WARNING: \"accuracy/aivsai/short.accu\" does not appear to be an ai weapon accuracy file\n"},
        {"8192 body bytes", "long.accu", "WEAPONACCUFILE " + graph + std::string(8192 - 1 - graph.size(), ' '),
         "WARNING: \"accuracy/aivsai/long.accu\" Is too long of an ai weapon accuracy file to parse\n"},
        {"8191 body bytes", "fits.accu", "WEAPONACCUFILE " + graph + std::string(8191 - 1 - graph.size(), ' '),
         nullptr},
        // The name comes from a weapon file: it names a file of the folder.
        {"a path out of the folder", "..\\..\\weapons\\sp\\x", "",
         "WARNING: Could not load ai weapon accuracy file 'accuracy/aivsai/..\\..\\weapons\\sp\\x'\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.text.empty())
        {
            Write("aivsai", c.name, c.text);
            Write("aivsplayer", c.name, c.text);
        }
        const bool loaded = Load(c.name);
        EXPECT_EQ(c.message == nullptr, loaded);
        // The whole console must equal the message, newline included, so an extra line would fail
        // the case.
        if (c.message)
            EXPECT_EQ(c.message, fstest::g_console);
        else
            EXPECT_EQ(2, def.accuracyGraphKnotCount[1]);
    }
}

TEST_F(AccuracyFileTest, OnlyBulletProjectileAndGasWeaponsOpenTheirGraphs)
{
    // Different knot counts, 3 and 4, tell the two slots apart in the checks below.
    Write("aivsai", "gas.accu", Knots(3));
    Write("aivsplayer", "gas.accu", Knots(4));
    // A missing file cannot stop a weapon that never opens it.
    for (int type : {WEAPTYPE_GRENADE, WEAPTYPE_BINOCULARS, WEAPTYPE_BOMB, WEAPTYPE_MINE})
    {
        SCOPED_TRACE(type);
        EXPECT_TRUE(Load("missing.accu", type));
        EXPECT_EQ("", fstest::g_console);
        EXPECT_EQ(nullptr, def.accuracyGraphKnots[0]);
    }
    EXPECT_TRUE(Load("", WEAPTYPE_PROJECTILE)) << "a rocket launcher without graphs";
    EXPECT_EQ(nullptr, def.accuracyGraphKnots[0]);
    EXPECT_EQ(0, def.accuracyGraphKnotCount[1]);
    EXPECT_TRUE(Load("gas.accu", WEAPTYPE_GAS));
    EXPECT_EQ(3, def.accuracyGraphKnotCount[0]);
    EXPECT_EQ(4, def.accuracyGraphKnotCount[1]);
    // The same missing name that the four types above passed with is refused here, which shows
    // that a projectile weapon does open its files.
    EXPECT_FALSE(Load("missing.accu", WEAPTYPE_PROJECTILE));
}

// The default game ships the writer's graphs; the weapon "none" names
// "noweapon.accu" for both, and the rifles their own.
TEST_F(AccuracyFileTest, TheDefaultGameShipsTheWritersGraphsAndTheyLoad)
{
    for (const afw::ShippedGraph &g : afw::ShippedAccuracyGraphs())
    {
        SCOPED_TRACE(std::string(g.folder) + "/" + g.name);
        const std::string shipped = testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/accuracy/" +
                                                             g.folder + "/" + g.name);
        // Compared in full, so a change to the writer or to a shipped file fails here until the
        // two agree again.
        ASSERT_EQ(afw::WriteAccuracyFile(g.graph), shipped);
        // Copied into the test tree, where the loads below look for it.
        Write(g.folder, g.name, shipped);
    }
    for (const char *name : {"noweapon.accu", "boltrifle.accu", "burstrifle.accu"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Load(name)) << fstest::g_console;
        EXPECT_EQ("", fstest::g_console);
    }
    const WeaponDef *none = BG_CreateDefaultWeaponDef();
    EXPECT_EQ(2, none->accuracyGraphKnotCount[0]);
    EXPECT_EQ(2, none->accuracyGraphKnotCount[1]);
    for (const char *weapon : {"boltrifle", "burstrifle"})
    {
        const std::string file = testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/main_shared/weapons/sp/" +
                                                          weapon);
        // The key, a backslash and the value must follow each other directly in the weapon file,
        // so a name under another key does not count.
        EXPECT_NE(std::string::npos, file.find(std::string("\\aiVsAiAccuracyGraph\\") + weapon + ".accu"));
        EXPECT_NE(std::string::npos, file.find(std::string("\\aiVsPlayerAccuracyGraph\\") + weapon + ".accu"));
    }
}

// Damaged files (mod folders supply them) never crash or hang the reader:
// each is refused with one of its messages and leaves the weapon without the
// graph, or loads sound graphs.
TEST_F(AccuracyFileTest, SeededDamagedFilesAreRefusedOrLoadSoundly)
{
    const std::string good = accuracydamage::SampleFile();
    // Every good load takes hunk memory. Going back to this mark after each case keeps 300 cases
    // from adding up, but it also ends the life of that case's knots, so they must be checked
    // before the reset.
    const int mark = Hunk_GetLowMark();
    int refused = 0;
    for (int i = 0; i < 300; ++i)
    {
        // A new generator for each case, made from fixed arguments and the case number, so the
        // damage does not depend on how much earlier cases drew.
        testrandom::Random rng = testrandom::Stream(20270101, "accuracy file", i);
        const std::string damaged = accuracydamage::Damage(rng, good);
        for (const char *folder : afw::folderNames)
            Write(folder, accuracydamage::kName, damaged);
        // This load does not go through the fixture's Load, so the console has to be cleared by
        // hand for Check to see this case's messages alone.
        fstest::g_console.clear();
        const bool loaded = accuracydamage::Load();
        refused += loaded ? 0 : 1;
        ASSERT_EQ("", accuracydamage::Check(loaded, fstest::g_console)) << "case " << i;
        // The zone writer's reader takes the files the game takes.
        afw::Graph graph;
        std::string why;
        // Only the verdict of the two readers is compared, not the knots they read. On a mismatch
        // the reason, the start of the damaged text and the console are printed.
        EXPECT_EQ(loaded, afw::ReadAccuracyFile(damaged, &graph, &why)) << "case " << i << ": " << why << testing::PrintToString(damaged.substr(0, 300)) << fstest::g_console;
        Hunk_ResetLowToMark(mark);
    }
    // Both outcomes must turn up among the 300 cases; otherwise the loop would have tried only
    // refusals or only good loads.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 300);
}
}   // namespace
