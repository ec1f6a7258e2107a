// Drawing 1,000 two-pass surfaces of 20 materials on the recording device
// (50 surfaces of each material in a row, as a sorted draw list gives them;
// every surface moves its object, so its per-primitive matrix changes):
// through the shader-argument, shader and declaration caches, against
// sending every argument and object on every pass. The counter deviceCalls
// is the fake device's call count for one run of the 1,000 surfaces, taken
// with its call log on; the time is taken with the log off.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "tests/support/fake_d3d9.h"

namespace benchdraw
{
// Times and counts the same list of draws with the renderer's caches kept or thrown away before
// each surface. Bench builds the fake device, its buffers and the materials on first use, and both
// cases share them. For each case CountCalls makes one logged pass, then RunDraws resets the state
// with BeginRun and times DrawAll with the log off. The draws go through the renderer's globals
// (gfxCmdBufState, r_buffers, tess), so BeginRun has to come before DrawAll, and r_dx.device is
// borrowed for the run and put back after it.
constexpr int kMaterials = 20;
constexpr int kSurfaces = 1000;
constexpr int kPixelShaders = 4;

// One material with everything it points to. Bench stores pointers from one member to another, so
// a wired DrawMaterial must not be copied or moved.
struct DrawMaterial
{
    Material material = {};
    TechniqueSet set = {};
    // Keep secondPass directly behind technique: the technique counts two passes but only the
    // first is written in its passArray, so the second has to follow it in memory.
    struct
    {
        MaterialTechnique technique;
        MaterialPass secondPass;
    } tech = {};
    GfxStateBits bits[2] = {};
    MaterialConstantDef constant = {};
    MaterialShaderArgument args[2][6] = {};
};

struct DrawBench
{
    IDirect3DDevice9 *device = nullptr;
    IDirect3DVertexDeclaration9 *decl = nullptr;
    IDirect3DVertexBuffer9 *vb = nullptr;
    IDirect3DIndexBuffer9 *ib = nullptr;
    MaterialVertexDeclaration vertexDecl = {};
    MaterialVertexShader vs = {};
    MaterialPixelShader ps[kPixelShaders] = {};
    // Sized once and never grown; a reallocation would leave the pointers inside the materials
    // dangling.
    std::vector<DrawMaterial> materials = std::vector<DrawMaterial>(kMaterials);
};

// The word goes in through codeSampler whatever the type, so this relies on the members of u
// sharing storage. Literal arguments pass 0 and set their pointer afterwards.
inline MaterialShaderArgument Arg(uint16_t type, uint16_t dest, uint32_t word)
{
    MaterialShaderArgument arg = {};
    arg.type = type;
    arg.dest = dest;
    arg.u.codeSampler = word;
    return arg;
}

// Packs a code constant's source into the argument's single word. On little-endian x86, first row
// 0 and row count 4 give the index plus 0x04000000.
inline uint32_t CodeWord(uint16_t index, uint8_t firstRow, uint8_t rowCount)
{
    MaterialArgumentCodeConst cc = {index, firstRow, rowCount};
    uint32_t word;
    memcpy(&word, &cc, sizeof(word));
    return word;
}

// The device pointer doubles as the "already built" mark, so later calls return the same materials
// at the same addresses.
inline DrawBench &Bench()
{
    static DrawBench bench;
    if (bench.device)
        return bench;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    faked3d::Reset();
    bench.device = faked3d::NewDevice();
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    bench.device->CreateVertexDeclaration(elements, &bench.decl);
    bench.device->CreateVertexBuffer(R_DYNAMIC_VB_SIZE, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                     &bench.vb, nullptr);
    bench.device->CreateIndexBuffer(R_DYNAMIC_IB_INDICES * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                    D3DPOOL_DEFAULT, &bench.ib, nullptr);
    static const DWORD code[] = {0xFFFE0200, 0x0000FFFF};
    IDirect3DVertexShader9 *vsProg = nullptr;
    bench.device->CreateVertexShader(code, &vsProg);
    bench.vs = {"bench_vs", vsProg, {}};
    for (MaterialPixelShader &ps : bench.ps)
    {
        IDirect3DPixelShader9 *prog = nullptr;
        bench.device->CreatePixelShader(code, &prog);
        ps = {"bench_ps", prog, {}};
    }
    bench.vertexDecl.decls[0] = bench.decl;

    static const float literal[4] = {1, 0.5f, 0.25f, 1};
    for (int i = 0; i < kMaterials; ++i)
    {
        DrawMaterial &m = bench.materials[i];
        m.material.name = "bench_material";
        memset(m.material.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(m.material.stateBitsEntry));
        m.material.stateBitsEntry[TECHNIQUE_UNLIT] = 0;
        // The two passes never share a state word: an even material goes from 0x18004800 to
        // 0x18004922, an odd one from 0x18004965 to 0x18004922. State therefore changes within
        // every surface, even in a run of one material.
        m.bits[0] = {{0x18004800u | (i % 2 ? 0x165u : 0u), 0xDu}};
        m.bits[1] = {{0x18004800u | 0x122u, 0xCu}};
        m.material.stateBitsTable = m.bits;
        m.material.stateBitsCount = 2;
        m.constant = {R_HashString("colorTint"), "colorTint", {1, 1, 1, 1}};
        m.material.constantTable = &m.constant;
        m.material.constantCount = 1;
        m.material.techniqueSet = &m.set;
        m.set.remappedTechniqueSet = &m.set;
        m.set.techniques[TECHNIQUE_UNLIT] = &m.tech.technique;
        m.tech.technique.name = "bench_tech";
        m.tech.technique.passCount = 2;
        MaterialPass *passes[2] = {&m.tech.technique.passArray[0], &m.tech.secondPass};
        for (int p = 0; p < 2; ++p)
        {
            MaterialShaderArgument *args = m.args[p];
            // Per primitive: worldViewProjection; stable: gameTime on both
            // sides, a literal, the material's tint and a pixel literal.
            args[0] = Arg(MTL_ARG_CODE_VERTEX_CONST, 0, CodeWord(CONST_SRC_FIRST_CODE_MATRIX + 20, 0, 4));
            // The matrix fills four registers, 0 to 3, which is why the next vertex constants go
            // to 4 and 5.
            args[1] = Arg(MTL_ARG_LITERAL_VERTEX_CONST, 4, 0);
            args[1].u.literalConst = literal;
            args[2] = Arg(MTL_ARG_CODE_VERTEX_CONST, 5, CodeWord(CONST_SRC_CODE_GAMETIME, 0, 1));
            args[3] = Arg(MTL_ARG_CODE_PIXEL_CONST, 0, CodeWord(CONST_SRC_CODE_GAMETIME, 0, 1));
            // The hash must equal the one in the material's constant table, as that is what ties
            // the argument to the tint.
            args[4] = Arg(MTL_ARG_MATERIAL_PIXEL_CONST, 1, m.constant.nameHash);
            args[5] = Arg(MTL_ARG_LITERAL_PIXEL_CONST, 2, 0);
            args[5].u.literalConst = literal;
            MaterialPass &pass = *passes[p];
            pass.vertexDecl = &bench.vertexDecl;
            pass.vertexShader = &bench.vs;
            // Material 0 uses shaders 0 and 1, material 3 uses 3 and 0. The shader changes between
            // passes, but a material's second pass and the next material's first pass share one.
            pass.pixelShader = &bench.ps[(i + p) % kPixelShaders];
            // The counts split args by position: the per-primitive argument comes first, then the
            // five stable ones.
            pass.perPrimArgCount = 1;
            pass.stableArgCount = 5;
            pass.args = args;
        }
    }
    return bench;
}

// The frame's state for a run: this bench's device and buffers, every cache
// unknown.
inline void BeginRun(DrawBench &bench)
{
    gfxCmdBufState = GfxCmdBufState{};
    // Set after the line above, which clears the device pointer with the rest.
    gfxCmdBufState.prim.device = bench.device;
    R_SetTextureFilterTable();
    R_InitStateCache();
    R_ClearShaderConstantCaches(&gfxCmdBufState);
    r_buffers.dynamicVb = {0, R_DYNAMIC_VB_SIZE, bench.vb, 0};
    r_buffers.dynamicIb = {0, R_DYNAMIC_IB_INDICES, bench.ib, 0};
    r_buffers.currentIb = &r_buffers.dynamicIb;
    rb_pixelCost.mode = 0;
    for (int i = 0; i < R_CODE_CONSTANT_INPUT_COUNT; ++i)
        gfxCmdBufSourceState.constVersions[i] = 1;
}

inline void DrawAll(DrawBench &bench, bool cached)
{
    for (int s = 0; s < kSurfaces; ++s)
    {
        // The render-state cache is not reset here, so the two cases differ in arguments and bound
        // objects only.
        if (!cached)
        {
            // Nothing is known of the device: every argument and object goes again.
            R_ClearShaderConstantCaches(&gfxCmdBufState);
            gfxCmdBufState.vertexShader = nullptr;
            gfxCmdBufState.pixelShader = nullptr;
            gfxCmdBufState.prim.vertexDecl = nullptr;
            gfxCmdBufState.prim.indexBuffer = nullptr;
            gfxCmdBufState.prim.streams[0] = {};
        }
        // Marks the matrix as changed, so the cached case cannot skip it either.
        ++gfxCmdBufSourceState.matrixVersions[R_MATRIX_WORLD_VIEW_PROJECTION];
        // 50 surfaces each: 0 to 49 take material 0, 950 to 999 material 19. kSurfaces must stay a
        // multiple of kMaterials, or the last index can run past the end.
        DrawMaterial &m = bench.materials[s / (kSurfaces / kMaterials)];
        RB_BeginSurface(&m.material, TECHNIQUE_UNLIT);
        for (int v = 0; v < 4; ++v)
            tess.verts[v] = GfxVertex{{(float)v, (float)s, 0, 1}, 0xFFFFFFFFu, {0, 0}, 0};
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        memcpy(tess.indices, quad, sizeof(quad));
        tess.vertexCount = 4;
        tess.indexCount = 6;
        RB_EndTessSurface();
    }
}

inline int CountCalls(bool cached)
{
    DrawBench &bench = Bench();
    IDirect3DDevice9 *const saved = r_dx.device;
    r_dx.device = bench.device;
    // Done before the log is switched on, so calls made by the reset are not counted.
    BeginRun(bench);
    faked3d::SetCallLog(true);
    faked3d::ClearCalls();
    DrawAll(bench, cached);
    int calls = (int)faked3d::Calls().size();
    faked3d::SetCallLog(false);
    faked3d::ClearCalls();
    r_dx.device = saved;
    return calls;
}

inline void RunDraws(benchmark::State &state, bool cached)
{
    const int calls = CountCalls(cached);
    DrawBench &bench = Bench();
    IDirect3DDevice9 *const saved = r_dx.device;
    r_dx.device = bench.device;
    // Once per run, not per iteration: later iterations start with what the previous one left in
    // the caches, while the counted pass starts cold.
    BeginRun(bench);
    faked3d::SetCallLog(false);
    for (auto _ : state)
        DrawAll(bench, cached);
    r_dx.device = saved;
    state.counters["deviceCalls"] = calls;
    state.counters["surfaces"] = kSurfaces;
}

inline void BM_DrawSurfacesCached(benchmark::State &state)
{
    RunDraws(state, true);
}

inline void BM_DrawSurfacesEveryArgument(benchmark::State &state)
{
    RunDraws(state, false);
}

// Registration happens in each source file that includes this header, so a second one would list
// the cases twice.
BENCHMARK(BM_DrawSurfacesCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSurfacesEveryArgument)->Unit(benchmark::kMicrosecond);
} // namespace benchdraw
