// Layered world materials: the name grammar of both world versions, the
// layers' checks, and what the layered record takes of each layer.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/renderer/r_material_layered_test.h"

namespace
{
using rmaterialtest::MaterialLayeredTest;

const MaterialConstantDef *FindConstant(const Material *material, const char *name)
{
    for (int i = 0; i < material->constantCount; ++i)
        if (material->constantTable[i].nameHash == R_HashString(name))
            return &material->constantTable[i];
    return nullptr;
}

const MaterialTextureDef *FindTexture(const Material *material, const char *name)
{
    for (int i = 0; i < material->textureCount; ++i)
        if (material->textureTable[i].nameHash == R_HashString(name))
            return &material->textureTable[i];
    return nullptr;
}

// Three layers without a "colorTint" get three, named with the layers'
// digits after the first; the layered technique reads "colorTint2".
TEST_F(MaterialLayeredTest, ThreeLayersTakeEveryLayersTablesWithDigits)
{
    Material *material = Material_LoadRaw("*0_1_2", 0);
    ASSERT_NE(material, nullptr) << testconsole::g_console;
    EXPECT_STREQ(material->name, "*0_1_2");
    EXPECT_STREQ(material->techniqueSet->name, "l_sm_r0c0_r1c1_r2c2");
    EXPECT_EQ(material->gameFlags, 0x2 | 0x1);   // 0x4 only when every layer has it
    EXPECT_EQ(material->sortKey, 4);
    EXPECT_EQ(material->surfaceTypeBits, 0x7u);
    EXPECT_EQ(material->layerSurfaceTypes, (3u << 29) | 1u | (2u << 5) | (3u << 10));
    ASSERT_EQ(material->constantCount, 6);
    for (const char *name : {"colorTint", "colorTint1", "colorTint2"})
    {
        SCOPED_TRACE(name);
        const MaterialConstantDef *tint = FindConstant(material, name);
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(strncmp(tint->name, name, 12), 0);
        for (float value : tint->literal)
            EXPECT_EQ(value, 1.0f);
    }
    const MaterialConstantDef *tint1 = FindConstant(material, "tint1");
    ASSERT_NE(tint1, nullptr);
    EXPECT_EQ(strncmp(tint1->name, "tint1", 12), 0);
    EXPECT_EQ(tint1->literal[0], 0.5f);
    ASSERT_EQ(material->textureCount, 3);
    const MaterialTextureDef *map2 = FindTexture(material, "colorMap2");
    ASSERT_NE(map2, nullptr);
    EXPECT_EQ(map2->nameStart, 'c');
    EXPECT_EQ(map2->nameEnd, '2');
    EXPECT_NE(FindTexture(material, "colorMap"), nullptr);
    for (int i = 1; i < material->textureCount; ++i)
        EXPECT_LT(material->textureTable[i - 1].nameHash, material->textureTable[i].nameHash);
    for (int i = 1; i < material->constantCount; ++i)
        EXPECT_LT(material->constantTable[i - 1].nameHash, material->constantTable[i].nameHash);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_UNLIT], 0);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_LIT], 0);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_EMISSIVE], MTL_STATE_BITS_ENTRY_NONE);
    EXPECT_EQ(material->stateBitsCount, 1);
    EXPECT_EQ(material->cameraRegion, 0);
}

// Names of world files before version 10: the character after the index is
// the mark, seven more are skipped, then the separator.
TEST_F(MaterialLayeredTest, OlderWorldsSkipSevenCharactersAfterTheMark)
{
    R_SetWorldMaterialsForTest(world, LAYER_COUNT, 9);
    Material *material = Material_LoadRaw("*0x1234567_1x1234567_2x1234567", 0);
    ASSERT_NE(material, nullptr) << testconsole::g_console;
    EXPECT_EQ(material->layerSurfaceTypes >> 29, 3u);
}

TEST_F(MaterialLayeredTest, TheNormalMapMarkMustAgree)
{
    struct Case
    {
        const char *name;
        int version;
        const char *message;
    } cases[] = {
        {"*0n_1", 10,
         "In layered material, expected material 'w/layer_a' without a normal map to have one; using default "
         "instead.  Recompile the bsp to fix.\n"},
        {"*3_1", 10, "expected material 'w/layer_n' with a normal map to not have one"},
        {"*0n1234567_1x1234567", 9, "expected material 'w/layer_a' without a normal map to have one"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        R_SetWorldMaterialsForTest(world, LAYER_COUNT, c.version);
        testconsole::g_console.clear();
        EXPECT_EQ(Material_LoadRaw(c.name, 0), nullptr);
        EXPECT_TRUE(Printed(c.message)) << testconsole::g_console;
    }
}

// Indexes past the world's list, the default material as a layer and names
// that do not follow the grammar fail the layered material with a message.
TEST_F(MaterialLayeredTest, BadLayersFailTheMaterial)
{
    world[LAYER_COUNT] = rgp_defaultMaterial;
    R_SetWorldMaterialsForTest(world, LAYER_COUNT + 1, 10);
    const char *names[] = {"*0_7", "*0_99999999999999999999", "*0_6", "*", "*0__1", "*x", "*0_1_2_0_1_2"};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        testconsole::g_console.clear();
        EXPECT_EQ(Material_LoadRaw(name, 0), nullptr);
        EXPECT_TRUE(Printed(std::string("layered material '") + name + "'")) << testconsole::g_console;
    }
    R_SetWorldMaterialsForTest(world, LAYER_COUNT, 9);
    EXPECT_EQ(Material_LoadRaw("*0x12", 0), nullptr);
}

// The first layer's pair: alpha tested over nothing takes the blend of a
// layer that blends; a blending first layer adds its source at One.
TEST_F(MaterialLayeredTest, TheFirstLayersStateBlendsWithTheOthers)
{
    struct Case
    {
        const char *name;
        uint32_t bits0;
    } cases[] = {
        {"*4_5", 0x18000000 | 0x4000 | 0x800 | 0x100 | 0x60 | 0x2},
        {"*5_4", 0x18000000 | 0x4000 | 0x800 | 0x100 | 0x60 | 0x2},
        {"*0_1", 0x18000000 | 0x4000 | 0x800 | 0x2},   // blending off: the source still becomes One
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Material *material = Material_LoadRaw(c.name, 0);
        ASSERT_NE(material, nullptr) << testconsole::g_console;
        ASSERT_EQ(material->stateBitsCount, 1);
        EXPECT_EQ(material->stateBitsTable[0].loadBits[0], c.bits0);
        EXPECT_EQ(material->stateBitsTable[0].loadBits[1], 0xDu);
    }
}
}   // namespace
