// Opening archive members by name through the search path, against minizip's
// own directory walk (unzLocateFile), over 30 generated archives of 2,000
// members each.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/fs_zipreader.h"
#include "tests/support/test_files.h"

namespace
{
constexpr int ARCHIVE_COUNT = 30;
constexpr int MEMBERS_PER_ARCHIVE = 2000;
constexpr int LOOKUP_COUNT = 4096;

std::string g_root;
std::vector<std::string> g_archivePaths;   // in search order: the last name first
std::vector<std::string> g_lookupNames;
std::vector<int> g_lookupArchive;          // index into g_archivePaths

std::string MemberName(int archive, int member)
{
    char name[64];
    snprintf(name, sizeof(name), "data/set%02d/item_%04d.txt", archive, member);
    return name;
}

void RemoveBenchTree()
{
    FS_Shutdown();
    testfiles::RemoveTree(g_root);
}

void WriteArchive(const std::string &path, int archive)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        abort();
    char text[64];
    for (int member = 0; member < MEMBERS_PER_ARCHIVE; ++member)
    {
        zip_fileinfo info = {};
        int len = snprintf(text, sizeof(text), "archive %d member %d\n", archive, member);
        zipOpenNewFileInZip(zip, MemberName(archive, member).c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, 1);
        zipWriteInFileInZip(zip, text, (unsigned)len);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// Builds the tree and starts the file system over it once per process.
void EnsureTree()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();

    g_root = testfiles::WorkingFolder() + "\\bench_fs_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_root);
    std::string main = g_root + "\\base\\main";
    testfiles::MakeFolders(main);
    testfiles::MakeFolders(g_root + "\\appdata");
    if (!testfiles::WriteWholeFile(main + "\\fileSysCheck.cfg", "// bench\n"))
        abort();
    for (int a = 0; a < ARCHIVE_COUNT; ++a)
    {
        char name[32];
        snprintf(name, sizeof(name), "\\zq_%02d.zqd", a);
        WriteArchive(main + name, a);
    }
    for (int a = ARCHIVE_COUNT - 1; a >= 0; --a)
    {
        char name[32];
        snprintf(name, sizeof(name), "\\zq_%02d.zqd", a);
        g_archivePaths.push_back(main + name);
    }
    std::atexit(RemoveBenchTree);

    Dvar_SetFromStringByName("fs_basepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (g_root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();

    unsigned seed = 12345;
    for (int i = 0; i < LOOKUP_COUNT; ++i)
    {
        seed = seed * 214013u + 2531011u;
        int archive = (int)((seed >> 16) % ARCHIVE_COUNT);
        seed = seed * 214013u + 2531011u;
        int member = (int)((seed >> 16) % MEMBERS_PER_ARCHIVE);
        g_lookupNames.push_back(MemberName(archive, member));
        g_lookupArchive.push_back(ARCHIVE_COUNT - 1 - archive);
    }
}

void BM_FS_OpenMemberByName(benchmark::State &state)
{
    EnsureTree();
    size_t i = 0;
    for (auto _ : state)
    {
        FileHandle f = 0;
        int length = FS_FOpenFileRead(g_lookupNames[i].c_str(), &f);
        if (length <= 0)
            state.SkipWithError("member not found");
        FS_FCloseFile(f);
        i = (i + 1) % g_lookupNames.size();
    }
}
BENCHMARK(BM_FS_OpenMemberByName);

std::vector<unzFile> OpenReaders(bool ownIo)
{
    std::vector<unzFile> readers;
    for (const std::string &path : g_archivePaths)
        readers.push_back(ownIo ? FS_ZipOpen(path.c_str()) : unzOpen64(path.c_str()));
    return readers;
}

void CloseReaders(std::vector<unzFile> &readers)
{
    for (unzFile zip : readers)
        unzClose(zip);
}

// What a search path without a name table does: ask each archive in search
// order until one has the name.
void LocateAcrossArchives(benchmark::State &state, bool ownIo)
{
    EnsureTree();
    std::vector<unzFile> readers = OpenReaders(ownIo);
    size_t i = 0;
    for (auto _ : state)
    {
        bool found = false;
        for (unzFile zip : readers)
        {
            if (unzLocateFile(zip, g_lookupNames[i].c_str(), 2) == UNZ_OK)
            {
                unzOpenCurrentFile(zip);
                unzCloseCurrentFile(zip);
                found = true;
                break;
            }
        }
        if (!found)
            state.SkipWithError("member not found");
        i = (i + 1) % g_lookupNames.size();
    }
    CloseReaders(readers);
}

void BM_Unz_LocateFileAcrossArchives(benchmark::State &state)
{
    LocateAcrossArchives(state, false);
}
BENCHMARK(BM_Unz_LocateFileAcrossArchives);

void BM_Unz_LocateFileAcrossArchivesBufferedIo(benchmark::State &state)
{
    LocateAcrossArchives(state, true);
}
BENCHMARK(BM_Unz_LocateFileAcrossArchivesBufferedIo);

// minizip's best case: the caller already knows the archive.
void BM_Unz_LocateFileInKnownArchive(benchmark::State &state)
{
    EnsureTree();
    std::vector<unzFile> readers = OpenReaders(false);
    size_t i = 0;
    for (auto _ : state)
    {
        unzFile zip = readers[g_lookupArchive[i]];
        if (unzLocateFile(zip, g_lookupNames[i].c_str(), 2) != UNZ_OK)
            state.SkipWithError("member not found");
        unzOpenCurrentFile(zip);
        unzCloseCurrentFile(zip);
        i = (i + 1) % g_lookupNames.size();
    }
    CloseReaders(readers);
}
BENCHMARK(BM_Unz_LocateFileInKnownArchive);

// Reading a member whole, the common use.
void BM_FS_ReadFileMember(benchmark::State &state)
{
    EnsureTree();
    size_t i = 0;
    for (auto _ : state)
    {
        void *buffer = nullptr;
        if (FS_ReadFile(g_lookupNames[i].c_str(), &buffer) <= 0)
            state.SkipWithError("member not read");
        FS_FreeFile(buffer);
        i = (i + 1) % g_lookupNames.size();
    }
}
BENCHMARK(BM_FS_ReadFileMember);
} // namespace
