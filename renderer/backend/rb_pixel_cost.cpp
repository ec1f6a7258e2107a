// The pixel-cost display: while measuring (mode 1 by an occlusion query of
// the frame's query ring, mode 2 by the measurement's scale alone) each draw
// of a (material, technique type) adds a sample to its record; the display
// modes above 2 draw every surface with a pixel-cost material that reads the
// record's cost from a code constant.
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "renderer/device/r_dvars.h"

GfxPixelCostState rb_pixelCost = {0, 1.0f, 0, 0, 0, {}};

namespace
{
enum
{
    // GetData answers S_FALSE until the draw is through; the device answers
    // within a frame, and a lost one with an error, so this bound is never
    // reached on a working device.
    R_PIXEL_COST_QUERY_POLLS = 1 << 20,
};

IDirect3DQuery9 *PixelCostQuery()
{
    return r_dx.frameOcclusionQueries[0];
}

uint16_t ClampSample(double sample)
{
    if (!(sample >= 1.0))
        return 1;
    if (sample > 65535.0)
        return 65535;
    return (uint16_t)sample;
}

GfxPixelCostRecord *CurrentRecord()
{
    return &rb_pixelCost.records[rb_pixelCost.currentRecord % R_PIXEL_COST_RECORDS];
}
}   // namespace

int R_PixelCostOfSamples(const uint16_t *samples, int count)
{
    int kept[R_PIXEL_COST_SAMPLES];
    int n = 0;
    for (int i = 0; i < count && n < R_PIXEL_COST_SAMPLES; ++i)
    {
        if (samples[i])
            kept[n++] = samples[i];
    }
    if (n == 0)
        return 0;
    if (n == 1)
        return kept[0];
    if (n == 2)
        return kept[0] < kept[1] ? kept[0] : kept[1];

    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += kept[i];
    const int mean = sum / n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i)
        squares += (double)(kept[i] - mean) * (kept[i] - mean);
    const int deviation = (int)(1.5 * sqrt(squares / n));
    const int limit = deviation > 10 ? deviation : 10;

    int keptSum = 0;
    int keptCount = 0;
    for (int i = 0; i < n; ++i)
    {
        int distance = kept[i] > mean ? kept[i] - mean : mean - kept[i];
        if (distance <= limit)
        {
            keptSum += kept[i];
            ++keptCount;
        }
    }
    return keptCount ? keptSum / keptCount : mean;
}

int R_PixelCostOfRecord(const GfxPixelCostRecord *record)
{
    return R_PixelCostOfSamples(record->samples, R_PIXEL_COST_SAMPLES);
}

void R_PixelCostBeginFrame(int mode, float scale)
{
    rb_pixelCost.mode = mode;
    rb_pixelCost.scale = scale;
    rb_pixelCost.currentRecord = 0;
    rb_pixelCost.sampleSlot = (rb_pixelCost.sampleSlot + 1) % R_PIXEL_COST_SAMPLES;
}

// "timing" measures every draw by the occlusion query (mode 1); "use depth"
// and "ignore depth" show the costs with the pixel-cost materials, which
// keep the drawn material's depth test (mode 3) or test no depth (mode 4).
int R_PixelCostModeOfSetting(int setting)
{
    static const int modes[] = {0, 1, 3, 4};
    return setting >= 0 && setting < (int)(sizeof(modes) / sizeof(modes[0])) ? modes[setting] : 0;
}

void RB_BeginPixelCostFrame()
{
    R_PixelCostBeginFrame(R_PixelCostModeOfSetting(r_showPixelCost ? r_showPixelCost->current.integer : 0), 1.0f);
}

const char *R_PixelCostMaterialName(int mode, const Material *material)
{
    if (mode == 4 || mode == 6)
        return "pixel_cost_add_depth_disable";
    unsigned entry = material->stateBitsEntry[TECHNIQUE_UNLIT];
    if (entry == MTL_STATE_BITS_ENTRY_NONE)
        entry = 0;
    if (!material->stateBitsTable || entry >= material->stateBitsCount)
        return "pixel_cost_add_depth_disable";
    switch (material->stateBitsTable[entry].loadBits[1] & 0xF)
    {
    case 0:
    case 1:
        return "pixel_cost_add_depth_always";
    case 4:
    case 5:
        return "pixel_cost_add_depth_less";
    case 8:
    case 9:
        return "pixel_cost_add_depth_equal";
    case 12:
        return "pixel_cost_add_nodepthwrite";
    case 13:
        return "pixel_cost_add_depthwrite";
    default:
        return "pixel_cost_add_depth_disable";
    }
}

void R_PixelCostBegin(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const int mode = rb_pixelCost.mode;
    if (mode == 1 || mode == 2)
    {
        GfxPixelCostRecord *record = CurrentRecord();
        if (record->material != state->material || record->techType != state->techType)
        {
            rb_pixelCost.currentRecord = rb_pixelCost.nextFreeRecord;
            rb_pixelCost.nextFreeRecord = (rb_pixelCost.nextFreeRecord + 1) % R_PIXEL_COST_RECORDS;
            record = CurrentRecord();
            memset(record->samples, 0, sizeof(record->samples));
            record->material = state->material;
            record->techType = state->techType;
        }
        if (mode == 1)
        {
            if (IDirect3DQuery9 *query = PixelCostQuery())
            {
                RB_LogCall("query->Issue( D3DISSUE_BEGIN )\n");
                query->Issue(D3DISSUE_BEGIN);
            }
        }
        return;
    }
    const int cost = R_PixelCostOfRecord(CurrentRecord());
    float *fracs = source->input.consts[CONST_SRC_CODE_PIXEL_COST_FRACS];
    fracs[0] = ((float)(cost >> 6) + 0.01f) / 255.0f;
    fracs[1] = ((float)((cost >> 4) & 3) + 0.01f) / 255.0f;
    fracs[2] = ((float)((cost >> 2) & 3) + 0.01f) / 255.0f;
    fracs[3] = ((float)(cost & 3) + 0.01f) / 255.0f;
    ++source->constVersions[CONST_SRC_CODE_PIXEL_COST_FRACS];
}

void R_PixelCostEnd(GfxCmdBufState *)
{
    const int mode = rb_pixelCost.mode;
    if (!mode)
        return;
    if (mode != 1 && mode != 2)
    {
        // The display walks the records in the order the draws were measured.
        rb_pixelCost.currentRecord = (rb_pixelCost.currentRecord + 1) % R_PIXEL_COST_RECORDS;
        return;
    }
    uint16_t sample;
    if (mode == 1)
    {
        DWORD result = 0;
        if (IDirect3DQuery9 *query = PixelCostQuery())
        {
            RB_LogCall("query->Issue( D3DISSUE_END )\n");
            query->Issue(D3DISSUE_END);
            HRESULT hr = S_FALSE;
            for (int poll = 0; poll < R_PIXEL_COST_QUERY_POLLS && hr == S_FALSE; ++poll)
                hr = query->GetData(&result, sizeof(result), D3DGETDATA_FLUSH);
            if (hr != S_OK)
                result = 0;
        }
        const GfxCmdBufSourceState *source = &gfxCmdBufSourceState;
        sample = result ? ClampSample(ceil((double)source->renderTargetWidth * source->renderTargetHeight *
                                           rb_pixelCost.scale / result * 30.72))
                        : 1;
    }
    else
    {
        sample = ClampSample(ceil(rb_pixelCost.scale * 3932.1));
    }
    CurrentRecord()->samples[rb_pixelCost.sampleSlot % R_PIXEL_COST_SAMPLES] = sample;
    rb_pixelCost.currentRecord = (rb_pixelCost.currentRecord + 1) % R_PIXEL_COST_RECORDS;
}
