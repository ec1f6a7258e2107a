// Vertex declarations: a routing of vertex components to vertex-shader
// inputs is registered once and shared by every pass that routes the same
// pairs; each record holds one Direct3D declaration per vertex type, made
// from where that type keeps each component.
#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "renderer/material/r_technique_local.h"

namespace
{
// Turns routings into Direct3D vertex declarations and keeps them in a fixed hash table.
// Registering hashes the pairs, probes for an equal record and otherwise fills a free slot.
// Loading then looks up each routed source in a constant layout table, once per vertex type, and
// hands the sorted elements to the device. A record can exist before the device does, so the two
// steps are separate and isLoaded tells whether the second has run. Clearing releases the device
// objects before it wipes the slots.
enum
{
    // Must stay above MAX_VERTEX_DECLS: the probe in Material_RegisterVertexDeclaration stops only
    // at a match or a free slot, so a full table would keep it going round.
    DECL_SLOTS = 64,
    NO_STREAM = 0xFF,
};

struct VertexComponent
{
    uint8_t stream;   // NO_STREAM: the vertex type lacks the component
    uint8_t offset;
    uint8_t type;   // D3DDECLTYPE
};

struct VertexType
{
    VertexComponent sources[VERTEX_SOURCE_COUNT];
};

// These values index VertexType::sources, and a routing's source byte indexes the same array, so
// the order here must agree with the numbering the routings use.
enum
{
    SRC_POSITION,
    SRC_COLOR,
    SRC_TEXCOORD0,
    SRC_NORMAL,
    SRC_TANGENT,
    SRC_TEXCOORD1,
    SRC_TEXCOORD2,
    SRC_NORMAL_TRANSFORM0,
    SRC_NORMAL_TRANSFORM1,
    SRC_BLENDWEIGHT,
};

struct VertexTypeTable
{
    VertexType types[VERTEX_TYPE_COUNT];

    // Stream, offset and type are narrowed to bytes, so each must lie in 0 to 255. A later call
    // for the same type and source replaces the earlier one.
    void Set(int type, int source, int stream, int offset, int declType)
    {
        types[type].sources[source] = {(uint8_t)stream, (uint8_t)offset, (uint8_t)declType};
    }

    VertexTypeTable()
    {
        // Every component starts as absent, so a source not set below makes CreateForType return
        // null for that vertex type instead of reading a wrong offset.
        for (VertexType &type : types)
            for (VertexComponent &component : type.sources)
                component = {NO_STREAM, 0, D3DDECLTYPE_UNUSED};
        // Types 0 to 13 begin alike in stream 0: 16 bytes of position, then 4 of colour, which is
        // why their texture coordinates start at 20.
        for (int t = 0; t <= 13; ++t)
        {
            Set(t, SRC_POSITION, 0, 0, D3DDECLTYPE_FLOAT4);
            Set(t, SRC_COLOR, 0, 16, D3DDECLTYPE_D3DCOLOR);
        }
        Set(0, SRC_TEXCOORD0, 0, 20, D3DDECLTYPE_FLOAT2);
        Set(0, SRC_NORMAL, 0, 28, D3DDECLTYPE_UBYTE4);
        Set(1, SRC_TEXCOORD0, 0, 20, D3DDECLTYPE_UBYTE4);
        Set(1, SRC_NORMAL, 0, 24, D3DDECLTYPE_UBYTE4);
        Set(1, SRC_TANGENT, 0, 28, D3DDECLTYPE_UBYTE4);
        // Types 2 to 13 share all of stream 0: the FLOAT4 at 20 takes 16 bytes, which puts the
        // normal at 36 and the tangent at 40. They differ only in what stream 1 adds; type 2 adds
        // nothing there.
        for (int t = 2; t <= 13; ++t)
        {
            Set(t, SRC_TEXCOORD0, 0, 20, D3DDECLTYPE_FLOAT4);
            Set(t, SRC_NORMAL, 0, 36, D3DDECLTYPE_UBYTE4);
            Set(t, SRC_TANGENT, 0, 40, D3DDECLTYPE_UBYTE4);
            Set(t, SRC_BLENDWEIGHT, 2, 0, D3DDECLTYPE_FLOAT16_2);
        }
        Set(3, SRC_TEXCOORD1, 1, 0, D3DDECLTYPE_FLOAT2);
        Set(4, SRC_TEXCOORD1, 1, 0, D3DDECLTYPE_FLOAT2);
        Set(4, SRC_NORMAL_TRANSFORM0, 1, 8, D3DDECLTYPE_UBYTE4N);
        // In stream 1 each offset is the sum of the sizes before it. For type 7 a FLOAT4 fills 0
        // to 15, so the two transforms sit at 16 and 20.
        for (int t = 5; t <= 7; ++t)
            Set(t, SRC_TEXCOORD1, 1, 0, D3DDECLTYPE_FLOAT4);
        for (int t = 6; t <= 7; ++t)
            Set(t, SRC_NORMAL_TRANSFORM0, 1, 16, D3DDECLTYPE_UBYTE4N);
        Set(7, SRC_NORMAL_TRANSFORM1, 1, 20, D3DDECLTYPE_UBYTE4N);
        // The second coordinate is a FLOAT2 here, ending at 24, where the first transform goes. In
        // types 11 to 13 it is a FLOAT4, which moves the transforms to 32 and 36.
        for (int t = 8; t <= 10; ++t)
        {
            Set(t, SRC_TEXCOORD1, 1, 0, D3DDECLTYPE_FLOAT4);
            Set(t, SRC_TEXCOORD2, 1, 16, D3DDECLTYPE_FLOAT2);
        }
        for (int t = 9; t <= 10; ++t)
            Set(t, SRC_NORMAL_TRANSFORM0, 1, 24, D3DDECLTYPE_UBYTE4N);
        Set(10, SRC_NORMAL_TRANSFORM1, 1, 28, D3DDECLTYPE_UBYTE4N);
        for (int t = 11; t <= 13; ++t)
        {
            Set(t, SRC_TEXCOORD1, 1, 0, D3DDECLTYPE_FLOAT4);
            Set(t, SRC_TEXCOORD2, 1, 16, D3DDECLTYPE_FLOAT4);
        }
        for (int t = 12; t <= 13; ++t)
            Set(t, SRC_NORMAL_TRANSFORM0, 1, 32, D3DDECLTYPE_UBYTE4N);
        Set(13, SRC_NORMAL_TRANSFORM1, 1, 36, D3DDECLTYPE_UBYTE4N);
        Set(14, SRC_POSITION, 0, 0, D3DDECLTYPE_FLOAT3);
        Set(14, SRC_TEXCOORD0, 0, 12, D3DDECLTYPE_FLOAT2);
        // Type 15 keeps its second texture coordinate in stream 0, after the tangent, so it needs
        // no second stream; type 16 reads its own from stream 1.
        Set(15, SRC_POSITION, 0, 0, D3DDECLTYPE_FLOAT3);
        Set(15, SRC_COLOR, 0, 12, D3DDECLTYPE_D3DCOLOR);
        Set(15, SRC_TEXCOORD0, 0, 16, D3DDECLTYPE_UBYTE4);
        Set(15, SRC_NORMAL, 0, 20, D3DDECLTYPE_UBYTE4);
        Set(15, SRC_TANGENT, 0, 24, D3DDECLTYPE_UBYTE4);
        Set(15, SRC_TEXCOORD1, 0, 28, D3DDECLTYPE_UBYTE4);
        Set(16, SRC_POSITION, 0, 0, D3DDECLTYPE_UBYTE4);
        Set(16, SRC_NORMAL, 0, 4, D3DDECLTYPE_UBYTE4);
        Set(16, SRC_COLOR, 0, 8, D3DDECLTYPE_D3DCOLOR);
        Set(16, SRC_TEXCOORD0, 0, 12, D3DDECLTYPE_UBYTE4);
        Set(16, SRC_TEXCOORD1, 1, 0, D3DDECLTYPE_UBYTE4);
        Set(16, SRC_NORMAL_TRANSFORM0, 1, 4, D3DDECLTYPE_UBYTE4);
    }
};
const VertexTypeTable k_vertexTypes;

struct DestUsage
{
    uint8_t usage;
    uint8_t usageIndex;
};
// Indexed by a routing's dest, so the order is fixed by the dest numbering. Dest 3 gives COLOR 1,
// and dests 5 to 12 give TEXCOORD 0 to 7, so dest 7 is TEXCOORD 2.
const DestUsage k_destUsages[VERTEX_DEST_COUNT] = {
    {D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_NORMAL, 0},      {D3DDECLUSAGE_COLOR, 0},    {D3DDECLUSAGE_COLOR, 1},
    {D3DDECLUSAGE_DEPTH, 0},    {D3DDECLUSAGE_TEXCOORD, 0},    {D3DDECLUSAGE_TEXCOORD, 1}, {D3DDECLUSAGE_TEXCOORD, 2},
    {D3DDECLUSAGE_TEXCOORD, 3}, {D3DDECLUSAGE_TEXCOORD, 4},    {D3DDECLUSAGE_TEXCOORD, 5}, {D3DDECLUSAGE_TEXCOORD, 6},
    {D3DDECLUSAGE_TEXCOORD, 7}, {D3DDECLUSAGE_BLENDWEIGHT, 0},
};

MaterialVertexDeclaration g_decls[DECL_SLOTS];
bool g_declUsed[DECL_SLOTS];
int g_declCount;

// A null dvar counts as off. The device is tested too, because creating a declaration calls
// straight into it.
bool LoadsForRenderer()
{
    return r_loadForRenderer && r_loadForRenderer->current.enabled && r_dx.device;
}

// Weights each byte by its position and lets the sum wrap at 256. One pair with bytes 2 and 5
// gives 119 * 2 + 120 * 5 = 838, which wraps to 70 and lands in slot 6. The same pairs in another
// order are a different routing, both here and in the byte comparison that follows.
uint32_t RoutingHash(const MaterialStreamRouting *routing, int count)
{
    const uint8_t *bytes = (const uint8_t *)routing;
    uint8_t hash = 0;
    for (int k = 0; k < 2 * count; ++k)
        hash = (uint8_t)(hash + (119 + k) * bytes[k]);
    return hash % DECL_SLOTS;
}

// The declaration of one vertex type; null when the type lacks a routed
// source (or the routing, from a zone, names no real component).
IDirect3DVertexDeclaration9 *CreateForType(const MaterialVertexDeclaration *decl, int vertexType)
{
    // One element more than the largest routing, for the end marker.
    D3DVERTEXELEMENT9 elements[MAX_VERTEX_ROUTING_PAIRS + 1];
    int count = 0;
    if (decl->streamCount > MAX_VERTEX_ROUTING_PAIRS)
        return nullptr;
    for (int i = 0; i < decl->streamCount; ++i)
    {
        const MaterialStreamRouting &pair = decl->routing[i];
        if (pair.source >= VERTEX_SOURCE_COUNT || pair.dest >= VERTEX_DEST_COUNT)
            return nullptr;
        const VertexComponent &component = k_vertexTypes.types[vertexType].sources[pair.source];
        if (component.stream == NO_STREAM)
            return nullptr;
        D3DVERTEXELEMENT9 element = {component.stream,
                                     component.offset,
                                     component.type,
                                     D3DDECLMETHOD_DEFAULT,
                                     k_destUsages[pair.dest].usage,
                                     k_destUsages[pair.dest].usageIndex};
        // Insertion sort by stream, then offset, so the elements come out in layout order however
        // the pairs were listed. Elements at (2,0), (0,20) and (0,0) end up as (0,0), (0,20),
        // (2,0).
        int at = count;
        while (at > 0 && (elements[at - 1].Stream > element.Stream ||
                          (elements[at - 1].Stream == element.Stream && elements[at - 1].Offset > element.Offset)))
        {
            elements[at] = elements[at - 1];
            --at;
        }
        elements[at] = element;
        ++count;
    }
    elements[count] = D3DDECL_END();
    RB_LogPrint("dx.device->CreateVertexDeclaration( elemTable, &decl )\n");
    IDirect3DVertexDeclaration9 *created = nullptr;
    HRESULT hr = r_dx.device->CreateVertexDeclaration(elements, &created);
    if (FAILED(hr))
    {
        Com_PrintError(CON_CHANNEL_GFX, "Couldn't create a vertex declaration for vertex type %i (%08x)\n", vertexType,
                       (unsigned)hr);
        return nullptr;
    }
    return created;
}
}   // namespace

// The pointers of a record not marked loaded are overwritten, not released, so live declarations
// must go through Material_ReleaseVertexDeclaration first.
void Material_LoadVertexDeclaration(MaterialVertexDeclaration *decl)
{
    // Passes share declarations: a record already made is not made again.
    if (!decl || decl->isLoaded)
        return;
    // What the slots held before (objects already released) is not a device
    // object of ours.
    memset(decl->decls, 0, sizeof(decl->decls));
    // Zones load before the device exists: such a record stays unmade, so
    // that the device's creation makes it rather than leaving it empty.
    if (!LoadsForRenderer())
        return;
    int locked = R_AcquireDeviceLock();
    for (int type = 0; type < VERTEX_TYPE_COUNT; ++type)
        decl->decls[type] = CreateForType(decl, type);
    // Released only if the acquire above returned nonzero.
    if (locked)
        R_ReleaseDeviceLock();
    // Set even when some types came out null, so a type that lacks a source or failed in the
    // device is not tried again until the record is released.
    decl->isLoaded = 1;
}

// Nulls each pointer and clears isLoaded but keeps the routing, so a second call does nothing and
// Material_LoadVertexDeclaration can make the declarations anew.
void Material_ReleaseVertexDeclaration(MaterialVertexDeclaration *decl)
{
    if (!decl)
        return;
    for (IDirect3DVertexDeclaration9 *&created : decl->decls)
    {
        if (created)
            created->Release();
        created = nullptr;
    }
    decl->isLoaded = 0;
}

MaterialVertexDeclaration *Material_RegisterVertexDeclaration(const MaterialStreamRouting *routing, int count)
{
    if (count < 0 || count > MAX_VERTEX_ROUTING_PAIRS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "More than %i vertex mappings", (int)MAX_VERTEX_ROUTING_PAIRS);
    uint32_t slot = RoutingHash(routing, count);
    // Linear probing, wrapping from slot 63 to 0. Slots are freed only all together, so no gap can
    // open in a chain and hide a later record.
    for (; g_declUsed[slot]; slot = (slot + 1) % DECL_SLOTS)
    {
        MaterialVertexDeclaration &decl = g_decls[slot];
        // The count is compared first, so a routing that is merely the start of a longer one does
        // not match it.
        if (decl.streamCount == count && memcmp(decl.routing, routing, sizeof(MaterialStreamRouting) * count) == 0)
            return &decl;
    }
    // Tested after the search, so a known routing is still found when the limit has been reached.
    if (g_declCount == MAX_VERTEX_DECLS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "More than %i vertex declarations in use", (int)MAX_VERTEX_DECLS);
    MaterialVertexDeclaration &decl = g_decls[slot];
    memset(&decl, 0, sizeof(decl));
    g_declUsed[slot] = true;
    ++g_declCount;
    decl.streamCount = (uint8_t)count;
    memcpy(decl.routing, routing, sizeof(MaterialStreamRouting) * count);
    for (int i = 0; i < count; ++i)
        if (routing[i].source >= VERTEX_SOURCE_FIRST_OPTIONAL)
            decl.hasOptionalSource = 1;
    if (r_loadForRenderer && r_loadForRenderer->current.enabled)
        Material_LoadVertexDeclaration(&decl);
    return &decl;
}

// Releasing must come before the wipe, or the device objects would be leaked. Pointers returned by
// earlier registrations refer to these slots and must not be used afterwards.
void Material_ClearVertexDeclarations()
{
    for (int slot = 0; slot < DECL_SLOTS; ++slot)
        if (g_declUsed[slot])
            Material_ReleaseVertexDeclaration(&g_decls[slot]);
    memset(g_decls, 0, sizeof(g_decls));
    memset(g_declUsed, 0, sizeof(g_declUsed));
    g_declCount = 0;
}

void Material_ClearTechniqueRegistries()
{
    Material_ClearVertexDeclarations();
    Material_ClearShaderLiteralsAndStrings();
    Material_ClearShaderInfoCache();
}
