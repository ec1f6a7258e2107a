// Text drawing beside the plainest code that puts the same quads on the
// screen.
//
// HUD frame: 100 lines of 20 glyphs (2,000 glyphs) with a drop shadow, laid
// out and batched through RB_DrawText and drawn through the 2-D batch, against
// a plain Direct3D 9 draw of the same 4,000 quads (glyphs and shadows) from a
// vertex buffer built once, with the same declaration, shaders and texture
// slot. Both run on the recording fake of Direct3D 9 with its call log off,
// so the figures are the CPU's share of a frame, not a driver's. The counter
// "draws" is the draw calls of one frame.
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

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/font/r_font_local.h"
#include "renderer/r_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tests/support/fake_d3d9.h"
#include "tools/fontwriter/fontwriter.h"

namespace
{
constexpr int kLines = 100;
constexpr int kGlyphsPerLine = 20;
constexpr int kQuads = 2 * kLines * kGlyphsPerLine;   // glyphs and their shadows

// A one-pass 2-D material of its own technique set over the fake's objects.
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

// The renderer started on the fake device once per program, the font from
// the font writer, the lines and the plain draw's buffers.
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
    faked3d::Install();
    WNDCLASSA existing;
    if (!GetClassInfoA((HINSTANCE)Sys_GetInstanceHandle(), "Vrn-Ash", &existing))
        Sys_RegisterWindowClass();
    R_RegisterDvars();
    Dvar_SetBool(r_fullscreen, false);
    Dvar_SetString(r_customMode, "640x480");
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
    static const DWORD code[] = {0xFFFE0200, 0x0000FFFF};
    if (FAILED(device->CreateVertexDeclaration(elements, &bench.decl)) ||
        FAILED(device->CreateVertexShader(code, &bench.vsProg)) || FAILED(device->CreatePixelShader(code, &bench.psProg)))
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
            line += (char)('!' + rng() % 94);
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
    faked3d::SetCallLog(false);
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

void DrawPlainQuads(TextBench &b)
{
    IDirect3DDevice9 *device = b.device;
    device->SetVertexDeclaration(b.decl);
    device->SetVertexShader(b.vsProg);
    device->SetPixelShader(b.psProg);
    device->SetStreamSource(0, b.quadVb, 0, sizeof(GfxVertex));
    device->SetIndices(b.quadIb);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kQuads * 4, 0, kQuads * 2);
}

// Draw calls of one run of `draw`, counted from the fake's log.
template <typename Draw> int CountDraws(Draw draw)
{
    faked3d::SetCallLog(true);
    faked3d::ClearCalls();
    draw();
    const int draws = faked3d::CountCalls("DrawIndexedPrimitive") + faked3d::CountCalls("DrawPrimitive");
    faked3d::SetCallLog(false);
    faked3d::ClearCalls();
    return draws;
}

void BM_HudTextFrameThroughRB_DrawText(benchmark::State &state)
{
    TextBench *b = Bench();
    if (!b)
    {
        state.SkipWithError("no device");
        return;
    }
    const int draws = CountDraws([b] { DrawHudFrame(*b, R_TEXT_FLAG_SHADOW); });
    for (auto _ : state)
        DrawHudFrame(*b, R_TEXT_FLAG_SHADOW);
    state.counters["draws"] = draws;
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
}
BENCHMARK(BM_HudTextFrameThroughRB_DrawText)->Unit(benchmark::kMicrosecond);

void BM_HudTextFramePlainD3D9Quads(benchmark::State &state)
{
    TextBench *b = Bench();
    if (!b)
    {
        state.SkipWithError("no device");
        return;
    }
    const int draws = CountDraws([b] { DrawPlainQuads(*b); });
    for (auto _ : state)
        DrawPlainQuads(*b);
    state.counters["draws"] = draws;
    state.SetItemsProcessed(state.iterations() * kLines * kGlyphsPerLine);
}
BENCHMARK(BM_HudTextFramePlainD3D9Quads)->Unit(benchmark::kMicrosecond);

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
    const int draws = CountDraws(draw);
    for (auto _ : state)
        draw();
    state.counters["draws"] = draws;
    if (draws != 2)
        state.SkipWithError("a shadowed glowing line is not two draws");
}
BENCHMARK(BM_ShadowedGlowingLineDraws)->Unit(benchmark::kMicrosecond);
} // namespace
