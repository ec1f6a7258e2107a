// The server-side debug-line pool that the server game draws into. Included
// through client/client.h.
#pragma once

#include "client/cl_phys_debug.h"

ClDebugLinePool *CL_GetServerDebugLinePool();

// Stand-in until the client's debug drawing exists: empties the server-side pool and sets its capacity.
void CL_ResetServerDebugLineStandIn(int capacity);
