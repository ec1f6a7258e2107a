// The file system of a fuzz program that reads loose files: a game folder of
// its own under the working folder (one per process), removed at exit. Loose
// files of main_shared are read; those of main itself are refused.
#pragma once

#include <windows.h>

#include <stdlib.h>

#include <initializer_list>
#include <string>

#include "core/core.h"
#include "tests/support/test_files.h"

namespace fuzzfs
{
inline std::string &Root()
{
    static std::string root;
    return root;
}

inline void RemoveTree()
{
    FS_Shutdown();
    testfiles::RemoveTree(Root());
}

// Starts the file system on <working folder>\<name>_<process id>, with the
// folders given made under main_shared.
inline void StartFileSystem(const char *name, std::initializer_list<const char *> sharedFolders)
{
    std::string &root = Root();
    root = testfiles::WorkingFolder() + "\\" + name + "_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(root);
    testfiles::MakeFolders(root + "\\base\\main");
    for (const char *folder : sharedFolders)
        testfiles::MakeFolders(root + "\\base\\main_shared\\" + folder);
    testfiles::MakeFolders(root + "\\appdata");
    if (!testfiles::WriteWholeFile(root + "\\base\\main\\fileSysCheck.cfg", "// fuzz\n"))
        abort();
    std::atexit(RemoveTree);
    Dvar_SetFromStringByName("fs_basepath", (root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
}
inline void DiscardConsole(const char *) {}

// The console text a program keeps to tell a case's messages by: installed
// with Sys_SetConsoleCapture(KeepConsole), cleared by the program per case.
inline std::string &Console()
{
    static std::string text;
    return text;
}
inline void KeepConsole(const char *text)
{
    Console() += text;
}

// The start of a file reader's fuzz program: unattended, the engine's
// threads known, dvars, the console silenced and the file system started.
inline void StartQuietFileReader(const char *name, std::initializer_list<const char *> sharedFolders)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Sys_SetConsoleCapture(DiscardConsole);
    StartFileSystem(name, sharedFolders);
}
} // namespace fuzzfs
