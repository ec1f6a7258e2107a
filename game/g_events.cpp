// Events of entities: temporary event carriers (with the cap on bullet-hit
// carriers while a remote client is connected), the event rings of entities
// and players, sounds and their script notifies, and placing an entity.
#include "game/g_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "server/server.h"
#include "sound/sound.h"

namespace
{
enum
{
    CS_SOUND_ALIASES_FIRST = 1934,
    SOUND_NOTIFY_ERROR_SIZE = 1024,
    ALIAS_NAME_SIZE = 256,
};

int g_bulletHitCarriers;
// Handed out in place of a carrier that would not be sent: outside the pool.
GameEntity g_scratchEntity;

void SetStationary(Trajectory *tr, const float at[3])
{
    tr->trType = TR_STATIONARY;
    tr->trTime = 0;
    tr->trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        tr->trBase[i] = at[i];
        tr->trDelta[i] = 0;
    }
}

const char *TextOrUndefined(ScrStringId id)
{
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "<undefined>";
}

void AliasName(int aliasIndex, char *out, int size)
{
    SV_GetConfigstring(CS_SOUND_ALIASES_FIRST + aliasIndex, out, size);
}
}   // namespace

void G_ResetEventCarriers()
{
    g_bulletHitCarriers = 0;
}

int G_GetBulletHitCarrierCount()
{
    return g_bulletHitCarriers;
}

bool G_IsScratchEntity(const GameEntity *ent)
{
    return ent == &g_scratchEntity;
}

GameEntity *G_TempEntity(const float origin[3], int event)
{
    const bool capped = event == EV_BULLET_HIT && SV_CountRemoteClients();
    if (capped && g_bulletHitCarriers >= MAX_BULLET_HIT_CARRIERS)
    {
        g_scratchEntity.clientMask[0] = 0;
        g_scratchEntity.clientMask[1] = 0;
        return &g_scratchEntity;
    }
    GameEntity *ent = G_Spawn();
    if (capped)
        ++g_bulletHitCarriers;   // counted once the carrier exists: a full pool takes no place
    ent->s.eType = ET_EVENTS + (event & 0xff);
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, scr_const.tempEntity, &ent->classname);
    ent->eventFlags = EVENTFLAG_FREE_AFTER_EVENT;
    ent->eventTime = level.time;
    // A float of 2^23 or more is whole already; only smaller ones go through
    // an int, so a script's huge or undefined position never converts.
    float snapped[3];
    for (int i = 0; i < 3; ++i)
        snapped[i] = fabsf(origin[i]) < 8388608.0f ? (float)(int)origin[i] : origin[i];
    G_SetOrigin(ent, snapped);
    SV_LinkEntity(ent);
    return ent;
}

void G_FreeEventCarrier(GameEntity *ent)
{
    // The scratch entity holds no slot: freeing it would free slot 0.
    if (ent == &g_scratchEntity)
        return;
    if (ent->s.eType == ET_EVENTS + EV_BULLET_HIT && g_bulletHitCarriers > 0)
        --g_bulletHitCarriers;
    G_FreeEntity(ent);
}

void G_AddEvent(GameEntity *ent, int event, int eventParm)
{
    if (ent->client)
        BG_AddPredictableEventToPlayerstate(event, eventParm, &ent->client->ps);
    else
    {
        EntityState &s = ent->s;
        const int slot = s.eventSequence & (ENTITY_STATE_EVENT_SLOTS - 1);
        s.events[slot] = event & 0xff;
        s.eventParms[slot] = eventParm & 0xffff;
        s.eventSequence = (s.eventSequence + 1) & 0xff;
    }
    ent->eventTime = level.time;
}

void G_AddPlayerStateEvent(GameEntity *ent, int event, int eventParm)
{
    if (ent->client)
        BG_AddPredictableEventToPlayerstate(event, eventParm, &ent->client->ps);
}

void G_PlaySoundAlias(GameEntity *ent, int aliasIndex)
{
    if (aliasIndex)
        G_AddEvent(ent, EV_SOUND_ALIAS, aliasIndex);
}

int G_PlaySoundAliasByName(int entityNumber, SoundAliasList *aliasList)
{
    if (!aliasList || entityNumber < 0 || entityNumber >= MAX_GENTITIES)
        return 0;
    const int index = G_SoundAliasIndexPermanent(SND_AliasListName(aliasList));
    if (index)
        G_AddEvent(&g_entities[entityNumber], EV_SOUND_ALIAS, index);
    return 0;
}

void G_SetSoundNotify(GameEntity *ent, int aliasIndex, uint16_t notify, bool keep)
{
    if (notify)
        Scr_AddRefToStringId(notify, SCRIPTINSTANCE_SERVER);
    char error[SOUND_NOTIFY_ERROR_SIZE];
    error[0] = 0;
    if (ent->soundNotify)
    {
        Scr_NotifyEntity(SCRIPTINSTANCE_SERVER, ent->s.number, 0, ent->soundNotify, 0);
        if (!(ent->soundNotifyKeep && keep))
        {
            char oldAlias[ALIAS_NAME_SIZE], newAlias[ALIAS_NAME_SIZE];
            AliasName(ent->soundAlias, oldAlias, sizeof(oldAlias));
            AliasName(aliasIndex, newAlias, sizeof(newAlias));
            const Vec3 &o = ent->currentOrigin;
            snprintf(error, sizeof(error),
                     "issued a second playsound with notification string before the first finished on entity %i "
                     "classname %s targetname %s location %g %g %g old string %s alias %s at time %i new string %s "
                     "alias %s at time %i\n",
                     ent->s.number, TextOrUndefined(ent->classname), TextOrUndefined(ent->targetname), o.x, o.y, o.z,
                     TextOrUndefined(ent->soundNotify), oldAlias, ent->soundStartTime, TextOrUndefined(notify),
                     newAlias, level.time);
        }
    }
    // The new sound is recorded before the error leaves: the old notify's
    // reference is not kept and the new one is not lost.
    if (ent->soundNotify)
        Scr_ReleaseString(ent->soundNotify, SCRIPTINSTANCE_SERVER);
    ent->soundNotify = notify;
    ent->soundAlias = (uint16_t)aliasIndex;
    ent->soundStartTime = SND_GetSoundTime();
    ent->soundDuration = -1;
    ent->soundNotifyKeep = keep ? 1 : 0;
    if (error[0])
        Scr_Error(SCRIPTINSTANCE_SERVER, error, false);
}

void G_SetOrigin(GameEntity *ent, const float origin[3])
{
    SetStationary(&ent->s.lerp.pos, origin);
    ent->currentOrigin = Vec3Make(origin[0], origin[1], origin[2]);
}

void G_SetAngle(GameEntity *ent, const float angles[3])
{
    SetStationary(&ent->s.lerp.apos, angles);
    ent->currentAngles = Vec3Make(angles[0], angles[1], angles[2]);
}
