// An actor leaving the pool, and what other actors keep of others: freeing
// releases the slot, its sentient and every reference to it; sentients that
// leave are forgotten, knowledge is shared, enemies and script goals are
// looked up and set, and the pool is walked by team.
#include "ai/ai_actor_life_local.h"
#include "ai/ai_script_anim.h"

#include <string.h>

#include "game/game.h"
#include "server/server.h"

namespace
{
// Actor_Free takes an actor apart in a fixed order: first whatever still needs its entity and
// sentient, then the links from other actors, then the sentient, and last its own strings and
// handles. Actor_ForgetSentient does the opposite job, wiping one sentient from an actor that
// stays. Knowledge of sentients is indexed by their slot in g_sentients, so the same index means
// the same sentient in every actor. The remaining functions look up enemies, set script goals and
// walk the pool.
const int kInst = SCRIPTINSTANCE_SERVER;

// While set, Actor_ForgetSentient skips the threat update for actors whose entity is in use.
bool s_clearingForLoad;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each entry pairs a byte offset with the kind of reference held there, and REF_END must stay
// last. Plain pointers such as turret and blockedBy are not listed; they are cleared by hand.
#define ACTOR_REF(field, kind) {(int)offsetof(Actor, field), kind}
// The script strings and handles an actor holds, released when it goes.
const RecordRefField kActorRefFields[] = {
    ACTOR_REF(name, REF_SCRIPT_STRING),
    ACTOR_REF(weapon, REF_SCRIPT_STRING),
    ACTOR_REF(anim_pose, REF_SCRIPT_STRING),
    ACTOR_REF(damagelocation, REF_SCRIPT_STRING),
    ACTOR_REF(damageweapon, REF_SCRIPT_STRING),
    ACTOR_REF(damagemod, REF_SCRIPT_STRING),
    ACTOR_REF(goalEntity, REF_ENTHANDLE),
    ACTOR_REF(fixedNodeSafeVolume, REF_ENTHANDLE),
    ACTOR_REF(favoriteenemy, REF_SENTIENTHANDLE),
    ACTOR_REF(grenade, REF_ENTHANDLE),
    ACTOR_REF(throwMethod, REF_SCRIPT_STRING),
    ACTOR_REF(scriptstate, REF_SCRIPT_STRING),
    ACTOR_REF(lastscriptstate, REF_SCRIPT_STRING),
    ACTOR_REF(statechangereason, REF_SCRIPT_STRING),
    ACTOR_REF(pushEnt, REF_ENTHANDLE),
    ACTOR_REF(throwbackgrenadekilledoriginalowner, REF_ENTHANDLE),
    {0, REF_END},
};
#undef ACTOR_REF
#pragma GCC diagnostic pop

Actor *FirstFrom(int slot, int teamMask)
{
    // A start slot of 32 skips the loop and returns null, which is how a walk ends after the last
    // actor.
    for (int i = slot; i < AI_MAX_ACTORS; ++i)
    {
        if (g_actors[i].inUse && Actor_TeamInMask(g_actors[i], teamMask))
            return &g_actors[i];
    }
    return nullptr;
}

// Other actors' dodge, hit and blocked-by references to a freed actor go.
void ClearReferencesTo(const Actor *gone, int entnum)
{
    for (Actor &other : g_actors)
    {
        if (!other.inUse)
            continue;
        if (other.path.dodgeEntity == entnum)
            other.path.dodgeEntity = ACTOR_NONE_ENTNUM;
        if (other.physics.hitEntity == entnum)
            other.physics.hitEntity = ACTOR_NONE_ENTNUM;
        // Matched by pointer, so this works even when the freed actor has no entity and entnum is
        // -1.
        if (other.blockedBy == gone)
        {
            other.blockedBy = nullptr;
            other.blockedByEntity = nullptr;
        }
    }
}
}   // namespace

const RecordRefField *Actor_GetRefFields()
{
    return kActorRefFields;
}

void Actor_Free(Actor *actor)
{
    GameEntity *ent = actor->ent;
    Actor_DropPredictionOf(actor);
    if (Actor_HasPath(actor))
    {
        Actor_ClearPath(actor);
        Actor_InitPathBookkeeping(actor);
    }
    if (actor->turret)
    {
        // If someone else owns the turret by now, only the actor's pointer to it is dropped.
        if (EntHandle_GetEnt(&actor->turret->ownerNum) == ent)
            Actor_StopUsingTurret(actor);
        actor->turret = nullptr;
    }
    if (Scr_IsActive())
        Actor_KillAnimScript(actor);
    GameEntity *grenade = EntHandle_GetEnt(&actor->grenade);
    // Only a grenade this actor claims and that is still held goes with it; one already released
    // lives on.
    if (grenade && *G_GrenadeClaim(grenade).claimant == ent && (grenade->svFlags & GRENADE_SVF_HELD))
        G_FreeEntity(grenade);

    // This runs while the entity and sentient are still linked; the sentient itself is freed
    // further down.
    if (actor->sentient)
        Sentient_Dissociate(actor->sentient);
    ClearReferencesTo(actor, ent ? ent->s.number : -1);

    if (ent)
        ent->actor = nullptr;
    if (actor->sentient)
        Sentient_Free(actor->sentient);
    actor->sentient = nullptr;
    G_FreeFieldReferences(kActorRefFields, actor);
    if (ent)
        ent->s.lerp.u.actor.index.actorNum = ACTOR_FREED_NUM;
    // Cleared last, so the slot counts as taken until everything it held has been released.
    actor->inUse = 0;
}

void Actor_ForgetSentient(Actor *actor, const Sentient *gone)
{
    const int slot = (int)(gone - g_sentients);
    if (slot < 0 || slot >= ACTOR_SENTIENT_INFOS)
        return;
    memset(&actor->sentientInfo[slot], 0, sizeof(actor->sentientInfo[slot]));
    if (!s_clearingForLoad || !actor->ent || !actor->ent->inUse)
        Actor_UpdateThreat(actor);
    Sentient *self = actor->sentient;
    // Read after the threat update, which may already have chosen another enemy; then there is
    // nothing left to drop.
    GameEntity *enemy = self ? EntHandle_GetEnt(&self->enemy) : nullptr;
    if (!enemy || enemy != gone->ent)
        return;
    if (self->enemyAcquiredTime && self->enemyAcquiredTime <= G_LevelTime())
        self->enemyAcquiredTime = 0;
    // The count goes down together with the handle cleared below, so that it keeps matching the
    // actors that hold this enemy.
    if (enemy->sentient)
        enemy->sentient->attackerCount -= 1;
    EntHandle_SetEnt(&self->enemy, nullptr);
    if (Scr_IsActive() && actor->ent)
        Scr_NotifyEntity(kInst, actor->ent->s.number, 0, scr_const.enemy, 0);
    // Zero counts are enough to drop the cover nodes gathered so far; the old pointers stay in the
    // arrays unread.
    actor->coverCandidateCount = 0;
    actor->coverListCount = 0;
    actor->lastEnemySightPosValid = 0;
    Actor_UpdateLastEnemySightPos(actor);
}

void Actor_SetClearingForLoad(bool clearing)
{
    s_clearingForLoad = clearing;
}

void Actor_ShareSentientInfo(int sentientIndex, Actor *receiver, const Actor *giver)
{
    if (sentientIndex < 0 || sentientIndex >= ACTOR_SENTIENT_INFOS)
        return;
    // The mask has one bit per species of receiver: a dog, type 1, needs bit value 2.
    if (!(giver->shareSpeciesMask & (1 << receiver->type)))
        return;
    const ActorSentientInfo &from = giver->sentientInfo[sentientIndex];
    ActorSentientInfo &to = receiver->sentientInfo[sentientIndex];
    // Only newer knowledge is passed on: a giver at 5000 updates a receiver at 3000, never the
    // reverse. Visibility is not copied, since the receiver has not seen the sentient itself.
    if (from.lastKnownTime <= to.lastKnownTime)
        return;
    to.lastKnownTime = from.lastKnownTime;
    to.lastKnownPos = from.lastKnownPos;
    to.lastKnownNode = from.lastKnownNode;
    to.lastAttackTime = 0;
    to.attackableAfterTime = 0;
}

GameEntity *Actor_GetEnemyEntity(const Actor *actor)
{
    return actor->sentient ? EntHandle_GetEnt(&actor->sentient->enemy) : nullptr;
}

Sentient *Actor_GetEnemySentient(const Actor *actor)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    return enemy ? enemy->sentient : nullptr;
}

// With no enemy, out is returned unchanged, so the caller must fill it beforehand or check for an
// enemy first.
Vec3 *Actor_GetEnemyOrigin(const Actor *actor, Vec3 *out)
{
    if (GameEntity *enemy = Actor_GetEnemyEntity(actor))
        *out = enemy->currentOrigin;
    return out;
}

Vec3 *Actor_GetEnemyEyePos(const Actor *actor, Vec3 *out)
{
    GameEntity *enemy = Actor_GetEnemyEntity(actor);
    if (!enemy)
        return out;
    if (enemy->sentient)
        Sentient_GetEyePosition(enemy->sentient, out);
    else
        G_EntityCentroid(enemy, out);
    return out;
}

void Actor_SetScriptGoal(Actor *actor, const Vec3 &pos, const Vec3 &angles, PathNode *node)
{
    // A fixed position replaces a goal that follows an entity. Radius and height of the script
    // goal are left as they were.
    if (EntHandle_GetEnt(&actor->goalEntity))
        EntHandle_SetEnt(&actor->goalEntity, nullptr);
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    actor->requestarrivalnotify = 0;
    actor->runToFlag = 0;
    actor->scriptGoal.pos = pos;
    actor->scriptGoal.angles = angles;
    actor->scriptGoal.node = node;
    // The position serves as both corners of the box, so this tests a single point. A goal volume
    // that does not contain the new position is dropped.
    if (actor->scriptGoal.volume && !SV_EntityContact(&pos.x, &pos.x, actor->scriptGoal.volume))
        actor->scriptGoal.volume = nullptr;
}

Actor *Actor_FirstActor(int teamMask)
{
    return FirstFrom(0, teamMask);
}

Actor *Actor_NextActor(const Actor *actor, int teamMask)
{
    return FirstFrom(Actor_SlotNumber(actor) + 1, teamMask);
}

int Actor_GetEnemyTeam(int team)
{
    if (team == SENTIENT_TEAM_AXIS)
        return SENTIENT_TEAM_ALLIES;
    if (team == SENTIENT_TEAM_ALLIES)
        return SENTIENT_TEAM_AXIS;
    return SENTIENT_TEAM_FREE;
}

Actor *Actor_FromEntity(const GameEntity *ent)
{
    return ent ? ent->actor : nullptr;
}

void G_EntFreeActor(GameEntity *ent)
{
    // The entity must have an actor, as Actor_Free reads it at once.
    Actor_Free(ent->actor);
    ent->actor = nullptr;
}
