// Segment 1 of a save (the weapon list and the config strings) and the older
// layouts a version-295 save holds: its 32 hint strings and its client
// record in pieces.
#include "tests/game/save/g_archive_fixture.h"

#include <string>

#include "server/server.h"

namespace archivetest
{
namespace
{
struct Bytes
{
    std::vector<uint8_t> b;
    void Int(int32_t v) { b.insert(b.end(), reinterpret_cast<uint8_t *>(&v), reinterpret_cast<uint8_t *>(&v) + 4); }
    void Short(int16_t v) { b.insert(b.end(), reinterpret_cast<uint8_t *>(&v), reinterpret_cast<uint8_t *>(&v) + 2); }
    void Byte(uint8_t v) { b.push_back(v); }
    void Text(const std::string &t) { b.insert(b.end(), t.begin(), t.end()); }
    void ShortName(const std::string &t)
    {
        Byte((uint8_t)t.size());
        Text(t);
    }
    void LongName(const std::string &t)
    {
        Short((int16_t)t.size());
        Text(t);
    }
};

// A memory file over the bytes as one segment 0.
MemoryFile *Open(std::vector<uint8_t> &bytes)
{
    static MemoryFile file;
    const int32_t length = (int32_t)bytes.size() + 4;
    bytes.insert(bytes.begin(), reinterpret_cast<const uint8_t *>(&length), reinterpret_cast<const uint8_t *>(&length) + 4);
    MemFile_InitForReading(&file, bytes.data(), (int)bytes.size(), false, MEMFILE_PLAIN);
    return &file;
}

// Every config string of the saved ranges as "cs<index>", except the hint
// range, which holds `hints` strings "hint<i>".
Bytes ConfigStrings(int hints)
{
    Bytes out;
    for (int r = 0; r < ARCHIVE_CONFIG_RANGE_COUNT; ++r)
    {
        const ArchiveConfigRange &range = g_archiveConfigRanges[r];
        const int count = r == ARCHIVE_HINT_RANGE ? hints : range.count;
        for (int i = 0; i < count; ++i)
        {
            if (r == ARCHIVE_MODEL_RANGE)
                out.LongName(i == 1 ? "xmodel/barrel" : "");
            else
                out.LongName(r == ARCHIVE_HINT_RANGE ? "hint" + std::to_string(i) : "cs" + std::to_string(range.first + i));
        }
    }
    return out;
}

std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, (int)sizeof(text));
    return text;
}

TEST_F(ArchiveTest, AVersion295SaveReadsItsThirtyTwoHintStringsAndLeavesTheRestEmpty)
{
    SV_ResetConfigstrings();
    level.initializing = 1;   // a load reads them during the level start
    for (int index = 333; index < 381; ++index)
        SV_SetConfigstring(index, "stale");
    Bytes old = ConfigStrings(ARCHIVE_OLD_HINT_COUNT);
    MemoryFile *file = Open(old.b);
    ASSERT_EQ(-1, testerrors::RaiseOf([&] { G_LoadConfigStrings(file, ARCHIVE_SAVE_VERSION_OLD); }).code);
    EXPECT_FALSE(file->hasError);
    EXPECT_EQ("hint0", Configstring(333));
    EXPECT_EQ("hint31", Configstring(364));
    for (int index = 365; index < 381; ++index)
        EXPECT_EQ("", Configstring(index)) << index;
    EXPECT_EQ("cs1404", Configstring(1404)) << "the ranges after the hints are read from their place";
    EXPECT_EQ("cs270", Configstring(270));
    // The model slot that was empty maps to 0; the barrel to its index now.
    EXPECT_EQ(0, G_MapSavedModel(0));
    EXPECT_EQ(G_ModelIndex("xmodel/barrel"), G_MapSavedModel(1));
    G_ResetModelMap();

    Bytes current = ConfigStrings(48);
    file = Open(current.b);
    ASSERT_EQ(-1, testerrors::RaiseOf([&] { G_LoadConfigStrings(file, SAVE_CURRENT_VERSION); }).code);
    EXPECT_EQ("hint47", Configstring(380));
    G_ResetModelMap();
    level.initializing = 0;
}

// Each model slot holds the model its saved name names once the names are
// read back: a slot this level's start filled with another model (or left
// to what an earlier level had there) takes the saved one; a slot of the
// same name keeps the model the start chose for it.
TEST_F(ArchiveTest, AModelSlotTheSaveNamesOtherwiseTakesTheSavedModel)
{
    const struct
    {
        const char *startName;     // what the level's start registered in slot 1
        const char *startModel;    // the model it gave the slot
        const char *loadedModel;   // the slot's model after the load
    } cases[] = {
        {"props/crate", "props/crate", "xmodel/barrel"},
        {"xmodel/barrel", "props/crate", "props/crate"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.startName);
        SV_ResetConfigstrings();
        level.initializing = 1;
        ASSERT_EQ(1, G_ModelIndex(c.startName));
        G_OverrideModel(1, c.startModel);
        Bytes saved = ConfigStrings(48);   // slot 1: "xmodel/barrel"
        MemoryFile *file = Open(saved.b);
        ASSERT_EQ(-1, testerrors::RaiseOf([&] { G_LoadConfigStrings(file, SAVE_CURRENT_VERSION); }).code);
        EXPECT_EQ(1, G_MapSavedModel(1));
        EXPECT_TRUE(G_ModelIndexIsNamed(1, c.loadedModel));
        G_ResetModelMap();
        level.initializing = 0;
    }
}

TEST_F(ArchiveTest, AConfigStringLengthOutside0To1023IsTheBadSaveError)
{
    for (int16_t length : {(int16_t)-1, (int16_t)1024, (int16_t)-32768})
    {
        Bytes bytes;
        bytes.Short(length);
        bytes.Text(std::string(64, 'x'));
        MemoryFile *file = Open(bytes.b);
        const testerrors::Raised raised = testerrors::RaiseOf([&] { G_LoadConfigStrings(file, SAVE_CURRENT_VERSION); });
        EXPECT_EQ(ERR_DROP, raised.code) << length;
        EXPECT_NE(std::string::npos, raised.message.find("GAME_ERR_SAVEGAME_BAD")) << raised.message;
    }
    G_ResetModelMap();
}

TEST_F(ArchiveTest, AWeaponCountOutsideTheWeaponTableIsRefused)
{
    for (int32_t count : {0, -3, 129})
    {
        Bytes bad;
        bad.Int(count);
        MemoryFile *file = Open(bad.b);
        EXPECT_EQ(ERR_DROP, testerrors::RaiseOf([&] { G_CheckWeaponList(file); }).code) << count;
    }
}

// The older client record: pieces at 0 (8360 bytes), 8364 (244), 8608
// (144), 8756 (4) and 8760 (268); the bytes between them keep their value.
TEST_F(ArchiveTest, AVersion295ClientBlockIsReadInItsOlderPieces)
{
    Bytes bytes;
    const struct
    {
        int at, size;
        uint8_t fill;
    } pieces[] = {{0, 8360, 0x11}, {8364, 244, 0x22}, {8608, 144, 0x33}, {8756, 4, 0x44}, {8760, 268, 0x55}};
    for (const auto &piece : pieces)
        bytes.b.insert(bytes.b.end(), (size_t)piece.size, piece.fill);
    MemoryFile *file = Open(bytes.b);
    static GameClient client;
    memset(&client, 0xEE, sizeof(client));
    // The table's fields as a saved image holds them: none set.
    uint8_t *raw = reinterpret_cast<uint8_t *>(&client);
    std::vector<uint8_t> &b = bytes.b;
    // A record offset's place in the pieces: 4 bytes are missing before 8364
    // and 4 more before 8756.
    auto zero = [&](size_t offset, size_t size) {
        memset(b.data() + 4 + offset - (offset >= 8756 ? 8 : offset >= 8364 ? 4 : 0), 0, size);
    };
    zero(offsetof(GameClient, leanHitbox), 4);
    zero(offsetof(GameClient, useHoldEnt), 4);
    zero(offsetof(GameClient, lookAtEnt), 4);
    zero(offsetof(GameClient, ps.viewmodelIndex), 4);
    MemFile_InitForReading(file, b.data(), (int)b.size(), false, MEMFILE_PLAIN);
    ASSERT_EQ(-1, testerrors::RaiseOf([&] { Archive_ReadClientImage(file, &client, ARCHIVE_SAVE_VERSION_OLD); }).code);
    EXPECT_FALSE(file->hasError);
    EXPECT_EQ(0x11, raw[8359]);
    EXPECT_EQ(0xEE, raw[8360]) << "four bytes the old layout lacked";
    EXPECT_EQ(0x22, raw[8364]);
    EXPECT_EQ(0x22, raw[8607]);
    EXPECT_EQ(0x33, raw[8608]);
    EXPECT_EQ(0xEE, raw[8752]);
    EXPECT_EQ(0x44, raw[8756]);
    EXPECT_EQ(0x55, raw[8760]);
    EXPECT_EQ(0x55, raw[9027]);
    EXPECT_EQ(0xEE, raw[9028]);
    EXPECT_EQ(nullptr, client.leanHitbox);
    EXPECT_EQ(0, client.lookAtEnt.number);
}
}   // namespace
}   // namespace archivetest
