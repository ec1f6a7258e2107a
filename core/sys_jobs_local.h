// Test hooks of the worker job queues (sys_jobs.cpp), for tests and
// benchmarks only. Nothing else includes it.
#pragma once

#include "core/sys_jobs.h"

// Test hooks: replace a type's handler or ready check (null puts the
// program's own back); each returns the one it replaced. The handler gets the
// whole record. The "water" counter is claimed and given back only while the
// type keeps its own ready check.
typedef void (*JobHandler)(void *record);
typedef bool (*JobReadyCheck)();
JobHandler Jobs_SetHandler(int type, JobHandler handler);
JobReadyCheck Jobs_SetReadyCheck(int type, JobReadyCheck check);
// The set, reset and wait calls the queues have made on the job-available
// event (each one a system call).
int Jobs_GetJobEventCalls();
