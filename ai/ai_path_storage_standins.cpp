// Stand-ins for the graph's other topics that the level start calls.
#include "ai/ai_path_local.h"

// Stand-in until the graph builder lands: no links.
void Path_ConnectPaths()
{
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
        g_path.nodes[i].totalLinkCount = 0;
    Path_SetupLinks(nullptr, 0, nullptr);
}
