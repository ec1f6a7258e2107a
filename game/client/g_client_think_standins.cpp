// Stand-in: turrets, vehicles, weapon fire, AI and physics objects, recorded until built.
#include "game/g_local.h"

#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/weapon/g_bullet.h"
#include "game/weapon/g_weapons.h"

ClientThinkStandins g_clientThinkStandins;

namespace
{

ClientThinkStandinCall *Record(const char *name, GameEntity *ent, int arg = 0)
{
    const int index = g_clientThinkStandins.callCount++;
    if (index >= CLIENT_THINK_STANDIN_CALLS_KEPT)
        return nullptr;
    ClientThinkStandinCall *call = &g_clientThinkStandins.calls[index];
    memset(call, 0, sizeof(*call));
    call->name = name;
    call->entnum = ent ? ent->s.number : -1;
    call->arg = arg;
    return call;
}

void Copy3(float *out, const float *in)
{
    if (in)
    {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

// The AI events the game raises, as the tests of the code raising them read them.
void RecordAIEvent(GameEntity *originator, int eventKind, int teamMask, const float *start, const float *end)
{
    const bool line = start != end;
    ClientThinkStandinCall *call =
        Record(line ? "Actor_BroadcastLineEvent" : "Actor_BroadcastPointEvent", originator, eventKind);
    if (!call)
        return;
    Copy3(call->point, start);
    if (line)
        Copy3(call->vec, end);
    call->extra[0] = teamMask;
}
}   // namespace

void G_ResetClientThinkStandins()
{
    memset(&g_clientThinkStandins, 0, sizeof(g_clientThinkStandins));
    Actor_SetEventWatcher(RecordAIEvent);
}

const ClientThinkStandinCall *G_FindClientThinkStandinCall(const char *name, int start)
{
    const int kept = g_clientThinkStandins.callCount < CLIENT_THINK_STANDIN_CALLS_KEPT
                         ? g_clientThinkStandins.callCount
                         : CLIENT_THINK_STANDIN_CALLS_KEPT;
    for (int i = start < 0 ? 0 : start; i < kept; ++i)
    {
        if (!strcmp(g_clientThinkStandins.calls[i].name, name))
            return &g_clientThinkStandins.calls[i];
    }
    return nullptr;
}

int G_CountClientThinkStandinCalls(const char *name)
{
    int count = 0;
    for (const ClientThinkStandinCall *call = G_FindClientThinkStandinCall(name); call;
         call = G_FindClientThinkStandinCall(name, (int)(call - g_clientThinkStandins.calls) + 1))
        ++count;
    return count;
}

void G_FireWeapon(GameEntity *player, int fireTime)
{
    Record("G_FireWeapon", player, fireTime);
    if (!player->client)
        return;
    const PlayerState &ps = player->client->ps;
    const int weapon = BG_GetPlayerWeaponIndex(&ps);
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    Com_DevPrintf(CON_CHANNEL_PLAYERWEAP, "player %d fires %s at %d, clip %d\n", player->s.number,
                  G_GetWeaponName(weapon), fireTime, BG_GetClipAmmo(&ps, weapDef));
    if (weapon <= 0 || weapDef->weaponType != WEAPTYPE_BULLET)
        return;
    // The weapons code will aim from the weapon's tag; until then from the eye, the spread the aim spread's share
    // of the stance's, drawn toward the sight's as the weapon comes up.
    BulletWeaponParams wp;
    wp.weapDef = weapDef;
    G_GetPlayerViewOrigin(&ps, &wp.muzzleTrace.x);
    AngleVectors(Vec3{ps.viewangles[0], ps.viewangles[1], ps.viewangles[2]}, &wp.forward, &wp.right, &wp.up);
    float minSpread, maxSpread;
    BG_GetSpreadForWeapon(&ps, weapDef, &minSpread, &maxSpread);
    const float hipSpread = minSpread + (maxSpread - minSpread) * (ps.aimSpreadScale / 255.0f);
    const float spread = hipSpread + (weapDef->adsSpread - hipSpread) * ps.fWeaponPosFrac;
    Bullet_Fire(player, spread, &wp, player, fireTime);
}
void G_MeleeAttack(GameEntity *player, int fireTime)
{
    Record("G_MeleeAttack", player, fireTime);
}
void G_FinishDeployingWeapon(GameEntity *player)
{
    Record("G_FinishDeployingWeapon", player);
}
void G_PlayerTurretThink(GameEntity *player, GameEntity *turret)
{
    Record("G_PlayerTurretThink", player, turret ? turret->s.number : -1);
}
void G_UseOffhandWeapon(GameEntity *player)
{
    Record("G_UseOffhandWeapon", player);
}

void G_ThrowHeldGrenade(GameEntity *player, const float *origin, const float *velocity, int weapon, int model,
                        int fuseTime)
{
    ClientThinkStandinCall *call = Record("G_ThrowHeldGrenade", player, weapon);
    if (!call)
        return;
    Copy3(call->point, origin);
    Copy3(call->vec, velocity);
    call->extra[0] = model;
    call->extra[1] = fuseTime;
}

// Stand-in: the renderer's water ripple, recorded.
void R_WaterSimAddRipple(const float *point)
{
    ClientThinkStandinCall *call = Record("R_WaterSimAddRipple", nullptr);
    if (call)
        Copy3(call->point, point);
}


bool G_GetPhysicsObjectVelocity(GameEntity *ent, Vec3 *velocity)
{
    if (!ent || ent->s.number < 0 || ent->s.number >= MAX_GENTITIES ||
        !g_clientThinkStandins.hasPhysicsObject[ent->s.number])
        return false;
    *velocity = g_clientThinkStandins.physicsVelocity[ent->s.number];
    return true;
}

