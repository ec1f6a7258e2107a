// Sequential-impulse solver rows: set-up, warm starting, the sweeps, the
// store for the next step and the island sub-step driver.
#include "physics/vt/vt_manifold_clip.h"
#include "physics/vt/vt_platform.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace
{
constexpr float VT_BIG = 10000000.0f;

inline void Set(float *out, const float *v)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    out[3] = 0.0f;
}

inline void Neg(float *out, const float *v)
{
    out[0] = -v[0];
    out[1] = -v[1];
    out[2] = -v[2];
    out[3] = 0.0f;
}

inline void MulInertia(const VT_SolverBody *sb, const float *v, float *out)
{
    float x = VT_Dot3(sb->invInertiaWorld[0], v);
    float y = VT_Dot3(sb->invInertiaWorld[1], v);
    float z = VT_Dot3(sb->invInertiaWorld[2], v);
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0.0f;
}

inline const float *Position(const VT_Body *body)
{
    return body->transform[3];
}

// The part of a row that ties one point of two bodies: body 1 is the one
// with a solver body; an external body 2 gives its world point and point
// velocity instead. Returns false when neither body has a solver body.
struct PointPair
{
    VT_Body *body1;
    VT_Body *body2;
    float r1[4];
    float r2[4]; // offset, or the world point when body 2 is external
    float v2[4]; // body 2's point velocity when it is external
    bool swapped;
};

bool PairPoints(VT_Body *bodyA, const float *pA, VT_Body *bodyB, const float *pB, PointPair *out)
{
    out->swapped = !(bodyA && bodyA->solverRecord);
    out->body1 = out->swapped ? bodyB : bodyA;
    out->body2 = out->swapped ? bodyA : bodyB;
    const float *p1 = out->swapped ? pB : pA;
    const float *p2 = out->swapped ? pA : pB;
    if (!out->body1 || !out->body1->solverRecord)
        return false;
    Set(out->r1, p1);
    if (out->body2 && out->body2->solverRecord)
    {
        Set(out->r2, p2);
        out->v2[0] = out->v2[1] = out->v2[2] = out->v2[3] = 0.0f;
    }
    else
    {
        float world[4] = {p2[0], p2[1], p2[2], 0.0f};
        float velocity[4] = {};
        if (out->body2)
        {
            for (int i = 0; i < 3; ++i)
                world[i] += Position(out->body2)[i];
            VT_PointVelocity(out->body2->linearVelocity, out->body2->angularVelocity, p2, velocity);
        }
        Set(out->r2, world);
        Set(out->v2, velocity);
    }
    return true;
}

// A row's vectors along n between the points of a pair and its effective
// mass: w1 = I1^-1 (arm x n) with the arm body 1's offset (or that plus a
// lever), w2 body 2's own, or its point velocity when it is external.
__attribute__((always_inline)) inline float RowResponse(const VT_SolverBody *b1, const VT_SolverBody *b2,
                                                       const PointPair &pair, const float *arm, const float *n,
                                                       float *w1, float *w2)
{
    float c[4];
    VT_Cross3(arm, n, c);
    MulInertia(b1, c, w1);
    float t[4];
    VT_Cross3(w1, pair.r1, t);
    float K = b1->invMass * VT_Dot3(n, n) + VT_Dot3(n, t);
    if (b2)
    {
        VT_Cross3(pair.r2, n, c);
        MulInertia(b2, c, w2);
        VT_Cross3(w2, pair.r2, t);
        K += b2->invMass * VT_Dot3(n, n) + VT_Dot3(n, t);
    }
    else
    {
        Set(w2, pair.v2);
    }
    // A zero direction or two massless bodies: no division by zero later.
    return K > 1.0e-12f && isfinite(K) ? K : 1.0e30f;
}

// How far a point at offset r from a body's centre ends a step of length h
// off the straight line its velocity gives it, the body turning at w by
// a = w h: to third order in the turn, a x (a x r) / 2 (towards the axis)
// - |a|^2 a x r / 6 (the arc longer than its chord).
void TurnDrift(const float *w, const float *r, float h, float *out)
{
    float a[3] = {w[0] * h, w[1] * h, w[2] * h};
    float ar = VT_Dot3(a, r), aa = VT_Dot3(a, a);
    float c[3];
    VT_Cross3(a, r, c);
    for (int i = 0; i < 3; ++i)
        out[i] = 0.5f * (a[i] * ar - r[i] * aa) - aa * c[i] / 6.0f;
}

// How much of a turn's drift the point rows make up: none for turns below
// 0.11 radians a step, where the drift is below 0.6% of the offset and the
// bias of the next step takes it out, all of it from 0.22 radians. Making up
// the drifts of slow turns too only shook jointed bodies lying on a floor.
// Squared turns a step below this one (0.1 radians) have weight 0.
constexpr float kTurnFree = 0.01f;

float TurnWeight(const float *w, float h)
{
    float a = sqrtf(VT_Dot3(w, w)) * h;
    float weight = (a - 0.11f) / 0.11f;
    return weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
}

inline bool External(const VT_SolverBody *sb)
{
    return sb == nullptr;
}

// ---------------------------------------------------------------------------
// Row solves

inline void ApplyLinear(VT_LinearRow *row, float delta)
{
    VT_SolverBody *b1 = row->body1;
    for (int i = 0; i < 3; ++i)
    {
        b1->dv[i] += b1->invMass * delta * row->n[i];
        b1->dw[i] += delta * row->w1[i];
    }
    if (VT_SolverBody *b2 = row->body2)
    {
        for (int i = 0; i < 3; ++i)
        {
            b2->dv[i] -= b2->invMass * delta * row->n[i];
            b2->dw[i] -= delta * row->w2[i];
        }
    }
}

inline float ClampLinear(VT_LinearRow *row, float value)
{
    if (row->flags & VT_ROW_FRICTION_BOUNDS)
    {
        float normal = row->normalRow ? fabsf(row->normalRow->lambda) : 0.0f;
        row->upper = normal * row->mu;
        row->lower = -row->upper;
    }
    if (value < row->lower)
    {
        row->flags |= VT_ROW_CLAMPED;
        return row->lower;
    }
    if (value > row->upper)
    {
        row->flags |= VT_ROW_CLAMPED;
        return row->upper;
    }
    row->flags &= ~VT_ROW_CLAMPED;
    return value;
}

inline float RelativeCorrection(const VT_LinearRow *row)
{
    float p1[4];
    VT_PointVelocity(row->body1->dv, row->body1->dw, row->r1, p1);
    float j = VT_Dot3(row->n, p1);
    if (const VT_SolverBody *b2 = row->body2)
    {
        float p2[4];
        VT_PointVelocity(b2->dv, b2->dw, row->r2, p2);
        j -= VT_Dot3(row->n, p2);
    }
    return j;
}

float SolveLinear(VT_LinearRow *row, float *largest)
{
    float j = RelativeCorrection(row);
    float residual = j + row->softness * row->lambda - row->target;
    float next = ClampLinear(row, row->lambda - residual / row->K);
    float delta = next - row->lambda;
    row->lambda = next;
    ApplyLinear(row, delta);
    if (largest)
    {
        float e = delta * row->K;
        if (e * e > *largest)
            *largest = e * e;
    }
    return delta;
}

inline void ApplyAngular(VT_AngularRow *row, float delta)
{
    for (int i = 0; i < 3; ++i)
        row->body1->dw[i] += delta * row->i1a[i];
    if (VT_SolverBody *b2 = row->body2)
    {
        for (int i = 0; i < 3; ++i)
            b2->dw[i] -= delta * row->i2a[i];
    }
}

inline float ClampPlain(float value, float lower, float upper)
{
    return value < lower ? lower : (value > upper ? upper : value);
}

void SolveAngular(VT_AngularRow *row, float *largest)
{
    float j = VT_Dot3(row->a, row->body1->dw);
    if (row->body2)
        j -= VT_Dot3(row->a, row->body2->dw);
    float residual = j + row->softness * row->lambda - row->target;
    float next = ClampPlain(row->lambda - residual / row->K, row->lower, row->upper);
    float delta = next - row->lambda;
    row->lambda = next;
    ApplyAngular(row, delta);
    float e = delta * row->K;
    if (e * e > *largest)
        *largest = e * e;
}

inline void ApplyBlock(VT_PointBlock *block, const float *delta)
{
    VT_SolverBody *b1 = block->body1;
    for (int i = 0; i < 3; ++i)
    {
        b1->dv[i] += b1->invMass * delta[i];
        for (int k = 0; k < 3; ++k)
            b1->dw[i] += delta[k] * block->w[2 * k][i];
    }
    if (VT_SolverBody *b2 = block->body2)
    {
        for (int i = 0; i < 3; ++i)
        {
            b2->dv[i] -= b2->invMass * delta[i];
            for (int k = 0; k < 3; ++k)
                b2->dw[i] -= delta[k] * block->w[2 * k + 1][i];
        }
    }
}

// The velocity a rigid block's points need besides its target so that they
// meet at the end of the step: the drifts of their bodies' turns, from the
// velocities the bodies have now, made up over the step h (none for a soft
// block, a spring that need not hold its points together).
void BlockTurn(const VT_PointBlock *block, float h, float *out)
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!(h > 0.0f) || block->softness != 0.0f)
        return;
    const VT_SolverBody *bodies[2] = {block->body1, block->body2};
    const float *offsets[2] = {block->r1, block->r2};
    for (int k = 0; k < 2; ++k)
    {
        const VT_SolverBody *sb = bodies[k];
        if (!sb)
            continue;
        float w[3], drift[3];
        for (int i = 0; i < 3; ++i)
            w[i] = sb->body->angularVelocity[i] + sb->dw[i];
        // A turn well under the weight's start (0.11 radians a step) makes
        // no drift: known without a square root, as the turn below is never
        // faster than w.
        float now = VT_Dot3(w, w);
        if (now * h * h < kTurnFree)
            continue;
        // Never more turn than the body came into the sub-step with: the
        // rows may stop a turn, but a turn they speed up must not ask for
        // more speed in return.
        float before = VT_Dot3(sb->body->angularVelocity, sb->body->angularVelocity);
        if (now > before)
        {
            float scale = now > 0.0f ? sqrtf(before / now) : 0.0f;
            for (int i = 0; i < 3; ++i)
                w[i] *= scale;
        }
        float weight = TurnWeight(w, h);
        if (!(weight > 0.0f))
            continue;
        TurnDrift(w, offsets[k], h, drift);
        float sign = k == 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i)
            out[i] += sign * weight * drift[i] / h;
    }
}

void SolveBlock(VT_PointBlock *block, float h, float *largest)
{
    float j[4];
    VT_PointVelocity(block->body1->dv, block->body1->dw, block->r1, j);
    if (const VT_SolverBody *b2 = block->body2)
    {
        float p2[4];
        VT_PointVelocity(b2->dv, b2->dw, block->r2, p2);
        for (int i = 0; i < 3; ++i)
            j[i] -= p2[i];
    }
    float turn[3];
    BlockTurn(block, h, turn);
    float residual[3];
    for (int i = 0; i < 3; ++i)
        residual[i] = j[i] + block->softness * block->P[i] - block->target[i] - turn[i];
    float delta[3];
    for (int i = 0; i < 3; ++i)
    {
        delta[i] = -(block->invK[i][0] * residual[0] + block->invK[i][1] * residual[1] +
                     block->invK[i][2] * residual[2]);
        block->P[i] += delta[i];
    }
    ApplyBlock(block, delta);
    for (int i = 0; i < 3; ++i)
    {
        float e = block->diagK[i] * delta[i];
        if (e * e > *largest)
            *largest = e * e;
    }
}

// Keeps (l1 / (mu1 N))^2 + (l2 / (mu2 N))^2 <= 1 by scaling the pair.
void ProjectCone(VT_FrictionRowSet *set)
{
    VT_LinearRow *r1 = set->friction1;
    VT_LinearRow *r2 = set->friction2;
    float N = set->normal.lambda;
    float A = (r2->mu * N) * (r2->mu * N);
    float B = (r1->mu * N) * (r1->mu * N);
    float E = r1->lambda * r1->lambda * A + r2->lambda * r2->lambda * B;
    float C = A * B;
    if (E >= C || C < 0.00001f)
    {
        r2->flags |= VT_ROW_CONE_SCALED;
        float scale = E > 0.00001f ? sqrtf(C / E) : 0.0f;
        float n1 = r1->lambda * scale;
        float n2 = r2->lambda * scale;
        ApplyLinear(r1, n1 - r1->lambda);
        ApplyLinear(r2, n2 - r2->lambda);
        r1->lambda = n1;
        r2->lambda = n2;
    }
    else
    {
        r2->flags &= ~VT_ROW_CONE_SCALED;
    }
}

void SolveFrictionSet(VT_FrictionRowSet *set, float *largest)
{
    SolveLinear(&set->normal, largest);
    VT_LinearRow *r1 = set->friction1;
    if (!r1)
        return;
    float kept1 = r1->lambda;
    VT_LinearRow *r2 = set->friction2;
    SolveLinear(r1, r2 ? nullptr : largest);
    if (!r2)
        return;
    float kept2 = r2->lambda;
    SolveLinear(r2, nullptr);
    ProjectCone(set);
    float e1 = (r1->lambda - kept1) * r1->K;
    float e2 = (r2->lambda - kept2) * r2->K;
    if (e1 * e1 > *largest)
        *largest = e1 * e1;
    if (e2 * e2 > *largest)
        *largest = e2 * e2;
}

void ApplyPatchPoint(VT_ContactPatch *patch, VT_PatchPoint *p, float dn, float dt)
{
    VT_SolverBody *b1 = patch->body1;
    for (int i = 0; i < 3; ++i)
    {
        b1->dv[i] += b1->invMass * (dn * patch->n[i] + dt * p->t[i]);
        b1->dw[i] += dn * p->i1n[i] + dt * p->i1t[i];
    }
    if (VT_SolverBody *b2 = patch->body2)
    {
        for (int i = 0; i < 3; ++i)
        {
            b2->dv[i] -= b2->invMass * (dn * patch->n[i] + dt * p->t[i]);
            b2->dw[i] -= dn * p->i2n[i] + dt * p->i2t[i];
        }
    }
}

// The points of a patch share its two bodies: their corrections are kept
// in registers across the points and written back once (the same sums in
// the same order as applying each point to the bodies). The three
// components go through the vector unit side by side; each lane makes the
// same single-precision operations in the same order as the plain
// component loops, and the dot products add x, y and z in that order, so
// every impulse is the plain loops' to the bit.
typedef float Lanes __attribute__((vector_size(16)));
typedef int LaneOrder __attribute__((vector_size(16)));

inline Lanes Load3(const float *v)
{
    Lanes out;
    memcpy(&out, v, sizeof(out));   // the fourth float of every vector record is there, unused
    return out;
}

inline Lanes Splat(float value)
{
    return Lanes{value, value, value, value};
}

inline Lanes Cross(Lanes a, Lanes b)
{
    const LaneOrder yzx = {1, 2, 0, 3}, zxy = {2, 0, 1, 3};
    return __builtin_shuffle(a, yzx) * __builtin_shuffle(b, zxy) - __builtin_shuffle(a, zxy) * __builtin_shuffle(b, yzx);
}

// (a0 b0 + a1 b1) + a2 b2, as VT_Dot3 adds them.
inline float Dot(Lanes a, Lanes b)
{
    Lanes m = a * b;
    return m[0] + m[1] + m[2];
}

// Dot products of several pairs at once from their lane products, each
// summed (x + y) + z as Dot sums: the lanes of a and b go side by side.
// Dots2 gives {a's sum, b's sum, -, -}.
inline Lanes Dots2(Lanes a, Lanes b)
{
    const LaneOrder low = {0, 4, 1, 5}, high = {2, 6, 3, 7}, upper = {2, 3, 2, 3};
    Lanes lo = __builtin_shuffle(a, b, low), hi = __builtin_shuffle(a, b, high);
    return (lo + __builtin_shuffle(lo, upper)) + hi;
}

// {a's sum - c's sum, b's sum - d's sum, -, -}.
inline Lanes Dots4(Lanes a, Lanes b, Lanes c, Lanes d)
{
    const LaneOrder low = {0, 4, 1, 5}, high = {2, 6, 3, 7}, first = {0, 1, 4, 5}, second = {2, 3, 6, 7},
                    upper = {2, 3, 2, 3};
    Lanes ab = __builtin_shuffle(a, b, low), cd = __builtin_shuffle(c, d, low);
    Lanes x = __builtin_shuffle(ab, cd, first), y = __builtin_shuffle(ab, cd, second);
    Lanes z = __builtin_shuffle(__builtin_shuffle(a, b, high), __builtin_shuffle(c, d, high), first);
    Lanes sums = (x + y) + z;
    return sums - __builtin_shuffle(sums, upper);
}

inline void Store3(float *out, Lanes v)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

// The patch point's clamps without a branch: which way they go follows the
// contacts, no pattern a predictor learns, and every wrong guess throws away
// the work of the patches solved beside it. The same results as the tests
// they replace, NaNs and signed zeros included: the tests are the same
// comparisons, made on lanes, where a choice is a mask.
inline float NotAbove0(float value)
{
    const Lanes zero = {}, v = Splat(value);
    return (zero < v ? zero : v)[0];
}

// ClampPlain: value < lower ? lower : (value > upper ? upper : value).
inline float ClampWithoutBranch(float value, float lower, float upper)
{
    const Lanes v = Splat(value), lo = Splat(lower), hi = Splat(upper);
    const Lanes inner = hi < v ? hi : v;
    return (v < lo ? lo : inner)[0];
}

// One patch's solve in progress: its two bodies' corrections in registers.
struct PatchRun
{
    VT_ContactPatch *patch;
    VT_SolverBody *b1;
    VT_SolverBody *b2;
    Lanes n, m1, m2, dv1, dw1, dv2, dw2;
};

__attribute__((always_inline)) inline void BeginPatch(PatchRun *run, VT_ContactPatch *patch)
{
    run->patch = patch;
    VT_SolverBody *b1 = run->b1 = patch->body1;
    VT_SolverBody *b2 = run->b2 = patch->body2;
    run->n = Load3(patch->n);
    run->m1 = Splat(b1->invMass);
    run->m2 = Splat(b2 ? b2->invMass : 0.0f);
    run->dv1 = Lanes{b1->dv[0], b1->dv[1], b1->dv[2], 0.0f};
    run->dw1 = Lanes{b1->dw[0], b1->dw[1], b1->dw[2], 0.0f};
    run->dv2 = run->dw2 = Lanes{};
    if (b2)
    {
        run->dv2 = Lanes{b2->dv[0], b2->dv[1], b2->dv[2], 0.0f};
        run->dw2 = Lanes{b2->dw[0], b2->dw[1], b2->dw[2], 0.0f};
    }
}

__attribute__((always_inline)) inline void SolvePatchPoint(PatchRun *run, VT_PatchPoint *p, float *big)
{
    const Lanes n = run->n;
    const float mu = run->patch->mu;
    const Lanes t = Load3(p->t);
    Lanes p1 = run->dv1 + Cross(run->dw1, Load3(p->r1));
    Lanes j;
    if (run->b2)
    {
        Lanes p2 = run->dv2 + Cross(run->dw2, Load3(p->r2));
        j = Dots4(n * p1, t * p1, n * p2, t * p2);
    }
    else
    {
        j = Dots2(n * p1, t * p1);
    }
    float jn = j[0], jt = j[1];
    float ln = NotAbove0(p->lambdaN - (jn - p->targetN) * p->invKn);
    float lt = p->lambdaT - ((ln - p->lambdaN) * p->Knt + jt - p->targetT) * p->invKt;
    float limit = -ln * mu;
    lt = ClampWithoutBranch(lt, -limit, limit);
    float dn = ln - p->lambdaN;
    float dt = lt - p->lambdaT;
    p->lambdaN = ln;
    p->lambdaT = lt;
    const Lanes dnv = Splat(dn), dtv = Splat(dt);
    const Lanes push = dnv * n + dtv * t;
    run->dv1 += run->m1 * push;
    run->dw1 += dnv * Load3(p->i1n) + dtv * Load3(p->i1t);
    if (run->b2)
    {
        run->dv2 -= run->m2 * push;
        run->dw2 -= dnv * Load3(p->i2n) + dtv * Load3(p->i2t);
    }
    float en = p->Kn * dn, et = p->Kt * dt;
    if (en * en > *big)
        *big = en * en;
    if (et * et > *big)
        *big = et * et;
}

__attribute__((always_inline)) inline void EndPatch(const PatchRun *run)
{
    Store3(run->b1->dv, run->dv1);
    Store3(run->b1->dw, run->dw1);
    if (run->b2)
    {
        Store3(run->b2->dv, run->dv2);
        Store3(run->b2->dw, run->dw2);
    }
}

// Patches that share no solver body, solved side by side: none reads what
// another writes, so the result is the one of solving them one after the
// other (the largest change is a maximum, the same in any order), but each
// point's long chain of dependent operations now runs beside the others',
// and the processor fills the one's waits with the others' work.
template <int G> void SolvePatchGroup(VT_ContactPatch *const *patches, float *largest)
{
    PatchRun runs[G];
    int most = 0;
    for (int g = 0; g < G; ++g)
    {
        BeginPatch(&runs[g], patches[g]);
        if (patches[g]->count > most)
            most = patches[g]->count;
    }
    float big = *largest;
    for (int k = 0; k < most; ++k)
    {
        for (int g = 0; g < G; ++g)
        {
            if (k < patches[g]->count)
                SolvePatchPoint(&runs[g], &patches[g]->points[k], &big);
        }
    }
    *largest = big;
    for (int g = 0; g < G; ++g)
        EndPatch(&runs[g]);
}

void SolvePatch(VT_ContactPatch *patch, float *largest)
{
    SolvePatchGroup<1>(&patch, largest);
}

// ---------------------------------------------------------------------------
// Velocity errors from the bodies' integrated velocities

void BodyPointVelocity(const VT_SolverBody *sb, const float *r, float *out)
{
    VT_PointVelocity(sb->body->linearVelocity, sb->body->angularVelocity, r, out);
}

float PatchVelocityError(const VT_ContactPatch *patch, const VT_PatchPoint *p, const float *d)
{
    float v1[4];
    BodyPointVelocity(patch->body1, p->r1, v1);
    float e = VT_Dot3(d, v1);
    if (patch->body2)
    {
        float v2[4];
        BodyPointVelocity(patch->body2, p->r2, v2);
        e -= VT_Dot3(d, v2);
    }
    else
    {
        e -= VT_Dot3(d, p->i2n); // the external body's point velocity
    }
    return e;
}

float SlotImpulse(VT_ImpulseSlot *slot, int readFrame)
{
    if (!slot)
        return 0.0f;
    if (slot->frame != readFrame)
        slot->impulse = 0.0f;
    return slot->impulse;
}

void StoreSlot(VT_ImpulseSlot *slot, int writeFrame, float lambda, float h)
{
    if (!slot)
        return;
    slot->frame = writeFrame;
    slot->impulse = lambda / h;
}

// A patch point's friction impulse is kept as a vector across the contact,
// its two components along the normal's frame in the point's tangent slot
// and in the slot after it: the tangent is chosen anew each sub-step, along
// the sliding, and a number kept without its direction would be applied
// along the new tangent whichever way the old one pointed. From the vector
// the warm start takes the part along the new tangent.
// The frame (u, v) is the patch normal's (VT_ContactFrame), made once for
// all of a patch's points.
float PatchTangentWarmStart(const VT_PatchPoint *p, const float *u, const float *v, int readFrame)
{
    float su = SlotImpulse(&p->slots[1], readFrame);
    float sv = SlotImpulse(&p->slots[2], readFrame);
    return su * VT_Dot3(u, p->t) + sv * VT_Dot3(v, p->t);
}

void StorePatchTangent(VT_PatchPoint *p, const float *u, const float *v, int writeFrame, float h)
{
    StoreSlot(&p->slots[1], writeFrame, p->lambdaT * VT_Dot3(u, p->t), h);
    StoreSlot(&p->slots[2], writeFrame, p->lambdaT * VT_Dot3(v, p->t), h);
}

void WarmStartLinear(VT_LinearRow *row, int readFrame, float h)
{
    row->target -= VT_LinearRowVelocityError(row);
    float lambda = ClampLinear(row, h * SlotImpulse(row->slot, readFrame));
    row->lambda = lambda;
    ApplyLinear(row, lambda);
}
} // namespace

// ---------------------------------------------------------------------------
// Context records

void *VT_ContextAlloc(VT_SolverContext *context, uint32_t size)
{
    uintptr_t start = ((uintptr_t)context->arenaCursor + 15) & ~(uintptr_t)15;
    if (!context->arenaCursor || start > (uintptr_t)context->arenaEnd ||
        size > (uintptr_t)context->arenaEnd - start)
        return nullptr;
    context->arenaCursor = (char *)(start + size);
    memset((void *)start, 0, size);
    return (void *)start;
}

void VT_ResetContextRows(VT_SolverContext *context)
{
    context->arenaCursor = context->arenaMark;
    context->solverBodyHead = context->solverBodyTail = nullptr;
    context->linearRows = {};
    context->pointBlocks = {};
    context->angularRows = {};
    context->frictionSets = {};
    context->contactPatches = {};
}

VT_SolverBody *VT_AddSolverBody(VT_SolverContext *context, VT_Body *body)
{
    VT_SolverBody *sb = (VT_SolverBody *)VT_ContextAlloc(context, sizeof(VT_SolverBody));
    if (!sb)
        return nullptr;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += body->invInertia[k] * body->transform[k][i] * body->transform[k][j];
            sb->invInertiaWorld[i][j] = sum;
        }
    }
    sb->invMass = body->invMass;
    sb->body = body;
    body->solverRecord = sb;
    if (context->solverBodyTail)
        context->solverBodyTail->next = sb;
    else
        context->solverBodyHead = sb;
    context->solverBodyTail = sb;
    return sb;
}

void VT_ReleaseSolverBodies(VT_SolverContext *context)
{
    for (VT_SolverBody *sb = context->solverBodyHead; sb; sb = sb->next)
        sb->body->solverRecord = nullptr;
}

template <typename Row> static void Append(VT_RowList<Row> *list, Row *row)
{
    if (list->tail)
        list->tail->next = row;
    else
        list->head = row;
    list->tail = row;
}

// ---------------------------------------------------------------------------
// Set-up

void VT_SetupLinearRow(VT_LinearRow *row, VT_Body *bodyA, const float *pA, VT_Body *bodyB, const float *pB,
                       const float *n, VT_ImpulseSlot *slot, const float *lever)
{
    PointPair pair;
    if (!PairPoints(bodyA, pA, bodyB, pB, &pair))
    {
        // Two external bodies: a row that moves nothing.
        memset(row, 0, sizeof(*row));
        row->K = 1.0f;
        return;
    }
    VT_SolverBody *b1 = pair.body1->solverRecord;
    VT_SolverBody *b2 = pair.body2 ? pair.body2->solverRecord : nullptr;
    row->body1 = b1;
    row->body2 = b2;
    if (pair.swapped)
        Neg(row->n, n);
    else
        Set(row->n, n);
    Set(row->r1, pair.r1);
    Set(row->r2, pair.r2);
    row->flags = 0;
    row->slot = slot;
    row->lambda = 0.0f;
    float arm[4] = {row->r1[0], row->r1[1], row->r1[2], 0.0f};
    if (lever)
    {
        for (int i = 0; i < 3; ++i)
            arm[i] += lever[i];
    }
    row->K = RowResponse(b1, b2, pair, arm, row->n, row->w1, row->w2);
}

void VT_SetupAngularRow(VT_AngularRow *row, VT_Body *bodyA, const float *uA, VT_Body *bodyB, const float *uB,
                        const float *axis, VT_ImpulseSlot *slot)
{
    bool swapped = !(bodyA && bodyA->solverRecord);
    VT_Body *body1 = swapped ? bodyB : bodyA;
    VT_Body *body2 = swapped ? bodyA : bodyB;
    memset(row, 0, sizeof(*row));
    row->K = 1.0e30f;
    if (!body1 || !body1->solverRecord)
        return;
    VT_SolverBody *b1 = body1->solverRecord;
    VT_SolverBody *b2 = body2 ? body2->solverRecord : nullptr;
    row->body1 = b1;
    row->body2 = b2;
    Set(row->u1, swapped ? uB : uA);
    Set(row->u2, swapped ? uA : uB);
    if (swapped)
        Neg(row->a, axis);
    else
        Set(row->a, axis);
    row->slot = slot;
    MulInertia(b1, row->a, row->i1a);
    float K = VT_Dot3(row->a, row->i1a);
    if (b2)
    {
        MulInertia(b2, row->a, row->i2a);
        K += VT_Dot3(row->a, row->i2a);
    }
    else if (body2)
    {
        Set(row->i2a, body2->angularVelocity);
    }
    row->K = K > 1.0e-12f && isfinite(K) ? K : 1.0e30f;
}

void VT_SetupPointBlock(VT_PointBlock *block, VT_Body *bodyA, const float *pA, VT_Body *bodyB, const float *pB,
                        VT_ImpulseSlot *slots, float h, bool soft, float stiffness, float damping)
{
    memset(block, 0, sizeof(*block));
    PointPair pair;
    if (!PairPoints(bodyA, pA, bodyB, pB, &pair))
        return;
    VT_SolverBody *b1 = pair.body1->solverRecord;
    VT_SolverBody *b2 = pair.body2 ? pair.body2->solverRecord : nullptr;
    block->body1 = b1;
    block->body2 = b2;
    block->slots = slots;
    Set(block->r1, pair.r1);
    Set(block->r2, pair.r2);
    float K[3][3] = {};
    for (int k = 0; k < 3; ++k)
    {
        float e[4] = {0, 0, 0, 0};
        e[k] = 1.0f;
        float c[4], t[4];
        VT_Cross3(block->r1, e, c);
        MulInertia(b1, c, block->w[2 * k]);
        VT_Cross3(block->w[2 * k], block->r1, t);
        for (int i = 0; i < 3; ++i)
            K[i][k] = b1->invMass * e[i] + t[i];
        if (b2)
        {
            VT_Cross3(block->r2, e, c);
            MulInertia(b2, c, block->w[2 * k + 1]);
            VT_Cross3(block->w[2 * k + 1], block->r2, t);
            for (int i = 0; i < 3; ++i)
                K[i][k] += b2->invMass * e[i] + t[i];
        }
    }
    if (!b2)
        Set(block->w[1], pair.v2);

    // Position error: (x1 + r1) - (x2 + r2), or the stored world point.
    float error[3];
    const float *x1 = Position(pair.body1);
    for (int i = 0; i < 3; ++i)
    {
        float p2 = b2 ? Position(pair.body2)[i] + block->r2[i] : block->r2[i];
        error[i] = x1[i] + block->r1[i] - p2;
    }
    if (soft)
    {
        float denominator = h * (h * stiffness) + h * damping;
        float s = denominator > 0.0f ? 1.0f / denominator : 0.0f;
        block->softness = s;
        for (int i = 0; i < 3; ++i)
        {
            K[i][i] += s;
            block->target[i] = -(h * h * stiffness * s / h) * error[i];
        }
    }
    else
    {
        float scale = -0.5f / (h > 1.0f / 240.0f ? h : 1.0f / 240.0f);
        for (int i = 0; i < 3; ++i)
            block->bias[i] = scale * error[i];
        // The rows hold the two points' velocities together, but the step
        // moves a point along the arc of its body's turn, not along that
        // velocity, so the points drift apart by the difference of their
        // turns (TurnDrift) unless the velocities make it up: without that a
        // 40-unit lever turning at 20 radians a second came apart at its
        // pivot by 3 units a step. A body with a solver body has its part
        // taken at every solve from the velocity it has then (SolveBlock),
        // since the rows change its turn (a limit may stop it); an external
        // body's turn is fixed, and its part goes into the target here.
        if (pair.body2 && !b2)
        {
            float offset[3], turn2[3];
            for (int i = 0; i < 3; ++i)
                offset[i] = block->r2[i] - Position(pair.body2)[i];
            TurnDrift(pair.body2->angularVelocity, offset, h, turn2);
            float weight = TurnWeight(pair.body2->angularVelocity, h);
            for (int i = 0; i < 3; ++i)
                block->target[i] = weight * turn2[i] / h;
        }
    }
    for (int i = 0; i < 3; ++i)
        block->diagK[i] = K[i][i];
    // Cofactors over the determinant; a singular block moves nothing rather
    // than spreading infinities.
    float c00 = K[1][1] * K[2][2] - K[1][2] * K[2][1];
    float c01 = K[1][2] * K[2][0] - K[1][0] * K[2][2];
    float c02 = K[1][0] * K[2][1] - K[1][1] * K[2][0];
    float det = K[0][0] * c00 + K[0][1] * c01 + K[0][2] * c02;
    if (!(fabsf(det) > 1.0e-30f) || !isfinite(det))
        return;
    float inv = 1.0f / det;
    block->invK[0][0] = c00 * inv;
    block->invK[1][0] = c01 * inv;
    block->invK[2][0] = c02 * inv;
    block->invK[0][1] = (K[0][2] * K[2][1] - K[0][1] * K[2][2]) * inv;
    block->invK[1][1] = (K[0][0] * K[2][2] - K[0][2] * K[2][0]) * inv;
    block->invK[2][1] = (K[0][1] * K[2][0] - K[0][0] * K[2][1]) * inv;
    block->invK[0][2] = (K[0][1] * K[1][2] - K[0][2] * K[1][1]) * inv;
    block->invK[1][2] = (K[0][2] * K[1][0] - K[0][0] * K[1][2]) * inv;
    block->invK[2][2] = (K[0][0] * K[1][1] - K[0][1] * K[1][0]) * inv;
}

float VT_LinearRowPositionError(const VT_LinearRow *row)
{
    if (!row->body1)
        return 0.0f;
    const float *x1 = Position(row->body1->body);
    float p[3];
    for (int i = 0; i < 3; ++i)
    {
        float p2 = row->body2 ? Position(row->body2->body)[i] + row->r2[i] : row->r2[i];
        p[i] = x1[i] + row->r1[i] - p2;
    }
    return VT_Dot3(row->n, p);
}

float VT_LinearRowVelocityError(const VT_LinearRow *row)
{
    if (!row->body1)
        return 0.0f;
    float v1[4];
    BodyPointVelocity(row->body1, row->r1, v1);
    float e = VT_Dot3(row->n, v1);
    if (row->body2)
    {
        float v2[4];
        BodyPointVelocity(row->body2, row->r2, v2);
        e -= VT_Dot3(row->n, v2);
    }
    else
    {
        e -= VT_Dot3(row->n, row->w2);
    }
    return e;
}

void VT_LinearRowResponse(const VT_LinearRow *row, float *out)
{
    float t[4];
    VT_Cross3(row->w1, row->r1, t);
    for (int i = 0; i < 3; ++i)
        out[i] = row->body1->invMass * row->n[i] + t[i];
    if (row->body2)
    {
        VT_Cross3(row->w2, row->r2, t);
        for (int i = 0; i < 3; ++i)
            out[i] += row->body2->invMass * row->n[i] + t[i];
    }
}

float VT_LinearRowTrialImpulse(VT_LinearRow *row)
{
    if (!row->body1)
        return 0.0f;
    float j = RelativeCorrection(row);
    uint32_t flags = row->flags;
    float trial = ClampLinear(row, row->lambda + (row->target - j - row->softness * row->lambda) / row->K);
    row->flags = flags;
    return trial;
}

VT_LinearRow *VT_AddLinearRow(VT_SolverContext *context)
{
    VT_LinearRow *row = (VT_LinearRow *)VT_ContextAlloc(context, sizeof(VT_LinearRow));
    if (row)
    {
        row->K = 1.0e30f;
        Append(&context->linearRows, row);
    }
    return row;
}

VT_AngularRow *VT_AddAngularRow(VT_SolverContext *context, VT_Body *bodyA, const float *vectorA, VT_Body *bodyB,
                                const float *vectorB, const float *axis, VT_ImpulseSlot *slot)
{
    if (!(bodyA && bodyA->solverRecord) && !(bodyB && bodyB->solverRecord))
        return nullptr;
    VT_AngularRow *row = (VT_AngularRow *)VT_ContextAlloc(context, sizeof(VT_AngularRow));
    if (!row)
        return nullptr;
    VT_SetupAngularRow(row, bodyA, vectorA, bodyB, vectorB, axis, slot);
    Append(&context->angularRows, row);
    return row;
}

VT_PointBlock *VT_AddPointRows(VT_SolverContext *context, VT_Body *bodyA, const float *worldAnchorA, VT_Body *bodyB,
                               const float *worldAnchorB, VT_ImpulseSlot *slots, float dt, bool soft, float stiffness,
                               float damping)
{
    if (!(bodyA && bodyA->solverRecord) && !(bodyB && bodyB->solverRecord))
        return nullptr;
    VT_PointBlock *block = (VT_PointBlock *)VT_ContextAlloc(context, sizeof(VT_PointBlock));
    if (!block)
        return nullptr;
    float pA[3], pB[3];
    for (int i = 0; i < 3; ++i)
    {
        pA[i] = worldAnchorA[i] - (bodyA ? Position(bodyA)[i] : 0.0f);
        pB[i] = worldAnchorB[i] - (bodyB ? Position(bodyB)[i] : 0.0f);
    }
    VT_SetupPointBlock(block, bodyA, pA, bodyB, pB, slots, dt, soft, stiffness, damping);
    Append(&context->pointBlocks, block);
    return block;
}

VT_FrictionRowSet *VT_AddFrictionRowSet(VT_SolverContext *context)
{
    VT_FrictionRowSet *set = (VT_FrictionRowSet *)VT_ContextAlloc(context, sizeof(VT_FrictionRowSet));
    if (set)
    {
        set->normal.K = 1.0e30f;
        Append(&context->frictionSets, set);
    }
    return set;
}

VT_ContactPatch *VT_AddContactPatch(VT_SolverContext *context, int pointCount)
{
    if (pointCount < 0 || pointCount > 5)
        return nullptr;
    VT_ContactPatch *patch = (VT_ContactPatch *)VT_ContextAlloc(context, sizeof(VT_ContactPatch));
    if (!patch)
        return nullptr;
    patch->points = (VT_PatchPoint *)VT_ContextAlloc(context, sizeof(VT_PatchPoint) * (uint32_t)pointCount);
    if (pointCount && !patch->points)
        return nullptr;
    patch->count = pointCount;
    Append(&context->contactPatches, patch);
    return patch;
}

void VT_SetupPatchPoint(VT_ContactPatch *patch, VT_PatchPoint *p, VT_Body *bodyA, const float *pA, VT_Body *bodyB,
                        const float *pB, const float *tangent, VT_ImpulseSlot *slots)
{
    memset(p, 0, sizeof(*p));
    p->slots = slots;
    // The normal's row and the tangent's, as VT_SetupLinearRow makes them,
    // from one pairing of the points.
    PointPair pair;
    if (!PairPoints(bodyA, pA, bodyB, pB, &pair))
        return;
    VT_SolverBody *b1 = pair.body1->solverRecord;
    VT_SolverBody *b2 = pair.body2 ? pair.body2->solverRecord : nullptr;
    // The patch's normal is already body 1's: a swap would turn it round.
    patch->body1 = b1;
    patch->body2 = b2;
    float n[4], t[4];
    if (pair.swapped)
    {
        Neg(n, patch->n);
        Neg(t, tangent);
    }
    else
    {
        Set(n, patch->n);
        Set(t, tangent);
    }
    Set(p->r1, pair.r1);
    Set(p->r2, pair.r2);
    Set(p->t, t);
    p->Kn = RowResponse(b1, b2, pair, pair.r1, n, p->i1n, p->i2n);
    p->Kt = RowResponse(b1, b2, pair, pair.r1, t, p->i1t, p->i2t);
    p->invKn = 1.0f / p->Kn;
    p->invKt = 1.0f / p->Kt;
    float cn[4];
    VT_Cross3(p->r1, n, cn);
    float knt = VT_Dot3(cn, p->i1t);
    if (b2)
    {
        VT_Cross3(p->r2, n, cn);
        knt += VT_Dot3(cn, p->i2t);
    }
    p->Knt = knt;
}

// ---------------------------------------------------------------------------
// The sweeps and the sub-step

namespace
{
// The order a sweep takes the contact patches in: the list's, with a patch
// taken forward to be solved beside an earlier one when it shares no solver
// body with that one nor with any patch it is taken past. Moving a patch
// past patches it shares no body with changes nothing they compute, so every
// impulse is the list order's own.
constexpr int kGroupSize = 4;

struct LaneGroup;

struct PatchStep
{
    VT_ContactPatch *patches[kGroupSize];
    int count;
    LaneGroup *lanes;   // the group's points lane by lane, or null (solved from the points)
};

struct PatchSchedule
{
    PatchStep *steps;
    int count;
};

// How far ahead partners are looked for: a pile's patches come in the order
// of their pairs, a box's few patches after one another.
constexpr int kPartnerWindow = 32;

inline bool ShareABody(const VT_ContactPatch *a, const VT_ContactPatch *b)
{
    return a->body1 == b->body1 || a->body1 == b->body2 || (a->body2 && (a->body2 == b->body1 || a->body2 == b->body2));
}

bool g_patchLanes = true;

// Carved from the context's arena after the rows; without room the sweeps
// take the list as it stands (the same impulses, one patch at a time).
bool SchedulePatches(VT_SolverContext *context, PatchSchedule *out)
{
    out->steps = nullptr;
    out->count = 0;
    int n = 0;
    for (VT_ContactPatch *patch = context->contactPatches.head; patch; patch = patch->next)
        n += patch->body1 != nullptr;
    if (n < 2)
        return false;
    char *mark = context->arenaCursor;
    VT_ContactPatch **list = (VT_ContactPatch **)VT_ContextAlloc(context, (uint32_t)n * sizeof(VT_ContactPatch *));
    PatchStep *steps = (PatchStep *)VT_ContextAlloc(context, (uint32_t)n * sizeof(PatchStep));
    if (!list || !steps)
    {
        context->arenaCursor = mark;
        return false;
    }
    int k = 0;
    for (VT_ContactPatch *patch = context->contactPatches.head; patch; patch = patch->next)
    {
        if (patch->body1)
            list[k++] = patch;
    }
    // A patch taken forward leaves a null in the list.
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        if (!list[i])
            continue;
        PatchStep &step = steps[count++];
        step.patches[0] = list[i];
        step.count = 1;
        int end = i + kPartnerWindow < n ? i + kPartnerWindow : n - 1;
        for (int j = i + 1; j <= end && step.count < kGroupSize; ++j)
        {
            if (!list[j])
                continue;
            bool apart = true;
            for (int g = 0; apart && g < step.count; ++g)
                apart = !ShareABody(list[j], step.patches[g]);
            for (int m = i + 1; apart && m < j; ++m)
                apart = !list[m] || !ShareABody(list[j], list[m]);
            if (apart)
            {
                step.patches[step.count++] = list[j];
                list[j] = nullptr;
            }
        }
    }
    out->steps = steps;
    out->count = count;
    return true;
}

// ---------------------------------------------------------------------------
// Groups solved lane by lane
//
// A group's patches share no body, so the points of up to four of them are
// solved by one sequence of vector instructions, a patch a lane: the lanes
// hold its k-th point, its bodies' corrections and its own numbers. Each
// lane makes exactly the operations SolvePatchPoint makes for its point, in
// the same order and at the same precision. What a lane must leave alone
// (the corrections of a patch with fewer points than the row, an external
// body 2's terms) it changes by a zero that leaves every value as it is,
// the sign of a zero too: x + -0 and x - +0 are x. So every impulse and
// correction is the one-patch-at-a-time solve's to the bit. The points are
// copied into lanes once a pass pair (the targets again when the position
// biases join them), the bodies' velocities gathered and scattered once a
// group and sweep. The lanes take 128 bytes a point beside the points' own
// 156, from memory of their own (below), so the rows keep the whole slice.

struct LaneRow
{
    Lanes r1[3], r2[3], t[3], i1n[3], i2n[3], i1t[3], i2t[3];
    Lanes lambdaN, lambdaT, targetN, targetT, invKn, invKt, Knt, Kn, Kt;
    LaneOrder active;   // all bits set in the lanes whose patch has this point
    LaneOrder keep;     // -0 in the lanes of a patch without it: x + -0 is x, zeros' signs too
};

struct LaneGroup
{
    VT_SolverBody *b1[kGroupSize];
    VT_SolverBody *b2[kGroupSize];   // null: an external body 2, or no patch in the lane
    Lanes n[3], mu, m1, m2;
    LaneOrder two;   // lanes whose body 2 has a solver body
    bool anyTwo;
    int rowCount;
    int fullRows;   // rows every patch of the group has a point in
    LaneRow *rows;
};

const float kNoBody[4] = {};

// a, b, c, d the rows of a 4 x 4 block; out their columns.
inline void Transpose(Lanes a, Lanes b, Lanes c, Lanes d, Lanes *out)
{
    const LaneOrder low = {0, 4, 1, 5}, high = {2, 6, 3, 7}, first = {0, 1, 4, 5}, second = {2, 3, 6, 7};
    Lanes ab0 = __builtin_shuffle(a, b, low), cd0 = __builtin_shuffle(c, d, low);
    Lanes ab1 = __builtin_shuffle(a, b, high), cd1 = __builtin_shuffle(c, d, high);
    out[0] = __builtin_shuffle(ab0, cd0, first);
    out[1] = __builtin_shuffle(ab0, cd0, second);
    out[2] = __builtin_shuffle(ab1, cd1, first);
    out[3] = __builtin_shuffle(ab1, cd1, second);
}

// One vector of each lane's body (dv or dw, at the offset given) as x, y, z
// and the fourth floats, which go back as they came.
inline void GatherLanes(VT_SolverBody *const *bodies, size_t offset, Lanes *xyzw)
{
    auto row = [&](int g) { return Load3(bodies[g] ? (const float *)((const char *)bodies[g] + offset) : kNoBody); };
    Transpose(row(0), row(1), row(2), row(3), xyzw);
}

inline void ScatterLanes(VT_SolverBody *const *bodies, size_t offset, const Lanes *xyzw)
{
    Lanes rows[kGroupSize];
    Transpose(xyzw[0], xyzw[1], xyzw[2], xyzw[3], rows);
    auto put = [&](int g) {
        if (bodies[g])
            memcpy((char *)bodies[g] + offset, &rows[g], sizeof(Lanes));
    };
    put(0), put(1), put(2), put(3);
}

// A body's correction in lanes: dv and dw by component, and the fourth
// floats of both, which go back as they came.
struct LaneBody
{
    Lanes vx, vy, vz, wx, wy, wz, v4, w4;
};

inline void GatherBody(VT_SolverBody *const *bodies, LaneBody *out)
{
    Lanes c[4];
    GatherLanes(bodies, offsetof(VT_SolverBody, dv), c);
    out->vx = c[0], out->vy = c[1], out->vz = c[2], out->v4 = c[3];
    GatherLanes(bodies, offsetof(VT_SolverBody, dw), c);
    out->wx = c[0], out->wy = c[1], out->wz = c[2], out->w4 = c[3];
}

inline void ScatterBody(VT_SolverBody *const *bodies, const LaneBody &in)
{
    const Lanes v[4] = {in.vx, in.vy, in.vz, in.v4}, w[4] = {in.wx, in.wy, in.wz, in.w4};
    ScatterLanes(bodies, offsetof(VT_SolverBody, dv), v);
    ScatterLanes(bodies, offsetof(VT_SolverBody, dw), w);
}

// The point's velocity from a body's correction, v + w x r, as Cross makes
// it, and its dot products with n and t summed (x + y) + z.
__attribute__((always_inline)) inline void LaneDots(const LaneBody &b, const Lanes *r, const Lanes *n,
                                                    const Lanes *t, Lanes *jn, Lanes *jt)
{
    const Lanes px = b.vx + (b.wy * r[2] - b.wz * r[1]);
    const Lanes py = b.vy + (b.wz * r[0] - b.wx * r[2]);
    const Lanes pz = b.vz + (b.wx * r[1] - b.wy * r[0]);
    *jn = (n[0] * px + n[1] * py) + n[2] * pz;
    *jt = (t[0] * px + t[1] * py) + t[2] * pz;
}

inline Lanes Masked(Lanes value, LaneOrder mask)
{
    return (Lanes)((LaneOrder)value & mask);
}

// What a lane adds to a correction: the value, or -0 in a lane without the
// point, and what it takes away: the value, or +0.
inline Lanes Added(Lanes value, const LaneRow &row)
{
    return (Lanes)(((LaneOrder)value & row.active) | row.keep);
}

// SolvePatchPoint on four lanes. Partial: some lanes' patches lack the
// point (lanes without a patch have no bodies to write).
template <bool Two, bool Partial>
__attribute__((always_inline)) inline void SolveLaneRow(const LaneGroup &group, LaneRow &row, LaneBody &b1,
                                                        LaneBody &b2, Lanes *big)
{
    const Lanes *n = group.n;
    Lanes jn, jt;
    LaneDots(b1, row.r1, n, row.t, &jn, &jt);
    if (Two)
    {
        Lanes jn2, jt2;
        LaneDots(b2, row.r2, n, row.t, &jn2, &jt2);
        // An external body's lane takes away +0, which leaves it as it is.
        jn = jn - Masked(jn2, group.two);
        jt = jt - Masked(jt2, group.two);
    }
    const Lanes zero = {};
    const Lanes lambdaN = row.lambdaN, lambdaT = row.lambdaT;
    Lanes ln = lambdaN - (jn - row.targetN) * row.invKn;
    ln = zero < ln ? zero : ln;
    Lanes lt = lambdaT - ((ln - lambdaN) * row.Knt + jt - row.targetT) * row.invKt;
    const Lanes limit = -ln * group.mu, lower = -limit;
    const Lanes inner = limit < lt ? limit : lt;
    lt = lt < lower ? lower : inner;
    const Lanes dn = ln - lambdaN, dt = lt - lambdaT;
    row.lambdaN = ln;
    row.lambdaT = lt;
    const Lanes pushX = dn * n[0] + dt * row.t[0];
    const Lanes pushY = dn * n[1] + dt * row.t[1];
    const Lanes pushZ = dn * n[2] + dt * row.t[2];
    auto add = [&row](Lanes value) { return Partial ? Added(value, row) : value; };
    auto take = [&row](Lanes value) { return Partial ? Masked(value, row.active) : value; };
    b1.vx = b1.vx + add(group.m1 * pushX);
    b1.vy = b1.vy + add(group.m1 * pushY);
    b1.vz = b1.vz + add(group.m1 * pushZ);
    b1.wx = b1.wx + add(dn * row.i1n[0] + dt * row.i1t[0]);
    b1.wy = b1.wy + add(dn * row.i1n[1] + dt * row.i1t[1]);
    b1.wz = b1.wz + add(dn * row.i1n[2] + dt * row.i1t[2]);
    if (Two)
    {
        b2.vx = b2.vx - take(group.m2 * pushX);
        b2.vy = b2.vy - take(group.m2 * pushY);
        b2.vz = b2.vz - take(group.m2 * pushZ);
        b2.wx = b2.wx - take(dn * row.i2n[0] + dt * row.i2t[0]);
        b2.wy = b2.wy - take(dn * row.i2n[1] + dt * row.i2t[1]);
        b2.wz = b2.wz - take(dn * row.i2n[2] + dt * row.i2t[2]);
    }
    // A lane without this point changed nothing: its Kn and Kt are 0.
    const Lanes en = row.Kn * dn, et = row.Kt * dt;
    const Lanes en2 = en * en, et2 = et * et;
    *big = en2 > *big ? en2 : *big;
    *big = et2 > *big ? et2 : *big;
}

template <bool Two> void SolveLaneGroupRows(LaneGroup *group, float *largest)
{
    LaneBody b1, b2;
    GatherBody(group->b1, &b1);
    if (Two)
        GatherBody(group->b2, &b2);
    Lanes big = Splat(*largest);
    int k = 0;
    for (; k < group->fullRows; ++k)
        SolveLaneRow<Two, false>(*group, group->rows[k], b1, b2, &big);
    for (; k < group->rowCount; ++k)
        SolveLaneRow<Two, true>(*group, group->rows[k], b1, b2, &big);
    for (int g = 0; g < kGroupSize; ++g)
    {
        if (big[g] > *largest)
            *largest = big[g];
    }
    ScatterBody(group->b1, b1);
    if (Two)
        ScatterBody(group->b2, b2);
}

void SolveLaneGroup(LaneGroup *group, float *largest)
{
    if (group->anyTwo)
        SolveLaneGroupRows<true>(group, largest);
    else
        SolveLaneGroupRows<false>(group, largest);
}

inline void PutLanes(Lanes *out, int g, const float *v)
{
    for (int i = 0; i < 3; ++i)
        out[i][g] = v[i];
}

// The lanes live in memory of their own, one block a thread, so that they
// never take the rows' room in the context's slice: they are only alive
// within one solve on one thread. The block grows to what a solve needs, up
// to kLaneBlockLimit, and is kept for the thread's life (worker threads last
// as long as the process); past that limit, or when the system has no memory, groups
// are carved from the context's arena, and a group without room there
// stays with its points (the same impulses, only slower).
constexpr uint32_t kLaneBlockLimit = 8u << 20;
uint32_t g_laneBlockLimit = kLaneBlockLimit;

static_assert(sizeof(LaneGroup) % 16 == 0 && sizeof(LaneRow) % 16 == 0, "lane carves stay 16-byte aligned");

struct LaneBlock
{
    char *base;   // 16-byte aligned
    uint32_t size;
    uint32_t room;   // what this solve may carve: the size, or less under a lower limit
    uint32_t used;
};

thread_local LaneBlock tls_laneBlock;

inline uint32_t LaneGroupBytes(int rowCount)
{
    return (uint32_t)(sizeof(LaneGroup) + (size_t)rowCount * sizeof(LaneRow));
}

// The group's extent in rows: the most points and the fewest of its patches.
inline void LaneGroupRows(const PatchStep &step, int *rowCount, int *fullRows)
{
    *rowCount = 0, *fullRows = VT_MAX_MANIFOLD_POINTS;
    for (int g = 0; g < step.count; ++g)
    {
        *rowCount = step.patches[g]->count > *rowCount ? step.patches[g]->count : *rowCount;
        *fullRows = step.patches[g]->count < *fullRows ? step.patches[g]->count : *fullRows;
    }
}

// Empties the thread's block, grown first to at least need bytes where it
// may be; a block that cannot grow keeps what it has.
LaneBlock *ReadyLaneBlock(uint32_t need)
{
    LaneBlock *block = &tls_laneBlock;
    const uint32_t limit = g_laneBlockLimit;
    block->used = 0;
    // A solve that needs more than the limit still gets a block of the limit,
    // so every thread's block ends the same whatever it solved before.
    if (need > block->size && block->size < limit)
    {
        // Room to spare, so that a pile that grows a little does not grow it again.
        uint32_t size = need < limit && need / 4 < limit - need ? need + need / 4 : limit;
        void *base = VT_PlatformAlignedAlloc(size, 16);
        if (base)
        {
            VT_PlatformAlignedFree(block->base);
            block->base = (char *)base;
            block->size = size;
        }
    }
    block->room = block->size < limit ? block->size : limit;
    return block;
}

void *LaneAlloc(LaneBlock *block, VT_SolverContext *context, uint32_t size)
{
    // Sizes are multiples of 16, so every carve stays aligned.
    if (block->base && size <= block->room - block->used)
    {
        void *at = block->base + block->used;
        block->used += size;
        return at;
    }
    return VT_ContextAlloc(context, size);
}

// The lanes of the schedule's groups of two patches or more; a group
// without room stays with its points.
void PackLanes(VT_SolverContext *context, PatchSchedule *schedule)
{
    uint32_t need = 0;
    for (int s = 0; s < schedule->count && g_patchLanes; ++s)
    {
        const PatchStep &step = schedule->steps[s];
        int rowCount, fullRows;
        LaneGroupRows(step, &rowCount, &fullRows);
        if (step.count >= 2 && need <= g_laneBlockLimit)
            need += LaneGroupBytes(rowCount);
    }
    LaneBlock *block = ReadyLaneBlock(need);
    for (int s = 0; s < schedule->count; ++s)
    {
        PatchStep &step = schedule->steps[s];
        step.lanes = nullptr;
        if (step.count < 2 || !g_patchLanes)
            continue;
        int rowCount, fullRows;
        LaneGroupRows(step, &rowCount, &fullRows);
        LaneGroup *group = (LaneGroup *)LaneAlloc(block, context, LaneGroupBytes(rowCount));
        if (!group)
            continue;
        memset(group, 0, LaneGroupBytes(rowCount));
        LaneRow *rows = (LaneRow *)(group + 1);
        // Everything starts zero: an empty lane solves nothing into nothing.
        group->rows = rows;
        group->rowCount = rowCount;
        group->fullRows = fullRows;
        for (int k = 0; k < rowCount; ++k)
            rows[k].keep = LaneOrder{} | (int)0x80000000;
        for (int g = 0; g < step.count; ++g)
        {
            const VT_ContactPatch *patch = step.patches[g];
            group->b1[g] = patch->body1;
            group->b2[g] = patch->body2;
            group->two[g] = patch->body2 ? -1 : 0;
            group->anyTwo = group->anyTwo || patch->body2;
            PutLanes(group->n, g, patch->n);
            group->mu[g] = patch->mu;
            group->m1[g] = patch->body1->invMass;
            group->m2[g] = patch->body2 ? patch->body2->invMass : 0.0f;
            for (int k = 0; k < patch->count; ++k)
            {
                const VT_PatchPoint *p = &patch->points[k];
                LaneRow &row = rows[k];
                PutLanes(row.r1, g, p->r1);
                PutLanes(row.t, g, p->t);
                PutLanes(row.i1n, g, p->i1n);
                PutLanes(row.i1t, g, p->i1t);
                if (patch->body2)
                {
                    PutLanes(row.r2, g, p->r2);
                    PutLanes(row.i2n, g, p->i2n);
                    PutLanes(row.i2t, g, p->i2t);
                }
                row.lambdaN[g] = p->lambdaN;
                row.lambdaT[g] = p->lambdaT;
                row.targetN[g] = p->targetN;
                row.targetT[g] = p->targetT;
                row.invKn[g] = p->invKn;
                row.invKt[g] = p->invKt;
                row.Knt[g] = p->Knt;
                row.Kn[g] = p->Kn;
                row.Kt[g] = p->Kt;
                row.active[g] = -1;
                row.keep[g] = 0;
            }
        }
        step.lanes = group;
    }
}

// The impulses back to the points, for the slots; with refresh, instead, the
// points' normal targets into the lanes (the position biases have joined
// them; the impulses went back after the pass before, and the slots' store
// and the biases leave them as they are).
void UnpackLanes(const PatchSchedule *schedule, bool refreshTargets)
{
    for (int s = 0; s < schedule->count; ++s)
    {
        const PatchStep &step = schedule->steps[s];
        if (!step.lanes)
            continue;
        for (int g = 0; g < step.count; ++g)
        {
            VT_ContactPatch *patch = step.patches[g];
            for (int k = 0; k < patch->count; ++k)
            {
                VT_PatchPoint *p = &patch->points[k];
                LaneRow &row = step.lanes->rows[k];
                if (refreshTargets)
                {
                    row.targetN[g] = p->targetN;
                    continue;
                }
                p->lambdaN = row.lambdaN[g];
                p->lambdaT = row.lambdaT[g];
            }
        }
    }
}

int IterateRows(VT_SolverContext *context, int sweeps, float threshold, const PatchSchedule *schedule)
{
    float largest = 2.0f * threshold;
    int count = 0;
    while (count <= sweeps && threshold < largest)
    {
        ++count;
        largest = 0.0f;
        for (VT_LinearRow *row = context->linearRows.head; row; row = row->next)
        {
            if (row->body1)
                SolveLinear(row, &largest);
        }
        for (VT_PointBlock *block = context->pointBlocks.head; block; block = block->next)
        {
            if (block->body1)
                SolveBlock(block, context->subStepLength, &largest);
        }
        for (VT_AngularRow *row = context->angularRows.head; row; row = row->next)
        {
            if (row->body1)
                SolveAngular(row, &largest);
        }
        for (VT_FrictionRowSet *set = context->frictionSets.head; set; set = set->next)
        {
            if (set->normal.body1)
                SolveFrictionSet(set, &largest);
        }
        if (schedule)
        {
            for (int i = 0; i < schedule->count; ++i)
            {
                const PatchStep &step = schedule->steps[i];
                if (step.lanes)
                {
                    SolveLaneGroup(step.lanes, &largest);
                    continue;
                }
                switch (step.count)
                {
                case 4:
                    SolvePatchGroup<4>(step.patches, &largest);
                    break;
                case 3:
                    SolvePatchGroup<3>(step.patches, &largest);
                    break;
                case 2:
                    SolvePatchGroup<2>(step.patches, &largest);
                    break;
                default:
                    SolvePatch(step.patches[0], &largest);
                    break;
                }
            }
        }
        else
        {
            for (VT_ContactPatch *patch = context->contactPatches.head; patch; patch = patch->next)
            {
                if (patch->body1)
                    SolvePatch(patch, &largest);
            }
        }
    }
    return count;
}
} // namespace

void VT_SetPatchLanes(bool on)
{
    g_patchLanes = on;
}

void VT_SetLaneBlockLimit(uint32_t bytes)
{
    g_laneBlockLimit = bytes < kLaneBlockLimit ? bytes : kLaneBlockLimit;
}

int VT_IterateRows(VT_SolverContext *context, int sweeps, float threshold)
{
    return IterateRows(context, sweeps, threshold, nullptr);
}

int VT_IterateRowsSideBySide(VT_SolverContext *context, int sweeps, float threshold)
{
    char *cursor = context->arenaCursor;
    PatchSchedule schedule;
    bool grouped = SchedulePatches(context, &schedule);
    if (grouped)
        PackLanes(context, &schedule);
    int count = IterateRows(context, sweeps, threshold, grouped ? &schedule : nullptr);
    if (grouped)
        UnpackLanes(&schedule, false);
    context->arenaCursor = cursor;
    return count;
}

// Each row loses its current velocity error from its target and starts from
// its slot's impulse when the slot was written in the read frame.
void VT_WarmStartRows(VT_SolverContext *context)
{
    float h = context->subStepLength;
    int fr = context->readFrame;
    for (VT_LinearRow *row = context->linearRows.head; row; row = row->next)
    {
        if (row->body1)
            WarmStartLinear(row, fr, h);
    }
    for (VT_PointBlock *block = context->pointBlocks.head; block; block = block->next)
    {
        if (!block->body1)
            continue;
        float v[4];
        BodyPointVelocity(block->body1, block->r1, v);
        float v2[4];
        if (block->body2)
            BodyPointVelocity(block->body2, block->r2, v2);
        else
            Set(v2, block->w[1]);
        float lambda[3];
        for (int i = 0; i < 3; ++i)
        {
            block->target[i] -= v[i] - v2[i];
            lambda[i] = h * SlotImpulse(block->slots ? &block->slots[i] : nullptr, fr);
            block->P[i] = lambda[i];
        }
        ApplyBlock(block, lambda);
    }
    for (VT_AngularRow *row = context->angularRows.head; row; row = row->next)
    {
        if (!row->body1)
            continue;
        float e = VT_Dot3(row->a, row->body1->body->angularVelocity);
        e -= row->body2 ? VT_Dot3(row->a, row->body2->body->angularVelocity) : VT_Dot3(row->a, row->i2a);
        row->target -= e;
        float lambda = ClampPlain(h * SlotImpulse(row->slot, fr), row->lower, row->upper);
        row->lambda = lambda;
        ApplyAngular(row, lambda);
    }
    for (VT_FrictionRowSet *set = context->frictionSets.head; set; set = set->next)
    {
        if (!set->normal.body1)
            continue;
        WarmStartLinear(&set->normal, fr, h);
        if (set->friction1)
            WarmStartLinear(set->friction1, fr, h);
        if (set->friction1 && set->friction2)
        {
            WarmStartLinear(set->friction2, fr, h);
            ProjectCone(set);
        }
    }
    for (VT_ContactPatch *patch = context->contactPatches.head; patch; patch = patch->next)
    {
        if (!patch->body1)
            continue;
        float u[4], v[4];
        VT_ContactFrame(patch->n, u, v);
        for (int k = 0; k < patch->count; ++k)
        {
            VT_PatchPoint *p = &patch->points[k];
            p->targetN -= PatchVelocityError(patch, p, patch->n);
            p->targetT -= PatchVelocityError(patch, p, p->t);
            float ln = h * SlotImpulse(p->slots ? &p->slots[0] : nullptr, fr);
            if (ln > 0.0f)
                ln = 0.0f;
            float limit = -ln * patch->mu;
            float lt = ClampPlain(p->slots ? h * PatchTangentWarmStart(p, u, v, fr) : 0.0f, -limit, limit);
            p->lambdaN = ln;
            p->lambdaT = lt;
            ApplyPatchPoint(patch, p, ln, lt);
        }
    }
}

bool VT_PatchHoldsAFace(const VT_ContactPatch *patch)
{
    return patch->count >= 3;
}

void VT_AddPositionBiases(VT_SolverContext *context)
{
    for (VT_LinearRow *row = context->linearRows.head; row; row = row->next)
        row->target += row->bias;
    for (VT_PointBlock *block = context->pointBlocks.head; block; block = block->next)
    {
        for (int i = 0; i < 3; ++i)
            block->target[i] += block->bias[i];
    }
    for (VT_AngularRow *row = context->angularRows.head; row; row = row->next)
        row->target += row->bias;
    for (VT_FrictionRowSet *set = context->frictionSets.head; set; set = set->next)
    {
        VT_LinearRow *rows[3] = {&set->normal, set->friction1, set->friction1 ? set->friction2 : nullptr};
        for (VT_LinearRow *row : rows)
        {
            if (row)
                row->target += row->bias;
        }
    }
    for (VT_ContactPatch *patch = context->contactPatches.head; patch; patch = patch->next)
    {
        for (int k = 0; k < patch->count; ++k)
            patch->points[k].targetN += patch->points[k].biasN;
    }
}

void VT_StoreRowImpulses(VT_SolverContext *context, bool afterPositionPass)
{
    float h = context->subStepLength;
    int fw = context->writeFrame;
    if (!afterPositionPass)
    {
        for (VT_LinearRow *row = context->linearRows.head; row; row = row->next)
            StoreSlot(row->slot, fw, row->lambda, h);
        for (VT_PointBlock *block = context->pointBlocks.head; block; block = block->next)
        {
            for (int i = 0; block->slots && i < 3; ++i)
                StoreSlot(&block->slots[i], fw, block->P[i], h);
        }
        for (VT_AngularRow *row = context->angularRows.head; row; row = row->next)
            StoreSlot(row->slot, fw, row->lambda, h);
        for (VT_FrictionRowSet *set = context->frictionSets.head; set; set = set->next)
        {
            VT_LinearRow *rows[3] = {&set->normal, set->friction1, set->friction1 ? set->friction2 : nullptr};
            for (VT_LinearRow *row : rows)
            {
                if (row)
                    StoreSlot(row->slot, fw, row->lambda, h);
            }
        }
    }
    // Every patch point's friction is pass 1's; a face's normal impulse is
    // the one the sub-step ends with (VT_SolveRows says why).
    for (VT_ContactPatch *patch = context->contactPatches.head; patch; patch = patch->next)
    {
        bool normal = VT_PatchHoldsAFace(patch) == afterPositionPass;
        bool friction = !afterPositionPass;
        if (!normal && !friction)
            continue;
        float u[4] = {}, v[4] = {};
        if (friction)
            VT_ContactFrame(patch->n, u, v);
        for (int k = 0; k < patch->count; ++k)
        {
            VT_PatchPoint *p = &patch->points[k];
            if (!p->slots)
                continue;
            if (normal)
                StoreSlot(&p->slots[0], fw, p->lambdaN, h);
            if (friction)
                StorePatchTangent(p, u, v, fw, h);
        }
    }
}

void VT_SolveRows(VT_SolverContext *context)
{
    float h = context->subStepLength;
    if (!(h > 0.0f))
        return;
    // 1. Velocities.
    for (VT_SolverBody *sb = context->solverBodyHead; sb; sb = sb->next)
    {
        VT_IntegrateVelocity(sb->body, h);
        for (int i = 0; i < 4; ++i)
            sb->dv[i] = sb->dw[i] = 0.0f;
    }

    // 2. Warm start, kind by kind.
    VT_WarmStartRows(context);

    // 3. Pass 1.
    PatchSchedule schedule;
    const PatchSchedule *order = SchedulePatches(context, &schedule) ? &schedule : nullptr;
    if (order)
        PackLanes(context, &schedule);
    IterateRows(context, context->firstSweepBudget, context->firstThreshold, order);
    if (order)
        UnpackLanes(order, false);

    // 4. The slots take pass 1's impulses (all but those of contact faces,
    // below), then the position biases join the targets.
    VT_StoreRowImpulses(context, false);
    VT_AddPositionBiases(context);
    if (order)
        UnpackLanes(order, true);

    // 5. Pass 2.
    IterateRows(context, context->secondSweepBudget, context->secondThreshold, order);
    if (order)
        UnpackLanes(order, false);

    // 6. A face resting on a face (three points or more) keeps a little
    // overlap that pass 2 pushes out every sub-step, and that push is part
    // of the weight it carries: left out of the slots, it was missing from
    // every warm start, so pass 1 began each sub-step that far from its
    // answer, its sweeps ran out before the load had passed down a stack,
    // and a stack of ten sank at one side and fell within two seconds. Such
    // patches take the normal impulses the sub-step ends with. Joints, and
    // contacts of a point or an edge, stay with pass 1's: a capsule on the
    // floor rolls its contact along, and a joint's correction is made once,
    // so a push kept for the next sub-step would be pushed again (two
    // capsules joined at their ends, on a floor, shook at 200 units a
    // second). Friction stays with pass 1's everywhere: what pass 2 adds
    // holds the points against the sideways slip that its own push makes
    // as it turns the bodies, and carried into the next sub-step it pushed
    // every box of a resting stack of ten sideways, where nothing needed
    // it; the boxes crept up to 1.7 units off the ones below them.
    VT_StoreRowImpulses(context, true);

    // 7. Write back and advance.
    for (VT_SolverBody *sb = context->solverBodyHead; sb; sb = sb->next)
    {
        VT_Body *body = sb->body;
        for (int i = 0; i < 3; ++i)
        {
            body->linearVelocity[i] += sb->dv[i];
            body->angularVelocity[i] += sb->dw[i];
        }
        VT_IntegratePosition(body, h);
        VT_UpdateRest(body, h);
    }

    // 8. The island sleeps only when every body rests and none is kept awake.
    bool asleep = context->solverBodyHead != nullptr;
    for (VT_SolverBody *sb = context->solverBodyHead; sb; sb = sb->next)
    {
        uint32_t flags = sb->body->flags;
        if (!(flags & VT_BODY_AT_REST) || (flags & VT_BODY_KEEP_AWAKE))
            asleep = false;
    }
    for (VT_SolverBody *sb = context->solverBodyHead; sb; sb = sb->next)
    {
        if (asleep)
            sb->body->flags |= VT_BODY_ASLEEP;
        else
            sb->body->flags &= ~VT_BODY_ASLEEP;
    }
}
