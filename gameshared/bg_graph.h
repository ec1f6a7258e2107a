// Float graphs: small piecewise-linear curves kept in text files
// ("GRAPH_FLOAT_FILE"), used as the stick-response curves of aim assist.
#pragma once

#include <stdint.h>

enum
{
    GRAPH_FLOAT_MAX_KNOTS = 32,
    GRAPH_FLOAT_NAME_CHARS = 64,   // 63 characters and the terminator
};

struct GraphFloat
{
    char name[GRAPH_FLOAT_NAME_CHARS];
    float knots[GRAPH_FLOAT_MAX_KNOTS][2];   // x, y in increasing x
    int32_t knotCount;
    float scale;   // set by the graph's user
};
static_assert(sizeof(GraphFloat) == 328, "GraphFloat layout");

// Reads a graph file's body (the text behind its header word): the knot
// count, then the knots as x y pairs up to the end of the text or a "}".
// Stores the file name as the graph's name. A drop error for more than 32
// knots, a count that disagrees with the knots read, or knots that are not
// finite numbers in increasing x; the graph is then left unchanged.
void GraphFloat_ParseBuffer(GraphFloat *graph, const char *text, const char *fileName);
// The graph's value at x times its scale: linear between knots, extended
// along the first segment below the first knot; -1 times the scale above the
// last knot or for a graph of fewer than 2 knots.
float GraphFloat_GetValue(const GraphFloat *graph, float x);
// Loads "aim_assist/view_input_<number>.graph" through the definition-file
// loader into the graph (scale left as it was). Drop errors as above and the
// loader's own.
void GraphFloat_LoadViewInput(GraphFloat *graph, int number);
