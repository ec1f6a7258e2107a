// Zone writer: weapon definitions.
//
// WeaponDef (2476 bytes) is written from its table of pointer fields, in the
// order the loader walks them; every other byte is plain. A whole weapon is
// read from its weapon file through the definition-file writer's key table
// (the places of the fields in the record), never the game's own.
#include "tools/zonewriter/zw_local.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>

#include "tools/defwriter/defwriter.h"

namespace
{
// Turns a weapon file into lists of values keyed by byte offset, and turns those lists into a zone
// asset record. ZW_ReadWeaponFile collects values in offset-keyed maps, adds defaults and derived
// fields, then copies them into the ZwWeaponFile's definition. ZW_ReadWeaponAccuracyGraphs comes
// after it, because it looks up the weapon type and graph names in that definition, and before
// ZW_AddWeaponDef, which builds the record and adds it to the zone. The definition's strings
// belong to the ZwWeaponFile, which must therefore live until the record is built. Reading reports
// failure through a bool and an error string, while building reports it through the zone's error.
constexpr uint32_t kWeaponSize = 2476;
// FillVariant accounts for the tail of this size: a text at 424, eight materials from 428 and four
// sounds from 460, so 460 + 4 x 4 = 476.
constexpr uint32_t kVariantSize = 476;

// The rule picks both the way ZW_BuildWeaponDef writes a field and the field width RuleAt assumes:
// two bytes for F_SCRIPT, four for the rest.
enum FieldRule
{
    F_TEXT,      // rule 3
    F_ASSET,     // rule 4 (model, material or effect)
    F_SCRIPT,    // 16-bit script-string indexes
    F_SOUND,     // by name, through a stub
    F_BLOCK,     // rule 2 to 31 by-name sound fields (124 bytes)
    F_GRAPH,     // rule 2 to count x 8 bytes
    F_VARIANT,   // rule 2 to a WeaponVariantDef
};

// One run of neighbouring fields under one rule. {12, 16, F_ASSET} stands for the sixteen pointers
// at 12, 16 and so on up to 72.
struct Field
{
    uint32_t first;   // offset of the first of `count` consecutive fields
    // Counted in fields, not bytes: the 48 script strings from 224 take 96 bytes and end just
    // before 320.
    uint32_t count;
    FieldRule rule;
    int graph;        // F_GRAPH: index into ZwWeaponDef::graphs
};

// The weapon's fields in walk order.
const Field kWeaponFields[] = {
    {0, 3, F_TEXT, 0},        {12, 16, F_ASSET, 0},     {76, 1, F_ASSET, 0},      {80, 35, F_TEXT, 0},
    {220, 1, F_TEXT, 0},      {224, 48, F_SCRIPT, 0},   {380, 2, F_ASSET, 0},     {388, 28, F_SOUND, 0},
    {500, 31, F_SOUND, 0},    {624, 1, F_BLOCK, 0},     {628, 3, F_TEXT, 0},      {652, 4, F_ASSET, 0},
    {668, 2, F_ASSET, 0},     {900, 16, F_ASSET, 0},    {964, 5, F_ASSET, 0},     {984, 1, F_ASSET, 0},
    {992, 1, F_ASSET, 0},     {1008, 1, F_TEXT, 0},     {1016, 1, F_TEXT, 0},     {1040, 1, F_TEXT, 0},
    {1308, 1, F_ASSET, 0},    {1312, 1, F_ASSET, 0},    {1552, 1, F_ASSET, 0},    {1564, 1, F_ASSET, 0},
    {1592, 1, F_TEXT, 0},     {1664, 1, F_ASSET, 0},    {1672, 1, F_ASSET, 0},    {1680, 1, F_ASSET, 0},
    {1684, 4, F_SOUND, 0},    {1980, 1, F_ASSET, 0},    {2008, 1, F_ASSET, 0},    {2012, 1, F_SOUND, 0},
    {2176, 1, F_TEXT, 0},     {2184, 1, F_GRAPH, 0},    {2192, 1, F_GRAPH, 1},    {2180, 1, F_TEXT, 0},
    {2188, 1, F_GRAPH, 2},    {2196, 1, F_GRAPH, 3},    {2288, 1, F_TEXT, 0},     {2292, 1, F_TEXT, 0},
    {2312, 1, F_TEXT, 0},     {2428, 1, F_TEXT, 0},     {2432, 1, F_TEXT, 0},     {2452, 1, F_TEXT, 0},
    {2456, 1, F_TEXT, 0},     {2460, 2, F_VARIANT, 0},  {2468, 2, F_ASSET, 0},
};

// The rule of the field at `offset`, or false when no field of the table
// (script strings: any even offset inside their run) starts there.
bool RuleAt(uint32_t offset, FieldRule *rule)
{
    for (const Field &f : kWeaponFields)
    {
        uint32_t width = f.rule == F_SCRIPT ? 2 : 4;
        // The remainder test accepts only offsets where a field starts. In the run from 12, offset
        // 16 matches, while 14 leaves a remainder of 2 and does not.
        if (offset >= f.first && offset < f.first + width * f.count && (offset - f.first) % width == 0)
        {
            *rule = f.rule;
            return true;
        }
    }
    return false;
}

// Copies one caller list into a map by offset and refuses an offset whose field has another rule,
// so a sound cannot land in a text field. The first bad entry stops the copy. When an offset is
// listed twice, the later value replaces the earlier one.
template <typename Value>
bool CheckKeys(ZwZone *zone, const std::vector<std::pair<uint32_t, Value>> &values, FieldRule want,
               const char *what, std::map<uint32_t, Value> *byOffset)
{
    for (const auto &entry : values)
    {
        FieldRule rule;
        // The rule is only set when RuleAt succeeds, so the lookup has to come first in this
        // condition.
        if (!RuleAt(entry.first, &rule) || rule != want)
        {
            ZW_Fail(zone, "weapon definitions have no " + std::string(what) + " field at " +
                              std::to_string(entry.first));
            return false;
        }
        (*byOffset)[entry.first] = entry.second;
    }
    return true;
}

// Builds one flame table record and hangs it on the weapon's pointer at the given offset. The new
// record is returned so that the weapon's second pointer can refer to it. A null variant gives a
// null record and leaves the pointer field at zero.
ZwRec FillVariant(ZwZone *zone, ZwRec rec, uint32_t offset, const ZwWeaponVariant *variant)
{
    if (!variant)
        return ZwRec{nullptr, 0};
    ZwRec v = ZW_Record(zone, kVariantSize);
    for (const auto &word : variant->words)
    {
        // Plain words must be aligned and stay below 424, where the pointer fields begin; a raw
        // number there would collide with a pointer.
        if (word.first % 4 || word.first >= 424)
        {
            ZW_Fail(zone, "flame tables have no plain field at " + std::to_string(word.first));
            return v;
        }
        ZW_SetU32(v, word.first, word.second);
    }
    ZW_Shared(rec, offset, v, 4);
    ZW_String(v, 424, variant->text424);
    for (uint32_t i = 0; i < 8; ++i)
        ZW_SetLinkedAsset(v, 428 + 4 * i, variant->materials[i]);
    // A null sound name becomes a null pointer, since ZW_ByNameStub handles it.
    for (uint32_t i = 0; i < 4; ++i)
        ZW_ByNameStub(v, 460 + 4 * i, variant->sounds[i]);
    return v;
}

// The count word shared by two knot arrays; both non-empty ones must agree.
bool GraphCount(ZwZone *zone, const std::vector<float> &a, const std::vector<float> &b, uint32_t *count)
{
    // Knots are stored flat as x, y, x, y, so an odd length is an error. Arrays of 8 and 0 floats
    // give a count of 4, 8 and 8 also give 4, and 8 and 6 are refused.
    if (a.size() % 2 || b.size() % 2 || (!a.empty() && !b.empty() && a.size() != b.size()))
    {
        ZW_Fail(zone, "weapon knots are pairs of floats, and two that share a count must agree");
        return false;
    }
    *count = static_cast<uint32_t>((a.empty() ? b.size() : a.size()) / 2);
    return true;
}
} // namespace

// Writes plain words first, then counts and script strings, then the pointer fields in table
// order. That last order matters because each attach call appends to the record's list of visits.
// After an error the partly filled record is still returned, so the caller has to look at ZW_Error
// rather than at the result.
ZwRec ZW_BuildWeaponDef(ZwZone *zone, const ZwWeaponDef &weapon)
{
    ZwRec rec = ZW_Asset(zone, kWeaponSize);
    std::map<uint32_t, const char *> texts, sounds, scripts;
    std::map<uint32_t, ZwLinkedAsset> assets;
    if (!CheckKeys(zone, weapon.texts, F_TEXT, "text", &texts) ||
        !CheckKeys(zone, weapon.assets, F_ASSET, "asset", &assets) ||
        !CheckKeys(zone, weapon.sounds, F_SOUND, "sound", &sounds) ||
        !CheckKeys(zone, weapon.scriptStrings, F_SCRIPT, "script-string", &scripts))
        return rec;
    uint32_t count2200, count2204;
    // Arrays 0 and 1 share the count at 2200, arrays 2 and 3 the one at 2204.
    if (!GraphCount(zone, weapon.graphs[0], weapon.graphs[1], &count2200) ||
        !GraphCount(zone, weapon.graphs[2], weapon.graphs[3], &count2204))
        return rec;
    for (const auto &word : weapon.words)
    {
        FieldRule rule;
        // A plain word may not overlap a pointer field or the script strings from 224 to 319, as
        // it would overwrite what the typed lists put there.
        if (word.first % 4 || word.first + 4 > kWeaponSize || RuleAt(word.first, &rule) ||
            (word.first >= 224 && word.first < 320))
        {
            ZW_Fail(zone, "weapon definitions have no plain field at " + std::to_string(word.first));
            return rec;
        }
        ZW_SetU32(rec, word.first, word.second);
    }
    // Written after the plain words, so the counts taken from the knot arrays win over a word
    // given for the same offset.
    ZW_SetU32(rec, 2200, count2200);
    ZW_SetU32(rec, 2204, count2204);
    // The map yields offsets in rising order, so texts new to the zone get their script-string
    // indexes in that order.
    for (const auto &s : scripts)
        ZW_SetScriptString(rec, s.first, s.second);

    // Remembers the record made for the pointer at 2460 in case the one at 2464 shares it.
    ZwRec firstVariant{nullptr, 0};
    for (const Field &f : kWeaponFields)
    {
        for (uint32_t n = 0; n < f.count; ++n)
        {
            uint32_t at = f.first + 4 * n;
            switch (f.rule)
            {
            case F_TEXT:
                // Testing with count keeps operator[] from inserting a null entry. A field without
                // a value gets no visit at all and keeps its zero bytes, which differs from
                // attaching a null.
                if (texts.count(at))
                    ZW_String(rec, at, texts[at]);
                break;
            case F_ASSET:
                if (assets.count(at))
                    ZW_SetLinkedAsset(rec, at, assets[at]);
                break;
            case F_SOUND:
                if (sounds.count(at))
                    ZW_ByNameStub(rec, at, sounds[at]);
                break;
            case F_BLOCK:
                // The 31 pointers form one 124-byte array. Their name stubs hang on that array,
                // not on the weapon record.
                if (weapon.soundBlock)
                {
                    ZwRec block = ZW_Array(zone, 4, 31);
                    ZW_Shared(rec, at, block, 4);
                    for (uint32_t i = 0; i < 31; ++i)
                        ZW_ByNameStub(block, 4 * i, weapon.soundBlockNames[i]);
                }
                break;
            case F_GRAPH:
            {
                const std::vector<float> &knots = weapon.graphs[f.graph];
                if (!knots.empty())
                {
                    // One element is an x, y pair, so six floats make three elements of 8 bytes.
                    // Each non-empty array gets its own node, even when two hold the same knots.
                    ZwRec data = ZW_Array(zone, 8, static_cast<uint32_t>(knots.size() / 2));
                    for (uint32_t i = 0; i < knots.size(); ++i)
                        ZW_SetF32(data, 4 * i, knots[i]);
                    ZW_Shared(rec, at, data, 4);
                }
                break;
            }
            case F_VARIANT:
                // Sharing applies to the second pointer only. It becomes a reference because the
                // record already has its place under the first pointer, and ZW_Shared would refuse
                // to place it twice.
                if (n == 1 && weapon.variantShared)
                {
                    if (firstVariant.node)
                        ZW_Ref(rec, at, firstVariant);
                    else
                        ZW_Fail(zone, "a weapon's shared flame table needs its first-person record");
                }
                else
                {
                    ZwRec v = FillVariant(zone, rec, at, weapon.variants[n]);
                    if (n == 0)
                        firstVariant = v;
                }
                break;
            case F_SCRIPT:
                // Nothing to do here: script strings were written above as 16-bit numbers and
                // bring no following data.
                break;
            }
        }
    }
    return rec;
}

// The asset is added even when building failed; the zone keeps the first error, so that message is
// not lost.
void ZW_AddWeaponDef(ZwZone *zone, const ZwWeaponDef &weapon)
{
    ZW_AddAsset(zone, ZW_TYPE_WEAPON, ZW_BuildWeaponDef(zone, weapon));
}

namespace
{
// Places of the fields that no key sets, filled as the loader derives them.
constexpr uint32_t kAnimSlot0 = 80;
// Two derived floats, one divided by the aiming transition times in milliseconds;
// ZW_ReadWeaponFile computes them.
constexpr uint32_t kAdsTransInTimeScale = 2316;
constexpr uint32_t kAdsTransOutTimeScale = 2320;
// The three script-string runs fill 224 to 319 without a gap: 8 hide tags of two bytes end at 240,
// 20 notetrack keys at 280, and 20 values at 320.
constexpr uint32_t kHideTags = 224;
constexpr uint32_t kNotetrackKeys = 240;
constexpr uint32_t kNotetrackValues = 280;
// Compared with the weaponType word, which holds an index and not the type's text.
constexpr int kWeaponTypeProjectile = 2;

// Copies the bits unchanged, so floats can sit in the same word lists as integers; memcpy avoids
// reading a float through an integer pointer.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// Changes only A to Z, whatever the locale, and leaves every other byte as it is.
std::string Lower(std::string text)
{
    for (char &ch : text)
    {
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    }
    return text;
}

// White-space separated tokens, the way the shared tokenizer splits a value:
// "..." groups a token and // and /* */ comments are skipped.
std::vector<std::string> Tokens(const std::string &text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size())
    {
        char ch = text[i];
        // The cast keeps bytes above 127 from counting as negative, and thus as white space, where
        // char is signed.
        if ((unsigned char)ch <= ' ')
        {
            ++i;
            continue;
        }
        // Comments are recognised only where a token could start, so a//b stays a single token.
        if (ch == '/' && i + 1 < text.size() && text[i + 1] == '/')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (ch == '/' && i + 1 < text.size() && text[i + 1] == '*')
        {
            size_t end = text.find("*/", i + 2);
            // An unclosed block comment swallows the rest of the text.
            i = end == std::string::npos ? text.size() : end + 2;
            continue;
        }
        std::string token;
        if (ch == '"')
        {
            // A quoted token may hold spaces or be empty. Without a closing quote it runs to the
            // end of the text.
            ++i;
            while (i < text.size() && text[i] != '"')
                token += text[i++];
            ++i;
        }
        else
        {
            // Only white space ends an unquoted token, so a quote in its middle is kept as an
            // ordinary character.
            while (i < text.size() && (unsigned char)text[i] > ' ')
                token += text[i++];
        }
        tokens.push_back(token);
    }
    return tokens;
}

// Working state while a weapon file is read. Keying by offset lets a later step, such as a default
// or a lower-cased name, replace or test for an earlier value before everything is copied into the
// definition.
struct WeaponReader
{
    ZwWeaponFile *out;
    std::string name;
    std::string *error;
    // Raw 32-bit contents; floats are held as their bits and go through FloatBits and BitsFloat.
    std::map<uint32_t, uint32_t> words;
    std::map<uint32_t, std::string> texts;
    std::map<uint32_t, std::string> sounds;

    // Always returns false, so a caller can report and leave in one statement.
    bool Fail(const std::string &message)
    {
        *error = "weapon '" + name + "': " + message;
        return false;
    }
    // Stores a copy in the output and returns a pointer to its characters. Each string has its own
    // allocation, because a string held directly in the vector could move its characters when the
    // vector grows.
    const char *Keep(const std::string &text)
    {
        out->texts.push_back(std::unique_ptr<std::string>(new std::string(text)));
        return out->texts.back()->c_str();
    }
};

// A built file's pairs, or those of a readable source converted first.
bool FilePairs(dfw::FileKind kind, const std::string &name, const std::string &text, dfw::Pairs *pairs,
               std::string *error)
{
    const char *word = dfw::HeaderWord(kind);
    size_t length = strlen(word);
    std::string built = text;
    // The header word must be the whole text or be followed by a backslash; a longer word that
    // merely starts the same way does not count. The size is compared before text[length] is read.
    if (!(text.compare(0, length, word) == 0 && (text.size() == length || text[length] == '\\')))
    {
        dfw::FileKind found;
        if (!dfw::ConvertSource(name, text, &found, &built, error))
            return false;
        // A source can convert cleanly and still be of another kind, for instance a flame table
        // given where a weapon is expected.
        if (found != kind)
        {
            *error = name + ": not a " + word + " source";
            return false;
        }
    }
    if (!dfw::ReadFile(kind, built, pairs, error))
    {
        *error = name + ": " + *error;
        return false;
    }
    return true;
}

// Converts the types that fit in one 32-bit word. False means the type needs other handling, not
// that the value is bad; text that is no number simply becomes 0.
bool PlainValue(int type, const std::string &value, uint32_t *word)
{
    switch (type)
    {
    case dfw::T_INT:
        *word = (uint32_t)atoi(value.c_str());
        return true;
    case dfw::T_BOOL:
        *word = atoi(value.c_str()) != 0 ? 1 : 0;
        return true;
    case dfw::T_FLOAT:
        *word = FloatBits((float)atof(value.c_str()));
        return true;
    // Seconds in the file become whole milliseconds, cut toward zero: 0.25 is stored as 250.
    case dfw::T_TIME:
        *word = (uint32_t)(int32_t)(atof(value.c_str()) * 1000.0);
        return true;
    default:
        return false;
    }
}

// Reads one flame table into the variant. Its strings are kept in the same ZwWeaponFile as the
// weapon's, so the variant's pointers last as long as that object.
bool ReadFlameTable(WeaponReader &r, const std::string &tableName, const ZwFlameTableReader &readFlameTable,
                    ZwWeaponVariant *variant)
{
    // The name goes to the caller's reader as it stands, so anything with a path separator, a
    // colon or two dots in a row is refused first.
    if (tableName.find_first_of("/\\:") != std::string::npos || tableName.find("..") != std::string::npos)
        return r.Fail("the flame table name '" + tableName + "' is not a plain file name");
    std::string text, readError;
    if (!readFlameTable || !readFlameTable(tableName, &text, &readError))
        return r.Fail("cannot read the flame table '" + tableName + "'" + (readError.empty() ? "" : ": " + readError));
    dfw::Pairs pairs;
    if (!FilePairs(dfw::FILE_FLAME, tableName, text, &pairs, r.error))
        return false;
    // The table's own file name is the text at 424 unless a string field in the table replaces it.
    std::string tableText = tableName;
    int count;
    const dfw::Field *fields = dfw::KeyTable(dfw::FILE_FLAME, &count);
    for (int i = 0; i < count; ++i)
    {
        std::string value = dfw::Value(pairs, fields[i].key);
        if (value.empty())
            continue;
        uint32_t word;
        if (PlainValue(fields[i].type, value, &word))
            variant->words.push_back({(uint32_t)fields[i].offset, word});
        else if (fields[i].type == dfw::T_STRING)
            tableText = value;
        else if (fields[i].type == dfw::T_SOUND)
            variant->sounds[(fields[i].offset - 460) / 4] = r.Keep(value);
        else
            return r.Fail("the flame table '" + tableName + "' names the material '" + value +
                          "'; flame tables written into zones take no materials");
    }
    variant->text424 = r.Keep(tableText);
    return true;
}
}   // namespace

std::vector<std::string> ZW_PlayerAnimTypeNames(const std::string &text)
{
    // The order matters: a weapon stores the position of its playerAnimType in this list.
    return Tokens(text);
}

// Expects a fresh output object, because results are appended to its lists. On failure the output
// may be partly filled and should not be built. Defaults and range checks run after all keys are
// read, since they depend on which values the file gave.
bool ZW_ReadWeaponFile(const char *name, const std::string &fileText, const std::vector<std::string> &animTypes,
                       const ZwFlameTableReader &readFlameTable, ZwWeaponFile *out, std::string *error)
{
    WeaponReader r{out, name, error, {}, {}, {}};
    dfw::Pairs pairs;
    if (!FilePairs(dfw::FILE_WEAPON, name, fileText, &pairs, error))
        return false;

    int count;
    const dfw::Field *fields = dfw::KeyTable(dfw::FILE_WEAPON, &count);
    // Every text field holds at least the empty text, as a loaded file's do.
    r.texts[0] = name;
    r.texts[kAnimSlot0] = "";
    for (int i = 0; i < count; ++i)
    {
        // Done before the keys are read, so a value from the file replaces the empty text. An
        // empty text is written as a pointer to a single NUL byte, not as a null pointer.
        if (fields[i].type == dfw::T_STRING)
            r.texts[(uint32_t)fields[i].offset] = "";
    }
    for (int i = 0; i < count; ++i)
    {
        const dfw::Field &field = fields[i];
        const uint32_t at = (uint32_t)field.offset;
        std::string value = dfw::Value(pairs, field.key);
        // An empty value counts as not given, which leaves room for the defaults below.
        if (value.empty())
            continue;
        uint32_t word;
        if (PlainValue(field.type, value, &word))
        {
            r.words[at] = word;
            continue;
        }
        switch (field.type)
        {
        case dfw::T_STRING:
            r.texts[at] = value;
            break;
        case dfw::T_SOUND:
            r.sounds[at] = value;
            break;
        case dfw::T_EFFECT:
        case dfw::T_MODEL:
        case dfw::T_MATERIAL:
            return r.Fail(std::string(field.key) + " names '" + value +
                          "'; weapons written into zones take no models, materials or effects");
        case dfw::T_ANIMTYPE:
        {
            int index = -1;
            // The search ignores case and stops at the first match, so an earlier duplicate wins.
            for (size_t n = 0; n < animTypes.size() && index < 0; ++n)
            {
                if (strcasecmp(animTypes[n].c_str(), value.c_str()) == 0)
                    index = (int)n;
            }
            if (index < 0)
                return r.Fail("unknown playerAnimType '" + value + "'" +
                              (animTypes.empty() ? " (no player animation types: the rawfile "
                                                   "mp/playeranimtypes.txt must come before the weapon)"
                                                 : ""));
            r.words[at] = (uint32_t)index;
            break;
        }
        case dfw::T_BOUNCESOUND:
            out->def.soundBlock = true;
            // One value becomes a name for each surface: a value of "hit" gives "hit_default" for
            // surface 0 and "hit_" plus the surface's name for the others.
            for (int surface = 0; surface < dfw::SURFACE_COUNT; ++surface)
                out->def.soundBlockNames[surface] =
                    r.Keep(value + "_" + (surface == 0 ? "default" : dfw::surfaceNames[surface]));
            break;
        case dfw::T_HIDETAGS:
        {
            std::vector<std::string> tags = Tokens(value);
            // The tag named in the message is the first one too many; it exists because the list
            // is longer than the limit.
            if (tags.size() > dfw::HIDE_TAG_COUNT)
                return r.Fail("maximum hide tags (" + tags[dfw::HIDE_TAG_COUNT] +
                              ") exceeded: " + std::to_string(tags.size()) + " > 8");
            // Tags fill two-byte slots in order, so the third goes to 224 + 4 = 228.
            for (size_t n = 0; n < tags.size(); ++n)
                out->def.scriptStrings.push_back({kHideTags + 2 * (uint32_t)n, r.Keep(tags[n])});
            break;
        }
        case dfw::T_NOTETRACKMAP:
        {
            std::vector<std::string> tokens = Tokens(value);
            // A notetrack left without a sound at the end is dropped.
            for (size_t n = 0; n + 1 < tokens.size(); n += 2)
            {
                // The longest accepted notetrack name has 62 characters.
                if (tokens[n].size() >= 63)
                    return r.Fail("notetrack '" + tokens[n] + "' is too long");
                if (n / 2 >= dfw::NOTETRACK_COUNT)
                    return r.Fail("more than 20 notetrack-to-sound mappings");
                // A key and its sound use the same slot in two parallel runs. The fifth pair has n
                // = 8 and slot 8, so it goes to 248 and 288.
                uint32_t slot = 2 * (uint32_t)(n / 2);
                out->def.scriptStrings.push_back({kNotetrackKeys + slot, r.Keep(Lower(tokens[n]))});
                out->def.scriptStrings.push_back({kNotetrackValues + slot, r.Keep(Lower(tokens[n + 1]))});
            }
            break;
        }
        default:
        {
            // The remaining types are enumerations, stored as the position of the value in the
            // type's list.
            int index = dfw::EnumIndex(field.type, value);
            if (index < 0)
                return r.Fail("unknown " + std::string(field.key) + " '" + value + "'");
            r.words[at] = (uint32_t)index;
            break;
        }
        }
    }

    // The result is dereferenced at once, so only keys present in the weapon table may be passed.
    auto offsetOf = [](const char *key) { return (uint32_t)dfw::FindField(dfw::FILE_WEAPON, key)->offset; };
    // Reads an unset word as 0 without creating it; plain operator[] would add a zero word to the
    // output.
    auto wordAt = [&r](uint32_t at) { return r.words.count(at) ? r.words[at] : 0u; };
    // The default sounds of every weapon but the default weapon itself.
    if (strcasecmp(name, "defaultweapon") != 0)
    {
        const std::pair<const char *, const char *> defaults[] = {
            {"raiseSound", "weap_raise"},
            {"putawaySound", "weap_putaway"},
            {"pickupSound", "weap_pickup"},
            {"ammoPickupSound", "weap_ammo_pickup"},
            {"emptyFireSound", "player_out_of_ammo"},
        };
        for (const auto &d : defaults)
        {
            // Only a sound the file left out gets its default.
            if (!r.sounds.count(offsetOf(d.first)))
                r.sounds[offsetOf(d.first)] = d.second;
        }
    }
    int inMs = (int32_t)wordAt(offsetOf("adsTransInTime"));
    int outMs = (int32_t)wordAt(offsetOf("adsTransOutTime"));
    // A time of 250 ms gives 1/250 = 0.004. A missing, zero or negative time counts as 300 ms here
    // and 500 ms for the way out, which also avoids dividing by zero.
    r.words[kAdsTransInTimeScale] = FloatBits(inMs < 1 ? 1.0f / 300.0f : 1.0f / (float)inMs);
    r.words[kAdsTransOutTimeScale] = FloatBits(outMs < 1 ? 1.0f / 500.0f : 1.0f / (float)outMs);
    if (BitsFloat(wordAt(offsetOf("maxDamageRange"))) <= 0.0f)
        r.words[offsetOf("maxDamageRange")] = FloatBits(999999.0f);
    if (BitsFloat(wordAt(offsetOf("minDamageRange"))) <= 0.0f)
        r.words[offsetOf("minDamageRange")] = FloatBits(999999.125f);
    // Exactly 15000 still passes, and so does an unset range, which reads as 0.
    if (BitsFloat(wordAt(offsetOf("enemyCrosshairRange"))) > 15000.0f)
        return r.Fail("enemy crosshair ranges should be less than 15000");
    // These limits apply to projectile weapons alone; a missing type reads as 0 and skips them.
    if ((int32_t)wordAt(offsetOf("weaponType")) == kWeaponTypeProjectile)
    {
        float curvature = BitsFloat(wordAt(offsetOf("destabilizationCurvatureMax")));
        if ((int32_t)wordAt(offsetOf("projectileSpeed")) <= 0)
            return r.Fail("the projectile speed must be greater than 0");
        if (curvature < 0.0f || curvature >= 1000000000.0f)
            return r.Fail("the destabilization angle must be between 0 and 45 degrees");
        if (BitsFloat(wordAt(offsetOf("destabilizationRateTime"))) < 0.0f)
            return r.Fail("the destabilization rate time must be non-negative");
    }
    r.texts[offsetOf("ammoName")] = Lower(r.texts[offsetOf("ammoName")]);
    r.texts[offsetOf("clipName")] = Lower(r.texts[offsetOf("clipName")]);

    // The flame tables: one record when both name the same file.
    const std::string first = r.texts[offsetOf("flameTableFirstPerson")];
    const std::string third = r.texts[offsetOf("flameTableThirdPerson")];
    if (!first.empty())
    {
        if (!ReadFlameTable(r, first, readFlameTable, &out->variants[0]))
            return false;
        out->def.variants[0] = &out->variants[0];
    }
    if (!third.empty())
    {
        // Names that differ only in case count as the same file. The table is then read once, and
        // ZW_BuildWeaponDef makes the second pointer refer to the first record.
        if (!first.empty() && strcasecmp(first.c_str(), third.c_str()) == 0)
            out->def.variantShared = true;
        else
        {
            if (!ReadFlameTable(r, third, readFlameTable, &out->variants[1]))
                return false;
            out->def.variants[1] = &out->variants[1];
        }
    }

    // Copied last, so the lists hold final values only, sorted by offset and without duplicates.
    for (const auto &text : r.texts)
        out->def.texts.push_back({text.first, r.Keep(text.second)});
    for (const auto &sound : r.sounds)
        out->def.sounds.push_back({sound.first, r.Keep(sound.second)});
    for (const auto &word : r.words)
        out->def.words.push_back(word);
    return true;
}

// Loads the two accuracy graphs a weapon names and adds their knots and counts to the definition.
// It succeeds without reading anything for weapon types that use no graphs.
bool ZW_ReadWeaponAccuracyGraphs(ZwWeaponFile *weapon, const ZwAccuracyReader &read, std::string *error)
{
    const uint32_t typeAt = (uint32_t)dfw::FindField(dfw::FILE_WEAPON, "weaponType")->offset;
    // A file without a weaponType leaves no such word, and the weapon then counts as type 0.
    uint32_t type = 0;
    for (const auto &word : weapon->def.words)
    {
        if (word.first == typeAt)
            type = word.second;
    }
    // Bullet, projectile and gas weapons; the others never open their graphs.
    if ((int)type != 0 && (int)type != kWeaponTypeProjectile && (int)type != 4)
        return true;
    const uint32_t nameAt[afw::FOLDER_COUNT] = {
        (uint32_t)dfw::FindField(dfw::FILE_WEAPON, "aiVsAiAccuracyGraph")->offset,
        (uint32_t)dfw::FindField(dfw::FILE_WEAPON, "aiVsPlayerAccuracyGraph")->offset,
    };
    const uint32_t loadedCountAt[afw::FOLDER_COUNT] = {2208, 2212};
    for (int g = 0; g < afw::FOLDER_COUNT; ++g)
    {
        std::string name;
        for (const auto &text : weapon->def.texts)
        {
            if (text.first == nameAt[g] && text.second)
                name = text.second;
        }
        // A graph without a name is no error; its arrays stay empty and its count stays zero.
        if (name.empty())
            continue;
        const std::string path = std::string("accuracy/") + afw::folderNames[g] + "/" + name;
        std::string text, why;
        // The reader fills in the error itself, whereas a parse failure below is given the path
        // first.
        if (!read(path, &text, error))
            return false;
        afw::Graph graph;
        if (!afw::ReadAccuracyFile(text, &graph, &why))
        {
            *error = "accuracy graph '" + path + "': " + why;
            return false;
        }
        std::vector<float> knots;
        for (const afw::Knot &knot : graph.knots)
        {
            knots.push_back(knot.x);
            knots.push_back(knot.y);
        }
        // graphs[] runs 2184 (in use, vs AI), 2192 (as loaded), 2188, 2196.
        weapon->def.graphs[2 * g] = knots;
        // Graph 0 fills arrays 0 and 1, graph 1 fills 2 and 3. These are the pairs GraphCount
        // compares, so their sizes agree.
        weapon->def.graphs[2 * g + 1] = knots;
        // The count of knots, not floats: five knots store 5 here, while ZW_BuildWeaponDef derives
        // the matching count at 2200 or 2204 from the array.
        weapon->def.words.push_back({loadedCountAt[g], (uint32_t)graph.knots.size()});
    }
    return true;
}
