// The script functions of the target list: marking and unmarking entities,
// their materials and lock-on modes, whether a target lies in a part of a
// player's view, the reticle lock-on commands and the players' off-screen
// materials.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/g_targets.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kReliableCommand = 1;
const int kMaxPlayers = 4;
// What a material name may take of a config string after "\material\".
const int kMaterialNameMax = SV_CONFIGSTRING_SIZE - 1 - (int)sizeof("\\material\\") + 1;
// The virtual screen the projection measures in: 640 by 480, centred on 0.
const float kHalfScreenWidth = 320.0f;
const float kHalfScreenHeight = 240.0f;
const float kScreenAspect = 0.75f;

bool HasParams(unsigned count)
{
    if (Scr_GetNumParam(kInst) >= count)
        return true;
    Scr_Error(kInst, "Too few arguments\n", false);
    return false;
}

// The slot of the entity of parameter index; -1 after the error.
int LookedUpSlot(unsigned index)
{
    const GameEntity *ent = Scr_GetEntity(index);
    if (!ent)
        return -1;
    const int slot = Target_FindSlot(ent);
    if (slot < 0)
        Scr_Errorf(kInst, false, "Entity %i is not a target", ent->s.number);
    return slot;
}

// -1 for an empty name, else the precached material's index.
int MaterialParam(unsigned index)
{
    const char *name = Scr_GetString(kInst, index);
    return name[0] ? G_MaterialIndex(name) : -1;
}

// Where the target lies on the 640 x 480 screen of the player's view with
// that field of view; false when it is behind the player or after an error.
bool ProjectTargetForPlayer(float *x, float *y)
{
    if (!HasParams(2))
        return false;
    const GameEntity *player = Scr_GetEntity(1);
    if (!player)
        return false;
    if (!player->client)
    {
        Scr_ParamErrorf(1, kInst, "entity %i is not a player", player->s.number);
        return false;
    }
    const float fov = Scr_GetFloat(kInst, 2);
    if (!(fov > 0.0f))
    {
        Scr_ParamError(2, kInst, "FOV must be positive");
        return false;
    }
    const int slot = LookedUpSlot(0);
    if (slot < 0)
        return false;
    const TargetRecord &target = g_targets[slot];
    Vec3 d;
    for (int i = 0; i < 3; ++i)
        d[i] = target.entity->currentOrigin[i] + target.offset[i] - player->currentOrigin[i];
    d.z -= player->client->ps.viewHeightCurrent;
    const Vec3 angles = {player->s.lerp.apos.trBase[0], player->s.lerp.apos.trBase[1], player->s.lerp.apos.trBase[2]};
    Axis3 axis;
    AnglesToAxis(angles, axis);
    const float ahead = Vec3Dot(d, axis[0]);
    if (ahead <= 0.0f)
        return false;
    const float t = tanf(fov * 0.5f * COM_DEG2RAD);
    *x = -kHalfScreenWidth * Vec3Dot(d, axis[1]) / (ahead * t);
    *y = -kHalfScreenHeight * Vec3Dot(d, axis[2]) / (ahead * kScreenAspect * t);
    return true;
}

void SetPlayerMaterial(int firstIndex)
{
    if (!HasParams(2))
        return;
    const int player = Scr_GetInt(kInst, 0);
    if (player < 0 || player >= kMaxPlayers)
    {
        Scr_Errorf(kInst, false, "%i is not a valid player number", player);
        return;
    }
    const char *material = Scr_GetString(kInst, 1);
    // The info string "\material\<name>" has to fit the config string; a
    // longer one would overrun the info buffer.
    const int length = (int)strlen(material);
    if (length > kMaterialNameMax)
    {
        Scr_Errorf(kInst, false, "Material name is too long (%i characters, at most %i)", length, kMaterialNameMax);
        return;
    }
    char info[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(firstIndex + player, info, sizeof(info));
    Info_SetValueForKey(info, "material", material);
    SV_SetConfigstring(firstIndex + player, info);
}

void SendReticleLockOn(int entnum, int milliseconds)
{
    SV_GameSendServerCommand(-1, kReliableCommand, va("%c %i %i", 'T', entnum, milliseconds));
}
}   // namespace

void GScr_Target_Set()
{
    if (!HasParams(1))
        return;
    GameEntity *ent = Scr_GetEntity(0);
    if (!ent)
        return;
    // The offset is read before a slot is taken, so that a bad argument
    // leaves the list as it was.
    Vec3 offset = {0.0f, 0.0f, 0.0f};
    if (Scr_GetNumParam(kInst) > 1)
        Scr_GetVector(kInst, 1, &offset.x);
    int slot = Target_FindSlot(ent);
    if (slot < 0)
    {
        for (int i = 0; g_targetCount < MAX_TARGETS && i < MAX_TARGETS && slot < 0; ++i)
        {
            if (!g_targets[i].entity)
                slot = i;
        }
        if (slot < 0)
        {
            Scr_Error(kInst, "Maximum number of targets exceeded", false);
            return;
        }
        TargetRecord &target = g_targets[slot];
        target.entity = ent;
        ent->flags |= FL_TARGET_LIST_REFERENCE;
        target.materialIndex = -1;
        target.offscreenMaterialIndex = -1;
        // A new target starts in the direct mode for every weapon, whatever
        // the slot's last entity was set to.
        target.flags = 0;
        ++g_targetCount;
    }
    g_targets[slot].offset = offset;
    Target_WriteConfigString(slot);
}

void GScr_Target_Remove()
{
    if (!HasParams(1))
        return;
    GameEntity *ent = Scr_GetEntity(0);
    if (ent && !Target_Remove(ent))
        Scr_Errorf(kInst, false, "Entity %i is not a target", ent->s.number);
}

void GScr_Target_IsTarget()
{
    if (!HasParams(1))
        return;
    if (const GameEntity *ent = Scr_GetEntity(0))
        Scr_AddInt(kInst, Target_FindSlot(ent) >= 0);
}

void GScr_Target_GetArray()
{
    Scr_MakeArray(kInst);
    for (const TargetRecord &target : g_targets)
    {
        if (!target.entity)
            continue;
        Scr_AddEntity(target.entity);
        Scr_AddArrayElement(kInst);
    }
}

void GScr_Target_SetShader()
{
    if (!HasParams(2))
        return;
    const int slot = LookedUpSlot(0);
    if (slot < 0)
        return;
    g_targets[slot].materialIndex = MaterialParam(1);
    Target_WriteConfigString(slot);
}

void GScr_Target_SetOffscreenShader()
{
    if (!HasParams(2))
        return;
    const int slot = LookedUpSlot(0);
    if (slot < 0)
        return;
    g_targets[slot].offscreenMaterialIndex = MaterialParam(1);
    Target_WriteConfigString(slot);
}

void GScr_Target_SetAttackMode()
{
    if (!HasParams(2))
        return;
    const int slot = LookedUpSlot(0);
    if (slot < 0)
        return;
    const char *mode = Scr_GetString(kInst, 1);
    if (!strcmp(mode, "top"))
        g_targets[slot].flags |= TARGET_FLAG_ATTACK_MODE_TOP;
    else if (!strcmp(mode, "direct"))
        g_targets[slot].flags &= ~TARGET_FLAG_ATTACK_MODE_TOP;
    else
    {
        Scr_Error(kInst, "Incorrect mode name passed to target_setAttackMode().\n", false);
        return;
    }
    Target_WriteConfigString(slot);
}

void GScr_Target_SetJavelinOnly()
{
    if (!HasParams(2))
        return;
    const int slot = LookedUpSlot(0);
    if (slot < 0)
        return;
    if (Scr_GetInt(kInst, 1))
        g_targets[slot].flags |= TARGET_FLAG_JAVELIN_ONLY;
    else
        g_targets[slot].flags &= ~TARGET_FLAG_JAVELIN_ONLY;
    Target_WriteConfigString(slot);
}

void GScr_Target_IsInCircle()
{
    float x = 0.0f;
    float y = 0.0f;
    if (!ProjectTargetForPlayer(&x, &y))
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    const float radius = Scr_GetFloat(kInst, 3);
    Scr_AddInt(kInst, radius * radius > x * x + y * y);
}

void GScr_Target_IsInRect()
{
    float x = 0.0f;
    float y = 0.0f;
    if (!ProjectTargetForPlayer(&x, &y))
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    const float halfWidth = Scr_GetFloat(kInst, 3);
    const float halfHeight = Scr_GetFloat(kInst, 4);
    Scr_AddInt(kInst, fabsf(x) < halfWidth && fabsf(y) < halfHeight);
}

void GScr_Target_StartReticleLockOn()
{
    const GameEntity *ent = Scr_GetEntity(0);
    if (!ent)
        return;
    // Truncated to whole milliseconds.
    SendReticleLockOn(ent->s.number, (int)GScr_IntRangeFloat(1, Scr_GetFloat(kInst, 1), 1000.0f, "time"));
}

void GScr_Target_ClearReticleLockOn()
{
    SendReticleLockOn(ENTITYNUM_NONE, 0);
}

void GScr_Player_SetOffscreenMaterial()
{
    SetPlayerMaterial(CS_OFFSCREEN_MATERIALS);
}

void GScr_Player_SetOffscreenDownMaterial()
{
    SetPlayerMaterial(CS_OFFSCREEN_DOWN_MATERIALS);
}
