// The front end's 2-D writers: stretch pics, rotated pics, quads, the
// captured-frame fade and the flash overlay, each placed directly in the
// current command list, and the colour packing they all apply.
#include "renderer/r_backend_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "renderer/material/r_material_local.h"
#include "renderer/renderer.h"

namespace
{
// Reserves typed commands in the current command list and fills them in place. Each public writer
// takes a command of its own size, stores its arguments and returns nothing, so a command that
// finds no room is silently dropped. Plain stretch pics pass a material check first, while the
// rotated pics and quads only replace a null material with the default. Colours are packed to 32
// bits and angles brought into one turn as they are written.
template <typename Cmd> Cmd *NewCommand(RenderCommandId id)
{
    Cmd *cmd = (Cmd *)R_GetCommandBuffer(sizeof(Cmd));
    if (!cmd)
        return nullptr;
    // Only the header is filled here. The caller must set every other field, since the buffer's
    // old contents are not cleared.
    cmd->header.id = (uint16_t)id;
    cmd->header.byteCount = sizeof(Cmd);
    return cmd;
}

Material *OrDefault(Material *material)
{
    return material ? material : rgp_defaultMaterial;
}

// A stretch pic's material, or "$default" with a warning when the material
// could show fog or needs the depth buffer, which a flat quad has neither of.
Material *StretchPicMaterial(const char *writer, Material *material)
{
    material = OrDefault(material);
    if (!material)
        return nullptr;
    // The remapped set is the one examined when there is one, so the answer can change with the
    // feature settings.
    const TechniqueSet *set = material->techniqueSet;
    if (set && set->remappedTechniqueSet)
        set = set->remappedTechniqueSet;
    const bool fogable = set && (set->techniques[TECHNIQUE_EMISSIVE] || set->techniques[TECHNIQUE_LIT]);
    const MaterialTextureDef *defaultTextures = rgp_defaultMaterial ? rgp_defaultMaterial->textureTable : nullptr;
    const char *name = material->name ? material->name : "";
    // A material that shares the default's texture table is let through, so the default itself
    // does not trigger this warning. The depth test below still applies to it.
    if (fogable && material->textureTable != defaultTextures)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "%s: NOT DRAWING WITH MATERIAL \"%s\", because it has a fogable technique.\n",
                         writer, name);
        return rgp_defaultMaterial;
    }
    if (material->stateFlags & MTL_STATE_USES_DEPTH)
    {
        Com_PrintWarning(CON_CHANNEL_GFX,
                         "%s: NOT DRAWING WITH MATERIAL \"%s\", because it uses the depth buffer. Set materialType "
                         "to 2d.\n",
                         writer, name);
        return rgp_defaultMaterial;
    }
    return material;
}

void WriteStretchPic(RenderCommandId id, const char *writer, float x, float y, float w, float h, float s0, float t0,
                     float s1, float t1, const float *color, Material *material)
{
    // Chosen before space is reserved, so a warning appears even if the command is then dropped.
    // The result is null when neither a material nor a default exists.
    Material *drawn = StretchPicMaterial(writer, material);
    GfxCmdStretchPic *cmd = NewCommand<GfxCmdStretchPic>(id);
    if (!cmd)
        return;
    cmd->material = drawn;
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->s0 = s0;
    cmd->t0 = t0;
    cmd->s1 = s1;
    cmd->t1 = t1;
    cmd->color = R_PackColorBgra(color);
}

uint32_t PackComponent(float c)
{
    // The small bias rounds exact halves up; NaN packs as 0.
    const double scaled = (double)c * 255.0 + 0x1p-30;
    // Written as a negated comparison so that NaN, which fails every comparison, lands here along
    // with negative values.
    if (!(scaled >= 0.5))
        return 0;
    if (scaled >= 254.5)
        return 255;
    // Adding a half and flooring rounds to nearest: 0.25 scales to 63.75 and gives 64, 0.5 scales
    // to 127.5 and gives 128. The tests above keep the result within 1 to 254.
    return (uint32_t)floor(scaled + 0.5);
}
} // namespace

// Blue goes in the lowest byte and alpha in the highest. Red 1, green 0.5, blue 0, alpha 1 pack to
// 0xFFFF8000. A null colour means opaque white.
uint32_t R_PackColorBgra(const float *color)
{
    if (!color)
        return 0xFFFFFFFFu;
    return PackComponent(color[2]) | (PackComponent(color[1]) << 8) | (PackComponent(color[0]) << 16) |
           (PackComponent(color[3]) << 24);
}

// Drops whole turns by flooring, which also handles negatives: -90 is -0.25 turns, the floor is
// -1, and the remaining 0.75 gives 270.
float R_NormalizeAngle360(float angle)
{
    const double turns = (double)angle / 360.0;
    double a = (turns - floor(turns)) * 360.0;
    // For a tiny negative angle such as -1e-20 the fraction rounds to exactly 1, giving 360, which
    // this turns into 0.
    if (a - 360.0 >= 0.0)
        a -= 360.0;
    return (float)a;
}

void R_AddCmdDrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                            const float *color, Material *material)
{
    WriteStretchPic(RC_STRETCH_PIC, "R_AddCmdDrawStretchPic", x, y, w, h, s0, t0, s1, t1, color, material);
}

void R_AddCmdDrawStretchPicFlipST(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                  const float *color, Material *material)
{
    WriteStretchPic(RC_STRETCH_PIC_FLIP_ST, "R_AddCmdDrawStretchPicFlipST", x, y, w, h, s0, t0, s1, t1, color,
                    material);
}

// The texture range is fixed at the whole image, 0 to 1 both ways.
void R_AddCmdDrawStretchPicRotate(float x, float y, float w, float h, float angle, const float *color,
                                  Material *material)
{
    GfxCmdStretchPicRotateXY *cmd = NewCommand<GfxCmdStretchPicRotateXY>(RC_STRETCH_PIC_ROTATE_XY);
    if (!cmd)
        return;
    cmd->material = OrDefault(material);
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->s0 = 0.0f;
    cmd->t0 = 0.0f;
    cmd->s1 = 1.0f;
    cmd->t1 = 1.0f;
    cmd->color = R_PackColorBgra(color);
    cmd->rotation = R_NormalizeAngle360(angle);
}

// The rectangle stays as given; the angle is stored beside a texture-space centre, radius and
// scales, which are passed on unchecked.
void R_AddCmdDrawStretchPicRotateST(float x, float y, float w, float h, float centerS, float centerT, float radius,
                                    float scaleS, float scaleT, float angle, const float *color, Material *material)
{
    GfxCmdStretchPicRotateST *cmd = NewCommand<GfxCmdStretchPicRotateST>(RC_STRETCH_PIC_ROTATE_ST);
    if (!cmd)
        return;
    cmd->material = OrDefault(material);
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->centerS = centerS;
    cmd->centerT = centerT;
    cmd->radius = radius;
    cmd->scaleS = scaleS;
    cmd->scaleT = scaleT;
    cmd->color = R_PackColorBgra(color);
    cmd->rotation = R_NormalizeAngle360(angle);
}

void R_AddCmdDrawQuad(const float corners[4][2], const float *color, Material *material)
{
    GfxCmdDrawQuadPic *cmd = NewCommand<GfxCmdDrawQuadPic>(RC_DRAW_QUAD_PIC);
    if (!cmd)
        return;
    cmd->material = OrDefault(material);
    // Copies as many bytes as the command's verts hold, so that array must match the four corner
    // pairs.
    memcpy(cmd->verts, corners, sizeof(cmd->verts));
    cmd->color = R_PackColorBgra(color);
}

void R_AddCmdCapturedFrameFade(int duration, float x, float y, float w, float h, int slot)
{
    // A duration of zero or less leaves before any command space is taken.
    if (duration < 1)
        return;
    GfxCmdCapturedFrameFade *cmd = NewCommand<GfxCmdCapturedFrameFade>(RC_CAPTURED_FRAME_FADE);
    if (!cmd)
        return;
    cmd->duration = duration;
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
    cmd->slot = slot;
}

// Brightness and alpha are stored as plain floats, neither clamped nor packed like the colours of
// the other writers.
void R_AddCmdFlashOverlay(float brightness, float alpha, float x, float y, float w, float h)
{
    GfxCmdFlashOverlay *cmd = NewCommand<GfxCmdFlashOverlay>(RC_FLASH_OVERLAY);
    if (!cmd)
        return;
    cmd->brightness = brightness;
    cmd->alpha = alpha;
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->h = h;
}
