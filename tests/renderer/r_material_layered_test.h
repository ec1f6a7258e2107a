// Layered materials over world materials read from files: layers of the
// layerable set "w_l_sm_r0c0" and one normal-mapped layer.
#pragma once

#include "tests/renderer/r_material_file_test.h"

namespace rmaterialtest
{
// Adds layered-material data to the file tests' game tree. SetUp writes the technique sets, writes
// and loads one material per layer, then hands the loaded array over as the world materials; tests
// reach a layer through world[] by its enum index. The base SetUp must run first, since it writes
// the flat techniques named here, and the base TearDown withdraws the world materials.
class MaterialLayeredTest : public MaterialFileTest
{
protected:
    enum
    {
        LAYER_A,
        LAYER_B,
        LAYER_C,
        LAYER_NORMAL,
        LAYER_ALPHA_TESTED,   // destination blend Zero, alpha test GE128
        LAYER_BLENDED,        // SrcAlpha, InvSrcAlpha
        LAYER_COUNT,
    };

    void SetUp() override
    {
        MaterialFileTest::SetUp();
        Write("techniques/t_lay.tech", TintPass("colorTint2"));
        WriteSet("w_l_sm_r0c0", "\"unlit\": t_flat;\n\"lit\": t_flat;\n");
        WriteSet("w_l_sm_r0c0n0", "\"unlit\": t_flat;\n\"lit\": t_flat;\n");
        WriteSet("l_sm_r0c0_r1c1_r2c2", "\"unlit\": t_lay;\n\"lit\": t_flat;\n");
        WriteSet("l_sm_r0c0_r1c1", "\"unlit\": t_flat;\n");
        // Both tables are indexed by the enum, so a new layer needs an entry in each at the same
        // position.
        const char *names[LAYER_COUNT] = {"layer_a", "layer_b", "layer_c", "layer_n", "layer_at", "layer_bl"};
        const uint8_t gameFlags[LAYER_COUNT] = {0x2 | 0x4, 0x2 | 0x4, 0x2 | 0x1, 0x2, 0x2, 0x2};
        for (int i = 0; i < LAYER_COUNT; ++i)
        {
            MwMaterial file = Sample(names[i], i == LAYER_NORMAL ? "l_sm_r0c0n0" : "l_sm_r0c0");
            file.gameFlags = gameFlags[i];
            // Differs per layer: layer_a gets 0x100000, layer_c 0x300000.
            file.surfaceFlags = (uint32_t)(i + 1) << 20;
            if (i == LAYER_NORMAL)
            {
                MwTexture normal;
                normal.sampler = "normalMap";
                normal.semantic = 5;
                normal.image = "$black";
                file.textures.push_back(normal);
            }
            if (i == LAYER_ALPHA_TESTED)
                file.stateBits[0] = 0x18000000 | 0x4000 | 0x3000 | 0x100 | 0x10 | 0x2;
            if (i == LAYER_BLENDED)
                file.stateBits[0] = 0x18000000 | 0x4000 | 0x800 | 0x100 | 0x60 | 0x5;
            WriteMaterial(names[i], file);
            // The file is written as layer_a but asked for as w/layer_a.
            world[i] = Material_LoadRaw((std::string("w/") + names[i]).c_str(), 0);
            // A failed load returns from SetUp, so the world materials are not set.
            ASSERT_NE(world[i], nullptr) << names[i] << testconsole::g_console;
        }
        R_SetWorldMaterialsForTest(world, LAYER_COUNT, 10);
        testconsole::g_console.clear();
    }

    // The extra last entry stays null.
    Material *world[LAYER_COUNT + 1] = {};
};
}   // namespace rmaterialtest
