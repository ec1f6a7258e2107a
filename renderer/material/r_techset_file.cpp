// Technique-set files ("techsets/<name>.techset"): entries of one or more
// quoted technique-type labels, each followed by ':', then the name of the
// technique those types draw with and ';'.
//
//     "depth prepass":
//     "build floatz":  l_depth;
//     "unlit":         l_unlit;
#include <string.h>

#include "core/core.h"
#include "renderer/material/r_techset_local.h"

namespace
{
constexpr int TECHSET_PATH_SIZE = 256;

// An entry's technique, registered when at least one pending label is of a
// type this build loads, and stored under every pending label.
bool Material_StoreTechnique(TechniqueSet *techSet, const char *name, const int *labels, int labelCount,
                             int renderer)
{
    bool anyLoaded = false;
    // One loaded type is enough: with "fakelight view" and "lit" pending, the technique goes under
    // both; with "fakelight view" alone, anyLoaded stays false.
    for (int i = 0; i < labelCount; ++i)
        anyLoaded = anyLoaded || Material_IsTechniqueTypeLoaded(labels[i]);
    // Skipping counts as success. The name is not registered, so an entry whose types are not
    // loaded cannot fail the set, even if its technique does not exist.
    if (!anyLoaded)
        return true;
    MaterialTechnique *technique = Material_RegisterTechnique(renderer, name);
    if (!technique)
    {
        Com_ParsePrintError("Couldn't register technique '%s'\n", name);
        return false;
    }
    for (int i = 0; i < labelCount; ++i)
        techSet->techniques[labels[i]] = technique;
    return true;
}

bool Material_ParseTechniqueSetEntries(TechniqueSet *techSet, const char *text, int renderer)
{
    int labels[TECHNIQUE_COUNT];
    int labelCount = 0;
    for (;;)
    {
        const char *token = Com_Parse(&text);
        // The end of the text needs both signs, a null pointer and an empty token, so a last token
        // that comes back with a null pointer is still handled.
        if (!text && !*token)
            return true;
        if (token[0] == '"')
        {
            // The token still has its quotes because Material_ParseTechniqueSet turned on
            // Com_SetParseKeepQuotes. The leading quote tells a label from a technique name, and
            // the table stores its labels quoted to match.
            const int techType = Material_TechniqueTypeForLabel(token);
            if (techType >= TECHNIQUE_COUNT)
            {
                Com_ParsePrintError("Unknown technique type '%s'\n", token);
                return false;
            }
            // Repeated labels are not merged and each takes a place, so the array needs this bound
            // even though there are just TECHNIQUE_COUNT types.
            if (labelCount == TECHNIQUE_COUNT)
            {
                Com_ParsePrintError("Too many labels in technique set\n");
                return false;
            }
            labels[labelCount++] = techType;
            if (!Com_MatchToken(&text, ":", true))
                return false;
            continue;
        }
        if (labelCount == 0)
        {
            Com_ParsePrintError("Unknown technique type '%s'\n", token);
            return false;
        }
        char name[MAX_TOKEN_CHARS];
        I_strncpyz(name, token, sizeof(name));
        if (!Material_StoreTechnique(techSet, name, labels, labelCount, renderer))
            return false;
        // The labels are spent here, so the next entry must bring its own. In the sample at the
        // top, l_depth goes to two types and l_unlit to one.
        labelCount = 0;
        if (!Com_MatchToken(&text, ";", true))
            return false;
    }
}
} // namespace

TechniqueSet *Material_ParseTechniqueSet(const char *name, const char *text, int renderer)
{
    const size_t nameLength = strlen(name);
    // Set and name share one block, the name right behind the struct, so a single Z_Free releases
    // both and the name must not be freed by itself.
    TechniqueSet *techSet = (TechniqueSet *)Z_Malloc((int)(sizeof(TechniqueSet) + nameLength + 1));
    char *storedName = (char *)(techSet + 1);
    memcpy(storedName, name, nameLength + 1);
    techSet->name = storedName;
    techSet->worldVertFormat = 0;
    techSet->remappedTechniqueSet = techSet;
    Material_ForceTechniqueSetRemap();

    char path[TECHSET_PATH_SIZE];
    Com_sprintf(path, sizeof(path), "techsets/%s.techset", name);
    Com_BeginParseSession(path);
    Com_SetParseErrorPrefix("^1ERROR: ");
    Com_SetParseWarningPrefix("^1ERROR: ");
    Com_SetParseSpaceDelimited(0);
    Com_SetParseKeepQuotes(1);
    const bool parsed = Material_ParseTechniqueSetEntries(techSet, text, renderer);
    Com_EndParseSession();
    if (!parsed)
    {
        // Techniques registered by earlier entries stay in the technique registry; just the set
        // and its name go.
        Z_Free(techSet);
        return nullptr;
    }
    return techSet;
}

TechniqueSet *Material_LoadTechniqueSet(const char *name, int renderer)
{
    if (!name || !*name || renderer < 0 || renderer >= R_RENDERER_COUNT)
        return nullptr;
    char path[TECHSET_PATH_SIZE];
    if (Com_sprintf(path, sizeof(path), "techsets/%s.techset", name) < 0)
    {
        Com_Printf(CON_CHANNEL_GFX, "^1ERROR: Couldn't open techniqueSet '%s'\n", name);
        return nullptr;
    }
    void *buffer = nullptr;
    const int length = FS_ReadFile(path, &buffer);
    if (length < 0 || !buffer)
    {
        Com_Printf(CON_CHANNEL_GFX, "^1ERROR: Couldn't open techniqueSet '%s'\n", name);
        return nullptr;
    }
    TechniqueSet *techSet = Material_ParseTechniqueSet(name, (const char *)buffer, renderer);
    // The text can go whether or not parsing succeeded: the set's name lies in its own block, and
    // technique names were copied to a local array before use.
    FS_FreeFile(buffer);
    return techSet;
}
