// Loops in records that name their children by index. Loaders of outside
// data (maps, zones, saved games) must refuse a record that leads back to
// itself before any walk down from it, as such a walk would never end.
#pragma once

// How to reach a record's children: count(context, record) gives how many
// it has, at(context, record, k) its k-th child, or -1 for a child that is
// not a record of this array.
struct ComChildLinks
{
    void *context;
    int (*count)(void *context, int record);
    int (*at)(void *context, int record, int k);
};

// Children may lie anywhere in their array, before or after their parent.
// Returns a record on a loop, or -1. The walk keeps its own stack, so a
// chain as long as the array does not reach the thread's stack.
int Com_FindLoopLinks(int count, const ComChildLinks &links);

// The same for callables: childCount(record) and childAt(record, k).
template <typename CountOf, typename ChildAt> int Com_FindLoop(int count, CountOf childCount, ChildAt childAt)
{
    struct Both
    {
        CountOf &count;
        ChildAt &at;
    } both{childCount, childAt};
    const ComChildLinks links = {
        &both, [](void *p, int record) -> int { return static_cast<Both *>(p)->count(record); },
        [](void *p, int record, int k) -> int { return static_cast<Both *>(p)->at(record, k); }};
    return Com_FindLoopLinks(count, links);
}
