// The back end's developer drawing: the overlays of intermediate render
// targets and the frame's debug geometry (plumes, polygons, lines, strings).
// What the passes and the tests share.
#pragma once

#include "renderer/backend/rb_frame.h"

enum
{
    RB_DEBUG_LINE_BATCH_VERTS = 2725,   // two per line: 1,362 lines to a batch
    RB_DEBUG_LINE_BATCH_POLY_OUTLINES = 0,
    RB_DEBUG_LINE_BATCH_LINES = 1,
    RB_DEBUG_LINE_BATCH_CLIENT_LINES = 2,
    RB_DEBUG_LINE_BATCH_COUNT = 3,
    RB_DEBUG_PACKED_NORMAL = 0x3FFE7F7F,
};

// A batch of line ends and the depth-test flag its lines are drawn with.
struct RBDebugLineBatch
{
    GfxPointVertex verts[RB_DEBUG_LINE_BATCH_VERTS];
    bool depthTest;
};

// The three batches: polygon outlines, the frame's lines, the client's lines.
RBDebugLineBatch *RB_DebugLineBatch(int which);

// The overlay that the dvars choose (the frame's colour channels, the
// feedback channels, the float-Z target or the shadow cookies), drawn on the
// target that is current.
void RB_ShowFrameColorChannels();
void RB_ShowFeedbackChannels();
void RB_ShowFloatZ();
void RB_ShowShadowCookies();

// The frame's debug lists at the end of a 3-D view, in the view that the
// source state holds; the polygon and line counts restart at 0.
void RB_DrawDebugGeometry(DebugGlobals *debug);
void RB_DrawDebugPlumes(DebugGlobals *debug);
void RB_DrawDebugPolygons(DebugGlobals *debug);
void RB_DrawDebugPolygonOutlines(const DebugGlobals *debug);
void RB_DrawDebugLineList(int count, const DebugLine *lines, RBDebugLineBatch *batch);
void RB_DrawDebugStrings(int count, const DebugString *strings);
// Appends a line's two ends (the colour packed, white without one); a full
// batch is drawn first and restarts. Returns the batch's new vertex count.
int RB_AddDebugLineSegment(RBDebugLineBatch *batch, const float start[3], const float end[3], const float colour[4],
                           int count);
// Draws the batch's first count / 2 lines with its depth-test flag.
void RB_DrawDebugLineBatch(RBDebugLineBatch *batch, int count);
// The strings' font ("fonts/smalldevfont" among the registered fonts); tests
// hand in their own (null: the registered one again).
void RB_SetDebugFontForTest(const Font *font);
// The plume's alpha at an age (ms) within its duration: 1 for the first
// half, then falling linearly to 0.
float RB_DebugPlumeAlpha(int age, int duration);
