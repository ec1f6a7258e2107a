// What the technique-set topics share among themselves and with their tests:
// the registries' seams, the remap state and the layered material sources.
#pragma once

#include "renderer/material/r_material_local.h"

enum
{
    TECHSET_NAME_MAX = 63,          // characters of a remapped or layered name
    TECHSET_REGISTRY_SIZE = 4096,
    TECHNIQUE_REGISTRY_SIZE = 16384,
    TECHSET_REMAP_FORCE_FLAGS = 0x180,
    TECHSET_SHADOW_FLOAT_Z = 0x80,
    TECHSET_SHADOW_HARDWARE = 0x100,
};

// Technique types
bool Material_IsTechniqueTypeLoaded(int techType);

// The technique loader the registry calls on a miss: Material_LoadTechnique
// unless a test hands in its own (null restores it).
using MaterialTechniqueLoadFn = MaterialTechnique *(*)(const char *name, int renderer);
void Material_SetTechniqueLoader(MaterialTechniqueLoadFn load);
int Material_TechniqueCount();                  // the count both renderers share
void Material_ClearTechniques();

// Technique-set files: the text of "techsets/<name>.techset" parsed into a
// new set (heap memory, Z_Free'd by its owner), or null.
TechniqueSet *Material_ParseTechniqueSet(const char *name, const char *text, int renderer);

// The loose technique-set registry. Inserting takes the set (a set of the
// same name already there is kept and the new one freed); a full table is
// the error "More than 4096 technique sets in use".
TechniqueSet *Material_InsertTechniqueSet(TechniqueSet *techSet);
int Material_TechniqueSetCount();
// Calls func for every set the current mode knows of (the loose registry, or
// the zones' sets with fast files, overridden ones too).
void Material_ForEachTechniqueSet(void (*func)(TechniqueSet *techSet, void *data), void *data);
// The Direct3D objects of one set's passes.
void Material_ReleaseTechniqueSet(TechniqueSet *techSet);
void Material_ReloadTechniqueSet(TechniqueSet *techSet);

// Remapping
uint32_t Material_TechniqueSetFeatureFlags();
uint32_t Material_TechniqueSetShadowVariant();
void Material_ForceTechniqueSetRemap();         // the next remap runs even with unchanged dvars
// Registers a variant that preloading found: loaded like any set, but its
// own variants are not preloaded again (they are among the caller's).
TechniqueSet *Material_RegisterTechniqueSetVariant(const char *name);
// Preloading of a registered set's variants; on by default, off while the
// reflection probes are built.
void Material_SetTechniqueSetPreload(bool enabled);
bool Material_IsTechniqueSetPreloadEnabled();
// Fills out (TECHSET_NAME_MAX + 1 bytes) without raising; a name too long
// leaves the error's message in failure instead.
bool Material_TryRemapTechniqueSetName(const char *name, char *out, uint32_t featureFlags, uint32_t shadowVariant,
                                       char *failure, int failureSize);
void Material_ResetTechniqueSetRemap();         // back to the start-up state

// Layered world materials: what a layer's material tells of itself. The
// material registry fills it in; tests hand in their own (null restores it).
using MaterialTechniqueSetNameFn = const char *(*)(const Material *material);
void Material_SetLayerTechniqueSetNameSource(MaterialTechniqueSetNameFn source);
int Material_LayeredTechniqueSetEntryCount();
const char *Material_LayeredTechniqueSetEntryName(int entry);
