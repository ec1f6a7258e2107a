// The narrow-phase query between two convex shapes: closest points within a
// limit, the first contact along the pair's relative motion, and for
// overlapping shapes the penetration, found by shifting B out along a search
// direction and measuring the distance again. The pair's cache carries the
// last direction and simplex over to the next sub-step.
#include "physics/vt/vt_gjk_local.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

namespace
{
constexpr float TOUCH_THRESHOLD_SQ = 0.001156f;   // 0.034^2
constexpr float MIN_DIRECTION_SQ = 1.0e-8f;
constexpr float SHIFT_DISTANCE = 17.0f;
// Must stay the square of SHIFT_DISTANCE, since the rounds compare a squared lower bound with it.
constexpr float SHIFTED_APART_SQ = 289.0f;   // 17^2
// Tolerance on squared distances: the rounds go on while the squared lower bound is at least 289 /
// 0.998001 = 289.58, a distance of about 17.017.
constexpr float CONVERGED = 0.998001f;       // (1 - 0.001)^2
constexpr int MAX_ROUNDS = 10;

// The vertices of an icosahedron and its faces: the fixed directions of the
// sampled penetration estimate.
const float kSampleDirections[12][3] = {
    {-0.515304f, 0.445123f, -0.732344f}, {-0.222601f, 0.275979f, 0.935032f},  {0.497603f, 0.665553f, -0.556264f},
    {0.515302f, -0.445124f, 0.732344f},  {-0.960414f, 0.204353f, 0.189327f},  {-0.678502f, -0.561016f, -0.474231f},
    {0.960414f, -0.204353f, -0.189327f}, {-0.497604f, -0.665553f, 0.556264f}, {0.222601f, -0.275977f, -0.935032f},
    {0.678504f, 0.561015f, 0.474231f},   {-0.233540f, 0.962414f, 0.138628f},  {0.233540f, -0.962414f, -0.138628f},
};

// Indices into kSampleDirections, so reordering the directions breaks the faces. The winding is
// free, because VT_GjkSampledDirection turns each face normal outward itself.
const unsigned char kSampleFaces[20][3] = {
    {10, 1, 4}, {8, 11, 6}, {0, 10, 4}, {2, 8, 6}, {0, 2, 10}, {2, 0, 8},  {9, 1, 10}, {9, 2, 6}, {2, 9, 10}, {1, 7, 4},
    {5, 11, 8}, {0, 5, 8},  {5, 7, 11}, {5, 0, 4}, {7, 5, 4},  {7, 3, 11}, {11, 3, 6}, {3, 9, 6}, {9, 3, 1},  {3, 7, 1},
};

void SetVec(float *out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0.0f;
}

// B's pose in A's frame: rotation RB RA^T, translation (tB - tA) RA^T.
void RelativePose(const float (*a)[4], const float (*b)[4], VT_Transform out)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = VT_Dot3(b[i], a[j]);
        out[i][3] = 0.0f;
    }
    // The offset is taken in world space and then projected on A's axes, which inverts A's
    // rotation only as long as its three rows are orthonormal.
    float t[3] = {b[3][0] - a[3][0], b[3][1] - a[3][1], b[3][2] - a[3][2]};
    for (int j = 0; j < 3; ++j)
        out[3][j] = VT_Dot3(t, a[j]);
    // The corner is 0 here, not 1; VT_GjkCollideCandidate writes the 1 into the copy it hands out.
    out[3][3] = 0.0f;
}

// The cache loses what this query could not confirm; the store's own bits
// stay as they are.
void MarkCache(VT_GjkCache *cache, uint32_t keep, uint32_t add)
{
    if (!cache)
        return;
    const uint32_t contents = VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX;
    uint32_t flags = cache->flags;
    // A content bit survives only if it was set and is named in keep; add comes last and wins.
    // With keep 0 and add VT_GJK_CACHE_DIRECTION, a cache holding both contents ends with the
    // direction alone.
    cache->flags = (flags & ~contents) | (flags & keep & contents) | VT_GJK_CACHE_USED | add;
}

// Keeps the direction in world space, so it still holds after A has turned; VT_GjkPenetration
// brings it back into A's frame of that moment. The cache must not be null, and the direction
// counts only once MarkCache has set its flag.
void StoreDirection(VT_GjkCache *cache, const float (*transformA)[4], const float *direction)
{
    float world[3];
    VT_RotateVector(transformA, direction, world);
    SetVec(cache->direction, world[0], world[1], world[2]);
}

// Packs the present slots to the front: with bits 1010 (binary), slots 1 and 3 become points 0 and
// 1 and the count is 2. B's points are saved as bLocal, before the relative pose is applied,
// because that pose changes between sub-steps.
void StoreSimplex(VT_GjkCache *cache, const VT_GjkSolver *s)
{
    int n = 0;
    for (int i = 0; i < 4 && n < 4; ++i)
    {
        if (!(s->bits & (1u << i)))
            continue;
        memcpy(cache->pointsA[n], s->simplex[i].a, sizeof(cache->pointsA[n]));
        memcpy(cache->pointsB[n], s->simplex[i].bLocal, sizeof(cache->pointsB[n]));
        ++n;
    }
    cache->pointCount = n;
}

// The witness points on the inflated shapes and the unit normal from the
// present simplex; false when the simplex gives no direction.
bool FinishContact(VT_GjkSolver *s, const VT_GjkQuery *q)
{
    VT_GjkSimplexClosest(s, s->v);
    float lengthSq = VT_Dot3(s->v, s->v);
    // Written as a negated comparison so that a NaN length fails too; the division below needs a
    // finite length above zero.
    if (!(lengthSq > 1.0e-12f) || !isfinite(lengthSq))
        return false;
    if (!VT_GjkSimplexWitness(s, s->pointA, s->pointB))
        return false;
    float inv = 1.0f / sqrtf(lengthSq);
    SetVec(s->normal, s->v[0] * inv, s->v[1] * inv, s->v[2] * inv);
    float marginA = q->shapeA->get_margin();
    float marginB = q->shapeB->get_margin();
    // The normal runs from B to A, so A's point moves against it and B's along it. With core
    // points at x = 5 and x = 0 and margins 1 and 2, they end at 4 and 2, and the gap shrinks from
    // 5 to 2.
    for (int j = 0; j < 3; ++j)
    {
        s->pointA[j] -= marginA * s->normal[j];
        s->pointB[j] += marginB * s->normal[j];
    }
    return true;
}

float LengthSq(const float *v)
{
    return VT_Dot3(v, v);
}
}   // namespace

void VT_GjkQueryFromCandidate(VT_GjkQuery *query, const VT_Candidate *candidate)
{
    // The zeroing matters for proxies without a body, whose displacement stays 0. Shapes,
    // transforms and cache are borrowed, so the candidate's proxies must outlive the query.
    memset(query, 0, sizeof(*query));
    const VT_Proxy *a = candidate->proxyA;
    const VT_Proxy *b = candidate->proxyB;
    if (a->body)
        SetVec(query->displacementA, a->body->displacement[0], a->body->displacement[1], a->body->displacement[2]);
    if (b->body)
        SetVec(query->displacementB, b->body->displacement[0], b->body->displacement[1], b->body->displacement[2]);
    query->shapeA = a->shape;
    query->shapeB = b->shape;
    query->transformA = a->worldTransform;
    query->transformB = b->worldTransform;
    query->cache = candidate->cache;
}

// Estimates the way out of an overlap: twelve support points of the difference A - B are joined by
// the icosahedron's faces, and the reversed outward normal of the face nearest to the origin is
// returned, pointing from B towards A and not normalized.
void VT_GjkSampledDirection(const VT_GjkSolver *solver, const VT_GjkQuery *query, float *out)
{
    float points[12][3];
    float meanA[3] = {}, meanB[3] = {}, mean[3] = {};
    for (int k = 0; k < 12; ++k)
    {
        const float *dir = kSampleDirections[k];
        float d[4], negD[4];
        SetVec(d, dir[0], dir[1], dir[2]);
        SetVec(negD, -dir[0], -dir[1], -dir[2]);
        float a[4] = {}, bLocal[4], b[4];
        query->shapeA->support(d, a);
        // B is sampled in the opposite direction, since the farthest point of A - B along d is A's
        // farthest along d minus B's farthest along -d.
        VT_GjkSupportB(solver, query, negD, bLocal, b);
        for (int j = 0; j < 3; ++j)
        {
            points[k][j] = a[j] - b[j];
            meanA[j] += a[j];
            meanB[j] += b[j];
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        meanA[j] /= 12.0f;
        meanB[j] /= 12.0f;
        mean[j] = meanA[j] - meanB[j];
    }

    // The face of the sampled difference nearest to the origin.
    bool found = false;
    float bestScore = 0.0f;
    float best[3] = {};
    for (const unsigned char *face : kSampleFaces)
    {
        const float *pa = points[face[0]];
        const float *pb = points[face[1]];
        const float *pc = points[face[2]];
        float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        float m[3];
        VT_Cross3(e1, e2, m);
        float outward[3] = {pa[0] - mean[0], pa[1] - mean[1], pa[2] - mean[2]};
        if (VT_Dot3(m, outward) < 0.0f)
        {
            m[0] = -m[0];
            m[1] = -m[1];
            m[2] = -m[2];
        }
        float mm = VT_Dot3(m, m);
        // Supports often coincide on boxes and other flat shapes; such a collapsed face has no
        // usable normal and would divide by almost zero.
        if (!(mm >= MIN_DIRECTION_SQ))
            continue;
        float t = -VT_Dot3(m, pa);
        // Squared distance from the origin to the face's plane, given a minus sign below when the
        // origin lies inside. For m = (0,0,2) and pa = (0,0,3), t = -6 and mm = 4 give -9; a face
        // one unit away gives -1 and wins as the larger score.
        float score = t * t / mm;
        if (t < 0.0f)
            score = -score;
        if (!found || score > bestScore)
        {
            found = true;
            bestScore = score;
            best[0] = m[0];
            best[1] = m[1];
            best[2] = m[2];
        }
    }
    if (found)
        SetVec(out, -best[0], -best[1], -best[2]);
    else
        SetVec(out, meanA[0] - meanB[0], meanA[1] - meanB[1], meanA[2] - meanB[2]);
}

// Works in two stages. The shapes are first tested where they are, and any result but overlap is
// returned at once, as is overlap in distance mode. Otherwise B is pushed clear and the distance
// measured in rounds, each taking its direction from the last. VT_GJK_OVERLAP then means the
// solver holds a simplex of the shifted pair, from which the caller derives the normal.
int VT_GjkPenetration(VT_GjkSolver *solver, const VT_GjkQuery *query)
{
    VT_GjkSolver *s = solver;
    VT_GjkCache *cache = query->cache;
    SetVec(s->shift, 0.0f, 0.0f, 0.0f);
    s->flags |= VT_GJK_EARLY_EXIT;

    float d0[4];
    bool cachedDirection = cache && (cache->flags & VT_GJK_CACHE_DIRECTION);
    if (cachedDirection)
    {
        VT_GjkIntoFrame(query->transformA, cache->direction, d0);
    }
    else
    {
        float cA[4] = {}, cBLocal[4] = {}, cB[4];
        query->shapeA->center(cA);
        query->shapeB->center(cBLocal);
        VT_GjkTransformPoint(s->relative, cBLocal, cB);
        SetVec(d0, cA[0] - cB[0], cA[1] - cB[1], cA[2] - cB[2]);
        // Coinciding centres give no direction, so the x axis stands in for it.
        if (!(LengthSq(d0) >= MIN_DIRECTION_SQ))
            SetVec(d0, 1.0f, 0.0f, 0.0f);
    }

    int r = (s->flags & VT_GJK_SWEEP) ? VT_GjkSweep(s, query, d0, false) : VT_GjkClosest(s, query, d0, false);
    if (r != VT_GJK_OVERLAP || (s->flags & VT_GJK_DISTANCE))
        return r;

    // Shapes found overlapping count as touching at the start of the sweep.
    s->toi = 0.0f;
    float d[4];
    // A cached direction saves the twelve support queries per shape that sampling costs.
    if (cachedDirection)
        SetVec(d, d0[0], d0[1], d0[2]);
    else
        VT_GjkSampledDirection(s, query, d);
    if (!(LengthSq(d) >= MIN_DIRECTION_SQ))
        SetVec(d, d0[0], d0[1], d0[2]);
    if (!(LengthSq(d) >= MIN_DIRECTION_SQ))
        return VT_GJK_NO_DIRECTION;
    // The rounds need the real distance, not just a verdict on whether the shapes overlap.
    s->flags &= ~VT_GJK_EARLY_EXIT;

    for (int round = 1;; ++round)
    {
        // Shift B out along d until its support lies 17 units from A's.
        float negD[4];
        SetVec(negD, -d[0], -d[1], -d[2]);
        float a[4] = {}, bLocal[4], b[4];
        query->shapeA->support(negD, a);
        VT_GjkSupportB(s, query, d, bLocal, b);
        float w[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        float dd = LengthSq(d);
        // With d = (1,0,0), A's support at x = -3 and B's at x = 2, w is -5 and the scale -5 - 17
        // = -22. B's support moves to -20, 17 units short of A's. The second term divides by the
        // length of d because d need not be a unit vector.
        float scale = VT_Dot3(d, w) / dd - SHIFT_DISTANCE / sqrtf(dd);
        SetVec(s->shift, d[0] * scale, d[1] * scale, d[2] * scale);

        r = VT_GjkClosest(s, query, d, round > 1);
        if (r == VT_GJK_OVERLAP)
        {
            // Still overlapping after the shift: only a stale cached simplex
            // may be to blame, and only in the first round.
            if (round > 1 || !(cache && (cache->flags & VT_GJK_CACHE_SIMPLEX)))
                return VT_GJK_NO_DIRECTION;
            cache->flags &= ~VT_GJK_CACHE_SIMPLEX;
            r = VT_GjkClosest(s, query, d, false);
            if (r == VT_GJK_OVERLAP)
                return VT_GJK_NO_DIRECTION;
        }
        // The closest point of the shifted pair becomes the next round's direction, and it is the
        // better guess at the shortest way out.
        VT_GjkSimplexClosest(s, d);
        // A gap of 17 along d means the shapes are at least 17 apart, and exactly that when d is
        // the closest direction, so a bound near 17 ends the search. The negated test also stops
        // on NaN.
        if (!(CONVERGED * s->bestLowerBound >= SHIFTED_APART_SQ) || round >= MAX_ROUNDS)
            break;
        if (!(LengthSq(d) >= MIN_DIRECTION_SQ))
            return VT_GJK_NO_DIRECTION;
    }
    return VT_GJK_OVERLAP;
}

// The solver needs no preparation by the caller. In contact mode true means touching, with normal
// and witness points filled in; in distance mode it means the pair was not found separated, and
// the normal may be zero.
bool VT_GjkCollide(VT_GjkSolver *solver, const VT_GjkQuery *query, float extra, bool distanceMode, bool sweep)
{
    VT_GjkSolver *s = solver;
    // The vertices, their dot products and Johnson's determinants (most of
    // the record) are written before they are read: a slot's only once it is
    // present, a subset's only once its slots are. The rest starts at 0.
    memset(s, 0, offsetof(VT_GjkSolver, simplex));
    // Both clears rely on the member order of VT_GjkSolver: a field moved between simplex and v,
    // or to dots and beyond, would start with garbage.
    memset(&s->v, 0, offsetof(VT_GjkSolver, dots) - offsetof(VT_GjkSolver, v));
    RelativePose(query->transformA, query->transformB, s->relative);
    if (sweep)
    {
        float d[3] = {query->displacementA[0] - query->displacementB[0],
                      query->displacementA[1] - query->displacementB[1],
                      query->displacementA[2] - query->displacementB[2]};
        // Holding B still and giving A the whole relative motion leaves one sweep: A moving by 1
        // and B by -2 along x gives 3.
        VT_GjkIntoFrame(query->transformA, d, s->relativeSweep);
        s->flags |= VT_GJK_SWEEP;
    }
    s->marginSum = query->shapeA->get_margin() + query->shapeB->get_margin();
    s->limit = s->marginSum + extra;
    if (distanceMode)
    {
        s->flags |= VT_GJK_DISTANCE;
        s->overlapThreshold = s->limit * s->limit;
    }
    else
    {
        s->overlapThreshold = TOUCH_THRESHOLD_SQ;
    }

    VT_GjkCache *cache = query->cache;
    int r = VT_GjkPenetration(s, query);
    if (r == VT_GJK_NO_DIRECTION)
    {
        MarkCache(cache, 0, 0);
        return false;
    }
    if (r == VT_GJK_SEPARATED)
    {
        if (cache)
        {
            // The vector between the separated shapes is a good first direction for the next
            // query; the simplex flag is dropped.
            StoreDirection(cache, query->transformA, s->v);
            MarkCache(cache, 0, VT_GJK_CACHE_DIRECTION);
        }
        return false;
    }

    if (distanceMode)
    {
        // Four present points form a tetrahedron around the origin, which has no closest
        // direction. Distance mode still reports the pair, but returns before any witness point or
        // normal is computed.
        if (s->bits == 15)
        {
            MarkCache(cache, 0, 0);
            return true;
        }
        bool finished = FinishContact(s, query);
        if (r == VT_GJK_CLOSEST)
        {
            if (cache)
            {
                StoreDirection(cache, query->transformA, s->v);
                MarkCache(cache, 0, VT_GJK_CACHE_DIRECTION);
            }
        }
        else
        {
            // An overlap yields no new direction here, so one already in the cache is kept.
            MarkCache(cache, VT_GJK_CACHE_DIRECTION, 0);
        }
        if (!finished)
            SetVec(s->normal, 0.0f, 0.0f, 0.0f);
        return true;
    }

    // Contact mode cannot use a pair without a normal, so the same enclosed case counts as no
    // contact.
    if (s->bits == 15)
    {
        MarkCache(cache, 0, 0);
        return false;
    }
    if (!FinishContact(s, query))
    {
        // No direction to push the shapes apart along: no contact, and
        // nothing of this query is worth keeping.
        MarkCache(cache, 0, 0);
        return false;
    }
    if (cache)
    {
        // Saved for the next query of this pair, which starts from this normal and skips the
        // sampling.
        StoreDirection(cache, query->transformA, s->normal);
        StoreSimplex(cache, s);
        MarkCache(cache, 0, VT_GJK_CACHE_DIRECTION | VT_GJK_CACHE_SIMPLEX);
    }
    return true;
}

bool VT_GjkCollideCandidate(const VT_Candidate *candidate, VT_GjkContact *out)
{
    VT_GjkQuery query;
    VT_GjkQueryFromCandidate(&query, candidate);
    VT_GjkSolver solver;
    if (!VT_GjkCollide(&solver, &query, 1.02f, false, true))
        return false;
    for (int i = 0; i < 4; ++i)
    {
        out->witnessA[i] = solver.pointA[i];
        out->witnessB[i] = solver.pointB[i];
        out->normal[i] = solver.normal[i];
        out->relativeSweep[i] = solver.relativeSweep[i];
    }
    VT_CopyTransform(out->relativePose, solver.relative);
    for (int j = 0; j < 3; ++j)
        out->relativePose[j][3] = 0.0f;
    // Completes the copy as an ordinary affine matrix, with 0, 0, 0, 1 in the last column.
    out->relativePose[3][3] = 1.0f;
    out->timeOfImpact = solver.toi;
    return true;
}
