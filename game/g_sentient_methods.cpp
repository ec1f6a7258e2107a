// The script methods of sentients: threat-bias groups, the nearest enemy's
// distance and the notarget flag.
#include "game/g_local.h"

#include "ai/ai.h"
#include "core/core.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
// Script methods called on an entity, each of which first turns the entity reference into its
// sentient through SentientForRef and does nothing more when that yields null. Results go back by
// being pushed on the server script stack. The closest-enemy query walks the opposing team in the
// sentient pool, while the group methods translate between script names and the group number kept
// in the sentient.
const int kInst = SCRIPTINSTANCE_SERVER;

const int FL_NOTARGET = 0x4;
// The square of 10000 units. It is both the answer when no enemy qualifies and a ceiling: an enemy
// 12000 units off (144000000) doesn't lower it.
const float NO_ENEMY_SQ_DIST = 100000000.0f;

// The class and range tests come before the array access, so a caller that gets a sentient may
// index g_entities with the same entnum.
Sentient *SentientForRef(scr_entref_t entref)
{
    if (entref.classnum == 0 && entref.entnum < MAX_GENTITIES && g_entities[entref.entnum].sentient)
        return g_entities[entref.entnum].sentient;
    Scr_ObjectError(kInst, "not a sentient");
    return nullptr;
}


float SquaredDistance(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
}   // namespace

void SentientCmd_GetEnemySqDist(scr_entref_t entref)
{
    if (SentientForRef(entref))
        Scr_Error(kInst, "GetEnemySqDist is depricated, use GetClosestEnemySqDist.\n", false);
}

void SentientCmd_GetClosestEnemySqDist(scr_entref_t entref)
{
    Sentient *self = SentientForRef(entref);
    if (!self)
        return;
    // A neutral caller, for one, has no enemy team: the method returns with nothing pushed, and a
    // shift by -1 is avoided.
    const int enemyTeam = Sentient_EnemyTeam(self->team);
    if (enemyTeam < 0)
        return;
    GameEntity *owner = &g_entities[entref.entnum];
    // Only an actor has awareness records; a player considers every enemy.
    const Actor *actor = owner->actor;
    float best = NO_ENEMY_SQ_DIST;
    for (Sentient *other = Sentient_FirstSentient(1 << enemyTeam); other;
         other = Sentient_NextSentient(other, 1 << enemyTeam))
    {
        if (!other->ent)
            continue;
        // Awareness is kept by pool slot, which the pointer difference from g_sentients gives.
        if (actor && Actor_GetSentientAwareness(actor, (int)(other - g_sentients)) <= 0)
            continue;
        if ((other->ent->flags & FL_NOTARGET) || other->ignoreme)
            continue;
        // The enemy's group goes first and the caller's second. Only the exact ignore value
        // excludes; a strongly negative bias still lets the enemy count.
        if (Actor_GetThreatBias(other->threatbiasgroup, self->threatbiasgroup) == THREAT_BIAS_IGNORE)
            continue;
        // Left squared, as the script name says: an enemy 300 units away along x and 400 along y
        // gives 250000.
        const float distSq = SquaredDistance(owner->currentOrigin, other->ent->currentOrigin);
        if (distSq < best)
            best = distSq;
    }
    Scr_AddFloat(kInst, best);
}

void SentientCmd_SetThreatBiasGroup(scr_entref_t entref)
{
    Sentient *self = SentientForRef(entref);
    if (!self)
        return;
    // Called without an argument, it puts the sentient back in the default group.
    if (!Scr_GetNumParam(kInst))
    {
        self->threatbiasgroup = 0;
        return;
    }
    const int group = Actor_FindThreatBiasGroup(Scr_GetConstString(kInst, 0));
    // Group 0 is a valid result, so only a negative one is an error, and the sentient then keeps
    // its former group.
    if (group < 0)
    {
        Scr_ParamErrorf(0, kInst, "Invalid threat bias group '%s'.\n", Scr_GetString(kInst, 0));
        return;
    }
    self->threatbiasgroup = group;
}

void SentientCmd_GetThreatBiasGroup(scr_entref_t entref)
{
    Sentient *self = SentientForRef(entref);
    if (!self)
        return;
    // The default group has name 0, which scripts receive as an empty string rather than as no
    // value.
    const ScrStringId name = Actor_GetThreatBiasGroupName(self->threatbiasgroup);
    if (name)
        Scr_AddConstString(kInst, name);
    else
        Scr_AddString(kInst, "");
}

void SentientCmd_IsNoTarget(scr_entref_t entref)
{
    // Reduces the flag bit to 1 or 0, so flags of 0x6 give 1, not 4. The sentient's ignoreme isn't
    // consulted here, though the closest-enemy search honours both.
    if (SentientForRef(entref))
        Scr_AddInt(kInst, (g_entities[entref.entnum].flags & FL_NOTARGET) ? 1 : 0);
}
