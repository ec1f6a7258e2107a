// The sentient pool: taking and giving back the records that players and
// actors carry for the AI, the references between them, and iteration by
// team.
#include "game/g_local.h"

#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/scr/g_scr_load_local.h"

// Manages a fixed array of sentient records, where inUse tells taken slots from free ones.
// Sentient_Alloc hands out the first free slot, and Sentient_Free unties the record from its
// enemy, its node and the other sentients before giving it back. Sentient_SetEnemy keeps each
// enemy's attackerCount in step with the enemy handles, and the freeing path relies on that count.
// Iteration walks the slots in order, filtered by a mask of teams.
Sentient g_sentients[SENTIENT_POOL_SIZE];
uint8_t g_sentientSaveBlock[SENTIENT_SAVE_BLOCK_SIZE];

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int AI_EVENT_ENEMY_HELD = 4;   // the sentient has had its enemy for a second

int SlotOf(const Sentient *sentient)
{
    // The pointer must lie inside g_sentients; the slot also indexes the list of handles to this
    // sentient.
    return (int)(sentient - g_sentients);
}

bool TeamInMask(const Sentient &sentient, int teamMask)
{
    // The range test comes first because shifting by a negative amount or by 32 is undefined. Team
    // 2 matches a mask with the value 4 set.
    return sentient.team >= 0 && sentient.team < 32 && (teamMask & (1 << sentient.team));
}

Sentient *FirstFrom(int slot, int teamMask)
{
    for (int i = slot; i < SENTIENT_POOL_SIZE; ++i)
        if (g_sentients[i].inUse && TeamInMask(g_sentients[i], teamMask))
            return &g_sentients[i];
    return nullptr;
}

Sentient *SentientOf(GameEntity *ent)
{
    return ent ? ent->sentient : nullptr;
}
}   // namespace

void Sentient_InitPool()
{
    memset(g_sentientSaveBlock, 0, sizeof(g_sentientSaveBlock));
    // Only the mark is cleared; Sentient_Alloc wipes the rest when a slot is taken.
    for (Sentient &sentient : g_sentients)
        sentient.inUse = 0;
    Actor_ForgetThreatBiasGroups();
    level.sentients = g_sentients;
    G_SetSentientPool(g_sentients, sizeof(Sentient));
}

Sentient *Sentient_Alloc()
{
    for (Sentient &sentient : g_sentients)
    {
        if (sentient.inUse)
            continue;
        // Removes what the former user left, so the owner and the handles start empty. The caller
        // has to set the owner.
        memset(&sentient, 0, sizeof(sentient));
        sentient.inUse = 1;
        return &sentient;
    }
    Com_DevPrintf(CON_CHANNEL_SERVER, "Sentient allocation failed\n");
    return nullptr;
}

void Sentient_Free(Sentient *sentient)
{
    GameEntity *ent = sentient->ent;
    if (ent)
        G_ClearReferencesToEntity(ent);
    // Must run while the enemy handle is still set, since it lowers that enemy's attacker count.
    Sentient_Dissociate(sentient);
    if (ent)
        ent->sentient = nullptr;
    EntHandle_DissociateList(&g_sentientHandleListHeads[SlotOf(sentient)]);
    EntHandle_SetEnt(&sentient->syncedmeleetarget, nullptr);
    EntHandle_SetEnt(&sentient->enemy, nullptr);
    EntHandle_SetEnt(&sentient->entityTarget, nullptr);
    // Last, so that the slot counts as taken until its ties are gone.
    sentient->inUse = 0;
}

void G_EntFreeSentient(GameEntity *ent)
{
    // Restores the link back to the entity, which Sentient_Free needs to clear references to it.
    // The entity must have a sentient.
    ent->sentient->ent = ent;
    Sentient_Free(ent->sentient);
    ent->sentient = nullptr;
}

void Sentient_Dissociate(Sentient *sentient)
{
    // Read before the handle is cleared below. An enemy without a sentient has no count, hence the
    // separate test that follows.
    if (Sentient *enemy = SentientOf(EntHandle_GetEnt(&sentient->enemy)))
        enemy->attackerCount -= 1;
    if (EntHandle_GetEnt(&sentient->enemy))
    {
        sentient->enemyAcquiredTime = 0;
        EntHandle_SetEnt(&sentient->enemy, nullptr);
        if (sentient->ent && sentient->ent->actor)
            Actor_ResetEnemyState(sentient->ent->actor);
    }
    if (sentient->node)
        Path_RelinquishNode(sentient, 0);
    sentient->node = nullptr;
    sentient->team = SENTIENT_TEAM_DEAD;
    for (Sentient &other : g_sentients)
        if (other.inUse && &other != sentient)
            Sentient_ClearReferencesTo(&other, sentient);
}

void Sentient_ClearReferencesTo(Sentient *sentient, Sentient *gone)
{
    GameEntity *owner = sentient->ent;
    GameEntity *goneEnt = gone->ent;
    if (owner && owner->actor)
    {
        Actor_ForgetSentient(owner->actor, gone);
        if (goneEnt && EntHandle_GetEnt(&sentient->enemy) == goneEnt)
            Actor_StopTrackingEnemyEye(owner->actor);
    }
    // A grenade owner that is going away is replaced by the world, so that its number cannot later
    // name another entity.
    if (owner && owner->client && goneEnt && owner->client->ps.throwBackGrenadeOwner == goneEnt->s.number)
        owner->client->ps.throwBackGrenadeOwner = ENTITYNUM_WORLD;
    if (!goneEnt)
        return;
    // The attacker is kept as the entity itself: left set, the pain and the
    // delayed death would name whoever takes the entity's slot next.
    if (sentient->attacker == goneEnt)
        sentient->attacker = nullptr;
    for (int &num : sentient->recentEnts)
        if (num == goneEnt->s.number)
            num = 0;
}

Sentient *Sentient_FirstSentient(int teamMask)
{
    return FirstFrom(0, teamMask);
}

// Uses only the address of the current record, so a loop may free that sentient and still go on.
Sentient *Sentient_NextSentient(Sentient *sentient, int teamMask)
{
    return FirstFrom(SlotOf(sentient) + 1, teamMask);
}

void Sentient_SetEnemy(Sentient *sentient, GameEntity *enemy, bool notify)
{
    GameEntity *old = EntHandle_GetEnt(&sentient->enemy);
    // Reports once that the enemy has been held for a second, then clears the time. An enemy set
    // at 5000 gets the time 6000, so a call with the same enemy reports at 6000 but not at 5500.
    if (notify && old && sentient->enemyAcquiredTime && sentient->enemyAcquiredTime <= level.time)
    {
        Actor_SentientEvent(sentient, AI_EVENT_ENEMY_HELD);
        sentient->enemyAcquiredTime = 0;
    }
    if (old == enemy)
        return;
    if (old)
    {
        if (notify && sentient->enemyAcquiredTime)
            Actor_SentientEvent(sentient, AI_EVENT_ENEMY_HELD);
        sentient->enemyAcquiredTime = 0;
        if (Sentient *oldSentient = SentientOf(old))
            oldSentient->attackerCount -= 1;
    }
    if (Sentient *newSentient = SentientOf(enemy))
    {
        // Paired with the decrement for the old enemy above and the one in Sentient_Dissociate.
        newSentient->attackerCount += 1;
        sentient->enemyAcquiredTime = level.time + 1000;
    }
    else
    {
        sentient->enemyAcquiredTime = 0;
    }
    EntHandle_SetEnt(&sentient->enemy, enemy);
    if (notify && sentient->ent && Scr_IsActive())
        Scr_NotifyEntity(kInst, sentient->ent->s.number, 0, scr_const.enemy, 0);
    Actor *actor = sentient->ent ? sentient->ent->actor : nullptr;
    if (!actor)
        return;
    Actor_ResetEnemyState(actor);
    // Only an enemy with a sentient has an eye position to follow.
    if (Actor_TracksEnemyEye(actor) && SentientOf(enemy))
    {
        Vec3 eye;
        Sentient_GetEyePosition(SentientOf(enemy), &eye);
        Actor_SetEnemyEyeTarget(actor, eye);
    }
    else
    {
        Actor_StopTrackingEnemyEye(actor);
    }
}

// A moved owner's cached node is searched for again.
void Sentient_InvalidateNearestNode(Sentient *sentient)
{
    sentient->nearestNodeValid = 0;
}

// Gives each entity its turn once a second, 50 ms apart by number: entity 3 is due at 850, as 150
// + 850 = 1000. This needs level.time to land on multiples of 50. Forcing only records the
// request, which waits for that turn.
bool Sentient_ShouldRepath(Sentient *sentient, bool force)
{
    if (force)
        sentient->repathRequested = 1;
    const int entnum = sentient->ent ? sentient->ent->s.number : 0;
    if ((entnum * 50 + level.time) % 1000)
        return false;
    if (sentient->repathRequested)
    {
        sentient->repathRequested = 0;
        return true;
    }
    // Without a request, a new path is wanted when there is no nearest node or that node is not
    // marked as held.
    return !sentient->nearestNode || sentient->nearestNode->freeTime != PATH_FREE_TIME_HELD;
}

int Sentient_EnemyTeam(int team)
{
    if (team == SENTIENT_TEAM_AXIS)
        return SENTIENT_TEAM_ALLIES;
    if (team == SENTIENT_TEAM_ALLIES)
        return SENTIENT_TEAM_AXIS;
    // Teams other than axis and allies have no single opponent.
    return -1;
}
