// Services that other subsystems use of the AI: the path-connecting mode.
#include "ai/ai.h"

#include "core/core.h"

const Dvar *g_connectpaths = nullptr;

int Path_GetConnectPathsMode()
{
    return g_connectpaths ? g_connectpaths->current.integer : 0;
}
