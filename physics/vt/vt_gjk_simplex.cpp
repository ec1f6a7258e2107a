// The distance loops of the GJK search: Johnson's sub-algorithm on the
// simplex's dot-product table, the closest point of a simplex, and the loop
// itself with and without advancing along the pair's relative motion.
#include "physics/vt/vt_gjk_local.h"

#include <math.h>
#include <string.h>

#include <algorithm>

namespace
{
constexpr float START_DISTANCE_SQ = 34.0f;
constexpr int MAX_ITERATIONS = 30;
constexpr float CONVERGED = 0.998001f;                    // (1 - 0.001)^2
constexpr float PERPENDICULAR_SIN_SQ = 0.000006853876f;   // sin^2 0.15 degrees
constexpr float PERPENDICULAR_REACH_SQ = 1.69f;           // 1.3^2
constexpr float SAME_VERTEX_SQ = 1.0e-6f;
constexpr float SWEEP_SKIN = 0.051f;

void SetVec(float *out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0.0f;
}

void RecomputeW(const VT_GjkSolver *s, VT_GjkVertex *vertex)
{
    SetVec(vertex->w, vertex->a[0] - vertex->b[0] - s->shift[0], vertex->a[1] - vertex->b[1] - s->shift[1],
           vertex->a[2] - vertex->b[2] - s->shift[2]);
}

// The vertex of the difference A - B farthest along -v: A's support in -v,
// B's in v.
void ComputeVertex(const VT_GjkSolver *s, const VT_GjkQuery *q, const float *v, VT_GjkVertex *out)
{
    float negV[4];
    SetVec(negV, -v[0], -v[1], -v[2]);
    float a[4] = {};
    q->shapeA->support(negV, a);
    SetVec(out->a, a[0], a[1], a[2]);
    VT_GjkSupportB(s, q, v, out->bLocal, out->b);
    RecomputeW(s, out);
}

// Per subset of the four slots: its vertex count and its lowest slot (-1
// for none).
constexpr signed char kSubsetCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
constexpr signed char kLowestSlot[16] = {-1, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};
// The subsets by vertex count, then by value: the order Johnson's
// sub-algorithm tries them in.
constexpr uint8_t kSubsetsBySize[16] = {0, 1, 2, 4, 8, 3, 5, 6, 9, 10, 12, 7, 11, 13, 14, 15};

void UpdateDots(VT_GjkSolver *s, int k, uint32_t present)
{
    const float *wk = s->simplex[k].w;
    for (uint32_t rest = present | (1u << k); rest; rest &= rest - 1)
    {
        int j = kLowestSlot[rest & 15];
        const float *wj = s->simplex[j].w;
        double d = (double)wk[0] * wj[0] + (double)wk[1] * wj[1] + (double)wk[2] * wj[2];
        s->dots[k][j] = d;
        s->dots[j][k] = d;
    }
}

// Johnson's determinants of subset x from those of its one-smaller subsets:
// delta_j(Y + j) = sum over i in Y of delta_i(Y) (y_i . y_m - y_i . y_j),
// m the lowest slot of Y.
void ComputeSubset(VT_GjkSolver *s, uint32_t x)
{
    VT_GjkSubset &subset = s->subsets[x];
    subset.valid = 0;
    subset.delta[0] = subset.delta[1] = subset.delta[2] = subset.delta[3] = 0.0;
    if (kSubsetCount[x] == 1)
    {
        subset.delta[kLowestSlot[x]] = 1.0;
        return;
    }
    // Slots in rising order, as the bits of the subsets run.
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
    {
        if (!(x & (1u << j)))
            continue;
        uint32_t y = x & ~(1u << j);
        int m = kLowestSlot[y];
        const double *deltaY = s->subsets[y].delta;
        double sum = 0.0;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
        {
            if (y & (1u << i))
                sum += deltaY[i] * (s->dots[i][m] - s->dots[i][j]);
        }
        subset.delta[j] = sum;
    }
}

// Subset x of the present slots holds the closest point: its own weights are
// all positive and no other present vertex would enter with a positive one.
bool SubsetValid(VT_GjkSolver *s, uint32_t x, uint32_t all)
{
    const VT_GjkSubset &subset = s->subsets[x];
    for (uint32_t is = x; is; is &= is - 1)
    {
        if (!(subset.delta[kLowestSlot[is & 15]] > 0.0))
            return false;
    }
    for (uint32_t js = all & ~x; js; js &= js - 1)
    {
        int j = kLowestSlot[js & 15];
        if (s->subsets[x | (1u << j)].delta[j] > 0.0)
            return false;
    }
    s->subsets[x].valid = 1;
    return true;
}

// Every subset of the present slots, the smaller ones first (a warm start
// or a simplex taken over under a new shift).
void ComputeAllSubsets(VT_GjkSolver *s, uint32_t all)
{
    for (int i = 1; i < 16; ++i)
    {
        uint32_t x = kSubsetsBySize[i];
        if ((x & ~all) == 0)
            ComputeSubset(s, x);
    }
}

// The first valid subset in order singletons, pairs, triples, then all four;
// 0 when none is.
uint32_t BestSubset(VT_GjkSolver *s, uint32_t all)
{
    for (int i = 1; i < 16; ++i)
    {
        uint32_t x = kSubsetsBySize[i];
        if ((x & ~all) == 0 && SubsetValid(s, x, all))
            return x;
    }
    return 0;
}

// Johnson's sub-algorithm once vertex k has come in: only the subsets that
// hold k need new determinants, the others are unchanged since they were
// made. The subsets are tried {k}, {k, j}, {k, i, j}, then all four.
uint32_t JohnsonWithNew(VT_GjkSolver *s, int k, uint32_t present)
{
    uint32_t kBit = 1u << k;
    uint32_t all = present | kBit;
    // The subsets of the present slots (without k) in the order tried; the
    // full set never is one, since k is free.
    uint8_t order[15];
    int count = 0;
    for (int i = 0; i < 15; ++i)
    {
        uint32_t y = kSubsetsBySize[i];
        if ((y & ~present) == 0)
            order[count++] = (uint8_t)y;
    }
    for (int i = 0; i < count; ++i)
        ComputeSubset(s, order[i] | kBit);
    for (int i = 0; i < count; ++i)
    {
        if (SubsetValid(s, order[i] | kBit, all))
            return order[i] | kBit;
    }
    return 0;
}

// The origin's projection onto the line through p along e (p itself when e
// has no length).
void ProjectOntoLine(const float *p, const float *e, float *out)
{
    float ee = VT_Dot3(e, e);
    float t = ee > 0.0f ? VT_Dot3(p, e) / ee : 0.0f;
    SetVec(out, p[0] - t * e[0], p[1] - t * e[1], p[2] - t * e[2]);
}

// Loads the starting simplex: the present vertices taken over (under the
// current shift), or the cache's points. Returns the vertex count.
int LoadSimplex(VT_GjkSolver *s, const VT_GjkQuery *q, bool continueSimplex)
{
    int n = 0;
    if (continueSimplex)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (s->bits & (1u << i))
            {
                if (n != i)
                    s->simplex[n] = s->simplex[i];
                ++n;
            }
        }
        // A full simplex never survives a loop; keep room for the next vertex.
        if (n > 3)
            n = 3;
    }
    else if (q->cache && (q->cache->flags & VT_GJK_CACHE_SIMPLEX))
    {
        n = q->cache->pointCount;
        if (n < 0)
            n = 0;
        if (n > 3)
            n = 3;
        for (int i = 0; i < n; ++i)
        {
            VT_GjkVertex &vertex = s->simplex[i];
            SetVec(vertex.a, q->cache->pointsA[i][0], q->cache->pointsA[i][1], q->cache->pointsA[i][2]);
            SetVec(vertex.bLocal, q->cache->pointsB[i][0], q->cache->pointsB[i][1], q->cache->pointsB[i][2]);
            VT_GjkTransformPoint(s->relative, vertex.bLocal, vertex.b);
        }
    }
    for (int i = 0; i < n; ++i)
        RecomputeW(s, &s->simplex[i]);
    return n;
}

void StartLoop(VT_GjkSolver *s, const VT_GjkQuery *q, const float *d, bool continueSimplex)
{
    s->vSq = START_DISTANCE_SQ;
    s->bestLowerBound = -START_DISTANCE_SQ;
    int n = LoadSimplex(s, q, continueSimplex);
    s->bits = 0;
    if (n > 0)
    {
        uint32_t all = (1u << n) - 1;
        for (int i = 0; i < n; ++i)
            UpdateDots(s, i, all);
        ComputeAllSubsets(s, all);
        uint32_t best = BestSubset(s, all);
        if (best && best != 15)
        {
            s->bits = best;
            s->previousBits = best;
            VT_GjkSimplexClosest(s, s->v);
            s->iterations = 1;
            return;
        }
    }
    s->previousBits = 0;
    SetVec(s->v, d[0], d[1], d[2]);
    s->iterations = 0;
}

// A plane between the shapes has been found under the current shift: a
// positive lower bound, or, in the sweep, a separating support seen before
// an advance (the advance keeps the shapes a skin apart).
bool SeparationShown(const VT_GjkSolver *s, bool sweep)
{
    return s->bestLowerBound > 0.0f || (sweep && (s->flags & VT_GJK_MOVED));
}

// The loop can make no more progress. With a separating plane found, the
// simplex holds the closest points. Without one the shapes may overlap: the
// simplex's closest point may then lie inside the difference, and its
// direction need not point out of it (a box pivoting into the floor got the
// floor's underside as its normal). That is overlap, for the penetration
// search to measure.
int Stalled(const VT_GjkSolver *s, bool sweep)
{
    return SeparationShown(s, sweep) ? VT_GJK_CLOSEST : VT_GJK_OVERLAP;
}

int DistanceLoop(VT_GjkSolver *s, const VT_GjkQuery *q, const float *d, bool continueSimplex, bool sweep)
{
    if (sweep)
    {
        s->flags &= ~(VT_GJK_EARLY_EXIT | VT_GJK_SWEEP_HIT | VT_GJK_MOVED);
        if (q->cache && (q->cache->flags & VT_GJK_CACHE_DIRECTION))
            s->flags |= VT_GJK_WAS_TOUCHING;
        else
            s->flags &= ~VT_GJK_WAS_TOUCHING;
        s->toi = 0.0f;
        s->advanceCount = 0;
    }
    StartLoop(s, q, d, continueSimplex);
    const float limitSq = s->limit * s->limit;
    for (;;)
    {
        float *v = s->v;
        s->vSq = VT_Dot3(v, v);
        if (s->iterations > 0)
        {
            if (sweep && (s->flags & VT_GJK_WAS_TOUCHING) && s->vSq < limitSq)
                s->flags |= VT_GJK_EARLY_EXIT | VT_GJK_SWEEP_HIT;
            if (s->vSq < s->overlapThreshold)
                return VT_GJK_OVERLAP;
        }

        int k = 0;
        while (k < 4 && (s->bits & (1u << k)))
            ++k;
        if (k == 4)
            return VT_GJK_OVERLAP;   // not reached: a full simplex ends the loop below
        VT_GjkVertex w;
        ComputeVertex(s, q, v, &w);

        float delta = VT_Dot3(v, w.w);
        if (delta > 0.0f)
        {
            if (sweep)
                s->flags |= VT_GJK_MOVED;
            if (s->vSq > 0.0f)
            {
                float lowerBound = delta * delta / s->vSq;
                if (lowerBound > s->bestLowerBound)
                {
                    s->bestLowerBound = lowerBound;
                    if ((s->flags & VT_GJK_EARLY_EXIT) && limitSq < lowerBound)
                        return VT_GJK_SEPARATED;
                }
            }
        }

        if (sweep && !(s->flags & VT_GJK_SWEEP_HIT))
        {
            // Conservative advancement: how far the pair may move along the
            // relative motion before the plane through w and normal to v
            // comes within the margins plus a skin.
            float length = sqrtf(s->vSq);
            float approach = -VT_Dot3(s->relativeSweep, v);
            float gap = delta - (s->marginSum + SWEEP_SKIN) * length;
            if (approach <= 0.0f)
            {
                if (gap > 0.0f)
                {
                    if (limitSq < s->bestLowerBound)
                        return VT_GJK_SEPARATED;
                    s->flags |= VT_GJK_EARLY_EXIT | VT_GJK_SWEEP_HIT;
                }
            }
            else if (gap >= 0.0f)
            {
                float shifted = VT_Dot3(v, s->shift);
                float lambda = (gap + shifted) / approach;
                if (lambda > 1.0f)
                {
                    if (length * s->limit < gap + shifted - approach)
                        return VT_GJK_SEPARATED;
                    lambda = 1.0f;
                    s->flags |= VT_GJK_EARLY_EXIT | VT_GJK_SWEEP_HIT;
                }
                s->toi = lambda;
                SetVec(s->shift, -lambda * s->relativeSweep[0], -lambda * s->relativeSweep[1],
                       -lambda * s->relativeSweep[2]);
                s->bits = 0;
                s->previousBits = 0;
                s->vSq = START_DISTANCE_SQ;
                s->bestLowerBound = -START_DISTANCE_SQ;
                RecomputeW(s, &w);
                s->advanceCount += 1;
                if (s->advanceCount >= 2)
                    s->flags |= VT_GJK_WAS_TOUCHING;
            }
        }

        if ((!sweep || (s->flags & VT_GJK_SWEEP_HIT)) && s->iterations > 0 && s->bestLowerBound > 0.0f)
        {
            if (CONVERGED * s->vSq < s->bestLowerBound)
                return VT_GJK_CLOSEST;
            // w - v within 0.15 degrees of perpendicular to v: |v| is then
            // above the lower bound by at most |w - v| times that sine.
            // Against a wide shape w lands a whole face away (5,000 units
            // across a floor slab), where the angle alone would let |v|
            // stand many units above the distance. So |w - v| counts for at
            // most 1.3 units: a slack of 0.0034, the distance at which the
            // contact gather takes a point for the witness itself. A larger
            // one let a box tilted by 0.02 radians over the floor stop on a
            // higher corner, its gap reported up to 0.3 too large.
            float e[3] = {w.w[0] - v[0], w.w[1] - v[1], w.w[2] - v[2]};
            float ve = VT_Dot3(v, e);
            float reachSq = std::min(VT_Dot3(e, e), PERPENDICULAR_REACH_SQ);
            if (!(s->flags & VT_GJK_EARLY_EXIT))
                reachSq = std::min(reachSq, s->vSq);
            if (ve * ve <= reachSq * s->vSq * PERPENDICULAR_SIN_SQ)
                return VT_GJK_CLOSEST;
        }

        for (int i = 0; i < 4; ++i)
        {
            if (!(s->bits & (1u << i)))
                continue;
            float e[3] = {w.w[0] - s->simplex[i].w[0], w.w[1] - s->simplex[i].w[1], w.w[2] - s->simplex[i].w[2]};
            if (VT_Dot3(e, e) < SAME_VERTEX_SQ)
                return Stalled(s, sweep);
        }

        s->previousBits = s->bits;
        s->simplex[k] = w;
        UpdateDots(s, k, s->bits);
        uint32_t chosen = JohnsonWithNew(s, k, s->bits);
        if (!chosen)
        {
            s->bits = s->previousBits;
            return Stalled(s, sweep);
        }
        s->bits = chosen;
        if (chosen == 15)
        {
            if (!SeparationShown(s, sweep))
                return VT_GJK_OVERLAP;
            s->bits &= ~(1u << k);
            return VT_GJK_CLOSEST;
        }
        VT_GjkSimplexClosest(s, v);
        s->iterations += 1;
        if (s->iterations > MAX_ITERATIONS)
            return Stalled(s, sweep);
    }
}
}   // namespace

void VT_GjkSupportB(const VT_GjkSolver *solver, const VT_GjkQuery *query, const float *d, float *local, float *inA)
{
    float dB[4];
    VT_GjkIntoFrame(solver->relative, d, dB);
    float p[4] = {};
    query->shapeB->support(dB, p);
    SetVec(local, p[0], p[1], p[2]);
    VT_GjkTransformPoint(solver->relative, local, inA);
}

void VT_GjkSimplexClosest(const VT_GjkSolver *solver, float *out)
{
    const float *p[4];
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (solver->bits & (1u << i))
            p[n++] = solver->simplex[i].w;
    }
    if (n == 1)
    {
        SetVec(out, p[0][0], p[0][1], p[0][2]);
    }
    else if (n == 2)
    {
        float e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        ProjectOntoLine(p[0], e, out);
    }
    else if (n == 3)
    {
        float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float m[3];
        VT_Cross3(e1, e2, m);
        float mm = VT_Dot3(m, m);
        if (mm > 1.0e-6f)
        {
            float t = VT_Dot3(p[0], m) / mm;
            SetVec(out, t * m[0], t * m[1], t * m[2]);
        }
        else
        {
            // A sliver: the line along its longer side.
            float e21[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
            float e02[3] = {p[0][0] - p[2][0], p[0][1] - p[2][1], p[0][2] - p[2][2]};
            if (VT_Dot3(e02, e02) <= VT_Dot3(e21, e21))
                ProjectOntoLine(p[1], e21, out);
            else
                ProjectOntoLine(p[2], e02, out);
        }
    }
    else
    {
        // Empty, or a tetrahedron around the origin.
        SetVec(out, 0.0f, 0.0f, 0.0f);
    }
}

bool VT_GjkSimplexWitness(const VT_GjkSolver *solver, float *pointA, float *pointB)
{
    uint32_t bits = solver->bits;
    if (!bits)
        return false;
    const VT_GjkSubset &subset = solver->subsets[bits];
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        if (bits & (1u << i))
            sum += subset.delta[i];
    }
    if (!(sum > 0.0) || !isfinite(sum))
        return false;
    float a[3] = {}, b[3] = {};
    for (int i = 0; i < 4; ++i)
    {
        if (!(bits & (1u << i)))
            continue;
        float beta = (float)(subset.delta[i] / sum);
        for (int j = 0; j < 3; ++j)
        {
            a[j] += beta * solver->simplex[i].a[j];
            b[j] += beta * solver->simplex[i].b[j];
        }
    }
    SetVec(pointA, a[0], a[1], a[2]);
    SetVec(pointB, b[0], b[1], b[2]);
    return true;
}

int VT_GjkClosest(VT_GjkSolver *solver, const VT_GjkQuery *query, const float *d, bool continueSimplex)
{
    return DistanceLoop(solver, query, d, continueSimplex, false);
}

int VT_GjkSweep(VT_GjkSolver *solver, const VT_GjkQuery *query, const float *d, bool continueSimplex)
{
    return DistanceLoop(solver, query, d, continueSimplex, true);
}
