// The screen effects a script gives the players: blur, double vision, water
// drops and the burning, electric and transport overlays go to one player's
// client as server commands; water splashes and the physics gravity to every
// client; tanning, wetness and camera shakes travel as event entities.
#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/g_entity_pool.h"
#include "game/g_fields.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_tables.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Turns script calls into effects along three routes, picked by who must see them. One-player
// effects check their values, build a command text with va and hand it to SendToPlayer; world-wide
// ones let SV_SendServerCommand format theirs; the rest spawn a temporary entity and fill in its
// event fields. A value that fails a check here raises a script error and returns before anything
// is sent. No state is kept between calls, and the water depth query only hands a number back to
// the script.
const int kInst = SCRIPTINSTANCE_SERVER;
const int kReliableCommand = 1;

// The character opens the command text and tells the client which effect follows, so the values
// must stay distinct and match what the client expects.
enum
{
    COMMAND_BLUR = 'A',
    COMMAND_FADING_BLUR = '|',
    COMMAND_DOUBLE_VISION = '4',
    COMMAND_WATER_DROPS = '0',
    COMMAND_BURN = 'W',
    COMMAND_ELECTRIFIED = '(',
    COMMAND_TRANSPORTED = ')',
    COMMAND_WATER_PLOP = '$',
    COMMAND_PHYSICS_GRAVITY_DIR = '2',
};

// Parameter index's seconds (already read) as the whole milliseconds the
// overlays count, cut toward 0.
int TruncatedMs(unsigned index, float seconds)
{
    // Callers reject negative times first, so the cast only drops a fraction: 1.2345 seconds is
    // 1234.5 and goes out as 1234.
    return (int)GScr_IntRangeFloat(index, seconds, 1000.0f, "time");
}

void SendToPlayer(const GameEntity *ent, const char *text)
{
    SV_GameSendServerCommand(ent->s.number, kReliableCommand, text);
}

// setblur and startfadingblur: a blur amount and its time.
void Blur(scr_entref_t entref, char command)
{
    const GameEntity *ent = GScr_ClientEntityForRef(entref, "setblur() called on an invalid client entity.\n");
    if (!ent)
        return;
    const float blur = Scr_GetFloat(kInst, 0);
    const float seconds = Scr_GetFloat(kInst, 1);
    if (seconds < 0.0f)
    {
        Scr_Error(kInst, "Time must be positive", false);
        return;
    }
    if (blur < 0.0f)
    {
        Scr_Error(kInst, "Blur value must be greater than 0", false);
        return;
    }
    // The script passes the amount first, but the text carries the time first. setblur also ends
    // in two fixed integers: 2.0 over 0.5 seconds gives "A 500 2.000000 0 1", or "| 500 2.000000"
    // when fading.
    if (command == COMMAND_BLUR)
        SendToPlayer(ent, va("%c %i %f %i %i", command, TruncatedMs(1, seconds), blur, 0, 1));
    else
        SendToPlayer(ent, va("%c %i %f", command, TruncatedMs(1, seconds), blur));
}

// The overlays that only last a while: one time in seconds.
void TimedOverlay(scr_entref_t entref, char command, const char *invalidText)
{
    const GameEntity *ent = GScr_ClientEntityForRef(entref, invalidText);
    if (!ent)
        return;
    const float seconds = Scr_GetFloat(kInst, 0);
    if (seconds < 0.0f)
    {
        Scr_Error(kInst, "Time must be positive", false);
        return;
    }
    // Zero is accepted: with the burn character, 1.5 seconds gives "W 1500" and 0 gives "W 0".
    SendToPlayer(ent, va("%c %i", command, TruncatedMs(0, seconds)));
}

// Copies the float's bits into an integer event word; a plain assignment would convert the value
// and turn 0.75 into 0.
void SetDataWord(GameEntity *ent, int word, float value)
{
    memcpy(&ent->s.lerp.u.anonymous.data[word], &value, sizeof(value));
}

// Builds an event about an entity rather than a place: it sits at the world origin and names its
// subject in otherEntityNum. The new entity is returned so that the caller can still add a
// parameter.
GameEntity *WorldOriginEvent(int event, const GameEntity *subject)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    GameEntity *tempEnt = G_TempEntity(origin, event);
    tempEnt->s.otherEntityNum = subject->s.number;
    return tempEnt;
}
}   // namespace

void ScrCmd_SetBlur(scr_entref_t entref)
{
    Blur(entref, COMMAND_BLUR);
}

void ScrCmd_StartFadingBlur(scr_entref_t entref)
{
    Blur(entref, COMMAND_FADING_BLUR);
}

void ScrCmd_SetDoubleVision(scr_entref_t entref)
{
    const GameEntity *ent = GScr_ClientEntityForRef(entref, "setdoublevision() called on an invalid client entity.\n");
    if (!ent)
        return;
    const float amount = Scr_GetFloat(kInst, 0);
    const float seconds = Scr_GetFloat(kInst, 1);
    if (seconds < 0.0f)
    {
        Scr_Error(kInst, "Time must be positive", false);
        return;
    }
    if (amount < 0.0f)
    {
        Scr_Error(kInst, "Double vision value must be greater than 0", false);
        return;
    }
    // Time goes before amount here too: 0.5 over 2 seconds becomes "4 2000 0.500000".
    SendToPlayer(ent, va("%c %i %f", COMMAND_DOUBLE_VISION, TruncatedMs(1, seconds), amount));
}

void ScrCmd_SetWaterDrops(scr_entref_t entref)
{
    const GameEntity *ent = GScr_ClientEntityForRef(entref, "setwaterdrops() called on an invalid client entity.\n");
    if (!ent)
        return;
    const int count = Scr_GetInt(kInst, 0);
    if (count < 0)
    {
        Scr_Error(kInst, "Count must be either zero, or a positive number", false);
        return;
    }
    SendToPlayer(ent, va("%c %i", COMMAND_WATER_DROPS, count));
}

void ScrCmd_SetBurn(scr_entref_t entref)
{
    TimedOverlay(entref, COMMAND_BURN, "setburn() called on an invalid client entity.\n");
}

void ScrCmd_SetElectrified(scr_entref_t entref)
{
    TimedOverlay(entref, COMMAND_ELECTRIFIED, "setelectrified() called on an invalid client entity.\n");
}

void ScrCmd_SetTransported(scr_entref_t entref)
{
    TimedOverlay(entref, COMMAND_TRANSPORTED, "settransported() called on an invalid client entity.\n");
}

void GScr_WaterPlop()
{
    if (Scr_GetNumParam(kInst) != 3)
    {
        Scr_Error(kInst, "waterplop() called with wrong params.\n", false);
        return;
    }
    float position[3];
    Scr_GetVector(kInst, 0, position);
    const int value = Scr_GetInt(kInst, 1);
    const float amount = Scr_GetFloat(kInst, 2);
    // The coordinates and the last amount are rounded to two decimals in the text, so 10.126
    // arrives as 10.13.
    SV_SendServerCommand(nullptr, kReliableCommand, "%c %0.2f %0.2f %0.2f %i %0.2f", COMMAND_WATER_PLOP, position[0],
                         position[1], position[2], value, amount);
}

void GScr_SetPhysicsGravityDir()
{
    Vec3 direction;
    // Fills three floats starting at x, which relies on x, y and z lying next to each other in
    // Vec3.
    Scr_GetVector(kInst, 0, &direction.x);
    // The length a script passes has no effect: (0, 0, -800) becomes (0, 0, -1) and goes out as "2
    // 0 0 -1".
    Vec3Normalize(direction);
    SV_SendServerCommand(nullptr, kReliableCommand, "%c %g %g %g", COMMAND_PHYSICS_GRAVITY_DIR, direction.x,
                         direction.y, direction.z);
}

void ScrCmd_DepthInWater(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    // Water at height 100 over an origin at 60 gives 40; an origin at 130 gives -30, which the
    // script sees as 0.
    const float depth = BG_GetWaterHeight(ent->currentOrigin) - ent->currentOrigin.z;
    Scr_AddFloat(kInst, depth > 0.0f ? depth : 0.0f);
}

void ScrCmd_StartTanning(scr_entref_t entref)
{
    if (const GameEntity *ent = GScr_EntityForRef(entref))
        WorldOriginEvent(EV_TANNING, ent);
}

void ScrCmd_SetWetness(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    float amount = Scr_GetFloat(kInst, 0);
    if (!(amount >= 0.0f))   // not a number too: it has no byte
        amount = 0.0f;
    else if (amount > 1.0f)
        amount = 1.0f;
    const int on = Scr_GetInt(kInst, 1) > 0 ? 1 : 0;
    GameEntity *tempEnt = WorldOriginEvent(EV_SETWETNESS, ent);
    // Packs both values into one byte, the switch in bit 7 and the amount in the low seven bits.
    // On at 0.5 gives 128 + 63 = 191; the clamp to 0..1 above keeps the result within 0..255.
    tempEnt->s.eventParm = 128 * on + (int)(127.0f * amount);
}

void GScr_Earthquake()
{
    const float scale = Scr_GetFloat(kInst, 0);
    const float seconds = Scr_GetFloat(kInst, 1);
    float source[3];
    Scr_GetVector(kInst, 2, source);
    const float radius = Scr_GetFloat(kInst, 3);
    // Rounds to the nearest millisecond, unlike the overlays: 0.0006 seconds gives 1 and passes,
    // 0.0004 gives 0 and fails the duration check below.
    const int durationMs = (int)floorf(GScr_IntRangeFloat(1, seconds, 1000.0f, "duration") + 0.5f);
    if (scale <= 0.0f)
    {
        Scr_Error(kInst, "Scale must be greater than 0", false);
        return;
    }
    if (durationMs < 1)
    {
        Scr_Error(kInst, "duration must be greater than 0", false);
        return;
    }
    if (radius <= 0.0f)
    {
        Scr_Error(kInst, "Radius must be greater than 0", false);
        return;
    }
    // Tested after the checks, so a script with bad values gets its error even while shakes are
    // switched off.
    if (!gdvar.g_earthquakeEnable->current.enabled)
        return;
    // An undefined player is no player: the shake is felt by everyone.
    const bool toPlayer = Scr_GetNumParam(kInst) > 4 && Scr_GetType(kInst, 4) != SCR_TYPE_UNDEFINED;
    const GameEntity *player = toPlayer ? Scr_GetEntity(4) : nullptr;
    GameEntity *tempEnt = G_TempEntity(source, EV_EARTHQUAKE);
    // Words 0 and 1 hold float bits while word 2 is a plain integer, so whoever reads the event
    // must tell them apart by position.
    SetDataWord(tempEnt, 0, scale);
    SetDataWord(tempEnt, 1, radius);
    tempEnt->s.lerp.u.anonymous.data[2] = durationMs;
    // The slot is the client's distance from the start of g_clients. An entity without a client
    // gives -1, which leaves the masks alone, so the shake is not limited to one player.
    const int clientNum = player && player->client ? (int)(player->client - g_clients) : -1;
    if (clientNum >= 0 && clientNum < MAX_GAME_CLIENTS)
    {
        // A set bit shuts that client out: both words are filled, then the player's own bit is
        // cleared. Slot 3 clears bit 3 of word 0 and the other slots stay shut out.
        tempEnt->clientMask[0] = 0xffffffffu;
        tempEnt->clientMask[1] = 0xffffffffu;
        tempEnt->clientMask[clientNum >> 5] &= ~(1u << (clientNum & 31));
    }
}
