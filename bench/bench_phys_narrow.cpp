// Narrow-phase pairs per second: the distance search (VT_GjkCollideCandidate)
// alone and followed by the manifold (VT_BuildManifold) for box-box,
// capsule-brush and box-partition pairs, warm (each pair's cache carried from
// its previous query) and cold (no cache), against the peer library's GJK
// pair detector (Voronoi simplex solver, GJK-EPA penetration depth solver) on
// its box, capsule and convex hull shapes, its triangle shapes for the
// partition (one detector per triangle whose bounds meet the box's, as its
// users collide a convex shape with a triangle mesh), on the same shapes and
// the same table of poses. Warm on the peer's side is its detector's cached
// separating axis kept from the previous query of the pair; cold resets it.
// Our search with its manifold does more than the peer's detector alone, so
// the capsule and the brush also race as the peer's world collides them
// (BM_PeerGjkWorldPair): its convex algorithm, which starts its search
// afresh every query, filling the pair's persistent manifold.
//
// Box against box, the way each world collides a pair of boxes: our box-box
// path (VT_BoxBoxCollideCandidate, the separating axes and the clipped faces,
// with the distance search for any pair it leaves, as the collision jobs
// dispatch them) making its manifolds, against the peer's box-box detector
// (overlapping boxes only, up to four points), which its default collision
// configuration gives every pair of boxes: the detector alone into a result
// that keeps nothing (BM_PeerBoxBox), and as its world runs it, the pair's
// collision algorithm filling the pair's persistent manifold
// (BM_PeerBoxBoxManifold). Our path keeps nothing between queries, so there
// is no warm case.
//
// The races (BM_RaceBoxBox, BM_RaceCapsuleBrush) time both sides in the
// same rounds, back to back, and give the peer's time over ours: the
// figures to read on a shared machine. The peer's box-box detector reports
// overlapping boxes only, where our path also makes the contacts of boxes a
// little apart (within the contact distance, four of the twelve poses): the
// whole table races that extra work too, "same_contacts" only the poses
// where both find the same, the equal work. The host's box question is the
// engine's kind (the shape's class), not the tests' counted one.
//
// Before timing, both sides are checked to agree on every pose: contact or
// not, the normal and the signed distance within a tolerance; our box-box
// path agrees with our search on the same, and with the peer's box-box
// detector on the depth of every overlapping pose. The counters give the
// contact points each side makes over the pose table ("points").
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "bench/bench_sampler.h"
#include "bench/bench_stats.h"
#include "physics/vt/vt_library.h"
#include "tests/vt/vt_test_boxes.h"
#include "tests/vt/vt_test_shapes.h"

namespace
{
using vttest::Vec3;

// What the collision jobs ask of the distance search: contact within this
// distance of the (margin-inflated) shapes.
constexpr float kContactDistance = 1.02f;
// Agreement of the two sides: the normals within about 3 degrees, the signed
// distances within this many units (the peer's box has edges rounded by its
// default margin of 0.04).
constexpr float kNormalTolerance = 0.05f;
constexpr float kDepthTolerance = 0.06f;
// The library's contact planes stand this far off each shape.
constexpr float kSkin = 0.34f;

enum CaseKind
{
    CASE_BOX_BOX,
    CASE_CAPSULE_BRUSH,
    CASE_BOX_PARTITION,
    CASE_COUNT,
};

const char *const kCaseNames[CASE_COUNT] = {"box_box", "capsule_brush", "box_partition"};

// Shape A moves; shape B stays at the world's origin. A's pose: rotation by
// yaw (about z), then pitch (about y), then roll (about x), in degrees, and a
// position on B's top face whose height is set from the gap wanted between
// A's lowest point and that face (negative: penetration).
struct PoseRow
{
    float yaw, pitch, roll;
    float x, y;
    float gap;
};

const PoseRow kPoses[] = {
    {0, 0, 0, 0, 0, 0.5f},         // resting a little apart
    {0, 0, 0, 3, -2, -0.2f},       // flat, slightly in
    {0, 0, 0, -4, 5, -0.6f},       //
    {30, 0, 0, 2, 1, -0.25f},      // turned about the vertical
    {0, 20, 10, -3, 2, 0.3f},      // tilted onto an edge, apart
    {45, 35, 20, 1, -1, -0.3f},    // on a corner, in
    {15, 8, 0, 6, 4, -0.4f},       // tilted face down, in
    {0, 0, 0, 5, -5, 1.6f},        // too far apart: no contact
    {60, 0, 25, -6, -3, -0.15f},   // on an edge, in
    {10, 45, 0, 4, 6, 0.1f},       // on an edge, barely apart
    {0, 0, 0, 0, 0, 0.02f},        // touching
    {5, 3, 2, -2, -6, -0.05f},     // touching, just in
};
constexpr int kPoseCount = (int)(sizeof(kPoses) / sizeof(kPoses[0]));

// Rows: local x, y, z axes, then the translation (p maps to p R + T).
struct Pose
{
    alignas(16) float m[4][4];
};

void Rotation(const PoseRow &row, float out[3][3])
{
    const float d = 3.14159265f / 180.0f;
    float cy = cosf(row.yaw * d), sy = sinf(row.yaw * d);
    float cp = cosf(row.pitch * d), sp = sinf(row.pitch * d);
    float cr = cosf(row.roll * d), sr = sinf(row.roll * d);
    // Column-vector matrix Rz(yaw) Ry(pitch) Rx(roll); our rows are its
    // columns (the images of the local axes).
    float c[3][3] = {
        {cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
        {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
        {-sp, cp * sr, cp * cr},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = c[j][i];
}

// ---------------------------------------------------------------------------
// The shapes, as both sides hold them.

// A: a crate (box cases) or a capsule lying along its local x.
const float kCrateHalf[3] = {8.0f, 8.0f, 8.0f};
const float kCapsuleRadius = 5.0f;
const float kCapsuleHalfLength = 10.0f;
// B: a slab, an octagonal prism brush, or a flat terrain patch of 3 x 3
// vertices (8 triangles) at height 0.
const float kSlabHalf[3] = {40.0f, 40.0f, 8.0f};
constexpr int kBrushSides = 8;
const float kBrushRadius = 40.0f;
const float kBrushHalfHeight = 8.0f;
constexpr int kPatchSide = 3;
const float kPatchSpacing = 40.0f;

struct World
{
    Vec3 brush[2 * kBrushSides];
    Vec3 patch[kPatchSide * kPatchSide];
    uint16_t patchIndices[(kPatchSide - 1) * (kPatchSide - 1) * 6];
    int patchIndexCount = 0;

    World()
    {
        for (int i = 0; i < kBrushSides; ++i)
        {
            // Turned by half a side so that the flat sides face the axes.
            float a = 6.2831853f * (i + 0.5f) / kBrushSides;
            float r = kBrushRadius / cosf(3.14159265f / kBrushSides);
            brush[2 * i] = {r * cosf(a), r * sinf(a), kBrushHalfHeight};
            brush[2 * i + 1] = {r * cosf(a), r * sinf(a), -kBrushHalfHeight};
        }
        float o = -kPatchSpacing * (kPatchSide - 1) / 2;
        for (int j = 0; j < kPatchSide; ++j)
            for (int i = 0; i < kPatchSide; ++i)
                patch[j * kPatchSide + i] = {o + i * kPatchSpacing, o + j * kPatchSpacing, 0.0f};
        for (int j = 0; j + 1 < kPatchSide; ++j)
        {
            for (int i = 0; i + 1 < kPatchSide; ++i)
            {
                uint16_t a = (uint16_t)(j * kPatchSide + i), b = (uint16_t)(a + 1);
                uint16_t c = (uint16_t)(a + kPatchSide), e = (uint16_t)(c + 1);
                const uint16_t tris[6] = {a, b, e, a, e, c};
                for (uint16_t t : tris)
                    patchIndices[patchIndexCount++] = t;
            }
        }
    }
};

const World &TheWorld()
{
    static World world;
    return world;
}

// B's top face height, and how far below A's origin its lowest point lies
// for a rotation.
float TopOfB(CaseKind kind)
{
    return kind == CASE_BOX_BOX ? kSlabHalf[2] : kind == CASE_CAPSULE_BRUSH ? kBrushHalfHeight : 0.0f;
}

float DepthBelowA(CaseKind kind, const float r[3][3])
{
    if (kind == CASE_CAPSULE_BRUSH)
        return fabsf(r[0][2]) * kCapsuleHalfLength + kCapsuleRadius;
    return fabsf(r[0][2]) * kCrateHalf[0] + fabsf(r[1][2]) * kCrateHalf[1] + fabsf(r[2][2]) * kCrateHalf[2];
}

Pose PoseOf(CaseKind kind, const PoseRow &row)
{
    Pose p = {};
    float r[3][3];
    Rotation(row, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.m[i][j] = r[i][j];
    // Over the partition, the poses sit above the middle of one of its
    // quads, so that the peer's mesh culling leaves two triangles to test.
    float over = kind == CASE_BOX_PARTITION ? kPatchSpacing / 2 : 0.0f;
    p.m[3][0] = row.x + over;
    p.m[3][1] = row.y + over;
    p.m[3][2] = TopOfB(kind) + row.gap + DepthBelowA(kind, r);
    p.m[3][3] = 1.0f;
    return p;
}

// One pose's answer: contact or not, the world normal from A to B, the
// signed distance (negative: penetration) and the contact points made.
struct Answer
{
    bool contact = false;
    float normal[3] = {};
    float distance = 0.0f;
    int points = 0;
};

// ---------------------------------------------------------------------------
// Our side: shapes with the engine's geometry, proxies on bodies of their
// own, one candidate and one cache per pose.

struct OurCase
{
    vttest::ShapePools pools;
    VT_Shape *shapeA = nullptr;
    VT_Shape *shapeB = nullptr;
    Pose posesA[kPoseCount];
    Pose poseB = {};
    VT_Body *bodies = nullptr;   // A's per pose, then B's
    std::vector<char> bodyStorage;
    VT_Proxy proxiesA[kPoseCount] = {};
    VT_Proxy proxyB = {};
    VT_GjkCache caches[kPoseCount] = {};
    VT_Candidate candidates[kPoseCount] = {};
    // The collision job's stack scratch and its share of the frame arena.
    alignas(16) char scratch[VT_GATHER_SCRATCH_BYTES];
    std::vector<char> manifoldStorage;
    VT_ManifoldBuilder builder = {};

    explicit OurCase(CaseKind kind)
    {
        const World &world = TheWorld();
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        if (kind == CASE_CAPSULE_BRUSH)
        {
            shapeA = vttest::AxialCapsule(origin, 0, kCapsuleRadius, kCapsuleHalfLength);
            shapeB = vttest::Hull(world.brush, 2 * kBrushSides);
        }
        else
        {
            shapeA = vttest::Box(kCrateHalf, origin);
            if (kind == CASE_BOX_BOX)
                shapeB = vttest::Box(kSlabHalf, origin);
            else
                shapeB = vttest::Partition(world.patch, world.patchIndices, world.patchIndexCount);
        }

        bodyStorage.assign(sizeof(VT_Body) * (kPoseCount + 1) + 16, 0);
        bodies = (VT_Body *)(((uintptr_t)bodyStorage.data() + 15) & ~(uintptr_t)15);
        poseB.m[0][0] = poseB.m[1][1] = poseB.m[2][2] = poseB.m[3][3] = 1.0f;
        VT_Body *bodyB = &bodies[kPoseCount];
        memcpy(bodyB->transform, poseB.m, sizeof(poseB.m));
        SetProxy(&proxyB, bodyB, shapeB, poseB);
        for (int i = 0; i < kPoseCount; ++i)
        {
            posesA[i] = PoseOf(kind, kPoses[i]);
            memcpy(bodies[i].transform, posesA[i].m, sizeof(posesA[i].m));
            SetProxy(&proxiesA[i], &bodies[i], shapeA, posesA[i]);
            candidates[i] = VT_Candidate{nullptr, &proxiesA[i], &proxyB, nullptr};
        }
        manifoldStorage.assign(kPoseCount * 1024 + 16, 0);
    }

    static void SetProxy(VT_Proxy *proxy, VT_Body *body, VT_Shape *shape, const Pose &pose)
    {
        (void)pose;
        proxy->flags = 1;
        proxy->body = body;
        proxy->bodyTransform = body->transform;
        proxy->worldTransform = body->transform;
        proxy->localTransform = nullptr;
        proxy->shape = shape;
    }

    bool Ok() const { return shapeA && shapeB; }

    void UseCaches(bool warm)
    {
        for (int i = 0; i < kPoseCount; ++i)
        {
            memset(&caches[i], 0, sizeof(caches[i]));
            candidates[i].cache = warm ? &caches[i] : nullptr;
        }
    }

    void StartBuilder()
    {
        char *start = (char *)(((uintptr_t)manifoldStorage.data() + 15) & ~(uintptr_t)15);
        VT_InitManifoldBuilder(&builder, scratch, sizeof(scratch), start, kPoseCount * 1024, nullptr);
    }

    // One pass over the pose table; the contacts found.
    int Pass(bool manifolds)
    {
        int contacts = 0;
        if (manifolds)
            StartBuilder();
        for (int i = 0; i < kPoseCount; ++i)
        {
            VT_GjkContact contact;
            if (VT_GjkCollideCandidate(&candidates[i], &contact))
            {
                ++contacts;
                if (manifolds)
                    benchmark::DoNotOptimize(VT_BuildManifold(&builder, &candidates[i], &contact));
            }
        }
        return contacts;
    }

    // One pass of the box-box path over the pose table, the search taking
    // what it leaves (as a collision job does); the manifolds made.
    int PassBoxBox(const std::vector<int> *poses = nullptr)
    {
        StartBuilder();
        int contacts = 0;
        for (int k = 0, count = poses ? (int)poses->size() : kPoseCount; k < count; ++k)
        {
            const int i = poses ? (*poses)[k] : k;
            VT_Manifold *before = builder.tail;
            if (!VT_BoxBoxCollideCandidate(&builder, &candidates[i]))
            {
                VT_GjkContact contact;
                if (VT_GjkCollideCandidate(&candidates[i], &contact))
                    VT_BuildManifold(&builder, &candidates[i], &contact);
            }
            contacts += builder.tail != before;
        }
        return contacts;
    }

    // The box-box path's answer for one pose (false in *answered when it
    // left the pose to the search): the normal and the gap of the deepest
    // point, the contact planes' skins (0.34 off each box) added back.
    Answer AskBoxBox(int i, bool *answered)
    {
        Answer answer;
        StartBuilder();
        *answered = VT_BoxBoxCollideCandidate(&builder, &candidates[i]);
        const VT_Manifold *m = builder.head;
        if (!m)
            return answer;
        answer.contact = true;
        answer.points = m->pointCount;
        memcpy(answer.normal, m->normal, sizeof(answer.normal));
        const float(*pa)[4] = VT_ManifoldPointsA(m);
        const float(*pb)[4] = VT_ManifoldPointsB(m);
        answer.distance = 1e30f;
        for (int k = 0; k < m->pointCount; ++k)
        {
            // A's points in its body frame, B's in the world (B's body is at
            // the origin).
            float wa[3], d[3];
            vttest::shapes::TransformPoint(posesA[i].m, pa[k], wa);
            for (int j = 0; j < 3; ++j)
                d[j] = pb[k][j] - wa[j];
            answer.distance = fminf(answer.distance, VT_Dot3(m->normal, d) + 2.0f * kSkin);
        }
        return answer;
    }

    Answer Ask(int i)
    {
        Answer answer;
        VT_GjkContact contact;
        StartBuilder();
        if (!VT_GjkCollideCandidate(&candidates[i], &contact))
            return answer;
        answer.contact = true;
        const float *n = contact.normal;
        float d[3] = {contact.witnessA[0] - contact.witnessB[0], contact.witnessA[1] - contact.witnessB[1],
                      contact.witnessA[2] - contact.witnessB[2]};
        answer.distance = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        // n runs from B to A in A's frame; the world normal from A to B.
        for (int j = 0; j < 3; ++j)
            answer.normal[j] = -(n[0] * posesA[i].m[0][j] + n[1] * posesA[i].m[1][j] + n[2] * posesA[i].m[2][j]);
        VT_Manifold *m = VT_BuildManifold(&builder, &candidates[i], &contact);
        answer.points = m ? m->pointCount : 0;
        return answer;
    }
};

// ---------------------------------------------------------------------------
// The peer's side.

btTransform PeerTransform(const Pose &p)
{
    btMatrix3x3 basis(p.m[0][0], p.m[1][0], p.m[2][0], p.m[0][1], p.m[1][1], p.m[2][1], p.m[0][2], p.m[1][2],
                      p.m[2][2]);
    return btTransform(basis, btVector3(p.m[3][0], p.m[3][1], p.m[3][2]));
}

// Keeps the deepest point a detector reports (what a manifold would keep
// first) and counts the points within the contact distance.
struct PeerResult : btDiscreteCollisionDetectorInterface::Result
{
    int points = 0;
    bool any = false;
    btVector3 normalOnB;
    btScalar depth = 0;

    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3 &normalOnBInWorld, const btVector3 &, btScalar d) override
    {
        // What the peer's manifold result keeps: nothing beyond its
        // contact distance.
        if (d > kContactDistance)
            return;
        ++points;
        if (!any || d < depth)
        {
            any = true;
            depth = d;
            normalOnB = normalOnBInWorld;
        }
    }
};

struct PeerCase
{
    CaseKind kind;
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    std::unique_ptr<btConvexShape> shapeA, shapeB;
    std::vector<std::unique_ptr<btTriangleShape>> triangles;
    std::vector<btVector3> triangleMins, triangleMaxs;
    btTransform posesA[kPoseCount];
    btTransform poseB;
    // One detector per pair: per pose, and for the partition per pose and
    // triangle; each keeps its pair's separating axis between queries.
    std::vector<std::unique_ptr<btGjkPairDetector>> detectors;
    int detectorsPerPose = 1;

    explicit PeerCase(CaseKind k) : kind(k)
    {
        const World &world = TheWorld();
        poseB.setIdentity();
        if (kind == CASE_CAPSULE_BRUSH)
        {
            shapeA.reset(new btCapsuleShapeX(kCapsuleRadius, 2 * kCapsuleHalfLength));
            btConvexHullShape *hull = new btConvexHullShape();
            for (const Vec3 &v : world.brush)
                hull->addPoint(btVector3(v.x, v.y, v.z), false);
            hull->recalcLocalAabb();
            // The brush's own faces, not ones grown by a margin.
            hull->setMargin(0);
            shapeB.reset(hull);
        }
        else
        {
            shapeA.reset(new btBoxShape(btVector3(kCrateHalf[0], kCrateHalf[1], kCrateHalf[2])));
            if (kind == CASE_BOX_BOX)
            {
                shapeB.reset(new btBoxShape(btVector3(kSlabHalf[0], kSlabHalf[1], kSlabHalf[2])));
            }
            else
            {
                for (int t = 0; t + 2 < world.patchIndexCount; t += 3)
                {
                    const Vec3 &a = world.patch[world.patchIndices[t]];
                    const Vec3 &b = world.patch[world.patchIndices[t + 1]];
                    const Vec3 &c = world.patch[world.patchIndices[t + 2]];
                    btTriangleShape *tri = new btTriangleShape(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z),
                                                               btVector3(c.x, c.y, c.z));
                    tri->setMargin(0);
                    triangles.emplace_back(tri);
                    btVector3 lo, hi;
                    tri->getAabb(poseB, lo, hi);
                    triangleMins.push_back(lo);
                    triangleMaxs.push_back(hi);
                }
                detectorsPerPose = (int)triangles.size();
            }
        }
        for (int i = 0; i < kPoseCount; ++i)
        {
            Pose p = PoseOf(kind, kPoses[i]);
            posesA[i] = PeerTransform(p);
            for (int t = 0; t < detectorsPerPose; ++t)
            {
                const btConvexShape *b = triangles.empty() ? shapeB.get() : triangles[t].get();
                detectors.emplace_back(new btGjkPairDetector(shapeA.get(), b, &simplex, &penetration));
            }
        }
    }

    void Forget()
    {
        for (auto &d : detectors)
            d->setCachedSeparatingAxis(btVector3(0, 1, 0));
    }

    void Query(int i, bool warm, PeerResult *result)
    {
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = posesA[i];
        input.m_transformB = poseB;
        // A mesh hands its convex-triangle test only the triangles whose
        // bounds meet the convex shape's, grown by the contact distance.
        btVector3 lo, hi;
        if (!triangles.empty())
        {
            shapeA->getAabb(posesA[i], lo, hi);
            btVector3 grow(kContactDistance, kContactDistance, kContactDistance);
            lo -= grow;
            hi += grow;
        }
        for (int t = 0; t < detectorsPerPose; ++t)
        {
            if (!triangles.empty() && !TestAabbAgainstAabb2(lo, hi, triangleMins[t], triangleMaxs[t]))
                continue;
            // Its limit is on the shapes' cores, as its convex algorithm sets it.
            const btConvexShape *b = triangles.empty() ? shapeB.get() : triangles[t].get();
            btScalar limit = shapeA->getMargin() + b->getMargin() + kContactDistance;
            input.m_maximumDistanceSquared = limit * limit;
            btGjkPairDetector *d = detectors[i * detectorsPerPose + t].get();
            if (!warm)
                d->setCachedSeparatingAxis(btVector3(0, 1, 0));
            d->getClosestPoints(input, *result, nullptr);
        }
    }

    void QueryBoxBox(int i, PeerResult *result)
    {
        btBoxBoxDetector detector((btBoxShape *)shapeA.get(), (btBoxShape *)shapeB.get());
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = posesA[i];
        input.m_transformB = poseB;
        input.m_maximumDistanceSquared = kContactDistance * kContactDistance;
        detector.getClosestPoints(input, *result, nullptr);
    }

    int Pass(bool warm)
    {
        int contacts = 0;
        for (int i = 0; i < kPoseCount; ++i)
        {
            PeerResult result;
            Query(i, warm, &result);
            contacts += result.any;
        }
        return contacts;
    }

    int PassBoxBox(const std::vector<int> *poses = nullptr)
    {
        int contacts = 0;
        for (int k = 0, count = poses ? (int)poses->size() : kPoseCount; k < count; ++k)
        {
            const int i = poses ? (*poses)[k] : k;
            PeerResult result;
            QueryBoxBox(i, &result);
            contacts += result.any;
        }
        return contacts;
    }

    // The pair as the peer's world collides it: the dispatcher's algorithm
    // for two boxes (its box-box detector), filling the pair's persistent
    // manifold through a manifold result, kept from pass to pass.
    struct WorldPair
    {
        btCollisionObject a, b;
        btCollisionAlgorithm *algorithm = nullptr;
        btPersistentManifold *manifold = nullptr;   // made by the first pass
    };
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::vector<std::unique_ptr<WorldPair>> worldPairs;

    // reach > 0: every pair's manifold searches and keeps points out to that
    // distance (its default is a share of the shapes' size).
    void MakeWorldPairs(float reach = 0.0f)
    {
        if (dispatcher)
            return;
        configuration.reset(new btDefaultCollisionConfiguration());
        dispatcher.reset(new btCollisionDispatcher(configuration.get()));
        for (int i = 0; i < kPoseCount; ++i)
        {
            WorldPair *pair = new WorldPair;
            pair->a.setCollisionShape(shapeA.get());
            pair->a.setWorldTransform(posesA[i]);
            pair->b.setCollisionShape(shapeB.get());
            pair->b.setWorldTransform(poseB);
            btCollisionObjectWrapper wrapA(nullptr, shapeA.get(), &pair->a, pair->a.getWorldTransform(), -1, -1);
            btCollisionObjectWrapper wrapB(nullptr, shapeB.get(), &pair->b, pair->b.getWorldTransform(), -1, -1);
            pair->algorithm = dispatcher->findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            worldPairs.emplace_back(pair);
        }
        if (reach <= 0.0f)
            return;
        PassWorldPairs();
        for (auto &pair : worldPairs)
        {
            if (pair->manifold)
            {
                pair->manifold->clearManifold();
                pair->manifold->setContactBreakingThreshold(reach);
            }
        }
    }

    ~PeerCase()
    {
        for (auto &pair : worldPairs)
        {
            if (pair->algorithm)
            {
                pair->algorithm->~btCollisionAlgorithm();
                dispatcher->freeCollisionAlgorithm(pair->algorithm);
            }
        }
    }

    int PassWorldPairs(const std::vector<int> *poses = nullptr)
    {
        btDispatcherInfo info;
        int contacts = 0;
        for (int k = 0, count = poses ? (int)poses->size() : (int)worldPairs.size(); k < count; ++k)
        {
            auto &pair = worldPairs[poses ? (*poses)[k] : k];
            btCollisionObjectWrapper wrapA(nullptr, shapeA.get(), &pair->a, pair->a.getWorldTransform(), -1, -1);
            btCollisionObjectWrapper wrapB(nullptr, shapeB.get(), &pair->b, pair->b.getWorldTransform(), -1, -1);
            btManifoldResult result(&wrapA, &wrapB);
            pair->algorithm->processCollision(&wrapA, &wrapB, info, &result);
            btPersistentManifold *m = result.getPersistentManifold();
            pair->manifold = m;
            contacts += m && m->getNumContacts() > 0;
        }
        return contacts;
    }

    static Answer AnswerOf(const PeerResult &result)
    {
        Answer answer;
        answer.contact = result.any;
        answer.points = result.points;
        if (result.any)
        {
            answer.distance = (float)result.depth;
            // The peer's normal is on B, pointing from B to A.
            for (int j = 0; j < 3; ++j)
                answer.normal[j] = -(float)result.normalOnB[j];
        }
        return answer;
    }

    Answer Ask(int i, bool warm)
    {
        PeerResult result;
        Query(i, warm, &result);
        return AnswerOf(result);
    }

    Answer AskBoxBox(int i)
    {
        PeerResult result;
        QueryBoxBox(i, &result);
        return AnswerOf(result);
    }
};

OurCase &Ours(CaseKind kind)
{
    static std::unique_ptr<OurCase> cases[CASE_COUNT];
    if (!cases[kind])
        cases[kind].reset(new OurCase(kind));
    return *cases[kind];
}

PeerCase &Peer(CaseKind kind)
{
    static std::unique_ptr<PeerCase> cases[CASE_COUNT];
    if (!cases[kind])
        cases[kind].reset(new PeerCase(kind));
    return *cases[kind];
}

std::string Describe(const char *side, const Answer &a)
{
    char text[160];
    snprintf(text, sizeof(text), "%s: contact %d normal (%.3f %.3f %.3f) distance %.3f points %d", side, a.contact,
             a.normal[0], a.normal[1], a.normal[2], a.distance, a.points);
    return text;
}

// Empty when the two answers agree.
std::string Disagreement(const Answer &ours, const Answer &peer, bool depthOnly)
{
    bool same = ours.contact == peer.contact;
    if (same && ours.contact)
    {
        float dn = 0.0f;
        for (int j = 0; j < 3; ++j)
            dn += (ours.normal[j] - peer.normal[j]) * (ours.normal[j] - peer.normal[j]);
        same = fabsf(ours.distance - peer.distance) <= kDepthTolerance &&
               (depthOnly || dn <= kNormalTolerance * kNormalTolerance);
    }
    return same ? std::string() : Describe("ours", ours) + "; " + Describe("peer", peer);
}

// Every pose answered alike by our search (warm and cold) and the peer's
// detector (warm and cold); the points each side makes over the table.
// Empty when all agree.
std::string Check(CaseKind kind, int *ourPoints, int *peerPoints, int *boxBoxPoints, int *ourBoxBoxPoints)
{
    OurCase &ours = Ours(kind);
    PeerCase &peer = Peer(kind);
    if (!ours.Ok())
        return "our shapes could not be built";
    *ourPoints = *peerPoints = *boxBoxPoints = *ourBoxBoxPoints = 0;
    for (int warm = 0; warm < 2; ++warm)
    {
        ours.UseCaches(warm != 0);
        peer.Forget();
        // Warm: a second query of each pair after the first left its cache.
        for (int round = 0; round < 1 + warm; ++round)
        {
            for (int i = 0; i < kPoseCount; ++i)
            {
                Answer a = ours.Ask(i);
                Answer b = peer.Ask(i, warm != 0);
                std::string why = Disagreement(a, b, false);
                if (!why.empty())
                    return std::string(warm ? "warm" : "cold") + " pose " + std::to_string(i) + ": " + why;
                if (!warm)
                {
                    *ourPoints += a.points;
                    *peerPoints += b.points;
                }
            }
        }
    }
    if (kind == CASE_BOX_BOX)
    {
        ours.UseCaches(false);
        for (int i = 0; i < kPoseCount; ++i)
        {
            Answer a = ours.Ask(i);
            bool answered = false;
            Answer b = ours.AskBoxBox(i, &answered);
            Answer c = peer.AskBoxBox(i);
            *boxBoxPoints += c.points;
            *ourBoxBoxPoints += answered ? b.points : a.points;
            // What the path answers, it answers as the search does.
            std::string why = answered ? Disagreement(a, b, false) : std::string();
            if (!why.empty())
                return "box-box path pose " + std::to_string(i) + ": " + why;
            // The peer's detector reports overlapping boxes only; poses with
            // a gap make no contact there. Its normal is that of the deepest
            // of its points, which for a corner or an edge is not the
            // search's; the depth must agree.
            if (kPoses[i].gap >= 0.0f)
                continue;
            why = Disagreement(a, c, true);
            if (!why.empty())
                return "box-box detector pose " + std::to_string(i) + ": " + why;
        }
    }
    return std::string();
}

bool Checked(benchmark::State &state, CaseKind kind)
{
    static bool done[CASE_COUNT];
    static std::string failure[CASE_COUNT];
    static int points[CASE_COUNT][4];
    if (!done[kind])
    {
        failure[kind] = Check(kind, &points[kind][0], &points[kind][1], &points[kind][2], &points[kind][3]);
        done[kind] = true;
    }
    if (!failure[kind].empty())
    {
        state.SkipWithError(failure[kind].c_str());
        return false;
    }
    state.counters["points_ours"] = points[kind][0];
    state.counters["points_peer"] = points[kind][1];
    if (kind == CASE_BOX_BOX)
    {
        state.counters["points_boxbox_peer"] = points[kind][2];
        state.counters["points_boxbox_ours"] = points[kind][3];
    }
    return true;
}

void BM_Ours(benchmark::State &state, CaseKind kind, bool warm, bool manifolds)
{
    if (!Checked(state, kind))
        return;
    OurCase &ours = Ours(kind);
    ours.UseCaches(warm);
    ours.Pass(false);
    int contacts = 0;
    for (auto _ : state)
        contacts = ours.Pass(manifolds);
    state.counters["contacts"] = contacts;
    state.SetItemsProcessed(state.iterations() * kPoseCount);
}

void BM_Peer(benchmark::State &state, CaseKind kind, bool warm)
{
    if (!Checked(state, kind))
        return;
    PeerCase &peer = Peer(kind);
    peer.Forget();
    peer.Pass(warm);
    int contacts = 0;
    for (auto _ : state)
        contacts = peer.Pass(warm);
    state.counters["contacts"] = contacts;
    state.SetItemsProcessed(state.iterations() * kPoseCount);
}

void BM_PeerBoxBoxManifold(benchmark::State &state)
{
    if (!Checked(state, CASE_BOX_BOX))
        return;
    PeerCase &peer = Peer(CASE_BOX_BOX);
    peer.MakeWorldPairs();
    peer.PassWorldPairs();
    int contacts = 0;
    for (auto _ : state)
        contacts = peer.PassWorldPairs();
    state.counters["contacts"] = contacts;
    state.SetItemsProcessed(state.iterations() * kPoseCount);
}

// The capsule and the brush as the peer's world collides them: the
// dispatcher's convex algorithm (its distance search and penetration solver,
// started afresh every query) filling the pair's persistent manifold, which
// searches to our contact distance. The same work as our search followed by
// the manifold: each side's world gets the pair's contact points from it.
// Both must find the same pairs in contact.
void BM_PeerGjkWorldPair(benchmark::State &state, CaseKind kind)
{
    if (!Checked(state, kind))
        return;
    PeerCase &peer = Peer(kind);
    peer.MakeWorldPairs(kContactDistance);
    OurCase &ours = Ours(kind);
    ours.UseCaches(false);
    const int expected = ours.Pass(false);
    int contacts = peer.PassWorldPairs();
    if (contacts != expected)
    {
        state.SkipWithError(("the peer's world pairs find " + std::to_string(contacts) + " contacts, ours " +
                             std::to_string(expected))
                                .c_str());
        return;
    }
    for (auto _ : state)
        contacts = peer.PassWorldPairs();
    state.counters["contacts"] = contacts;
    state.SetItemsProcessed(state.iterations() * kPoseCount);
}

void BM_OursBoxBox(benchmark::State &state)
{
    if (!Checked(state, CASE_BOX_BOX))
        return;
    OurCase &ours = Ours(CASE_BOX_BOX);
    ours.UseCaches(false);
    int contacts = 0;
    for (auto _ : state)
        contacts = ours.PassBoxBox();
    state.counters["contacts"] = contacts;
    state.SetItemsProcessed(state.iterations() * kPoseCount);
}

void BM_PeerBoxBox(benchmark::State &state)
{
    if (!Checked(state, CASE_BOX_BOX))
        return;
    PeerCase &peer = Peer(CASE_BOX_BOX);
    int contacts = 0;
    for (auto _ : state)
        contacts = peer.PassBoxBox();
    state.counters["contacts"] = contacts;
    state.SetItemsProcessed(state.iterations() * kPoseCount);
}

// The box poses on which our box-box path and the peer's box-box detector
// find the same (contact or none): the peer's detector reports overlapping
// boxes only, where our path also makes the contacts of boxes a little apart
// (within the contact distance), so only these are equal work.
const std::vector<int> &SameContactPoses()
{
    static std::vector<int> poses;
    static bool made = false;
    if (!made)
    {
        made = true;
        OurCase &ours = Ours(CASE_BOX_BOX);
        PeerCase &peer = Peer(CASE_BOX_BOX);
        ours.UseCaches(false);
        for (int i = 0; i < kPoseCount; ++i)
        {
            bool answered = false;
            Answer a = ours.AskBoxBox(i, &answered);
            if (answered && a.contact == peer.AskBoxBox(i).contact)
                poses.push_back(i);
        }
    }
    return poses;
}

// A paired race (bench/bench_stats.h): every round times some passes of our
// side and of the peer's back to back, which goes first alternating, so
// that the load of a shared machine falls on both alike. The figure is the
// median of the peer's time over ours (above 1: ours is the faster), with
// each side's time a pair. Where the race is equal work, both sides must
// find the same contacts.
template <class OursPass, class PeerPass>
void Race(benchmark::State &state, int pairs, bool sameContacts, OursPass &&ours, PeerPass &&peer)
{
    constexpr int kPasses = 40;
    const int ourContacts = ours(), peerContacts = peer();
    if (sameContacts && ourContacts != peerContacts)
    {
        state.SkipWithError(("ours find " + std::to_string(ourContacts) + " contacts, the peer " +
                             std::to_string(peerContacts))
                                .c_str());
        return;
    }
    std::vector<double> oursNs, peerNs, speed;
    int round = 0, sink = 0;
    for (auto _ : state)
    {
        double t[2];
        BenchTimePairedRound(
            round++,
            [&] {
                for (int p = 0; p < kPasses; ++p)
                    sink += ours();
            },
            [&] {
                for (int p = 0; p < kPasses; ++p)
                    sink += peer();
            },
            &t[0], &t[1]);
        oursNs.push_back(t[0] * 1e9 / (kPasses * pairs));
        peerNs.push_back(t[1] * 1e9 / (kPasses * pairs));
        speed.push_back(t[1] / t[0]);
    }
    benchmark::DoNotOptimize(sink);
    const double median = BenchMedian(speed);
    state.counters["ours_ns_pair"] = BenchMedian(oursNs);
    state.counters["peer_ns_pair"] = BenchMedian(peerNs);
    state.counters["speed_vs_peer"] = median;
    state.counters["pairs"] = pairs;
    state.counters["contacts_ours"] = ourContacts;
    state.counters["contacts_peer"] = peerContacts;
    BenchLabelAim(state, "speed vs the peer", median, 1.0, false, 2);
}

// Our box-box path against the peer's box-box detector alone, or as its
// world runs it into the pair's persistent manifold; over the whole pose
// table, or over the poses where both find the same.
void BM_RaceBoxBox(benchmark::State &state, bool manifold, bool sameContacts)
{
    if (!Checked(state, CASE_BOX_BOX))
        return;
    OurCase &ours = Ours(CASE_BOX_BOX);
    PeerCase &peer = Peer(CASE_BOX_BOX);
    ours.UseCaches(false);
    peer.MakeWorldPairs();
    const std::vector<int> *poses = sameContacts ? &SameContactPoses() : nullptr;
    const int pairs = poses ? (int)poses->size() : kPoseCount;
    // Over the whole table our path makes more contacts than the peer's
    // detector.
    auto ourPass = [&] { return ours.PassBoxBox(poses); };
    if (manifold)
        Race(state, pairs, sameContacts, ourPass, [&] { return peer.PassWorldPairs(poses); });
    else
        Race(state, pairs, sameContacts, ourPass, [&] { return peer.PassBoxBox(poses); });
}

// The capsule and the brush, cold: our search against the peer's detector,
// and our search with its manifold against the peer's world pair.
void BM_RaceCapsuleBrush(benchmark::State &state, bool manifold)
{
    if (!Checked(state, CASE_CAPSULE_BRUSH))
        return;
    OurCase &ours = Ours(CASE_CAPSULE_BRUSH);
    PeerCase &peer = Peer(CASE_CAPSULE_BRUSH);
    ours.UseCaches(false);
    peer.Forget();
    if (manifold)
    {
        peer.MakeWorldPairs(kContactDistance);
        Race(state, kPoseCount, true, [&] { return ours.Pass(true); }, [&] { return peer.PassWorldPairs(); });
    }
    else
    {
        Race(state, kPoseCount, true, [&] { return ours.Pass(false); }, [&] { return peer.Pass(false); });
    }
}

void Register()
{
    // Our boxes take the box-box path wherever the library would give them
    // it; the search's cases call the search themselves.
    VT_SetBoxShapeCallback(vttest::BoxOfShapeUncounted);
    for (int k = 0; k < CASE_COUNT; ++k)
    {
        CaseKind kind = (CaseKind)k;
        for (int warm = 1; warm >= 0; --warm)
        {
            std::string suffix = std::string("/") + kCaseNames[k] + (warm ? "/warm" : "/cold");
            benchmark::RegisterBenchmark(("BM_OursGjkManifold" + suffix).c_str(), BM_Ours, kind, warm != 0, true)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("BM_OursGjk" + suffix).c_str(), BM_Ours, kind, warm != 0, false)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("BM_PeerGjk" + suffix).c_str(), BM_Peer, kind, warm != 0)->UseRealTime();
        }
        if (kind == CASE_CAPSULE_BRUSH)
        {
            benchmark::RegisterBenchmark("BM_PeerGjkWorldPair/capsule_brush/cold", BM_PeerGjkWorldPair, kind)
                ->UseRealTime();
            benchmark::RegisterBenchmark("BM_RaceCapsuleBrush/cold/detector", BM_RaceCapsuleBrush, false)
                ->UseRealTime();
            benchmark::RegisterBenchmark("BM_RaceCapsuleBrush/cold/world_manifold", BM_RaceCapsuleBrush, true)
                ->UseRealTime();
        }
        if (kind == CASE_BOX_BOX)
        {
            benchmark::RegisterBenchmark("BM_OursBoxBox/box_box", BM_OursBoxBox)->UseRealTime();
            benchmark::RegisterBenchmark("BM_PeerBoxBox/box_box", BM_PeerBoxBox)->UseRealTime();
            benchmark::RegisterBenchmark("BM_PeerBoxBoxManifold/box_box", BM_PeerBoxBoxManifold)->UseRealTime();
            for (int manifold = 0; manifold < 2; ++manifold)
                for (int same = 0; same < 2; ++same)
                    benchmark::RegisterBenchmark((std::string("BM_RaceBoxBox/box_box/") +
                                                  (manifold ? "world_manifold" : "detector") +
                                                  (same ? "/same_contacts" : "/whole_table"))
                                                     .c_str(),
                                                 BM_RaceBoxBox, manifold != 0, same != 0)
                        ->UseRealTime();
        }
    }
}

const int kRegistered = (Register(), 0);
}   // namespace
