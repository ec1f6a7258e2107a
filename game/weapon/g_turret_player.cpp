// A player on a turret: whether he may take it, taking it (view locks and
// clamps from the arcs, a ride with a gun on a parent), his frame on it (gun
// angles from his view, his seat from his turret animation, his shots) and
// leaving it.
#include "game/weapon/g_turret.h"

#include <math.h>

#include "core/com_math.h"
#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/g_trace.h"
#include "game/weapon/g_weapon_fire.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kFireLockHoldMs = 200;   // the view stays "just fired" this long before the next shot is due
const int kAttackButton = 0x1;

float Clamp(float v, float lo, float hi)
{
    return fminf(fmaxf(v, lo), hi);
}

const float kFloorDrop = 100.0f;
const int kLinkViewFlags = 0x3;   // a link relative to the old view, a view that follows the tag

// The player seated at the gun by his turret animation (the animation his
// animation script plays while mounted): its height children blended for
// his height below the gun, their yaw children for the gun's yaw; the root
// motion places him at the gun, and he is dropped onto the floor there.
void G_PositionPlayerOnTurret(GameEntity *ent, GameEntity *player)
{
    ClientInfo *ci = BG_GetServerClientInfo(player->s.number);
    if (!ci || !ci->legs.animation || !globalScriptData)
        return;
    // The legs' animation number is its entry of the script's record and of the tree's list.
    const unsigned anim = (unsigned)(ci->legs.animationNumber & ~ANIM_TOGGLEBIT);
    if (anim >= (unsigned)globalScriptData->numAnimations || !(globalScriptData->animations[anim].flags & ANIMFL_TURRET))
        return;
    // The player's own tree where he has one, else the list it would be made from.
    XAnimTree *tree = ci->pXAnimTree;
    const XAnim *anims = tree ? tree->anims : BG_GetPlayerAnimList();
    if (!anims || anim >= (unsigned)anims->size)
        return;
    const int weaponBone = SV_DObjGetBoneIndex(ent, scr_const.tag_weapon);
    const BoneMatrix *weapon = weaponBone >= 0 ? G_DObjGetLocalBoneMatrix(ent, weaponBone) : nullptr;
    if (!weapon)
    {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n");
        return;
    }
    Axis3 axis;
    AnglesToAxis(ent->currentAngles, axis);
    const float height = Vec3Dot(Vec3Sub(player->currentOrigin, ent->currentOrigin), axis[2]) - weapon->trans.z;
    const float gunYaw = Turret_GunAngles(ent)[1];
    TurretAnimBlend blend;
    unsigned childless = 0;
    if (!BG_PlanTurretAnimBlend(anims, anim, gunYaw, BG_GetWeaponDef(ent->s.weapon)->animHorRotateInc, height, &blend,
                                &childless))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Player anim '%s' has no children",
                  XAnimGetAnimDebugName(childless, anims));
    // A body to pose (a player with a model) shows the blend; the seat comes from the animations alone.
    DObj *obj = Com_GetServerDObj(player->s.number);
    if (tree && obj && obj->tree == tree)
    {
        XAnimClearTreeGoalWeights(anim, tree, 0.0f);
        for (int k = 0; k < blend.count; ++k)
            XAnimSetGoalWeightLimited(obj, blend.anims[k], blend.weights[k], 0.0f, 1.0f, 0, 0, false);
    }

    Vec3 trans, placed, angles;
    float rot[2];
    BG_TurretAnimBlendDelta(anims, blend, &trans, rot);
    BG_TurretSeatPlacement(ent->currentOrigin, ent->currentAngles, weapon->trans, gunYaw, trans, rot, &placed,
                           &angles);
    // Onto the floor below the seat, unless the drop starts or stays in solid.
    const Vec3 below = {placed.x, placed.y, placed.z - kFloorDrop};
    TraceResult trace;
    G_TraceCapsule(&trace, placed, player->mins, player->maxs, below, player->s.number, player->clipmask);
    Vec3 origin = placed;
    if (trace.fraction < 1.0f && !trace.startsolid && !trace.allsolid)
        origin.z = placed.z - kFloorDrop * trace.fraction;
    PlayerState &ps = player->client->ps;
    ps.origin[0] = origin.x;
    ps.origin[1] = origin.y;
    ps.origin[2] = origin.z;
    player->currentOrigin = origin;
    for (int i = 0; i < 3; ++i)
        player->s.lerp.pos.trBase[i] = origin[i];
    if (player->tagInfo)
        G_CalcTagLinkOffset(player, false);
    SV_LinkEntity(player);
}

// A gun riding a parent takes its player along: he hangs at the gun's tag
// of the parent, looking about within the gun's arcs.
void LinkPlayerToTurretParent(GameEntity *ent, GameEntity *player)
{
    if (!ent->tagInfo || !ent->tagInfo->parent)
        return;
    GameClient *client = player->client;
    const float *range = client->ps.viewAngleClampRange;
    client->linkArcs[0] = -range[0];
    client->linkArcs[1] = range[0];
    client->linkArcs[2] = -range[1];
    client->linkArcs[3] = range[1];
    client->linkViewFraction = 0.0f;
    client->ps.linkFlags &= ~kLinkViewFlags;
    if (!G_EntLinkTo(player, ent->tagInfo->parent, ent->tagInfo->name))
        return;
    G_CalcTagLinkOffset(player, false);
    G_SetLinkedEntityStateOffsets(player);
}

bool RidesWithTurret(const GameEntity *ent, const GameEntity *player)
{
    return player->tagInfo && ent->tagInfo && player->tagInfo->parent == ent->tagInfo->parent;
}

bool IsDeployed(const GameEntity *ent)
{
    return ent->classname == scr_const.deployed_turret;
}

uint32_t StanceBits(int stance)
{
    if (stance == 2)
        return EF_TURRET_PRONE;
    if (stance == 1)
        return EF_TURRET_DUCK;
    return EF_TURRET_ACTIVE;
}

// The gun angles from the player's view, within the arcs.
void GunFromView(GameEntity *ent, const PlayerState &ps, float pitchLimit)
{
    const TurretInfo *turret = ent->turret;
    float *gun = Turret_GunAngles(ent);
    const float pitch =
        Clamp(AngleNormalize180(ps.viewangles[0] - ent->currentAngles.x), turret->arcMin[0], turret->arcMax[0]);
    gun[0] = Clamp(pitch, -pitchLimit, pitchLimit);
    gun[1] = Clamp(AngleNormalize180(ps.viewangles[1] - ent->currentAngles.y), turret->arcMin[1], turret->arcMax[1]);
    gun[2] = 0.0f;
}

void PlayerFire(GameEntity *ent, GameEntity *player)
{
    TurretInfo *turret = ent->turret;
    GameClient *client = player->client;
    const PlayerState &ps = client->ps;
    turret->fireTime -= TURRET_THINK_MS;
    if (turret->fireTime > 0)
        return;
    turret->fireTime = 0;
    const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
    const bool attack = (client->buttons & kAttackButton) != 0;
    const bool fire = !(ps.pm_flags & 0x800) && ps.weaponstate != WEAPON_DEPLOYING && attack && turret->heat < 100.0f &&
                      !turret->overheated && !(weapDef->fireType == WEAPON_FIRETYPE_SINGLESHOT && turret->triggerHeld);
    if (!fire)
    {
        // Only letting go of the trigger readies a single-shot gun again: a
        // held trigger that is refused a shot must not fire on the next frame.
        if (!attack)
            turret->triggerHeld = 0;
        ent->s.lerp.eFlags &= ~EF_FIRING;
        return;
    }
    turret->triggerHeld = 1;
    turret->fireTime = weapDef->fireTime;
    G_TurretShoot(ent, player);
    ent->s.lerp.eFlags |= EF_FIRING;
}
}   // namespace

bool G_IsTurretUsable(GameEntity *ent, GameEntity *player)
{
    const TurretInfo *turret = ent ? ent->turret : nullptr;
    if (!turret || !(turret->flags & TURRET_USABLE) || ent->active || !player || !player->client)
        return false;
    const PlayerState &ps = player->client->ps;
    const Vec3 toTurret = Vec3Sub(ent->currentOrigin, player->currentOrigin);
    const float middle = AngleNormalize180(ent->currentAngles.y + (turret->arcMin[1] + turret->arcMax[1]) * 0.5f);
    const float halfWidth = (fabsf(turret->arcMin[1]) + fabsf(turret->arcMax[1])) * 0.5f;
    if (fabsf(AngleNormalize180(Vec2ToYaw(toTurret) - middle)) > halfWidth)
        return false;
    return ps.grenadeTimeLeft == 0 && ps.groundEntityNum != ENTITYNUM_NONE;
}

void G_TurretUse(GameEntity *ent, GameEntity *other, GameEntity *)
{
    TurretInfo *turret = ent->turret;
    if (ent->active || !other || !other->client)
        return;
    PlayerState &ps = other->client->ps;
    ent->active = 1;
    other->active = 1;
    EntHandle_SetEnt(&ent->ownerNum, other);
    ps.viewlocked = 1;
    ps.viewlocked_entNum = ent->s.number;
    turret->flags |= TURRET_SNAP_ANGLES;
    turret->arcMin[1] = turret->initialYawMin;
    turret->arcMax[1] = turret->initialYawMax;
    Vec3 forward;
    AngleVectors(Vec3{ps.viewangles[0], ps.viewangles[1], 0.0f}, &forward, nullptr, nullptr);
    turret->dismountPos = Vec3Sub(other->currentOrigin, forward);
    turret->userStance = (ps.pm_flags & 0x1) ? 2 : (ps.pm_flags & 0x2) ? 1 : 0;
    ps.eFlags = (ps.eFlags & ~EF_TURRET_ACTIVE) | (int)StanceBits(turret->stance);
    GunFromView(ent, ps, 180.0f);
    for (int axis = 0; axis < 2; ++axis)
    {
        const float range = (turret->arcMax[axis] - turret->arcMin[axis]) * 0.5f;
        ps.viewAngleClampRange[axis] = range;
        ps.viewAngleClampBase[axis] = AngleNormalize360((&ent->currentAngles.x)[axis] + turret->arcMax[axis] - range);
    }
    if (IsDeployed(ent))
        G_FitDeployedTurretArcs(other, ent);
    LinkPlayerToTurretParent(ent, other);
    Scr_Notify(ent, scr_const.turretownerchange, 0);
}

void G_UpdatePlayerTurret(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    // A use press on the gun turns the player's mount byte from 1 to 2: he leaves.
    if (!ent->active || !owner || !owner->client || owner->active != 1 || owner->health <= 0)
    {
        if (owner && owner->client && IsDeployed(ent))
        {
            owner->client->ps.weaponstate = WEAPON_DEPLOYED;
            owner->client->ps.eFlags &= ~EF_TURRET_ACTIVE;
        }
        else
        {
            G_ClientStopUsingTurret(ent);
        }
        return;
    }
    PlayerState &ps = owner->client->ps;
    const WeaponDef *weapDef = BG_GetWeaponDef(ent->s.weapon);
    if (ps.viewlocked == 2 && !(turret->fireTime > 0 && turret->fireTime >= weapDef->fireTime - kFireLockHoldMs))
        ps.viewlocked = 1;
    ps.viewlocked_entNum = ent->s.number;
    GunFromView(ent, ps, (float)TURRET_PLAYER_MAX_GUN_PITCH);
    ent->s.lerp.u.turret.heatVal = turret->heat / 100.0f;
    ent->s.lerp.u.turret.overheating = turret->overheated;
    if (turret->flags & TURRET_SNAP_ANGLES)
    {
        turret->flags &= ~(uint32_t)TURRET_SNAP_ANGLES;
        ent->s.lerp.eFlags ^= 0x2;
    }
    G_PositionPlayerOnTurret(ent, owner);
    PlayerFire(ent, owner);
    G_UpdateTurretFireSound(ent);
}

void G_PlayerTurretThink(GameEntity *, GameEntity *turret)
{
    if (turret && turret->inUse && turret->turret)
        G_UpdatePlayerTurret(turret);
}

void G_ClientStopUsingTurret(GameEntity *ent)
{
    TurretInfo *turret = ent->turret;
    if (!turret)
        return;
    turret->fireSoundTime = 0;
    ent->s.loopSound = 0;
    GameEntity *owner = EntHandle_GetEnt(&ent->ownerNum);
    if (owner && owner->client)
    {
        if (turret->userStance >= 0)
        {
            static const int kStanceEvents[3] = {EV_STANCE_FORCE_STAND, EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_PRONE};
            G_AddEvent(owner, kStanceEvents[turret->userStance > 2 ? 0 : turret->userStance], 0);
            turret->userStance = -1;
        }
        PlayerState &ps = owner->client->ps;
        if (RidesWithTurret(ent, owner))
        {
            G_EntUnlink(owner);
            owner->client->linkViewFraction = 0.0f;
        }
        const float origin[3] = {turret->dismountPos.x, turret->dismountPos.y, turret->dismountPos.z};
        const float angles[3] = {owner->tagInfo ? ps.viewangles[0] : 0.0f, ps.viewangles[1], 0.0f};
        G_SetPlayerPlacement(owner, origin, angles);
        ps.eFlags &= ~EF_TURRET_ACTIVE;
        ps.viewlocked = 0;
        ps.viewlocked_entNum = ENTITYNUM_NONE;
        owner->active = 0;
    }
    if (ent->active && Scr_IsActive())
        Scr_Notify(ent, scr_const.turret_deactivate, 0);
    ent->active = 0;
    EntHandle_SetEnt(&ent->ownerNum, nullptr);
    turret->flags &= ~(uint32_t)TURRET_SNAP_ANGLES;
    Scr_Notify(ent, scr_const.turretownerchange, 0);
    if (IsDeployed(ent))
        G_FreeEntity(ent);
}
