// Drawing a material's technique pass by pass: the surface's material and
// technique, each pass's state words, shaders, vertex declaration and stream,
// its arguments by update frequency, and the indexed draw. Every object is
// compared with what the device holds before it is set.
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"
#include "renderer/r_image.h"

#include <string.h>

#include "core/core.h"

// Draws the geometry gathered in tess. RB_BeginSurface stores material, type and technique in the
// global command-buffer state, and RB_EndTessSurface uploads the indices and calls
// R_DrawTechnique, which uploads the vertices and runs the passes. Where draw errors are skipped,
// nothing unwinds: rb_drawFailed is raised and the pass loop tests it before it draws. Since the
// setters leave out calls that the recorded state makes needless, that state has to agree with the
// device, and R_UnbindAllImages clears both together.
GfxTess tess;
bool rb_drawFailed;

namespace
{
// -1: the calling thread decides; 0 or 1: a test decides.
int s_drawErrorThreadOverride = -1;

// The material whose passes write alpha 1 at every pixel while it is set
// (RB_SetOpaqueSource). Kept by material, so that a draw an error ends before
// the mark is cleared leaves no other material without its blend.
const Material *s_opaqueSource;

// Materials whose draw error has been reported: an open-addressing set of
// pointers, as large as the material registry.
const Material *s_reported[R_MAX_MATERIALS];

// True when the material was not reported yet (and is now).
bool MarkReported(const Material *material)
{
    // The shift drops low address bits that alignment tends to make equal, and the multiplication
    // spreads neighbouring addresses over the table.
    uintptr_t h = ((uintptr_t)material >> 4) * 2654435761u;
    // Probes one slot further each time and wraps at the end. Stopping at the first empty slot is
    // valid because entries are never removed singly, only all at once by
    // RB_ClearReportedDrawErrors.
    for (int probe = 0; probe < R_MAX_MATERIALS; ++probe)
    {
        const Material *&slot = s_reported[(h + probe) % R_MAX_MATERIALS];
        if (slot == material)
            return false;
        if (!slot)
        {
            slot = material;
            return true;
        }
    }
    return true;   // the set is full: report every time rather than never
}

const char *MaterialName(const Material *material)
{
    return material && material->name ? material->name : "<none>";
}

const char *ShaderName(const char *name)
{
    return name ? name : "?";
}
}   // namespace

bool RB_DrawErrorsAreSkipped()
{
    // A test's choice wins over the calling thread.
    if (s_drawErrorThreadOverride >= 0)
        return s_drawErrorThreadOverride != 0;
    return Sys_IsRenderThread();
}

void RB_SetDrawErrorThreadOverride(int mode)
{
    s_drawErrorThreadOverride = mode;
}

void RB_ClearReportedDrawErrors()
{
    memset(s_reported, 0, sizeof(s_reported));
}

void RB_DrawError(int code, const Material *material, const char *text)
{
    rb_drawFailed = true;
    // The text is passed through "%s" on both paths, because it can contain asset names in which a
    // percent sign would otherwise be read as a format.
    if (!RB_DrawErrorsAreSkipped())
        Com_Error(code, "%s", text);
    if (MarkReported(material))
        Com_PrintError(CON_CHANNEL_GFX, "%s", text);
}

void RB_BeginSurface(Material *material, int techType)
{
    GfxCmdBufState *state = &gfxCmdBufState;
    RB_LogCallf("---------- RB_BeginSurface( %s, %s )\n", MaterialName(material), RB_TechniqueTypeName(techType));
    tess.firstVertex = 0;
    tess.firstIndex = 0;
    state->vertexType = 0;

    // The technique type changes together with the material, as the cost material is drawn unlit.
    // If there is no cost material, both stay as given.
    if (rb_pixelCost.mode > 2 && material)
    {
        if (Material *costMaterial = R_CodeMaterial(R_PixelCostMaterialName(rb_pixelCost.mode, material)))
        {
            material = costMaterial;
            techType = TECHNIQUE_UNLIT;
        }
    }
    state->material = material;
    state->techType = techType;

    // Stays null without a material or technique set, for a type out of range and for an empty
    // slot. That is no error here: R_DrawTechnique returns at once on a null technique.
    state->technique = nullptr;
    if (material && material->techniqueSet && techType >= 0 && techType < TECHNIQUE_COUNT)
    {
        const TechniqueSet *set = material->techniqueSet->remappedTechniqueSet;
        state->technique = (set ? set : material->techniqueSet)->techniques[techType];
    }
}

void RB_EndTessSurface()
{
    GfxDrawPrimArgs prim;
    prim.vertexCount = tess.vertexCount;
    // Whole triangles only: 7 indices give 2 triangles and the last index is dropped. The index
    // upload is given this triangle count, not the number of indices.
    prim.triCount = tess.indexCount / 3;
    prim.baseIndex = R_UploadIndices(prim.triCount, tess.indices);
    // A viewport changed since the last draw (a viewport command, a new
    // target, a switch between 2-D and 3-D) reaches the device first.
    if (gfxCmdBufState.technique && gfxCmdBufState.material)
        R_UpdateViewport(&gfxCmdBufSourceState, &gfxCmdBufState);
    R_DrawTechnique(&prim, &gfxCmdBufSourceState, &gfxCmdBufState);
    // Emptied even if no technique was drawn, so that the geometry does not run into the next
    // surface.
    tess.vertexCount = 0;
    tess.indexCount = 0;
}

void RB_EndTessSurfaceIfPending()
{
    // Indices alone decide; vertices without indices form no triangle and stay in tess.
    if (tess.indexCount)
        RB_EndTessSurface();
}

void R_DrawTechnique(const GfxDrawPrimArgs *prim, GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const MaterialTechnique *technique = state->technique;
    // R_SetupPass uses both pointers unchecked, so this test has to come first.
    if (!technique || !state->material)
        return;
    RB_LogCallf("\n---------- R_DrawTechnique( %s ) ----------\n", technique->name ? technique->name : "");
    if (rb_pixelCost.mode)
        R_PixelCostBegin(source, state);

    // One upload serves all passes, which bind the same buffer at the same offset.
    int vertexOffset = R_UploadVertices(prim->vertexCount, tess.verts);
    IDirect3DVertexBuffer9 *vb = (IDirect3DVertexBuffer9 *)r_buffers.dynamicVb.buffer;

    // Cleared here as well as at the end, since an error raised inside a pass can leave this
    // function before it reaches the later line.
    rb_drawFailed = false;
    // A count above the maximum is taken as 0 and draws nothing; it is not cut down to the
    // maximum.
    const unsigned passCount = technique->passCount <= MATERIAL_MAX_PASSES ? technique->passCount : 0;
    for (unsigned i = 0; i < passCount && !rb_drawFailed; ++i)
    {
        R_SetupPass(source, state, i);
        R_SetupPassVertexDeclAndShader(state);
        const MaterialPass *pass = state->pass;
        // A pass keeps its arguments in one array: per primitive, then per object, then stable.
        // With 2 and 3 of the first two kinds, the stable ones start at args[5].
        const MaterialShaderArgument *stable = pass->args + pass->perPrimArgCount + pass->perObjArgCount;
        if (pass->stableArgCount)
            R_SetPassPixelArguments(source, state, pass->stableArgCount, stable);
        R_SetStreamSource(&state->prim, vb, (unsigned)vertexOffset, sizeof(GfxVertex));
        if (pass->perObjArgCount)
            R_SetPassPerObjectArguments(source, state, pass->args + pass->perPrimArgCount, pass->perObjArgCount);
        R_SetPassPerPrimArguments(source, state);
        // Must stand directly before the draw: when the declaration is missing, the previous one
        // and its vertex shader are still bound, and the geometry would be drawn with them.
        if (rb_drawFailed)
            break;
        R_DrawIndexedPrimitive(&state->prim, prim);
    }
    rb_drawFailed = false;

    if (rb_pixelCost.mode)
        R_PixelCostEnd(state);
    RB_LogCallf("\n");
}

void RB_SetOpaqueSource(const Material *material)
{
    s_opaqueSource = material;
}

void R_SetupPass(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned passIndex)
{
    const Material *material = state->material;
    MaterialPass *pass = &state->technique->passArray[passIndex];
    state->pass = pass;
    state->passIndex = passIndex;

    // The entry is the first state-table element of this technique type, with the passes following
    // it: entry 4 and pass 1 use element 5. With no entry, no table or an index past its end, the
    // state words of the draw before stay in force.
    unsigned entry = (unsigned)state->techType < TECHNIQUE_COUNT ? material->stateBitsEntry[state->techType]
                                                                  : (unsigned)MTL_STATE_BITS_ENTRY_NONE;
    if (entry != MTL_STATE_BITS_ENTRY_NONE && material->stateBitsTable &&
        entry + passIndex < material->stateBitsCount)
    {
        const GfxStateBits &bits = material->stateBitsTable[entry + passIndex];
        // Each setter compares with the word the device holds and sends only
        // the fields that differ.
        const bool opaque = s_opaqueSource && material == s_opaqueSource;
        // The changed word exists for this call only. The material's table keeps its own blend,
        // which returns as soon as another material, or null, is marked.
        R_SetStateBits0(state, opaque ? R_OpaqueSourceStateBits0(bits.loadBits[0]) : bits.loadBits[0]);
        R_SetStateBits1(state, bits.loadBits[1]);
    }

    if (RB_IsLogging())
    {
        RB_LogPrint("---------- R_SetupPass\n");
        RB_LogCallf("---------- vertex shader: %s\n", ShaderName(pass->vertexShader ? pass->vertexShader->name : nullptr));
        RB_LogCallf("---------- pixel shader: %s\n", ShaderName(pass->pixelShader ? pass->pixelShader->name : nullptr));
        RB_LogCallf("---------- state bits: 0x%08x, 0x%08x\n", state->stateBits0, state->stateBits1);
    }

    // The vertex shader is not set here but with the declaration in
    // R_SetupPassVertexDeclAndShader, which depends on the vertex type in the state at that time.
    if (pass->pixelShader != state->pixelShader)
        R_SetPixelShader(state, pass->pixelShader);
    if (pass->stableArgCount)
        R_SetPassStableVertexArguments(source, state, pass->stableArgCount,
                                       pass->args + pass->perPrimArgCount + pass->perObjArgCount);
}

void R_SetupPassVertexDeclAndShader(GfxCmdBufState *state)
{
    const MaterialPass *pass = state->pass;
    IDirect3DVertexDeclaration9 *decl = nullptr;
    // The vertex type selects one of the shader's declarations. A type out of range and an empty
    // slot both end in the error below.
    if (pass->vertexDecl && state->vertexType >= 0 && state->vertexType < VERTEX_TYPE_COUNT)
        decl = pass->vertexDecl->decls[state->vertexType];
    if (!decl)
    {
        RB_DrawError(ERR_FATAL, state->material,
                     va("Vertex type %i doesn't have the information used by shader %s in material %s\n",
                        state->vertexType, ShaderName(pass->vertexShader ? pass->vertexShader->name : nullptr),
                        MaterialName(state->material)));
        return;
    }
    R_SetVertexDecl(&state->prim, decl);
    if (pass->vertexShader != state->vertexShader)
        R_SetVertexShader(state, pass->vertexShader);
}

void R_SetStreamSource(GfxCmdBufPrimState *prim, IDirect3DVertexBuffer9 *vertexBuffer, unsigned byteOffset,
                       unsigned stride)
{
    const GfxCmdBufStream &bound = prim->streams[0];
    if (bound.buffer != vertexBuffer || bound.offset != byteOffset || bound.stride != stride)
        R_SetStream(prim, 0, vertexBuffer, byteOffset, stride);
    // Only stream 0 feeds this kind of draw. The others are emptied if the state still records a
    // buffer on them, so repeated calls send nothing to the device.
    for (int i = 1; i < R_VERTEX_STREAMS; ++i)
    {
        if (prim->streams[i].buffer)
            R_SetStream(prim, i, nullptr, 0, 0);
    }
}

void R_SetVertexDecl(GfxCmdBufPrimState *prim, IDirect3DVertexDeclaration9 *decl)
{
    if (prim->vertexDecl == decl)
        return;
    prim->vertexDecl = decl;
    RB_LogCall("device->SetVertexDeclaration( decl )\n");
    prim->device->SetVertexDeclaration(decl);
}

void R_SetVertexShader(GfxCmdBufState *state, MaterialVertexShader *shader)
{
    if (state->vertexShader == shader)
        return;
    state->vertexShader = shader;
    RB_LogCall("device->SetVertexShader( mtlShader ? mtlShader->prog.vs : 0 )\n");
    // In Direct3D 9 a null shader puts the vertex stage back to fixed function.
    state->prim.device->SetVertexShader(shader ? shader->prog : nullptr);
}

void R_SetPixelShader(GfxCmdBufState *state, MaterialPixelShader *shader)
{
    if (state->pixelShader == shader)
        return;
    state->pixelShader = shader;
    RB_LogCall("device->SetPixelShader( mtlShader ? mtlShader->prog.ps : 0 )\n");
    state->prim.device->SetPixelShader(shader ? shader->prog : nullptr);
}

void R_UnbindAllImages()
{
    int locked = R_AcquireDeviceLock();
    if (IDirect3DDevice9 *device = r_dx.device)
    {
        GfxCmdBufState *state = &gfxCmdBufState;
        // Record and device are cleared in pairs. A pointer left in the record could equal the
        // address of an image loaded later, and its bind would then be left out as needless.
        for (int i = 0; i < R_MAX_SAMPLERS; ++i)
        {
            state->texture[i] = nullptr;
            R_ClearTexture(device, i);
        }
        // Shaders and declarations of unloaded zones go with their images.
        state->vertexShader = nullptr;
        state->pixelShader = nullptr;
        state->prim.vertexDecl = nullptr;
        RB_LogCall("device->SetVertexShader( 0 )\n");
        device->SetVertexShader(nullptr);
        RB_LogCall("device->SetPixelShader( 0 )\n");
        device->SetPixelShader(nullptr);
        RB_LogCall("device->SetVertexDeclaration( 0 )\n");
        device->SetVertexDeclaration(nullptr);
    }
    // Released only if the call above took the lock.
    if (locked)
        R_ReleaseDeviceLock();
}

void R_BindWhiteToAllSamplers()
{
    const GfxImage *white = r_builtInImages.white;
    // Before the built-in images exist, the samplers are left as they are.
    if (!white)
        return;
    // Passes each sampler's recorded state word back in, so the image changes but filtering and
    // addressing do not.
    for (int i = 0; i < R_MAX_SAMPLERS; ++i)
        R_SetSampler(&gfxCmdBufSourceState, &gfxCmdBufState, i, white, gfxCmdBufState.samplerState[i]);
}
