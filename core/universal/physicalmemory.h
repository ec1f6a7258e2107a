// The physical-memory pool that holds zone data.
#pragma once

void PMem_Init();
void PMem_BeginAlloc(const char *name, int allocType);
void PMem_EndAlloc(const char *name, int allocType);
