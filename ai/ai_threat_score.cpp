// The threat score of one sentient for one actor: the sight, accuracy,
// distance, attacker, enemy, covering-fire and flashbang terms on top of the
// script's biases.
#include "ai/ai_threat.h"

#include <math.h>

#include "ai/ai_threat_local.h"
#include "core/dvar.h"
#include "game/g_sentient.h"
#include "game/scr/g_scr_precache.h"
#include "gameshared/bg_misc.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
enum
{
    SHELLSHOCK_SCREEN_FLASHED = 1,
    ACTOR_SPECIES_DOG = 1,
};
constexpr float kEnemyNearLastKnownSq = 64.0f * 64.0f;
constexpr float kDistanceReach = 10000.0f;
constexpr float kDistanceScale = 0.00003f;
constexpr float kCoveringFireMinDist = 256.0f;
constexpr float kSuppressedMeter = 0.25f;
constexpr float kWoundedPlayerFraction = 0.8f;
constexpr int kCoveringFirePenalty = -3000;
constexpr int kCrowdedPenalty = -10000;

float Distance(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

float DistanceSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The enemy counts as known while it stands where it was last known and the
// actor's node sees its node.
bool EnemyStillKnown(Actor *actor, Sentient *enemy, const ActorSentientInfo &info)
{
    if (DistanceSq(enemy->ent->currentOrigin, info.lastKnownPos) >= kEnemyNearLastKnownSq)
        return false;
    PathNode *own = actor->sentient->node ? actor->sentient->node : Sentient_NearestNode(actor->sentient);
    PathNode *theirs = Sentient_NearestNode(enemy);
    return own && theirs && Path_NodesVisible(Path_NodeIndex(own), Path_NodeIndex(theirs));
}

int AccuracyTerm(Actor *actor, Sentient *target, float distance)
{
    const float own = Actor_GetAccuracyAtDistance(actor->sentient, distance);
    const float theirs = Actor_GetAccuracyAtDistance(target, distance);
    // The graphs' values come from files: a difference past what an int
    // holds is clamped before it is converted, and two infinite ones leave
    // no number, which tells neither side's fire apart.
    const float a = (own - theirs) * -100.0f;
    if (a >= 1000.0f)
        return 1000;
    if (a <= -500.0f)
        return -500;
    if (isnan(a))
        return 0;
    return (int)a;
}

int DistanceTerm(float distance)
{
    if (distance >= kDistanceReach)
        return 0;
    const float left = kDistanceReach - distance;
    return (int)lroundf(kDistanceScale * left * left);
}

int AttackerTerm(Actor *actor, Sentient *target, bool isEnemy)
{
    const int attackers = target->attackerCount - (isEnemy ? 1 : 0);
    int term = -150 * attackers;
    if (term < -1000)
        term = -1000;
    GameEntity *meleeTarget = EntHandle_GetEnt(&target->syncedmeleetarget);
    if (meleeTarget && meleeTarget != actor->ent)
        term += kCrowdedPenalty;
    if (Dvar_GetBool("zombiemode") && actor->type == ACTOR_SPECIES_DOG && !isEnemy &&
        attackers >= Dvar_GetInt("ai_maxAttackerCount"))
        term += kCrowdedPenalty;
    return term;
}

int EnemyTerm(const Sentient *target, bool known, bool recent)
{
    if (!known)
        return recent ? 200 : 100;
    const GameEntity *ent = target->ent;
    if (ent->client && (float)ent->health < kWoundedPlayerFraction * (float)ent->maxhealth)
        return 1000;
    return 500;
}

bool IsFlashed(const Sentient *target, int now)
{
    const GameEntity *ent = target->ent;
    if (ent->actor)
        return ent->actor->flashbanged != 0;
    if (!ent->client)
        return false;
    const PlayerState &ps = ent->client->ps;
    if (!(ps.pm_flags & PMF_SHELLSHOCKED) || ps.shellshockTime + ps.shellshockDuration <= now)
        return false;
    const ShellShockParams *shock = G_GetShellShockParams(ps.shellshockIndex);
    return shock && shock->screenType == SHELLSHOCK_SCREEN_FLASHED;
}
}   // namespace

// Covering fire. The steps below are kept as they stand although they do the
// contrary of what the rule is said to do (keep the choice among the enemies
// the actor suppresses, mark all others down by 3000): a target whose meter
// is above 0.25, one being suppressed, takes the -3000 and an unsuppressed
// target none.
int ai_threat::CoveringFireThreat(Actor *actor, Sentient *target)
{
    if (!actor->providecoveringfire || Actor_IsMoving(actor))
        return 0;
    Actor *other = target->ent ? target->ent->actor : nullptr;
    if (!other || other->ignoresuppression)
        return kCoveringFirePenalty;
    const int state = Actor_GetCurrentState(other);
    if (state == AIS_PAIN || state == AIS_DEATH)
        return kCoveringFirePenalty;
    if (other->suppressionmeter <= kSuppressedMeter)
        return 0;
    if (const PathNode *node = target->node)
    {
        if (Actor_ClaimedNodeHolds(other))
        {
            const Vec3 &at = actor->ent->currentOrigin;
            if ((at.x - node->origin.x) * node->forward[0] + (at.y - node->origin.y) * node->forward[1] < 0.0f)
                return 0;
        }
    }
    if (other->suppressionstarttime < 1 && Actor_IsMoving(other))
        return 0;
    return kCoveringFirePenalty;
}

int32_t Actor_ThreatOfSentient(Actor *actor, Sentient *target)
{
    const int now = G_LevelTime();
    const ActorSentientInfo &info = ai_threat::InfoOf(actor, target);
    if (actor->pacifist && !(info.lastAttackTime && now - info.lastAttackTime < actor->pacifistwait))
        return ACTOR_THREAT_NONE;
    const int32_t bias = Actor_GetThreatBias(target->threatbiasgroup, actor->sentient->threatbiasgroup);
    if (bias == THREAT_BIAS_IGNORE)
        return ACTOR_THREAT_NONE;
    const float distance = Distance(actor->ent->currentOrigin, info.lastKnownPos);
    const bool isEnemy = target->ent && EntHandle_GetEnt(&actor->sentient->enemy) == target->ent;
    bool known = info.visible != 0;
    if (!known)
        known = isEnemy ? EnemyStillKnown(actor, target, info) : now - info.lastKnownTime < ai_threat::kKnownWindowMsec;
    const bool recent = !known && isEnemy && now - info.lastKnownTime < ai_threat::kKnownWindowMsec;

    int score = target->threatbias + bias;
    score += info.visible ? 1000 : known ? 500 : recent ? 250 : 0;
    if (known || recent)
        score += AccuracyTerm(actor, target, distance);
    score += DistanceTerm(distance);
    score += AttackerTerm(actor, target, isEnemy);
    if (isEnemy)
        score += EnemyTerm(target, known, recent);
    if (distance > kCoveringFireMinDist)
        score += ai_threat::CoveringFireThreat(actor, target);
    if (IsFlashed(target, now))
        score += 200;
    return score;
}
