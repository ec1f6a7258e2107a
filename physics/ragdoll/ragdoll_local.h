// What the ragdoll sources share inside the physics folder.
#pragma once

#include "core/core.h"
#include "physics/physics.h"

// A setting's value, or the fallback before the settings are registered.
inline float Ragdoll_SettingFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

inline int Ragdoll_SettingInt(const Dvar *dvar, int fallback)
{
    return dvar ? dvar->current.integer : fallback;
}

// The definition a ragdoll was built from; null for an index out of range.
inline const RagdollDef *Ragdoll_DefOf(const RagdollBody *r)
{
    if (r->defIndex < 0 || r->defIndex >= RAGDOLL_DEF_COUNT)
        return nullptr;
    return &ragdollDefs[r->defIndex];
}
