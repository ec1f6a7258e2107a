// Model descriptions as zone records: the soldier's record bytes worked out
// by hand from its description, and the zone description's "xmodel" line
// that goes through the model writer.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>

#include "animation/animation.h"
#include "tests/support/ff_layout_test.h"
#include "tests/support/test_files.h"
#include "tests/support/test_zones.h"
#include "tests/support/zw_material_samples.h"
#include "tools/modelwriter/modelzone.h"

using testzones::Zone;

namespace
{
std::string SourceText(const std::string &path)
{
    std::ifstream in(std::string(VRN_SOURCE_DIR "/data/") + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Little-endian record bytes, field by field.
struct Bytes
{
    std::vector<uint8_t> data;
    Bytes &u8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes &u16(uint16_t v) { return u8((uint8_t)v).u8((uint8_t)(v >> 8)); }
    Bytes &u32(uint32_t v) { return u16((uint16_t)v).u16((uint16_t)(v >> 16)); }
    Bytes &f32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return u32(bits);
    }
};

std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, size_t at, size_t size)
{
    if (at + size > bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + (long)at, bytes.begin() + (long)(at + size));
}

std::vector<uint8_t> Slice(const uint8_t *bytes, size_t at, size_t size)
{
    return std::vector<uint8_t>(bytes + at, bytes + at + size);
}

// The soldier: five bones (the root, the eye, the weapon with its flash,
// the left hand), one level with one surface of the box's 8 corners and 12
// triangles, no collision.
TEST(ModelWriterZone, TheSoldiersRecordsAsItsDescriptionGivesThem)
{
    mw::ModelSource source;
    std::string error;
    ASSERT_TRUE(mw::ParseModelSource(SourceText("models/defaultactor.model"), &source, &error)) << error;
    mw::ZoneModel model;
    ASSERT_TRUE(mw::ZoneModelFromSource(source, "defaultactor", &model, &error)) << error;
    const ZwXModelDesc &desc = model.desc;
    EXPECT_STREQ(desc.name, "defaultactor");
    ASSERT_EQ(desc.boneNames.size(), 5u);
    const char *const tags[] = {"tag_origin", "tag_eye", "tag_weapon", "tag_flash", "tag_inhand"};
    for (int b = 0; b < 5; ++b)
        EXPECT_STREQ(desc.boneNames[b], tags[b]);
    EXPECT_EQ(desc.rootBoneCount, 1);
    // How far back each parent stands: the flash's parent is the weapon.
    EXPECT_EQ(desc.parents, (std::vector<uint8_t>{1, 2, 1, 4}));
    EXPECT_EQ(model.materialNames, (std::vector<std::string>{"mc/defaultactor_body"}));

    // The flash's place in the model: the weapon's (12 -8 44) and its own
    // (32 0 4); unturned, weight 2.
    Bytes flash;
    flash.f32(0).f32(0).f32(0).f32(1).f32(44).f32(-8).f32(48).f32(2);
    EXPECT_EQ(Slice(desc.baseMats, 32 * 3, 32), flash.data);
    // Its rotation (x y z and the derived w) and its local translation.
    Bytes turn;
    turn.u16(0).u16(0).u16(0).u16(32767);
    EXPECT_EQ(Slice(desc.quats, 8 * 2, 8), turn.data);
    Bytes local;
    local.f32(32).f32(0).f32(4).f32(0);
    EXPECT_EQ(Slice(desc.trans, 16 * 2, 16), local.data);
    // The root's hit volume: bounds, centre, squared reach 15² + 15² + 36².
    Bytes body;
    body.f32(-15).f32(-15).f32(0).f32(15).f32(15).f32(72).f32(0).f32(0).f32(36).f32(1746);
    EXPECT_EQ(Slice(desc.boneInfo, 0, 40), body.data);

    // LOD slot 0: distance 0 stands for 1,000,000; one surface from 0, on
    // the root bone's part bit, slot 0. The three unused slots keep only
    // their distance.
    Bytes lod0;
    lod0.f32(1000000.0f).u16(1).u16(0).u32(0x80000000u).u32(0).u32(0).u32(0).u8(0).u8(0).u16(0);
    EXPECT_EQ(Slice(desc.plain, 40, 28), lod0.data);
    Bytes unused;
    unused.f32(1000000.0f);
    unused.data.resize(28, 0);
    EXPECT_EQ(Slice(desc.plain, 68, 28), unused.data);
    // Contents (none), then at 172 the box's bounds; 196 one LOD, no
    // collision LOD (-1); flags 0, not bad.
    Bytes bounds;
    bounds.f32(-10).f32(-12).f32(0).f32(10).f32(12).f32(72);
    EXPECT_EQ(Slice(desc.plain, 172, 24), bounds.data);
    Bytes tail;
    tail.u16(1).u16(0xFFFF).u32(0).u8(0).u8(0);
    EXPECT_EQ(Slice(desc.plain, 196, 10), tail.data);
    EXPECT_EQ(Slice(desc.plain, 160, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    float radius;
    memcpy(&radius, desc.plain + 168, 4);
    EXPECT_FLOAT_EQ(radius, sqrtf(10 * 10 + 12 * 12 + 72 * 72)) << "the farthest corner";

    // The surface: not deformed, 8 vertices of 32 bytes (position first),
    // 12 triangles, one rigid list over all of them on bone 0 with its tree.
    ASSERT_EQ(desc.surfs.size(), 1u);
    const ZwXModelSurf &surf = desc.surfs[0];
    EXPECT_EQ(surf.plain[1], 0);
    ASSERT_EQ(surf.verts.size(), 8u * 32);
    Bytes corner;
    corner.f32(10).f32(12).f32(72);
    corner.data.resize(32, 0);
    EXPECT_EQ(Slice(surf.verts, 7 * 32, 32), corner.data);
    ASSERT_EQ(surf.vertList.size(), 12u * 6);
    EXPECT_EQ(Slice(surf.vertList, 0, 6), (std::vector<uint8_t>{0, 0, 4, 0, 6, 0}));
    ASSERT_EQ(surf.blocks.size(), 1u);
    EXPECT_EQ(Slice(surf.blocks[0].plain, 0, 8), (std::vector<uint8_t>{0, 0, 8, 0, 0, 0, 12, 0}));
    EXPECT_TRUE(surf.blocks[0].hasData);
    EXPECT_EQ(Slice(surf.plain, 48, 4), (std::vector<uint8_t>{0, 0, 0, 0x80}));
}

// What the model code would refuse is refused before anything is written:
// sources the text parser never makes, built here by hand.
TEST(ModelWriterZone, SourcesThatMakeNoModelAreRefused)
{
    mw::ModelSource good;
    std::string error;
    ASSERT_TRUE(mw::ParseModelSource("bone tag_origin\nbone j_a parent tag_origin\nlod 0 0 m_lod0\n"
                                     "surface skin\nvert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n",
                                     &good, &error))
        << error;
    struct Case
    {
        const char *what;
        void (*damage)(mw::ModelSource *source);
        const char *error;
    };
    const Case cases[] = {
        {"as it is", [](mw::ModelSource *) {}, ""},
        {"pieces", [](mw::ModelSource *s) { s->isPieces = true; }, "a description of pieces is not a model"},
        {"128 bones", [](mw::ModelSource *s) { s->parts.bones.resize(128, s->parts.bones[1]); },
         "a model has 1 to 127 bones, the root bones among them first"},
        {"no root bone", [](mw::ModelSource *s) { s->parts.rootCount = 0; },
         "a model has 1 to 127 bones, the root bones among them first"},
        {"a parent after its bone", [](mw::ModelSource *s) { s->parts.bones[1].parent = 1; },
         "bone 'j_a' comes before its parent"},
        {"a material short", [](mw::ModelSource *s) { s->model.lods[0].materials.clear(); },
         "lod 0 has a surface count unlike its material count"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        mw::ModelSource source = good;
        c.damage(&source);
        mw::ZoneModel model;
        error.clear();
        EXPECT_EQ(mw::ZoneModelFromSource(source, "m", &model, &error), !*c.error);
        EXPECT_EQ(error, c.error);
    }
}

const char kSmallModel[] = "bone tag_origin\n"
                           "lod 0 0 small_lod0\n"
                           "surface skin\nvert 0 0 0\nvert 1 0 0\nvert 0 1 0\ntri 0 1 2\n"
                           "surface skin\nvert 0 0 1\nvert 1 0 1\nvert 0 1 1\ntri 0 1 2\n";

// "xmodel <name> <description>" goes through the model writer's hook: the
// model follows in the zone with its bones' names as script strings and
// asks for its surfaces' material by name, once for both surfaces.
TEST(ModelWriterZone, TheZoneSourceLineWritesADescribedModel)
{
    std::string folder = testfiles::WorkingFolder() + "\\modelsrc";
    testfiles::MakeFolders(folder);
    testfiles::WriteWholeFile(folder + "\\small.model", kSmallModel);
    testfiles::WriteWholeFile(folder + "\\bad.model", "bone tag_origin\nbone\n");
    testfiles::WriteWholeFile(folder + "\\empty.model", "# nothing\n");
    testfiles::WriteWholeFile(folder + "\\pieces.model", "piece crate 0 0 0\n");
    const std::string source = folder + "\\models.zone";
    ZW_SetXModelDescriptionHook(nullptr);
    {
        Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, source.c_str(), "xmodel small small.model\n", nullptr, &error));
        EXPECT_EQ(error, source + ":1: 'xmodel' with a description file needs the model writer");
    }
    ZW_SetXModelDescriptionHook(mw::AddDescribedXModel);
    {
        Zone zone;
        std::vector<std::string> deps;
        std::string error;
        ASSERT_TRUE(ZW_ReadSourceText(zone, source.c_str(), "xmodel small small.model\nxmodel void\n", &deps, &error))
            << error;
        EXPECT_EQ(ZW_AssetCount(zone), 2u);
        ASSERT_EQ(deps.size(), 1u);
        EXPECT_EQ(deps[0], folder + "\\small.model");
        const std::vector<uint8_t> stream = testzones::Stream(zone);
        const std::string bytes(stream.begin(), stream.end());
        EXPECT_NE(bytes.find(std::string("tag_origin", 11)), std::string::npos);
        const std::string asked(",mc/skin", 9);
        const size_t first = bytes.find(asked);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(bytes.find(asked, first + 1), std::string::npos) << "the second surface refers to the first's";
    }
    {
        // A physics preset and constraints are asked for by name as well.
        Zone zone;
        std::string error;
        const std::string text = std::string("preset fz_body\nconstraints fz_arms\n") + kSmallModel;
        ASSERT_TRUE(mw::AddDescribedXModel(zone, "small", text, &error)) << error;
        const std::vector<uint8_t> stream = testzones::Stream(zone);
        const std::string bytes(stream.begin(), stream.end());
        EXPECT_NE(bytes.find(std::string(",fz_body", 9)), std::string::npos);
        EXPECT_NE(bytes.find(std::string(",fz_arms", 9)), std::string::npos);
    }
    struct Case
    {
        const char *line;
        const char *message;
    };
    const Case cases[] = {
        {"xmodel bad bad.model\n", "bad.model: line 2: bone takes a name"},
        {"xmodel empty empty.model\n", "empty.model: the description is empty"},
        {"xmodel pieces pieces.model\n", "pieces.model: a description of pieces is not a model"},
        {"xmodel gone gone.model\n", "gone.model"},
        {"xmodel small small.model\nxmodel small small.model\n", "a xmodel named 'small' is already in this zone"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.line);
        Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, source.c_str(), c.line, nullptr, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
} // namespace

namespace
{
using ffzone::AddedAsset;
using ModelMaterialLinkTest = ffzone::LayoutTest;

// A material the zone describes before the model is the one its surfaces
// refer to (by its alias slot): nothing is asked for by name.
TEST_F(ModelMaterialLinkTest, AMaterialTheZoneDescribesIsLinkedNotAskedFor)
{
    Zone zone;
    std::string error;
    // The sample set under the name a model material's kind gives it.
    std::string set = zwmaterialsample::TinySet();
    set.replace(set.find("techset tiny\n"), 13, "techset mc_tiny\n");
    ASSERT_TRUE(ZW_AddCompiledTechSet(zone, "mc_tiny", set, &error)) << error;
    ASSERT_TRUE(ZW_AddNamedAsset(zone, ZW_TYPE_IMAGE, "$white"));
    std::map<std::string, ZwStateMap> maps;
    ASSERT_TRUE(ZW_ParseStateMap("p", zwmaterialsample::MapP(), &maps["p"], &error)) << error;
    ASSERT_TRUE(ZW_ParseStateMap("q", zwmaterialsample::MapQ(), &maps["q"], &error)) << error;
    ZwStateMapLookup lookup = [&maps](const std::string &name, std::string *why) -> const ZwStateMap * {
        auto found = maps.find(name);
        if (found == maps.end())
            *why = "no state map '" + name + "'";
        return found == maps.end() ? nullptr : &found->second;
    };
    std::vector<MwMaterial> described;
    const std::string text = "material skin\n sortKey 30\n stateBits 0x18004912 0xc\n techniqueSet tiny\n"
                             " texture colorMap 0x62 0 $white\nend\n";
    ASSERT_TRUE(Mw_ParseMaterials(text, &described, &error)) << error;
    ASSERT_EQ(described.size(), 1u);
    ASSERT_TRUE(ZW_AddDescribedMaterial(zone, described[0], "mc/skin", lookup, &error)) << error;
    ASSERT_TRUE(mw::AddDescribedXModel(zone, "small", kSmallModel, &error)) << error;

    ffzone::LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *material = Find(ASSET_TYPE_MATERIAL, "mc/skin");
    const AddedAsset *model = Find(ASSET_TYPE_XMODEL, "small");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Find(ASSET_TYPE_MATERIAL, ",mc/skin"), nullptr);
    const XModel *stored = (const XModel *)model->header;
    ASSERT_EQ(stored->numsurfs, 2);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ((const void *)stored->materialHandles[s], material->header) << s;
}
} // namespace
