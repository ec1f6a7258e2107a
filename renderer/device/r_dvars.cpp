// The renderer's dvars: one table in registration order, one handle per dvar
// that the renderer reads directly. Registering again keeps every value the
// user set (the dvar system only merges flags and descriptions), so start-up
// may run it twice: once when the client hands its parameters over, once in
// R_Init.
#include "renderer/device/r_dvars.h"

#include <float.h>
#include <limits.h>

#include "core/core.h"

namespace
{
// Renderer use of flag 0x200: the light-tweak dvars and "r_displayRefresh".
constexpr uint16_t R_DVAR_TWEAK = 0x200;

// Short names for the dvar flags, so that a table row stays readable. They are combined with | in
// the rows; the result is an int, and passing it to a helper's uint16_t parameter turns it back
// into the type the record stores.
constexpr uint16_t ARCHIVE = DVAR_ARCHIVE;
// Rows with this flag describe things such as the window mode, the sample count, v-sync and the
// monitor. A dvar holds a latched value beside its current one, which is why R_SetModeNames has to
// check both when a list of names shrinks.
constexpr uint16_t LATCHED = DVAR_LATCHED;
// Used for rows that report a state, such as "r_rendererInUse", and for the worker switches that
// R_RegisterWorkerThreadDvars turns off because there are too few hardware threads.
constexpr uint16_t READ_ONLY = DVAR_READ_ONLY;
constexpr uint16_t CHEAT = DVAR_CHEAT_PROTECTED;
constexpr uint16_t SAVED = DVAR_SAVED;

// Name lists for the enum dvars. A name's position is the dvar's integer value, and the defaults
// in the table are such positions, so inserting or reordering names changes what existing defaults
// mean. Each list ends in a null pointer because registration is given no count. The arrays are
// not const themselves, since the record's enumNames field is a plain const char ** and would not
// accept a const array.
const char *s_mipModeNames[] = {"Unchanged", "Force Trilinear", "Force Bilinear", "Force Mipmaps Off", nullptr};
const char *s_debugShaderNames[] = {"none", "normal", "basisTangent", "basisBinormal", "basisNormal", nullptr};
// "r_gpuSync" defaults to index 1, which is "adaptive".
const char *s_gpuSyncNames[] = {"off", "adaptive", "aggressive", nullptr};
// Shared by "r_lightMap", "r_colorMap" and "r_specularMap". All three default to index 1,
// "Unchanged", so a change to this list affects them together.
const char *s_mapNames[] = {"Black", "Unchanged", "White", "Gray", nullptr};
// Shorter than the list for the other maps, yet "Unchanged" sits at index 1 in both, so the four
// map overrides have the same default number.
const char *s_normalMapNames[] = {"Flat", "Unchanged", nullptr};
const char *s_pixelCostNames[] = {"off", "timing", "use depth", "ignore depth", nullptr};
const char *s_aaAlphaNames[] = {"off", "dither (fast)", "supersample (nice)", nullptr};
// "r_clear" defaults to index 2, "blink". The two colours that go with it are separate dvars,
// "r_clearColor" and "r_clearColor2".
const char *s_clearNames[] = {"never", "dev-only blink", "blink", "steady", "fog color", nullptr};
const char *s_fbColorDebugNames[] = {"None", "Screen", "Feedback", nullptr};
// Indexes 0 to 3 are the four levels of detail; index 4, "none", forces nothing and is the default
// of "r_forceLod". A new level placed before "none" would need that default raised with it.
const char *s_forceLodNames[] = {"high", "medium", "low", "lowest", "none", nullptr};
// "r_rendererPreference" and "r_rendererInUse" share this list, so their integers can be compared
// directly. Both start at index 2, "Default".
const char *s_rendererNames[] = {"Shader model 2.0", "Shader model 3.0", "Default", nullptr};
const char *s_aspectRatioNames[] = {"auto", "standard", "wide 16:10", "wide 16:9", nullptr};

// One row of the dvar table, flat enough to hold a dvar of any type. The type field decides which
// of the other fields R_RegisterDvarDef reads; the helpers below set the rest to zero or null.
// Those helpers fill the record by position, so adding, removing or moving a field means editing
// all eight of them, and a mistake between neighbouring fields of the same type would still
// compile.
struct RDvarDef
{
    // Besides being the place to store the result, this address identifies the row:
    // R_RegisterDvarsFor compares it with &r_gamma, &r_smp_worker_threads and
    // &r_warningRepeatDelay to find the rows that need extra work. A null handle matches none of
    // them and is not written through.
    const Dvar **handle;   // null for dvars whose handle another subsystem keeps
    const char *name;
    DvarType type;
    uint16_t flags;
    float value[4];   // bool, float, vector and colour defaults
    // The range read for float and three-component dvars; a vector's three components share it.
    // Integers have their own pair below, because a float cannot hold limits such as INT_MAX
    // exactly.
    float min;
    float max;
    // Serves two types: for an int dvar it is the value itself, for an enum dvar the position in
    // enumNames.
    int integer;   // int default, enum default index
    int intMin;
    int intMax;
    const char **enumNames;
    const char *text;   // string default
    const char *description;
};

// The eight helpers from here on build table rows, one per dvar type, so that a row names just the
// values its type uses. They are constexpr and get constant arguments, so the table is initialised
// before any run-time initialisation in the program and can be read at any point of start-up. This
// one keeps the bool as 1.0 or 0.0 in value[0], which R_RegisterDvarDef turns back with a test
// against zero.
constexpr RDvarDef B(const Dvar **h, const char *name, bool v, uint16_t flags, const char *desc)
{
    return {h, name, DVAR_TYPE_BOOL, flags, {v ? 1.0f : 0.0f, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr, nullptr, desc};
}

// Does not check the default against the range. One row depends on that: "r_smp_worker_threads" is
// written with default 0 and range 2 to 8, and R_RegisterDvarsFor puts a real default in its place
// before the dvar is registered.
constexpr RDvarDef I(const Dvar **h, const char *name, int v, int min, int max, uint16_t flags, const char *desc)
{
    return {h, name, DVAR_TYPE_INT, flags, {0, 0, 0, 0}, 0, 0, v, min, max, nullptr, nullptr, desc};
}

// The order is default, minimum, maximum: 0.9f, 0.5f, 3.0f for "r_gamma" means a default of 0.9 in
// a range of 0.5 to 3. All three are plain floats, so swapped arguments would compile without
// complaint.
constexpr RDvarDef F(const Dvar **h, const char *name, float v, float min, float max, uint16_t flags, const char *desc)
{
    return {h, name, DVAR_TYPE_FLOAT, flags, {v, 0, 0, 0}, min, max, 0, 0, 0, nullptr, nullptr, desc};
}

// One minimum and one maximum cover all three components; a vector with a different range per axis
// cannot be written as a row. The fourth element of value stays 0 and is not read for this type.
constexpr RDvarDef V3(const Dvar **h, const char *name, float x, float y, float z, float min, float max, uint16_t flags,
                      const char *desc)
{
    return {h, name, DVAR_TYPE_VEC3, flags, {x, y, z, 0}, min, max, 0, 0, 0, nullptr, nullptr, desc};
}

// Four-component vectors are fractions: their range is 0 to 1.
constexpr RDvarDef V4(const Dvar **h, const char *name, float x, float y, float z, float w, uint16_t flags,
                      const char *desc)
{
    return {h, name, DVAR_TYPE_VEC4, flags, {x, y, z, w}, 0, 1, 0, 0, 0, nullptr, nullptr, desc};
}

// Takes red, green, blue and alpha as fractions, so 1, 0, 0, 1 is opaque red. A colour has no
// range argument, and both limits are left at 0.
constexpr RDvarDef C(const Dvar **h, const char *name, float r, float g, float b, float a, uint16_t flags,
                     const char *desc)
{
    return {h, name, DVAR_TYPE_COLOR, flags, {r, g, b, a}, 0, 0, 0, 0, 0, nullptr, nullptr, desc};
}

// The default is a position in the names list, counted from 0, and it is not checked against the
// list's length here. For example, "r_aaAlpha" passes 1, which selects "dither (fast)". The list
// is kept by pointer, so it has to outlive the table; the arrays above are static for that reason.
constexpr RDvarDef E(const Dvar **h, const char *name, int v, const char **names, uint16_t flags, const char *desc)
{
    return {h, name, DVAR_TYPE_ENUM, flags, {0, 0, 0, 0}, 0, 0, v, 0, 0, names, nullptr, desc};
}

// A string has neither numbers nor a range; its default travels in the text field, which the other
// helpers set to null.
constexpr RDvarDef S(const Dvar **h, const char *name, const char *v, uint16_t flags, const char *desc)
{
    return {h, name, DVAR_TYPE_STRING, flags, {0, 0, 0, 0}, 0, 0, 0, 0, 0, nullptr, v, desc};
}

// In registration order. The worker-thread switches follow
// "r_smp_worker_threads" and the reflection-probe dvars follow
// "r_warningRepeatDelay" (R_RegisterDvarsFor adds them there).
const RDvarDef s_dvarDefs[] = {
    I(&r_ignore, "r_ignore", 1, INT_MIN, INT_MAX, CHEAT, "Used for debugging anything"),
    I(&vid_xpos, "vid_xpos", 3, -4096, 4096, ARCHIVE, "Game window horizontal position"),
    I(&vid_ypos, "vid_ypos", 22, -4096, 4096, ARCHIVE, "Game window vertical position"),
    B(&r_fullscreen, "r_fullscreen", true, ARCHIVE | LATCHED, "Display game full screen"),
    F(&r_gamma, "r_gamma", 0.9f, 0.5f, 3.0f, ARCHIVE, "Gamma value"),
    B(&r_ignorehwgamma, "r_ignorehwgamma", false, ARCHIVE | LATCHED, "Ignore hardware gamma"),
    I(&r_texFilterAnisoMax, "r_texFilterAnisoMax", 16, 1, 16, ARCHIVE,
      "Maximum anisotropy to use for texture filtering"),
    B(&r_texFilterDisable, "r_texFilterDisable", false, CHEAT, "Disables all texture filtering (uses nearest only)"),
    I(&r_texFilterAnisoMin, "r_texFilterAnisoMin", 1, 1, 16, ARCHIVE,
      "Minimum anisotropy to use for texture filtering (overridden by max)"),
    E(&r_texFilterMipMode, "r_texFilterMipMode", 0, s_mipModeNames, ARCHIVE,
      "Forces all mipmaps to use a particular blend between levels (or disables mipping)"),
    F(&r_texFilterMipBias, "r_texFilterMipBias", 0.0f, -16.0f, 15.99f, CHEAT, "Change the mipmap bias"),
    B(&r_fullbright, "r_fullbright", false, CHEAT, "Toggles rendering without lighting"),
    E(&r_debugShader, "r_debugShader", 0, s_debugShaderNames, CHEAT, "Enable shader debugging information"),
    B(&r_lightConflicts, "r_lightConflicts", false, CHEAT,
      "Draw each lit world surface by itself to show lightmap and reflection probe changes"),
    E(&r_gpuSync, "r_gpuSync", 1, s_gpuSyncNames, 0, "GPU synchronization type"),
    B(&r_multiGpu, "r_multiGpu", false, ARCHIVE, "Use multiple GPUs"),
    B(&r_skinCache, "r_skinCache", true, 0, "Enable cache for vertices of animated models"),
    B(&r_fastSkin, "r_fastSkin", false, 0, "Enable fast model skinning"),
    B(&r_smc_enable, "r_smc_enable", true, 0, "Enable static model cache"),
    B(&r_pretess, "r_pretess", true, 0, "Batch surfaces to reduce primitive count"),
    F(&r_lodScaleRigid, "r_lodScaleRigid", 1.0f, 1.0f, 4.0f, 0,
      "Scale the level of detail distance for rigid models (larger reduces detail)"),
    F(&r_lodBiasRigid, "r_lodBiasRigid", 0.0f, -1000.0f, 0.0f, 0,
      "Bias the level of detail distance for rigid models (negative increases detail)"),
    F(&r_lodScaleSkinned, "r_lodScaleSkinned", 1.0f, 1.0f, 4.0f, 0,
      "Scale the level of detail distance for skinned models (larger reduces detail)"),
    F(&r_lodBiasSkinned, "r_lodBiasSkinned", 0.0f, -1000.0f, 0.0f, 0,
      "Bias the level of detail distance for skinned models (negative increases detail)"),
    F(&r_fovScaleThresholdSkinned, "r_fovScaleThresholdSkinned", 2.3f, 0.0f, FLT_MAX, 0,
      "Field of view change past which skinned models choose their level of detail again"),
    F(&r_fovScaleThresholdRigid, "r_fovScaleThresholdRigid", 2.3f, 0.0f, FLT_MAX, 0,
      "Field of view change past which rigid models choose their level of detail again"),
    F(&r_sizeCull, "r_sizeCull", 0.0f, 0.0f, 1.0f, 0, "Cull models whose screen size falls below this"),
    F(&r_prepassSizeCull, "r_prepassSizeCull", 0.0f, 0.0f, 1.0f, 0,
      "Leave models smaller than this out of the depth prepass"),
    B(&r_cycleSizeCull, "r_cycleSizeCull", false, CHEAT, "Turn size culling off every other half second"),
    I(&r_cosmeticCullMin, "r_cosmeticCullMin", 16, 0, 16, 0, "Distance at which cosmetic models start to fade"),
    I(&r_cosmeticCullMax, "r_cosmeticCullMax", 16, 0, 65536, 0, "Distance at which cosmetic models are culled"),
    B(&r_worldLod, "r_worldLod", false, CHEAT, "Set to zero to force world lods to highest"),
    F(&r_znear, "r_znear", 4.0f, 0.001f, 10000.0f, CHEAT, "Things closer than this aren't drawn"),
    F(&r_znear_depthhack, "r_znear_depthhack", 0.1f, 0.001f, 16.0f, CHEAT, "Viewmodel near clip plane"),
    F(&r_zfar, "r_zfar", 0.0f, 0.0f, FLT_MAX, CHEAT,
      "Change the distance at which culling fog reaches 100% opacity; 0 is off"),
    B(&r_fog, "r_fog", true, CHEAT, "Set to 0 to disable fog"),
    F(&r_polygonOffsetScale, "r_polygonOffsetScale", -1.0f, -4.0f, 0.0f, ARCHIVE,
      "Offset scale for decal polygons; bigger values z-fight less but poke through walls more"),
    F(&r_polygonOffsetBias, "r_polygonOffsetBias", -1.0f, -16.0f, 0.0f, ARCHIVE,
      "Offset bias for decal polygons; bigger values z-fight less but poke through walls more"),
    B(&r_picmip_manual, "r_picmip_manual", false, ARCHIVE,
      "If 0, picmip is set automatically. If 1, picmip is set based on the other r_picmip dvars."),
    I(&r_picmip, "r_picmip", 0, 0, 3, ARCHIVE,
      "Picmip level of color maps. If r_picmip_manual is 0, this is read-only."),
    I(&r_picmip_bump, "r_picmip_bump", 0, 0, 3, ARCHIVE,
      "Picmip level of normal maps. If r_picmip_manual is 0, this is read-only."),
    I(&r_picmip_spec, "r_picmip_spec", 0, 0, 3, ARCHIVE,
      "Picmip level of specular maps. If r_picmip_manual is 0, this is read-only."),
    I(&r_picmip_water, "r_picmip_water", 0, 0, 1, ARCHIVE | LATCHED, "Picmip level of water maps."),
    B(&r_detail, "r_detail", true, ARCHIVE, "Allows shaders to use detail textures"),
    B(&r_normal, "r_normal", true, ARCHIVE, "Allows shaders to use normal maps"),
    B(&r_specular, "r_specular", true, ARCHIVE, "Allows shaders to use phong specular lighting"),
    B(&r_envMapSpecular, "r_envMapSpecular", true, CHEAT, "Enables environment map specular lighting"),
    E(&r_lightMap, "r_lightMap", 1, s_mapNames, CHEAT, "Replace all lightmaps with pure black or pure white"),
    E(&r_colorMap, "r_colorMap", 1, s_mapNames, CHEAT, "Replace all color maps with pure black or pure white"),
    E(&r_normalMap, "r_normalMap", 1, s_normalMapNames, CHEAT, "Replace all normal maps with a flat normal map"),
    E(&r_specularMap, "r_specularMap", 1, s_mapNames, CHEAT,
      "Replace all specular maps with pure black (off) or pure white (super shiny)"),
    F(&r_specularColorScale, "r_specularColorScale", 2.5f, 0.0f, 100.0f, CHEAT,
      "Set greater than 1 to brighten specular highlights"),
    F(&r_diffuseColorScale, "r_diffuseColorScale", 1.0f, 0.0f, 100.0f, CHEAT,
      "Globally scale the diffuse color of all point lights"),
    B(&r_useLayeredMaterials, "r_useLayeredMaterials", false, 0,
      "Set to true to use layered materials on shader model 3 hardware"),
    B(&r_loadForRenderer, "r_loadForRenderer", true, LATCHED, "Create all renderer data needed for rendering"),
    B(&r_resampleScene, "r_resampleScene", true, CHEAT,
      "Upscale the frame buffer with sharpen filter and color correction."),
    B(&r_showPenetration, "r_showPenetration", false, CHEAT, "Show the penetration depth of bullets"),
    E(&r_showPixelCost, "r_showPixelCost", 0, s_pixelCostNames, CHEAT,
      "Shows how expensive it is to draw every pixel on the screen"),
    F(&r_debugLineWidth, "r_debugLineWidth", 1.0f, 1.0f, 32.0f, ARCHIVE, "Width of server side debug lines"),
    I(&r_vc_makelog, "r_vc_makelog", 0, 0, 2, LATCHED,
      "Enable logging of light grid points for the vis cache.  1 starts from scratch, 2 appends."),
    I(&r_vc_showlog, "r_vc_showlog", 0, 0, 1024, 0, "Show this many rows of light grid points for the vis cache"),
    B(&r_showLightGrid, "r_showLightGrid", false, CHEAT, "Show light grid debugging information"),
    B(&r_showMissingLightGrid, "r_showMissingLightGrid", false, CHEAT,
      "Use rainbow colors for entities that are outside the light grid"),
    B(&r_cacheSModelLighting, "r_cacheSModelLighting", true, 0,
      "Speed up static model lighting by caching previous results"),
    B(&r_cacheModelLighting, "r_cacheModelLighting", true, 0, "Speed up model lighting by caching previous results"),
    F(&r_lightTweakAmbient, "r_lightTweakAmbient", 0.1f, 0.0f, 1.0f, R_DVAR_TWEAK | CHEAT, "Ambient light strength"),
    F(&r_lightTweakDiffuseFraction, "r_lightTweakDiffuseFraction", 0.5f, 0.0f, 1.0f, R_DVAR_TWEAK | CHEAT,
      "Diffuse light fraction"),
    F(&r_lightTweakSunLight, "r_lightTweakSunLight", 1.0f, 0.0f, 4.0f, R_DVAR_TWEAK | CHEAT, "Sunlight strength"),
    C(&r_lightTweakAmbientColor, "r_lightTweakAmbientColor", 1.0f, 0.0f, 0.0f, 1.0f, R_DVAR_TWEAK | READ_ONLY,
      "Light ambient color"),
    C(&r_lightTweakSunColor, "r_lightTweakSunColor", 0.0f, 1.0f, 0.0f, 1.0f, R_DVAR_TWEAK | CHEAT, "Sun color"),
    C(&r_lightTweakSunDiffuseColor, "r_lightTweakSunDiffuseColor", 0.0f, 0.0f, 1.0f, 1.0f, R_DVAR_TWEAK | READ_ONLY,
      "Sun diffuse color"),
    V3(&r_lightTweakSunDirection, "r_lightTweakSunDirection", 0.0f, 0.0f, 0.0f, -360.0f, 360.0f,
       R_DVAR_TWEAK | CHEAT | SAVED, "Sun direction in degrees"),
    B(&r_envMapOverride, "r_envMapOverride", false, CHEAT, "Use the environment map dvars instead of the material's"),
    F(&r_envMapMinIntensity, "r_envMapMinIntensity", 0.2f, 0.0f, 2.0f, CHEAT,
      "Environment map intensity at grazing angles when overriding"),
    F(&r_envMapMaxIntensity, "r_envMapMaxIntensity", 0.5f, 0.01f, 2.0f, CHEAT,
      "Environment map intensity head-on when overriding"),
    F(&r_envMapExponent, "r_envMapExponent", 5.0f, 0.05f, 20.0f, CHEAT,
      "Fresnel exponent of the environment map when overriding"),
    F(&r_envMapSunIntensity, "r_envMapSunIntensity", 2.0f, 0.0f, 4.0f, CHEAT,
      "Sun intensity in the environment map when overriding"),
    B(&r_showSunDirectionDebug, "r_showSunDirectionDebug", false, CHEAT, "Draw sun direction debug lines"),
    I(&r_logFile, "r_logFile", 0, 0, INT_MAX, 0, "Write all graphics hardware calls for this many frames to a logfile"),
    B(&r_norefresh, "r_norefresh", false, CHEAT, "Skips all rendering.  Useful for benchmarking."),
    F(&r_scaleViewport, "r_scaleViewport", 1.0f, 0.0f, 1.0f, CHEAT, "Scale 3D viewports by this fraction."),
    B(&r_smp_backend, "r_smp_backend", true, 0, "Process renderer back end in a separate thread"),
    B(&r_smp_worker, "r_smp_worker", true, 0, "Process renderer front end in a separate thread"),
    I(&r_smp_worker_threads, "r_smp_worker_threads", 0, 2, 8, 0, "Number of worker threads"),
    E(&r_aaAlpha, "r_aaAlpha", 1, s_aaAlphaNames, ARCHIVE, "Transparency anti-aliasing method"),
    I(&r_aaSamples, "r_aaSamples", 1, 1, 16, ARCHIVE | LATCHED, "Anti-aliasing sample count; 1 disables anti-aliasing"),
    B(&r_vsync, "r_vsync", true, ARCHIVE | LATCHED,
      "Enable v-sync before drawing the next frame to avoid 'tearing' artifacts."),
    E(&r_clear, "r_clear", 2, s_clearNames, 0, "Controls how the color buffer is cleared"),
    C(&r_clearColor, "r_clearColor", 0.0f, 0.0f, 0.0f, 0.0f, 0,
      "Color to clear the screen to when clearing the frame buffer"),
    C(&r_clearColor2, "r_clearColor2", 0.0f, 0.0f, 0.0f, 0.0f, 0,
      "Color to clear every second frame to (for use during development)"),
    I(&r_dlightLimit, "r_dlightLimit", 4, 0, 4, 0, "Maximum number of dynamic lights drawn simultaneously"),
    F(&r_dlightMaxFullScreenRadius, "r_dlightMaxFullScreenRadius", 1000.0f, 1.0f, 10000.0f, 0,
      "Largest radius of a dynamic light in a full screen view"),
    F(&r_dlightMaxNonFullScreenRadius, "r_dlightMaxNonFullScreenRadius", 200.0f, 1.0f, 10000.0f, 0,
      "Largest radius of a dynamic light in a split screen view"),
    I(&r_dobjLimit, "r_dobjLimit", 512, 0, 1024, CHEAT, "Maximum number of animated models drawn"),
    I(&r_modelLimit, "r_modelLimit", 1024, 0, 1024, CHEAT, "Maximum number of static models drawn"),
    I(&r_brushLimit, "r_brushLimit", 512, 0, 1024, CHEAT, "Maximum number of brush models drawn"),
    F(&r_spotLightFovInnerFraction, "r_spotLightFovInnerFraction", 0.7f, 0.0f, 0.99f, 0,
      "Relative Inner FOV angle for the dynamic spot light. 0 is full fade 0.99 is almost no fade."),
    F(&r_spotLightStartRadius, "r_spotLightStartRadius", 36.0f, 0.0f, 1200.0f, 0,
      "Radius of the circle at the start of the spot light in inches."),
    F(&r_spotLightEndRadius, "r_spotLightEndRadius", 196.0f, 1.0f, 1200.0f, 0,
      "Radius of the circle at the end of the spot light in inches."),
    B(&r_spotLightShadows, "r_spotLightShadows", true, 0, "Enable shadows for spot lights."),
    B(&r_spotLightSModelShadows, "r_spotLightSModelShadows", true, 0, "Enable static model shadows for spot lights."),
    B(&r_spotLightEntityShadows, "r_spotLightEntityShadows", true, 0, "Enable entity shadows for spot lights."),
    F(&r_spotLightBrightness, "r_spotLightBrightness", 14.0f, 0.0f, 16.0f, 0,
      "Brightness scale for spot light to get overbrightness from the 0-1 particle color range."),
    B(&r_drawWater, "r_drawWater", true, ARCHIVE, "Enable water animation"),
    B(&r_lockPvs, "r_lockPvs", false, CHEAT,
      "Lock the viewpoint used for determining what is visible to the current position and direction"),
    B(&r_skipPvs, "r_skipPvs", false, CHEAT, "Skip the determination of what is in the potentially visible set"),
    B(&r_portalBevels, "r_portalBevels", true, CHEAT,
      "Helps cull geometry by angles of portals that are acute when projected onto the screen"),
    B(&r_portalBevelsOnly, "r_portalBevelsOnly", false, CHEAT,
      "Use screen-space bounding box of portals rather than the actual shape of the portal projected onto the screen"),
    I(&r_singleCell, "r_singleCell", 0, 0, 1, CHEAT, "Only draw things in the same cell as the camera."),
    I(&r_portalWalkLimit, "r_portalWalkLimit", 0, 0, 100, CHEAT,
      "Stop portal recursion after this many iterations.  Useful for debugging portal errors."),
    F(&r_portalMinClipArea, "r_portalMinClipArea", 0.02f, 0.0f, 1.0f, 0,
      "Don't clip child portals by a parent portal smaller than this fraction of the screen area."),
    I(&r_portalMinRecurseDepth, "r_portalMinRecurseDepth", 2, 0, 100, 0,
      "Ignore r_portalMinClipArea for portals with fewer than this many parent portals."),
    I(&r_showPortals, "r_showPortals", 0, 0, 3, CHEAT, "Show portals for debugging"),
    E(&r_showFbColorDebug, "r_showFbColorDebug", 0, s_fbColorDebugNames, CHEAT,
      "Show front buffer color debugging information"),
    B(&r_showFloatZDebug, "r_showFloatZDebug", false, CHEAT,
      "Show float z buffer used to eliminate hard edges on particles near geometry"),
    B(&r_floatz, "r_floatz", true, LATCHED, "Allow the float z buffer, which soften particle edges near geometry"),
    B(&r_zFeather, "r_zFeather", true, ARCHIVE, "Enable z feathering (fixes particles clipping into geometry)"),
    B(&r_depthPrepass, "r_depthPrepass", false, ARCHIVE, "Enable depth prepass (usually improves performance)"),
    F(&r_highLodDist, "r_highLodDist", -1.0f, -1.0f, FLT_MAX, CHEAT,
      "Distance for high level of detail; negative keeps the model's own"),
    F(&r_mediumLodDist, "r_mediumLodDist", -1.0f, -1.0f, FLT_MAX, CHEAT,
      "Distance for medium level of detail; negative keeps the model's own"),
    F(&r_lowLodDist, "r_lowLodDist", -1.0f, -1.0f, FLT_MAX, CHEAT,
      "Distance for low level of detail; negative keeps the model's own"),
    F(&r_lowestLodDist, "r_lowestLodDist", -1.0f, -1.0f, FLT_MAX, CHEAT,
      "Distance for lowest level of detail; negative keeps the model's own"),
    E(&r_forceLod, "r_forceLod", 4, s_forceLodNames, CHEAT, "Force all level of detail to this level"),
    B(&r_modelVertColor, "r_modelVertColor", true, 0, "Use model vertex colors"),
    B(&sc_enable, "sc_enable", false, 0, "Enable shadow cookies"),
    I(&sc_blur, "sc_blur", 2, 0, 4, CHEAT, "Enable shadow cookie blur"),
    I(&sc_count, "sc_count", 24, 0, 24, CHEAT, "Number of shadow cookies"),
    I(&sc_debugCasterCount, "sc_debugCasterCount", 24, 0, 24, CHEAT,
      "Show debugging information for the shadow cookie caster count"),
    I(&sc_debugReceiverCount, "sc_debugReceiverCount", 24, 0, 24, CHEAT,
      "Show debugging information for the shadow cookie receiver count"),
    B(&sc_showOverlay, "sc_showOverlay", false, CHEAT, "Show shadow overlay for shadow cookies"),
    B(&sc_showDebug, "sc_showDebug", false, CHEAT, "Show debug information for shadow cookies"),
    I(&sc_wantCount, "sc_wantCount", 12, 0, 24, CHEAT, "Number of desired shadows"),
    I(&sc_wantCountMargin, "sc_wantCountMargin", 1, 0, 24, CHEAT, "Margin of error on number of desired shadows"),
    F(&sc_fadeRange, "sc_fadeRange", 0.25f, 0.0f, 1.0f, CHEAT, "Shadow cookie fade range"),
    F(&sc_shadowInRate, "sc_shadowInRate", 2.0f, 0.0f, 20.0f, CHEAT,
      "Rate at which the shadow cookie horizon moves inwards"),
    F(&sc_shadowOutRate, "sc_shadowOutRate", 5.0f, 0.0f, 20.0f, CHEAT,
      "Rate at which the shadow cookie horizon moves outwards"),
    F(&sc_length, "sc_length", 400.0f, 1.0f, 2000.0f, CHEAT, "Shadow cookie length"),
    F(&sc_offscreenCasterLodBias, "sc_offscreenCasterLodBias", 0.0f, -FLT_MAX, FLT_MAX, CHEAT,
      "Shadow cookie off-screen caster level of detail bias"),
    F(&sc_offscreenCasterLodScale, "sc_offscreenCasterLodScale", 20.0f, 0.0f, FLT_MAX, CHEAT,
      "Shadow cookie off-screen caster level of detail scale"),
    B(&sm_enable, "sm_enable", true, 0, "Enable shadow mapping"),
    B(&sm_sunEnable, "sm_sunEnable", true, 0, "Enable sun shadow mapping from script"),
    B(&sm_spotEnable, "sm_spotEnable", true, 0, "Enable spot shadow mapping from script"),
    I(&sm_maxLights, "sm_maxLights", 4, 0, 4, ARCHIVE, "Limits how many primary lights can have shadow maps"),
    F(&sm_spotShadowFadeTime, "sm_spotShadowFadeTime", 1.0f, 0.01f, 5.0f, 0,
      "How many seconds it takes for a primary light shadow map to fade in or out"),
    F(&sm_lightScore_eyeProjectDist, "sm_lightScore_eyeProjectDist", 64.0f, 0.0f, 1024.0f, 0,
      "When picking shadows for primary lights, measure distance from a point this far in front of the camera."),
    F(&sm_lightScore_spotProjectFrac, "sm_lightScore_spotProjectFrac", 0.125f, 0.0f, 1.0f, 0,
      "When picking shadows for primary lights, measure distance to a point this fraction of the light's radius "
      "along it's shadow direction."),
    B(&sm_sunAlwaysCastsShadow, "sm_sunAlwaysCastsShadow", true, CHEAT,
      "Forces the sun to always cast shadows, even when not chosen"),
    F(&sm_polygonOffsetScale, "sm_polygonOffsetScale", 2.0f, 0.0f, 8.0f, 0, "Shadow map offset scale"),
    F(&sm_polygonOffsetBias, "sm_polygonOffsetBias", 2.5f, 0.0f, 32.0f, CHEAT | SAVED, "Shadow map offset bias"),
    F(&sm_sunSampleSizeNear, "sm_sunSampleSizeNear", 0.25f, 0.0625f, 32.0f, CHEAT | SAVED,
      "Shadow sample size in world units per texel near the eye"),
    V3(&sm_sunShadowCenter, "sm_sunShadowCenter", 0.0f, 0.0f, 0.0f, -FLT_MAX, FLT_MAX, CHEAT | SAVED,
       "Sun shadow center, 0 0 0 means don't override"),
    F(&sm_sunShadowScale, "sm_sunShadowScale", 1.0f, 0.25f, 1.0f, CHEAT | SAVED, "Sun shadow scale optimization"),
    B(&sm_strictCull, "sm_strictCull", true, CHEAT, "Strict shadow map cull"),
    B(&sm_fastSunShadow, "sm_fastSunShadow", true, CHEAT, "Fast sun shadow"),
    B(&sm_qualitySpotShadow, "sm_qualitySpotShadow", true, CHEAT, "Fast spot shadow"),
    B(&sm_fullResSpotShadowEnable, "sm_fullResSpotShadowEnable", false, 0,
      "Draw spot shadows at the shadow map's full resolution"),
    B(&r_blur_allowed, "r_blur_allowed", true, 0, "Allow blur."),
    F(&r_blur, "r_blur", 0.0f, 0.0f, 32.0f, CHEAT, "Dev tweak to blur the screen"),
    B(&r_distortion, "r_distortion", true, ARCHIVE, "Enable distortion"),
    B(&r_glow_allowed, "r_glow_allowed", true, 0, "Allow glow effect."),
    B(&r_flame_allowed, "r_flame_allowed", true, 0, "Allow flame effect."),
    B(&r_glow, "r_glow", true, ARCHIVE, "Enable glow."),
    B(&r_glowUseTweaks, "r_glowUseTweaks", false, CHEAT, "Overide glow with tweak dvar values."),
    B(&r_glowTweakEnable, "r_glowTweakEnable", false, CHEAT, "Tweak dev var; Enable glow"),
    F(&r_glowTweakRadius0, "r_glowTweakRadius0", 5.0f, 0.0f, 32.0f, CHEAT,
      "Tweak dev var; Glow radius in pixels at 640x480"),
    F(&r_glowTweakBloomIntensity0, "r_glowTweakBloomIntensity0", 1.0f, 0.0f, 20.0f, CHEAT,
      "Tweak dev var; Glow bloom intensity"),
    F(&r_glowTweakBloomCutoff, "r_glowTweakBloomCutoff", 0.5f, 0.0f, 1.0f, CHEAT,
      "Tweak dev var; Glow bloom cut off fraction"),
    F(&r_glowTweakBloomDesaturation, "r_glowTweakBloomDesaturation", 0.0f, 0.0f, 1.0f, CHEAT,
      "Tweak dev var; Glow bloom desaturation"),
    F(&r_glowTweakRayExpansion, "r_glowTweakRayExpansion", 0.0f, 0.0f, 4.0f, CHEAT,
      "Tweak dev var; Glow ray expansion"),
    F(&r_glowTweakRayIntensity, "r_glowTweakRayIntensity", 1.0f, 0.0f, 20.0f, CHEAT,
      "Tweak dev var; Glow ray intensity"),
    B(&r_filmUseTweaks, "r_filmUseTweaks", false, CHEAT, "Overide film effects with tweak dvar values."),
    B(&r_filmTweakEnable, "r_filmTweakEnable", false, CHEAT, "Tweak dev var; enable film color effects"),
    F(&r_filmTweakContrast, "r_filmTweakContrast", 1.4f, 0.0f, 4.0f, CHEAT, "Tweak dev var; film color contrast"),
    F(&r_contrast, "r_contrast", 1.0f, 0.0f, 4.0f, CHEAT, "Contrast adjustment"),
    F(&r_brightness, "r_brightness", 0.0f, -1.0f, 1.0f, CHEAT, "Brightness adjustment"),
    F(&r_desaturation, "r_desaturation", 1.0f, 0.0f, 4.0f, CHEAT, "Desaturation adjustment"),
    F(&r_filmTweakBrightness, "r_filmTweakBrightness", 0.0f, -1.0f, 1.0f, CHEAT,
      "Tweak dev var; film color brightness"),
    F(&r_filmTweakDesaturation, "r_filmTweakDesaturation", 0.2f, 0.0f, 1.0f, CHEAT,
      "Tweak dev var; Desaturation applied after all 3D drawing"),
    B(&r_filmTweakInvert, "r_filmTweakInvert", false, CHEAT, "Tweak dev var; enable inverted video"),
    V3(&r_filmTweakDarkTint, "r_filmTweakDarkTint", 0.7f, 0.85f, 1.0f, 0.0f, 2.0f, CHEAT,
       "Tweak dev var; film color dark tint color"),
    V3(&r_filmTweakLightTint, "r_filmTweakLightTint", 1.1f, 1.05f, 0.85f, 0.0f, 2.0f, CHEAT,
       "Tweak dev var; film color light tint color"),
    B(&r_dof_enable, "r_dof_enable", true, ARCHIVE, "Enable the depth of field effect"),
    B(&r_dof_tweak, "r_dof_tweak", false, CHEAT, "Use dvars to set the depth of field effect; overrides r_dof_enable"),
    F(&r_dof_nearBlur, "r_dof_nearBlur", 6.0f, 4.0f, 10.0f, CHEAT,
      "Sets the radius of the gaussian blur used by depth of field, in pixels at 640x480"),
    F(&r_dof_farBlur, "r_dof_farBlur", 1.8f, 0.0f, 10.0f, CHEAT,
      "Sets the radius of the gaussian blur used by depth of field, in pixels at 640x480"),
    F(&r_dof_viewModelStart, "r_dof_viewModelStart", 2.0f, 0.0f, 128.0f, CHEAT,
      "Depth of field viewmodel start distance, in inches"),
    F(&r_dof_viewModelEnd, "r_dof_viewModelEnd", 8.0f, 0.0f, 128.0f, CHEAT,
      "Depth of field viewmodel end distance, in inches"),
    F(&r_dof_nearStart, "r_dof_nearStart", 10.0f, 0.0f, 1000.0f, CHEAT,
      "Depth of field near start distance, in inches"),
    F(&r_dof_nearEnd, "r_dof_nearEnd", 60.0f, 0.0f, 1000.0f, CHEAT, "Depth of field near end distance, in inches"),
    F(&r_dof_farStart, "r_dof_farStart", 1000.0f, 0.0f, 20000.0f, CHEAT,
      "Depth of field far start distance, in inches"),
    F(&r_dof_farEnd, "r_dof_farEnd", 7000.0f, 0.0f, 20000.0f, CHEAT, "Depth of field far end distance, in inches"),
    F(&r_dof_bias, "r_dof_bias", 0.5f, 0.1f, 3.0f, CHEAT,
      "Depth of field bias as a power function (like gamma); less than 1 is sharper"),
    B(&r_motionblur_enable, "r_motionblur_enable", false, 0, "Enable the motion blur effect"),
    B(&r_motionblur_frameBased_enable, "r_motionblur_frameBased_enable", false, 0,
      "Enable the frame based motion blur effect"),
    I(&r_motionblur_numberOfSamples, "r_motionblur_numberOfSamples", 1, 1, 100, 0,
      "Number of samples the motion blur takes"),
    V4(&r_motionblur_blurOrigin, "r_motionblur_blurOrigin", 0.5f, 0.5f, 0.0f, 1.0f, 0, "Tweak dev var; origin of blur"),
    F(&r_motionblur_directionFactor, "r_motionblur_directionFactor", 0.001f, 0.0f, 1.0f, 0,
      "Tweak dev var; how much the view direction moves the blur"),
    F(&r_motionblur_positionFactor, "r_motionblur_positionFactor", 0.01f, 0.0f, 1.0f, 0,
      "Tweak dev var; how much the view position moves the blur"),
    F(&r_motionblur_maxblur, "r_motionblur_maxblur", 30.0f, 1.0f, 40.0f, 0, "Tweak dev var; largest blur in pixels"),
    B(&r_flameFX_enable, "r_flameFX_enable", false, SAVED, "Enable the flamethrower effect"),
    V4(&r_flameFX_distortionScaleFactor, "r_flameFX_distortionScaleFactor", 0.0f, 1.0f, 1.0f, 0.511918008f,
       SAVED | ARCHIVE, "Distortion uv scales (Default to 1)"),
    F(&r_flameFX_magnitude, "r_flameFX_magnitude", 0.0215147007f, 0.0f, 1.0f, SAVED | ARCHIVE, "Distortion magnitude"),
    F(&r_flameFX_FPS, "r_flameFX_FPS", 15.0f, 1.0f, 60.0f, SAVED | ARCHIVE, "Frames per second of the flame effect"),
    F(&r_flameFX_contrast, "r_flameFX_contrast", 1.25249004f, 0.0f, 4.0f, SAVED | ARCHIVE,
      "Contrast of the flame effect"),
    F(&r_flameFX_brightness, "r_flameFX_brightness", 0.0688475966f, -1.0f, 1.0f, SAVED | ARCHIVE,
      "Brightness of the flame effect"),
    F(&r_flameFX_desaturation, "r_flameFX_desaturation", 0.228802994f, 0.0f, 1.0f, SAVED | ARCHIVE,
      "Desaturation of the flame effect"),
    V3(&r_flameFX_darkTint, "r_flameFX_darkTint", 1.16924f, 1.02380002f, 1.08896995f, 0.0f, 2.0f, SAVED | ARCHIVE,
       "Dark tint of the flame effect"),
    V3(&r_flameFX_lightTint, "r_flameFX_lightTint", 1.32779002f, 1.32472003f, 1.10718f, 0.0f, 2.0f, SAVED | ARCHIVE,
       "Light tint of the flame effect"),
    F(&r_flameFX_fadeDuration, "r_flameFX_fadeDuration", 0.5f, 0.0f, 10.0f, SAVED | ARCHIVE,
      "Seconds the flame effect takes to fade out"),
    B(&r_waterSheetingFX_allowed, "r_waterSheetingFX_allowed", true, 0, "Enable the water sheeting effect"),
    B(&r_waterSheetingFX_enable, "r_waterSheetingFX_enable", false, ARCHIVE, "Enable the water sheeting effect"),
    V4(&r_waterSheetingFX_distortionScaleFactor, "r_waterSheetingFX_distortionScaleFactor", 0.0219609998f, 1.0f, 0.0f,
       0.0f, ARCHIVE, "Distortion uv scales (Default to 1)"),
    F(&r_waterSheetingFX_magnitude, "r_waterSheetingFX_magnitude", 0.0655388013f, 0.0f, 1.0f, ARCHIVE,
      "Distortion magnitude"),
    F(&r_waterSheetingFX_radius, "r_waterSheetingFX_radius", 4.4405098f, 0.0f, 10.0f, ARCHIVE,
      "Tweak dev var; Glow radius in pixels at 640x480"),
    F(&r_waterSheetingFX_contrast, "r_waterSheetingFX_contrast", 1.0f, 0.0f, 4.0f, ARCHIVE,
      "Contrast of the water sheeting effect"),
    F(&r_waterSheetingFX_brightness, "r_waterSheetingFX_brightness", 0.0f, -1.0f, 1.0f, ARCHIVE,
      "Brightness of the water sheeting effect"),
    F(&r_waterSheetingFX_desaturation, "r_waterSheetingFX_desaturation", 0.0f, 0.0f, 1.0f, ARCHIVE,
      "Desaturation of the water sheeting effect"),
    V3(&r_waterSheetingFX_darkTint, "r_waterSheetingFX_darkTint", 1.0f, 1.0f, 1.0f, 0.0f, 2.0f, ARCHIVE,
       "Dark tint of the water sheeting effect"),
    V3(&r_waterSheetingFX_lightTint, "r_waterSheetingFX_lightTint", 0.78026098f, 1.0f, 1.0f, 0.0f, 2.0f, ARCHIVE,
       "Light tint of the water sheeting effect"),
    F(&r_waterSheetingFX_fadeDuration, "r_waterSheetingFX_fadeDuration", 2.0f, 0.0f, 10.0f, ARCHIVE,
      "Seconds the water sheeting effect takes to fade out"),
    B(&r_reviveFX_debug, "r_reviveFX_debug", false, 0, "Enable the revive effect debug"),
    F(&r_reviveFX_contrastEdge, "r_reviveFX_contrastEdge", 2.84f, 0.0f, 4.0f, 0, "Contrast at the screen's edge"),
    F(&r_reviveFX_brightnessEdge, "r_reviveFX_brightnessEdge", 0.264f, -1.0f, 1.0f, 0,
      "Brightness at the screen's edge"),
    F(&r_reviveFX_desaturationEdge, "r_reviveFX_desaturationEdge", 1.0f, 0.0f, 1.0f, 0,
      "Desaturation at the screen's edge"),
    V3(&r_reviveFX_darkTintEdge, "r_reviveFX_darkTintEdge", 0.931f, 0.955f, 0.939f, 0.0f, 2.0f, 0,
       "Dark tint at the screen's edge"),
    V3(&r_reviveFX_lightTintEdge, "r_reviveFX_lightTintEdge", 1.0f, 1.03f, 1.02f, 0.0f, 2.0f, 0,
       "Light tint at the screen's edge"),
    F(&r_reviveFX_blurRadiusEdge, "r_reviveFX_blurRadiusEdge", 6.4f, 1.0f, 32.0f, 0,
      "Blur radius at the screen's edge, in pixels at 640x480"),
    F(&r_reviveFX_motionblurWeight, "r_reviveFX_motionblurWeight", 0.4f, 0.0f, 1.0f, 0,
      "Weight of the motion blur in the revive effect"),
    F(&r_reviveFX_contrastCenter, "r_reviveFX_contrastCenter", 1.9f, 0.0f, 4.0f, 0, "Contrast at the screen's centre"),
    F(&r_reviveFX_brightnessCenter, "r_reviveFX_brightnessCenter", 0.234f, -1.0f, 1.0f, 0,
      "Brightness at the screen's centre"),
    F(&r_reviveFX_desaturationCenter, "r_reviveFX_desaturationCenter", 0.845f, 0.0f, 1.0f, 0,
      "Desaturation at the screen's centre"),
    V3(&r_reviveFX_darkTintCenter, "r_reviveFX_darkTintCenter", 0.978f, 1.01f, 0.975f, 0.0f, 2.0f, 0,
       "Dark tint at the screen's centre"),
    V3(&r_reviveFX_lightTintCenter, "r_reviveFX_lightTintCenter", 1.02f, 1.0f, 0.99f, 0.0f, 2.0f, 0,
       "Light tint at the screen's centre"),
    F(&r_reviveFX_fadeDuration, "r_reviveFX_fadeDuration", 5.0f, 0.0f, 10.0f, 0,
      "Seconds the revive effect takes to fade out"),
    B(&r_poisonFX_debug_enable, "r_poisonFX_debug_enable", false, 0, "Enable the poison effect debug"),
    F(&r_poisonFX_debug_amount, "r_poisonFX_debug_amount", 1.0f, 0.0f, 1.0f, 0, "Poison amount while debugging"),
    F(&r_poisonFX_pulse, "r_poisonFX_pulse", 1.1f, 1.0f, 2.0f, 0, "pulse rate for distortion"),
    F(&r_poisonFX_warpX, "r_poisonFX_warpX", 0.2f, -0.3f, 0.3f, 0, "amount of distortion in x"),
    F(&r_poisonFX_warpY, "r_poisonFX_warpY", -0.15f, -0.3f, 0.3f, 0, "amount of distortion in y"),
    F(&r_poisonFX_dvisionA, "r_poisonFX_dvisionA", 0.0f, -360.0f, 360.0f, 0, "double vision angle"),
    F(&r_poisonFX_dvisionX, "r_poisonFX_dvisionX", 0.0f, -20.0f, 20.0f, 0, "amount of double vision x"),
    F(&r_poisonFX_dvisionY, "r_poisonFX_dvisionY", 0.0f, -20.0f, 20.0f, 0, "amount of double vision y"),
    F(&r_poisonFX_blurMin, "r_poisonFX_blurMin", 0.0f, 0.0f, 20.0f, 0, "smallest blur radius of the poison pulse"),
    F(&r_poisonFX_blurMax, "r_poisonFX_blurMax", 4.0f, 0.0f, 20.0f, 0, "largest blur radius of the poison pulse"),
    B(&r_outdoor, "r_outdoor", true, CHEAT, "Prevents snow from going indoors"),
    F(&r_outdoorAwayBias, "r_outdoorAwayBias", 32.0f, -FLT_MAX, FLT_MAX, SAVED,
      "Affects the height map lookup for making sure snow doesn't go indoors"),
    F(&r_outdoorDownBias, "r_outdoorDownBias", 0.0f, -FLT_MAX, FLT_MAX, SAVED,
      "Affects the height map lookup for making sure snow doesn't go indoors"),
    F(&r_outdoorFeather, "r_outdoorFeather", 8.0f, -FLT_MAX, FLT_MAX, SAVED, "Outdoor z-feathering value"),
    B(&r_sun_from_dvars, "r_sun_from_dvars", false, CHEAT, "Set sun flare values from dvars rather than the level"),
    I(nullptr, "developer", 0, 0, 2, 0, "Enable development options"),
    B(nullptr, "sv_cheats", false, DVAR_SYSTEMINFO | READ_ONLY, "Allow cheat commands and dvars on this server"),
    B(nullptr, "com_statmon", false, 0, "Draw stats monitor"),
    B(&r_sse_skinning, "r_sse_skinning", true, 0, "Use Streaming SIMD Extensions for skinning"),
    I(&r_monitor, "r_monitor", 0, 0, 8, ARCHIVE | LATCHED,
      "Index of the monitor to use in a multi monitor system; 0 picks automatically."),
    E(&r_rendererPreference, "r_rendererPreference", 2, s_rendererNames, ARCHIVE | LATCHED,
      "Preferred renderer; unsupported selections will revert to Default."),
    E(&r_rendererInUse, "r_rendererInUse", 2, s_rendererNames, READ_ONLY, "The renderer currently used"),
    E(&r_aspectRatio, "r_aspectRatio", 0, s_aspectRatioNames, ARCHIVE | LATCHED,
      "Screen aspect ratio.  Most widescreen monitors are 16:10 instead of 16:9."),
    S(&r_customMode, "r_customMode", "", ARCHIVE | LATCHED,
      "Window size as WIDTHxHEIGHT, used in place of r_mode when set"),
    B(&r_open_automate, "r_open_automate", false, 0, "Report each presented frame's time to the benchmark run"),
    B(&r_gfxopt_dynamic_foliage, "r_gfxopt_dynamic_foliage", true, ARCHIVE, "Enable tree rustle, grass wind react etc"),
    B(&r_gfxopt_water_simulation, "r_gfxopt_water_simulation", true, ARCHIVE,
      "Enable the water simulation for water surface heights"),
    B(&r_warm_dpvs, "r_warm_dpvs", false, 0, "shader warming: draw every world surface and model"),
    B(&r_warm_bsp, "r_warm_bsp", false, 0, "shader warming: bsp objects"),
    B(&r_warm_static, "r_warm_static", false, 0, "shader warming: static models"),
    B(&r_warm_dobj, "r_warm_dobj", false, 0, "shader warming: animated models"),
    F(&r_warningRepeatDelay, "r_warningRepeatDelay", 5.0f, 0.0f, 30.0f, 0,
      "Number of seconds after displaying a \"per-frame\" warning before it will display again"),
    B(&r_grassBurn, "r_grassBurn", true, 0, "Enables burning grass"),
    B(&r_grassEnable, "r_grassEnable", true, 0, "Enables grass movement"),
    F(&r_skyTransition, "r_skyTransition", 0.0f, 0.0f, 1.0f, SAVED, "Sky transition blend factor"),
    F(&r_burnedDestructibleColor, "r_burnedDestructibleColor", 0.4f, 0.0f, 1.0f, 0,
      "Color scale of a burned destructible"),
    B(&r_swrk_override_enable, "r_swrk_override_enable", false, CHEAT,
      "Override the charred amount and wetness of characters"),
    F(&r_swrk_override_characterCharredAmount, "r_swrk_override_characterCharredAmount", 0.0f, 0.0f, 1.0f, CHEAT,
      "Charred amount of characters while overriding"),
    F(&r_swrk_override_wetness, "r_swrk_override_wetness", 0.0f, 0.0f, 1.0f, CHEAT,
      "Wetness of characters while overriding"),
    B(&r_debugShowPrimaryLights, "r_debugShowPrimaryLights", false, CHEAT, "Draw every primary light as a debug box"),
    B(&r_debugShowDynamicLights, "r_debugShowDynamicLights", false, CHEAT, "Draw the chosen dynamic lights"),
    B(&r_debugShowCoronas, "r_debugShowCoronas", false, CHEAT, "Draw debug information for light coronas"),
    B(&r_use_separate_char_tech, "r_use_separate_char_tech", true, 0,
      "Use the charred lit technique for charred surfaces"),
};

// Derived from the table itself, so a new row needs no count changed by hand, and the capacity of
// s_registered below grows with it. Dvars registered by a hook in R_RegisterDvarsFor are not rows,
// however: a further one has to be added to the sum that follows, or the end of the list may be
// dropped.
constexpr int R_DVAR_DEF_COUNT = (int)(sizeof(s_dvarDefs) / sizeof(s_dvarDefs[0]));
// The table, the sun dvars, eight worker switches and three probe dvars.
constexpr int R_MAX_REGISTERED = R_DVAR_DEF_COUNT + R_SUN_DVAR_COUNT + 8 + 3;

// The dvars of the latest registration pass, in order: the sun dvars, then the table rows, with
// the worker switches right behind "r_smp_worker_threads" and the probe dvars right behind
// "r_warningRepeatDelay". The array holds pointers and owns no dvar. "r_mode" and
// "r_displayRefresh" are not in it, because R_EnumDisplayModes registers them without noting them
// here.
const Dvar *s_registered[R_MAX_REGISTERED];
// How many entries of s_registered are valid. It is zero before the first pass, and
// R_RegisterDvarsFor sets it back to zero at the start of each further pass.
int s_registeredCount;

// Appends to the list that R_GetRegisteredDvars hands out. It does not look for repeats, so a
// caller that notes one dvar twice gets two entries.
void R_NoteRegistered(const Dvar *dvar)
{
    // When the list is full the dvar is left out without a message. It stays registered all the
    // same, and just its entry in this list is lost, so the array is not overrun if the capacity
    // sum falls behind.
    if (s_registeredCount < R_MAX_REGISTERED)
        s_registered[s_registeredCount++] = dvar;
}

// For dvars that another function registers without handing their pointers back, as the sun and
// reflection-probe functions do. It finds the dvar by name, so it has to run after that
// registration.
void R_NoteRegisteredName(const char *name)
{
    R_NoteRegistered(Dvar_FindVar(name));
}

// Turns one table row into the registration call for its type and returns the resulting dvar. It
// stores nothing itself: the caller writes the handle and notes the dvar. The record comes in by
// reference and is not changed, so the caller can pass an adjusted copy of a row.
const Dvar *R_RegisterDvarDef(const RDvarDef &d)
{
    switch (d.type)
    {
    case DVAR_TYPE_BOOL:
        // B stored exactly 1.0 or 0.0, so this comparison with zero recovers the bool without any
        // rounding concern.
        return Dvar_RegisterBool(d.name, d.value[0] != 0.0f, d.flags, d.description);
    case DVAR_TYPE_INT:
        return Dvar_RegisterInt(d.name, d.integer, d.intMin, d.intMax, d.flags, d.description);
    case DVAR_TYPE_FLOAT:
        return Dvar_RegisterFloat(d.name, d.value[0], d.min, d.max, d.flags, d.description);
    case DVAR_TYPE_VEC3:
        // The shared range goes in once, after the three components; Dvar_RegisterVec3 takes a
        // single pair of limits.
        return Dvar_RegisterVec3(d.name, d.value[0], d.value[1], d.value[2], d.min, d.max, d.flags, d.description);
    case DVAR_TYPE_VEC4:
        return Dvar_RegisterVec4(d.name, d.value[0], d.value[1], d.value[2], d.value[3], d.flags, d.description);
    case DVAR_TYPE_COLOR:
        return Dvar_RegisterColor(d.name, d.value[0], d.value[1], d.value[2], d.value[3], d.flags, d.description);
    case DVAR_TYPE_ENUM:
        // No limits are passed for an enum: the null-terminated list tells how many values there
        // are.
        return Dvar_RegisterEnum(d.name, d.integer, d.enumNames, d.flags, d.description);
    // Strings are handled as the default case. A new type added to the table therefore needs its
    // own case above this one; otherwise its rows would be registered as strings, with whatever
    // its helper left in text.
    default:
        return Dvar_RegisterString(d.name, d.text, d.flags, d.description);
    }
}

// Reflection-probe generation wants a neutral picture: it resets the gamma.
void R_ApplyProbeGamma()
{
    // The tests run from left to right and stop at the first failure, so "dedicated" is read only
    // once it is known to exist. In a pass, "r_reflectionProbeGenerate" is registered long after
    // "r_gamma", so a value seen here was set before this pass began. The 0.9 equals the table's
    // default for "r_gamma". The handle r_gamma must already be stored, which is why the caller
    // runs this after writing it.
    if (Dvar_FindVar("dedicated") && !Dvar_GetInt("dedicated") && Dvar_GetBool("r_reflectionProbeGenerate"))
        Dvar_SetFloat(r_gamma, 0.9f, DVAR_SOURCE_INTERNAL);
}

// Registers one switch for each worker thread the user asked for, up to eight. The first ones, as
// many as the processor count supports, are real switches that start on; the rest are read-only
// and off. With 4 processors and a setting of 6, switches 0 and 1 can be used, 2 to 5 are
// registered but disabled, and 6 and 7 do not exist, so their handles are null. It reads
// "r_smp_worker_threads" through its handle, so that dvar must be registered and stored first.
void R_RegisterWorkerThreadDvars(int processorCount)
{
    int usable = R_UsableWorkerThreadCount(processorCount);
    bool allowed = Dvar_GetBool("sys_smp_allowed");
    // This is the dvar's current value, not the default computed for this machine. A value the
    // user set earlier survives registration, so it can be higher than usable.
    int count = r_smp_worker_threads->current.integer;
    // Eight is the size of both the handle array and the name list below, so a larger count would
    // index past their ends. The loops below repeat the same number; raising it means changing the
    // arrays, the range in the table and the capacity of s_registered as well.
    if (count > 8)
        count = 8;
    // All eight are cleared first because registration can run again with a smaller count. Going
    // from 6 to 3 would otherwise leave handles 3 to 5 set as if those threads were still wanted.
    // Code that reads these handles must expect null from the count upwards.
    for (int i = 0; i < 8; ++i)
        r_smp_worker_thread[i] = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Spelled out as literals, so the names last as long as the program and no name has to be
        // built at run time. The position in this array is the thread index used for the handle.
        static const char *const names[8] = {
            "r_smp_worker_thread0", "r_smp_worker_thread1", "r_smp_worker_thread2", "r_smp_worker_thread3",
            "r_smp_worker_thread4", "r_smp_worker_thread5", "r_smp_worker_thread6", "r_smp_worker_thread7",
        };
        // Both conditions are needed: with "sys_smp_allowed" off, all the requested switches
        // become read-only and off, however many processors there are. Otherwise the index
        // decides. With 8 processors usable is 6, so indexes 0 to 5 take this branch, and 6 and 7,
        // if requested, take the other.
        if (allowed && i < usable)
            r_smp_worker_thread[i] = Dvar_RegisterBool(names[i], true, DVAR_EXTERNAL, "Enable worker thread");
        else
            r_smp_worker_thread[i] = Dvar_RegisterBool(names[i], false, DVAR_READ_ONLY,
                                                       "Worker thread always disabled; not enough hardware threads");
        // Disabled switches are noted too, so the list shows every switch that was registered and
        // not just the ones that can be turned on.
        R_NoteRegistered(r_smp_worker_thread[i]);
    }
}
}   // namespace

// ---------------------------------------------------------------------------
// Handles

const Dvar *r_mode;
// This handle and r_mode above are not filled by the table. R_EnumDisplayModes sets them, because
// their lists of names depend on the adapter. Until it has run both are null, even when
// R_AreDvarsRegistered returns true.
const Dvar *r_displayRefresh;
// Indexed by worker thread. R_RegisterWorkerThreadDvars fills the front part and leaves the
// entries from the requested count upwards null, so test an entry before reading through it.
const Dvar *r_smp_worker_thread[8];

// Handles have static storage and start as null; R_RegisterDvarsFor stores a dvar through the
// address kept in its table row. Nothing here may be read before that pass. The table stands above
// these definitions, so it relies on the header declaring them. A new dvar with a handle therefore
// needs a declaration, a definition and a row, and a handle without a row would stay null.
const Dvar *r_ignore, *vid_xpos, *vid_ypos, *r_fullscreen, *r_gamma, *r_ignorehwgamma, *r_texFilterAnisoMax,
    *r_texFilterDisable, *r_texFilterAnisoMin, *r_texFilterMipMode, *r_texFilterMipBias, *r_fullbright, *r_debugShader,
    *r_lightConflicts, *r_gpuSync, *r_multiGpu, *r_skinCache, *r_fastSkin, *r_smc_enable, *r_pretess, *r_lodScaleRigid,
    *r_lodBiasRigid, *r_lodScaleSkinned, *r_lodBiasSkinned, *r_fovScaleThresholdSkinned, *r_fovScaleThresholdRigid,
    *r_sizeCull, *r_prepassSizeCull, *r_cycleSizeCull, *r_cosmeticCullMin, *r_cosmeticCullMax, *r_worldLod, *r_znear,
    *r_znear_depthhack, *r_zfar, *r_fog, *r_polygonOffsetScale, *r_polygonOffsetBias, *r_picmip_manual, *r_picmip,
    *r_picmip_bump, *r_picmip_spec, *r_picmip_water, *r_detail, *r_normal, *r_specular, *r_envMapSpecular, *r_lightMap,
    *r_colorMap, *r_normalMap, *r_specularMap, *r_specularColorScale, *r_diffuseColorScale, *r_useLayeredMaterials,
    *r_loadForRenderer, *r_resampleScene, *r_showPenetration, *r_showPixelCost, *r_debugLineWidth, *r_vc_makelog,
    *r_vc_showlog, *r_showLightGrid, *r_showMissingLightGrid, *r_cacheSModelLighting, *r_cacheModelLighting,
    *r_lightTweakAmbient, *r_lightTweakDiffuseFraction, *r_lightTweakSunLight, *r_lightTweakAmbientColor,
    *r_lightTweakSunColor, *r_lightTweakSunDiffuseColor, *r_lightTweakSunDirection, *r_envMapOverride,
    *r_envMapMinIntensity, *r_envMapMaxIntensity, *r_envMapExponent, *r_envMapSunIntensity, *r_showSunDirectionDebug,
    *r_logFile, *r_norefresh, *r_scaleViewport, *r_smp_backend, *r_smp_worker, *r_aaAlpha, *r_aaSamples, *r_vsync,
    *r_clear, *r_clearColor, *r_clearColor2, *r_dlightLimit, *r_dlightMaxFullScreenRadius,
    *r_dlightMaxNonFullScreenRadius, *r_dobjLimit, *r_modelLimit, *r_brushLimit, *r_spotLightFovInnerFraction,
    *r_spotLightStartRadius, *r_spotLightEndRadius, *r_spotLightShadows, *r_spotLightSModelShadows,
    *r_spotLightEntityShadows, *r_spotLightBrightness, *r_drawWater, *r_lockPvs, *r_skipPvs, *r_portalBevels,
    *r_portalBevelsOnly, *r_singleCell, *r_portalWalkLimit, *r_portalMinClipArea, *r_portalMinRecurseDepth,
    *r_showPortals, *r_showFbColorDebug, *r_showFloatZDebug, *r_floatz, *r_zFeather, *r_depthPrepass, *r_highLodDist,
    *r_mediumLodDist, *r_lowLodDist, *r_lowestLodDist, *r_forceLod, *r_modelVertColor;
// The shadow cookie dvars. In the table "sc_enable" is off by default and is the one without the
// cheat flag; the other fourteen all carry it. The three counts that start at 24 also have 24 as
// their maximum, so they can only be lowered, while "sc_wantCount" starts at half of that.
const Dvar *sc_enable, *sc_blur, *sc_count, *sc_debugCasterCount, *sc_debugReceiverCount, *sc_showOverlay,
    *sc_showDebug, *sc_wantCount, *sc_wantCountMargin, *sc_fadeRange, *sc_shadowInRate, *sc_shadowOutRate, *sc_length,
    *sc_offscreenCasterLodBias, *sc_offscreenCasterLodScale;
// The shadow map dvars. "sm_enable", "sm_sunEnable" and "sm_spotEnable" are three separate
// switches that all start on. "sm_maxLights" is the one archived dvar in this group, and its
// default of 4 is also its maximum. For "sm_sunShadowCenter" the value 0 0 0 means no override, so
// the origin itself cannot be chosen as a centre.
const Dvar *sm_enable, *sm_sunEnable, *sm_spotEnable, *sm_maxLights, *sm_spotShadowFadeTime,
    *sm_lightScore_eyeProjectDist, *sm_lightScore_spotProjectFrac, *sm_sunAlwaysCastsShadow, *sm_polygonOffsetScale,
    *sm_polygonOffsetBias, *sm_sunSampleSizeNear, *sm_sunShadowCenter, *sm_sunShadowScale, *sm_strictCull,
    *sm_fastSunShadow, *sm_qualitySpotShadow, *sm_fullResSpotShadowEnable;
// Blur, glow, film, depth of field and motion blur. Glow has two plain switches: "r_glow" is
// archived, while "r_glow_allowed" carries no flags. The glow, film and depth of field tweak
// values carry the cheat flag; the motion blur dvars carry no flags at all. "r_contrast",
// "r_brightness" and "r_desaturation" are dvars of their own beside the film tweaks with similar
// names, and their defaults differ: contrast is 1.0 here and 1.4 in the film tweak.
const Dvar *r_blur_allowed, *r_blur, *r_distortion, *r_glow_allowed, *r_flame_allowed, *r_glow, *r_glowUseTweaks,
    *r_glowTweakEnable, *r_glowTweakRadius0, *r_glowTweakBloomIntensity0, *r_glowTweakBloomCutoff,
    *r_glowTweakBloomDesaturation, *r_glowTweakRayExpansion, *r_glowTweakRayIntensity, *r_filmUseTweaks,
    *r_filmTweakEnable, *r_filmTweakContrast, *r_contrast, *r_brightness, *r_desaturation, *r_filmTweakBrightness,
    *r_filmTweakDesaturation, *r_filmTweakInvert, *r_filmTweakDarkTint, *r_filmTweakLightTint, *r_dof_enable,
    *r_dof_tweak, *r_dof_nearBlur, *r_dof_farBlur, *r_dof_viewModelStart, *r_dof_viewModelEnd, *r_dof_nearStart,
    *r_dof_nearEnd, *r_dof_farStart, *r_dof_farEnd, *r_dof_bias, *r_motionblur_enable, *r_motionblur_frameBased_enable,
    *r_motionblur_numberOfSamples, *r_motionblur_blurOrigin, *r_motionblur_directionFactor,
    *r_motionblur_positionFactor, *r_motionblur_maxblur;
// Four full-screen effects whose rows differ mainly in their flags. The flame values are both
// saved and archived, except "r_flameFX_enable", which is saved only. The water sheeting values
// are archived, except "r_waterSheetingFX_allowed", which has no flags. The revive and poison rows
// have none. Copying a row from one effect to another therefore also copies how its value is kept.
const Dvar *r_flameFX_enable, *r_flameFX_distortionScaleFactor, *r_flameFX_magnitude, *r_flameFX_FPS,
    *r_flameFX_contrast, *r_flameFX_brightness, *r_flameFX_desaturation, *r_flameFX_darkTint, *r_flameFX_lightTint,
    *r_flameFX_fadeDuration, *r_waterSheetingFX_allowed, *r_waterSheetingFX_enable,
    *r_waterSheetingFX_distortionScaleFactor, *r_waterSheetingFX_magnitude, *r_waterSheetingFX_radius,
    *r_waterSheetingFX_contrast, *r_waterSheetingFX_brightness, *r_waterSheetingFX_desaturation,
    *r_waterSheetingFX_darkTint, *r_waterSheetingFX_lightTint, *r_waterSheetingFX_fadeDuration, *r_reviveFX_debug,
    *r_reviveFX_contrastEdge, *r_reviveFX_brightnessEdge, *r_reviveFX_desaturationEdge, *r_reviveFX_darkTintEdge,
    *r_reviveFX_lightTintEdge, *r_reviveFX_blurRadiusEdge, *r_reviveFX_motionblurWeight, *r_reviveFX_contrastCenter,
    *r_reviveFX_brightnessCenter, *r_reviveFX_desaturationCenter, *r_reviveFX_darkTintCenter,
    *r_reviveFX_lightTintCenter, *r_reviveFX_fadeDuration, *r_poisonFX_debug_enable, *r_poisonFX_debug_amount,
    *r_poisonFX_pulse, *r_poisonFX_warpX, *r_poisonFX_warpY, *r_poisonFX_dvisionA, *r_poisonFX_dvisionX,
    *r_poisonFX_dvisionY, *r_poisonFX_blurMin, *r_poisonFX_blurMax;
// The remaining handles, in table order. Three rows registered between "r_sun_from_dvars" and
// "r_sse_skinning" have no handle here: "developer", "sv_cheats" and "com_statmon". The last one,
// r_use_separate_char_tech, has a second role: R_AreDvarsRegistered uses it to tell whether a
// whole pass has been made.
const Dvar *r_outdoor, *r_outdoorAwayBias, *r_outdoorDownBias, *r_outdoorFeather, *r_sun_from_dvars, *r_sse_skinning,
    *r_monitor, *r_rendererPreference, *r_rendererInUse, *r_aspectRatio, *r_customMode, *r_open_automate,
    *r_gfxopt_dynamic_foliage, *r_gfxopt_water_simulation, *r_warm_dpvs, *r_warm_bsp, *r_warm_static, *r_warm_dobj,
    *r_warningRepeatDelay, *r_grassBurn, *r_grassEnable, *r_skyTransition, *r_burnedDestructibleColor,
    *r_swrk_override_enable, *r_swrk_override_characterCharredAmount, *r_swrk_override_wetness,
    *r_debugShowPrimaryLights, *r_debugShowDynamicLights, *r_debugShowCoronas, *r_use_separate_char_tech;

// ---------------------------------------------------------------------------
// Registration

int R_UsableWorkerThreadCount(int processorCount)
{
    // At least two workers are reported even for one or two processors, because 2 is the lowest
    // value "r_smp_worker_threads" accepts. A count of zero or less also ends up here.
    if (processorCount <= 4)
        return 2;
    // Two processors are left for other work: 5 gives 3, 8 gives 6 and 10 gives 8. The steps join
    // without a jump, since 4 - 2 is the 2 returned above and 10 - 2 is the 8 returned below.
    if (processorCount <= 10)
        return processorCount - 2;
    // Eight is the upper limit of "r_smp_worker_threads" and the number of switches that exist, so
    // 16 processors also give 8.
    return 8;
}

// Makes one full registration pass for a given processor count. The sun dvars come first, then the
// table from top to bottom, with extra work hooked onto three of its rows. Each row is copied,
// adjusted if need be, registered, stored in its handle and noted in the list, in that order. The
// count is a parameter, so the thread defaults can be worked out for a machine other than the
// current one. Calling it again rebuilds the list and stores the handles anew.
void R_RegisterDvarsFor(int processorCount)
{
    // The list is rebuilt from the start. Without this reset a second pass would append every dvar
    // again, reach the capacity and drop the rest.
    s_registeredCount = 0;
    // Has to come before the loop below, which finds these dvars by name. They are not rows of the
    // table and get their place at the head of the list from this order.
    R_RegisterSunDvars();
    for (const char *name : r_sunDvarNames)
        R_NoteRegisteredName(name);

    // Going through the table in order is what makes its order the registration order. The hooks
    // below depend on it too: they run when their row is reached, so moving one of those rows
    // moves its extra dvars with it.
    for (const RDvarDef &def : s_dvarDefs)
    {
        // A copy, because the table is const and one row needs another default. The change then
        // lasts for this step only, and the next pass starts from the table's own values.
        RDvarDef d = def;
        // The table's 0 is a placeholder outside the range of 2 to 8, so it must be replaced
        // before registration. On a machine with 8 processors the default becomes 6. This sets the
        // default only; a value the user chose earlier is kept. Rows are recognised by the address
        // of their handle, which needs no string comparison and keeps working if the dvar's name
        // changes.
        if (d.handle == &r_smp_worker_threads)
            d.integer = R_UsableWorkerThreadCount(processorCount);
        const Dvar *dvar = R_RegisterDvarDef(d);
        // Stored before the hooks further down, which read through these handles:
        // R_ApplyProbeGamma sets r_gamma, and R_RegisterWorkerThreadDvars reads the current value
        // of r_smp_worker_threads. On a first pass both would still be null if the hooks ran
        // earlier.
        if (d.handle)
            *d.handle = dvar;
        // Noted before the hooks, so a dvar stands in the list ahead of those that its hook adds.
        // Rows without a handle are noted as well.
        R_NoteRegistered(dvar);

        // Extra work for three rows; all others pass straight through. These tests compare handle
        // addresses, so removing or replacing one of these handles in the table silently turns its
        // hook off.
        if (d.handle == &r_gamma)
            R_ApplyProbeGamma();
        else if (d.handle == &r_smp_worker_threads)
            R_RegisterWorkerThreadDvars(processorCount);
        else if (d.handle == &r_warningRepeatDelay)
        {
            // Registers the probe dvars, which are then looked up by name because this call
            // returns no pointers. These three names are the 3 in the sum for R_MAX_REGISTERED, so
            // a fourth noted here needs that number raised.
            R_ReflectionProbeRegisterDvars();
            R_NoteRegisteredName("r_reflectionProbeGenerate");
            R_NoteRegisteredName("r_reflectionProbeRegenerateAll");
            R_NoteRegisteredName("r_reflectionProbeGenerateExit");
        }
    }
}

// The usual entry point: a full pass with the processor count of the machine it runs on.
// Everything that depends on that count, the default number of workers and which switches are
// usable, follows from this one value.
void R_RegisterDvars()
{
    R_RegisterDvarsFor(Sys_GetProcessorCount());
}

// The handles point into the dvar table; a table started afresh has lost them.
bool R_AreDvarsRegistered()
{
    // This dvar is the table's last row, so a set handle means that a pass got to the end. The
    // null test covers the time before the first pass. The lookup covers a dvar table that was
    // started afresh: the old handle is still set, but the name is then either not found or found
    // at another address. If rows are added after this one, the check should move to the new last
    // row to keep its meaning.
    return r_use_separate_char_tech && Dvar_FindVar("r_use_separate_char_tech") == r_use_separate_char_tech;
}

// Hands out the internal array itself, not a copy. The caller must not free it, and the next
// registration pass overwrites it, so the pointer and the count should be fetched again after one.
// The types let a caller read the entries but not replace them.
int R_GetRegisteredDvars(const Dvar *const **dvars)
{
    *dvars = s_registered;
    // Zero before the first pass; the pointer is valid even then, but there is nothing to read.
    // Entries from this count upwards are either null or left over from a longer earlier pass.
    return s_registeredCount;
}
