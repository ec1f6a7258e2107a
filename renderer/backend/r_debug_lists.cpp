// The frame's debug draw lists: the adders the scene code calls (from worker
// threads too, under the debug-draw lock), the per-frame copies of the
// client's strings and lines and of the plume list, and the arrays' life from
// their first use to renderer shutdown.
#include "renderer/backend/r_debug_local.h"

#include <string.h>

#include "core/core.h"
#include "core/sys_thread.h"
#include "renderer/r_backend_local.h"

namespace
{
RDebugAllocFn s_debugAlloc;

// Entries the client's copies of each frame block were allocated for; a later
// copy with a larger limit gets a larger array instead of running past it.
struct ClientCopyCapacity
{
    int strings;
    int lines;
};
ClientCopyCapacity s_copyCapacity[2];

// Set while the last copy of each kind dropped entries, so that a client that
// stays over the limit is told once, not every frame.
bool s_droppingStrings;
bool s_droppingLines;

const float kPolygonColour[4] = {0.0f, 1.0f, 1.0f, 0.25f};

// The 12 edges of a box, as pairs of corner numbers whose bits 0, 1 and 2
// pick maxs over mins for x, y and z.
const int kBoxEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

void *R_DebugAlloc(int size)
{
    return s_debugAlloc ? s_debugAlloc(size) : Z_VirtualAlloc(size);
}

// The array of a first use, or null after the out-of-memory warning.
template <typename T> T *R_AllocDebugArray(int count, const char *name)
{
    T *array = (T *)R_DebugAlloc(count * (int)sizeof(T));
    if (!array)
        R_ThrottledWarning(R_WARN_DEBUG_ALLOC, name);
    return array;
}

template <typename T> void R_FreeDebugArray(T *&array)
{
    if (array)
        Z_VirtualFree((void *)array);
    array = nullptr;
}

ClientCopyCapacity *R_CopyCapacityOf(const DebugGlobals *list)
{
    for (int i = 0; i < 2; ++i)
    {
        if (list == &R_GetFrameData(i)->debugGlobals)
            return &s_copyCapacity[i];
    }
    return nullptr;
}

// Copies the client's entries first, then the server's, at most limit in all,
// into the frame's copy array (grown when the limit outgrew it). Returns the
// count copied; *dropped gets what did not fit.
template <typename T>
int R_CopyClientEntries(T *&array, int &capacity, int limit, const T *client, int clientCount, const T *server,
                        int serverCount, const char *name, int *dropped)
{
    if (!client || clientCount < 0)
        clientCount = 0;
    if (!server || serverCount < 0)
        serverCount = 0;
    if (limit < 0)
        limit = 0;
    int64_t wanted = (int64_t)clientCount + serverCount;
    int fromClient = clientCount < limit ? clientCount : limit;
    int fromServer = serverCount < limit - fromClient ? serverCount : limit - fromClient;
    *dropped = (int)(wanted - fromClient - fromServer);
    if (fromClient + fromServer == 0)
        return 0;
    if (array && capacity < limit)
        R_FreeDebugArray(array);
    if (!array)
    {
        array = R_AllocDebugArray<T>(limit, name);
        if (!array)
        {
            capacity = 0;
            *dropped = (int)wanted;
            return 0;
        }
        capacity = limit;
    }
    // A side with nothing to give may have no array at all (the client hands
    // the server's strings alone): no copy from a null pointer, even of nothing.
    if (fromClient > 0)
        memcpy(array, client, sizeof(T) * (size_t)fromClient);
    if (fromServer > 0)
        memcpy(array + fromClient, server, sizeof(T) * (size_t)fromServer);
    return fromClient + fromServer;
}

void R_WarnDroppedCopies(bool *dropping, int dropped, int limit, const char *what)
{
    if (dropped > 0 && !*dropping)
        Com_PrintWarning(CON_CHANNEL_GFX, "%i client and server debug %s over the limit of %i were dropped\n",
                         dropped, what, limit);
    *dropping = dropped > 0;
}

// Appends a line; the caller holds the debug-draw lock.
void R_AddDebugLineLocked(DebugGlobals *list, const float start[3], const float end[3], const float colour[4])
{
    if (list->lineCount + 1 > list->lineLimit)
        return;
    if (!list->lines)
    {
        list->lines = R_AllocDebugArray<DebugLine>(list->lineLimit, "R_AddDebugLine");
        if (!list->lines)
            return;
    }
    DebugLine &line = list->lines[list->lineCount++];
    memcpy(line.start, start, sizeof(line.start));
    memcpy(line.end, end, sizeof(line.end));
    memcpy(line.colour, colour, sizeof(line.colour));
    line.flags = 0;
}
} // namespace

void R_SetDebugAllocator(RDebugAllocFn alloc)
{
    s_debugAlloc = alloc;
}

void R_ResetDebugGlobals(DebugGlobals *list)
{
    R_ShutdownDebug(list);
    *list = DebugGlobals{};
    list->vertLimit = R_DEBUG_VERT_LIMIT;
    list->polyLimit = R_DEBUG_POLY_LIMIT;
    list->stringLimit = R_DEBUG_STRING_LIMIT;
    list->lineLimit = R_DEBUG_LINE_LIMIT;
    list->plumeLimit = R_DEBUG_PLUME_LIMIT;
}

void R_RestartFrameDebugCounts(DebugGlobals *list)
{
    list->vertCount = 0;
    list->stringCount = 0;
    list->lineCount = 0;
}

void R_InitDebugDraw()
{
    for (int i = 0; i < 2; ++i)
        R_ResetDebugGlobals(&R_GetFrameData(i)->debugGlobals);
}

void R_ShutdownFrameDebugLists()
{
    for (int i = 0; i < 2; ++i)
        R_ShutdownDebug(&R_GetFrameData(i)->debugGlobals);
}

DebugGlobals *R_GetFrameDebugGlobals()
{
    return r_handoff.backEndData ? &r_handoff.backEndData->debugGlobals : nullptr;
}

void R_ShutdownDebug(DebugGlobals *list)
{
    if (!list)
        return;
    R_FreeDebugArray(list->verts);
    R_FreeDebugArray(list->polys);
    R_FreeDebugArray(list->strings);
    R_FreeDebugArray(list->clientStrings);
    R_FreeDebugArray(list->lines);
    R_FreeDebugArray(list->clientLines);
    R_FreeDebugArray(list->plumes);
    if (ClientCopyCapacity *capacity = R_CopyCapacityOf(list))
        *capacity = ClientCopyCapacity{};
}

void R_AddDebugLine(DebugGlobals *list, const float start[3], const float end[3], const float colour[4])
{
    if (!list)
        return;
    Sys_EnterCriticalSection(CRITSECT_DEBUG_DRAW);
    R_AddDebugLineLocked(list, start, end, colour);
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_DRAW);
}

void R_AddDebugBox(const float mins[3], const float maxs[3], const float colour[4])
{
    DebugGlobals *list = R_GetFrameDebugGlobals();
    if (!list)
        return;
    float corners[8][3];
    for (int i = 0; i < 8; ++i)
    {
        corners[i][0] = (i & 1) ? maxs[0] : mins[0];
        corners[i][1] = (i & 2) ? maxs[1] : mins[1];
        corners[i][2] = (i & 4) ? maxs[2] : mins[2];
    }
    for (const int *edge : kBoxEdges)
        R_AddDebugLine(list, corners[edge[0]], corners[edge[1]], colour);
}

void R_AddDebugPolygon(DebugGlobals *list, int vertexCount, const float (*vertices)[3])
{
    // A negative count would wind the vertex count back over other polygons.
    if (!list || vertexCount < 0 || (vertexCount > 0 && !vertices))
        return;
    Sys_EnterCriticalSection(CRITSECT_DEBUG_DRAW);
    if ((int64_t)list->vertCount + vertexCount <= list->vertLimit && list->polyCount + 1 <= list->polyLimit)
    {
        if (!list->polys)
            list->polys = R_AllocDebugArray<DebugPoly>(list->polyLimit, "(debugGlobalsEntry->polys)");
        if (list->polys && !list->verts)
            list->verts = (float(*)[3])R_AllocDebugArray<float[3]>(list->vertLimit, "(debugGlobalsEntry->verts)");
        if (list->polys && list->verts)
        {
            DebugPoly &poly = list->polys[list->polyCount++];
            memcpy(poly.colour, kPolygonColour, sizeof(poly.colour));
            poly.firstVert = list->vertCount;
            poly.vertCount = vertexCount;
            if (vertexCount > 0)
                memcpy(list->verts + list->vertCount, vertices, sizeof(float[3]) * (size_t)vertexCount);
            list->vertCount += vertexCount;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_DRAW);
}

void R_AddDebugString(DebugGlobals *list, const float origin[3], const float colour[4], float scale,
                      const char *text)
{
    if (!list)
        return;
    Sys_EnterCriticalSection(CRITSECT_DEBUG_DRAW);
    if (list->stringCount + 1 <= list->stringLimit)
    {
        if (!list->strings)
            list->strings = R_AllocDebugArray<DebugString>(list->stringLimit, "R_AddDebugString");
        if (list->strings)
        {
            DebugString &entry = list->strings[list->stringCount++];
            memcpy(entry.origin, origin, sizeof(entry.origin));
            memcpy(entry.colour, colour, sizeof(entry.colour));
            entry.scale = scale;
            I_strncpyz(entry.text, text ? text : "", sizeof(entry.text));
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_DRAW);
}

void R_CopyDebugStrings(int limit, const DebugString *clientStrings, int clientCount, const DebugString *serverStrings,
                        int serverCount)
{
    DebugGlobals *list = R_GetFrameDebugGlobals();
    if (!list)
        return;
    ClientCopyCapacity *capacity = R_CopyCapacityOf(list);
    int dropped = 0;
    list->clientStringCount = 0;
    list->clientStringCount = R_CopyClientEntries(list->clientStrings, capacity->strings, limit, clientStrings,
                                                  clientCount, serverStrings, serverCount, "R_CopyDebugStrings",
                                                  &dropped);
    R_WarnDroppedCopies(&s_droppingStrings, dropped, limit, "strings");
}

void R_CopyDebugLines(int limit, const DebugLine *clientLines, int clientCount, const DebugLine *serverLines,
                      int serverCount)
{
    DebugGlobals *list = R_GetFrameDebugGlobals();
    if (!list)
        return;
    ClientCopyCapacity *capacity = R_CopyCapacityOf(list);
    int dropped = 0;
    list->clientLineCount = 0;
    list->clientLineCount = R_CopyClientEntries(list->clientLines, capacity->lines, limit, clientLines, clientCount,
                                                serverLines, serverCount, "R_CopyDebugLines", &dropped);
    R_WarnDroppedCopies(&s_droppingLines, dropped, limit, "lines");
}

void R_CopyDebugPlumes(DebugGlobals *list)
{
    DebugPlumeList *source = R_GetDebugPlumeList();
    if (!source->plumes || source->count < 0)
        source->count = 0;
    // A plume not yet started or already over leaves; the last one takes its
    // place and is looked at next.
    int now = R_GetDebugSceneTime();
    for (int i = 0; i < source->count;)
    {
        const DebugPlume &plume = source->plumes[i];
        int64_t age = (int64_t)now - plume.startTime;
        if (age < 0 || age > plume.duration)
            source->plumes[i] = source->plumes[--source->count];
        else
            ++i;
    }
    if (!list)
        return;
    list->plumeCount = 0;
    int count = source->count < list->plumeLimit ? source->count : list->plumeLimit;
    if (count <= 0)
        return;
    if (!list->plumes)
    {
        list->plumes = R_AllocDebugArray<DebugPlume>(list->plumeLimit, "(debugGlobalsEntry->plumes)");
        if (!list->plumes)
            return;
    }
    memcpy(list->plumes, source->plumes, sizeof(DebugPlume) * (size_t)count);
    list->plumeCount = count;
}
