// Float graphs: the file text and the stick-response curves the game ships.
#include "tools/defwriter/defwriter.h"

#include <math.h>
#include <stdio.h>

namespace gfw
{
using dfw::FloatText;

std::string WriteGraphFile(const Graph &graph)
{
    std::string text = "GRAPH_FLOAT_FILE\n";
    text += std::to_string(graph.count ? *graph.count : (int)graph.knots.size()) + "\n";
    for (const Knot &knot : graph.knots)
        text += FloatText(knot.x) + " " + FloatText(knot.y) + "\n";
    text += graph.extra;
    return text;
}

Graph DefaultViewInputGraph(int index)
{
    // Graph 0 is linear; each later one bends the low end of the stick down
    // further (y = x^(1 + index / 2)), so that small deflections aim finely
    // while a full deflection still turns at the full rate. Built from
    // products and square roots alone, so every machine writes the same bytes.
    Graph graph;
    const int steps = 16;
    for (int i = 0; i <= steps; ++i)
    {
        double x = (double)i / steps;
        double y = x;
        for (int n = 0; n < index / 2; ++n)
            y *= x;
        if (index % 2)
            y *= sqrt(x);
        graph.knots.push_back({(float)x, (float)y});
    }
    return graph;
}
}   // namespace gfw
