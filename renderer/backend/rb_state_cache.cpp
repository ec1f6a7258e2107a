// The render states of the two state words: each change sends only the
// device states whose fields differ from what the device was last given;
// fields that are not in use (blend factors while blending is off, the alpha
// function while alpha testing is off, the depth function while depth testing
// is off, stencil fields while stencil is off) are folded to the applied
// values so that they never cost a call.
#include "renderer/backend/rb_state_local.h"

#include <stdarg.h>
#include <stdio.h>

// Turns two packed state words into Direct3D render-state calls. R_SetStateBits0 and
// R_SetStateBits1 compare a request with the word last applied, send the on/off switches, fold the
// fields that do not matter, send what still differs and store the folded word for the next
// comparison. The request for word 0 is also kept unfolded, because the folded word no longer
// tells whether blending is on. R_ForceStateBits sends without comparing the words and then stores
// them, which gives the two comparing setters their starting point. Device calls here all pass
// through SetRenderState, which logs first.
GfxCmdBufSourceState gfxCmdBufSourceState;
GfxCmdBufState gfxCmdBufState;
GfxCmdBufContext gfxCmdBufContext = {&gfxCmdBufSourceState, &gfxCmdBufState};

namespace
{
// Codes of the state words to Direct3D values; a code of 0 in the cull table
// names no mode and sends nothing.
const DWORD s_cullTable[4] = {0, D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW};
// Code 0 passes every pixel but keeps the depth buffer in use, so depth can still be written;
// switching depth testing off with D3DZB_FALSE stops the writes as well.
const DWORD s_depthTestTable[4] = {D3DCMP_ALWAYS, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_LESSEQUAL};

// Blend factor codes 0-15 and blend operation codes 0-7: the Direct3D values
// of the same number (the fields are 4 and 3 bits wide).
inline DWORD BlendValue(uint32_t code)
{
    return code;
}

inline DWORD StencilOpValue(uint32_t code)
{
    return code + 1;   // D3DSTENCILOP_KEEP ... D3DSTENCILOP_DECR
}

inline DWORD StencilFuncValue(uint32_t code)
{
    return code + 1;   // D3DCMP_NEVER ... D3DCMP_ALWAYS
}

// Word 0 keeps the colour blend in bits 0-10 and the alpha blend 16 bits higher, in 16-26. Word 1
// keeps the front stencil codes in bits 8-19 and the back ones 12 bits higher, in 20-31.
// WithAlphaBlend and WithMirroredStencil depend on these distances when they copy one half onto
// the other.
enum : uint32_t
{
    BLEND_FIELDS = 0x7FF07FF,
    NON_BLEND_FIELDS = 0xF800F800,
    COLOR_BLEND_FIELDS = 0x7FF,
    ALPHA_BLEND_FIELDS = 0x7FF0000,
    BLEND_OP_FIELDS = 0x7000700,
    STENCIL_ON_FIELDS = 0x7F,
    STENCIL_FRONT_FIELDS = 0xFFF00,
    STENCIL_BACK_FIELDS = 0xFFF00000,
    ALPHA_TEST_FIELDS = 0x3800,
};

void SetRenderState(GfxCmdBufState *state, D3DRENDERSTATETYPE type, DWORD value, const char *line)
{
    RB_LogCall(line);
    state->prim.device->SetRenderState(type, value);
}

// Turns its arguments into text, so the log shows the source text of the value (mask, for example)
// and not the number sent. It expands to a single expression and can stand as the body of an
// unbraced if or else.
#define R_SET_RENDER_STATE(state, type, value)                                                                         \
    SetRenderState(state, type, value, "device->SetRenderState( " #type ", " #value " )\n")

void SetColorWrite(GfxCmdBufState *state, uint32_t bits0)
{
    DWORD mask = ((bits0 & GFXS0_COLORWRITE_RGB)
                      ? (D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE)
                      : 0) |
                 ((bits0 & GFXS0_COLORWRITE_ALPHA) ? D3DCOLORWRITEENABLE_ALPHA : 0);
    R_SET_RENDER_STATE(state, D3DRS_COLORWRITEENABLE, mask);
}

void SetCull(GfxCmdBufState *state, uint32_t bits0)
{
    DWORD cull = s_cullTable[(bits0 & GFXS0_CULL_MASK) >> GFXS0_CULL_SHIFT];
    if (cull)
        R_SET_RENDER_STATE(state, D3DRS_CULLMODE, cull);
}

// The separate alpha blend follows the colour blend when its operation is 0.
uint32_t WithAlphaBlend(uint32_t bits0)
{
    // The alpha blend has device states of its own, which need explicit values even when the word
    // leaves them out. For example 0x165 becomes 0x1650165.
    if (bits0 & GFXS0_BLENDOP_ALPHA_MASK)
        return bits0;
    return (bits0 & ~ALPHA_BLEND_FIELDS) | ((bits0 & COLOR_BLEND_FIELDS) << 16);
}

// The six blend states whose fields are in diff.
void SetBlendFields(GfxCmdBufState *state, uint32_t bits0, uint32_t diff)
{
    // diff only selects which states to send; the values come from bits0, which must already have
    // been through WithAlphaBlend. Passing BLEND_FIELDS as diff sends all six.
    if (diff & (GFXS_BLENDOP_MASK << GFXS0_BLENDOP_RGB_SHIFT))
        R_SET_RENDER_STATE(state, D3DRS_BLENDOP, BlendValue((bits0 >> GFXS0_BLENDOP_RGB_SHIFT) & GFXS_BLENDOP_MASK));
    if (diff & (GFXS_BLEND_MASK << GFXS0_SRCBLEND_RGB_SHIFT))
        R_SET_RENDER_STATE(state, D3DRS_SRCBLEND, BlendValue((bits0 >> GFXS0_SRCBLEND_RGB_SHIFT) & GFXS_BLEND_MASK));
    if (diff & (GFXS_BLEND_MASK << GFXS0_DSTBLEND_RGB_SHIFT))
        R_SET_RENDER_STATE(state, D3DRS_DESTBLEND, BlendValue((bits0 >> GFXS0_DSTBLEND_RGB_SHIFT) & GFXS_BLEND_MASK));
    if (diff & (GFXS_BLENDOP_MASK << GFXS0_BLENDOP_ALPHA_SHIFT))
        R_SET_RENDER_STATE(state, D3DRS_BLENDOPALPHA,
                           BlendValue((bits0 >> GFXS0_BLENDOP_ALPHA_SHIFT) & GFXS_BLENDOP_MASK));
    if (diff & (GFXS_BLEND_MASK << GFXS0_SRCBLEND_ALPHA_SHIFT))
        R_SET_RENDER_STATE(state, D3DRS_SRCBLENDALPHA,
                           BlendValue((bits0 >> GFXS0_SRCBLEND_ALPHA_SHIFT) & GFXS_BLEND_MASK));
    if (diff & (GFXS_BLEND_MASK << GFXS0_DSTBLEND_ALPHA_SHIFT))
        R_SET_RENDER_STATE(state, D3DRS_DESTBLENDALPHA,
                           BlendValue((bits0 >> GFXS0_DSTBLEND_ALPHA_SHIFT) & GFXS_BLEND_MASK));
}

void SetDepthEnable(GfxCmdBufState *state, uint32_t bits1)
{
    // The dvar overrides the word and is read just here, so changing it takes effect the next time
    // the depth-test disable bit changes or R_ForceStateBits runs.
    bool off = (bits1 & GFXS1_DEPTHTEST_DISABLE) || (r_warm_dpvs && r_warm_dpvs->current.enabled);
    if (off)
        R_SET_RENDER_STATE(state, D3DRS_ZENABLE, D3DZB_FALSE);
    else
        R_SET_RENDER_STATE(state, D3DRS_ZENABLE, D3DZB_TRUE);
}

void SetDepthFunc(GfxCmdBufState *state, uint32_t bits1)
{
    R_SET_RENDER_STATE(state, D3DRS_ZFUNC,
                       s_depthTestTable[(bits1 & GFXS1_DEPTHTEST_MASK) >> GFXS1_DEPTHTEST_SHIFT]);
}

// One-sided stencil draws both faces with the front state.
uint32_t WithMirroredStencil(uint32_t bits1)
{
    // For example front fields of 0x12300 give back fields of 0x12300000. With its own back state
    // enabled the word is left as it is.
    if (bits1 & GFXS1_STENCIL_BACK_ENABLE)
        return bits1;
    return (bits1 & ~STENCIL_BACK_FIELDS) | ((bits1 & STENCIL_FRONT_FIELDS) << 12);
}

// The eight stencil fields: their render state, shift and kind (operation
// or comparison).
#define R_STENCIL_FIELD(type, shift, isFunc)                                                                           \
    {type, shift, isFunc, "device->SetRenderState( " #type ", value )\n"}
// Each row carries its own log text, because the names can only be turned into text where they are
// written out; inside the loop the type is just a number.
const struct StencilField
{
    D3DRENDERSTATETYPE type;
    int shift;
    bool isFunc;
    const char *line;
} s_stencilFields[8] = {
    R_STENCIL_FIELD(D3DRS_STENCILPASS, GFXS1_STENCIL_FRONT_PASS_SHIFT, false),
    R_STENCIL_FIELD(D3DRS_STENCILFAIL, GFXS1_STENCIL_FRONT_FAIL_SHIFT, false),
    R_STENCIL_FIELD(D3DRS_STENCILZFAIL, GFXS1_STENCIL_FRONT_ZFAIL_SHIFT, false),
    R_STENCIL_FIELD(D3DRS_STENCILFUNC, GFXS1_STENCIL_FRONT_FUNC_SHIFT, true),
    R_STENCIL_FIELD(D3DRS_CCW_STENCILPASS, GFXS1_STENCIL_BACK_PASS_SHIFT, false),
    R_STENCIL_FIELD(D3DRS_CCW_STENCILFAIL, GFXS1_STENCIL_BACK_FAIL_SHIFT, false),
    R_STENCIL_FIELD(D3DRS_CCW_STENCILZFAIL, GFXS1_STENCIL_BACK_ZFAIL_SHIFT, false),
    R_STENCIL_FIELD(D3DRS_CCW_STENCILFUNC, GFXS1_STENCIL_BACK_FUNC_SHIFT, true),
};

// The stencil states whose fields are in diff.
void SetStencilFields(GfxCmdBufState *state, uint32_t bits1, uint32_t diff)
{
    for (const StencilField &field : s_stencilFields)
    {
        // Bits of diff outside the stencil fields are ignored, so a caller may pass the difference
        // of the whole word. The 7 is unsigned because the back fields reach up to bit 31.
        if (!(diff & (7u << field.shift)))
            continue;
        uint32_t code = (bits1 >> field.shift) & 7;
        SetRenderState(state, field.type, field.isFunc ? StencilFuncValue(code) : StencilOpValue(code), field.line);
    }
}

// Transparency anti-aliasing follows alpha-tested, unblended drawing.
void SetTransparencyAntiAliasing(GfxCmdBufState *state, uint32_t bits0)
{
    // Adaptive tessellation is not what is being set: drivers that support this read the
    // four-character code as a request for an anti-aliasing mode, and 0 turns it off. Callers deal
    // with an r_aaAlpha of 0 beforehand, since here any value other than 2 selects ATOC.
    if (bits0 & (GFXS0_BLENDOP_RGB_MASK | GFXS0_ATEST_DISABLE))
        R_SET_RENDER_STATE(state, D3DRS_ADAPTIVETESS_Y, 0);
    else if (r_aaAlpha->current.integer == 2)
        R_SET_RENDER_STATE(state, D3DRS_ADAPTIVETESS_Y, MAKEFOURCC('S', 'S', 'A', 'A'));
    else
        R_SET_RENDER_STATE(state, D3DRS_ADAPTIVETESS_Y, MAKEFOURCC('A', 'T', 'O', 'C'));
}
}   // namespace

void RB_LogCallf(const char *fmt, ...)
{
    // Leaves before formatting, so a call costs next to nothing while logging is off.
    if (!RB_IsLogging())
        return;
    char line[1024];
    va_list args;
    va_start(args, fmt);
    // A longer line is cut to 1,023 characters and still ends in a null.
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    RB_LogPrint(line);
}

void R_SetAlphaTestFunction(GfxCmdBufState *state, uint32_t bits0)
{
    // By the alpha-test field: no function named (alpha testing passes
    // everything), greater than 0, less than 128, greater or equal 128.
    static const struct
    {
        DWORD func;
        uint8_t ref;
    } s_alphaTests[4] = {{0, 0}, {D3DCMP_GREATER, 0}, {D3DCMP_LESS, 128}, {D3DCMP_GREATEREQUAL, 128}};
    const auto &test = s_alphaTests[(bits0 & GFXS0_ATEST_MASK) >> 12];
    if (!test.func)
        return;
    R_SET_RENDER_STATE(state, D3DRS_ALPHAFUNC, test.func);
    // Going from less than 128 to greater or equal 128 sends the function alone, as the device
    // already has the reference 128.
    if (test.ref != state->alphaRef)
    {
        state->alphaRef = test.ref;
        R_SET_RENDER_STATE(state, D3DRS_ALPHAREF, test.ref);
    }
}

void R_SetAlphaRefZero(GfxCmdBufState *state)
{
    // Sent without a comparison, so that alphaRef and the device agree afterwards whatever either
    // held before. R_SetAlphaTestFunction skips the reference on the strength of alphaRef.
    R_SET_RENDER_STATE(state, D3DRS_ALPHAREF, 0);
    state->alphaRef = 0;
}

void R_SetDepthBias(GfxCmdBufState *state, float scale, float bias)
{
    if (r_dx.caps.supportsSlopeScaleDepthBias)
    {
        // Direct3D takes these floats as raw bits in a DWORD; a numeric conversion would turn a
        // small bias into 0.
        R_SET_RENDER_STATE(state, D3DRS_SLOPESCALEDEPTHBIAS, R_FloatAsDword(scale));
        R_SET_RENDER_STATE(state, D3DRS_DEPTHBIAS, R_FloatAsDword(bias));
    }
    else
    {
        // Without slope scaling the scale is dropped and the constant bias doubled: 3 / 65536 is
        // sent as 6 / 65536.
        R_SET_RENDER_STATE(state, D3DRS_DEPTHBIAS, R_FloatAsDword(bias * 2.0f));
    }
}

void R_SetPolygonOffset(GfxCmdBufState *state, uint32_t bits1)
{
    const float biasUnit = 1.0f / 65536.0f;
    uint32_t offset = bits1 & GFXS1_POLYGON_OFFSET_MASK;
    // The shadow-map code is tested first, or it would be taken for a multiplier below.
    if (offset == GFXS1_POLYGON_OFFSET_SHADOWMAP)
    {
        R_SetDepthBias(state, sm_polygonOffsetScale->current.value, sm_polygonOffsetBias->current.value * biasUnit);
        return;
    }
    // The field counts steps of 16, so 0x20 gives n = 2: twice the dvar's scale and twice its bias
    // in units of 1 / 65536. A field of 0 sends zeros, which clears an earlier offset.
    float n = (float)(offset >> 4);
    R_SetDepthBias(state, r_polygonOffsetScale->current.value * n, r_polygonOffsetBias->current.value * n * biasUnit);
}

void R_SetStateBits0(GfxCmdBufState *state, uint32_t bits0)
{
    const uint32_t requested = bits0;
    const uint32_t applied = state->stateBits0;
    uint32_t diff = bits0 ^ applied;
    // Equal words alone are not enough to leave. After a blended word and then an unblended one,
    // the applied word still has the old blend fields, so asking for the blended word again can
    // give a diff of 0 while blending is off on the device. The operation fields of the last
    // request reveal that case.
    if (!diff && ((bits0 ^ state->requestedStateBits0) & BLEND_OP_FIELDS) == 0)
        return;
    // Whether the device blends is what was last asked for: the applied word
    // keeps the blend fields of the last blended word while blending is off.
    const bool wasBlending = (state->requestedStateBits0 & GFXS0_BLENDOP_RGB_MASK) != 0;
    const uint32_t previousRequest = state->requestedStateBits0;
    state->requestedStateBits0 = requested;

    if (RB_IsLogging())
        RB_LogStateBits0(diff, bits0);

    if (diff & (GFXS0_COLORWRITE_RGB | GFXS0_COLORWRITE_ALPHA))
        SetColorWrite(state, bits0);
    if (diff & GFXS0_ATEST_DISABLE)
        R_SET_RENDER_STATE(state, D3DRS_ALPHATESTENABLE, (bits0 & GFXS0_ATEST_DISABLE) ? 0 : 1);
    if (bits0 & GFXS0_ATEST_DISABLE)
    {
        // The old function stays in the word because the device still holds it; turning alpha
        // testing on again with the same function then costs only the enable call.
        bits0 = (bits0 & ~GFXS0_ATEST_MASK) | (applied & GFXS0_ATEST_MASK);
        diff &= ~GFXS0_ATEST_MASK;
    }
    if (diff & GFXS0_ATEST_MASK)
        R_SetAlphaTestFunction(state, bits0);
    if (diff & GFXS0_CULL_MASK)
        SetCull(state, bits0);
    if (diff & GFXS0_POLYMODE_LINE)
        R_SET_RENDER_STATE(state, D3DRS_FILLMODE, (bits0 & GFXS0_POLYMODE_LINE) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);

    if (!(bits0 & GFXS0_BLENDOP_RGB_MASK))
    {
        // Say 0x1650165 is applied and 0 is requested: the stored word stays 0x1650165 and only
        // the blend switch is sent. A later 0x165 is filled in to 0x1650165, differs in nothing
        // and again sends only the switch.
        bits0 = (bits0 & NON_BLEND_FIELDS) | (applied & BLEND_FIELDS);
        diff &= NON_BLEND_FIELDS;
        if (wasBlending)
            R_SET_RENDER_STATE(state, D3DRS_ALPHABLENDENABLE, 0);
    }
    else
    {
        bits0 = WithAlphaBlend(bits0);
        // Taken again after the alpha half is filled in; the earlier diff would count alpha fields
        // as changed when the request had merely left them out.
        diff = bits0 ^ applied;
        if (!wasBlending)
            R_SET_RENDER_STATE(state, D3DRS_ALPHABLENDENABLE, 1);
        SetBlendFields(state, bits0, diff);
    }

    // Compares the two requests, not the applied words, since the applied word keeps its blend
    // operation while blending is off and would hide the change.
    if (r_dx.caps.supportsTransparencySupersampling && r_aaAlpha && r_aaAlpha->current.integer != 0 &&
        ((requested ^ previousRequest) & (GFXS0_BLENDOP_RGB_MASK | GFXS0_ATEST_DISABLE)))
        SetTransparencyAntiAliasing(state, requested);

    state->stateBits0 = bits0;
}

uint32_t R_OpaqueSourceStateBits0(uint32_t bits0)
{
    // With a source alpha of 1 this blend yields source * 1 + destination * 0, the source itself,
    // so blending can be switched off without changing the picture. That holds only if the caller
    // knows the source to be opaque.
    const uint32_t sourceOver = (D3DBLENDOP_ADD << GFXS0_BLENDOP_RGB_SHIFT) |
                                (D3DBLEND_SRCALPHA << GFXS0_SRCBLEND_RGB_SHIFT) |
                                (D3DBLEND_INVSRCALPHA << GFXS0_DSTBLEND_RGB_SHIFT);
    // With no alpha operation of its own the alpha blends as the colour does.
    const bool alphaAsColour = (bits0 & GFXS0_BLENDOP_ALPHA_MASK) == 0;
    if ((bits0 & COLOR_BLEND_FIELDS) != sourceOver ||
        (!alphaAsColour && ((bits0 & ALPHA_BLEND_FIELDS) >> 16) != sourceOver))
        return bits0;
    // Clearing the operations is enough: R_SetStateBits0 takes a colour operation of 0 as blending
    // off and then ignores the factors.
    return bits0 & ~(GFXS0_BLENDOP_RGB_MASK | GFXS0_BLENDOP_ALPHA_MASK);
}

void R_ApplyTransparencyAntiAliasing(GfxCmdBufState *state)
{
    // R_SetStateBits0 sends this state only when the blend operation or the alpha-test switch
    // changes, so a new r_aaAlpha value needs this call to reach the device at once. It works from
    // the last request, which still tells whether blending is on.
    if (!r_dx.caps.supportsTransparencySupersampling)
        return;
    if (r_aaAlpha->current.integer == 0)
        R_SET_RENDER_STATE(state, D3DRS_ADAPTIVETESS_Y, 0);
    else
        SetTransparencyAntiAliasing(state, state->requestedStateBits0);
}

void R_SetStateBits1(GfxCmdBufState *state, uint32_t stateBits1)
{
    const uint32_t applied = state->stateBits1;
    uint32_t diff = stateBits1 ^ applied;
    if (!diff)
        return;

    if (RB_IsLogging())
        RB_LogStateBits1(diff, stateBits1);

    if (diff & GFXS1_DEPTHWRITE)
        R_SET_RENDER_STATE(state, D3DRS_ZWRITEENABLE, (stateBits1 & GFXS1_DEPTHWRITE) ? 1 : 0);
    if (diff & GFXS1_DEPTHTEST_DISABLE)
        SetDepthEnable(state, stateBits1);
    if (stateBits1 & GFXS1_DEPTHTEST_DISABLE)
    {
        // Keeps the comparison function the device still holds. The enable bit was handled above,
        // before this fold, so switching depth testing back on compares against the right
        // function.
        stateBits1 = (stateBits1 & ~GFXS1_DEPTHTEST_MASK) | (applied & GFXS1_DEPTHTEST_MASK);
        diff &= ~GFXS1_DEPTHTEST_MASK;
    }
    if (diff & GFXS1_DEPTHTEST_MASK)
        SetDepthFunc(state, stateBits1);
    if (diff & GFXS1_POLYGON_OFFSET_MASK)
        R_SetPolygonOffset(state, stateBits1);

    if (stateBits1 & GFXS1_STENCIL_FRONT_ENABLE)
    {
        if (diff & GFXS1_STENCIL_FRONT_ENABLE)
            R_SET_RENDER_STATE(state, D3DRS_STENCILENABLE, 1);
    }
    else
    {
        if (diff & GFXS1_STENCIL_FRONT_ENABLE)
            R_SET_RENDER_STATE(state, D3DRS_STENCILENABLE, 0);
        // With stencil off, everything above bit 6 is taken from the applied word, so the codes
        // the device holds stay on record until stencil is enabled again.
        stateBits1 = (stateBits1 & STENCIL_ON_FIELDS) | (applied & ~STENCIL_ON_FIELDS);
        diff &= STENCIL_ON_FIELDS;
    }
    if (!(stateBits1 & GFXS1_STENCIL_BACK_ENABLE))
    {
        // A one-sided request may carry any back fields; after mirroring, diff compares what the
        // device should hold. Repeating such a request therefore sends no stencil state, even
        // though its raw word differs from the applied one.
        stateBits1 = WithMirroredStencil(stateBits1);
        diff = stateBits1 ^ applied;
    }
    SetStencilFields(state, stateBits1, diff);

    state->stateBits1 = stateBits1;
}

// Sends states whatever the stored words say, for a device those words do not describe. One
// comparison remains, that of the reference in R_SetAlphaTestFunction, so alphaRef must match the
// device beforehand; R_SetAlphaRefZero sees to that.
void R_ForceStateBits(GfxCmdBufState *state, uint32_t bits0, uint32_t stateBits1)
{
    SetColorWrite(state, bits0);
    R_SET_RENDER_STATE(state, D3DRS_ALPHATESTENABLE, (bits0 & GFXS0_ATEST_DISABLE) ? 0 : 1);
    if (!(bits0 & GFXS0_ATEST_DISABLE))
        R_SetAlphaTestFunction(state, bits0);
    SetCull(state, bits0);
    R_SET_RENDER_STATE(state, D3DRS_FILLMODE, (bits0 & GFXS0_POLYMODE_LINE) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    if (bits0 & GFXS0_BLENDOP_RGB_MASK)
    {
        R_SET_RENDER_STATE(state, D3DRS_ALPHABLENDENABLE, 1);
        SetBlendFields(state, WithAlphaBlend(bits0), BLEND_FIELDS);
    }
    else
    {
        R_SET_RENDER_STATE(state, D3DRS_ALPHABLENDENABLE, 0);
    }

    R_SET_RENDER_STATE(state, D3DRS_ZWRITEENABLE, (stateBits1 & GFXS1_DEPTHWRITE) ? 1 : 0);
    SetDepthEnable(state, stateBits1);
    SetDepthFunc(state, stateBits1);
    R_SetPolygonOffset(state, stateBits1);
    R_SET_RENDER_STATE(state, D3DRS_STENCILENABLE, (stateBits1 & GFXS1_STENCIL_FRONT_ENABLE) ? 1 : 0);
    // All eight stencil fields go out even with stencil disabled, so the word stored below matches
    // the device when a later request enables it.
    SetStencilFields(state, WithMirroredStencil(stateBits1), STENCIL_FRONT_FIELDS | STENCIL_BACK_FIELDS);

    // The request is stored as given, while the applied words are stored with their alpha blend
    // and back stencil filled in, the form in which the comparing setters store theirs.
    state->requestedStateBits0 = bits0;
    state->stateBits0 = (bits0 & GFXS0_BLENDOP_RGB_MASK) ? WithAlphaBlend(bits0) : bits0;
    state->stateBits1 = WithMirroredStencil(stateBits1);
}
