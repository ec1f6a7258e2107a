// What the script instance's memory tree has given out, for the cycles whose
// records live there (scripted playbacks, tag links): the heap and the
// script's strings and objects do not show them.
#pragma once

#include <vector>

#include "script/script.h"

namespace testcycle
{
// Blocks in use, in the tree's smallest units: what the free tries of every
// size class do not hold.
inline int ScriptMemoryUsed(int inst)
{
    const MemoryTree *tree = MT_GetTree(inst);
    std::vector<unsigned> stack;
    long long free = 0;
    for (int k = 0; k < MT_SIZE_CLASS_COUNT; ++k)
    {
        stack.assign(1, tree->heads[k]);
        while (!stack.empty())
        {
            const unsigned node = stack.back();
            stack.pop_back();
            if (!node)
                continue;
            free += 1ll << k;
            stack.push_back(tree->nodes[node].link[MT_LEFT]);
            stack.push_back(tree->nodes[node].link[MT_RIGHT]);
        }
    }
    return (int)(MT_NODE_COUNT - free);
}
}   // namespace testcycle
