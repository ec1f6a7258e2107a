// The physics benchmarks' peer solver, set to make the sweeps ours makes.
// Our island solve makes two passes of sweeps: the velocities (budget 8 in
// these benchmarks), then the overlap removed with the position bias in the
// rows' targets (the world's position budget, 4); each pass ends early once
// no row changed its velocity by more than the pass's threshold (3.4 units/s
// and 17; squared, 11.56 and 289). The peer's sequential impulse solver
// makes its velocity iterations and then, with its split impulse on (its
// default), its position iterations; each ends early once its residual (the
// largest squared velocity change of a row in the sweep: the same measure)
// is under its threshold. So each of its passes gets our pass's budget and
// threshold. It counts the velocity sweeps it makes, for the figures.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "physics/vt/vt_local.h"

namespace benchpeer
{
class EarlyStopSolver : public btSequentialImpulseConstraintSolver
{
public:
    // Our position pass's budget, for the split-impulse iterations.
    int positionIterations = 4;
    long long sweeps = 0;
    long long solves = 0;

    // The velocity iterations' budget and our first pass's stop.
    static void SolveLikeOurs(btContactSolverInfo *info, int iterations)
    {
        info->m_numIterations = iterations;
        info->m_leastSquaresResidualThreshold = VT_FIRST_THRESHOLD;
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
