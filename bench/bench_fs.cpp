// Opening files by name through the search path, over 30 generated archives
// of 2,000 members each: archive members, a name found in no archive, and a
// loose file in a folder behind the archives. The peer is what a program
// opening many members would write with minizip: one name table over all
// the archives, built once, keyed by the member's name and giving its archive
// and directory position, then the plain search folders for loose files.
// Both sides open what they found and are checked to find the same things.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/core.h"
#include "core/fs_searchpath.h"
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
    }
}

// A member name, a name that no archive and no folder holds, and a loose
// file that only the main folder holds (configurations may be loose there).
constexpr const char *kMissingName = "data/set99/item_9999.txt";
constexpr const char *kLooseName = "fileSysCheck.cfg";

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

// The existence check (no handle asked for): the search path's lookups
// alone, without opening anything.
void BM_FS_MemberExists(benchmark::State &state)
{
    EnsureTree();
    size_t i = 0;
    for (auto _ : state)
    {
        if (FS_FOpenFileRead(g_lookupNames[i].c_str(), nullptr) <= 0)
            state.SkipWithError("member not found");
        i = (i + 1) % g_lookupNames.size();
    }
}
BENCHMARK(BM_FS_MemberExists);

void BM_FS_OpenMissingName(benchmark::State &state)
{
    EnsureTree();
    for (auto _ : state)
    {
        FileHandle f = 0;
        if (FS_FOpenFileRead(kMissingName, &f) >= 0 || f)
            state.SkipWithError("a missing name was found");
    }
}
BENCHMARK(BM_FS_OpenMissingName);

void BM_FS_OpenLooseFile(benchmark::State &state)
{
    EnsureTree();
    for (auto _ : state)
    {
        FileHandle f = 0;
        if (FS_FOpenFileRead(kLooseName, &f) <= 0)
            state.SkipWithError("loose file not found");
        FS_FCloseFile(f);
    }
}
BENCHMARK(BM_FS_OpenLooseFile);

struct MemberPlace
{
    int archive;   // index into the peer's readers
    unz64_file_pos position;
};

struct NameTablePeer
{
    std::vector<unzFile> readers;     // in search order
    std::vector<std::string> names;   // the table's keys point here
    std::unordered_map<std::string_view, MemberPlace> table;
    std::vector<std::string> folders;   // search folders in order, "<os path>\"
};

// The first archive in search order that holds a name keeps it.
NameTablePeer *BuildNameTablePeer(bool ownIo)
{
    NameTablePeer *peer = new NameTablePeer;
    size_t total = 0;
    for (const std::string &path : g_archivePaths)
    {
        unzFile zip = ownIo ? FS_ZipOpen(path.c_str()) : unzOpen64(path.c_str());
        if (!zip)
            abort();
        unz_global_info64 info;
        unzGetGlobalInfo64(zip, &info);
        total += (size_t)info.number_entry;
        peer->readers.push_back(zip);
    }
    peer->names.reserve(total);
    peer->table.reserve(total);
    for (int a = 0; a < (int)peer->readers.size(); ++a)
    {
        unzFile zip = peer->readers[a];
        for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip))
        {
            char name[256];
            unz_file_info64 info;
            unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
            MemberPlace place = {a, {}};
            unzGetFilePos64(zip, &place.position);
            peer->names.emplace_back(name);
            peer->table.emplace(peer->names.back(), place);
        }
    }
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->searchFolder && FS_UseSearchPath(sp))
            peer->folders.push_back(std::string(sp->searchFolder->path) + "\\" + sp->searchFolder->folder + "\\");
    }
    return peer;
}

void FreeNameTablePeer(NameTablePeer *peer)
{
    for (unzFile zip : peer->readers)
        unzClose(zip);
    delete peer;
}

// 1 when a member was opened, 2 a loose file, 0 nothing.
int PeerOpen(NameTablePeer *peer, const char *name)
{
    auto it = peer->table.find(std::string_view(name));
    if (it != peer->table.end())
    {
        unzFile zip = peer->readers[it->second.archive];
        if (unzGoToFilePos64(zip, &it->second.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
            return 0;
        unzCloseCurrentFile(zip);
        return 1;
    }
    char path[MAX_PATH * 2];
    for (const std::string &folder : peer->folders)
    {
        snprintf(path, sizeof(path), "%s%s", folder.c_str(), name);
        if (FILE *fp = fopen(path, "rb"))
        {
            fclose(fp);
            return 2;
        }
    }
    return 0;
}

// Names to open: 0 the members, 1 the missing name, 2 the loose file.
void PeerOpenCase(benchmark::State &state, bool ownIo)
{
    EnsureTree();
    NameTablePeer *peer = BuildNameTablePeer(ownIo);
    const int which = (int)state.range(0);
    static const int expected[] = {1, 0, 2};
    size_t i = 0;
    for (auto _ : state)
    {
        const char *name = which == 0 ? g_lookupNames[i].c_str() : which == 1 ? kMissingName : kLooseName;
        if (PeerOpen(peer, name) != expected[which])
            state.SkipWithError("the peer found something else");
        i = (i + 1) % g_lookupNames.size();
    }
    FreeNameTablePeer(peer);
}

void BM_Unz_NameTable(benchmark::State &state)
{
    PeerOpenCase(state, false);
}
BENCHMARK(BM_Unz_NameTable)->ArgName("member0_missing1_loose2")->DenseRange(0, 2);

// The same over the file system's buffered archive reads, which leaves the
// name lookup as the only difference.
void BM_Unz_NameTableBufferedIo(benchmark::State &state)
{
    PeerOpenCase(state, true);
}
BENCHMARK(BM_Unz_NameTableBufferedIo)->ArgName("member0_missing1_loose2")->DenseRange(0, 2);

void BM_Unz_NameTableMemberExists(benchmark::State &state)
{
    EnsureTree();
    NameTablePeer *peer = BuildNameTablePeer(false);
    size_t i = 0;
    for (auto _ : state)
    {
        if (peer->table.find(std::string_view(g_lookupNames[i])) == peer->table.end())
            state.SkipWithError("member not found");
        i = (i + 1) % g_lookupNames.size();
    }
    FreeNameTablePeer(peer);
}
BENCHMARK(BM_Unz_NameTableMemberExists);

// What building the table costs once, for a program that opens few members.
void BM_Unz_BuildNameTable(benchmark::State &state)
{
    EnsureTree();
    for (auto _ : state)
        FreeNameTablePeer(BuildNameTablePeer(false));
    state.counters["members"] = (double)ARCHIVE_COUNT * MEMBERS_PER_ARCHIVE;
}
BENCHMARK(BM_Unz_BuildNameTable)->Unit(benchmark::kMillisecond);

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
