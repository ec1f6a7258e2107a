// A view's full-screen effect settings: what the scene code fills from the
// client's effect state (or from the effect dvars) and the back end's post
// effects read.
#pragma once

#include <stdint.h>

// A colour grade: a tint from dark to light by luminance, brightness,
// contrast and desaturation; the view's own set adds an enable byte.
struct GfxFilmSet
{
    float darkTint[3];
    float lightTint[3];
    float brightness;
    float contrast;
    float desaturation;
    uint8_t invert;
    uint8_t enable;                 // the view's own set only
    uint8_t pad[2];
};
static_assert(sizeof(GfxFilmSet) == 40, "GfxFilmSet layout");

struct GfxGlowSettings
{
    float buildParms[2];            // handed to the glow build
    float bloomCutoff;
    float bloomDesaturation;
    float bloomIntensity;
    float radius;
    float rayExpansion;
    float rayIntensity;
    float rayScale;
    uint8_t enable;
    uint8_t pad[3];
};
static_assert(sizeof(GfxGlowSettings) == 40, "GfxGlowSettings layout");

struct GfxDepthOfField
{
    float viewModelStart;
    float viewModelEnd;
    float nearStart;
    float nearEnd;
    float farStart;
    float farEnd;
    float nearBlur;
    float farBlur;
};
static_assert(sizeof(GfxDepthOfField) == 32, "GfxDepthOfField layout");

struct GfxMotionBlur
{
    float direction[2];
    float magnitude;
    float radialSamples;
    int radialStart;                // ms
    int radialCurrent;
    int radialHold;
    int radialFadeDuration;
    float frameWeight;
    uint32_t frameBasedEnable;
    uint32_t frameBasedReady;
    uint32_t radial;
    uint32_t requested;
    uint8_t reserved[44];
};
static_assert(sizeof(GfxMotionBlur) == 96, "GfxMotionBlur layout");

// One block serves the flame, electric-shock and transporter overlays.
struct GfxOverlayEffect
{
    GfxFilmSet film;                // enable unused
    float distortion0;
    float distortion1;
    float unused0;
    float distortion2;
    float frame;
    float unused1[2];
    int fadeStart;                  // ms
    int currentTime;
    int fadeDuration;
    uint8_t active;
    uint8_t pad[3];
};
static_assert(sizeof(GfxOverlayEffect) == 84, "GfxOverlayEffect layout");

struct GfxReviveFilm
{
    float darkTint[3];
    float lightTint[3];
    float brightness;
    float contrast;
    float desaturation;
};
static_assert(sizeof(GfxReviveFilm) == 36, "GfxReviveFilm layout");

struct GfxReviveEffect
{
    GfxReviveFilm center;
    GfxReviveFilm edge;
    float blurRadius;
    uint8_t active;
    uint8_t pad[3];
};
static_assert(sizeof(GfxReviveEffect) == 80, "GfxReviveEffect layout");

struct GfxWaterSheeting
{
    float distortionX;
    float distortionScale;
    float distortionY;              // also the effect's strength
    float distortionW;
    int fadeStart;                  // ms
    int currentTime;
    int fadeDuration;
    uint8_t active;
    uint8_t pad[3];
};
static_assert(sizeof(GfxWaterSheeting) == 32, "GfxWaterSheeting layout");

// The effect members at the end of the view record.
struct GfxViewEffects
{
    uint32_t fullDisplay;           // the view covers the whole display
    float zNear;
    float time;                     // seconds
    const float *viewportQuad;      // x, y, width, height; null: the scene viewport
    float blurRadius;
    GfxDepthOfField dof;
    GfxFilmSet film;
    GfxGlowSettings glow;
    GfxMotionBlur motionBlur;
    GfxOverlayEffect flame;
    GfxReviveEffect revive;
    GfxWaterSheeting water;
    float velocityBlur;
    float poisonAmount;
    GfxOverlayEffect electricShock;
    GfxOverlayEffect transporter;
    uint32_t filledByScene;         // 0 until the scene code has filled the members
};
static_assert(sizeof(GfxViewEffects) == 604, "GfxViewEffects layout");
