// A material's state-bits table: the state map of every pass of every
// technique evaluated on the material's own words, each technique's pairs
// placed where the table already holds them, and the summary the sort and
// the 2-D code read (stateFlags).
#include <string.h>

#include <algorithm>

#include "core/core.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_technique_local.h"

namespace
{
// Turns a material's two input words into one pair per pass and stores each technique's pairs as a
// consecutive run, so a start index plus the pass number finds a pair. Material_BuildStateBits
// drives the work on a table local to it: evaluation fills the table, placing one run at a time,
// and the finished pairs and indices are then copied to the material. The summary comes last
// because it reads the filled table, and it also marks the techniques themselves. A failure during
// evaluation reaches the caller before the material is touched.
bool SameBits(const GfxStateBits &a, const GfxStateBits &b)
{
    return a.loadBits[0] == b.loadBits[0] && a.loadBits[1] == b.loadBits[1];
}

// The low byte of the second word: depth write, depth test, polygon offset
// and stencil.
bool UsesDepth(const GfxStateBits &bits)
{
    const uint32_t low = bits.loadBits[1] & 0xFF;
    // A clear disable bit counts as depth use even when the rest of the byte is zero. The mask
    // 0x3D leaves out bits 6 and 7, so those two alone do not make a pass count as using depth.
    return (low & 0x3D) != 0 || (low & GFXS1_DEPTHTEST_DISABLE) == 0;
}

uint8_t CullFlags(const GfxStateBits &bits, uint8_t back, uint8_t front)
{
    const uint32_t cull = (bits.loadBits[0] & GFXS0_CULL_MASK) >> GFXS0_CULL_SHIFT;
    return cull == 2 ? back : cull == 3 ? front : 0;
}
}   // namespace

// Takes the first position where the run matches completely or matches up to the table's end, so
// runs may share pairs. With A B in the table, the run B C starts at 1 and only C is appended,
// giving A B C; a following run A B starts at 0 and adds nothing.
bool Material_PlaceStateBits(MaterialStateBitsTable *table, const GfxStateBits *sequence, int count, uint8_t *entry)
{
    int start = table->count;
    for (int at = 0; at < table->count; ++at)
    {
        int i = 0;
        while (i < count && at + i < table->count && SameBits(table->bits[at + i], sequence[i]))
            ++i;
        if (i == count || at + i == table->count)
        {
            start = at;
            break;
        }
    }
    const int end = start + count > table->count ? start + count : table->count;
    // Checked before anything is written, so a run that does not fit leaves the table and the
    // entry as they were.
    if (start >= MATERIAL_MAX_STATE_BITS || end > MATERIAL_MAX_STATE_BITS)
        return false;
    // Begins at the first pair past the old end. For a run found whole, that index is already at
    // or beyond count and nothing is copied.
    for (int i = table->count - start; i < count; ++i)
        table->bits[start + i] = sequence[i];
    table->count = end;
    *entry = (uint8_t)start;
    return true;
}

bool Material_EvaluateStateBits(const char *materialName, const TechniqueSet *techSet, uint32_t materialFlags,
                                const GfxStateBits *inputBits, MaterialStateBitsTable *table)
{
    table->count = 0;
    // Techniques the set lacks are skipped below and keep this marker.
    memset(table->entry, MTL_STATE_BITS_ENTRY_NONE, sizeof(table->entry));
    for (int type = 0; type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique *technique = techSet->techniques[type];
        if (!technique)
            continue;
        GfxStateBits sequence[MATERIAL_MAX_PASSES];
        const int passCount = std::min((int)technique->passCount, (int)MATERIAL_MAX_PASSES);
        for (int pass = 0; pass < passCount; ++pass)
        {
            // Techniques from zones carry no state map; their passes keep the
            // material's words as they are.
            const StateMap *stateMap = Material_TechniqueStateMap(technique, pass);
            if (!stateMap)
                sequence[pass] = *inputBits;
            else if (!Material_ApplyStateMap(stateMap, materialName, materialFlags, inputBits, &sequence[pass]))
                return false;
        }
        if (!Material_PlaceStateBits(table, sequence, passCount, &table->entry[type]))
        {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: material '%s' needs more than %i state-bits entries\n",
                           materialName, (int)MATERIAL_MAX_STATE_BITS - 1);
            return false;
        }
    }
    return true;
}

uint8_t Material_SummarizeStateBits(const TechniqueSet *techSet, const MaterialStateBitsTable *table)
{
    uint8_t flags = 0;
    for (int type = TECHNIQUE_LIT; type <= 42; ++type)
    {
        // Each present technique replaces the cull bits of the one before, so the last one
        // decides, even when it culls neither side and clears both.
        if (techSet->techniques[type] && table->entry[type] < table->count)
            flags = (uint8_t)((flags & ~(MTL_STATE_CULL_BACK | MTL_STATE_CULL_FRONT)) |
                              CullFlags(table->bits[table->entry[type]], MTL_STATE_CULL_BACK, MTL_STATE_CULL_FRONT));
    }
    // Without a usable unlit entry, the table's first pair stands in for it.
    int unlit = table->entry[TECHNIQUE_UNLIT] < table->count ? table->entry[TECHNIQUE_UNLIT] : 0;
    if (table->count > 0)
    {
        const GfxStateBits &bits = table->bits[unlit];
        if (bits.loadBits[1] & GFXS1_POLYGON_OFFSET_MASK)
            flags |= MTL_STATE_POLYGON_OFFSET;
        if (bits.loadBits[1] & GFXS1_DEPTHWRITE)
            flags |= MTL_STATE_DEPTH_WRITE;
    }
    for (int type = 0; type < TECHNIQUE_COUNT; ++type)
    {
        MaterialTechnique *technique = techSet->techniques[type];
        if (!technique || table->entry[type] >= table->count)
            continue;
        bool depth = false;
        for (int pass = 0; pass < technique->passCount && table->entry[type] + pass < table->count; ++pass)
        {
            const GfxStateBits &bits = table->bits[table->entry[type] + pass];
            if (UsesDepth(bits))
                depth = true;
            // Above 63 means bit 6 or 7 is set: 0x40 counts, 0x3F does not.
            if ((bits.loadBits[1] & 0xFF) > 63)
                flags |= MTL_STATE_USES_STENCIL;
        }
        if (depth)
        {
            flags |= MTL_STATE_USES_DEPTH;
            // Written to the technique, not the material; nothing here clears it again.
            technique->flags |= TECHNIQUE_FLAG_DEPTH_USED;
        }
    }
    if (techSet->techniques[TECHNIQUE_BUILD_SHADOWMAP_DEPTH] &&
        table->entry[TECHNIQUE_BUILD_SHADOWMAP_DEPTH] < table->count)
        flags |= CullFlags(table->bits[table->entry[TECHNIQUE_BUILD_SHADOWMAP_DEPTH]], MTL_STATE_SHADOWMAP_CULL_BACK,
                           MTL_STATE_SHADOWMAP_CULL_FRONT);
    return flags;
}

bool Material_BuildStateBits(Material *material, uint32_t materialFlags, const GfxStateBits *inputBits)
{
    if (!material || !material->techniqueSet || !inputBits)
        return false;
    // Evaluated locally so that the hunk allocation can be made at the exact final count.
    MaterialStateBitsTable table;
    if (!Material_EvaluateStateBits(material->name ? material->name : "", material->techniqueSet, materialFlags,
                                    inputBits, &table))
        return false;
    memcpy(material->stateBitsEntry, table.entry, sizeof(material->stateBitsEntry));
    material->stateBitsCount = (uint8_t)table.count;
    material->stateBitsTable = nullptr;
    if (table.count > 0)
    {
        material->stateBitsTable = (GfxStateBits *)Hunk_AllocAlign(8, (int)(table.count * sizeof(GfxStateBits)));
        memcpy(material->stateBitsTable, table.bits, table.count * sizeof(GfxStateBits));
    }
    material->stateFlags = Material_SummarizeStateBits(material->techniqueSet, &table);
    return true;
}
