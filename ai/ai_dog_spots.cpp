// A dog's melee attack: the four spots around its enemy, one held by each
// dog at a time, the point it aims at (a moving player a quarter second
// ahead), and whether it can strike from where it stands.
#include "ai/ai_dog_local.h"

#include <math.h>

#include "ai/ai_actor_path_local.h"
#include "game/game.h"

namespace
{
enum
{
    DOG_SPOT_CONTENTS = 0x2800011,
    DOG_SPOT_BLOCK_CONTENTS = 0x20000,
    // The union of the two masks above (0x2800011 | 0x20000), so one strike sweep tests what the
    // spot search tests in two traces.
    DOG_STRIKE_CONTENTS = 0x2820011,
};
const float kDogReachBase = 15.0f;
const float kMovingPlayerReach = 15.0f;
const float kPlayerLeadSeconds = 0.25f;
const float kSyncedMeleeRaise = 64.0f;
const float kStrikeHeight = 80.0f;
const float kOwnSideCosine = 0.707f;
const float kGroundDrop = 60.0f;
const float kZombieGroundDrop = 90.0f;
const float kSpotDebugRadius = 15.0f;
// World axes +x, +y, -x, -y, which do not turn with the enemy. The index is also the index into
// the enemy's meleeAttackSpots.
const float kSpotDirections[SENTIENT_MELEE_SPOTS][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
const float kRed[4] = {1, 0, 0, 1};
const float kYellow[4] = {1, 1, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};

bool ZombieMode()
{
    return Dvar_GetBool("zombiemode");
}

// The 2-D unit vector from a to b; coincident points give (0, 0).
void UnitDir2D(const Vec3 &a, const Vec3 &b, float out[2])
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = sqrtf(dx * dx + dy * dy);
    if (len == 0.0f)
        len = 1.0f;
    out[0] = dx / len;
    out[1] = dy / len;
}

float Dist2DSq(const Vec3 &a, const Vec3 &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool Clear(const TraceResult &tr)
{
    return tr.fraction == 1.0f && !tr.startsolid && !tr.allsolid;
}

// The dog's box passes the entity given and its owner.
void TraceDogBox(TraceResult *tr, const Vec3 &from, const Vec3 &to, int passEntityNum, int contents)
{
    G_TraceCapsule(tr, from, kDogSpotMins, kDogSpotMaxs, to, passEntityNum, contents);
}

int DogNumber(const Actor *actor)
{
    return actor->ent ? actor->ent->s.number : 0;
}
}   // namespace

float Actor_Dog_GetTargetPos(Sentient *enemy, Actor *actor, Vec3 *target)
{
    GameEntity *ent = enemy->ent;
    *target = ent->currentOrigin;
    float reach = actor->meleeattackdist + kDogReachBase;
    if (ent->client)
    {
        Vec3 velocity;
        Sentient_GetVelocity(enemy, &velocity);
        // Only horizontal speed above 1 unit per second counts as moving, but the lead uses the
        // full velocity: 200 units per second shifts the aim by 50 units.
        if (velocity.x * velocity.x + velocity.y * velocity.y > 1.0f)
        {
            *target = Vec3Add(*target, Vec3Scale(velocity, kPlayerLeadSeconds));
            reach += kMovingPlayerReach;
        }
    }
    // The raise uses up 64 of the 80 units of height that Actor_Dog_CheckAttack allows, for a dog
    // level with its enemy.
    if (EntHandle_GetEnt(&enemy->syncedmeleetarget))
        target->z += kSyncedMeleeRaise;
    return reach;
}

bool Actor_Dog_FindAttackSpot(Actor *actor, const Vec3 &target, Vec3 *spot)
{
    Sentient *enemy = Actor_GetEnemySentient(actor);
    if (!enemy || !enemy->ent || !actor->ent)
        return false;
    const Vec3 origin = actor->ent->currentOrigin;
    const int self = DogNumber(actor);

    // The spots by how well they face the dog, best first; on equal scores
    // the later direction goes first.
    float toDog[2];
    UnitDir2D(target, origin, toDog);
    int order[SENTIENT_MELEE_SPOTS];
    float score[SENTIENT_MELEE_SPOTS];
    // Insertion sort, highest score first. With the dog due +x of the target the scores are 1, 0,
    // -1, 0 and the order becomes 0, 3, 1, 2.
    for (int i = 0; i < SENTIENT_MELEE_SPOTS; ++i)
    {
        const float s = kSpotDirections[i][0] * toDog[0] + kSpotDirections[i][1] * toDog[1];
        int k = i;
        for (; k > 0 && score[k - 1] <= s; --k)
        {
            score[k] = score[k - 1];
            order[k] = order[k - 1];
        }
        score[k] = s;
        order[k] = i;
    }

    // The dog's old claim goes before the search, so it holds at most one spot around this enemy,
    // and none when the search fails.
    for (int &slot : enemy->meleeAttackSpots)
    {
        if (slot == self)
        {
            slot = 0;
            break;
        }
    }

    const int pass = enemy->ent->s.number;
    const bool zombie = ZombieMode();
    const bool debug = Dvar_GetBool("ai_debugMeleeAttackSpots");
    Vec3 s = {0.0f, 0.0f, target.z};
    for (int k = 0; k < SENTIENT_MELEE_SPOTS; ++k)
    {
        const int dir = order[k];
        s.x = target.x + actor->meleeattackdist * kSpotDirections[dir][0];
        s.y = target.y + actor->meleeattackdist * kSpotDirections[dir][1];
        s.z = target.z;

        // A dog at least as near to the spot keeps it; a farther one loses it.
        const int holder = enemy->meleeAttackSpots[dir];
        // 0 marks a free spot. The range check comes before the number is used as an index into
        // g_entities, and a holder no longer in use does not block the spot.
        if (holder > 0 && holder < MAX_GENTITIES && holder != self)
        {
            const GameEntity *other = &g_entities[holder];
            if (other->inUse && Dist2DSq(other->currentOrigin, s) <= Dist2DSq(origin, s))
                continue;
        }

        TraceResult tr;
        // A trace from the spot to itself only asks whether the box starts inside something. If it
        // does, the sweep to the target is skipped and tr keeps its solid flags, so the spot fails
        // the Clear test below.
        TraceDogBox(&tr, s, s, pass, DOG_SPOT_BLOCK_CONTENTS);
        if (!tr.startsolid && !tr.allsolid)
            TraceDogBox(&tr, s, target, pass, DOG_SPOT_CONTENTS);
        bool groundMissing = false;
        Vec3 below = s;
        if (Clear(tr))
        {
            const float drop = zombie ? kZombieGroundDrop : kGroundDrop;
            below.z -= drop;
            TraceResult ground;
            TraceDogBox(&ground, s, below, pass, DOG_SPOT_CONTENTS);
            // Here a hit is wanted, unlike in Clear: a fraction of 1 means there is no ground
            // within the drop.
            if (ground.fraction < 1.0f && !ground.startsolid && !ground.allsolid)
            {
                // Only zombie mode moves the spot down: a hit halfway along the 90 units lowers it
                // by 45 - 1 = 44. Otherwise it keeps the target's height.
                if (zombie)
                    s.z = s.z - drop * ground.fraction + 1.0f;
                // This may overwrite a farther dog's number. That dog is not told; its next search
                // simply finds no claim of its own to clear.
                enemy->meleeAttackSpots[dir] = self;
                *spot = s;
                if (debug)
                {
                    const Vec3 up = {0.0f, 0.0f, 1.0f};
                    G_DebugCircle(s, up, kSpotDebugRadius, kYellow, 0, 0);
                    G_AddDebugString(s, kYellow, 0.7f, va("%i", self));
                    G_DebugLine(s, target, kGreen, 0);
                }
                return true;
            }
            groundMissing = true;
        }
        if (debug)
            G_DebugLine(s, groundMissing ? below : target, kRed, 0);
    }
    return false;
}

bool Actor_Dog_CheckAttack(Actor *actor, Sentient *enemy, bool *goalSet)
{
    Vec3 target;
    const float reach = Actor_Dog_GetTargetPos(enemy, actor, &target);
    *goalSet = false;
    const bool zombie = ZombieMode();
    // The code goal may still be the spot set by Actor_Dog_SetAttackGoal in an earlier think.
    // Leaving here keeps any spot already held.
    if (!zombie && !Actor_PointInGoal(target, &actor->codeGoal))
        return false;
    // Set even if no strike follows: UpdatePath in the think then paths to the code goal, and may
    // refresh that goal once if no path is found.
    actor->closeToEnemy = 1;
    actor->noPathReport = 1;

    const Vec3 origin = actor->ent->currentOrigin;
    bool close = fabsf(origin.z - target.z) <= kStrikeHeight && Dist2DSq(origin, target) <= reach * reach;
    Vec3 spot;
    // A spot is claimed even when the dog is too far away to strike, because it becomes the goal
    // to run to.
    if (Actor_Dog_FindAttackSpot(actor, target, &spot))
    {
        if (close)
        {
            // Only from the spot's own side: the dog does not strike across its enemy.
            float toSpot[2], toDog[2];
            UnitDir2D(target, spot, toSpot);
            UnitDir2D(target, origin, toDog);
            // The cosine limit is about 45 degrees. For a spot at (1, 0), a dog at direction (0.8,
            // 0.6) scores 0.8 and may strike; at (0.6, 0.8) it may not. A dog exactly on the
            // target scores 0.
            close = toSpot[0] * toDog[0] + toSpot[1] * toDog[1] > kOwnSideCosine;
        }
        Actor_Dog_SetAttackGoal(actor, spot);
        *goalSet = true;
        return close;
    }
    if (!close)
        return false;

    const int enemyNum = enemy->ent->s.number;
    TraceResult tr;
    // Without a spot, a dog in reach can still strike along an open line. Outside zombie mode the
    // sweep passes through the enemy and must be clear; in zombie mode it can hit the enemy, which
    // counts as success.
    TraceDogBox(&tr, origin, target, zombie ? (int)ENTITYNUM_NONE : enemyNum, DOG_STRIKE_CONTENTS);
    if (zombie && tr.hitType == CM_TRACE_HIT_ENTITY && tr.hitId == enemyNum)
        return true;
    return Clear(tr);
}

void Actor_Dog_SetAttackGoal(Actor *actor, const Vec3 &position)
{
    ActorGoal &goal = actor->codeGoal;
    goal.pos = position;
    goal.node = nullptr;
    goal.volume = nullptr;
    goal.radius = fmaxf(4.0f, actor->pathenemyfightdist);
    // Actor_Dog_PathToEnemy reads this kind to raise the goal position in zombie mode.
    actor->codeGoalKind = ACTOR_GOAL_KIND_ENEMY;
}

void Actor_Dog_ReleaseAttackSpots(const Actor *actor)
{
    if (actor->type != ACTOR_SPECIES_DOG)
        return;
    const int self = DogNumber(actor);
    // 0 means a free spot, so it cannot name a holder. A dog whose entity pointer is already null
    // also gives 0 and releases nothing, so call this while the pointer is still set.
    if (self <= 0)
        return;
    // All sentients are searched because Actor_Dog_FindAttackSpot clears only the claim around the
    // current enemy.
    for (Sentient &sentient : g_sentients)
        for (int &slot : sentient.meleeAttackSpots)
            if (slot == self)
                slot = 0;
}
