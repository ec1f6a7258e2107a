// Thread services that only the core itself and its tests use.
#pragma once

// Takes the critical section when no other thread holds it; false at once,
// without waiting, when another thread does.
bool Sys_TryEnterCriticalSection(int index);

// The creation-th thread event made from now on fails (once), as when the
// system has no handle to give; 0 takes the failure back.
void Sys_FailEventCreationForTest(int creation);
