// Sampler states and textures: the filter table built from the texture-filter
// dvars, a material's sampler byte turned into a sampler-state word, and the
// per-field changes of the samplers' device states.
#include "renderer/backend/rb_state_local.h"
#include "renderer/r_image.h"

#include <algorithm>

// Each entry pairs a filter kind (low three bits of the index) with a mip kind (the bits above)
// and holds the min, mag and mip filters and the anisotropy. R_SetTextureFilterTable fills it and
// R_SamplerStateWord adds the address modes to the entry it picks. A rebuild changes nothing on
// the device by itself: R_RefreshSamplerStates must follow for samplers that are already set.
uint32_t r_samplerFilterTable[R_SAMPLER_FILTER_TABLE_SIZE];

namespace
{
enum : uint32_t
{
    FILTER_PAIR_POINT = (D3DTEXF_POINT << SAMPLER_MIN_SHIFT) | (D3DTEXF_POINT << SAMPLER_MAG_SHIFT),
    FILTER_PAIR_LINEAR = (D3DTEXF_LINEAR << SAMPLER_MIN_SHIFT) | (D3DTEXF_LINEAR << SAMPLER_MAG_SHIFT),
    MIP_KINDS = 3,
};

// Mip filter by "r_texFilterMipMode" and the byte's mip kind.
const uint8_t s_mipFilterByMode[4][MIP_KINDS] = {
    {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR},     // Unchanged
    {D3DTEXF_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR},    // Force Trilinear
    {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_POINT},      // Force Bilinear
    {D3DTEXF_NONE, D3DTEXF_NONE, D3DTEXF_NONE},        // Force Mipmaps Off
};

inline uint32_t Field(uint32_t word, int shift)
{
    return (word >> shift) & SAMPLER_FILTER_MASK;
}

inline uint32_t Address(uint32_t word, int shift)
{
    return (word >> shift) & SAMPLER_ADDRESS_MASK;
}

void SetSamplerField(IDirect3DDevice9 *device, int samplerIndex, D3DSAMPLERSTATETYPE type, DWORD value,
                     const char *line)
{
    RB_LogCall(line);
    device->SetSamplerState(samplerIndex, type, value);
}

// A macro because # turns its arguments into text: the log line shows the value's expression, such
// as Field(newWord, SAMPLER_MIN_SHIFT), and not its number.
#define R_SET_SAMPLER_STATE(device, index, type, value)                                                                \
    SetSamplerField(device, index, type, value, "device->SetSamplerState( samplerIndex, " #type ", " #value " )\n")
}   // namespace

// With a minimum of 1 and a maximum of 16 on a device that allows 16, filter kinds 2, 3 and 4 get
// anisotropy 1, 2 and 4. A minimum of 8 raises all three to 8 and makes kind 2 anisotropic
// wherever it has mips.
void R_SetTextureFilterTable()
{
    int maxAniso = std::min(r_texFilterAnisoMax->current.integer, r_dx.caps.maxAnisotropy);
    uint32_t anisoPair;
    if (maxAniso <= 1)
    {
        maxAniso = 1;
        anisoPair = FILTER_PAIR_LINEAR;
    }
    else
    {
        // Minification and magnification have separate caps, so a device with only one of them
        // keeps linear filtering for the other.
        anisoPair = ((r_dx.caps.supportsAnisotropicMin ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR) << SAMPLER_MIN_SHIFT) |
                    ((r_dx.caps.supportsAnisotropicMag ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR) << SAMPLER_MAG_SHIFT);
    }
    // The minimum gives way to the maximum, so a minimum of 8 under a maximum of 4 counts as 4.
    int minAniso = std::min(r_texFilterAnisoMin->current.integer, maxAniso);
    int aniso2 = std::max(minAniso, std::min(maxAniso, 2));
    int aniso4 = std::max(minAniso, std::min(maxAniso, 4));
    uint32_t linearPair = minAniso == 1 ? (uint32_t)FILTER_PAIR_LINEAR : anisoPair;
    uint32_t plainLinearPair = FILTER_PAIR_LINEAR;

    int mipMode;
    // Overrides what was worked out above: every entry becomes point filtering with anisotropy 1
    // and no mips.
    if (r_texFilterDisable->current.enabled)
    {
        mipMode = 3;
        anisoPair = linearPair = plainLinearPair = FILTER_PAIR_POINT;
        minAniso = aniso2 = aniso4 = 1;
    }
    else
    {
        // The value picks one of the four rows of s_mipFilterByMode, so it must stay within 0 to
        // 3.
        mipMode = std::clamp(r_texFilterMipMode->current.integer, 0, 3);
    }

    for (int i = 0; i < R_SAMPLER_FILTER_TABLE_SIZE; ++i)
    {
        uint32_t mip = s_mipFilterByMode[mipMode][(i >> 3) & 3];
        uint32_t word;
        switch (i & 7)
        {
        case 2:
            // The mip filter is 0 (D3DTEXF_NONE) for mip kind 0 and whenever mips are off; the
            // entry then stays plain linear, whatever the minimum anisotropy.
            word = mip ? linearPair | (uint32_t)minAniso : plainLinearPair | 1u;
            break;
        case 3:
            word = anisoPair | (uint32_t)aniso2;
            break;
        case 4:
            word = anisoPair | (uint32_t)aniso4;
            break;
        default:
            // Kinds 0, 1 and 5 to 7 all end here; R_SetSampler counts on kind 1 being point
            // filtering.
            word = FILTER_PAIR_POINT | 1u;
            break;
        }
        r_samplerFilterTable[i] = word | (mip << SAMPLER_MIP_SHIFT);
    }
    // Only R_SetSamplerState sends the bias, so a new value reaches samplers in use through
    // R_RefreshSamplerStates.
    r_dx.mipBias = r_texFilterMipBias->current.value;
}

// The result depends on the current table as well as the byte, so the same byte can give another
// word after a rebuild. That is why the state cache keeps both.
uint32_t R_SamplerStateWord(uint8_t samplerStateByte)
{
    // Mip kind 3 names no mip filter; the byte comes from material data, so it
    // reads as the highest kind there is rather than past the table.
    unsigned entry = samplerStateByte & (SAMPLER_BYTE_FILTER_MASK | SAMPLER_BYTE_MIP_MASK);
    // Filter kind 3 with mip kind 3 is entry 27; 27 >> 3 is 3, so it becomes 3 | (2 << 3) = 19.
    if ((entry >> 3) >= MIP_KINDS)
        entry = (entry & SAMPLER_BYTE_FILTER_MASK) | ((MIP_KINDS - 1) << 3);
    uint32_t word = r_samplerFilterTable[entry];
    word |= (uint32_t)((samplerStateByte & SAMPLER_BYTE_CLAMP_U) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP)
            << SAMPLER_ADDRESS_U_SHIFT;
    word |= (uint32_t)((samplerStateByte & SAMPLER_BYTE_CLAMP_V) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP)
            << SAMPLER_ADDRESS_V_SHIFT;
    word |= (uint32_t)((samplerStateByte & SAMPLER_BYTE_CLAMP_W) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP)
            << SAMPLER_ADDRESS_W_SHIFT;
    return word;
}

// An anisotropy of 1 is never sent, so the device keeps the one it had.
static uint32_t R_HeldAnisotropy(uint32_t newWord, uint32_t oldWord)
{
    // If the device holds 8 and the new word says 1, the result carries 8. The cached word thus
    // tells what the device has, and a later word asking for 8 finds nothing to send.
    return (newWord & SAMPLER_ANISO_MASK) > 1
               ? newWord
               : (newWord & ~(uint32_t)SAMPLER_ANISO_MASK) | (oldWord & SAMPLER_ANISO_MASK);
}

// Sends the fields in which the two words differ. The caller must cache the returned word, not
// newWord, since the anisotropy in it may be the old one.
uint32_t R_ChangeSamplerState(IDirect3DDevice9 *device, int samplerIndex, uint32_t newWord, uint32_t oldWord)
{
    uint32_t diff = newWord ^ oldWord;
    if (diff & (SAMPLER_FILTER_MASK << SAMPLER_MIN_SHIFT))
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MINFILTER, Field(newWord, SAMPLER_MIN_SHIFT));
    if (diff & (SAMPLER_FILTER_MASK << SAMPLER_MAG_SHIFT))
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MAGFILTER, Field(newWord, SAMPLER_MAG_SHIFT));
    if (diff & SAMPLER_ANISO_MASK)
    {
        uint32_t aniso = newWord & SAMPLER_ANISO_MASK;
        if (aniso > 1)
            R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MAXANISOTROPY, aniso);
        newWord = R_HeldAnisotropy(newWord, oldWord);
    }
    if (diff & (SAMPLER_FILTER_MASK << SAMPLER_MIP_SHIFT))
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MIPFILTER, Field(newWord, SAMPLER_MIP_SHIFT));
    if (diff & (SAMPLER_ADDRESS_MASK << SAMPLER_ADDRESS_U_SHIFT))
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_ADDRESSU, Address(newWord, SAMPLER_ADDRESS_U_SHIFT));
    if (diff & (SAMPLER_ADDRESS_MASK << SAMPLER_ADDRESS_V_SHIFT))
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_ADDRESSV, Address(newWord, SAMPLER_ADDRESS_V_SHIFT));
    if (diff & (SAMPLER_ADDRESS_MASK << SAMPLER_ADDRESS_W_SHIFT))
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_ADDRESSW, Address(newWord, SAMPLER_ADDRESS_W_SHIFT));
    return newWord;
}

// Sends the fields without comparing them with the cache, for use when the device's states are
// unknown or the table has changed.
void R_SetSamplerState(IDirect3DDevice9 *device, int samplerIndex, uint32_t word)
{
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MINFILTER, Field(word, SAMPLER_MIN_SHIFT));
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MAGFILTER, Field(word, SAMPLER_MAG_SHIFT));
    uint32_t aniso = word & SAMPLER_ANISO_MASK;
    if (aniso > 1)
        R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MAXANISOTROPY, aniso);
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MIPFILTER, Field(word, SAMPLER_MIP_SHIFT));
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_ADDRESSU, Address(word, SAMPLER_ADDRESS_U_SHIFT));
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_ADDRESSV, Address(word, SAMPLER_ADDRESS_V_SHIFT));
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_ADDRESSW, Address(word, SAMPLER_ADDRESS_W_SHIFT));
    // The device takes each sampler state as a DWORD, so the float goes over as its bit pattern.
    R_SET_SAMPLER_STATE(device, samplerIndex, D3DSAMP_MIPMAPLODBIAS, R_FloatAsDword(r_dx.mipBias));
}

void R_RefreshSamplerStates(GfxCmdBufState *state)
{
    // A sampler whose byte does not change would otherwise keep the filter
    // and mip bias of the old table for good.
    IDirect3DDevice9 *device = state->prim.device;
    if (!device)
        return;
    for (int i = 0; i < R_MAX_SAMPLERS; ++i)
    {
        const uint32_t word = R_SamplerStateWord(state->samplerState[i]);
        R_SetSamplerState(device, i, word);
        // R_SetSamplerState skips an anisotropy of 1 as well, so the old cached value has to be
        // carried over here too.
        state->samplerStateWord[i] = R_HeldAnisotropy(word, state->samplerStateWord[i]);
    }
}

void R_SetTexture(IDirect3DDevice9 *device, int samplerIndex, IDirect3DBaseTexture9 *texture)
{
    RB_LogCall("device->SetTexture( samplerIndex, texture )\n");
    device->SetTexture(samplerIndex, texture);
}

void R_ClearTexture(IDirect3DDevice9 *device, int samplerIndex)
{
    RB_LogCall("device->SetTexture( samplerIndex, 0 )\n");
    device->SetTexture(samplerIndex, nullptr);
}

namespace
{
// The byte, and the device fields its word changes, when it differs from the
// sampler's cached byte.
void ApplySamplerByte(GfxCmdBufState *state, int samplerIndex, uint8_t samplerStateByte)
{
    if (samplerStateByte == state->samplerState[samplerIndex])
        return;
    state->samplerState[samplerIndex] = samplerStateByte;
    uint32_t word = R_SamplerStateWord(samplerStateByte);
    // Different bytes can give one word: under Force Bilinear, mip kinds 1 and 2 both read as
    // point, and no device call is made.
    if (word != state->samplerStateWord[samplerIndex])
        state->samplerStateWord[samplerIndex] =
            R_ChangeSamplerState(state->prim.device, samplerIndex, word, state->samplerStateWord[samplerIndex]);
}
}   // namespace

void R_SetSamplerStateOnly(GfxCmdBufState *state, int samplerIndex, uint8_t samplerStateByte)
{
    // The cache forgets the texture without a device call, so the next R_SetSampler with a loaded
    // texture binds it again.
    state->texture[samplerIndex] = nullptr;
    ApplySamplerByte(state, samplerIndex, samplerStateByte);
}

// The texture and the sampler byte are cached separately, so a new texture with the same byte
// costs one device call. The image must not be null.
void R_SetSampler(const GfxCmdBufSourceState *source, GfxCmdBufState *state, int samplerIndex, const GfxImage *image,
                  uint8_t samplerStateByte)
{
    IDirect3DBaseTexture9 *texture = image->texture.basemap;
    if (state->texture[samplerIndex] != texture)
    {
        state->texture[samplerIndex] = texture;
        RB_LogCallf("---------- texture %i: %s\n", samplerIndex, image->name ? image->name : "");
        R_SetTexture(state->prim.device, samplerIndex, texture);
    }
    // Replaces the filter kind with 1 and keeps the mip and clamp bits: kind 4 (binary 100) is
    // masked to 000 and then becomes 001, the point entry.
    if (source->forceNearest)
        samplerStateByte = (uint8_t)((samplerStateByte & ~(SAMPLER_BYTE_FILTER_MASK & ~1u)) | 1u);
    ApplySamplerByte(state, samplerIndex, samplerStateByte);
}

void R_UnbindImage(GfxCmdBufState *state, const GfxImage *image)
{
    // An image without a texture must stop here: its null pointer would match every sampler whose
    // cached texture is null.
    if (!image || !image->texture.basemap)
        return;
    int count = std::min(vidConfig.maxTextureMaps, (int)R_MAX_SAMPLERS);
    for (int i = 0; i < count; ++i)
    {
        // The loop goes on after a match, because one texture can be bound to several samplers.
        if (state->texture[i] != image->texture.basemap)
            continue;
        state->texture[i] = nullptr;
        R_ClearTexture(state->prim.device, i);
    }
}
