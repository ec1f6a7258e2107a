// Fonts, menu files and menus: written by the zone writer and rebuilt by the
// loader; item data by item type, key-handler lists, statements, parents.
#include "tests/fastfile/gameplay_zone_fixture.h"

using namespace gameplayzone;

namespace
{
// Builds fonts, menus and menu files with the zone writer, loads them through the fixture and
// reads the rebuilt records at fixed byte offsets. The offsets passed to PtrAt, TextAt and At are
// the record layouts, so a layout change in the loader must be matched here. Results are looked up
// by asset type and name in what the harness recorded as added, and pointers are followed from
// there. The font tests also compare raw stream bytes and check that damaged glyph tables refuse
// the whole zone.
class UiLayoutTest : public GameplayZoneTest
{
};

// Glyph bytes of a sound font: the characters 32 to 127 in order, then the
// letters of `extra`; each record's other bytes count up.
std::vector<uint8_t> FontGlyphs(const std::vector<int> &extra)
{
    std::vector<int> letters;
    for (int i = 0; i < 96; ++i)
        letters.push_back(32 + i);
    letters.insert(letters.end(), extra.begin(), extra.end());
    std::vector<uint8_t> glyphs(letters.size() * 24);
    // The count starts at 1 and wraps at 256, so neighbouring records differ and a shifted copy
    // would show up.
    for (size_t i = 0; i < glyphs.size(); ++i)
        glyphs[i] = (uint8_t)(i + 1);
    for (size_t i = 0; i < letters.size(); ++i)
    {
        // The letter takes the first two bytes, low byte first: 0x2A0 is stored as A0 02.
        glyphs[24 * i] = (uint8_t)letters[i];
        glyphs[24 * i + 1] = (uint8_t)(letters[i] >> 8);
    }
    return glyphs;
}

TEST_F(UiLayoutTest, FontGlyphsFollowAndTheStreamBytesMatchTheTable)
{
    const std::vector<uint8_t> glyphs = FontGlyphs({0x100, 0x2A0});
    testzones::Zone zone;
    ZwRec font =
        ZW_BuildFont(zone, "fonts/consolefont", ZwLinkedAsset(), ZwLinkedAsset(), glyphs.data(), 98, 12);
    ZW_AddAsset(zone, ZW_TYPE_FONT, font);
    std::vector<uint8_t> stream = testzones::Stream(zone);
    testzones::Bytes want;
    // The record comes first, with 0xFFFFFFFF for the name and glyph pointers whose data follows.
    // The 12 stands before the glyph count 98, the reverse of the ZW_BuildFont arguments. The
    // glyphs come straight after the name, because their alignment in memory adds no bytes to the
    // stream.
    want.u32(0xFFFFFFFFu).u32(12).u32(98).u32(0).u32(0).u32(0xFFFFFFFFu).text("fonts/consolefont");
    // The first glyph pinned byte for byte: letter 32, then its counted bytes.
    const uint8_t first[24] = {32, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    want.raw(first, 24);
    // Compares only as many bytes as were pinned, so the glyphs after the first are left to the
    // memcmp after loading.
    EXPECT_EQ(StreamBytes(stream, font, (uint32_t)want.data.size()), want.data);

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *loaded = Find(ASSET_TYPE_FONT, "fonts/consolefont");
    ASSERT_NE(loaded, nullptr);
    const uint8_t *g = (const uint8_t *)PtrAt(loaded->header, 20);
    ASSERT_TRUE(InVirtual(g, 4));
    EXPECT_EQ(memcmp(g, glyphs.data(), glyphs.size()), 0);
}

// A zone's glyphs get a font file's checks at load: a font the renderer
// would refuse from a file refuses its zone. The least record of a default
// font (no glyphs) loads; registration refuses it later.
TEST_F(UiLayoutTest, AZoneFontIsRefusedForWhatAFontFileIsRefused)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> glyphs;
        uint32_t count;
        bool loads;
    };
    std::vector<uint8_t> swapped = FontGlyphs({});
    // Records 14 and 15 hold 32 + 14 = 46 and 47. Swapping the low bytes is enough, since both
    // high bytes are 0.
    std::swap(swapped[24 * 14], swapped[24 * 15]);    // '.' and '/'
    // The count is passed apart from the glyph bytes: the 95 case has 96 records to hand but
    // declares one fewer. Letters after the first 96 must strictly ascend, so 300, 300 is refused
    // as well as 301, 300.
    const Case cases[] = {
        {"the characters 32 to 127 and two more", FontGlyphs({300, 301}), 98, true},
        {"no glyphs", {}, 0, true},
        {"95 glyphs", FontGlyphs({}), 95, false},
        {"two of the first 96 swapped", swapped, 96, false},
        {"the rest unsorted", FontGlyphs({301, 300}), 98, false},
        {"the rest with a letter twice", FontGlyphs({300, 300}), 98, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        testzones::Zone zone;
        ZW_AddFont(zone, "fonts/damaged", ZwLinkedAsset(), ZwLinkedAsset(), c.glyphs.empty() ? nullptr : c.glyphs.data(),
                   c.count, 12);
        const ffzone::LoadResult result = Load(zone);
        EXPECT_EQ(c.loads, result.loaded) << result.error;
        if (!c.loads)
        {
            // Failing to load is not enough: the refusal must be the corrupt-zone error.
            EXPECT_NE(result.error.find("is corrupt or unreadable."), std::string::npos) << result.error;
        }
    }
}

ZwItemDef Item(int32_t type)
{
    ZwItemDef item;
    item.type = type;
    return item;
}

TEST_F(UiLayoutTest, MenuItemsHandlersAndStatementsRebuild)
{
    testzones::Zone zone;
    ZwMenuDef menu;
    menu.window.name = "main";
    menu.window.text52 = "window text";
    menu.text156 = "t156";
    menu.texts196[3] = "t208";
    menu.keyHandlers = {{27, "close main"}, {13, nullptr}, {9, "next"}};
    ZwUiOperand text;
    text.type = 2;
    text.text = "operand text";
    ZwUiOperand absent;            // not present: its -1 is no text
    absent.present = 0;
    absent.type = 2;
    absent.value = 0xFFFFFFFFu;
    ZwUiOperand none;
    // A null operand is a null pointer in the array, unlike the absent one above, which still has
    // a record of its own.
    none.null = true;
    menu.statement216.operands = {text, absent, none};
    menu.text228 = "t228";

    // The item type decides what offset 304 holds: types 6, 0 and 12 point to a separate record
    // there, type 13 points straight at a text, and type 5 keeps a bare number.
    menu.items.push_back(Item(6));
    menu.items[0].listText288 = "list text";
    menu.items.push_back(Item(0));
    menu.items[1].plainData = {1, 2, 3, 4};
    menu.items.push_back(Item(12));
    menu.items[2].multiTexts[0] = "first";
    menu.items[2].multiTexts[63] = "last";
    menu.items.push_back(Item(13));
    menu.items[3].text = "item text";
    menu.items.push_back(Item(13));                  // a 0 text stays null
    menu.items.push_back(Item(5));                   // no pointer: stored as it is
    // The same value marks following data in a pointer field, so this shows that the loader leaves
    // it alone for type 5.
    menu.items[5].rawTypeData = 0xFFFFFFFFu;
    menu.items[5].texts[0] = "t224";
    menu.items[5].texts[11] = "t276";
    menu.items[5].text284 = "t284";
    menu.items[5].keyHandlers = {{1, "item key"}};
    menu.items[5].statements[7].operands = {text};
    ZW_AddMenuDef(zone, menu);

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *loaded = Find(ASSET_TYPE_MENU, "main");
    ASSERT_NE(loaded, nullptr);
    const void *m = loaded->header;
    EXPECT_STREQ(TextAt(m, 52), "window text");
    EXPECT_STREQ(TextAt(m, 156), "t156");
    // Entry 3 of the texts that start at 196: 196 + 3 * 4 = 208.
    EXPECT_STREQ(TextAt(m, 208), "t208");
    EXPECT_STREQ(TextAt(m, 228), "t228");

    // Three handlers, each aligned to 4, each pointing at the next.
    const char *h = (const char *)PtrAt(m, 212);
    std::vector<std::string> actions;
    // The chain is followed through the next pointer at 8. Stopping at four lets a list that is
    // too long or loops fail the comparison below instead of running on.
    for (int n = 0; h && n < 4; ++n, h = (const char *)PtrAt(h, 8))
    {
        EXPECT_TRUE(InVirtual(h, 4));
        actions.push_back(TextAt(h, 4) ? TextAt(h, 4) : "(null)");
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"close main", "(null)", "next"}));

    // A statement is a count followed by a pointer to an array of operand pointers, here at 216
    // and 220.
    ASSERT_EQ(At<int32_t>(m, 216), 3);
    void *const *operands = (void *const *)PtrAt(m, 220);
    ASSERT_TRUE(InVirtual(operands, 4));
    EXPECT_STREQ(TextAt(operands[0], 8), "operand text");
    // The value is kept as stored because the operand is marked not present; a present operand of
    // type 2 has a text pointer here.
    EXPECT_EQ(At<uint32_t>(operands[1], 8), 0xFFFFFFFFu);
    EXPECT_EQ(operands[2], nullptr);

    ASSERT_EQ(At<int32_t>(m, 164), 6);
    void *const *items = (void *const *)PtrAt(m, 284);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(InVirtual(items[i], 4)) << i;
        // Every item points at the menu's pool record.
        EXPECT_EQ(PtrAt(items[i], 232), m) << i;
    }
    EXPECT_STREQ(TextAt(PtrAt(items[0], 304), 288), "list text");
    // The bytes 1, 2, 3, 4 read as one little-endian word.
    EXPECT_EQ(At<uint32_t>(PtrAt(items[1], 304), 0), 0x04030201u);
    EXPECT_STREQ(TextAt(PtrAt(items[2], 304), 0), "first");
    // Text 63 is the last of 64 pointers: 128 + 31 * 4 = 252 = 63 * 4.
    EXPECT_STREQ(TextAt(PtrAt(items[2], 304), 128 + 31 * 4), "last");
    EXPECT_STREQ(TextAt(items[3], 304), "item text");
    EXPECT_EQ(PtrAt(items[4], 304), nullptr);
    EXPECT_EQ(At<uint32_t>(items[5], 304), 0xFFFFFFFFu);
    EXPECT_STREQ(TextAt(items[5], 224), "t224");
    // The item texts are not one unbroken run: text 11 is at 276, where a run from 224 would put
    // it at 268.
    EXPECT_STREQ(TextAt(items[5], 276), "t276");
    EXPECT_STREQ(TextAt(items[5], 284), "t284");
    EXPECT_STREQ(TextAt(PtrAt(items[5], 280), 4), "item key");
    // Statement 7 of the item has its count at 368 and its operand array pointer 4 bytes later.
    void *const *last = (void *const *)PtrAt(items[5], 368 + 4);
    EXPECT_STREQ(TextAt(last[0], 8), "operand text");
}

TEST_F(UiLayoutTest, MenusOfAMenuFileAndAMenuOnItsOwnAreBothAdded)
{
    testzones::Zone zone;
    ZwMenuDef a, b, alone;
    a.window.name = "menu_a";
    a.items.push_back(Item(1));
    b.window.name = "menu_b";
    alone.window.name = "menu_alone";
    alone.items.push_back(Item(1));
    // The record is kept in a variable because it is used twice: inside the menu file, and again
    // by the ZW_AddAssetRef entry below.
    ZwRec menuA = ZW_BuildMenuDef(zone, a);
    ZW_AddMenuFile(zone, "ui/test.menu", {ZW_Follows(menuA, true), ZW_Follows(ZW_BuildMenuDef(zone, b))});
    ZW_AddMenuDef(zone, alone);
    ZW_AddAssetRef(zone, ZW_TYPE_MENU, menuA);
    // A menu file with no menus must load and be added too.
    ZW_AddMenuFile(zone, "ui/default.menu", {});

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *file = Find(ASSET_TYPE_MENUFILE, "ui/test.menu");
    const ffzone::AddedAsset *menuAdded = Find(ASSET_TYPE_MENU, "menu_a");
    const ffzone::AddedAsset *aloneAdded = Find(ASSET_TYPE_MENU, "menu_alone");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(menuAdded, nullptr);
    ASSERT_NE(aloneAdded, nullptr);
    ASSERT_NE(Find(ASSET_TYPE_MENU, "menu_b"), nullptr);
    // Added once each: the later entry names menu_a's alias slot.
    EXPECT_EQ(harness.added.size(), 5u);
    // Two menu files and three menus make the five. The menu file's array must hold the added
    // menu's own header, so both ways to reach menu_a give one record.
    void *const *menus = (void *const *)PtrAt(file->header, 8);
    EXPECT_EQ(menus[0], menuAdded->header);
    for (const ffzone::AddedAsset *menu : {menuAdded, aloneAdded})
    {
        // The parent pointer must be right both for a menu loaded inside a menu file and for one
        // loaded as its own asset.
        void *const *items = (void *const *)PtrAt(menu->header, 284);
        EXPECT_EQ(PtrAt(items[0], 232), menu->header) << menu->name;
    }
}

TEST_F(UiLayoutTest, ALongKeyHandlerListLoadsWithoutNesting)
{
    // The list is a chain of records; its length is bounded by the block,
    // not by a depth limit.
    testzones::Zone zone;
    ZwMenuDef menu;
    menu.window.name = "long";
    // Each key is its own index, so the walk below can check the order as well as the length.
    for (int i = 0; i < 1000; ++i)
        menu.keyHandlers.push_back({i, nullptr});
    ZW_AddMenuDef(zone, menu);
    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const char *h = (const char *)PtrAt(Find(ASSET_TYPE_MENU, "long")->header, 212);
    int count = 0;
    // Runs until the null next pointer of the last handler; the keys must read 0 to 999 in turn.
    for (; h; h = (const char *)PtrAt(h, 8))
        EXPECT_EQ(At<int32_t>(h, 0), count++);
    EXPECT_EQ(count, 1000);
}
} // namespace
