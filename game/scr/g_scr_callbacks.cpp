// The engine side of the player code callbacks, and the setters of the
// entity fields origin, angles and health that the field table calls with
// the assigned value as the one script parameter.
#include "game/scr/g_scr_load_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "game/g_fields_seams.h"
#include "game/g_init_seams.h"
#include "game/scr/g_scr_core.h"
#include "server/server.h"

namespace
{
// Carries data both ways between game code and the server's script instance. Going out, a callback
// returns at once if its handle in g_scr_data is zero; otherwise it pushes its arguments in
// reverse, starts a script thread on the player or the level and releases the thread handle.
// Coming in, a field setter reads parameter 0, refuses what the field may not hold and only then
// changes the entity.
const int kInst = SCRIPTINSTANCE_SERVER;
const float kOriginRangeXY = 131072.0f;
const float kOriginRangeZ = 65536.0f;

// A null entity still pushes undefined: skipping it would shift the later parameters and break the
// count given to the thread.
void PushEntity(GameEntity *ent)
{
    if (ent)
        Scr_AddObject(kInst, Scr_GetEntityObject(ent->s.number, kInst, 0, 0));
    else
        Scr_AddUndefined(kInst);
}

void PushVector(const float *v)
{
    if (v)
        Scr_AddVector(kInst, v[0], v[1], v[2]);
    else
        Scr_AddUndefined(kInst);
}

// The parameters were pushed last one first.
void RunOnPlayer(int handle, GameEntity *self, unsigned paramCount)
{
    // The handle is released as soon as the call returns, and no result of the script is read
    // here.
    Scr_FreeThread(Scr_ExecEntityThread(kInst, self->s.number, (unsigned)handle, paramCount, 0), kInst);
}

// Tests for an exponent of all ones, so infinities count as well as NaN. 1.0f has the bits
// 0x3f800000 and passes; infinity is 0x7f800000 and does not.
bool IsNotANumber(float value)
{
    uint32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

// With centre 1000 and range 131072 the limits are -130072 and 132072, so 200000 becomes 132072.
float ClampAround(float value, float centre, float range)
{
    if (value < centre - range)
        return centre - range;
    if (value > centre + range)
        return centre + range;
    return value;
}
}   // namespace

void GScr_PlayerDamageCallback(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int dflags,
                               int meansOfDeath, int weapon, const float *point, const float *dir, int hitLoc,
                               int modelIndex)
{
    if (!g_scr_data.playerDamage)
        return;
    Scr_AddInt(kInst, 0);   // handed back to finishplayerdamage
    Scr_AddInt(kInst, modelIndex);
    Scr_AddString(kInst, G_GetHitLocationName(hitLoc));
    PushVector(dir);
    PushVector(point);
    Scr_AddString(kInst, G_GetWeaponName(weapon));
    Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
    Scr_AddInt(kInst, dflags);
    Scr_AddInt(kInst, damage);
    PushEntity(attacker);
    PushEntity(inflictor);
    // The count must equal the number of pushes above, eleven here; a parameter added to one has
    // to be added to the other.
    RunOnPlayer(g_scr_data.playerDamage, self, 11);
}

void GScr_PlayerKilledCallback(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage,
                               int meansOfDeath, int weapon, const float *dir, int hitLoc, int deathAnimResult)
{
    if (!g_scr_data.playerKilled)
        return;
    Scr_AddInt(kInst, deathAnimResult);
    Scr_AddInt(kInst, 0);
    Scr_AddString(kInst, G_GetHitLocationName(hitLoc));
    PushVector(dir);
    Scr_AddString(kInst, G_GetWeaponName(weapon));
    Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
    Scr_AddInt(kInst, damage);
    PushEntity(attacker);
    PushEntity(inflictor);
    RunOnPlayer(g_scr_data.playerKilled, self, 9);
}

void GScr_PlayerLastStandCallback(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage,
                                  int meansOfDeath, int weapon, const float *dir, int hitLoc, int passThrough)
{
    if (!g_scr_data.playerLastStand)
        return;
    Scr_AddInt(kInst, 0);
    Scr_AddInt(kInst, passThrough);
    Scr_AddString(kInst, G_GetHitLocationName(hitLoc));
    PushVector(dir);
    Scr_AddString(kInst, G_GetWeaponName(weapon));
    Scr_AddString(kInst, G_GetMeansOfDeathName(meansOfDeath));
    Scr_AddInt(kInst, damage);
    PushEntity(attacker);
    PushEntity(inflictor);
    RunOnPlayer(g_scr_data.playerLastStand, self, 9);
}

void GScr_DisconnectedDuringLoadCallback(const char *name)
{
    if (!g_scr_data.disconnectedDuringLoad)
        return;
    Scr_AddString(kInst, name);
    // Runs on the level, since only a name is at hand and no player entity.
    Scr_FreeThread(Scr_ExecLevelThread(kInst, (unsigned)g_scr_data.disconnectedDuringLoad, 1), kInst);
}

void GScr_SetOrigin(GameEntity *ent, int)
{
    if (ent->actor)
    {
        Scr_Error(kInst, "cannot directly set the origin on AI.  Use the teleport command instead.\n", false);
        return;
    }
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    // Has to come before the clamping: both comparisons in ClampAround are false for a NaN, which
    // would go through unchanged.
    if (IsNotANumber(origin[0]) || IsNotANumber(origin[1]) || IsNotANumber(origin[2]))
    {
        Scr_Error(kInst, "origin being set to NAN.", false);
        return;
    }
    Vec3 centre;
    G_GetMapCenter(centre);
    origin[0] = ClampAround(origin[0], centre.x, kOriginRangeXY);
    origin[1] = ClampAround(origin[1], centre.y, kOriginRangeXY);
    origin[2] = ClampAround(origin[2], centre.z, kOriginRangeZ);
    G_SetOrigin(ent, origin);
    // The nearest node belonged to the old position, so it is dropped after the move.
    if (ent->sentient)
        Sentient_InvalidateNearestNode(ent->sentient);
    // Only an entity that was linked already is linked again at its new place; setting the origin
    // does not link one that was not.
    if (ent->linked)
        SV_LinkEntity(ent);
}

void GScr_SetAngles(GameEntity *ent, int)
{
    if (ent->actor)
    {
        Scr_Error(kInst, "cannot directly set the angles on AI.  Use the teleport command instead.\n", false);
        return;
    }
    float angles[3];
    Scr_GetVector(kInst, 0, angles);
    G_SetAngle(ent, angles);
}

void GScr_SetHealth(GameEntity *ent, int)
{
    const int health = Scr_GetInt(kInst, 0);
    const char *name = ent->targetname ? Scr_StringFromId(ent->targetname, kInst) : "<not set>";
    if (health <= 0)
    {
        char message[1024];
        snprintf(message, sizeof(message), "self.health must be greater than 0 (tried to set %i on ent %i, name %s)",
                 health, ent->s.number, name);
        Scr_Error(kInst, message, false);
        return;
    }
    // Dead means no client, health below 1 and a maxhealth that is not zero. An entity whose
    // maxhealth is still 0 can get its first health here, and players are exempt. The refusal is a
    // developer print, not a script error.
    if (!ent->client && ent->health < 1 && ent->maxhealth)
    {
        Com_DevPrintf(CON_CHANNEL_PARSERSCRIPT,
                      "^2Cannot set health on dead entities (health %i, max %i, ent %i, name %s)\n", ent->health,
                      ent->maxhealth, ent->s.number, name);
        return;
    }
    // Maxhealth follows every assignment, so setting 50 on an entity with 100 of 100 leaves it at
    // 50 of 50.
    ent->health = health;
    ent->maxhealth = health;
}
