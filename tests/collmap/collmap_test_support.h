// Collision-map tests: files served from memory, records allocated from a
// list freed after each test, console text caught.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "physics/physics.h"
#include "tests/support/served_files.h"
#include "tests/support/test_console.h"
#include "tools/collmapwriter/collmapwriter.h"
#include "tests/support/test_errors.h"

namespace collmaptest
{
// Shared by the hooks and the fixture: LoadText or a test puts text under a path, ReadFile serves
// it from here, and SetUp empties it so that no test sees another's files.
inline std::map<std::string, std::string> g_files;
// Filled by Alloc and freed in TearDown, so a map loaded through Alloc must not be used after its
// test.
inline std::vector<void *> g_blocks;
// File buffers read and not yet released.
inline int g_openFiles = 0;

inline int ReadFile(const char *path, void **buffer)
{
    int length = servedfiles::Read(g_files, path, buffer);
    // Only a read that yields a buffer counts, because FreeFile takes one off per buffer released;
    // a test can then expect 0 after a refused load.
    if (*buffer)
        ++g_openFiles;
    return length;
}

inline void FreeFile(void *buffer)
{
    --g_openFiles;
    servedfiles::Free(buffer);
}

inline void *Alloc(int size)
{
    void *block = malloc((size_t)size);
    g_blocks.push_back(block);
    return block;
}

inline cw::Vec3f P(float x, float y, float z)
{
    return cw::Vec3f{x, y, z};
}

// A file of one primitive per brush given.
inline std::string BrushFile(const std::vector<cw::Brush> &brushes)
{
    cw::CollmapFile file;
    for (const cw::Brush &brush : brushes)
        file.primitives.push_back(cw::BrushPrimitive(brush));
    return cw::WriteCollmap(file);
}

using testerrors::Raised;
using testerrors::RaiseOf;

class CollmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        g_files.clear();
        g_openFiles = 0;
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        PhysCollmap_SetFileHooks(ReadFile, FreeFile);
    }
    void TearDown() override
    {
        PhysCollmap_SetFileHooks(nullptr, nullptr);
        Sys_SetConsoleCapture(nullptr);
        for (void *block : g_blocks)
            free(block);
        g_blocks.clear();
    }
    // "collmaps/m.map" holding the text, loaded.
    static const PhysCollmap *LoadText(const std::string &text)
    {
        // A second call in one test replaces the text, while blocks of earlier maps stay allocated
        // until TearDown.
        g_files["collmaps/m.map"] = text;
        // False reads from "collmaps/", matching the key above; true would look in
        // "phys_collmaps/".
        return PhysCollmap_Load("m", false, Alloc);
    }
    static const std::string &Console() { return testconsole::g_console; }
};
}   // namespace collmaptest
