// The one animation file the animation benchmarks and fuzz programs serve to
// the loader from memory, the allocator they give it, and a console sink.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <string>

namespace benchanim
{
inline std::string g_file;

// Exactly the file's bytes, so a read past the end touches memory the
// allocator can flag.
inline int ReadFile(const char *, void **buffer)
{
    char *copy = (char *)malloc(g_file.size() + 1);
    memcpy(copy, g_file.data(), g_file.size());
    *buffer = copy;
    return (int)g_file.size();
}

inline void *Alloc(int size)
{
    return calloc(1, (size_t)size);
}

inline void Discard(const char *) {}
} // namespace benchanim
