// The "ai_showBadPlaces" view: each live bad place outlined for a frame.
#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "game/g_debug_draw.h"

namespace
{
// Outlines one bad place, with its shape deciding both the colour and which member of the parms
// union is read. Cylinder, fire and flame go through DrawArc; a brush is drawn as its entity's
// box, turned by yaw alone.
const float kScriptColour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const float kFireColour[4] = {1.0f, 0.4f, 0.0f, 1.0f};
const float kFlameColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};

void DrawArc(const BadPlaceArc &arc, const float *colour)
{
    // The origin lies at mid-height: z 100 with a halfHeight of 40 gives arcs at 140 and 60.
    const Vec3 top = {arc.origin.x, arc.origin.y, arc.origin.z + arc.halfHeight};
    const Vec3 bottom = {arc.origin.x, arc.origin.y, arc.origin.z - arc.halfHeight};
    G_DebugArc(top, arc.radius, arc.angle0, arc.angle1, colour);
    G_DebugArc(bottom, arc.radius, arc.angle0, arc.angle1, colour);
    G_DebugLine(bottom, top, colour, 0);
}
}   // namespace

void Badplace_Draw(const BadPlace &bp)
{
    switch (bp.shape)
    {
    case BADPLACE_CYLINDER:
        DrawArc(bp.parms.arc, kScriptColour);
        break;
    case BADPLACE_FIRE:
        DrawArc(bp.parms.arc, kFireColour);
        break;
    case BADPLACE_FLAME:
        DrawArc(bp.parms.arc, kFlameColour);
        break;
    case BADPLACE_BRUSH:
        if (GameEntity *volume = bp.parms.brush.volume)
            G_DebugBox(volume->currentOrigin, volume->mins, volume->maxs, volume->currentAngles.y, kScriptColour, 0,
                       0);
        break;
    // A free slot draws nothing, and its parms are not read.
    default:
        break;
    }
}
