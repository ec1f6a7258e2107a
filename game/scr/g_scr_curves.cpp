// Script curves: the pool, nodes, tangents, evaluation, the two travelling
// positions, the node notifies and the debug drawing. The notify and camera
// entities are held through entity handles, so that a freed entity (or the
// next one in its slot) gets no notifies meant for it.
#include "game/g_local.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/scr/g_script_camera.h"
#include "script/script.h"

ScriptCurve g_scriptCurves[SCRIPT_CURVE_COUNT];

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kDrawSteps = 32;   // lines per drawn segment, chords per measured timed segment
const float kMarkerHalfSize = 3.0f;
const float kBSplineEpsilon = 0.000001f;

EntHandle g_curveNotifyEnt[SCRIPT_CURVE_COUNT];
EntHandle g_curveCameraEnt[SCRIPT_CURVE_COUNT];
int g_curveNotify;   // "Callback_CurveNotify", 0 for none

ScriptCurve *CurveOf(int curve)
{
    return curve >= 0 && curve < SCRIPT_CURVE_COUNT ? &g_scriptCurves[curve] : nullptr;
}

// The valid nodes, never more than the record holds.
int NodeCount(const ScriptCurve *c)
{
    return c->nodeCount < 0 ? 0 : c->nodeCount > CURVE_MAX_NODES ? CURVE_MAX_NODES : c->nodeCount;
}

Vec3 Pos(const ScriptCurve *c, int i)
{
    return Vec3{c->nodes[i].pos[0], c->nodes[i].pos[1], c->nodes[i].pos[2]};
}

Vec3 Tangent(const ScriptCurve *c, int i)
{
    return Vec3{c->nodes[i].tangent[0], c->nodes[i].tangent[1], c->nodes[i].tangent[2]};
}

void Store(float *out, const Vec3 &v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vec3 Sub(const Vec3 &a, const Vec3 &b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Add(const Vec3 &a, const Vec3 &b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Scale(const Vec3 &v, float s)
{
    return Vec3{v.x * s, v.y * s, v.z * s};
}

float LengthSquared(const Vec3 &v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float Length(const Vec3 &v)
{
    return sqrtf(LengthSquared(v));
}

// Unit length by an inverse square root and one Newton step. A vector with
// any zero component is left as it is: tangents along an axis keep their
// length, which the curves' shapes depend on.
Vec3 NormalizedUnlessAxial(const Vec3 &v)
{
    if (v.x == 0.0f || v.y == 0.0f || v.z == 0.0f)
        return v;
    const float x = LengthSquared(v);
    float y = 1.0f / sqrtf(x);
    y = y * (1.5f - 0.5f * x * y * y);
    return Scale(v, y);
}

// 3 (P_{i+1} - P_i) / L_i, the chord's slope; nothing over a zero-length
// segment, which has no direction.
Vec3 ChordSlope(const ScriptCurve *c, int i)
{
    const float length = c->nodes[i].segmentLength;
    if (length == 0.0f)
        return Vec3{0, 0, 0};
    return Scale(Sub(Pos(c, i + 1), Pos(c, i)), 3.0f / length);
}

// (3 (P_{i+1} - P_i) / L_i - T) / 2: the tangent at one end of segment i
// that makes its cubic meet the tangent T at the other end.
Vec3 EndTangent(const ScriptCurve *c, int segment, const Vec3 &other)
{
    return Scale(Sub(ChordSlope(c, segment), other), 0.5f);
}

void RelaxTangents(ScriptCurve *c)
{
    const int n = c->nodeCount;
    Vec3 relaxed[CURVE_MAX_NODES];
    relaxed[0] = EndTangent(c, 0, Tangent(c, 1));
    for (int i = 1; i < n - 1; ++i)
    {
        const float before = c->nodes[i - 1].segmentLength;
        const float after = c->nodes[i].segmentLength;
        if (before + after == 0.0f)
        {
            relaxed[i] = Tangent(c, i);
            continue;
        }
        const Vec3 r = EndTangent(c, i, Tangent(c, i + 1));
        const Vec3 q = EndTangent(c, i - 1, Tangent(c, i - 1));
        relaxed[i] = Scale(Add(Scale(r, before), Scale(q, after)), 1.0f / (before + after));
    }
    relaxed[n - 1] = EndTangent(c, n - 2, Tangent(c, n - 2));
    for (int i = 0; i < n; ++i)
        Store(c->nodes[i].tangent, relaxed[i]);
}

// A timed node between a fast and a slow segment gets a shorter tangent, so
// that the speed changes smoothly through it.
void ScaleTangentsBySpeed(ScriptCurve *c)
{
    for (int i = 1; i < c->nodeCount - 1; ++i)
    {
        const float before = c->nodes[i - 1].segmentLength;
        const float after = c->nodes[i].segmentLength;
        if (before == 0.0f || after == 0.0f)
            continue;
        const float a = Length(Sub(Pos(c, i), Pos(c, i - 1))) / before;
        const float b = Length(Sub(Pos(c, i + 1), Pos(c, i))) / after;
        if (a + b == 0.0f)
            continue;
        Store(c->nodes[i].tangent, Scale(Tangent(c, i), 4.0f * a * b / ((a + b) * (a + b))));
    }
}

Vec3 EvaluateHermite(const ScriptCurve *c, int b, float u)
{
    static const float kBasis[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    const float length = c->nodes[b].segmentLength;
    const Vec3 rows[4] = {Pos(c, b), Pos(c, b + 1), Scale(Tangent(c, b), length), Scale(Tangent(c, b + 1), length)};
    const float powers[4] = {u * u * u, u * u, u, 1.0f};
    Vec3 p = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        float weight = 0.0f;
        for (int j = 0; j < 4; ++j)
            weight += powers[j] * kBasis[j][k];
        p = Add(p, Scale(rows[k], weight));
    }
    return p;
}

Vec3 EvaluateSegments(const ScriptCurve *c, float d)
{
    const int n = NodeCount(c);
    if (n < 2)
        return Pos(c, 0);
    // The segment holding d; zero-length segments hold nothing, so d on a
    // node lands on the next segment that has a length.
    int b = 0;
    float s = 0.0f;
    while (b < n - 2 && (c->nodes[b].segmentLength == 0.0f || d > s + c->nodes[b].segmentLength))
    {
        s += c->nodes[b].segmentLength;
        ++b;
    }
    const float length = c->nodes[b].segmentLength;
    float u = d - s;
    if (length != 0.0f)
        u /= length;
    else
        u = 0.0f;
    return EvaluateHermite(c, b, std::min(std::max(u, 0.0f), 1.0f));
}

Vec3 EvaluateBSpline(const ScriptCurve *c, float d)
{
    const int n = NodeCount(c);
    if (n < 4)
        return Pos(c, n - 1);
    int start = 0;
    if (d > 0.0f)
    {
        int j = 1;
        while (j < n - 1 && c->nodes[j].distance < d)
            ++j;
        start = j < 4 ? 0 : 3 * ((j - 4) / 3 + 1);
    }
    // A curve that is not 3k + 1 long (not padded yet) ends on its last full group.
    if (start + 3 >= n)
        start = (n - 4) - (n - 4) % 3;
    const float d0 = c->nodes[start].distance;
    const float d3 = c->nodes[start + 3].distance;
    if (d3 <= kBSplineEpsilon || d3 - d0 <= kBSplineEpsilon)
        return Pos(c, start);
    const float u = std::min(std::max((d - d0) / (d3 - d0), 0.0f), 1.0f);
    const float v = 1.0f - u;
    const float w[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
    Vec3 p = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
        p = Add(p, Scale(Pos(c, start + i), w[i]));
    return p;
}

// One event to the notify entity (or the level callback) and the camera
// entity; withNode adds the node index after the curve index.
void SendEvent(ScriptCurve *c, const char *event, bool withNode, int node)
{
    const int paramCount = withNode ? 2 : 1;
    GameEntity *notifyEnt = Curve_GetNotifyEnt(c->curveIndex);
    GameEntity *cameraEnt = Curve_GetCameraEnt(c->curveIndex);
    const bool toLevel = !notifyEnt && c->notifyEntNum == ENTITYNUM_NONE && c->notifyLevel && g_curveNotify;
    if (!notifyEnt && !toLevel && !cameraEnt)
        return;
    // Only a string some script knows can be waited for.
    const ScrStringId id = Scr_FindString(event, kInst);
    if (notifyEnt && id)
    {
        if (withNode)
            Scr_AddInt(kInst, node);
        Scr_AddInt(kInst, c->curveIndex);
        Scr_Notify(notifyEnt, id, paramCount);
    }
    else if (toLevel)
    {
        if (withNode)
            Scr_AddInt(kInst, node);
        Scr_AddInt(kInst, c->curveIndex);
        Scr_AddString(kInst, event);
        Scr_FreeThread(Scr_ExecEntityThread(kInst, ENTITYNUM_WORLD, (unsigned)g_curveNotify, paramCount + 1, 0), kInst);
    }
    if (cameraEnt && id)
    {
        if (withNode)
            Scr_AddInt(kInst, node);
        Scr_AddInt(kInst, c->curveIndex);
        Scr_Notify(cameraEnt, id, paramCount);
    }
}

void NotifyNode(ScriptCurve *c, int node)
{
    if (node == 0)
        SendEvent(c, "curve_start", false, 0);
    else if (node == c->nodeCount - 1)
        SendEvent(c, "curve_end", false, 0);
    SendEvent(c, "curve_nodehit", true, node);
}

float Advanced(const ScriptCurve *c, float position, float seconds)
{
    position += c->curveType == CURVE_TYPE_TIMED ? seconds : c->speed * seconds;
    return std::min(position, c->totalLength);
}

// Each node's segment the chord to the next, as the nodes were added.
void Remeasure(ScriptCurve *c)
{
    c->totalLength = 0.0f;
    for (int i = 0; i < c->nodeCount; ++i)
    {
        c->nodes[i].distance = c->totalLength;
        c->nodes[i].segmentLength = i + 1 < c->nodeCount ? Length(Sub(Pos(c, i + 1), Pos(c, i))) : 0.0f;
        c->totalLength += c->nodes[i].segmentLength;
    }
}

// Debug colours, 0..255 per channel, by curve type.
const float kTypeColours[4][4] = {{198, 226, 255, 255}, {255, 127, 0, 255}, {255, 0, 255, 255}, {255, 0, 0, 255}};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};

void DrawMarker(const Vec3 &point, bool box, const float *colour)
{
    if (box)
    {
        const Vec3 maxs = {kMarkerHalfSize, kMarkerHalfSize, kMarkerHalfSize};
        const Vec3 mins = {-kMarkerHalfSize, -kMarkerHalfSize, -kMarkerHalfSize};
        CG_DebugBox(maxs, point, mins, colour, 0, 0);
    }
    else
    {
        CG_DebugCross(point, 0, colour);
    }
}

// The path from one fraction to another in that many lines, while the
// server pool has room.
void DrawPath(int curve, float from, float to, int lines, const float *colour, ClDebugLinePool *pool)
{
    Vec3 last = Curve_EvaluateAtFraction(curve, from);
    for (int k = 1; k <= lines && pool->count < pool->capacity; ++k)
    {
        const Vec3 next = Curve_EvaluateAtFraction(curve, from + (to - from) * (float)k / (float)lines);
        CL_AddDebugLineToPool(pool, colour, last, next, 0, 0);
        last = next;
    }
}

void DrawCurve(ScriptCurve *c, ClDebugLinePool *pool)
{
    float colour[4];
    for (int k = 0; k < 4; ++k)
        colour[k] = c->useDebugColor ? c->debugColor[k] : kTypeColours[c->curveType & 3][k] / 255.0f;
    const int n = NodeCount(c);
    const bool bspline = c->curveType == CURVE_TYPE_BSPLINE;
    for (int i = 0; i < n; ++i)
    {
        if (bspline)
            DrawMarker(Pos(c, i), i % 3 == 0, kGreen);
        else
            DrawMarker(Pos(c, i), true, c->nodes[i].passed ? kBlue : kGreen);
    }
    if (c->totalLength > 0.0f)
    {
        if (bspline)
        {
            if (n / 3 > 0)
                DrawPath(c->curveIndex, 0.0f, 1.0f, kDrawSteps * (n / 3), colour, pool);
        }
        else
        {
            for (int i = 0; i + 1 < n; ++i)
                DrawPath(c->curveIndex, c->nodes[i].distance / c->totalLength,
                         c->nodes[i + 1].distance / c->totalLength, kDrawSteps, colour, pool);
        }
    }
    const float at = c->totalLength > 0.0f ? c->clientPosition / c->totalLength : 0.0f;
    DrawMarker(Curve_EvaluateAtFraction(c->curveIndex, at), false, kWhite);
}
}   // namespace

void Curve_Init(int index)
{
    ScriptCurve *curve = CurveOf(index);
    if (!curve)
        return;
    memset(curve, 0, sizeof(*curve));
    curve->notifyEntNum = ENTITYNUM_NONE;
    curve->cameraEntNum = ENTITYNUM_NONE;
    curve->stopped = true;
    curve->speed = CURVE_DEFAULT_SPEED;
    curve->curveIndex = index;
}

void Curve_InitAll()
{
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
        Curve_Init(i);
    // The handle pool is emptied with the level; the handles go with it.
    memset(g_curveNotifyEnt, 0, sizeof(g_curveNotifyEnt));
    memset(g_curveCameraEnt, 0, sizeof(g_curveCameraEnt));
}

void Curve_Free(int curve)
{
    if (!CurveOf(curve))
        return;
    EntHandle_SetEnt(&g_curveNotifyEnt[curve], nullptr);
    EntHandle_SetEnt(&g_curveCameraEnt[curve], nullptr);
    Curve_Init(curve);
}

int Curve_Alloc()
{
    int found = -1;
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_CURVE);
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
    {
        if (!g_scriptCurves[i].inUse)
        {
            g_scriptCurves[i].inUse = true;
            found = i;
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_CURVE);
    return found;
}

namespace
{
// Appends a node; the segment from the node before it (none for the first)
// measures previousSegment: its chord length, or its time for a timed node.
void AppendNode(ScriptCurve *c, const Vec3 &position, float previousSegment)
{
    CurveNode &node = c->nodes[c->nodeCount];
    Store(node.pos, position);
    node.segmentLength = 0.0f;
    if (c->nodeCount == 0)
    {
        c->totalLength = 0.0f;
        node.distance = 0.0f;
    }
    else
    {
        c->nodes[c->nodeCount - 1].segmentLength = previousSegment;
        c->totalLength += previousSegment;
        node.distance = c->totalLength;
    }
    ++c->nodeCount;
}

ScriptCurve *CurveWithRoom(int curve)
{
    ScriptCurve *c = CurveOf(curve);
    return c && c->nodeCount >= 0 && c->nodeCount < CURVE_MAX_NODES ? c : nullptr;
}
}   // namespace

void Curve_AddNode(int curve, const Vec3 &position)
{
    if (ScriptCurve *c = CurveWithRoom(curve))
        AppendNode(c, position, c->nodeCount ? Length(Sub(position, Pos(c, c->nodeCount - 1))) : 0.0f);
}

void Curve_AddTimedNode(int curve, const Vec3 &position, float seconds)
{
    if (ScriptCurve *c = CurveWithRoom(curve))
    {
        AppendNode(c, position, seconds);
        c->curveType = CURVE_TYPE_TIMED;
    }
}

void Curve_SetBSpline(int curve)
{
    if (ScriptCurve *c = CurveOf(curve))
        c->curveType = CURVE_TYPE_BSPLINE;
}

void Curve_PadForBSpline(int curve)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c || c->curveType != CURVE_TYPE_BSPLINE || c->nodeCount < 1)
        return;
    const int n = c->nodeCount;
    const int pad = n <= 3 ? 4 - n : (3 - (n - 1) % 3) % 3;
    const Vec3 last = Pos(c, n - 1);
    for (int i = 0; i < pad && c->nodeCount < CURVE_MAX_NODES; ++i)
        Curve_AddNode(curve, last);
}

void Curve_BuildSmoothTangents(int curve)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c || c->nodeCount < 2 || c->nodeCount > CURVE_MAX_NODES)
        return;
    const int n = c->nodeCount;
    for (int i = 1; i < n - 1; ++i)
    {
        const Vec3 forward = NormalizedUnlessAxial(Sub(Pos(c, i + 1), Pos(c, i)));
        const Vec3 back = NormalizedUnlessAxial(Sub(Pos(c, i - 1), Pos(c, i)));
        Store(c->nodes[i].tangent, NormalizedUnlessAxial(Sub(forward, back)));
    }
    if (n == 2)
    {
        // Each end's tangent is set from the other's, and neither is known
        // yet: both ends at once give the chord's direction, a straight line
        // travelled evenly (and a build that gives the same curve each time).
        const Vec3 direction = Scale(ChordSlope(c, 0), 1.0f / 3.0f);
        Store(c->nodes[0].tangent, direction);
        Store(c->nodes[1].tangent, direction);
    }
    else
    {
        Store(c->nodes[0].tangent, EndTangent(c, 0, Tangent(c, 1)));
        Store(c->nodes[n - 1].tangent, EndTangent(c, n - 2, Tangent(c, n - 2)));
    }
    if (c->curveType != CURVE_TYPE_SMOOTH && c->curveType != CURVE_TYPE_TIMED)
        return;
    for (int pass = 0; pass < 3; ++pass)
    {
        RelaxTangents(c);
        if (c->curveType == CURVE_TYPE_TIMED)
            ScaleTangentsBySpeed(c);
    }
}

void Curve_Build(int curve)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c)
        return;
    if (c->curveType == CURVE_TYPE_BSPLINE)
        Curve_PadForBSpline(curve);
    else
        Curve_BuildSmoothTangents(curve);
}

Vec3 Curve_EvaluateAtFraction(int curve, float fraction)
{
    const ScriptCurve *c = CurveOf(curve);
    if (!c || c->nodeCount < 1)
        return Vec3{0, 0, 0};
    fraction = std::min(std::max(fraction, 0.0f), 1.0f);
    const float d = c->totalLength * fraction;
    if (c->curveType == CURVE_TYPE_BSPLINE)
        return EvaluateBSpline(c, d);
    return EvaluateSegments(c, d);
}

void Curve_AdvanceServer(int curve, float seconds)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c || c->stopped)
        return;
    c->serverPosition = Advanced(c, c->serverPosition, seconds);
    const int n = NodeCount(c);
    for (int i = 0; i < n; ++i)
    {
        CurveNode &node = c->nodes[i];
        if (!node.passed && node.distance <= c->serverPosition)
        {
            node.passed = true;
            NotifyNode(c, i);
            return;
        }
    }
}

void Curve_AdvanceAll(float seconds)
{
    for (int i = 0; i < SCRIPT_CURVE_COUNT; ++i)
    {
        if (g_scriptCurves[i].inUse)
            Curve_AdvanceServer(i, seconds);
    }
}

void Curve_AdvanceClient(float seconds)
{
    Curve_DebugDrawAll();
    for (ScriptCurve &c : g_scriptCurves)
    {
        if (c.inUse && !c.stopped)
            c.clientPosition = Advanced(&c, c.clientPosition, seconds);
    }
}

void Curve_DebugDrawAll()
{
    if (!CL_InitDebugLines())
        return;
    const bool all = Dvar_GetBool("debugCurves");
    ClDebugLinePool *pool = CL_GetServerDebugLinePool();
    for (ScriptCurve &c : g_scriptCurves)
    {
        if (c.inUse && (all || c.drawDebug))
            DrawCurve(&c, pool);
    }
}

float Curve_GetArcLength(int curve)
{
    const ScriptCurve *c = CurveOf(curve);
    if (!c)
        return 0.0f;
    if (c->curveType != CURVE_TYPE_TIMED || c->totalLength <= 0.0f)
        return c->totalLength;
    float length = 0.0f;
    const int n = NodeCount(c);
    for (int i = 0; i < n; ++i)
    {
        const float start = c->nodes[i].distance;
        const float step = c->nodes[i].segmentLength / kDrawSteps;
        if (step == 0.0f)
            continue;
        Vec3 last = Curve_EvaluateAtFraction(curve, start / c->totalLength);
        for (int k = 1; k <= kDrawSteps; ++k)
        {
            const Vec3 next = Curve_EvaluateAtFraction(curve, (start + step * k) / c->totalLength);
            length += Length(Sub(next, last));
            last = next;
        }
    }
    return length;
}

void Curve_SortNodesByDistance(int curve, const Vec3 &point)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c || c->nodeCount < 2 || c->nodeCount > CURVE_MAX_NODES)
        return;
    std::stable_sort(c->nodes, c->nodes + c->nodeCount,
                     [&point](const CurveNode &a, const CurveNode &b)
                     {
                         return LengthSquared(Sub(Vec3{a.pos[0], a.pos[1], a.pos[2]}, point)) <
                                LengthSquared(Sub(Vec3{b.pos[0], b.pos[1], b.pos[2]}, point));
                     });
    Remeasure(c);
}

void Curve_SetDebugDraw(int curve, const float *colour)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c)
        return;
    c->drawDebug = true;
    c->useDebugColor = colour != nullptr;
    if (colour)
    {
        for (int k = 0; k < 3; ++k)
            c->debugColor[k] = colour[k];
        c->debugColor[3] = 1.0f;
    }
}

void Curve_Reset(int curve)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c)
        return;
    c->clientPosition = 0.0f;
    c->serverPosition = 0.0f;
    c->stopped = true;
    for (CurveNode &node : c->nodes)
        node.passed = false;
}

void Curve_SetNotifyEnt(int curve, GameEntity *ent, bool toLevel)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c)
        return;
    EntHandle_SetEnt(&g_curveNotifyEnt[curve], ent);
    c->notifyEntNum = ent ? ent->s.number : ENTITYNUM_NONE;
    c->notifyLevel = !ent && toLevel;
}

void Curve_SetCameraEnt(int curve, GameEntity *ent)
{
    ScriptCurve *c = CurveOf(curve);
    if (!c)
        return;
    EntHandle_SetEnt(&g_curveCameraEnt[curve], ent);
    c->cameraEntNum = ent ? ent->s.number : ENTITYNUM_NONE;
}

// The handle answers only while the record still names the entity: a curve
// emptied by Curve_Init has none, whatever its handle still holds.
GameEntity *Curve_GetNotifyEnt(int curve)
{
    const ScriptCurve *c = CurveOf(curve);
    GameEntity *ent = c ? EntHandle_GetEnt(&g_curveNotifyEnt[curve]) : nullptr;
    return ent && ent->s.number == c->notifyEntNum ? ent : nullptr;
}

GameEntity *Curve_GetCameraEnt(int curve)
{
    const ScriptCurve *c = CurveOf(curve);
    GameEntity *ent = c ? EntHandle_GetEnt(&g_curveCameraEnt[curve]) : nullptr;
    return ent && ent->s.number == c->cameraEntNum ? ent : nullptr;
}

bool Curve_IsRunning(int curve)
{
    const ScriptCurve *c = CurveOf(curve);
    return c && c->inUse && !c->stopped;
}

void Curve_SetNotifyHandle(int handle)
{
    g_curveNotify = handle;
}

int Curve_GetNotifyHandle()
{
    return g_curveNotify;
}
