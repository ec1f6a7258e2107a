// Float graphs: the reader of the graph files and the evaluation.
#include "gameshared/bg_graph.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
// A token that reads wholly as a finite number.
bool ParseNumber(const char *token, float *out)
{
    if (!token[0])
        return false;
    char *end = nullptr;
    double value = strtod(token, &end);
    // Rounded to a float through memory: kept in a wider register, a number
    // could pass the order test below and then store equal to its neighbour.
    volatile float rounded = (float)value;
    float stored = rounded;
    if (*end || !isfinite(value) || !isfinite(stored))
        return false;
    *out = stored;
    return true;
}
}   // namespace

void GraphFloat_ParseBuffer(GraphFloat *graph, const char *text, const char *fileName)
{
    // Filled aside, so that a refused file leaves the graph as it was.
    GraphFloat parsed = {};
    parsed.scale = graph->scale;
    I_strncpyz(parsed.name, fileName, (int)sizeof(parsed.name));

    Com_BeginParseSession(fileName);
    const char *cursor = text;
    int declared = atoi(Com_Parse(&cursor));
    // Non-numbers, infinities and knots out of order would give the curve a
    // zero-width or undefined segment; such a file does not parse.
    bool sound = true;
    int count = 0;
    while (cursor)
    {
        const char *token = Com_Parse(&cursor);
        if (!token[0] || strcmp(token, "}") == 0)
            break;
        if (count == GRAPH_FLOAT_MAX_KNOTS)
        {
            Com_EndParseSession();
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "GraphFloat_ParseBuffer: File [%s] has too many knots.  Max is [%d]\n",
                      fileName, (int)GRAPH_FLOAT_MAX_KNOTS);
        }
        float x, y;
        if (!ParseNumber(token, &x) || !ParseNumber(Com_Parse(&cursor), &y))
        {
            sound = false;
            break;
        }
        if (count > 0 && !(x > parsed.knots[count - 1][0]))
        {
            sound = false;
            break;
        }
        parsed.knots[count][0] = x;
        parsed.knots[count][1] = y;
        ++count;
    }
    Com_EndParseSession();
    if (!sound || count != declared)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "GraphFloat_ParseBuffer: Error parsing graph file [%s]", fileName);
    parsed.knotCount = count;
    *graph = parsed;
}

float GraphFloat_GetValue(const GraphFloat *graph, float x)
{
    int count = graph->knotCount;
    if (count > GRAPH_FLOAT_MAX_KNOTS)
        count = GRAPH_FLOAT_MAX_KNOTS;
    if (count >= 2)
    {
        for (int i = 1; i < count; ++i)
        {
            const float *a = graph->knots[i - 1];
            const float *b = graph->knots[i];
            if (b[0] >= x)
                return (a[1] + (x - a[0]) / (b[0] - a[0]) * (b[1] - a[1])) * graph->scale;
        }
    }
    return -1.0f * graph->scale;
}

void GraphFloat_LoadViewInput(GraphFloat *graph, int number)
{
    char path[256];
    Com_DefFilePath(DEFFILE_GRAPH_FLOAT, nullptr, number, path, sizeof(path));
    char buffer[MAX_DEFFILE_BODY_BUFFER];
    const char *text = Com_LoadDefFile(DEFFILE_GRAPH_FLOAT, nullptr, number, buffer);
    GraphFloat_ParseBuffer(graph, text, path);
}
