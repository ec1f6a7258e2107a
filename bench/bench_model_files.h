// The model files the model fuzz programs serve to the loaders from memory,
// by path, a console sink and the programs' common start.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "animation/xmodel_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "tests/support/served_files.h"

namespace benchmodel
{
inline std::map<std::string, std::string> g_files;

inline int ReadFile(const char *path, void **buffer)
{
    return servedfiles::Read(g_files, path, buffer);
}

inline void FreeFile(void *buffer)
{
    servedfiles::Free(buffer);
}

inline void Discard(const char *) {}

// What every model fuzz program starts with: the main thread, a quiet
// console, an 8 MB hunk, the string table and the model loader reading
// from g_files.
inline void StartModelFuzzProcess()
{
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(Discard);
    Com_InitHunkMemoryOfSize(8 << 20);
    Scr_InitStrings(0);
    XModel_SetFileHooks(ReadFile, FreeFile);
}
} // namespace benchmodel
