// Wind: channels, grass springs and gust effectors driven by the global wind
// dvars, published for the renderer once a client frame.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "client/client.h"
#include "core/core.h"
#include "gameshared/bg_wind.h"

namespace
{
// Turns the wind dvars into per-frame numbers for foliage and grass: a sine sway and a spring
// value per channel, and moving gusts that swell and fade. Wind_RegisterDvars fills windDvars,
// Wind_Init sets up the shared state in wind, and Wind_Update advances that state and writes the
// renderer's WindInputs. A changed global vector rebuilds the channels and clears the gusts.
// Channel setup draws from rand(), while gust placement and grass impulses draw from Com_RandomInt
// and Com_RandomRange.
const float kPi = 3.14159265f;
const float kTwoPi = 6.28318531f;
// About 0.1 / 32767: where rand() runs from 0 to 32767, the jitter lies between about -0.05 and
// 0.05. kDrawScale is ten times larger and gives about -0.5 to 0.5.
const float kJitterScale = 0.000003051851f;
const float kDrawScale = 0.00003051851f;

enum
{
    WIND_RETARGET_INTERVAL = 30000,   // ms between new channel vectors
    WIND_RETARGET_STAGGER = 1875,     // ms between the channels' first retargets
    WIND_GUST_MIN_DURATION = 5000,
    WIND_DEBUG_CROSS_SIZE = 16,
};

struct WindDvars
{
    const Dvar *globalVector;
    const Dvar *lowAltitude;
    const Dvar *hiAltitude;
    const Dvar *lowStrength;
    const Dvar *leafScale;
    const Dvar *gustInterval;
    const Dvar *grassScale;
    const Dvar *grassTension;
    const Dvar *gustSpeed;
    const Dvar *gustRadius;
    const Dvar *gustStrength;
    const Dvar *gustDistance;
    const Dvar *debugDisplay;
};

struct WindGlob
{
    float jitter[WIND_JITTER_COUNT];
    WindChannel channels[WIND_CHANNEL_COUNT];
    WindGust gusts[WIND_GUST_COUNT];
    // The global vector the channels were last built from; Wind_Update compares the dvar with it.
    float rememberedVector[4];
    bool havePrevTime;
    int prevTime;
    bool debugWasOn;
    Vec3 debugPoint;
};

WindDvars windDvars;
WindGlob wind;

// The fallback serves while a dvar is unregistered; callers pass the default that
// Wind_RegisterDvars uses.
float ValueOf(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// Without its dvar the wind is calm, (0, 0, 0), not the registered default of (1, 0, 0).
void GlobalVector(float *out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = windDvars.globalVector ? windDvars.globalVector->current.vector[k] : 0.0f;
}

float LengthSquared(const float *v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// A scale that divides: below one unit it would blow the result up to
// infinity (or, at zero, give NaN), so it is held at one.
float Divisor(float value)
{
    return value < 1.0f ? 1.0f : value;
}

// From the C library generator, between half the interval and the interval.
int DrawGustInterval()
{
    const float interval = ValueOf(windDvars.gustInterval, 250.0f);
    const int half = (int)(interval * 0.5f);
    if (half <= 0)
        return 1;   // an interval under 2 ms: gust every millisecond rather than divide by zero
    // At the default 250, half is 125 and the result runs from 125 to 249 ms.
    return rand() % half + half;
}

// The vector depends only on the global wind, the jitter table and b. The index wraps: channel 15
// with k = 2 reads entry 17 % 17 = 0.
void SetChannelVector(WindChannel &channel, int b, const float *global)
{
    for (int k = 0; k < 3; ++k)
        channel.vector[k] = global[k] * (1.0f + wind.jitter[(b + k) % WIND_JITTER_COUNT]);
}

void SetUpChannels(int time)
{
    // The fixed seed makes the draws below repeat for the same C library and dvars, so reordering
    // the rand() calls changes the channels. It also restarts the sequence for any other user of
    // rand().
    srand(32767);
    for (int i = 0; i < WIND_JITTER_COUNT; ++i)
        wind.jitter[i] = (float)(rand() - 16383) * kJitterScale;

    float global[3];
    GlobalVector(global);
    const float interval = ValueOf(windDvars.gustInterval, 250.0f);
    const float leafScale = Divisor(ValueOf(windDvars.leafScale, 176.0f));
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
    {
        WindChannel &channel = wind.channels[b];
        channel.nextRetargetTime = time + b * WIND_RETARGET_STAGGER - WIND_RETARGET_INTERVAL;
        // Spreads out the first gusts: at the default interval the step is 15 ms, so channel 0
        // counts from time - 240 and channel 15 from time - 15.
        channel.lastGustTime = time - (WIND_CHANNEL_COUNT - b) * (int)(interval / WIND_CHANNEL_COUNT);
        channel.gustInterval = DrawGustInterval();
        SetChannelVector(channel, b, global);
        // Sway grows with the square of the wind: at scale 176, a vector of length 176 gives s = 1
        // and one of length 352 gives s = 4.
        const float s = LengthSquared(channel.vector) / (leafScale * leafScale);
        for (int k = 0; k < 3; ++k)
        {
            channel.amplitude[k] = (float)(rand() - 16383) * kDrawScale * s;
            // Radians per second, since UpdateChannels multiplies it by the time in seconds. A
            // negative value only reverses the sway.
            channel.frequency[k] = (float)(rand() - 16383) * kDrawScale * s * kPi;
        }
        channel.impulse = 0.0f;
        channel.spring = 0.0f;
    }
    // A zero duration makes the next UpdateGusts place the gust afresh.
    memset(wind.gusts, 0, sizeof(wind.gusts));
    if (windDvars.globalVector)
        memcpy(wind.rememberedVector, windDvars.globalVector->current.vector, sizeof(wind.rememberedVector));
    else
        memset(wind.rememberedVector, 0, sizeof(wind.rememberedVector));
}

void UpdateChannels(int time, WindInputs &out)
{
    float global[3];
    GlobalVector(global);
    const float grassScale = Divisor(ValueOf(windDvars.grassScale, 10000.0f));
    const float tension = ValueOf(windDvars.grassTension, 0.001f);
    for (int b = 0; b < WIND_CHANNEL_COUNT; ++b)
    {
        WindChannel &channel = wind.channels[b];
        if (time >= channel.nextRetargetTime)
        {
            channel.nextRetargetTime = time + WIND_RETARGET_INTERVAL;
            SetChannelVector(channel, b, global);
        }
        for (int k = 0; k < 3; ++k)
            out.leaf[b][k] = sinf(fmodf((float)time * 0.001f * channel.frequency[k], kTwoPi)) * channel.amplitude[k];
        if (time >= channel.lastGustTime + channel.gustInterval)
        {
            channel.lastGustTime = time;
            channel.gustInterval = DrawGustInterval();
            const float lengthSq = LengthSquared(channel.vector);
            const float r = (float)Com_RandomInt() / 32768.0f;
            // The + 1 leaves a small push in still air: length 0 at scale 10000 gives 0.0001. With
            // lengthSq 99 and r = 0 it is 10 / 10000 = 0.001. The new impulse replaces the old
            // one, but the spring keeps its position.
            channel.impulse = sqrtf(lengthSq - r * lengthSq + 1.0f) / grassScale;
        }
        // The impulse acts as the spring's velocity: the position moves first, then tension pulls
        // against the new position. From spring 0, impulse 0.001 and tension 0.001, the spring
        // becomes 0.001 and the impulse 0.000999. This is one step per call, whatever time has
        // passed.
        channel.spring += channel.impulse;
        channel.impulse -= tension * channel.spring;
        out.grass[b] = channel.spring;
    }
}

void PlaceGust(WindGust &gust, int i, int time, const float *global, const Vec3 &viewer)
{
    const float speed = ValueOf(windDvars.gustSpeed, 1.0f);
    const float distance = ValueOf(windDvars.gustDistance, 2000.0f);
    for (int k = 0; k < 2; ++k)
        gust.velocity[k] = global[k] * (1.0f + wind.jitter[(i + k) % WIND_JITTER_COUNT]) * speed;
    gust.vertical = 0.1f + 0.9f * (float)Com_RandomInt() / 32768.0f;
    gust.startTime = time;
    // The minimum keeps the duration above zero, which UpdateGusts needs when it divides by it.
    gust.duration = WIND_GUST_MIN_DURATION + (int)(5000.0f * (float)Com_RandomInt() / 32768.0f);
    // 0.0005 is half the factor from ms to seconds, so the gust starts half its journey upwind and
    // draws level with this viewer position at mid-life. At 100 units per second for 6000 ms it
    // starts 300 units back and travels 600.
    gust.position[0] = viewer.x - gust.velocity[0] * (float)gust.duration * 0.0005f;
    gust.position[1] = viewer.y - gust.velocity[1] * (float)gust.duration * 0.0005f;
    const float side = Com_RandomRange(-distance, distance);
    const float speedXY = sqrtf(gust.velocity[0] * gust.velocity[0] + gust.velocity[1] * gust.velocity[1]);
    // With no horizontal velocity there is no sideways direction and the division would be by
    // zero, so the gust stays at the viewer.
    if (speedXY > 0.0f)
    {
        // Sideways: perpendicular to the velocity in the horizontal plane.
        gust.position[0] += -gust.velocity[1] / speedXY * side;
        gust.position[1] += gust.velocity[0] / speedXY * side;
    }
}

void UpdateGusts(int time, WindInputs &out)
{
    float global[3];
    GlobalVector(global);
    const Vec3 viewer = CG_ViewOrigin(0);
    const float elapsed = (float)(time - wind.prevTime) * 0.001f;
    const float radius = Divisor(ValueOf(windDvars.gustRadius, 400.0f));
    const float strength = ValueOf(windDvars.gustStrength, 0.5f);
    out.gustCount = 0;
    for (int i = 0; i < WIND_GUST_COUNT; ++i)
    {
        WindGust &gust = wind.gusts[i];
        // A cleared effector has no duration: it is placed whatever the time.
        if (gust.duration <= 0 || gust.startTime + gust.duration < time)
        {
            // A new gust starts at phase zero, so it appears without any push.
            PlaceGust(gust, i, time, global, viewer);
        }
        else
        {
            gust.position[0] += gust.velocity[0] * elapsed;
            gust.position[1] += gust.velocity[1] * elapsed;
        }
        float *slot = out.gust[out.gustCount++];
        slot[0] = gust.position[0];
        slot[1] = gust.position[1];
        slot[2] = 1.0f / (radius * radius);
        // Half a sine wave over the gust's life: nothing at the start, strongest in the middle,
        // fading out at the end. Halfway, a vertical of 0.6 and a strength of 0.5 give 0.3.
        const float phase = (float)(time - gust.startTime) / (float)gust.duration * kPi;
        slot[3] = sinf(fmodf(phase, kTwoPi)) * gust.vertical * strength;
    }
}

void PublishGlobal(WindInputs &out)
{
    float global[3];
    GlobalVector(global);
    // Only x and y count: (3, 4, 10) gives the direction (0.6, 0.8, 0), and a purely vertical wind
    // gives zeros instead of a division by zero.
    const float horizontal = sqrtf(global[0] * global[0] + global[1] * global[1]);
    out.direction[0] = horizontal > 0.0f ? global[0] / horizontal : 0.0f;
    out.direction[1] = horizontal > 0.0f ? global[1] / horizontal : 0.0f;
    out.direction[2] = 0.0f;
    for (int k = 0; k < 3; ++k)
        out.globalVector[k] = global[k];
    out.lowAltitude = ValueOf(windDvars.lowAltitude, 0.0f);
    out.hiAltitude = ValueOf(windDvars.hiAltitude, 0.0f);
    out.lowStrength = ValueOf(windDvars.lowStrength, 1.0f);
}

void AddLine(const float *colour, const Vec3 &start, const Vec3 &end)
{
    CL_AddDebugLineToPool(CL_GetClientDebugLinePool(), colour, start, end, 0, 0);
}
}   // namespace

void Wind_RegisterDvars()
{
    const uint16_t flags = 0x1008;
    windDvars.globalVector = Dvar_RegisterVec3("wind_global_vector", 1.0f, 0.0f, 0.0f, -1000.0f, 1000.0f, flags,
                                               "global wind force in units/sec. This is also the hi-level wind");
    windDvars.lowAltitude = Dvar_RegisterFloat("wind_global_low_altitude", 0.0f, -100000.0f, 100000.0f, flags,
                                               "altitude of global low-level wind");
    windDvars.hiAltitude = Dvar_RegisterFloat("wind_global_hi_altitude", 0.0f, -100000.0f, 100000.0f, flags,
                                              "altitude of global hi-level wind");
    // 1.0 means the whole global vector, not one percent: the debug display multiplies by it
    // directly, so 0.5 halves its line.
    windDvars.lowStrength =
        Dvar_RegisterFloat("wind_global_low_strength_percent", 1.0f, -20.0f, 20.0f, flags,
                           "strength of global low-level wind, expressed as a percentage of wind_global_vector");
    // Read only while channels are set up, so a change shows after the global vector changes or
    // Wind_Init runs. Zero is allowed because Divisor holds it at one.
    windDvars.leafScale =
        Dvar_RegisterFloat("wind_leaf_scale", 176.0f, 0.0f, 50000.0f, flags, "global wind grass tension (stiffness)");
    windDvars.gustInterval =
        Dvar_RegisterFloat("wind_grass_gustinterval", 250.0f, 1.0f, 50000.0f, flags, "global wind force gust interval");
    windDvars.grassScale =
        Dvar_RegisterFloat("wind_grass_scale", 10000.0f, 1.0f, 50000.0f, flags, "global wind force scaler");
    windDvars.grassTension =
        Dvar_RegisterFloat("wind_grass_tension", 0.001f, 0.0f, 1.0f, flags, "global wind grass tension (stiffness)");
    windDvars.gustSpeed =
        Dvar_RegisterFloat("wind_grass_gust_speed", 1.0f, 0.0f, 10000.0f, flags, "speed multiplier for gusts");
    windDvars.gustRadius = Dvar_RegisterFloat("wind_grass_gust_radius", 400.0f, 0.0f, 10000.0f, flags,
                                              "size of global wind gust effector");
    windDvars.gustStrength = Dvar_RegisterFloat("wind_grass_gust_strength", 0.5f, 0.0f, 1.0f, flags,
                                                "percentage to bump the wind in a gust");
    windDvars.gustDistance = Dvar_RegisterFloat("wind_grass_gust_distance", 2000.0f, 0.0f, 100000.0f, flags,
                                                "max distance at which to place gusts");
    windDvars.debugDisplay = Dvar_RegisterBool("wind_debug_display", false, 0x1088, "shows wind debug display");
}

// If it runs before the dvars are registered, the channels are built for calm air; Wind_Update
// rebuilds them once the registered vector differs.
void Wind_Init(int time)
{
    SetUpChannels(time);
    wind.havePrevTime = false;
    wind.debugWasOn = false;
}

void Wind_Update(int time)
{
    if (!wind.havePrevTime)
    {
        wind.prevTime = time;
        wind.havePrevTime = true;
    }
    // prevTime keeps the time of the last running update, so the first elapsed time after a pause
    // counts from there.
    if (cl_paused && cl_paused->current.integer)
        return;

    // A byte comparison, so the smallest change counts. SetUpChannels refreshes the remembered
    // copy, which stops a rebuild on the next frame.
    if (windDvars.globalVector &&
        memcmp(wind.rememberedVector, windDvars.globalVector->current.vector, sizeof(wind.rememberedVector)))
        SetUpChannels(time);

    WindInputs &out = *R_GetWindInputs();
    UpdateChannels(time, out);
    UpdateGusts(time, out);
    // Comes after UpdateGusts so that the crosses show this frame's positions.
    Wind_DebugDisplay();
    PublishGlobal(out);
    // Stored last, because UpdateGusts measures its elapsed time from the old value.
    wind.prevTime = time;
}

Vec3 Wind_GetChannelVector(int channel)
{
    if (channel < 0 || channel >= WIND_CHANNEL_COUNT)
        return Vec3{0.0f, 0.0f, 0.0f};
    const float *v = wind.channels[channel].vector;
    return Vec3{v[0], v[1], v[2]};
}

void Wind_DebugDisplay()
{
    if (!windDvars.debugDisplay || !windDvars.debugDisplay->current.enabled)
    {
        // Makes the next switch-on fix a new point in front of the viewer.
        wind.debugWasOn = false;
        return;
    }
    const Vec3 viewer = CG_ViewOrigin(0);
    if (!wind.debugWasOn)
    {
        // Fixed where the display was switched on, so the lines stay put while the viewer walks round them.
        const Vec3 forward = CG_ViewForward(0);
        wind.debugPoint =
            Vec3{viewer.x + forward.x * 100.0f, viewer.y + forward.y * 100.0f, viewer.z + forward.z * 100.0f};
        wind.debugWasOn = true;
    }
    float global[3];
    GlobalVector(global);
    const float hi = ValueOf(windDvars.hiAltitude, 0.0f);
    const float low = ValueOf(windDvars.lowAltitude, 0.0f);
    const float lowStrength = ValueOf(windDvars.lowStrength, 1.0f);
    const float hiColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float lowColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float gustColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const Vec3 hiStart{wind.debugPoint.x, wind.debugPoint.y, hi};
    // The line is as long as the wind is strong: a global vector of (100, 0, 0) draws 100 units
    // along x.
    AddLine(hiColour, hiStart, Vec3{hiStart.x + global[0], hiStart.y + global[1], hiStart.z + global[2]});
    const Vec3 lowStart{wind.debugPoint.x, wind.debugPoint.y, low};
    AddLine(lowColour, lowStart,
            Vec3{lowStart.x + global[0] * lowStrength, lowStart.y + global[1] * lowStrength,
                 lowStart.z + global[2] * lowStrength});
    // The client trace is not at hand here: the crosses lie at the viewer's height.
    const float size = WIND_DEBUG_CROSS_SIZE;
    for (int i = 0; i < WIND_GUST_COUNT; ++i)
    {
        const WindGust &gust = wind.gusts[i];
        const float x = gust.position[0];
        const float y = gust.position[1];
        AddLine(gustColour, Vec3{x - size, y, viewer.z}, Vec3{x + size, y, viewer.z});
        AddLine(gustColour, Vec3{x, y - size, viewer.z}, Vec3{x, y + size, viewer.z});
    }
}

// Points at the live state, not a copy; the next Wind_Update can change its WIND_CHANNEL_COUNT
// entries.
const WindChannel *Wind_GetChannels()
{
    return wind.channels;
}

const WindGust *Wind_GetGusts()
{
    return wind.gusts;
}

// WIND_JITTER_COUNT entries, all zero until the first channel setup, which Wind_Init runs.
const float *Wind_GetJitterTable()
{
    return wind.jitter;
}
