// The physics benchmarks' peer solver, set to work as ours works:
// - the same early stop: the rigid-body library ends a pass of sweeps once
//   no row changed its velocity by more than 3.4 units/s (its first pass's
//   threshold, squared), and the peer's sequential impulse solver ends its
//   iterations once its residual (the largest squared velocity change of a
//   row in the sweep: the same measure) is under its threshold, which gets
//   ours;
// - the same handling of overlap: ours removes it through the contact rows'
//   velocities (the position bias joins the rows' targets), and so does the
//   peer with its split impulse off (its separate position iterations
//   otherwise);
// - its velocity sweeps counted, for the figures.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "physics/vt/vt_local.h"

namespace benchpeer
{
class EarlyStopSolver : public btSequentialImpulseConstraintSolver
{
public:
    long long sweeps = 0;
    long long solves = 0;

    // The world's solver settings as ours works, at the given budget.
    static void SolveLikeOurs(btContactSolverInfo *info, int iterations)
    {
        info->m_numIterations = iterations;
        info->m_leastSquaresResidualThreshold = VT_FIRST_THRESHOLD;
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
};
}   // namespace benchpeer
