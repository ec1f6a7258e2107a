// Fog, vision sets, the sun and the far cull distance as the clients read
// them: config strings, most of them info strings with one key per client
// number so that each player can be given his own.
#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Turns script calls into the text of config strings. A method first resolves its entity reference
// to a client and then shares its parsing code with the plain function of the same name. Vision
// sets pass through SetVisionSet, and fog through FogParams and WriteFog; both paths end in
// SetClientKeyedValue, which reads the stored info string, changes the wanted client keys and
// writes the whole string back. Sun and cull distance skip that step and replace a plain string.
// The sun getters read the level's own values, which the setters leave alone.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // The cull and sun strings hold one value for everybody, while the fog and vision set strings
    // are info strings keyed by client number. Only the latter may go through SetClientKeyedValue.
    CS_CULL_DIST = 6,
    CS_SUN_LIGHT = 7,
    CS_SUN_DIRECTION = 8,
    CS_FOG = 9,
    CS_VISIONSET_NAKED = 1416,
    CS_VISIONSET_NIGHT = 1417,
    CS_VISIONSET_VAMPIRE = 2995,
    CS_VISIONSET_BERSERKER = 2996,
    CS_VISIONSET_LASTSTAND = 2997,
    LOAD_FROM_SAVED_GAME = 2,
    // A bit mask tested against the first client's collectibles in SetVisionSet, not a count or an
    // index.
    COLLECTIBLE_KEEPS_NAKED_VISION = 0x2,
    // Negative, so it can't match a client number, which starts at 0.
    EVERY_CLIENT = -1,
    DEFAULT_TRANSITION_MS = 1000,
};

const char *const kIncorrectParams = "Incorrect number of parameters\n";

// Changes on each use so that the last-stand set is sent again even when its
// name and time repeat; odd, so never the terminating zero.
uint8_t g_visionSetChangeMarker = 1;

// Parameter index's seconds in milliseconds, rounded to the nearest.
int RoundedMsParam(unsigned index)
{
    // Adding a half before floorf sends halves upward: 0.0625 s is 62.5 ms, becomes 63.0 and gives
    // 63. The plain cast alone would drop the fraction and give 62.
    return (int)floorf(GScr_IntRangeFloat(index, Scr_GetFloat(kInst, index), 1000.0f, "time") + 0.5f);
}

// Sets value under the key of one client number, or of each client with
// EVERY_CLIENT, in the info string of config string index. An info string
// that no longer fits a config string is refused whole: read back cut, the
// next change would keep the last client's value cut (another set's name).
void SetClientKeyedValue(int index, int clientNum, const char *value)
{
    char text[MAX_INFO_STRING];
    // The current string has to be read first, because it also carries the values of the clients
    // this call doesn't touch.
    SV_GetConfigstring(index, text, SV_CONFIGSTRING_SIZE);
    bool fits = true;
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        // With EVERY_CLIENT no number is skipped, so the same value is stored MAX_GAME_CLIENTS
        // times. A long value can therefore fit for one client and still be refused for all of
        // them.
        if (clientNum != EVERY_CLIENT && clientNum != i)
            continue;
        const char *key = va("%i", i);
        Info_SetValueForKey(text, key, value);
        // A pair the info string has no room for is left out.
        if (value[0] && !Info_ValueForKey(text, key)[0])
            fits = false;
    }
    // Both tests are needed: the first catches a pair that was left out, the second a string that
    // fits the larger working text but not a config string with its terminator.
    if (!fits || strlen(text) >= SV_CONFIGSTRING_SIZE)
        GScr_Error("config string %i cannot hold the value for its clients (at most %i characters)", index,
                   SV_CONFIGSTRING_SIZE - 1);
    const ConfigStringBundleEntry entry = {index, text};
    SV_SetConfigstringBundle(&entry, 1);
}

// Raises the script error itself, so a caller only has to leave when this returns false.
bool Argc(unsigned expected)
{
    if (Scr_GetNumParam(kInst) == expected)
        return true;
    Scr_Error(kInst, kIncorrectParams, false);
    return false;
}

Vec3 NormalizedVectorParam(unsigned index)
{
    // Scr_GetVector fills three floats starting at x, which relies on x, y and z lying next to
    // each other in Vec3.
    Vec3 v;
    Scr_GetVector(kInst, index, &v.x);
    Vec3Normalize(v);
    return v;
}

// ---------------------------------------------------------------------------
// Vision sets

struct VisionSetKind
{
    // Besides choosing the string to write, SetVisionSet compares this index to pick the special
    // cases of the naked and last-stand sets.
    int index;
    bool mode;   // a mode number in place of a set name
    // The two usage texts differ only in who calls: VisionSetFunction passes this one,
    // VisionSetMethod the next.
    const char *functionUsage;
    const char *methodUsage;
    const char *invalidClient;
};

// The initialisers are positional, so a field added to VisionSetKind must be added at the same
// place in each of these constants.
const VisionSetKind kNaked = {CS_VISIONSET_NAKED, false,
                              "USAGE: VisionSetNaked( <visionset name>, <transition time> )\n",
                              "USAGE: player VisionSetNaked( <visionset name>, <transition time> )\n",
                              "visionsetnaked() called on an invalid client entity.\n"};
const VisionSetKind kNight = {CS_VISIONSET_NIGHT, false,
                              "USAGE: VisionSetNight( <visionset name>, <transition time> )\n",
                              "USAGE: player VisionSetNight( <visionset name>, <transition time> )\n",
                              "visionsetnight() called on an invalid client entity.\n"};
const VisionSetKind kVampire = {CS_VISIONSET_VAMPIRE, true, "USAGE: VisionSetVampire( <mode>, <transition time> )\n",
                                "USAGE: player VisionSetVampire( <mode>, <transition time> )\n",
                                "VisionSetVampire() called on an invalid client entity.\n"};
const VisionSetKind kBerserker = {CS_VISIONSET_BERSERKER, true,
                                  "USAGE: VisionSetBerserker( <mode>, <transition time> )\n",
                                  "USAGE: player VisionSetBerserker( <mode>, <transition time> )\n",
                                  "VisionSetBerserker() called on an invalid client entity.\n"};
const VisionSetKind kLastStand = {CS_VISIONSET_LASTSTAND, false,
                                  "USAGE: CS_VISIONSET_LASTSTAND( <visionset name>, <transition time> )\n",
                                  "USAGE: player visionsetlaststand( <visionset name>, <transition time> )\n",
                                  "visionsetlaststand() called on an invalid client entity.\n"};

// Reads the set (or mode) and its transition and stores them for one client
// or every client; with a change marker on the method form of last stand.
void SetVisionSet(const VisionSetKind &kind, int clientNum, const char *usage)
{
    // One or two arguments are accepted; without the second, the transition takes
    // DEFAULT_TRANSITION_MS.
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 1 || count > 2)
    {
        Scr_Error(kInst, usage, false);
        return;
    }
    const int ms = count > 1 ? RoundedMsParam(1) : DEFAULT_TRANSITION_MS;
    char value[SV_CONFIGSTRING_SIZE];
    // A mode is written as a bare number, so mode 2 over half a second gives "2 500". A set name
    // is put in quotes ahead of its time.
    if (kind.mode)
        Com_sprintf(value, sizeof(value), "%i %i", Scr_GetInt(kInst, 0), ms);
    else if (kind.index == CS_VISIONSET_LASTSTAND && clientNum != EVERY_CLIENT)
    {
        const char *name = Scr_GetString(kInst, 0);
        const char marker = (char)g_visionSetChangeMarker;
        // Steps through the odd byte values: 1 becomes 2 | 1 = 3, and 255 becomes 256 | 1 = 257,
        // which the byte stores as 1. The counter is shared by all clients, so a marker comes
        // round again after 128 uses.
        g_visionSetChangeMarker = (uint8_t)((g_visionSetChangeMarker + 1) | 1);
        Com_sprintf(value, sizeof(value), "\"%s\" %i %c", name, ms, marker);
    }
    else
        Com_sprintf(value, sizeof(value), "\"%s\" %i", Scr_GetString(kInst, 0), ms);
    // The first client's collectibles decide for whichever client the call names. The test comes
    // after the arguments are read, so a wrong argument count is still reported when the change
    // itself is dropped.
    if (kind.index == CS_VISIONSET_NAKED && (g_clients[0].ps.collectibles & COLLECTIBLE_KEEPS_NAKED_VISION))
        return;
    SetClientKeyedValue(kind.index, clientNum, value);
}

void VisionSetFunction(const VisionSetKind &kind)
{
    SetVisionSet(kind, EVERY_CLIENT, kind.functionUsage);
}

void VisionSetMethod(scr_entref_t entref, const VisionSetKind &kind)
{
    // For a reference that gives no client the pointer is null and nothing is stored; the kind's
    // own message goes along for the error.
    if (const GameEntity *ent = GScr_ClientEntityForRef(entref, kind.invalidClient))
        SetVisionSet(kind, ent->s.number, kind.methodUsage);
}

// ---------------------------------------------------------------------------
// Fog

struct Fog
{
    // Zero is allowed here; negative values are refused.
    float start;
    // Must be above zero, because WriteFog sends its inverse.
    float halfwayDist;
    // In world units, and 0 for exponential fog; WriteFog turns anything below 1 into a height
    // factor of 0.
    float halfwayHeight;
    float baseHeight;
    // Red, green and blue, each from 0 to 1; the range is checked in WriteFog, not while reading.
    float color[3];
    // Kept in seconds as the script gave it and multiplied by 1000 only when the string is
    // written.
    float transitionSeconds;
};

const char *const kExpFogUsage = "Incorrect number of parameters\nUSAGE: setExpFog(<startDist>, <halfwayDist>, <red>, "
                                 "<green>, <blue>, <transition time>)\n";
const char *const kVolFogUsage = "Incorrect number of parameters\nUSAGE: setVolFog(<startDist>, <halfwayDist>, "
                                 "<halfwayHeight>, <baseHeight>, <red>, <green>, <blue>, <transition time>)\n";

// The fog arguments of either family, checked; false after the error.
bool FogParams(bool volumetric, Fog *fog)
{
    if (Scr_GetNumParam(kInst) != (volumetric ? 8u : 6u))
    {
        Scr_Error(kInst, volumetric ? kVolFogUsage : kExpFogUsage, false);
        return false;
    }
    // The index moves along with the reads, so their order is the script's argument order.
    // Volumetric fog takes the two heights from 2 and 3, colour from 4 to 6 and the time from 7;
    // exponential fog has colour at 2 to 4 and the time at 5.
    unsigned arg = 0;
    fog->start = Scr_GetFloat(kInst, arg++);
    fog->halfwayDist = Scr_GetFloat(kInst, arg++);
    fog->halfwayHeight = volumetric ? Scr_GetFloat(kInst, arg++) : 0.0f;
    fog->baseHeight = volumetric ? Scr_GetFloat(kInst, arg++) : 0.0f;
    for (float &c : fog->color)
        c = Scr_GetFloat(kInst, arg++);
    fog->transitionSeconds = Scr_GetFloat(kInst, arg);
    if (fog->start < 0.0f)
    {
        Scr_Error(kInst, "setExpFog: startDist must be greater or equal to 0", false);
        return false;
    }
    // Zero is refused too, which keeps the division in WriteFog defined.
    if (fog->halfwayDist <= 0.0f)
    {
        Scr_Error(kInst,
                  volumetric ? "setVolFog: halfwayDist must be greater than 0"
                             : "setExpFog: halfwayDist must be greater than 0",
                  false);
        return false;
    }
    if (volumetric && fog->halfwayHeight < 0.0f)
    {
        Scr_Error(kInst, "setVolFog: halfwayHeight must be greater or equal to 0", false);
        return false;
    }
    return true;
}

// Finishes the checks FogParams leaves open, colour and transition time, and then stores the fog.
// The name only serves the error texts. All checks come before the saved-game test, so bad
// arguments are reported after a load as well.
void WriteFog(const char *name, const Fog &fog, int clientNum)
{
    if (fog.start < 0.0f)
    {
        Scr_Errorf(kInst, false, "%s: near distance must be >= 0", name);
        return;
    }
    for (float c : fog.color)
    {
        if (c < 0.0f || c > 1.0f)
        {
            Scr_Errorf(kInst, false, "%s: red/green/blue color components must be in the range [0, 1]", name);
            return;
        }
    }
    if (fog.transitionSeconds < 0.0f)
    {
        Scr_Errorf(kInst, false, "%s: transition time must be >= 0 seconds", name);
        return;
    }
    // The restored config strings already hold the saved fog.
    if (level.loadType == LOAD_FROM_SAVED_GAME)
        return;
    // Heights below 1 give 0 rather than a very large factor, and this also avoids dividing by the
    // 0 that exponential fog passes.
    const float heightFactor = fog.halfwayHeight >= 1.0f ? 1.0f / fog.halfwayHeight : 0.0f;
    char value[SV_CONFIGSTRING_SIZE];
    // Distances go out as inverses and the time in milliseconds. Start 100, halfway 500, halfway
    // height 200, base 0, grey 0.5 and 2 seconds give "100 0.002 0.005 0 0.5 0.5 0.5 2000".
    Com_sprintf(value, sizeof(value), "%g %g %g %g %g %g %g %.0f", fog.start, 1.0f / fog.halfwayDist, heightFactor,
                fog.baseHeight, fog.color[0], fog.color[1], fog.color[2], fog.transitionSeconds * 1000.0f);
    SetClientKeyedValue(CS_FOG, clientNum, value);
}

// Nothing is written unless FogParams accepted the arguments, so WriteFog never sees a partly
// filled Fog.
void SetFog(bool volumetric, int clientNum)
{
    Fog fog;
    if (FogParams(volumetric, &fog))
        WriteFog(volumetric ? "setVolFog" : "setExpFog", fog, clientNum);
}
}   // namespace

void GScr_VisionSetNaked()
{
    VisionSetFunction(kNaked);
}

void GScr_VisionSetNight()
{
    VisionSetFunction(kNight);
}

void GScr_VisionSetVampire()
{
    VisionSetFunction(kVampire);
}

void GScr_VisionSetBerserker()
{
    VisionSetFunction(kBerserker);
}

void GScr_VisionSetLastStand()
{
    VisionSetFunction(kLastStand);
}

void ScrCmd_VisionSetNaked(scr_entref_t entref)
{
    VisionSetMethod(entref, kNaked);
}

void ScrCmd_VisionSetNight(scr_entref_t entref)
{
    VisionSetMethod(entref, kNight);
}

void ScrCmd_VisionSetVampire(scr_entref_t entref)
{
    VisionSetMethod(entref, kVampire);
}

void ScrCmd_VisionSetBerserker(scr_entref_t entref)
{
    VisionSetMethod(entref, kBerserker);
}

void ScrCmd_VisionSetLastStand(scr_entref_t entref)
{
    VisionSetMethod(entref, kLastStand);
}

void ScrCmd_GetVisionSetNaked(scr_entref_t entref)
{
    const GameEntity *ent =
        GScr_ClientEntityForRef(entref, "getvisionsetnaked() called on an invalid client entity.\n");
    // Without a client the method leaves before adding any result.
    if (!ent)
        return;
    char text[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(CS_VISIONSET_NAKED, text, sizeof(text));
    const char *value = Info_ValueForKey(text, va("%i", ent->s.number));
    char name[SV_CONFIGSTRING_SIZE];
    size_t length = 0;
    while (length + 1 < sizeof(name) &&
           (isalnum((unsigned char)value[length]) || value[length] == '-' || value[length] == '_'))
    {
        name[length] = value[length];
        ++length;
    }
    name[length] = 0;
    Scr_AddString(kInst, name);
}

void GScr_SetExpFog()
{
    SetFog(false, 0);
}

void ScrCmd_SetExpFog(scr_entref_t entref)
{
    if (const GameEntity *ent =
            GScr_ClientEntityForRef(entref, "setexponentialfog() called on an invalid client entity.\n"))
        SetFog(false, ent->s.number);
}

void GScr_SetVolFog()
{
    SetFog(true, EVERY_CLIENT);
}

void ScrCmd_SetVolFog(scr_entref_t entref)
{
    if (const GameEntity *ent =
            GScr_ClientEntityForRef(entref, "setvolumetricfog() called on an invalid client entity.\n"))
        SetFog(true, ent->s.number);
}

void GScr_SetCullDist()
{
    if (Argc(1))
        SV_SetConfigstring(CS_CULL_DIST, va("%g", Scr_GetFloat(kInst, 0)));
}

void GScr_GetMapSunLight()
{
    Scr_MakeArray(kInst);
    // Taken from the level and not from the config string, so a script gets the map's colour even
    // after GScr_SetSunLight.
    const float color[3] = {level.sunColor.x, level.sunColor.y, level.sunColor.z};
    for (float c : color)
    {
        // Each number is added as a value and then moved into the array, so the two calls must
        // stay paired; the result is in the order red, green, blue.
        Scr_AddFloat(kInst, c);
        Scr_AddArrayElement(kInst);
    }
}

void GScr_SetSunLight()
{
    if (!Argc(3))
        return;
    const float red = Scr_GetFloat(kInst, 0);
    const float green = Scr_GetFloat(kInst, 1);
    const float blue = Scr_GetFloat(kInst, 2);
    SV_SetConfigstring(CS_SUN_LIGHT, va("%g %g %g", red, green, blue));
}

void GScr_ResetSunLight()
{
    if (Argc(0))
        SV_SetConfigstring(CS_SUN_LIGHT, "");
}

void GScr_GetMapSunDirection()
{
    Scr_AddVector(kInst, level.sunDirection.x, level.sunDirection.y, level.sunDirection.z);
}

void GScr_SetSunDirection()
{
    if (!Argc(1))
        return;
    // Only the direction counts, not the length: (0, 3, 4) is stored as "0 0.6 0.8".
    const Vec3 direction = NormalizedVectorParam(0);
    SV_SetConfigstring(CS_SUN_DIRECTION, va("%g %g %g", direction.x, direction.y, direction.z));
}

void GScr_LerpSunDirection()
{
    if (!Argc(3))
        return;
    const Vec3 from = NormalizedVectorParam(0);
    const Vec3 to = NormalizedVectorParam(1);
    const float seconds = Scr_GetFloat(kInst, 2);
    // Times up to one millisecond are refused before the conversion, which drops fractions: 0.0025
    // s becomes 2 ms.
    if (seconds <= 0.001f)
    {
        Scr_Error(kInst, "Lerp time must be greater than 1 ms\n", false);
        return;
    }
    // The end time stops at the clock's end rather than wrapping past it.
    const int ms = (int)GScr_IntRangeFloat(2, seconds, 1000.0f, "lerp time");
    const int end = ClampedIntSum(level.time, ms);
    // Uses the same config string as GScr_SetSunDirection but with eight numbers in place of
    // three: both directions, then start and end in level time. At level time 5000 a lerp of 2.5
    // seconds ends in "5000 7500". Whichever of the two was called last replaces the other's text.
    SV_SetConfigstring(CS_SUN_DIRECTION,
                       va("%g %g %g %g %g %g %d %d", from.x, from.y, from.z, to.x, to.y, to.z, level.time, end));
}

void GScr_ResetSunDirection()
{
    if (Argc(0))
        SV_SetConfigstring(CS_SUN_DIRECTION, "");
}
