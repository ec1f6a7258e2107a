// The corpse list: which slot a new body takes (a free one, else the one the
// player is least likely to notice), how a finished dead actor becomes a
// plain body entity, the body's think, the limit that follows
// "ai_corpseCount", and the bodies kept after a saved game is read.
#include "ai/ai_actor_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "game/g_taglink.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
// Bodies whose distances from the player's eye differ by less than this
// keep their slot order when the list is trimmed after a load.
const float kTrimDistanceEpsilon = 0.000002f;

struct CorpseList
{
    ActorCorpseInfo slots[AI_MAX_CORPSES];
    int limit;
    CorpseList()
    {
        for (ActorCorpseInfo &slot : slots)
        {
            memset(&slot, 0, sizeof(slot));
            slot.entnum = -1;
        }
        limit = 0;
    }
};
CorpseList s_corpses;

int ClampLimit(int count)
{
    return count < 0 ? 0 : (count > AI_MAX_CORPSES ? AI_MAX_CORPSES : count);
}

bool HoldsEntity(int slot)
{
    const int n = s_corpses.slots[slot].entnum;
    return n >= 0 && n < MAX_GENTITIES;
}

// The slot's body goes; freeing the entity also empties the slot.
void FreeSlot(int slot)
{
    ActorCorpseInfo &info = s_corpses.slots[slot];
    if (HoldsEntity(slot))
        G_FreeEntity(&g_entities[info.entnum]);
    info.entnum = -1;
}

// Where the player looks from and toward. The forward is horizontal unless
// the player looks straight up or down; without a player the world origin
// looks along +y.
struct PlayerView
{
    Vec3 eye;
    Vec3 forward;
    bool horizontal;
};

PlayerView ViewOfPlayer()
{
    PlayerView view = {{0, 0, 0}, {0, 1, 0}, true};
    GameEntity *player = G_FindByClassname(scr_const.player);
    if (!player)
        return view;
    if (player->sentient)
        Sentient_GetEyePosition(player->sentient, &view.eye);
    else
        view.eye = player->currentOrigin;
    if (!player->client)
        return view;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    BG_GetPlayerViewDirection(&player->client->ps, &forward, &right, &up);
    Vec3 flat = {forward.x, forward.y, 0.0f};
    if (Vec3Normalize(flat) == 0.0f)
    {
        view.forward = forward;
        view.horizontal = false;
    }
    else
    {
        view.forward = flat;
    }
    return view;
}

Vec3 FromEye(const PlayerView &view, const Vec3 &point)
{
    Vec3 v = Vec3Sub(point, view.eye);
    if (view.horizontal)
        v.z = 0.0f;
    return v;
}

// The candidate of one kind with the largest squared distance.
struct Farthest
{
    int slot = -1;
    float distSq = -1.0f;
    void Offer(int candidate, float dd)
    {
        if (dd > distSq)
        {
            slot = candidate;
            distSq = dd;
        }
    }
};
}   // namespace

void Actor_InitCorpses()
{
    for (ActorCorpseInfo &slot : s_corpses.slots)
    {
        slot.entnum = -1;
        memset(&slot.pose, 0, sizeof(slot.pose));
    }
    s_corpses.limit = ClampLimit(Dvar_GetInt("ai_corpseCount"));
}

void Actor_AllocCorpseAnimTrees()
{
    XAnim *anims = g_scr_data.genericHumanTree;
    for (ActorCorpseInfo &slot : s_corpses.slots)
        slot.tree = anims ? Com_AllocAnimTree(anims) : nullptr;
}

ActorCorpseInfo *Actor_GetCorpseInfo(int slot)
{
    return slot >= 0 && slot < AI_MAX_CORPSES ? &s_corpses.slots[slot] : nullptr;
}

int ActorCorpse_SlotOf(const GameEntity *ent)
{
    if (!ent)
        return -1;
    const int number = ent->s.number;
    const int stored = ent->s.lerp.u.actor.index.corpseNum;
    if (stored >= 0 && stored < AI_MAX_CORPSES && s_corpses.slots[stored].entnum == number)
        return stored;
    for (int slot = 0; slot < AI_MAX_CORPSES; ++slot)
    {
        if (s_corpses.slots[slot].entnum == number)
            return slot;
    }
    return -1;
}

int ActorCorpse_AllocSlot()
{
    const PlayerView view = ViewOfPlayer();
    const int limit = s_corpses.limit;
    if (limit <= 0)
        return -1;
    for (int slot = 0; slot < limit; ++slot)
    {
        if (!HoldsEntity(slot))
            return slot;
    }

    Farthest behind;
    Farthest aside;
    Farthest any;
    for (int slot = 0; slot < limit; ++slot)
    {
        const GameEntity &body = g_entities[s_corpses.slots[slot].entnum];
        const Vec3 v = FromEye(view, body.currentOrigin);
        const float s = Vec3Dot(v, view.forward);
        const float dd = Vec3LengthSq(v);
        if (s < 0.0f)
            behind.Offer(slot, dd);
        if (s * s <= 0.5f * dd)   // at least 45 degrees off the view
            aside.Offer(slot, dd);
        any.Offer(slot, dd);
    }
    const int chosen = behind.slot >= 0 ? behind.slot : (aside.slot >= 0 ? aside.slot : any.slot);
    FreeSlot(chosen);
    return chosen;
}

bool Actor_BecomeCorpse(GameEntity *ent)
{
    Actor *actor = ent ? ent->actor : nullptr;
    if (!actor)
        return false;
    const int slot = ActorCorpse_AllocSlot();
    if (slot < 0)
        return false;

    const ActorProne prone = actor->prone;
    bool tilt = !BG_ActorIsProne(&actor->prone, G_LevelTime()) && actor->animMode != AI_ANIM_NOPHYSICS &&
                !ent->tagInfo;
    const int actorSlot = Actor_SlotNumber(actor);
    XAnimTree *actorTree = Actor_GetAnimTreeForActor(actor);
    Actor_RemoveEventListener(ent->s.number);
    Actor_Free(actor);

    ent->handler = ACTOR_HANDLER_CORPSE;
    ent->contents = AI_CORPSE_CONTENTS;
    ent->s.eType = ET_ACTOR_CORPSE;
    ent->clipmask = AI_CORPSE_CLIP_MASK;
    ent->physicsObject = 1;
    const int trType = ent->s.lerp.pos.trType;
    if (trType >= TR_XY_LINEAR_ALT && trType <= TR_RAGDOLL)
        tilt = false;   // it keeps the motion it has
    else
        G_SetOrigin(ent, &ent->currentOrigin.x);

    ActorCorpseInfo &info = s_corpses.slots[slot];
    Actor_SetSlotAnimTree(actorSlot, info.tree);
    info.tree = actorTree;
    info.entnum = ent->s.number;
    ent->s.lerp.u.actor.index.corpseNum = slot;

    Scr_NotifyEntity(kInst, ent->s.number, 0, scr_const.death, 0);
    Scr_RemoveEntityObject(0, ent->s.number, kInst);
    G_DObjUpdate(ent);

    info.pose = prone;
    if (tilt && !info.pose.corpseTilt)
    {
        info.pose.corpseTilt = 1;
        info.pose.active = 1;
        info.pose.transitionStart = G_LevelTime();
        info.pose.transitionDuration = AI_CORPSE_TILT_MSEC;
        info.pose.groundPitch1 = 0.0f;
        info.pose.groundPitch2 = 0.0f;
        Actor_UpdateBodyTilt(ent);
    }
    SV_LinkEntity(ent);
    return true;
}

void ActorCorpse_Think(GameEntity *ent)
{
    ent->nextthink = G_LevelTime() + ACTOR_THINK_MSEC;
    if (!ent->tagInfo)
        return;
    // A body hanging from another entity's tag is placed where the tag is,
    // and lies still there: no motion for the clients to extrapolate.
    G_UpdateTagLinkedEntity(ent);
    for (int i = 0; i < 3; ++i)
    {
        ent->s.lerp.pos.trDelta[i] = 0.0f;
        ent->s.lerp.apos.trDelta[i] = 0.0f;
    }
}

void Actor_SetCorpseLimit(int count)
{
    count = ClampLimit(count);
    for (int slot = count; slot < s_corpses.limit; ++slot)
        FreeSlot(slot);
    s_corpses.limit = count;
}

int Actor_GetCorpseLimit()
{
    return s_corpses.limit;
}

void Actor_ClearAllCorpses()
{
    for (int slot = 0; slot < s_corpses.limit; ++slot)
        FreeSlot(slot);
}

int Actor_GetCorpseCount()
{
    int count = 0;
    for (int slot = 0; slot < AI_MAX_CORPSES; ++slot)
        count += HoldsEntity(slot) ? 1 : 0;
    return count;
}

void Actor_TrimCorpsesAfterLoad()
{
    int used[AI_MAX_CORPSES];
    float distSq[AI_MAX_CORPSES];
    int count = 0;
    Vec3 eye = {0, 0, 0};
    if (GameEntity *player = G_FindByClassname(scr_const.player))
    {
        if (player->sentient)
            Sentient_GetEyePosition(player->sentient, &eye);
        else
            eye = player->currentOrigin;
    }
    for (int slot = 0; slot < AI_MAX_CORPSES; ++slot)
    {
        if (!HoldsEntity(slot))
            continue;
        used[count] = slot;
        distSq[count] = Vec3DistanceSq(g_entities[s_corpses.slots[slot].entnum].currentOrigin, eye);
        ++count;
    }
    if (count <= AI_CORPSES_KEPT_AFTER_LOAD)
        return;
    // Nearest first; near-equal distances keep their slot order.
    for (int i = 1; i < count; ++i)
    {
        const int slot = used[i];
        const float dd = distSq[i];
        int j = i;
        for (; j > 0 && dd < distSq[j - 1] - kTrimDistanceEpsilon; --j)
        {
            used[j] = used[j - 1];
            distSq[j] = distSq[j - 1];
        }
        used[j] = slot;
        distSq[j] = dd;
    }
    for (int i = AI_CORPSES_KEPT_AFTER_LOAD; i < count; ++i)
        FreeSlot(used[i]);
}

XAnimTree *ActorCorpse_GetAnimTree(const GameEntity *corpse)
{
    // An entity the list does not hold has no corpse tree (never slot 0's).
    const int slot = ActorCorpse_SlotOf(corpse);
    return slot >= 0 ? s_corpses.slots[slot].tree : nullptr;
}

bool ActorCorpse_IsHuman(const GameEntity *corpse)
{
    return corpse->s.lerp.u.actor.species == ACTOR_SPECIES_HUMAN;
}

void ActorCorpse_ReleaseSlot(GameEntity *ent)
{
    const int slot = ActorCorpse_SlotOf(ent);
    if (slot >= 0)
        s_corpses.slots[slot].entnum = -1;
}
