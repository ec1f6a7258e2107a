// Solver rows per second: 10,000 point blocks (rings of ten bodies, 30,000
// rows) and 10,000 contact points with friction (2,500 four-point patches on
// the fixed world, 20,000 rows), swept by VT_IterateRows, against the peer
// library's generic scalar row routine over the same rows in the same order
// of kinds (its bilateral rows, then contact normals, then friction rows
// bounded by their normal's impulse). Both sides start from the same body
// velocities and the same effective masses; after the timed runs each side's
// corrected velocities are checked to have removed nine tenths of the rows'
// largest velocity error (both reach about that in ten sweeps).
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/ConstraintSolver/btSolverBody.h>
#include <BulletDynamics/ConstraintSolver/btSolverConstraint.h>

#include "physics/vt/vt_library.h"

namespace
{
// Two solvers get the same scene and are timed on it, so the difference between the two benchmarks
// is the cost of sweeping rows. One fixed set of starting velocities feeds our world, whose
// constructor builds point blocks and contact patches. The peer's constructor then reads those
// finished blocks and patches, so our side has to exist and have its targets set first. Both sides
// keep velocity corrections apart from the starting velocities, which is why a reset only clears
// corrections and impulses and both residuals add the two together. All of this lives in
// function-local statics that persist between benchmark runs, so each timed pass begins with a
// reset.
constexpr int kRings = 1000;
constexpr int kRing = 10;
constexpr int kBodies = kRings * kRing;
constexpr int kPatches = 2500;
constexpr int kPatchPoints = 4;
constexpr int kSweeps = 10;
constexpr float kMu = 0.6f;

// The scene both sides solve: body poses, masses and starting velocities.
struct Scene
{
    std::vector<float> position, velocity, spin;
    std::vector<float> invMass;
    float invInertia[3] = {6.0f, 6.0f, 6.0f};

    Scene()
    {
        // The fixed seed and the fixed order of draws (velocity and spin alternating, axis by
        // axis) make the scene repeat from run to run with the same standard library. Adding a
        // draw anywhere shifts every value after it.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> u(-2.0f, 2.0f);
        for (int ring = 0; ring < kRings; ++ring)
        {
            for (int k = 0; k < kRing; ++k)
            {
                float angle = 6.2831853f * k / kRing;
                // Rings stand on a grid 40 wide with centres 10 apart, and their radius of 1.6
                // keeps them clear of each other. Ring 41, for example, is at column 1 and row 1,
                // so its centre is x = 10, z = 10.
                position.push_back(10.0f * (ring % 40) + 1.6f * cosf(angle));
                position.push_back(0.5f);
                position.push_back(10.0f * (ring / 40) + 1.6f * sinf(angle));
                for (int i = 0; i < 3; ++i)
                {
                    velocity.push_back(u(random));
                    spin.push_back(u(random));
                }
                velocity.back() -= 1.0f; // and falling onto the ground
                // Masses cycle through 1, 2 and 3 around a ring, so k = 0, 1, 2 store 1, 0.5 and
                // 0.333. The tenth body (k = 9) is back at mass 1.
                invMass.push_back(1.0f / (1.0f + (k % 3)));
            }
        }
    }
};

const Scene &TheScene()
{
    static Scene scene;
    return scene;
}

// v + w x r.
void PointVelocity(const float *v, const float *w, const float *r, float *out)
{
    out[0] = v[0] + w[1] * r[2] - w[2] * r[1];
    out[1] = v[1] + w[2] * r[0] - w[0] * r[2];
    out[2] = v[2] + w[0] * r[1] - w[1] * r[0];
}

// The next body around the same ring, wrapping at its end. Body 13 gives 10 + 4 = 14, and body 19
// gives 10 + (10 % 10) = 10 instead of stepping into the next ring.
int RingNeighbour(int b)
{
    return b - b % kRing + (b % kRing + 1) % kRing;
}

// Our side: a world, one solver context and its rows.
struct OurRows
{
    VT_Arena arena = {};
    std::vector<char> contextBuffer;
    VT_SolverContext context = {};
    std::vector<VT_Body *> bodies;
    std::vector<VT_ImpulseSlot> slots;

    OurRows()
    {
        const Scene &scene = TheScene();
        VT_Callbacks callbacks = {};
        VT_SetCallbacks(&callbacks);
        VT_WorldDesc desc;
        VT_InitWorldDesc(&desc);
        desc.maxBodies = kBodies;
        desc.frameArenaBytes = 16;
        VT_MemRequestList list = {};
        VT_GetWorldMemoryRequirements(&desc, &list);
        Phys_InitArena(&arena, &list);
        VT_CreateWorld(&desc, &arena);
        // The rows come from this 32 MiB buffer, whose raw addresses go into the context. The
        // vector must therefore keep its size for as long as the context is used.
        contextBuffer.resize(32 << 20);
        context.arenaStart = context.arenaCursor = context.arenaMark = contextBuffer.data();
        context.arenaEnd = contextBuffer.data() + contextBuffer.size();
        // Slots are handed out by address below, so the vector gets its full size first and must
        // not grow afterwards. Joint b owns three from b * 3, and each contact point owns two
        // after the 30,000 joint slots. Patch 1, point 2 starts at 30,000 + (4 + 2) * 2 = 30,012.
        slots.resize(kBodies * 3 + kPatches * kPatchPoints * 2, VT_ImpulseSlot{-1, 0.0f});
        for (int b = 0; b < kBodies; ++b)
        {
            VT_Body *body = VT_CreateBody();
            VT_Transform t = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
            for (int i = 0; i < 3; ++i)
                t[3][i] = scene.position[b * 3 + i];
            // The scene stores inverses because the peer's solver bodies want them. This call is
            // given mass and inertia, so both are inverted back here.
            float inertia[3] = {1.0f / scene.invInertia[0], 1.0f / scene.invInertia[1], 1.0f / scene.invInertia[2]};
            VT_InitBody(body, 1.0f / scene.invMass[b], inertia, t, &scene.velocity[b * 3], &scene.spin[b * 3], 1);
            VT_AddSolverBody(&context, body);
            bodies.push_back(body);
        }
        // One joint per body to its ring neighbour closes each ring. Both anchors are the same
        // midpoint, so the joints start without a gap and only the velocities are in error.
        for (int b = 0; b < kBodies; ++b)
        {
            VT_Body *a = bodies[b];
            VT_Body *c = bodies[RingNeighbour(b)];
            float mid[3];
            for (int i = 0; i < 3; ++i)
                mid[i] = 0.5f * (a->transform[3][i] + c->transform[3][i]);
            VT_AddPointRows(&context, a, mid, c, mid, &slots[b * 3], 1.0f / 60.0f, false, 0.0f, 0.0f);
        }
        float down[3] = {0.0f, -1.0f, 0.0f}, tangent[3] = {1.0f, 0.0f, 0.0f};
        float corners[kPatchPoints][2] = {{0.3f, 0.3f}, {-0.3f, 0.3f}, {0.3f, -0.3f}, {-0.3f, -0.3f}};
        for (int p = 0; p < kPatches; ++p)
        {
            // Patches go on every fourth body (10,000 / 2,500), so patch p rests on body 4p. The
            // peer's constructor and its residual repeat this formula and must change with it.
            VT_Body *body = bodies[p * (kBodies / kPatches)];
            VT_ContactPatch *patch = VT_AddContactPatch(&context, kPatchPoints);
            // The normal points from the body into the ground, so a positive velocity along it
            // means approach. The signs of the targets, the peer's limits and the residuals all
            // depend on this.
            memcpy(patch->n, down, sizeof(down));
            patch->mu = kMu;
            for (int k = 0; k < kPatchPoints; ++k)
            {
                // Bodies are centred at height 0.5, so an offset of -0.5 puts the contact exactly
                // on the ground plane at height 0 and leaves no depth to correct.
                float r[3] = {corners[k][0], -0.5f, corners[k][1]};
                float ground[3] = {body->transform[3][0] + r[0], 0.0f, body->transform[3][2] + r[2]};
                VT_SetupPatchPoint(patch, &patch->points[k], body, r, VT_GetWorldBody(), ground, tangent,
                                   &slots[kBodies * 3 + (p * kPatchPoints + k) * 2]);
            }
        }
        // This sets the targets from the starting velocities. The peer copies them when it is
        // built, so they must be in place before the constructor returns.
        Reset();
    }

    // Rows start from no impulse, bodies from no correction, and every row
    // wants the velocity error of the starting velocities removed.
    void Reset()
    {
        for (VT_SolverBody *sb = context.solverBodyHead; sb; sb = sb->next)
        {
            memset(sb->dv, 0, sizeof(sb->dv));
            memset(sb->dw, 0, sizeof(sb->dw));
        }
        for (VT_PointBlock *block = context.pointBlocks.head; block; block = block->next)
        {
            float v1[3], v2[3];
            Velocity(block->body1->body, block->r1, v1);
            Velocity(block->body2->body, block->r2, v2);
            for (int i = 0; i < 3; ++i)
            {
                block->P[i] = 0.0f;
                // The target is the change in relative velocity that the corrections must add up
                // to. With v1 = 2 and v2 = 0.5 on an axis the error is 1.5, so the target is -1.5.
                block->target[i] = -(v1[i] - v2[i]);
            }
        }
        for (VT_ContactPatch *patch = context.contactPatches.head; patch; patch = patch->next)
        {
            for (int k = 0; k < patch->count; ++k)
            {
                VT_PatchPoint *p = &patch->points[k];
                float v[3];
                Velocity(patch->body1->body, p->r1, v);
                p->lambdaN = p->lambdaT = 0.0f;
                p->targetN = -(v[0] * patch->n[0] + v[1] * patch->n[1] + v[2] * patch->n[2]);
                p->targetT = -(v[0] * p->t[0] + v[1] * p->t[1] + v[2] * p->t[2]);
            }
        }
    }

    static void Velocity(const VT_Body *body, const float *r, float *out)
    {
        PointVelocity(body->linearVelocity, body->angularVelocity, r, out);
    }

    // Largest remaining velocity error over the rows, with the corrections.
    float Residual() const
    {
        float worst = 0.0f;
        for (VT_PointBlock *block = context.pointBlocks.head; block; block = block->next)
        {
            float v1[3], v2[3];
            Corrected(block->body1, block->r1, v1);
            Corrected(block->body2, block->r2, v2);
            for (int i = 0; i < 3; ++i)
                worst = fmaxf(worst, fabsf(v1[i] - v2[i]));
        }
        for (VT_ContactPatch *patch = context.contactPatches.head; patch; patch = patch->next)
        {
            for (int k = 0; k < patch->count; ++k)
            {
                float v[3];
                Corrected(patch->body1, patch->points[k].r1, v);
                float approach = v[0] * patch->n[0] + v[1] * patch->n[1] + v[2] * patch->n[2];
                // Only approach counts, because worst starts at zero and a separating point gives
                // a negative value. Friction rows are left out: their impulse is bounded, so a
                // point may rightly go on sliding.
                worst = fmaxf(worst, approach); // approaching the ground
            }
        }
        return worst;
    }

    static void Corrected(const VT_SolverBody *sb, const float *r, float *out)
    {
        float v[3], w[3];
        for (int i = 0; i < 3; ++i)
        {
            v[i] = sb->body->linearVelocity[i] + sb->dv[i];
            w[i] = sb->body->angularVelocity[i] + sb->dw[i];
        }
        PointVelocity(v, w, r, out);
    }
};

OurRows &Ours()
{
    static OurRows rows;
    return rows;
}

// The peer's side, built as its users build solver rows: solver bodies for
// real rigid bodies, one solver constraint per row, its generic row routine.
struct PeerRows
{
    btSphereShape shape{0.5f};
    btAlignedObjectArray<btRigidBody *> rigid;
    btAlignedObjectArray<btSolverBody> bodies;
    btAlignedObjectArray<btSolverConstraint> bilateral, normals, friction;
    btSequentialImpulseConstraintSolver solver;
    btSingleConstraintRowSolver row;

    PeerRows()
    {
        row = solver.getScalarConstraintRowSolverGeneric();
        OurRows &ours = Ours(); // the same effective masses, offsets and targets
        // The extra entry at index kBodies stands for the fixed ground. It stays all zero, and
        // with no original body the peer's row routine applies no correction to it. The memset is
        // needed because expandNonInitializing leaves the new element's memory as it was.
        for (int b = 0; b <= kBodies; ++b)
            memset((void *)&bodies.expandNonInitializing(), 0, sizeof(btSolverBody));
        for (int b = 0; b < kBodies; ++b)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f / TheScene().invMass[b], nullptr, &shape);
            rigid.push_back(new btRigidBody(info));
            btSolverBody &sb = bodies[b];
            float im = TheScene().invMass[b];
            // The peer's routine scales linear impulses by the inverse mass and every correction
            // by these factors. Left at zero they would keep the body from moving. The original
            // body set below must be non-null for corrections to be applied at all.
            sb.internalSetInvMass(btVector3(im, im, im));
            sb.m_linearFactor = btVector3(1, 1, 1);
            sb.m_angularFactor = btVector3(1, 1, 1);
            sb.m_originalBody = rigid[b];
        }
        int b = 0;
        // The counter assumes the list runs in the order the blocks were added, so that block b
        // joins body b to its neighbour. The patch loop below relies on the same order, as does
        // Residual.
        for (VT_PointBlock *block = ours.context.pointBlocks.head; block; block = block->next, ++b)
        {
            for (int k = 0; k < 3; ++k)
            {
                btVector3 e(k == 0, k == 1, k == 2);
                btSolverConstraint &c = bilateral.expandNonInitializing();
                memset((void *)&c, 0, sizeof(c));
                Fill(c, e, block->r1, block->w[2 * k], block->body1->invMass, block->r2, block->w[2 * k + 1],
                     block->body2->invMass);
                c.m_solverBodyIdA = b;
                c.m_solverBodyIdB = RingNeighbour(b);
                c.m_lowerLimit = -10000000.0f;
                c.m_upperLimit = 10000000.0f;
                // The peer keeps a row's right-hand side as an impulse, so the velocity target is
                // multiplied by the row's effective mass.
                c.m_rhs = block->target[k] * c.m_jacDiagABInv;
            }
        }
        int p = 0;
        for (VT_ContactPatch *patch = ours.context.contactPatches.head; patch; patch = patch->next, ++p)
        {
            for (int k = 0; k < patch->count; ++k)
            {
                const VT_PatchPoint &point = patch->points[k];
                btSolverConstraint &n = normals.expandNonInitializing();
                memset((void *)&n, 0, sizeof(n));
                Fill(n, btVector3(patch->n[0], patch->n[1], patch->n[2]), point.r1, point.i1n, patch->body1->invMass,
                     nullptr, nullptr, 0.0f);
                n.m_solverBodyIdA = p * (kBodies / kPatches);
                n.m_solverBodyIdB = kBodies;
                // Along a normal that points into the ground, the impulse holding the body up is
                // negative. The range therefore runs up to zero, and the row can push but never
                // pull.
                n.m_lowerLimit = -10000000.0f;
                n.m_upperLimit = 0.0f;
                n.m_rhs = point.targetN * n.m_jacDiagABInv;
                btSolverConstraint &f = friction.expandNonInitializing();
                memset((void *)&f, 0, sizeof(f));
                Fill(f, btVector3(point.t[0], point.t[1], point.t[2]), point.r1, point.i1t, patch->body1->invMass,
                     nullptr, nullptr, 0.0f);
                f.m_solverBodyIdA = n.m_solverBodyIdA;
                f.m_solverBodyIdB = kBodies;
                f.m_friction = kMu;
                // The normal row was appended just above, so its index is the last one. The
                // friction limits are not set here because Sweep writes them before each use.
                f.m_frictionIndex = normals.size() - 1;
                f.m_rhs = point.targetT * f.m_jacDiagABInv;
            }
        }
    }

    ~PeerRows()
    {
        for (int i = 0; i < rigid.size(); ++i)
            delete rigid[i];
    }

    // One row of direction d at offsets r1 (body A) and r2 (body B, absent
    // for the fixed ground) with the inverse-inertia products w1, w2.
    static void Fill(btSolverConstraint &c, const btVector3 &d, const float *r1, const float *w1, float im1,
                     const float *r2, const float *w2, float im2)
    {
        btVector3 a(r1[0], r1[1], r1[2]);
        c.m_contactNormal1 = d;
        c.m_relpos1CrossNormal = a.cross(d);
        c.m_angularComponentA = btVector3(w1[0], w1[1], w1[2]);
        // K is the velocity change along d per unit impulse. For a mass-1 body with offset (0.3,
        // -0.5, 0.3) and d = (0, -1, 0), the cross product is (0.3, 0, -0.3). An inverse inertia
        // of 6 then adds 6 * 0.18 = 1.08, so K = 2.08 and the effective mass is about 0.48.
        float K = im1 + c.m_relpos1CrossNormal.dot(c.m_angularComponentA);
        c.m_contactNormal2 = -d;
        if (r2)
        {
            btVector3 b(r2[0], r2[1], r2[2]);
            // Both of body B's angular terms are negated because the row measures A minus B. The
            // two signs cancel in K, so B's share is added. Without an r2 these terms keep the
            // zeros from the caller's memset.
            c.m_relpos2CrossNormal = -b.cross(d);
            c.m_angularComponentB = -btVector3(w2[0], w2[1], w2[2]);
            K += im2 + b.cross(d).dot(btVector3(w2[0], w2[1], w2[2]));
        }
        c.m_jacDiagABInv = 1.0f / K;
    }

    void Reset()
    {
        for (int b = 0; b < bodies.size(); ++b)
        {
            bodies[b].m_deltaLinearVelocity.setZero();
            bodies[b].m_deltaAngularVelocity.setZero();
        }
        for (int i = 0; i < bilateral.size(); ++i)
            bilateral[i].m_appliedImpulse = 0.0f;
        for (int i = 0; i < normals.size(); ++i)
            normals[i].m_appliedImpulse = 0.0f;
        for (int i = 0; i < friction.size(); ++i)
            friction[i].m_appliedImpulse = 0.0f;
    }

    void Sweep()
    {
        for (int i = 0; i < bilateral.size(); ++i)
        {
            const btSolverConstraint &c = bilateral[i];
            row(bodies[c.m_solverBodyIdA], bodies[c.m_solverBodyIdB], c);
        }
        for (int i = 0; i < normals.size(); ++i)
        {
            const btSolverConstraint &c = normals[i];
            row(bodies[c.m_solverBodyIdA], bodies[c.m_solverBodyIdB], c);
        }
        for (int i = 0; i < friction.size(); ++i)
        {
            btSolverConstraint &c = friction[i];
            // The bound uses the normal impulse from this same sweep, so normals have to be swept
            // first. The absolute value is needed as those impulses are zero or negative: -0.5
            // gives limits of -0.3 and 0.3.
            float bound = c.m_friction * fabsf(normals[c.m_frictionIndex].m_appliedImpulse);
            c.m_lowerLimit = -bound;
            c.m_upperLimit = bound;
            row(bodies[c.m_solverBodyIdA], bodies[c.m_solverBodyIdB], c);
        }
    }

    // Offsets and normals come from our blocks, while the velocities are the scene's plus the
    // peer's own corrections. That makes the figure directly comparable with our residual.
    float Residual()
    {
        const OurRows &ours = Ours();
        float worst = 0.0f;
        int b = 0;
        for (VT_PointBlock *block = ours.context.pointBlocks.head; block; block = block->next, ++b)
        {
            float v1[3], v2[3];
            Corrected(b, block->r1, v1);
            Corrected(RingNeighbour(b), block->r2, v2);
            for (int i = 0; i < 3; ++i)
                worst = fmaxf(worst, fabsf(v1[i] - v2[i]));
        }
        int p = 0;
        for (VT_ContactPatch *patch = ours.context.contactPatches.head; patch; patch = patch->next, ++p)
        {
            for (int k = 0; k < patch->count; ++k)
            {
                float v[3];
                Corrected(p * (kBodies / kPatches), patch->points[k].r1, v);
                worst = fmaxf(worst, v[0] * patch->n[0] + v[1] * patch->n[1] + v[2] * patch->n[2]);
            }
        }
        return worst;
    }

    // Here b must be a scene body. The ground's index, kBodies, has a solver body but no entry in
    // the scene's arrays.
    void Corrected(int b, const float *r, float *out)
    {
        const Scene &scene = TheScene();
        float v[3], w[3];
        for (int i = 0; i < 3; ++i)
        {
            v[i] = scene.velocity[b * 3 + i] + bodies[b].m_deltaLinearVelocity[i];
            w[i] = scene.spin[b * 3 + i] + bodies[b].m_deltaAngularVelocity[i];
        }
        PointVelocity(v, w, r, out);
    }
};

// The first call also builds our side through the constructor, so the peer's benchmark works when
// it is run alone.
PeerRows &Peer()
{
    static PeerRows rows;
    return rows;
}

// Neither side may stop early: every run makes kSweeps sweeps.
constexpr float kNeverSettles = 1.0e-30f;

// The budget that makes VT_IterateRows sweep kSweeps times (the library may
// sweep once past its budget), found by asking it once.
int BudgetForSweeps(OurRows &ours)
{
    ours.Reset();
    int made = VT_IterateRows(&ours.context, kSweeps, kNeverSettles);
    // Any sweeps beyond the request are taken off the budget: 11 made for 10 asked gives 9, and
    // exactly 10 leaves it at 10. The benchmark still checks the count, since this is worked out
    // from a single trial.
    return kSweeps - (made - kSweeps);
}

void BM_RowsOurs(benchmark::State &state)
{
    OurRows &ours = Ours();
    const int budget = BudgetForSweeps(ours);
    // The trial call left impulses and corrections behind, so they are cleared before the starting
    // residual is taken.
    ours.Reset();
    float before = ours.Residual();
    int sweeps = 0;
    for (auto _ : state)
    {
        // Each iteration must start cold, or later ones would sweep rows that are already nearly
        // solved. The reset is kept out of the timing.
        state.PauseTiming();
        ours.Reset();
        state.ResumeTiming();
        sweeps = VT_IterateRows(&ours.context, budget, kNeverSettles);
        benchmark::DoNotOptimize(sweeps);
    }
    float after = ours.Residual();
    if (sweeps != kSweeps)
        state.SkipWithError(("the rows were swept " + std::to_string(sweeps) + " times").c_str());
    else if (!(after < 0.1f * before))
        state.SkipWithError(("the rows did not converge: " + std::to_string(before) + " -> " + std::to_string(after)).c_str());
    state.counters["residual"] = after;
    // An item is one point block or one contact point swept once, which makes 10 * (10,000 +
    // 10,000) = 200,000 per iteration. The peer's benchmark counts the same way, so the two rates
    // can be compared.
    state.SetItemsProcessed(state.iterations() * kSweeps * (kBodies + kPatches * kPatchPoints));
}

void BM_RowsPeer(benchmark::State &state)
{
    PeerRows &peer = Peer();
    peer.Reset();
    float before = peer.Residual();
    for (auto _ : state)
    {
        state.PauseTiming();
        peer.Reset();
        state.ResumeTiming();
        for (int s = 0; s < kSweeps; ++s)
            peer.Sweep();
        benchmark::ClobberMemory();
    }
    // The corrections left by the last iteration are still in place here, so this measures the
    // result of exactly kSweeps sweeps from a cold start.
    float after = peer.Residual();
    if (!(after < 0.1f * before))
        state.SkipWithError(("the rows did not converge: " + std::to_string(before) + " -> " + std::to_string(after)).c_str());
    state.counters["residual"] = after;
    state.SetItemsProcessed(state.iterations() * kSweeps * (kBodies + kPatches * kPatchPoints));
}

BENCHMARK(BM_RowsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsPeer)->Unit(benchmark::kMillisecond);
} // namespace
