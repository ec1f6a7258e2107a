// The geometry the frame generates as it goes: each frame buffer's two
// dynamic meshes, the local clients' viewport quads, the shadow maps' tile
// quads and the scratch region of the scene and tessellation code. Their
// vertex buffers live in the device's default pool, so they are made and
// released with the device's resources.
#include "renderer/r_backend_local.h"

#include <string.h>

#include "core/core.h"

RDynamicMeshes r_meshes;

namespace
{
// Four vertices and two triangles.
void R_InitQuad(GfxQuadMeshData *quad, float x, float y, float width, float height)
{
    R_InitDynamicMesh(&quad->mesh, 4, 6, R_MESH_STRIDE);
    quad->x = x;
    quad->y = y;
    quad->width = width;
    quad->height = height;
    R_SetQuadMeshRect(&quad->mesh, x, y, width, height);
}

void R_ShutdownQuads(GfxQuadMeshData *quads, int count)
{
    for (int i = 0; i < count; ++i)
        R_ShutdownDynamicMesh(&quads[i].mesh);
}
} // namespace

void R_InitDynamicMesh(DynamicMesh *mesh, int vertexCount, int indexLimit, int stride)
{
    mesh->indices = (uint16_t *)Z_Malloc(indexLimit * (int)sizeof(uint16_t));
    mesh->indexLimit = indexLimit;
    mesh->indexCount = 0;
    mesh->vertexBytesUsed = 0;
    mesh->vertexBytesLimit = vertexCount * stride;
    mesh->vertexStride = stride;
    mesh->lockedVertices = nullptr;
    mesh->vertexBuffer = nullptr;
    if (r_loadForRenderer->current.enabled)
        R_CreateDynamicVertexBuffer(mesh->vertexBytesLimit, &mesh->vertexBuffer);
}

void R_ShutdownDynamicMesh(DynamicMesh *mesh)
{
    if (mesh->vertexBuffer)
        mesh->vertexBuffer->Release();
    if (mesh->indices)
        Z_Free(mesh->indices);
    memset(mesh, 0, sizeof(*mesh));
}

void R_InitTileQuads()
{
    static const float kTiles[R_TILE_QUADS][4] = {
        {0, 0, 512, 512},    {0, 512, 512, 512},    {0, 1024, 512, 512},
        {0, 1536, 512, 512}, {0, 0, 1024, 1024}, {0, 1024, 1024, 1024},
    };
    for (int i = 0; i < R_TILE_QUADS; ++i)
        R_InitQuad(&r_meshes.tileQuads[i], kTiles[i][0], kTiles[i][1], kTiles[i][2], kTiles[i][3]);
}

void R_ShutdownTileQuads()
{
    R_ShutdownQuads(r_meshes.tileQuads, R_TILE_QUADS);
}

void R_InitDynamicMeshes()
{
    for (int i = 0; i < 2; ++i)
    {
        BackEndFrameData *data = R_GetFrameData(i);
        R_InitDynamicMesh(&data->dynamicMesh, R_DYNAMIC_MESH_VERTICES, R_DYNAMIC_MESH_INDICES, R_MESH_STRIDE);
        R_InitDynamicMesh(&data->fxMesh, R_FX_MESH_VERTICES, R_FX_MESH_INDICES, R_FX_MESH_STRIDE);
        // Stand-in: the view records' four quad meshes each, until the scene keeps view records.
    }
    for (GfxQuadMeshData &quad : r_meshes.viewportQuads)
        R_InitQuad(&quad, 0.0f, 0.0f, (float)vidConfig.sceneWidth, (float)vidConfig.sceneHeight);
    R_InitTileQuads();
    r_meshes.scratch.base = (uint8_t *)Z_VirtualAlloc(R_SCRATCH_REGION_BYTES);
    if (!r_meshes.scratch.base)
        R_FrameMemoryOutOfMemory();
    r_meshes.scratch.used = 0;
    r_meshes.scratch.halfSize = R_SCRATCH_REGION_BYTES / 2;
}

void R_ShutdownDynamicMeshes()
{
    for (int i = 0; i < 2; ++i)
    {
        BackEndFrameData *data = R_GetFrameData(i);
        R_ShutdownDynamicMesh(&data->dynamicMesh);
        R_ShutdownDynamicMesh(&data->fxMesh);
    }
    R_ShutdownQuads(r_meshes.viewportQuads, R_VIEWPORT_QUADS);
    R_ShutdownTileQuads();
    if (r_meshes.scratch.base)
        Z_VirtualFree(r_meshes.scratch.base);
    r_meshes.scratch = GfxScratchRegion{};
}

// Stand-in until the scene code fills quads: the quad's mesh stays empty.
void R_SetQuadMeshRect(DynamicMesh *, float, float, float, float) {}
