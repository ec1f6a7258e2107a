// Aim assist: dvars, the per-client state, the screen targets of a frame and
// the adjustment of gamepad and mouse input.
#include "gameshared/bg_aim_assist.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <emmintrin.h>

#include "core/core.h"
#include "gameshared/bg_aim_assist_local.h"
#include "gameshared/gameshared.h"

namespace
{
AimAssistState s_aaGlob[AIM_LOCAL_CLIENT_COUNT];
// The view's axes and the field of view's tangent change far less often than
// every frame: each is kept with the value it was made from, to the bit.
struct ViewCache
{
    bool axisKnown, fovKnown;
    Vec3 angles;
    Axis3 axis;
    float fovDegrees, fovTan;
    // The last screen list's order: per place, the target's index among
    // those on screen, kept while the next frame's keys still follow it.
    int screenCount;
    uint8_t screenOrder[AIM_SCREEN_TARGET_MAX];
};
ViewCache s_viewCache[AIM_LOCAL_CLIENT_COUNT];

template <typename T> bool SameBits(const T &a, const T &b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}
GraphFloat s_inputGraphs[AIM_INPUT_GRAPH_COUNT];

struct AimDvars
{
    const Dvar *inputGraphEnabled, *inputGraphDebug, *inputGraphIndex;
    const Dvar *turnRatePitch, *turnRatePitchAds, *turnRateYaw, *turnRateYawAds;
    const Dvar *accelEnabled, *accelDebug, *accelLerp;
    const Dvar *slowdownEnabled, *slowdownDebug, *slowdownWidth, *slowdownHeight, *slowdownExtWidth,
        *slowdownExtHeight, *slowdownPitch, *slowdownPitchAds, *slowdownYaw, *slowdownYawAds;
    const Dvar *autoAimLerp, *autoAimEnabled, *autoAimDebug, *autoAimWidth, *autoAimHeight;
    const Dvar *autoMeleeEnabled, *autoMeleeDebug, *autoMeleeLerp, *autoMeleeWidth, *autoMeleeHeight,
        *autoMeleeRange, *autoBayonetRange, *autoMeleeMaxPitch;
    const Dvar *lockOnEnabled, *lockOnDebug, *lockOnDeflection, *lockOnStrength, *lockOnWidth, *lockOnHeight;
    const Dvar *scaleViewAxis, *sentientRadius;
};
AimDvars s_aim;

// clang-format off
const BgDvarDef s_aimDvars[] = {
    {"aim_input_graph_enabled", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Use graph for adjusting view input", &s_aim.inputGraphEnabled},
    {"aim_input_graph_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Debug the view input graphs", &s_aim.inputGraphDebug},
    {"aim_input_graph_index", DVAR_TYPE_INT, 0x80, {3}, 0, 3, nullptr, nullptr, "Which input graph to use", &s_aim.inputGraphIndex},
    {"aim_turnrate_pitch", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 1080, nullptr, nullptr, "The vertical turn rate for aim assist when firing from the hip", &s_aim.turnRatePitch},
    {"aim_turnrate_pitch_ads", DVAR_TYPE_FLOAT, 0x80, {55}, 0, 1080, nullptr, nullptr, "The turn rate up and down for aim assist when aiming down the sight", &s_aim.turnRatePitchAds},
    {"aim_turnrate_yaw", DVAR_TYPE_FLOAT, 0x80, {260}, 0, 1080, nullptr, nullptr, "The horizontal turn rate for aim assist when firing from the hip", &s_aim.turnRateYaw},
    {"aim_turnrate_yaw_ads", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 1080, nullptr, nullptr, "The horizontal turn rate for aim assist when aiming down the sight", &s_aim.turnRateYawAds},
    {"aim_accel_turnrate_enabled", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Enable/disable acceleration of the turnrates", &s_aim.accelEnabled},
    {"aim_accel_turnrate_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on debugging info for the acceleration", &s_aim.accelDebug},
    {"aim_accel_turnrate_lerp", DVAR_TYPE_FLOAT, 0x80, {1200}, 0, 4000, nullptr, nullptr, "The acceleration of the turnrates", &s_aim.accelLerp},
    {"aim_slowdown_enabled", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Slowdown the turn rate when the cross hair passes over a target", &s_aim.slowdownEnabled},
    {"aim_slowdown_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on debugging info for aim slowdown", &s_aim.slowdownDebug},
    {"aim_slowdown_region_width", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 640, nullptr, nullptr, "The screen width of the aim slowdown region", &s_aim.slowdownWidth},
    {"aim_slowdown_region_height", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 480, nullptr, nullptr, "The screen height of the aim assist slowdown region", &s_aim.slowdownHeight},
    {"aim_slowdown_region_extended_width", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 640, nullptr, nullptr, "The screen width of the extended aim slowdown region", &s_aim.slowdownExtWidth},
    {"aim_slowdown_region_extended_height", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 480, nullptr, nullptr, "The screen height of the extended aim assist slowdown region", &s_aim.slowdownExtHeight},
    {"aim_slowdown_pitch_scale", DVAR_TYPE_FLOAT, 0x80, {0.4f}, 0, 1, nullptr, nullptr, "The vertical aim assist slowdown ratio from the hip", &s_aim.slowdownPitch},
    {"aim_slowdown_pitch_scale_ads", DVAR_TYPE_FLOAT, 0x80, {0.5f}, 0, 1, nullptr, nullptr, "The vertical aim assist slowdown ratio when aiming down the sight", &s_aim.slowdownPitchAds},
    {"aim_slowdown_yaw_scale", DVAR_TYPE_FLOAT, 0x80, {0.4f}, 0, 1, nullptr, nullptr, "The horizontal aim assist slowdown ratio from the hip", &s_aim.slowdownYaw},
    {"aim_slowdown_yaw_scale_ads", DVAR_TYPE_FLOAT, 0x80, {0.5f}, 0, 1, nullptr, nullptr, "The horizontal aim assist slowdown ratio when aiming down the sight", &s_aim.slowdownYawAds},
    {"aim_autoaim_lerp", DVAR_TYPE_FLOAT, 0x80, {40}, 0, 100, nullptr, nullptr, "The rate in degrees per second that the auto aim will converge to its target", &s_aim.autoAimLerp},
    {"aim_autoaim_enabled", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Turn on auto aim", &s_aim.autoAimEnabled},
    {"aim_autoaim_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on auto aim debugging", &s_aim.autoAimDebug},
    {"aim_autoaim_region_width", DVAR_TYPE_FLOAT, 0x80, {160}, 0, 640, nullptr, nullptr, "The width of the auto aim region in virtual screen coordinates (0 - 640)", &s_aim.autoAimWidth},
    {"aim_autoaim_region_height", DVAR_TYPE_FLOAT, 0x80, {120}, 0, 480, nullptr, nullptr, "The height of the auto aim region in virtual screen coordinates (0 - 480)", &s_aim.autoAimHeight},
    {"aim_automelee_enabled", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Turn on auto melee", &s_aim.autoMeleeEnabled},
    {"aim_automelee_debug", DVAR_TYPE_BOOL, 0x4080, {0}, 0, 0, nullptr, nullptr, "Turn on auto melee debugging", &s_aim.autoMeleeDebug},
    {"aim_automelee_lerp", DVAR_TYPE_FLOAT, 0x80, {40}, 0, 100, nullptr, nullptr, "The rate in degrees per second that the auto melee will converge to its target", &s_aim.autoMeleeLerp},
    {"aim_automelee_region_width", DVAR_TYPE_FLOAT, 0x80, {320}, 0, 640, nullptr, nullptr, "The width of the auto melee region in virtual screen coordinates (0 - 640)", &s_aim.autoMeleeWidth},
    {"aim_automelee_region_height", DVAR_TYPE_FLOAT, 0x80, {240}, 0, 480, nullptr, nullptr, "The height of the auto melee region in virtual screen coordinates (0 - 480)", &s_aim.autoMeleeHeight},
    {"aim_automelee_range", DVAR_TYPE_FLOAT, 0x80, {128}, 0, 255, nullptr, nullptr, "The range of the auto melee", &s_aim.autoMeleeRange},
    {"aim_autobayonet_range", DVAR_TYPE_FLOAT, 0x80, {200}, 0, 255, nullptr, nullptr, "The range of the auto bayonet", &s_aim.autoBayonetRange},
    {"aim_automelee_maxpitch", DVAR_TYPE_FLOAT, 0x80, {30}, 0, 80, nullptr, nullptr, "The max pitch that the auto melee will pull the camera down", &s_aim.autoMeleeMaxPitch},
    {"aim_lockon_enabled", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Aim lock on helps the player to stay on target", &s_aim.lockOnEnabled},
    {"aim_lockon_debug", DVAR_TYPE_BOOL, 0x80, {0}, 0, 0, nullptr, nullptr, "Turn on debugging info for aim lock on", &s_aim.lockOnDebug},
    {"aim_lockon_deflection", DVAR_TYPE_FLOAT, 0x80, {0.05f}, 0, 1, nullptr, nullptr, "The amount of stick deflection for the lockon to activate", &s_aim.lockOnDeflection},
    {"aim_lockon_strength", DVAR_TYPE_FLOAT, 0x80, {0.6f}, 0, 1, nullptr, nullptr, "The amount of aim assistance given by the target lock on", &s_aim.lockOnStrength},
    {"aim_lockon_region_width", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 640, nullptr, nullptr, "The width of the auto aim region in virtual screen coordinates(0-640)", &s_aim.lockOnWidth},
    {"aim_lockon_region_height", DVAR_TYPE_FLOAT, 0x80, {90}, 0, 480, nullptr, nullptr, "The height of the auto aim region in virtual screen coordinates(0-480)", &s_aim.lockOnHeight},
    {"aim_scale_view_axis", DVAR_TYPE_BOOL, 0x80, {1}, 0, 0, nullptr, nullptr, "Scale the influence of each input axis so that the major axis has more influence on the control", &s_aim.scaleViewAxis},
};
// clang-format on

const float NEAR_PLANE_FACTOR = 0.9995117f;
const float DEFAULT_FOV_SCALE = 2.0929139f;

float Lerp(float from, float to, float frac)
{
    return from + (to - from) * frac;
}

float DvarFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

bool DvarBool(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

// Plain comparisons: the C library's fminf and fmaxf are calls on this target.
inline float MinOf(float a, float b)
{
    return b < a ? b : a;
}

inline float MaxOf(float a, float b)
{
    return b > a ? b : a;
}

bool ValidClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < AIM_LOCAL_CLIENT_COUNT;
}

// A dvar of another subsystem, looked up by name once and kept while its
// record still carries that name (a restart of the dvars clears the
// records, and a record taken by another dvar names that one). One not yet
// registered is looked up again only once the number of dvars has changed:
// records are added one at a time and only a restart takes them all away.
struct KeptDvar
{
    const char *name;
    const Dvar *dvar;
    bool missed;             // the last look-up failed...
    unsigned missedAt;       // ...at this generation of the dvar table
};
const Dvar *FindKept(KeptDvar &kept)
{
    if (kept.dvar && kept.dvar->name && strcmp(kept.dvar->name, kept.name) == 0)
        return kept.dvar;
    const unsigned generation = Dvar_GetGeneration();
    if (kept.missed && kept.missedAt == generation)
        return nullptr;
    kept.dvar = Dvar_FindVar(kept.name);
    kept.missed = kept.dvar == nullptr;
    kept.missedAt = generation;
    return kept.dvar;
}
KeptDvar s_viewSensitivityDvar = {"input_viewSensitivity", nullptr, false, 0};
KeptDvar s_fovDvar = {"cg_fov", nullptr, false, 0};

// The view sensitivity the input code keeps; 1 when missing or tiny.
float ViewSensitivity()
{
    const Dvar *dvar = FindKept(s_viewSensitivityDvar);
    if (!dvar)
        return 1.0f;
    float s = dvar->type == DVAR_TYPE_FLOAT ? dvar->current.value : (float)atof(Dvar_GetString("input_viewSensitivity"));
    return (s < 0.001f || !isfinite(s)) ? 1.0f : s;
}

bool OnTurret(const PlayerState *ps)
{
    return (ps->eFlags & EF_TURRET_ACTIVE) != 0;
}

bool InVehicle(const PlayerState *ps)
{
    return (ps->eFlags & EF_VEHICLE_ACTIVE) != 0;
}

bool OffhandInHand(const PlayerState *ps)
{
    return (ps->weapFlags & 0x2) != 0;
}

const WeaponDef *PlayerWeapon(const PlayerState *ps)
{
    return BG_GetWeaponDef(BG_GetPlayerWeaponIndex(ps));
}

float AssistRange(const AimAssistState *state, const WeaponDef *weapon)
{
    return Lerp(weapon->aimAssistRange, weapon->aimAssistRangeAds, state->adsLerp);
}

bool InsideRegion(const AimScreenTarget &t, float halfWidth, float halfHeight)
{
    return t.clipMins[0] <= halfWidth && t.clipMaxs[0] >= -halfWidth && t.clipMins[1] <= halfHeight &&
           t.clipMaxs[1] >= -halfHeight;
}
}   // namespace

AimAssistState *AimAssist_GetState(int localClientNum)
{
    return ValidClient(localClientNum) ? &s_aaGlob[localClientNum] : nullptr;
}

GraphFloat *AimAssist_GetInputGraph(int index)
{
    return index >= 0 && index < AIM_INPUT_GRAPH_COUNT ? &s_inputGraphs[index] : nullptr;
}

void AimAssist_RegisterDvars()
{
    BG_RegisterDvarDefs(s_aimDvars, (int)(sizeof(s_aimDvars) / sizeof(s_aimDvars[0])));
}

void AimAssist_Init(int localClientNum)
{
    AimAssistState *state = AimAssist_GetState(localClientNum);
    if (!state)
        return;
    memset(state, 0, sizeof(*state));
    AimAssist_RegisterDvars();
    AimTarget_Init(localClientNum);
    for (int i = 0; i < AIM_INPUT_GRAPH_COUNT; ++i)
    {
        GraphFloat_LoadViewInput(&s_inputGraphs[i], i);
        s_inputGraphs[i].scale = 1.0f;
    }
}

void AimAssist_Reset(int localClientNum)
{
    AimAssistState *state = AimAssist_GetState(localClientNum);
    if (!state)
        return;
    memset(state, 0, sizeof(*state));
    float scaleX = 1.0f, scaleY = 1.0f, width = 640.0f, height = 480.0f;
    AimAssist_GetClient()->screenPlacement(localClientNum, &scaleX, &scaleY, &width, &height);
    state->realWidth = width;
    state->realHeight = height;
    state->enabled = true;
    state->fovTurnRateScale = 1.0f;
    state->fovScaleInv = 1.0f;
    state->slowdownEnt = AIM_ENTITY_NONE;
    state->lockOnEnt = AIM_ENTITY_NONE;
    state->autoMeleeEnt = AIM_ENTITY_NONE;
}

void AimAssist_ClearEntity(int localClientNum, int entIndex)
{
    AimAssistState *state = AimAssist_GetState(localClientNum);
    if (!state)
        return;
    if (state->slowdownEnt == entIndex)
        state->slowdownEnt = AIM_ENTITY_NONE;
    if (state->lockOnEnt == entIndex)
        state->lockOnEnt = AIM_ENTITY_NONE;
    if (state->autoMeleeEnt == entIndex)
        state->autoMeleeEnt = AIM_ENTITY_NONE;
}

bool AimAssist_Project(const AimAssistState *state, const Vec3 &world, float *x, float *y, float *depth)
{
    Vec3 rel = Vec3Sub(world, state->viewOrigin);
    float forward = Vec3Dot(rel, state->viewAxis[0]);
    // In front of the near plane (one unit out) only.
    if (!(forward > 1.0f) || !(state->tanHalfFovX > 0.0f) || !(state->tanHalfFovY > 0.0f))
        return false;
    float inv = 1.0f / forward;
    *x = -Vec3Dot(rel, state->viewAxis[1]) * inv / state->tanHalfFovX;
    *y = Vec3Dot(rel, state->viewAxis[2]) * inv / state->tanHalfFovY;
    *depth = NEAR_PLANE_FACTOR * (1.0f - inv);
    return true;
}

namespace
{
// Four of something, one per lane, the lanes being four aim targets.
typedef __m128 Lanes;

// Rows 0-3 of four records, turned so that each comes back holding one
// field of the four.
inline void Transpose(const float *r0, const float *r1, const float *r2, const float *r3, Lanes out[4])
{
    __m128 a = _mm_loadu_ps(r0), b = _mm_loadu_ps(r1), c = _mm_loadu_ps(r2), d = _mm_loadu_ps(r3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// The screen boxes of four targets at a time, one per lane: the 8 corners of
// each target's bounds taken into view space and projected. Each lane does
// the operations of the scalar sum origin + x * axis0 + y * axis1 + z * axis2
// (in view space) in that order and then those of AimAssist_Project, so every
// corner comes out the same to the bit. Corner c takes bit 0 for the x
// extent, bit 1 for y and bit 2 for z. A corner behind the near plane (one
// unit out) divides by one instead and its screen position is then made not
// a number, which the box never takes: a new value replaces the box's only
// when it compares below (above), as the scalar comparisons would, and the
// eight are taken in pairs (c, c + 4), then pairs 0 and 2, 1 and 3, then the
// two results, which is the order the box of one target was always taken in.
// The last step of a corner's projection, the division by the field of
// view's tangent, is done once for each edge of the box instead: a correctly
// rounded division by a positive number keeps the order of its dividends and
// their signs, so the quotient of the least dividend is the least quotient,
// to the bit. The box starts from infinity and is limited to 1e30 after the
// division, as the scalar box starts from 1e30.
struct ScreenBoxes
{
    Lanes mins[2], maxs[2];   // x and y; 1e30 and -1e30 when no corner is in front
    Lanes inFront;            // all bits set where a corner is in front
};

// One view axis of the eight corners of four targets: per lane, the dot
// products Vec3Dot forms of the entity's three axes and of its origin less
// the view origin with the view axis (parts: per component, the three axes
// and then the origin), then each corner's sum in the order given above.
// Corner c + 4 * h is at [c][h].
inline void CornersAlong(const Lanes parts[3][4], const Lanes axis[3], const Lanes bounds[2][3], Lanes out[4][2])
{
    Lanes row[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        row[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(parts[0][k], axis[0]), _mm_mul_ps(parts[1][k], axis[1])),
                            _mm_mul_ps(parts[2][k], axis[2]));
    const Lanes z0 = _mm_mul_ps(bounds[0][2], row[2]), z1 = _mm_mul_ps(bounds[1][2], row[2]);
    const Lanes x0 = _mm_add_ps(row[3], _mm_mul_ps(bounds[0][0], row[0]));
    const Lanes x1 = _mm_add_ps(row[3], _mm_mul_ps(bounds[1][0], row[0]));
    const Lanes y0 = _mm_mul_ps(bounds[0][1], row[1]), y1 = _mm_mul_ps(bounds[1][1], row[1]);
    const Lanes edge[4] = {_mm_add_ps(x0, y0), _mm_add_ps(x1, y0), _mm_add_ps(x0, y1), _mm_add_ps(x1, y1)};
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        out[c][0] = _mm_add_ps(edge[c], z0);
        out[c][1] = _mm_add_ps(edge[c], z1);
    }
}

// The least and the greatest of the eight corners' values, in the pairs and
// the order given above; a value that is not a number is never taken.
inline void Extent(const Lanes v[4][2], Lanes *least, Lanes *greatest)
{
    const Lanes high = _mm_set1_ps(__builtin_inff()), low = _mm_set1_ps(-__builtin_inff());
    Lanes lo[4], hi[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        lo[c] = _mm_min_ps(v[c][1], _mm_min_ps(v[c][0], high));
        hi[c] = _mm_max_ps(v[c][1], _mm_max_ps(v[c][0], low));
    }
    *least = _mm_min_ps(_mm_min_ps(lo[0], lo[2]), _mm_min_ps(lo[1], lo[3]));
    *greatest = _mm_max_ps(_mm_max_ps(hi[0], hi[2]), _mm_max_ps(hi[1], hi[3]));
}

// One view axis at a time, so that few values live at once: the forward
// distances give each corner's reciprocal, made not a number behind the
// near plane (a product with it is not one either); then the left and the
// up components are scaled by it. Mostly every corner of the four lies in
// front, and the reciprocals are plain quotients. The screen's x is minus
// the left component: since a rounded product, a rounded quotient, and the
// minimum and the maximum as the box takes them (the second value when the
// first does not compare below, or above) all commute with the sign, the
// box's x is taken from the left components as they are and turned once.
void ProjectTargets(const Lanes parts[3][4], const Lanes viewAxes[3][3], const Lanes bounds[2][3], Lanes tanX,
                    Lanes tanY, ScreenBoxes *out)
{
    const Lanes one = _mm_set1_ps(1.0f);
    const Lanes sign = _mm_set1_ps(-0.0f);
    const Lanes allSet = _mm_castsi128_ps(_mm_set1_epi32(-1));
    Lanes v[4][2], inv[4][2];
    CornersAlong(parts, viewAxes[0], bounds, v);
    Lanes ahead[4][2];
    Lanes aheadAll = allSet;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h)
        {
            ahead[c][h] = _mm_cmpgt_ps(v[c][h], one);
            aheadAll = _mm_and_ps(aheadAll, ahead[c][h]);
        }
    }
    if (_mm_movemask_ps(aheadAll) == 0xf)
    {
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
        {
            inv[c][0] = _mm_div_ps(one, v[c][0]);
            inv[c][1] = _mm_div_ps(one, v[c][1]);
        }
        out->inFront = allSet;
    }
    else
    {
        Lanes aheadAny = _mm_setzero_ps();
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
        {
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h)
            {
                aheadAny = _mm_or_ps(aheadAny, ahead[c][h]);
                inv[c][h] = _mm_or_ps(_mm_div_ps(one, _mm_max_ps(v[c][h], one)), _mm_andnot_ps(ahead[c][h], allSet));
            }
        }
        out->inFront = aheadAny;
    }
    const Lanes limitHigh = _mm_set1_ps(1e30f), limitLow = _mm_set1_ps(-1e30f);
    Lanes least, greatest;
    CornersAlong(parts, viewAxes[1], bounds, v);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        v[c][0] = _mm_mul_ps(v[c][0], inv[c][0]);
        v[c][1] = _mm_mul_ps(v[c][1], inv[c][1]);
    }
    Extent(v, &least, &greatest);
    out->mins[0] = _mm_xor_ps(_mm_max_ps(_mm_div_ps(greatest, tanX), limitLow), sign);
    out->maxs[0] = _mm_xor_ps(_mm_min_ps(_mm_div_ps(least, tanX), limitHigh), sign);
    CornersAlong(parts, viewAxes[2], bounds, v);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        v[c][0] = _mm_mul_ps(v[c][0], inv[c][0]);
        v[c][1] = _mm_mul_ps(v[c][1], inv[c][1]);
    }
    Extent(v, &least, &greatest);
    out->mins[1] = _mm_min_ps(_mm_div_ps(least, tanY), limitHigh);
    out->maxs[1] = _mm_max_ps(_mm_div_ps(greatest, tanY), limitLow);
}
}   // namespace

void AimAssist_UpdateScreenTargets(int localClientNum, const Vec3 &viewOrigin, const Vec3 &viewAngles, float tanHalfFovX,
                                   float tanHalfFovY)
{
    AimAssistState *state = AimAssist_GetState(localClientNum);
    if (!state || !state->enabled)
        return;
    state->viewOrigin = viewOrigin;
    state->viewAngles = viewAngles;
    ViewCache &view = s_viewCache[localClientNum];
    if (!view.axisKnown || !SameBits(view.angles, viewAngles))
    {
        AnglesToAxis(viewAngles, view.axis);
        view.angles = viewAngles;
        view.axisKnown = true;
    }
    state->viewAxis = view.axis;
    state->tanHalfFovX = tanHalfFovX;
    state->tanHalfFovY = tanHalfFovY;
    static const float defaultTan = tanf(32.5f * COM_DEG2RAD) * 0.75f;
    state->fovTurnRateScale = tanHalfFovY == defaultTan ? 1.0f : DEFAULT_FOV_SCALE * tanHalfFovY;
    const Dvar *fov = FindKept(s_fovDvar);
    float fovDegrees = fov && fov->type == DVAR_TYPE_FLOAT ? fov->current.value : 65.0f;
    if (!view.fovKnown || !SameBits(view.fovDegrees, fovDegrees))
    {
        view.fovTan = tanf(fovDegrees * 0.5f * COM_DEG2RAD) * 0.75f;
        view.fovDegrees = fovDegrees;
        view.fovKnown = true;
    }
    state->fovScaleInv = tanHalfFovY > 0.0f ? view.fovTan / tanHalfFovY : 1.0f;

    state->screenTargetCount = 0;
    // Nothing projects without a field of view.
    if (!(tanHalfFovX > 0.0f) || !(tanHalfFovY > 0.0f))
        return;
    // The view axes' components, for four dot products at a time.
    Lanes viewAxes[3][3];
    for (int j = 0; j < 3; ++j)
    {
        for (int c = 0; c < 3; ++c)
            viewAxes[j][c] = _mm_set1_ps(state->viewAxis[j][c]);
    }
    const Lanes viewPos[3] = {_mm_set1_ps(viewOrigin.x), _mm_set1_ps(viewOrigin.y), _mm_set1_ps(viewOrigin.z)};
    const Lanes tanX = _mm_set1_ps(tanHalfFovX), tanY = _mm_set1_ps(tanHalfFovY);
    const Lanes screenLow = _mm_set1_ps(-1.0f), screenHigh = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);

    // The screen boxes and keys of four targets at a time; then the targets
    // on screen, each in a slot of its own in the order of the aim targets;
    // then each slot's place by key, as the targets arrived, and the list is
    // written out in that order.
    // Each target with its entity's pose as the aim-target pass read it
    // this frame, by slot, and the slot of each place of the list.
    const uint8_t *order = nullptr;
    const AimTargetSlot *published = AimTarget_GetSlots(localClientNum, &order);
    const int targetCount = AimTarget_GetCount(localClientNum);
    // Per target on screen, in the order of the aim targets: its record and
    // its key; the records are copied out once their places are known.
    AimScreenTarget made[AIM_SCREEN_TARGET_MAX];
    float keys[AIM_SCREEN_TARGET_MAX];   // the slots past the last hold no number
    AimSorted_ClearKeys(keys);
    int count = 0;
    for (int first = 0; first < targetCount; first += 4)
    {
        // Past the end of the list the last target fills the lanes.
        const int in[4] = {first, first + 1 < targetCount ? first + 1 : first, first + 2 < targetCount ? first + 2 : first,
                           first + 3 < targetCount ? first + 3 : first};
        // The entities' axes and their origins less the view origin, per
        // component, for their dot products with the view axes.
        const AimTargetSlot *lanes[4] = {&published[order[in[0]]], &published[order[in[1]]],
                                         &published[order[in[2]]], &published[order[in[3]]]};
        const AimTargetSlot &s0 = *lanes[0], &s1 = *lanes[1], &s2 = *lanes[2], &s3 = *lanes[3];
        const AimTargetPose &p0 = s0.pose, &p1 = s1.pose, &p2 = s2.pose, &p3 = s3.pose;
        // The placements turned: the origin's x, y, z and axis 0's x; axis
        // 0's y, z and axis 1's x, y; axis 1's z and axis 2's x, y, z.
        Lanes q[3][4];
        for (int part = 0; part < 3; ++part)
            Transpose(p0.placement + 4 * part, p1.placement + 4 * part, p2.placement + 4 * part,
                      p3.placement + 4 * part, q[part]);
        // Per component, the three axes and then the origin less the view origin.
        const Lanes parts[3][4] = {{q[0][3], q[1][2], q[2][1], _mm_sub_ps(q[0][0], viewPos[0])},
                                   {q[1][0], q[1][3], q[2][2], _mm_sub_ps(q[0][1], viewPos[1])},
                                   {q[1][1], q[2][0], q[2][3], _mm_sub_ps(q[0][2], viewPos[2])}};
        // The bounds: minimum x, y, z, maximum x and then maximum x, y, z and velocity x.
        Lanes lowRow[4], highRow[4];
        Transpose(s0.target.mins, s1.target.mins, s2.target.mins, s3.target.mins, lowRow);
        Transpose(s0.target.maxs, s1.target.maxs, s2.target.maxs, s3.target.maxs, highRow);
        const Lanes bounds[2][3] = {{lowRow[0], lowRow[1], lowRow[2]}, {highRow[0], highRow[1], highRow[2]}};
        ScreenBoxes boxes;
        ProjectTargets(parts, viewAxes, bounds, tanX, tanY, &boxes);

        // The depth of a corner past the near plane, 0.9995117 * (1 - 1 / forward),
        // always lies within 0..1, so only x and y can put the box off screen:
        // left out when no corner is in front, when the box is empty, or when
        // it lies wholly beside the screen.
        Lanes keep = _mm_and_ps(boxes.inFront, _mm_and_ps(_mm_cmplt_ps(boxes.mins[0], boxes.maxs[0]),
                                                          _mm_cmplt_ps(boxes.mins[1], boxes.maxs[1])));
        const Lanes beside = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(boxes.maxs[0], screenLow), _mm_cmpgt_ps(boxes.mins[0], screenHigh)),
                                       _mm_or_ps(_mm_cmplt_ps(boxes.maxs[1], screenLow), _mm_cmpgt_ps(boxes.mins[1], screenHigh)));
        keep = _mm_andnot_ps(beside, keep);
        // Clamped to the screen; the key is the squared distance of the
        // box's centre from the screen centre.
        __m128 clip[4] = {_mm_max_ps(screenLow, boxes.mins[0]), _mm_max_ps(screenLow, boxes.mins[1]),
                          _mm_min_ps(screenHigh, boxes.maxs[0]), _mm_min_ps(screenHigh, boxes.maxs[1])};
        const Lanes cx = _mm_mul_ps(_mm_add_ps(clip[0], clip[2]), half);
        const Lanes cy = _mm_mul_ps(_mm_add_ps(clip[1], clip[3]), half);
        alignas(16) float laneKeys[4];
        _mm_store_ps(laneKeys, _mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy)));
        _MM_TRANSPOSE4_PS(clip[0], clip[1], clip[2], clip[3]);   // per lane: clipMins then clipMaxs
        const int kept = _mm_movemask_ps(keep) & (0xf >> (first + 4 - (targetCount < first + 4 ? targetCount : first + 4)));
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!(kept & (1 << lane)))
                continue;
            const AimTarget &target = lanes[lane]->target;
            AimScreenTarget &screen = made[count];
            screen.entIndex = target.entIndex;
            _mm_storeu_ps(screen.clipMins, clip[lane]);
            memcpy(screen.aimPos, &lanes[lane]->pose.aimPos, sizeof(screen.aimPos));
            memcpy(screen.velocity, target.velocity, sizeof(screen.velocity));
            screen.distSqr = target.worldDistSqr;
            screen.crosshairDistSqr = laneKeys[lane];
            keys[count++] = laneKeys[lane];
        }
    }
    static_assert(offsetof(AimScreenTarget, clipMaxs) == offsetof(AimScreenTarget, clipMins) + 8,
                  "the screen box is stored in one piece");

    // Each key goes after the keys before it that are not above it; a list
    // of at most as many targets as there are aim targets never drops one.
    // The records are written in the order of their places.
    uint8_t *byPlace = view.screenOrder;
    if (count != view.screenCount || !AimSorted_StillInOrder(keys, count, byPlace))
    {
        uint8_t ranks[AIM_SCREEN_TARGET_MAX];
        AimSorted_Ranks(keys, count, ranks);
        for (int i = 0; i < count; ++i)
            byPlace[ranks[i]] = (uint8_t)i;
        view.screenCount = count;
    }
    for (int place = 0; place < count; ++place)
        state->screenTargets[place] = made[byPlace[place]];
    state->screenTargetCount = count;
}

const AimScreenTarget *AimAssist_FindScreenTarget(const AimAssistState *state, float halfWidth, float halfHeight,
                                                  float range)
{
    for (int i = 0; i < state->screenTargetCount; ++i)
    {
        const AimScreenTarget &t = state->screenTargets[i];
        if (t.distSqr <= range * range && InsideRegion(t, halfWidth, halfHeight))
            return &t;
    }
    return nullptr;
}

const AimScreenTarget *AimAssist_FindScreenTargetPreferring(const AimAssistState *state, int entIndex,
                                                            float halfWidth, float halfHeight, float range)
{
    for (int i = 0; i < state->screenTargetCount; ++i)
    {
        const AimScreenTarget &t = state->screenTargets[i];
        if (t.entIndex == entIndex && t.distSqr <= range * range && InsideRegion(t, halfWidth, halfHeight))
            return &t;
    }
    return AimAssist_FindScreenTarget(state, halfWidth, halfHeight, range);
}

void AimAssist_UpdateRegions(AimAssistState *state)
{
    float scaleX = 1.0f, scaleY = 1.0f, width = 640.0f, height = 480.0f;
    AimAssist_GetClient()->screenPlacement((int)(state - s_aaGlob), &scaleX, &scaleY, &width, &height);
    if (width > 0.0f)
        state->realWidth = width;
    if (height > 0.0f)
        state->realHeight = height;
    // A viewport not yet known has no regions rather than infinite ones.
    const float toX = state->realWidth > 0.0f ? scaleX / state->realWidth : 0.0f;
    const float toY = state->realHeight > 0.0f ? scaleY / state->realHeight : 0.0f;
    AimRegions &r = state->regions;
    if (state->slowdownFound)
    {
        r.slowdownHalfWidth = DvarFloat(s_aim.slowdownExtWidth, 90) * toX;
        r.slowdownHalfHeight = DvarFloat(s_aim.slowdownExtHeight, 90) * toY;
    }
    else
    {
        r.slowdownHalfWidth = DvarFloat(s_aim.slowdownWidth, 90) * toX;
        r.slowdownHalfHeight = DvarFloat(s_aim.slowdownHeight, 90) * toY;
    }
    r.autoAimHalfWidth = DvarFloat(s_aim.autoAimWidth, 160) * toX * state->fovScaleInv;
    r.autoAimHalfHeight = DvarFloat(s_aim.autoAimHeight, 120) * toY * state->fovScaleInv;
    r.autoMeleeHalfWidth = DvarFloat(s_aim.autoMeleeWidth, 320) * toX * state->fovScaleInv;
    r.autoMeleeHalfHeight = DvarFloat(s_aim.autoMeleeHeight, 240) * toY * state->fovScaleInv;
    r.lockOnHalfWidth = DvarFloat(s_aim.lockOnWidth, 90) * toX;
    r.lockOnHalfHeight = DvarFloat(s_aim.lockOnHeight, 90) * toY;
}

namespace
{
void ApplyInputGraph(float *pitchAxis, float *yawAxis)
{
    if (DvarBool(s_aim.inputGraphEnabled))
    {
        int index = s_aim.inputGraphIndex ? s_aim.inputGraphIndex->current.integer : 3;
        const GraphFloat *graph = AimAssist_GetInputGraph(index);
        float m = sqrtf(*pitchAxis * *pitchAxis + *yawAxis * *yawAxis);
        m = MinOf(MaxOf(m, 0.0f), 1.0f);
        float value = graph ? GraphFloat_GetValue(graph, m) : 1.0f;
        if (DvarBool(s_aim.inputGraphDebug))
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Input Pit = %f, Output Pit = %f\n", (double)*pitchAxis,
                       (double)(*pitchAxis * value));
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Input Yaw = %f, Output Yaw = %f\n", (double)*yawAxis,
                       (double)(*yawAxis * value));
        }
        *pitchAxis *= value;
        *yawAxis *= value;
    }
    if (DvarBool(s_aim.scaleViewAxis))
    {
        float p = fabsf(*pitchAxis), y = fabsf(*yawAxis);
        if (p < y)
            *pitchAxis *= 1.0f - (y - p);
        else
            *yawAxis *= 1.0f - (p - y);
    }
}

bool SlowdownAllowed(const PlayerState *ps)
{
    if (!DvarBool(s_aim.slowdownEnabled))
        return false;
    if (OnTurret(ps) || InVehicle(ps))
        return true;
    int weaponIndex = BG_GetPlayerWeaponIndex(ps);
    const WeaponDef *weapon = BG_GetWeaponDef(weaponIndex);
    return weaponIndex > 0 && BG_GetClipAmmo(ps, weapon) + BG_GetReserveAmmo(weaponIndex, ps) > 0;
}

void UpdateSlowdown(AimAssistState *state, const PlayerState *ps, float *pitchScale, float *yawScale)
{
    *pitchScale = 1.0f;
    *yawScale = 1.0f;
    state->slowdownFound = false;
    if (!SlowdownAllowed(ps))
    {
        state->slowdownEnt = AIM_ENTITY_NONE;
        return;
    }
    const AimScreenTarget *target = AimAssist_FindScreenTarget(
        state, state->regions.slowdownHalfWidth, state->regions.slowdownHalfHeight, AssistRange(state, PlayerWeapon(ps)));
    if (!target)
    {
        state->slowdownEnt = AIM_ENTITY_NONE;
        return;
    }
    state->slowdownEnt = target->entIndex;
    state->slowdownFound = true;
    *pitchScale = Lerp(DvarFloat(s_aim.slowdownPitch, 0.4f), DvarFloat(s_aim.slowdownPitchAds, 0.5f), state->adsLerp);
    *yawScale = Lerp(DvarFloat(s_aim.slowdownYaw, 0.4f), DvarFloat(s_aim.slowdownYawAds, 0.5f), state->adsLerp);
    if (OffhandInHand(ps))
        *pitchScale = 1.0f;
    if (DvarBool(s_aim.slowdownDebug))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Target slowdown pitch scale = %f\n", (double)*pitchScale);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Target slowdown yaw scale = %f\n", (double)*yawScale);
    }
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

void ApplyTurnRates(AimAssistState *state, const AimInput *input, AimOutput *output)
{
    const PlayerState *ps = input->ps;
    float s = ViewSensitivity();
    float pitchAxis = input->pitchAxis;
    float yawAxis = input->yawAxis;
    ApplyInputGraph(&pitchAxis, &yawAxis);
    float pitchScale, yawScale;
    UpdateSlowdown(state, ps, &pitchScale, &yawScale);

    float pitchTarget = Lerp(DvarFloat(s_aim.turnRatePitch, 90), DvarFloat(s_aim.turnRatePitchAds, 55), state->adsLerp) *
                        state->fovTurnRateScale * pitchScale * s;
    float yawTarget = Lerp(DvarFloat(s_aim.turnRateYaw, 260), DvarFloat(s_aim.turnRateYawAds, 90), state->adsLerp) *
                      state->fovTurnRateScale * yawScale * s;
    if (input->pitchMax > 0.0f)
        pitchTarget = MinOf(pitchTarget, input->pitchMax);
    if (input->yawMax > 0.0f)
        yawTarget = MinOf(yawTarget, input->yawMax);
    pitchTarget *= fabsf(pitchAxis);
    yawTarget *= fabsf(yawAxis);

    if (DvarBool(s_aim.accelEnabled))
    {
        float step = DvarFloat(s_aim.accelLerp, 1200) * s * input->deltaTime;
        state->pitchDelta = pitchTarget > state->pitchDelta ? MinOf(state->pitchDelta + step, pitchTarget) : pitchTarget;
        state->yawDelta = yawTarget > state->yawDelta ? MinOf(state->yawDelta + step, yawTarget) : yawTarget;
        if (DvarBool(s_aim.accelDebug))
        {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Target Pit = %f, Current Pit = %f\n", (double)pitchTarget,
                       (double)state->pitchDelta);
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Target Yaw = %f, Current Yaw = %f\n", (double)yawTarget,
                       (double)state->yawDelta);
        }
    }
    else
    {
        state->pitchDelta = pitchTarget;
        state->yawDelta = yawTarget;
    }
    output->pitch += input->deltaTime * state->pitchDelta * Sign(pitchAxis);
    output->yaw += input->deltaTime * state->yawDelta * Sign(yawAxis);
}

bool IsMeleeState(const PlayerState *ps, const WeaponDef *weapon)
{
    if (weapon->bayonet)
        return ps->weaponstate >= WEAPON_MELEE_CHARGE && ps->weaponstate <= WEAPON_MELEE_END;
    return ps->weaponstate == WEAPON_MELEE_INIT;
}

void ApplyAutoMelee(AimAssistState *state, const AimInput *input, AimOutput *output)
{
    const PlayerState *ps = input->ps;
    const WeaponDef *weapon = PlayerWeapon(ps);
    if (!DvarBool(s_aim.autoMeleeEnabled) || !IsMeleeState(ps, weapon))
    {
        state->autoMeleeEnt = AIM_ENTITY_NONE;
        return;
    }
    float range = weapon->bayonet ? DvarFloat(s_aim.autoBayonetRange, 200) : DvarFloat(s_aim.autoMeleeRange, 128);
    const AimScreenTarget *target = nullptr;
    if (state->autoMeleeEnt == AIM_ENTITY_NONE)
    {
        target = AimAssist_FindScreenTarget(state, state->regions.autoMeleeHalfWidth,
                                            state->regions.autoMeleeHalfHeight, range);
        if (!target)
            return;
        state->autoMeleeEnt = target->entIndex;
        state->autoMeleeStartAngles = state->viewAngles;
        state->autoMeleeProgress = 0.0f;
    }
    else
    {
        for (int i = 0; i < state->screenTargetCount && !target; ++i)
        {
            if (state->screenTargets[i].entIndex == state->autoMeleeEnt)
                target = &state->screenTargets[i];
        }
        if (!target)
        {
            state->autoMeleeEnt = AIM_ENTITY_NONE;
            return;
        }
    }
    Vec3 aim = {target->aimPos[0], target->aimPos[1], target->aimPos[2]};
    Vec3 wanted;
    Vec3ToAngles(Vec3Sub(aim, state->viewOrigin), wanted);
    float maxPitch = DvarFloat(s_aim.autoMeleeMaxPitch, 30);
    float wantedPitch = AngleNormalize180(wanted.x);
    wantedPitch = MinOf(wantedPitch, maxPitch);
    float rate = DvarFloat(s_aim.autoMeleeLerp, 40);
    if (BG_HasPerk(ps->perks, 31) && bgdvar.perk_altMeleeLerpTime)
        rate = bgdvar.perk_altMeleeLerpTime->current.value;
    float step = rate * input->deltaTime;
    float pitchDiff = AngleNormalize180(wantedPitch - state->viewAngles.x);
    float yawDiff = AngleNormalize180(wanted.y - state->viewAngles.y);
    pitchDiff = MaxOf(-step, MinOf(step, pitchDiff));
    yawDiff = MaxOf(-step, MinOf(step, yawDiff));
    output->pitch += pitchDiff;
    output->yaw += yawDiff;
    state->autoMeleeProgress += step;
}

void ApplyLockOn(AimAssistState *state, const AimInput *input, AimOutput *output)
{
    const PlayerState *ps = input->ps;
    if (!DvarBool(s_aim.lockOnEnabled) || OffhandInHand(ps) || state->slowdownFound ||
        state->autoMeleeEnt != AIM_ENTITY_NONE)
    {
        state->lockOnEnt = AIM_ENTITY_NONE;
        return;
    }
    float deflection = DvarFloat(s_aim.lockOnDeflection, 0.05f);
    if (fabsf(input->pitchAxis) < deflection && fabsf(input->yawAxis) < deflection)
    {
        state->lockOnEnt = AIM_ENTITY_NONE;
        return;
    }
    const AimScreenTarget *target =
        AimAssist_FindScreenTargetPreferring(state, state->lockOnEnt, state->regions.lockOnHalfWidth,
                                             state->regions.lockOnHalfHeight, AssistRange(state, PlayerWeapon(ps)));
    float d = target ? sqrtf(target->distSqr) : 0.0f;
    if (!target || !(d > 0.0f))
    {
        state->lockOnEnt = AIM_ENTITY_NONE;
        return;
    }
    state->lockOnEnt = target->entIndex;
    Vec3 relVel = {target->velocity[0] - ps->velocity[0], target->velocity[1] - ps->velocity[1],
                   target->velocity[2] - ps->velocity[2]};
    float scale = 180.0f / (3.14159265f * d) * DvarFloat(s_aim.lockOnStrength, 0.6f) * input->deltaTime;
    // Yaw grows to the left (the axis's second row), so the view follows a
    // target that crosses the screen.
    output->yaw += Vec3Dot(state->viewAxis[1], relVel) * scale;
    output->pitch -= Vec3Dot(state->viewAxis[2], relVel) * scale;
}

void SetMeleeChargeTarget(AimAssistState *state, const AimInput *input, AimOutput *output)
{
    const PlayerState *ps = input->ps;
    if (ps->eFlags & EF_PRONE)
        return;
    const WeaponDef *weapon = PlayerWeapon(ps);
    float range;
    if (weapon->bayonet)
        range = DvarFloat(s_aim.autoBayonetRange, 200);
    else if (input->buttons & 0x4)
        range = DvarFloat(s_aim.autoMeleeRange, 128);
    else
        return;
    const AimScreenTarget *target =
        AimAssist_FindScreenTarget(state, state->regions.autoMeleeHalfWidth, state->regions.autoMeleeHalfHeight, range);
    if (!target)
        return;
    float dist = sqrtf(target->distSqr);
    if (!weapon->bayonet && dist <= DvarFloat(bgdvar.player_meleeRange, 64))
        return;
    Vec3 aim = {target->aimPos[0], target->aimPos[1], target->aimPos[2]};
    Vec3 angles;
    Vec3ToAngles(Vec3Sub(aim, state->viewOrigin), angles);
    output->meleeChargeYaw = angles.y;
    float rounded = floorf(dist + 0.5f);
    output->meleeChargeDist = (uint8_t)MinOf(MaxOf(rounded, 0.0f), 255.0f);
}

float AdsFraction(const AimInput *input)
{
    if (OnTurret(input->ps) && (input->buttons & 0x800))
        return 1.0f;
    return input->ps->fWeaponPosFrac;
}
}   // namespace

void AimAssist_UpdateGamepadInput(const AimInput *input, AimOutput *output)
{
    output->pitch = input->pitch;
    output->yaw = input->yaw;
    AimAssistState *state = AimAssist_GetState(input->localClientNum);
    if (!state || !input->ps)
        return;
    AimAssist_UpdateRegions(state);
    state->adsLerp = AdsFraction(input);
    if (input->localClientNum == 0)
        ApplyTurnRates(state, input, output);
    state->autoAimActive = false;
    ApplyAutoMelee(state, input, output);
    ApplyLockOn(state, input, output);
    SetMeleeChargeTarget(state, input, output);
}

void AimAssist_UpdateMouseInput(const AimInput *input, AimOutput *output)
{
    output->pitch = input->pitch;
    output->yaw = input->yaw;
    AimAssistState *state = AimAssist_GetState(input->localClientNum);
    if (!state || !state->enabled || !input->ps || input->localClientNum != 0)
        return;
    if (AimAssist_GetClient()->gamepadInUse(input->localClientNum))
        return;
    AimAssist_UpdateRegions(state);
    state->adsLerp = AdsFraction(input);
    ApplyAutoMelee(state, input, output);
    SetMeleeChargeTarget(state, input, output);
}

void AimAssist_GetTagPos(int localClientNum, int entIndex, const char *tag, Vec3 *out)
{
    AimTarget_GetTagPos(localClientNum, entIndex, tag, out);
}
