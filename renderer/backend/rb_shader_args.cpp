// A pass's shader arguments on the device: code constants through the
// per-register caches (argument word and version), so that unchanged values
// are not sent again; literals and material constants every time, as they
// change with every material; material and code textures bound to their
// samplers with the water, debug and mature-content rules.
#include "renderer/backend/rb_draw_local.h"
#include "renderer/backend/rb_state_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/image/r_water_image.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_technique_local.h"
#include "renderer/r_image.h"

#include <string.h>

#include "core/core.h"

namespace
{
// The word is one half of the key in the constant caches; the version of the constant is the
// other. Two arguments can share a key only if index, first row and row count all agree, so
// another slice of the same matrix counts as a different value.
uint32_t ArgumentWord(const MaterialShaderArgument *arg)
{
    return arg->u.codeSampler;   // index, first row and row count as one word
}

// The version of code constant index: its own below 105, its base matrix's above.
uint16_t CodeConstantVersion(const GfxCmdBufSourceState *source, unsigned index)
{
    // The index must already be known to lie below R_CODE_CONSTANT_COUNT; both callers check that
    // first.
    if (index < R_CODE_CONSTANT_INPUT_COUNT)
        return source->constVersions[index];
    // Whole-number division maps the R_MATRIX_FORM_COUNT consecutive forms of a matrix to one
    // version, so a change of the base matrix outdates all its forms at once.
    return source->matrixVersions[(index - CONST_SRC_FIRST_CODE_MATRIX) / R_MATRIX_FORM_COUNT];
}

void LogVertexRows(unsigned dest, const float *data, unsigned rowCount)
{
    if (!RB_IsLogging())
        return;
    for (unsigned row = 0; row < rowCount; ++row)
    {
        const float *v = data + 4 * row;
        RB_LogCallf("vertex const %i: %g %g %g %g\n", (int)(dest + row), v[0], v[1], v[2], v[3]);
    }
}

// Leaves the constant cache alone: each caller sets the entries for the registers it overwrites
// before it calls.
void SetVertexRows(GfxCmdBufState *state, unsigned dest, const float *data, unsigned rowCount)
{
    LogVertexRows(dest, data, rowCount);
    state->prim.device->SetVertexShaderConstantF(dest, data, rowCount);
}

void SetPixelRows(GfxCmdBufState *state, unsigned dest, const float *data, unsigned rowCount)
{
    RB_LogCall("device->SetPixelShaderConstantF( dest, data, rowCount )\n");
    state->prim.device->SetPixelShaderConstantF(dest, data, rowCount);
}

// The rows a code constant argument reads; false for an argument whose rows
// are not there (a register range past the caches, rows past a matrix).
bool CodeConstantRows(GfxCmdBufSourceState *source, const MaterialShaderArgument *arg, const float **data,
                      unsigned *rowCount)
{
    const MaterialArgumentCodeConst &cc = arg->u.codeConst;
    // A row count of 0 stands for a single row.
    unsigned rows = cc.rowCount ? cc.rowCount : 1;
    // The callers write one cache entry per row, from dest to dest + rows - 1, so the whole range
    // has to fit and not just its first register.
    if (cc.index >= R_CODE_CONSTANT_COUNT || arg->dest + rows > R_SHADER_CONST_CACHE_SIZE)
        return false;
    if (cc.index < R_CODE_CONSTANT_INPUT_COUNT)
    {
        // Arrays (filter taps, wind springs) are consecutive constants.
        if (cc.index + rows > R_CODE_CONSTANT_INPUT_COUNT)
            return false;
        *data = source->input.consts[cc.index];
    }
    else
    {
        // A matrix has four rows: first row 2 with two rows just fits, while first row 2 with
        // three rows is refused.
        if (cc.firstRow + rows > 4)
            return false;
        *data = R_GetCodeMatrix(source, cc.index)->m[cc.firstRow];
    }
    *rowCount = rows;
    // Both outputs are written only on the way to true; after false the caller must not read data.
    return true;
}

// A zone may count constants whose table it does not bring: then there are none.
const float *MaterialConstant(const Material *material, uint32_t nameHash)
{
    if (!material->constantTable)
        return nullptr;
    for (int i = 0; i < material->constantCount; ++i)
    {
        if (material->constantTable[i].nameHash == nameHash)
            return material->constantTable[i].literal;
    }
    // On null the callers send nothing, and the register keeps what it held before.
    return nullptr;
}

void SetCodePixelConstant(GfxCmdBufSourceState *source, GfxCmdBufState *state, const MaterialShaderArgument *arg)
{
    const float *data;
    unsigned rows;
    if (!CodeConstantRows(source, arg, &data, &rows))
        return;
    // Built after CodeConstantRows has accepted the argument, which also proves the index valid
    // for the version lookup.
    uint64_t key = R_ConstCacheWord(ArgumentWord(arg), CodeConstantVersion(source, arg->u.codeConst.index));
    if (state->pixelShaderConstState[arg->dest] == key)
        return;
    state->pixelShaderConstState[arg->dest] = key;
    // Only the first register carries the key. For four rows at register 4, entries 5 to 7 become
    // unknown, because an argument cached there earlier would otherwise still match although its
    // register has been overwritten.
    for (unsigned row = 1; row < rows; ++row)
        state->pixelShaderConstState[arg->dest + row] = R_CONST_CACHE_UNKNOWN;
    SetPixelRows(state, arg->dest, data, rows);
}

void SetCodeTexture(GfxCmdBufSourceState *source, GfxCmdBufState *state, const MaterialShaderArgument *arg)
{
    unsigned index = arg->u.codeSampler;
    if (index >= R_CODE_TEXTURE_COUNT || arg->dest >= R_MAX_SAMPLERS)
        return;
    const GfxImage *image = source->input.codeImages[index];
    // A code image that has not been supplied is an error and not a silent skip. The sampler is
    // left as it was, and SetArguments looks at rb_drawFailed before it goes on to another
    // argument.
    if (!image)
    {
        const MaterialTechnique *technique = state->technique;
        RB_DrawError(ERR_DROP, state->material,
                     va("Tried to use '%s' when it isn't valid. Material='%s', tech='%s', techType=%d\n",
                        R_CodeTextureName((int)index), state->material ? state->material->name : "",
                        technique && technique->name ? technique->name : "", state->techType));
        return;
    }
    // The sampler byte comes from the source's input beside the image, not from the material.
    R_SetSampler(source, state, arg->dest, image, source->input.codeImageSamplerStates[index]);
}

// One argument of any type.
void SetArgument(GfxCmdBufSourceState *source, GfxCmdBufState *state, const MaterialShaderArgument *arg,
                 int *textureSearch)
{
    GfxCmdBufContext context = {source, state};
    switch (arg->type)
    {
    case MTL_ARG_MATERIAL_VERTEX_CONST:
        if (const float *data = MaterialConstant(state->material, arg->u.nameHash))
            R_SetVertexLiteralConstant(state, data, arg->dest);
        break;
    case MTL_ARG_LITERAL_VERTEX_CONST:
        if (arg->u.literalConst)
            R_SetVertexLiteralConstant(state, arg->u.literalConst, arg->dest);
        break;
    case MTL_ARG_MATERIAL_PIXEL_SAMPLER:
        // The search position is passed along so that this texture lookup starts where the last
        // one in the group ended.
        R_SetMaterialTexture(arg, textureSearch, context);
        break;
    case MTL_ARG_CODE_VERTEX_CONST:
        R_SetVertexCodeConstant(context, arg);
        break;
    case MTL_ARG_CODE_PIXEL_SAMPLER:
        SetCodeTexture(source, state, arg);
        break;
    case MTL_ARG_CODE_PIXEL_CONST:
        SetCodePixelConstant(source, state, arg);
        break;
    case MTL_ARG_MATERIAL_PIXEL_CONST:
        if (const float *data = MaterialConstant(state->material, arg->u.nameHash))
            R_SetPixelConstant(state, arg->dest, data);
        break;
    case MTL_ARG_LITERAL_PIXEL_CONST:
        if (arg->u.literalConst)
            R_SetPixelConstant(state, arg->dest, arg->u.literalConst);
        break;
    default:
        break;
    }
}

// The arguments of a group whose types lie in [firstType, lastType].
void SetArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned count,
                  const MaterialShaderArgument *args, unsigned firstType, unsigned lastType)
{
    // Shared by the arguments of this call: material textures listed in the table's order are
    // found in one walk over the table.
    int textureSearch = 0;
    for (unsigned i = 0; i < count && !rb_drawFailed; ++i)
    {
        // Compares enumerator values, so the callers' ranges depend on the order of the MTL_ARG
        // types. An argument outside the range is skipped and the loop goes on.
        if (args[i].type >= firstType && args[i].type <= lastType)
            SetArgument(source, state, &args[i], &textureSearch);
    }
}

GfxCmdBufContext ContextOf(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    GfxCmdBufContext context = {source, state};
    return context;
}

// Names of the code textures, from the technique files' table.
const char *const *CodeTextureNames()
{
    // Built on the first call and kept for the rest of the run. An entry may stay null, which
    // R_CodeTextureName allows for.
    static const char *names[R_CODE_TEXTURE_COUNT];
    static bool built;
    if (!built)
    {
        for (int i = 0; i < g_codeTextureSources.count; ++i)
        {
            const CodeSourceName &entry = g_codeTextureSources.entries[i];
            // The first name found for an index wins; later entries and children do not replace
            // it.
            if (entry.index >= 0 && entry.index < R_CODE_TEXTURE_COUNT && !names[entry.index])
                names[entry.index] = entry.name;
            for (int c = 0; c < entry.childCount; ++c)
            {
                const CodeSourceName &child = entry.children[c];
                if (child.index >= 0 && child.index < R_CODE_TEXTURE_COUNT && !names[child.index])
                    names[child.index] = child.name;
            }
        }
        // Textures that no technique names directly (the model lighting, the
        // video planes, the reflection probe, the scorch layers) are known by
        // the sampler that defaults to them.
        for (int i = 0; i < R_CODE_TEXTURE_COUNT; ++i)
        {
            if (!names[i])
                names[i] = Material_CodeTextureSamplerName(i);
        }
        built = true;
    }
    return names;
}

// A material's water definition is the world's water record, field for
// field: the water job animates it through that record.
static_assert(sizeof(MaterialWaterDef) == sizeof(GfxWater) &&
                  offsetof(MaterialWaterDef, writableTime) == offsetof(GfxWater, time) &&
                  offsetof(MaterialWaterDef, h0) == offsetof(GfxWater, h0) &&
                  offsetof(MaterialWaterDef, omega) == offsetof(GfxWater, omega) &&
                  offsetof(MaterialWaterDef, M) == offsetof(GfxWater, M) &&
                  offsetof(MaterialWaterDef, N) == offsetof(GfxWater, N) &&
                  offsetof(MaterialWaterDef, image) == offsetof(GfxWater, image),
              "the water definition and the water record share their layout");

// No copy is made: what the job writes through the record lands in the material's own definition.
// The cast holds only as long as the layouts checked above agree.
GfxWater *WaterRecord(MaterialWaterDef *water)
{
    return reinterpret_cast<GfxWater *>(water);
}

bool HideMatureContent()
{
    const Dvar *mature = Dvar_FindVar("cg_mature");
    // If the dvar does not exist, nothing is hidden.
    return mature && !mature->current.enabled;
}

const GfxImage *BuiltInOr(const GfxImage *builtIn, const GfxImage *image)
{
    // Falls back to the image itself while the built-in one is missing, so an override does not
    // turn a valid image into null.
    return builtIn ? builtIn : image;
}

// "Black", "Unchanged", "White", "Gray".
const GfxImage *ByMapDvar(const Dvar *dvar, const GfxImage *image)
{
    // A missing dvar counts as 1, "Unchanged", and a value outside 0 to 3 has the same effect
    // through the default case.
    switch (dvar ? dvar->current.integer : 1)
    {
    case 0:
        return BuiltInOr(r_builtInImages.black, image);
    case 2:
        return BuiltInOr(r_builtInImages.white, image);
    case 3:
        return BuiltInOr(r_builtInImages.gray, image);
    default:
        return image;
    }
}

// Lets R_OverrideImage return early in the usual case, when all three dvars are missing or at 1.
bool DebugOverridesActive()
{
    return (r_colorMap && r_colorMap->current.integer != 1) || (r_normalMap && r_normalMap->current.integer != 1) ||
           (r_specularMap && r_specularMap->current.integer != 1);
}
}   // namespace

const char *R_CodeTextureName(int codeTexture)
{
    // The check comes before the name table is read, so an error message can pass in any number.
    if (codeTexture < 0 || codeTexture >= R_CODE_TEXTURE_COUNT)
        return "?";
    const char *name = CodeTextureNames()[codeTexture];
    return name ? name : va("code texture %i", codeTexture);
}

// Needed whenever the device's constants are no longer known, as after a reset. Clearing the
// entries to 0 would not do, since 0 is itself a key that a code constant can have.
void R_ClearShaderConstantCaches(GfxCmdBufState *state)
{
    for (uint64_t &word : state->vertexShaderConstState)
        word = R_CONST_CACHE_UNKNOWN;
    for (uint64_t &word : state->pixelShaderConstState)
        word = R_CONST_CACHE_UNKNOWN;
}

void R_SetVertexCodeConstant(GfxCmdBufContext context, const MaterialShaderArgument *arg)
{
    GfxCmdBufSourceState *source = context.source;
    GfxCmdBufState *state = context.state;
    const MaterialArgumentCodeConst &cc = arg->u.codeConst;
    unsigned rows = cc.rowCount ? cc.rowCount : 1;
    // Repeats the range check of CodeConstantRows because the version lookup and the cache entry
    // are both read before that function is called.
    if (cc.index >= R_CODE_CONSTANT_COUNT || arg->dest + rows > R_SHADER_CONST_CACHE_SIZE)
        return;
    uint64_t key = R_ConstCacheWord(ArgumentWord(arg), CodeConstantVersion(source, cc.index));
    // Comparing before the rows are fetched means that a hit costs no matrix lookup.
    if (state->vertexShaderConstState[arg->dest] == key)
        return;
    const float *data;
    if (!CodeConstantRows(source, arg, &data, &rows))
        return;
    // Written only once the rows are known to exist; a refused argument leaves the cache as it
    // was, in step with the device.
    state->vertexShaderConstState[arg->dest] = key;
    for (unsigned row = 1; row < rows; ++row)
        state->vertexShaderConstState[arg->dest + row] = R_CONST_CACHE_UNKNOWN;
    SetVertexRows(state, arg->dest, data, rows);
}

void R_SetVertexLiteralConstant(GfxCmdBufState *state, const float *data, unsigned dest)
{
    if (dest >= R_SHADER_CONST_CACHE_SIZE)
        return;
    // The literal replaces whatever code constant was here. If its key stayed, the next pass using
    // that constant at the same version would match it and draw with the literal.
    state->vertexShaderConstState[dest] = R_CONST_CACHE_UNKNOWN;
    SetVertexRows(state, dest, data, 1);
}

void R_SetPixelConstant(GfxCmdBufState *state, unsigned dest, const float *data)
{
    if (dest >= R_SHADER_CONST_CACHE_SIZE)
        return;
    // Same rule as for vertex literals: the register no longer holds what its key says, so the key
    // has to go.
    state->pixelShaderConstState[dest] = R_CONST_CACHE_UNKNOWN;
    SetPixelRows(state, dest, data, 1);
}

void R_SetPassStableVertexArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned count,
                                    const MaterialShaderArgument *args)
{
    // The range ends at code textures, so this call binds samplers too, in spite of its name.
    // R_SetPassPixelArguments takes the types from code pixel constants on.
    SetArguments(source, state, count, args, MTL_ARG_MATERIAL_VERTEX_CONST, MTL_ARG_CODE_PIXEL_SAMPLER);
}

void R_SetPassPixelArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state, unsigned count,
                             const MaterialShaderArgument *args)
{
    SetArguments(source, state, count, args, MTL_ARG_CODE_PIXEL_CONST, MTL_ARG_LITERAL_PIXEL_CONST);
}

void R_SetPassPerObjectArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                 const MaterialShaderArgument *args, unsigned count)
{
    // Code vertex constants, code textures and code pixel constants.
    SetArguments(source, state, count, args, MTL_ARG_CODE_VERTEX_CONST, MTL_ARG_CODE_PIXEL_CONST);
}

void R_SetPassPerPrimArguments(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const MaterialPass *pass = state->pass;
    // Unlike the other functions that read the pass, this one accepts a null pass.
    if (!pass || !pass->perPrimArgCount)
        return;
    // The per-primitive arguments stand first in pass->args, followed by the per-object ones and
    // then the stable ones.
    SetArguments(source, state, pass->perPrimArgCount, pass->args, MTL_ARG_CODE_VERTEX_CONST,
                 MTL_ARG_CODE_PIXEL_CONST);
}

const GfxImage *R_OverrideImage(const GfxImage *image, const MaterialTextureDef *texture)
{
    // Overrides touch only images that came from files, so generated ones pass through unchanged.
    if (!image || image->source != R_IMAGE_SOURCE_FILE || !DebugOverridesActive())
        return image;
    switch (texture->semantic)
    {
    case R_IMAGE_SEMANTIC_NORMAL:
        // Normal maps know a single override: 0 puts in the flat map, and every other value keeps
        // the image.
        if (r_normalMap && r_normalMap->current.integer == 0)
            return BuiltInOr(r_builtInImages.identityNormalMap, image);
        return image;
    case R_IMAGE_SEMANTIC_SPECULAR:
        return ByMapDvar(r_specularMap, image);
    case 0:
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9:
    case 10:
    case R_IMAGE_SEMANTIC_WATER:
        return image;
    default:
        return ByMapDvar(r_colorMap, image);
    }
}

void R_SetMaterialTexture(const MaterialShaderArgument *arg, int *searchFrom, GfxCmdBufContext context)
{
    GfxCmdBufSourceState *source = context.source;
    GfxCmdBufState *state = context.state;
    const Material *material = state->material;
    if (arg->dest >= R_MAX_SAMPLERS || !material->textureTable)
        return;
    const int count = material->textureCount;
    int found = -1;
    // Starts at the entry found last and not after it, so two arguments that name the same texture
    // both find it at once.
    for (int i = *searchFrom; i < count; ++i)
    {
        if (material->textureTable[i].nameHash == arg->u.nameHash)
        {
            found = i;
            break;
        }
    }
    // Out of order after all: the whole table.
    for (int i = 0; found < 0 && i < *searchFrom && i < count; ++i)
    {
        // Covers the entries the first loop skipped: with a start of 3 in a table of five, that
        // loop reads 3 and 4 and this one 0 to 2.
        if (material->textureTable[i].nameHash == arg->u.nameHash)
            found = i;
    }
    // The material lacks this texture: the sampler keeps its binding and the search position does
    // not move.
    if (found < 0)
        return;
    *searchFrom = found;
    const MaterialTextureDef *texture = &material->textureTable[found];

    const GfxImage *image;
    if (texture->semantic == R_IMAGE_SEMANTIC_WATER)
    {
        MaterialWaterDef *water = texture->u.water;
        if (!water)
            return;
        // Many surfaces can share one water definition. Storing the time on the first use keeps
        // the others at the same water time from queueing the job again.
        if (water->writableTime != source->waterTime)
        {
            water->writableTime = source->waterTime;
            if (r_drawWater && r_drawWater->current.enabled)
                R_QueueWaterImageJob(WaterRecord(water));
        }
        image = water->image;
    }
    else
    {
        image = R_OverrideImage(texture->u.image, texture);
        // Applied after the debug override, so the blank image wins over it. HideMatureContent
        // stands last because it looks its dvar up by name, which is then done only for flagged
        // textures in materials with a layer count of two or more.
        if (texture->isMatureContent && (material->layerSurfaceTypes >> MATERIAL_LAYER_COUNT_SHIFT) >= 2 &&
            HideMatureContent())
            image = BuiltInOr(r_builtInImages.blank, image);
    }
    if (image)
        R_SetSampler(source, state, arg->dest, image, texture->samplerState);
}

// The model tessellation's forms over a whole pass.
void R_SetPassObjectArguments(GfxCmdBufContext context)
{
    // The pass must be set, as it is read without a test. With 2 per-primitive and 3 per-object
    // arguments, this group starts at args[2] and the stable one at args[5].
    const MaterialPass *pass = context.state->pass;
    R_SetPassPerObjectArguments(context.source, context.state, pass->args + pass->perPrimArgCount,
                                pass->perObjArgCount);
}

void R_SetPassStablePixelArguments(GfxCmdBufContext context)
{
    const MaterialPass *pass = context.state->pass;
    R_SetPassPixelArguments(context.source, context.state, pass->stableArgCount,
                            pass->args + pass->perPrimArgCount + pass->perObjArgCount);
}

void R_SetCodeConstantRun(const MaterialShaderArgument *args, unsigned count, GfxCmdBufContext context)
{
    // Ends at the first argument of another type, so the code constants must stand together at the
    // start of args.
    for (unsigned i = 0; i < count && args[i].type == MTL_ARG_CODE_VERTEX_CONST; ++i)
        R_SetVertexCodeConstant(context, &args[i]);
}

void R_SetPassStableCodeConstants(GfxCmdBufContext context)
{
    const MaterialPass *pass = context.state->pass;
    const MaterialShaderArgument *args = pass->args + pass->perPrimArgCount + pass->perObjArgCount;
    unsigned count = pass->stableArgCount;
    unsigned first = 0;
    // Relies on the stable arguments being sorted by type. With one argument of a lower type, two
    // code constants and a pixel literal, first becomes 1 and the run gets the remaining three,
    // sends two and stops at the literal.
    while (first < count && args[first].type < MTL_ARG_CODE_VERTEX_CONST)
        ++first;
    // Constants whose version has not changed are dropped by the cache, so repeating this call for
    // the same pass sends only what is new.
    R_SetCodeConstantRun(args + first, count - first, ContextOf(context.source, context.state));
}
