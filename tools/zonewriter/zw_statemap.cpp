// State maps ("statemaps/<name>.sm"): the rules that turn a material's two
// state words into the render-state words of one pass. The zone writer reads
// them itself so that a zone's materials carry finished state bits.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

namespace
{
// Parsing goes through the ten sections in a fixed order, turning each condition into a mask and
// value pair and each result into set and keep bits. ParseSection drives a shared Tokens reader,
// whose first recorded error ends the parse. Applying a map then walks the same sections, picks
// the first rule in each that matches the untouched input words, and folds its bits into the
// output. The static tables link the text to the bit fields, and conditions and results draw on
// the same value names.
struct ValueName
{
    const char *name;
    // Either already in final position (tables used with shift 0) or a small number that the
    // table's shift moves into its field.
    uint32_t bits;
};

// A table of value names with the bits of each.
struct ValueTable
{
    const ValueName *names;
    int count;
    int shift;        // the names' bits are shifted left by this
};

// GE128 is 0x3000, the bits of GT0 and LT128 together, so a test must compare the whole 0x3800
// field rather than one bit.
const ValueName kAlphaTest[] = {{"Always", 0x800}, {"GE128", 0x3000}, {"GT0", 0x1000}, {"LT128", 0x2000}};
const ValueName kBlendOp[] = {{"Disable", 0}, {"Add", 1},    {"Subtract", 2},
                              {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
// Numbering starts at 1, so a blend field holding 0 equals no named value and passes only rules
// that don't test that field.
const ValueName kBlend[] = {{"Zero", 1},         {"One", 2},       {"SrcColor", 3},  {"InvSrcColor", 4},
                            {"SrcAlpha", 5},     {"InvSrcAlpha", 6}, {"DestAlpha", 7}, {"InvDestAlpha", 8},
                            {"DestColor", 9},    {"InvDestColor", 10}};
const ValueName kCull[] = {{"None", 0x4000}, {"Back", 0x8000}, {"Front", 0xC000}};
const ValueName kColorWriteRgb[] = {{"Enable", 0x8000000}, {"Disable", 0}};
const ValueName kColorWriteAlpha[] = {{"Enable", 0x10000000}, {"Disable", 0}};
// LessEqual is Less and Equal combined (0x4 | 0x8), while zero means Always, not Disable.
const ValueName kDepthTest[] = {{"Disable", 0x2}, {"Less", 0x4}, {"LessEqual", 0xC}, {"Equal", 0x8}, {"Always", 0}};
const ValueName kDepthWrite[] = {{"Enable", 1}, {"Disable", 0}};
const ValueName kPolygonOffset[] = {{"0", 0}, {"1", 0x10}, {"2", 0x20}, {"shadowmap", 0x30}};
const ValueName kStencil[] = {{"Disable", 0}, {"OneSided", 0x40}, {"TwoSided", 0xC0}};
const ValueName kStencilFunc[] = {{"Never", 0},   {"Less", 1},     {"Equal", 2},        {"LessEqual", 3},
                                  {"Greater", 4}, {"NotEqual", 5}, {"GreaterEqual", 6}, {"Always", 7}};
const ValueName kStencilOp[] = {{"Keep", 0},    {"Zero", 1},   {"Replace", 2}, {"IncrSat", 3},
                                {"DecrSat", 4}, {"Invert", 5}, {"Incr", 6},    {"Decr", 7}};
const ValueName kWireframe[] = {{"Enable", 0x80000000u}, {"Disable", 0}};

// The count comes from sizeof, so the argument must be a real array and not a pointer.
#define VALUES(table, shift) ValueTable{table, int(sizeof(table) / sizeof(table[0])), shift}

struct Keyword
{
    const char *name;
    // Index into the two input words, and so into a rule's mask and value pairs: 0 or 1.
    int word;
    // Must cover every shifted bit of the values; a value bit outside the mask would make the
    // comparison fail for all inputs.
    uint32_t mask;
    ValueTable values;
};

// The condition keywords: the field of the input words each tests.
const Keyword kKeywords[] = {
    {"mtlAlphaTest", 0, 0x3800, VALUES(kAlphaTest, 0)},
    {"mtlBlendOp", 0, 0x700, VALUES(kBlendOp, 8)},
    {"mtlSrcBlend", 0, 0xF, VALUES(kBlend, 0)},
    {"mtlDestBlend", 0, 0xF0, VALUES(kBlend, 4)},
    {"mtlBlendOpAlpha", 0, 0x7000000, VALUES(kBlendOp, 24)},
    {"mtlSrcBlendAlpha", 0, 0xF0000, VALUES(kBlend, 16)},
    {"mtlDestBlendAlpha", 0, 0xF00000, VALUES(kBlend, 20)},
    {"mtlCullFace", 0, 0xC000, VALUES(kCull, 0)},
    {"mtlColorWriteRgb", 0, 0x8000000, VALUES(kColorWriteRgb, 0)},
    {"mtlColorWriteAlpha", 0, 0x10000000, VALUES(kColorWriteAlpha, 0)},
    {"mtlDepthTest", 1, 0xE, VALUES(kDepthTest, 0)},
    {"mtlDepthWrite", 1, 0x1, VALUES(kDepthWrite, 0)},
    {"mtlPolygonOffset", 1, 0x30, VALUES(kPolygonOffset, 0)},
    {"mtlStencil", 1, 0xC0, VALUES(kStencil, 0)},
    {"mtlStencilFuncFront", 1, 0xE0000, VALUES(kStencilFunc, 17)},
    {"mtlStencilOpFrontPass", 1, 0x700, VALUES(kStencilOp, 8)},
    {"mtlStencilOpFrontFail", 1, 0x3800, VALUES(kStencilOp, 11)},
    {"mtlStencilOpFrontZFail", 1, 0x1C000, VALUES(kStencilOp, 14)},
    {"mtlStencilFuncBack", 1, 0xE0000000u, VALUES(kStencilFunc, 29)},
    {"mtlStencilOpBackPass", 1, 0x700000, VALUES(kStencilOp, 20)},
    {"mtlStencilOpBackFail", 1, 0x3800000, VALUES(kStencilOp, 23)},
    {"mtlStencilOpBackZFail", 1, 0x1C000000, VALUES(kStencilOp, 26)},
};

struct Component
{
    ValueTable values;
    // May reach beyond the component's own field: the blendFunc factors also clear the 0x700 blend
    // op. A value always gives all components, so the section's union is 0x7FF either way.
    uint32_t clear;
    int word;
};

// Its position in kSections is also its index in ZwStateMap::sections, so parsing and applying
// rely on one order.
struct Section
{
    const char *name;
    // Number of components in use, and so of comma-separated values expected; the array is sized
    // for stencil, which has nine.
    int count;
    Component components[9];
};

// The ten sections in file order, each with its components: the value
// names they take and the bits a value clears.
const Section kSections[ZW_STATEMAP_SECTIONS] = {
    {"alphaTest", 1, {{VALUES(kAlphaTest, 0), 0x3800, 0}}},
    {"blendFunc", 3, {{VALUES(kBlendOp, 8), 0x700, 0}, {VALUES(kBlend, 0), 0x70F, 0}, {VALUES(kBlend, 4), 0x7F0, 0}}},
    {"separateAlphaBlendFunc",
     3,
     {{VALUES(kBlendOp, 24), 0x7000000, 0}, {VALUES(kBlend, 16), 0xF0000, 0}, {VALUES(kBlend, 20), 0xF00000, 0}}},
    {"cullFace", 1, {{VALUES(kCull, 0), 0xC000, 0}}},
    {"depthTest", 1, {{VALUES(kDepthTest, 0), 0xE, 1}}},
    {"depthWrite", 1, {{VALUES(kDepthWrite, 0), 0x1, 1}}},
    {"colorWrite", 2, {{VALUES(kColorWriteRgb, 0), 0x8000000, 0}, {VALUES(kColorWriteAlpha, 0), 0x10000000, 0}}},
    {"polygonOffset", 1, {{VALUES(kPolygonOffset, 0), 0x30, 1}}},
    {"stencil",
     9,
     {{VALUES(kStencil, 0), 0xC0, 1},
      {VALUES(kStencilFunc, 17), 0xE0000, 1},
      {VALUES(kStencilOp, 8), 0x700, 1},
      {VALUES(kStencilOp, 11), 0x3800, 1},
      {VALUES(kStencilOp, 14), 0x1C000, 1},
      {VALUES(kStencilFunc, 29), 0xE0000000u, 1},
      {VALUES(kStencilOp, 20), 0x700000, 1},
      {VALUES(kStencilOp, 23), 0x3800000, 1},
      {VALUES(kStencilOp, 26), 0x1C000000, 1}}},
    {"wireframe", 1, {{VALUES(kWireframe, 0), 0x80000000u, 0}}},
};

// Exact, case-sensitive search. The bits come back shifted into place: SrcAlpha is 5, so with
// shift 4 it yields 0x50. When the name is missing, *bits is left unwritten.
bool FindValue(const ValueTable &table, const std::string &name, uint32_t *bits)
{
    for (int i = 0; i < table.count; ++i)
        if (name == table.names[i].name)
        {
            *bits = table.names[i].bits << table.shift;
            return true;
        }
    return false;
}

// Returns null for an unknown name. ParseSection also uses this to tell the start of a condition
// from the start of a value.
const Keyword *FindKeyword(const std::string &name)
{
    for (const Keyword &k : kKeywords)
        if (name == k.name)
            return &k;
    return nullptr;
}

// Tokens: runs of letters, digits, '_', '.' and '$'; "&&" and "=="; any
// other character alone. White space and both comment styles are skipped.
struct Tokens
{
    // A reference, so the caller's string must outlive the reader.
    const std::string &text;
    std::string file;
    size_t pos = 0;
    // Line of the token last read, since newlines are counted only while skipping ahead to the
    // next one.
    int line = 1;
    std::string error;

    Tokens(const std::string &t, const std::string &f) : text(t), file(f) {}

    // Keeps only the first error, which later failures can't overwrite. Always returns false so
    // that a caller can report and leave in one statement.
    bool Fail(const std::string &message)
    {
        if (error.empty())
            error = file + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    static bool WordChar(char ch)
    {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
               ch == '.' || ch == '$';
    }

    // The next token, empty at the end of the text.
    std::string Next()
    {
        // Loops because white space and comments may alternate; it ends once a pass finds neither.
        for (;;)
        {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' ||
                                         text[pos] == '\n' || text[pos] == '\f' || text[pos] == '\v'))
                line += text[pos++] == '\n';
            // At the end of the text this compares an empty piece and is simply unequal; pos never
            // passes text.size(), which compare would reject by throwing.
            if (text.compare(pos, 2, "//") == 0)
            {
                // Stops at the newline without consuming it, so that the white space loop counts
                // the line.
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
                continue;
            }
            if (text.compare(pos, 2, "/*") == 0)
            {
                size_t end = text.find("*/", pos + 2);
                if (end == std::string::npos)
                    end = text.size();
                for (size_t i = pos; i < end; ++i)
                    line += text[i] == '\n';
                pos = end == text.size() ? end : end + 2;
                continue;
            }
            break;
        }
        if (pos >= text.size())
            return std::string();
        if (WordChar(text[pos]))
        {
            size_t start = pos;
            while (pos < text.size() && WordChar(text[pos]))
                ++pos;
            return text.substr(start, pos - start);
        }
        if (text.compare(pos, 2, "&&") == 0 || text.compare(pos, 2, "==") == 0)
        {
            pos += 2;
            return text.substr(pos - 2, 2);
        }
        // A lone '&' or '=' also ends up here as a one-character token, which the parser then
        // rejects.
        return std::string(1, text[pos++]);
    }

    // A value name: a token, or '-' and the token after it.
    std::string ValueName()
    {
        // The sign is joined to its word so that an error message shows the whole name, such as
        // "-1".
        std::string token = Next();
        if (token == "-")
            token += Next();
        return token;
    }

    // The token is consumed even when it differs, so a failed match can't be retried with another
    // expectation.
    bool Match(const char *expected)
    {
        const std::string token = Next();
        if (token == expected)
            return true;
        return Fail("MatchToken: got '" + token + "', expected '" + expected + "'");
    }
};

enum
{
    MAX_RULES = 256,
};

// Reads one "name { conditions: value; }" block. Several conditions may stand before one value and
// then share it: "mtlCullFace == Back: mtlCullFace == Front: None;" makes two rules, each with
// set[0] 0x4000 and keep[0] ~0xC000. Rules keep file order, which decides precedence when applied.
// On false, the vector may hold unfinished rules.
bool ParseSection(Tokens &t, const Section &section, std::vector<ZwStateMapRule> *rules)
{
    if (!t.Match(section.name) || !t.Match("{"))
        return false;
    const std::string state = section.name;
    size_t open = 0; // rules opened since the last value
    for (;;)
    {
        std::string token = t.Next();
        if (token.empty())
            return t.Fail("unexpected end of file in state " + state);
        if (token == "}")
        {
            if (open)
                return t.Fail("missing value for state " + state);
            // A section without rules could match no material, so it is refused here instead of
            // failing later for each one.
            if (rules->empty())
                return t.Fail("no entries for state " + state + ": you may want to do 'default: passthrough;'");
            return true;
        }
        if (token == "default" || FindKeyword(token))
        {
            // The limit holds per section and is tested before adding: rule 256 is accepted, the
            // next is not.
            if (rules->size() == MAX_RULES)
                return t.Fail("state " + state + " has more than " + std::to_string(MAX_RULES) + " rules");
            // All zero masks and values match any input, which is what makes "default" work; rules
            // after it in the section are never reached.
            ZwStateMapRule rule = {};
            if (token == "default")
            {
                if (!t.Match(":"))
                    return false;
            }
            else
            {
                for (;;)
                {
                    const Keyword *keyword = FindKeyword(token);
                    if (!keyword)
                        return t.Fail("failed parsing conditional after '&&'");
                    if (!t.Match("=="))
                        return false;
                    const std::string name = t.ValueName();
                    uint32_t bits;
                    if (!FindValue(keyword->values, name, &bits))
                        return t.Fail(name + " is not a valid state value");
                    // Joined conditions must all hold, so their fields accumulate: "mtlSrcBlend ==
                    // SrcAlpha && mtlDepthWrite == Enable" gives mask {0xF, 0x1} and value {0x5,
                    // 0x1}.
                    rule.mask[keyword->word] |= keyword->mask;
                    rule.value[keyword->word] |= bits;
                    const std::string next = t.Next();
                    if (next == ":")
                        break;
                    if (next != "&&")
                        return t.Fail("expected ':' or '&&', found '" + next + "'");
                    // The token after "&&" must be a keyword; "default" is refused there by the
                    // lookup at the loop's top.
                    token = t.Next();
                }
            }
            rules->push_back(rule);
            ++open;
            continue;
        }
        // A value for the rules opened since the last one.
        if (!open)
            return t.Fail("missing rule condition for state " + state);
        // The oldest open rule receives the value. The reference stays valid because nothing is
        // added to the vector before the value is complete.
        ZwStateMapRule &first = (*rules)[rules->size() - open];
        uint32_t clear[2] = {0, 0};
        // With passthrough nothing is set or cleared, so keep becomes all ones and the section
        // leaves the output as it was.
        if (token != "passthrough")
        {
            for (int i = 0; i < section.count; ++i)
            {
                // The first component's token was already read by the outer loop; only the later
                // ones need a comma and a fresh read.
                if (i > 0)
                {
                    if (!t.Match(","))
                        return false;
                    token = t.ValueName();
                }
                else if (token == "-")
                    token += t.Next();
                const Component &c = section.components[i];
                uint32_t bits;
                if (!FindValue(c.values, token, &bits))
                    return t.Fail(token + " is not a valid state value");
                // "Add, SrcAlpha, InvSrcAlpha" in blendFunc collects set 0x100 | 0x5 | 0x60 =
                // 0x165 and clear 0x7FF.
                first.set[c.word] |= bits;
                clear[c.word] |= c.clear;
            }
        }
        if (!t.Match(";"))
            return false;
        first.keep[0] = ~clear[0];
        first.keep[1] = ~clear[1];
        // The other open rules get the same result but retain their own conditions.
        for (size_t i = rules->size() - open + 1; i < rules->size(); ++i)
        {
            ZwStateMapRule &other = (*rules)[i];
            memcpy(other.set, first.set, sizeof(other.set));
            memcpy(other.keep, first.keep, sizeof(other.keep));
        }
        open = 0;
    }
}
} // namespace

// Resets *out first, and on failure leaves it holding whatever was parsed so far, so use it only
// when this returns true. *error is written only on failure.
bool ZW_ParseStateMap(const std::string &name, const std::string &text, ZwStateMap *out, std::string *error)
{
    *out = ZwStateMap();
    out->name = name;
    Tokens t(text, "statemaps/" + name + ".sm");
    // Recording the error before the loop keeps any section from being parsed.
    if (text.find('\0') != std::string::npos)
        t.Fail("the file holds a NUL byte");
    // The parse ends with the tenth state; what follows is not read.
    for (int i = 0; i < ZW_STATEMAP_SECTIONS && t.error.empty(); ++i)
        ParseSection(t, kSections[i], &out->sections[i]);
    if (!t.error.empty())
    {
        *error = t.error;
        return false;
    }
    return true;
}

// Conditions test input while changes gather in output, so one section's result can't influence
// another's match; the two arrays must therefore be distinct. Each section needs a matching rule:
// if one has none, the call fails, with output already changed by the sections before it.
bool ZW_ApplyStateMap(const ZwStateMap &map, const char *material, uint16_t materialFlags, const uint32_t input[2],
                      uint32_t output[2], std::string *error)
{
    output[0] = input[0];
    output[1] = input[1];
    for (int s = 0; s < ZW_STATEMAP_SECTIONS; ++s)
    {
        const ZwStateMapRule *match = nullptr;
        // The first match wins, so specific rules must precede general ones.
        for (const ZwStateMapRule &rule : map.sections[s])
            if ((input[0] & rule.mask[0]) == rule.value[0] && (input[1] & rule.mask[1]) == rule.value[1])
            {
                match = &rule;
                break;
            }
        if (!match)
        {
            *error = "No rule in stateMap '" + map.name + "' rule set " + std::to_string(s) +
                     " matched the current material state for material '" + material + "'";
            return false;
        }
        // Bits outside keep are dropped before the new ones go in: cull Back (0x8000) under a None
        // rule becomes 0x4000, not 0xC000, which would mean Front.
        for (int w = 0; w < 2; ++w)
            output[w] = (output[w] & match->keep[w]) | match->set[w];
    }
    // Polygon offset 1 only for materials that ask to keep it.
    if (!(materialFlags & 0x200) && (output[1] & 0x30) == 0x10)
        output[1] &= ~0x30u;
    return true;
}
