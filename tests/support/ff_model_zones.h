// Zones of animations, models, materials, technique sets, images and sounds
// written by the zone writer: one zone that holds every such layout (for the
// round-trip tests, the mutation test and the fuzz program) and the offset
// of a stream's asset array, which the mutator needs to damage asset types.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_pattern.h"
#include "tools/modelwriter/modelzone.h"
#include "tools/zonewriter/zonewriter.h"

namespace ffzone
{
// A technique set with one technique of one pass (declaration, both shaders,
// a literal argument and a plain one) used by two slots.
inline ZwTechSetDesc SampleTechSet(const char *name)
{
    ZwTechSetDesc set;
    set.name = name;
    ZwTechniqueDesc &t = set.techniques[0];
    t.present = true;
    t.name = "lit";
    ZwPassDesc pass;
    pass.hasVertexDecl = true;
    pass.vertexDecl[0] = 2;
    pass.vertexShader.present = true;
    pass.vertexShader.name = "vs_lit";
    pass.vertexShader.program = {0xFFFE0300u, 0x11111111u, 0x0000FFFFu};
    pass.vertexShader.shaderModel = 3;
    pass.pixelShader.present = true;
    pass.pixelShader.name = "ps_lit";
    pass.pixelShader.shaderModel = 3;
    pass.argCounts[0] = 1;
    pass.argCounts[2] = 1;
    pass.args.resize(2);
    pass.args[0].kind = 1;
    for (int i = 0; i < 16; ++i)
        pass.args[0].literal[i] = (uint8_t)(0xA0 + i);
    pass.args[1].kind = 3;
    pass.args[1].value = 0x12345678;
    t.passes.push_back(pass);
    set.techniques[5].sameAs = 0;
    return set;
}

// Two triangles over the sample surface's two vertices.
inline std::vector<uint8_t> SampleTriangles()
{
    return {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
}

// A two-node surface tree: the root holds node 1, which holds the three
// leaves.
inline std::vector<uint8_t> SampleTreeNodes()
{
    std::vector<uint8_t> bytes;
    for (uint16_t v : {0, 0, 0, 100, 100, 100, 1, 1, 0, 0, 0, 100, 100, 100, 0, 0x8003})
    {
        bytes.push_back((uint8_t)v);
        bytes.push_back((uint8_t)(v >> 8));
    }
    return bytes;
}

// Every layout of these asset kinds in one zone: an animation, a material
// with its technique set and images (one by alias slot, one special), a
// model using that material twice, a loaded sound and an alias list with a
// loaded and a streamed file.
inline void AddModelSoundAssets(ZwZone *zone)
{
    ZwXAnimDesc anim;
    anim.name = "walk";
    anim.frameCount = 300;
    anim.boneNames = {"tag_origin", "j_hip"};
    anim.notetracks.resize(1);
    anim.notetracks[0].name = "end";
    anim.hasDeltas = true;
    anim.trans.present = true;
    anim.trans.frameCount = 2;
    anim.trans.indices = {0, 150, 299};
    anim.trans.values = Pattern(18, 1);
    anim.rot.present = true;
    anim.rot.frameCount = 1;
    anim.rot.indices = {0, 299};
    anim.rot.values = Pattern(8, 2);
    // Streams that hold together, as zones must give them: "tag_origin"
    // without rotation keys and with an animated 8-bit translation of two
    // keys, "j_hip" with one simple rotation key and a 16-bit translation of
    // 65 keys, whose indices go to the index array behind a coarse table.
    const uint8_t categories[9] = {1, 0, 0, 1, 0, 1, 1, 0, 0};
    anim.plain16[1] = 1;
    memcpy(anim.plain16 + 2, categories, sizeof(categories));
    anim.dataByte = {0, 1};
    for (uint16_t i = 0; i < 65; ++i)
        anim.indices.push_back(i < 2 ? i : (uint16_t)(i + 5));
    anim.dataShort = {1, 2, 1, 0, 299, 64, anim.indices[0], anim.indices[64]};
    for (uint32_t i = 0; i < 12; ++i)
        anim.dataInt.push_back(7 + i);
    anim.randomDataShort.assign(3 * 65, 3);
    anim.randomDataShort[0] = 9;
    anim.randomDataByte = Pattern(6, 4);
    anim.randomDataInt = {11, 12};
    ZW_AddXAnim(zone, anim);

    ZwImageDesc image;
    image.name = "$white";
    image.plain[0] = 3;   // a 2-D map: one 4 x 4 level of A8R8G8B8, the data's 64 bytes
    image.hasLoadDef = true;
    image.loadDefAliasSlot = true;
    const uint8_t head[12] = {1, 0, 4, 0, 4, 0, 1, 0, 21, 0, 0, 0};
    memcpy(image.loadDefHead, head, sizeof(head));
    image.data = Pattern(64, 5);
    ZwRec loadDef;
    ZwRec imageRec = ZW_BuildImage(zone, image, &loadDef);

    ZwImageDesc second;
    second.name = "shared_white";
    second.loadDefAliasOf = loadDef;

    ZwMaterialDesc material;
    material.name = "mc/mtl_test";
    material.techSet.asset = ZW_BuildTechSet(zone, SampleTechSet("mc_lit"));
    material.textures.resize(2);
    material.textures[0].semantic = 2;
    material.textures[0].image.asset = imageRec;
    material.textures[0].image.kind = ZW_LINK_FOLLOWS_ALIAS;
    material.textures[1].semantic = 11;
    material.textures[1].hasSpecial = true;
    material.textures[1].rows = 1;
    material.textures[1].columns = 2;
    material.textures[1].entries8 = Pattern(16, 6);
    material.textures[1].entries4 = Pattern(8, 7);
    material.textures[1].specialImage.asset = ZW_BuildImage(zone, second);
    material.constants = Pattern(32, 8);
    material.stateBits = Pattern(8, 9);
    ZwRec materialRec = ZW_BuildMaterial(zone, material);

    ZwXModelDesc model;
    model.name = "test_model";
    model.boneNames = {"tag_origin", "j_hip", "j_knee"};
    model.rootBoneCount = 1;
    model.parents = {1, 1};
    model.quats = Pattern(16, 10);
    model.trans = Pattern(32, 11);
    model.partClassification = Pattern(3, 12);
    model.baseMats = Pattern(96, 13);
    model.boneInfo = Pattern(120, 14);
    model.surfs.resize(2);
    ZwXModelSurf &surf = model.surfs[0];
    surf.weightCounts[0] = 5;
    surf.weightCounts[1] = -1;
    surf.weights = {1, 2};
    surf.verts = Pattern(64, 15);
    surf.vertList = SampleTriangles();
    surf.blocks.resize(1);
    surf.blocks[0].verts = SampleTreeNodes();
    surf.blocks[0].tris = {0, 1, 0x8000};
    model.materials.resize(2);
    model.materials[0].asset = materialRec;
    model.materials[0].kind = ZW_LINK_FOLLOWS_ALIAS;
    model.materials[1].asset = materialRec;
    model.materials[1].kind = ZW_LINK_ALIAS_REF;
    model.collVolumes = {Pattern(96, 18)};
    model.shapeSets[0].present = true;
    model.shapeSets[0].shapes.resize(1);
    ZwXModelShape &shape = model.shapeSets[0].shapes[0];
    // Every side of a collision-map brush has its plane (traces follow it).
    shape.faces = {Pattern(20, 19), Pattern(20, 24)};
    shape.bytes = Pattern(5, 20);
    shape.points = Pattern(24, 21);
    shape.faceInfo = Pattern(40, 22);
    ZW_AddXModel(zone, model);

    std::vector<uint8_t> samples = Pattern(40, 23);
    ZwRec loaded = ZW_BuildLoadedSound(zone, "null.wav", samples.data(), (uint32_t)samples.size());
    ZwSoundAliasListDesc list;
    list.name = "null";
    list.aliases.resize(2);
    list.aliases[0].aliasName = "null";
    list.aliases[0].texts[0] = "subtitle";
    list.aliases[0].hasFile = true;
    list.aliases[0].file.kind = 1;
    list.aliases[0].file.loaded.asset = loaded;
    list.aliases[1].aliasName = "null";
    list.aliases[1].hasFile = true;
    list.aliases[1].file.kind = 2;
    list.aliases[1].file.text8 = "music";
    list.aliases[1].file.text12 = "theme.wav";
    list.aliases[1].file.hasStreamed = true;
    list.aliases[1].file.streamedName = "theme";
    list.aliases[1].file.streamedData = Pattern(100, 24);
    ZW_AddSoundAliasList(zone, list);
}

// A soldier as the model writer writes it from a description: a chain of
// turned bones with hit volumes, two levels (the first with two surfaces,
// one deformed), a collision box, and materials that no zone describes,
// each asked for by name once.
inline const char kDescribedSoldier[] =
    "bone tag_origin hitbox -15 -15 0 15 15 72\n"
    "bone j_spine parent tag_origin at 0 0 40 angles 10 20 30 class 2\n"
    "bone tag_eye parent j_spine at 4 0 24 hitbox -4 -4 -4 4 4 4\n"
    "bone tag_weapon parent j_spine at 12 -8 4 angles -45 0 15\n"
    "lod 0 250 fz_soldier_lod0\n"
    "surface fz_cloth bone j_spine\nvert 0 0 30\nvert 10 0 30\nvert 0 10 50\nvert 9 9 60\ntri 0 1 2\ntri 1 3 2\n"
    "surface fz_face bone tag_eye deformed\nvert 0 0 64\nvert 4 0 64\nvert 0 4 70\ntri 0 1 2\n"
    "lod 1 900 fz_soldier_lod1\n"
    "surface fz_cloth\nvert -1 -1 0\nvert 1 -1 0\nvert 0 1 72\ntri 0 1 2\n"
    "collision bone j_spine\ncbox -10 -10 0 10 10 72\n";

inline void AddDescribedSoldier(ZwZone *zone)
{
    // A fixed description: a refusal is a fault of the model writer.
    std::string error;
    if (!mw::AddDescribedXModel(zone, "fz_soldier", kDescribedSoldier, &error))
    {
        fprintf(stderr, "the model writer refused the described soldier: %s\n", error.c_str());
        abort();
    }
}


// The offset of the asset array in an inflated stream: after the size
// record, the list header, the script-string list and its texts.
inline uint32_t AssetArrayOffset(const std::vector<uint8_t> &stream)
{
    uint32_t at = 36;
    int32_t stringCount;
    uint32_t strings;
    memcpy(&stringCount, &stream[at], 4);
    memcpy(&strings, &stream[at + 4], 4);
    at += 16;
    if (!strings)
        return at;
    uint32_t texts = at + 4 * (uint32_t)stringCount;
    for (int32_t i = 0; i < stringCount; ++i)
    {
        uint32_t entry;
        memcpy(&entry, &stream[at + 4 * i], 4);
        if (entry == 0xFFFFFFFFu)
            texts += (uint32_t)strlen((const char *)&stream[texts]) + 1;
    }
    return texts;
}
} // namespace ffzone
