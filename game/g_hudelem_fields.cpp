// The script fields of hud elements (script class 1): the field table, the
// setters and getters of the rows that convert their values, and the field
// names' registration.
#include "game/g_local.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "game/scr/g_scr_core.h"

namespace
{
// Scripts reach a hud element's fields by row number: HudElem_AddClassFields registers each name
// with its row in kHudElemFields, and HudElem_SetField and HudElem_GetField use that number to
// find the row again. The row's own routine, or the generic typed access, then does the
// conversion. Values travel through the script instance, not through C++ arguments: setters read
// parameter 0 and getters push a result. Several rows share one word of the element, so their
// setters must leave the other rows' bits as they were.
const int kInst = SCRIPTINSTANCE_SERVER;
const int SCR_CLASS_HUDELEM_OBJECT = 1;

struct HudElemFieldDef;
// The row is passed along so that one routine can serve many fields, taking offset, mask, shift
// and names from it.
typedef void (*HudElemFieldRoutine)(GameHudElem *hud, const HudElemFieldDef &def);

// One row: where the value lives in the element and how it converts. A row
// without a setter or getter uses the typed write or read of its type.
struct HudElemFieldDef
{
    const char *name;
    int ofs;    // in HudElem
    int type;   // GameFieldType
    // Enumerated rows give the mask before shifting: alignx has mask 3 and shift 2, so it owns
    // bits 2 and 3. Flag rows give the bits in place and leave the shift at 0.
    int mask;   // of the enumerated and flag rows
    int shift;
    HudElemFieldRoutine setter;
    HudElemFieldRoutine getter;
    const char *const *names;   // enumerated rows: the names by stored value
    int nameCount;
};

// In these tables a name's position is the value stored in the element, so reordering or inserting
// names changes what stored values mean. The last position must also fit the row's mask: eight
// names fill a mask of 7.
const char *const kFontNames[] = {"default", "bigfixed", "smallfixed", "objective", "big", "small"};
const char *const kAlignXNames[] = {"left", "center", "right"};
const char *const kAlignYNames[] = {"top", "middle", "bottom"};
const char *const kHorzAlignNames[] = {"subleft",    "left",    "center",     "right",
                                       "fullscreen", "noscale", "alignto640", "center_safearea"};
const char *const kVertAlignNames[] = {"subtop",     "top",     "middle",     "bottom",
                                       "fullscreen", "noscale", "alignto480", "center_safearea"};

// The offset counts from hud->elem, not from the start of GameHudElem. Nothing checks T against
// the member at that offset, so the row and its routine must agree on the type.
template <typename T> T *FieldAt(GameHudElem *hud, int ofs)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(&hud->elem) + ofs);
}

void SetFontScale(GameHudElem *hud, const HudElemFieldDef &def)
{
    const float scale = Scr_GetFloat(kInst, 0);
    // Written as a negated test so that NaN is refused along with zero and negative values; the
    // old scale then stays.
    if (!(scale > 0.0f))
    {
        Scr_Errorf(kInst, false, "font scale was %g; should be > 0", (double)scale);
        return;
    }
    *FieldAt<float>(hud, def.ofs) = scale;
}

void SetEnumerated(GameHudElem *hud, const HudElemFieldDef &def)
{
    const char *value = Scr_GetString(kInst, 0);
    for (int index = 0; index < def.nameCount; ++index)
    {
        // Names match without regard to case, and a nonzero result means they differ.
        if (I_stricmp(value, def.names[index]))
            continue;
        // In unsigned arithmetic: the font row's mask is every bit.
        int *word = FieldAt<int>(hud, def.ofs);
        // For alignx "right", index is 2 and bits is 3 << 2 = 12: bits 2 and 3 are cleared, then 2
        // << 2 = 8 is put in. The aligny value in bits 0 and 1 survives.
        const unsigned bits = (unsigned)def.mask << def.shift;
        *word = (int)(((unsigned)*word & ~bits) | ((unsigned)index << def.shift));
        return;
    }
    char message[2048];
    int length = snprintf(message, sizeof(message),
                          "\"%s\" is not a valid value for hudelem field \"%s\"\nShould be one of:", value, def.name);
    // snprintf returns the length the full text would have had, so length can pass the buffer's
    // size. The loop must stop then, or the remaining size would wrap to a huge unsigned number.
    for (int index = 0; index < def.nameCount && length >= 0 && length < (int)sizeof(message); ++index)
        length += snprintf(message + length, sizeof(message) - (size_t)length, " %s", def.names[index]);
    Scr_Error(kInst, message, false);
}

void GetEnumerated(GameHudElem *hud, const HudElemFieldDef &def)
{
    // Undoes the packing: an alignOrg of 9 gives (9 >> 2) & 3 = 2, "right", for alignx and 9 & 3 =
    // 1, "middle", for aligny. Being unsigned, a negative font value becomes large and fails the
    // count test below.
    const unsigned index = ((unsigned)*FieldAt<int>(hud, def.ofs) >> def.shift) & (unsigned)def.mask;
    // A value no name stands for (a saved game's, say) reads as nothing.
    if (index < (unsigned)def.nameCount)
        Scr_AddString(kInst, def.names[index]);
}

uint8_t ColorByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;   // NaN becomes 0
    // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, which a getter returns
    // as about 0.502. Scripts therefore don't always read back exactly what they wrote.
    return (uint8_t)(clamped * 255.0f + 0.5f);
}

// Leaves the alpha byte alone, because the alpha and glowalpha rows write it separately in the
// same HudElemColor.
void SetColor(GameHudElem *hud, const HudElemFieldDef &def)
{
    float color[3];
    Scr_GetVector(kInst, 0, color);
    HudElemColor *out = FieldAt<HudElemColor>(hud, def.ofs);
    out->r = ColorByte(color[0]);
    out->g = ColorByte(color[1]);
    out->b = ColorByte(color[2]);
}

void GetColor(GameHudElem *hud, const HudElemFieldDef &def)
{
    const HudElemColor *color = FieldAt<HudElemColor>(hud, def.ofs);
    const float scale = 1.0f / 255.0f;
    Scr_AddVector(kInst, color->r * scale, color->g * scale, color->b * scale);
}

void SetAlpha(GameHudElem *hud, const HudElemFieldDef &def)
{
    FieldAt<HudElemColor>(hud, def.ofs)->a = ColorByte(Scr_GetFloat(kInst, 0));
}

void GetAlpha(GameHudElem *hud, const HudElemFieldDef &def)
{
    Scr_AddFloat(kInst, FieldAt<HudElemColor>(hud, def.ofs)->a * (1.0f / 255.0f));
}

void SetLabel(GameHudElem *hud, const HudElemFieldDef &def)
{
    char text[1024];
    // The element keeps only the index of the localized string, not the text, so the local buffer
    // may go. The label row has no getter, so a read goes through the generic integer access.
    GScr_BuildMessageString(0, 0, "Hud Elem String", text, sizeof(text));
    *FieldAt<int>(hud, def.ofs) = G_LocalizedStringIndex(text);
}

void SetFlag(GameHudElem *hud, const HudElemFieldDef &def)
{
    int *flags = FieldAt<int>(hud, def.ofs);
    if (Scr_GetInt(kInst, 0))
        *flags |= def.mask;
    else
        *flags &= ~def.mask;
}

void GetFlag(GameHudElem *hud, const HudElemFieldDef &def)
{
    // The comparison turns the masked bit into 0 or 1, whatever its position in the word.
    Scr_AddInt(kInst, (*FieldAt<int>(hud, def.ofs) & def.mask) != 0);
}

// Unlike the enumerated rows, style names must match in case. The row's mask covers both shadow
// bits, so a new style replaces the old one instead of adding to it.
void SetTextStyle(GameHudElem *hud, const HudElemFieldDef &def)
{
    const char *style = Scr_GetString(kInst, 0);
    int bits;
    if (!strcmp(style, "normal"))
        bits = 0;
    else if (!strcmp(style, "shadowed"))
        bits = HUDELEM_FLAG_SHADOWED;
    else if (!strcmp(style, "shadowedmore"))
        bits = HUDELEM_FLAG_SHADOWEDMORE;
    else
    {
        Scr_ParamErrorf(0, kInst, "unknown text style '%s', should be normal, shadowed, or shadowedmore", style);
        return;
    }
    int *flags = FieldAt<int>(hud, def.ofs);
    *flags = (*flags & ~def.mask) | bits;
}

void GetTextStyle(GameHudElem *hud, const HudElemFieldDef &def)
{
    const int flags = *FieldAt<int>(hud, def.ofs);
    // If both bits are set, "shadowed" wins.
    if (flags & HUDELEM_FLAG_SHADOWED)
        Scr_AddString(kInst, "shadowed");
    else if (flags & HUDELEM_FLAG_SHADOWEDMORE)
        Scr_AddString(kInst, "shadowedmore");
    else
        Scr_AddString(kInst, "normal");
}

#define HE_OFS(field) (int)offsetof(HudElem, field)
// Expands to two initializers, names and nameCount, and needs a real array: on a pointer the
// sizeof division would give a wrong count.
#define HE_NAMES(table) table, (int)(sizeof(table) / sizeof(table[0]))

// A row's position is its field number. Rows that share an offset must have masks that don't
// overlap, as horzalign in bits 3 to 5 and vertalign in bits 0 to 2 of alignScreen.
const HudElemFieldDef kHudElemFields[HUDELEM_FIELD_COUNT] = {
    {"x", HE_OFS(x), GFT_FLOAT, 0, 0, nullptr, nullptr, nullptr, 0},
    {"y", HE_OFS(y), GFT_FLOAT, 0, 0, nullptr, nullptr, nullptr, 0},
    {"z", HE_OFS(z), GFT_FLOAT, 0, 0, nullptr, nullptr, nullptr, 0},
    {"fontscale", HE_OFS(fontScale), GFT_FLOAT, 0, 0, SetFontScale, nullptr, nullptr, 0},
    {"font", HE_OFS(font), GFT_INT, -1, 0, SetEnumerated, GetEnumerated, HE_NAMES(kFontNames)},
    {"alignx", HE_OFS(alignOrg), GFT_INT, 3, 2, SetEnumerated, GetEnumerated, HE_NAMES(kAlignXNames)},
    {"aligny", HE_OFS(alignOrg), GFT_INT, 3, 0, SetEnumerated, GetEnumerated, HE_NAMES(kAlignYNames)},
    {"horzalign", HE_OFS(alignScreen), GFT_INT, 7, 3, SetEnumerated, GetEnumerated, HE_NAMES(kHorzAlignNames)},
    {"vertalign", HE_OFS(alignScreen), GFT_INT, 7, 0, SetEnumerated, GetEnumerated, HE_NAMES(kVertAlignNames)},
    {"color", HE_OFS(color), GFT_INT, 0, 0, SetColor, GetColor, nullptr, 0},
    {"alpha", HE_OFS(color), GFT_INT, 0, 0, SetAlpha, GetAlpha, nullptr, 0},
    {"label", HE_OFS(label), GFT_INT, 0, 0, SetLabel, nullptr, nullptr, 0},
    {"sort", HE_OFS(sort), GFT_FLOAT, 0, 0, nullptr, nullptr, nullptr, 0},
    {"foreground", HE_OFS(flags), GFT_INT, HUDELEM_FLAG_FOREGROUND, 0, SetFlag, GetFlag, nullptr, 0},
    {"hidewhendead", HE_OFS(flags), GFT_INT, HUDELEM_FLAG_HIDEWHENDEAD, 0, SetFlag, GetFlag, nullptr, 0},
    {"hidewheninmenu", HE_OFS(flags), GFT_INT, HUDELEM_FLAG_HIDEWHENINMENU, 0, SetFlag, GetFlag, nullptr, 0},
    {"fontstyle3d", HE_OFS(flags), GFT_INT, HUDELEM_FLAG_SHADOWED | HUDELEM_FLAG_SHADOWEDMORE, 0, SetTextStyle,
     GetTextStyle, nullptr, 0},
    {"font3duseglowcolor", HE_OFS(flags), GFT_INT, HUDELEM_FLAG_FONT3DUSEGLOWCOLOR, 0, SetFlag, GetFlag, nullptr, 0},
    {"glowcolor", HE_OFS(glowColor), GFT_INT, 0, 0, SetColor, GetColor, nullptr, 0},
    {"glowalpha", HE_OFS(glowColor), GFT_INT, 0, 0, SetAlpha, GetAlpha, nullptr, 0},
};

#undef HE_OFS
#undef HE_NAMES

// Checks both indices, so a non-null result also tells the caller that fieldIndex is a valid row
// of kHudElemFields.
GameHudElem *FieldRecord(int hudIndex, int fieldIndex)
{
    if (hudIndex < 0 || hudIndex >= MAX_HUDELEMS || fieldIndex < 0 || fieldIndex >= HUDELEM_FIELD_COUNT)
        return nullptr;
    return &g_hudelems[hudIndex];
}
}   // namespace

// Gives null outside the table, so a caller can walk the rows from 0 until the name is null.
const char *HudElem_FieldName(int row)
{
    return row >= 0 && row < HUDELEM_FIELD_COUNT ? kHudElemFields[row].name : nullptr;
}

void HudElem_AddClassFields()
{
    for (int row = 0; row < HUDELEM_FIELD_COUNT; ++row)
        Scr_AddClassField(SCR_CLASS_HUDELEM_OBJECT, kInst, kHudElemFields[row].name, row);
}

void HudElem_SetField(int hudIndex, int fieldIndex)
{
    GameHudElem *hud = FieldRecord(hudIndex, fieldIndex);
    if (!hud)
        return;
    const HudElemFieldDef &def = kHudElemFields[fieldIndex];
    // Rows such as x, y, z and sort have no setter and take the generic write, which gets the same
    // base address that FieldAt counts from.
    if (def.setter)
        def.setter(hud, def);
    else
        Scr_SetGenericField(reinterpret_cast<uint8_t *>(&hud->elem), def.type, def.ofs, def.mask);
}

void HudElem_GetField(int hudIndex, int fieldIndex)
{
    GameHudElem *hud = FieldRecord(hudIndex, fieldIndex);
    if (!hud)
        return;
    const HudElemFieldDef &def = kHudElemFields[fieldIndex];
    if (def.getter)
        def.getter(hud, def);
    else
        Scr_GetGenericField(reinterpret_cast<uint8_t *>(&hud->elem), def.type, def.ofs, def.mask);
}

// Works from the row types, so a string field added to the table is released without a change
// here. Zeroing the id after the release keeps a second call from releasing the same reference
// twice.
void HudElem_ReleaseStringFields(GameHudElem *hud)
{
    for (const HudElemFieldDef &def : kHudElemFields)
    {
        if (def.type != GFT_STRING)
            continue;
        ScrStringId *id = FieldAt<ScrStringId>(hud, def.ofs);
        if (*id)
            Scr_ReleaseString(*id, kInst);
        *id = 0;
    }
}
