// The actor's eye and its weapon's flash, cached per level time.
#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_senses.h"
#include "game/game.h"
#include "animation/animation.h"
#include "game/g_taglink.h"
#include "server/sv_client.h"

namespace
{
const float kFallbackEyeHeight = 64.0f;    // no "tag_eye": the eye stands this far above the origin
const float kOthersEyeHeight = 56.0f;      // the eye others see when the stored one strays from the body
const float kEyeBoundsSlack = 32.0f;

const char *ModelName(const GameEntity *ent)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || !obj->numModels || !obj->models || !obj->models[0] || !obj->models[0]->name)
        return nullptr;
    return obj->models[0]->name;
}
}   // namespace

void Actor_UpdateEyeInformation(Actor *actor)
{
    // A fresh record's stamp is 0 too: at level time 0 the eye is computed
    // on every call rather than read from an empty cache.
    const int now = G_LevelTime();
    if (actor->eye.updateTime == now && now != 0)
        return;
    actor->eye.updateTime = now;
    GameEntity *ent = actor->ent;
    if (!ent)
        return;
    const int bone = SV_DObjGetBoneIndex(ent, scr_const.tag_eye);
    if (bone >= 0)
    {
        Matrix43 m;
        G_DObjGetWorldBoneMatrix(ent, bone, &m);
        actor->eye.position = m.row[3];
        const float x = m.row[0].x, y = m.row[0].y;
        const float len = sqrtf(x * x + y * y);
        // A bone looking straight up or down keeps the last good direction.
        if (len > 0.0f)
            actor->eye.direction = Vec3{x / len, y / len, 0.0f};
        return;
    }
    if (const char *model = ModelName(ent))
        Com_Printf(CON_CHANNEL_AI, "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(%s)\n", model);
    actor->eye.position = Vec3{ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z + kFallbackEyeHeight};
    actor->eye.direction = actor->lookforward;
}

Vec3 Actor_GetCurrentEyePosition(Actor *actor)
{
    Actor_UpdateEyeInformation(actor);
    return actor->eye.position;
}

Vec3 Actor_GetEyeDirection(Actor *actor)
{
    Actor_UpdateEyeInformation(actor);
    return actor->eye.direction;
}

Vec3 Actor_GetEyePosition(const Actor *actor)
{
    const Vec3 eye = actor->eye.position;
    const GameEntity *ent = actor->ent;
    if (!ent)
        return eye;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (eye[axis] < ent->absmin[axis] - kEyeBoundsSlack || eye[axis] > ent->absmax[axis] + kEyeBoundsSlack)
            return Vec3{ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z + kOthersEyeHeight};
    }
    return eye;
}

bool Actor_GetFlashTag(Actor *actor, Vec3 *position, Vec3 *forward)
{
    const int now = G_LevelTime();
    if (actor->flash.updateTime != now || now == 0)
    {
        GameEntity *ent = actor->ent;
        const int bone = ent ? SV_DObjGetBoneIndex(ent, scr_const.tag_flash) : -1;
        if (bone < 0)
            return false;
        Matrix43 m;
        G_DObjGetWorldBoneMatrix(ent, bone, &m);
        actor->flash.position = m.row[3];
        actor->flash.direction = m.row[0];
        actor->flash.updateTime = now;
    }
    *position = actor->flash.position;
    if (forward)
        *forward = actor->flash.direction;
    return true;
}
