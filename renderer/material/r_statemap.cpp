// State maps: the 32-slot registry of loaded files, the pass's "stateMap"
// statement, and the evaluation that turns a material's state words into a
// pass's.
#include <string.h>

#include "core/com_parse.h"
#include "core/files.h"
#include "renderer/material/r_statemap_local.h"

namespace
{
// The material flag that keeps polygon offset "1".
constexpr uint32_t MATERIAL_FLAG_KEEP_POLYGON_OFFSET_1 = 0x200;

// Open addressing by name hash. A null slot ends a search, so single entries can't be removed
// without hiding maps stored further along.
StateMap *s_stateMaps[STATEMAP_SLOTS];

bool RuleMatches(const StateMapRule &rule, const GfxStateBits *input)
{
    // A rule without conditions has zero masks and values, so it matches any input; 'mtlAlphaTest
    // == GE128' tests word 0 under 0x3800 for 0x3000.
    return (input->loadBits[0] & rule.conditionMask[0]) == rule.conditionValue[0] &&
           (input->loadBits[1] & rule.conditionMask[1]) == rule.conditionValue[1];
}
}   // namespace

StateMap *Material_LoadStateMap(const char *name)
{
    // Prefix and suffix take 13 of the 64 bytes and the terminator one, which leaves 50 characters
    // for the name.
    char path[STATEMAP_MAX_NAME];
    if (Com_sprintf(path, sizeof(path), "statemaps/%s.sm", name) < 0)
    {
        Com_PrintError(CON_CHANNEL_GFX, "statemap name '%s' is too long\n", name);
        return nullptr;
    }
    void *file = nullptr;
    if (FS_ReadFile(path, &file) < 0)
    {
        Com_PrintError(CON_CHANNEL_GFX, "Couldn't open statemap '%s'\n", name);
        return nullptr;
    }
    StateMap *stateMap = Material_ParseStateMapText(name, path, (const char *)file);
    // The name and rules were copied to the hunk, so nothing in the map points into this buffer.
    FS_FreeFile(file);
    return stateMap;
}

StateMap *Material_RegisterStateMap(const char *name)
{
    // The mask wraps the slot like a modulo because the slot count is a power of two.
    uint32_t slot = Material_HashRegistryName(name) & (STATEMAP_SLOTS - 1);
    for (int probe = 0; probe < STATEMAP_SLOTS; ++probe, slot = (slot + 1) & (STATEMAP_SLOTS - 1))
    {
        StateMap *&entry = s_stateMaps[slot];
        if (!entry)
        {
            // A failed load stores null, which leaves the slot free: the next registration of that
            // name reads the file again.
            entry = Material_LoadStateMap(name);
            return entry;
        }
        if (strcmp(entry->name, name) == 0)
            return entry;
    }
    // Every slot holds another state map: refuse this one rather than
    // overwrite a map that techniques already point at.
    Com_PrintError(CON_CHANNEL_GFX, "too many state maps (%i): '%s' is not loaded\n", STATEMAP_SLOTS, name);
    return nullptr;
}

bool Material_ParseStateMapReference(const char **text, StateMap **outStateMap)
{
    *outStateMap = nullptr;
    const char *token = Com_Parse(text);
    if (!token[0] || strcmp(token, ";") == 0)
    {
        Com_ParsePrintError("missing stateMap filename\n");
        return false;
    }
    char name[MAX_TOKEN_CHARS];
    // Copied out first, since loading the map parses another text and would replace the token.
    I_strncpyz(name, token, sizeof(name));
    *outStateMap = Material_RegisterStateMap(name);
    if (!*outStateMap)
        return false;
    return Com_MatchToken(text, ";", true);
}

// Conditions are tested on the input bits throughout, so a section's change never affects which
// rule a later section picks; the first matching rule wins. The result is built in a local copy,
// so input and output may be the same object.
bool Material_ApplyStateMap(const StateMap *stateMap, const char *materialName, uint32_t materialFlags,
                            const GfxStateBits *inputBits, GfxStateBits *outputBits)
{
    GfxStateBits output = *inputBits;
    for (int set = 0; set < STATEMAP_SECTION_COUNT; ++set)
    {
        const StateMapRuleSet *ruleSet = stateMap->ruleSet[set];
        const StateMapRule *match = nullptr;
        for (int i = 0; i < ruleSet->ruleCount && !match; ++i)
        {
            if (RuleMatches(ruleSet->rules[i], inputBits))
                match = &ruleSet->rules[i];
        }
        if (!match)
        {
            // The material builder falls back to the default material.
            Com_PrintError(CON_CHANNEL_GFX,
                           "No rule in stateMap '%s' rule set %i matched the current material state for "
                           "material '%s'\n",
                           stateMap->name, set, materialName);
            *outputBits = *inputBits;
            return false;
        }
        for (int word = 0; word < 2; ++word)
            output.loadBits[word] = (output.loadBits[word] & match->keepBits[word]) | match->setBits[word];
    }
    // Offset "1" is only for materials that ask for it.
    if (!(materialFlags & MATERIAL_FLAG_KEEP_POLYGON_OFFSET_1) &&
        (output.loadBits[1] & GFXS1_POLYGON_OFFSET_MASK) == GFXS1_POLYGON_OFFSET_1)
        output.loadBits[1] &= ~(uint32_t)GFXS1_POLYGON_OFFSET_MASK;
    *outputBits = output;
    return true;
}

void Material_ClearStateMaps()
{
    // Forgets the pointers only; the maps stay on the hunk and later registrations load fresh
    // ones.
    memset(s_stateMaps, 0, sizeof(s_stateMaps));
}
