// The snapshot of the kept shader files across runs: a new run whose files
// did not change reads none of them again; an edited, moved, shadowed or
// deleted source, a just written one, and a deleted or damaged cache entry
// are each noticed; a damaged snapshot is not taken at all, and seeded
// damage never crashes its reader.
#include "tests/renderer/r_shader_test.h"

#include "tests/support/shader_snapshot_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
using rshadertest::g_console;
using rshadertest::g_fake;
using rshadertest::SetWrittenAgo;

class ShaderSnapshotTest : public rshadertest::ShaderTest
{
protected:
    std::string ShaderPath(const std::string &name) { return base + "\\main_shared\\shaders\\" + name; }

    std::string SnapshotPath()
    {
        char path[FS_MAX_OSPATH];
        EXPECT_TRUE(Material_ShaderFileSnapshotPath(path));
        return path;
    }

    // Sources written an hour ago, settled: "a<i>.hlsl" include the library
    // file, "b.hlsl" does not.
    void PutSettled(const std::vector<std::pair<std::string, std::string>> &files)
    {
        for (const auto &file : files)
        {
            Put("shaders/" + file.first, file.second);
            SetWrittenAgo(ShaderPath(file.first), 3600);
        }
    }

    // The end of one run and the start of the next: what is kept saved,
    // then nothing in memory and the cache aged out again.
    void NewRun()
    {
        Material_SaveShaderFiles();
        Material_ForgetShaderFiles();
        Material_ResetShaderCacheCleanup();
    }

    // A session: the registries cleared, the library loaded and every named
    // pixel shader registered; the sources and entries it opened and read.
    int Session(const std::vector<std::string> &names)
    {
        int reads = Material_ShaderFileReadCount();
        Material_ClearShaderRegistries();
        R_LoadShaderLibrary();
        programs.clear();
        for (const std::string &name : names)
        {
            MaterialPixelShader *shader = Material_RegisterPixelShader(1, name.c_str(), 30);
            const uint8_t *bytes = shader ? (const uint8_t *)shader->loadDef.program : nullptr;
            programs.push_back(shader ? std::string(bytes, bytes + shader->loadDef.programSize * 4) : "<none>");
        }
        return Material_ShaderFileReadCount() - reads;
    }

    std::vector<std::string> programs;
};

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"lib/x.hlsl", "float x;\n"},
    {"a.hlsl", "#include \"lib/x.hlsl\"\na\n"},
    {"b.hlsl", "b\n"},
};
const std::vector<std::string> kNames = {"a.hlsl", "b.hlsl"};

TEST_F(ShaderSnapshotTest, ANewRunReadsNoSourceOrEntryWhenNothingChanged)
{
    PutSettled(kFiles);
    EXPECT_EQ(3, Session(kNames));
    EXPECT_EQ(2, g_fake.calls);
    const std::vector<std::string> first = programs;

    // A new run without a snapshot reads every file again (today's way).
    Material_ForgetShaderFiles();
    EXPECT_EQ(5, Session(kNames));
    EXPECT_EQ(first, programs);

    for (int run = 0; run < 2; ++run)
    {
        NewRun();
        EXPECT_EQ(0, Session(kNames)) << "run " << run;
        EXPECT_EQ(2, g_fake.calls);
        EXPECT_EQ(first, programs);
    }
    // Nothing changed: the snapshot is not written again.
    std::string snapshot = testfiles::ReadWholeFile(SnapshotPath());
    ASSERT_FALSE(snapshot.empty());
    ASSERT_TRUE(DeleteFileA(SnapshotPath().c_str()));
    NewRun();
    EXPECT_EQ(0xFFFFFFFFu, GetFileAttributesA(SnapshotPath().c_str()));
    EXPECT_EQ(5, Session(kNames));
    // The cache folder holds the entries alone.
    EXPECT_EQ(2u, CacheFiles().size());
}

// Each change made between two runs; the files' names of their own.
TEST_F(ShaderSnapshotTest, SourcesThatChangedBetweenRunsAreReadAgain)
{
    struct Case
    {
        const char *what;
        const char *name;
        const char *edited;   // null: deleted
        int writtenAgo;       // seconds
        // Written just before the first run, then edited keeping its size
        // and write time (a file system of a coarse clock).
        bool justWritten;
        bool shadowed;   // the new text in the mod folder, of the same size and time
    };
    const Case cases[] = {
        {"the same size, another time", "same_size.hlsl", "c_ed\n", 1800, false, false},
        {"another size", "other_size.hlsl", "c_longer\n", 3600, false, false},
        {"just written, then the same size and time", "just_written.hlsl", "c_jw\n", 0, true, false},
        {"deleted", "deleted.hlsl", nullptr, 0, false, false},
        {"shadowed by the mod folder", "shadowed.hlsl", "c_sh\n", 0, false, true},
    };
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> names;
    for (const Case &c : cases)
    {
        files.push_back({c.name, "c_ok\n"});
        names.push_back(c.name);
    }
    files.push_back({"kept.hlsl", "kept\n"});
    names.push_back("kept.hlsl");
    // Edited too, but not wanted by the next run: the snapshot it leaves
    // must not keep the old source.
    files.push_back({"unused.hlsl", "unused_old\n"});
    PutSettled(files);
    Put("shaders/just_written.hlsl", "c_ok\n");
    names.push_back("unused.hlsl");
    ASSERT_EQ(7, Session(names));
    names.pop_back();
    ASSERT_EQ(3, g_fake.calls);   // identical texts share one entry
    NewRun();
    Put("shaders/unused.hlsl", "unused_new\n");
    SetWrittenAgo(ShaderPath("unused.hlsl"), 1800);

    std::string mod = appData + "\\mods\\mymod\\shaders\\";
    fstest::MakeFolders(mod);
    for (const Case &c : cases)
    {
        if (!c.edited)
            ASSERT_TRUE(DeleteFileA(ShaderPath(c.name).c_str())) << c.what;
        else if (c.shadowed || c.justWritten)
        {
            // The very same stamp as the file it shadows or was.
            WIN32_FILE_ATTRIBUTE_DATA data;
            ASSERT_TRUE(GetFileAttributesExA(ShaderPath(c.name).c_str(), GetFileExInfoStandard, &data));
            std::string path = c.shadowed ? mod + c.name : ShaderPath(c.name);
            fstest::WriteText(path, c.edited);
            HANDLE file =
                CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &data.ftLastWriteTime));
            CloseHandle(file);
        }
        else
        {
            Put(std::string("shaders/") + c.name, c.edited);
            SetWrittenAgo(ShaderPath(c.name), c.writtenAgo);
        }
    }
    fstest::StartFileSystem(root, "", "mods/mymod");
    g_console.clear();
    g_fake.texts.clear();
    // Every case is read again (the deleted one tried through the file
    // system), the kept source is not.
    EXPECT_EQ(5, Session(names));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case &c = cases[i];
        if (!c.edited)
        {
            EXPECT_EQ("<none>", programs[i]) << c.what;
            EXPECT_NE(std::string::npos, g_console.find(std::string("Couldn't read shader '") + c.name)) << c.what;
            continue;
        }
        bool compiled = false;
        for (const std::string &compiledText : g_fake.texts)
            compiled = compiled || compiledText.find(c.edited) != std::string::npos;
        EXPECT_TRUE(compiled) << c.what;
    }
    EXPECT_EQ(7, g_fake.calls);   // "kept" hits
    Material_SaveShaderFiles();
    std::string snapshot = testfiles::ReadWholeFile(SnapshotPath());
    EXPECT_NE(std::string::npos, snapshot.find("shaders/kept.hlsl"));
    // Its entry is still sound and stays; its source went stale.
    EXPECT_EQ(std::string::npos, snapshot.find("shaders/unused.hlsl"));
}

TEST_F(ShaderSnapshotTest, AnEntryDeletedOrDamagedBetweenRunsIsAMissAndIsWrittenAgain)
{
    PutSettled(kFiles);
    ASSERT_EQ(3, Session(kNames));
    const std::vector<std::string> first = programs;
    std::vector<std::string> entries = CacheFiles();
    ASSERT_EQ(2u, entries.size());
    std::string deleted = appData + "\\shadercache2\\" + entries[0];
    std::string damaged = appData + "\\shadercache2\\" + entries[1];
    const std::string deletedBytes = testfiles::ReadWholeFile(deleted);
    const std::string good = testfiles::ReadWholeFile(damaged);
    NewRun();

    ASSERT_TRUE(DeleteFileA(deleted.c_str()));
    std::string bad = good;
    bad[4 + 3] ^= 1;   // a byte of the stored text, the size kept
    fstest::WriteText(damaged, bad);
    EXPECT_EQ(1, Session(kNames));   // the damaged entry; the deleted one is not there to read
    EXPECT_EQ(4, g_fake.calls);
    EXPECT_EQ(first, programs);
    EXPECT_EQ(deletedBytes, testfiles::ReadWholeFile(deleted));
    EXPECT_EQ(good, testfiles::ReadWholeFile(damaged));

    // What was written again is in the next run's snapshot.
    NewRun();
    EXPECT_EQ(0, Session(kNames));
    EXPECT_EQ(4, g_fake.calls);

    // An entry last read a month ago is aged out as the next run starts
    // (the same listing that checks the snapshot), and not taken from it.
    NewRun();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER old;
    old.LowPart = now.dwLowDateTime;
    old.HighPart = now.dwHighDateTime;
    old.QuadPart -= 30ull * 24 * 3600 * 10000000;
    FILETIME oldTime = {old.LowPart, old.HighPart};
    HANDLE file = CreateFileA(deleted.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(SetFileTime(file, nullptr, &oldTime, nullptr));
    CloseHandle(file);
    EXPECT_EQ(0, Session(kNames));
    EXPECT_EQ(5, g_fake.calls);
    EXPECT_EQ(deletedBytes, testfiles::ReadWholeFile(deleted));
}

// A source edited before each run leaves an entry per text. Once the entry
// of a text no run uses any more has aged, neither the cache folder nor the
// snapshot holds it: both keep what is in use, however many texts came
// before.
TEST_F(ShaderSnapshotTest, EntriesOfOldTextsLeaveTheCacheAndTheSnapshotOnceAged)
{
    PutSettled(kFiles);
    ASSERT_EQ(3, Session(kNames));
    std::vector<std::string> entries = CacheFiles();
    ASSERT_EQ(2u, entries.size());
    std::string old;   // the entry of b's last text
    for (const std::string &entry : entries)
    {
        if (testfiles::ReadWholeFile(appData + "\\shadercache2\\" + entry).find("\nb\n") != std::string::npos)
            old = entry;
    }
    ASSERT_FALSE(old.empty());
    for (int run = 0; run < 4; ++run)
    {
        const std::string edited = "b" + std::to_string(run) + "\n";
        PutSettled({{"b.hlsl", edited}});
        NewRun();
        EXPECT_TRUE(testfiles::SetReadAgo(appData + "\\shadercache2\\" + old, 30 * 24 * 3600));
        // Only the edited source is read; the entry of a is still taken
        // from the snapshot.
        EXPECT_EQ(1, Session(kNames)) << "run " << run;
        entries = CacheFiles();
        EXPECT_EQ(2u, entries.size()) << "run " << run;
        EXPECT_FALSE(testfiles::FileExists(appData + "\\shadercache2\\" + old)) << "run " << run;

        Material_SaveShaderFiles();
        const std::string snapshot = testfiles::ReadWholeFile(SnapshotPath());
        std::vector<ShaderFileSnapshotRecord> records(16);
        int count = 0;
        ASSERT_TRUE(Material_ParseShaderFileSnapshot((const uint8_t *)snapshot.data(), (int)snapshot.size(),
                                                     records.data(), (int)records.size(), &count))
            << "run " << run;
        int cacheRecords = 0;
        for (int i = 0; i < count; ++i)
            cacheRecords += records[i].isCacheEntry;
        EXPECT_EQ(3, count - cacheRecords) << "run " << run;   // the library file, a and b
        EXPECT_EQ(2, cacheRecords) << "run " << run;
        for (const std::string &entry : entries)
        {
            if (testfiles::ReadWholeFile(appData + "\\shadercache2\\" + entry).find(edited) != std::string::npos)
                old = entry;
        }
    }
    EXPECT_EQ(6, g_fake.calls);   // a once, b once per text
}

// Seconds since the file was last read (or written), -1 when its times
// cannot be had.
int64_t SecondsAgo(const std::string &path, bool written)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    const FILETIME &time = written ? data.ftLastWriteTime : data.ftLastAccessTime;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t then = (uint64_t)time.dwHighDateTime << 32 | time.dwLowDateTime;
    uint64_t at = (uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime;
    return (int64_t)(at - then) / 10000000;
}

// An entry that run after run takes from the snapshot counts as read, as
// one read from its file does: once its last access is a day old, the run
// that uses it moves it to now, so the age-out of a run days later keeps
// it. An entry that no run looks up is left as it is and still ages out.
// Only the access time moves, so the snapshot's record still holds.
TEST_F(ShaderSnapshotTest, EntriesServedFromTheSnapshotCountAsReadAndStay)
{
    PutSettled(kFiles);
    ASSERT_EQ(3, Session(kNames));
    NewRun();
    ASSERT_EQ(0, Session(kNames));
    std::string used;     // a's entry, looked up by every run below
    std::string unused;   // b's, looked up by none
    for (const std::string &entry : CacheFiles())
    {
        const std::string path = appData + "\\shadercache2\\" + entry;
        (testfiles::ReadWholeFile(path).find("\na\n") != std::string::npos ? used : unused) = path;
    }
    ASSERT_FALSE(used.empty());
    ASSERT_FALSE(unused.empty());
    Material_SaveShaderFiles();
    const std::string snapshot = testfiles::ReadWholeFile(SnapshotPath());
    const int64_t usedWritten = SecondsAgo(used, true);
    const int64_t unusedWritten = SecondsAgo(unused, true);

    const int day = 24 * 3600;
    struct Case
    {
        const char *what;
        int readAgo;   // seconds, set before the run
        bool moves;
        bool cleanedFirst;   // the cache aged out before the snapshot is taken
        // Its last access set back again and the entry used once more in
        // the same run: marked read once a run, not on every hit.
        bool usedAgain;
    };
    const Case cases[] = {
        {"read an hour ago", 3600, false, false, false},
        {"read two days ago", 2 * day, true, false, true},
        {"read an hour ago, the cache aged out on its own", 3600, false, true, false},
        {"read eight days ago, the cache aged out on its own", 8 * day, true, true, false},
    };
    for (const Case &c : cases)
    {
        NewRun();
        ASSERT_TRUE(testfiles::SetReadAgo(used, c.readAgo)) << c.what;
        ASSERT_TRUE(testfiles::SetReadAgo(unused, c.readAgo)) << c.what;
        if (c.cleanedFirst)
        {
            ASSERT_TRUE(Material_CleanUpShaderCacheListing(nullptr, nullptr)) << c.what;
        }
        EXPECT_EQ(0, Session({"a.hlsl"})) << c.what;
        if (c.moves)
        {
            EXPECT_LT(SecondsAgo(used, false), 600) << c.what;
        }
        else
        {
            EXPECT_GE(SecondsAgo(used, false), c.readAgo - 1) << c.what;
        }
        EXPECT_GE(SecondsAgo(unused, false), c.readAgo - 1) << c.what;
        if (c.usedAgain)
        {
            ASSERT_TRUE(testfiles::SetReadAgo(used, c.readAgo)) << c.what;
            EXPECT_EQ(0, Session({"a.hlsl"})) << c.what;
            EXPECT_GE(SecondsAgo(used, false), c.readAgo - 1) << c.what;
        }
        // The write times the records are matched by, and the records.
        EXPECT_LE(SecondsAgo(used, true) - usedWritten, 600) << c.what;
        EXPECT_GE(SecondsAgo(used, true) - usedWritten, 0) << c.what;
        EXPECT_LE(SecondsAgo(unused, true) - unusedWritten, 600) << c.what;
        EXPECT_GE(SecondsAgo(unused, true) - unusedWritten, 0) << c.what;
        Material_SaveShaderFiles();
        EXPECT_EQ(snapshot, testfiles::ReadWholeFile(SnapshotPath())) << c.what;
    }
    EXPECT_EQ(2, g_fake.calls);

    // Nine days on: the entry the last run used is within the cut-off, the
    // other one (eight days more) is past it.
    for (const std::string &path : {used, unused})
        ASSERT_TRUE(testfiles::SetReadAgo(path, (int)SecondsAgo(path, false) + 9 * day)) << path;
    NewRun();
    EXPECT_EQ(0, Session({"a.hlsl"}));
    EXPECT_TRUE(testfiles::FileExists(used));
    EXPECT_FALSE(testfiles::FileExists(unused));
    EXPECT_EQ(2, g_fake.calls);
}

TEST_F(ShaderSnapshotTest, ADamagedSnapshotIsNotTakenAndIsWrittenAgain)
{
    PutSettled(kFiles);
    ASSERT_EQ(3, Session(kNames));
    const std::vector<std::string> first = programs;
    Material_SaveShaderFiles();
    const std::string good = testfiles::ReadWholeFile(SnapshotPath());
    const std::vector<std::string> damages = {
        std::string(good).replace(good.find("float x;"), 1, "g"),   // a source's byte
        good.substr(0, good.size() - 1),
        good + "x",
        "",
        std::string(good).replace(4, 1, "\x02"),
    };
    for (size_t i = 0; i < damages.size(); ++i)
    {
        fstest::WriteText(SnapshotPath(), damages[i]);
        Material_ForgetShaderFiles();
        EXPECT_EQ(5, Session(kNames)) << "damage " << i;
        EXPECT_EQ(first, programs) << "damage " << i;
        EXPECT_EQ(2, g_fake.calls) << "damage " << i;
        // Taken from the files themselves, and saved whole again.
        Material_SaveShaderFiles();
        EXPECT_EQ(good.size(), testfiles::ReadWholeFile(SnapshotPath()).size()) << "damage " << i;
    }
    NewRun();
    EXPECT_EQ(0, Session(kNames));
}

// The records of a parsed snapshot lie inside it, their strings end in
// it, and their lengths are bounded.
void ExpectRecordsInside(const testguard::GuardedBuffer &buffer, const ShaderFileSnapshotRecord *records, int count,
                         uint32_t caseIndex)
{
    const char *begin = (const char *)buffer.data;
    const char *end = begin + buffer.size;
    for (int i = 0; i < count; ++i)
    {
        const ShaderFileSnapshotRecord &record = records[i];
        ASSERT_TRUE(record.key >= begin && record.key + strlen(record.key) < end) << "case " << caseIndex;
        ASSERT_TRUE(record.osPath >= begin && record.osPath + strlen(record.osPath) < end) << "case " << caseIndex;
        ASSERT_TRUE((const char *)record.bytes >= begin && record.length >= 0 &&
                    record.length <= end - (const char *)record.bytes)
            << "case " << caseIndex;
        EXPECT_TRUE(strlen(record.key) > 0 && strlen(record.key) < FS_MAX_OSPATH) << "case " << caseIndex;
    }
}

// Seeded damage through the reader, the snapshot in a read-only buffer whose
// next byte is a no-access page, and now and then through a new run.
TEST_F(ShaderSnapshotTest, SeededDamagedSnapshotsNeverCrashTheReader)
{
    PutSettled(kFiles);
    ASSERT_EQ(3, Session(kNames));
    const std::vector<std::string> first = programs;
    Material_SaveShaderFiles();
    const std::string good = testfiles::ReadWholeFile(SnapshotPath());
    std::vector<ShaderFileSnapshotRecord> records(16);
    int count = 0;
    {
        testguard::GuardedBuffer guarded(good.data(), good.size());
        ASSERT_TRUE(Material_ParseShaderFileSnapshot(guarded.data, guarded.size, records.data(), 16, &count));
        EXPECT_EQ(5, count);
        // A snapshot of more records than the reader has room for is refused.
        EXPECT_FALSE(Material_ParseShaderFileSnapshot(guarded.data, guarded.size, records.data(), 4, &count));
        EXPECT_EQ(0, count);
    }
    int taken = 0;
    for (uint32_t i = 0; i < 3000; ++i)
    {
        testrandom::Random rng = testrandom::Stream(75, "shader file snapshot", i);
        std::string damaged = snapshotdamage::Damage(rng, good);
        testguard::GuardedBuffer guarded(damaged.data(), damaged.size());
        ASSERT_TRUE(guarded.ok);
        guarded.MakeReadOnly();
        if (Material_ParseShaderFileSnapshot(guarded.data, guarded.size, records.data(), 16, &count))
        {
            ++taken;
            ExpectRecordsInside(guarded, records.data(), count, i);
        }
        else
            EXPECT_EQ(0, count) << "case " << i;
        if (i % 50 == 0)
        {
            fstest::WriteText(SnapshotPath(), damaged);
            Material_ForgetShaderFiles();
            Session(kNames);
            // A record may be taken only for a file that the listing shows
            // as it says, so the programs cannot differ, unless the damage
            // changed a record's bytes and sealed it again.
            EXPECT_EQ(first.size(), programs.size()) << "case " << i;
        }
    }
    // The damages reach the records too, not only the checksum.
    EXPECT_GT(taken, 0);
}
}   // namespace

namespace
{
// Only a source at its own name is looked for by the snapshot's listing.
TEST(ShaderSnapshotPathTest, ASourceIsListedOnlyAtItsOwnNameBelowAFolder)
{
    struct Case
    {
        const char *osPath;
        const char *name;
        bool taken;
    };
    const Case cases[] = {
        {"C:\\game\\main_shared\\shaders/lib/x.hlsl", "shaders/lib/x.hlsl", true},
        {"C:\\game\\main_shared\\shaders\\LIB\\X.hlsl", "shaders/lib/x.hlsl", true},
        {"C:\\game\\main_shared\\myshaders/lib/x.hlsl", "shaders/lib/x.hlsl", false},
        {"C:\\game\\main_shared\\shaders/lib/y.hlsl", "shaders/lib/x.hlsl", false},
        {"shaders/lib/x.hlsl", "shaders/lib/x.hlsl", false},
        {"C:\\game\\*\\shaders/a.hlsl", "shaders/a.hlsl", false},
        {"C:\\game\\main?\\shaders/a.hlsl", "shaders/a.hlsl", false},
        {"C:\\game\\..\\shaders/a.hlsl", "shaders/a.hlsl", false},
        {"C:\\game\\shaders/a.hlsl", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.taken, Material_IsShaderSourcePathOf(c.osPath, c.name)) << c.osPath << " " << c.name;
}
}   // namespace
