// Technique sets, techniques and materials made in memory for the material
// sort: each technique has one pass whose shader names and stable pixel
// arguments the test chooses.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "renderer/material/r_material_registry_local.h"
#include "tests/support/shader_args.h"

namespace rmaterialsort
{
// Makes the data for a material sort in memory, without files or a device. A TechniqueDesc becomes
// a technique with one pass, techniques are gathered into a set, and a material points at its set.
// Build in that order, since each step takes pointers the one before returned; registering a
// material comes last. The Fixture owns the objects it returns, so they are valid only while it
// lives.
struct TechniqueDesc
{
    const char *pixelShader;
    const char *vertexShader;
    std::vector<MaterialShaderArgument> stableArgs;
    uint16_t flags;
};

// Don't copy a filled fixture: the copy's passes, sets and materials would still point into the
// first one's storage.
class Fixture
{
public:
    MaterialTechnique *Technique(const TechniqueDesc &desc)
    {
        pixelShaders.emplace_back();
        pixelShaders.back() = MaterialPixelShader();
        // Only the pointer is kept, here and for the vertex shader and set names, so the caller's
        // string must outlive the fixture; string literals do.
        pixelShaders.back().name = desc.pixelShader;
        vertexShaders.emplace_back();
        vertexShaders.back() = MaterialVertexShader();
        vertexShaders.back().name = desc.vertexShader;
        args.emplace_back(desc.stableArgs);
        techniques.emplace_back();
        MaterialTechnique &technique = techniques.back();
        technique = MaterialTechnique();
        technique.name = desc.pixelShader;
        technique.flags = desc.flags;
        technique.passCount = 1;
        MaterialPass &pass = technique.passArray[0];
        pass.pixelShader = &pixelShaders.back();
        pass.vertexShader = &vertexShaders.back();
        // The count is narrowed to 8 bits, so a pass can have at most 255 arguments.
        pass.stableArgCount = (uint8_t)args.back().size();
        pass.args = args.back().empty() ? nullptr : args.back().data();
        return &technique;
    }

    // A set with the given techniques by type; it draws as itself.
    TechniqueSet *Set(const char *name, std::vector<std::pair<int, MaterialTechnique *>> byType)
    {
        sets.emplace_back();
        TechniqueSet &set = sets.back();
        set = TechniqueSet();
        set.name = name;
        set.remappedTechniqueSet = &set;
        // The first of each pair indexes the set's technique array and must lie within it; for a
        // repeated type the last entry wins.
        for (const auto &entry : byType)
            set.techniques[entry.first] = entry.second;
        return &set;
    }

    Material *Make(const char *name, TechniqueSet *set, int sortKey, int gameFlags, int stateFlags)
    {
        // Unlike set names, this one is copied, so a temporary string will do.
        names.emplace_back(name);
        materials.emplace_back();
        Material &material = materials.back();
        material = Material();
        material.name = names.back().c_str();
        material.techniqueSet = set;
        // Narrowed to 8 bits like the two flags below: 260 would be stored as 4.
        material.sortKey = (uint8_t)sortKey;
        material.gameFlags = (uint8_t)gameFlags;
        material.stateFlags = (uint8_t)stateFlags;
        return &material;
    }

    static void Register(Material *material)
    {
        int slot = -1;
        // A name already in the registry keeps its entry, and the new material is silently not
        // added.
        if (!Material_FindSlot(material->name, &slot))
            Material_AddToRegistry(material, slot);
    }

    static MaterialShaderArgument CodePixelConst(uint16_t dest, uint16_t index)
    {
        return shaderargs::CodeConst(MTL_ARG_CODE_PIXEL_CONST, dest, index);
    }

    static MaterialShaderArgument LiteralPixelConst(uint16_t dest, const float *value)
    {
        return shaderargs::Literal(MTL_ARG_LITERAL_PIXEL_CONST, dest, value);
    }

    static MaterialShaderArgument MaterialPixelConst(uint16_t dest, uint32_t nameHash)
    {
        return shaderargs::ByHash(MTL_ARG_MATERIAL_PIXEL_CONST, dest, nameHash);
    }

    // Deques, because appending leaves earlier elements where they are; a vector could move them
    // and break the pointers already handed out.
    std::deque<MaterialPixelShader> pixelShaders;
    std::deque<MaterialVertexShader> vertexShaders;
    std::deque<std::vector<MaterialShaderArgument>> args;
    std::deque<MaterialTechnique> techniques;
    std::deque<TechniqueSet> sets;
    std::deque<std::string> names;
    std::deque<Material> materials;
};
} // namespace rmaterialsort
