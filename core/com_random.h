// Random numbers: the engine's shared linear congruential generator and
// helpers over the C library's rand.
#pragma once

#include <stdint.h>

// The step of every generator of this form: the engine's, the shared game
// generator and the C library's.
inline uint32_t Com_NextRandomState(uint32_t state)
{
    return state * 214013u + 2531011u;
}

// The engine generator: one 32-bit seed shared by all its users (it starts at
// 0x89abcdef), advanced by Com_NextRandomState on every draw; a draw is bits
// 17 to 31 of the new seed (0 to 32767). The server game has a generator of
// its own; this one serves the wind gusts and the physics.
void Com_RandomSeed(uint32_t seed);
uint32_t Com_GetRandomSeed();
// One draw, 0 to 32767.
int Com_RandomInt();
// One draw as a float in [0, 1).
float Com_RandomFloat();
// low + draw * (high - low) / 32768.
float Com_RandomRange(float low, float high);

// From the C library's rand: a float in [-1, 1).
float RandomFloatSigned();
// Two independent normally distributed values (mean 0, deviation 1), from
// the C library's rand by the polar method.
void RandomGaussianPair(float &a, float &b);
