// Destructible definition and piece files: key lists and the file text.
#include <algorithm>

#include "tools/defwriter/defwriter.h"

namespace ddw
{
namespace
{
// Combined with the five endings below, these nine names give 45 keys, such as "breakSoundD2"; the
// empty ending yields the plain name.
const char *const kPieceKeys[] = {"model",     "breakHealth", "explosiveDamageOnly", "breakEffect", "breakSound",
                                  "loopSound", "breakNotify", "spawnModel1",         "spawnModel2"};
const char *const kStateEndings[] = {"", "D1", "D2", "D3", "D4"};
// Per-piece keys of a definition: prefix, piece number, suffix.
const char *const kDefPieceKeys[][2] = {
    {"piece", ""},        {"piece", "Health"},       {"piece", "AttachBone"},      {"parentPiece", ""},
    {"parentDamage", ""}, {"bulletDamageScale", ""}, {"explosiveDamageScale", ""}, {"physConstraint", ""},
    {"damageSound", ""},  {"burnEffect", ""},        {"burnSound", ""},            {"damageEntity", ""},
    {"pieceLabel", ""}};
// Piece numbers run from 0 to 31, so a definition has 13 * 32 + 2 = 418 possible keys.
const int kPieceLimit = 32;

// Decides from the key's name alone whether WriteFile demands an integer. The prefix tests would
// also match longer names, so it relies on the key coming from KeyNames.
bool IsIntegerKey(Kind kind, const std::string &key)
{
    if (kind == KIND_PIECE)
        return key.compare(0, 19, "explosiveDamageOnly") == 0;
    if (key == "clientOnly")
        return true;
    for (const char *prefix : {"parentPiece", "parentDamage", "damageEntity"})
    {
        if (key.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
            return true;
    }
    // Matches "piece7Health". The size test comes first so that the subtraction cannot wrap below
    // zero.
    return key.size() > 6 && key.compare(key.size() - 6, 6, "Health") == 0;
}

// Takes an optional minus and digits, with no plus sign and no range check. An empty value reads
// value[0] as the terminating zero and gives false, as does a lone "-".
bool IsInteger(const std::string &value)
{
    size_t i = value[0] == '-' ? 1 : 0;
    if (i >= value.size())
        return false;
    for (; i < value.size(); ++i)
    {
        if (value[i] < '0' || value[i] > '9')
            return false;
    }
    return true;
}
}   // namespace

const char *HeaderWord(Kind kind)
{
    return kind == KIND_DEF ? "DESTRUCTIBLEDEF" : "DESTRUCTIBLEPIECE";
}

// The order counts as well as the names, since WriteFile emits pairs in it. A definition lists all
// numbers of one key before the next key, so "piece31" comes before "piece0Health".
std::vector<std::string> KeyNames(Kind kind)
{
    std::vector<std::string> keys;
    if (kind == KIND_PIECE)
    {
        for (const char *ending : kStateEndings)
            for (const char *key : kPieceKeys)
                keys.push_back(std::string(key) + ending);
        return keys;
    }
    keys = {"clientOnly", "pristineModel"};
    for (const auto &key : kDefPieceKeys)
    {
        for (int piece = 0; piece < kPieceLimit; ++piece)
            keys.push_back(key[0] + std::to_string(piece) + key[1]);
    }
    return keys;
}

std::string WriteRawFile(Kind kind, const Pairs &pairs)
{
    std::string text = HeaderWord(kind);
    for (const auto &pair : pairs)
        text += "\\" + pair.first + "\\" + pair.second;
    return text;
}

// Sets *text only on success; a refusal leaves it as it was and fills *error.
bool WriteFile(Kind kind, const Pairs &pairs, std::string *text, std::string *error)
{
    const std::vector<std::string> keys = KeyNames(kind);
    Pairs ordered;
    for (const std::string &key : keys)
    {
        const std::pair<std::string, std::string> *found = nullptr;
        // The scan goes on past the first match, because that is how a repeated key is noticed.
        for (const auto &pair : pairs)
        {
            if (pair.first != key)
                continue;
            if (found)
            {
                *error = "key \"" + key + "\" given twice";
                return false;
            }
            found = &pair;
        }
        if (!found)
            continue;
        const std::string &value = found->second;
        // A backslash would end the value early and turn its remainder into the next key.
        if (value.empty() || value.find_first_of("\";\\") != std::string::npos)
        {
            *error = "key \"" + key + "\" has a value that an info string cannot hold";
            return false;
        }
        if (IsIntegerKey(kind, key) && !IsInteger(value))
        {
            *error = "key \"" + key + "\" takes an integer";
            return false;
        }
        ordered.push_back(*found);
    }
    // The loop above visits known keys only, so a misspelt one would be dropped silently without
    // this pass.
    for (const auto &pair : pairs)
    {
        if (std::find(keys.begin(), keys.end(), pair.first) == keys.end())
        {
            *error = "unknown key \"" + pair.first + "\"";
            return false;
        }
    }
    std::string built = WriteRawFile(kind, ordered);
    const size_t limit = kind == KIND_DEF ? DEF_TEXT_LIMIT : PIECE_TEXT_LIMIT;
    // The header word does not count towards the limit, and a body of exactly the limit is already
    // refused.
    if (built.size() - std::char_traits<char>::length(HeaderWord(kind)) >= limit)
    {
        *error = "the file's text is too long";
        return false;
    }
    *text = built;
    return true;
}
}   // namespace ddw

namespace ddw
{
// The first line that is neither blank nor a # comment decides, and it must be the header word
// alone. A source that SplitSource refuses is simply not a destructible one; its message is
// discarded.
bool IsDestructibleSource(const std::string &source)
{
    std::vector<dfw::SourceLine> lines;
    std::string error;
    return dfw::SplitSource("", source, &lines, &error) && !lines.empty() &&
           (lines[0].row == HeaderWord(KIND_DEF) || lines[0].row == HeaderWord(KIND_PIECE));
}

bool ConvertSource(const std::string &name, const std::string &source, Kind *kind, std::string *text,
                   std::string *error)
{
    std::vector<dfw::SourceLine> lines;
    if (!dfw::SplitSource(name, source, &lines, error))
        return false;
    if (lines.empty() || (lines[0].row != HeaderWord(KIND_DEF) && lines[0].row != HeaderWord(KIND_PIECE)))
    {
        *error = name + ": the first line must be DESTRUCTIBLEDEF or DESTRUCTIBLEPIECE";
        return false;
    }
    *kind = lines[0].row == HeaderWord(KIND_DEF) ? KIND_DEF : KIND_PIECE;
    Pairs pairs;
    // WriteLines starts after the header line, so a source with nothing but a header never reaches
    // its callback. The closing WriteFile call is what sets *text in that case.
    return dfw::WriteLines(
               name, lines, [kind](const Pairs &p, std::string *t, std::string *e) { return WriteFile(*kind, p, t, e); },
               &pairs, text, error) &&
           WriteFile(*kind, pairs, text, error);
}
}   // namespace ddw
