// Stand-in until the client's debug drawing exists: the server-side line pool, recorded for tests to read.
#include "client/client.h"

#include <string.h>

namespace
{
ClDebugLinePool cl_serverDebugLines = {CL_DEBUG_LINE_POOL_CAPACITY, 0, 0, {}};
}   // namespace

ClDebugLinePool *CL_GetServerDebugLinePool()
{
    return &cl_serverDebugLines;
}

void CL_ResetServerDebugLineStandIn(int capacity)
{
    memset(&cl_serverDebugLines, 0, sizeof(cl_serverDebugLines));
    cl_serverDebugLines.capacity = capacity;
}
