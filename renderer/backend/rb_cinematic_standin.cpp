// The full-screen video as the screen shows it until videos play: the
// "cinematic" code material over the whole target, its luma plane a checker
// and its chroma planes the built-in grey, drawn through the material's technique like
// any 2-D quad.
#include "renderer/backend/rb_frame.h"

#include "core/core.h"
#include "renderer/material/r_material_local.h"
#include "renderer/r_image.h"

namespace
{
// The video planes, registered on the main thread by the first request; the
// Backend thread reads them after the frame's hand-off.
GfxImage *s_lumaPlane;

enum
{
    CODE_TEXTURE_CINEMATIC_Y = 26,
    CODE_TEXTURE_CINEMATIC_CR = 27,
    CODE_TEXTURE_CINEMATIC_CB = 28,
    CODE_TEXTURE_CINEMATIC_A = 29,
};
} // namespace

// Stand-in: the screen's full-screen video, until the client plays videos.
void R_AddCmdDrawFullTargetQuad(Material *material, float s0, float t0, float s1, float t1, const float color[4])
{
    // Images are registered on the main thread only; a loading screen drawn
    // by the Backend thread before then shows no video.
    if (!s_lumaPlane && Sys_IsMainThread())
        s_lumaPlane = Image_Register("cinematic_checker", R_IMAGE_SEMANTIC_COLOR, R_IMAGE_CATEGORY_MISC);
    // Without its planes the video has nothing to show yet: its quad would
    // only report the unset code textures.
    if (!s_lumaPlane)
        return;
    GfxCmdDrawFullTargetQuad *cmd = (GfxCmdDrawFullTargetQuad *)R_GetCommandBuffer(sizeof(GfxCmdDrawFullTargetQuad));
    if (!cmd)
        return;
    cmd->header.id = RC_DRAW_FULL_TARGET_QUAD;
    cmd->header.byteCount = sizeof(GfxCmdDrawFullTargetQuad);
    cmd->material = material;
    cmd->s0 = s0;
    cmd->t0 = t0;
    cmd->s1 = s1;
    cmd->t1 = t1;
    cmd->color = R_PackColor(color);
}

// Stand-in: the video player's frame service, until videos play: the planes
// of the one stand-in frame are the video's code textures.
void R_Cinematic_Service()
{
    if (!s_lumaPlane || !r_builtInImages.gray)
        return;
    R_SetCodeImageTexture(&gfxCmdBufSourceState, CODE_TEXTURE_CINEMATIC_Y, s_lumaPlane);
    R_SetCodeImageTexture(&gfxCmdBufSourceState, CODE_TEXTURE_CINEMATIC_CR, r_builtInImages.gray);
    R_SetCodeImageTexture(&gfxCmdBufSourceState, CODE_TEXTURE_CINEMATIC_CB, r_builtInImages.gray);
    R_SetCodeImageTexture(&gfxCmdBufSourceState, CODE_TEXTURE_CINEMATIC_A, r_builtInImages.white);
}
