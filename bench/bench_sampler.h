// A sampling profile of a benchmark program's main thread, for finding where
// a figure's time goes where no system profiler runs (under the emulation
// layer): with VRN_BENCH_SAMPLES=<file> set, a thread of its own stops the
// main thread about once a millisecond, reads its instruction pointer and
// lets it go on; at exit the file gets one line per address, "address
// count", most frequent first. Map the addresses to functions with the
// cross toolchain's addr2line -f -C -e <program>, or with tools'
// bench-samples.sh. Without the variable nothing runs. Include it in one
// file of the program.
#pragma once

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace benchsample
{
class Sampler
{
public:
    Sampler()
    {
        const char *path = getenv("VRN_BENCH_SAMPLES");
        if (!path || !*path)
            return;
        out = path;
        if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &target, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return;
        sampler = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }

    ~Sampler()
    {
        if (!sampler)
            return;
        stop = true;
        WaitForSingleObject(sampler, INFINITE);
        CloseHandle(sampler);
        CloseHandle(target);
        std::vector<std::pair<DWORD, long>> sorted(counts.begin(), counts.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        if (FILE *f = fopen(out, "w"))
        {
            for (const auto &entry : sorted)
                fprintf(f, "%08lx %ld\n", (unsigned long)entry.first, entry.second);
            fclose(f);
        }
    }

    Sampler(const Sampler &) = delete;
    Sampler &operator=(const Sampler &) = delete;

private:
    static DWORD WINAPI Run(void *self)
    {
        Sampler *s = (Sampler *)self;
        while (!s->stop)
        {
            Sleep(1);
            if (SuspendThread(s->target) == (DWORD)-1)
                continue;
            CONTEXT context = {};
            context.ContextFlags = CONTEXT_CONTROL;
            bool read = GetThreadContext(s->target, &context);
            // Nothing may be allocated while the thread stands: it may hold
            // the heap's lock.
            ResumeThread(s->target);
            if (read)
                ++s->counts[context.Eip];
        }
        return 0;
    }

    const char *out = nullptr;
    HANDLE target = nullptr;
    HANDLE sampler = nullptr;
    std::atomic<bool> stop{false};
    std::map<DWORD, long> counts;
};

// One per program: sampling starts before main and ends after it.
inline Sampler theSampler;
}   // namespace benchsample
