// Shader arguments on the recording device: the constant caches by argument
// word and version, literals and material constants sent every time, code
// and material textures with the water, debug and mature-content rules, the
// invalid code texture, pixel-cost records, the load-video blur boxes, the
// dynamic buffers and the static buffers of model surfaces.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <iterator>

#include "animation/animation.h"
#include "renderer/material/r_material_build_local.h"
#include "tests/renderer/rb_draw_test.h"
#include "tests/support/test_errors.h"

namespace
{
using rbdrawtest::ByHash;
using rbdrawtest::CodeConst;
using rbdrawtest::CodeSampler;
using rbdrawtest::DrawTest;
using rbdrawtest::Literal;

// The tests look at how often registers are sent, not at what arrives, so these values only have
// to fill one four-float register.
const float kLiteral[4] = {1, 2, 3, 4};

// Fixture that makes upload counts exact. With one pass for each material, one DrawSurface visits
// each argument once, so a rise in SetVertexShaderConstantF or SetPixelShaderConstantF is the
// number of arguments the cache did not satisfy.
class ShaderArgsTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // One pass is enough for counting uploads.
        mtl.tech.technique.passCount = 1;
        // The second material owns a separate technique, so its pass count has to be cut as well.
        other.tech.technique.passCount = 1;
        // Code constants and base matrices start from one known version. A test makes a cached
        // register stale by adding one to the version, without touching the value.
        for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
            source->constVersions[i] = 1;
        for (int m = 0; m < R_BASE_MATRIX_COUNT; ++m)
            source->matrixVersions[m] = 1;
    }
};

// The register cache lives in state and outlasts a draw, so the counts below add up over the whole
// test: 1 after two equal draws, 2 after a version change, and 3 on the vertex side when another
// constant takes over register 4.
TEST_F(ShaderArgsTest, UnchangedCodeConstantsAreUploadedOnceAndAgainAfterTheirVersionChanges)
{
    // gameTime (stable) on the vertex side, and the same on the pixel side.
    mtl.SetArgs(0, {}, {},
                {CodeConst(MTL_ARG_CODE_VERTEX_CONST, 4, CONST_SRC_CODE_GAMETIME),
                 CodeConst(MTL_ARG_CODE_PIXEL_CONST, 2, CONST_SRC_CODE_GAMETIME)});
    // The first draw fills vertex register 4 and pixel register 2. The second finds the same
    // argument word and version in both and sends nothing.
    DrawSurface(&mtl);
    DrawSurface(&mtl);
    EXPECT_EQ(1, Count("SetVertexShaderConstantF"));
    EXPECT_EQ(1, Count("SetPixelShaderConstantF"));

    // The value of gameTime stays the same here. The upload that follows shows that the version
    // decides, not a comparison of contents.
    ++source->constVersions[CONST_SRC_CODE_GAMETIME];
    DrawSurface(&mtl);
    EXPECT_EQ(2, Count("SetVertexShaderConstantF"));
    EXPECT_EQ(2, Count("SetPixelShaderConstantF"));

    // The same register read by another argument word is sent again.
    other.SetArgs(0, {}, {}, {CodeConst(MTL_ARG_CODE_VERTEX_CONST, 4, CONST_SRC_CODE_PIXEL_COST_FRACS)});
    DrawSurface(&other);
    EXPECT_EQ(3, Count("SetVertexShaderConstantF"));
}

// The four forms of one base matrix are consecutive code constants that share a single version,
// while the view matrix has its own. The totals run 5, 5, 9, 11.
TEST_F(ShaderArgsTest, ABaseMatrixVersionBumpReuploadsItsFourFormsOnTheirNextUse)
{
    std::vector<MaterialShaderArgument> prim;
    // Each form takes four registers, so forms 0 to 3 fill registers 0 to 15. The view rows at
    // register 20 stay clear of them and cannot spoil their cache entries.
    for (int form = 0; form < 4; ++form)
        prim.push_back(CodeConst(MTL_ARG_CODE_VERTEX_CONST, (uint16_t)(4 * form),
                                 (uint16_t)(CONST_SRC_FIRST_CODE_MATRIX + form), 0, 4));
    // The view matrix's rows 1 and 2 only.
    prim.push_back(CodeConst(MTL_ARG_CODE_VERTEX_CONST, 20, CONST_SRC_FIRST_CODE_MATRIX + 4, 1, 2));
    mtl.SetArgs(0, prim, {}, {});
    DrawSurface(&mtl);
    // Uploads are counted per argument, not per row: four whole forms and one two-row piece give 5
    // calls.
    EXPECT_EQ(5, Count("SetVertexShaderConstantF"));
    DrawSurface(&mtl);
    EXPECT_EQ(5, Count("SetVertexShaderConstantF"));

    ++source->matrixVersions[R_MATRIX_WORLD];
    DrawSurface(&mtl);
    // The world version covers the four forms, so 5 + 4 = 9. The view argument still matches its
    // own version and is not sent.
    EXPECT_EQ(9, Count("SetVertexShaderConstantF"));

    // A literal over the first register of a matrix's rows makes it
    // unknown: that matrix goes again (after the literal), the others not.
    mtl.SetArgs(0, prim, {}, {Literal(MTL_ARG_LITERAL_VERTEX_CONST, 4, kLiteral)});
    // The literal in the third list is sent before the matrices of the first list. It overwrites
    // register 4, where form 1 begins, so form 1 misses the cache and follows it: 9 + 1 literal +
    // 1 matrix = 11.
    DrawSurface(&mtl);
    EXPECT_EQ(11, Count("SetVertexShaderConstantF"));
    // Register 4 carries the word of form 1 again, which proves the order. Had the literal been
    // sent last, the entry would be unknown.
    EXPECT_EQ(R_ConstCacheWord(prim[1].u.codeSampler, source->matrixVersions[R_MATRIX_WORLD]),
              state->vertexShaderConstState[4]);
    // An upload of several rows records its word at the first register alone. The registers behind
    // it are marked unknown, so an argument that starts in the middle of a matrix cannot match by
    // accident.
    EXPECT_EQ(R_CONST_CACHE_UNKNOWN, state->vertexShaderConstState[5]);
}

// Neither kind of argument has a version that could show it unchanged, so the second draw repeats
// the first: two arguments on each side times two draws gives 4 and 4.
TEST_F(ShaderArgsTest, LiteralsAndMaterialConstantsAreSentEveryTime)
{
    // Arguments refer to the constant by this name hash, so the hash in the table and the hash in
    // ByHash have to come from the same string.
    MaterialConstantDef tint = {R_HashString("colorTint"), "colorTint", {0.5f, 0.25f, 1, 1}};
    mtl.constants = {tint};
    mtl.Finish();
    mtl.SetArgs(0, {}, {},
                {ByHash(MTL_ARG_MATERIAL_VERTEX_CONST, 0, tint.nameHash),
                 Literal(MTL_ARG_LITERAL_VERTEX_CONST, 1, kLiteral),
                 ByHash(MTL_ARG_MATERIAL_PIXEL_CONST, 0, tint.nameHash),
                 Literal(MTL_ARG_LITERAL_PIXEL_CONST, 1, kLiteral)});
    DrawSurface(&mtl);
    DrawSurface(&mtl);
    EXPECT_EQ(4, Count("SetVertexShaderConstantF"));
    EXPECT_EQ(4, Count("SetPixelShaderConstantF"));
}

// A zone material may count constants without bringing their table: its
// constant arguments find nothing and send nothing.
TEST_F(ShaderArgsTest, MaterialConstantsCountedWithoutATableSendNothing)
{
    // A lookup that went by the count alone would read two entries through the null table. The
    // draw has to get through without an upload on either side.
    mtl.material.constantCount = 2;
    mtl.material.constantTable = nullptr;
    mtl.SetArgs(0, {}, {},
                {ByHash(MTL_ARG_MATERIAL_VERTEX_CONST, 0, R_HashString("colorTint")),
                 ByHash(MTL_ARG_MATERIAL_PIXEL_CONST, 0, R_HashString("colorTint"))});
    DrawSurface(&mtl);
    EXPECT_EQ(0, Count("SetVertexShaderConstantF"));
    EXPECT_EQ(0, Count("SetPixelShaderConstantF"));
}

// Every code texture has a name for the messages: its source name, else the
// sampler that defaults to it; 25 has neither.
TEST(ShaderArgsNames, EveryCodeTextureIsNamed)
{
    struct Case
    {
        // Signed, so that the table can also ask for -1. Indices outside the range, here -1 and
        // 36, give "?" and must not be used to read a name table.
        int texture;
        const char *name;
    } cases[] = {
        {0, "black"},  {3, "modelLightingSampler"}, {5, "secondary"}, {17, "attenuation"},
        {26, "cinematicYSampler"}, {27, "cinematicCrSampler"}, {28, "cinematicCbSampler"}, {29, "cinematicASampler"},
        {30, "reflectionProbeSampler"}, {31, "terrainScorchTextureSampler0"}, {35, "terrainScorchTextureSampler4"},
        {25, "code texture 25"}, {36, "?"}, {-1, "?"},
    };
    // Samplers that form an array get their element number appended: texture 31 is element 0, so
    // 35 is element 35 - 31 = 4.
    for (const Case &c : cases)
        EXPECT_STREQ(c.name, R_CodeTextureName(c.texture)) << c.texture;
}

// Without the thread override the missing texture is raised as a drop error from inside the draw.
// The next test takes the same material through the path that reports and carries on.
TEST_F(ShaderArgsTest, AnUnsetCodeTextureStopsTheDrawWithTheTriedToUseError)
{
    const int shadowCookie = 6;
    source->input.codeImages[shadowCookie] = nullptr;
    mtl.SetArgs(0, {}, {}, {CodeSampler(0, shadowCookie)});
    EXPECT_STREQ("shadowCookie", R_CodeTextureName(shadowCookie));

    // RaiseOf catches the error that leaves DrawSurface, so the test can go on to read its code
    // and message.
    testerrors::Raised raised = testerrors::RaiseOf([&] { DrawSurface(&mtl); });
    EXPECT_EQ(ERR_DROP, raised.code);
    // Searched as a substring, so text around the message does not matter. The message has to name
    // texture, material, technique and technique type, which together identify the draw.
    EXPECT_NE(std::string::npos,
              raised.message.find("Tried to use 'shadowCookie' when it isn't valid. Material='test_mtl', "
                                  "tech='test_tech', techType=4"))
        << raised.message;
    // The arguments are set before the primitive is issued, so an error among them leaves no draw
    // call behind.
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
}

TEST_F(ShaderArgsTest, OnTheBackendAnUnsetCodeTextureIsReportedOncePerMaterialAndSkipped)
{
    // Makes the draw code handle its errors as it does on the Backend thread: it prints a line and
    // drops the surface, where the previous test saw an error raised.
    RB_SetDrawErrorThreadOverride(1);
    const int shadowCookie = 6;
    source->input.codeImages[shadowCookie] = nullptr;
    mtl.SetArgs(0, {}, {}, {CodeSampler(0, shadowCookie)});
    DrawSurface(&mtl);
    DrawSurface(&mtl);
    EXPECT_EQ(0, Count("DrawIndexedPrimitive"));
    // Each matching console line adds one, since the comparison yields 0 or 1. Two failed draws of
    // one material must leave a single line, or a bad material would fill the console on every
    // frame.
    int reports = 0;
    for (const std::string &line : rdevicetest::ConsoleLines())
        reports += line.find("Tried to use 'shadowCookie'") != std::string::npos;
    EXPECT_EQ(1, reports);

    // Set for the frame, it binds with its sampler state and draws.
    source->input.codeImages[shadowCookie] = r_builtInImages.white;
    // A code image carries no sampler state from a material table, so the state comes from this
    // parallel array, at the same index as the image.
    source->input.codeImageSamplerStates[shadowCookie] = 0x62;
    // The earlier report silences further messages but does not bar the material: once the image
    // is there, the same surface draws.
    DrawSurface(&mtl);
    EXPECT_EQ(1, Count("DrawIndexedPrimitive"));
    EXPECT_EQ(r_builtInImages.white->texture.basemap, state->texture[0]);
    EXPECT_EQ(0x62, state->samplerState[0]);
}

// Two parts: R_OverrideImage is first called directly for combinations of the debug dvars, then a
// draw checks that sampler arguments reach their table entries by hash.
TEST_F(ShaderArgsTest, MaterialTexturesAreFoundByHashAndFollowTheDebugDvars)
{
    ASSERT_NE(nullptr, r_builtInImages.white);
    ASSERT_NE(nullptr, r_builtInImages.black);
    ASSERT_NE(nullptr, r_builtInImages.identityNormalMap);
    // File images sharing the gray built-in's texture, told apart by pointer.
    GfxImage colorMap = *r_builtInImages.gray;
    // Replacement applies to images loaded from files and passes over built-in ones, so the copies
    // of the gray image need this source to be eligible.
    colorMap.source = R_IMAGE_SOURCE_FILE;
    colorMap.semantic = R_IMAGE_SEMANTIC_COLOR;
    GfxImage normalMap = colorMap;
    // The semantic selects the dvar that governs an image, so the three copies differ in it.
    normalMap.semantic = R_IMAGE_SEMANTIC_NORMAL;
    GfxImage specMap = colorMap;
    specMap.semantic = R_IMAGE_SEMANTIC_SPECULAR;

    MaterialTextureDef tex[3] = {};
    tex[0] = {R_HashString("colorMap"), 'c', 'p', 0x2, R_IMAGE_SEMANTIC_COLOR, 0, {}, {&colorMap}};
    tex[1] = {R_HashString("normalMap"), 'n', 'p', 0x2, R_IMAGE_SEMANTIC_NORMAL, 0, {}, {&normalMap}};
    tex[2] = {R_HashString("specularMap"), 's', 'p', 0x2, R_IMAGE_SEMANTIC_SPECULAR, 0, {}, {&specMap}};

    struct Case
    {
        int colorDvar, normalDvar, specDvar;
        const GfxImage *color, *normal, *specular;
    };
    // Value 1 keeps the material's own image. For color, 0 gives black and 2 white; for normal, 0
    // gives the flat identity map; for specular, 2 gives white and 3 gray. The row {2, 0, 3}
    // replaces all three at once.
    const Case cases[] = {
        {1, 1, 1, &colorMap, &normalMap, &specMap},
        {0, 1, 1, r_builtInImages.black, &normalMap, &specMap},
        {2, 0, 3, r_builtInImages.white, r_builtInImages.identityNormalMap, r_builtInImages.gray},
        {1, 1, 2, &colorMap, &normalMap, r_builtInImages.white},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.colorDvar) + std::to_string(c.normalDvar) + std::to_string(c.specDvar));
        Dvar_SetInt(r_colorMap, c.colorDvar, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(r_normalMap, c.normalDvar, DVAR_SOURCE_INTERNAL);
        Dvar_SetInt(r_specularMap, c.specDvar, DVAR_SOURCE_INTERNAL);
        EXPECT_EQ(c.color, R_OverrideImage(&colorMap, &tex[0]));
        EXPECT_EQ(c.normal, R_OverrideImage(&normalMap, &tex[1]));
        EXPECT_EQ(c.specular, R_OverrideImage(&specMap, &tex[2]));
    }
    // Built-in images are never replaced.
    Dvar_SetInt(r_colorMap, 0, DVAR_SOURCE_INTERNAL);
    // With r_colorMap at 0 the file image above turned black, yet the built-in gray comes back
    // unchanged.
    EXPECT_EQ(r_builtInImages.gray, R_OverrideImage(r_builtInImages.gray, &tex[0]));
    // Back to 1, the value that replaces nothing, before the draw below.
    Dvar_SetInt(r_colorMap, 1, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(r_normalMap, 1, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(r_specularMap, 1, DVAR_SOURCE_INTERNAL);

    // Table and arguments sorted by hash: each argument finds its entry
    // and binds its image with the entry's sampler state.
    std::sort(tex, tex + 3, [](const MaterialTextureDef &a, const MaterialTextureDef &b) {
        return a.nameHash < b.nameHash;
    });
    // Images are assigned after the sort, by position. Which name landed where no longer matters,
    // as the arguments take their hashes from the same sorted entries.
    tex[0].u.image = r_builtInImages.white;
    tex[1].u.image = r_builtInImages.black;
    tex[2].u.image = r_builtInImages.identityNormalMap;
    mtl.textures.assign(tex, tex + 3);
    mtl.Finish();
    // The hashes ascend while the sampler registers run 3, 1, 2. That separates the two: the hash
    // picks the table entry and the argument's destination picks the register.
    mtl.SetArgs(0, {}, {},
                {ByHash(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 3, tex[0].nameHash),
                 ByHash(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 1, tex[1].nameHash),
                 ByHash(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 2, tex[2].nameHash)});
    DrawSurface(&mtl);
    EXPECT_EQ(r_builtInImages.white->texture.basemap, state->texture[3]);
    EXPECT_EQ(r_builtInImages.black->texture.basemap, state->texture[1]);
    EXPECT_EQ(r_builtInImages.identityNormalMap->texture.basemap, state->texture[2]);
    EXPECT_EQ(0x2, state->samplerState[3]);
}

TEST_F(ShaderArgsTest, MatureTexturesOfLayeredMaterialsBindBlankWhileMatureContentIsHidden)
{
    ASSERT_NE(nullptr, r_builtInImages.blank);
    const Dvar *mature = Dvar_RegisterBool("cg_mature", false, 0, "Mature content");
    // The 1 after the semantic marks the texture as mature; the other tests leave that field 0.
    MaterialTextureDef tex = {R_HashString("colorMap"), 'c', 'p', 0x2, R_IMAGE_SEMANTIC_COLOR, 1, {}, {}};
    tex.u.image = r_builtInImages.white;
    mtl.textures = {tex};
    mtl.Finish();
    mtl.SetArgs(0, {}, {}, {ByHash(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 0, tex.nameHash)});
    struct Case
    {
        int layers;
        bool matureOn;
        const GfxImage *bound;
    };
    // Blank needs both conditions, more than one layer and mature content off. The second and
    // third rows each lift one of them, and the texture's own image is bound.
    const Case cases[] = {
        {2, false, r_builtInImages.blank},
        {1, false, r_builtInImages.white},
        {2, true, r_builtInImages.white},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.layers) + (c.matureOn ? " on" : " off"));
        Dvar_SetBool(mature, c.matureOn);
        // The layer count sits in the bits above the shift, so two layers are stored as 2 <<
        // MATERIAL_LAYER_COUNT_SHIFT. The surface types in the lower bits become 0.
        mtl.material.layerSurfaceTypes = (uint32_t)c.layers << MATERIAL_LAYER_COUNT_SHIFT;
        DrawSurface(&mtl);
        EXPECT_EQ(c.bound->texture.basemap, state->texture[0]);
    }
    Dvar_SetBool(mature, true);
}

TEST_F(ShaderArgsTest, AWaterTextureTakesTheFrameTimeOnceAndBindsItsImage)
{
    Dvar_SetBool(r_drawWater, false);
    MaterialWaterDef water = {};
    water.image = r_builtInImages.white;
    MaterialTextureDef tex = {R_HashString("waterMap"), 'w', 'p', 0x2, R_IMAGE_SEMANTIC_WATER, 0, {}, {}};
    // A texture with the water semantic holds a water record where others hold an image. The image
    // to bind is then found one step further, in water.image.
    tex.u.water = &water;
    mtl.textures = {tex};
    mtl.Finish();
    mtl.SetArgs(0, {}, {}, {ByHash(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 5, tex.nameHash)});
    source->waterTime = 2.5f;
    DrawSurface(&mtl);
    // The draw stamps the frame's water time on the record even with r_drawWater off, and still
    // binds the image.
    EXPECT_EQ(2.5f, water.writableTime);
    EXPECT_EQ(r_builtInImages.white->texture.basemap, state->texture[5]);
}

TEST(PixelCostTest, TheCostOfARecordDropsOutliersAndEmptySamples)
{
    struct Case
    {
        // Copied to the front of a zeroed array, and a zero counts as no sample. A row may not
        // list more than R_PIXEL_COST_SAMPLES values, since std::copy does not check the size of
        // its target.
        std::vector<uint16_t> samples;
        int cost;
    };
    // In the first row the mean is 700 / 4 = 175; without 400 the rest average 300 / 3 = 100. In
    // the last row the single 1000 pulls the mean up to 1110 / 12 = 92.5, and the cost is still
    // 10.
    const Case cases[] = {
        {{100, 102, 98, 400}, 100},   // 400 lies more than the limit from the mean 175
        {{}, 0},
        {{0, 0, 0}, 0},
        {{77}, 77},
        {{90, 0, 40}, 40},            // two samples: the smaller
        {{100, 104, 108}, 104},       // all within the limit of 10
        {{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 1000}, 10},
    };
    for (const Case &c : cases)
    {
        uint16_t samples[R_PIXEL_COST_SAMPLES] = {};
        std::copy(c.samples.begin(), c.samples.end(), samples);
        EXPECT_EQ(c.cost, R_PixelCostOfSamples(samples, R_PIXEL_COST_SAMPLES)) << c.samples.size();
    }
}

// Records are matched by the order of the draws in a frame. Measuring frames store samples in
// them, and display walks the same records to fill the constant. rb_pixelCost is global, so the
// test sets its mode and position by hand and switches it off at the end.
TEST_F(ShaderArgsTest, PixelCostRecordsTakeSamplesWhileMeasuringAndFeedTheConstantOnDisplay)
{
    R_PixelCostBeginFrame(2, 0.05f);
    DrawSurface(&mtl);
    DrawSurface(&other);
    // Each measured draw moves currentRecord on by one, so after two draws the first record lies
    // two back.
    const int first = rb_pixelCost.currentRecord - 2;
    ASSERT_GE(first, 0);
    const GfxPixelCostRecord &record = rb_pixelCost.records[first];
    EXPECT_EQ(&mtl.material, record.material);
    // The second argument of R_PixelCostBeginFrame is scaled and rounded up: 0.05 * 3932.1 =
    // 196.6, stored as 197.
    EXPECT_EQ((int)ceil(0.05f * 3932.1), record.samples[rb_pixelCost.sampleSlot]);
    EXPECT_EQ(&other.material, rb_pixelCost.records[first + 1].material);

    // The next frame finds the same records in the same order.
    const int nextFree = rb_pixelCost.nextFreeRecord;
    R_PixelCostBeginFrame(2, 0.05f);
    DrawSurface(&mtl);
    DrawSurface(&other);
    // No new record was taken, so the second frame found both existing ones instead of appending
    // duplicates.
    EXPECT_EQ(nextFree, rb_pixelCost.nextFreeRecord);

    // Displayed, the current record's cost goes into pixelCostFracs.
    rb_pixelCost.currentRecord = first;
    const int cost = R_PixelCostOfRecord(&record);
    const uint16_t version = source->constVersions[CONST_SRC_CODE_PIXEL_COST_FRACS];
    rb_pixelCost.mode = 5;
    R_PixelCostBegin(source, state);
    const float *fracs = source->input.consts[CONST_SRC_CODE_PIXEL_COST_FRACS];
    // The cost is split into its high bits and three two-bit fields, one per component. A cost of
    // 197 gives 3, 0, 1 and 1, as 3 * 64 + 0 * 16 + 1 * 4 + 1 = 197. The added 0.01 puts each a
    // little above its whole step of 1/255.
    EXPECT_FLOAT_EQ(((cost >> 6) + 0.01f) / 255.0f, fracs[0]);
    EXPECT_FLOAT_EQ((((cost >> 4) & 3) + 0.01f) / 255.0f, fracs[1]);
    EXPECT_FLOAT_EQ((((cost >> 2) & 3) + 0.01f) / 255.0f, fracs[2]);
    EXPECT_FLOAT_EQ(((cost & 3) + 0.01f) / 255.0f, fracs[3]);
    // Writing the constant has to raise its version, or the register cache would keep the cost of
    // the previous surface.
    EXPECT_EQ(version + 1, source->constVersions[CONST_SRC_CODE_PIXEL_COST_FRACS]);

    // Each displayed draw shows the next record, in the order the draws were
    // measured, not the first record's cost for every surface.
    uint16_t(&firstSamples)[R_PIXEL_COST_SAMPLES] = rb_pixelCost.records[first].samples;
    uint16_t(&secondSamples)[R_PIXEL_COST_SAMPLES] = rb_pixelCost.records[first + 1].samples;
    // Samples left by the measured frames would enter the cost, so all slots are cleared first.
    // One nonzero sample is then the cost itself, here 100 and 500.
    std::fill(std::begin(firstSamples), std::end(firstSamples), (uint16_t)0);
    std::fill(std::begin(secondSamples), std::end(secondSamples), (uint16_t)0);
    firstSamples[0] = 100;
    secondSamples[0] = 500;
    R_PixelCostBeginFrame(3, 1.0f);
    // Set after R_PixelCostBeginFrame, because a new frame starts its walk through the records
    // afresh.
    rb_pixelCost.currentRecord = first;
    // The first component tells the two apart: 100 >> 6 is 1 and 500 >> 6 is 7. The last is 0 for
    // both. Begin and End must be paired, as one pair moves the display on by one record.
    for (int shown : {100, 500})
    {
        R_PixelCostBegin(source, state);
        EXPECT_FLOAT_EQ(((shown >> 6) + 0.01f) / 255.0f, fracs[0]) << shown;
        EXPECT_FLOAT_EQ(((shown & 3) + 0.01f) / 255.0f, fracs[3]) << shown;
        R_PixelCostEnd(state);
    }
    R_PixelCostBeginFrame(0, 1.0f);
}

TEST_F(ShaderArgsTest, TimingModeSamplesComeFromTheQuery)
{
    // The sample below is read through this query, so without it the test has nothing to measure.
    ASSERT_NE(nullptr, r_dx.frameOcclusionQueries[0]);
    faked3d::GetScript().occlusionPixels = 640 * 480;
    R_PixelCostBeginFrame(1, 1.0f);
    DrawSurface(&mtl);
    const GfxPixelCostRecord &record = rb_pixelCost.records[rb_pixelCost.currentRecord - 1];
    // The sample relates the target's area to the pixels the query counted, scaled by 30.72 and
    // rounded up. A 640 by 480 target with all 307200 pixels counted would give 31.
    EXPECT_EQ((int)ceil((double)source->renderTargetWidth * source->renderTargetHeight / (640 * 480) * 30.72),
              record.samples[rb_pixelCost.sampleSlot]);
    // Type 9 is the Direct3D 9 occlusion query, which is issued twice around a draw, once to begin
    // and once to end.
    EXPECT_EQ(2, Count("Issue 9"));
    R_PixelCostBeginFrame(0, 1.0f);
}

TEST(BlurBoxTest, Ber3bLoadShowsItsBoxAt4500MsAndNoneAt5001Ms)
{
    // This test uses no fixture, so it may run before or after others have set up the dvars.
    if (!Dvar_IsInitialized())
        Dvar_Init();
    const Dvar *mature = Dvar_RegisterBool("cg_mature", false, 0, "Mature content");
    Dvar_SetBool(mature, false);
    R_ResetCinematicBlurBoxes();
    // Static storage starts zeroed, so the versions count from 0 and the second box is zero before
    // the first step.
    static GfxCmdBufSourceState source;
    struct Step
    {
        const char *video;
        int timeMs;
        float box[4];
    };
    // The box is absent at 3999 and 5001 and present at 4500 and 4600. Corners are pixels on a
    // 1280 by 720 picture given as fractions, so 500 becomes 0.390625. The upper-case row shows
    // that the name is matched without regard to case.
    const Step steps[] = {
        {"ber3b_load", 3999, {0, 0, 0, 0}},
        {"ber3b_load", 4500, {500 / 1280.0f, 150 / 720.0f, 900 / 1280.0f, 450 / 720.0f}},
        {"BER3B_LOAD", 4600, {500 / 1280.0f, 150 / 720.0f, 900 / 1280.0f, 450 / 720.0f}},
        {"ber3b_load", 5001, {0, 0, 0, 0}},
    };
    for (const Step &step : steps)
    {
        SCOPED_TRACE(step.timeMs);
        const uint16_t version = source.constVersions[CONST_SRC_CODE_CINEMATIC_BLUR_BOX];
        R_UpdateCinematicBlurBoxes(step.video, step.timeMs);
        R_SetCinematicBlurBoxConstants(&source);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(step.box[i], source.input.consts[CONST_SRC_CODE_CINEMATIC_BLUR_BOX][i]);
            EXPECT_EQ(0.0f, source.input.consts[CONST_SRC_CODE_CINEMATIC_BLUR_BOX2][i]);
        }
        // The version rises on every step, those without a box included. Otherwise a box that has
        // ended would stay in the shader's registers.
        EXPECT_EQ(version + 1, source.constVersions[CONST_SRC_CODE_CINEMATIC_BLUR_BOX]);
    }

    // Two boxes at once in the second slot; none while mature content is shown.
    R_UpdateCinematicBlurBoxes("intro_pac_load", 18500);
    R_SetCinematicBlurBoxConstants(&source);
    EXPECT_FLOAT_EQ(500 / 1280.0f, source.input.consts[CONST_SRC_CODE_CINEMATIC_BLUR_BOX][0]);
    EXPECT_FLOAT_EQ(200 / 1280.0f, source.input.consts[CONST_SRC_CODE_CINEMATIC_BLUR_BOX2][0]);
    // No new update follows, so the boxes are still recorded. Mature content is checked when the
    // constants are written, and the zeros come from there.
    Dvar_SetBool(mature, true);
    R_SetCinematicBlurBoxConstants(&source);
    EXPECT_EQ(0.0f, source.input.consts[CONST_SRC_CODE_CINEMATIC_BLUR_BOX][0]);
    EXPECT_EQ(0.0f, source.input.consts[CONST_SRC_CODE_CINEMATIC_BLUR_BOX2][0]);
    R_ResetCinematicBlurBoxes();
}

// Both buffers fill from the front and start over when a request does not fit. A discard lock
// hands out fresh memory, while a no-overwrite lock promises to leave alone what the GPU may still
// be reading.
TEST_F(ShaderArgsTest, DynamicBuffersAppendWithNoOverwriteAndRestartWithADiscard)
{
    DynamicBufferState &vb = r_buffers.dynamicVb;
    vb.used = 0;
    GfxVertex verts[4] = {};
    EXPECT_EQ(0, R_UploadVertices(3, verts));
    // The result is a byte offset: three vertices of 32 bytes end at 96, where the second upload
    // begins.
    EXPECT_EQ(96, R_UploadVertices(3, verts));
    // 0x2000 is D3DLOCK_DISCARD, used at the front of the buffer, and 0x1000 is
    // D3DLOCK_NOOVERWRITE, used behind data already written.
    EXPECT_EQ(1, Count("Lock 0 96 flags=0x2000"));
    EXPECT_EQ(1, Count("Lock 96 96 flags=0x1000"));
    // Exactly the rest fits; one vertex more starts again at the front.
    vb.used = vb.total - 96;
    EXPECT_EQ(vb.total - 96, R_UploadVertices(3, verts));
    vb.used = vb.total - 96;
    // Four vertices need 128 bytes and 96 are left, so the upload is not split but goes to offset
    // 0 whole, and used becomes 128.
    EXPECT_EQ(0, R_UploadVertices(4, verts));
    EXPECT_EQ(128, vb.used);

    DynamicBufferState &ib = *r_buffers.currentIb;
    ib.used = 0;
    // With no index buffer recorded as bound, the first upload has to bind it. The second finds it
    // bound, hence one SetIndices for two uploads.
    state->prim.indexBuffer = nullptr;
    faked3d::ClearCalls();
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(0, R_UploadIndices(2, indices));
    // Index uploads return a position in indices, not bytes: the two triangles before it took 6
    // indices.
    EXPECT_EQ(6, R_UploadIndices(1, indices));
    EXPECT_EQ(1, Count("SetIndices"));
    ib.used = ib.total - 2;
    // One triangle needs three indices and the space left is too small, so it restarts at 0 with a
    // discard lock of 3 * 2 = 6 bytes.
    EXPECT_EQ(0, R_UploadIndices(1, indices));
    EXPECT_EQ(1, Count("Lock 0 6 flags=0x2000"));
}

TEST_F(ShaderArgsTest, ModelSurfaceBuffersAreMadeInOnePassForUnskinnedSurfaces)
{
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    uint8_t verts[4 * XSURFACE_VERTEX_SIZE] = {};
    XSurface surfs[2] = {};
    for (XSurface &surf : surfs)
    {
        surf.triCount = 2;
        surf.vertCount = 4;
        surf.triIndices = indices;
        surf.verts = verts;
    }
    surfs[1].deformed = 1;   // skinned: drawn from the skinned-vertex cache
    XModel model = {};
    model.surfs = surfs;
    model.numsurfs = 2;
    model.numLods = 2;
    // The first level covers surfaces 0 and 1 and the second covers surface 1 again, so a surface
    // can be reached twice but must get its buffers once.
    model.lodInfo[0].numsurfs = 2;
    model.lodInfo[1].surfIndex = 1;   // the second level shares a surface
    model.lodInfo[1].numsurfs = 1;

    const int before = faked3d::LiveObjects();
    R_CreateModelSurfaceBuffers(&model);
    // Each surface has 12 bytes of indices, yet its buffer is created with 32; four vertices take
    // 128. The space after the number keeps 32 from matching a longer size.
    EXPECT_EQ(2, Count("CreateIndexBuffer 32 "));
    EXPECT_EQ(1, Count("CreateVertexBuffer 128 "));
    EXPECT_NE(nullptr, surfs[0].indexBuffer);
    EXPECT_NE(nullptr, surfs[0].vertexBuffer);
    EXPECT_NE(nullptr, surfs[1].indexBuffer);
    EXPECT_EQ(nullptr, surfs[1].vertexBuffer);
    // Three new objects: an index buffer for each surface and a vertex buffer for the unskinned
    // one.
    EXPECT_EQ(before + 3, faked3d::LiveObjects());

    // Made again: nothing new.
    R_CreateModelSurfaceBuffers(&model);
    EXPECT_EQ(2, Count("CreateIndexBuffer"));

    R_ReleaseModelSurfaceBuffers(&model);
    EXPECT_EQ(nullptr, surfs[0].indexBuffer);
    EXPECT_EQ(nullptr, surfs[0].vertexBuffer);
    EXPECT_EQ(nullptr, surfs[1].indexBuffer);
    // The live count is back where it began, so the shared surface was released once and nothing
    // was left behind.
    EXPECT_EQ(before, faked3d::LiveObjects());

    // A level whose surface range leaves the model's surfaces is skipped.
    model.lodInfo[1].surfIndex = 2;
    R_CreateModelSurfaceBuffers(&model);
    // The count runs on from the 2 made earlier. The first level makes 2 more, while the second
    // would need surface 2 of a model that has surfaces 0 and 1.
    EXPECT_EQ(4, Count("CreateIndexBuffer"));
    R_ReleaseModelSurfaceBuffers(&model);
}
} // namespace
