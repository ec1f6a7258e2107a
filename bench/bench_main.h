// The benchmark programs' runner: Google Benchmark's own flags, reporters and
// output, and an exit code that tells a failed case from a good run. A case
// that reports an error (its input is missing, its result check failed)
// makes the program exit non-zero after the other cases have run, with the
// failed cases named on the error stream, so that a script or a smoke run
// that only looks at the exit code sees the failure. bench/main/bench_main.cpp
// is the main of every program that has none of its own; a program with its
// own main (set-up before the cases) returns BenchRunAll's result.
#pragma once

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace benchmain
{
// Passes every call on to the reporter the flags chose and keeps the names
// of the runs that ended in an error.
class ErrorCountingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit ErrorCountingReporter(benchmark::BenchmarkReporter *display) : display_(display) {}

    bool ReportContext(const Context &context) override
    {
        return display_->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
        {
            if (run.error_occurred)
                failed.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        display_->ReportRuns(runs);
    }

    void Finalize() override
    {
        display_->Finalize();
    }

    std::vector<std::string> failed;

private:
    benchmark::BenchmarkReporter *display_;
};
} // namespace benchmain

inline int BenchRunAll(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The library keeps the reporter its flags chose for the process's life.
    benchmark::BenchmarkReporter *display = benchmark::CreateDefaultDisplayReporter();
    benchmain::ErrorCountingReporter reporter(display);
    size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0)
    {
        fprintf(stderr, "no benchmark case ran\n");
        return 1;
    }
    if (!reporter.failed.empty())
    {
        fflush(stdout);
        fprintf(stderr, "%d benchmark case(s) failed:\n", (int)reporter.failed.size());
        for (const std::string &line : reporter.failed)
            fprintf(stderr, "  %s\n", line.c_str());
        return 1;
    }
    return 0;
}
