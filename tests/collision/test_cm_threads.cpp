// Traces take no lock: worker threads tracing one world at once, each with a
// temporary box of its own, give exactly the results of one thread alone.
#include "tests/collision/cm_trace_worlds.h"

#include <windows.h>

#include <string.h>

#include <thread>
#include <vector>

using namespace cmtest;

namespace
{
// Runs one fixed set of random queries first on the main thread, then on four threads at once, and
// compares the answers byte for byte. MakeQueries builds the set, and AnswerAll sets up the
// calling thread's temporary box and answers each query by its kind. A thread must be bound to its
// slot before it calls AnswerAll, because the box belongs to the thread's context. A second test
// lets an engine thread find its context without that binding.
struct Query
{
    Vec3 start, end, mins, maxs;
    ClipHandle model;
    int kind;   // 0 trace, 1 sight, 2 point contents
};

// Holds the answer to a query of whichever kind: the trace for kind 0, the number for the other
// two. Answers are compared as raw bytes, so AnswerAll sets up both fields even when a query uses
// just one.
struct QueryAnswer
{
    TraceResult trace;
    int number;
};

std::vector<Query> MakeQueries(uint32_t seed, int count)
{
    uint32_t state = seed;
    auto next = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 to just under 1, and a float holds
        // 24 bits exactly.
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    };
    const Vec3 sizes[3][2] = {{{0, 0, 0}, {0, 0, 0}}, {{-8, -8, -8}, {8, 8, 8}}, {{-15, -15, -36}, {15, 15, 36}}};
    std::vector<Query> queries;
    for (int i = 0; i < count; ++i)
    {
        Query q;
        q.start = V(next(-300, 800), next(-100, 500), next(-20, 150));
        // About one query in ten stays in place, which covers traces of zero length.
        q.end = next(0, 1) < 0.1f ? q.start : V(next(-300, 800), next(-100, 500), next(-20, 150));
        // The limit of 2.999 keeps the cast at 0, 1 or 2; a 3 would read past the end of sizes.
        int size = (int)next(0, 2.999f);
        q.mins = sizes[size][0];
        q.maxs = sizes[size][1];
        float pick = next(0, 1);
        // About 70 in 100 queries go to the world, 15 to inline model 1 and 15 to the temporary
        // box.
        q.model = pick < 0.7f ? 0 : (pick < 0.85f ? 1 : (ClipHandle)CM_TEMP_BOX_HANDLE);
        q.kind = (int)next(0, 2.999f);
        queries.push_back(q);
    }
    return queries;
}

void AnswerAll(const std::vector<Query> &queries, int boxSize, std::vector<QueryAnswer> *answers)
{
    // Each thread's box differs, so a box shared by mistake shows.
    float h = 10.0f + boxSize * 7.0f;
    // The half width is 10, 17, 24 or 31 for box sizes 0 to 3. The box must be made before the
    // loop, since queries on its handle read the box of the calling thread.
    CM_TempBoxModel(V(-h, -h, -h), V(h, h, 2 * h), 1);
    answers->assign(queries.size(), QueryAnswer());
    for (size_t i = 0; i < queries.size(); ++i)
    {
        const Query &q = queries[i];
        QueryAnswer &a = (*answers)[i];
        CM_ClearTraceResult(&a.trace);
        a.number = 0;
        if (q.kind == 0)
            CM_BoxTrace(&a.trace, q.start, q.end, q.mins, q.maxs, q.model, 1);
        else if (q.kind == 1)
            a.number = CM_BoxSightTrace(0, q.start, q.end, q.mins, q.maxs, q.model, 1);
        else
            a.number = CM_PointContents(q.start, q.model);
    }
}

TEST_F(TraceTest, ThreadsTracingOneWorldAgreeWithOneThread)
{
    mw::WorldLayout layout = RoomLayout();
    layout.materials.push_back({"ground", 0x100, 1});
    for (int i = 0; i < 4; ++i)
        layout.patches.push_back(FlatPatch(450.0f + 60 * i, 60.0f * i, 10.0f * i, (uint16_t)(layout.materials.size() - 1)));
    Load(layout);
    const int slots[] = {1, 2, 3, CM_SOUND_TRACE_SLOT};
    const int threadCount = 4;
    std::vector<Query> queries = MakeQueries(12345, 3000);

    std::vector<std::vector<QueryAnswer>> expected(threadCount);
    // The main thread takes each worker's box size in turn, so answer set t is what worker t must
    // reproduce.
    for (int t = 0; t < threadCount; ++t)
        AnswerAll(queries, t, &expected[t]);
    int hits = 0;
    for (const QueryAnswer &a : expected[0])
        hits += a.trace.fraction < 1.0f || a.number != 0;
    ASSERT_GT(hits, 300);   // the queries meet the world often enough to mean something

    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::vector<QueryAnswer>> got(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            ASSERT_NE(CM_GetTraceThreadContext(slots[t]), nullptr);
            // The index t is copied because the loop goes on changing it while the thread runs.
            // The rest is held by reference and outlives the threads, which are joined within the
            // round.
            threads.emplace_back([&, t] {
                CM_SetTraceThreadSlot(slots[t]);
                AnswerAll(queries, t, &got[t]);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        for (int t = 0; t < threadCount; ++t)
        {
            SCOPED_TRACE(t);
            ASSERT_EQ(got[t].size(), expected[t].size());
            int differ = 0;
            // Differences are counted so that a bad round gives one failure per thread, not one
            // per query.
            for (size_t i = 0; i < got[t].size(); ++i)
                differ += memcmp(&got[t][i], &expected[t][i], sizeof(QueryAnswer)) != 0;
            EXPECT_EQ(differ, 0);
        }
    }
}
} // namespace

namespace
{
TraceThreadContext *g_seenContext;

void RecordContext(unsigned)
{
    CM_TempBoxModel(V(-3, -3, -3), V(3, 3, 77), 1);
    float mins[3], maxs[3];
    CM_ModelBounds(CM_TEMP_BOX_HANDLE, mins, maxs);
    // The height of 77 marks this thread's box. If the bounds read back are another box's, the
    // context stays null and the test fails.
    g_seenContext = maxs[2] == 77.0f ? CM_CallerTraceContext() : nullptr;
}

// An engine thread is known by its slot's thread id, without binding.
TEST_F(TraceTest, EngineThreadsTraceFromTheirOwnSlot)
{
    Load(RoomLayout());
    g_seenContext = nullptr;
    ASSERT_TRUE(Sys_CreateThread(RecordContext, THREAD_WORKER0 + 1));
    Sys_ResumeThread(THREAD_WORKER0 + 1);
    // The wait ends when the thread does, so g_seenContext is read after the thread has written
    // it.
    WaitForSingleObject(Sys_GetThreadHandle(THREAD_WORKER0 + 1), INFINITE);
    EXPECT_EQ(g_seenContext, CM_GetTraceThreadContext(THREAD_WORKER0 + 1));
    float mins[3], maxs[3];
    CM_ModelBounds(CM_TEMP_BOX_HANDLE, mins, maxs);
    EXPECT_NE(maxs[2], 77.0f);   // the main thread's box is its own
}
} // namespace
