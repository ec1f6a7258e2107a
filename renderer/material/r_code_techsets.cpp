// The technique sets the renderer's own materials name in their files, in
// registration order: the content checks hold the material files and the
// technique files to them.
#include "renderer/material/r_code_techsets.h"
#include "renderer/material/r_material_registry_local.h"

#include "core/core.h"

#include <string.h>

namespace
{
// Pairs 72 materials with the technique set each one uses and hands out the set names by position.
// Callers read the count, then ask for each index below it; an index is a material's row, so row
// order is part of what callers rely on. A set that several materials share comes back once for
// each of them, so a caller that wants distinct names must drop the repeats. The table is
// constant, so there is nothing to set up first and the returned strings last as long as the
// program.
struct CodeMaterialTechniqueSet
{
    // Same spelling and same row as in r_codeMaterialNames: a change to one list needs the same
    // change in the other, or an index would mean a different material in each.
    const char *material;
    // Without a prefix such as "m_", because none of these material names begins with a kind
    // prefix such as "m/".
    const char *techniqueSet;
};

// The code materials in registration order, each with the technique set its
// material file will name.
const CodeMaterialTechniqueSet s_codeMaterialTechniqueSets[] = {
    {"$default", "default"},
    {"white", "screen"},
    {"$additive", "screen_additive"},
    {"$additive_nodepth", "screen_additive"},
    {"$glare_blind", "screen_additive"},
    {"$point", "vertcol"},
    {"$line", "vertcol"},
    {"$line_nodepth", "vertcol"},
    {"light_corona", "screen_additive"},
    {"clear_alpha", "clear_alpha"},
    {"clear_alpha_stencil", "clear_alpha"},
    {"depthprepass", "depthprepass"},
    {"shadowclear", "shadowclear"},
    {"shadowcookieoverlay", "shadowcookie"},
    {"shadowcookieblur", "postfx_filter"},
    {"shadowcaster", "shadowcaster"},
    {"shadowoverlay", "postfx_copy"},
    {"stencilshadow", "stencilshadow"},
    {"stencildisplay", "stencildisplay"},
    {"floatz_display", "floatz_display"},
    {"shellshock", "postfx_filter"},
    {"shellshock_flashed", "feedback_blend"},
    {"color_channel_mixer", "postfx_color"},
    {"frame_color_debug", "postfx_copy"},
    {"frame_alpha_debug", "postfx_copy"},
    {"feedbackblend", "feedback_blend"},
    {"feedbackfilmblend", "feedback_blend"},
    {"feedbackreplace", "feedback_replace"},
    {"cinematic", "cinematic"},
    {"dof_downsample", "postfx_dof_down"},
    {"dof_near_coc", "postfx_dof_coc"},
    {"small_blur", "postfx_dof_small"},
    {"postfx_dof", "postfx_dof"},
    {"postfx_dof_color", "postfx_dof"},
    {"motionblurfilter1", "postfx_motionblur"},
    {"motionblurfilter2", "postfx_motionblur2"},
    {"motionblurfilter3", "postfx_motionblur3"},
    {"motionblurfilter4", "postfx_motionblur4"},
    {"motionblurfilter5", "postfx_motionblur5"},
    {"motionblurfilter6", "postfx_motionblur6"},
    {"motionblurfilter7", "postfx_motionblur7"},
    {"motionblurfilter8", "postfx_motionblur8"},
    {"motionblurradial", "postfx_motionblur"},
    {"motionblurframebased", "postfx_motionblur_frame"},
    {"flamethrowerfx_color_distort_overlay_bloom", "postfx_distort"},
    {"zombie_electric_shock_overlay", "postfx_distort"},
    {"zombie_transporter_overlay", "postfx_distort"},
    {"watersheeting_color_distort_blur", "postfx_water"},
    {"water_droplet", "postfx_distort"},
    {"revivefx", "postfx_revive"},
    {"postfx_color", "postfx_film"},
    {"postfx", "postfx"},
    {"glow_consistent_setup", "postfx_glow"},
    {"glow_apply_bloom", "postfx_glow_apply"},
    {"glow_godrays", "postfx_godrays"},
    {"filter_symmetric_1", "postfx_filter"},
    {"filter_symmetric_2", "postfx_filter"},
    {"filter_symmetric_3", "postfx_filter"},
    {"filter_symmetric_4", "postfx_filter"},
    {"filter_symmetric_5", "postfx_filter"},
    {"filter_symmetric_6", "postfx_filter"},
    {"filter_symmetric_7", "postfx_filter"},
    {"filter_symmetric_8", "postfx_filter"},
    {"pixel_cost_add_depth_always", "pixel_cost_add"},
    {"pixel_cost_add_depth_disable", "pixel_cost_add"},
    {"pixel_cost_add_depth_equal", "pixel_cost_add"},
    {"pixel_cost_add_depth_less", "pixel_cost_add"},
    {"pixel_cost_add_depthwrite", "pixel_cost_add"},
    {"pixel_cost_add_nodepthwrite", "pixel_cost_add"},
    {"pixel_cost_color_code", "pixel_cost_color_code"},
    {"poison", "postfx_poison"},
    {"rope", "default"},
};
// Stops the build when a row is added or lost. Two swapped rows or a misspelled set still pass.
static_assert(sizeof(s_codeMaterialTechniqueSets) / sizeof(s_codeMaterialTechniqueSets[0]) == 72,
              "one technique set per code material");
}   // namespace

int R_CodeMaterialTechniqueSetCount()
{
    return static_cast<int>(sizeof(s_codeMaterialTechniqueSets) / sizeof(s_codeMaterialTechniqueSets[0]));
}

const char *R_CodeMaterialTechniqueSetName(int index)
{
    // Valid indices are 0 to 71. Index 72 and index -1 both give null, so a caller may also walk
    // the table until it meets null.
    if (index < 0 || index >= R_CodeMaterialTechniqueSetCount())
        return nullptr;
    // Indices 2, 3, 4 and 8 all return "screen_additive".
    return s_codeMaterialTechniqueSets[index].techniqueSet;
}
