// The hang watch of the fuzz programs: the loop counts its cases and names
// the seed it is on; a watch thread ends the process with the fuzz report's
// hang line when the count stops moving, and a crash filter with its crash
// line.
#pragma once

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/core.h"

namespace fuzzwatch
{
// The seed and case count of a fuzz program's command line ("[seed [count]]":
// 1 and 100,000 when left out), after the unattended start every program
// makes.
struct Run
{
    unsigned seed;
    long count;
};
inline Run StartRun(int argc, char **argv)
{
    const Run run = {argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1u,
                     argc > 2 ? strtol(argv[2], nullptr, 0) : 100000L};
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    return run;
}

inline std::atomic<long> g_progress;
inline std::atomic<unsigned> g_currentSeed;

// Ends the process with the hang's report when a case stops making progress.
inline void Watch(unsigned first, long hangSeconds)
{
    long last = -1;
    for (;;)
    {
        Sleep((DWORD)(hangSeconds * 1000));
        long now = g_progress.load();
        if (now == last)
        {
            fprintf(stderr, "fuzz first=%u done=%ld loaded=0 fault=hang seed=%u\n", first, now, g_currentSeed.load());
            fflush(stderr);
            ExitProcess(3);
        }
        last = now;
    }
}

// A fault outside the program's own handling (an access violation, a stack
// overflow where the system can still report it) ends the process with the
// fuzz report's crash line, naming the case, instead of waiting on a
// debugger.
inline unsigned g_firstSeed;
inline LONG WINAPI OnCrash(EXCEPTION_POINTERS *info)
{
    fprintf(stderr, "fuzz: exception %08lx at %p\n", (unsigned long)info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    fprintf(stderr, "fuzz first=%u done=%ld loaded=0 fault=crash seed=%u\n", g_firstSeed, g_progress.load(),
            g_currentSeed.load());
    fflush(stderr);
    ExitProcess(3);
}
inline void ReportCrashes(unsigned first)
{
    g_firstSeed = first;
    SetUnhandledExceptionFilter(OnCrash);
}

// Runs cases first, first + 1, ... (count of them) through run, which
// gives "" for a sound case, telling the watch each case's seed and the
// progress; stops at the first unsound one and prints its seed and what
// failed. Returns that failure ("" for none), with the cases done before it
// and its seed (0 for none).
template <typename RunCase>
std::string RunCases(unsigned first, long count, RunCase run, long *done, unsigned *faultSeed)
{
    std::string failure;
    *done = 0;
    *faultSeed = 0;
    for (long i = 0; i < count; ++i, ++*done)
    {
        const unsigned seed = first + (unsigned)i;
        g_currentSeed = seed;
        failure = run(seed);
        if (!failure.empty())
        {
            *faultSeed = seed;
            break;
        }
        g_progress = *done + 1;
    }
    if (!failure.empty())
        fprintf(stderr, "seed %u: %s\n", *faultSeed, failure.c_str());
    return failure;
}

// Both for a run from seed: the crash filter, and the watch of a case that
// makes no progress for hangSeconds.
inline void Start(unsigned seed, long hangSeconds = 30)
{
    ReportCrashes(seed);
    std::thread(Watch, seed, hangSeconds).detach();
}
}   // namespace fuzzwatch
