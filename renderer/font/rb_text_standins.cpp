// What the text drawing needs of the 2-D batch before it exists: glyph quads
// appended to the shared tessellation buffers, drawn when the material
// changes, the buffers fill or the command list ends.
#include "renderer/font/r_font_local.h"

#include "renderer/backend/rb_draw_local.h"

namespace
{
enum
{
    PACKED_NORMAL_2D = 0x3FFE7F7F,
};

void BeginQuad(Material *material)
{
    if (gfxCmdBufState.material != material || gfxCmdBufState.techType != TECHNIQUE_UNLIT)
    {
        RB_EndTessSurfaceIfPending();
        RB_BeginSurface(material, TECHNIQUE_UNLIT);
    }
    if (tess.vertexCount + 4 > R_TESS_VERTEX_LIMIT || tess.indexCount + 6 > R_TESS_INDEX_LIMIT)
    {
        RB_EndTessSurface();
        RB_BeginSurface(material, TECHNIQUE_UNLIT);
    }
}

void AddQuad(const float corners[4][3], const float st[4][2], uint32_t color)
{
    const int v = tess.vertexCount;
    for (int i = 0; i < 4; ++i)
    {
        GfxVertex &vertex = tess.verts[tess.vertexCount++];
        vertex.xyzw[0] = corners[i][0];
        vertex.xyzw[1] = corners[i][1];
        vertex.xyzw[2] = corners[i][2];
        vertex.xyzw[3] = 1.0f;
        vertex.color = color;
        vertex.texCoord[0] = st[i][0];
        vertex.texCoord[1] = st[i][1];
        vertex.normal = PACKED_NORMAL_2D;
    }
    const int order[6] = {3, 0, 2, 2, 0, 1};
    for (int k : order)
        tess.indices[tess.indexCount++] = (uint16_t)(v + k);
}
} // namespace

// Stand-in: the 2-D batch's turned quad, until 2-D drawing batches quads of its own.
void RB_DrawStretchPicRotated(Material *material, float x, float y, float w, float h, float s0, float t0, float s1,
                              float t1, float cosine, float sine, uint32_t color)
{
    if (!material)
        return;
    BeginQuad(material);
    const float corners[4][3] = {{x, y, 0.0f},
                                 {x + w * cosine, y + w * sine, 0.0f},
                                 {x + w * cosine - h * sine, y + w * sine + h * cosine, 0.0f},
                                 {x - h * sine, y + h * cosine, 0.0f}};
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    AddQuad(corners, st, color);
}

// Stand-in: a 3-D text quad in the 2-D batch under the 3-D projection, until 2-D drawing switches projections itself.
void RB_DrawTextQuad3D(Material *material, const float corners[4][3], float s0, float t0, float s1, float t1,
                       uint32_t color)
{
    if (!material)
        return;
    if (!tess.indexCount)
        R_Set3D(&gfxCmdBufSourceState);
    BeginQuad(material);
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    AddQuad(corners, st, color);
}
