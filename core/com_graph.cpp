/*
 * Searches depth first for a child still on the current walk, which closes a loop; finished
 * records are not entered again, so shared children are no loop.
 */
#include "core/com_graph.h"

#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

int Com_FindLoopLinks(int count, const ComChildLinks &links)
{
    enum : uint8_t
    {
        UNSEEN,
        ON_WALK,
        DONE
    };
    std::vector<uint8_t> state((size_t)count, UNSEEN);
    std::vector<std::pair<int, int>> walk;   // record, next child to look at
    for (int root = 0; root < count; ++root)
    {
        if (state[(size_t)root] != UNSEEN)
            continue;
        state[(size_t)root] = ON_WALK;
        walk.push_back({root, 0});
        while (!walk.empty())
        {
            int at = walk.back().first, next = walk.back().second;
            if (next == links.count(links.context, at))
            {
                state[(size_t)at] = DONE;
                walk.pop_back();
                continue;
            }
            // Stored before the push below, so the walk resumes at the following child once this
            // one is done.
            walk.back().second = next + 1;
            int child = links.at(links.context, at, next);
            if (child < 0)
                continue;
            // With links 0 to 1, 1 to 2 and 2 to 1, record 2 meets 1 here and 1 is returned.
            if (state[(size_t)child] == ON_WALK)
                return child;
            if (state[(size_t)child] == UNSEEN)
            {
                state[(size_t)child] = ON_WALK;
                walk.push_back({child, 0});
            }
        }
    }
    return -1;
}
