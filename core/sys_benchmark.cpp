// Benchmark automation hook, first layer: "-openautomate" is not recognised
// yet, so no benchmark ever runs.
#include "core/sys_benchmark.h"

bool Sys_BenchmarkReadCommandLine(const char *, char *benchmarkName, int nameSize)
{
    if (benchmarkName && nameSize > 0)
        benchmarkName[0] = 0;
    return false;
}

bool Sys_BenchmarkIsActive()
{
    return false;
}
