// The renderer's dvars: their order, the defaults, ranges and flags of the
// settings the device reads, the worker-thread switches by processor count,
// and a second registration that keeps what the user set.
#include <gtest/gtest.h>

#include <float.h>
#include <limits.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/device/r_dvars.h"

namespace
{
// The registration order, cut where the worker-thread switches and the
// reflection-probe dvars go in.
const char *const kBeforeWorkers[] = {
    "r_ignore", "vid_xpos", "vid_ypos", "r_fullscreen", "r_gamma", "r_ignorehwgamma", "r_texFilterAnisoMax",
    "r_texFilterDisable", "r_texFilterAnisoMin", "r_texFilterMipMode", "r_texFilterMipBias", "r_fullbright",
    "r_debugShader", "r_lightConflicts", "r_gpuSync", "r_multiGpu", "r_skinCache", "r_fastSkin", "r_smc_enable",
    "r_pretess", "r_lodScaleRigid", "r_lodBiasRigid", "r_lodScaleSkinned", "r_lodBiasSkinned",
    "r_fovScaleThresholdSkinned", "r_fovScaleThresholdRigid", "r_sizeCull", "r_prepassSizeCull", "r_cycleSizeCull",
    "r_cosmeticCullMin", "r_cosmeticCullMax", "r_worldLod", "r_znear", "r_znear_depthhack", "r_zfar", "r_fog",
    "r_polygonOffsetScale", "r_polygonOffsetBias", "r_picmip_manual", "r_picmip", "r_picmip_bump", "r_picmip_spec",
    "r_picmip_water", "r_detail", "r_normal", "r_specular", "r_envMapSpecular", "r_lightMap", "r_colorMap",
    "r_normalMap", "r_specularMap", "r_specularColorScale", "r_diffuseColorScale", "r_useLayeredMaterials",
    "r_loadForRenderer", "r_resampleScene", "r_showPenetration", "r_showPixelCost", "r_debugLineWidth",
    "r_vc_makelog", "r_vc_showlog", "r_showLightGrid", "r_showMissingLightGrid", "r_cacheSModelLighting",
    "r_cacheModelLighting", "r_lightTweakAmbient", "r_lightTweakDiffuseFraction", "r_lightTweakSunLight",
    "r_lightTweakAmbientColor", "r_lightTweakSunColor", "r_lightTweakSunDiffuseColor", "r_lightTweakSunDirection",
    "r_envMapOverride", "r_envMapMinIntensity", "r_envMapMaxIntensity", "r_envMapExponent", "r_envMapSunIntensity",
    "r_showSunDirectionDebug", "r_logFile", "r_norefresh", "r_scaleViewport", "r_smp_backend", "r_smp_worker",
    "r_smp_worker_threads",
};
// Comes right after the numbered r_smp_worker_thread switches. The list holds "developer" and
// "sv_cheats" too, although the dvar system registers the latter itself: the order checked is that
// of the renderer's own record, not of the dvar table.
const char *const kBeforeProbes[] = {
    "r_aaAlpha", "r_aaSamples", "r_vsync", "r_clear", "r_clearColor", "r_clearColor2", "r_dlightLimit",
    "r_dlightMaxFullScreenRadius", "r_dlightMaxNonFullScreenRadius", "r_dobjLimit", "r_modelLimit", "r_brushLimit",
    "r_spotLightFovInnerFraction", "r_spotLightStartRadius", "r_spotLightEndRadius", "r_spotLightShadows",
    "r_spotLightSModelShadows", "r_spotLightEntityShadows", "r_spotLightBrightness", "r_drawWater", "r_lockPvs",
    "r_skipPvs", "r_portalBevels", "r_portalBevelsOnly", "r_singleCell", "r_portalWalkLimit", "r_portalMinClipArea",
    "r_portalMinRecurseDepth", "r_showPortals", "r_showFbColorDebug", "r_showFloatZDebug", "r_floatz", "r_zFeather",
    "r_depthPrepass", "r_highLodDist", "r_mediumLodDist", "r_lowLodDist", "r_lowestLodDist", "r_forceLod",
    "r_modelVertColor", "sc_enable", "sc_blur", "sc_count", "sc_debugCasterCount", "sc_debugReceiverCount",
    "sc_showOverlay", "sc_showDebug", "sc_wantCount", "sc_wantCountMargin", "sc_fadeRange", "sc_shadowInRate",
    "sc_shadowOutRate", "sc_length", "sc_offscreenCasterLodBias", "sc_offscreenCasterLodScale", "sm_enable",
    "sm_sunEnable", "sm_spotEnable", "sm_maxLights", "sm_spotShadowFadeTime", "sm_lightScore_eyeProjectDist",
    "sm_lightScore_spotProjectFrac", "sm_sunAlwaysCastsShadow", "sm_polygonOffsetScale", "sm_polygonOffsetBias",
    "sm_sunSampleSizeNear", "sm_sunShadowCenter", "sm_sunShadowScale", "sm_strictCull", "sm_fastSunShadow",
    "sm_qualitySpotShadow", "sm_fullResSpotShadowEnable", "r_blur_allowed", "r_blur", "r_distortion",
    "r_glow_allowed", "r_flame_allowed", "r_glow", "r_glowUseTweaks", "r_glowTweakEnable", "r_glowTweakRadius0",
    "r_glowTweakBloomIntensity0", "r_glowTweakBloomCutoff", "r_glowTweakBloomDesaturation",
    "r_glowTweakRayExpansion", "r_glowTweakRayIntensity", "r_filmUseTweaks", "r_filmTweakEnable",
    "r_filmTweakContrast", "r_contrast", "r_brightness", "r_desaturation", "r_filmTweakBrightness",
    "r_filmTweakDesaturation", "r_filmTweakInvert", "r_filmTweakDarkTint", "r_filmTweakLightTint", "r_dof_enable",
    "r_dof_tweak", "r_dof_nearBlur", "r_dof_farBlur", "r_dof_viewModelStart", "r_dof_viewModelEnd",
    "r_dof_nearStart", "r_dof_nearEnd", "r_dof_farStart", "r_dof_farEnd", "r_dof_bias", "r_motionblur_enable",
    "r_motionblur_frameBased_enable", "r_motionblur_numberOfSamples", "r_motionblur_blurOrigin",
    "r_motionblur_directionFactor", "r_motionblur_positionFactor", "r_motionblur_maxblur", "r_flameFX_enable",
    "r_flameFX_distortionScaleFactor", "r_flameFX_magnitude", "r_flameFX_FPS", "r_flameFX_contrast",
    "r_flameFX_brightness", "r_flameFX_desaturation", "r_flameFX_darkTint", "r_flameFX_lightTint",
    "r_flameFX_fadeDuration", "r_waterSheetingFX_allowed", "r_waterSheetingFX_enable",
    "r_waterSheetingFX_distortionScaleFactor", "r_waterSheetingFX_magnitude", "r_waterSheetingFX_radius",
    "r_waterSheetingFX_contrast", "r_waterSheetingFX_brightness", "r_waterSheetingFX_desaturation",
    "r_waterSheetingFX_darkTint", "r_waterSheetingFX_lightTint", "r_waterSheetingFX_fadeDuration",
    "r_reviveFX_debug", "r_reviveFX_contrastEdge", "r_reviveFX_brightnessEdge", "r_reviveFX_desaturationEdge",
    "r_reviveFX_darkTintEdge", "r_reviveFX_lightTintEdge", "r_reviveFX_blurRadiusEdge",
    "r_reviveFX_motionblurWeight", "r_reviveFX_contrastCenter", "r_reviveFX_brightnessCenter",
    "r_reviveFX_desaturationCenter", "r_reviveFX_darkTintCenter", "r_reviveFX_lightTintCenter",
    "r_reviveFX_fadeDuration", "r_poisonFX_debug_enable", "r_poisonFX_debug_amount", "r_poisonFX_pulse",
    "r_poisonFX_warpX", "r_poisonFX_warpY", "r_poisonFX_dvisionA", "r_poisonFX_dvisionX", "r_poisonFX_dvisionY",
    "r_poisonFX_blurMin", "r_poisonFX_blurMax", "r_outdoor", "r_outdoorAwayBias", "r_outdoorDownBias",
    "r_outdoorFeather", "r_sun_from_dvars", "developer", "sv_cheats", "com_statmon", "r_sse_skinning", "r_monitor",
    "r_rendererPreference", "r_rendererInUse", "r_aspectRatio", "r_customMode", "r_open_automate",
    "r_gfxopt_dynamic_foliage", "r_gfxopt_water_simulation", "r_warm_dpvs", "r_warm_bsp", "r_warm_static",
    "r_warm_dobj", "r_warningRepeatDelay",
};
// Closes the expected order. The three reflection-probe names that precede it are spelled out in
// the order test itself, so a new dvar between the probes has to be added there.
const char *const kAfterProbes[] = {
    "r_grassBurn", "r_grassEnable", "r_skyTransition", "r_burnedDestructibleColor", "r_swrk_override_enable",
    "r_swrk_override_characterCharredAmount", "r_swrk_override_wetness", "r_debugShowPrimaryLights",
    "r_debugShowDynamicLights", "r_debugShowCoronas", "r_use_separate_char_tech",
};

// Declared last but expected first: these 21 names fill positions 0 to 20 of the renderer's
// record, which puts "r_ignore" at position 21.
const char *const kSunDvars[] = {
    "r_sunsprite_shader",   "r_sunsprite_size",     "r_sunflare_shader",      "r_sunflare_min_size",
    "r_sunflare_min_angle", "r_sunflare_max_size",  "r_sunflare_max_angle",   "r_sunflare_max_alpha",
    "r_sunflare_fadein",    "r_sunflare_fadeout",   "r_sunblind_min_angle",   "r_sunblind_max_angle",
    "r_sunblind_max_darken", "r_sunblind_fadein",   "r_sunblind_fadeout",     "r_sunglare_min_angle",
    "r_sunglare_max_angle", "r_sunglare_max_lighten", "r_sunglare_fadein",    "r_sunglare_fadeout",
    "r_sun_fx_position",
};

// A dvar table of the test's own, with what the common start-up registers
// before the renderer.
class RendererDvarsTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so no test sees a value, latch or record that another
    // one set.
    void SetUp() override
    {
        // An earlier test in this process may have left a table behind, so it is dropped before a
        // new one is made.
        Dvar_Shutdown();
        Dvar_Init();
        // Has to exist before R_RegisterDvarsFor runs, because the worker switches depend on it.
        // True is the ordinary case; the test without multi-threading turns it off before it
        // registers.
        Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading");
    }

    void TearDown() override
    {
        // Leaves an empty but initialised table, so later tests in the same process can still use
        // the dvar system.
        Dvar_Shutdown();
        Dvar_Init();
    }

    // Turns the renderer's record into names that can be compared as one vector. A null entry
    // becomes "(none)", so a hole shows up at its own position in the failure text instead of
    // crashing the test.
    static std::vector<std::string> RegisteredNames()
    {
        const Dvar *const *dvars = nullptr;
        // The call hands out the list through its argument and returns the number of entries; the
        // pointers belong to the renderer and are only read here.
        int count = R_GetRegisteredDvars(&dvars);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(dvars[i] ? dvars[i]->name : "(none)");
        return names;
    }
};

// Builds the whole expected list piece by piece and compares it in one go, so a missing, extra or
// moved dvar fails alike. Adding a dvar to the renderer means adding its name at the same place in
// the lists above.
TEST_F(RendererDvarsTest, RegistersInTheFixedOrder)
{
    R_RegisterDvarsFor(6);

    std::vector<std::string> expected(std::begin(kSunDvars), std::end(kSunDvars));
    expected.insert(expected.end(), std::begin(kBeforeWorkers), std::end(kBeforeWorkers));
    // Six processors give four usable workers, so only switches 0 to 3 exist on a first
    // registration. Another processor count above would need another bound here.
    for (int i = 0; i < 4; ++i)
        expected.push_back("r_smp_worker_thread" + std::to_string(i));
    expected.insert(expected.end(), std::begin(kBeforeProbes), std::end(kBeforeProbes));
    for (const char *probe :
         {"r_reflectionProbeGenerate", "r_reflectionProbeRegenerateAll", "r_reflectionProbeGenerateExit"})
        expected.push_back(probe);
    expected.insert(expected.end(), std::begin(kAfterProbes), std::end(kAfterProbes));

    EXPECT_EQ(expected, RegisteredNames());

    // Every one says what it does.
    const Dvar *const *dvars = nullptr;
    int count = R_GetRegisteredDvars(&dvars);
    for (int i = 0; i < count; ++i)
    {
        // An ASSERT, because the next line dereferences the entry and a null one must end the test
        // first.
        ASSERT_NE(nullptr, dvars[i]) << i;
        // Tests the pointer before the first character, so both a null and an empty description
        // fail.
        EXPECT_TRUE(dvars[i]->description && dvars[i]->description[0]) << dvars[i]->name;
    }
}

// One expected dvar. A double holds every kind of value used here exactly enough: 32-bit integers
// and packed colours fit without loss, and floats are narrowed again when they are compared.
struct SettingRow
{
    const char *name;
    DvarType type;
    double value;           // default; enum index; for colours the packed bytes
    // Compared for integers and floats only. The other types carry 0 as filler, and for an enum
    // the lower end is not checked.
    double min;
    // For an enum this is the number of value names, not the highest index: r_gpuSync has 3, so
    // its indices run from 0 to 2. Booleans, colours and strings leave it 0 and unchecked.
    double max;
    // The bits the renderer's registration must contribute. They are combined with whatever the
    // dvar carried before, so a row doesn't list flags set by someone else.
    uint16_t flags;
};

// The order of the rows doesn't matter, but each name may need its own thought about the processor
// count: r_smp_worker_threads expects 4 because the test registers for six processors.
const SettingRow kSettings[] = {
    {"vid_xpos", DVAR_TYPE_INT, 3, -4096, 4096, 0x1},
    {"vid_ypos", DVAR_TYPE_INT, 22, -4096, 4096, 0x1},
    {"r_fullscreen", DVAR_TYPE_BOOL, 1, 0, 0, 0x21},
    {"r_gamma", DVAR_TYPE_FLOAT, 0.9, 0.5, 3, 0x1},
    {"r_ignorehwgamma", DVAR_TYPE_BOOL, 0, 0, 0, 0x21},
    {"r_texFilterAnisoMax", DVAR_TYPE_INT, 16, 1, 16, 0x1},
    {"r_texFilterAnisoMin", DVAR_TYPE_INT, 1, 1, 16, 0x1},
    {"r_texFilterDisable", DVAR_TYPE_BOOL, 0, 0, 0, 0x80},
    {"r_texFilterMipMode", DVAR_TYPE_ENUM, 0, 0, 4, 0x1},
    {"r_texFilterMipBias", DVAR_TYPE_FLOAT, 0, -16, 15.99, 0x80},
    {"r_gpuSync", DVAR_TYPE_ENUM, 1, 0, 3, 0},
    {"r_multiGpu", DVAR_TYPE_BOOL, 0, 0, 0, 0x1},
    {"r_loadForRenderer", DVAR_TYPE_BOOL, 1, 0, 0, 0x20},
    {"r_logFile", DVAR_TYPE_INT, 0, 0, 2147483647, 0},
    {"r_norefresh", DVAR_TYPE_BOOL, 0, 0, 0, 0x80},
    {"r_scaleViewport", DVAR_TYPE_FLOAT, 1, 0, 1, 0x80},
    {"r_smp_backend", DVAR_TYPE_BOOL, 1, 0, 0, 0},
    {"r_smp_worker", DVAR_TYPE_BOOL, 1, 0, 0, 0},
    {"r_smp_worker_threads", DVAR_TYPE_INT, 4, 2, 8, 0},
    {"r_aaAlpha", DVAR_TYPE_ENUM, 1, 0, 3, 0x1},
    {"r_aaSamples", DVAR_TYPE_INT, 1, 1, 16, 0x21},
    {"r_vsync", DVAR_TYPE_BOOL, 1, 0, 0, 0x21},
    {"r_clear", DVAR_TYPE_ENUM, 2, 0, 5, 0},
    {"r_clearColor", DVAR_TYPE_COLOR, 0x00000000, 0, 0, 0},
    {"r_clearColor2", DVAR_TYPE_COLOR, 0x00000000, 0, 0, 0},
    {"r_polygonOffsetScale", DVAR_TYPE_FLOAT, -1, -4, 0, 0x1},
    {"r_polygonOffsetBias", DVAR_TYPE_FLOAT, -1, -16, 0, 0x1},
    {"sm_polygonOffsetScale", DVAR_TYPE_FLOAT, 2, 0, 8, 0},
    {"sm_polygonOffsetBias", DVAR_TYPE_FLOAT, 2.5, 0, 32, 0x1080},
    {"r_znear", DVAR_TYPE_FLOAT, 4, 0.001, 10000, 0x80},
    {"r_znear_depthhack", DVAR_TYPE_FLOAT, 0.1, 0.001, 16, 0x80},
    {"r_zfar", DVAR_TYPE_FLOAT, 0, 0, FLT_MAX, 0x80},
    {"r_floatz", DVAR_TYPE_BOOL, 1, 0, 0, 0x20},
    {"r_depthPrepass", DVAR_TYPE_BOOL, 0, 0, 0, 0x1},
    {"r_monitor", DVAR_TYPE_INT, 0, 0, 8, 0x21},
    {"r_rendererPreference", DVAR_TYPE_ENUM, 2, 0, 3, 0x21},
    {"r_rendererInUse", DVAR_TYPE_ENUM, 2, 0, 3, 0x40},
    {"r_aspectRatio", DVAR_TYPE_ENUM, 0, 0, 4, 0x21},
    {"r_customMode", DVAR_TYPE_STRING, 0, 0, 0, 0x21},
    {"r_warningRepeatDelay", DVAR_TYPE_FLOAT, 5, 0, 30, 0},
    {"r_picmip_manual", DVAR_TYPE_BOOL, 0, 0, 0, 0x1},
    {"r_picmip", DVAR_TYPE_INT, 0, 0, 3, 0x1},
    {"r_picmip_bump", DVAR_TYPE_INT, 0, 0, 3, 0x1},
    {"r_picmip_spec", DVAR_TYPE_INT, 0, 0, 3, 0x1},
    {"r_picmip_water", DVAR_TYPE_INT, 0, 0, 1, 0x21},
    {"r_lightMap", DVAR_TYPE_ENUM, 1, 0, 4, 0x80},
    {"r_colorMap", DVAR_TYPE_ENUM, 1, 0, 4, 0x80},
    {"r_specularMap", DVAR_TYPE_ENUM, 1, 0, 4, 0x80},
    {"r_normalMap", DVAR_TYPE_ENUM, 1, 0, 2, 0x80},
    {"r_fullbright", DVAR_TYPE_BOOL, 0, 0, 0, 0x80},
    {"r_debugShader", DVAR_TYPE_ENUM, 0, 0, 5, 0x80},
    {"r_showPixelCost", DVAR_TYPE_ENUM, 0, 0, 4, 0x80},
    {"r_outdoorAwayBias", DVAR_TYPE_FLOAT, 32, -FLT_MAX, FLT_MAX, 0x1000},
    {"r_outdoorDownBias", DVAR_TYPE_FLOAT, 0, -FLT_MAX, FLT_MAX, 0x1000},
    {"r_outdoorFeather", DVAR_TYPE_FLOAT, 8, -FLT_MAX, FLT_MAX, 0x1000},
    {"r_warm_dpvs", DVAR_TYPE_BOOL, 0, 0, 0, 0},
    {"r_dlightLimit", DVAR_TYPE_INT, 4, 0, 4, 0},
    {"r_dobjLimit", DVAR_TYPE_INT, 512, 0, 1024, 0x80},
    {"r_modelLimit", DVAR_TYPE_INT, 1024, 0, 1024, 0x80},
    {"r_brushLimit", DVAR_TYPE_INT, 512, 0, 1024, 0x80},
    // Colours as packed bytes: red in the low byte, alpha in the high one.
    {"r_lightTweakAmbientColor", DVAR_TYPE_COLOR, 0xFF0000FF, 0, 0, 0x240},
    {"r_lightTweakSunColor", DVAR_TYPE_COLOR, 0xFF00FF00, 0, 0, 0x280},
    {"r_lightTweakSunDiffuseColor", DVAR_TYPE_COLOR, 0xFFFF0000, 0, 0, 0x240},
    {"developer", DVAR_TYPE_INT, 0, 0, 2, 0},
    {"sv_cheats", DVAR_TYPE_BOOL, 0, 0, 0, 0x48},
};

// Works in two passes over the same table: the flags are noted before the renderer registers, then
// every row is compared with the dvar that results. Taking the notes afterwards would make the
// flag check accept anything.
TEST_F(RendererDvarsTest, SettingsHaveTheirDefaultsRangesAndFlags)
{
    // The dvar system registers "sv_cheats" itself: the renderer adds flags.
    uint16_t before[sizeof(kSettings) / sizeof(kSettings[0])] = {};
    // The array runs parallel to the table, so entry i belongs to row i.
    for (size_t i = 0; i < sizeof(kSettings) / sizeof(kSettings[0]); ++i)
    {
        const Dvar *dvar = Dvar_FindVar(kSettings[i].name);
        // A dvar that doesn't exist yet counts as having no flags, and its row then has to name
        // all of them.
        before[i] = dvar ? dvar->flags : 0;
    }
    R_RegisterDvarsFor(6);
    for (const SettingRow &row : kSettings)
    {
        // Adds the dvar's name to each failure below, which would otherwise show only two numbers.
        SCOPED_TRACE(row.name);
        const Dvar *dvar = Dvar_FindVar(row.name);
        // Stops at the first missing dvar, since every check after it reads through the pointer.
        ASSERT_NE(nullptr, dvar);
        EXPECT_EQ(row.type, dvar->type);
        // The row's index is recovered from its address, which works only because the loop
        // variable is a reference into the table; a copy would give a meaningless offset. For
        // sv_cheats the result must be its earlier flags with 0x48 added, and no other bit.
        EXPECT_EQ(before[&row - kSettings] | row.flags, dvar->flags);
        // The defaults are read from the reset value rather than the current one, so the check
        // concerns what the registration declared and not what the dvar happens to hold.
        switch (row.type)
        {
        case DVAR_TYPE_BOOL:
            // A boolean has no range to compare.
            EXPECT_EQ(row.value != 0, dvar->reset.enabled);
            break;
        case DVAR_TYPE_INT:
            EXPECT_EQ((int)row.value, dvar->reset.integer);
            EXPECT_EQ((int)row.min, dvar->domain.integer.min);
            EXPECT_EQ((int)row.max, dvar->domain.integer.max);
            break;
        case DVAR_TYPE_FLOAT:
            // Both sides must be single precision. The table's 0.9 is a double, and the float
            // nearest to it widens to a slightly different number, so comparing without the cast
            // would fail. FLT_MAX survives the round trip unchanged.
            EXPECT_EQ((float)row.value, dvar->reset.value);
            EXPECT_EQ((float)row.min, dvar->domain.value.min);
            EXPECT_EQ((float)row.max, dvar->domain.value.max);
            break;
        case DVAR_TYPE_ENUM:
            EXPECT_EQ((int)row.value, dvar->reset.integer);
            // The domain stores how many names there are. r_texFilterMipMode has 4, so strings[3],
            // read further down, is its last one.
            EXPECT_EQ((int)row.max, dvar->domain.enumeration.stringCount);
            break;
        case DVAR_TYPE_COLOR:
            // Goes through an unsigned type because a colour with full alpha, such as 0xFF0000FF,
            // is larger than the greatest int. In 0xFF00FF00 the second lowest byte is the set
            // one, which is green.
            EXPECT_EQ((uint32_t)row.value, dvar->reset.unsignedInt);
            break;
        // Reached by the string row, r_customMode, whose default is the empty string. A row of a
        // vector type would land here as well, so it needs a case of its own before it can be
        // added to the table.
        default:
            EXPECT_STREQ("", dvar->reset.string);
            break;
        }
    }
    // The value names that other code and config files write.
    EXPECT_STREQ("Force Mipmaps Off", r_texFilterMipMode->domain.enumeration.strings[3]);
    // Each name checked in this group is the last of its enum: index 2 of 3 here, index 4 of 5 for
    // r_clear. A name inserted or dropped ahead of it therefore shifts it and fails the check.
    EXPECT_STREQ("supersample (nice)", r_aaAlpha->domain.enumeration.strings[2]);
    EXPECT_STREQ("fog color", r_clear->domain.enumeration.strings[4]);
    // Index 2 is also the default value of this dvar in the table above, so the name and the
    // number have to stay together.
    EXPECT_STREQ("Default", r_rendererInUse->domain.enumeration.strings[2]);
    EXPECT_STREQ("wide 16:9", r_aspectRatio->domain.enumeration.strings[3]);
    EXPECT_STREQ("basisNormal", r_debugShader->domain.enumeration.strings[4]);
}

// Uses exact equality on purpose. Nine significant digits are enough to single out one float, so a
// default that was rounded to fewer digits, or computed another way, fails even when it differs
// only in the last bit.
TEST_F(RendererDvarsTest, EffectDefaultsAreExactSinglePrecisionValues)
{
    R_RegisterDvarsFor(6);
    EXPECT_EQ(0.0215147007f, r_flameFX_magnitude->reset.value);
    EXPECT_EQ(0.0688475966f, r_flameFX_brightness->reset.value);
    // Vector defaults are sampled at one component each; index 3 is the fourth, which only a
    // four-component dvar has.
    EXPECT_EQ(0.511918008f, r_flameFX_distortionScaleFactor->reset.vector[3]);
    EXPECT_EQ(1.02380002f, r_flameFX_darkTint->reset.vector[1]);
    EXPECT_EQ(0.0219609998f, r_waterSheetingFX_distortionScaleFactor->reset.vector[0]);
    EXPECT_EQ(4.4405098f, r_waterSheetingFX_radius->reset.value);
    EXPECT_EQ(0.85f, r_filmTweakLightTint->reset.vector[2]);
    // The upper end of the range, not the default.
    EXPECT_EQ(60.0f, r_flameFX_FPS->domain.value.max);
    // These are checked for their type as well, since a vector dvar of fewer components would lack
    // the fourth value. One minimum and one maximum serve all four components.
    for (const Dvar *vec4 : {r_motionblur_blurOrigin, r_flameFX_distortionScaleFactor,
                             r_waterSheetingFX_distortionScaleFactor})
    {
        EXPECT_EQ(DVAR_TYPE_VEC4, vec4->type) << vec4->name;
        EXPECT_EQ(0.0f, vec4->domain.value.min) << vec4->name;
        EXPECT_EQ(1.0f, vec4->domain.value.max) << vec4->name;
    }
}

// Needs no dvar table, because the function works from the processor count alone; that is why it
// doesn't use the fixture.
TEST(RendererWorkerThreads, UsableCountFollowsTheProcessors)
{
    // Pairs of processors and usable workers. They fit two processors kept back, with a floor of 2
    // and a ceiling of 8: 5 gives 3 and 10 gives 8, while 1 would fall below the floor and 32
    // would pass the ceiling. The same 2 and 8 bound r_smp_worker_threads.
    const int cases[][2] = {{1, 2}, {2, 2}, {4, 2}, {5, 3}, {6, 4}, {8, 6}, {10, 8}, {11, 8}, {32, 8}};
    for (const auto &c : cases)
        EXPECT_EQ(c[1], R_UsableWorkerThreadCount(c[0])) << c[0] << " processors";
}

// Registers twice because the number of switches comes from the thread setting, while their state
// comes from the processors. With six processors the first pass makes four switches; the second,
// with the setting at 8, makes eight and leaves the upper four off.
TEST_F(RendererDvarsTest, SixProcessorsLeaveWorkersFourToSevenOff)
{
    R_RegisterDvarsFor(6);
    // Nobody has set the thread count yet, so this is the default derived from six processors.
    EXPECT_EQ(4, r_smp_worker_threads->current.integer);
    EXPECT_EQ(nullptr, Dvar_FindVar("r_smp_worker_thread4"));

    // Only the switches below the thread count exist; raise it and start again.
    Dvar_SetInt(r_smp_worker_threads, 8, DVAR_SOURCE_INTERNAL);
    // The second registration must keep the 8 that was just set; falling back to the default of 4
    // would leave entries 4 to 7 null.
    R_RegisterDvarsFor(6);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const Dvar *dvar = r_smp_worker_thread[i];
        ASSERT_NE(nullptr, dvar);
        // The renderer's array and the table must lead to the same record, otherwise a change made
        // by name would not reach the renderer.
        EXPECT_EQ(dvar, Dvar_FindVar(("r_smp_worker_thread" + std::to_string(i)).c_str()));
        // The border is the usable count for six processors, not the setting, which is 8 by now.
        if (i < 4)
        {
            EXPECT_TRUE(dvar->current.enabled);
            // Compares the complete flags, so a switch that works must not be read-only or carry
            // anything else.
            EXPECT_EQ(DVAR_EXTERNAL, dvar->flags);
            EXPECT_STREQ("Enable worker thread", dvar->description);
        }
        else
        {
            EXPECT_FALSE(dvar->current.enabled);
            // Read-only, so an unusable worker can't be switched on later by a user's setting.
            EXPECT_EQ(DVAR_READ_ONLY, dvar->flags);
            EXPECT_STREQ("Worker thread always disabled; not enough hardware threads", dvar->description);
        }
    }
}

// Twelve processors are enough for all eight workers, so the processor count gives no reason to
// turn any off. Whatever is off here is off because of sys_smp_allowed alone.
TEST_F(RendererDvarsTest, WithoutMultiThreadingEveryWorkerIsOffAndReadOnly)
{
    // Must precede the registration, which decides the switches' state and flags.
    Dvar_SetBool(Dvar_FindVar("sys_smp_allowed"), false);
    R_RegisterDvarsFor(12);
    // Forbidding threads doesn't lower the setting. The ASSERT also guards the loop, since a
    // smaller count would mean fewer than eight switches.
    ASSERT_EQ(8, r_smp_worker_threads->current.integer);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, r_smp_worker_thread[i]);
        EXPECT_FALSE(r_smp_worker_thread[i]->current.enabled);
        EXPECT_EQ(DVAR_READ_ONLY, r_smp_worker_thread[i]->flags);
    }
}

// The common start-up registers the thread count first; the renderer's
// registration keeps that record and its value.
TEST_F(RendererDvarsTest, KeepsTheCommonStartUpsThreadCount)
{
    // Stands in for the common start-up, with a default of its own, 2. Eight processors would give
    // the renderer a default of 6, so the 3 set next can be mistaken for neither of them.
    const Dvar *common = Dvar_RegisterInt("r_smp_worker_threads", 2, 2, 8, 0, "Number of worker threads");
    Dvar_SetInt(common, 3, DVAR_SOURCE_INTERNAL);
    R_RegisterDvarsFor(8);
    // Compares pointers: registering a known name must return the existing record, so whoever
    // registered it first still holds a valid dvar.
    EXPECT_EQ(common, r_smp_worker_threads);
    EXPECT_EQ(3, r_smp_worker_threads->current.integer);
    // A count of 3 means switches 0 to 2. Entry 3 has to be null even when an earlier test in this
    // process had filled all eight, so registration must also clear the entries it doesn't use.
    EXPECT_NE(nullptr, r_smp_worker_thread[2]);
    EXPECT_EQ(nullptr, r_smp_worker_thread[3]);
}

// Registers, changes one dvar of each of several types, registers again and looks for the changes.
// Each new value differs from the default, so a registration that reset them could not go
// unnoticed.
TEST_F(RendererDvarsTest, RegisteringAgainKeepsWhatTheUserSet)
{
    // Holds even after other tests have registered the dvars, because SetUp began a new table.
    EXPECT_FALSE(R_AreDvarsRegistered());
    R_RegisterDvarsFor(6);
    ASSERT_TRUE(R_AreDvarsRegistered());
    // The address and the count are kept from the first registration; the second must neither
    // replace a record nor add one.
    const Dvar *gamma = r_gamma;
    const int count = Dvar_GetCount();

    Dvar_SetFromString(r_gamma, "1.5", DVAR_SOURCE_CONSOLE);
    // An enum is set by its name here and read back as an index below, where "Force Bilinear" must
    // be 2.
    Dvar_SetFromString(r_texFilterMipMode, "Force Bilinear", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(r_dlightLimit, "2", DVAR_SOURCE_CONSOLE);
    // Three numbers in one string; the middle one, 0.6, is the component checked afterwards.
    Dvar_SetFromString(r_waterSheetingFX_darkTint, "0.5 0.6 0.7", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(Dvar_FindVar("r_sunflare_max_size"), "1200", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(r_customMode, "1024x768", DVAR_SOURCE_CONSOLE);   // latched

    R_RegisterDvarsFor(6);
    EXPECT_EQ(gamma, r_gamma);
    // A dvar registered a second time under a slightly different name would raise this count.
    EXPECT_EQ(count, Dvar_GetCount());
    EXPECT_FLOAT_EQ(1.5f, r_gamma->current.value);
    EXPECT_EQ(2, r_texFilterMipMode->current.integer);
    EXPECT_EQ(2, r_dlightLimit->current.integer);
    EXPECT_FLOAT_EQ(0.6f, r_waterSheetingFX_darkTint->current.vector[1]);
    EXPECT_FLOAT_EQ(1200.0f, Dvar_FindVar("r_sunflare_max_size")->current.value);
    // A latched value takes effect when the renderer registers again.
    EXPECT_STREQ("1024x768", r_customMode->current.string);
    // The same flags as in the settings table, so applying the latched value and registering again
    // neither added nor removed any.
    EXPECT_EQ(0x21, r_customMode->flags);

    // A dvar table started afresh holds none of the renderer's dvars.
    Dvar_Shutdown();
    // No renderer function runs between here and the next check, so the answer has to follow from
    // the table itself and not from a note that registration once took place.
    Dvar_Init();
    EXPECT_FALSE(R_AreDvarsRegistered());
}

// Reflection probes are captured at the neutral gamma.
TEST_F(RendererDvarsTest, ProbeGenerationResetsTheGamma)
{
    // The first registration only creates the dvars, so that the gamma and the probe switch can be
    // set; the reset is expected from the later ones.
    R_RegisterDvarsFor(6);
    // Inside the range of 0.5 to 3 and away from the default of 0.9, so both keeping and resetting
    // it can be seen.
    Dvar_SetFloat(r_gamma, 2.0f, DVAR_SOURCE_INTERNAL);
    Dvar_SetBool(Dvar_FindVar("r_reflectionProbeGenerate"), true);
    R_RegisterDvarsFor(6);
    // The probe switch alone must not touch the gamma: without a "dedicated" dvar the 2.0 stays.
    EXPECT_FLOAT_EQ(2.0f, r_gamma->current.value) << "no \"dedicated\": not a client start";

    // A value of 0 says this is not a dedicated server, which supplies the second condition for
    // the reset.
    Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_LATCHED, "True if this is a dedicated server");
    R_RegisterDvarsFor(6);
    // Back at the default, although registering again otherwise keeps what was set.
    EXPECT_FLOAT_EQ(0.9f, r_gamma->current.value);
}
} // namespace
