// Compiled technique sets in a zone: our sample content compiled with the
// system's compiler, written by the zone writer's compiled-set input and
// loaded through the real zone reader. The records the renderer gets hold
// the compiled programs, routings and arguments; shaders, declarations and
// literals that two sets have alike are one record.
#include <gtest/gtest.h>

#include <string.h>

#include "renderer/r_local.h"
#include "tests/shadercompiler/sc_sample.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/ff_layout_test.h"
#include "tests/support/ff_render_device.h"

namespace
{
using namespace ffzone;
using CompiledZoneTest = LayoutTest;

// The sample's two sets in one zone.
void AddSampleSets(ZwZone *zone, scsample::Compiled *sample, scsample::Compiled *white)
{
    const std::string root = scsample::Write("sc_zone", scsample::Content());
    *sample = scsample::Compile(root, "sample");
    *white = scsample::Compile(root, "white");
    ASSERT_TRUE(sample->ok && white->ok) << sample->error << white->error;
    std::string error;
    ASSERT_TRUE(ZW_AddCompiledTechSet(zone, "sample", SC_WriteCompiled(sample->set), &error)) << error;
    ASSERT_TRUE(ZW_AddCompiledTechSet(zone, "white", SC_WriteCompiled(white->set), &error)) << error;
}

TEST_F(CompiledZoneTest, SetsLoadWithTheirProgramsAndShareEqualRecords)
{
    testzones::Zone zone;
    scsample::Compiled sample, white;
    AddSampleSets(zone, &sample, &white);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    const AddedAsset *sampleSet = Find(ASSET_TYPE_TECHSET, "sample");
    const AddedAsset *whiteSet = Find(ASSET_TYPE_TECHSET, "white");
    ASSERT_TRUE(sampleSet && whiteSet);

    // TechniqueSet: 0 name, 8 itself once added, 12 + 4 t the techniques.
    const void *set = sampleSet->header;
    EXPECT_STREQ((const char *)Ptr(set, 0), "sample");
    EXPECT_EQ(Ptr(set, 8), set);
    const uint8_t *zprepass = Ptr(set, 12 + 4 * 0);
    ASSERT_NE(zprepass, nullptr);
    EXPECT_EQ(Ptr(set, 12 + 4 * 1), zprepass);
    EXPECT_EQ(Ptr(set, 12 + 4 * 49), nullptr);
    EXPECT_STREQ((const char *)Ptr(zprepass, 0), "zprepass");
    EXPECT_EQ(Field<uint16_t>(zprepass, 4), 0x4);
    EXPECT_EQ(Field<uint16_t>(zprepass, 6), 1);

    // The unlit pass (20 bytes after the 8-byte head): its declaration,
    // shaders, argument counts and arguments as compiled.
    const uint8_t *unlit = Ptr(set, 12 + 4 * 4);
    ASSERT_NE(unlit, nullptr);
    const uint8_t *pass = unlit + 8;
    const ScPass &compiled = sample.set.techniques[sample.set.slots[4]].passes[0];
    const uint8_t *decl = Ptr(pass, 0);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl[0], 3);
    EXPECT_EQ(decl[1], 0);
    EXPECT_EQ(memcmp(decl + 4, compiled.routing.data(), 6), 0);
    const uint8_t *vs = Ptr(pass, 4);
    const ScShader &vsCompiled = sample.set.shaders[compiled.vertexShader];
    EXPECT_STREQ((const char *)Ptr(vs, 0), "unlit_vs");
    ASSERT_EQ(Field<uint16_t>(vs, 12), vsCompiled.code.size());
    EXPECT_EQ(Field<uint16_t>(vs, 14), 1);
    EXPECT_EQ(memcmp(Ptr(vs, 8), vsCompiled.code.data(), 4 * vsCompiled.code.size()), 0);
    EXPECT_EQ(pass[12] + pass[13] + pass[14], 3);
    const uint8_t *args = Ptr(pass, 16);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Field<uint16_t>(args + 8 * i, 0), compiled.args[i].type) << i;
        EXPECT_EQ(Field<uint16_t>(args + 8 * i, 2), compiled.args[i].dest) << i;
    }
    EXPECT_EQ(memcmp(Ptr(args + 8, 4), compiled.args[1].literal, 16), 0);
    EXPECT_EQ(Field<uint32_t>(args + 16, 4), SC_HashName("colorMap"));

    // The white set's zprepass is its own technique but shares the sample's
    // shaders and declaration, and its unlit vertex shader is the sample's.
    const uint8_t *whiteDepth = Ptr(whiteSet->header, 12);
    ASSERT_NE(whiteDepth, nullptr);
    EXPECT_NE(whiteDepth, zprepass);
    for (uint32_t field : {0u, 4u, 8u})
        EXPECT_EQ(Ptr(whiteDepth + 8, field), Ptr(zprepass + 8, field)) << field;
    const uint8_t *whiteUnlit = Ptr(whiteSet->header, 12 + 4 * 4);
    EXPECT_EQ(Ptr(whiteUnlit + 8, 4), vs);
    EXPECT_NE(Ptr(whiteUnlit + 8, 8), Ptr(pass, 8));

    // The renderer is handed each distinct record once: two declarations,
    // two vertex shaders, three pixel shaders.
    int decls = 0, vertexShaders = 0, pixelShaders = 0;
    for (const RendererCall &call : g_rendererCalls)
    {
        decls += call.call == R_ZONE_LOAD_VERTEX_DECL;
        vertexShaders += call.call == R_ZONE_LOAD_VERTEX_SHADER;
        pixelShaders += call.call == R_ZONE_LOAD_PIXEL_SHADER;
    }
    EXPECT_EQ(decls, 2);
    EXPECT_EQ(vertexShaders, 2);
    EXPECT_EQ(pixelShaders, 3);
}

// On the recording device, with the renderer that the programs were built
// for in use, the zone's shaders and declarations become device objects.
TEST_F(CompiledZoneTest, ShadersAndDeclarationsBecomeDeviceObjects)
{
    if (!Dvar_IsInitialized())
        Dvar_Init();
    if (!r_loadForRenderer)
        R_RegisterDvars();
    Dvar_SetBool(r_loadForRenderer, true);
    Dvar_SetInt(r_rendererInUse, 1, DVAR_SOURCE_INTERNAL);
    ffdevice::StartDevice();
    testzones::Zone zone;
    scsample::Compiled sample, white;
    AddSampleSets(zone, &sample, &white);
    LoadResult result = Load(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    EXPECT_EQ(faked3d::CountCalls("CreateVertexShader"), 2);
    EXPECT_EQ(faked3d::CountCalls("CreatePixelShader"), 3);
    const void *set = Find(ASSET_TYPE_TECHSET, "sample")->header;
    const uint8_t *pass = Ptr(set, 12 + 4 * 4) + 8;
    EXPECT_NE(Ptr(Ptr(pass, 4), 4), nullptr);
    EXPECT_NE(Ptr(Ptr(pass, 8), 4), nullptr);
    // Position, color and texcoord[0]: vertex type 14 has no color.
    const uint8_t *decl = Ptr(pass, 0);
    EXPECT_EQ(decl[2], 1);
    EXPECT_NE(Ptr(decl, 36 + 4 * 0), nullptr);
    EXPECT_EQ(Ptr(decl, 36 + 4 * 14), nullptr);
    EXPECT_NE(Ptr(decl, 36 + 4 * 16), nullptr);

    // The device objects go with the records.
    for (const RendererCall &call : g_rendererCalls)
    {
        if (call.call == R_ZONE_LOAD_VERTEX_DECL)
        {
            uint8_t *d = (uint8_t *)Ptr(call.record, 0);
            for (int t = 0; t < 17; ++t)
                if (IUnknown *object = (IUnknown *)Ptr(d, 36 + 4 * t))
                    object->Release();
            memset(d + 36, 0, 68);
        }
        else if (call.call == R_ZONE_LOAD_VERTEX_SHADER || call.call == R_ZONE_LOAD_PIXEL_SHADER)
        {
            if (IUnknown *object = (IUnknown *)Ptr(call.record, 4))
                object->Release();
            memset((uint8_t *)call.record + 4, 0, 4);
        }
    }
    ffdevice::StopDevice();
}
} // namespace
