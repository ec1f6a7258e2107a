// The job workers as the benchmarks drive them: the worker dvars registered
// with every worker off, an idle render thread, the workers started, and a
// count of them switched on per case.
#pragma once

#include "core/core.h"
#include "core/sys_jobs_local.h"

namespace benchworkers
{
// Dvar records keep the registrant's name text.
inline const char *const kWorkerEnableNames[JOB_MAX_WORKERS] = {
    "r_smp_worker_thread0", "r_smp_worker_thread1", "r_smp_worker_thread2", "r_smp_worker_thread3",
    "r_smp_worker_thread4", "r_smp_worker_thread5", "r_smp_worker_thread6", "r_smp_worker_thread7",
};
inline const Dvar *g_workerEnables[JOB_MAX_WORKERS];

inline void IdleBackend(unsigned) {}

// Dvars must be initialised; the job type's records go to the handler.
inline void StartWorkers(int jobType, JobHandler handler)
{
    Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading");
    Dvar_RegisterBool("r_smp_worker", true, 0, "Process renderer front end in a separate thread");
    Dvar_RegisterInt("r_smp_worker_threads", JOB_MAX_WORKERS, 2, 8, 0, "Number of worker threads");
    for (int i = 0; i < JOB_MAX_WORKERS; ++i)
        g_workerEnables[i] = Dvar_RegisterBool(kWorkerEnableNames[i], false, 0, "Enable worker thread");
    Sys_SpawnRenderThread(IdleBackend);
    Jobs_StartWorkerThreads();
    Jobs_SetHandler(jobType, handler);
}

// Workers start once per process; later callers only take the job type.
inline void StartWorkersOnce(int jobType, JobHandler handler)
{
    if (Jobs_GetWorkerCount() == 0)
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        StartWorkers(jobType, handler);
    }
    Jobs_SetHandler(jobType, handler);
}

// The same for a program whose main thread is not set up yet.
inline void StartProcessWorkersOnce(int jobType, JobHandler handler)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        Sys_InitCriticalSections();
        Sys_InitMainThread();
    }
    StartWorkersOnce(jobType, handler);
}

inline void SetWorkers(int enabled)
{
    for (int i = 0; i < JOB_MAX_WORKERS; ++i)
        Dvar_SetBool(g_workerEnables[i], i < enabled);
    Jobs_ApplyWorkerEnables();
}
} // namespace benchworkers
