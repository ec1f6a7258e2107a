// The frame's debug draw lists: lines, boxes, polygons and 3-D texts that the
// scene code adds while it builds a frame, the client's and the server's
// strings and lines copied in once per frame, and the plumes. The back end
// draws them after the 3-D views. Included through renderer/renderer.h.
#pragma once

#include <stdint.h>

enum
{
    R_DEBUG_VERT_LIMIT = 4096,
    R_DEBUG_POLY_LIMIT = 512,
    R_DEBUG_STRING_LIMIT = 4096,
    R_DEBUG_LINE_LIMIT = 16384,
    R_DEBUG_PLUME_LIMIT = 4096,
    R_DEBUG_STRING_MAX_CHARS = 95,   // longer texts are cut
};

struct DebugPoly
{
    float colour[4];
    int firstVert;
    int vertCount;
};
static_assert(sizeof(DebugPoly) == 24, "DebugPoly layout");

struct DebugLine
{
    float start[3];
    float end[3];
    float colour[4];
    int flags;   // 0 for the renderer's own lines
};
static_assert(sizeof(DebugLine) == 44, "DebugLine layout");

struct DebugString
{
    float origin[3];
    float colour[4];
    float scale;
    char text[R_DEBUG_STRING_MAX_CHARS + 1];   // always terminated
};
static_assert(sizeof(DebugString) == 128, "DebugString layout");

// A rising number in the world: the scene's 32 bytes of data and its life.
struct DebugPlume
{
    float origin[3];
    float colour[4];
    int value;
    int startTime;   // ms of the scene's clock
    int duration;    // ms
};
static_assert(sizeof(DebugPlume) == 40, "DebugPlume layout");

// One per frame-data buffer. Each array is allocated on its first use with
// its limit and kept until the renderer shuts down; the client's copies are
// sized by the limit of their first copy.
struct DebugGlobals
{
    float (*verts)[3];
    int vertCount;
    int vertLimit;
    DebugPoly *polys;
    int polyCount;   // restarted by the back end once it has drawn them
    int polyLimit;
    DebugString *strings;
    int stringCount;
    int stringLimit;
    DebugString *clientStrings;
    int clientStringCount;
    DebugLine *lines;
    int lineCount;
    int lineLimit;
    DebugLine *clientLines;
    int clientLineCount;
    DebugPlume *plumes;
    int plumeCount;
    int plumeLimit;
};
static_assert(sizeof(DebugGlobals) == 76, "DebugGlobals layout");

// The process-wide plume list that the scene code fills; each frame gets an
// aged copy.
struct DebugPlumeList
{
    DebugPlume *plumes;
    int count;
    int limit;
};

// The block of the frame the front end is filling; null before the render
// commands start.
DebugGlobals *R_GetFrameDebugGlobals();

// The adders take the debug-draw lock, so scene jobs on worker threads may
// call them. A full list drops the primitive silently.
void R_AddDebugLine(DebugGlobals *list, const float start[3], const float end[3], const float colour[4]);
// The 12 edges of the box into the current frame's lines.
void R_AddDebugBox(const float mins[3], const float maxs[3], const float colour[4]);
// A polygon of colour (0, 1, 1, 0.25); dropped whole when either its record or
// its vertices do not fit.
void R_AddDebugPolygon(DebugGlobals *list, int vertexCount, const float (*vertices)[3]);
void R_AddDebugString(DebugGlobals *list, const float origin[3], const float colour[4], float scale,
                      const char *text);

// The client's strings and lines of this frame into the current frame: the
// client's first, then the server's, at most limit in all.
void R_CopyDebugStrings(int limit, const DebugString *clientStrings, int clientCount, const DebugString *serverStrings,
                        int serverCount);
void R_CopyDebugLines(int limit, const DebugLine *clientLines, int clientCount, const DebugLine *serverLines,
                      int serverCount);
// Ages the plume list and copies what is left into the block.
void R_CopyDebugPlumes(DebugGlobals *list);
// Frees the block's arrays (their pointers become null).
void R_ShutdownDebug(DebugGlobals *list);
