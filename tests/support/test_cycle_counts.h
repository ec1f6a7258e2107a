// What a cycle the engine repeats for hours (a client's visit, a level's
// restart, a save and its load) may leave behind: the C heap's bytes, the
// process's handles and threads, the script instance's strings, objects and
// children, and the dvars and commands registered. A test runs the cycle a few
// times to settle what is made once, then more times, and expects the counts
// of the last rounds to be those of the first.
#pragma once

#include <string>
#include <vector>

#include "core/core.h"
#include "script/scr_local.h"
#include "tests/support/test_console.h"
#include "tests/support/test_heap.h"
#include "tests/support/test_process_counts.h"

namespace testcycle
{
using testprocess::ProcessHandleCount;
using testprocess::ProcessThreadCount;

// Strings of the instance's table in use (every entry but the free list's
// head that is not free).
inline int ScriptStringCount(int inst)
{
    const ScrStringTable *table = Scr_GetStringTable(inst);
    if (!table)
        return 0;
    int count = 0;
    for (int i = 1; i < SCR_STRING_HASH_SIZE; ++i)
    {
        if ((table->entries[i].statusNext & SCR_HASH_STATE_MASK) != SCR_HASH_STATE_FREE)
            ++count;
    }
    return count;
}

inline int CommandCount()
{
    static int counted;
    counted = 0;
    Cmd_ForEachCommand([](const char *) { ++counted; });
    return counted;
}

struct Counts
{
    long long heap = 0;
    int handles = 0;
    int threads = 0;
    int strings = 0;
    int usedObjects = 0;
    int usedChildren = 0;
    int dvars = 0;
    int commands = 0;
};

inline Counts Take(int inst = SCRIPTINSTANCE_SERVER)
{
    // The console a test captures is the test's heap, not the cycle's.
    testconsole::g_console.clear();
    testconsole::g_console.shrink_to_fit();
    Counts c;
    c.heap = (long long)HeapBytesInUse();
    c.handles = ProcessHandleCount();
    c.threads = ProcessThreadCount();
    c.strings = ScriptStringCount(inst);
    c.usedObjects = VARIABLELIST_OBJECT_COUNT - Scr_FreeObjectCount(inst);
    c.usedChildren = VARIABLELIST_CHILD_COUNT - Scr_FreeChildCount(inst);
    c.dvars = Dvar_IsInitialized() ? Dvar_GetCount() : 0;
    c.commands = CommandCount();
    return c;
}

// What grew between two counts, named, "" when nothing did.
inline std::string Growth(const Counts &from, const Counts &to)
{
    std::string out;
    auto note = [&out](const char *name, long long a, long long b)
    {
        if (b > a)
            out += std::string(name) + " " + std::to_string(a) + " -> " + std::to_string(b) + "; ";
    };
    note("heap bytes", from.heap, to.heap);
    note("handles", from.handles, to.handles);
    note("threads", from.threads, to.threads);
    note("script strings", from.strings, to.strings);
    note("script objects", from.usedObjects, to.usedObjects);
    note("script children", from.usedChildren, to.usedChildren);
    note("dvars", from.dvars, to.dvars);
    note("commands", from.commands, to.commands);
    return out;
}

// Runs the cycle warmUp times, counts, runs it rounds more times and counts
// again: "" when nothing grew, else what did. A cycle that fails says why
// (a non-empty text) and ends the run with it.
template <typename Cycle>
std::string GrowthOver(Cycle cycle, int warmUp = 3, int rounds = 8, int inst = SCRIPTINSTANCE_SERVER)
{
    for (int i = 0; i < warmUp; ++i)
    {
        const std::string failed = cycle();
        if (!failed.empty())
            return "warm-up round " + std::to_string(i) + ": " + failed;
    }
    const Counts first = Take(inst);
    for (int i = 0; i < rounds; ++i)
    {
        const std::string failed = cycle();
        if (!failed.empty())
            return "round " + std::to_string(i) + ": " + failed;
    }
    return Growth(first, Take(inst));
}
}   // namespace testcycle
