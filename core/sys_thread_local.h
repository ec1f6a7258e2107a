// Thread services that only the core itself and its tests use.
#pragma once

// Takes the critical section when no other thread holds it; false at once,
// without waiting, when another thread does.
bool Sys_TryEnterCriticalSection(int index);
