// Surface types and the small placement routines that the game, the client
// game and the physics code share.
#include <math.h>

#include "core/com_string.h"

// Ties surface type numbers to names and per-type factors, and does the vector arithmetic for
// leaning and for chaining orientations. A number from the name lookup is an index into this
// table, so the entries must stay in the order of the SURF_TYPE_ constants. The routines keep no
// state between calls.
const char *const Com_SurfaceTypeNames[SURF_TYPE_COUNT] = {
    "default", "bark",   "brick",   "carpet",  "cloth",   "concrete",     "dirt",   "flesh",
    "foliage", "glass",  "grass",   "gravel",  "ice",     "metal",        "mud",    "paper",
    "plaster", "rock",   "sand",    "snow",    "water",   "wood",         "asphalt", "ceramic",
    "plastic", "rubber", "cushion", "fruit",   "paintedmetal", "player", "tallgrass",
};

// Linear search ignoring case; an unknown name gives -1, which must not be used as an index.
int Com_SurfaceTypeFromName(const char *name)
{
    for (int i = 0; i < SURF_TYPE_COUNT; ++i)
    {
        if (!I_stricmp(name, Com_SurfaceTypeNames[i]))
            return i;
    }
    return -1;
}

bool Com_SurfaceTypeIsImpactSet(int surfaceType)
{
    switch (surfaceType)
    {
    case SURF_TYPE_BARK:
    case SURF_TYPE_CARPET:
    case SURF_TYPE_CLOTH:
    case SURF_TYPE_FLESH:
    case SURF_TYPE_FOLIAGE:
    case SURF_TYPE_GRASS:
    case SURF_TYPE_PAPER:
    case SURF_TYPE_WOOD:
    case SURF_TYPE_CERAMIC:
    case SURF_TYPE_PLASTIC:
    case SURF_TYPE_RUBBER:
        return true;
    default:
        return false;
    }
}

float Com_SurfaceContactScale(int surfaceType)
{
    switch (surfaceType)
    {
    case SURF_TYPE_PLASTER: return 0.3f;
    case SURF_TYPE_WOOD: return 0.5f;
    case SURF_TYPE_PLASTIC: return 0.25f;
    case SURF_TYPE_RUBBER: return 0.6f;
    case SURF_TYPE_CUSHION: return 0.2f;
    case SURF_TYPE_FRUIT: return 0.15f;
    default: return 1.0f;
    }
}

float Com_SurfaceSecondaryScale(int surfaceType)
{
    switch (surfaceType)
    {
    case SURF_TYPE_ICE: return 0.4f;
    case SURF_TYPE_MUD: return 0.7f;
    case SURF_TYPE_SNOW: return 0.5f;
    default: return 1.0f;
    }
}

// Odd in its argument, so both sides ease alike: 0.5 gives 0.75, -0.5 gives -0.75. The slope
// reaches zero at 1 and -1; beyond them the result turns back, 2 giving 0.
float LeanEase(float leanFraction)
{
    return leanFraction * (2.0f - fabsf(leanFraction));
}

void AddLeanToPosition(Vec3 &position, float yaw, float leanFraction)
{
    if (leanFraction == 0.0f)
        return;
    const float degToRad = 3.14159265358979f / 180.0f;
    float eased = LeanEase(leanFraction);
    // Right vector of the angles (pitch 0, yaw, roll 16 * eased).
    float sy = sinf(yaw * degToRad);
    float cy = cosf(yaw * degToRad);
    float roll = 16.0f * eased * degToRad;
    float sr = sinf(roll);
    float cr = cosf(roll);
    float dist = 20.0f * eased;
    // At yaw 0 and a full lean of 1, y changes by about -19.2 and z by about -5.5.
    position.x += dist * (cr * sy);
    position.y += dist * (-cr * cy);
    // dist and sr change sign together, so a lean to either side lowers z.
    position.z += dist * (-sr);
}

void Orient_Concatenate(const Orientation &a, const Orientation &b, Orientation &out)
{
    // Built apart from out, so out may be the same object as a or b.
    Orientation result;
    for (int k = 0; k < 3; ++k)
    {
        // b's origin is taken along a's axes: with a.origin (10, 0, 0), a.axis[0] (0, 1, 0) and
        // b.origin (5, 0, 0), the result is (10, 5, 0).
        result.origin[k] = a.origin[k] + b.origin.x * a.axis[0][k] + b.origin.y * a.axis[1][k] +
                           b.origin.z * a.axis[2][k];
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            result.axis[i][k] =
                b.axis[i].x * a.axis[0][k] + b.axis[i].y * a.axis[1][k] + b.axis[i].z * a.axis[2][k];
        }
    }
    out = result;
}
