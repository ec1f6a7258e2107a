// Bad places of level scripts: arcs, cylinders and brushes that keep the
// soldiers of the named teams away for a time, and their removal by name.
#include <math.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kDefaultTeamMask = (1 << SENTIENT_TEAM_AXIS) | (1 << SENTIENT_TEAM_ALLIES) | (1 << SENTIENT_TEAM_NEUTRAL);

// The bad place's name: none for an empty text, which nothing can remove.
uint16_t NameParam()
{
    if (!Scr_GetString(kInst, 0)[0])
        return 0;
    return (uint16_t)Scr_GetConstString(kInst, 0);
}

// Seconds as milliseconds, rounded up (1.0001 s lasts 1001 ms): a bad place
// never ends before the time its script asked for. Every built-in converts
// its duration here.
int DurationParam()
{
    return (int)ceilf(GScr_IntRangeFloat(1, Scr_GetFloat(kInst, 1), 1000.0f, "duration"));
}

// The teams named from firstParam on; every team when there are none.
int TeamMaskParams(unsigned firstParam, const char *builtinName)
{
    if (Scr_GetNumParam(kInst) <= firstParam)
        return kDefaultTeamMask;
    return GScr_TeamMaskFromParams(firstParam, builtinName);
}

Vec3 VectorParam(unsigned index)
{
    float v[3];
    Scr_GetVector(kInst, index, v);
    return {v[0], v[1], v[2]};
}

// The name, duration, origin, radius and height that the cylinder and the
// arc begin with.
BadPlaceArc CylinderParams(uint16_t *name, int *duration)
{
    *name = NameParam();
    *duration = DurationParam();
    BadPlaceArc arc = {};
    arc.origin = VectorParam(2);
    arc.radius = Scr_GetFloat(kInst, 3);
    arc.halfHeight = Scr_GetFloat(kInst, 4) * 0.5f;
    return arc;
}
}   // namespace

void GScr_BadPlace_Cylinder()
{
    if (Scr_GetNumParam(kInst) < 5)
    {
        Scr_Error(kInst, "Incorrect badplace_cylinder() call.\n", false);
        return;
    }
    uint16_t name;
    int duration;
    BadPlaceArc arc = CylinderParams(&name, &duration);
    arc.angle0 = 0.0f;
    arc.angle1 = 360.0f;
    const int teamMask = TeamMaskParams(5, "badplace_cylinder");
    Badplace_AddCylinder(&arc, name, duration, teamMask);
}

void GScr_BadPlace_Arc()
{
    if (Scr_GetNumParam(kInst) < 8)
    {
        Scr_Error(kInst, "Incorrect usage for badplace_arc()\n", false);
        return;
    }
    uint16_t name;
    int duration;
    BadPlaceArc arc = CylinderParams(&name, &duration);
    const Vec3 dir = VectorParam(5);
    const float left = Scr_GetFloat(kInst, 6);
    const float right = Scr_GetFloat(kInst, 7);

    float yaw = 0.0f;
    if (dir.x != 0.0f || dir.y != 0.0f)
        yaw = AngleNormalize360(atan2f(dir.y, dir.x) * COM_RAD2DEG);
    if (left < 0.0f)
    {
        Scr_ParamError(6, kInst, "left angle < 0 in badplace_arc\n");
        return;
    }
    if (right < 0.0f)
    {
        Scr_ParamError(7, kInst, "right angle < 0 in badplace_arc\n");
        return;
    }
    const float start = yaw - left;
    const float end = yaw + right;
    if (end - start >= 360.0f)
    {
        arc.angle0 = 0.0f;
        arc.angle1 = 360.0f;
    }
    else
    {
        arc.angle0 = AngleNormalize360(start);
        arc.angle1 = AngleNormalize360(end);
    }
    const int teamMask = TeamMaskParams(8, "badplace_arc");
    Badplace_AddCylinder(&arc, name, duration, teamMask);
}

void GScr_BadPlace_Brush()
{
    if (Scr_GetNumParam(kInst) < 3)
    {
        Scr_Error(kInst, "Incorrect badplace_cylinder() call.\n", false);
        return;
    }
    const uint16_t name = NameParam();
    const int duration = DurationParam();
    GameEntity *brush = Scr_GetEntity(2);
    if (!brush)
        return;
    const int teamMask = TeamMaskParams(3, "badplace_brush");
    Badplace_AddBrush(brush, name, duration, teamMask);
}

void GScr_BadPlace_Delete()
{
    if (Scr_GetNumParam(kInst) != 1)
    {
        Scr_Error(kInst, "Incorrect number of parameters\n", false);
        return;
    }
    const uint16_t name = NameParam();
    if (!name)
    {
        Scr_ParamError(0, kInst, "badplace_delete called with name \"\"");
        return;
    }
    Badplace_Delete(name);
}
