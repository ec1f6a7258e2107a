// What vehicles show of themselves: their entity information under
// "g_entinfo" (goal, motion lines and the speeds as text) and the shapes
// "g_vehicleDebug" draws each think (the box's height, the use reach and
// the entry points).
#include "vehicles/vehicles.h"
#include "vehicles/veh_ground_local.h"

#include <math.h>
#include <stdio.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Modes below this one get both the motion lines and the text, and modes above it get the lines
// alone.
enum
{
    ENTINFO_SELECTED_INFO = 3,   // text only
    ENTINFO_TEXT_CHARS = 128,
};

constexpr float kRadiansPerDegree = 0.017453292f;
// Text size grows in step with viewing distance, so a label looks about equally large from near
// and far. At 1000 units, with g_entinfo_scale at 1, the scale is about 3.1.
constexpr float kTextScalePerUnit = 0.003103525f;
constexpr float kTextLineSpacing = 12.0f;
constexpr float kGoalMarkHeight = 16.0f;
constexpr float kGoalMarkHalfLength = 8.0f;
constexpr float kGoalCircleRadius = 64.0f;
constexpr float kUseCircleRadius = 128.0f;
constexpr float kEntryCircleRadius = 80.0f;
constexpr float kAccelLineScale = 5.0f;

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kYellow[4] = {1, 1, 0, 1};
const float kCyan[4] = {0, 1, 1, 1};
const float kWhite[4] = {1, 1, 1, 1};
const Vec3 kUp = {0, 0, 1};

// An exact comparison, without tolerance. DrawMotion takes an all-zero goalPos as having no goal,
// so a goal exactly at the world origin is not marked.
bool IsZero(const Vec3 &v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Draws three axis-aligned lines through the point, each 16 units long. Stepping from x by axis
// number relies on x, y and z lying next to each other in Vec3.
void DrawCross(const Vec3 &at, const float *colour)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        Vec3 from = at, to = at;
        (&from.x)[axis] -= kGoalMarkHalfLength;
        (&to.x)[axis] += kGoalMarkHalfLength;
        G_DebugLine(from, to, colour, 0);
    }
}

void DrawMotion(const Vehicle *veh)
{
    if (!IsZero(veh->goalPos))
    {
        // Scripted flight's goal in green, a ground goal in red.
        const float *colour = (veh->flags & VEH_FLAG_SCRIPTED_AIR) ? kGreen : kRed;
        DrawCross(Vec3Add(veh->goalPos, Vec3{0, 0, kGoalMarkHeight}), colour);
        G_DebugCircle(veh->goalPos, kUp, kGoalCircleRadius, colour, 0, 0);
    }
    // The blue line ends where the vehicle would be after one second at its present velocity. The
    // yellow one is stretched five times, so an acceleration of 40 draws 200 units.
    G_DebugLine(veh->origin, Vec3Add(veh->origin, veh->velocity), kBlue, 0);
    G_DebugLine(veh->origin, Vec3Mad(veh->origin, kAccelLineScale, veh->accel), kYellow, 0);
    // The handle gives null when it names no entity, and then no target line is drawn.
    if (const GameEntity *target = EntHandle_GetEnt(&veh->targetEnt))
        G_DebugLine(veh->origin, target->currentOrigin, kCyan, 0);
}

// Moves the caller's position down after printing, so calls made in sequence stack their rows
// downwards. The step follows the scale: at scale 2 it is 24 units.
void AddLine(Vec3 *at, float scale, const char *text)
{
    G_AddDebugString(*at, kWhite, scale, text);
    at->z -= kTextLineSpacing * scale;
}

void DrawText(const GameEntity *ent, const Vehicle *veh, float distance)
{
    const float scale = gdvar.g_entinfo_scale->current.value * distance * kTextScalePerUnit;
    // The first row starts at the middle of the entity's world bounds.
    Vec3 at = Vec3Scale(Vec3Add(ent->absmin, ent->absmax), 0.5f);
    char text[ENTINFO_TEXT_CHARS];
    // Speeds are kept in units per second and divided here to show miles per hour.
    snprintf(text, sizeof(text), "speed cur: %0.1f, goal: %0.1f", veh->speed / VEH_MPH_TO_UNITS,
             veh->goalSpeed / VEH_MPH_TO_UNITS);
    AddLine(&at, scale, text);
    snprintf(text, sizeof(text), "accel: %0.1f maxAccel %0.1f maxDecel %0.1f",
             Vec3Length(veh->accel) / VEH_MPH_TO_UNITS, veh->accelRate / VEH_MPH_TO_UNITS,
             veh->decelRate / VEH_MPH_TO_UNITS);
    AddLine(&at, scale, text);
    // This row is printed even without a goal. With goalPos all zero, the distance shown is the
    // one to the world origin.
    snprintf(text, sizeof(text), "<%0.1f %0.1f %0.1f> distToGoal: %0.1f", veh->goalPos.x, veh->goalPos.y,
             veh->goalPos.z, Vec3Distance(veh->origin, veh->goalPos));
    AddLine(&at, scale, text);
    snprintf(text, sizeof(text), "yaw speed: %0.1f, goal: %0.1f", veh->angularVelocity.y, veh->yawSpeed);
    AddLine(&at, scale, text);
    snprintf(text, sizeof(text), "yaw accel: %0.1f, decel: %0.1f", veh->yawAccel, veh->yawDecel);
    AddLine(&at, scale, text);
    // The two heading rows appear only while their flags are set, so the number of rows varies
    // from five to seven.
    if (veh->targetYawSet)
    {
        snprintf(text, sizeof(text), "targetyaw %0.1f, current %0.1f", veh->targetYaw, veh->angles.y);
        AddLine(&at, scale, text);
    }
    if (veh->goalYawSet)
    {
        snprintf(text, sizeof(text), "goalyaw %0.1f, current %0.1f", veh->goalYaw, veh->angles.y);
        AddLine(&at, scale, text);
    }
}
}   // namespace

void VEH_EntInfo(GameEntity *ent, const float *viewOrigin)
{
    const Vehicle *veh = ent->vehicle;
    if (!veh || !gdvar.g_entinfo)
        return;
    const float distance = Vec3Distance(Vec3Make(viewOrigin[0], viewOrigin[1], viewOrigin[2]), ent->currentOrigin);
    const float maxDistance = gdvar.g_entinfo_maxdist->current.value;
    // A limit of zero or less turns the distance cut-off off.
    if (maxDistance > 0.0f && distance > maxDistance)
        return;
    const int mode = gdvar.g_entinfo->current.integer;
    if (mode != ENTINFO_SELECTED_INFO)
        DrawMotion(veh);
    if (mode <= ENTINFO_SELECTED_INFO)
        DrawText(ent, veh, distance);
}

bool VEH_DebugDrawOn()
{
    // A record found stays valid while it still carries the name it had: a
    // rebuilt table clears the records, and another dvar in the slot has a
    // name of its own.
    static const Dvar *s_record;
    static const char *s_name;
    // The name pointers are compared, not their text, so a found record costs no search on later
    // calls. While the dvar does not exist, s_record stays null and each call looks it up again.
    if (!s_record || s_record->name != s_name)
    {
        s_record = Dvar_FindVar("g_vehicleDebug");
        s_name = s_record ? s_record->name : nullptr;
    }
    if (!s_record)
        return false;
    // Set before its registration it may still hold another type's value.
    return s_record->type == DVAR_TYPE_BOOL ? s_record->current.enabled : Dvar_GetBool("g_vehicleDebug");
}

void VEH_DrawDebug(GameEntity *ent)
{
    const Vehicle *veh = ent->vehicle;
    if (!veh || !VEH_DebugDrawOn())
        return;
    // Upright, across the vehicle, reaching the box's top and bottom.
    const float yaw = veh->angles.y * kRadiansPerDegree;
    // This is the circle's normal. Built from yaw alone it stays level, which keeps the circle
    // upright however the vehicle pitches or rolls.
    const Vec3 forward = {cosf(yaw), sinf(yaw), 0.0f};
    // With mins.z at 0 and maxs.z at 80, the centre lies 40 above the origin and the radius is 40.
    const Vec3 centre = Vec3Add(veh->origin, Vec3{0, 0, 0.5f * (veh->mins.z + veh->maxs.z)});
    G_DebugCircle(centre, forward, 0.5f * (veh->maxs.z - veh->mins.z), kWhite, 0, 0);
    G_DebugCircle(ent->currentOrigin, kUp, kUseCircleRadius, kYellow, 0, 0);
    for (const auto &tags : veh_entryPointTags)
    {
        Vec3 at;
        // The second tag is tried only when the first gives no position. An entry point with
        // neither is skipped.
        if (VEH_TagPosition(ent, tags[0], &at) || VEH_TagPosition(ent, tags[1], &at))
            G_DebugCircle(at, kUp, kEntryCircleRadius, kGreen, 0, 0);
    }
}
