// Files served to a loader's read hook from memory, by path: exactly the
// file's bytes plus a terminating 0, so a read past the end touches memory
// the allocator can flag; -1 for a path not served.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

namespace servedfiles
{
inline int Read(const std::map<std::string, std::string> &files, const char *path, void **buffer)
{
    *buffer = nullptr;
    auto it = files.find(path);
    if (it == files.end())
        return -1;
    char *copy = (char *)malloc(it->second.size() + 1);
    memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = 0;
    *buffer = copy;
    return (int)it->second.size();
}

inline void Free(void *buffer)
{
    free(buffer);
}
} // namespace servedfiles
