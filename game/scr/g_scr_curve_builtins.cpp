// The script curve builtins: a curve is named by its index in the pool of 32;
// an index outside the pool, a node past the 100th and a B-spline with no
// nodes are script errors.
#include "game/g_local.h"

#include <math.h>

#include "core/core.h"
#include "game/scr/g_scr_handlers.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The curve of parameter 0; -1 after the error.
int CurveParam()
{
    const int curve = Scr_GetInt(kInst, 0);
    if (curve < 0 || curve >= SCRIPT_CURVE_COUNT)
    {
        Scr_ParamErrorf(0, kInst, "curve index %d is not between 0 and %d", curve, SCRIPT_CURVE_COUNT - 1);
        return -1;
    }
    return curve;
}

Vec3 VectorParam(unsigned index)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    return Vec3{v[0], v[1], v[2]};
}

// A node farther out than this (thousands of times any map) would let the
// tangents' squares overflow to infinities, and the positions to NaN.
const float kCurveMaxCoordinate = 1.0e9f;
// A timed segment lasts no time or at least a millisecond of the game
// clock; a shorter one would make its tangents' slopes overflow.
const float kCurveLeastSegmentSeconds = 0.001f;
const float kCurveMostSegmentSeconds = 1.0e9f;

// False after the script error naming the curve, the node and the value.
bool NodeParamsUsable(int curve, const Vec3 &position, bool timed, float seconds)
{
    const int node = g_scriptCurves[curve].nodeCount;
    const float components[3] = {position.x, position.y, position.z};
    for (float v : components)
    {
        if (!(fabsf(v) <= kCurveMaxCoordinate))
        {
            Scr_ParamErrorf(1, kInst, "curve %d node %d: position (%g %g %g) is not within %g of the origin", curve,
                            node, (double)position.x, (double)position.y, (double)position.z,
                            (double)kCurveMaxCoordinate);
            return false;
        }
    }
    if (timed && seconds != 0.0f && !(seconds >= kCurveLeastSegmentSeconds && seconds <= kCurveMostSegmentSeconds))
    {
        Scr_ParamErrorf(2, kInst, "curve %d node %d: time %g is neither 0 nor between %g and %g seconds", curve, node,
                        (double)seconds, (double)kCurveLeastSegmentSeconds, (double)kCurveMostSegmentSeconds);
        return false;
    }
    return true;
}

// The entity of a parameter, or null when it is not an entity of the pool.
GameEntity *EntityParam(unsigned index)
{
    ScrEntRef ref;
    if (!G_GetClassObjectParam(index, 0, &ref) || ref.entnum >= MAX_GENTITIES)
        return nullptr;
    return &g_entities[ref.entnum];
}

void PushPointAt(int curve, float position)
{
    const ScriptCurve &c = g_scriptCurves[curve];
    const float fraction = c.totalLength > 0.0f ? position / c.totalLength : 0.0f;
    const Vec3 p = Curve_EvaluateAtFraction(curve, fraction);
    Scr_AddVector(kInst, p.x, p.y, p.z);
}
}   // namespace

void GScr_GetCurve()
{
    Scr_AddInt(kInst, Curve_Alloc());
}

void GScr_FreeCurve()
{
    const int curve = CurveParam();
    if (curve >= 0)
        Curve_Free(curve);
}

void GScr_AddNodeToCurve()
{
    const int curve = CurveParam();
    if (curve < 0)
        return;
    const Vec3 position = VectorParam(1);
    const bool timed = Scr_GetNumParam(kInst) > 2;
    const float seconds = timed ? Scr_GetFloat(kInst, 2) : 0.0f;
    if (g_scriptCurves[curve].nodeCount >= CURVE_MAX_NODES)
    {
        Scr_Errorf(kInst, false, "curve %d already has %d nodes", curve, CURVE_MAX_NODES);
        return;
    }
    if (!NodeParamsUsable(curve, position, timed, seconds))
        return;
    if (timed)
        Curve_AddTimedNode(curve, position, seconds);
    else
        Curve_AddNode(curve, position);
}

void GScr_BuildCurve()
{
    const int curve = CurveParam();
    if (curve < 0)
        return;
    const ScriptCurve &c = g_scriptCurves[curve];
    if (c.curveType == CURVE_TYPE_BSPLINE && c.nodeCount < 1)
    {
        Scr_Errorf(kInst, false, "curve %d has no nodes to build a b-spline from", curve);
        return;
    }
    Curve_Build(curve);
}

void GScr_SetCurveRounded()
{
    const int curve = CurveParam();
    if (curve >= 0 && g_scriptCurves[curve].curveType != CURVE_TYPE_TIMED)
        g_scriptCurves[curve].curveType = CURVE_TYPE_ROUNDED;
}

void GScr_SetCurveSmooth()
{
    const int curve = CurveParam();
    if (curve >= 0 && g_scriptCurves[curve].curveType != CURVE_TYPE_TIMED)
        g_scriptCurves[curve].curveType = CURVE_TYPE_SMOOTH;
}

void GScr_SetCurveBSpline()
{
    const int curve = CurveParam();
    if (curve >= 0)
        Curve_SetBSpline(curve);
}

void GScr_SetCurveSpeed()
{
    const int curve = CurveParam();
    if (curve < 0)
        return;
    const float speed = Scr_GetFloat(kInst, 1);
    // A position moved by an infinite or undefined speed has no point.
    if (!isfinite(speed))
    {
        Scr_ParamErrorf(1, kInst, "curve %d: speed %g is not a finite number", curve, (double)speed);
        return;
    }
    g_scriptCurves[curve].speed = speed;
}

// An entity receives the notifies; a struct sends them to the level
// callback; anything else changes nothing.
void GScr_SetCurveNotifyEnt()
{
    const int curve = CurveParam();
    if (curve < 0)
        return;
    if (GameEntity *ent = EntityParam(1))
        Curve_SetNotifyEnt(curve, ent, false);
    else if (Scr_GetType(kInst, 1) == SCR_TYPE_OBJECT && Scr_GetObjectTypeOfParam(kInst, 1) == SCR_TYPE_STRUCT)
        Curve_SetNotifyEnt(curve, nullptr, true);
}

void GScr_SetCurveCameraEnt()
{
    const int curve = CurveParam();
    if (curve < 0)
        return;
    ScrEntRef ref;
    Scr_GetEntityRef(kInst, 1, &ref);
    Curve_SetCameraEnt(curve, ref.classnum == 0 && ref.entnum < MAX_GENTITIES ? &g_entities[ref.entnum] : nullptr);
}

void GScr_StartCurve()
{
    const int curve = CurveParam();
    if (curve >= 0)
        g_scriptCurves[curve].stopped = false;
}

void GScr_StopCurve()
{
    const int curve = CurveParam();
    if (curve >= 0)
        g_scriptCurves[curve].stopped = true;
}

void GScr_ResetCurve()
{
    const int curve = CurveParam();
    if (curve >= 0)
        Curve_Reset(curve);
}

// No second parameter or a non-zero int: drawn in the type's colour; 0: not
// drawn; a vector: drawn in that colour.
void GScr_DrawCurve()
{
    const int curve = CurveParam();
    if (curve < 0)
        return;
    if (Scr_GetNumParam(kInst) < 2)
    {
        Curve_SetDebugDraw(curve, nullptr);
        return;
    }
    if (Scr_GetType(kInst, 1) == SCR_TYPE_VECTOR)
    {
        const Vec3 colour = VectorParam(1);
        Curve_SetDebugDraw(curve, &colour.x);
        return;
    }
    if (Scr_GetInt(kInst, 1))
        Curve_SetDebugDraw(curve, nullptr);
    else
        g_scriptCurves[curve].drawDebug = false;
}

void GScr_GetCurveCurPos()
{
    const int curve = CurveParam();
    if (curve >= 0)
        PushPointAt(curve, g_scriptCurves[curve].clientPosition);
}

void GScr_GetCurveServerPos()
{
    const int curve = CurveParam();
    if (curve >= 0)
        PushPointAt(curve, g_scriptCurves[curve].serverPosition);
}
