// The two animation files the script tree tests give the animation loader:
// "xanim/void", the stand-in of every animation a tree names but that has no
// file of its own, and "xanim/void_loop", its looping form for sync-looping
// groups; besides them the mantle animations that every level start builds.
#pragma once

#include <string.h>

#include <string>

#include "animation/xanim_data_local.h"
#include "tests/support/anim_mantle.h"
#include "tools/animwriter/animwriter.h"

namespace scrxanim
{
inline int ReadVoidOnly(const char *path, void **buffer)
{
    static const std::string once = aw::WriteAnim(aw::AnimFile());
    static const std::string looped = [] {
        aw::AnimFile file;
        file.looping = true;
        return aw::WriteAnim(file);
    }();
    std::string bytes;
    if (strcmp(path, "xanim/void_loop") == 0)
        bytes = looped;
    else if (strcmp(path, "xanim/void") == 0)
        bytes = once;
    else if (!animmantle::FileFor(path, &bytes))
    {
        *buffer = nullptr;
        return -1;
    }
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
