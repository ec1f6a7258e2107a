// Tree helpers of the tests that run a file system of their own over a
// generated game tree: the tree, its archives, the file-system dvars and the
// start of the file system over it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <minizip/zip.h>

#include <stdint.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "tests/support/test_console.h"
#include "tests/support/test_files.h"

namespace fstest
{
using testfiles::FileExists;
using testfiles::MakeFolders;
using testfiles::ReadWholeFile;
using testfiles::RemoveTree;

using testconsole::CaptureConsole;
using testconsole::g_console;

// A file written byte for byte, its folders created.
inline void WriteText(const std::string &path, const std::string &text)
{
    ASSERT_TRUE(testfiles::WriteWholeFile(path, text)) << path;
}

// A zip archive of the given members; a name ending in '/' is a folder entry.
inline void WriteZip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members)
{
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        MakeFolders(path.substr(0, slash));
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const auto &member : members)
    {
        zip_fileinfo info = {};
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, member.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                              Z_DEFLATED, Z_DEFAULT_COMPRESSION));
        if (!member.second.empty())
        {
            ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, member.second.data(), (unsigned)member.second.size()));
        }
        ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
    }
    ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
}

// A zip archive of one member written as given: its data raw (a stored
// member's bytes or a deflate stream), the length its directory entry and
// local header give of the caller's choosing, its check value 0.
inline void RawMemberZip(const std::string &path, const char *name, int method, const std::string &bytes,
                         uLong declared)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    zip_fileinfo info = {};
    ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip2(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                           Z_DEFAULT_COMPRESSION, 1));
    ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, bytes.data(), (unsigned)bytes.size()));
    ASSERT_EQ(ZIP_OK, zipCloseFileInZipRaw(zip, declared, 0));
    ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
}

// How a member of BrokenMemberZip gives out its text.
enum class BrokenMember
{
    SHORT,   // all of its text, then its end: its length says ten bytes more
    FAILS,   // its first `good` bytes, then a block the decoder refuses
};

// A zip archive of one deflated member whose reading goes wrong part-way,
// its deflate stream written by hand: stored blocks, and for FAILS a block of
// the reserved type after the first `good` bytes. The length its directory
// gives is the text's (ten bytes more for SHORT), so the member opens and the
// first reads succeed.
inline void BrokenMemberZip(const std::string &path, const char *name, const std::string &text, BrokenMember how,
                            size_t good = 0)
{
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        MakeFolders(path.substr(0, slash));
    const std::string kept = how == BrokenMember::SHORT ? text : text.substr(0, good);
    std::string stream;
    stream += (char)(how == BrokenMember::SHORT ? 1 : 0);   // a stored block, final for SHORT
    const uint16_t length = (uint16_t)kept.size();
    stream += (char)(length & 0xff);
    stream += (char)(length >> 8);
    stream += (char)(~length & 0xff);
    stream += (char)((uint16_t)~length >> 8);
    stream += kept;
    if (how == BrokenMember::FAILS)
        stream += (char)7;   // final, of the reserved type 3
    RawMemberZip(path, name, Z_DEFLATED, stream, (uLong)text.size() + (how == BrokenMember::SHORT ? 10 : 0));
}

// A file written byte for byte, its folders created; fails the test unless
// the file opens and takes every byte.
inline void WriteEveryByte(const std::string &path, const std::string &text)
{
    size_t written = 0;
    ASSERT_TRUE(testfiles::WriteWholeFile(path, text, &written)) << path;
    ASSERT_EQ(text.size(), written);
}

// A fresh folder "<prefix>_<process>_<n>" below the working folder (test
// processes run side by side in one folder), holding the file system's
// start-up marker in base\main and the per-user folder "appdata".
inline std::string MakeRoot(const char *prefix = "fstest")
{
    static int counter;
    std::string root = testfiles::WorkingFolder() + "\\" + prefix + "_" + std::to_string(GetCurrentProcessId()) +
                       "_" + std::to_string(++counter);
    RemoveTree(root);
    MakeFolders(root);
    WriteEveryByte(root + "\\base\\main\\fileSysCheck.cfg", "// the game runs from its own folder\n");
    MakeFolders(root + "\\appdata");
    return root;
}

inline void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByName(name, value, DVAR_SOURCE_INTERNAL);
}

// The settings of a file system over root: base and home paths (home
// defaults to the base path), the per-user folder "appdata", the game folder
// and every other option off.
inline void SetFileSystemDvars(const std::string &root, const std::string &home = "", const char *game = "")
{
    std::string base = root + "\\base";
    SetDvar("fs_basepath", base.c_str());
    SetDvar("fs_homepath", home.empty() ? base.c_str() : home.c_str());
    SetDvar("fs_localAppData", (root + "\\appdata").c_str());
    SetDvar("fs_cdpath", "");
    SetDvar("fs_basegame", "");
    SetDvar("fs_game", game);
    SetDvar("fs_usedevdir", "0");
    SetDvar("fs_restrict", "0");
    SetDvar("fs_debug", "0");
    SetDvar("fs_copyfiles", "0");
    SetDvar("loc_language", "0");
}

// Starts the file system over root, from a clean state of its own.
inline void StartFileSystem(const std::string &root, const std::string &home = "", const char *game = "")
{
    _putenv("VARNHOLD_UNATTENDED=1");
    if (!Dvar_IsInitialized())
        Dvar_Init();
    FS_Shutdown();
    SetFileSystemDvars(root, home, game);
    modFolderOverride = 0;
    checksumFeed = 0;
    looseFileMarker = 0;
    FS_InitFilesystem();
}

// A fresh tree of a test's own (see MakeRoot), its console text caught in
// g_console; the test starts the file system over it. The tree goes again
// after the test, the file system shut down.
class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = MakeRoot();
        base = root + "\\base";
        appData = root + "\\appdata";
        g_console.clear();
        Sys_SetConsoleCapture(CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        ResetFileSystemState();
        FS_Shutdown();
        RemoveTree(root);
    }

    // What the tests left in the file system that must not reach the next.
    virtual void ResetFileSystemState() {}

    std::string root;
    std::string base;
    std::string appData;
};

// A file system of a test's own over root that gives the dvars of
// SetFileSystemDvars back as it found them: later tests start their own file
// systems from these settings.
class OwnFileSystem
{
public:
    void Start(const std::string &root)
    {
        FS_Shutdown();
        saved.clear();
        for (const char *name : kDvars)
        {
            bool exists = Dvar_FindVar(name) != nullptr;
            saved.push_back({exists, exists ? Dvar_GetVariantString(name) : ""});
        }
        SetFileSystemDvars(root);
        FS_InitFilesystem();
    }

    void Stop()
    {
        FS_Shutdown();
        for (size_t i = 0; i < saved.size(); ++i)
        {
            if (saved[i].first)
                SetDvar(kDvars[i], saved[i].second.c_str());
        }
    }

private:
    static constexpr const char *kDvars[] = {"fs_basepath", "fs_homepath",  "fs_localAppData", "fs_cdpath",
                                             "fs_basegame", "fs_game",      "fs_usedevdir",    "fs_restrict",
                                             "fs_debug",    "fs_copyfiles", "loc_language"};
    std::vector<std::pair<bool, std::string>> saved;   // existed, value
};

// The whole text of a file read through the search path, or "<missing>".
inline std::string ReadThroughSearchPath(const char *name)
{
    void *buffer = nullptr;
    int length = FS_ReadFile(name, &buffer);
    if (length < 0)
        return "<missing>";
    std::string text((const char *)buffer, (size_t)length);
    FS_FreeFile(buffer);
    return text;
}

// Runs fn and answers the drop error's text, or "<no error>".
inline std::string DropErrorOf(const std::function<void()> &fn)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return "<no error>";
    }
    com_errorEntered = 0;
    Cmd_ResetArgStacks();
    if (Com_GetLastErrorCode() != ERR_DROP)
        return "<not a drop error>";
    return Com_GetErrorMessage();
}
} // namespace fstest
