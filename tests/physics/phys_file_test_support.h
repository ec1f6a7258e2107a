// Physics file tests: a file system over a tree of the test's own whose main
// folder takes the preset and constraint files, a hunk for the records and
// the console text caught without its colour codes.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/core.h"
#include "core/universal/com_memory.h"
#include "physics/physics.h"
#include "tests/support/test_fs.h"
#include "tools/physwriter/physwriter.h"

namespace physfiletest
{
// The tree and its file system; the caller owns the hunk.
struct PhysTree
{
    std::string root;

    void Start()
    {
        root = fstest::MakeRoot("phystest");
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        fstest::StartFileSystem(root);
        fstest::g_console.clear();
    }

    void Stop()
    {
        Sys_SetConsoleCapture(nullptr);
        FS_Shutdown();
        fstest::RemoveTree(root);
    }

    // relative is "physic/<name>" or "physconstraints/<name>"; loose files
    // of the main folder itself are refused, those of main_shared are read.
    void Write(std::string relative, const std::string &bytes) const
    {
        for (char &c : relative)
            if (c == '/')
                c = '\\';
        fstest::WriteEveryByte(root + "\\base\\main_shared\\" + relative, bytes);
    }
};

// The console text since the last call, colour codes removed.
inline std::string TakeConsole()
{
    std::string text;
    const std::string &raw = fstest::g_console;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '^' && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9')
            ++i;
        else
            text += raw[i];
    }
    fstest::g_console.clear();
    return text;
}

class PhysFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.Start();
        Com_InitHunkMemoryOfSize(8 << 20);
    }

    void TearDown() override
    {
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        tree.Stop();
    }

    // The end of a level: every record and the file-data table go.
    static void EndLevel() { Hunk_ShutdownMemory(); }

    PhysTree tree;
};
}   // namespace physfiletest
