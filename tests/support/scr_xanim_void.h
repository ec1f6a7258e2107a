// The one animation file the script tree tests give the animation loader:
// "xanim/void", the stand-in of every animation a tree names but that has no
// file of its own.
#pragma once

#include <string.h>

#include <string>

#include "animation/xanim_data_local.h"
#include "tools/animwriter/animwriter.h"

namespace scrxanim
{
inline int ReadVoidOnly(const char *path, void **buffer)
{
    if (strcmp(path, "xanim/void") != 0)
    {
        *buffer = nullptr;
        return -1;
    }
    static const std::string bytes = aw::WriteAnim(aw::AnimFile());
    char *copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *buffer = copy;
    return (int)bytes.size();
}

inline void FreeVoidOnly(void *buffer)
{
    delete[] static_cast<char *>(buffer);
}

inline void UseVoidOnly()
{
    XAnim_SetFileHooks(ReadVoidOnly, FreeVoidOnly);
}

inline void UseFileSystem()
{
    XAnim_SetFileHooks(nullptr, nullptr);
}
} // namespace scrxanim
