// Where a shot starts and which way it points, for each kind of shooter; the
// game generator's range, sign and disc draws; the weapon a mounted player
// really uses; and the record of the weapons each client has used.
#include "game/weapon/g_weapon_fire.h"

#include <math.h>

#include "ai/ai.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/weapon/g_weapon_fire_seams.h"
#include "game/weapon/g_weapons.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int SCRIPT_INSTANCE = SCRIPTINSTANCE_SERVER;

// The fire axis of a bone's world matrix (rows forward, left, up) made
// orthonormal through its angles.
void AxisFromMatrix(const Matrix43 &m, WeaponFireParms *wp)
{
    Axis3 axis;
    axis[0] = m.row[0];
    axis[1] = m.row[1];
    axis[2] = m.row[2];
    Vec3 angles;
    AxisToAngles(axis, angles);
    AngleVectors(angles, &wp->forward, &wp->right, &wp->up);
    wp->muzzleTrace = m.row[3];
    wp->gunForward = wp->forward;
}

// Stand-in until the client game sends its gun angles and muzzle offset: the view's angles, as it sends with the sights down, and no offset.
void ClientGunAngles(const GameClient *client, float *pitch, float *yaw, Vec3 *muzzleOffset)
{
    *pitch = client->ps.viewangles[0];
    *yaw = client->ps.viewangles[1];
    *muzzleOffset = Vec3{0.0f, 0.0f, 0.0f};
}

void PlayerFireParms(GameEntity *ent, WeaponFireParms *wp)
{
    const GameClient *client = ent->client;
    const PlayerState &ps = client->ps;
    Vec3 angles = {ps.viewangles[0], ps.viewangles[1], ps.viewangles[2]};
    float gunPitch, gunYaw;
    Vec3 muzzleOffset;
    ClientGunAngles(client, &gunPitch, &gunYaw, &muzzleOffset);
    if (!(ps.eFlags & EF_USING_VEHICLE))
    {
        angles.x = gunPitch;
        angles.y = gunYaw;
    }
    AngleVectors(angles, &wp->forward, &wp->right, &wp->up);
    G_GetPlayerViewOrigin(&ps, &wp->muzzleTrace.x);
    wp->muzzleTrace = Vec3Add(wp->muzzleTrace, muzzleOffset);
    wp->gunForward = wp->forward;
}

// Anything else that fires (a script model): from its origin along its angles.
void EntityFireParms(GameEntity *ent, WeaponFireParms *wp)
{
    AngleVectors(ent->currentAngles, &wp->forward, &wp->right, &wp->up);
    wp->muzzleTrace = ent->currentOrigin;
    wp->gunForward = wp->forward;
}

void VehicleFireParms(GameEntity *ent, WeaponFireParms *wp)
{
    Matrix43 barrel;
    if (!G_GetVehicleBarrelMatrix(ent, &barrel))
    {
        const char *name = ent->targetname ? Scr_StringFromId(ent->targetname, SCRIPT_INSTANCE) : "";
        Scr_Errorf(SCRIPT_INSTANCE, false, "No tag_barrel for [%s]\n", name);
        EntityFireParms(ent, wp);   // the error returns inside a notify: still a defined shot
        return;
    }
    AxisFromMatrix(barrel, wp);
}

void TurretFireParms(GameEntity *ent, WeaponFireParms *wp)
{
    const int bone = SV_DObjGetBoneIndex(ent, scr_const.tag_flash);
    if (bone < 0)
        G_ReportMissingTag(ent, "tag_flash");
    Matrix43 flash;
    G_DObjGetWorldBoneMatrix(ent, bone, &flash);
    AxisFromMatrix(flash, wp);
}

// The actor's look axes; the muzzle at its weapon's "tag_flash", else its eye.
void ActorFireParms(GameEntity *ent, WeaponFireParms *wp)
{
    Actor *actor = ent->actor;
    wp->forward = actor->lookforward;
    wp->right = actor->lookright;
    wp->up = actor->lookup;
    if (!Actor_GetFlashTag(actor, &wp->muzzleTrace, &wp->gunForward))
    {
        wp->muzzleTrace = Actor_GetCurrentEyePosition(actor);
        wp->gunForward = actor->lookforward;
    }
}

}   // namespace

int G_RandomIntRange(int low, int high)
{
    const int64_t span = (int64_t)(high - low) * (int64_t)G_RandomDraw();
    return low + (int)(span >> 15);
}

float G_RandomSignedFloat()
{
    return (float)G_RandomDraw() * (1.0f / 16384.0f) - 1.0f;
}

void G_RandomPointInUnitDisc(float *x, float *y)
{
    const float angle = (float)G_RandomDraw() * 360.0f / 32768.0f * COM_DEG2RAD;
    const float radius = (float)G_RandomDraw() / 32768.0f;
    *x = cosf(angle) * radius;
    *y = sinf(angle) * radius;
}

void G_CalcWeaponFireParms(GameEntity *ent, WeaponFireParms *wp)
{
    if (ent->client)
        PlayerFireParms(ent, wp);
    else if (ent->vehicle)
        VehicleFireParms(ent, wp);
    else if (ent->turret)
        TurretFireParms(ent, wp);
    else if (ent->actor)
        ActorFireParms(ent, wp);
    else
        EntityFireParms(ent, wp);
}

void G_CalcClientWeaponFire(GameEntity *player, WeaponFireParms *wp)
{
    if (!player->client)
        return;
    WeaponFireParms local;
    WeaponFireParms *out = wp ? wp : &local;
    out->weapDef = BG_GetWeaponDef(G_GetPlayerActiveWeapon(&player->client->ps, 0));
    G_CalcWeaponFireParms(player, out);
}

void G_MarkWeaponUsed(int clientNum, const WeaponDef *weapDef)
{
    if (clientNum < 0 || clientNum >= WEAPON_USE_CLIENTS)
        return;
    const int weapon = BG_GetWeaponIndexForDef(weapDef);
    bg_weaponTable.firedWeapons[clientNum][weapon >> 5] |= 1u << (weapon & 31);
}

const uint32_t *G_GetUsedWeaponSet(int clientNum)
{
    static_assert(sizeof(bg_weaponTable.firedWeapons) == WEAPON_USE_CLIENTS * WEAPON_USE_WORDS * sizeof(uint32_t),
                  "one word per 32 weapons for each client");
    static const uint32_t kNone[WEAPON_USE_WORDS] = {};
    if (clientNum < 0 || clientNum >= WEAPON_USE_CLIENTS)
        return kNone;
    return bg_weaponTable.firedWeapons[clientNum];
}

bool G_HasUsedWeapon(int clientNum, int weapon)
{
    if (clientNum < 0 || clientNum >= WEAPON_USE_CLIENTS || weapon < 0 || weapon >= MAX_WEAPONS)
        return false;
    return (bg_weaponTable.firedWeapons[clientNum][weapon >> 5] >> (weapon & 31)) & 1u;
}
