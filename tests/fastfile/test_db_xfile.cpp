// The fast-file reader and the stream head: the file checks and their
// messages, reads across many 256 KB blocks, the sample zone of every layout
// built so far, and the progress estimate.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_process_counts.h"
#include "tools/zonewriter/zonewriter.h"

using namespace ffzone;

namespace
{
class ZoneFileTest : public ZoneTest
{
protected:
    char *Block4() { return harness.zone.blocks[XFILE_BLOCK_VIRTUAL].data; }
    XAssetRecord *Assets() { return (XAssetRecord *)(Block4() + SampleOffsets::assetArray); }
};

std::string Corrupt()
{
    return "Fastfile for zone 'testzone' is corrupt or unreadable.";
}

struct FileCase
{
    const char *what;
    std::string bytes;
    std::string message;
};

TEST_F(ZoneFileTest, EveryFileFaultHasItsMessage)
{
    std::string stream = Deflate(SampleStream());
    const FileCase cases[] = {
        {"empty", "", "Fastfile for zone 'testzone' is empty."},
        {"shorter than the head", "ZQffu1", Corrupt()},
        {"wrong magic", Head("ZQffX100") + stream, Corrupt()},
        {"old magic", Head("ZQff0100") + stream, "Fastfile for zone 'testzone' could not be loaded (file not supported)"},
        {"old magic, old version", Head("ZQff0100", 386) + stream,
         "Fastfile for zone 'testzone' is out of date (version 386, expecting 387)"},
        {"out of date", Head("ZQffu100", 1) + stream,
         "Fastfile for zone 'testzone' is out of date (version 1, expecting 387)"},
        {"newer", Head("ZQffu100", 388) + stream,
         "Fastfile for zone 'testzone' is newer than client executable (version 388, expecting 387)"},
        {"newer as unsigned", Head("ZQffu100", 0x80000000u) + stream,
         "Fastfile for zone 'testzone' is newer than client executable (version -2147483648, expecting 387)"},
        {"zlib data error", Head() + std::string("\x78\x9c\xff\xff\xff\xff", 6),
         "Fastfile for zone 'testzone' appears corrupt or unreadable (code 107.)"},
        {"zlib dictionary", Head() + std::string("\x78\xbb\x00\x00\x00\x01\x00", 7),
         "Fastfile for zone 'testzone' appears corrupt or unreadable (code 112.)"},
        {"file ends inside the stream", Head() + stream.substr(0, stream.size() / 2), Corrupt()},
        {"stream ends before the walkers", Head() + Deflate(SampleStream().substr(0, 200)), Corrupt()},
        {"data past a block's end", Head() + Deflate(SampleStream(SampleOffsets::block4Size - 1)), Corrupt()},
    };
    for (const FileCase &c : cases)
    {
        LoadResult result = LoadBytes(&harness, c.bytes);
        EXPECT_FALSE(result.loaded) << c.what;
        EXPECT_EQ(c.message, result.error) << c.what;
    }
}

// A whole deflate stream that ends inside one long read (a read past the
// staging buffer goes straight into its place) is the zone's own message,
// as a stream that ends between reads is.
TEST_F(ZoneFileTest, StreamEndingInsideALongReadIsCorrupt)
{
    ZwZone *zone = ZW_CreateZone();
    std::string text(200 * 1024, 'x');
    ZW_AddRawFile(zone, "long.txt", text.data(), (uint32_t)text.size());
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
    ZW_DestroyZone(zone);
    std::string whole(stream.begin(), stream.end());
    ASSERT_TRUE(LoadBytes(&harness, Head() + Deflate(whole)).loaded);
    LoadResult result = LoadBytes(&harness, Head() + Deflate(whole.substr(0, whole.size() - 100 * 1024)));
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(Corrupt(), result.error);
}

// The reader inflates ahead of short reads; a failure of the stream still
// counts where the walkers' reads reach it: the check value is checked when
// they read the last byte of the stream, never when they stop before it.
TEST_F(ZoneFileTest, StreamFailureCountsWhereTheWalkersReachIt)
{
    const std::string code107 = "Fastfile for zone 'testzone' appears corrupt or unreadable (code 107.)";
    struct Case
    {
        const char *what;
        size_t extra;           // inflated bytes after the zone's data
        size_t cut;             // inflated bytes dropped from the end
        bool loads;
        unsigned added;         // assets added before the load ended
    };
    const Case cases[] = {
        {"walkers read the last byte", 0, 0, false, 4},
        {"walkers stop before the last 1000 bytes", 1000, 0, true, 5},
        {"walkers want one byte more", 0, 1, false, 4},
    };
    for (const Case &c : cases)
    {
        std::string inflated = SampleStream() + std::string(c.extra, 'x');
        inflated.resize(inflated.size() - c.cut);
        std::string file = ZoneFile(inflated);
        file.back() ^= 0x55;    // the last byte of the zlib check value
        LoadResult result = LoadBytes(&harness, file);
        EXPECT_EQ(c.loads, result.loaded) << c.what;
        EXPECT_EQ(c.loads ? "" : code107, result.error) << c.what;
        EXPECT_EQ(c.added, harness.added.size()) << c.what;
    }
}

TEST_F(ZoneFileTest, ReadThatCannotBeIssuedIsAReadError)
{
    ASSERT_TRUE(WriteFile("writeonly.ff", ZoneFile(SampleStream())));
    HANDLE handle = CreateFileA("writeonly.ff", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    LoadResult result = LoadFile(&harness, "writeonly.ff", "testzone", handle);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ("Read error of file 'testzone'", result.error);
}

void *RefuseAllocation(void *, unsigned, unsigned)
{
    return nullptr;
}

TEST_F(ZoneFileTest, InflateThatCannotStartIsInitFailed)
{
    ASSERT_TRUE(WriteFile("noinit.ff", ZoneFile(SampleStream())));
    DbLoaderHooks hooks = g_hooks;
    hooks.inflateAlloc = RefuseAllocation;
    LoadResult result = LoadFile(&harness, "noinit.ff", "testzone", INVALID_HANDLE_VALUE, &hooks);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ("Fastfile for zone 'testzone' could not be loaded (init failed)", result.error);
}

TEST_F(ZoneFileTest, SampleZoneRebuildsEveryRecord)
{
    LoadResult result = LoadBytes(&harness, ZoneFile(SampleStream()));
    ASSERT_TRUE(result.loaded) << result.error;

    // Added in array order; references to earlier assets add nothing.
    ASSERT_EQ(5u, harness.added.size());
    const struct
    {
        XAssetType type;
        const char *name;
    } added[] = {{ASSET_TYPE_RAWFILE, "cfg/a.cfg"},
                 {ASSET_TYPE_STRINGTABLE, "mp/t.csv"},
                 {ASSET_TYPE_LOCALIZE, "MENU_HELLO"},
                 {ASSET_TYPE_PACKINDEX, "sound.pak"},
                 {ASSET_TYPE_SNDDRIVERGLOBALS, "snd"}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(added[i].type, harness.added[i].type);
        EXPECT_EQ(added[i].name, harness.added[i].name);
    }

    XAssetRecord *assets = Assets();
    const RawFile *rawfile = (const RawFile *)assets[0].header;
    EXPECT_EQ(harness.added[0].header, rawfile);
    EXPECT_EQ(5, rawfile->len);
    EXPECT_STREQ("hello", rawfile->buffer);
    // An alias slot holds the pool header, and a later reference yields it.
    EXPECT_EQ(rawfile, *(void **)(Block4() + SampleOffsets::rawfileSlot));
    EXPECT_EQ(rawfile, assets[7].header);

    const StringTable *table = (const StringTable *)assets[2].header;
    EXPECT_EQ(harness.added[1].header, table);
    ASSERT_EQ(2, table->columnCount);
    EXPECT_STREQ("a", table->values[0]);
    EXPECT_EQ(Block4() + SampleOffsets::stringTableName, table->values[1]);
    // A table named by reference is the record in the zone, not added again.
    EXPECT_EQ(Block4() + SampleOffsets::stringTable, (char *)assets[8].header);
    EXPECT_EQ(nullptr, assets[3].header);

    const char *const *localize = (const char *const *)assets[4].header;
    EXPECT_STREQ("Hello", localize[0]);

    // The pack index is registered after it was added; its slot holds it.
    ASSERT_EQ(1u, harness.packIndexes.size());
    EXPECT_EQ(assets[5].header, harness.packIndexes[0]);
    EXPECT_EQ(assets[5].header, *(void **)(Block4() + SampleOffsets::packIndexSlot));
    const uint32_t *packEntries = *(const uint32_t *const *)((const char *)assets[5].header + 24);
    EXPECT_EQ(100u, packEntries[0]);
    EXPECT_EQ(105u, packEntries[5]);

    // Types without a walker consume nothing and keep their header.
    EXPECT_EQ((void *)0x1234, assets[9].header);
}

struct Capture
{
    static XAssetHeader Add(XAssetType type, XAssetHeader header)
    {
        if (type == ASSET_TYPE_RAWFILE && !captured)
        {
            const uint32_t *list = (const uint32_t *)(g_harness->zone.blocks[XFILE_BLOCK_VIRTUAL].data);
            ids[0] = list[0];
            ids[1] = list[1];
            users = Scr_GetStringUsers((ScrStringId)list[0], SCRIPTINSTANCE_SERVER);
            captured = true;
        }
        return KeepAsset(type, header);
    }
    static inline uint32_t ids[2];
    static inline unsigned users;
    static inline bool captured;
};

TEST_F(ZoneFileTest, ScriptStringsAreInternedForTheZone)
{
    // Inspect the list before the zone's strings are released again.
    ASSERT_TRUE(WriteFile("strings.ff", ZoneFile(SampleStream())));
    DbLoaderHooks hooks = g_hooks;
    hooks.addAsset = Capture::Add;
    LoadResult result = LoadFile(&harness, "strings.ff", "testzone", INVALID_HANDLE_VALUE, &hooks);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_TRUE(Capture::captured);
    EXPECT_NE(0u, Capture::ids[0]);
    EXPECT_EQ(Capture::ids[0], Capture::ids[1]);    // the reference names the same text
    EXPECT_TRUE(Capture::users & SCR_STRING_USER_ZONE);
}

// A raw file far larger than the input buffer, of bytes that do not compress,
// read through many reads and both halves of the buffer.
std::string LargeRawFileStream(uint32_t length)
{
    std::string text(length, '\0');
    uint32_t x = 12345;
    for (uint32_t i = 0; i < length; ++i)
    {
        x = x * 1103515245u + 12345u;
        text[i] = (char)('a' + (x >> 16) % 26);
    }
    Bytes b;
    b.sizes(0, {12, 0, 0, 0, 20 + 4 + length + 1, 0, 0});
    b.i32(0).u32(0).i32(1).u32(FOLLOWS);
    b.i32(ASSET_TYPE_RAWFILE).u32(FOLLOWS);
    b.u32(FOLLOWS).i32((int32_t)length).u32(FOLLOWS).text("big").raw(text.data(), length).u8(0);
    return b.data;
}

// The one raw file of a LargeRawFileStream, loaded byte for byte.
void ExpectTheLargeRawFile(const Harness &harness, const std::string &stream, uint32_t length)
{
    ASSERT_EQ(1u, harness.added.size());
    const RawFile *rawfile = (const RawFile *)harness.added[0].header;
    ASSERT_EQ((int)length, rawfile->len);
    EXPECT_EQ(0, memcmp(stream.data() + stream.size() - length - 1, rawfile->buffer, length + 1));
}

TEST_F(ZoneFileTest, LargeZoneReadsAcrossManyBlocks)
{
    const uint32_t length = 3 * 1024 * 1024 + 777;
    std::string stream = LargeRawFileStream(length);
    LoadResult result = LoadBytes(&harness, ZoneFile(stream));
    ASSERT_TRUE(result.loaded) << result.error;
    ExpectTheLargeRawFile(harness, stream, length);
}

// A raw file's length counts its text without the terminator. Below zero it
// is no text: one below zero would take no bytes at all, terminator and all,
// and hand its readers a length they copy as it is.
TEST_F(ZoneFileTest, RawFileLengthBelowZeroIsCorrupt)
{
    // The raw file "big" of the given length, its text (of the length when
    // it is not below zero) and terminator at the end of block 4.
    auto stream = [](int32_t length)
    {
        const uint32_t textBytes = length < 0 ? 0 : (uint32_t)length + 1;
        Bytes b;
        b.sizes(0, {12, 0, 0, 0, 20 + 4 + textBytes, 0, 0});
        b.i32(0).u32(0).i32(1).u32(FOLLOWS);
        b.i32(ASSET_TYPE_RAWFILE).u32(FOLLOWS);
        b.u32(FOLLOWS).i32(length).u32(FOLLOWS).text("big");
        if (textBytes)
            b.raw(std::string(textBytes - 1, 'x').c_str(), textBytes);
        return b.data;
    };
    LoadResult empty = LoadBytes(&harness, ZoneFile(stream(0)));
    ASSERT_TRUE(empty.loaded) << empty.error;
    ASSERT_EQ(0, ((const RawFile *)harness.added[0].header)->len);
    for (int32_t length : {-1, -2, INT32_MIN})
    {
        LoadResult result = LoadBytes(&harness, ZoneFile(stream(length)));
        EXPECT_FALSE(result.loaded) << length;
        EXPECT_EQ(Corrupt(), result.error) << length;
    }
}

// The byte behind a raw file's text is its terminator: any other byte there
// would run its readers' text on into whatever the zone holds next.
TEST_F(ZoneFileTest, RawFileWithoutItsTerminatorIsCorrupt)
{
    for (char last : {'\0', 'y'})
    {
        Bytes b;
        b.sizes(0, {12, 0, 0, 0, 20 + 4 + 4, 0, 0});
        b.i32(0).u32(0).i32(1).u32(FOLLOWS);
        b.i32(ASSET_TYPE_RAWFILE).u32(FOLLOWS);
        b.u32(FOLLOWS).i32(3).u32(FOLLOWS).text("big").raw("abc", 3).u8((uint8_t)last);
        LoadResult result = LoadBytes(&harness, ZoneFile(b.data));
        EXPECT_EQ(last == '\0', result.loaded) << result.error;
        if (last != '\0')
        {
            EXPECT_EQ(Corrupt(), result.error);
        }
    }
}

// The zone's bytes served through a message pipe, one read's worth a message,
// each written a little after the reader asked for it: every read is still
// in flight when it is issued and completes while the reader waits. With
// dropAfter set, the writer goes away after that many messages, while the
// reader waits for the next.
struct PipeServer
{
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::string bytes;
    size_t dropAfter = 0;
    static DWORD WINAPI Serve(void *self)
    {
        PipeServer &server = *(PipeServer *)self;
        ConnectNamedPipe(server.pipe, nullptr);
        size_t sent = 0;
        for (size_t offset = 0; offset < server.bytes.size(); offset += DB_READ_BLOCK_SIZE)
        {
            if (server.dropAfter && sent == server.dropAfter)
                break;
            Sleep(5);
            size_t size = std::min<size_t>(DB_READ_BLOCK_SIZE, server.bytes.size() - offset);
            DWORD written = 0;
            if (!::WriteFile(server.pipe, server.bytes.data() + offset, (DWORD)size, &written, nullptr))
                break;
            ++sent;
        }
        // Once the reader has all that was sent, its next read waits when
        // the writer goes.
        FlushFileBuffers(server.pipe);
        Sleep(20);
        DisconnectNamedPipe(server.pipe);
        return 0;
    }
};

LoadResult LoadThroughPipe(Harness *harness, const std::string &file, size_t dropAfter)
{
    // Named for the process: the same case may run in another at once.
    const std::string pipeName = "\\\\.\\pipe\\varnhold_zone_reads_" + std::to_string(GetCurrentProcessId());
    const char *name = pipeName.c_str();
    PipeServer server;
    server.bytes = file;
    server.dropAfter = dropAfter;
    server.pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1,
                                   2 * DB_READ_BLOCK_SIZE, 0, 0, nullptr);
    if (server.pipe == INVALID_HANDLE_VALUE)
        return LoadResult{false, "no pipe"};
    HANDLE thread = CreateThread(nullptr, 0, PipeServer::Serve, &server, 0, nullptr);
    HANDLE client = CreateFileA(name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    DWORD mode = PIPE_READMODE_MESSAGE;
    LoadResult result{false, "no pipe client"};
    if (client != INVALID_HANDLE_VALUE && SetNamedPipeHandleState(client, &mode, nullptr, nullptr))
        result = LoadFile(harness, "", "testzone", client);
    else if (client != INVALID_HANDLE_VALUE)
        CloseHandle(client);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(server.pipe);
    return result;
}

// Reads that complete after they were issued bring the same bytes as reads
// of a file in the system's cache, which complete as they are issued; a
// source that fails while a read waits is a read error.
TEST_F(ZoneFileTest, ReadsThatCompleteLaterArriveWhole)
{
    const uint32_t length = 6 * DB_READ_BLOCK_SIZE;
    std::string stream = LargeRawFileStream(length);
    std::string file = ZoneFile(stream);
    ASSERT_GT(file.size(), 2u * DB_READ_BLOCK_SIZE);
    LoadResult result = LoadThroughPipe(&harness, file, 0);
    ASSERT_TRUE(result.loaded) << result.error;
    ExpectTheLargeRawFile(harness, stream, length);

    result = LoadThroughPipe(&harness, file, 2);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ("Read error of file 'testzone'", result.error);
}

// The reader inflates ahead of short reads into its stage and inflates long
// reads in place. Raw files of every length around the stage, the reads and
// the input buffer, short ones between them, arrive byte for byte; a stream
// that ends inside any of them is corrupt.
TEST_F(ZoneFileTest, ReadsOfEveryLengthArriveWhole)
{
    const uint32_t lengths[] = {5,
                                DB_STAGE_SIZE - 1,
                                300,
                                DB_STAGE_SIZE,
                                DB_STAGE_SIZE + 1,
                                7,
                                3 * DB_READ_BLOCK_SIZE + 5,
                                DB_INPUT_BUFFER_SIZE - 1,
                                11,
                                DB_INPUT_BUFFER_SIZE,
                                DB_INPUT_BUFFER_SIZE + 1,
                                2,
                                3 * DB_INPUT_BUFFER_SIZE + 17,
                                40000};
    ZwZone *zone = ZW_CreateZone();
    std::vector<std::string> texts;
    uint32_t x = 99;
    for (uint32_t length : lengths)
    {
        std::string text(length, '\0');
        for (char &c : text)
        {
            x = x * 1103515245u + 12345u;
            c = (char)('a' + (x >> 16) % 26);
        }
        std::string name = "file" + std::to_string(texts.size()) + ".txt";
        ZW_AddRawFile(zone, name.c_str(), text.data(), length);
        texts.push_back(text);
    }
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
    ZW_DestroyZone(zone);
    std::string whole(stream.begin(), stream.end());
    LoadResult result = LoadBytes(&harness, Head() + Deflate(whole));
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(texts.size(), harness.added.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const RawFile *rawfile = (const RawFile *)harness.added[i].header;
        ASSERT_EQ((int)texts[i].size(), rawfile->len) << i;
        EXPECT_EQ(0, memcmp(texts[i].data(), rawfile->buffer, texts[i].size())) << i;
    }
    for (size_t keep : {whole.size() / 5, whole.size() / 2, whole.size() - 30000})
    {
        result = LoadBytes(&harness, Head() + Deflate(whole.substr(0, keep)));
        EXPECT_FALSE(result.loaded) << keep;
        EXPECT_EQ(Corrupt(), result.error) << keep;
    }
}

// Whether nothing holds the file open (an open that shares nothing succeeds).
bool FileIsClosed(const char *path)
{
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// A zone read through the reader's own thread, from a file opened for plain
// reading as the zone list opens one: whether it loads or an error ends it
// (past the first reads, with reads still to come), its message is the one
// its bytes give, the file is closed and the reader's thread is gone.
TEST_F(ZoneFileTest, ReaderThreadEndsWithTheLoadAndClosesTheFile)
{
    const uint32_t length = 32 * DB_READ_BLOCK_SIZE;
    const std::string stream = LargeRawFileStream(length);
    const std::string whole = ZoneFile(stream);
    ASSERT_GT(whole.size(), 16u * DB_READ_BLOCK_SIZE);
    // Stored deflate blocks (a head of 5 bytes, then LEN bytes): the one past
    // the file's middle gets a length check that does not match its length.
    std::string stored(compressBound((uLong)stream.size()), '\0');
    uLongf storedSize = (uLongf)stored.size();
    ASSERT_EQ(Z_OK, compress2((Bytef *)&stored[0], &storedSize, (const Bytef *)stream.data(), (uLong)stream.size(), 0));
    stored.resize(storedSize);
    size_t block = 2;
    while (block < stored.size() / 2)
        block += 5 + ((uint8_t)stored[block + 1] | (uint8_t)stored[block + 2] << 8);
    ASSERT_LT(block + 5, stored.size());
    stored[block + 3] ^= 1;
    const std::string damaged = Head() + stored;
    const struct
    {
        const char *what;
        std::string bytes;
        std::string message;     // "" when it loads
    } cases[] = {
        {"whole", whole, ""},
        {"a stored block past the middle damaged", damaged,
         "Fastfile for zone 'testzone' appears corrupt or unreadable (code 107.)"},
        {"cut at three fifths", whole.substr(0, whole.size() / 5 * 3), Corrupt()},
    };
    for (const auto &c : cases)
    {
        ASSERT_TRUE(WriteFile("threaded.ff", c.bytes)) << c.what;
        const int threadsBefore = testprocess::ProcessThreadCount();
        HANDLE handle = CreateFileA("threaded.ff", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_NO_BUFFERING, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, handle) << c.what;
        LoadResult result = LoadFile(&harness, "threaded.ff", "testzone", handle);
        EXPECT_EQ(c.message.empty(), result.loaded) << c.what;
        EXPECT_EQ(c.message, result.error) << c.what;
        EXPECT_TRUE(FileIsClosed("threaded.ff")) << c.what;
        EXPECT_EQ(threadsBefore, testprocess::ProcessThreadCount()) << c.what;
        if (result.loaded)
        {
            ExpectTheLargeRawFile(harness, stream, length);
        }
    }
}

// The inflated stream of a zone the writer built.
std::string BuiltStream(ZwZone *zone)
{
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
    ZW_DestroyZone(zone);
    return std::string(stream.begin(), stream.end());
}

// Held at each added asset, the walk looks whether the reader's thread has
// gone (waiting up to two seconds for it at the asset named "second").
struct ThreadGoneAtSecond
{
    static XAssetHeader Add(XAssetType type, XAssetHeader header)
    {
        XAssetHeader kept = KeepAsset(type, header);
        if (g_harness->added.back().name == "second")
        {
            for (int waited = 0; waited < 2000 && testprocess::ProcessThreadCount() != threadsBefore; ++waited)
                Sleep(1);
            gone = testprocess::ProcessThreadCount() == threadsBefore;
        }
        return kept;
    }
    static inline int threadsBefore;
    static inline bool gone;
};

// Stored blocks put the file's bytes where the stream's are: the big file
// ends inside the file's next to last read, "second" follows it there, and
// the bytes of "third" run into the last read, which the reader's thread
// makes while the walk is held at "second". The thread goes once it has
// made that read, without waiting for the walk to take it, and the zone
// loads whole.
TEST_F(ZoneFileTest, ReaderThreadGoesOnceItHasMadeTheLastRead)
{
    ZwZone *zone = ZW_CreateZone();
    const uint32_t bigLength = 10 * DB_READ_BLOCK_SIZE;
    std::string big(bigLength, '\0');
    uint32_t x = 11;
    for (char &c : big)
    {
        x = x * 1103515245u + 12345u;
        c = (char)(x >> 16);
    }
    ZW_AddRawFile(zone, "big.bin", big.data(), bigLength);
    ZW_AddRawFile(zone, "second", "2", 1);
    const std::string third(300000, 't');
    ZW_AddRawFile(zone, "third", third.data(), (uint32_t)third.size());
    const std::string stream = BuiltStream(zone);
    std::string stored(compressBound((uLong)stream.size()), '\0');
    uLongf storedSize = (uLongf)stored.size();
    ASSERT_EQ(Z_OK, compress2((Bytef *)&stored[0], &storedSize, (const Bytef *)stream.data(), (uLong)stream.size(), 0));
    stored.resize(storedSize);
    const std::string file = Head() + stored;
    ASSERT_EQ(11u, file.size() / DB_READ_BLOCK_SIZE);   // reads 0 to 11, the last one short
    ASSERT_TRUE(WriteFile("lastread.ff", file));
    DbLoaderHooks hooks = g_hooks;
    hooks.addAsset = ThreadGoneAtSecond::Add;
    ThreadGoneAtSecond::threadsBefore = testprocess::ProcessThreadCount();
    ThreadGoneAtSecond::gone = false;
    LoadResult result = LoadFile(&harness, "lastread.ff", "testzone", INVALID_HANDLE_VALUE, &hooks);
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_TRUE(ThreadGoneAtSecond::gone);
    ASSERT_EQ(3u, harness.added.size());
    const RawFile *first = (const RawFile *)harness.added[0].header;
    const RawFile *last = (const RawFile *)harness.added[2].header;
    ASSERT_EQ((int)bigLength, first->len);
    EXPECT_EQ(0, memcmp(big.data(), first->buffer, bigLength));
    ASSERT_EQ((int)third.size(), last->len);
    EXPECT_EQ(0, memcmp(third.data(), last->buffer, third.size()));
    EXPECT_EQ(ThreadGoneAtSecond::threadsBefore, testprocess::ProcessThreadCount());
}

// Texts are read in runs of the inflated bytes at hand: several times the
// stage's size of names and texts of every length, so that texts cross the
// edges of the stage's fills, arrive whole.
TEST_F(ZoneFileTest, TextsAcrossTheStagesEdgesArriveWhole)
{
    ZwZone *zone = ZW_CreateZone();
    std::vector<std::string> names;
    for (int i = 0; i < 40000; ++i)
    {
        std::string name = "TEXT_" + std::string(1 + i % 37, (char)('a' + i % 26)) + "_" + std::to_string(i);
        std::string text(1 + (i * 7) % 61, (char)('A' + i % 26));
        ZW_AddLocalize(zone, name.c_str(), text.c_str());
        names.push_back(name);
    }
    std::string stream = BuiltStream(zone);
    ASSERT_GT(stream.size(), 2u * DB_STAGE_SIZE);
    LoadResult result = LoadBytes(&harness, ZoneFile(stream));
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(names.size(), harness.added.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        ASSERT_EQ(names[i], harness.added[i].name) << i;
        const char *const *localize = (const char *const *)harness.added[i].header;
        ASSERT_EQ(std::string(1 + (i * 7) % 61, (char)('A' + i % 26)), localize[0]) << i;
    }
}

// Stored deflate blocks (a head of 5 bytes, then LEN bytes) of the stream,
// the one past the middle with a length check that does not match.
std::string StoredWithDamagePastTheMiddle(const std::string &stream)
{
    std::string stored(compressBound((uLong)stream.size()), '\0');
    uLongf storedSize = (uLongf)stored.size();
    EXPECT_EQ(Z_OK, compress2((Bytef *)&stored[0], &storedSize, (const Bytef *)stream.data(), (uLong)stream.size(), 0));
    stored.resize(storedSize);
    size_t block = 2;
    while (block < stored.size() / 2)
        block += 5 + ((uint8_t)stored[block + 1] | (uint8_t)stored[block + 2] << 8);
    EXPECT_LT(block + 5, stored.size());
    stored[block + 3] ^= 1;
    return Head() + stored;
}

struct SlowWalk
{
    static XAssetHeader Add(XAssetType type, XAssetHeader header)
    {
        Sleep(2);
        return KeepAsset(type, header);
    }
};

// A failure in the middle of the file counts where the walk reaches it,
// however far ahead of the walk the reads and inflate have gone: a walk
// slowed at every asset adds the same assets before the error as one at
// full speed, and only those before it.
TEST_F(ZoneFileTest, FailureInTheMiddleCountsWhereTheWalkReachesIt)
{
    ZwZone *zone = ZW_CreateZone();
    std::string text(96 * 1024, '\0');
    for (int i = 0; i < 40; ++i)
    {
        for (size_t k = 0; k < text.size(); ++k)
            text[k] = (char)('a' + (k * 31 + i) % 26);
        std::string name = "file" + std::to_string(i) + ".txt";
        ZW_AddRawFile(zone, name.c_str(), text.data(), (uint32_t)text.size());
    }
    const std::string file = StoredWithDamagePastTheMiddle(BuiltStream(zone));
    const std::string code107 = "Fastfile for zone 'testzone' appears corrupt or unreadable (code 107.)";
    LoadResult fast = LoadBytes(&harness, file);
    EXPECT_FALSE(fast.loaded);
    EXPECT_EQ(code107, fast.error);
    const size_t addedFast = harness.added.size();
    EXPECT_GT(addedFast, 10u);
    EXPECT_LT(addedFast, 30u);

    ASSERT_TRUE(WriteFile("slow.ff", file));
    DbLoaderHooks hooks = g_hooks;
    hooks.addAsset = SlowWalk::Add;
    LoadResult slow = LoadFile(&harness, "slow.ff", "testzone", INVALID_HANDLE_VALUE, &hooks);
    EXPECT_FALSE(slow.loaded);
    EXPECT_EQ(code107, slow.error);
    EXPECT_EQ(addedFast, harness.added.size());
}

struct StopAtFirstAsset
{
    static XAssetHeader Add(XAssetType, XAssetHeader)
    {
        Com_Error(ERR_DROP, "the walk stops here");
        return XAssetHeader{};
    }
};

// An error of the walk (here one its first asset raises) unwinds out of it
// with megabytes of the file still to read: the close stops the reads, the
// file is closed, no thread of the reader is left, and the next load of the
// same file brings every byte.
TEST_F(ZoneFileTest, LoadEndedByTheWalkClosesTheFileAndTheNextLoads)
{
    ZwZone *zone = ZW_CreateZone();
    ZW_AddRawFile(zone, "first.txt", "first", 5);
    const uint32_t length = 12 * DB_READ_BLOCK_SIZE;
    std::string big(length, '\0');
    uint32_t x = 7;
    for (char &c : big)
    {
        x = x * 1103515245u + 12345u;
        c = (char)('a' + (x >> 16) % 26);
    }
    ZW_AddRawFile(zone, "big.txt", big.data(), length);
    ASSERT_TRUE(WriteFile("stopped.ff", ZoneFile(BuiltStream(zone))));
    DbLoaderHooks hooks = g_hooks;
    hooks.addAsset = StopAtFirstAsset::Add;
    const int threadsBefore = testprocess::ProcessThreadCount();
    for (int round = 0; round < 3; ++round)
    {
        LoadResult result = LoadFile(&harness, "stopped.ff", "testzone", INVALID_HANDLE_VALUE, &hooks);
        EXPECT_FALSE(result.loaded) << round;
        EXPECT_EQ("the walk stops here", result.error) << round;
        EXPECT_TRUE(FileIsClosed("stopped.ff")) << round;
        EXPECT_EQ(threadsBefore, testprocess::ProcessThreadCount()) << round;
    }
    LoadResult result = LoadFile(&harness, "stopped.ff");
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(2u, harness.added.size());
    const RawFile *rawfile = (const RawFile *)harness.added[1].header;
    ASSERT_EQ((int)length, rawfile->len);
    EXPECT_EQ(0, memcmp(big.data(), rawfile->buffer, length));
}

// Stands in for the Database thread where none runs: the thread events exist.
void NoDatabaseThread(unsigned)
{
}

// The read event, cleared once the zone's head is read, pauses the reads
// (the one asked for before may still come) and the load; set again, the
// load goes on and brings every byte.
struct PausingHooks
{
    static void Alloc(const uint32_t *blockSize, XZone *zone)
    {
        GuardAlloc(blockSize, zone);
        Sys_ResetEvent(EVENT_FILE_READS_ALLOWED);
        InterlockedExchange(&cleared, 1);
    }
    static inline volatile LONG cleared;
};

TEST_F(ZoneFileTest, ReadingPausesWhileTheReadEventIsClear)
{
    if (!Sys_GetEventHandle(EVENT_FILE_READS_ALLOWED))
    {
        ASSERT_TRUE(Sys_SpawnDatabaseThread(NoDatabaseThread));
    }
    const uint32_t length = 16 * DB_READ_BLOCK_SIZE;
    const std::string stream = LargeRawFileStream(length);
    const std::string file = ZoneFile(stream);
    ASSERT_TRUE(WriteFile("paused.ff", file));
    // The reads after the first, which the progress counts.
    const float counted = (float)((file.size() + DB_READ_BLOCK_SIZE - 1) / DB_READ_BLOCK_SIZE - 1);
    ASSERT_GT(counted, 4.0f);

    DbLoaderHooks hooks = g_hooks;
    hooks.allocZoneMemory = PausingHooks::Alloc;
    PausingHooks::cleared = 0;
    DB_ResetZoneProgress();     // as the zone list does before each zone
    volatile LONG finished = 0;
    LoadResult result;
    std::thread loader([&] {
        result = LoadFile(&harness, "paused.ff", "testzone", INVALID_HANDLE_VALUE, &hooks);
        InterlockedExchange(&finished, 1);
    });
    while (!PausingHooks::cleared)
        Sleep(1);
    Sleep(150);
    const float whilePaused = DB_GetLoadProgress();
    const bool finishedWhilePaused = finished != 0;
    Sys_SetEvent(EVENT_FILE_READS_ALLOWED);
    loader.join();
    EXPECT_FALSE(finishedWhilePaused);
    EXPECT_LE(whilePaused * counted, 1.0f + 1e-4f);
    ASSERT_TRUE(result.loaded) << result.error;
    ExpectTheLargeRawFile(harness, stream, length);
    EXPECT_FLOAT_EQ(1.0f, DB_GetLoadProgress());
    DB_ResetZoneProgress();
}

TEST_F(ZoneFileTest, ProgressRunsOnlyForZonesOfAMegabyteOrMore)
{
    const struct
    {
        std::string stream;
        float progress;
    } cases[] = {{SampleStream(), 0.0f}, {LargeRawFileStream(2 * 1024 * 1024), 1.0f}};
    for (const auto &c : cases)
    {
        DB_ResetZoneProgress();
        EXPECT_EQ(0.0f, DB_GetLoadProgress());
        LoadResult result = LoadBytes(&harness, ZoneFile(c.stream));
        ASSERT_TRUE(result.loaded) << result.error;
        EXPECT_FLOAT_EQ(c.progress, DB_GetLoadProgress());
    }
    DB_ResetZoneProgress();
}
} // namespace
