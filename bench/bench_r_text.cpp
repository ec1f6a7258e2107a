// Text drawing beside the plainest code that puts the same quads on the
// screen, on this machine's Direct3D 9 device (Wine on Mesa's software
// rasteriser inside the test display).
//
// HUD frame: 100 lines of 20 glyphs (2,000 glyphs) with a drop shadow, laid
// out and batched through RB_DrawText and drawn through the 2-D batch, against
// a plain Direct3D 9 draw of the same 4,000 quads (glyphs and shadows) from a
// vertex buffer built once, with the same declaration and the same vertex and
// pixel shader pair. A frame on either side is a scene begun, the target
// cleared, the quads drawn, the scene ended and the target read back into
// system memory (GetRenderTargetData), so the rasteriser's work is counted.
// Before timing, one frame of each side is read back whole: the two pictures'
// pixel sums must agree within 1 % (the text path places each glyph by its own offsets and advance, the plain quads on an 8-pixel grid), and the vertices the draw calls name
// must be the same count. The counter "draws" is the draw calls of one frame,
// "vertices" the vertices they name.
//
// Layout: R_TextLineWrapPosition over paragraphs of random words at a width
// of 300 pixels; items are glyphs, so items per second / 1,000 is glyphs per
// millisecond.
//
// Draws of a shadowed glowing line: the counter "draws" (the aim is 2, the
// sheet's batch and the glow's).
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_real_d3d.h"
#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/font/r_font_local.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tools/fontwriter/fontwriter.h"
#include "tests/support/real_device_window.h"

namespace
{
constexpr int kLines = 100;
constexpr int kGlyphsPerLine = 20;
constexpr int kQuads = 2 * kLines * kGlyphsPerLine;   // glyphs and their shadows

// A one-pass 2-D material of its own technique set over the shader pair.
struct TextMaterial
{
    Material material = {};
    TechniqueSet set = {};
    MaterialTechnique technique = {};
    GfxStateBits bits[1] = {{{0x18004800, 0x2}}};
};

struct TextBench
{
    bool started = false;
    IDirect3DDevice9 *device = nullptr;
    IDirect3DVertexDeclaration9 *decl = nullptr;
    IDirect3DVertexShader9 *vsProg = nullptr;
    IDirect3DPixelShader9 *psProg = nullptr;
    IDirect3DVertexBuffer9 *quadVb = nullptr;
    IDirect3DIndexBuffer9 *quadIb = nullptr;
    MaterialVertexShader vs = {};
    MaterialPixelShader ps = {};
    MaterialVertexDeclaration vertexDecl = {};
    TextMaterial sheet;
    TextMaterial glow;
    benchd3d::ReadBack readBack;
    uint64_t textSum = 0, plainSum = 0;
    benchd3d::DrawCount textDraws, plainDraws;
    std::vector<Glyph> glyphs;
    Font font = {};
    std::vector<std::string> lines;
    std::string paragraphs;
};

void Make(TextBench &b, TextMaterial *m, const char *name)
{
    m->material.name = name;
    memset(m->material.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(m->material.stateBitsEntry));
    m->material.stateBitsEntry[TECHNIQUE_UNLIT] = 0;
    m->material.stateBitsTable = m->bits;
    m->material.stateBitsCount = 1;
    m->material.techniqueSet = &m->set;
    m->set.name = "bench_set";
    m->set.remappedTechniqueSet = &m->set;
    m->set.techniques[TECHNIQUE_UNLIT] = &m->technique;
    m->technique.name = "bench_tech";
    m->technique.passCount = 1;
    MaterialPass &pass = m->technique.passArray[0];
    pass.vertexDecl = &b.vertexDecl;
    pass.vertexShader = &b.vs;
    pass.pixelShader = &b.ps;
}

TextDrawParams Params(int flags)
{
    TextDrawParams p = {};
    p.xScale = 1.0f;
    p.yScale = 1.0f;
    p.cosine = 1.0f;
    p.color = 0xFFFFFFFF;
    p.maxChars = R_TEXT_ALL_CHARS;
    p.renderFlags = flags;
    p.cursorPos = -1;
    return p;
}

// Both sides' shaders: the pixel position to the clip square of the 640 x 480
// target, the vertex colour out.
const char kVertexShaderSource[] = "vs_2_0\n"
                                  "def c250, 0.003125, -0.0041666667, -1, 1\n"
                                  "def c251, 0, 1, 0, 0\n"
                                  "dcl_position v0\n"
                                  "dcl_color v1\n"
                                  "mad oPos.xy, v0, c250, c250.zwzw\n"
                                  "mov oPos.zw, c251.xxxy\n"
                                  "mov oD0, v1\n";
const char kPixelShaderSource[] = "ps_2_0\n"
                                 "dcl v0\n"
                                 "mov oC0, v0\n";

// The renderer started on the machine's device once per program (none
// without a display), the font from the font writer, the lines and the plain
// draw's buffers.
TextBench *Bench()
{
    static TextBench bench;
    if (bench.started)
        return bench.device ? &bench : nullptr;
    bench.started = true;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    RealDevice_PrepareWindow640();
    Dvar_SetBool(r_multiGpu, false);
    Dvar_SetInt(r_aaSamples, 1, DVAR_SOURCE_INTERNAL);
    r_rendererParams = RendererParams{};
    r_rendererParams.localClientCount = 1;
    Com_InitHunkMemoryOfSize(8 << 20);
    barematerials::Install();
    devfont::Install();
    R_Init();
    if (!r_dx.device)
        return nullptr;
    IDirect3DDevice9 *device = r_dx.device;
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    const bool made =
        benchd3d::MakeShaderPair(device, elements, kVertexShaderSource, kPixelShaderSource, &bench.decl, &bench.vsProg, &bench.psProg);
    if (!made)
        return nullptr;
    bench.vs = {"bench_vs", bench.vsProg, {}};
    bench.ps = {"bench_ps", bench.psProg, {}};
    bench.vertexDecl.decls[0] = bench.decl;
    RB_SetDrawErrorThreadOverride(-1);
    R_PixelCostBeginFrame(0, 1.0f);
    R_ClearShaderConstantCaches(&gfxCmdBufState);
    Make(bench, &bench.sheet, "bench_sheet");
    Make(bench, &bench.glow, "bench_glow");

    std::vector<uint8_t> sheetPixels;
    int width = 0, height = 0;
    const fw::FontSource written =
        fw::BitmapFont("fonts/smalldevfont", "bench_sheet", 1, &sheetPixels, &width, &height);
    const std::vector<uint8_t> file = fw::WriteFontFile(written);
    bench.glyphs.resize(written.glyphs.size());
    memcpy(bench.glyphs.data(), file.data() + fw::kHeaderSize, bench.glyphs.size() * sizeof(Glyph));
    bench.font = {"fonts/smalldevfont", written.pixelHeight, (int)bench.glyphs.size(), &bench.sheet.material,
                  &bench.glow.material, bench.glyphs.data()};

    // Lines of printable letters, no colour codes, and the paragraphs.
    std::mt19937 rng(20261231);
    for (int i = 0; i < kLines; ++i)
    {
        std::string line;
        for (int k = 0; k < kGlyphsPerLine; ++k)
        {
            char c = (char)('!' + rng() % 94);
            line += c == '^' ? '~' : c;   // no colour codes
        }
        bench.lines.push_back(line);
    }
    for (int word = 0; word < 4000; ++word)
    {
        const int letters = 1 + (int)(rng() % 9);
        for (int k = 0; k < letters; ++k)
            bench.paragraphs += (char)('a' + rng() % 26);
        bench.paragraphs += word % 60 == 59 ? '\n' : ' ';
    }

    // The same quads, built once: shadow then glyph, as the batch lays them.
    if (FAILED(device->CreateVertexBuffer(kQuads * 4 * sizeof(GfxVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                          &bench.quadVb, nullptr)) ||
        FAILED(device->CreateIndexBuffer(kQuads * 6 * sizeof(uint16_t), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &bench.quadIb, nullptr)))
        return nullptr;
    GfxVertex *verts = nullptr;
    uint16_t *indices = nullptr;
    if (FAILED(bench.quadVb->Lock(0, 0, (void **)&verts, 0)) || FAILED(bench.quadIb->Lock(0, 0, (void **)&indices, 0)))
        return nullptr;
    int q = 0;
    for (int line = 0; line < kLines; ++line)
        for (int k = 0; k < kGlyphsPerLine; ++k)
        {
            const Glyph &g = bench.glyphs[(uint8_t)bench.lines[line][k] - 32];
            for (int shadow = 1; shadow >= 0; --shadow, ++q)
            {
                const float x = 8.0f + 8.0f * k + (float)shadow, y = 16.0f + 12.0f * line + (float)shadow;
                const float xs[4] = {x, x + g.pixelWidth, x + g.pixelWidth, x};
                const float ys[4] = {y, y, y + g.pixelHeight, y + g.pixelHeight};
                const float ss[4] = {g.s0, g.s1, g.s1, g.s0}, ts[4] = {g.t0, g.t0, g.t1, g.t1};
                for (int v = 0; v < 4; ++v)
                    verts[4 * q + v] = GfxVertex{{xs[v], ys[v], 0.0f, 1.0f}, shadow ? 0xFF000000u : 0xFFFFFFFFu,
                                                 {ss[v], ts[v]}, R_PACKED_NORMAL_2D};
                static const int order[6] = {3, 0, 2, 2, 0, 1};
                for (int i = 0; i < 6; ++i)
                    indices[6 * q + i] = (uint16_t)(4 * q + order[i]);
            }
        }
    bench.quadVb->Unlock();
    bench.quadIb->Unlock();
    bench.device = device;
    return &bench;
}

void DrawHudFrame(TextBench &b, int flags)
{
    const TextDrawParams p = Params(flags);
    for (int line = 0; line < kLines; ++line)
        RB_DrawText(b.lines[line].c_str(), 8.0f, 16.0f + 12.0f * line, &b.font, &p);
    RB_EndTessSurfaceIfPending();
}

// The plain side's states are the material's: no blend, no alpha test, no
// culling, no depth test, all colour channels written.
void DrawPlainQuads(TextBench &b)
{
    IDirect3DDevice9 *device = b.device;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    D3DVIEWPORT9 vp = {0, 0, 640, 480, 0.0f, 1.0f};
    device->SetViewport(&vp);
    device->SetVertexDeclaration(b.decl);
    device->SetVertexShader(b.vsProg);
    device->SetPixelShader(b.psProg);
    device->SetStreamSource(0, b.quadVb, 0, sizeof(GfxVertex));
    device->SetIndices(b.quadIb);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kQuads * 4, 0, kQuads * 2);
}

// The buffers the renderer believes bound, bound again after the plain side
// drew from its own.
void RestoreRendererStreams()
{
    const GfxCmdBufPrimState &prim = gfxCmdBufState.prim;
    prim.device->SetVertexDeclaration(prim.vertexDecl);
    prim.device->SetIndices(prim.indexBuffer);
    for (int i = 0; i < R_VERTEX_STREAMS; ++i)
        prim.device->SetStreamSource((UINT)i, prim.streams[i].buffer, prim.streams[i].offset, prim.streams[i].stride);
}

// One frame: the scene begun, the target cleared to grey (so the shadows
// show), `draw`, the scene ended and the target read back.
template <typename Draw> bool Frame(TextBench &b, Draw draw, uint64_t *sum)
{
    b.device->BeginScene();
    b.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    draw();
    b.device->EndScene();
    return benchd3d::ReadTarget(b.device, &b.readBack, sum);
}

// One frame of each side read back whole and counted, once per program:
// empty when the two pictures and triangle counts agree.
const char *Compare(TextBench &b)
{
    static const char *verdict = nullptr;
    static bool compared = false;
    if (compared)
        return verdict;
    compared = true;
    auto text = [&b] { DrawHudFrame(b, R_TEXT_FLAG_SHADOW); };
    auto plain = [&b] { DrawPlainQuads(b); };
    bool read = true;
    b.textDraws = benchd3d::CountDraws(b.device, [&] { read = Frame(b, text, &b.textSum) && read; });
    b.plainDraws = benchd3d::CountDraws(b.device, [&] { read = Frame(b, plain, &b.plainSum) && read; });
    RestoreRendererStreams();
    fprintf(stderr, "text: %d draws, %lld triangles, pixel sum %llu; plain: %d draws, %lld triangles, pixel sum %llu\n",
            b.textDraws.draws, (long long)b.textDraws.triangles, (unsigned long long)b.textSum, b.plainDraws.draws,
            (long long)b.plainDraws.triangles, (unsigned long long)b.plainSum);
    if (!read)
        verdict = "the render target could not be read back";
    else if (b.textDraws.triangles != b.plainDraws.triangles)
        verdict = "the two sides draw different triangle counts";
    else if (!benchd3d::SumsAgree(b.textSum, b.plainSum, 0.01))
        verdict = "the two sides' pictures differ";
    else
        verdict = "";
    return verdict;
}

// The bench once its two sides were found to draw the same picture; null,
// with the state told why, when there is no device or they differ.
TextBench *ComparedBench(benchmark::State &state)
{
    TextBench *b = Bench();
    if (!b)
    {
        state.SkipWithError("no device");
        return nullptr;
    }
    const char *wrong = Compare(*b);
    if (*wrong)
    {
        state.SkipWithError(wrong);
        return nullptr;
    }
    return b;
}

void BM_HudTextFrameThroughRB_DrawText(benchmark::State &state)
{
    TextBench *b = ComparedBench(state);
    if (!b)
        return;
    for (auto _ : state)
        if (!Frame(*b, [b] { DrawHudFrame(*b, R_TEXT_FLAG_SHADOW); }, nullptr))
            state.SkipWithError("the render target could not be read back");
    state.counters["draws"] = b->textDraws.draws;
    state.counters["triangles"] = (double)b->textDraws.triangles;
    state.counters["sum"] = (double)b->textSum;
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
}
BENCHMARK(BM_HudTextFrameThroughRB_DrawText)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HudTextFramePlainD3D9Quads(benchmark::State &state)
{
    TextBench *b = ComparedBench(state);
    if (!b)
        return;
    for (auto _ : state)
        if (!Frame(*b, [b] { DrawPlainQuads(*b); }, nullptr))
            state.SkipWithError("the render target could not be read back");
    RestoreRendererStreams();
    state.counters["draws"] = b->plainDraws.draws;
    state.counters["triangles"] = (double)b->plainDraws.triangles;
    state.counters["sum"] = (double)b->plainSum;
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
}
BENCHMARK(BM_HudTextFramePlainD3D9Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Line breaks of every paragraph at 300 pixels, glyph by glyph.
void BM_TextLineWrapPosition(benchmark::State &state)
{
    TextBench *b = Bench();
    if (!b)
    {
        state.SkipWithError("no device");
        return;
    }
    const char *const end = b->paragraphs.c_str() + b->paragraphs.size();
    for (auto _ : state)
    {
        for (const char *at = b->paragraphs.c_str(); at < end;)
        {
            const char *next = R_TextLineWrapPosition(at, 0x7FFFFFFF, 300, &b->font, 1.0f);
            at = next > at ? next : at + 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)b->paragraphs.size());
}
BENCHMARK(BM_TextLineWrapPosition)->Unit(benchmark::kMicrosecond);

void BM_ShadowedGlowingLineDraws(benchmark::State &state)
{
    TextBench *b = Bench();
    if (!b)
    {
        state.SkipWithError("no device");
        return;
    }
    const TextDrawParams p = Params(R_TEXT_FLAG_SHADOW | R_TEXT_FLAG_GLOW);
    auto draw = [b, &p] {
        RB_DrawText("Varnhold 0123 ^1red^7", 32.0f, 32.0f, &b->font, &p);
        RB_EndTessSurfaceIfPending();
    };
    b->device->BeginScene();
    const int draws = benchd3d::CountDraws(b->device, draw).draws;
    for (auto _ : state)
        draw();
    b->device->EndScene();
    state.counters["draws"] = draws;
    if (draws != 2)
        state.SkipWithError("a shadowed glowing line is not two draws");
}
BENCHMARK(BM_ShadowedGlowingLineDraws)->Unit(benchmark::kMicrosecond);
} // namespace
