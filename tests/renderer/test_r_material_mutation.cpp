// Seeded damage of material files (each read from a buffer that ends at a
// no-access page) and of layered names: every case is refused or gives a
// material whose tables lie within what was built, and nothing is raised.
#include <gtest/gtest.h>

#include "renderer/r_image.h"
#include "tests/renderer/r_material_layered_test.h"
#include "tests/support/material_file_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_guard.h"

namespace
{
using rmaterialtest::MaterialLayeredTest;

// Adds nothing to the layered fixture, whose world, sets and console helpers both tests use; the
// derived name only gives them a suite of their own.
class MaterialMutationTest : public MaterialLayeredTest
{
};

// What any built material must hold to be drawn.
std::string Unsound(const Material *material)
{
    // Returns the first broken rule as text and an empty string when all hold, so a failed
    // ASSERT_EQ prints the reason.
    for (int type = 0; type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique *technique = material->techniqueSet->techniques[type];
        const int entry = material->stateBitsEntry[type];
        if (!technique)
            continue;
        // The entry is the first of passCount consecutive rows: entry 1 with two passes uses rows
        // 1 and 2 and needs a table of at least 3. A technique that exists must also have an
        // entry.
        if (entry == MTL_STATE_BITS_ENTRY_NONE || entry + technique->passCount > material->stateBitsCount)
            return "a technique's state bits lie outside the table";
    }
    for (int i = 0; i < material->textureCount; ++i)
        if (!material->textureTable[i].u.image)
            return "a texture without an image";
    return "";
}

TEST_F(MaterialMutationTest, SeededDamagedFilesAreRefusedOrSound)
{
    for (const char *prefix : {"", "m_", "mc_", "w_", "wc_"})
        WriteSet(std::string(prefix) + "ts_tint", "\"unlit\": t_tint;\n\"lit\": t_tex;\n");
    // Without water: every water texture is an image of its own, and the
    // image table holds 2048.
    const std::vector<uint8_t> good = Mw_WriteMaterial(materialdamage::SampleMaterial("ts_tint", false));
    {
        // The undamaged file has to load first; otherwise a refusal further down would say nothing
        // about the damage.
        testguard::GuardedBuffer buffer(good);
        ASSERT_NE(Material_LoadFromFile(buffer.data, buffer.size, "damaged", MATERIAL_KIND_WORLD, 0), nullptr)
            << testconsole::g_console;
    }
    int loaded = 0;
    const int cases = 3000;
    for (int i = 0; i < cases; ++i)
    {
        // Each case draws from a stream of its own, so the number in a failure message is enough
        // to repeat it alone.
        testrandom::Random rng = testrandom::Stream(11, "damaged material file", (uint32_t)i);
        const std::vector<uint8_t> bytes = materialdamage::Damage(rng, good);
        testguard::GuardedBuffer buffer(bytes);
        // Damage may leave no bytes at all, and only then may the buffer be missing.
        ASSERT_TRUE(buffer.ok || bytes.empty());
        // Read-only pages make a loader that writes into its input fail here.
        ASSERT_TRUE(!buffer.ok || buffer.MakeReadOnly());
        Material *material = nullptr;
        const int kind = (int)rng.Below(5);
        // A code of -1 stands for a call that raised nothing; refusal has to come back as a null
        // material.
        testerrors::Raised raised = testerrors::RaiseOf(
            [&] { material = Material_LoadFromFile(buffer.data, buffer.size, "damaged", kind, 0); });
        ASSERT_EQ(-1, raised.code) << "case " << i << ": " << raised.message;
        if (material)
        {
            ++loaded;
            ASSERT_EQ("", Unsound(material)) << "case " << i;
        }
        testconsole::g_console.clear();
    }
    // Both outcomes must occur: with no material loaded Unsound() never ran, and with all loaded
    // the damage changed nothing that matters.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, cases);
}

TEST_F(MaterialMutationTest, SeededLayeredNamesAreRefusedOrSound)
{
    int loaded = 0;
    const int cases = 3000;
    for (int i = 0; i < cases; ++i)
    {
        testrandom::Random rng = testrandom::Stream(13, "layered name", (uint32_t)i);
        const std::string name = materialdamage::LayeredName(rng);
        // The two world versions read names by different grammars, so each case picks one.
        R_SetWorldMaterialsForTest(world, LAYER_COUNT, rng.Below(2) ? 9 : 10);
        Material *material = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf([&] { material = Material_LoadRaw(name.c_str(), 0); });
        ASSERT_EQ(-1, raised.code) << "case " << i << " '" << name << "': " << raised.message;
        if (material)
        {
            ++loaded;
            ASSERT_STREQ(material->name, name.c_str());
            ASSERT_EQ("", Unsound(material)) << "case " << i;
            // The layer count sits in the top bits, above the surface types of the layers.
            const uint32_t layers = material->layerSurfaceTypes >> MATERIAL_LAYER_COUNT_SHIFT;
            ASSERT_TRUE(layers >= 2 && layers <= MATERIAL_MAX_LAYERS) << name;
        }
        testconsole::g_console.clear();
    }
    // At least one name must be accepted, or the checks in the branch above never ran.
    EXPECT_GT(loaded, 0);
}
}   // namespace
