// Layouts of the user-interface assets: fonts, menu files and menus with
// their items, key handlers and statements.
#include "database/db_layout.h"

#include <stddef.h>

#include "core/core.h"
#include "renderer/renderer.h"

namespace
{
// Members are named by byte offset, here and in the records below: material12 sits at 12, after
// name (4), plain4 (4) and glyphCount (4). The `plain` bytes hold nothing the loader follows and
// stay as read.
struct FontRecord
{
    const char *name;
    uint8_t plain4[4];
    int glyphCount;
    void *material12;
    void *material16;
    void *glyphs;               // 24-byte glyphs
};
static_assert(sizeof(FontRecord) == 24, "Font layout");

// The window part at the start of every menu and item.
struct WindowDef
{
    const char *name;
    uint8_t plain4[48];
    const char *text52;
    uint8_t plain56[96];
    void *material;
};
// The sum only works with 4-byte pointers: 4 + 48 + 4 + 96 + 4 = 156.
static_assert(sizeof(WindowDef) == 156, "WindowDef layout");
static_assert(offsetof(WindowDef, text52) == 52 && offsetof(WindowDef, material) == 152, "WindowDef layout");

// A linked list of key handlers.
struct ExecKeyHandler
{
    uint8_t plain0[4];
    const char *text4;
    ExecKeyHandler *next;
};
static_assert(sizeof(ExecKeyHandler) == 12, "ExecKeyHandler layout");

enum
{
    UI_OPERAND_STRING = 2,
};

// `value` is a text pointer only if `present` is nonzero and `type` is UI_OPERAND_STRING.
// Otherwise its four bytes are plain data and must not be followed.
struct UiOperand
{
    int present;
    int type;
    union
    {
        const char *text;
        uint32_t plain;
    } value;
};
static_assert(sizeof(UiOperand) == 12, "UiOperand layout");

// `operands` points to an array of `count` pointers, each to its own operand record, and single
// entries may be null.
struct UiStatement
{
    int count;
    UiOperand **operands;
};
static_assert(sizeof(UiStatement) == 8, "UiStatement layout");

struct ItemDataList
{
    uint8_t plain0[288];
    const char *text288;
    uint8_t plain292[60];
    void *materials[3];
};
static_assert(sizeof(ItemDataList) == 364, "ItemDataList layout");
static_assert(offsetof(ItemDataList, materials) == 352, "ItemDataList layout");

enum
{
    UI_MULTI_COUNT = 32,
};

// Two runs of 32 text pointers, 128 bytes each, so the second starts at 128 and the plain tail at
// 256.
struct ItemDataMulti
{
    const char *texts0[UI_MULTI_COUNT];
    const char *texts128[UI_MULTI_COUNT];
    uint8_t plain256[136];
};
static_assert(sizeof(ItemDataMulti) == 392, "ItemDataMulti layout");

enum
{
    UI_ITEM_TYPE_LIST = 6,
    UI_ITEM_TYPE_MULTI = 12,
    UI_ITEM_TYPE_TEXT = 13,
    UI_ITEM_PLAIN_DATA_SIZE = 32,
    // Counts text224 together with the 11 entries of texts236, which is why Load_ItemDef passes
    // this number less one.
    UI_ITEM_TEXT_COUNT = 12,
    UI_ITEM_STATEMENT_COUNT = 8,
};

struct ItemDef;

struct ItemDef
{
    WindowDef window;
    uint8_t plain156[24];
    int type;
    uint8_t plain184[40];
    const char *text224;
    uint8_t plain228[4];
    // Not resolved by Load_ItemDef. DB_AddLoadedMenu overwrites it once the owning menu has been
    // added.
    void *parent;
    const char *texts236[11];
    ExecKeyHandler *keyHandlers;
    const char *text284;
    uint8_t plain288[4];
    void *sound;
    uint8_t plain296[8];
    // `type` decides which member is valid. For types that Load_ItemTypeData doesn't handle the
    // stored bits remain, so a nonzero value alone doesn't prove there is a pointer here; test
    // `type` first.
    union
    {
        void *data;
        ItemDataList *list;
        ItemDataMulti *multi;
        const char *text;
    } typeData;
    uint8_t plain308[4];
    UiStatement statements[UI_ITEM_STATEMENT_COUNT];
};
static_assert(sizeof(ItemDef) == 376, "ItemDef layout");
static_assert(offsetof(ItemDef, type) == 180 && offsetof(ItemDef, text224) == 224 && offsetof(ItemDef, parent) == 232 &&
                  offsetof(ItemDef, texts236) == 236 && offsetof(ItemDef, keyHandlers) == 280 &&
                  offsetof(ItemDef, text284) == 284 && offsetof(ItemDef, sound) == 292 &&
                  offsetof(ItemDef, typeData) == 304 && offsetof(ItemDef, statements) == 312,
              "ItemDef layout");

struct MenuDef
{
    WindowDef window;
    const char *text156;
    uint8_t plain160[4];
    int itemCount;
    uint8_t plain168[28];
    const char *texts196[4];
    ExecKeyHandler *keyHandlers;
    UiStatement statement216;
    const char *text224;
    const char *text228;
    uint8_t plain232[36];
    UiStatement statement268;
    UiStatement statement276;
    ItemDef **items;
};
static_assert(sizeof(MenuDef) == 288, "MenuDef layout");
static_assert(offsetof(MenuDef, itemCount) == 164 && offsetof(MenuDef, texts196) == 196 &&
                  offsetof(MenuDef, keyHandlers) == 212 && offsetof(MenuDef, statement216) == 216 &&
                  offsetof(MenuDef, text224) == 224 && offsetof(MenuDef, statement268) == 268 &&
                  offsetof(MenuDef, items) == 284,
              "MenuDef layout");

// After loading, each entry of `menus` refers to a menu asset, not to a record owned by the file.
struct MenuFile
{
    const char *name;
    int menuCount;
    void **menus;
};
static_assert(sizeof(MenuFile) == 12, "MenuFile layout");

// Types whose data is a 32-byte block without pointers. UI_ITEM_TYPE_MULTI and UI_ITEM_TYPE_TEXT
// must stay out of this list: Load_ItemTypeData asks here before it tests for them, so their texts
// would no longer be loaded.
bool UI_ItemTypeHasPlainData(int type)
{
    switch (type)
    {
    case 0: case 4: case 9: case 10: case 11: case 14: case 16: case 17: case 18:
        return true;
    default:
        return false;
    }
}

void Load_Font(void *record)
{
    FontRecord *font = (FontRecord *)record;
    DB_LoadXString(&font->name);
    DB_LoadAssetPtrOfType(&font->material12, ASSET_TYPE_MATERIAL);
    DB_LoadAssetPtrOfType(&font->material16, ASSET_TYPE_MATERIAL);
    // The result is not needed: glyphs have no pointers to walk, and the check below reads them
    // through font->glyphs, whether this call loaded them or found them already loaded.
    DB_LoadShared(&font->glyphs, font->glyphCount, 24, 4, nullptr);
    // The glyphs get the checks of a font file: text drawing indexes the
    // first 96 directly and searches the rest. A record without glyphs is
    // the least record of a default font, which registration refuses.
    if (font->glyphCount == 0 && !font->glyphs)
        return;
    // A non-null result is the reason for the refusal, printed before the zone is given up. The
    // name may be null, hence the empty text in its place.
    if (const char *refusal = R_FontGlyphsRefusal((const Glyph *)font->glyphs, font->glyphCount))
    {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Font '%s' refused: %s\n", font->name ? font->name : "", refusal);
        DB_ZoneCorrupt();
    }
}

// The stream holds the data behind the pointers in the order they are loaded, here by rising
// offset: 0, 52, 152. Swapping two calls would make each read the other's bytes.
void Load_WindowDef(WindowDef *window)
{
    DB_LoadXString(&window->name);
    DB_LoadXString(&window->text52);
    DB_LoadAssetPtrOfType(&window->material, ASSET_TYPE_MATERIAL);
}

// The list is walked in a loop: each handler's record and text come before
// the next handler, as a nested walk would read them, with no depth to bound.
void Load_ExecKeyHandlerList(ExecKeyHandler **field)
{
    while (ExecKeyHandler *handler =
               (ExecKeyHandler *)DB_LoadInline(field, 1, sizeof(ExecKeyHandler), 4, nullptr))
    {
        DB_LoadXString(&handler->text4);
        // The next pass fills the `next` slot of the handler just read, so the chain is linked in
        // place. A null slot ends the loop.
        field = &handler->next;
    }
}

// First comes the pointer array, then each operand followed directly by its text. With count 2 and
// a string in operand 0, the order is 8 bytes of pointers, operand 0, its text, operand 1.
void Load_UiStatement(UiStatement *statement)
{
    UiOperand **operands =
        (UiOperand **)DB_LoadInline(&statement->operands, statement->count, sizeof(UiOperand *), 4, nullptr);
    if (!operands)
        return;
    for (int i = 0; i < statement->count; ++i)
    {
        UiOperand *operand = (UiOperand *)DB_LoadInline(&operands[i], 1, sizeof(UiOperand), 4, nullptr);
        // A number taken for a text pointer would consume stream bytes that belong to the next
        // operand, and everything after it would be read from the wrong place.
        if (operand && operand->present && operand->type == UI_OPERAND_STRING)
            DB_LoadXString(&operand->value.text);
    }
}

// Relies on item->type being in place already: the whole ItemDef is read before any of its
// pointers is followed. At most one branch runs, and each resolves the pointer inside the union
// itself.
void Load_ItemTypeData(ItemDef *item)
{
    if (item->type == UI_ITEM_TYPE_LIST)
    {
        if (ItemDataList *list =
                (ItemDataList *)DB_LoadInline(&item->typeData.data, 1, sizeof(ItemDataList), 4, nullptr))
        {
            DB_LoadXString(&list->text288);
            // Taken by reference so that the resolved material replaces the stored value in the
            // record.
            for (void *&material : list->materials)
                DB_LoadAssetPtrOfType(&material, ASSET_TYPE_MATERIAL);
        }
    }
    else if (UI_ItemTypeHasPlainData(item->type))
    {
        DB_LoadInline(&item->typeData.data, 1, UI_ITEM_PLAIN_DATA_SIZE, 4, nullptr);
    }
    else if (item->type == UI_ITEM_TYPE_MULTI)
    {
        if (ItemDataMulti *multi =
                (ItemDataMulti *)DB_LoadInline(&item->typeData.data, 1, sizeof(ItemDataMulti), 4, nullptr))
        {
            DB_LoadXStringArray(multi->texts0, UI_MULTI_COUNT);
            DB_LoadXStringArray(multi->texts128, UI_MULTI_COUNT);
        }
    }
    else if (item->type == UI_ITEM_TYPE_TEXT)
    {
        // Here the union is the text pointer itself, with no record in between.
        DB_LoadXString(&item->typeData.text);
    }
    // Any other type: the field is no pointer and stays as stored.
}

// Every pointer is followed in offset order, from the window at 0 to the statements at 312. A new
// pointer field has to be loaded at its place in this sequence, and in Mark_menuDef too if it
// refers to an asset.
void Load_ItemDef(ItemDef *item)
{
    Load_WindowDef(&item->window);
    DB_LoadXString(&item->text224);
    DB_LoadXStringArray(item->texts236, UI_ITEM_TEXT_COUNT - 1);
    Load_ExecKeyHandlerList(&item->keyHandlers);
    DB_LoadXString(&item->text284);
    DB_LoadAssetPtrOfType(&item->sound, ASSET_TYPE_SOUND);
    Load_ItemTypeData(item);
    for (UiStatement &statement : item->statements)
        Load_UiStatement(&statement);
}

void Load_MenuDef(void *record)
{
    MenuDef *menu = (MenuDef *)record;
    Load_WindowDef(&menu->window);
    DB_LoadXString(&menu->text156);
    DB_LoadXStringArray(menu->texts196, 4);
    Load_ExecKeyHandlerList(&menu->keyHandlers);
    Load_UiStatement(&menu->statement216);
    DB_LoadXString(&menu->text224);
    DB_LoadXString(&menu->text228);
    Load_UiStatement(&menu->statement268);
    Load_UiStatement(&menu->statement276);
    // The whole pointer array is read first, then each item with everything it refers to before
    // the next item begins. Null entries have no data in the stream and are skipped.
    if (ItemDef **items = (ItemDef **)DB_LoadInline(&menu->items, menu->itemCount, sizeof(ItemDef *), 4, nullptr))
        for (int i = 0; i < menu->itemCount; ++i)
            if (ItemDef *item = (ItemDef *)DB_LoadInline(&items[i], 1, sizeof(ItemDef), 4, nullptr))
                Load_ItemDef(item);
}

// A menu is added as type 22 and its items learn the record they belong to.
void *DB_AddLoadedMenu(XAssetType type, void *record)
{
    // Items get the address returned by the add, not `record`, so their parent is right even where
    // the two differ. They are reached through `record`, which must therefore still be readable
    // after the add.
    void *header = DB_LoadAddAsset(type, record);
    const MenuDef *menu = (const MenuDef *)record;
    if (menu->items)
        for (int i = 0; i < menu->itemCount; ++i)
            if (menu->items[i])
                menu->items[i]->parent = header;
    return header;
}

void Load_MenuFile(void *record)
{
    MenuFile *file = (MenuFile *)record;
    DB_LoadXString(&file->name);
    // Only the pointer array belongs to the menu file. Each entry then goes through the general
    // asset reference path, so a menu is added as an asset of its own.
    if (void **menus = (void **)DB_LoadInline(&file->menus, file->menuCount, sizeof(void *), 4, nullptr))
        for (int i = 0; i < file->menuCount; ++i)
            Load_menuDefPtr(&menus[i]);
}

const DbAssetLayout db_layoutFont = {ASSET_TYPE_FONT, sizeof(FontRecord), Load_Font, nullptr, false, nullptr};
const DbAssetLayout db_layoutMenuFile = {ASSET_TYPE_MENUFILE, sizeof(MenuFile), Load_MenuFile, nullptr, false,
                                         nullptr};
// The fourth entry is the add function. Menus need their own, to set the items' parents; fonts and
// menu files leave it null.
const DbAssetLayout db_layoutMenuDef = {ASSET_TYPE_MENU, sizeof(MenuDef), Load_MenuDef, DB_AddLoadedMenu, false,
                                        nullptr};
} // namespace

void Load_FontPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutFont);
}

void Load_MenuFilePtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutMenuFile);
}

void Load_menuDefPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutMenuDef);
}

void Mark_Font(void *header)
{
    const FontRecord *font = (const FontRecord *)header;
    DB_MarkAssetRef(ASSET_TYPE_MATERIAL, font->material12);
    DB_MarkAssetRef(ASSET_TYPE_MATERIAL, font->material16);
}

// Null entries need no test here, since Mark_XAsset ignores a null header. Only the array itself
// is checked.
void Mark_MenuFile(void *header)
{
    const MenuFile *file = (const MenuFile *)header;
    if (file->menus)
        for (int i = 0; i < file->menuCount; ++i)
            DB_MarkAssetRef(ASSET_TYPE_MENU, file->menus[i]);
}

// Covers the asset pointers that Load_MenuDef and Load_ItemDef resolve: window materials, item
// sounds and list materials. Texts, key handlers and statements refer to no assets.
void Mark_menuDef(void *header)
{
    const MenuDef *menu = (const MenuDef *)header;
    DB_MarkAssetRef(ASSET_TYPE_MATERIAL, menu->window.material);
    if (!menu->items)
        return;
    for (int i = 0; i < menu->itemCount; ++i)
    {
        const ItemDef *item = menu->items[i];
        if (!item)
            continue;
        DB_MarkAssetRef(ASSET_TYPE_MATERIAL, item->window.material);
        DB_MarkAssetRef(ASSET_TYPE_SOUND, item->sound);
        // The type is tested before the pointer because other item types keep different data in
        // the same union.
        if (item->type == UI_ITEM_TYPE_LIST && item->typeData.list)
            for (void *material : item->typeData.list->materials)
                DB_MarkAssetRef(ASSET_TYPE_MATERIAL, material);
    }
}
