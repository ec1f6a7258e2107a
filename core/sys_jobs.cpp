// Worker job queues, first layer: no job is ever queued yet, so every wait
// is already satisfied.
#include "core/sys_jobs.h"

void Jobs_StartWorkerThreads() {}

bool Jobs_AreAllJobsDone()
{
    return true;
}

void Jobs_WaitUntil(bool (*done)())
{
    while (!done())
    {
    }
}
