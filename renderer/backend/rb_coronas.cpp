// Light coronas: each view keeps at most 16 on screen and tests up to 16
// more. A corona's visibility is the ratio of two occlusion queries on the
// same quad, one depth-tested and one not, so it fades with how much of it
// is hidden; a candidate that showed nothing in its first 200 ms is dropped.
#include "renderer/backend/rb_sun_local.h"

#include <math.h>
#include <string.h>

#include "renderer/backend/rb_frame.h"

namespace
{
// Raised before use by R_PickNextCorona and shared by the views of all local clients, so their
// searches continue one another.
int s_cursor;                   // into the world's corona list
int s_lastUpdateMs;             // 0 before the first update
GfxViewParms s_view;            // the view of the pass in progress
// The pass's code materials, looked up once per pass.
struct CoronaMaterials
{
    Material *additive;
    Material *additiveNoDepth;
    Material *corona;
};
CoronaMaterials s_materials;

void LookUpMaterials()
{
    s_materials = {R_CodeMaterial("$additive"), R_CodeMaterial("$additive_nodepth"), R_CodeMaterial("light_corona")};
}

// A slot that is not in use never matches, whatever its light pointer holds.
bool HoldsLight(const CoronaSlot *slots, const CoronaLight *light)
{
    for (int i = 0; i < R_CORONA_SLOTS; ++i)
    {
        if (slots[i].inUse && slots[i].light == light)
            return true;
    }
    return false;
}

// Rounds to the nearest integer, then clamps to a byte: 127.5 gives 128, and 300 gives 255.
uint8_t ColorByte(float value)
{
    const long v = lroundf(value);
    return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Keeps the current surface when material and technique match and four more vertices fit;
// otherwise draws what is pending and begins a new one.
void BeginCoronaSurface(Material *material)
{
    GfxCmdBufState *state = &gfxCmdBufState;
    if (state->material == material && state->techType == TECHNIQUE_UNLIT && tess.vertexCount + 4 <= R_TESS_VERTEX_LIMIT)
        return;
    RB_EndTessSurfaceIfPending();
    RB_BeginSurface(material, TECHNIQUE_UNLIT);
}
} // namespace

// The cursor is raised before use, so after this reset the first pick is light 1 where the world
// has more than one.
void R_ResetCoronaPassForTest()
{
    LookUpMaterials();
    s_cursor = 0;
    s_lastUpdateMs = 0;
}

// Looks at just one light per call, the next in the list. Null means that there are no coronas or
// that this light already has a slot; a further call moves on to the following light, so repeated
// calls walk round the list.
const CoronaLight *R_PickNextCorona(const CoronaState *state)
{
    const GfxWorld *world = R_GetCurrentWorld();
    if (!world || !world->coronas || world->coronaCount <= 0)
        return nullptr;
    ++s_cursor;
    // Also brings the cursor back in range when the current world has fewer coronas than the one
    // before.
    if (s_cursor >= world->coronaCount || s_cursor < 0)
        s_cursor = 0;
    const CoronaLight *light = &world->coronas[s_cursor];
    if (HoldsLight(state->active, light) || HoldsLight(state->candidates, light))
        return nullptr;
    return light;
}

// The query objects stay with the slot. Clearing the issued flags keeps results that belong to the
// previous light from being read for the next one.
void R_ResetCoronaSlot(CoronaSlot *slot)
{
    slot->inUse = false;
    slot->light = nullptr;
    slot->ageMs = 0;
    slot->current = 0.0f;
    slot->target = 0.0f;
    slot->everVisible = false;
    memset(slot->issued, 0, sizeof(slot->issued));
}

// Carries age and fade over, so the corona goes on at the same brightness. The candidate is reset
// and its count lowered even if no active slot was free, so the caller must check for room first.
void R_PromoteCorona(CoronaState *state, CoronaSlot *candidate)
{
    for (CoronaSlot &slot : state->active)
    {
        if (slot.inUse)
            continue;
        slot.light = candidate->light;
        slot.ageMs = candidate->ageMs;
        slot.current = candidate->current;
        slot.target = candidate->target;
        slot.everVisible = candidate->everVisible;
        slot.inUse = true;
        // The active slot keeps its own queries, none of them issued yet.
        memset(slot.issued, 0, sizeof(slot.issued));
        ++state->activeCount;
        break;
    }
    R_ResetCoronaSlot(candidate);
    --state->candidateCount;
}

// Builds a screen-facing quad by offsetting the projected centre in clip space. The later divide
// by w makes it shrink with distance. Scaling the x offset by H / W keeps it square in pixels: on
// a 1280 x 720 target, size 10 gives dx = 5.625.
void RB_AddCoronaQuad(uint32_t color, const CoronaSlot *slot, float size)
{
    const float W = (float)gfxCmdBufSourceState.renderTargetWidth;
    const float H = (float)gfxCmdBufSourceState.renderTargetHeight;
    if (!slot->light || !(W > 0.0f) || !(H > 0.0f))
        return;
    const float *o = slot->light->origin;
    const GfxMatrix &m = s_view.viewProjectionMatrix;
    float p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = o[0] * m.m[0][i] + o[1] * m.m[1][i] + o[2] * m.m[2][i] + m.m[3][i];
    GfxVertex *v = RB_AddQuadToTess(color);
    const float dx = size * H / W;
    const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        float *c = v[i].xyzw;
        c[0] = p[0] + signs[i][0] * dx;
        c[1] = p[1] + signs[i][1] * size;
        // Scaled by w so that the divide leaves a constant depth offset of 0.00005 at any
        // distance.
        c[2] = p[2] + 0.00005f * p[3];
        c[3] = p[3];
        // With w near zero the divide would blow up, so the vertex keeps its clip coordinates and
        // its own w.
        if (fabsf(c[3]) > 0.001f)
        {
            c[0] /= c[3];
            c[1] /= c[3];
            c[2] /= c[3];
            c[3] = 1.0f;
        }
    }
}

// Flushes straight after adding the quad, so the draw falls between the query's begin and end in
// RB_QueryCorona.
void RB_DrawCoronaQuad(Material *material, uint32_t color, const CoronaSlot *slot, float size)
{
    if (!material)
        return;
    BeginCoronaSurface(material);
    RB_AddCoronaQuad(color, slot, size);
    RB_EndTessSurfaceIfPending();
}

// Reads an earlier pair of queries into the slot's target, then issues a new pair. The pairs form
// a ring of 2g entries. With g = 2, frame 5 reads pair 1 and issues pair 2, which frame 6 reads.
// With g = 1 both indices are equal, so the pair is read before it is issued again.
void RB_QueryCorona(CoronaSlot *slot)
{
    // The lower bound keeps the modulus from being zero; the upper one limits the ring to 2 *
    // R_MAX_FRAMES_IN_FLIGHT pairs.
    unsigned g = r_dx.framesInFlight ? r_dx.framesInFlight : 1;
    if (g > R_MAX_FRAMES_IN_FLIGHT)
        g = R_MAX_FRAMES_IN_FLIGHT;
    const unsigned frame = rb_frame.backEndFrameCount;
    const int r = (int)(frame % (2 * g));
    const int s = (int)((frame + g - 1) % (2 * g));
    // Without queries nothing can be measured, so the corona fades out.
    if (!slot->depthQueries[r] || !slot->totalQueries[r])
    {
        slot->target = 0.0f;
        return;
    }
    if (slot->issued[r])
    {
        const int a = R_GetQueryResult(slot->depthQueries[r]);
        const int b = R_GetQueryResult(slot->totalQueries[r]);
        // An error, or more pixels passing the depth test than drawn at all,
        // is no reading: the previous target stays.
        if (a != -1 && b != -1 && (unsigned)a <= (unsigned)b)
        {
            // A quad that drew no pixels at all counts as hidden; 30 of 120 pixels give 0.25.
            const float fraction = b == 0 ? 0.0f : (float)(unsigned)a / (float)(unsigned)b;
            slot->target = fraction > 1.0f ? 1.0f : fraction;
        }
    }
    if (!slot->depthQueries[s] || !slot->totalQueries[s])
        return;
    slot->depthQueries[s]->Issue(D3DISSUE_BEGIN);
    // Both test quads use the same size, not the light's radius, so the two counts cover the same
    // area.
    RB_DrawCoronaQuad(s_materials.additive, 0xFF000000u, slot, 10.0f);
    slot->depthQueries[s]->Issue(D3DISSUE_END);
    slot->totalQueries[s]->Issue(D3DISSUE_BEGIN);
    RB_DrawCoronaQuad(s_materials.additiveNoDepth, 0xFF000000u, slot, 10.0f);
    slot->totalQueries[s]->Issue(D3DISSUE_END);
    slot->issued[s] = 1;
}

// Moves the brightness towards the target by 0.01 per ms, so a full fade takes 100 ms and a 16 ms
// step changes it by 0.16. The target comes from an earlier pass, because the queries run after
// the fade.
void RB_DrawCorona(CoronaSlot *slot, int dtMs)
{
    if (!slot->inUse || !slot->light)
        return;
    slot->ageMs += dtMs;
    const float step = 0.01f * (float)dtMs;
    // Both directions stop exactly at the target, so the value cannot overshoot and oscillate.
    if (slot->current < slot->target)
        slot->current = slot->current + step > slot->target ? slot->target : slot->current + step;
    else
        slot->current = slot->current - step < slot->target ? slot->target : slot->current - step;
    if (slot->target > 0.0f)
        slot->everVisible = true;
    RB_Set3DDebugView();
    RB_QueryCorona(slot);
    const CoronaLight *light = slot->light;
    const float e = light->intensity * slot->current * 255.0f;
    const uint32_t color = 0xFF000000u | ((uint32_t)ColorByte(light->color[0] * e) << 16) |
                           ((uint32_t)ColorByte(light->color[1] * e) << 8) | ColorByte(light->color[2] * e);
    RB_DrawCoronaQuad(s_materials.corona, color, slot, light->radius);
}

// Fills free candidate slots, draws and measures both lists, then evicts and promotes on the
// updated targets.
void RB_DrawCoronas(int localClientNum)
{
    if (rb_pixelCost.mode == 1 || rb_pixelCost.mode == 2)
        return;
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms;
    if (localClientNum < 0 || localClientNum >= R_MAX_LOCAL_CLIENTS || !view || !R_GetCurrentWorld())
        return;
    s_view = *view;
    LookUpMaterials();
    const int now = RB_SunPassTime();
    // Uses 10 ms when there was no earlier update or the clock has gone backwards.
    const int dt = s_lastUpdateMs && s_lastUpdateMs <= now ? now - s_lastUpdateMs : 10;
    s_lastUpdateMs = now;
    RB_EndTessSurfaceIfPending();

    CoronaState *state = &r_coronaState[localClientNum];
    if (state->candidateCount < R_CORONA_SLOTS)
    {
        for (CoronaSlot &slot : state->candidates)
        {
            if (slot.inUse)
                continue;
            const CoronaLight *light = R_PickNextCorona(state);
            // A failed pick costs only this slot its turn; the next free slot tries the following
            // light.
            if (!light)
                continue;
            ++state->candidateCount;
            R_ResetCoronaSlot(&slot);
            slot.inUse = true;
            slot.light = light;
            slot.ageMs = 0;
        }
    }
    for (CoronaSlot &slot : state->active)
        RB_DrawCorona(&slot, dt);
    for (CoronaSlot &slot : state->candidates)
        RB_DrawCorona(&slot, dt);

    // A full active list gives up at most one hidden corona per pass, which makes room for one
    // promotion below.
    if (state->activeCount == R_CORONA_SLOTS)
    {
        for (CoronaSlot &slot : state->active)
        {
            if (slot.inUse && slot.target <= 0.0f)
            {
                R_ResetCoronaSlot(&slot);
                --state->activeCount;
                break;
            }
        }
    }
    for (CoronaSlot &slot : state->candidates)
    {
        // With no room left, the remaining candidates stay on trial, including those past their
        // time that were never visible.
        if (state->activeCount >= R_CORONA_SLOTS)
            break;
        if (!slot.inUse || slot.ageMs <= R_CORONA_CANDIDATE_MS)
            continue;
        if (slot.everVisible)
        {
            R_PromoteCorona(state, &slot);
        }
        else
        {
            R_ResetCoronaSlot(&slot);
            --state->candidateCount;
        }
    }
}
