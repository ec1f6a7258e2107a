// What the fuzz programs ask of the bodies a reader's record reaches: after a
// second of simulation at 60 Hz through the physics clock, every physics
// object's body has a finite pose and finite speeds, all of sane magnitude.
// A number that slipped through a reader shows here as a body thrown across
// the world or one that is no longer a number.
#pragma once

#include <math.h>

#include <string>

#include "physics/physics.h"

namespace fuzzbodies
{
// Forty times the coordinates of any level, and as fast: no push of the
// game's sends a body there within a second.
constexpr float kMaxCoordinate = 1e7f;
constexpr float kMaxSpeed = 1e7f;
// The library caps the angular speed only where it integrates the
// velocities; the contact solve comes after the cap and pushes a body out of
// a deep overlap (a prop posed into its neighbour, as a sound gamestate may
// pose it) at whatever spin it takes, so a body's spin is held to the same
// sanity as its speed.
constexpr float kMaxAngularSpeed = kMaxSpeed;

inline void RunOneSecond()
{
    static const int kFrameMsec[3] = {17, 17, 16};
    int time = physTime;
    for (int f = 0; f < 60; ++f)
    {
        time += kFrameMsec[f % 3];
        Phys_RunToTime(time);
    }
}

inline bool Sane(float value, float bound)
{
    return value >= -bound && value <= bound;   // false for a value that is not a number
}

// Empty when the body is sound, else what is wrong with it.
inline std::string CheckBody(const VT_Body *body)
{
    if (!body)
        return "an object without a body";
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            if (!Sane(body->transform[r][k], 1.01f))
                return "rotation row " + std::to_string(r) + " is " + std::to_string(body->transform[r][0]) + " " +
                       std::to_string(body->transform[r][1]) + " " + std::to_string(body->transform[r][2]);
    float speedSq = 0.0f, spinSq = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        if (!Sane(body->transform[3][k], kMaxCoordinate))
            return "origin " + std::to_string(k) + " is " + std::to_string(body->transform[3][k]);
        speedSq += body->linearVelocity[k] * body->linearVelocity[k];
        spinSq += body->angularVelocity[k] * body->angularVelocity[k];
    }
    if (!Sane(speedSq, kMaxSpeed * kMaxSpeed))
        return "speed " + std::to_string(sqrtf(speedSq));
    if (!Sane(spinSq, kMaxAngularSpeed * kMaxAngularSpeed))
        return "angular speed " + std::to_string(sqrtf(spinSq));
    return "";
}

// Every physics object of every list.
inline std::string CheckBodies()
{
    for (int kind = 0; kind < PHYS_OBJ_KIND_COUNT; ++kind)
    {
        int n = 0;
        for (const PhysObj *obj = physObjLists[kind].head; obj; obj = obj->nextInKind, ++n)
        {
            std::string wrong = CheckBody(obj->body);
            if (!wrong.empty())
                return "body " + std::to_string(n) + " of list " + std::to_string(kind) + ": " + wrong;
        }
    }
    return "";
}

// A second of simulation, then the check.
inline std::string SimulateAndCheck()
{
    RunOneSecond();
    return CheckBodies();
}
}   // namespace fuzzbodies
