// Grenade hints: points that level designers place where a grenade may fly
// over a wall. The level keeps them as a list of points; throws search it
// for a hint between thrower and target, aim over one, or throw at the
// nearest one that a throw reaches.
#include "ai/ai_grenade.h"

#include <math.h>
#include <stdlib.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/game.h"

namespace
{
const float kHintRadius = 192.0f;    // around the target, and around a hint arc's landing
const float kHintBelowTarget = 10.0f;
const float kDefaultHintArc = 150.0f;
const float kDegToRad = 0.017453292519943295f;

Vec3 s_hints[AI_GRENADE_HINTS_MAX];
int s_hintCount;

// The 2D unit vector from a to b; a zero length divides by 1.
void Direction2D(const Vec3 &a, const Vec3 &b, float *x, float *y)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = sqrtf(dx * dx + dy * dy);
    if (len == 0)
        len = 1;
    *x = dx / len;
    *y = dy / len;
}

float Distance2D(const Vec3 &a, const Vec3 &b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return sqrtf(dx * dx + dy * dy);
}

float HintArc()
{
    const Dvar *arc = Dvar_FindVar("ai_debugGrenadeHintArc");
    return arc ? arc->current.value : kDefaultHintArc;
}

Vec3 s_sortFrom;
int CompareHintDistance(const void *a, const void *b)
{
    const float da = Vec3DistanceSq(*(const Vec3 *)a, s_sortFrom);
    const float db = Vec3DistanceSq(*(const Vec3 *)b, s_sortFrom);
    return da < db ? -1 : (da > db ? 1 : 0);
}
}   // namespace

int Actor_GetGrenadeHintCount()
{
    return s_hintCount;
}

const Vec3 *Actor_GetGrenadeHints()
{
    return s_hints;
}

void Actor_ClearGrenadeHints()
{
    s_hintCount = 0;
}

void SP_info_grenade_hint(GameEntity *ent)
{
    if (s_hintCount >= AI_GRENADE_HINTS_MAX)
        Com_Error(ERR_DROP, "\x15MAX_GRENADE_HINTS (%i) exceeded\n", AI_GRENADE_HINTS_MAX);
    s_hints[s_hintCount++] = ent->currentOrigin;
    G_FreeEntity(ent);
}

bool Actor_FindGrenadeHint(const Vec3 &start, const Vec3 &target, Vec3 *hint)
{
    // The start and the target lie on opposite sides of the hint within the
    // arc: the directions from them toward it meet at most at this cosine.
    const float threshold = cosf((HintArc() * 0.5f + 180.0f) * kDegToRad);
    int best = -1;
    float bestDist = 0;
    for (int i = 0; i < s_hintCount; ++i)
    {
        const Vec3 &h = s_hints[i];
        if (target.z > h.z + kHintBelowTarget)
            continue;
        const float dist = Distance2D(h, target);
        if (dist > kHintRadius)
            continue;
        float ax, ay, bx, by;
        Direction2D(target, h, &ax, &ay);
        Direction2D(start, h, &bx, &by);
        if (!(ax * bx + ay * by <= threshold))
            continue;
        if (best < 0 || dist < bestDist)
        {
            best = i;
            bestDist = dist;
        }
    }
    if (best < 0)
        return false;
    *hint = s_hints[best];
    return true;
}

bool Actor_SolveGrenadeThrowThroughHint(Actor *actor, const Vec3 &start, const Vec3 &aim, Vec3 *velocity)
{
    if (!s_hintCount)
        return false;
    const Vec3 d = Vec3Sub(aim, start);
    const float v = sqrtf(d.x * d.x + d.y * d.y);
    for (int i = 0; i < s_hintCount; ++i)
    {
        const Vec3 h = Vec3Sub(s_hints[i], start);
        const float u = sqrtf(h.x * h.x + h.y * h.y);
        if (!(Vec3Dot(h, d) >= 0) || !(u < v) || u == 0)
            continue;
        const float nx = h.x / u, ny = h.y / u;
        // The landing at the aim's distance in the hint's direction.
        const Vec3 land = {start.x + nx * v, start.y + ny * v, aim.z};
        if (Distance2D(land, aim) > kHintRadius)
            continue;
        // Only a hint above the straight line to the aim gives a parabola
        // through it and the landing.
        const float below = u * d.z - v * h.z;
        if (!(below < 0))
            continue;
        const float inv = -0.5f * AI_GRENADE_GRAVITY / below;
        const float across = sqrtf((v - u) * u * inv * v);
        const float up = (h.z * v * v - u * u * d.z) / across * inv;
        if (up * up + across * across > AI_GRENADE_MAX_SPEED_SQ)
            continue;
        const Vec3 candidate = {nx * across, ny * across, up};
        if (Actor_CheckGrenadeArc(actor, start, candidate, land))
        {
            *velocity = candidate;
            return true;
        }
    }
    return false;
}

bool Actor_SolveGrenadeThrowToHint(Actor *actor, const Vec3 &start, Vec3 *velocity)
{
    if (!s_hintCount)
        return false;
    s_sortFrom = start;
    qsort(s_hints, (size_t)s_hintCount, sizeof(s_hints[0]), CompareHintDistance);
    for (int i = 0; i < s_hintCount; ++i)
    {
        if (Actor_SolveGrenadeThrowFixedSpeed(actor, start, s_hints[i], false, velocity))
            return true;
    }
    return false;
}
