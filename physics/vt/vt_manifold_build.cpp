// Contact manifolds: from a pair's distance-search contact to up to five
// contact points on each body, with the normal, the material, the time of
// impact, the pair's body order and the warm-start impulses of the points
// of the pair's previous manifolds.
#include "physics/vt/vt_manifold_clip.h"

#include <math.h>
#include <string.h>

namespace
{
// Contact planes sit this far from each witness point, towards the other
// shape.
constexpr float kSkin = 0.34f;
// Overlap at which the gather and flatten tolerances are widest.
constexpr float kDeepOverlap = 10.2f;
// Closing speeds below this (units a sub-step along the normal) keep the
// time of impact at 1.
constexpr float kClosingFloor = -0.17f;
// A previous point is borrowed from only when its summed squared distance is below this bound;
// anything farther leaves the new point without a source.
constexpr float kNoMatch = 10000000.0f;

VT_ContactMaterialFn vt_contactMaterial;

// Rows 0 to 2 are the rotation and row 3 is the translation, the layout the pose helpers here
// read.
const VT_Transform kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};

const float (*OrIdentity(const float (*t)[4]))[4]
{
    return t ? t : kIdentity;
}

// The rotated point is held in a local first, so out may be the same array as p.
void TransformPoint(const float (*t)[4], const float *p, float *out)
{
    float r[3];
    VT_RotateVector(t, p, r);
    for (int k = 0; k < 3; ++k)
        out[k] = r[k] + t[3][k];
}

// Into the frame of a pose whose rotation rows are orthonormal.
void InverseRotate(const float (*t)[4], const float *v, float *out)
{
    // Dotting with the rows applies the transpose, which is the inverse only for a pure rotation;
    // a scaled pose would give wrong lengths.
    float x = VT_Dot3(t[0], v), y = VT_Dot3(t[1], v), z = VT_Dot3(t[2], v);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void InverseTransformPoint(const float (*t)[4], const float *p, float *out)
{
    float d[3] = {p[0] - t[3][0], p[1] - t[3][1], p[2] - t[3][2]};
    InverseRotate(t, d, out);
}

// The pose of frame S (mapped to the world by s) in frame B (by b).
void RelativePose(const float (*s)[4], const float (*b)[4], VT_Transform out)
{
    // Row i of a pose is where its axis i points, so turning each of S's rows into B gives the
    // rows of the combined pose.
    for (int i = 0; i < 3; ++i)
    {
        InverseRotate(b, s[i], out[i]);
        out[i][3] = 0.0f;
    }
    InverseTransformPoint(b, s[3], out[3]);
    out[3][3] = 0.0f;
}

float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

void StartGather(VT_FeatureSet *set, VT_ScratchArena *scratch, const float *reference, const float *direction,
                 float distanceTolerance, float angleTolerance)
{
    // The builder is reused from pair to pair, so counts and lists of the previous pair must go
    // before the shape adds its points.
    memset(set, 0, sizeof(*set));
    for (int k = 0; k < 3; ++k)
    {
        set->referencePoint[k] = reference[k];
        set->gatherDirection[k] = direction[k];
        set->planeNormal[k] = direction[k];
    }
    set->distanceTolerance = distanceTolerance;
    set->angleTolerance = angleTolerance;
    set->scratch = scratch;
    // Points are written at the cursor; start them on a record boundary.
    VT_FeaturePoint *first = (VT_FeaturePoint *)VT_RegionAlloc(scratch, 0, 16);
    // The zero-size allocation only aligns the cursor. When it fails, the null first point makes
    // Gather skip the shape, and the pair falls back to a single contact point.
    set->firstPoint = first;
}

void Gather(const VT_Shape *shape, VT_FeatureSet *set)
{
    if (!shape || !set->firstPoint)
        return;
    shape->gather_contact_points(set);
    // Trust only what lies between the first point and the cursor.
    char *first = (char *)set->firstPoint;
    char *cursor = set->scratch->current;
    // Whole records between the first point and the cursor bound the count: with the cursor three
    // records along, a reported count of 5 becomes 3.
    int room = cursor > first ? (int)((cursor - first) / sizeof(VT_FeaturePoint)) : 0;
    if (set->pointCount > room)
        set->pointCount = room;
    if (set->pointCount < 0)
        set->pointCount = 0;
}

// Whether two counts can give a clipped polygon or segment: 2 and 3 can, while 1 and 4, or two
// edges (2 and 2), go to the single-point path.
bool Several(int a, int b)
{
    return a > 1 && b > 1 && !(a == 2 && b == 2);
}

// B's flattened points and plane normal into A's frame, moved back by the
// sweep offset.
void MoveIntoA(VT_FeatureSet *set, const float (*pose)[4], const float *shift)
{
    for (int i = 0; i < set->pointCount; ++i)
    {
        float *o = set->pointList[i]->offset;
        float p[3];
        TransformPoint(pose, o, p);
        for (int k = 0; k < 3; ++k)
            o[k] = p[k] - shift[k];
    }
    // The normal is a direction, so it takes the rotation but neither the translation nor the
    // shift.
    float n[3];
    VT_RotateVector(pose, set->planeNormal, n);
    for (int k = 0; k < 3; ++k)
        set->planeNormal[k] = n[k];
}

// The clipped polygon, flattened and clipped: true when there is one.
bool ClipFeatures(VT_ManifoldBuilder *builder, const VT_GjkContact *gjk, const float *shift, float t)
{
    VT_FeatureSet *A = &builder->featuresA, *B = &builder->featuresB;
    if (!Several(A->pointCount, B->pointCount))
        return false;
    // The distance runs from 1.7 at t = 0 to 3.4 at t = 1. The angle value is compared with the
    // squared sine of a point's angle off the plane, so it runs from about 0.15 to 5 degrees.
    float distance = 1.7f + 1.7f * t;
    float angle = 0.000006853876f + 0.00758927f * t;
    if (!VT_FlattenFeatures(A, distance, angle) || !VT_FlattenFeatures(B, distance, angle))
        return false;
    // Flattening drops points far from the plane and outlining drops more, so the counts are
    // tested again after each.
    if (!Several(A->pointCount, B->pointCount))
        return false;
    VT_ContactFrame(builder->n, builder->u, builder->v);
    VT_ProjectFeatures(A, builder->u, builder->v);
    if (!VT_OutlineFeatures(A))
        return false;
    // B must be in A's frame before it is projected, because u and v are built from the normal in
    // A's frame.
    MoveIntoA(B, gjk->relativePose, shift);
    VT_ProjectFeatures(B, builder->u, builder->v);
    if (!VT_OutlineFeatures(B))
        return false;
    if (!Several(A->outlineCount, B->outlineCount))
        return false;
    return VT_ClipOutlines(builder) > 0;
}

// Lays out one block: the header, then A's points, B's points and one cache per point. Only the
// header is zeroed, so the caller must write every point and VT_MatchWarmStart every cache.
// Returns null when the arena is full.
VT_Manifold *CarveManifold(VT_ManifoldBuilder *builder, int points)
{
    uint32_t size = sizeof(VT_Manifold) + (uint32_t)points * (2 * 4 * sizeof(float) + sizeof(VT_ManifoldCache));
    VT_Manifold *m = (VT_Manifold *)VT_RegionAlloc(&builder->manifoldArena, size, 16);
    if (!m)
        return nullptr;
    memset(m, 0, sizeof(*m));
    m->pointCount = points;
    return m;
}

float (*PointsA(VT_Manifold *m))[4]
{
    return (float(*)[4])(m + 1);
}

// B's points start after all of A's, so pointCount must be set before this is called and must not
// change afterwards.
float (*PointsB(VT_Manifold *m))[4]
{
    return PointsA(m) + m->pointCount;
}

void StorePoint(float *out, const float (*pose)[4], const float *p)
{
    TransformPoint(pose, p, out);
    out[3] = 0.0f;
}

} // namespace

// Swaps the roles of the two bodies. The caches are left as they are, so flipping belongs before
// the warm-start match.
void VT_FlipManifold(VT_Manifold *m)
{
    for (int k = 0; k < 3; ++k)
        m->normal[k] = -m->normal[k];
    float(*a)[4] = PointsA(m);
    float(*b)[4] = PointsB(m);
    for (int i = 0; i < m->pointCount; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            float x = a[i][k];
            a[i][k] = b[i][k];
            b[i][k] = x;
        }
    }
}

namespace
{
float DistanceSq(const float *a, const float *b)
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return VT_Dot3(d, d);
}

} // namespace

// Both the distance search's manifolds and the box-box path's match here.
void VT_MatchWarmStart(VT_Manifold *m, const VT_ContactPair *pair)
{
    VT_ManifoldCache *caches = (VT_ManifoldCache *)VT_ManifoldCaches(m);
    const float(*a)[4] = VT_ManifoldPointsA(m);
    const float(*b)[4] = VT_ManifoldPointsB(m);
    for (int i = 0; i < m->pointCount; ++i)
    {
        // The nearest old point wins, judged by normal and both contact points together: an equal
        // normal, A's point 1 away and B's 2 away give 0 + 1 + 4 = 5. Old points are not used up,
        // so two new points may copy the same one, and a tie keeps the first found.
        const VT_ManifoldCache *source = nullptr;
        float best = kNoMatch;
        for (VT_Manifold *old = pair ? pair->previousManifolds : nullptr; old; old = old->next)
        {
            if (old->pointCount < 1 || old->pointCount > VT_MAX_MANIFOLD_POINTS)
                continue;
            const float(*oa)[4] = VT_ManifoldPointsA(old);
            const float(*ob)[4] = VT_ManifoldPointsB(old);
            const VT_ManifoldCache *oc = (const VT_ManifoldCache *)VT_ManifoldCaches(old);
            float dn = DistanceSq(m->normal, old->normal);
            for (int j = 0; j < old->pointCount; ++j)
            {
                float c = dn + DistanceSq(a[i], oa[j]) + DistanceSq(b[i], ob[j]);
                if (c < best)
                {
                    best = c;
                    source = &oc[j];
                }
            }
        }
        if (source)
        {
            caches[i] = *source;
            continue;
        }
        // Without a source the slots must still be written, since the carved memory holds whatever
        // was there before.
        for (VT_ImpulseSlot &slot : caches[i].slots)
        {
            slot.frame = -1;
            slot.impulse = 0.0f;
        }
    }
}

void VT_DefaultContactMaterial(VT_Manifold *manifold, const VT_Candidate *candidate)
{
    manifold->friction = 1.0f;
    manifold->restitution = 0.0f;
    manifold->maxBounceSpeed = 3400.0f;
    manifold->flags = 32;
    manifold->partnerProxy = candidate ? candidate->proxyB : nullptr;
}

// Passing null brings back VT_DefaultContactMaterial.
void VT_SetContactMaterialCallback(VT_ContactMaterialFn callback)
{
    vt_contactMaterial = callback;
}

VT_ContactMaterialFn VT_GetContactMaterialCallback()
{
    return vt_contactMaterial;
}

// The builder works in the caller's two buffers and owns neither. Clearing it also empties the
// manifold list, whose entries live in the arena.
void VT_InitManifoldBuilder(VT_ManifoldBuilder *builder, char *scratch, uint32_t scratchBytes, char *arenaStart,
                            uint32_t arenaSize, VT_TreeNode *pairTree)
{
    memset(builder, 0, sizeof(*builder));
    builder->scratch = {scratch, scratch + scratchBytes, scratch};
    builder->manifoldArena = {arenaStart, arenaStart + arenaSize, arenaStart};
    builder->pairTree = pairTree;
}

// Builds one manifold and appends it to the builder's list. The work is done in A's shape frame;
// the stored points end up in each body's frame and the normal in the world. When the arena is
// full it returns null and leaves the list unchanged.
VT_Manifold *VT_BuildManifold(VT_ManifoldBuilder *builder, VT_Candidate *candidate, const VT_GjkContact *gjk)
{
    const VT_Proxy *proxyA = candidate->proxyA;
    const VT_Proxy *proxyB = candidate->proxyB;
    // Only the scratch is rewound for each pair; the manifold arena keeps growing, as earlier
    // manifolds are still linked.
    builder->scratch.current = builder->scratch.start;
    builder->current = nullptr;
    builder->clipped = nullptr;
    builder->clippedCount = 0;
    const float(*shapeWorldA)[4] = OrIdentity(proxyA->worldTransform);
    RelativePose(shapeWorldA, OrIdentity(proxyB->bodyTransform), builder->poseAInB);
    const float *n = gjk->normal;
    for (int k = 0; k < 3; ++k)
        builder->n[k] = n[k];
    builder->n[3] = 0.0f;

    // Witnesses moved towards each other's shape; the overlap between them
    // widens the tolerances.
    float a[3], b[3], ab[3];
    for (int k = 0; k < 3; ++k)
    {
        a[k] = gjk->witnessA[k] - kSkin * n[k];
        b[k] = gjk->witnessB[k] + kSkin * n[k];
        ab[k] = a[k] - b[k];
    }
    // For a unit normal this is the gap along n less both skins (0.68), negative when the skins
    // overlap. At sigma = -5.1, t is 0.5 and the gather distance 4.25.
    float sigma = VT_Dot3(n, ab);
    float t = Clamp01(sigma / -kDeepOverlap);
    float gatherDistance = 1.7f + 5.1f * t;
    float gatherAngle = 0.0301537f + 0.46984631f * t;

    // Both sets share the scratch, so A's gather must finish before B's starts at the cursor A
    // left. The gather direction points into each shape, away from the other: n for A, -n for B.
    StartGather(&builder->featuresA, &builder->scratch, gjk->witnessA, n, gatherDistance, gatherAngle);
    Gather(proxyA->shape, &builder->featuresA);
    float refB[3], dirB[3], minusN[3] = {-n[0], -n[1], -n[2]};
    InverseTransformPoint(gjk->relativePose, gjk->witnessB, refB);
    InverseRotate(gjk->relativePose, minusN, dirB);
    StartGather(&builder->featuresB, &builder->scratch, refB, dirB, gatherDistance, gatherAngle);
    Gather(proxyB->shape, &builder->featuresB);

    float shift[3];
    for (int k = 0; k < 3; ++k)
        shift[k] = gjk->timeOfImpact * gjk->relativeSweep[k];

    const float(*localA)[4] = OrIdentity(proxyA->localTransform);
    VT_Manifold *m = nullptr;
    const float *PA = builder->featuresA.planeNormal;
    const float *PB = builder->featuresB.planeNormal;
    if (ClipFeatures(builder, gjk, shift, t))
    {
        float PAn = VT_Dot3(PA, n), PBn = VT_Dot3(PB, n);
        // Planes that hold the normal leave no depth to measure: one point.
        if (PAn > 1e-6f && PBn < -1e-6f)
        {
            float g[3], g2[2];
            // The gap between the planes, measured along n, changes across the contact plane by g.
            // VT_ReduceClipped keeps the corner where g is least, which is the deepest one.
            for (int k = 0; k < 3; ++k)
                g[k] = PB[k] / PBn - PA[k] / PAn;
            g2[0] = VT_Dot3(g, builder->u);
            g2[1] = VT_Dot3(g, builder->v);
            VT_ReduceClipped(builder, g2);
            m = CarveManifold(builder, builder->clippedCount);
            if (!m)
                return nullptr;
            // The planes pass through the skin-shifted witnesses, so every point put on them
            // carries the skin too.
            float dA = VT_Dot3(PA, a), dB = VT_Dot3(PB, b);
            float(*pointsA)[4] = PointsA(m);
            float(*pointsB)[4] = PointsB(m);
            for (int i = 0; i < builder->clippedCount; ++i)
            {
                float x = VT_FeatureX(builder->clipped[i]), y = VT_FeatureY(builder->clipped[i]);
                float o[3], p[3], q[3];
                for (int k = 0; k < 3; ++k)
                    o[k] = x * builder->u[k] + y * builder->v[k];
                // Slides o along n until it meets A's plane: with dA = 2, PA·o = 1 and PAn = 0.5,
                // it moves by 2.
                float sA = (dA - VT_Dot3(PA, o)) / PAn;
                for (int k = 0; k < 3; ++k)
                {
                    p[k] = o[k] + sA * n[k];
                    // B was clipped moved back by the sweep, so its points get the shift again
                    // before meeting B's plane. A's point is taken first, without it.
                    o[k] += shift[k];
                }
                float sB = (dB - VT_Dot3(PB, o)) / PBn;
                for (int k = 0; k < 3; ++k)
                    q[k] = o[k] + sB * n[k];
                StorePoint(pointsA[i], localA, p);
                StorePoint(pointsB[i], builder->poseAInB, q);
            }
        }
    }
    // No usable polygon: the two shifted witnesses become the single contact point.
    if (!m)
    {
        m = CarveManifold(builder, 1);
        if (!m)
            return nullptr;
        StorePoint(PointsA(m)[0], localA, a);
        StorePoint(PointsB(m)[0], builder->poseAInB, b);
    }
    builder->current = m;

    // The material is chosen while the points are still in proxyA, proxyB order and the normal and
    // time of impact are still zero.
    if (vt_contactMaterial)
        vt_contactMaterial(m, candidate);
    else
        VT_DefaultContactMaterial(m, candidate);
    // The stored normal is the world direction from A towards B, opposite to n.
    VT_RotateVector(shapeWorldA, minusN, m->normal);
    m->normal[3] = 0.0f;
    float q = VT_Dot3(n, gjk->relativeSweep);
    // Time until the gap closes, as a fraction of the sweep: sigma = 1 and q = -2 give 0.5, and an
    // existing overlap gives 0. The floor also keeps the divisor away from zero.
    m->timeOfImpact = q < kClosingFloor ? Clamp01(-sigma / q) : 1.0f;

    m->next = nullptr;
    if (builder->tail)
        builder->tail->next = m;
    else
        builder->head = m;
    builder->tail = m;
    m->candidate = candidate;

    // The pair as it stands since the last solve: its body order rules and
    // its previous manifolds lend their impulses.
    uint32_t key[2];
    VT_PairKey(proxyA->body, proxyB->body, key);
    VT_ContactPair *pair = VT_PairOfNode(VT_PairTreeFind(builder->pairTree, key));
    m->pair = pair;
    // The flip comes before matching, because old and new points are compared side by side and
    // must agree on which body is A.
    if (pair && pair->bodyA != proxyA->body)
        VT_FlipManifold(m);
    VT_MatchWarmStart(m, pair);
    return m;
}
