// Technique sets of layered world materials: two to five materials drawn in
// one pass. Each layer's set must be one of the layerable sets below; the
// layered set's name joins the layers' codes, each numbered with its layer
// ("l_sm_r0c0n0" + "t0c0" + "b0c0n0" gives "l_sm_r0c0n0_t1c1_b2c2n2").
#include <string.h>

#include "core/core.h"
#include "renderer/material/r_techset_local.h"

namespace
{
// Material_BuildLayeredTechniqueSet takes prefix from the first layer's row and layerCode from the
// row of each layer. The prefix of unlit_multiply is empty, so with that set first and l_sm_r0c0
// second the name is m0c0_r1c1.
struct LayeredTechniqueSetEntry
{
    const char *name;        // the layer's set without its "w_" or "wc_"
    const char *prefix;      // what the first layer puts in front
    const char *layerCode;   // each layer's part, its '0's the layer's digit
};

// Sorted by name (byte order) for the binary search.
const LayeredTechniqueSetEntry kLayeredTechniqueSets[] = {
    {"l_sm_a0c0", "l_sm_", "a0c0"},
    {"l_sm_a0c0d0", "l_sm_", "a0c0d0"},
    {"l_sm_a0c0d0n0", "l_sm_", "a0c0d0n0"},
    {"l_sm_a0c0d0n0s0", "l_sm_", "a0c0d0n0s0"},
    {"l_sm_a0c0d0s0", "l_sm_", "a0c0d0s0"},
    {"l_sm_a0c0n0", "l_sm_", "a0c0n0"},
    {"l_sm_a0c0n0s0", "l_sm_", "a0c0n0s0"},
    {"l_sm_a0c0s0", "l_sm_", "a0c0s0"},
    {"l_sm_b0c0", "l_sm_", "b0c0"},
    {"l_sm_b0c0_sco", "l_sm_", "b0c0_sco"},
    {"l_sm_b0c0d0", "l_sm_", "b0c0d0"},
    {"l_sm_b0c0d0_sco", "l_sm_", "b0c0d0_sco"},
    {"l_sm_b0c0d0n0", "l_sm_", "b0c0d0n0"},
    {"l_sm_b0c0d0n0_sco", "l_sm_", "b0c0d0n0_sco"},
    {"l_sm_b0c0d0n0s0", "l_sm_", "b0c0d0n0s0"},
    {"l_sm_b0c0d0n0s0_sco", "l_sm_", "b0c0d0n0s0_sco"},
    {"l_sm_b0c0d0s0", "l_sm_", "b0c0d0s0"},
    {"l_sm_b0c0d0s0_sco", "l_sm_", "b0c0d0s0_sco"},
    {"l_sm_b0c0n0", "l_sm_", "b0c0n0"},
    {"l_sm_b0c0n0_sco", "l_sm_", "b0c0n0_sco"},
    {"l_sm_b0c0n0s0", "l_sm_", "b0c0n0s0"},
    {"l_sm_b0c0n0s0_sco", "l_sm_", "b0c0n0s0_sco"},
    {"l_sm_b0c0s0", "l_sm_", "b0c0s0"},
    {"l_sm_b0c0s0_sco", "l_sm_", "b0c0s0_sco"},
    {"l_sm_r0c0", "l_sm_", "r0c0"},
    {"l_sm_r0c0_sco", "l_sm_", "r0c0_sco"},
    {"l_sm_r0c0d0", "l_sm_", "r0c0d0"},
    {"l_sm_r0c0d0_sco", "l_sm_", "r0c0d0_sco"},
    {"l_sm_r0c0d0n0", "l_sm_", "r0c0d0n0"},
    {"l_sm_r0c0d0n0_sco", "l_sm_", "r0c0d0n0_sco"},
    {"l_sm_r0c0d0n0s0", "l_sm_", "r0c0d0n0s0"},
    {"l_sm_r0c0d0n0s0_sco", "l_sm_", "r0c0d0n0s0_sco"},
    {"l_sm_r0c0d0s0", "l_sm_", "r0c0d0s0"},
    {"l_sm_r0c0d0s0_sco", "l_sm_", "r0c0d0s0_sco"},
    {"l_sm_r0c0n0", "l_sm_", "r0c0n0"},
    {"l_sm_r0c0n0_sco", "l_sm_", "r0c0n0_sco"},
    {"l_sm_r0c0n0s0", "l_sm_", "r0c0n0s0"},
    {"l_sm_r0c0n0s0_sco", "l_sm_", "r0c0n0s0_sco"},
    {"l_sm_r0c0s0", "l_sm_", "r0c0s0"},
    {"l_sm_r0c0s0_sco", "l_sm_", "r0c0s0_sco"},
    {"l_sm_t0c0", "l_sm_", "t0c0"},
    {"l_sm_t0c0_sco", "l_sm_", "t0c0_sco"},
    {"l_sm_t0c0d0", "l_sm_", "t0c0d0"},
    {"l_sm_t0c0d0_sco", "l_sm_", "t0c0d0_sco"},
    {"l_sm_t0c0d0n0", "l_sm_", "t0c0d0n0"},
    {"l_sm_t0c0d0n0_sco", "l_sm_", "t0c0d0n0_sco"},
    {"l_sm_t0c0d0n0s0", "l_sm_", "t0c0d0n0s0"},
    {"l_sm_t0c0d0n0s0_sco", "l_sm_", "t0c0d0n0s0_sco"},
    {"l_sm_t0c0d0s0", "l_sm_", "t0c0d0s0"},
    {"l_sm_t0c0d0s0_sco", "l_sm_", "t0c0d0s0_sco"},
    {"l_sm_t0c0n0", "l_sm_", "t0c0n0"},
    {"l_sm_t0c0n0_sco", "l_sm_", "t0c0n0_sco"},
    {"l_sm_t0c0n0s0", "l_sm_", "t0c0n0s0"},
    {"l_sm_t0c0n0s0_sco", "l_sm_", "t0c0n0s0_sco"},
    {"l_sm_t0c0s0", "l_sm_", "t0c0s0"},
    {"l_sm_t0c0s0_sco", "l_sm_", "t0c0s0_sco"},
    {"unlit_multiply", "", "m0c0"},
};
// A row added or removed has to change this number too. The assert checks the count but not the
// order: '_' sorts before the lower-case letters, which puts l_sm_b0c0_sco ahead of l_sm_b0c0d0.
static_assert(sizeof(kLayeredTechniqueSets) / sizeof(kLayeredTechniqueSets[0]) == 57, "layered set table");

const int kWorldVertFormatOfLayers[4] = {1, 3, 6, 9};   // 2, 3, 4, 5 layers

// The maximum sizes the arrays below and fixes the length of kWorldVertFormatOfLayers, so raising
// it means extending that table. A layer's digit is one character, '0' to '4' at five layers.
enum
{
    LAYERED_MIN_LAYERS = 2,
    LAYERED_MAX_LAYERS = 5,
};

// A layer's technique-set name: the set its material was built with.
const char *Material_LayerTechniqueSetName(const Material *material)
{
    // The empty string for a missing set or name is turned down later by the table lookup, for
    // want of a world prefix.
    return material->techniqueSet && material->techniqueSet->name ? material->techniqueSet->name : "";
}

MaterialTechniqueSetNameFn mtl_layerTechniqueSetName = Material_LayerTechniqueSetName;

const char *LayerMaterialName(const Material *material)
{
    return material ? Material_GetName(material) : "";
}

void PrintCombination(Material *const *materials, int count)
{
    char names[LAYERED_MAX_LAYERS * 260] = "";
    // The count can be above the maximum, since Material_BuildLayeredTechniqueSet also reports the
    // calls it rejects. The list then stops at the five names the buffer is sized for, while the
    // message keeps the full count.
    int shown = count < LAYERED_MAX_LAYERS ? count : LAYERED_MAX_LAYERS;
    for (int i = 0; i < shown; ++i)
    {
        I_strncat(names, sizeof(names), LayerMaterialName(materials[i]));
        I_strncat(names, sizeof(names), "\n");
    }
    Com_PrintError(CON_CHANNEL_GFX, "Cannot create technique set. The offending %i-layer combination is:\n%s", count,
                   names);
}

// Appends the text; false (the error printed) when the name would reach 63 characters.
bool AppendToName(char *name, int *length, const char *added)
{
    const int addedLength = (int)strlen(added);
    // Checked before anything is copied, so a refused name stays as it was; 62 characters is the
    // longest accepted. Four layers of b0c0d0n0s0_sco are refused: the prefix makes 5, the layers
    // 19, 34 and 49, and the fourth would make 64.
    if (*length + addedLength >= TECHSET_NAME_MAX)
    {
        Com_PrintError(CON_CHANNEL_GFX, "technique set name %s%s is too long\n", name, added);
        return false;
    }
    memcpy(name + *length, added, (size_t)addedLength + 1);
    *length += addedLength;
    return true;
}
}   // namespace

void Material_SetLayerTechniqueSetNameSource(MaterialTechniqueSetNameFn source)
{
    mtl_layerTechniqueSetName = source ? source : Material_LayerTechniqueSetName;
}

int Material_LayeredTechniqueSetEntryCount()
{
    return (int)(sizeof(kLayeredTechniqueSets) / sizeof(kLayeredTechniqueSets[0]));
}

const char *Material_LayeredTechniqueSetEntryName(int entry)
{
    if (entry < 0 || entry >= Material_LayeredTechniqueSetEntryCount())
        return nullptr;
    return kLayeredTechniqueSets[entry].name;
}

int Material_FindLayeredTechniqueSetEntry(const char *name)
{
    if (!name)
        return -1;
    // The world prefix is required, and both forms lead to the same row: w_l_sm_t0c0 and
    // wc_l_sm_t0c0 are both searched as l_sm_t0c0.
    if (strncmp(name, "w_", 2) == 0)
        name += 2;
    else if (strncmp(name, "wc_", 3) == 0)
        name += 3;
    else
        return -1;
    int low = 0;
    int high = Material_LayeredTechniqueSetEntryCount() - 1;
    // Both ends are inclusive and a miss moves one past middle, so the range shrinks until low
    // passes high. The name l_sm_t0c0 is reached through rows 28, 42, 35, 38 and 40.
    while (low <= high)
    {
        const int middle = (low + high) / 2;
        const int order = strcmp(name, kLayeredTechniqueSets[middle].name);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

TechniqueSet *Material_BuildLayeredTechniqueSet(Material *const *materials, int count)
{
    if (!materials || count < LAYERED_MIN_LAYERS || count > LAYERED_MAX_LAYERS)
    {
        if (materials && count > 0)
            PrintCombination(materials, count);
        return nullptr;
    }
    int entries[LAYERED_MAX_LAYERS];
    for (int i = 0; i < count; ++i)
    {
        const char *setName = materials[i] ? mtl_layerTechniqueSetName(materials[i]) : "";
        entries[i] = Material_FindLayeredTechniqueSetEntry(setName ? setName : "");
        // One unusable layer decides for the whole material: the first failure warns and returns
        // the default set without looking at the layers after it. A null material ends here too,
        // with an empty set name.
        if (entries[i] < 0)
        {
            Com_PrintWarning(CON_CHANNEL_GFX,
                             "Material '%s' uses technique set '%s' which cannot be used in a layered material; "
                             "using default instead.  Recompile the bsp to fix.\n",
                             LayerMaterialName(materials[i]), setName ? setName : "");
            return Material_RegisterTechniqueSet("default");
        }
    }

    char name[TECHSET_NAME_MAX + 1] = "";
    int length = 0;
    int normalMapped = 0;
    if (!AppendToName(name, &length, kLayeredTechniqueSets[entries[0]].prefix))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const char *code = kLayeredTechniqueSets[entries[i]].layerCode;
        if (strchr(code, 'n'))
            ++normalMapped;
        char added[32];
        int at = 0;
        if (i > 0)
            added[at++] = '_';
        // Each '0' in a code is a place for the layer's digit: with i at 2, b0c0n0 becomes
        // _b2c2n2. The longest code with its underscore takes 15 characters, so it fits the 32
        // bytes.
        for (const char *c = code; *c && at < (int)sizeof(added) - 1; ++c)
            added[at++] = *c == '0' ? (char)('0' + i) : *c;
        added[at] = 0;
        if (!AppendToName(name, &length, added))
            return nullptr;
    }

    // Just a name has been made so far. The techniques come from the set registered under it, so a
    // combination without such a set ends in the printed list and null.
    TechniqueSet *techSet = Material_RegisterTechniqueSet(name);
    if (!techSet)
    {
        PrintCombination(materials, count);
        return nullptr;
    }
    int format = kWorldVertFormatOfLayers[count - LAYERED_MIN_LAYERS];
    // The base already covers zero or one layer with an n code. For r0c0n0, t0c0 and b0c0n0 there
    // are three layers, two of them with n, so 3 + 1 gives format 4.
    if (normalMapped >= 2)
        format += normalMapped - 1;
    // The registry hands the same set to later materials with this combination. The name spells
    // out the layer codes, so writing the format again gives the same value.
    techSet->worldVertFormat = (uint8_t)format;
    return techSet;
}
