// Spawning an actor: the entity becomes a soldier or dog with a slot of the
// actor pool and a sentient, dropped to the floor, with the defaults of a new
// actor; a forced spawn into a full pool evicts the actor the player is least
// likely to miss.
#include "ai/ai_actor_life_local.h"
#include "ai/ai_phys_local.h"
#include "ai/ai_script_anim.h"

#include <initializer_list>
#include <limits.h>
#include <string.h>

#include "game/game.h"
#include "server/server.h"

namespace
{
// Turns an entity into an actor and picks which actor gives way when the pool is full. Actor_Spawn
// drops the entity to the floor, takes a slot of g_actors and a sentient, ties the three together,
// then fills them in from two tables and the Init calls. Order matters, since later steps copy
// what earlier ones set, such as the sentient's team and the script goal. For a forced spawn into
// a full pool, FarthestFor walks the actors once per eviction pass, and freeing the chosen entity
// opens the way for a second allocation.
const int kInst = SCRIPTINSTANCE_SERVER;

// The values a freshly allocated actor starts with, before spawning fills in
// what depends on its entity. Offsets into the record, so the table reads as
// the list of defaults it is.
struct ActorDefault
{
    int offset;
    int size;   // 1, 4: an integer of that width; 0: a float
    float value;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The value travels as a float, which is exact for integers up to 2 to the 24th and for powers of
// two. INT_MIN is minus 2 to the 31st, so it survives, but a row with 16777217 would store
// 16777216.
#define ACTOR_INT(field, v) {(int)offsetof(Actor, field), (int)sizeof(Actor::field), (float)(v)}
#define ACTOR_FLOAT(field, v) {(int)offsetof(Actor, field), 0, (v)}
// Actor_Alloc applies these right after zeroing the record, so a field without a row starts at 0.
// The rows that store 0 matter only if Actor_InitDefaults is called on a record that was not
// cleared.
const ActorDefault kAllocDefaults[] = {
    ACTOR_FLOAT(fovcosine, 0.01f),
    ACTOR_FLOAT(maxsightdistsqrd, 67108864.0f),   // 8192 squared
    ACTOR_FLOAT(walkdist, 128.0f),
    ACTOR_FLOAT(interval, 96.0f),
    ACTOR_FLOAT(grenadeawareness, 0.33f),
    ACTOR_INT(stateStack[0], AIS_EXPOSED),
    ACTOR_INT(queuedStack[0], AIS_EXPOSED),
    ACTOR_INT(type, ACTOR_SPECIES_HUMAN),
    ACTOR_INT(shareSpeciesMask, -1),
    ACTOR_INT(traverseMode, 2),   // "nogravity"
    ACTOR_INT(codeOrient.mode, AI_ORIENT_FIXED),
    ACTOR_INT(scriptOrient.mode, AI_ORIENT_NONE),
    ACTOR_INT(lastMayMoveTime, INT_MIN),
    ACTOR_INT(pacifistwait, 20000),
    ACTOR_INT(ignoresuppression, 0),
    ACTOR_INT(suppressionwait, 2000),
    ACTOR_INT(suppressionduration, 5000),
    ACTOR_INT(suppressionstarttime, 0),
    ACTOR_INT(followmin, -5),
    ACTOR_INT(followmax, -1),
    ACTOR_FLOAT(badplaceawareness, 0.75f),
    ACTOR_INT(grenadethrowback, 1),
    ACTOR_INT(goodshootposvalid, 0),
};
const ActorDefault kSpawnDefaults[] = {
    ACTOR_FLOAT(accuracy, 0.2f),
    ACTOR_FLOAT(playerSightAccuracy, 1.0f),
    ACTOR_FLOAT(finalaccuracy, -6969.0f),   // not computed yet
    ACTOR_INT(accuracyKind, 4),
    ACTOR_INT(allowedStances, 7),
    ACTOR_INT(safetochangescript, 1),
    ACTOR_INT(ignoretriggers, 0),
    ACTOR_INT(pushable, 1),
    ACTOR_INT(dropweapon, 1),
    ACTOR_INT(drawoncompass, 1),
    ACTOR_INT(activatecrosshair, 1),
    ACTOR_INT(field24, -1),
    ACTOR_INT(allowpain, 1),
    ACTOR_INT(allowdeath, 0),
    ACTOR_FLOAT(scriptGoal.radius, 4.0f),
    ACTOR_FLOAT(scriptGoal.height, 80.0f),
    ACTOR_INT(keepclaimednode, 0),
    ACTOR_INT(keepclaimednodeingoal, 0),
    ACTOR_INT(nododgemove, 0),
    ACTOR_INT(fixednode, 0),
    ACTOR_INT(pathFlag, 0),
    ACTOR_FLOAT(fixednodesaferadius, 64.0f),
    ACTOR_INT(runToFlag, 0),
    ACTOR_INT(requestarrivalnotify, 0),
    ACTOR_INT(exposedduration, 5000),
};
#undef ACTOR_INT
#undef ACTOR_FLOAT
#pragma GCC diagnostic pop

void ApplyDefaults(Actor *actor, const ActorDefault *rows, int count)
{
    uint8_t *base = reinterpret_cast<uint8_t *>(actor);
    for (int i = 0; i < count; ++i)
    {
        const ActorDefault &row = rows[i];
        if (row.size == 0)
        {
            memcpy(base + row.offset, &row.value, sizeof(float));
        }
        else if (row.size == 1)
        {
            // Going through int keeps negative values defined: -1 becomes 255, while casting a
            // negative float straight to an unsigned type is undefined.
            base[row.offset] = (uint8_t)(int)row.value;
        }
        else
        {
            const int32_t v = (int32_t)row.value;
            memcpy(base + row.offset, &v, sizeof(v));
        }
    }
}

// Empties a slot; the collision visitor has a table of virtual calls, so it
// is constructed again rather than left zeroed.
void ClearRecord(Actor *actor)
{
    memset(static_cast<void *>(actor), 0, sizeof(*actor));
    CM_InitGeomVisitor(&actor->physics.geomVisitor);
}

// Copies the team by value, so actor->sentient must be set and its team decided first; Actor_Spawn
// therefore calls this after SetSentientDefaults.
void SetIdentity(Actor *actor, GameEntity *ent)
{
    const int slot = Actor_SlotNumber(actor);
    actor->state.actorIndex = slot;
    actor->state.entityNum = ent->s.number;
    actor->state.team = actor->sentient->team;
    actor->state.attachedEntNum = ACTOR_NONE_ENTNUM;
    actor->state.lookAtEntNum = ACTOR_NONE_ENTNUM;
    ent->s.lerp.u.actor.index.actorNum = slot;
}

void SetEntityFields(GameEntity *ent)
{
    ent->s.eType = ET_ACTOR;
    ent->handler = ACTOR_HANDLER_THINK;
    ent->takedamage = 1;
    ent->health = 100;
    ent->maxhealth = 100;
    ent->mins = Vec3{-15.0f, -15.0f, 0.0f};
    ent->maxs = Vec3{15.0f, 15.0f, 72.0f};
    ent->clipmask = ACTOR_CLIP_MASK;
    ent->contents = ACTOR_CONTENTS;
    ent->flags |= ACTOR_ENTITY_FLAGS;
    ent->svFlags |= SVF_HITBOXES;
}

void SetSentientDefaults(Sentient *sentient, GameEntity *ent)
{
    sentient->ent = ent;
    sentient->team = SENTIENT_TEAM_NEUTRAL;
    sentient->threatbias = 0;
    sentient->threatbiasgroup = 0;
    sentient->maxvisibledist = 8192.0f;
    sentient->attackeraccuracy = 1.0f;
    sentient->inmeleecharge = 0;
    sentient->prevnode = nullptr;
    // Actor_Think detects a move by comparing the origin with lastPosition, so starting them equal
    // keeps the first think from seeing a jump out of a stale position.
    sentient->lastPosition = ent->currentOrigin;
}

// The eviction's passes: each keeps the farthest candidate its test takes.
enum EvictPass
{
    EVICT_UNSEEN,
    EVICT_BEHIND,
    EVICT_OUTSIDE_CONE,
    EVICT_ANY,
};

struct EvictView
{
    GameEntity *player;
    Vec3 eye;
    Vec3 forward;
};

bool PassTakes(EvictPass pass, const EvictView &view, const Actor *candidate, const Vec3 &d)
{
    switch (pass)
    {
    case EVICT_UNSEEN:
        return !Actor_PointSeesBodyBox(view.eye, candidate->ent->currentOrigin,
                                       view.player ? view.player->s.number : ENTITYNUM_NONE,
                                       candidate->ent->s.number);
    case EVICT_BEHIND:
        return Vec3Dot(view.forward, d) < 0.0f;
    case EVICT_OUTSIDE_CONE:
    {
        const float along = Vec3Dot(view.forward, d);
        // True when the candidate is more than 45 degrees off the view axis, given a unit-length
        // forward. With forward (1,0,0), d = (3,4,0) gives 9 < 12.5 and is taken; d = (4,3,0)
        // gives 16 and is not. Squaring drops the sign, but an actor behind the player would
        // already have been chosen by EVICT_BEHIND.
        return along * along < 0.5f * Vec3Dot(d, d);
    }
    // Together with the >= in FarthestFor this accepts even an actor at distance 0, so the pass
    // comes back empty only when no actor may be evicted at all.
    case EVICT_ANY:
        return true;
    }
    return false;
}

Actor *FarthestFor(EvictPass pass, const EvictView &view)
{
    Actor *best = nullptr;
    float bestDistSq = 0.0f;
    for (Actor *actor = Actor_FirstActor(ACTOR_TEAM_MASK_ALL); actor;
         actor = Actor_NextActor(actor, ACTOR_TEAM_MASK_ALL))
    {
        GameEntity *ent = actor->ent;
        if ((ent->spawnflags & ACTOR_SPAWNFLAG_UNDELETABLE) || ent->s.number == G_RunningEntityNum())
            continue;
        const Vec3 d = Vec3Sub(ent->currentOrigin, view.eye);
        const float distSq = Vec3Dot(d, d);
        // Among equals the last pass takes the later slot, the others the earlier.
        const bool farther = pass == EVICT_ANY ? distSq >= bestDistSq : distSq > bestDistSq;
        // The distance is compared first, so the sight test of EVICT_UNSEEN runs only for an actor
        // that could replace the best one so far.
        if (farther && PassTakes(pass, view, actor, d))
        {
            best = actor;
            bestDistSq = distSq;
        }
    }
    return best;
}

EvictView PlayerView()
{
    EvictView view = {};
    view.forward = Vec3{1.0f, 0.0f, 0.0f};
    view.player = G_FindByClassname(scr_const.player);
    if (!view.player)
        return view;
    if (view.player->actor)
    {
        // Actor_GetEyePosition returns a cached eye, so the refresh has to come first.
        Actor_UpdateEyeInformation(view.player->actor);
        view.eye = Actor_GetEyePosition(view.player->actor);
    }
    else if (view.player->client)
    {
        G_GetPlayerViewOrigin(&view.player->client->ps, &view.eye.x);
    }
    else
    {
        view.eye = view.player->currentOrigin;
    }
    if (view.player->client)
        BG_GetPlayerViewDirection(&view.player->client->ps, &view.forward, nullptr, nullptr);
    return view;
}
}   // namespace

int Actor_SlotNumber(const Actor *actor)
{
    return (int)(actor - g_actors);
}

void Actor_InitDefaults(Actor *actor)
{
    ApplyDefaults(actor, kAllocDefaults, (int)(sizeof(kAllocDefaults) / sizeof(kAllocDefaults[0])));
}

Actor *Actor_Alloc()
{
    for (Actor &actor : g_actors)
    {
        if (actor.inUse)
            continue;
        ClearRecord(&actor);
        actor.inUse = 1;
        Actor_InitDefaults(&actor);
        return &actor;
    }
    Com_DevPrintf(CON_CHANNEL_AI, "Actor allocation failed\n");
    return nullptr;
}

// Sweeps from 1 unit above the origin to 128 below it, 129 units in all. With the origin at z 100
// and a stop at z 90 the fraction is 11/129, so z becomes 101 - 11 = 90. With nothing below, the
// fraction is 1 and the entity ends 128 units lower rather than staying put.
bool Actor_DropToFloor(GameEntity *ent)
{
    const Vec3 start = {ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z + 1.0f};
    const Vec3 end = {ent->currentOrigin.x, ent->currentOrigin.y, ent->currentOrigin.z - 128.0f};
    const Vec3 mins = {-15.0f, -15.0f, 0.0f};
    const Vec3 maxs = {15.0f, 15.0f, 30.0f};
    TraceResult trace;
    G_TraceCapsule(&trace, start, mins, maxs, end, ENTITYNUM_NONE, ACTOR_CLIP_MASK);
    if (trace.startsolid)
    {
        ent->currentOrigin = start;
        return true;
    }
    for (int i = 0; i < 3; ++i)
        ent->currentOrigin[i] = start[i] + trace.fraction * (end[i] - start[i]);
    return false;
}

void Actor_EvictForForcedSpawn()
{
    if (G_LevelIsLoading())
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "too many actors in bsp file");
    const EvictView view = PlayerView();
    Actor *chosen = nullptr;
    // The first pass that finds an actor wins, even if a later one would find a farther actor: an
    // unseen actor 300 units away goes before a visible one at 2000.
    for (EvictPass pass : {EVICT_UNSEEN, EVICT_BEHIND, EVICT_OUTSIDE_CONE, EVICT_ANY})
    {
        if ((chosen = FarthestFor(pass, view)) != nullptr)
            break;
    }
    // Com_Error with ERR_DROP does not return, and the code below relies on that when it
    // dereferences chosen.
    if (!chosen)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Tried to force spawning of an AI when all AI slots are used by undeletable AI\n");
    if (Actor_HasPath(chosen))
        Actor_ClearPath(chosen);
    GameEntity *ent = chosen->ent;
    // Sent before the free, while the number still belongs to this entity.
    Scr_NotifyEntity(kInst, ent->s.number, 0, scr_const.death, 0);
    G_FreeEntity(ent);
}

int Actor_Spawn(GameEntity *ent)
{
    ent->model = 0;
    if (!gdvar.g_spawnai->current.enabled)
    {
        G_FreeEntity(ent);
        return 0;
    }
    // A spawner leaves before the allocations, so this function spends no pool slot or sentient on
    // it.
    if (ent->spawnflags & ACTOR_SPAWNFLAG_SPAWNER)
        return Actor_SetupSpawner(ent);

    Actor_DropToFloor(ent);
    Actor *actor = Actor_Alloc();
    if (!actor && (ent->spawnflags & ACTOR_SPAWNFLAG_FORCE))
    {
        Actor_EvictForForcedSpawn();
        actor = Actor_Alloc();
    }
    if (!actor)
    {
        G_FreeEntity(ent);
        return 0;
    }
    Sentient *sentient = Sentient_Alloc();
    if (!sentient)
    {
        // The slot is handed back directly because ent->actor has not been pointed at it yet;
        // without this it would stay marked in use with no entity.
        actor->inUse = 0;
        G_FreeEntity(ent);
        return 0;
    }

    SetEntityFields(ent);
    actor->ent = ent;
    actor->sentient = sentient;
    ent->actor = actor;
    ent->sentient = sentient;
    sentient->ent = ent;
    G_SetOrigin(ent, &ent->currentOrigin.x);
    Actor_InitPhysics(actor, ent);

    Path_Init(&actor->path);

    ApplyDefaults(actor, kSpawnDefaults, (int)(sizeof(kSpawnDefaults) / sizeof(kSpawnDefaults[0])));

    Actor_InitOrientation(actor, ent->currentAngles.y);
    Actor_InitLookAt(actor);
    Actor_ClearMoveHistory(actor);
    G_SetAngle(ent, &ent->currentAngles.x);
    Actor_InitAim(actor);

    actor->scriptGoal.pos = ent->currentOrigin;
    // Copies the whole goal, so it must follow both the position above and the kSpawnDefaults
    // rows: the two goals start at the same spot with radius 4 and height 80.
    actor->codeGoal = actor->scriptGoal;
    actor->exposedStartTime = INT_MIN;

    Actor_InitThreat(actor);
    SetSentientDefaults(sentient, ent);

    memset(&actor->prone, 0, sizeof(actor->prone));
    actor->proneClearedVec = Vec3{0.0f, 0.0f, 0.0f};
    Actor_InitPathBookkeeping(actor);
    Actor_ClearScriptAnimSlot(actor);

    SetIdentity(actor, ent);
    SV_LinkEntity(ent);
    Sentient_NearestNode(sentient);
    return 1;
}
