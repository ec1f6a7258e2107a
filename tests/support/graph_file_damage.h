// Damaged float graph files for the seeded mutation test and the long fuzz
// runs: the sample graph, one damage at a time (cuts, odd bytes, numbers that
// are not numbers or not finite, knots out of order, counts that disagree,
// too many knots), the load of one file through the file system, and the
// check that a load was refused with one of the reader's or the loader's
// messages and left the graph alone, or left a sound graph.
#pragma once

#include <math.h>
#include <string.h>

#include <string>

#include "core/core.h"
#include "gameshared/bg_graph.h"
#include "tests/support/info_table_damage.h"
#include "tests/support/test_random.h"
#include "tools/defwriter/defwriter.h"

namespace graphdamage
{
const char kPath[] = "aim_assist/view_input_2.graph";
const int kNumber = 2;

inline std::string SampleFile()
{
    return gfw::WriteGraphFile(gfw::DefaultViewInputGraph(kNumber));
}

// Texts that make a file interesting where they land.
inline const char *const kInserts[] = {
    "\"",    ";",     "\n",     " ",      "\t",     "//",   "/*",     "*/",    "}",      "{",
    " 0 ",   " -1 ",  " 33 ",   " 1e39 ", " nan ",  " inf ", " -inf ", " x ",   " 0.5 ",  " 2 2 ",
    " 1 1 ", " 0 0 ", " -5 3 ", "GRAPH_FLOAT_FILE", " 99999999999 ", " 1e-45 ", " -0 ",
};

inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    return infotabledamage::Damage(rng, good, kInserts, sizeof("GRAPH_FLOAT_FILE") - 1);
}

// The graph a load writes into; its scale marks it as untouched.
inline GraphFloat &Loaded()
{
    static GraphFloat graph;
    return graph;
}

// Loads the file afresh into a marked graph; "" when it loaded, else the drop
// error's text ("<not a drop error>" for any other error).
inline std::string Load()
{
    GraphFloat &graph = Loaded();
    memset(&graph, 0, sizeof(graph));
    graph.scale = 3.0f;
    graph.knotCount = -7;
    std::string message;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        GraphFloat_LoadViewInput(&graph, kNumber);
    else
        message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
    com_errorEntered = 0;
    return message;
}

// Empty when the outcome of Load() is sound, else what is wrong.
inline std::string Check(const std::string &message)
{
    const GraphFloat &graph = Loaded();
    if (!message.empty())
    {
        const std::string file = std::string("\x15" "File [") + kPath + "] ";
        const std::string known[] = {
            file + "is not a graph\n",
            file + "is too long of a graph to parse\n",
            file + "is not a valid graph\n",
            std::string("\x15" "GraphFloat_ParseBuffer: File [") + kPath + "] has too many knots.  Max is [32]\n",
            std::string("\x15" "GraphFloat_ParseBuffer: Error parsing graph file [") + kPath + "]",
        };
        bool ok = false;
        for (const std::string &k : known)
            ok = ok || message == k;
        if (!ok)
            return "refused with an unknown message: " + message;
        if (graph.knotCount != -7 || graph.scale != 3.0f || graph.name[0])
            return "a refused file changed the graph";
        return "";
    }
    if (strcmp(graph.name, kPath) != 0)
        return "a loaded graph does not carry its file's name";
    if (graph.scale != 3.0f)
        return "a load changed the graph's scale";
    if (graph.knotCount < 0 || graph.knotCount > GRAPH_FLOAT_MAX_KNOTS)
        return "a knot count outside 0..32";
    for (int i = 0; i < graph.knotCount; ++i)
    {
        if (!isfinite(graph.knots[i][0]) || !isfinite(graph.knots[i][1]))
            return "a knot that is not finite";
        if (i > 0 && !(graph.knots[i][0] > graph.knots[i - 1][0]))
            return "knots not in increasing x";
    }
    // The stick's whole range evaluates to finite values.
    for (int step = 0; step <= 64; ++step)
    {
        if (!isfinite(GraphFloat_GetValue(&graph, (float)step / 64.0f)))
            return "a value that is not finite";
    }
    return "";
}
}   // namespace graphdamage
