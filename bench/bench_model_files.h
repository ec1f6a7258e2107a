// The model files the model fuzz programs serve to the loaders from memory,
// by path, and a console sink.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

namespace benchmodel
{
inline std::map<std::string, std::string> g_files;

// Exactly the file's bytes plus the terminating 0, so a read past the end
// touches memory the allocator can flag; -1 for a path not served.
inline int ReadFile(const char *path, void **buffer)
{
    *buffer = nullptr;
    auto it = g_files.find(path);
    if (it == g_files.end())
        return -1;
    char *copy = (char *)malloc(it->second.size() + 1);
    memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = 0;
    *buffer = copy;
    return (int)it->second.size();
}

inline void FreeFile(void *buffer)
{
    free(buffer);
}

inline void Discard(const char *) {}
} // namespace benchmodel
