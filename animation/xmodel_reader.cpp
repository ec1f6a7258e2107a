// Bounded reading of model file images and the surface encoding.
#include "animation/xmodel_local.h"

#include <string.h>

// Starts a cursor over a borrowed image; nothing is copied, so the data must outlive the reader
// and what is taken from it. The other reads all move pos through XModelReader_Bytes, except
// strings, which scan for their own end. Once bad is set it stays set until the reader is started
// again, so a loader can read a whole section and test once.
void XModelReader_Init(XModelReader *reader, const void *data, int size)
{
    reader->data = (const uint8_t *)data;
    reader->size = size;
    reader->pos = 0;
    reader->bad = false;
}

const void *XModelReader_Bytes(XModelReader *reader, int count)
{
    // Stands in for the data after a failed read. It is enough for the small fixed-size reads
    // below; a caller asking for more must test bad before touching the result.
    static const uint8_t zeros[64] = {};
    // Comparing with what is left, rather than adding count to pos, cannot overflow. A failed read
    // leaves pos where it was.
    if (reader->bad || count < 0 || count > reader->size - reader->pos)
    {
        reader->bad = true;
        return zeros;
    }
    const void *at = reader->data + reader->pos;
    reader->pos += count;
    return at;
}

uint8_t XModelReader_U8(XModelReader *reader)
{
    return *(const uint8_t *)XModelReader_Bytes(reader, 1);
}

uint16_t XModelReader_U16(XModelReader *reader)
{
    const uint8_t *p = (const uint8_t *)XModelReader_Bytes(reader, 2);
    // Low byte first, whatever the machine's own order: bytes 0x34 0x12 give 0x1234.
    return (uint16_t)(p[0] | p[1] << 8);
}

int32_t XModelReader_S32(XModelReader *reader)
{
    const uint8_t *p = (const uint8_t *)XModelReader_Bytes(reader, 4);
    // Widened to unsigned before shifting, so a top byte of 0x80 or more does not shift into the
    // sign of an int.
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

float XModelReader_F32(XModelReader *reader)
{
    int32_t bits = XModelReader_S32(reader);
    float value;
    // Moves the bit pattern over unchanged; a cast would convert the integer's value instead. NaN
    // and infinity are not filtered out.
    memcpy(&value, &bits, 4);
    return value;
}

void XModelReader_Vec3(XModelReader *reader, Vec3 *out)
{
    out->x = XModelReader_F32(reader);
    out->y = XModelReader_F32(reader);
    out->z = XModelReader_F32(reader);
}

const char *XModelReader_String(XModelReader *reader)
{
    if (reader->bad)
        return "";
    // At the very end of the image the search length is zero, so nothing is found and the reader
    // goes bad.
    const void *end = memchr(reader->data + reader->pos, 0, (size_t)(reader->size - reader->pos));
    if (!end)
    {
        reader->bad = true;
        return "";
    }
    const char *text = (const char *)(reader->data + reader->pos);
    // Lands just past the terminator, so an empty string still uses one byte.
    reader->pos = (int)((const uint8_t *)end - reader->data) + 1;
    return text;
}

namespace
{
void *XSurface_Alloc(XModelAllocFn alloc, int size, int *memUsage)
{
    // An empty array still gets a one-byte block and so a pointer of its own, but memUsage grows
    // by the size asked for.
    void *block = alloc(size ? size : 1);
    memset(block, 0, (size_t)(size ? size : 1));
    if (memUsage)
        *memUsage += size;
    return block;
}

// A tree is laid out parents before children, so every child range lies past
// its node: the walk then always ends.
bool XSurface_ReadTree(XModelReader *reader, XSurfaceCollisionTree *tree, int triCount, XModelAllocFn alloc,
                       int *memUsage)
{
    XModelReader_Vec3(reader, &tree->trans);
    XModelReader_Vec3(reader, &tree->scale);
    uint32_t nodeCount = (uint32_t)XModelReader_S32(reader);
    // Read as unsigned, so a negative count becomes huge and fails the limit of 16 bytes per node.
    // A tree without nodes is refused, as the walk starts at node 0.
    if (reader->bad || nodeCount == 0 || nodeCount > (uint32_t)(reader->size - reader->pos) / 16)
        return false;
    tree->nodeCount = nodeCount;
    tree->nodes = (XSurfaceCollisionNode *)XSurface_Alloc(alloc, 16 * (int)nodeCount, memUsage);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        XSurfaceCollisionNode *node = &tree->nodes[i];
        for (int k = 0; k < 3; ++k)
            node->mins[k] = XModelReader_U16(reader);
        for (int k = 0; k < 3; ++k)
            node->maxs[k] = XModelReader_U16(reader);
        node->childBeginIndex = XModelReader_U16(reader);
        node->childCount = XModelReader_U16(reader);
    }
    uint32_t leafCount = (uint32_t)XModelReader_S32(reader);
    if (reader->bad || leafCount > (uint32_t)(reader->size - reader->pos) / 2)
        return false;
    tree->leafCount = leafCount;
    tree->leafs = (uint16_t *)XSurface_Alloc(alloc, 2 * (int)leafCount, memUsage);
    for (uint32_t i = 0; i < leafCount; ++i)
    {
        uint16_t leaf = XModelReader_U16(reader);
        int first = leaf & 0x7fff;
        // The top bit means two triangles in a row: 0x8005 covers 5 and 6, while 0x0005 covers 5
        // alone. The last one is what must be in range.
        int last = leaf & 0x8000 ? first + 1 : first;
        if (last >= triCount)
            return false;
        tree->leafs[i] = leaf;
    }
    // Waits for the leaf table, since leaf ranges are checked against its count.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const XSurfaceCollisionNode &node = tree->nodes[i];
        uint32_t begin = node.childBeginIndex;
        // Below 0x8000, childCount is a number of child nodes; from there up it is a number of
        // leafs plus 0x8000, so 0x8003 means three leafs.
        if (node.childCount < 0x8000)
        {
            if (node.childCount && (begin <= i || begin + node.childCount > nodeCount))
                return false;
        }
        else if (begin + (node.childCount - 0x8000u) > leafCount)
            return false;
    }
    return !reader->bad;
}
} // namespace

// On false the surface may be partly filled and must not be used. Counts are checked against the
// remaining bytes before each allocation, and indices against the counts already read.
bool XSurface_Read(XModelReader *reader, XSurface *surf, XModelAllocFn alloc, int *memUsage)
{
    memset(surf, 0, sizeof(*surf));
    surf->deformed = XModelReader_U8(reader);
    surf->vertCount = XModelReader_U16(reader);
    surf->triCount = XModelReader_U16(reader);
    for (uint32_t &bits : surf->partBits)
        bits = (uint32_t)XModelReader_S32(reader);
    int vertBytes = XSURFACE_VERTEX_SIZE * surf->vertCount;
    int triBytes = 6 * surf->triCount;
    const void *verts = XModelReader_Bytes(reader, vertBytes);
    const uint8_t *tris = (const uint8_t *)XModelReader_Bytes(reader, triBytes);
    if (reader->bad)
        return false;
    surf->verts = (uint8_t *)XSurface_Alloc(alloc, vertBytes, memUsage);
    memcpy(surf->verts, verts, (size_t)vertBytes);
    surf->triIndices = (uint16_t *)XSurface_Alloc(alloc, triBytes, memUsage);
    for (int i = 0; i < 3 * surf->triCount; ++i)
    {
        uint16_t index = (uint16_t)(tris[2 * i] | tris[2 * i + 1] << 8);
        // Also refuses any triangle in a surface without vertices.
        if (index >= surf->vertCount)
            return false;
        surf->triIndices[i] = index;
    }
    uint32_t listCount = (uint32_t)XModelReader_S32(reader);
    // A list takes at least 9 bytes: four 16-bit fields and the tree flag.
    if (reader->bad || listCount > (uint32_t)(reader->size - reader->pos) / 9)
        return false;
    surf->vertListCount = listCount;
    if (listCount)
        surf->vertList = (XRigidVertList *)XSurface_Alloc(alloc, (int)sizeof(XRigidVertList) * (int)listCount,
                                                           memUsage);
    for (uint32_t i = 0; i < listCount; ++i)
    {
        XRigidVertList *list = &surf->vertList[i];
        list->boneOffset = XModelReader_U16(reader);
        list->vertCount = XModelReader_U16(reader);
        list->triOffset = XModelReader_U16(reader);
        list->triCount = XModelReader_U16(reader);
        uint8_t hasTree = XModelReader_U8(reader);
        // The sum is done in int, so two large 16-bit values cannot wrap back into range.
        if (reader->bad || list->triOffset + list->triCount > surf->triCount)
            return false;
        if (!hasTree)
            continue;
        list->collisionTree = (XSurfaceCollisionTree *)XSurface_Alloc(alloc, sizeof(XSurfaceCollisionTree), memUsage);
        // Leafs are checked against the whole surface's triangle count, because they hold
        // surface-wide triangle numbers rather than ones relative to the list.
        if (!XSurface_ReadTree(reader, list->collisionTree, surf->triCount, alloc, memUsage))
            return false;
    }
    return !reader->bad;
}
