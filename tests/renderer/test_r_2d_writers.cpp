// The 2-D writers against the command layouts: what each writes, the colour
// packing, the angles, the fade that is not written and the materials a flat
// quad must not draw with.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_backend_local.h"
#include "renderer/renderer.h"
#include "tests/renderer/r_cmd_decoder.h"
#include "tests/renderer/r_cmd_list_test.h"
#include "tests/support/test_console.h"

namespace
{
using cmddecoder::Command;

// Builds a small set of materials for each test: some that a stretch pic must not draw with, and
// some that it may. The writers meet them as arguments or through the global default material, and
// Written decodes what landed in the list.
class Render2DWriters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dvars outlive a test, so they are set up only when no earlier test has done it.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        list = cmdlisttest::FreshCommandList();
        ASSERT_NE(nullptr, list);

        // The global is pointed at a member of this fixture, which dies with the test, so TearDown
        // must put the old pointer back.
        savedDefault = rgp_defaultMaterial;
        defaultMtl.name = "$default";
        defaultMtl.textureTable = defaultTextures;
        rgp_defaultMaterial = &defaultMtl;

        // Each set is remapped to itself, so a lookup through remappedTechniqueSet lands on the
        // same techniques.
        litSet.remappedTechniqueSet = &litSet;
        litSet.techniques[TECHNIQUE_LIT] = &technique;
        emissiveSet.remappedTechniqueSet = &emissiveSet;
        emissiveSet.techniques[TECHNIQUE_EMISSIVE] = &technique;
        unlitSet.remappedTechniqueSet = &unlitSet;
        unlitSet.techniques[TECHNIQUE_UNLIT] = &technique;

        Named(&litWorld, "wc/lit_wall", &litSet, ownTextures);
        Named(&emissive, "glowing_sign", &emissiveSet, ownTextures);
        // Apart from the name, the shared texture table is all that separates this from litWorld,
        // and it is what lets a stretch pic keep the material.
        Named(&litDefaultTextures, "lit_default_look", &litSet, defaultTextures);
        Named(&depth, "depth_hud", &unlitSet, ownTextures);
        // Its technique set is unlit, so the depth flag is the only reason left to refuse it.
        depth.stateFlags = MTL_STATE_USES_DEPTH;
        Named(&hud, "hud_icon", &unlitSet, ownTextures);

        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        rgp_defaultMaterial = savedDefault;
        R_ShutdownRenderCommands();
    }

    static void Named(Material *m, const char *name, TechniqueSet *set, MaterialTextureDef *textures)
    {
        m->name = name;
        m->techniqueSet = set;
        m->textureTable = textures;
    }

    // Decodes the first used bytes only, so setting used to 0 is enough to forget older commands.
    std::vector<Command> Written() const { return cmddecoder::Decode(list->cmds, list->used); }

    RenderCmdList *list = nullptr;
    Material *savedDefault = nullptr;
    // Both texture arrays are all zero; what counts is that their addresses differ.
    MaterialTextureDef defaultTextures[1] = {};
    MaterialTextureDef ownTextures[1] = {};
    MaterialTechnique technique = {};
    TechniqueSet litSet = {};
    TechniqueSet emissiveSet = {};
    TechniqueSet unlitSet = {};
    Material defaultMtl = {};
    Material litWorld = {};
    Material emissive = {};
    Material litDefaultTextures = {};
    Material depth = {};
    Material hud = {};
};

// The packed word has alpha in its top byte, then red, green and blue, which lies in little-endian
// memory as B, G, R, A.
TEST(Render2DColor, PacksRoundedAndClampedBlueGreenRedAlpha)
{
    struct Case
    {
        float color[4];
        uint32_t packed;
    };
    // Each component becomes 255 times its value, rounded: 0.5 gives 127.5 and then 128 (0x80),
    // 0.1 gives 25.5 and then 26 (0x1A), 0.3 gives 76.5 and then 77 (0x4D). Truncation would miss
    // all three by one.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0xFFFF0000u},
        {{0, 0, 1, 0.5f}, 0x800000FFu},            // halves round up
        {{2, -1, 0.25f, 7}, 0xFFFF0040u},          // outside 0..1 clamps
        {{0.1f, 0.2f, 0.3f, 0.4f}, 0x661A334Du},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.packed, R_PackColorBgra(c.color)) << c.color[0] << " " << c.color[1];
    // No colour at all means opaque white.
    EXPECT_EQ(0xFFFFFFFFu, R_PackColorBgra(nullptr));
}

TEST_F(Render2DWriters, WriteTheirCommandsByTheLayout)
{
    const float red[4] = {1, 0, 0, 1};
    // Clamps to 1, 0, 0.5 and 1, which packs as 0xFFFF0080.
    const float outOfRange[4] = {1.5f, -0.5f, 0.5f, 2.0f};
    // Eight different values, so that swapped corners or axes show up in the fields that are
    // checked.
    const float corners[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    struct Case
    {
        const char *what;
        std::function<void()> write;
        int id;                                      // -1: nothing written
        // Called only for a command that decoded without an error; null where nothing is written.
        std::function<void(const Command &)> check;
    };
    Material *hudMtl = &hud;
    const Case cases[] = {
        {"stretch pic, null colour and material", [] { R_AddCmdDrawStretchPic(1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f, nullptr, nullptr); },
         6,
         [&](const Command &c) {
             // A null material becomes whatever rgp_defaultMaterial points at, here the fixture's
             // own.
             EXPECT_EQ(&defaultMtl, c.P("material"));
             EXPECT_EQ(0xFFFFFFFFu, c.U("color"));
             EXPECT_EQ(1.0f, c.F("x"));
             EXPECT_EQ(4.0f, c.F("h"));
             EXPECT_EQ(0.1f, c.F("s0"));
             EXPECT_EQ(0.4f, c.F("t1"));
         }},
        {"stretch pic, components outside 0..1", [&] { R_AddCmdDrawStretchPic(0, 0, 1, 1, 0, 0, 1, 1, outOfRange, hudMtl); },
         6,
         [&](const Command &c) {
             EXPECT_EQ(&hud, c.P("material"));
             EXPECT_EQ(0xFFFF0080u, c.U("color"));
         }},
        {"stretch pic with s and t exchanged", [&] { R_AddCmdDrawStretchPicFlipST(5, 6, 7, 8, 0, 0, 1, 1, red, hudMtl); },
         7, [&](const Command &c) { EXPECT_EQ(0xFFFF0000u, c.U("color")); }},
        {"rotate 360", [&] { R_AddCmdDrawStretchPicRotate(0, 0, 10, 10, 360.0f, red, hudMtl); }, 8,
         [](const Command &c) {
             // A full turn in either direction must come out as exactly 0, not 360.
             EXPECT_EQ(0.0f, c.F("angle"));
             // This writer takes no texture coordinates from its caller and stores the whole
             // texture, 0 to 1 both ways.
             EXPECT_EQ(0.0f, c.F("s0"));
             EXPECT_EQ(0.0f, c.F("t0"));
             EXPECT_EQ(1.0f, c.F("s1"));
             EXPECT_EQ(1.0f, c.F("t1"));
         }},
        {"rotate -360", [&] { R_AddCmdDrawStretchPicRotate(0, 0, 10, 10, -360.0f, red, hudMtl); }, 8,
         [](const Command &c) { EXPECT_EQ(0.0f, c.F("angle")); }},
        {"rotate 725", [&] { R_AddCmdDrawStretchPicRotate(0, 0, 10, 10, 725.0f, red, nullptr); }, 8,
         [&](const Command &c) {
             // Whole turns are taken off: 725 - 2 * 360 = 5. Negative angles are brought up into
             // the same range, so -90 is stored as 270.
             EXPECT_EQ(5.0f, c.F("angle"));
             EXPECT_EQ(&defaultMtl, c.P("material"));
         }},
        {"rotate -90", [&] { R_AddCmdDrawStretchPicRotate(0, 0, 10, 10, -90.0f, red, hudMtl); }, 8,
         [](const Command &c) { EXPECT_EQ(270.0f, c.F("angle")); }},
        {"rotated texture coordinates, 725",
         [&] { R_AddCmdDrawStretchPicRotateST(1, 2, 3, 4, 0.5f, 0.25f, 2.0f, 0.75f, 1.5f, 725.0f, red, hudMtl); }, 9,
         [](const Command &c) {
             EXPECT_EQ(5.0f, c.F("angle"));
             EXPECT_EQ(0.5f, c.F("texCentreS"));
             EXPECT_EQ(0.25f, c.F("texCentreT"));
             EXPECT_EQ(2.0f, c.F("texRadius"));
             EXPECT_EQ(0.75f, c.F("texScaleS"));
             EXPECT_EQ(1.5f, c.F("texScaleT"));
             EXPECT_EQ(0xFFFF0000u, c.U("color"));
         }},
        {"quad", [&] { R_AddCmdDrawQuad(corners, nullptr, nullptr); }, 11,
         [&](const Command &c) {
             EXPECT_EQ(&defaultMtl, c.P("material"));
             // Corner i goes to xi and yi: y2 is corners[2][1], which is 6, and y3 is
             // corners[3][1], which is 8.
             EXPECT_EQ(1.0f, c.F("x0"));
             EXPECT_EQ(6.0f, c.F("y2"));
             EXPECT_EQ(8.0f, c.F("y3"));
             EXPECT_EQ(0xFFFFFFFFu, c.U("color"));
         }},
        {"fade of duration 0", [] { R_AddCmdCapturedFrameFade(0, 0, 0, 1, 1, 0); }, -1, nullptr},
        {"fade of negative duration", [] { R_AddCmdCapturedFrameFade(-5, 0, 0, 1, 1, 0); }, -1, nullptr},
        {"fade of 1 ms", [] { R_AddCmdCapturedFrameFade(1, 0.25f, 0.5f, 0.5f, 0.25f, 3); }, 15,
         [](const Command &c) {
             // One millisecond is still long enough to be written, while durations of 0 and below
             // leave the list untouched.
             EXPECT_EQ(1, c.I("duration"));
             EXPECT_EQ(0.25f, c.F("x"));
             EXPECT_EQ(0.25f, c.F("h"));
             EXPECT_EQ(3, c.I("slot"));
         }},
        {"flash overlay", [] { R_AddCmdFlashOverlay(0.75f, 0.5f, 0, 0.125f, 1, 0.875f); }, 16,
         [](const Command &c) {
             EXPECT_EQ(0.75f, c.F("brightness"));
             EXPECT_EQ(0.5f, c.F("alpha"));
             EXPECT_EQ(0.125f, c.F("y"));
             EXPECT_EQ(0.875f, c.F("h"));
         }},
        {"capture frame", [] { R_AddCmdCaptureFrame(2); }, 2, [](const Command &c) { EXPECT_EQ(2, c.I("slot")); }},
        {"clear screen", [] { R_AddCmdClearScreen(); }, 4,
         [](const Command &c) {
             EXPECT_EQ(1u, c.U("buffers"));
             EXPECT_EQ(0u, c.U("stencil"));
             EXPECT_EQ(1.0f, c.F("depth"));
             EXPECT_EQ(0.0f, c.F("r"));
             EXPECT_EQ(1.0f, c.F("a"));
         }},
        {"screen projection", [] { R_AddCmdSetScreenProjection(); }, 21,
         [](const Command &c) { EXPECT_EQ(0, c.I("mode")); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both counters go back, so each case writes the first command of an empty list and the
        // reserved room spent by one case is not charged to the next.
        list->used = 0;
        list->reservedUsed = 0;
        c.write();
        std::vector<Command> cmds = Written();
        if (c.id < 0)
        {
            EXPECT_EQ(0, list->used);
            continue;
        }
        // Stops the test before cmds[0] is read from an empty vector.
        ASSERT_EQ(1u, cmds.size());
        EXPECT_EQ("", cmds[0].error);
        EXPECT_EQ(c.id, cmds[0].id);
        // Fields of a command that did not decode would only add misleading failures.
        if (cmds[0].error.empty() && c.check)
            c.check(cmds[0]);
    }
}

TEST_F(Render2DWriters, StretchPicsDrawDefaultInPlaceOfFogAndDepthMaterials)
{
    const std::string fog = "because it has a fogable technique.";
    const std::string depthText = "because it uses the depth buffer. Set materialType to 2d.";
    struct Case
    {
        Material *material;
        Material *drawn;
        std::string warning;   // empty: none
    };
    // A lit or emissive technique, or the depth flag, makes the writer swap in the default and
    // warn. The last two rows pass for different reasons: one has the default's textures, the
    // other is unlit and does not use depth.
    const Case cases[] = {
        {&litWorld, &defaultMtl, "NOT DRAWING WITH MATERIAL \"wc/lit_wall\", " + fog},
        {&emissive, &defaultMtl, "NOT DRAWING WITH MATERIAL \"glowing_sign\", " + fog},
        {&depth, &defaultMtl, "NOT DRAWING WITH MATERIAL \"depth_hud\", " + depthText},
        {&litDefaultTextures, &litDefaultTextures, ""},
        {&hud, &hud, ""},
    };
    // The warning carries the name of the writer that gave it, so both run the same rows and the
    // name is part of what is compared.
    for (const char *writer : {"R_AddCmdDrawStretchPic", "R_AddCmdDrawStretchPicFlipST"})
    {
        const bool flip = std::string(writer).find("FlipST") != std::string::npos;
        for (const Case &c : cases)
        {
            SCOPED_TRACE(std::string(writer) + " " + c.material->name);
            list->used = 0;
            // Cleared for each row, so that the line count below belongs to one call.
            testconsole::g_console.clear();
            if (flip)
                R_AddCmdDrawStretchPicFlipST(0, 0, 8, 8, 0, 0, 1, 1, nullptr, c.material);
            else
                R_AddCmdDrawStretchPic(0, 0, 8, 8, 0, 0, 1, 1, nullptr, c.material);
            std::vector<Command> cmds = Written();
            ASSERT_EQ(1u, cmds.size());
            EXPECT_EQ(flip ? 7 : 6, cmds[0].id);
            EXPECT_EQ(c.drawn, cmds[0].P("material"));
            const std::vector<std::string> lines = testconsole::Lines(testconsole::g_console);
            if (c.warning.empty())
            {
                EXPECT_TRUE(lines.empty()) << testconsole::g_console;
                continue;
            }
            ASSERT_EQ(1u, lines.size()) << testconsole::g_console;
            // Searched for rather than compared, so the line may hold other text around the
            // message.
            EXPECT_NE(std::string::npos, lines[0].find(std::string(writer) + ": " + c.warning)) << lines[0];
        }
    }
    // Rotated pics take the material as it is.
    list->used = 0;
    testconsole::g_console.clear();
    // The stretch pics above replaced litWorld, so keeping it without a warning shows that the
    // check is not applied here.
    R_AddCmdDrawStretchPicRotate(0, 0, 8, 8, 0, nullptr, &litWorld);
    EXPECT_EQ(&litWorld, Written()[0].P("material"));
    EXPECT_TRUE(testconsole::g_console.empty());
}

TEST_F(Render2DWriters, FullListTakesNoWriterButKeepsTheReservedOnes)
{
    // Fill the ordinary room.
    int written = 0;
    // A writer that finds no room leaves used as it was, and that is the sign the loop stops on.
    for (;;)
    {
        const int before = list->used;
        R_AddCmdDrawStretchPic(0, 0, 1, 1, 0, 0, 1, 1, nullptr, &hud);
        if (list->used == before)
            break;
        ++written;
    }
    ASSERT_GT(written, 0);
    const int used = list->used;
    // These three get none of the reserved room. The loop ended when a stretch pic no longer
    // fitted, so the space left over must also be too small for each of them.
    R_AddCmdDrawStretchPicRotate(0, 0, 1, 1, 0, nullptr, &hud);
    R_AddCmdCapturedFrameFade(100, 0, 0, 1, 1, 0);
    R_AddCmdFlashOverlay(1, 1, 0, 0, 1, 1);
    EXPECT_EQ(used, list->used);
    // These two may use room held back from the other writers, so a full list still takes a
    // capture and a clear.
    R_AddCmdCaptureFrame(1);
    R_AddCmdClearScreen();
    // The capture takes 8 bytes and the clear 28.
    EXPECT_EQ(used + 8 + 28, list->used);
    std::vector<Command> cmds = Written();
    // The reserved commands follow the ordinary ones in the same stream, in the order of the
    // calls.
    ASSERT_EQ((size_t)written + 2, cmds.size());
    EXPECT_EQ(2, cmds[written].id);
    EXPECT_EQ(4, cmds[written + 1].id);
}
}   // namespace
