// The 3-D view's passes on the recording device, with their performance
// events: the standard order with each list on its target, the three lists
// of the debug methods, the tagged-only prepass, when the scene is cleared,
// the shadow maps under the pixel-cost display, and the time constant.
#include <math.h>

#include <algorithm>

#include "tests/renderer/rb_draw3d_test.h"
#include "tests/renderer/rb_frame_test.h"

namespace
{
using rbdraw3dtest::TargetName;
using rbdraw3dtest::View3DTest;
using rbdrawtest::TestMaterial;

// Fills the view with a small known set of lists. The second argument of a key picks the material
// by its place in UseMaterials: 0 is mtl, 1 is floatZOnly, 2 is tagged. Tests replace single lists
// where they need other keys.
class Draw3DTest : public View3DTest
{
protected:
    void SetUp() override
    {
        View3DTest::SetUp();
        Make(&floatZOnly, "float_z_only");
        floatZOnly.tech.technique.passCount = 1;
        AddAllTechniques(&floatZOnly);
        // Removed after AddAllTechniques has filled the set, otherwise it would be put back.
        // Without this technique the material has nothing to draw in the depth prepass.
        floatZOnly.set.techniques[TECHNIQUE_DEPTH_PREPASS] = nullptr;
        Make(&tagged, "tagged");
        AddAllTechniques(&tagged);
        tagged.tech.technique.passCount = 1;
        // The flag marks a technique that is still drawn in the prepass when the full depth
        // prepass is off.
        tagged.tech.technique.flags = TECHNIQUE_FLAG_TREE_CANOPY;
        UseMaterials({&mtl.material, &floatZOnly.material, &tagged.material});

        SetList(R_VIEW_LIST_LIT, EveryType());
        // Two keys with different materials. The last argument differs too, so a draw can be
        // traced back to its key by its `first` value.
        SetList(R_VIEW_LIST_LIT_LATE, {R_MakeDrawSurf(7, 0, 0, 0, 0, 0, 0, 0), R_MakeDrawSurf(7, 1, 0, 0, 0, 0, 0, 1)});
        SetList(R_VIEW_LIST_DECAL, {R_MakeDrawSurf(12, 0, 0, 0, 0, 0, 0, 0)});
        SetList(R_VIEW_LIST_EMISSIVE, {R_MakeDrawSurf(11, 0, 0, 0, 0, 0, 0, 0)});
        SetList(R_VIEW_LIST_EMISSIVE_REFLECTED, {R_MakeDrawSurf(13, 0, 0, 0, 0, 0, 0, 0)});
        // One point light around the eye.
        lightKeys = {R_MakeDrawSurf(0, 0, 0, 0, 0, 0, 0, 0)};
        view->pointLightCount = 1;
        view->pointLights[0].radius = 100.0f;
        // info points into lightKeys, a member, so the vector has to stay alive and unresized
        // until the view is drawn.
        view->pointLights[0].info = GfxDrawSurfListInfo{lightKeys.data(), 1, TECHNIQUE_LIT, view, 0, {}, nullptr, 1};
    }

    void Run()
    {
        RB_Draw3DView(frame.get(), 0);
    }

    // Spells a draw exactly as the trace does, so that expected and recorded lines can be compared
    // as strings.
    static std::string On(const char *list, int tech, GfxRenderTargetId target)
    {
        return std::string("draw ") + list + " tech " + std::to_string(tech) + " on " + TargetName(target);
    }

    // The lines between the first line equal to `from` and the next "-".
    static std::vector<std::string> Inside(const std::vector<std::string> &trace, const std::string &from)
    {
        // The result excludes both the opening line and the closing "-". It is empty when the pass
        // drew nothing and also when the pass is absent, and the first "-" ends it, so a pass with
        // nested events would be cut short.
        std::vector<std::string> out;
        bool in = false;
        for (const std::string &line : trace)
        {
            if (in && line == "-")
                break;
            if (in)
                out.push_back(line);
            if (line == from)
                in = true;
        }
        return out;
    }

    TestMaterial floatZOnly;
    TestMaterial tagged;
};

TEST_F(Draw3DTest, TheStandardOrderDrawsEachListOnItsTarget)
{
    // Multisampling makes the view clear the scene and run the full depth prepass, so these steps
    // show up in the expected trace.
    r_dx.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    Run();
    const std::vector<std::string> lines = Collapsed();
    const GfxRenderTargetId scene = R_RENDERTARGET_SCENE;
    const GfxRenderTargetId floatZ = R_RENDERTARGET_FLOAT_Z;
    // "+" opens a performance event and "-" closes the innermost one. litLate reaches float Z
    // twice, once with the early lists and again after its lit pass, and the reflected list is the
    // one that goes to the post-effect source, after a clear of its own.
    const std::vector<std::string> expected = {
        "+RB_StandardDrawCommands",
        "+Float Z",
        "clear flags=0x7 color=0xffffffff",
        On("lit", TECHNIQUE_BUILD_FLOAT_Z, floatZ),
        On("decal", TECHNIQUE_BUILD_FLOAT_Z, floatZ),
        On("litLate", TECHNIQUE_BUILD_FLOAT_Z, floatZ),
        "-",
        "clear flags=0x7 color=0x00000000",
        "+R_DepthPrepass",
        On("lit", TECHNIQUE_DEPTH_PREPASS, scene),
        On("decal", TECHNIQUE_DEPTH_PREPASS, scene),
        On("litLate", TECHNIQUE_DEPTH_PREPASS, scene),
        "-",
        "+R_DrawLit",
        On("lit", TECHNIQUE_LIT, scene),
        "-",
        "clear flags=0x1 color=0x00000000",
        On("reflected", TECHNIQUE_EMISSIVE_REFLECTED, R_RENDERTARGET_POST_EFFECT_SRC),
        "+R_DrawLit",
        On("litLate", TECHNIQUE_LIT, scene),
        "-",
        On("litLate", TECHNIQUE_BUILD_FLOAT_Z, floatZ),
        "+R_DrawDecal",
        On("decal", TECHNIQUE_LIT, scene),
        "-",
        On("light", TECHNIQUE_LIT, scene),
        "+emissive",
        On("emissive", TECHNIQUE_EMISSIVE, scene),
        "-",
        "-",
    };
    EXPECT_EQ(expected, lines);

    // Every surface type reaches its tessellator in the lit pass; the
    // float-Z-only material draws only in the late float-Z pass and the lit pass.
    std::vector<int> litTypes;
    // The trace lines carry no surface type or material, so these checks go through the recorded
    // draws.
    for (const Draw &d : draws)
    {
        if (d.list == "lit" && d.techType == TECHNIQUE_LIT)
            litTypes.push_back(d.surfType);
        if (d.material == &floatZOnly.material)
        {
            // The `first` of 1 belongs to the second litLate key, the one that uses this material.
            EXPECT_TRUE(d.techType == TECHNIQUE_LIT || (d.techType == TECHNIQUE_BUILD_FLOAT_Z && d.first == 1));
        }
    }
    EXPECT_EQ(15u, litTypes.size());
    // The pass flags are 0 again after the view.
    EXPECT_EQ(0, view->floatZPass + view->floatZOnlyMaterials + view->prepassTaggedOnly);
    // The end of the view issues the frame's fence.
    EXPECT_NE(nullptr, frame->fence);
}

TEST_F(Draw3DTest, FullbrightAndDebugShaderDrawExactlyThreeLists)
{
    struct Case
    {
        int method;
        int base;
    };
    for (const Case &c : {Case{R_DRAW_METHOD_FULLBRIGHT, TECHNIQUE_UNLIT}, Case{R_DRAW_METHOD_DEBUG_SHADER, TECHNIQUE_DEBUG_BUMPMAP}})
    {
        SCOPED_TRACE(c.method);
        gfxDrawMethod.drawScene = c.method;
        // The lists carry their own base technique type, so it is changed together with the draw
        // method.
        for (GfxDrawSurfListInfo &info : view->lists)
            info.baseTechType = c.base;
        // Run appends to the trace, so the second method would otherwise be judged by the first
        // one's lines too.
        trace.clear();
        Run();
        std::vector<std::string> listsDrawn;
        for (const std::string &line : Collapsed())
        {
            EXPECT_EQ(std::string::npos, line.find('+')) << line;   // no pass events
            if (line.compare(0, 5, "draw ") == 0)
                listsDrawn.push_back(line.substr(5, line.find(' ', 5) - 5));
        }
        EXPECT_EQ((std::vector<std::string>{"lit", "decal", "emissive"}), listsDrawn);
    }
}

TEST_F(Draw3DTest, WithoutTheDepthPrepassOnlyTaggedTechniquesDrawThere)
{
    // Without multisampling the prepass is limited to tagged techniques whatever the dvar says;
    // with it on, r_depthPrepass alone decides the result.
    r_dx.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    // One plain key with material 0 and one with material 2, the tagged one. The full prepass
    // draws both, the limited one just the second.
    SetList(R_VIEW_LIST_LIT, {R_MakeDrawSurf(0, 0, 0, 0, 0, 0, 0, 0), R_MakeDrawSurf(0, 2, 0, 0, 0, 0, 0, 1)});
    for (bool prepass : {false, true})
    {
        SCOPED_TRACE(prepass);
        Dvar_SetBool(r_depthPrepass, prepass);
        trace.clear();
        draws.clear();
        Run();
        int inPrepass = 0;
        for (const Draw &d : draws)
        {
            // Decal and litLate surfaces can pass through the prepass as well, so the count is
            // kept to the lit list.
            if (d.techType == TECHNIQUE_DEPTH_PREPASS && d.list == "lit")
            {
                ++inPrepass;
                if (!prepass)
                {
                    EXPECT_EQ(&tagged.material, d.material);
                }
            }
        }
        EXPECT_EQ(prepass ? 2 : 1, inPrepass);
    }
}

TEST_F(Draw3DTest, TheSceneIsClearedWhenAskedOrWhenMultisampled)
{
    struct Case
    {
        D3DMULTISAMPLE_TYPE multiSample;
        int clear;
        bool multiGpu;
        bool cleared;
    };
    // The first case has no reason to clear; each of the others has a single one, so every reason
    // is shown to be enough by itself.
    const Case cases[] = {
        {D3DMULTISAMPLE_NONE, 0, false, false},
        {D3DMULTISAMPLE_NONE, 3, false, true},
        {D3DMULTISAMPLE_NONE, 0, true, true},
        {D3DMULTISAMPLE_4_SAMPLES, 0, false, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.multiSample << " " << c.clear << " " << c.multiGpu);
        r_dx.multiSampleType = c.multiSample;
        Dvar_SetInt(r_clear, c.clear, DVAR_SOURCE_INTERNAL);
        Dvar_SetBool(r_multiGpu, c.multiGpu);
        trace.clear();
        Run();
        const std::vector<std::string> lines = Collapsed();
        // Between the end of "Float Z" and the prepass.
        int clears = 0;
        // Set at the end of an event and cleared when "Float Z" opens, so that pass's own clear is
        // not counted. The scan stops at the prepass, which keeps the later clear for the
        // reflected list out of the count as well.
        bool afterFloatZ = false;
        for (const std::string &line : lines)
        {
            if (line == "+Float Z")
                afterFloatZ = false;
            if (line == "+R_DepthPrepass")
                break;
            if (afterFloatZ && line.compare(0, 6, "clear ") == 0)
                ++clears;
            if (line == "-")
                afterFloatZ = true;
        }
        EXPECT_EQ(c.cleared ? 1 : 0, clears);
        // Without multisampling the prepass draws only tagged techniques.
        EXPECT_EQ(c.multiSample == D3DMULTISAMPLE_NONE,
                  Inside(lines, "+R_DepthPrepass").empty());
    }
    // r_clear needs no reset, since the last case has already set it to 0.
    Dvar_SetBool(r_multiGpu, false);
}

TEST_F(Draw3DTest, ShadowMapsAreLeftOutUnderThePixelCostDisplayAndWithoutAVisibleSun)
{
    GfxWorld world = {};
    // Light 1 is the sun, so its visibility is bit 1 of the first word: 1 << 1 is the 2u used in
    // the cases below.
    world.sunPrimaryLightIndex = 1;
    R_SetCurrentWorldForTest(&world);
    view->shadowType = R_SHADOW_TYPE_MAP;
    shadowKeys = {R_MakeDrawSurf(7, 0, 0, 0, 0, 0, 0, 0)};
    view->spotShadowCount = 1;
    view->spotShadows[0].info = GfxDrawSurfListInfo{shadowKeys.data(), 1, TECHNIQUE_BUILD_SHADOWMAP_DEPTH, view, 0, {}, nullptr, 0};
    view->spotShadows[0].renderTargetId = R_RENDERTARGET_SHADOWMAP_SPOT;
    view->spotShadows[0].clearScreen = 1;
    // The spot list builds with this technique type, so the material needs an entry for it before
    // its key can draw.
    mtl.set.techniques[TECHNIQUE_BUILD_SHADOWMAP_DEPTH] = &mtl.tech.technique;

    struct Case
    {
        int pixelCost;
        bool sunVisible;
        bool sun;
        bool spot;
    };
    // A hidden sun removes just the sun maps and leaves the spot maps. The pixel-cost display
    // removes both, even with the sun visible.
    const Case cases[] = {{0, true, true, true}, {0, false, false, true}, {1, true, false, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pixelCost << " " << c.sunVisible);
        draw->primaryLightVisibleBits[0] = c.sunVisible ? 2u : 0u;
        R_PixelCostBeginFrame(c.pixelCost, 1.0f);
        trace.clear();
        draws.clear();
        Run();
        const std::vector<std::string> lines = Collapsed();
        auto has = [&](const char *line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
        EXPECT_EQ(c.sun, has("+Sun Shadow Maps"));
        EXPECT_EQ(c.spot, has("+Spot Shadow Maps"));
        EXPECT_EQ(c.spot, has(On("spot", TECHNIQUE_BUILD_SHADOWMAP_DEPTH, R_RENDERTARGET_SHADOWMAP_SPOT).c_str()));
    }
    // The pixel-cost mode is global, so it is switched off again for the tests that follow.
    R_PixelCostBeginFrame(0, 1.0f);
}

TEST_F(Draw3DTest, ReflectionProbeCaptureDrawsNoDepthLists)
{
    const Dvar *generate = Dvar_FindVar("r_reflectionProbeGenerate");
    ASSERT_NE(nullptr, generate);
    // Multisampling would normally bring in the full prepass, so its absence here comes from the
    // capture setting.
    r_dx.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    Dvar_SetBool(generate, true);
    Run();
    // Switched back before the checks, so the setting does not reach other tests.
    Dvar_SetBool(generate, false);
    for (const Draw &d : draws)
    {
        // Float Z is still allowed for litLate, whose pass comes after the lit surfaces; for other
        // lists it would be one of the early depth passes.
        EXPECT_TRUE(d.techType != TECHNIQUE_DEPTH_PREPASS && !(d.techType == TECHNIQUE_BUILD_FLOAT_Z && d.list != "litLate"))
            << d.list << " " << d.techType;
    }
    // The loop above passes on an empty list, so this makes sure that something was drawn.
    EXPECT_FALSE(draws.empty());
}

TEST_F(Draw3DTest, WithoutADrawMethodNothingIsDrawnAndTheFrameBufferIsSelected)
{
    gfxDrawMethod.drawScene = R_DRAW_METHOD_NONE;
    Run();
    EXPECT_TRUE(draws.empty());
    // Even with nothing to draw the view must leave the frame buffer selected for whatever is
    // drawn next.
    EXPECT_EQ(R_RENDERTARGET_FRAME_BUFFER, gfxCmdBufState.renderTargetId);
    EXPECT_EQ(R_DRAW_METHOD_NONE, R_GetDrawMethod());
}

// ---------------------------------------------------------------------------

class ViewPassTest : public View3DTest
{
};

TEST_F(ViewPassTest, GameTimeOfANegativeTimeTakesTheFractionAboveTheFloor)
{
    R_SetTimeShaderConstant(source, -0.25f);
    const float *c = source->input.consts[CONST_SRC_CODE_GAMETIME];
    // The floor of -0.25 is -1, so the fraction is -0.25 + 1 = 0.75. The first two components are
    // the sine and cosine of that part of a full turn, -1 and 0, and the last keeps the time
    // itself.
    EXPECT_FLOAT_EQ(0.75f, c[2]);
    EXPECT_FLOAT_EQ(-0.25f, c[3]);
    EXPECT_NEAR(-1.0f, c[0], 1e-6);
    EXPECT_NEAR(0.0f, c[1], 1e-6);
}

TEST_F(ViewPassTest, FoliageWindIsNormalisedAndItsOscillatorsFollowTheDynamicFoliageSetting)
{
    r_foliageWind = FoliageWind{};
    // A 3-4-5 triangle: the length is 5, so the direction is (0.6, 0.8) and the speed in the
    // fourth component is 5.
    r_foliageWind.wind[0] = 3.0f;
    r_foliageWind.wind[1] = 4.0f;
    r_foliageWind.oscillatorScalars[2] = 0.5f;
    r_foliageWind.oscillatorVectors[2][1] = 7.0f;
    // The constants are read from the back end's copy, so the values have to be copied over before
    // the call.
    rb_foliageWind = r_foliageWind;
    for (bool dynamic : {true, false})
    {
        Dvar_SetBool(r_gfxopt_dynamic_foliage, dynamic);
        R_SetFoliageWindConstants(source);
        const float *w = source->input.consts[CONST_SRC_CODE_WIND_DIRECTION];
        EXPECT_FLOAT_EQ(0.6f, w[0]);
        EXPECT_FLOAT_EQ(0.8f, w[1]);
        EXPECT_FLOAT_EQ(5.0f, w[3]);
        // Oscillator 2 sits two registers after the first. Its scalar goes into component 0 and
        // its vector follows from component 1, so vector element [1] appears in v[2]. With dynamic
        // foliage off both are zero, while the wind direction stays.
        const float *v = source->input.consts[CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + 2];
        EXPECT_EQ(dynamic ? 0.5f : 0.0f, v[0]);
        EXPECT_EQ(dynamic ? 7.0f : 0.0f, v[2]);
    }
    // No wind: a zero direction, not a division by zero.
    rb_foliageWind = FoliageWind{};
    R_SetFoliageWindConstants(source);
    EXPECT_EQ(0.0f, source->input.consts[CONST_SRC_CODE_WIND_DIRECTION][0]);
    EXPECT_EQ(0.0f, source->input.consts[CONST_SRC_CODE_WIND_DIRECTION][3]);
}

TEST_F(ViewPassTest, TheScissorIsSetFromItsRectangleAndDisabledAgain)
{
    RB_EnableScissor(r_dx.device, 10, 20, 30, 40);
    RB_DisableScissor(r_dx.device);
    const std::vector<std::string> calls = faked3d::Calls();
    const std::string enable = "SetRenderState " + std::to_string(D3DRS_SCISSORTESTENABLE);
    std::vector<std::string> kept;
    for (const std::string &call : calls)
    {
        if (call.compare(0, 14, "SetScissorRect") == 0 || call.compare(0, enable.size(), enable) == 0)
            kept.push_back(call);
    }
    // The two state changes are the second and third calls, which leaves the first for the
    // rectangle: it is set before the test is enabled, so no draw can be cut by an older one.
    ASSERT_EQ(3u, kept.size());
    EXPECT_EQ(enable + " 1", kept[1]);
    EXPECT_EQ(enable + " 0", kept[2]);
}
}   // namespace

namespace
{
class ViewPass2DTest : public rbdraw3dtest::View3DTest
{
};

TEST_F(ViewPass2DTest, TheViewsTwoDStepRunsTheirListsOnTheirMethodsTarget)
{
    // The view's 2-D list: one clear.
    rbframetest::CmdList cmds;
    cmds.Clear(R_CLEAR_COLOR_BIT, 0.0f, 0.0f, 1.0f, 1.0f);
    view->cmds = cmds.End();
    view->displayViewport = {8, 4, 320, 240};
    // RB_DrawViewOverlays2D takes no arguments and finds its frame through this global, so it has
    // to be set before the call.
    rb_frame.backEndCurrentData = frame.get();
    struct Case
    {
        bool standard;
        GfxRenderTargetId target;
    };
    for (const Case &c : {Case{true, R_RENDERTARGET_FRAME_BUFFER}, Case{false, R_RENDERTARGET_SCENE}})
    {
        SCOPED_TRACE(c.standard);
        // Starts each case on a target that neither step uses, so the final target shows that the
        // step selected its own.
        RB_SelectTarget(source, state, R_RENDERTARGET_FLOAT_Z);
        faked3d::ClearCalls();
        if (c.standard)
            RB_DrawViewOverlays2D();
        else
            RB_DrawView2D(frame.get(), 0);
        // The list's colour of blue 1 and alpha 1 packs to 0xff0000ff; a count of one shows that
        // the list ran once.
        EXPECT_EQ(1, faked3d::CountCalls("Clear 0 flags=0x1 color=0xff0000ff"));
        EXPECT_EQ(c.target, gfxCmdBufState.renderTargetId);
        EXPECT_EQ(frame.get(), view->frameData);
    }
    // Cleared so that the global does not keep pointing at this test's frame after it is gone.
    rb_frame.backEndCurrentData = nullptr;
}
}   // namespace
