// Zone writer: fonts, menu files and menus.
//
// Font (24): 0 name, 12 and 16 materials (rule 4), 20 glyphs (rule 2,
// count at 8, 24 bytes each, align 4).
// MenuFile (12): 0 name, 4 count, 8 rule 1 to count 4-byte menu references
// (align 4), each walked as a menu asset.
// windowDef (156, in place): 0 name, 52 text, 152 material.
// menuDef (288): window; 156 text; 196, 200, 204, 208 texts; 212 key
// handlers (rule 1, align 4); 216 statement; 224, 228 texts; 268 and 276
// statements; 284 rule 1 to count (at 164) item pointers, align 4, each
// rule 1 to one 376-byte item, align 4.
// itemDef (376): window; 224, 236 ... 276 texts; 280 key handlers; 284
// text; 292 sound-alias list (rule 4); 304 the type's data (type at 180);
// 312 ... 368 eight statements.
// ExecKeyHandler (12): 4 text, 8 the next handler (rule 1, align 4).
// UiStatement (8): 0 count, 4 rule 1 to count operand pointers (align 4),
// each rule 1 to a 12-byte operand (align 4) whose text at 8 is walked when
// the word at 0 is non-zero and the type at 4 is 2.
#include "tools/zonewriter/zw_local.h"

namespace
{
// Record sizes in bytes, which bound the offsets used below: an item's eighth statement starts at
// 368 and takes 8 bytes, ending exactly at 376.
constexpr uint32_t kFontSize = 24;
constexpr uint32_t kMenuFileSize = 12;
constexpr uint32_t kMenuSize = 288;
constexpr uint32_t kItemSize = 376;
constexpr uint32_t kHandlerSize = 12;
constexpr uint32_t kOperandSize = 12;
constexpr uint32_t kListSize = 364;
constexpr uint32_t kMultiSize = 392;
constexpr uint32_t kPlainDataSize = 32;

// Menus and items both begin with a window, so its offsets count from the start of either record.
void FillWindow(ZwRec rec, const ZwWindowDef &w)
{
    ZW_String(rec, 0, w.name);
    ZW_String(rec, 52, w.text52);
    ZW_SetLinkedAsset(rec, 152, w.material);
}

// Each handler is attached to the field of the one before it.
void FillHandlers(ZwZone *zone, ZwRec rec, uint32_t offset, const std::vector<ZwKeyHandler> &handlers)
{
    // field and at name the place where the next handler is attached: first the owner's field,
    // then offset 8 of the handler just made. With two handlers the owner points at the first and
    // the first at the second; the last one's link is not set, and an empty list attaches nothing.
    ZwRec field = rec;
    uint32_t at = offset;
    for (const ZwKeyHandler &h : handlers)
    {
        ZwRec handler = ZW_Record(zone, kHandlerSize);
        ZW_SetI32(handler, 0, h.key);
        ZW_Inline(field, at, handler, 4);
        ZW_String(handler, 4, h.text);
        field = handler;
        at = 8;
    }
}

// Writes the 8 bytes of a statement in place at offset: the count, then the pointer to the operand
// array.
void FillStatement(ZwZone *zone, ZwRec rec, uint32_t offset, const ZwUiStatement &s)
{
    uint32_t count = static_cast<uint32_t>(s.operands.size());
    ZW_SetU32(rec, offset, count);
    if (!count)
        return;
    ZwRec pointers = ZW_Array(zone, 4, count);
    ZW_Inline(rec, offset + 4, pointers, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ZwUiOperand &o = s.operands[i];
        // A null operand still counts and keeps its place. Of three operands with the second null,
        // the count is 3 and the entries at 0 and 8 are attached, while the one at 4 is left
        // alone.
        if (o.null)
            continue;
        ZwRec operand = ZW_Record(zone, kOperandSize);
        ZW_SetI32(operand, 0, o.present);
        ZW_SetI32(operand, 4, o.type);
        ZW_Inline(pointers, 4 * i, operand, 4);
        // This must be the same test as the one made when the operand is walked, since the word at
        // 8 is a text in that case and a plain value in any other.
        if (o.present && o.type == 2)
            ZW_String(operand, 8, o.text);
        else
            ZW_SetU32(operand, 8, o.value);
    }
}

// The types whose data is a flat block of 32 bytes without pointers. Types 6, 12 and 13 have
// branches of their own in FillTypeData and must stay out of this list.
bool HasPlainData(int32_t type)
{
    switch (type)
    {
    case 0: case 4: case 9: case 10: case 11: case 14: case 16: case 17: case 18:
        return true;
    default:
        return false;
    }
}

// The word at 304 has a meaning that depends on the type, so d.type must be the value FillItem
// stores at 180. With typeDataNull set, the record types leave the word unset.
void FillTypeData(ZwZone *zone, ZwRec item, const ZwItemDef &d)
{
    const uint32_t at = 304;
    if (d.type == 6)
    {
        if (d.typeDataNull)
            return;
        ZwRec list = ZW_Record(zone, kListSize);
        ZW_Inline(item, at, list, 4);
        ZW_String(list, 288, d.listText288);
        // The three materials take 352, 356 and 360, the last 12 bytes of the 364.
        for (uint32_t i = 0; i < 3; ++i)
            ZW_SetLinkedAsset(list, 352 + 4 * i, d.listMaterials[i]);
    }
    else if (HasPlainData(d.type))
    {
        if (d.typeDataNull)
            return;
        // ZW_Fail does not leave this function: the record is still made and attached, and the
        // size test below keeps the oversized data from being copied into it.
        if (d.plainData.size() > kPlainDataSize)
            ZW_Fail(zone, "an item's plain data holds at most 32 bytes");
        ZwRec data = ZW_Record(zone, kPlainDataSize);
        if (!d.plainData.empty() && d.plainData.size() <= kPlainDataSize)
            ZW_SetBytes(data, 0, d.plainData.data(), static_cast<uint32_t>(d.plainData.size()));
        ZW_Inline(item, at, data, 4);
    }
    else if (d.type == 12)
    {
        if (d.typeDataNull)
            return;
        ZwRec multi = ZW_Record(zone, kMultiSize);
        ZW_Inline(item, at, multi, 4);
        // Two arrays of 32 texts lie one after the other. multiTexts[5] goes to offset 20 and its
        // counterpart multiTexts[37] to 148.
        for (uint32_t i = 0; i < 32; ++i)
            ZW_String(multi, 4 * i, d.multiTexts[i]);
        for (uint32_t i = 0; i < 32; ++i)
            ZW_String(multi, 128 + 4 * i, d.multiTexts[32 + i]);
    }
    else if (d.type == 13)
    {
        // For this type the word is itself a text pointer, with no record in between.
        ZW_String(item, at, d.text);
    }
    else
    {
        // Any other type stores the word just as given.
        ZW_SetU32(item, at, d.rawTypeData);
    }
}

void FillItem(ZwZone *zone, ZwRec item, const ZwItemDef &d)
{
    ZW_SetI32(item, 180, d.type);
    FillWindow(item, d.window);
    ZW_String(item, 224, d.texts[0]);
    // The first text stands apart at 224. The other eleven are contiguous, from texts[1] at 236 to
    // texts[11] at 276.
    for (uint32_t i = 1; i < 12; ++i)
        ZW_String(item, 236 + 4 * (i - 1), d.texts[i]);
    FillHandlers(zone, item, 280, d.keyHandlers);
    ZW_String(item, 284, d.text284);
    ZW_SetLinkedAsset(item, 292, d.sound);
    FillTypeData(zone, item, d);
    for (uint32_t i = 0; i < 8; ++i)
        FillStatement(zone, item, 312 + 8 * i, d.statements[i]);
}
} // namespace

// Makes the record without entering it in the zone's asset list; ZW_AddFont does both. The menu
// and menu file functions are split in the same way.
ZwRec ZW_BuildFont(ZwZone *zone, const char *name, const ZwLinkedAsset &material12,
                   const ZwLinkedAsset &material16, const void *glyphs, uint32_t glyphCount, int32_t pixelHeight)
{
    ZwRec rec = ZW_Asset(zone, kFontSize);
    ZW_SetI32(rec, 4, pixelHeight);
    ZW_SetU32(rec, 8, glyphCount);
    ZW_String(rec, 0, name);
    ZW_SetLinkedAsset(rec, 12, material12);
    ZW_SetLinkedAsset(rec, 16, material16);
    if (glyphCount)
    {
        ZwRec data = ZW_Array(zone, 24, glyphCount);
        // The bytes are copied only if the array really has the expected size, so a failed
        // allocation is not written to. With null glyphs the array is still attached and the count
        // still stands.
        if (glyphs && ZW_Size(data) == 24 * glyphCount)
            ZW_SetBytes(data, 0, glyphs, 24 * glyphCount);
        ZW_Shared(rec, 20, data, 4);
    }
    return rec;
}

void ZW_AddFont(ZwZone *zone, const char *name, const ZwLinkedAsset &material12, const ZwLinkedAsset &material16,
                const void *glyphs, uint32_t glyphCount, int32_t pixelHeight)
{
    ZW_AddAsset(zone, ZW_TYPE_FONT,
                ZW_BuildFont(zone, name, material12, material16, glyphs, glyphCount, pixelHeight));
}

// The item count is set first, then the data is attached in rising order of offset, from the
// window to the item array at 284. Each item is a record of its own, reached through an array of
// pointers.
ZwRec ZW_BuildMenuDef(ZwZone *zone, const ZwMenuDef &menu)
{
    ZwRec rec = ZW_Asset(zone, kMenuSize);
    uint32_t itemCount = static_cast<uint32_t>(menu.items.size());
    ZW_SetU32(rec, 164, itemCount);
    FillWindow(rec, menu.window);
    ZW_String(rec, 156, menu.text156);
    for (uint32_t i = 0; i < 4; ++i)
        ZW_String(rec, 196 + 4 * i, menu.texts196[i]);
    FillHandlers(zone, rec, 212, menu.keyHandlers);
    FillStatement(zone, rec, 216, menu.statement216);
    ZW_String(rec, 224, menu.text224);
    ZW_String(rec, 228, menu.text228);
    FillStatement(zone, rec, 268, menu.statement268);
    FillStatement(zone, rec, 276, menu.statement276);
    // Without items the count at 164 is 0 and the pointer at 284 stays unset.
    if (itemCount)
    {
        ZwRec pointers = ZW_Array(zone, 4, itemCount);
        ZW_Inline(rec, 284, pointers, 4);
        for (uint32_t i = 0; i < itemCount; ++i)
        {
            ZwRec item = ZW_Record(zone, kItemSize);
            // The item is attached to its entry before FillItem adds the data that hangs from it;
            // item 2 uses the entry at offset 8.
            ZW_Inline(pointers, 4 * i, item, 4);
            FillItem(zone, item, menu.items[i]);
        }
    }
    return rec;
}

void ZW_AddMenuDef(ZwZone *zone, const ZwMenuDef &menu)
{
    ZW_AddAsset(zone, ZW_TYPE_MENU, ZW_BuildMenuDef(zone, menu));
}

// The menus are given as linked assets and none is built here. The references keep the order of
// the vector, and an empty list leaves the pointer at 8 unset.
ZwRec ZW_BuildMenuFile(ZwZone *zone, const char *name, const std::vector<ZwLinkedAsset> &menus)
{
    ZwRec rec = ZW_Asset(zone, kMenuFileSize);
    uint32_t count = static_cast<uint32_t>(menus.size());
    ZW_SetU32(rec, 4, count);
    ZW_String(rec, 0, name);
    if (count)
    {
        ZwRec refs = ZW_Array(zone, 4, count);
        ZW_Inline(rec, 8, refs, 4);
        for (uint32_t i = 0; i < count; ++i)
            ZW_SetLinkedAsset(refs, 4 * i, menus[i]);
    }
    return rec;
}

void ZW_AddMenuFile(ZwZone *zone, const char *name, const std::vector<ZwLinkedAsset> &menus)
{
    ZW_AddAsset(zone, ZW_TYPE_MENUFILE, ZW_BuildMenuFile(zone, name, menus));
}
