// The client's mirror of destructibles: piece health kept from the server's
// hit events, burning pieces and the client's saved block. Saved blocks are
// outside input: counts, indexes, entity numbers and definition names are
// checked before anything is stored.
#include "clientgame/cg_destructible.h"

#include <string.h>

#include "clientgame/cg_destructible_local.h"
#include "physics/physics.h"

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
// Mirrors each destructible entity in a pooled record and turns damage into health loss, breaks,
// burning, wobble and model rebuilds. Hits at a point enter through CG_DestructibleDamage and the
// server's piece states through CG_DestructibleHitEvent; both end in PieceDamage. A record is
// claimed by CG_AllocDestructible, but its pieces get their health only at the first
// CG_DestructibleUpdateModels, which also picks the models to show. The burn check advances the
// clock that times the effects. Loading a save replaces the whole pool and drops the handles that
// belonged to the saved session.
enum
{
    BURN_CHECK_MS = 300,
    BURN_LIFETIME_MS = 60000,
    CG_ENTITY_TYPE_SCRIPT_MODEL = 6,
    CG_ENTITY_NUM_LIMIT = 0x8000,   // client-only entities count on past the server's 1024
};

// Milliseconds not yet covered by a burn check; the rest carries over to the next frame.
int g_burnCheckAccumulator;
int g_destructibleClock;   // the frames' milliseconds so far
// The fixed start gives the same shares for the same sequence of burn hits.
uint32_t g_burnDamageSeed = 0x5EED;

// Reach to each side of the hit point, so the trace is 10 units long.
constexpr float kTraceReach = 5.0f;

bool IsExplosiveOrBurn(int meansOfDeath)
{
    return meansOfDeath == MOD_EXPLOSIVE || meansOfDeath == MOD_BURNED;
}

// Zero is an ordinary entity number, so after the wipe the record needs ENTITYNUM_NONE to count as
// free.
void ClearRecord(Destructible *record)
{
    memset(record, 0, sizeof(*record));
    record->entityNum = ENTITYNUM_NONE;
}

// The top of the piece's state: its health at full for state 0, else just
// under the threshold of the state before, where this one begins.
int ImpliedHealth(const DestructiblePiece &piece, int state)
{
    if (state <= 0)
        return piece.maxHealth;
    // If state 0 breaks at 50, state 1 implies 49.
    return Destructible_BreakThreshold(piece, state - 1) - 1;
}

// The display object's model index of the piece: the body is 0, then the
// pieces from 1 that show a model, in piece order.
int ModelIndexOf(const Destructible *record, int piece)
{
    // Pieces without a model take no index: if 1 and 3 show a model and 2 is gone, piece 3 has
    // index 2.
    int index = 0;
    for (int i = 1; i <= piece; ++i)
        if (Destructible_GetPieceState(record->def, i, record->pieceHealth[i]) >= 0)
            ++index;
    return piece == 0 ? 0 : index;
}

// The piece's jointed physical form follows its health.
void UpdateConstraintObject(Destructible *record, int piece)
{
    const DestructiblePiece &def = record->def->pieces[piece];
    if (!def.physConstraint)
        return;
    const int health = record->pieceHealth[piece];
    // A zero handle means no physical form yet; later calls only pass the new health to the one
    // that exists.
    if (record->physObj[piece])
        XDoll_UpdateJoints(record->physObj[piece], health);
    else
        record->physObj[piece] = XDoll_Create(record->localClientNum, record->entityNum,
                                              ModelIndexOf(record, piece), piece,
                                              def.pieceLabel ? Scr_StringFromId(def.pieceLabel, SCRIPTINSTANCE_SERVER)
                                                             : nullptr,
                                              health);
    record->flags |= 1;
}

// The breaks of the states from oldState down to newState, in order; a piece
// that shows no model now passed every state it had.
void PlayBreaks(Destructible *record, int piece, int oldState, int newState, const Vec3 &dir, int meansOfDeath,
                int time)
{
    const DestructiblePiece &def = record->def->pieces[piece];
    // The new state itself still stands, so going from 0 to 2 plays the breaks of 0 and 1.
    int last = newState - 1;
    // For a piece that is gone, the walk ends at the last consecutive state with a model: from
    // state 1, with models in 2 and 3 but none in 4, it plays 1, 2 and 3.
    if (newState < 0)
        for (last = oldState; last + 1 < DESTRUCTIBLE_STATE_COUNT && def.states[last + 1].model;)
            ++last;
    for (int s = oldState < 0 ? 0 : oldState; s <= last; ++s)
        CG_DestructiblePieceBreak(record, piece, s, dir, meansOfDeath, time);
}

}   // namespace

Destructible *CG_FindDestructible(int entityNum, int localClientNum)
{
    // Free records carry this number too, so the search would otherwise hand out a free one as a
    // match.
    if (entityNum == ENTITYNUM_NONE)
        return nullptr;
    for (Destructible &record : g_clientDestructibles.records)
        if (record.entityNum == entityNum && record.localClientNum == localClientNum)
            return &record;
    return nullptr;
}

// Ties a record to the entity and makes its present place its base position and angles. The health
// of a new record stays zero until CG_DestructibleUpdateModels sets the pieces up.
Destructible *CG_SpawnClientDestructible(int localClientNum, centity *ent, const DestructibleDef *def)
{
    if (!ent || !def)
        return nullptr;
    Destructible *record = CG_AllocDestructible(ent->number, localClientNum);
    record->def = def;
    ent->posBase = ent->origin;
    ent->aposBase = ent->angles;
    ent->eType = CG_ENTITY_TYPE_SCRIPT_MODEL;
    ent->destructible = 1;
    ent->groundEntityNum = ENTITYNUM_NONE;
    return record;
}

// Applies one hit to local client 0's record. Burning hurts every piece by a random share; other
// damage goes to one piece, scaled by that piece's own factors, and is then passed on to its
// children.
void CG_DestructibleDamage(const float *origin, const float *direction, int amount, int meansOfDeath, int piece,
                           centity *ent)
{
    if (!ent || !ent->destructible || !origin || amount <= 0)
        return;
    Destructible *record = CG_FindDestructible(ent->number, 0);
    if (!record || !record->def)
        return;
    const DestructibleDef *def = record->def;
    const Vec3 point = {origin[0], origin[1], origin[2]};
    Vec3 dir = direction ? Vec3{direction[0], direction[1], direction[2]} : Vec3{};
    // A missing or nearly zero direction becomes straight up, so the trace and the effects have a
    // usable one.
    if (Vec3Normalize(dir) < 0.001f)
        dir = Vec3{0.0f, 0.0f, 1.0f};
    const int time = g_destructibleClock;
    if (meansOfDeath == MOD_BURNED)
    {
        for (int i = 0; i < def->numPieces; ++i)
        {
            // A linear congruential step that relies on unsigned wrap-around. The share is taken
            // from the high bits because the low ones repeat after short periods.
            g_burnDamageSeed = g_burnDamageSeed * 214013u + 2531011u;
            // The remainder plus one lies between 1 and amount: with 10, each piece loses 1 to 10
            // points. The early return for amounts of zero or less keeps the divisor valid.
            const int share = (int)((g_burnDamageSeed >> 17) % (unsigned)amount) + 1;
            // Nothing is passed on to children, since the loop already reaches every piece.
            CG_DestructiblePieceDamage(record, i, share, meansOfDeath, false, time, &point, &dir);
        }
        return;
    }
    const int hitModel = CG_TraceDestructibleDObj(0, ent->number, Vec3Sub(point, Vec3Scale(dir, kTraceReach)),
                                                  Vec3Add(point, Vec3Scale(dir, kTraceReach)));
    // The traced model decides the piece; the caller's piece counts only when the trace hits
    // nothing.
    if (hitModel >= 0)
        piece = Destructible_PieceOfModel(record, hitModel);
    if (piece < 0 || piece >= def->numPieces)
        return;
    const DestructiblePiece &p = def->pieces[piece];
    const bool explosive =
        meansOfDeath == MOD_GRENADE || meansOfDeath == MOD_PROJECTILE || meansOfDeath == MOD_EXPLOSIVE;
    // An amount of 40 with a scale of 0.5 gives 20 points. A result of zero is dropped below and
    // causes no effects.
    const int scaled =
        Destructible_WholePoints((float)amount * (explosive ? p.explosiveDamageScale : p.bulletDamageScale));
    if (scaled > 0)
        CG_DestructiblePieceDamage(record, piece, scaled, meansOfDeath, true, time, &point, &dir);
}

Destructible *CG_AllocDestructible(int entityNum, int localClientNum)
{
    DestructiblePool &pool = g_clientDestructibles;
    // Looking for an existing record first keeps one record per entity and local client, and makes
    // repeated calls harmless to its health.
    if (Destructible *own = CG_FindDestructible(entityNum, localClientNum))
        return own;
    for (Destructible &record : pool.records)
    {
        if (record.entityNum != ENTITYNUM_NONE)
            continue;
        ClearRecord(&record);
        record.entityNum = entityNum;
        record.localClientNum = (uint8_t)localClientNum;
        ++pool.inUseCount;
        return &record;
    }
    // A full pool ends in an error, not in null, so callers use the result without a test.
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Ran out of cg destructibles");
}

void CG_FreeDestructible(Destructible *record)
{
    // Freeing a free record does nothing; otherwise inUseCount would drop twice for one
    // allocation.
    if (record->entityNum == ENTITYNUM_NONE)
        return;
    // The physical forms and the bone row are released before ClearRecord, which wipes the handles
    // needed to find them.
    for (int &handle : record->physObj)
        if (handle)
            XDoll_Free(XDoll_Get(handle));
    CG_DestructibleFreeBoneRow(record);
    ClearRecord(record);
    --g_clientDestructibles.inUseCount;
}

namespace
{
// One piece's damage. `reached` marks the pieces this blow has already hurt:
// the parent links come from the definition, and a loop through them would
// otherwise pass the damage round for ever.
bool PieceDamage(Destructible *record, int piece, int damage, int meansOfDeath, bool propagate, int time,
                 const Vec3 *point, const Vec3 *dir, uint32_t *reached)
{
    const DestructibleDef *def = record->def;
    if (!def || piece < 0 || piece >= def->numPieces)
        return false;
    *reached |= 1u << piece;
    const int oldHealth = record->pieceHealth[piece];
    int newHealth, s0, s1;
    if (!Destructible_HealthAfterDamage(def, piece, oldHealth, damage, meansOfDeath, &newHealth, &s0, &s1))
        return false;
    // Stored before any effect runs, because UpdateConstraintObject and ModelIndexOf read the
    // health back from the record.
    record->pieceHealth[piece] = (int16_t)newHealth;
    const Vec3 at = point ? *point : CG_DestructiblePiecePoint(record, piece);
    const Vec3 along = dir ? *dir : Vec3{0.0f, 0.0f, 1.0f};
    // The first damage swaps the single pristine model for the separate pieces, so a rebuild is
    // needed even when no state changes.
    if (def->pristineModel && !(record->flags & DESTRUCTIBLE_FLAG_LEFT_PRISTINE))
    {
        record->flags |= DESTRUCTIBLE_FLAG_LEFT_PRISTINE;
        CG_MarkDestructibleForRebuild(record->localClientNum, record->entityNum);
    }
    // s0 is the state before the blow and s1 the one after. Only a change of state plays breaks
    // and alters the models; a smaller loss of health just plays the damage sound.
    if (s0 != s1)
    {
        PlayBreaks(record, piece, s0, s1, along, meansOfDeath, time);
        // Negative health means the piece is gone, so the model it showed in s0 is launched. A
        // piece that already showed none has nothing to launch.
        if (newHealth < 0 && s0 >= 0)
            CG_DestructibleLaunchPieceModel(record, piece, s0, along, meansOfDeath, time);
        CG_MarkDestructibleForRebuild(record->localClientNum, record->entityNum);
        if (newHealth >= 0)
            UpdateConstraintObject(record, piece);
    }
    else if (newHealth < oldHealth && def->pieces[piece].damageSound)
    {
        CG_PlaySoundAlias(def->pieces[piece].damageSound, record->localClientNum, record->entityNum,
                          CG_DestructiblePiecePoint(record, piece));
    }
    if (IsExplosiveOrBurn(meansOfDeath))
        CG_DestructibleStartBurning(record, piece, time);
    CG_DestructibleWobbleHit(record, piece, at, along, meansOfDeath);
    if (propagate)
        Destructible_PassToChildren(def, piece, damage, [&](int child, int passed) {
            // If 1 and 2 name each other as parent, a blow on 1 sets mask 0b010, its child 2 makes
            // it 0b110, and the way back to 1 is refused.
            if (!(*reached & (1u << child)))
                PieceDamage(record, child, passed, meansOfDeath, true, time, point, dir, reached);
        });
    // Tells only of this piece; a change of state among its children is not reported.
    return s0 != s1;
}
}   // namespace

bool CG_DestructiblePieceDamage(Destructible *record, int piece, int damage, int meansOfDeath, bool propagate,
                                int time, const Vec3 *point, const Vec3 *dir)
{
    // Each blow starts with an empty mask, so a piece can be hurt once per blow but again by the
    // next.
    uint32_t reached = 0;
    return PieceDamage(record, piece, damage, meansOfDeath, propagate, time, point, dir, &reached);
}

// Brings the pieces down to the states the server reports. Each mask stands for one state and
// holds one bit per piece; the difference between own and implied health is applied as damage.
void CG_DestructibleHitEvent(Destructible *record, const uint32_t masks[5], int meansOfDeath, int time,
                             const Vec3 *origin, const Vec3 *dir, bool explosion)
{
    const DestructibleDef *def = record->def;
    if (!def)
        return;
    for (int piece = 0; piece < def->numPieces; ++piece)
    {
        // When several masks name the piece, the highest state wins; when none does, -1 stays.
        int state = -1;
        for (int s = 0; s < DESTRUCTIBLE_STATE_COUNT; ++s)
        {
            if (masks[s] & (1u << piece))
                state = s;
        }
        // A piece in no state is gone: its health is the floor.
        const int implied = state < 0 ? -1 : ImpliedHealth(def->pieces[piece], state);
        // Health only ever goes down here, so a repeated or late event neither heals a piece nor
        // replays its breaks.
        if (implied >= record->pieceHealth[piece])
            continue;
        Vec3 along = dir ? *dir : Vec3{0.0f, 0.0f, 1.0f};
        const Vec3 at = CG_DestructiblePiecePoint(record, piece);
        if (explosion && origin)
        {
            // An explosion pushes each piece away from its centre, so the direction is worked out
            // per piece.
            along = Vec3Sub(at, *origin);
            if (Vec3Normalize(along) < 0.001f)
                along = Vec3{0.0f, 0.0f, 1.0f};
        }
        const Vec3 *point = explosion || !origin ? &at : origin;
        // Health 80 against an implied 49 gives 31 points, and against -1 gives 81. Nothing is
        // passed to children, because the masks already speak for every piece.
        CG_DestructiblePieceDamage(record, piece, record->pieceHealth[piece] - implied, meansOfDeath, false, time,
                                   point, &along);
    }
}

void CG_DestructibleFrame(int msec)
{
    CG_DestructibleBurnCheck(msec);
    CG_DestructibleWobbleFrame(msec);
}

int CG_DestructibleClock()
{
    return g_destructibleClock;
}

void CG_DestructibleBurnCheck(int msec)
{
    // The clock moves only here, so a second call within a frame would make time run double for
    // everything that reads it.
    g_destructibleClock += msec;
    const int time = g_destructibleClock;
    g_burnCheckAccumulator += msec;
    // Long frames are caught up in steps: 250 left over plus 400 makes 650, which runs two checks
    // and leaves 50. Exactly 300 still waits.
    while (g_burnCheckAccumulator > BURN_CHECK_MS)
    {
        g_burnCheckAccumulator -= BURN_CHECK_MS;
        for (Destructible &record : g_clientDestructibles.records)
        {
            if (record.entityNum == ENTITYNUM_NONE || !record.burnStartTime)
                continue;
            bool burning = false;
            for (int piece = 0; piece < DESTRUCTIBLE_MAX_PIECES; ++piece)
            {
                // Slot 0 is the time the piece caught fire, with zero for not burning, and slot 1
                // is its effect.
                int *times = record.pieceTimes[piece];
                if (!times[0])
                    continue;
                // A destructible whose definition is gone stops burning.
                if (!record.def || time - times[0] > BURN_LIFETIME_MS)
                {
                    CG_KillDestructibleEffect(times[1]);
                    // Wiping the whole row also forgets the effect, so it is not killed again at
                    // the next check.
                    memset(times, 0, sizeof(record.pieceTimes[piece]));
                }
                else
                    burning = true;
            }
            // The record's own start time is a summary: once no piece burns it goes to zero, and
            // later checks skip the record.
            if (!burning)
                record.burnStartTime = 0;
        }
    }
}

namespace
{
enum
{
    CG_DISABLED_LABELS = 32,
    CG_DISABLED_LABEL_SIZE = 64,
};

// One local client's disabled piece labels, packed from the front. They are copies of the text, so
// an entry does not depend on the script string staying in use.
struct ClientLabels
{
    int count;
    char labels[CG_DISABLED_LABELS][CG_DISABLED_LABEL_SIZE];
};
ClientLabels g_clientLabels[CG_DESTRUCTIBLE_LOCAL_CLIENTS];

bool ClientLabelDisabled(uint16_t label, int localClientNum)
{
    // The index is not tested here; CG_DestructibleUpdateModels checks the range before it hands
    // this function on as the filter.
    const ClientLabels &list = g_clientLabels[localClientNum];
    const char *text = Scr_StringFromId(label, SCRIPTINSTANCE_SERVER);
    for (int i = 0; i < list.count; ++i)
        if (!I_stricmp(list.labels[i], text))
            return true;
    return false;
}

// The game state's word on a damaged destructible, used once.
void TakeSavedState(Destructible *record)
{
    for (DestructibleSavedState &entry : g_destructibleSavedState)
    {
        if (!entry.used || entry.entityNum != record->entityNum)
            continue;
        // The smaller count is used because save and definition may differ: with 5 saved pieces
        // and 3 defined, three are copied. Defined pieces beyond the saved ones keep the full
        // health set just before.
        const int pieces = entry.pieceCount < record->def->numPieces ? entry.pieceCount : record->def->numPieces;
        for (int i = 0; i < pieces; ++i)
            record->pieceHealth[i] = entry.health[i];
        // Clearing the entry keeps a later record with the same entity number from inheriting this
        // damage.
        memset(&entry, 0, sizeof(entry));
        return;
    }
}
}   // namespace

void CG_DisableDestructiblePieces(const char *label, int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= CG_DESTRUCTIBLE_LOCAL_CLIENTS)
        return;
    ClientLabels &list = g_clientLabels[localClientNum];
    // A null label empties the list; the old texts stay in memory but are no longer read.
    if (!label)
    {
        list.count = 0;
        return;
    }
    // A label cut to the list's width would stand for another, shorter one;
    // the server's list does not keep it either.
    if (strlen(label) >= CG_DISABLED_LABEL_SIZE)
        return;
    // A label already listed, in whatever case, takes no second slot and causes no new rebuilds.
    for (int i = 0; i < list.count; ++i)
        if (!I_stricmp(list.labels[i], label))
            return;
    if (list.count >= CG_DISABLED_LABELS)
        return;
    I_strncpyz(list.labels[list.count++], label, CG_DISABLED_LABEL_SIZE);
    // The local client's destructibles with such a piece lose it at their next build.
    for (const Destructible &record : g_clientDestructibles.records)
    {
        if (record.entityNum == ENTITYNUM_NONE || record.localClientNum != localClientNum || !record.def)
            continue;
        for (int i = 0; i < record.def->numPieces; ++i)
        {
            const uint16_t pieceLabel = record.def->pieces[i].pieceLabel;
            if (pieceLabel && !I_stricmp(Scr_StringFromId(pieceLabel, SCRIPTINSTANCE_SERVER), label))
            {
                CG_MarkDestructibleForRebuild(localClientNum, record.entityNum);
                // One matching piece is enough, since the mark is for the entity as a whole.
                break;
            }
        }
    }
}

void CG_DestructibleDisablePiecesEvent(int localClientNum, int eventParm)
{
    // Zero is the event's way of asking for an empty list.
    if (!eventParm)
    {
        CG_DisableDestructiblePieces(nullptr, localClientNum);
        return;
    }
    // The parameter comes over the wire: only a string still in use is read.
    const ScrStringId id = (ScrStringId)eventParm;
    if (eventParm < 0 || eventParm > 0xFFFF || !Scr_GetStringRefCount(id, SCRIPTINSTANCE_SERVER))
        return;
    const char *label = Scr_StringFromId(id, SCRIPTINSTANCE_SERVER);
    // A null text must not be passed on, because CG_DisableDestructiblePieces takes null as the
    // order to clear the list.
    if (label && label[0])
        CG_DisableDestructiblePieces(label, localClientNum);
}

// Builds the entity's model list from its pieces' health and returns the new count. The first call
// for a record also sets its health up; with an unusable definition or client, the list stays as
// it came.
int CG_DestructibleUpdateModels(int localClientNum, int entityNum, const DestructibleDef *def, DObjModel *list,
                                int count, const char **loopSound)
{
    *loopSound = nullptr;
    if (!def || localClientNum < 0 || localClientNum >= CG_DESTRUCTIBLE_LOCAL_CLIENTS)
        return count;
    Destructible *record = CG_AllocDestructible(entityNum, localClientNum);
    record->def = def;
    // Runs once per record: full health first, then any saved damage over it. Without the flag,
    // every rebuild would repair the object.
    if (!(record->flags & DESTRUCTIBLE_FLAG_SET_UP))
    {
        for (int i = 0; i < def->numPieces; ++i)
        {
            record->pieceHealth[i] = (int16_t)def->pieces[i].maxHealth;
            memset(record->pieceTimes[i], 0, sizeof(record->pieceTimes[i]));
        }
        // Saved entries name no local client and are used up when taken, so only the first client
        // may claim them.
        if (localClientNum == 0)
            TakeSavedState(record);
        record->flags |= DESTRUCTIBLE_FLAG_SET_UP;
    }
    if (def->pristineModel && !(record->flags & DESTRUCTIBLE_FLAG_LEFT_PRISTINE))
    {
        // The pristine model replaces whatever the list already held, hence the fixed count of 1.
        list[0] = {def->pristineModel, 0, 0};
        return 1;
    }
    const DestructiblePieceState *body = nullptr;
    count = Destructible_AppendPieceModels(record, list, count, ClientLabelDisabled, localClientNum, &body);
    if (body && body->loopSound && body->loopSound[0])
        *loopSound = body->loopSound;
    return count;
}

void CG_WriteDestructibles(MemoryFile *file)
{
    Destructible_WritePool(file, &g_clientDestructibles, true);
}

bool CG_ReadDestructibles(MemoryFile *file)
{
    // Leftover entries would otherwise overwrite the health of records set up after this load.
    memset(g_destructibleSavedState, 0, sizeof(g_destructibleSavedState));
    for (Destructible &record : g_clientDestructibles.records)
        ClearRecord(&record);
    g_clientDestructibles.inUseCount = 0;
    // The limit passed is the client's larger one, because records may belong to client-only
    // entities numbered past the server's.
    if (!Destructible_ReadPool(file, &g_clientDestructibles, true, CG_ENTITY_NUM_LIMIT,
                               "The saved client destructibles are damaged"))
        return false;
    for (Destructible &record : g_clientDestructibles.records)
    {
        if (record.entityNum == ENTITYNUM_NONE)
            continue;
        // Physical forms and bone rows are not part of a save, and the stored handles would point
        // at unrelated objects. With zero handles, UpdateConstraintObject creates a new form at
        // the next change of state.
        record.flags &= ~1;
        record.boneRow = 0;
        memset(record.physObj, 0, sizeof(record.physObj));
    }
    return true;
}
