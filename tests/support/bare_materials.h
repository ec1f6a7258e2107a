// Tests that start the renderer without material files: every name the
// renderer registers becomes a bare record of its own (no technique set, so
// nothing draws with it).
#pragma once

#include <string.h>

#include <deque>
#include <string>
#include <utility>

#include "renderer/material/r_material_registry_local.h"

namespace barematerials
{
inline std::deque<std::pair<std::string, Material>> &Records()
{
    static std::deque<std::pair<std::string, Material>> materials;
    return materials;
}

inline Material *Load(const char *name, int)
{
    Records().emplace_back(name, Material());
    std::pair<std::string, Material> &entry = Records().back();
    entry.second.name = entry.first.c_str();
    memset(entry.second.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(entry.second.stateBitsEntry));
    return &entry.second;
}

inline void Install()
{
    Material_SetRawLoader(Load);
}

// After the renderer's shutdown, which empties the registry.
inline void Uninstall()
{
    Material_SetRawLoader(nullptr);
    Records().clear();
}
}   // namespace barematerials
