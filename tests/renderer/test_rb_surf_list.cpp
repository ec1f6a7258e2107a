// Draw-surface lists on the recording device: a batch that cannot be drawn
// skips exactly its run, fade levels split batches while reflection probes
// do not, the depth passes' material rules, the charred lit technique and
// the technique remaps of the light and debug types.
#include <stdio.h>

#include "renderer/backend/rb_call_log.h"
#include "tests/renderer/rb_draw3d_test.h"
#include "tests/support/test_files.h"

namespace
{
using rbdraw3dtest::View3DTest;
using rbdrawtest::TestMaterial;

// Turns hand-made sort keys into a list and draws it with the fixture's view. The tests then look
// at the recorded draws or at the state that is left behind.
class SurfListTest : public View3DTest
{
protected:
    // Each list gets a new source state, so constants set while drawing one list cannot reach the
    // next. A test that has to inspect the source calls R_DrawSurfList itself.
    void DrawList(GfxDrawSurfListInfo *info)
    {
        GfxCmdBufSourceState camera;
        RB_InitCameraViewSource(view, &camera);
        R_DrawSurfList(info, &camera, state);
    }

    // The info holds only a pointer to the keys, and callers often pass a temporary, so the keys
    // are first copied into the fixture's list. A second call replaces that list, so an info from
    // an earlier call must not be used after it.
    GfxDrawSurfListInfo ListOf(const std::vector<GfxDrawSurf> &keys, int techType)
    {
        lists[R_VIEW_LIST_LIT] = keys;
        GfxDrawSurfListInfo info = {lists[R_VIEW_LIST_LIT].data(), (int)keys.size(), techType, view, 0, {}, nullptr, 1};
        return info;
    }

    // The argument order differs from R_MakeDrawSurf: fade and probe come before the sort class,
    // so that the tests can leave out what they use least.
    static GfxDrawSurf Key(int type, int material, int fade = 0, int probe = 0, int sortClass = 0, int surf = 0)
    {
        return R_MakeDrawSurf(type, material, sortClass, 0, 0, fade, probe, surf);
    }
};

TEST_F(SurfListTest, ABatchWithoutTheBaseTechniqueSkipsExactlyItsRun)
{
    // Material 0 has no emissive technique; material 1 has.
    mtl.set.techniques[TECHNIQUE_EMISSIVE] = nullptr;
    AddAllTechniques(&other);
    UseMaterials({&mtl.material, &other.material});
    const int type = R_SURFTYPE_XMODEL_RIGID;
    // Probes 0, 128 (the high word's bit 0) and 5 stay in the run; fade 1 does not.
    const std::vector<GfxDrawSurf> keys = {Key(type, 0, 0, 0),   Key(type, 0, 0, 128), Key(type, 0, 0, 5),
                                           Key(type, 0, 1, 0),   Key(type, 1, 0, 0),   Key(type, 1, 0, 0, 0, 1)};
    // Keys 0 to 2 differ only in their probe, so the run is 3 long and ends at the fade change.
    // The given count cuts it to 2, key 3 stands alone because the material changes after it, and
    // an empty list gives 0.
    EXPECT_EQ(3, R_SkipSurfBatch(keys.data(), 6));
    EXPECT_EQ(2, R_SkipSurfBatch(keys.data(), 2));
    EXPECT_EQ(1, R_SkipSurfBatch(keys.data() + 3, 3));
    EXPECT_EQ(0, R_SkipSurfBatch(keys.data(), 0));

    // Skipping 3 keys and then 1 brings the list to key 4, so the single draw must start there and
    // cover both keys of the second material. Skipping too few or too many would move its first
    // index or its count.
    GfxDrawSurfListInfo info = ListOf(keys, TECHNIQUE_EMISSIVE);
    DrawList(&info);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(4, draws[0].first);
    EXPECT_EQ(2, draws[0].count);
    EXPECT_EQ(&other.material, draws[0].material);
    // The batch's base pair is forgotten after the list.
    EXPECT_EQ(nullptr, rb_batchBase.material);
}

// Keys 0 and 1 differ in their probe, 3 against 200, and share a draw. Keys 2 and 3 have the same
// material and type as these but fade level 1, so they form a second draw.
TEST_F(SurfListTest, FadeLevelsNeverShareADrawWhileTwoProbesDo)
{
    const int type = R_SURFTYPE_XMODEL_RIGID;
    const std::vector<GfxDrawSurf> keys = {Key(type, 0, 0, 3, 0, 0), Key(type, 0, 0, 200, 0, 1),
                                           Key(type, 0, 1, 3, 0, 2), Key(type, 0, 1, 3, 0, 3)};
    GfxDrawSurfListInfo info = ListOf(keys, TECHNIQUE_UNLIT);
    DrawList(&info);
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(0, draws[0].first);
    EXPECT_EQ(2, draws[0].count);
    EXPECT_EQ(2, draws[1].first);
    EXPECT_EQ(2, draws[1].count);
    // Fade level 1 draws with alphaFade 1/16.
    EXPECT_FLOAT_EQ(0.0625f, draws[1].alphaFade);
}

TEST_F(SurfListTest, DepthPassesTakeOnlyOpaqueUnfadedSurfacesByTheirMaterialsRules)
{
    Material *prepass = R_CodeMaterial("depthprepass");
    ASSERT_NE(nullptr, prepass);
    TestMaterial tagged, floatZOnly, culled, code;
    // All four materials start out complete with one pass, and three of them are then changed in a
    // single respect, so each case depends on one rule.
    for (TestMaterial *m : {&tagged, &floatZOnly, &culled, &code})
    {
        Make(m, "depth_mtl");
        m->tech.technique.passCount = 1;
        AddAllTechniques(m);
    }
    tagged.tech.technique.flags = TECHNIQUE_FLAG_TREE_CANOPY;
    // A material without a depth prepass technique that still has the float-z one counts as
    // float-z-only.
    floatZOnly.set.techniques[TECHNIQUE_DEPTH_PREPASS] = nullptr;
    culled.material.stateFlags = MTL_STATE_CULL_BACK;
    // The code material draws with a technique set of the test's.
    TechniqueSet *const prepassSet = prepass->techniqueSet;
    // The code material belongs to the renderer and not to this test, so its own set is kept for
    // putting back.
    prepass->techniqueSet = &code.set;
    // The second argument of Key is an index into this order: 0 plain, 1 tagged, 2 float-z-only, 3
    // back-face culled.
    UseMaterials({&mtl.material, &tagged.material, &floatZOnly.material, &culled.material});

    struct Case
    {
        const char *what;
        int techType;
        GfxDrawSurf key;
        bool floatZOnlyMaterials;
        bool taggedOnly;
        bool drawn;
        const Material *material;
    };
    const int type = R_SURFTYPE_WORLD_TRIANGLES;
    // Sort class 3 and any fade keep a surface out. The tagged-only and float-z-only switches each
    // admit just their own kind, and a float-z-only material is also refused when its switch is
    // off. A back-face culled material in sort class 0 is drawn with the shared depthprepass
    // material, but in class 1 it keeps its own.
    const Case cases[] = {
        {"opaque", TECHNIQUE_DEPTH_PREPASS, Key(type, 0), false, false, true, &mtl.material},
        {"sort class 3", TECHNIQUE_DEPTH_PREPASS, Key(type, 0, 0, 0, 3), false, false, false, nullptr},
        {"sort class 3, float z", TECHNIQUE_BUILD_FLOAT_Z, Key(type, 0, 0, 0, 3), false, false, false, nullptr},
        {"faded", TECHNIQUE_BUILD_FLOAT_Z, Key(type, 0, 2), false, false, false, nullptr},
        {"untagged, tagged only", TECHNIQUE_DEPTH_PREPASS, Key(type, 0), false, true, false, nullptr},
        {"tagged, tagged only", TECHNIQUE_DEPTH_PREPASS, Key(type, 1), false, true, true, &tagged.material},
        {"float-z-only material outside its pass", TECHNIQUE_BUILD_FLOAT_Z, Key(type, 2), false, false, false, nullptr},
        {"float-z-only material in its pass", TECHNIQUE_BUILD_FLOAT_Z, Key(type, 2), true, false, true,
         &floatZOnly.material},
        {"ordinary material in the float-z-only pass", TECHNIQUE_BUILD_FLOAT_Z, Key(type, 0), true, false, false,
         nullptr},
        {"back-face culled, class 0", TECHNIQUE_DEPTH_PREPASS, Key(type, 3), false, false, true, prepass},
        {"back-face culled, class 1", TECHNIQUE_DEPTH_PREPASS, Key(type, 3, 0, 0, 1), false, false, true,
         &culled.material},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clearing the material makes sure that the one found afterwards was set by this call and
        // not by the previous case.
        state->material = nullptr;
        const bool drawn = R_SetPrepassMaterial(c.techType, state, c.key, c.floatZOnlyMaterials, c.taggedOnly);
        EXPECT_EQ(c.drawn, drawn);
        if (drawn)
        {
            EXPECT_EQ(c.material, state->material);
            EXPECT_EQ(c.techType, state->techType);
        }
    }
    // The borrowed set lives on this test's stack, so the shared material must not point to it
    // after the test ends.
    prepass->techniqueSet = prepassSet;

    // Through a list: the view's flags choose.
    view->prepassTaggedOnly = 1;
    // Key 0 is untagged and key 2 is in sort class 3, so only key 1 is left. Its draw must start
    // at index 1, which shows that refused keys are stepped over one at a time.
    GfxDrawSurfListInfo info = ListOf({Key(type, 0), Key(type, 1), Key(type, 1, 0, 0, 3)}, TECHNIQUE_DEPTH_PREPASS);
    DrawList(&info);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(1, draws[0].first);
    EXPECT_EQ(&tagged.material, draws[0].material);
}

TEST_F(SurfListTest, TheLitTechniqueComesFromTheFramesTableAndCharredOnlyWhenSeparate)
{
    const int type = R_SURFTYPE_XMODEL_RIGID;
    const int charredType = 17;   // any distinct entry of the frame's table
    // The material gets each technique that a remap can choose, so no case fails merely because a
    // technique is absent.
    mtl.set.techniques[charredType] = &mtl.tech.technique;
    mtl.set.techniques[TECHNIQUE_LIGHT_SPOT_CHARRED] = &mtl.tech.technique;
    mtl.set.techniques[TECHNIQUE_LIGHT_SPOT] = &mtl.tech.technique;
    mtl.set.techniques[TECHNIQUE_DEBUG_BUMPMAP_INSTANCED] = &mtl.tech.technique;
    // This is the table entry a charred surface of this type looks up. It holds a type that no
    // other case expects, so finding that type proves that the table was used.
    draw->litTechTable[R_LitFrameTableIndex(type, 0, 1, 0)] = charredType;
    // Bit 21 of the key is the charred mark. Key has no argument for it, so it is added by hand.
    const GfxDrawSurf charred = Key(type, 0) | (1u << 21);

    struct Case
    {
        const char *what;
        bool separate;
        int base;
        GfxDrawSurf key;
        int techType;
    };
    // With the dvar on, a charred model takes its lit type from the frame's table and its spot
    // type from a fixed charred counterpart. With it off, or on a world surface, the mark changes
    // nothing. The debug bumpmap remap does not need the dvar and applies to cached static models,
    // not to ordinary ones.
    const Case cases[] = {
        {"separate charred technique off", false, TECHNIQUE_LIT, charred, TECHNIQUE_LIT},
        {"separate charred technique on", true, TECHNIQUE_LIT, charred, charredType},
        {"not charred", true, TECHNIQUE_LIT, Key(type, 0), TECHNIQUE_LIT},
        {"charred mark on a world surface", true, TECHNIQUE_LIT, Key(0, 0) | (1u << 21), TECHNIQUE_LIT},
        {"spot light, charred", true, TECHNIQUE_LIGHT_SPOT, charred, TECHNIQUE_LIGHT_SPOT_CHARRED},
        {"spot light, charred, off", false, TECHNIQUE_LIGHT_SPOT, charred, TECHNIQUE_LIGHT_SPOT},
        {"debug bumpmap, cached static model", false, TECHNIQUE_DEBUG_BUMPMAP, Key(R_SURFTYPE_SMODEL_CACHED, 0),
         TECHNIQUE_DEBUG_BUMPMAP_INSTANCED},
        {"debug bumpmap, model", false, TECHNIQUE_DEBUG_BUMPMAP, Key(type, 0), TECHNIQUE_DEBUG_BUMPMAP},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Dvar_SetBool(r_use_separate_char_tech, c.separate);
        GfxDrawSurfListInfo info = ListOf({c.key}, c.base);
        EXPECT_TRUE(R_SetMaterial(&info, source, state, c.key));
        EXPECT_EQ(c.techType, state->techType);
        // The batch's base pair must hold the remapped type as well, not the one the list asked
        // for.
        EXPECT_EQ(c.techType, rb_batchBase.techType);
    }
    // The dvar outlives the test, so it is switched off again for the others.
    Dvar_SetBool(r_use_separate_char_tech, false);
}

TEST_F(SurfListTest, TechniquesThatCannotBeUsedRefuseTheBatch)
{
    TestMaterial noWorld;
    Make(&noWorld, "no_world");
    AddAllTechniques(&noWorld);
    noWorld.material.gameFlags = 0x8;
    UseMaterials({&mtl.material, &noWorld.material});

    // A spot-factor technique in the unlit type needs lightSpotFactors set.
    mtl.tech.technique.flags = TECHNIQUE_FLAG_SPOT_FACTORS;
    GfxCmdBufSourceState camera;
    RB_InitCameraViewSource(view, &camera);
    // The order of these three calls matters: the constant stays in camera once it is set, so the
    // refusal has to be checked first. The lit type is accepted even without the constant.
    EXPECT_FALSE(R_SetMaterialTechnique(TECHNIQUE_UNLIT, &camera, state, Key(7, 0)));
    EXPECT_TRUE(R_SetMaterialTechnique(TECHNIQUE_LIT, &camera, state, Key(7, 0)));
    R_SetCodeConstant(&camera, CONST_SRC_CODE_LIGHT_SPOTFACTORS, 1, 0, 0, 0);
    EXPECT_TRUE(R_SetMaterialTechnique(TECHNIQUE_UNLIT, &camera, state, Key(7, 0)));
    // The flag is cleared so that the refusals below can have only the cause they are meant to
    // test.
    mtl.tech.technique.flags = 0;

    // Game flag 0x8 keeps a material off world triangles only.
    EXPECT_FALSE(R_SetMaterialTechnique(TECHNIQUE_UNLIT, &camera, state, Key(0, 1)));
    // The same material is accepted for surface type 1, so the refusal above comes from the
    // surface type and not from the material.
    EXPECT_TRUE(R_SetMaterialTechnique(TECHNIQUE_UNLIT, &camera, state, Key(1, 1)));
    // An index past the table, or a technique type past the set, is no material.
    EXPECT_FALSE(R_SetMaterialTechnique(TECHNIQUE_UNLIT, &camera, state, Key(7, 5)));
    EXPECT_FALSE(R_SetMaterialTechnique(TECHNIQUE_COUNT, &camera, state, Key(7, 0)));
}

TEST_F(SurfListTest, AListEndsWithTheSourcesDefaultDepthRangeAndNoPendingDepthHack)
{
    GfxDrawSurfListInfo info = ListOf({Key(7, 0)}, TECHNIQUE_UNLIT);
    GfxCmdBufSourceState camera;
    RB_InitCameraViewSource(view, &camera);
    // The hack flips the sign of the fourth component, so it needs a known value that is not 0: 1
    // becomes -1, and the list must bring it back to 1.
    R_SetCodeConstant(&camera, CONST_SRC_CODE_DEPTH_FROM_CLIP, 0, 0, 0, 1);
    R_SetDepthHack(&camera, R_DEPTH_HACK_VIEWMODEL);
    ASSERT_EQ(-1.0f, camera.input.consts[CONST_SRC_CODE_DEPTH_FROM_CLIP][3]);
    // The call is made directly because DrawList would use a source of its own, and the changes to
    // camera could not be seen.
    R_DrawSurfList(&info, &camera, state);
    EXPECT_EQ(1.0f, camera.input.consts[CONST_SRC_CODE_DEPTH_FROM_CLIP][3]);
    // If the flag stayed set, the next list drawn from this source would still carry the view
    // model's depth hack.
    EXPECT_EQ(0, camera.depthHackFlag);
    EXPECT_EQ(R_DEPTH_RANGE_SCENE, state->depthRangeType);
    // The list's constants: no destructible or charred amount, no cross-fade.
    EXPECT_EQ(1.0f, camera.input.consts[CONST_SRC_CODE_CROSS_FADE_ALPHA][0]);
    EXPECT_EQ(0.0f, camera.input.consts[CONST_SRC_CODE_DESTRUCTIBLE_PARMS][0]);
    EXPECT_EQ(1.0f, camera.input.consts[CONST_SRC_CODE_GRASS_PARMS][0]);
}
}   // namespace

namespace
{
class SurfListPixelCostTest : public rbdraw3dtest::View3DTest
{
};

// The cost display changes only what is put on the device. The base pair still names the surface's
// own material and technique, which is the pair these checks expect in every mode.
TEST_F(SurfListPixelCostTest, ThePixelCostDisplayDrawsTheCostMaterialButKeepsTheBasePair)
{
    Material *cost = R_CodeMaterial(R_PixelCostMaterialName(3, &mtl.material));
    ASSERT_NE(nullptr, cost);
    rbdrawtest::TestMaterial costSet;
    Make(&costSet, "cost");
    // The cost material is shared with the renderer, and costSet lives on this test's stack, so
    // the old set has to come back before the test ends.
    TechniqueSet *const saved = cost->techniqueSet;
    const GfxDrawSurf key = R_MakeDrawSurf(7, 0, 0, 0, 0, 0, 0, 0);
    GfxDrawSurfListInfo info = {&key, 1, TECHNIQUE_LIT, view, 0, {}, nullptr, 1};

    struct Case
    {
        int mode;
        bool costHasUnlit;
        const Material *drawn;
        int techType;
    };
    // Only mode 3 swaps the material, and it then draws with the cost material's unlit technique.
    // If the cost material has no technique set, the surface keeps its own material and lit
    // technique, so nothing goes undrawn.
    const Case cases[] = {
        {0, true, &mtl.material, TECHNIQUE_LIT},
        {2, true, &mtl.material, TECHNIQUE_LIT},
        {3, true, cost, TECHNIQUE_UNLIT},
        {3, false, &mtl.material, TECHNIQUE_LIT},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.costHasUnlit);
        cost->techniqueSet = c.costHasUnlit ? &costSet.set : nullptr;
        R_PixelCostBeginFrame(c.mode, 1.0f);
        ASSERT_TRUE(R_SetMaterial(&info, source, state, key));
        EXPECT_EQ(c.drawn, state->material);
        EXPECT_EQ(c.techType, state->techType);
        EXPECT_EQ(&mtl.material, rb_batchBase.material);
        EXPECT_EQ(TECHNIQUE_LIT, rb_batchBase.techType);
    }
    cost->techniqueSet = saved;
    // The mode is global, so it goes back to 0 for the tests that follow.
    R_PixelCostBeginFrame(0, 1.0f);
}
}   // namespace

namespace
{
class SurfListLogTest : public rbdraw3dtest::View3DTest
{
protected:
    // A failed ASSERT leaves the test body early, before it turns logging off. Doing it here as
    // well keeps the log from staying on in later tests.
    void TearDown() override
    {
        Dvar_SetInt(r_logFile, 0, DVAR_SOURCE_INTERNAL);
        RB_UpdateLogging();
        View3DTest::TearDown();
    }
};

TEST_F(SurfListLogTest, TheChoiceAndTheScissorAreSpelledInTheCallLog)
{
    // A log from an earlier run could already contain the expected lines, so it is removed first.
    remove("dx.log");
    Dvar_SetInt(r_logFile, 1, DVAR_SOURCE_INTERNAL);
    // Setting the dvar is not enough: RB_UpdateLogging has to run after each change for it to take
    // effect.
    RB_UpdateLogging();
    const GfxDrawSurf key = R_MakeDrawSurf(7, 0, 0, 0, 0, 0, 0, 0);
    GfxDrawSurfListInfo info = {&key, 1, TECHNIQUE_LIT, view, 0, {}, nullptr, 1};
    ASSERT_TRUE(R_SetMaterial(&info, source, state, key));
    // Enabling the scissor must log two calls, the rectangle and the render state 1, and disabling
    // it must log the state 0.
    RB_EnableScissor(r_dx.device, 0, 0, 8, 8);
    RB_DisableScissor(r_dx.device);
    Dvar_SetInt(r_logFile, 0, DVAR_SOURCE_INTERNAL);
    // Logging ends before the file is read, so the test looks at a finished log.
    RB_UpdateLogging();
    const std::string log = testfiles::ReadWholeFile("dx.log");
    // Each line is searched for on its own, so the test checks the spelling of the calls and not
    // their order.
    for (const char *line : {"R_SetMaterial( test_mtl, test_tech, TECHNIQUE_LIT )", "device->SetScissorRect( &scissor )",
                             "device->SetRenderState( D3DRS_SCISSORTESTENABLE, 1 )",
                             "device->SetRenderState( D3DRS_SCISSORTESTENABLE, 0 )"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}
}   // namespace
