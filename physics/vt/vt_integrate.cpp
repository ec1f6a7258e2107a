// Semi-implicit Euler steps of the solver: velocities from forces before the
// rows, positions from the corrected velocities after them; the rotation's
// periodic orthonormalisation and the per-body rest test.
#include "physics/vt/vt_local.h"

#include <math.h>

namespace
{
constexpr float VT_REST_ENERGY = 141.61f; // 11.9 squared
constexpr float VT_REST_TIME = 0.5f;
constexpr int VT_ORTHONORMAL_PERIOD = 6;

// The body-axis angular velocity and momentum of a world angular velocity.
// An axis of infinite inertia (inverse 0) holds no momentum of its own.
float BodyEnergy(const VT_Body *body, const float *w, float *wb, float *lb)
{
    float energy = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        wb[k] = VT_Dot3(body->transform[k], w);
        float inv = body->invInertia[k];
        lb[k] = inv > 1.0e-30f ? wb[k] / inv : 0.0f;
        energy += wb[k] * lb[k];
    }
    return energy;
}

float Length(const float *v)
{
    return sqrtf(VT_Dot3(v, v));
}

void Scale(float *v, float s)
{
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
}

void AdvancePose(VT_Body *body, float h)
{
    for (int i = 0; i < 3; ++i)
        body->transform[3][i] += h * body->linearVelocity[i];
    if (Length(body->angularVelocity) < 0.00001f)
        return;
    VT_Transform rotation;
    PhysMat44_FromAngularStep(body->angularVelocity, h, 1000.0f, rotation);
    PhysMat44_MultiplyRotation(body->transform, rotation, body->transform);
}

// Gram-Schmidt on the rotation rows. Rows that collapsed to nothing are
// rebuilt from what is left, so the pose stays a rotation.
void Orthonormalise(VT_Transform t)
{
    float *a0 = t[0], *a1 = t[1], *a2 = t[2];
    float l0 = Length(a0);
    if (!(l0 > 1.0e-12f) || !isfinite(l0))
    {
        a0[0] = 1.0f;
        a0[1] = a0[2] = 0.0f;
        l0 = 1.0f;
    }
    Scale(a0, 1.0f / l0);
    float d = VT_Dot3(a0, a1);
    for (int i = 0; i < 3; ++i)
        a1[i] -= d * a0[i];
    float l1 = Length(a1);
    if (!(l1 > 1.0e-12f) || !isfinite(l1))
    {
        VT_Vec3Perpendicular(a1, a0);
        l1 = 1.0f;
    }
    Scale(a1, 1.0f / l1);
    a2[0] = a0[1] * a1[2] - a0[2] * a1[1];
    a2[1] = a0[2] * a1[0] - a0[0] * a1[2];
    a2[2] = a0[0] * a1[1] - a0[1] * a1[0];
}
} // namespace

void VT_IntegrateVelocity(VT_Body *body, float h)
{
    for (int i = 0; i < 3; ++i)
    {
        body->startLinearVelocity[i] = body->linearVelocity[i];
        body->startAngularVelocity[i] = body->angularVelocity[i];
        body->linearVelocity[i] += h * (body->gravityReference[i] + body->invMass * body->force[i]);
    }
    float *w = body->angularVelocity;
    if (const VT_SolverBody *sb = body->solverRecord)
    {
        for (int i = 0; i < 3; ++i)
            w[i] += h * VT_Dot3(sb->invInertiaWorld[i], body->torque);
    }

    // Gyroscopic term, explicit on I dw/dt = (I w) x w in body axes.
    float wb[3], lb[3];
    float e0 = BodyEnergy(body, w, wb, lb);
    float cross[3] = {lb[1] * wb[2] - lb[2] * wb[1], lb[2] * wb[0] - lb[0] * wb[2], lb[0] * wb[1] - lb[1] * wb[0]};
    for (int k = 0; k < 3; ++k)
    {
        float delta = body->invInertia[k] * cross[k];
        for (int i = 0; i < 3; ++i)
            w[i] += h * delta * body->transform[k][i];
    }

    float speedSq = VT_Dot3(w, w);
    if (body->maxSpeed * body->maxSpeed < speedSq)
        Scale(w, body->maxSpeed / sqrtf(speedSq));

    // The gyroscopic step may take rotational energy away, never add it.
    float e1 = BodyEnergy(body, w, wb, lb);
    if (e0 < e1 && e1 > 0.00001f)
        Scale(w, sqrtf(e0 / e1));
}

void VT_IntegratePosition(VT_Body *body, float h)
{
    AdvancePose(body, h);
    if (++body->integrationCount >= VT_ORTHONORMAL_PERIOD)
    {
        body->integrationCount = 0;
        Orthonormalise(body->transform);
    }
}

void VT_AdvanceCopy(VT_Body *copy, float h)
{
    AdvancePose(copy, h);
}

void VT_UpdateRest(VT_Body *body, float h)
{
    body->energy = VT_Dot3(body->angularVelocity, body->angularVelocity) + VT_Dot3(body->linearVelocity, body->linearVelocity);
    if (body->energy > VT_REST_ENERGY)
    {
        body->flags &= ~VT_BODY_AT_REST;
        body->restTime = 0.0f;
        return;
    }
    if (body->flags & VT_BODY_AT_REST)
        return;
    body->restTime += h;
    if (body->restTime >= VT_REST_TIME && body->rowCount >= body->sleepRowThreshold)
        body->flags |= VT_BODY_AT_REST;
}
