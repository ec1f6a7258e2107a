// The enemy choice: its schedule, the walk over the enemy team's sentients
// and the entity target, and the unattackable flags.
#include "ai/ai_threat.h"

#include "ai/ai_senses.h"
#include "ai/ai_threat_local.h"
#include "core/dvar.h"
#include "game/g_debug_draw.h"
#include "game/g_sentient.h"
#include "game/spawn/g_simple_spawns.h"

namespace
{
enum
{
    FL_NOTARGET = 0x4,
    EXPOSED_SUBSTATE_UNATTACKABLE = 101,
};
// One above ACTOR_THREAT_NONE, so it is never mistaken for the mark of a rejected candidate.
constexpr int32_t kNoBest = -2147483647;
constexpr int32_t kFavouriteScore = 2147483646;
// Brings scores to the scale of entityTargetWeight: a best score of 2500 becomes 0.5, which the
// weight must exceed.
constexpr float kEntityTargetScale = 0.0002f;
constexpr float kPotentialThreatLength = 32.0f;
const float kPotentialThreatColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// Handle numbers start at 1, with 0 for none. Only the range is checked; the caller just compares
// the resulting address.
const Sentient *SentientOfHandle(const SentientHandle &handle)
{
    if (handle.number == 0 || handle.number > SENTIENT_POOL_SIZE)
        return nullptr;
    return &g_sentients[handle.number - 1];
}

// Zero or a negative setting gives 0, which the callers take as an update on every call.
int ThreatUpdateInterval()
{
    const Dvar *dvar = gdvar.ai_threatUpdateInterval;
    const int interval =
        dvar && dvar->type == DVAR_TYPE_INT ? dvar->current.integer : Dvar_GetInt("ai_threatUpdateInterval");
    return interval > 0 ? interval : 0;
}

// Keeps each actor at its own phase of the interval: a late update does not
// shift the next one, a long pause skips to the next slot of the same phase.
bool ThreatUpdateDue(Actor *actor, int now)
{
    const int interval = ThreatUpdateInterval();
    if (interval == 0)
        return true;
    if (now < actor->nextThreatUpdate)
        return false;
    // With interval 500 and a slot at 1120, a call at 1150 sets 1620. A call at 3200 finds 1620
    // already past and sets 120 + 500 * 7 = 3620, still at phase 120.
    actor->nextThreatUpdate += interval;
    if (actor->nextThreatUpdate <= now)
        actor->nextThreatUpdate = actor->nextThreatUpdate % interval + interval * (now / interval + 1);
    return true;
}

void DrawPotentialThreat(const Actor *actor)
{
    if (!actor->sentient)
        return;
    Vec3 eye;
    Sentient_GetEyePosition(actor->sentient, &eye);
    if (actor->potentialThreatSet)
    {
        const Vec3 end{eye.x + actor->potentialThreatDir[0] * kPotentialThreatLength,
                       eye.y + actor->potentialThreatDir[1] * kPotentialThreatLength, eye.z};
        G_DebugLine(eye, end, kPotentialThreatColour, 0);
    }
    else
    {
        G_AddDebugString(eye, kPotentialThreatColour, 1.0f, "No Threat");
    }
}

// False for anything without a client, so actors are not left out by this rule.
bool IsPlayerNotPlaying(const Sentient *sentient)
{
    const GameClient *client = sentient->ent ? sentient->ent->client : nullptr;
    return client && client->sessionState != SESSION_PLAYING;
}

// The rules that leave a sentient out before it is scored.
bool SkippedOutright(Actor *actor, const Sentient *candidate)
{
    const ActorSentientInfo &info = ai_threat::InfoOf(actor, candidate);
    if (info.lastKnownTime <= 0 || !candidate->ent)
        return true;
    if ((candidate->ent->flags & FL_NOTARGET) || candidate->ignoreme)
        return true;
    // Actor_ThreatOfSentient rejects this bias too, but only after lastCandidateAware was written;
    // leaving the candidate out here keeps it from touching that field.
    if (Actor_GetThreatBias(candidate->threatbiasgroup, actor->sentient->threatbiasgroup) == THREAT_BIAS_IGNORE)
        return true;
    return IsPlayerNotPlaying(candidate);
}

// Time 0 stands for an event that never happened. The window includes its end: an age of 9999
// counts, 10000 does not.
bool Recent(int eventTime, int now)
{
    return eventTime != 0 && now - eventTime <= ai_threat::kSeenWindowMsec;
}
}   // namespace

// The slot is the sentient's index in g_sentients, so the pointer must come from that pool. Writes
// through the reference change the actor's own table.
ActorSentientInfo &ai_threat::InfoOf(Actor *actor, const Sentient *sentient)
{
    return actor->sentientInfo[sentient - g_sentients];
}

void Actor_InitThreat(Actor *actor)
{
    EntHandle_SetSentient(&actor->favoriteenemy, nullptr);
    Actor_InitThreatUpdateTime(actor);
}

void Actor_InitThreatUpdateTime(Actor *actor)
{
    const int interval = ThreatUpdateInterval();
    if (interval == 0)
    {
        actor->nextThreatUpdate = 0;
        return;
    }
    const int now = G_LevelTime();
    // 64 bits keep the product from overflowing. At time 1730 with interval 500, a draw of 16384
    // gives 1500 + 250 = 1750; a draw of 0 gives 1500, already past, so the first update is due at
    // once.
    const int64_t r = G_RandomDraw();
    actor->nextThreatUpdate = interval * (now / interval) + (int)((r * interval) >> 15);
}

// The time slot is used up before anything else is looked at, so an early return below also waits
// for the next slot.
void Actor_UpdateThreat(Actor *actor)
{
    const int now = G_LevelTime();
    if (!ThreatUpdateDue(actor, now))
        return;
    const Dvar *show = gdvar.ai_showPotentialThreatDir;
    if (show && show->type == DVAR_TYPE_BOOL ? show->current.enabled : Dvar_GetBool("ai_showPotentialThreatDir"))
        DrawPotentialThreat(actor);
    Sentient *self = actor->sentient;
    if (!self)
        return;
    if (self->ignoreall)
    {
        if (EntHandle_GetEnt(&self->enemy))
            Sentient_SetEnemy(self, nullptr, true);
        return;
    }
    GameEntity *entityTarget = EntHandle_GetEnt(&self->entityTarget);
    // A weight of exactly 1 takes the entity target without scoring anyone.
    if (entityTarget && self->entityTargetWeight == 1.0f)
    {
        Sentient_SetEnemy(self, entityTarget, true);
        return;
    }
    const int enemyTeam = Sentient_EnemyTeam(self->team);
    if (enemyTeam < 0)
        return;

    const Sentient *favourite = SentientOfHandle(actor->favoriteenemy);
    // Only a gunner manning its own turret treats every candidate as seen;
    // one merely assigned a turret (on its way, or off it in pain) does not.
    const bool onTurret = Actor_IsUsingTurret(actor);
    int32_t best = kNoBest;
    GameEntity *bestEntity = nullptr;
    // On a turret every candidate counts as seen, so only attackableAfterTime can make one
    // unaware; starting at true leaves such a candidate out even when there is no other.
    bool bestAware = onTurret;
    // Ends up describing the last candidate that passed SkippedOutright, not the one chosen.
    actor->lastCandidateAware = 0;
    for (Sentient *candidate = Sentient_FirstSentient(1 << enemyTeam); candidate;
         candidate = Sentient_NextSentient(candidate, 1 << enemyTeam))
    {
        if (SkippedOutright(actor, candidate))
            continue;
        const ActorSentientInfo &info = ai_threat::InfoOf(actor, candidate);
        const bool seen = onTurret || Recent(info.lastVisibleTime, now);
        const bool attacked = Recent(info.lastAttackTime, now);
        const bool aware = (seen || attacked) && info.attackableAfterTime <= now;
        actor->lastCandidateAware = aware ? 1 : 0;
        // Once an aware candidate is held, the unaware ones are not scored.
        if (!aware && bestAware)
            continue;
        // Being assigned a turret is enough here; the actor need not be using it.
        if (actor->turret && candidate->turretinvulnerability)
            continue;
        const int32_t score = Actor_ThreatOfSentient(actor, candidate);
        if (score == ACTOR_THREAT_NONE)
            continue;
        const bool isFavourite = candidate == favourite;
        // Awareness outranks score: an aware 800 replaces an unaware 3000, and the next aware one
        // must then beat 800. Equal scores keep the earlier. An aware favourite is held at a score
        // that others do not normally reach, but an unaware one still gives way to an aware
        // candidate.
        if (score > best || (aware && !bestAware) || isFavourite)
        {
            best = isFavourite ? kFavouriteScore : score;
            bestEntity = candidate->ent;
            bestAware = aware;
        }
    }
    // With no candidate, best scales to about -429497, so an ordinary weight wins; a held
    // favourite scales to about +429497 and keeps its place.
    if (entityTarget && self->entityTargetWeight > (float)best * kEntityTargetScale)
        bestEntity = entityTarget;
    // With neither a candidate nor a winning entity target this passes null, as the ignoreall case
    // does to drop the enemy.
    Sentient_SetEnemy(self, bestEntity, true);
}

void Actor_FlagEnemyUnattackable(Actor *actor)
{
    Sentient *self = actor->sentient;
    if (!self)
        return;
    GameEntity *enemy = EntHandle_GetEnt(&self->enemy);
    if (!enemy || !enemy->sentient || Actor_GetCurrentState(actor) != AIS_EXPOSED)
        return;
    // The largest int lies beyond any level time, so Actor_UpdateThreat treats this enemy as
    // unaware however recently it was seen. Off a turret it can still be chosen when no aware
    // candidate turns up.
    ai_threat::InfoOf(actor, enemy->sentient).attackableAfterTime = 2147483647;
    actor->subState[actor->stateLevel] = EXPOSED_SUBSTATE_UNATTACKABLE;
}

// Zero passes the attackableAfterTime test at once. What was seen or known of the sentients stays
// as it was, and the enemy itself changes only at the next threat update.
void Actor_ClearUnattackableFlags(Actor *actor)
{
    if (!actor->sentient)
        return;
    const int enemyTeam = Sentient_EnemyTeam(actor->sentient->team);
    if (enemyTeam < 0)
        return;
    for (Sentient *s = Sentient_FirstSentient(1 << enemyTeam); s; s = Sentient_NextSentient(s, 1 << enemyTeam))
        ai_threat::InfoOf(actor, s).attackableAfterTime = 0;
}
