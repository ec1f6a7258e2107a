// Wind: the global wind of the level turned into 16 slowly varying channels
// (leaf sway and a sprung grass value each) and 16 gust effectors moving near
// the viewer, published once a client frame for the foliage and grass shading.
// The fire manager reads the channel vectors for the direction of spread.
#pragma once

#include "core/core.h"

enum
{
    WIND_CHANNEL_COUNT = 16,
    WIND_GUST_COUNT = 16,
    WIND_JITTER_COUNT = 17,
};

struct WindChannel
{
    float vector[3];
    float frequency[3];
    float amplitude[3];
    float impulse;
    float spring;
    int nextRetargetTime;
    int lastGustTime;
    int gustInterval;
};
static_assert(sizeof(WindChannel) == 56, "WindChannel layout");

struct WindGust
{
    float position[2];
    float velocity[2];
    float vertical;   // 0.1 .. 1.0
    int duration;     // ms
    int startTime;
};
static_assert(sizeof(WindGust) == 28, "WindGust layout");

// What the renderer's foliage and grass shading reads of the wind each frame.
struct WindInputs
{
    float leaf[WIND_CHANNEL_COUNT][3];
    float grass[WIND_CHANNEL_COUNT];
    int gustCount;
    float gust[WIND_GUST_COUNT][4];   // x, y, 1 / radius^2, vertical push
    float direction[3];               // horizontal unit direction of the global wind, z 0
    float globalVector[3];
    float lowAltitude;
    float hiAltitude;
    float lowStrength;
};

void Wind_RegisterDvars();
void Wind_Init(int time);
// Once a client frame; does nothing while the client is paused.
void Wind_Update(int time);
// The vector of a channel 0 .. 15; a zero vector for any other number.
Vec3 Wind_GetChannelVector(int channel);
void Wind_DebugDisplay();

// The wind's state, for tests and the debug display.
const WindChannel *Wind_GetChannels();
const WindGust *Wind_GetGusts();
const float *Wind_GetJitterTable();

// The renderer's wind inputs, written by Wind_Update.
WindInputs *R_GetWindInputs();

// The viewer's position and forward direction of a local client.
Vec3 CG_ViewOrigin(int localClientNum);
Vec3 CG_ViewForward(int localClientNum);
// Stand-in control until the client game supplies its view: tests place the viewer.
void CG_SetViewStandIn(const Vec3 &origin, const Vec3 &forward);
