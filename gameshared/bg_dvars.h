// The shared game logic's dvars: the tuning of movement, view, weapons and
// shell shock that the server game and the client game both read; and the
// table form in which the game code lists the dvars it registers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/dvar.h"

// One dvar as it is registered: value holds a bool, an int, a float, an enum
// index or the components of a vector or colour; min and max bound an int, a
// float or every vector component.
struct BgDvarDef
{
    const char *name;
    DvarType type;
    uint16_t flags;
    float value[4];
    double min;
    double max;
    const char *text;          // a string's default
    const char **valueNames;   // an enum's names, null-terminated
    const char *description;
    const Dvar **handle;   // set to the record; null when none is kept
};

// Registers one row with the given flags; an existing dvar keeps its value.
const Dvar *BG_RegisterDvarDef(const BgDvarDef &def, uint16_t flags);
// Registers the rows in order with their own flags and fills their handles.
void BG_RegisterDvarDefs(const BgDvarDef *defs, int count);
template <size_t N> void BG_RegisterDvarDefs(const BgDvarDef (&defs)[N])
{
    BG_RegisterDvarDefs(defs, (int)N);
}

// Registers them all; an existing dvar keeps its current value.
void BG_RegisterDvars();
void Jump_RegisterDvars();
void Mantle_RegisterDvars();
void BG_RegisterPerkDvars();

// Registered from BG_RegisterDvars by the code that reads them.
void BG_RegisterCollectibleDvars();
void FireMgr_RegisterDvars();
void Wind_RegisterDvars();
