// The current render command list, emptied, for tests that write commands
// and read back what was appended.
#pragma once

#include "renderer/r_backend_local.h"

namespace cmdlisttest
{
inline RenderCmdList *FreshCommandList()
{
    R_InitRenderCommands();
    RenderCmdList *list = r_handoff.currentCmdList;
    if (list)
    {
        list->used = 0;
        list->reservedUsed = 0;
        list->lastCmd = nullptr;
    }
    return list;
}
}   // namespace cmdlisttest
