// Technique drawing on the recording device: what a surface of a two-pass
// technique costs in device calls, the pixel-cost material substitution, a
// pass whose vertex type lacks a declaration, the flush of a pending batch
// and the unbinding of every image.
#include <gtest/gtest.h>

#include "tests/renderer/rb_draw_test.h"

namespace
{
using rbdrawtest::DrawTest;

// Two cases are traced through the cached device state. With a shared shader, pass 0 sets it and
// pass 1 finds it already bound, giving 1 call. With distinct shaders each pass sets its own,
// giving 2. The vertex shader, declaration and indices are the same for both passes, so 1 call
// each serves two draws.
TEST_F(DrawTest, TwoPassesSharingAPixelShaderSetItOnceAndASecondSurfaceSetsNothingAgain)
{
    struct Case
    {
        bool shared;
        int pixelShaderCalls;
    };
    for (Case c : {Case{true, 1}, Case{false, 2}})
    {
        SCOPED_TRACE(c.shared ? "shared" : "distinct");
        mtl.Pass(1).pixelShader = c.shared ? &ps[0] : &ps[1];
        // Clearing the cached pointers makes each case start as if nothing were bound. Otherwise
        // the distinct case would find the first pass's shader left over from the shared case and
        // count 1 pixel shader call instead of 2.
        state->pixelShader = nullptr;
        state->vertexShader = nullptr;
        state->prim.vertexDecl = nullptr;
        state->prim.indexBuffer = nullptr;
        faked3d::ClearCalls();
        DrawSurface(&mtl);
        EXPECT_EQ(c.pixelShaderCalls, Count("SetPixelShader "));
        EXPECT_EQ(1, Count("SetVertexShader "));
        EXPECT_EQ(1, Count("SetVertexDeclaration "));
        EXPECT_EQ(2, Count("DrawIndexedPrimitive"));
        EXPECT_EQ(1, Count("SetIndices"));

        // The same technique again: only the second pass's shader when it
        // differs from the first's, the new stream offset and the draws.
        faked3d::ClearCalls();
        DrawSurface(&mtl);
        // With distinct shaders the previous surface ended with the second pass's shader bound, so
        // this surface has to set the first one and then the second again: 2 calls.
        EXPECT_EQ(c.shared ? 0 : 2, Count("SetPixelShader "));
        EXPECT_EQ(0, Count("SetVertexShader "));
        EXPECT_EQ(0, Count("SetVertexDeclaration "));
        EXPECT_EQ(0, Count("SetIndices"));
        EXPECT_EQ(1, Count("SetStreamSource 0"));
        EXPECT_EQ(2, Count("DrawIndexedPrimitive"));
    }
}

TEST_F(DrawTest, TheStateWordsOfEachPassComeFromTheMaterialsTable)
{
    // The two entries differ in their low four bits, 0x2 and 0xD, so the value left in the state
    // after the draw tells which entry the last pass loaded.
    mtl.bits[0] = {{0x18004800, 0x2}};
    mtl.bits[1] = {{0x18004800, 0xD}};   // less-or-equal depth test with depth writes
    DrawSurface(&mtl);
    EXPECT_EQ(0xDu, state->stateBits1 & 0xF);
    EXPECT_EQ(&mtl.tech.secondPass, state->pass);
    EXPECT_EQ(1u, state->passIndex);
}

TEST_F(DrawTest, ATechniqueTypeTheSetLacksLeavesNoTechniqueAndDrawsNothing)
{
    RB_BeginSurface(&mtl.material, TECHNIQUE_LIT);
    EXPECT_EQ(nullptr, state->technique);
    // The counts are made nonzero so that the missing technique, not an empty batch, is what
    // prevents the draw. The batch is still emptied, so its indices can't leak into the next
    // surface.
    tess.vertexCount = 3;
    tess.indexCount = 3;
    RB_EndTessSurface();
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
    EXPECT_EQ(0, tess.indexCount);
}

TEST_F(DrawTest, PixelCostMaterialsFollowTheUnlitDepthFields)
{
    struct Case
    {
        int mode;
        uint32_t depthBits;
        const char *expected;
    };
    // In modes 3 and 5 the bit 0x2 wins over the others and selects the disabled variant, as 0xE
    // shows. Otherwise the bits 0xC choose the comparison, and the write bit 0x1 matters only when
    // both are set: 0x4 and 0x5 share a name, 0xC and 0xD don't. Modes 4 and 6 give the disabled
    // variant even for 0xD and 0x4.
    const Case cases[] = {
        {3, 0x0, "pixel_cost_add_depth_always"},  {3, 0x1, "pixel_cost_add_depth_always"},
        {3, 0x4, "pixel_cost_add_depth_less"},    {3, 0x5, "pixel_cost_add_depth_less"},
        {3, 0x8, "pixel_cost_add_depth_equal"},   {3, 0x9, "pixel_cost_add_depth_equal"},
        {3, 0xC, "pixel_cost_add_nodepthwrite"},  {3, 0xD, "pixel_cost_add_depthwrite"},
        {3, 0x2, "pixel_cost_add_depth_disable"}, {3, 0x3, "pixel_cost_add_depth_disable"},
        {3, 0xE, "pixel_cost_add_depth_disable"}, {5, 0xD, "pixel_cost_add_depthwrite"},
        {4, 0xD, "pixel_cost_add_depth_disable"}, {6, 0x4, "pixel_cost_add_depth_disable"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.depthBits));
        // The bits 0xF0 are noise: 0xF4 must give the same name as 0x4, so the lookup has to mask
        // out everything but the depth fields.
        mtl.bits[0].loadBits[1] = 0xF0 | c.depthBits;
        EXPECT_STREQ(c.expected, R_PixelCostMaterialName(c.mode, &mtl.material));
    }
    // Without an unlit technique the first entry of the table speaks.
    mtl.material.stateBitsEntry[TECHNIQUE_UNLIT] = MTL_STATE_BITS_ENTRY_NONE;
    mtl.bits[0].loadBits[1] = 0x5;
    EXPECT_STREQ("pixel_cost_add_depth_less", R_PixelCostMaterialName(3, &mtl.material));
}

TEST_F(DrawTest, WithThePixelCostDisplayOnAnOpaqueDepthWritingMaterialDrawsWithDepthwriteUnlit)
{
    // The code material's slot holds a material of this test for the while.
    int slot = 0;
    while (slot < R_CODE_MATERIAL_COUNT && strcmp(r_codeMaterialNames[slot], "pixel_cost_add_depthwrite") != 0)
        ++slot;
    // The search ends at R_CODE_MATERIAL_COUNT when the name isn't found, so this has to stop the
    // test before the slot is used as an index.
    ASSERT_LT(slot, R_CODE_MATERIAL_COUNT);
    // The table is global, so the pointer is put back at the end. The checks in between are
    // EXPECTs, which don't return early and skip that.
    Material *const saved = rgp_codeMaterials[slot];
    rgp_codeMaterials[slot] = &other.material;
    mtl.bits[0] = {{0x18004800, 0xD}};
    R_PixelCostBeginFrame(3, 1.0f);
    // The surface is asked for as lit, yet the substitution replaces the technique type along with
    // the material.
    RB_BeginSurface(&mtl.material, TECHNIQUE_LIT);
    EXPECT_EQ(&other.material, state->material);
    EXPECT_EQ(TECHNIQUE_UNLIT, state->techType);
    EXPECT_EQ(&other.tech.technique, state->technique);
    // Mode 0 ends the substitution, so the same material is now kept.
    R_PixelCostBeginFrame(0, 1.0f);
    RB_BeginSurface(&mtl.material, TECHNIQUE_UNLIT);
    EXPECT_EQ(&mtl.material, state->material);
    rgp_codeMaterials[slot] = saved;
}

TEST_F(DrawTest, AVertexTypeWithoutADeclarationOnTheBackendIsReportedOncePerMaterialAndNotDrawn)
{
    RB_SetDrawErrorThreadOverride(1);
    vertexDecl.decls[0] = nullptr;
    // Three draws with two materials: the repeated one must add no second line.
    DrawSurface(&mtl);
    DrawSurface(&mtl);
    DrawSurface(&other);
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
    int reports[2] = {};
    for (const std::string &line : rdevicetest::ConsoleLines())
    {
        if (line.find("Vertex type 0 doesn't have the information used by shader test_vs in material test_mtl") !=
            std::string::npos)
            ++reports[0];
        if (line.find("in material other_mtl") != std::string::npos)
            ++reports[1];
    }
    EXPECT_EQ(1, reports[0]);
    EXPECT_EQ(1, reports[1]);

    // Once the declaration is there the material draws again.
    vertexDecl.decls[0] = decl;
    // Having been reported doesn't bar the material: both passes draw.
    DrawSurface(&mtl);
    EXPECT_EQ(2, Count("DrawIndexedPrimitive"));
}

TEST_F(DrawTest, APendingBatchIsFlushedOnlyWhenItHoldsIndices)
{
    RB_BeginSurface(&mtl.material, TECHNIQUE_UNLIT);
    tess.vertexCount = 0;
    tess.indexCount = 0;
    RB_EndTessSurfaceIfPending();
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
    // Three indices drawn by two passes make 2 draw calls, after which both counts are back at
    // zero.
    tess.vertexCount = 3;
    tess.indexCount = 3;
    RB_EndTessSurfaceIfPending();
    EXPECT_EQ(2, Count("DrawIndexedPrimitive"));
    EXPECT_EQ(0, tess.vertexCount);
    EXPECT_EQ(0, tess.indexCount);
}

TEST_F(DrawTest, StreamsOneAndTwoAreUnboundOnlyWhenTheyHoldABuffer)
{
    IDirect3DVertexBuffer9 *vb = (IDirect3DVertexBuffer9 *)r_buffers.dynamicVb.buffer;
    // Only stream 2 gets a buffer, so binding stream 0 should send a null for stream 2 and nothing
    // for stream 1.
    R_SetStream(&state->prim, 2, vb, 0, 32);
    faked3d::ClearCalls();
    R_SetStreamSource(&state->prim, vb, 64, 32);
    EXPECT_EQ(1, Count("SetStreamSource 0"));
    EXPECT_EQ(1, Count("SetStreamSource 2 null"));
    EXPECT_EQ(0, Count("SetStreamSource 1"));
    faked3d::ClearCalls();
    // Same buffer, offset and stride as before, so the cache absorbs the call.
    R_SetStreamSource(&state->prim, vb, 64, 32);
    EXPECT_EQ(0, Count("SetStreamSource"));
}

TEST_F(DrawTest, UnbindingAllImagesClearsEverySamplerAndTheShaders)
{
    ASSERT_NE(nullptr, r_builtInImages.white);
    // Every sampler is filled first so that each one has something to unbind; the draw below does
    // the same for the shaders and the declaration.
    R_BindWhiteToAllSamplers();
    for (int i = 0; i < R_MAX_SAMPLERS; ++i)
        EXPECT_EQ(r_builtInImages.white->texture.basemap, state->texture[i]);
    DrawSurface(&mtl);
    faked3d::ClearCalls();
    R_UnbindAllImages();
    EXPECT_EQ(R_MAX_SAMPLERS, Count("SetTexture"));
    for (int i = 0; i < R_MAX_SAMPLERS; ++i)
        EXPECT_EQ(nullptr, state->texture[i]);
    EXPECT_EQ(nullptr, state->pixelShader);
    EXPECT_EQ(nullptr, state->vertexShader);
    EXPECT_EQ(nullptr, state->prim.vertexDecl);
    // The null has to reach the device, not just the cached pointer.
    EXPECT_EQ(1, Count("SetPixelShader null"));
}
} // namespace
