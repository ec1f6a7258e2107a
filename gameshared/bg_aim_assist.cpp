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
#include "gameshared/bg_aim_assist_screen.h"
#include "gameshared/gameshared.h"

namespace
{
// Turns the aim targets of a frame and the player's stick or mouse input into adjusted view angles
// and a melee charge target, with one state record per local client. AimAssist_Init registers the
// dvars and loads the input graphs; AimAssist_Reset must follow it, as only Reset enables the
// state. Each frame AimAssist_UpdateScreenTargets stores the view and the sorted screen targets;
// the gamepad or mouse update then sizes the regions around the crosshair, searches that list and
// adds turns to the output. Slowdown, auto melee and lock on share the state, so the order in
// which they run matters.
AimAssistState s_aaGlob[AIM_LOCAL_CLIENT_COUNT];
// The view's axes and the field of view's tangent change far less often than
// every frame: each is kept with the value it was made from, to the bit.
struct ViewCache
{
    // Both start false, so the first update computes the axes and the tangent whatever the kept
    // values hold.
    bool axisKnown, fovKnown;
    Vec3 angles;
    Axis3 axis;
    float fovDegrees, fovTan;
    // The last screen list's order: per place, the target's index among
    // those on screen, kept while the next frame's keys still follow it.
    int screenCount;
    // A place is kept in a byte, so AIM_SCREEN_TARGET_MAX may not exceed 256.
    uint8_t screenOrder[AIM_SCREEN_TARGET_MAX];
};
// Init and Reset leave this alone: an entry depends only on the values kept beside it, not on the
// match or the client's state.
ViewCache s_viewCache[AIM_LOCAL_CLIENT_COUNT];

// Compares the bytes instead of using ==. A NaN that comes again unchanged counts as the same and
// is not computed anew, while 0 and -0 count as different, which costs one extra computation. T
// must be a plain type without padding.
template <typename T> bool SameBits(const T &a, const T &b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}
// Shared by all local clients: each AimAssist_Init loads the whole set again.
GraphFloat s_inputGraphs[AIM_INPUT_GRAPH_COUNT];

// The pointers are null until AimAssist_RegisterDvars has run; s_aimDvars gives the address of
// each one to the registration. Read them through DvarFloat and DvarBool, which accept null.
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
// The reciprocal of tan(32.5 degrees) * 0.75, about 1 / 0.4778. Multiplied by the tangent of half
// the vertical field of view it gives 1 at the default view of 65 degrees, and 0.5 when zooming
// halves that tangent.
const float DEFAULT_FOV_SCALE = 2.0929139f;

// The fraction is not clamped: one outside 0 to 1 goes past the ends.
float Lerp(float from, float to, float frac)
{
    return from + (to - from) * frac;
}

// Reads the float member of the value, so it is for float dvars only. The fallbacks that callers
// pass repeat the defaults of s_aimDvars; change both together.
float DvarFloat(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// A dvar that is not registered counts as off, so the feature it guards stays off too.
bool DvarBool(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

// Plain comparisons: the C library's fminf and fmaxf are calls on this target.
inline float MinOf(float a, float b)
{
    // When either value is NaN the comparison fails and a is returned, here and in MaxOf, so the
    // order of the arguments decides what a NaN turns into.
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
// The name is compared on every call because the kept pointer may by now lead to a cleared or
// reused record. After a failed look-up, calls at the same generation return null without
// searching again.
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
    // A dvar that is not of float type is read through its text. The isfinite test below also
    // catches NaN, which would pass the comparison with 0.001.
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

// Blends the weapon's range from the hip into its range down the sight: 800 and 1200 at an adsLerp
// of 0.25 give 900. The frame's adsLerp must be set before this is called.
float AssistRange(const AimAssistState *state, const WeaponDef *weapon)
{
    return Lerp(weapon->aimAssistRange, weapon->aimAssistRangeAds, state->adsLerp);
}

// Tests for overlap, not for containment: the target's box only has to touch a region centred on
// the crosshair. With a half width of 0.14, a box from 0.12 to 0.20 is inside on that axis, and
// one from 0.15 to 0.20 is not.
bool InsideRegion(const AimScreenTarget &t, float halfWidth, float halfHeight)
{
    return t.clipMins[0] <= halfWidth && t.clipMaxs[0] >= -halfWidth && t.clipMins[1] <= halfHeight &&
           t.clipMaxs[1] >= -halfHeight;
}
}   // namespace

// Null for a client number out of range; the public functions that take a client number test for
// it and then do nothing.
AimAssistState *AimAssist_GetState(int localClientNum)
{
    return ValidClient(localClientNum) ? &s_aaGlob[localClientNum] : nullptr;
}

// Null for an index out of range, which ApplyInputGraph treats as a factor of 1.
GraphFloat *AimAssist_GetInputGraph(int index)
{
    return index >= 0 && index < AIM_INPUT_GRAPH_COUNT ? &s_inputGraphs[index] : nullptr;
}

void AimAssist_RegisterDvars()
{
    BG_RegisterDvarDefs(s_aimDvars, (int)(sizeof(s_aimDvars) / sizeof(s_aimDvars[0])));
}

// Leaves the state all zero, and so not enabled: AimAssist_UpdateScreenTargets does nothing for
// this client until AimAssist_Reset has run.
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
        // Set after the load so that the scale is 1 whatever the load left there.
        s_inputGraphs[i].scale = 1.0f;
    }
}

// Starts the client afresh: no screen targets, no turn rate built up and no entity held. The dvars
// and the input graphs are left as they are.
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
    // Turn rates are multiplied by this factor, so the zero left by the memset would stop the
    // stick from turning the view until the first screen update. The same goes for fovScaleInv and
    // the size of the auto melee region.
    state->fovTurnRateScale = 1.0f;
    state->fovScaleInv = 1.0f;
    state->slowdownEnt = AIM_ENTITY_NONE;
    state->lockOnEnt = AIM_ENTITY_NONE;
    state->autoMeleeEnt = AIM_ENTITY_NONE;
}

// Forgets an entity number wherever the state holds it, so that another entity given the same
// number is not taken for the target already being followed. The screen list is not touched; the
// entity can stay in it until the next screen update.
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

// Projects a world point with the view stored by the last screen update. The results run from -1
// to 1 across the screen, x to the right and y up; x is negated because the second axis row points
// left. On false the outputs are not written.
bool AimAssist_Project(const AimAssistState *state, const Vec3 &world, float *x, float *y, float *depth)
{
    Vec3 rel = Vec3Sub(world, state->viewOrigin);
    float forward = Vec3Dot(rel, state->viewAxis[0]);
    // In front of the near plane (one unit out) only.
    if (!(forward > 1.0f) || !(state->tanHalfFovX > 0.0f) || !(state->tanHalfFovY > 0.0f))
        return false;
    // Depth grows with distance: 0 at one unit, about half of NEAR_PLANE_FACTOR at two units, and
    // towards that factor far away.
    float inv = 1.0f / forward;
    *x = -Vec3Dot(rel, state->viewAxis[1]) * inv / state->tanHalfFovX;
    *y = Vec3Dot(rel, state->viewAxis[2]) * inv / state->tanHalfFovY;
    *depth = NEAR_PLANE_FACTOR * (1.0f - inv);
    return true;
}

namespace
{
// Four lanes, in the registers of every processor the engine runs on.
struct NarrowLanes
{
    // V, N and the functions below are the set of operations that the AimScreen_Boxes template is
    // given to work with, so names and meanings must stay as the template expects them.
    typedef __m128 V;
    static const int N = 4;
    static V Set(float f) { return _mm_set1_ps(f); }
    static V Zero() { return _mm_setzero_ps(); }
    static V AllSet() { return _mm_castsi128_ps(_mm_set1_epi32(-1)); }
    // With a NaN in either operand the SSE minimum and maximum return the second one, b, unlike
    // MinOf and MaxOf above, which return the first.
    static V Min(V a, V b) { return _mm_min_ps(a, b); }
    static V Max(V a, V b) { return _mm_max_ps(a, b); }
    static V And(V a, V b) { return _mm_and_ps(a, b); }
    static V Or(V a, V b) { return _mm_or_ps(a, b); }
    // Inverts the first operand, not the second: the result is (not a) and b.
    static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
    static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
    // Comparisons give a lane of all ones where they hold and all zeros where they don't, ready
    // for And, Or and AndNot. A NaN in a lane makes both Greater and Less false there.
    static V Greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V Less(V a, V b) { return _mm_cmplt_ps(a, b); }
    // One bit per lane, with lane 0 in the lowest bit: lanes 0 and 2 set give 5.
    static int Mask(V a) { return _mm_movemask_ps(a); }
    static void Store(float *p, V v) { _mm_storeu_ps(p, v); }
    static const float *At(const AimTargetSlot *slot, size_t offset)
    {
        return reinterpret_cast<const float *>(reinterpret_cast<const char *>(slot) + offset);
    }
    // Reads four floats in a row at the same byte offset of each slot and transposes them, so that
    // out[0] holds the first float of all four slots, out[1] the second, and so on. All N pointers
    // must be valid, with 16 readable bytes at the offset, even if fewer slots are of interest.
    // The loads need no alignment.
    static void Gather(const AimTargetSlot *const slots[N], size_t offset, V out[4])
    {
        __m128 a = _mm_loadu_ps(At(slots[0], offset)), b = _mm_loadu_ps(At(slots[1], offset)),
               c = _mm_loadu_ps(At(slots[2], offset)), d = _mm_loadu_ps(At(slots[3], offset));
        _MM_TRANSPOSE4_PS(a, b, c, d);
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
    }
    // The reverse of Gather: takes one vector per component and writes one row of four floats per
    // lane.
    static void Scatter(const V in[4], float out[N][4])
    {
        __m128 a = in[0], b = in[1], c = in[2], d = in[3];
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(out[0], a);
        _mm_storeu_ps(out[1], b);
        _mm_storeu_ps(out[2], c);
        _mm_storeu_ps(out[3], d);
    }
};

// The form of the screen pass: the wide one where the processor has it,
// unless a test asks for the narrow one.
bool s_screenWide = AimScreen_WideAvailable();
}   // namespace

int AimScreen_BoxesNarrow(const AimScreenPass &pass, AimScreenTarget *made, float *keys)
{
    return AimScreen_Boxes<NarrowLanes>(pass, made, keys);
}

// Returns whether the form asked for is now in use. Asking for the wide form on a processor
// without it selects the narrow one and returns false; asking for the narrow form succeeds
// everywhere.
bool AimAssist_SetWideScreenPass(bool wide)
{
    s_screenWide = wide && AimScreen_WideAvailable();
    return s_screenWide == wide;
}

// Stores the frame's view and rebuilds the list of targets on screen. It runs after the aim
// targets of the frame have been gathered and before the input updates, which use the view origin,
// angles, axes and target list kept here.
void AimAssist_UpdateScreenTargets(int localClientNum, const Vec3 &viewOrigin, const Vec3 &viewAngles, float tanHalfFovX,
                                   float tanHalfFovY)
{
    AimAssistState *state = AimAssist_GetState(localClientNum);
    if (!state || !state->enabled)
        return;
    state->viewOrigin = viewOrigin;
    state->viewAngles = viewAngles;
    ViewCache &view = s_viewCache[localClientNum];
    // The angles are compared by their bits, so a view that has not turned since the last call
    // costs no trigonometry.
    if (!view.axisKnown || !SameBits(view.angles, viewAngles))
    {
        AnglesToAxis(viewAngles, view.axis);
        view.angles = viewAngles;
        view.axisKnown = true;
    }
    state->viewAxis = view.axis;
    state->tanHalfFovX = tanHalfFovX;
    state->tanHalfFovY = tanHalfFovY;
    // Computed the same way as the tangent of a 65 degree view, so that the exact comparison below
    // can hold. At the default view the factor is then exactly 1 and not a rounded product.
    static const float defaultTan = tanf(32.5f * COM_DEG2RAD) * 0.75f;
    // Turn rates follow the zoom: half the tangent gives half the degrees per second, so the
    // picture moves across the screen at about the same speed.
    state->fovTurnRateScale = tanHalfFovY == defaultTan ? 1.0f : DEFAULT_FOV_SCALE * tanHalfFovY;
    const Dvar *fov = FindKept(s_fovDvar);
    // Falls back to 65 degrees while cg_fov is missing or not a float.
    float fovDegrees = fov && fov->type == DVAR_TYPE_FLOAT ? fov->current.value : 65.0f;
    if (!view.fovKnown || !SameBits(view.fovDegrees, fovDegrees))
    {
        view.fovTan = tanf(fovDegrees * 0.5f * COM_DEG2RAD) * 0.75f;
        view.fovDegrees = fovDegrees;
        view.fovKnown = true;
    }
    // Compares the unzoomed view of cg_fov with the current one: 1 without zoom, 2 when zooming
    // halves the tangent. AimAssist_UpdateRegions widens regions by it so that they cover about
    // the same angle when zoomed.
    state->fovScaleInv = tanHalfFovY > 0.0f ? view.fovTan / tanHalfFovY : 1.0f;

    // Cleared before the early return below, so that a frame without a field of view leaves no
    // targets of the frame before.
    state->screenTargetCount = 0;
    // Nothing projects without a field of view.
    if (!(tanHalfFovX > 0.0f) || !(tanHalfFovY > 0.0f))
        return;
    // The screen boxes and keys of several targets at a time; then the
    // targets on screen, each in a slot of its own in the order of the aim
    // targets; then each slot's place by key, as the targets arrived, and the
    // list is written out in that order.
    // Each target with its entity's pose as the aim-target pass read it
    // this frame, by slot, and the slot of each place of the list.
    AimScreenPass pass;
    // The call returns the slots and also fills pass.order; both are needed to go through the aim
    // targets in their order.
    pass.published = AimTarget_GetSlots(localClientNum, &pass.order);
    pass.targetCount = AimTarget_GetCount(localClientNum);
    pass.viewAxis = state->viewAxis;
    pass.viewOrigin = viewOrigin;
    pass.tanHalfFovX = tanHalfFovX;
    pass.tanHalfFovY = tanHalfFovY;
    // Per target on screen, in the order of the aim targets: its record and
    // its key; the records are copied out once their places are known.
    AimScreenTarget made[AIM_SCREEN_TARGET_MAX];
    float keys[AIM_SCREEN_TARGET_MAX];   // the slots past the last hold no number
    AimSorted_ClearKeys(keys);
    const int count =
        s_screenWide ? AimScreen_BoxesWide(pass, made, keys) : AimScreen_BoxesNarrow(pass, made, keys);

    // Each key goes after the keys before it that are not above it; a list
    // of at most as many targets as there are aim targets never drops one.
    // The records are written in the order of their places.
    uint8_t *byPlace = view.screenOrder;
    // The kept order is a permutation of count indices, so it can only be tried when the number of
    // targets is the same. The targets may differ from last frame's: what counts is whether the
    // new keys, read in the old order, are still sorted.
    if (count != view.screenCount || !AimSorted_StillInOrder(keys, count, byPlace))
    {
        uint8_t ranks[AIM_SCREEN_TARGET_MAX];
        AimSorted_Ranks(keys, count, ranks);
        // Turns "place of each target" into "target at each place". Keys 5, 9, 2 have the ranks 1,
        // 2, 0, which gives byPlace = 2, 0, 1: the third target comes first, then the first, then
        // the second.
        for (int i = 0; i < count; ++i)
            byPlace[ranks[i]] = (uint8_t)i;
        view.screenCount = count;
    }
    // Done even when the order was kept, as the records themselves are new each frame.
    for (int place = 0; place < count; ++place)
        state->screenTargets[place] = made[byPlace[place]];
    state->screenTargetCount = count;
}

// Returns the first match in the order of the list, so the target with the lowest key wins, not
// necessarily the one nearest in the world. The pointer leads into the state's list and holds only
// until the next screen update.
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

// Keeps hold of entIndex as long as it is in range and touches the region, even when another
// target sorts before it. This stops the choice from jumping between two targets close together.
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
    // The client number is worked out from the position in s_aaGlob, so the state must be an
    // element of that array and never a copy.
    AimAssist_GetClient()->screenPlacement((int)(state - s_aaGlob), &scaleX, &scaleY, &width, &height);
    // A width or height that is not positive is ignored and the last good one stays.
    if (width > 0.0f)
        state->realWidth = width;
    if (height > 0.0f)
        state->realHeight = height;
    // A viewport not yet known has no regions rather than infinite ones.
    const float toX = state->realWidth > 0.0f ? scaleX / state->realWidth : 0.0f;
    // Converts sizes on the 640 by 480 virtual screen to the -1 to 1 range of the target boxes.
    // That range is two units wide, so the full width in virtual units becomes the half width
    // here: with a scale of 1 and a width of 640, a region of 90 gives 90 / 640, about 0.14 to
    // each side.
    const float toY = state->realHeight > 0.0f ? scaleY / state->realHeight : 0.0f;
    AimRegions &r = state->regions;
    // Still the result of an earlier frame, because UpdateSlowdown runs after this. Once a target
    // is found the extended region applies; set larger than the normal one, it keeps the slowdown
    // from flickering at the edge.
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
    // Auto aim and auto melee regions grow with the zoom; the slowdown and lock on regions keep
    // their size on the screen.
    r.autoAimHalfWidth = DvarFloat(s_aim.autoAimWidth, 160) * toX * state->fovScaleInv;
    r.autoAimHalfHeight = DvarFloat(s_aim.autoAimHeight, 120) * toY * state->fovScaleInv;
    r.autoMeleeHalfWidth = DvarFloat(s_aim.autoMeleeWidth, 320) * toX * state->fovScaleInv;
    r.autoMeleeHalfHeight = DvarFloat(s_aim.autoMeleeHeight, 240) * toY * state->fovScaleInv;
    r.lockOnHalfWidth = DvarFloat(s_aim.lockOnWidth, 90) * toX;
    r.lockOnHalfHeight = DvarFloat(s_aim.lockOnHeight, 90) * toY;
}

namespace
{
// Reshapes the stick's two axes in place, first by the graph and then by the balance between the
// axes. Signs are kept as long as the graph's value is positive and the axes stay within -1 to 1.
void ApplyInputGraph(float *pitchAxis, float *yawAxis)
{
    if (DvarBool(s_aim.inputGraphEnabled))
    {
        int index = s_aim.inputGraphIndex ? s_aim.inputGraphIndex->current.integer : 3;
        const GraphFloat *graph = AimAssist_GetInputGraph(index);
        float m = sqrtf(*pitchAxis * *pitchAxis + *yawAxis * *yawAxis);
        // Diagonal input can be longer than 1, so the length is clamped to the range the graph is
        // read over.
        m = MinOf(MaxOf(m, 0.0f), 1.0f);
        // The graph's value is a factor for both axes, not the new length, so the direction is
        // kept. Axes of 0.3 and 0.4 have the length 0.5; a value of 0.5 there makes them 0.15 and
        // 0.2.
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
    // Weakens the smaller axis by the difference between the two: pitch 0.2 with yaw 0.9 becomes
    // 0.2 * (1 - 0.7) = 0.06, while yaw stays at 0.9. Equal axes are left alone, so a clean
    // diagonal still works.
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
    // Turrets and vehicles are decided before the ammunition test, which looks only at the
    // player's own weapon.
    if (OnTurret(ps) || InVehicle(ps))
        return true;
    int weaponIndex = BG_GetPlayerWeaponIndex(ps);
    const WeaponDef *weapon = BG_GetWeaponDef(weaponIndex);
    // The index is tested first, so ammunition is not counted when no weapon is held. Clip and
    // reserve are added: an empty clip with rounds in reserve still allows slowdown.
    return weaponIndex > 0 && BG_GetClipAmmo(ps, weapon) + BG_GetReserveAmmo(weaponIndex, ps) > 0;
}

// Both scales are always written, 1 meaning full speed. The slowdownFound it sets is read by
// ApplyLockOn later in the same frame and by AimAssist_UpdateRegions in the next one.
void UpdateSlowdown(AimAssistState *state, const PlayerState *ps, float *pitchScale, float *yawScale)
{
    *pitchScale = 1.0f;
    *yawScale = 1.0f;
    // Cleared before the early returns so that a frame without a target also ends the extended
    // region and lets lock on work again.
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
    // The scales below blend hip and sight values: with the defaults 0.4 and 0.5, half way into
    // the sight gives 0.45 of the normal turn rate.
    state->slowdownEnt = target->entIndex;
    state->slowdownFound = true;
    *pitchScale = Lerp(DvarFloat(s_aim.slowdownPitch, 0.4f), DvarFloat(s_aim.slowdownPitchAds, 0.5f), state->adsLerp);
    *yawScale = Lerp(DvarFloat(s_aim.slowdownYaw, 0.4f), DvarFloat(s_aim.slowdownYawAds, 0.5f), state->adsLerp);
    // With the offhand flag set, only the vertical slowdown is lifted; yaw is still slowed.
    if (OffhandInHand(ps))
        *pitchScale = 1.0f;
    if (DvarBool(s_aim.slowdownDebug))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Target slowdown pitch scale = %f\n", (double)*pitchScale);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Target slowdown yaw scale = %f\n", (double)*yawScale);
    }
}

// Gives 0 for 0, so an axis at rest adds no turn.
float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Turns the stick into degrees for this frame. Rates are handled as magnitudes in degrees per
// second, and the direction is put back only in the last two lines. AimAssist_UpdateRegions and
// adsLerp must be up to date, as UpdateSlowdown and the blends use them.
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
    // A limit of 0 or less means no limit. It applies before the stick's deflection, so it is the
    // rate at full deflection: a limit of 100 gives 50 at half stick.
    if (input->pitchMax > 0.0f)
        pitchTarget = MinOf(pitchTarget, input->pitchMax);
    if (input->yawMax > 0.0f)
        yawTarget = MinOf(yawTarget, input->yawMax);
    pitchTarget *= fabsf(pitchAxis);
    yawTarget *= fabsf(yawAxis);

    // Rates rise gradually but fall at once. With a yaw target of 130 and frames of 0.016 s the
    // step is 1200 * 0.016 = 19.2, so the rate goes 19.2, 38.4 and so on, reaching 130 in the
    // seventh frame. Letting go of the stick makes the target 0, and the next push starts again
    // from there.
    if (DvarBool(s_aim.accelEnabled))
    {
        // Sensitivity scales the step as it scales the target, so without a limit the time to
        // reach full speed does not depend on it.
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
        // Stored here too, so that switching acceleration on carries on from the current rate.
        state->pitchDelta = pitchTarget;
        state->yawDelta = yawTarget;
    }
    output->pitch += input->deltaTime * state->pitchDelta * Sign(pitchAxis);
    output->yaw += input->deltaTime * state->yawDelta * Sign(yawAxis);
}

bool IsMeleeState(const PlayerState *ps, const WeaponDef *weapon)
{
    // The bayonet test is a range over the weapon states and relies on every state of the charge
    // lying between these two in the enum. Other weapons count only in the first melee state.
    if (weapon->bayonet)
        return ps->weaponstate >= WEAPON_MELEE_CHARGE && ps->weaponstate <= WEAPON_MELEE_END;
    return ps->weaponstate == WEAPON_MELEE_INIT;
}

// Pulls the view towards one target during a melee attack. The target is picked once by region and
// range, then followed by entity number until the attack ends or it leaves the screen list.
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
    // Region and range are tested only while no target is held. A held target may leave both
    // without being dropped, so the pull does not switch to someone else in the middle of an
    // attack.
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
        // The held target is no longer on screen: it is let go without a turn, and the next frame
        // may pick a new one.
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
    // Positive pitch looks down, so this limits only how far the view is pulled down; a target
    // above is followed without a limit.
    wantedPitch = MinOf(wantedPitch, maxPitch);
    float rate = DvarFloat(s_aim.autoMeleeLerp, 40);
    // With this perk the dvar's value takes the place of the normal rate and is likewise used in
    // degrees per second.
    if (BG_HasPerk(ps->perks, 31) && bgdvar.perk_altMeleeLerpTime)
        rate = bgdvar.perk_altMeleeLerpTime->current.value;
    float step = rate * input->deltaTime;
    // Normalizing the difference picks the short way round: from a yaw of 350 to one of 10 it is
    // 20, not -340.
    float pitchDiff = AngleNormalize180(wantedPitch - state->viewAngles.x);
    float yawDiff = AngleNormalize180(wanted.y - state->viewAngles.y);
    // Limits the turn to one step either way. At 40 degrees per second and 0.016 s a step is 0.64
    // degrees, so a gap of 10 degrees closes in about 16 frames. The last step is the exact
    // remainder, so the view does not overshoot.
    pitchDiff = MaxOf(-step, MinOf(step, pitchDiff));
    yawDiff = MaxOf(-step, MinOf(step, yawDiff));
    output->pitch += pitchDiff;
    output->yaw += yawDiff;
    state->autoMeleeProgress += step;
}

// Turns the view along with a target that moves relative to the player. It must run after
// UpdateSlowdown and ApplyAutoMelee: it gives way when either of them has a target this frame.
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
    // Looks at the raw stick, before the input graph. Lock on ends only when both axes are below
    // the threshold, so the player has to be steering for it to act.
    if (fabsf(input->pitchAxis) < deflection && fabsf(input->yawAxis) < deflection)
    {
        state->lockOnEnt = AIM_ENTITY_NONE;
        return;
    }
    const AimScreenTarget *target =
        AimAssist_FindScreenTargetPreferring(state, state->lockOnEnt, state->regions.lockOnHalfWidth,
                                             state->regions.lockOnHalfHeight, AssistRange(state, PlayerWeapon(ps)));
    // The distance is divided by below, so a target at distance 0 is treated as no target.
    float d = target ? sqrtf(target->distSqr) : 0.0f;
    if (!target || !(d > 0.0f))
    {
        state->lockOnEnt = AIM_ENTITY_NONE;
        return;
    }
    state->lockOnEnt = target->entIndex;
    // The player's own velocity is taken off, so strafing past a target that stands still turns
    // the view as well.
    Vec3 relVel = {target->velocity[0] - ps->velocity[0], target->velocity[1] - ps->velocity[1],
                   target->velocity[2] - ps->velocity[2]};
    // Converts sideways speed at distance d to degrees for this frame. At d = 180 one unit is
    // about 0.318 degrees, so a target crossing at 100 units per second moves 31.8 degrees per
    // second, of which a strength of 0.6 follows 19.1.
    float scale = 180.0f / (3.14159265f * d) * DvarFloat(s_aim.lockOnStrength, 0.6f) * input->deltaTime;
    // Yaw grows to the left (the axis's second row), so the view follows a
    // target that crosses the screen.
    output->yaw += Vec3Dot(state->viewAxis[1], relVel) * scale;
    // Subtracted because pitch grows downwards while the third axis row points up.
    output->pitch -= Vec3Dot(state->viewAxis[2], relVel) * scale;
}

// Fills in the yaw and distance of a melee charge. On each early return the two output fields keep
// what the caller put there, so the caller must set them beforehand. It uses the auto melee region
// and ranges but does not look at aim_automelee_enabled.
void SetMeleeChargeTarget(AimAssistState *state, const AimInput *input, AimOutput *output)
{
    const PlayerState *ps = input->ps;
    if (ps->eFlags & EF_PRONE)
        return;
    const WeaponDef *weapon = PlayerWeapon(ps);
    float range;
    // A bayonet has its own range and needs no button here; other weapons need button bit 0x4.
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
    // Within normal melee reach no charge is needed to hit, so none is set. A bayonet charges at
    // any distance in its range.
    if (!weapon->bayonet && dist <= DvarFloat(bgdvar.player_meleeRange, 64))
        return;
    Vec3 aim = {target->aimPos[0], target->aimPos[1], target->aimPos[2]};
    Vec3 angles;
    Vec3ToAngles(Vec3Sub(aim, state->viewOrigin), angles);
    output->meleeChargeYaw = angles.y;
    // Rounds to the nearest whole unit, 127.6 to 128, and clamps before the cast, because
    // converting a float that does not fit in a byte is undefined.
    float rounded = floorf(dist + 0.5f);
    output->meleeChargeDist = (uint8_t)MinOf(MaxOf(rounded, 0.0f), 255.0f);
}

// How far the player is into aiming down the sight, from 0 at the hip to 1. On a turret, button
// bit 0x800 counts as fully aimed and the weapon's own fraction is passed over.
float AdsFraction(const AimInput *input)
{
    if (OnTurret(input->ps) && (input->buttons & 0x800))
        return 1.0f;
    return input->ps->fWeaponPosFrac;
}
}   // namespace

void AimAssist_UpdateGamepadInput(const AimInput *input, AimOutput *output)
{
    // Written first, so that each early return hands the input angles through unchanged.
    output->pitch = input->pitch;
    output->yaw = input->yaw;
    AimAssistState *state = AimAssist_GetState(input->localClientNum);
    if (!state || !input->ps)
        return;
    // Regions and adsLerp come first because every step below reads them. Turn rates run before
    // lock on, which needs this frame's slowdownFound, and auto melee before lock on, which yields
    // to its target.
    AimAssist_UpdateRegions(state);
    state->adsLerp = AdsFraction(input);
    // Stick turning and slowdown are for the first local client only; the melee steps and lock on
    // run for the others too.
    if (input->localClientNum == 0)
        ApplyTurnRates(state, input, output);
    state->autoAimActive = false;
    ApplyAutoMelee(state, input, output);
    ApplyLockOn(state, input, output);
    SetMeleeChargeTarget(state, input, output);
}

// The mouse already gives its angles, so there are no turn rates, slowdown or lock on here, only
// the melee pull and the charge target. Like stick turning, it serves the first local client only.
void AimAssist_UpdateMouseInput(const AimInput *input, AimOutput *output)
{
    output->pitch = input->pitch;
    output->yaw = input->yaw;
    AimAssistState *state = AimAssist_GetState(input->localClientNum);
    if (!state || !state->enabled || !input->ps || input->localClientNum != 0)
        return;
    // With a gamepad in use this path leaves the angles alone, so that the melee pull is not added
    // by both paths in one frame.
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
