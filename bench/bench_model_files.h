// The model files the model fuzz programs serve to the loaders from memory,
// by path, and a console sink.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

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
} // namespace benchmodel
