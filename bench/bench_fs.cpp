// Opening files by name through the search path, over 30 generated archives
// of 2,000 members each: archive members, a name found in no archive, and a
// loose file in a folder behind the archives. The peer is what a program
// opening many members would write with minizip: one name table over all
// the archives, built once, keyed by the member's name and giving its archive
// and directory position, then the plain search folders for loose files.
// Both sides open what they found and are checked to find the same things.
// The file system keeps each archive's central directory in memory (its
// shared readers do), so an open reads only the member's local header; the
// peers read the directory entry from the file, as minizip does.
// The peer's table is keyed by the names as the archives spell them and is
// asked with a ready key: for the existence check that is a floor (it
// neither folds case and separators nor starts from a C string, as the file
// system must); a second table that does both is the fair peer there. The
// paired cases run ours and the peers in alternating rounds and report the
// medians of the ratios, which a loaded machine moves far less than the
// separate cases.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/bench_stats.h"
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

// The same existence check written to do the file system's work: from the
// C string a caller has, with case and separators folded ('\\' and ':' read
// as '/'), as the file system compares names. The peer above is given a
// ready key that is already in the archives' spelling: a floor.
struct FoldedNameTable
{
    std::vector<std::string> names;
    std::unordered_map<std::string_view, MemberPlace> table;
};

inline char FoldPathChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return (char)(c + ('a' - 'A'));
    return c == '\\' || c == ':' ? '/' : c;
}

FoldedNameTable *BuildFoldedNameTable(NameTablePeer *peer)
{
    FoldedNameTable *folded = new FoldedNameTable;
    folded->names.reserve(peer->names.size());
    for (const std::string &name : peer->names)
    {
        std::string key = name;
        for (char &c : key)
            c = FoldPathChar(c);
        folded->names.push_back(key);
    }
    for (const std::string &key : folded->names)
        folded->table.emplace(key, MemberPlace{});
    return folded;
}

bool FoldedNameExists(const FoldedNameTable *folded, const char *name)
{
    char key[FS_MAX_OSPATH];
    size_t len = 0;
    for (; name[len]; ++len)
    {
        if (len == sizeof(key))
            return false;
        key[len] = FoldPathChar(name[len]);
    }
    return folded->table.find(std::string_view(key, len)) != folded->table.end();
}

void BM_Unz_FoldedNameTableMemberExists(benchmark::State &state)
{
    EnsureTree();
    NameTablePeer *peer = BuildNameTablePeer(false);
    FoldedNameTable *folded = BuildFoldedNameTable(peer);
    size_t i = 0;
    for (auto _ : state)
    {
        if (!FoldedNameExists(folded, g_lookupNames[i].c_str()))
            state.SkipWithError("member not found");
        i = (i + 1) % g_lookupNames.size();
    }
    delete folded;
    FreeNameTablePeer(peer);
}
BENCHMARK(BM_Unz_FoldedNameTableMemberExists);

// The file system and the peers in rounds run back to back over the 4,096
// names (the order turned every round), so that a loaded machine slows them
// alike: the counters are the medians over the rounds of a peer's time over
// ours (above 1: ours is faster). Existence: against the ready-key table
// (vs_ready) and the folding one (vs_folded); opening a member: against the
// table over the same buffered archive reads (vs_buffered).
template <typename Fn>
double TimeRound(Fn fn)
{
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (const std::string &name : g_lookupNames)
        fn(name);
    QueryPerformanceCounter(&end);
    return (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

void BM_FS_MemberExistsPaired(benchmark::State &state)
{
    EnsureTree();
    NameTablePeer *peer = BuildNameTablePeer(false);
    FoldedNameTable *folded = BuildFoldedNameTable(peer);
    std::vector<double> ours, vsReady, vsFolded;
    long wrong = 0;
    int round = 0;
    for (auto _ : state)
    {
        double t[3] = {1.0, 1.0, 1.0};
        for (int k = 0; k < 3; ++k)
        {
            int which = (k + round) % 3;
            if (which == 0)
                t[0] = TimeRound([&](const std::string &n) { wrong += FS_FOpenFileRead(n.c_str(), nullptr) <= 0; });
            else if (which == 1)
                t[1] = TimeRound([&](const std::string &n) { wrong += peer->table.find(std::string_view(n)) == peer->table.end(); });
            else
                t[2] = TimeRound([&](const std::string &n) { wrong += !FoldedNameExists(folded, n.c_str()); });
        }
        ++round;
        ours.push_back(t[0] / (double)g_lookupNames.size() * 1e9);
        vsReady.push_back(t[1] / t[0]);
        vsFolded.push_back(t[2] / t[0]);
    }
    state.counters["ours_ns"] = BenchMedian(ours);
    state.counters["vs_ready"] = BenchMedian(vsReady);
    state.counters["vs_folded"] = BenchMedian(vsFolded);
    delete folded;
    FreeNameTablePeer(peer);
    if (wrong)
        state.SkipWithError("a member was not found");
}
BENCHMARK(BM_FS_MemberExistsPaired)->Unit(benchmark::kMicrosecond);

void BM_FS_OpenMemberPaired(benchmark::State &state)
{
    EnsureTree();
    NameTablePeer *peer = BuildNameTablePeer(true);
    std::vector<double> ours, vsBuffered;
    long wrong = 0;
    int round = 0;
    for (auto _ : state)
    {
        double t[2] = {1.0, 1.0};
        for (int k = 0; k < 2; ++k)
        {
            if ((k + round) % 2 == 0)
            {
                t[0] = TimeRound([&](const std::string &n) {
                    FileHandle f = 0;
                    wrong += FS_FOpenFileRead(n.c_str(), &f) <= 0;
                    FS_FCloseFile(f);
                });
            }
            else
            {
                t[1] = TimeRound([&](const std::string &n) { wrong += PeerOpen(peer, n.c_str()) != 1; });
            }
        }
        ++round;
        ours.push_back(t[0] / (double)g_lookupNames.size() * 1e9);
        vsBuffered.push_back(t[1] / t[0]);
    }
    state.counters["ours_ns"] = BenchMedian(ours);
    state.counters["vs_buffered"] = BenchMedian(vsBuffered);
    FreeNameTablePeer(peer);
    if (wrong)
        state.SkipWithError("a member was not opened");
}
BENCHMARK(BM_FS_OpenMemberPaired)->Unit(benchmark::kMillisecond);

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
