// The two animation files the script tree tests give the animation loader:
// "xanim/void", the stand-in of every animation a tree names but that has no
// file of its own, and "xanim/void_loop", its looping form for sync-looping
// groups.
#pragma once

#include <string.h>

#include <string>

#include "animation/xanim_data_local.h"
#include "tools/animwriter/animwriter.h"

namespace scrxanim
{
inline int ReadVoidOnly(const char *path, void **buffer)
{
    const bool loop = strcmp(path, "xanim/void_loop") == 0;
    if (!loop && strcmp(path, "xanim/void") != 0)
    {
        *buffer = nullptr;
        return -1;
    }
    static const std::string once = aw::WriteAnim(aw::AnimFile());
    static const std::string looped = [] {
        aw::AnimFile file;
        file.looping = true;
        return aw::WriteAnim(file);
    }();
    const std::string &bytes = loop ? looped : once;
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
