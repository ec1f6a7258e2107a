// Float graphs: the reader of the graph files, its refusals, and the
// evaluation of a curve.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "tests/support/test_fs.h"

#include "gameshared/bg_aim_assist_local.h"
#include "gameshared/bg_graph.h"
#include "tests/support/graph_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace
{
GraphFloat MakeGraph(std::initializer_list<gfw::Knot> knots, float scale)
{
    GraphFloat graph = {};
    for (const gfw::Knot &k : knots)
    {
        graph.knots[graph.knotCount][0] = k.x;
        graph.knots[graph.knotCount][1] = k.y;
        ++graph.knotCount;
    }
    graph.scale = scale;
    return graph;
}

std::string Parse(GraphFloat *graph, const std::string &text, const char *name = "aim_assist/test.graph")
{
    return fstest::DropErrorOf([&] { GraphFloat_ParseBuffer(graph, text.c_str(), name); });
}

TEST(GraphFloatValueTest, InterpolatesExtrapolatesBelowAndGivesMinusTheScaleAbove)
{
    const GraphFloat graph = MakeGraph({{0.25f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 2.0f);
    struct Case
    {
        float x, value;
    };
    const Case cases[] = {
        {0.0f, 0.0f},     // below the first knot: along the first segment
        {-0.25f, -1.0f},  // further below, still that segment
        {0.25f, 1.0f},    // on a knot: its y times the scale
        {0.5f, 2.0f},
        {0.375f, 1.5f},   // between knots
        {0.75f, 1.0f},
        {1.0f, 0.0f},     // the last knot
        {1.0001f, -2.0f}, // above the last knot
        {50.0f, -2.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.value, GraphFloat_GetValue(&graph, c.x)) << c.x;

    const GraphFloat one = MakeGraph({{0.0f, 1.0f}}, 4.0f);
    EXPECT_EQ(-4.0f, GraphFloat_GetValue(&one, 0.0f));
    const GraphFloat none = MakeGraph({}, 0.5f);
    EXPECT_EQ(-0.5f, GraphFloat_GetValue(&none, 0.0f));
}

TEST(GraphFloatParseTest, ReadsTheCountAndKnotsUpToTheEndOrABrace)
{
    GraphFloat graph = {};
    graph.scale = 1.5f;
    ASSERT_EQ("<no error>", Parse(&graph, "3\n0 0\n0.5 0.25 // half\n1 1\n"));
    EXPECT_STREQ("aim_assist/test.graph", graph.name);
    ASSERT_EQ(3, graph.knotCount);
    EXPECT_EQ(0.5f, graph.knots[1][0]);
    EXPECT_EQ(0.25f, graph.knots[1][1]);
    EXPECT_EQ(1.5f, graph.scale);   // the user's to set

    ASSERT_EQ("<no error>", Parse(&graph, "2 -1 -2 4 8 } 9 9 this is never read"));
    ASSERT_EQ(2, graph.knotCount);
    EXPECT_EQ(4.0f, graph.knots[1][0]);

    // 32 knots fit; the name keeps 63 characters.
    gfw::Graph full;
    for (int i = 0; i < 32; ++i)
        full.knots.push_back({(float)i, (float)(i * i)});
    std::string text = gfw::WriteGraphFile(full).substr(strlen("GRAPH_FLOAT_FILE"));
    const std::string longName(100, 'n');
    ASSERT_EQ("<no error>", Parse(&graph, text, longName.c_str()));
    EXPECT_EQ(32, graph.knotCount);
    EXPECT_EQ(std::string(63, 'n'), graph.name);
    EXPECT_EQ(961.0f, graph.knots[31][1]);
}

// A refused graph is a drop error with the reader's message and stays as it
// was; knots that are not finite or not in increasing x would make the curve
// undefined and are refused as a parse error.
TEST(GraphFloatParseTest, ABadFileIsRefusedAndLeavesTheGraphAlone)
{
    const std::string parseError = "\x15" "GraphFloat_ParseBuffer: Error parsing graph file [aim_assist/test.graph]";
    std::string thirtyThree = "33";
    for (int i = 0; i < 33; ++i)
        thirtyThree += " " + std::to_string(i) + " 1";
    struct Case
    {
        const char *name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"3 declared, 2 held", "3 0 0 1 1", parseError},
        {"1 declared, 2 held", "1 0 0 1 1", parseError},
        {"an x without its y", "2 0 0 1", parseError},
        {"a count that is not a number", "two 0 0 1 1", parseError},
        {"33 knots",
         thirtyThree, "\x15" "GraphFloat_ParseBuffer: File [aim_assist/test.graph] has too many knots.  Max is [32]\n"},
        {"not a number", "2 0 0 1 one", parseError},
        {"not finite", "2 0 0 1 1e39", parseError},
        {"nan", "2 nan 0 1 1", parseError},
        {"same x twice", "2 0.5 0 0.5 1", parseError},
        {"same x once stored as floats", "2 0.1 0 0.1000000016 1", parseError},
        {"x falling", "3 0 0 1 1 0.5 2", parseError},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphFloat graph = MakeGraph({{0, 7}, {1, 9}}, 2.0f);
        strcpy(graph.name, "before");
        EXPECT_EQ(c.message, Parse(&graph, c.text));
        EXPECT_STREQ("before", graph.name);
        EXPECT_EQ(2, graph.knotCount);
        EXPECT_EQ(9.0f, graph.knots[1][1]);
        // The reader's parse session was closed: the next one opens cleanly.
        EXPECT_EQ("<no error>", Parse(&graph, "2 0 0 1 1"));
    }
}

// Graphs are read from "aim_assist/view_input_<n>.graph" through the
// definition-file loader.
class GraphFileTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
    }

    void WriteGraph(int number, const std::string &text)
    {
        testfiles::MakeFolders(base + "\\main_shared\\aim_assist");
        fstest::WriteEveryByte(base + "\\main_shared\\aim_assist\\view_input_" + std::to_string(number) + ".graph",
                               text);
    }

    static std::string Load(GraphFloat *graph, int number)
    {
        return fstest::DropErrorOf([&] { GraphFloat_LoadViewInput(graph, number); });
    }
};

TEST_F(GraphFileTest, TheWritersFileLoadsAndTheLoaderRefusesWhatItMust)
{
    gfw::Graph source;
    source.knots = {{0.0f, 0.0f}, {0.3f, 0.1f}, {1.0f, 1.0f}};
    WriteGraph(1, gfw::WriteGraphFile(source));
    GraphFloat graph = {};
    graph.scale = 1.0f;
    ASSERT_EQ("<no error>", Load(&graph, 1));
    EXPECT_STREQ("aim_assist/view_input_1.graph", graph.name);
    ASSERT_EQ(3, graph.knotCount);
    EXPECT_EQ(0.3f, graph.knots[1][0]);
    EXPECT_EQ(0.1f, graph.knots[1][1]);

    const std::string file = "\x15" "File [aim_assist/view_input_1.graph] ";
    EXPECT_EQ("\x15" "Could not load graph [aim_assist/view_input_3.graph]\n", Load(&graph, 3));
    WriteGraph(1, "GRAPH_FLOAT\n2 0 0 1 1");
    EXPECT_EQ(file + "is not a graph\n", Load(&graph, 1));
    WriteGraph(1, "GRAPH_FLOAT_FILE\n2 0 0 \"1\" 1");
    EXPECT_EQ(file + "is not a valid graph\n", Load(&graph, 1));
    WriteGraph(1, "GRAPH_FLOAT_FILE\n2 0 0 1 1;quit");
    EXPECT_EQ(file + "is not a valid graph\n", Load(&graph, 1));
    source.count = 4;
    WriteGraph(1, gfw::WriteGraphFile(source));
    EXPECT_EQ("\x15" "GraphFloat_ParseBuffer: Error parsing graph file [aim_assist/view_input_1.graph]",
              Load(&graph, 1));
    EXPECT_EQ(3, graph.knotCount);
}

// The default game folder ships the writer's four curves; each runs from 0 to
// 1 over the stick's range, the later ones finer at small deflections.
TEST_F(GraphFileTest, TheDefaultGameShipsTheWritersGraphs)
{
    float previousQuarter = 2.0f;
    for (int number = 0; number < gfw::VIEW_INPUT_GRAPH_COUNT; ++number)
    {
        SCOPED_TRACE(number);
        const std::string shipped = testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) +
                                                             "/main_shared/aim_assist/view_input_" +
                                                             std::to_string(number) + ".graph");
        ASSERT_EQ(gfw::WriteGraphFile(gfw::DefaultViewInputGraph(number)), shipped);
        WriteGraph(number, shipped);
        GraphFloat graph = {};
        graph.scale = 1.0f;
        ASSERT_EQ("<no error>", Load(&graph, number));
        EXPECT_EQ(0.0f, GraphFloat_GetValue(&graph, 0.0f));
        EXPECT_FLOAT_EQ(1.0f, GraphFloat_GetValue(&graph, 1.0f));
        float quarter = GraphFloat_GetValue(&graph, 0.25f);
        EXPECT_LT(quarter, previousQuarter);
        previousQuarter = quarter;
    }
}

// Aim assist starts with the four input graphs at a scale of 1; a graph the
// loader refuses (a double quote) ends the start with the loader's message.
TEST_F(GraphFileTest, AimAssistLoadsItsFourInputGraphsAtScaleOne)
{
    for (int number = 0; number < gfw::VIEW_INPUT_GRAPH_COUNT; ++number)
        WriteGraph(number, gfw::WriteGraphFile(gfw::DefaultViewInputGraph(number)));
    ASSERT_EQ("<no error>", fstest::DropErrorOf([] { AimAssist_Init(0); }));
    for (int number = 0; number < AIM_INPUT_GRAPH_COUNT; ++number)
    {
        const GraphFloat *graph = AimAssist_GetInputGraph(number);
        EXPECT_EQ("aim_assist/view_input_" + std::to_string(number) + ".graph", std::string(graph->name));
        EXPECT_EQ(17, graph->knotCount);
        EXPECT_EQ(1.0f, graph->scale);
    }
    EXPECT_NE(nullptr, Dvar_FindVar("aim_input_graph_index"));
    EXPECT_NE(nullptr, Dvar_FindVar("aim_target_sentient_radius"));
    WriteGraph(2, "GRAPH_FLOAT_FILE\n2 0 0 \"1\" 1");
    EXPECT_EQ("\x15" "File [aim_assist/view_input_2.graph] is not a valid graph\n",
              fstest::DropErrorOf([] { AimAssist_Init(0); }));
}

// Damaged files (mod folders supply them) never crash or hang the reader:
// each is refused with one of the messages and leaves the graph alone, or
// loads a sound curve.
TEST_F(GraphFileTest, SeededDamagedFilesAreRefusedOrLoadSoundly)
{
    const std::string good = graphdamage::SampleFile();
    int refused = 0;
    for (int i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261229, "graph file", i);
        WriteGraph(graphdamage::kNumber, graphdamage::Damage(rng, good));
        const std::string message = graphdamage::Load();
        refused += message.empty() ? 0 : 1;
        ASSERT_EQ("", graphdamage::Check(message)) << "case " << i;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 300);
}
}   // namespace
