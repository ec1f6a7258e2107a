// Worker job queues.
#pragma once

void Jobs_StartWorkerThreads();
bool Jobs_AreAllJobsDone();
void Jobs_WaitUntil(bool (*done)());
