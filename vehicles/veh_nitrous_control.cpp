// The physics vehicle's controller, once a physics step: driver input into
// engine force and wheel torques, steering axles and drive shares, spring
// rates, wheel spin, tyre friction and the upright constraint's switches.
#include "vehicles/veh_nitrous_local.h"

#include <math.h>

namespace
{
// Turns the driver's input into wheel, tyre and upright settings for each record on the active
// list. NitrousVeh_StepAll walks the list and NitrousVeh_Step runs the stages in a fixed order: it
// builds the control flags, NitrousVeh_UpdateDrive may add brake or reverse, and
// NitrousVeh_ApplyWheelTorques then consumes them. The stages share state through the record, and
// some of it crosses steps: the wheelsOnGround counted by the suspension stage is what the next
// drive stage reads. The friction computed here reaches the wheels in NitrousVeh_TraceAllWheels,
// which scales it by surface grip.
const float kLowSpeedBoostEnd = 300.0f;      // units/s
const float kHillAssist = 2.5f;              // the longitudinal friction's default too
const float kStraightSteer = 0.005f;         // radians
const float kReverseBrakeSpeed = 10.0f;      // units/s
const float kPeelOutSpin = 40.0f;            // radians/s of extra wheel spin
const float kEngineLoadRate = 5.0f;
const float kSkidTime = 0.3f;
// The z of the body's up axis; 0.95 is a lean of about 18 degrees.
const float kFlatUp = 0.95f;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

bool Touches(const VT_WheelConstraint *wheel)
{
    return wheel && (wheel->flags & NITROUS_WHEEL_ON_GROUND);
}

bool Quadrupled()
{
    return Dvar_FindVar("g_speed") && Dvar_GetInt("g_speed") > 190;
}

// The axle weight of a wheel at x along the wheelbase, as the set-up gives it.
float AxleSpring(const NitrousVehicle *veh, const VT_WheelConstraint *wheel)
{
    const NitrousParams *p = NitrousVeh_Params(veh);
    // A wheel nearer the body's origin carries more. With a wheelbase of 120 and an anchor at x 48
    // the ratio is 0.4, giving 1.2 * bodyMass * suspSpringK. A zero wheelbase counts as ratio 0,
    // the full factor of 2.
    const float ratio = veh->wheelbase != 0.0f ? fabsf(wheel->anchor[0]) / veh->wheelbase : 0.0f;
    return 2.0f * (1.0f - Clamp(ratio, 0.0f, 1.0f)) * p->bodyMass * p->suspSpringK;
}
}   // namespace

bool NitrousVeh_BodyFrame(const NitrousVehicle *veh, float (*axis)[4], float *linear, float *angular)
{
    // On false the three output arrays are left unwritten, so callers must test the result before
    // reading them.
    if (!veh->body || !veh->body->body)
        return false;
    const VT_Body *body = veh->body->body;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            axis[r][c] = body->transform[r][c];
    for (int i = 0; i < 3; ++i)
    {
        linear[i] = body->linearVelocity[i];
        angular[i] = body->angularVelocity[i];
    }
    return true;
}

float NitrousVeh_BodyYaw(const NitrousVehicle *veh)
{
    float axis[3][4], linear[3], angular[3];
    if (!NitrousVeh_BodyFrame(veh, axis, linear, angular))
        return 0.0f;
    return atan2f(axis[0][1], axis[0][0]) * 57.29578f;
}

float NitrousVeh_StuckBoost(NitrousVehicle *veh, float dt)
{
    float axis[3][4], linear[3], angular[3];
    if (NitrousVeh_BodyFrame(veh, axis, linear, angular) && veh->throttle > 0.2f)
    {
        const float speed2 = VT_Dot3(linear, linear);
        const float spin2 = VT_Dot3(angular, angular);
        const float steer = fabsf(veh->steer);
        // Stuck means under 10 units/s while steering little, or turning under 0.3 radians/s while
        // steering hard. A steer from 0.3 to 0.5 meets neither test and restarts the clock, as
        // does any reverse throttle, since the throttle is compared with its sign.
        if ((speed2 < 100.0f && steer < 0.3f) || (spin2 < 0.09f && steer > 0.5f))
            veh->stuckTime += dt;
        else
            veh->stuckTime = 0.0f;
    }
    else
    {
        veh->stuckTime = 0.0f;
    }
    if (veh->stuckTime <= 0.4f)
        return 1.0f;
    // The first 0.4 s give no boost, then it climbs by 30 a second: 16 at 0.9 s, and the cap of 40
    // from 1.7 s on.
    return fminf(40.0f, fmaxf(1.0f, (veh->stuckTime - 0.4f) * 30.0f + 1.0f));
}

void NitrousVeh_UpdateDrive(NitrousVehicle *veh, float dt)
{
    const NitrousParams *p = NitrousVeh_Params(veh);
    const float mass = p->bodyMass;
    float topSpeed = p->maxSpeed;
    float force = p->accel * mass;
    if (Quadrupled())
    {
        topSpeed *= 4.0f;
        force *= 4.0f;
    }
    // A destroyed tread sets speedScale to 0, which makes the target wheel speed 0 whatever the
    // throttle.
    float driveSpeed = topSpeed * veh->speedScale;
    float engine;
    if (veh->flags & NITROUS_FLAG_TANK)
    {
        int touching = 0;
        for (const VT_WheelConstraint *wheel : veh->wheel)
            touching += Touches(wheel) ? 1 : 0;
        const float boost = NitrousVeh_StuckBoost(veh, dt);
        // The fewer wheels touch, the more force each gets: six touching give a factor of 1, three
        // give 2. The floor of two caps it at 3 and avoids a division by zero in the air.
        engine = boost * fabsf(veh->throttle) * (6.0f / (float)(touching > 2 ? touching : 2)) * force;
    }
    else
    {
        engine = fabsf(veh->throttle) * force;
        if (veh->throttle < 0.0f)
        {
            driveSpeed *= p->reverseScale;
            engine *= p->reverseScale;
        }
    }
    float axis[3][4], linear[3], angular[3];
    const bool hasBody = NitrousVeh_BodyFrame(veh, axis, linear, angular);
    if (hasBody)
    {
        // axis[0][2] is how far the nose points up; at 0.4 the assist is already full. Reversing
        // up a slope makes both throttle and k negative, so the product is positive and helps
        // there too. Downhill it clamps to 0, and steering fades it out.
        const float k = Clamp(axis[0][2] * kHillAssist, -1.0f, 1.0f);
        const float g = Clamp((1.0f - fabsf(veh->steer)) * veh->throttle * k, 0.0f, 1.0f);
        engine += p->accel * mass * g;
        // This is the forward speed from before the refresh further down. The boost is 2.5 times
        // at standstill, 1.75 at 150 units/s and gone at 300.
        const float speed = fabsf(veh->forwardSpeed);
        if (speed < kLowSpeedBoostEnd)
            engine *= (1.0f - speed / kLowSpeedBoostEnd) * 1.5f + 1.0f;
    }
    veh->engineForce = fmaxf(engine, 2.0f);
    veh->maxSpeed = driveSpeed;
    // With all-wheel traction the hand brake doubles the force, replacing the value stored just
    // above; the floor of 2 holds either way.
    if (p->tractionType == VEH_TRACTION_ALL)
        veh->engineForce = fmaxf(veh->handBrake > 0.0f ? 2.0f * engine : engine, 2.0f);

    veh->forwardSpeed = hasBody ? VT_Dot3(axis[0], linear) : 0.0f;
    if (veh->throttle < 0.0f)
    {
        // Reverse throttle brakes first while the vehicle still rolls forward with at least two
        // wheels down, and drives backwards only once it is at 10 units/s or less. In the air it
        // goes straight to reverse.
        if (veh->forwardSpeed > kReverseBrakeSpeed && veh->wheelsOnGround >= 2)
            veh->controlFlags |= NITROUS_CONTROL_BRAKE;
        else
            veh->controlFlags |= NITROUS_CONTROL_REVERSE;
    }
    else if (veh->throttle > 0.0f && p->peelOutMaxSpeed > 5.0f && veh->forwardSpeed < -p->peelOutMaxSpeed)
    {
        veh->controlFlags |= NITROUS_CONTROL_BRAKE;
    }
}

void NitrousVeh_ApplyWheelTorques(NitrousVehicle *veh)
{
    const int control = veh->controlFlags;
    for (VT_WheelConstraint *wheel : veh->wheel)
    {
        if (!wheel)
            continue;
        const uint32_t role = wheel->flags;
        const float radius = veh->wheelRadius != 0.0f ? veh->wheelRadius : 1.0f;
        // The order of the cases is the priority, decided per wheel by its role flags. Under a
        // plain brake a driven wheel without the BRAKED role falls through and can still be
        // driven. Coast is also set under reverse throttle, so there it acts on the undriven
        // wheels.
        if ((control & NITROUS_CONTROL_HAND_BRAKE) && (role & NITROUS_WHEEL_HAND_BRAKE))
            VT_WheelSetBrake(wheel, veh->handBrakeDamping);
        else if ((control & NITROUS_CONTROL_BRAKE) && (role & NITROUS_WHEEL_BRAKED))
            VT_WheelSetBrake(wheel, veh->brakeDamping);
        else if ((control & NITROUS_CONTROL_FORWARD) && (role & NITROUS_WHEEL_DRIVEN))
            VT_WheelSetDrive(wheel, veh->maxSpeed / radius, veh->engineForce);
        else if ((control & NITROUS_CONTROL_REVERSE) && (role & NITROUS_WHEEL_DRIVEN))
            VT_WheelSetDrive(wheel, -veh->maxSpeed / radius, veh->engineForce);
        else if (control & NITROUS_CONTROL_COAST)
            VT_WheelSetBrake(wheel, veh->coastDamping);
        else
            VT_WheelSetBrake(wheel, 0.0f);
    }
}

void NitrousVeh_UpdateSteering(NitrousVehicle *veh, float dt)
{
    const float target = veh->steerAngleMax * Clamp(veh->steer, -1.0f, 1.0f);
    const float step = veh->steerSpeed * dt;
    const float gap = target - veh->steerAngle;
    // The angle moves at a limited rate and lands exactly on the target when less than one step
    // away, so it does not oscillate around it.
    veh->steerAngle = fabsf(gap) <= step ? target : veh->steerAngle + Sign(gap) * step;

    // Near straight ahead the tangent below approaches 0 and the turn radius runs to infinity, so
    // every wheel gets the plain sideways axle and equal shares instead.
    if (fabsf(veh->steerAngle) <= kStraightSteer)
    {
        for (VT_WheelConstraint *wheel : veh->wheel)
        {
            if (!wheel)
                continue;
            wheel->axle[0] = 0.0f;
            wheel->axle[1] = 1.0f;
            wheel->axle[2] = 0.0f;
            wheel->scale1 = wheel->scale2 = 1.0f;
        }
        return;
    }
    // The radius carries the sign of the steering angle, which puts the turn centre on the
    // matching side. A wheelbase of 120 at a tangent of 0.5 gives 240.
    const float radius = veh->wheelbase / tanf(veh->steerAngle);
    bool allSteer = true;
    for (int slot = 0; slot < NITROUS_WHEEL_COUNT; ++slot)
    {
        const VT_WheelConstraint *wheel = veh->wheel[slot];
        if (wheel && !(wheel->flags & NITROUS_WHEEL_STEERS))
            allSteer = false;
    }
    // With every wheel steering the vehicle turns about its middle, else about its back axle.
    const float centreX = veh->frontAxleX - (allSteer ? veh->wheelbase * 0.5f : veh->wheelbase);
    // When all wheels steer, both the distance back and the distance sideways are halved, so the
    // angle needed at the front axle stays the same.
    const float centreY = veh->frontAxleY + (allSteer ? radius * 0.5f : radius);
    const float reach = hypotf(radius, centreX - veh->frontAxleX);
    const float side = Sign(veh->steerAngle);
    float shareSum = 0.0f;
    int driven = 0;
    for (VT_WheelConstraint *wheel : veh->wheel)
    {
        if (!wheel)
            continue;
        const float dx = centreX - wheel->anchor[0];
        const float dy = centreY - wheel->anchor[1];
        const float d = hypotf(dx, dy);
        if (wheel->flags & NITROUS_WHEEL_STEERS)
        {
            if (d <= 0.001f)
            {
                wheel->axle[0] = 0.0f;
                wheel->axle[1] = 1.0f;
            }
            else
            {
                // The axle points along the line to the turn centre, so the wheel rolls at right
                // angles to it. Multiplying by side flips it for the opposite turn, keeping the
                // axle continuous with the straight-ahead (0, 1, 0).
                wheel->axle[0] = dx / d * side;
                wheel->axle[1] = dy / d * side;
            }
            wheel->axle[2] = 0.0f;
        }
        if (wheel->flags & NITROUS_WHEEL_DRIVEN)
        {
            // A driven wheel farther from the turn centre covers a longer arc and gets a larger
            // scale.
            wheel->scale1 = reach > 0.0f ? d / reach : 1.0f;
            shareSum += wheel->scale1;
            ++driven;
        }
    }
    for (VT_WheelConstraint *wheel : veh->wheel)
    {
        // Normalises the shares so that they average 1 over the driven wheels: scales of 0.8 and
        // 1.0 become about 0.89 and 1.11.
        if (wheel && (wheel->flags & NITROUS_WHEEL_DRIVEN))
            wheel->scale2 = shareSum > 0.0f ? wheel->scale1 * ((float)driven / shareSum) : 1.0f;
    }
}

void NitrousVeh_UpdateSuspension(NitrousVehicle *veh, float dt)
{
    const NitrousParams *p = NitrousVeh_Params(veh);
    const float mass = p->bodyMass;
    float tilt = 0.0f;
    if (veh->throttle > 0.5f)
        tilt = p->tiltFakey * mass * p->suspSpringK;
    else if (veh->throttle < -0.5f)
        tilt = -p->tiltFakey * mass * p->suspSpringK;
    // The front pair takes the rate of its right wheel, the back pair its right wheel's, shifted by the tilt.
    const VT_WheelConstraint *frontRef = veh->wheel[1] ? veh->wheel[1] : veh->wheel[0];
    const VT_WheelConstraint *backRef = veh->wheel[3] ? veh->wheel[3] : veh->wheel[2];
    for (int slot = 0; slot < 4; ++slot)
    {
        VT_WheelConstraint *wheel = veh->wheel[slot];
        const VT_WheelConstraint *ref = slot < 2 ? frontRef : backRef;
        // Forward throttle raises the front rates and lowers the back ones by the same amount, and
        // reverse throttle does the opposite. Slots 4 and 5 get no rate here.
        if (wheel && ref)
            wheel->p[3] = AxleSpring(veh, ref) + (slot < 2 ? tilt : -tilt);
    }
    // Counts slots 0 to 3, so the result is at most 4 even on six wheels, unlike the tank's own
    // count in NitrousVeh_UpdateDrive.
    veh->wheelsOnGround = 0;
    for (int slot = 0; slot < 4; ++slot)
        veh->wheelsOnGround += Touches(veh->wheel[slot]) ? 1 : 0;

    // Made once, on the first step that finds a body; the limits scale with mass and are set only
    // at that moment in this function.
    if (!veh->upright && veh->body && veh->body->body)
    {
        veh->upright = VT_CreateVehicleWorldConstraint(veh->body->body, VT_GetWorldBody(), 1);
        if (veh->upright)
        {
            veh->upright->limit1 = p->rollResistance * mass;
            veh->upright->limit2 = p->uprightStrength * mass;
        }
    }

    bool spinning = false;
    if (!(veh->flags & NITROUS_FLAG_TANK))
    {
        const bool peelOut = veh->throttle > 0.9f && veh->forwardSpeed < p->peelOutMaxSpeed;
        for (VT_WheelConstraint *wheel : veh->wheel)
        {
            if (!wheel || wheel->mode != 0)
                continue;
            // Extra spin goes to wheels in mode 0, either all of them at full throttle below
            // peelOutMaxSpeed or one that is off the ground. It advances the angle alone, by 2
            // radians in a 0.05 s step.
            if (peelOut || (veh->throttle > 0.7f && !Touches(wheel)))
            {
                wheel->spinAngle += dt * kPeelOutSpin;
                spinning = true;
            }
        }
    }
    const float top = p->maxSpeed != 0.0f ? p->maxSpeed : 1.0f;
    const float target = spinning ? 0.8f : fabsf(veh->forwardSpeed / top) * fabsf(veh->throttle);
    // Closes a part of the gap to the target: a quarter at dt 0.05. The 0.1 s cap in
    // NitrousVeh_StepAll keeps that part at a half or less, so the load cannot overshoot.
    veh->engineLoad += (target - veh->engineLoad) * dt * kEngineLoadRate;
}

void NitrousVeh_UpdateTireFriction(NitrousVehicle *veh, float dt)
{
    const NitrousParams *p = NitrousVeh_Params(veh);
    veh->handBrakeSkidTime -= dt;
    // The timer is refilled while the hand brake is held, so the sliding friction lasts about 0.3
    // s after release. A tireFricHandBrake of 0 turns this off.
    if (veh->handBrake > 0.1f && p->tireFricHandBrake > 0.0f)
        veh->handBrakeSkidTime = kSkidTime;
    float c = 1.0f;
    float axis[3][4], linear[3], angular[3];
    // Leaning past kFlatUp drops the factor from 1 to about 0.7, then further with the lean: an up
    // z of 0.5 gives 0.37. It bottoms out at 0.15, also upside down.
    if (NitrousVeh_BodyFrame(veh, axis, linear, angular) && axis[2][2] < kFlatUp)
        c = fmaxf(0.15f, axis[2][2] * 0.7368421f);
    // Tests the brake input, not the control flag, so braking that NitrousVeh_UpdateDrive starts
    // from the throttle does not select this case.
    if (veh->brake > 0.1f)
    {
        veh->tireFrictionSide = veh->tireFrictionFwd = p->tireFricBrake * c;
    }
    else if (veh->handBrakeSkidTime > 0.0f)
    {
        veh->tireFrictionSide = p->tireFricHandBrake * c;
        // With the throttle applied the tyres keep their normal forward friction and slide only
        // sideways.
        veh->tireFrictionFwd = (fabsf(veh->throttle) <= 0.1f ? p->tireFricHandBrake : p->tireFricFwd) * c;
    }
    else
    {
        veh->tireFrictionSide = p->tireFricSide * c;
        veh->tireFrictionFwd = p->tireFricFwd * c;
    }
}

void NitrousVeh_UpdateUpright(NitrousVehicle *veh)
{
    VT_VehicleWorldConstraint *upright = veh->upright;
    if (!upright)
        return;
    upright->flag1 = 1;
    bool cornerDown = false;
    for (int slot = 0; slot < 4; ++slot)
        cornerDown |= Touches(veh->wheel[slot]);
    const bool bodyContact = veh->body && veh->body->body && veh->body->body->rowCount > 0;
    // On only while none of the wheels in slots 0 to 3 touches and the body has no constraint
    // rows; one corner wheel down switches it off.
    upright->flag2 = !cornerDown && !bodyContact ? 1 : 0;
}

void NitrousVeh_Step(NitrousVehicle *veh, float dt)
{
    NitrousVeh_EnsureBody(veh);
    NitrousVeh_ApplyInput(veh);
    int control = 0;
    if (veh->throttle > 0.0f)
        control |= NITROUS_CONTROL_FORWARD;
    if (veh->handBrake > 0.0f)
        control |= NITROUS_CONTROL_HAND_BRAKE;
    // True under reverse throttle as well; NitrousVeh_UpdateDrive adds the reverse or brake flag
    // afterwards.
    if (!(veh->handBrake > 0.0f) && !(veh->throttle > 0.0f))
        control |= NITROUS_CONTROL_COAST;
    if (veh->brake > 0.0f)
        control |= NITROUS_CONTROL_BRAKE;
    veh->controlFlags = control;
    NitrousVeh_UpdateDrive(veh, dt);
    NitrousVeh_ApplyWheelTorques(veh);
    NitrousVeh_UpdateSteering(veh, dt);
    NitrousVeh_UpdateSuspension(veh, dt);
    NitrousVeh_UpdateTireFriction(veh, dt);
    NitrousVeh_UpdateUpright(veh);
}

void NitrousVeh_StepAll(float dt)
{
    // A long frame is shortened to 0.1 s, bounding every rate that is multiplied by dt in the
    // stages.
    if (dt > 0.1f)
        dt = 0.1f;
    // The link is read after the step, so a step must not take its own record off the list.
    for (NitrousVehicle *veh = NitrousVeh_ActiveHead(); veh; veh = veh->next)
        NitrousVeh_Step(veh, dt);
}

void Vec3_DivideScalar(float *v, float divisor)
{
    // The divisor must not be 0, or the components become infinite or NaN.
    const float inverse = 1.0f / divisor;
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
}
