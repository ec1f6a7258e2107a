// The state-map text: ten sections in a fixed order, each a list of rules
// "conditions : ... value ;" over the material's state words, with the value
// names of every field.
#include <string.h>

#include "core/com_parse.h"
#include "core/universal/com_memory.h"
#include "renderer/material/r_statemap_local.h"

namespace
{
// Parallel arrays: names[i] is what the text says, codes[i] what goes into the state word before
// the field's shift.
struct StateValueTable
{
    const char *const *names;
    const uint32_t *codes;
    int count;
};

const char *const kAlphaTestNames[] = {"Always", "GE128", "GT0", "LT128"};
// Already at their final place inside mask 0x3800, so the fields using them shift by 0.
const uint32_t kAlphaTestCodes[] = {0x800, 0x3000, 0x1000, 0x2000};
const char *const kBlendOpNames[] = {"Disable", "Add", "Subtract", "RevSubtract", "Min", "Max"};
// Counted from 0 without a place of their own, because the colour operation shifts them by 8 and
// the alpha operation by 24.
const uint32_t kBlendOpCodes[] = {0, 1, 2, 3, 4, 5};
const char *const kBlendNames[] = {"Zero",        "One",       "SrcColor",     "InvSrcColor", "SrcAlpha",
                                   "InvSrcAlpha", "DestAlpha", "InvDestAlpha", "DestColor",   "InvDestColor"};
// Starts at 1: a blend field of 0 matches none of these names.
const uint32_t kBlendCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const char *const kCullNames[] = {"None", "Back", "Front"};
const uint32_t kCullCodes[] = {0x4000, 0x8000, 0xC000};
const char *const kEnableNames[] = {"Enable", "Disable"};
const uint32_t kEnableCodes[] = {1, 0};
const char *const kDepthTestNames[] = {"Disable", "Less", "LessEqual", "Equal", "Always"};
// Always is 0, so clearing the field's bits 0xE is enough to select it.
const uint32_t kDepthTestCodes[] = {0x2, 0x4, 0xC, 0x8, 0};
const char *const kPolygonOffsetNames[] = {"0", "1", "2", "shadowmap"};
const uint32_t kPolygonOffsetCodes[] = {0, 0x10, 0x20, 0x30};
const char *const kStencilNames[] = {"Disable", "OneSided", "TwoSided"};
const uint32_t kStencilCodes[] = {0, 0x40, 0xC0};
const char *const kStencilFuncNames[] = {"Never",   "Less",     "Equal",        "LessEqual",
                                         "Greater", "NotEqual", "GreaterEqual", "Always"};
const char *const kStencilOpNames[] = {"Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr"};
// Shared by the stencil functions and operations, eight names each; a list of another length would
// not compile with it.
const uint32_t kCodes0To7[] = {0, 1, 2, 3, 4, 5, 6, 7};

// Names and codes of one length, so a table cannot lose a code.
template <size_t N> constexpr StateValueTable Values(const char *const (&names)[N], const uint32_t (&codes)[N])
{
    return {names, codes, (int)N};
}

const StateValueTable kAlphaTest = Values(kAlphaTestNames, kAlphaTestCodes);
const StateValueTable kBlendOp = Values(kBlendOpNames, kBlendOpCodes);
const StateValueTable kBlend = Values(kBlendNames, kBlendCodes);
const StateValueTable kCull = Values(kCullNames, kCullCodes);
const StateValueTable kEnable = Values(kEnableNames, kEnableCodes);
const StateValueTable kDepthTest = Values(kDepthTestNames, kDepthTestCodes);
const StateValueTable kPolygonOffset = Values(kPolygonOffsetNames, kPolygonOffsetCodes);
const StateValueTable kStencil = Values(kStencilNames, kStencilCodes);
const StateValueTable kStencilFunc = Values(kStencilFuncNames, kCodes0To7);
const StateValueTable kStencilOp = Values(kStencilOpNames, kCodes0To7);

// A field of the state words: its value names, where their codes go and, for
// a section's component, the bits its value replaces.
struct StateField
{
    const StateValueTable *values;
    // Left shift for a table code; 0 where the codes are already in place.
    uint8_t shift;
    // Index into the two-word mask, value and bit arrays of a rule, 0 or 1.
    uint8_t word;
    uint32_t mask;   // condition: the bits tested; component: the bits cleared
};

struct StateConditionKeyword
{
    const char *name;
    StateField field;
};

// Each mask covers just its own field, so conditions on different fields of one word can be
// combined. 'mtlDestBlend == InvSrcAlpha' gives 6 << 4 = 0x60 under mask 0xF0.
const StateConditionKeyword kConditions[] = {
    {"mtlAlphaTest", {&kAlphaTest, 0, 0, 0x3800}},
    {"mtlBlendOp", {&kBlendOp, 8, 0, 0x700}},
    {"mtlSrcBlend", {&kBlend, 0, 0, 0xF}},
    {"mtlDestBlend", {&kBlend, 4, 0, 0xF0}},
    {"mtlBlendOpAlpha", {&kBlendOp, 24, 0, 0x7000000}},
    {"mtlSrcBlendAlpha", {&kBlend, 16, 0, 0xF0000}},
    {"mtlDestBlendAlpha", {&kBlend, 20, 0, 0xF00000}},
    {"mtlCullFace", {&kCull, 0, 0, 0xC000}},
    {"mtlColorWriteRgb", {&kEnable, 27, 0, 0x8000000}},
    {"mtlColorWriteAlpha", {&kEnable, 28, 0, 0x10000000}},
    {"mtlDepthTest", {&kDepthTest, 0, 1, 0xE}},
    {"mtlDepthWrite", {&kEnable, 0, 1, 0x1}},
    {"mtlPolygonOffset", {&kPolygonOffset, 0, 1, 0x30}},
    {"mtlStencil", {&kStencil, 0, 1, 0xC0}},
    {"mtlStencilFuncFront", {&kStencilFunc, 17, 1, 0xE0000}},
    {"mtlStencilOpFrontPass", {&kStencilOp, 8, 1, 0x700}},
    {"mtlStencilOpFrontFail", {&kStencilOp, 11, 1, 0x3800}},
    {"mtlStencilOpFrontZFail", {&kStencilOp, 14, 1, 0x1C000}},
    {"mtlStencilFuncBack", {&kStencilFunc, 29, 1, 0xE0000000}},
    {"mtlStencilOpBackPass", {&kStencilOp, 20, 1, 0x700000}},
    {"mtlStencilOpBackFail", {&kStencilOp, 23, 1, 0x3800000}},
    {"mtlStencilOpBackZFail", {&kStencilOp, 26, 1, 0x1C000000}},
};

enum
{
    // The stencil section is the longest with nine; a section with more needs this raised.
    MAX_SECTION_COMPONENTS = 9,
};

struct StateSection
{
    const char *name;
    // How many comma-separated values a rule of the section must give, unless it is a passthrough.
    int componentCount;
    StateField components[MAX_SECTION_COMPONENTS];
};

// In file order, which is also the order of the state map's rule sets.
const StateSection kSections[STATEMAP_SECTION_COUNT] = {
    {"alphaTest", 1, {{&kAlphaTest, 0, 0, 0x3800}}},
    {"blendFunc", 3, {{&kBlendOp, 8, 0, 0x700}, {&kBlend, 0, 0, 0x70F}, {&kBlend, 4, 0, 0x7F0}}},
    {"separateAlphaBlendFunc",
     3,
     {{&kBlendOp, 24, 0, 0x7000000}, {&kBlend, 16, 0, 0xF0000}, {&kBlend, 20, 0, 0xF00000}}},
    {"cullFace", 1, {{&kCull, 0, 0, 0xC000}}},
    {"depthTest", 1, {{&kDepthTest, 0, 1, 0xE}}},
    {"depthWrite", 1, {{&kEnable, 0, 1, 0x1}}},
    {"colorWrite", 2, {{&kEnable, 27, 0, 0x8000000}, {&kEnable, 28, 0, 0x10000000}}},
    {"polygonOffset", 1, {{&kPolygonOffset, 0, 1, 0x30}}},
    {"stencil",
     9,
     {{&kStencil, 0, 1, 0xC0},
      {&kStencilFunc, 17, 1, 0xE0000},
      {&kStencilOp, 8, 1, 0x700},
      {&kStencilOp, 11, 1, 0x3800},
      {&kStencilOp, 14, 1, 0x1C000},
      {&kStencilFunc, 29, 1, 0xE0000000},
      {&kStencilOp, 20, 1, 0x700000},
      {&kStencilOp, 23, 1, 0x3800000},
      {&kStencilOp, 26, 1, 0x1C000000}}},
    {"wireframe", 1, {{&kEnable, 31, 0, 0x80000000}}},
};

// Rules of the file being read, before they go to the hunk in one block. Only
// the main thread reads state maps.
struct StateMapScratch
{
    // Set when a section closes without error, so it is valid for BuildStateMap only after all
    // sections succeeded.
    int ruleCount[STATEMAP_SECTION_COUNT];
    StateMapRule rules[STATEMAP_SECTION_COUNT][STATEMAP_MAX_RULES];
};
StateMapScratch s_scratch;

const StateConditionKeyword *FindCondition(const char *token)
{
    for (const StateConditionKeyword &keyword : kConditions)
    {
        if (strcmp(token, keyword.name) == 0)
            return &keyword;
    }
    return nullptr;
}

// A value name; "-" and the token after it read as one name.
void ReadValueName(const char **text, char *out, int size)
{
    const char *token = Com_Parse(text);
    // The parser gives a leading minus as its own token; joining the two lets an error show the
    // value as written.
    if (strcmp(token, "-") == 0)
    {
        token = Com_Parse(text);
        Com_sprintf(out, size, "-%s", token);
        return;
    }
    I_strncpyz(out, token, size);
}

// The field's bits for a value name, or false (printed) when it has none.
bool FieldBits(const StateField &field, const char *valueName, uint32_t *bits)
{
    // A failed lookup leaves *bits unset, so callers stop at once.
    const StateValueTable &values = *field.values;
    for (int i = 0; i < values.count; ++i)
    {
        if (strcmp(valueName, values.names[i]) == 0)
        {
            *bits = values.codes[i] << field.shift;
            return true;
        }
    }
    Com_ParsePrintError("%s is not a valid state value\n", valueName);
    return false;
}

// One condition list after its first token (a keyword), up to its ':'.
bool ParseConditions(const char **text, const StateConditionKeyword *keyword, StateMapRule *rule)
{
    // Each turn reads one 'keyword == value' and what follows it. 'mtlAlphaTest == GE128 &&
    // mtlCullFace == Back :' ends with mask 0x3800 | 0xC000 = 0xF800 and value 0x3000 | 0x8000 =
    // 0xB000 in word 0.
    for (;;)
    {
        if (!Com_MatchToken(text, "==", true))
            return false;
        char valueName[MAX_TOKEN_CHARS + 1];
        ReadValueName(text, valueName, sizeof(valueName));
        uint32_t bits;
        if (!FieldBits(keyword->field, valueName, &bits))
            return false;
        rule->conditionMask[keyword->field.word] |= keyword->field.mask;
        rule->conditionValue[keyword->field.word] |= bits;

        const char *token = Com_Parse(text);
        if (strcmp(token, ":") == 0)
            return true;
        if (strcmp(token, "&&") != 0)
        {
            Com_ParsePrintError("expected ':' or '&&', found '%s'\n", token);
            return false;
        }
        keyword = FindCondition(Com_Parse(text));
        if (!keyword)
        {
            Com_ParsePrintError("failed parsing conditional after '&&'\n");
            return false;
        }
    }
}

// The value of the rules opened since the last value: "passthrough" or one
// value name per component, separated by ',' and ended by ';'.
bool ParseValue(const char **text, const StateSection &section, const char *first, StateMapRule *rule)
{
    // A passthrough adds no bits, so the clear mask stays 0 and becomes a keep mask of all ones:
    // the section leaves the state as it was.
    if (strcmp(first, "passthrough") != 0)
    {
        char valueName[MAX_TOKEN_CHARS + 1];
        // Copied because reading the '-' part or the next separator replaces the parser's token.
        I_strncpyz(valueName, first, sizeof(valueName));
        if (strcmp(valueName, "-") == 0)
            Com_sprintf(valueName, sizeof(valueName), "-%s", Com_Parse(text));
        for (int i = 0; i < section.componentCount; ++i)
        {
            const StateField &component = section.components[i];
            if (i > 0)
            {
                if (!Com_MatchToken(text, ",", true))
                    return false;
                ReadValueName(text, valueName, sizeof(valueName));
            }
            uint32_t bits;
            if (!FieldBits(component, valueName, &bits))
                return false;
            // For blendFunc, 'Add, SrcAlpha, InvSrcAlpha' sets 0x100 | 0x5 | 0x60 = 0x165 and
            // clears 0x700 | 0x70F | 0x7F0 = 0x7FF.
            rule->setBits[component.word] |= bits;
            rule->keepBits[component.word] |= component.mask;   // the clear mask until stored
        }
    }
    return Com_MatchToken(text, ";", true);
}

// Reads one 'name { ... }' block into its row of the scratch. Rules pile up as open until a value
// arrives, and that value then goes to all of them. Rule order is kept, because the first match
// wins when the map is applied.
bool ParseSection(const char **text, int sectionIndex)
{
    const StateSection &section = kSections[sectionIndex];
    if (!Com_MatchToken(text, section.name, true) || !Com_MatchToken(text, "{", true))
        return false;

    StateMapRule *rules = s_scratch.rules[sectionIndex];
    int ruleCount = 0;
    int firstOpen = 0;   // rules from here on have no value yet
    for (;;)
    {
        const char *token = Com_Parse(text);
        if (!token[0])
        {
            Com_ParsePrintError("unexpected end of file in state %s\n", section.name);
            return false;
        }
        if (strcmp(token, "}") == 0)
        {
            if (ruleCount == 0)
            {
                Com_ParsePrintError("no entries for state %s: you may want to do 'default: passthrough;'\n",
                                    section.name);
                return false;
            }
            if (firstOpen < ruleCount)
            {
                Com_ParsePrintError("missing value for state %s\n", section.name);
                return false;
            }
            // Turned from clear into keep masks once, at the end: until then ParseValue gathers
            // them with OR and the copy below shares them among rules.
            for (int i = 0; i < ruleCount; ++i)
            {
                rules[i].keepBits[0] = ~rules[i].keepBits[0];
                rules[i].keepBits[1] = ~rules[i].keepBits[1];
            }
            s_scratch.ruleCount[sectionIndex] = ruleCount;
            return true;
        }

        const StateConditionKeyword *keyword = FindCondition(token);
        bool isDefault = strcmp(token, "default") == 0;
        if (keyword || isDefault)
        {
            // Checked before the slot is taken, so a full section never writes past its array.
            if (ruleCount == STATEMAP_MAX_RULES)
            {
                Com_ParsePrintError("state %s has more than %i rules\n", section.name, STATEMAP_MAX_RULES);
                return false;
            }
            StateMapRule *rule = &rules[ruleCount++];
            // The scratch still holds the rules of the file read before; zeroed masks are also
            // what makes a default rule match everything.
            memset(rule, 0, sizeof(*rule));
            if (isDefault ? !Com_MatchToken(text, ":", true) : !ParseConditions(text, keyword, rule))
                return false;
            continue;
        }

        // Any other token starts a value, which needs at least one open rule to belong to.
        if (firstOpen == ruleCount)
        {
            Com_ParsePrintError("missing rule condition for state %s\n", section.name);
            return false;
        }
        StateMapRule *rule = &rules[firstOpen];
        if (!ParseValue(text, section, token, rule))
            return false;
        // Two conditions before one value, as in 'mtlCullFace == Back: mtlCullFace == Front:
        // None;', open rules 0 and 1; the value is read into rule 0 and copied to rule 1, whose
        // own conditions stay.
        for (int i = firstOpen + 1; i < ruleCount; ++i)
        {
            memcpy(rules[i].setBits, rule->setBits, sizeof(rule->setBits));
            memcpy(rules[i].keepBits, rule->keepBits, sizeof(rule->keepBits));
        }
        firstOpen = ruleCount;
    }
}

// The state map with its name and rule sets in one permanent block.
StateMap *BuildStateMap(const char *name)
{
    // Rounded up to 4 bytes to keep the rule sets' integers aligned: a five-letter name needs 6
    // bytes and takes 8.
    int nameSize = ((int)strlen(name) + 1 + 3) & ~3;
    int size = (int)sizeof(StateMap) + nameSize;
    // Must add up exactly as the copy loop below advances: a count followed by just the rules in
    // use.
    for (int i = 0; i < STATEMAP_SECTION_COUNT; ++i)
        size += (int)sizeof(int32_t) + s_scratch.ruleCount[i] * (int)sizeof(StateMapRule);

    uint8_t *block = (uint8_t *)Hunk_Alloc(size);
    StateMap *stateMap = (StateMap *)block;
    char *nameCopy = (char *)(block + sizeof(StateMap));
    memcpy(nameCopy, name, strlen(name) + 1);
    stateMap->name = nameCopy;
    uint8_t *at = block + sizeof(StateMap) + nameSize;
    for (int i = 0; i < STATEMAP_SECTION_COUNT; ++i)
    {
        StateMapRuleSet *ruleSet = (StateMapRuleSet *)at;
        ruleSet->ruleCount = s_scratch.ruleCount[i];
        memcpy(ruleSet->rules, s_scratch.rules[i], (size_t)ruleSet->ruleCount * sizeof(StateMapRule));
        stateMap->ruleSet[i] = ruleSet;
        // Steps over the rules in use, so the next set starts right behind them and is found only
        // through ruleSet[].
        at += sizeof(int32_t) + (size_t)ruleSet->ruleCount * sizeof(StateMapRule);
    }
    return stateMap;
}
}   // namespace

// All sections must appear, in table order; reading stops at the first one that fails, and text
// after the last is not looked at. The hunk block is made only after every section succeeded, so a
// bad file costs no permanent memory.
StateMap *Material_ParseStateMapText(const char *name, const char *path, const char *text)
{
    Com_BeginParseSession(path);
    Com_SetParseErrorPrefix("^1ERROR: ");
    Com_SetParseWarningPrefix("^1ERROR: ");
    Com_SetParseSpaceDelimited(0);
    bool ok = true;
    for (int i = 0; i < STATEMAP_SECTION_COUNT && ok; ++i)
        ok = ParseSection(&text, i);
    Com_EndParseSession();
    return ok ? BuildStateMap(name) : nullptr;
}
