// The physics benchmarks' peer solver, set to make the sweeps ours makes.
// Our island solve makes two passes of sweeps: the velocities, then the
// overlap removed with the position bias in the rows' targets; each pass
// has its budget (the world's velocity and position iterations, by default
// VT_DEFAULT_VELOCITY_ITERATIONS and VT_DEFAULT_POSITION_ITERATIONS) and
// ends early once no row changed its velocity by more than the pass's
// threshold (VT_FIRST_THRESHOLD and VT_SECOND_THRESHOLD, squared speeds).
// The peer's sequential impulse solver makes its velocity iterations and
// then, with its split impulse on (its default), its position iterations;
// each ends early once its residual (the largest squared velocity change of
// a row in the sweep: the same measure) is under its threshold. So each of
// its passes gets our pass's budget and threshold, read from the library
// here. A peer without its split impulse removes overlap in its velocity
// iterations, the work of both our passes: it gets both budgets there
// (SolveLikeOursInOnePass). It counts the velocity sweeps it makes, for the
// figures.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "physics/vt/vt_local.h"

namespace benchpeer
{
class EarlyStopSolver : public btSequentialImpulseConstraintSolver
{
public:
    // Our position pass's budget, for the split-impulse iterations.
    int positionIterations = VT_DEFAULT_POSITION_ITERATIONS;
    long long sweeps = 0;
    long long solves = 0;

    // The velocity iterations get our velocity pass's budget and stop.
    static void SolveLikeOurs(btContactSolverInfo *info, int iterations = VT_DEFAULT_VELOCITY_ITERATIONS)
    {
        info->m_numIterations = iterations;
        info->m_leastSquaresResidualThreshold = VT_FIRST_THRESHOLD;
    }

    // Split impulse off: the velocity iterations do both our passes' work,
    // with both budgets, and stop where our passes stop.
    static void SolveLikeOursInOnePass(btContactSolverInfo *info)
    {
        SolveLikeOurs(info, VT_DEFAULT_VELOCITY_ITERATIONS + VT_DEFAULT_POSITION_ITERATIONS);
        info->m_splitImpulse = 0;
    }

    // Velocity sweeps a solve (a solve is one group of the peer's islands).
    double SweepsPerSolve() const { return solves ? (double)sweeps / (double)solves : 0.0; }

    btScalar solveGroupCacheFriendlyIterations(btCollisionObject **bodies, int numBodies,
                                               btPersistentManifold **manifolds, int numManifolds,
                                               btTypedConstraint **constraints, int numConstraints,
                                               const btContactSolverInfo &info, btIDebugDraw *draw) override
    {
        ++solves;
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
    }

    btScalar solveSingleIteration(int iteration, btCollisionObject **bodies, int numBodies,
                                  btPersistentManifold **manifolds, int numManifolds, btTypedConstraint **constraints,
                                  int numConstraints, const btContactSolverInfo &info, btIDebugDraw *draw) override
    {
        ++sweeps;
        return btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
    }

    // The position iterations with our second pass's budget and stop.
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject **bodies, int numBodies,
                                                       btPersistentManifold **manifolds, int numManifolds,
                                                       btTypedConstraint **constraints, int numConstraints,
                                                       const btContactSolverInfo &info, btIDebugDraw *draw) override
    {
        btContactSolverInfo position = info;
        position.m_numIterations = positionIterations;
        position.m_leastSquaresResidualThreshold = VT_SECOND_THRESHOLD;
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, position, draw);
    }
};
}   // namespace benchpeer
