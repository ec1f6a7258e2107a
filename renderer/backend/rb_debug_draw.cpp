// The frame's debug geometry at the end of each 3-D view while "developer"
// is on: plumes become rising numbers among the strings, polygons are drawn
// filled and outlined, the two line lists go through line batches that split
// where the depth-test flag changes or a batch is full, and the strings are
// drawn in the developer font facing the eye.
#include "renderer/backend/rb_debug_draw_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/font/r_font_local.h"
#include "renderer/material/r_material_local.h"

namespace
{
// Indexed by the RB_DEBUG_LINE_BATCH_ constants. The vertex count is not stored here; callers
// carry it from one append to the next.
RBDebugLineBatch s_lineBatches[RB_DEBUG_LINE_BATCH_COUNT];
// While set, it takes the place of the registered font.
const Font *s_devFontForTest;

const float k_plumeSwayRate = 0.012566371f;   // 2 pi / 500 ms
const float k_plumeRise = 0.064f;             // units per ms
const float k_plumeScale = 0.5f;

// A count of a list, never above what its array holds.
int Bounded(int count, int limit)
{
    // A negative count becomes 0, so the loops that use it do not run.
    if (count < 0)
        return 0;
    return count < limit ? count : limit;
}

// The developer font among the registered fonts; strings wait for it.
const Font *DevFont()
{
    if (s_devFontForTest)
        return s_devFontForTest;
    for (int i = 0; i < R_RegisteredFontCount(); ++i)
    {
        const Font *font = R_RegisteredFont(i);
        if (font && font->fontName && I_stricmp(font->fontName, "fonts/smalldevfont") == 0)
            return font;
    }
    return nullptr;
}

const GfxViewParms *CurrentView()
{
    return gfxCmdBufSourceState.viewParms;
}
}   // namespace

// Null for an index out of range; the line list and batch draws accept that and do nothing.
RBDebugLineBatch *RB_DebugLineBatch(int which)
{
    if (which < 0 || which >= RB_DEBUG_LINE_BATCH_COUNT)
        return nullptr;
    return &s_lineBatches[which];
}

void RB_SetDebugFontForTest(const Font *font)
{
    s_devFontForTest = font;
}

// With a duration of 1000, age 500 gives 1, age 750 gives 0.5 and age 1000 gives 0. A duration of
// zero or less gives 1 and avoids the division.
float RB_DebugPlumeAlpha(int age, int duration)
{
    if (duration <= 0 || 2 * age <= duration)
        return 1.0f;
    return 2.0f - 2.0f * (float)age / (float)duration;
}

// Turns each live plume into a debug string, so it must run before the strings are drawn. Expired
// plumes are skipped, not removed, and the alpha is written into the plume's own colour.
void RB_DrawDebugPlumes(DebugGlobals *debug)
{
    const GfxViewParms *view = CurrentView();
    if (!debug || !debug->plumes || !view)
        return;
    const int now = gfxCmdBufSourceState.sceneDef.time;
    const int count = Bounded(debug->plumeCount, debug->plumeLimit);
    const float *left = view->axis[1];
    for (int i = 0; i < count; ++i)
    {
        DebugPlume &plume = debug->plumes[i];
        const int age = now - plume.startTime;
        // Skips plumes that start later than the scene time as well as those that have run out.
        if (age < 0 || age > plume.duration)
            continue;
        plume.colour[3] = RB_DebugPlumeAlpha(age, plume.duration);
        // Swings 4 units to either side along the view's left axis. The index shifts the phase, so
        // plumes started together do not sway in step.
        const float sway = 4.0f * sinf((float)age * k_plumeSwayRate + (float)i);
        float origin[3];
        for (int k = 0; k < 3; ++k)
            origin[k] = plume.origin[k] + sway * left[k];
        // The rise is along world z, not the view's up axis: after 500 ms it is 32 units.
        origin[2] += k_plumeRise * (float)age;
        // The longest 32-bit value, -2147483648, needs 12 bytes with its terminator.
        char text[16];
        snprintf(text, sizeof(text), "%i", plume.value);
        R_AddDebugString(debug, origin, plume.colour, k_plumeScale, text);
    }
}

// Draws the filled polygons in as few surfaces as the limits allow, then their outlines. The
// polygon count returns to 0 even when the white material or an array is missing, so undrawn
// polygons do not pile up.
void RB_DrawDebugPolygons(DebugGlobals *debug)
{
    if (!debug || !debug->polyCount)
        return;
    const int count = Bounded(debug->polyCount, debug->polyLimit);
    Material *white = R_CodeMaterial("white");
    if (debug->polys && debug->verts && white)
    {
        RB_EndTessSurfaceIfPending();
        R_Set3D(&gfxCmdBufSourceState);
        RB_BeginSurface(white, TECHNIQUE_UNLIT);
        const int vertLimit = Bounded(debug->vertCount, debug->vertLimit);
        for (int p = 0; p < count; ++p)
        {
            const DebugPoly &poly = debug->polys[p];
            const int n = poly.vertCount;
            // A polygon that names vertices outside the list, or more than one
            // surface holds, cannot be drawn.
            if (n < 3 || n > R_TESS_VERTEX_LIMIT || poly.firstVert < 0 || poly.firstVert > vertLimit - n)
                continue;
            // A fan of n vertices needs n - 2 triangles. When vertices or indices would not fit,
            // the surface is drawn and reopened with the same material, so no polygon is split
            // between two.
            if (tess.vertexCount + n > R_TESS_VERTEX_LIMIT || tess.indexCount + 3 * (n - 2) > R_TESS_INDEX_LIMIT)
            {
                GfxCmdBufState *state = &gfxCmdBufState;
                RB_EndTessSurface();
                RB_BeginSurface(state->material, state->techType);
            }
            const uint32_t color = R_PackColor(poly.colour);
            const int base = tess.vertexCount;
            for (int i = 0; i < n; ++i)
            {
                GfxVertex &v = tess.verts[base + i];
                memcpy(v.xyzw, debug->verts[poly.firstVert + i], 3 * sizeof(float));
                v.xyzw[3] = 1.0f;
                v.color = color;
                v.texCoord[0] = v.texCoord[1] = 0.0f;
                v.normal = RB_DEBUG_PACKED_NORMAL;
            }
            // A fan around the first vertex, which covers convex polygons. Four vertices give the
            // triangles 0 2 1 and 0 3 2, wound against the order of the list.
            for (int i = 2; i < n; ++i)
            {
                tess.indices[tess.indexCount++] = (uint16_t)base;
                tess.indices[tess.indexCount++] = (uint16_t)(base + i);
                tess.indices[tess.indexCount++] = (uint16_t)(base + i - 1);
            }
            tess.vertexCount = base + n;
        }
        // The fills must be drawn before the outlines, which have no depth test and so appear on
        // top.
        RB_EndTessSurfaceIfPending();
        RB_DrawDebugPolygonOutlines(debug);
    }
    debug->polyCount = 0;
}

// Reads the polygon count, so it must run before RB_DrawDebugPolygons sets that to 0. Two vertices
// are enough here, so a polygon too small to fill still shows as a line.
void RB_DrawDebugPolygonOutlines(const DebugGlobals *debug)
{
    RBDebugLineBatch *batch = RB_DebugLineBatch(RB_DEBUG_LINE_BATCH_POLY_OUTLINES);
    if (!debug || !debug->polys || !debug->verts)
        return;
    batch->depthTest = false;
    const int count = Bounded(debug->polyCount, debug->polyLimit);
    const int vertLimit = Bounded(debug->vertCount, debug->vertLimit);
    int used = 0;
    for (int p = 0; p < count; ++p)
    {
        const DebugPoly &poly = debug->polys[p];
        const int n = poly.vertCount;
        if (n < 2 || poly.firstVert < 0 || poly.firstVert > vertLimit - n)
            continue;
        const float(*verts)[3] = debug->verts + poly.firstVert;
        // The modulus joins the last vertex to the first and closes the loop.
        for (int i = 0; i < n; ++i)
            used = RB_AddDebugLineSegment(batch, verts[i], verts[(i + 1) % n], poly.colour, used);
    }
    RB_DrawDebugLineBatch(batch, used);
}

// The count is in vertices, two per line; fewer than two draw nothing. The batch itself is not
// emptied, so the caller must restart its count.
void RB_DrawDebugLineBatch(RBDebugLineBatch *batch, int count)
{
    if (!batch || count < 2)
        return;
    RB_DrawLines3D(count / 2, 1, batch->verts, batch->depthTest);
    // Each batch is a draw of its own.
    RB_EndTessSurfaceIfPending();
}

int RB_AddDebugLineSegment(RBDebugLineBatch *batch, const float start[3], const float end[3], const float colour[4],
                           int count)
{
    // Both ends must fit, so a line never straddles two draws. At 2724 vertices the batch is
    // drawn, and the array's odd last entry stays unused.
    if (count + 2 > RB_DEBUG_LINE_BATCH_VERTS)
    {
        RB_DrawDebugLineBatch(batch, count);
        count = 0;
    }
    const uint32_t color = colour ? R_PackColor(colour) : 0xFFFFFFFFu;
    GfxPointVertex *v = &batch->verts[count];
    memcpy(v[0].xyz, start, sizeof(v[0].xyz));
    v[0].color = color;
    memcpy(v[1].xyz, end, sizeof(v[1].xyz));
    v[1].color = color;
    return count + 2;
}

// Keeps the list's order instead of sorting by flag, so each change of flag costs a draw: flags 1,
// 1, 0, 1 make three.
void RB_DrawDebugLineList(int count, const DebugLine *lines, RBDebugLineBatch *batch)
{
    if (count <= 0 || !lines || !batch)
        return;
    // Taking the first line's flag keeps the loop from seeing a change before anything is batched.
    batch->depthTest = lines[0].flags != 0;
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        const bool depthTest = lines[i].flags != 0;
        if (depthTest != batch->depthTest)
        {
            // The flag applies to the whole batch, so the lines collected so far must go out
            // before it changes.
            RB_DrawDebugLineBatch(batch, used);
            used = 0;
            batch->depthTest = depthTest;
        }
        used = RB_AddDebugLineSegment(batch, lines[i].start, lines[i].end, lines[i].colour, used);
    }
    // Draws the lines left since the last split.
    RB_DrawDebugLineBatch(batch, used);
}

// Draws nothing until the font is registered or when no view is set.
void RB_DrawDebugStrings(int count, const DebugString *strings)
{
    const GfxViewParms *view = CurrentView();
    if (count <= 0 || !strings || !view)
        return;
    const Font *font = DevFont();
    if (!font)
        return;
    for (int i = 0; i < count; ++i)
    {
        const DebugString &s = strings[i];
        float xDirection[3];
        float yDirection[3];
        for (int k = 0; k < 3; ++k)
        {
            // The view's axis[1] points left and axis[2] up, so negating them makes the text run
            // right and its y direction down. The scale sets the length of both.
            xDirection[k] = view->axis[1][k] * -s.scale;
            yDirection[k] = view->axis[2][k] * -s.scale;
        }
        // The record's text is always terminated; a damaged one is cut here.
        char text[sizeof(s.text)];
        memcpy(text, s.text, sizeof(text));
        text[sizeof(text) - 1] = 0;
        RB_DrawText3D(s.origin, font, xDirection, yDirection, R_PackColor(s.colour), text);
    }
}

// The plumes come first because they add to the strings drawn last. The frame's line count is
// reset here and its polygon count in RB_DrawDebugPolygons; the client's counts are left as they
// are.
void RB_DrawDebugGeometry(DebugGlobals *debug)
{
    if (!debug)
        return;
    RB_DrawDebugPlumes(debug);
    RB_DrawDebugPolygons(debug);
    RB_DrawDebugLineList(Bounded(debug->lineCount, debug->lineLimit), debug->lines,
                         RB_DebugLineBatch(RB_DEBUG_LINE_BATCH_LINES));
    RB_DrawDebugLineList(debug->clientLineCount, debug->clientLines,
                         RB_DebugLineBatch(RB_DEBUG_LINE_BATCH_CLIENT_LINES));
    debug->lineCount = 0;
    RB_DrawDebugStrings(Bounded(debug->stringCount, debug->stringLimit), debug->strings);
    RB_DrawDebugStrings(debug->clientStringCount, debug->clientStrings);
    RB_EndTessSurfaceIfPending();
}

// Without frame data there is nothing to draw.
void RB_DrawFrameDebugGeometry(BackEndFrameData *data)
{
    if (data)
        RB_DrawDebugGeometry(&data->debugGlobals);
}
