// The sun's visibility, sprite, flare and glare, and the light coronas: what
// the two passes share with each other and with their tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "renderer/backend/rb_draw3d_local.h"

enum
{
    R_SUN_QUERY_SLOTS = 2 * R_MAX_FRAMES_IN_FLIGHT,
    R_SUN_CALIBRATION_QUAD = 16,        // pixels on a side of the measured quad
    R_SUN_TRACE_MASK = 0x2003,
    R_PACKED_NORMAL_QUAD = 0x3FFE7F7F,
    R_CORONA_CANDIDATE_MS = 200,        // a candidate's least time before promotion
};

// The sun's measurement of one local client.
struct SunQueryState
{
    float flareFade;
    float sunScale;
    float blindFade;
    float glareFade;
    int lastTime;                   // ms; 0 before the first frame
    float visibility;               // 0 to 1
    float sunDot;                   // sun direction . view forward
    uint8_t queryInvalid;
    uint8_t queryIssued[R_SUN_QUERY_SLOTS];
    IDirect3DQuery9 *queries[R_SUN_QUERY_SLOTS];    // null: the fallback measures
    int traceHint;                  // the fallback sight trace's last answer
};
static_assert(sizeof(SunQueryState) == 76, "SunQueryState layout");
static_assert(offsetof(SunQueryState, queries) == 40, "SunQueryState layout");

extern SunQueryState r_sunQueryState[R_MAX_LOCAL_CLIENTS];
// Pixels a fully visible 16 x 16 quad gives; 0 until calibrated or when the
// calibration failed (then every record uses the fallback).
extern unsigned r_sunCalibratedPixels;
// Tests: the calibration's result, and whether it failed (then no queries
// are made until the next start-up measures again).
void R_SetSunCalibrationForTest(unsigned pixels, bool failed);

// Query slots in use: 2 x framesInFlight (2 to 8).
int R_SunQuerySlotCount();
// A query's 32-bit result, waiting for it; -1 on a failure code.
int R_GetQueryResult(IDirect3DQuery9 *query);
// Appends one quad (6 indices, 4 vertices with the colour, corner texture
// coordinates and the constant normal) and returns its first vertex, whose
// positions the caller fills. The caller has made room.
GfxVertex *RB_AddQuadToTess(uint32_t color);

void RB_QuerySunVisibility(int localClientNum);
void RB_DrawSunEffects(int localClientNum, float sunScale);
// The fallback's sight trace (non-zero when blocked; the answer is the next
// hint); tests hand in their own (null: the collision world's).
typedef int (*RBSunSightTrace)(int hint, const float start[3], const float end[3]);
void RB_SetSunSightTraceForTest(RBSunSightTrace trace);
// The time the sun and corona passes take as now (ms).
int RB_SunPassTime();

// Coronas.
const CoronaLight *R_PickNextCorona(const CoronaState *state);
void R_ResetCoronaSlot(CoronaSlot *slot);
void R_PromoteCorona(CoronaState *state, CoronaSlot *candidate);
void RB_DrawCorona(CoronaSlot *slot, int dtMs);
void RB_QueryCorona(CoronaSlot *slot);
void RB_DrawCoronaQuad(Material *material, uint32_t color, const CoronaSlot *slot, float size);
void RB_AddCoronaQuad(uint32_t color, const CoronaSlot *slot, float size);
// Tests: the cursor into the world's list and the last update time.
void R_ResetCoronaPassForTest();
