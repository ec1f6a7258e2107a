// The renderer's own materials, registered at start and reached by role
// (the default material, the pixel-cost and post-effect materials), and the
// terrain-scorch images that layered surfaces take per surface type.
#include "renderer/material/r_material_registry_local.h"

#include <string.h>

#include "core/core.h"
#include "renderer/r_image.h"

// Registers the renderer's fixed list of materials and finds them again by name, and collects one
// scorch image per surface type. The materials and their names are parallel arrays, so an index
// means the same material in both. R_RegisterCodeMaterials has to run before R_CodeMaterial can
// return anything but null. The scorch images are a separate step with a softer rule: a missing
// code material is a fatal error, while a missing scorch material just takes the default scorch
// image.
Material *rgp_codeMaterials[R_CODE_MATERIAL_COUNT];
GfxImage *rgp_terrainScorchImages[R_TERRAIN_SCORCH_COUNT];

// Entry 0 must stay "$default", since R_RegisterCodeMaterials makes that entry the default
// material.
const char *const r_codeMaterialNames[R_CODE_MATERIAL_COUNT] = {
    "$default",
    "white",
    "$additive",
    "$additive_nodepth",
    "$glare_blind",
    "$point",
    "$line",
    "$line_nodepth",
    "light_corona",
    "clear_alpha",
    "clear_alpha_stencil",
    "depthprepass",
    "shadowclear",
    "shadowcookieoverlay",
    "shadowcookieblur",
    "shadowcaster",
    "shadowoverlay",
    "stencilshadow",
    "stencildisplay",
    "floatz_display",
    "shellshock",
    "shellshock_flashed",
    "color_channel_mixer",
    "frame_color_debug",
    "frame_alpha_debug",
    "feedbackblend",
    "feedbackfilmblend",
    "feedbackreplace",
    "cinematic",
    "dof_downsample",
    "dof_near_coc",
    "small_blur",
    "postfx_dof",
    "postfx_dof_color",
    "motionblurfilter1",
    "motionblurfilter2",
    "motionblurfilter3",
    "motionblurfilter4",
    "motionblurfilter5",
    "motionblurfilter6",
    "motionblurfilter7",
    "motionblurfilter8",
    "motionblurradial",
    "motionblurframebased",
    "flamethrowerfx_color_distort_overlay_bloom",
    "zombie_electric_shock_overlay",
    "zombie_transporter_overlay",
    "watersheeting_color_distort_blur",
    "water_droplet",
    "revivefx",
    "postfx_color",
    "postfx",
    "glow_consistent_setup",
    "glow_apply_bloom",
    "glow_godrays",
    "filter_symmetric_1",
    "filter_symmetric_2",
    "filter_symmetric_3",
    "filter_symmetric_4",
    "filter_symmetric_5",
    "filter_symmetric_6",
    "filter_symmetric_7",
    "filter_symmetric_8",
    "pixel_cost_add_depth_always",
    "pixel_cost_add_depth_disable",
    "pixel_cost_add_depth_equal",
    "pixel_cost_add_depth_less",
    "pixel_cost_add_depthwrite",
    "pixel_cost_add_nodepthwrite",
    "pixel_cost_color_code",
    "poison",
    "rope",
};

namespace
{
struct TerrainScorch
{
    const char *material;
    // Index into rgp_terrainScorchImages, so it must stay below R_TERRAIN_SCORCH_COUNT. Slot 0 is
    // left for the default scorch.
    int surfaceType;
};

// One entry fewer than the image array, because slot 0 is filled by name in
// R_InitTerrainScorchImages.
const TerrainScorch kTerrainScorches[R_TERRAIN_SCORCH_COUNT - 1] = {
    {"terrain_scorch_bark", 1},         {"terrain_scorch_brick", 2},       {"terrain_scorch_carpet", 3},
    {"terrain_scorch_cloth", 4},        {"terrain_scorch_concrete", 5},    {"terrain_scorch_dirt", 6},
    {"terrain_scorch_flesh", 7},        {"terrain_scorch_foliage", 8},     {"terrain_scorch_glass", 9},
    {"terrain_scorch_grass", 10},       {"terrain_scorch_gravel", 11},     {"terrain_scorch_ice", 12},
    {"terrain_scorch_metal", 13},       {"terrain_scorch_mud", 14},        {"terrain_scorch_paper", 15},
    {"terrain_scorch_plaster", 16},     {"terrain_scorch_rock", 17},       {"terrain_scorch_sand", 18},
    {"terrain_scorch_snow", 19},        {"terrain_scorch_water", 20},      {"terrain_scorch_wood", 21},
    {"terrain_scorch_asphalt", 22},     {"terrain_scorch_ceramic", 23},    {"terrain_scorch_plastic", 24},
    {"terrain_scorch_rubber", 25},      {"terrain_scorch_cushion", 26},    {"terrain_scorch_fruit", 27},
    {"terrain_scorch_paintedmetal", 28}, {"terrain_scorch_player", 29},    {"terrain_scorch_tallgrass", 30},
};

// The image of a material's first texture; a water surface holds no image.
GfxImage *FirstImage(const Material *material)
{
    // Accepts null, so the result of Material_Register can be passed straight in.
    if (!material || !material->textureCount || !material->textureTable)
        return nullptr;
    // Materials built from files have their textures sorted by name hash, so the first entry is
    // the one with the lowest hash, not the first in the file.
    const MaterialTextureDef &texture = material->textureTable[0];
    // The union holds a water definition for this semantic, and reading it as an image would give
    // a wrong pointer.
    return texture.semantic == R_IMAGE_SEMANTIC_WATER ? nullptr : texture.u.image;
}
} // namespace

void R_RegisterCodeMaterials()
{
    for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
    {
        Material *material = Material_Register(r_codeMaterialNames[i], 0);
        if (!material)
            Com_Error(ERR_FATAL, "Could not find material '%s'", r_codeMaterialNames[i]);
        rgp_codeMaterials[i] = material;
        // Set inside the loop, so the default material is already in place while the other names
        // are being registered.
        if (i == 0)
            rgp_defaultMaterial = material;
    }
}

Material *R_CodeMaterial(const char *name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < R_CODE_MATERIAL_COUNT; ++i)
    {
        // The match is exact, including case and the leading "$". A listed name still gives null
        // until its registration has been stored.
        if (strcmp(r_codeMaterialNames[i], name) == 0)
            return rgp_codeMaterials[i];
    }
    return nullptr;
}

void R_InitTerrainScorchImages()
{
    memset(rgp_terrainScorchImages, 0, sizeof(rgp_terrainScorchImages));
    // Loaded before the loop, which uses it as the replacement. It may be null itself, and then
    // the surface types that need it get null too.
    GfxImage *defaultImage = FirstImage(Material_Register("terrain_scorch_default", 0));
    rgp_terrainScorchImages[0] = defaultImage;
    for (const TerrainScorch &scorch : kTerrainScorches)
    {
        GfxImage *image = FirstImage(Material_Register(scorch.material, 0));
        // An image named "default", in any case, counts as missing: the surface type takes the
        // default scorch rather than that image.
        if (!image || !image->name || I_stricmp(image->name, "default") == 0)
            image = defaultImage;
        rgp_terrainScorchImages[scorch.surfaceType] = image;
    }
}
