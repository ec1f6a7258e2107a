// The 3-D view's list drawing on the recording fake of Direct3D 9 (call log
// off), so the figures are the back end's own, not a driver's.
//
// Lit list batching: a lit list of 10,000 world surfaces over 50 materials,
// each surface on one of four lightmaps, in the order a level's surfaces are
// sorted (material, then lightmap). A draw goes on while the key continues
// and the lightmap stays, as the world tessellator merges; the counters
// "draws" (per frame) and "runs" (distinct consecutive (material, lightmap)
// runs) should be equal: the list walk neither splits nor merges a run.
// "batch" is the time of one R_DrawSurfList batch (material and technique
// choice, pass set-up and the tessellator call), the list's time divided by
// its batches.
//
// Test level view: the test level's render part (data/maps/proving_ground.map
// through the map writer: its world surfaces, 44-byte vertices and indices)
// as the world records, each world material with one lit technique over one
// vertex and pixel shader pair; one view from the spawn point's eye built by
// the stand-in front end (R_RenderScene), then drawn each frame through
// RB_Draw3DView on this machine's Direct3D 9 device (Wine on Mesa's software
// rasteriser in the test display), against a plain Direct3D 9 program that
// draws the same vertex buffer and index data, one draw per surface, with
// the same shader pair. A frame on either side is a scene begun, the view
// drawn, the scene ended and the render target read back into system
// memory. Both sides must ask the device for the same triangles ("triangles"
// per frame; "draws" the draw calls), and their pictures' colour sums must
// agree within 1 %. A run that stalls on the device or faults stops with a
// message and a non-zero code; the renderer is shut down before exit.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_real_d3d.h"
#include "core/core.h"
#include "renderer/backend/rb_draw3d_local.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/backend/rb_frame.h"
#include "renderer/material/r_material_build_local.h"
#include "renderer/material/r_material_registry_local.h"
#include "renderer/r_backend_local.h"
#include "renderer/r_world_local.h"
#include "tests/support/bare_materials.h"
#include "tests/support/dev_font_source.h"
#include "tests/support/fake_d3d9.h"
#include "tools/mapwriter/mapwriter.h"
#include "tests/support/real_device_window.h"

namespace
{
const int kSurfaces = 10000;
const int kMaterials = 50;
const int kLightmaps = 4;

struct ViewBench
{
    IDirect3DDevice9 *device = nullptr;
    std::vector<Material> materials;
    std::vector<TechniqueSet> sets;
    MaterialTechnique technique = {};
    std::vector<GfxDrawSurf> keys;
    std::vector<uint8_t> lightmaps;     // by surface index
    int runs = 0;
    std::unique_ptr<BackEndFrameData> frame;
    std::unique_ptr<GfxFrameDrawData> draw;
    GfxViewInfo *view = nullptr;
    int draws = 0;
    int batches = 0;
};

ViewBench *s_bench;

// One draw per run of continuing keys on one lightmap.
int CountingTess(const GfxTessContext *context)
{
    ViewBench &bench = *s_bench;
    const uint8_t lightmap = bench.lightmaps[R_DrawSurfIndex(context->info->drawSurfs[context->firstSurf])];
    int count = 1;
    while (RB_TessKeyContinues(context, context->firstSurf + count, R_DRAWSURF_LOW_FADE_MASK) &&
           bench.lightmaps[R_DrawSurfIndex(context->info->drawSurfs[context->firstSurf + count])] == lightmap)
        ++count;
    ++bench.draws;
    ++bench.batches;
    return count;
}

ViewBench &Bench()
{
    static ViewBench bench;
    if (bench.device)
        return bench;
    s_bench = &bench;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    bench.device = faked3d::NewDevice();
    gfxCmdBufState.prim.device = bench.device;
    R_SetTextureFilterTable();
    R_InitStateCache();

    bench.technique.name = "bench_lit";
    bench.technique.passCount = 1;
    bench.materials.resize(kMaterials);
    bench.sets.resize(kMaterials);
    std::vector<Material *> table;
    for (int i = 0; i < kMaterials; ++i)
    {
        Material &m = bench.materials[i];
        m.name = "bench_material";
        memset(m.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(m.stateBitsEntry));
        m.techniqueSet = &bench.sets[i];
        bench.sets[i].remappedTechniqueSet = &bench.sets[i];
        bench.sets[i].techniques[TECHNIQUE_LIT] = &bench.technique;
        table.push_back(&m);
    }
    Material_SetRegisteredList(table.data(), (int)table.size());

    // Surfaces sorted by material, then lightmap.
    std::mt19937 rng(78);
    std::vector<std::pair<int, int>> surfaces;
    for (int i = 0; i < kSurfaces; ++i)
        surfaces.push_back({(int)(rng() % kMaterials), (int)(rng() % kLightmaps)});
    std::sort(surfaces.begin(), surfaces.end());
    for (int i = 0; i < kSurfaces; ++i)
    {
        bench.keys.push_back(R_MakeDrawSurf(R_SURFTYPE_WORLD_TRIANGLES, surfaces[i].first, 0, 0, 0, 0, 0, i));
        bench.lightmaps.push_back((uint8_t)surfaces[i].second);
        if (i == 0 || surfaces[i] != surfaces[i - 1])
            ++bench.runs;
    }

    bench.frame.reset(new BackEndFrameData());
    bench.draw.reset(new GfxFrameDrawData());
    bench.frame->draw = bench.draw.get();
    for (uint8_t &t : bench.draw->litTechTable)
        t = TECHNIQUE_LIT;
    bench.view = &bench.draw->views[0];
    bench.view->sceneViewport = {0, 0, 640, 480};
    bench.view->frameData = bench.frame.get();
    bench.view->lists[R_VIEW_LIST_LIT] =
        GfxDrawSurfListInfo{bench.keys.data(), kSurfaces, TECHNIQUE_LIT, bench.view, 0, {}, nullptr, 1};
    static RB_TessFunc table15[R_SURFTYPE_COUNT];
    for (RB_TessFunc &f : table15)
        f = CountingTess;
    RB_SetTessTableForTest(table15);
    return bench;
}

void BM_LitListBatching(benchmark::State &state)
{
    ViewBench &bench = Bench();
    GfxCmdBufSourceState *source = new GfxCmdBufSourceState();
    bench.batches = 0;
    for (auto _ : state)
    {
        RB_InitCameraViewSource(bench.view, source);
        bench.draws = 0;
        R_DrawSurfList(&bench.view->lists[R_VIEW_LIST_LIT], source, &gfxCmdBufState);
    }
    if (bench.draws != bench.runs)
        state.SkipWithError("the lit list's draws differ from its (material, lightmap) runs");
    state.counters["draws"] = bench.draws;
    state.counters["runs"] = bench.runs;
    state.counters["batch"] =
        benchmark::Counter((double)bench.batches, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete source;
}
BENCHMARK(BM_LitListBatching)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The test level's view on the machine's device.

// Both sides' shaders: the world position through the view-projection rows
// in c240 to c243 (set by the benchmark on both sides), the vertex colour out.
const char kWorldVertexShader[] = "vs_2_0\n"
                                  "dcl_position v0\n"
                                  "dcl_color v1\n"
                                  "mul r0, v0.x, c240\n"
                                  "mad r0, v0.y, c241, r0\n"
                                  "mad r0, v0.z, c242, r0\n"
                                  "add oPos, r0, c243\n"
                                  "mov oD0, v1\n";
const char kWorldPixelShader[] = "ps_2_0\n"
                                 "dcl v0\n"
                                 "mov oC0, v0\n";

struct WorldMaterial
{
    Material material = {};
    TechniqueSet set = {};
    GfxStateBits bits[1] = {{{0x18004800, 0x2}}};
};

struct LevelBench
{
    bool started = false;
    const char *failure = "no device";
    IDirect3DDevice9 *device = nullptr;
    IDirect3DVertexDeclaration9 *decl = nullptr;
    IDirect3DVertexShader9 *vsProg = nullptr;
    IDirect3DPixelShader9 *psProg = nullptr;
    IDirect3DIndexBuffer9 *indexBuffer = nullptr;
    MaterialVertexShader vs = {};
    MaterialPixelShader ps = {};
    MaterialVertexDeclaration vertexDecl = {};
    MaterialTechnique technique = {};
    std::vector<std::unique_ptr<WorldMaterial>> materials;
    std::vector<std::string> materialNames;
    mapwriter::RenderWorld render;
    std::vector<GfxSurface> surfaces;
    GfxWorld world = {};
    RefDef refdef = {};
    GfxMatrix viewProjection = {};
    benchd3d::ReadBack readBack;
    benchd3d::DrawCount engineDraws, plainDraws;
    uint64_t engineSum = 0, plainSum = 0;
    bool compared = false;
    const char *wrong = "";
    std::unique_ptr<BackEndFrameData> frame;
    std::unique_ptr<GfxFrameDrawData> draw;
};

// The spawn point's "origin" and "angles" (yaw) from the map's entity text;
// the eye 60 units above the origin.
bool SpawnEye(const std::string &entities, RefDef *refdef)
{
    const size_t at = entities.find("\"info_player_start\"");
    if (at == std::string::npos)
        return false;
    const size_t end = entities.find("end", at);
    auto value = [&](const char *key, float out[3]) {
        const size_t k = entities.find(std::string("\"") + key + "\"", at);
        if (k == std::string::npos || k > end)
            return false;
        const size_t open = entities.find('"', k + strlen(key) + 2);
        return open != std::string::npos &&
               sscanf(entities.c_str() + open + 1, "%f %f %f", &out[0], &out[1], &out[2]) == 3;
    };
    float origin[3], angles[3];
    if (!value("origin", origin) || !value("angles", angles))
        return false;
    const float yaw = angles[1] * 3.14159265f / 180.0f;
    const float forward[3] = {cosf(yaw), sinf(yaw), 0.0f};
    const float left[3] = {-sinf(yaw), cosf(yaw), 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    memset(refdef, 0, sizeof(*refdef));
    for (int i = 0; i < 3; ++i)
    {
        refdef->origin[i] = origin[i] + (i == 2 ? 60.0f : 0.0f);
        refdef->axis[0][i] = forward[i];
        refdef->axis[1][i] = left[i];
        refdef->axis[2][i] = up[i];
    }
    refdef->tanHalfFovX = 1.0f;
    refdef->tanHalfFovY = 0.75f;
    refdef->time = 1000;
    return true;
}

// No wait of a run may hang it: a frame on the device that makes no
// progress for kStallMs, or a fault (which would otherwise start the
// emulation layer's debugger and wait for it), ends the program with a
// message and a non-zero code instead.
const DWORD kStallMs = 30000;
volatile LONG s_lastBeat;
volatile LONG s_watching;

void Beat()
{
    InterlockedExchange(&s_lastBeat, (LONG)GetTickCount());
}

DWORD WINAPI Watchdog(LPVOID)
{
    for (;;)
    {
        Sleep(250);
        if (s_watching && GetTickCount() - (DWORD)s_lastBeat > kStallMs)
        {
            fprintf(stderr, "bench_r_view: no progress on the device for %lu s; stopped\n",
                    (unsigned long)(kStallMs / 1000));
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

LONG WINAPI ReportFault(EXCEPTION_POINTERS *info)
{
    const EXCEPTION_RECORD *record = info ? info->ExceptionRecord : nullptr;
    fprintf(stderr, "bench_r_view: fault 0x%08lx at %p; stopped\n", record ? (unsigned long)record->ExceptionCode : 0ul,
            record ? record->ExceptionAddress : nullptr);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void StartWatching()
{
    Beat();
    if (InterlockedExchange(&s_watching, 1))
        return;
    SetUnhandledExceptionFilter(ReportFault);
    if (HANDLE thread = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr))
        CloseHandle(thread);
}

void ReleaseLevel();

bool StartRendererOnDevice()
{
    StartWatching();
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        return false;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    RealDevice_PrepareWindow640();
    Dvar_SetBool(r_multiGpu, false);
    Dvar_SetInt(r_aaSamples, 1, DVAR_SOURCE_INTERNAL);
    r_rendererParams = RendererParams{};
    r_rendererParams.localClientCount = 1;
    Com_InitHunkMemoryOfSize(8 << 20);
    barematerials::Install();
    devfont::Install();
    R_Init();
    // Registered after the level's records exist, so it runs before they
    // are destroyed.
    atexit(ReleaseLevel);
    return r_dx.device != nullptr;
}

// The renderer on the device, the test level's world records, the view and
// the plain side's index buffer, once per program.
LevelBench &LevelState()
{
    static LevelBench bench;
    return bench;
}

LevelBench *Level()
{
    LevelBench &b = LevelState();
    if (b.started)
    {
        if (b.device)
        {
            // The synthetic case's counting tessellators and fake device
            // give way to the renderer's own.
            RB_SetTessTableForTest(nullptr);
            gfxCmdBufState.prim.device = b.device;
        }
        return b.device ? &b : nullptr;
    }
    b.started = true;
    if (!StartRendererOnDevice())
        return nullptr;
    RB_SetTessTableForTest(nullptr);
    b.failure = "the level view could not be set up";
    IDirect3DDevice9 *device = r_dx.device;

    std::string source = __FILE__;
    const size_t slash = source.find_last_of("/\\");
    source = source.substr(0, slash == std::string::npos ? 0 : slash + 1) + "../data/maps/proving_ground.map";
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    mapwriter::MapSource map;
    std::string error;
    if (!in || !mapwriter::ParseMapSource(text.str(), &map, &error))
    {
        fprintf(stderr, "benchmark input missing or bad: %s: %s\n", source.c_str(), error.c_str());
        b.failure = "the test level's description could not be read";
        return nullptr;
    }
    b.render = mapwriter::BuildRenderWorld(map.world);
    if (!SpawnEye(map.world.entities, &b.refdef) || b.render.surfaces.empty())
    {
        b.failure = "the test level has no spawn point or no drawn surfaces";
        return nullptr;
    }

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    const bool made =
        benchd3d::MakeShaderPair(device, elements, kWorldVertexShader, kWorldPixelShader, &b.decl, &b.vsProg, &b.psProg);
    if (!made)
    {
        b.failure = "the shader pair could not be made";
        return nullptr;
    }
    b.vs = {"bench_world_vs", b.vsProg, {}};
    b.ps = {"bench_world_ps", b.psProg, {}};
    for (IDirect3DVertexDeclaration9 *&decl : b.vertexDecl.decls)
        decl = b.decl;
    b.technique.name = "bench_world_lit";
    b.technique.passCount = 1;
    b.technique.passArray[0].vertexDecl = &b.vertexDecl;
    b.technique.passArray[0].vertexShader = &b.vs;
    b.technique.passArray[0].pixelShader = &b.ps;

    // The world records: the writer's surface records, one material per name.
    std::map<std::string, int> byName;
    for (const mapwriter::RenderSurface &rs : b.render.surfaces)
        if (byName.find(rs.material) == byName.end())
        {
            const int index = (int)b.materialNames.size();
            byName[rs.material] = index;
            b.materialNames.push_back(rs.material);
        }
    std::vector<Material *> table;
    for (size_t i = 0; i < b.materialNames.size(); ++i)
    {
        b.materials.emplace_back(new WorldMaterial());
        WorldMaterial &m = *b.materials.back();
        m.material.name = b.materialNames[i].c_str();
        m.material.sortKey = 4;
        m.material.drawSurf = (uint64_t)(((uint32_t)4 << 26) | ((uint32_t)i << 1)) << 32;
        memset(m.material.stateBitsEntry, MTL_STATE_BITS_ENTRY_NONE, sizeof(m.material.stateBitsEntry));
        m.material.stateBitsTable = m.bits;
        m.material.stateBitsCount = 1;
        m.material.techniqueSet = &m.set;
        m.set.name = "bench_world_set";
        m.set.remappedTechniqueSet = &m.set;
        table.push_back(&m.material);
    }
    Material_SetRegisteredList(table.data(), (int)table.size());
    for (const mapwriter::RenderSurface &rs : b.render.surfaces)
    {
        uint8_t raw[52];
        mapwriter::RenderSurfaceRecord(rs, raw);
        GfxSurface surface;
        memcpy(&surface, raw, sizeof(surface));
        surface.material = &b.materials[(size_t)byName[rs.material]]->material;
        b.surfaces.push_back(surface);
    }
    GfxWorld &world = b.world;
    world.name = "maps/proving_ground.d3dbsp";
    world.indices = b.render.indices.data();
    world.indexCount = (int)b.render.indices.size();
    world.vertices = (const GfxWorldVertex *)b.render.vertices.data();
    world.vertexCount = (int)(b.render.vertices.size() / sizeof(GfxWorldVertex));
    world.surfaces = b.surfaces.data();
    world.surfaceCount = (int)b.surfaces.size();
    world.sunPrimaryLightIndex = 0;
    void *at = nullptr;
    if (FAILED(device->CreateVertexBuffer((UINT)b.render.vertices.size(), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                          &world.vertexBuffer, nullptr)) ||
        FAILED(world.vertexBuffer->Lock(0, 0, &at, 0)))
    {
        b.failure = "the world's vertex buffer could not be made";
        return nullptr;
    }
    memcpy(at, b.render.vertices.data(), b.render.vertices.size());
    world.vertexBuffer->Unlock();
    if (FAILED(device->CreateIndexBuffer((UINT)(2 * b.render.indices.size()), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &b.indexBuffer, nullptr)) ||
        FAILED(b.indexBuffer->Lock(0, 0, &at, 0)))
    {
        b.failure = "the index buffer could not be made";
        return nullptr;
    }
    memcpy(at, b.render.indices.data(), 2 * b.render.indices.size());
    b.indexBuffer->Unlock();
    R_SetCurrentWorldForTest(&world);

    // One view from the spawn point's eye; the lit techniques it asks for
    // are the shader pair's.
    // The front end's frame data, which a started renderer hands over
    // with its first frame.
    if (!r_handoff.backEndData)
    {
        b.frame.reset(new BackEndFrameData());
        b.draw.reset(new GfxFrameDrawData());
        b.frame->draw = b.draw.get();
        r_handoff.backEndData = b.frame.get();
    }
    if (!r_handoff.backEndData->draw)
    {
        b.failure = "the renderer has no frame data";
        return nullptr;
    }
    R_ClearFrameDrawData(r_handoff.backEndData->draw);
    if (!r_handoff.backEndData->viewInfo)
        r_handoff.backEndData->viewInfo = r_handoff.backEndData->draw->views;
    R_InitLitTechniqueTable();
    if (!R_RenderScene(&b.refdef))
    {
        b.failure = "the stand-in front end built no view";
        return nullptr;
    }
    GfxFrameDrawData *draw = r_handoff.backEndData->draw;
    if (!draw->views[0].frameData)
        draw->views[0].frameData = r_handoff.backEndData;
    for (std::unique_ptr<WorldMaterial> &m : b.materials)
    {
        // The table's unused entries hold TECHNIQUE_NONE, past the end of
        // both per-technique arrays.
        for (uint8_t tech : draw->litTechTable)
        {
            if (tech >= TECHNIQUE_COUNT)
                continue;
            m->set.techniques[tech] = &b.technique;
            m->material.stateBitsEntry[tech] = 0;
        }
        m->set.techniques[TECHNIQUE_LIT] = &b.technique;
        m->material.stateBitsEntry[TECHNIQUE_LIT] = 0;
    }
    b.viewProjection = draw->views[0].viewParms.viewProjectionMatrix;
    RB_SetDrawErrorThreadOverride(-1);
    b.device = device;
    return &b;
}

template <typename T> void Release(T *&object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The benchmark's own device objects released and the renderer shut down
// before the program ends: the renderer no longer points at the records
// the benchmark owns (world, materials, frame data).
void ReleaseLevel()
{
    Beat();
    LevelBench &b = LevelState();
    if (IDirect3DDevice9 *device = r_dx.device)
    {
        for (UINT i = 0; i < R_VERTEX_STREAMS; ++i)
            device->SetStreamSource(i, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        GfxCmdBufPrimState &prim = gfxCmdBufState.prim;
        prim.vertexDecl = nullptr;
        prim.indexBuffer = nullptr;
        memset(prim.streams, 0, sizeof(prim.streams));
        gfxCmdBufState.vertexShader = nullptr;
        gfxCmdBufState.pixelShader = nullptr;
    }
    if (R_GetCurrentWorld() == &b.world)
        R_SetCurrentWorldForTest(nullptr);
    Material_SetRegisteredList(nullptr, 0);
    Release(b.readBack.copy);
    Release(b.indexBuffer);
    Release(b.world.vertexBuffer);
    Release(b.decl);
    Release(b.vsProg);
    Release(b.psProg);
    if (b.frame && r_handoff.backEndData == b.frame.get())
        r_handoff.backEndData = nullptr;
    b.device = nullptr;
    R_Shutdown(true);
}

void SetViewProjection(LevelBench &b)
{
    b.device->SetVertexShaderConstantF(240, &b.viewProjection.m[0][0], 4);
}

bool EngineViewFrame(LevelBench &b, uint64_t *sum)
{
    Beat();
    b.device->BeginScene();
    SetViewProjection(b);
    RB_Draw3DView(r_handoff.backEndData, 0);
    b.device->EndScene();
    return benchd3d::ReadTarget(b.device, &b.readBack, sum);
}

// The plain side's states are the material's: no blend, no alpha test, no
// culling, no depth test, all colour channels written.
bool PlainViewFrame(LevelBench &b, uint64_t *sum)
{
    IDirect3DDevice9 *device = b.device;
    Beat();
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetVertexDeclaration(b.decl);
    device->SetVertexShader(b.vsProg);
    device->SetPixelShader(b.psProg);
    SetViewProjection(b);
    device->SetStreamSource(0, b.world.vertexBuffer, 0, sizeof(GfxWorldVertex));
    device->SetIndices(b.indexBuffer);
    for (const GfxSurface &s : b.surfaces)
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, s.firstVertex, 0, s.vertexCount, (UINT)s.baseIndex,
                                     s.triCount);
    device->EndScene();
    return benchd3d::ReadTarget(device, &b.readBack, sum);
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

// One frame of each side counted and read back, once per program; empty
// when both ask for the same triangles.
const char *CompareLevel(LevelBench &b)
{
    if (b.compared)
        return b.wrong;
    b.compared = true;
    bool read = true;
    b.engineDraws = benchd3d::CountDraws(b.device, [&] { read = EngineViewFrame(b, &b.engineSum) && read; });
    b.plainDraws = benchd3d::CountDraws(b.device, [&] { read = PlainViewFrame(b, &b.plainSum) && read; });
    RestoreRendererStreams();
    int64_t triangles = 0;
    for (const GfxSurface &s : b.surfaces)
        triangles += s.triCount;
    fprintf(stderr, "level: %d surfaces, %lld triangles; view: %d draws, %lld triangles; plain: %d draws, %lld "
            "triangles\n", (int)b.surfaces.size(), (long long)triangles, b.engineDraws.draws,
            (long long)b.engineDraws.triangles, b.plainDraws.draws, (long long)b.plainDraws.triangles);
    fprintf(stderr, "picture sums: view %llu, plain %llu\n", (unsigned long long)b.engineSum,
            (unsigned long long)b.plainSum);
    if (!read)
        b.wrong = "the render target could not be read back";
    else if (b.engineDraws.triangles != triangles || b.plainDraws.triangles != triangles)
        b.wrong = "the two sides draw different triangle counts";
    else if (!benchd3d::SumsAgree(b.engineSum, b.plainSum, 0.01))
        b.wrong = "the two sides' pictures differ";
    return b.wrong;
}

// One side of the level race: the checked bench, the timed frames, and the
// side's draw counts.
template <typename Frame>
void LevelViewSide(benchmark::State &state, Frame frame, benchd3d::DrawCount LevelBench::*draws)
{
    LevelBench *b = Level();
    if (!b)
    {
        state.SkipWithError(LevelState().failure);
        return;
    }
    const char *wrong = CompareLevel(*b);
    if (*wrong)
    {
        state.SkipWithError(wrong);
        return;
    }
    for (auto _ : state)
        if (!frame(*b, nullptr))
            state.SkipWithError("the render target could not be read back");
    state.counters["draws"] = (b->*draws).draws;
    state.counters["triangles"] = (double)(b->*draws).triangles;
    state.counters["surfaces"] = (double)b->surfaces.size();
}

void BM_TestLevelViewThroughRB_Draw3DView(benchmark::State &state)
{
    LevelViewSide(state, EngineViewFrame, &LevelBench::engineDraws);
}
BENCHMARK(BM_TestLevelViewThroughRB_Draw3DView)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TestLevelViewPlainD3D9(benchmark::State &state)
{
    LevelViewSide(state, PlainViewFrame, &LevelBench::plainDraws);
    RestoreRendererStreams();
}
BENCHMARK(BM_TestLevelViewPlainD3D9)->Unit(benchmark::kMicrosecond)->UseRealTime();
}   // namespace
