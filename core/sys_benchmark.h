// Benchmark automation hook.
#pragma once

// Reads the command line; returns true and fills the benchmark's name when a
// benchmark is to run.
bool Sys_BenchmarkReadCommandLine(const char *cmdline, char *benchmarkName, int nameSize);
bool Sys_BenchmarkIsActive();
