// Server destructibles: piece health state by state, blasts over the pieces,
// the saved block and the game-state entries of damaged destructibles. Saved
// blocks and game-state messages are outside input: counts, indexes, entity
// numbers and piece counts are checked before anything is stored.
#include "game/destructible/g_destructible.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/mover/g_movers.h"
#include "game/scr/g_scr_handlers.h"
#include "game/spawn/g_spawn.h"
#include "server/server.h"
#include "game/weapon/g_combat.h"
#include "net/net.h"
#include "net/net_msg.h"
#include "script/script.h"
#include "vehicles/vehicles.h"

// Turns damage into piece health, health into a state for each piece, and states into models,
// sounds, script notifies and client events. Direct, script and radius hits scale their damage and
// hand it to G_DestructiblePieceDamage, which stores the health and passes damage on to child
// pieces; if it reports a change, the hit routine sends one event and updates the display object.
// State is never stored but worked out from health each time, so saves and game-state messages
// need carry no state. Finding the piece a trace hit relies on models being listed in piece order.
DestructibleSavedState g_destructibleSavedState[DESTRUCTIBLE_GAMESTATE_MAX];

namespace
{
const DestructiblePiece &PieceOf(const DestructibleDef *def, int piece)
{
    return def->pieces[piece];
}

bool IsSplash(int meansOfDeath)
{
    return meansOfDeath == MOD_GRENADE_SPLASH || meansOfDeath == MOD_PROJECTILE_SPLASH ||
           meansOfDeath == MOD_EXPLOSIVE;
}

// The value is read as a float without a look at the dvar's type, so the name must be that of a
// float dvar.
float DvarValue(const char *name, float fallback)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

// The comparison is case-sensitive, unlike the one against the disabled labels further down. A
// piece without a label matches nothing.
bool IsLabelled(const DestructiblePiece &piece, const char *label)
{
    return piece.pieceLabel && !strcmp(Scr_StringFromId(piece.pieceLabel, SCRIPTINSTANCE_SERVER), label);
}

bool IsTread(const DestructiblePiece &piece)
{
    return IsLabelled(piece, "left_tread") || IsLabelled(piece, "right_tread");
}

// loopSound holds the 16-bit sound index and, above it, the 16-bit loop fade
// in milliseconds; a piece's loop fades in over a second.
enum
{
    LOOP_SOUND_FADE_MS = 1000,
};

void SetLoopSound(GameEntity *ent, const char *alias)
{
    // The halves are copied as bytes, so on a little-endian machine the sound index is the low
    // half: index 5 with the 1000 ms fade gives 0x03E80005.
    const uint16_t halves[2] = {(uint16_t)G_SoundAliasIndexPermanent(alias), (uint16_t)LOOP_SOUND_FADE_MS};
    memcpy(&ent->s.loopSound, halves, sizeof(halves));
}

// A script model whose piece now shows a model with a physics preset is
// thrown along the damage: hard for explosions, gently for burns, with the
// bullet force otherwise. The physics step makes its body from the display
// object's first model and gives it this push.
void LaunchByDamage(GameEntity *ent, const float *point, const float *dir, int meansOfDeath)
{
    // A burn keeps this 0.1. The strength multiplies dir as it comes, so the push is as strong as
    // intended only for a direction of unit length, and a null or zero dir gives no push.
    float strength = 0.1f;
    if (meansOfDeath == MOD_GRENADE || meansOfDeath == MOD_PROJECTILE || IsSplash(meansOfDeath))
        strength = DvarValue("dynEnt_explodeForce", 12500.0f);
    else if (meansOfDeath != MOD_BURNED)
        strength = DvarValue("dynEnt_bulletForce", 800.0f);
    const Vec3 contact = point ? Vec3{point[0], point[1], point[2]} : ent->currentOrigin;
    const Vec3 force = dir ? Vec3{dir[0] * strength, dir[1] * strength, dir[2] * strength} : Vec3{0.0f, 0.0f, 0.0f};
    ScriptMover_SetupPhysicsLaunch(ent, contact, force);
}

void NotifyBroken(GameEntity *ent, const char *breakNotify, GameEntity *attacker)
{
    if (!breakNotify || !breakNotify[0])
        return;
    // Arguments go on the stack last first.
    int count = 1;
    // The count must match what is pushed: 1 for the notify string, 2 when an attacker is pushed
    // beneath it.
    if (attacker)
    {
        Scr_AddEntity(attacker);
        ++count;
    }
    Scr_AddString(SCRIPTINSTANCE_SERVER, breakNotify);
    Scr_Notify(ent, Scr_InternString("broken", SCRIPTINSTANCE_SERVER, 0), count);
    // The notify may have freed the entity.
    if (ent->inUse && ent->s.eType == ET_VEHICLE)
        VEH_DestructibleBroken(ent, breakNotify);
}
}   // namespace

// Walks the states in order and takes the first whose threshold the health still reaches. With
// maxHealth 100 and break fractions 0.75 and 0.25, health 80 is state 0 and health 50 is state 1.
// A result of -1 means the piece shows nothing.
int Destructible_GetPieceState(const DestructibleDef *def, int piece, int health)
{
    const DestructiblePiece &p = PieceOf(def, piece);
    for (int state = 0; state < DESTRUCTIBLE_STATE_COUNT; ++state)
    {
        const bool hasModel = p.states[state].model != nullptr;
        if ((float)health >= p.states[state].breakHealth * (float)p.maxHealth)
            return hasModel ? state : -1;
        // The walk has run past the last state with a model. The body (piece 0) stays in that last
        // state, as a wreck does, while any other piece is gone.
        if (!hasModel)
            return piece == 0 ? state - 1 : -1;
    }
    return -1;
}

// Works out the effect of a hit without storing it. On false the hit has no effect on this piece
// and the three outputs are not written.
bool Destructible_HealthAfterDamage(const DestructibleDef *def, int piece, int health, int damage, int meansOfDeath,
                                    int *healthOut, int *oldState, int *newState)
{
    const DestructiblePiece &p = def->pieces[piece];
    int newHealth = health - damage;
    // Health stops one below zero: 10 health less 500 damage is -1, not -490. That also keeps a
    // large hit within the 16-bit field the caller stores it in.
    if (newHealth < -1)
        newHealth = -1;
    const int s0 = Destructible_GetPieceState(def, piece, health);
    int s1 = Destructible_GetPieceState(def, piece, newHealth);
    if (!IsSplash(meansOfDeath))
    {
        // A piece already standing in an explosive-only state ignores everything that is not
        // splash damage.
        if (s0 >= 0 && (p.states[s0].explosiveDamageOnly & 1))
            return false;
        // Of the states entered up to s1, the first explosive-only one stops the hit. Health is
        // put back to just above that state's own threshold, so the piece comes to rest in it, and
        // s1 is worked out again to agree with the new health.
        for (int state = s0 + 1; state <= s1; ++state)
        {
            if (p.states[state].explosiveDamageOnly & 1)
            {
                newHealth = Destructible_BreakThreshold(p, state) + 1;
                s1 = Destructible_GetPieceState(def, piece, newHealth);
                break;
            }
        }
    }
    *healthOut = newHealth;
    *oldState = s0;
    *newState = s1;
    return true;
}

// A record is free while its entityNum is ENTITYNUM_NONE. The caller must set entityNum before the
// next allocation, or the same record is handed out twice. Piece health, definition and flags are
// not reset here.
Destructible *G_AllocDestructible()
{
    DestructiblePool &pool = g_serverDestructibles;
    for (Destructible &record : pool.records)
    {
        if (record.entityNum != ENTITYNUM_NONE)
            continue;
        ++pool.inUseCount;
        memset(record.pieceTimes, 0, sizeof(record.pieceTimes));
        record.burnStartTime = 0;
        return &record;
    }
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Ran out of destructibles Max is %d", (int)DESTRUCTIBLE_POOL_SIZE);
}

void G_FreeDestructible(Destructible *record)
{
    // Server records hold no physics objects or bone rows: the client's do.
    memset(record->physObj, 0, sizeof(record->physObj));
    // This is what returns the record to the pool. Free a record once only, since the count below
    // drops on each call.
    record->entityNum = ENTITYNUM_NONE;
    record->def = nullptr;
    record->burnStartTime = 0;
    // Clearing the flags drops the set-up mark, so the next owner's pieces get full health again.
    record->flags = 0;
    record->boneRow = 0;
    --g_serverDestructibles.inUseCount;
}

void G_DestructibleSetUpPieces(Destructible *record)
{
    for (int i = 0; i < record->def->numPieces; ++i)
    {
        // Health is kept in 16 bits, so a definition's maxHealth has to fit in them.
        record->pieceHealth[i] = (int16_t)record->def->pieces[i].maxHealth;
        memset(record->pieceTimes[i], 0, sizeof(record->pieceTimes[i]));
    }
    record->flags |= DESTRUCTIBLE_FLAG_SET_UP;
}

// Applies damage to one piece and, with propagate, to the pieces below it. The result tells
// whether this piece changed state; changes of the children reached from here are not part of it.
bool G_DestructiblePieceDamage(GameEntity *ent, int piece, int damage, const float *point, const float *dir,
                               int meansOfDeath, bool propagate, GameEntity *attacker)
{
    Destructible *record = ent->destructible;
    if (!record || !record->def || piece < 0 || piece >= record->def->numPieces)
        return false;
    const DestructibleDef *def = record->def;
    const DestructiblePiece &p = def->pieces[piece];
    int newHealth, s0, s1;
    // A hit that the piece withstands ends here, so its children get nothing either.
    if (!Destructible_HealthAfterDamage(def, piece, record->pieceHealth[piece], damage, meansOfDeath, &newHealth, &s0,
                                        &s1))
        return false;
    // Health is stored before the notify, so whatever the notify sets off finds the new value.
    record->pieceHealth[piece] = (int16_t)newHealth;
    const bool changed = s1 != s0;
    if (changed)
    {
        // The notify belongs to the state being left. A piece that was already gone has none.
        if (s0 >= 0)
            NotifyBroken(ent, p.states[s0].breakNotify, attacker);
        // A piece at a vehicle's wheel wears that wheel down with it.
        if (p.attachBone && ent->inUse && ent->s.eType == ET_VEHICLE)
            VEH_DestructibleBoneDamage(ent, p.attachBone, s1);
        // The body alone carries the loop sound. It is cleared first so that a new state without a
        // sound falls silent.
        if (piece == 0)
        {
            ent->s.loopSound = 0;
            if (s1 >= 0 && p.states[s1].loopSound && p.states[s1].loopSound[0])
                SetLoopSound(ent, p.states[s1].loopSound);
        }
    }
    // This does not depend on a state change: each hit pushes the mover again while the piece
    // shows a model with a physics preset. A constraint on the body rules the launch out for all
    // pieces.
    if (ent->inUse && ent->s.eType == ET_SCRIPTMOVER && s1 >= 0 && p.states[s1].model &&
        p.states[s1].model->physPreset && !def->pieces[0].physConstraint)
        LaunchByDamage(ent, point, dir, meansOfDeath);
    if (meansOfDeath == MOD_BURNED)
    {
        // Burns less than 30001 ms after the start count as the same fire. With a start at 10000,
        // a burn at 35000 keeps it and one at 40001 starts anew.
        if (level.time - record->burnStartTime >= 30001)
            record->burnStartTime = level.time;
        record->pieceTimes[piece][0] = level.time;
    }
    if (propagate)
        Destructible_PassToChildren(def, piece, damage, [&](int child, int passed) {
            G_DestructiblePieceDamage(ent, child, passed, point, dir, meansOfDeath, true, attacker);
        });
    return changed;
}

// Spreads one blast over the pieces and returns the damage left for the entity itself. points
// holds one world position per piece. Pieces other than treads are damaged in a first pass, which
// also finds how much they absorb; treads wait for a second pass and take what is left.
float G_DestructibleBlastPieces(GameEntity *ent, const float (*points)[3], const float *centre, float inner,
                                float outer, float radius, int meansOfDeath, GameEntity *attacker, bool *changed)
{
    *changed = false;
    Destructible *record = ent->destructible;
    if (!record || !record->def || record->def->clientOnly)
        return 0.0f;
    const DestructibleDef *def = record->def;
    struct Remembered
    {
        int piece;
        float damage;
        float dir[3];
    } treads[DESTRUCTIBLE_MAX_PIECES];
    int treadCount = 0;
    float entityDamage = 0.0f;
    float absorbed = 0.0f;
    float bodyDistance = 0.0f;      // piece 0's
    float nearestOther = FLT_MAX;   // the nearest standing piece but the body and the treads
    for (int i = 0; i < def->numPieces; ++i)
    {
        const DestructiblePiece &p = def->pieces[i];
        const float delta[3] = {points[i][0] - centre[0], points[i][1] - centre[1], points[i][2] - centre[2]};
        const float d = sqrtf(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        if (i == 0)
            bodyDistance = d;
        else if (record->pieceHealth[i] >= 1 && !IsTread(p) && d < nearestOther)
            nearestOther = d;
        // A radius of 0 skips every piece here, so the division by radius below never sees zero.
        if (!(d < radius))
            continue;
        // Damage falls in a straight line from inner at the centre to outer at the edge. With
        // inner 200, outer 50, radius 100 and a distance of 25 it is 50 + 0.75 * 150 = 162.5,
        // before the piece's own scale.
        const float damage = (outer + (1.0f - d / radius) * (inner - outer)) * p.explosiveDamageScale;
        float dir[3] = {0.0f, 0.0f, 0.0f};
        // A piece right at the centre has no usable direction and keeps the zero one.
        if (d > 0.001f)
            for (int k = 0; k < 3; ++k)
                dir[k] = delta[k] / d;
        // The entity takes the largest share of any one piece, not the sum, so a destructible of
        // many pieces is not hurt more for having them.
        if (p.damageEntity > 0.0f && damage * p.damageEntity > entityDamage)
            entityDamage = damage * p.damageEntity;
        // What a standing piece does not pass to the entity counts as absorbed, and again the
        // largest wins. A piece taking 100 with damageEntity 0.25 keeps 75. Treads count too, and
        // health is read before this piece's own hit below.
        if (i != 0 && record->pieceHealth[i] >= 1)
        {
            const float kept = damage - damage * p.damageEntity;
            if (kept > absorbed)
                absorbed = kept;
        }
        if (IsTread(p))
        {
            // The damage and direction are kept because the absorbed amount is not final until the
            // loop has seen every piece.
            treads[treadCount] = {i, damage, {dir[0], dir[1], dir[2]}};
            ++treadCount;
            continue;
        }
        if (G_DestructiblePieceDamage(ent, i, Destructible_WholePoints(damage), points[i], dir, meansOfDeath, true, attacker))
            *changed = true;
    }
    // The pieces cannot absorb more than the body's full health.
    if (absorbed > (float)def->pieces[0].maxHealth)
        absorbed = (float)def->pieces[0].maxHealth;
    float treadDamage = 0.0f;   // the larger tread's, after the absorbed part
    const DestructiblePiece *leftTread = nullptr;
    for (int t = 0; t < treadCount; ++t)
    {
        const float left = treads[t].damage - absorbed;
        if (left > treadDamage)
            treadDamage = left;
        const DestructiblePiece &tread = def->pieces[treads[t].piece];
        if (IsLabelled(tread, "left_tread"))
            leftTread = &tread;
        // A tread whose damage was wholly absorbed is not hit at all.
        if (left > 0.0f &&
            G_DestructiblePieceDamage(ent, treads[t].piece, Destructible_WholePoints(left), points[treads[t].piece], treads[t].dir,
                                      meansOfDeath, true, attacker))
            *changed = true;
    }
    // For anything but a vehicle the absorbed amount has served to spare the treads and takes
    // nothing off the entity's damage.
    if (ent->s.eType != ET_VEHICLE)
        return entityDamage;
    // A vehicle keeps back what its treads or its other pieces took; the
    // other pieces' share counts only when one of them is in the blast or
    // the body is not.
    if (leftTread)
        treadDamage -= treadDamage * leftTread->damageEntity;
    if (treadDamage < 0.0f)
        treadDamage = 0.0f;
    const float kept = (nearestOther < 1.0f || bodyDistance > 1.0f) ? absorbed : 0.0f;
    // The larger of the two shares is taken off, not both: 100 for the entity with 30 kept by
    // pieces and 20 by treads leaves 70. The result never goes below zero.
    const float result = entityDamage - (kept > treadDamage ? kept : treadDamage);
    return result > 0.0f ? result : 0.0f;
}

// Sets bit i in the mask of piece i's state. With the body in state 1, piece 1 in state 0 and
// piece 2 gone, masks[0] is 0x2, masks[1] is 0x1 and bit 2 is set nowhere, which is how a missing
// piece shows. One bit per piece limits a definition to 32 pieces.
void G_DestructibleBuildStateMasks(const Destructible *record, uint32_t masks[DESTRUCTIBLE_STATE_COUNT])
{
    memset(masks, 0, sizeof(uint32_t) * DESTRUCTIBLE_STATE_COUNT);
    for (int i = 0; i < record->def->numPieces; ++i)
    {
        const int state = Destructible_GetPieceState(record->def, i, record->pieceHealth[i]);
        if (state >= 0)
            masks[state] |= 1u << i;
    }
}

// Writes the count, then for each record in use its index, its raw bytes and, with withNames, the
// definition's name. Destructible_ReadPool must read the same layout with the same withNames.
void Destructible_WritePool(MemoryFile *file, const DestructiblePool *pool, bool withNames)
{
    // The reader loops exactly this many times, so inUseCount has to agree with the number of
    // records whose entityNum is set.
    MemFile_AppendInt(file, pool->inUseCount);
    for (int i = 0; i < DESTRUCTIBLE_POOL_SIZE; ++i)
    {
        const Destructible &record = pool->records[i];
        if (record.entityNum == ENTITYNUM_NONE)
            continue;
        MemFile_AppendInt(file, i);
        if (!withNames)
        {
            MemFile_AppendBytes(file, (int)sizeof(record), &record);
            continue;
        }
        // The pointer is cleared in a copy, since the live record still needs its definition.
        Destructible image = record;
        image.def = nullptr;   // the name below stands for it
        MemFile_AppendBytes(file, (int)sizeof(image), &image);
        MemFile_WriteCString(file, record.def && record.def->name ? record.def->name : "");
    }
}

namespace
{
// Empties the whole pool, because records read before the bad one are already in it. The false
// result lets the reader refuse and return in one statement.
bool RefuseDestructibleBlock(MemoryFile *file, DestructiblePool *pool, const char *message)
{
    file->hasError = true;
    for (Destructible &record : pool->records)
    {
        memset(&record, 0, sizeof(record));
        // After the memset entityNum would be 0, an ordinary entity number, and the record would
        // pass for one in use.
        record.entityNum = ENTITYNUM_NONE;
    }
    pool->inUseCount = 0;
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", message);
    Com_PrintError(CON_CHANNEL_ERROR, "%s\n", message);
    return false;
}
}   // namespace

// Reads records straight into their slots. Slots the block does not name are left as they are
// while inUseCount becomes the block's count, so the pool should be empty beforehand.
bool Destructible_ReadPool(MemoryFile *file, DestructiblePool *pool, bool withNames, int entityLimit,
                           const char *message)
{
    const int count = MemFile_ReadInt(file);
    if (file->hasError || count < 0 || count > DESTRUCTIBLE_POOL_SIZE)
        return RefuseDestructibleBlock(file, pool, message);
    int previous = -1;
    for (int n = 0; n < count; ++n)
    {
        const int index = MemFile_ReadInt(file);
        // Indexes must rise strictly. As previous starts at -1, this one test refuses negative,
        // repeated and out-of-order indexes, and so no two records can land in one slot.
        if (file->hasError || index <= previous || index >= DESTRUCTIBLE_POOL_SIZE)
            return RefuseDestructibleBlock(file, pool, message);
        previous = index;
        Destructible &record = pool->records[index];
        MemFile_ReadData(file, (int)sizeof(record), &record);
        const char *name = withNames ? MemFile_ReadString(file) : nullptr;
        // ENTITYNUM_NONE is refused because it would mark a counted record as free.
        if (file->hasError || record.entityNum < 0 || record.entityNum == ENTITYNUM_NONE ||
            record.entityNum >= entityLimit)
            return RefuseDestructibleBlock(file, pool, message);
        // A definition goes by name and is registered again; a name that
        // cannot be read leaves the record without one.
        if (withNames)
            record.def = name && name[0] ? DestructibleDef_Register(name) : nullptr;
        record.boneRow = 0;
    }
    pool->inUseCount = count;
    return true;
}

void G_WriteDestructibles(MemoryFile *file)
{
    Destructible_WritePool(file, &g_serverDestructibles, false);
}

bool G_ReadDestructibles(MemoryFile *file)
{
    // The definition pointer is the only pointer of the image; the level
    // that reads the save registers the same definitions at the same
    // addresses, and the entity's set-up takes it again by name.
    return Destructible_ReadPool(file, &g_serverDestructibles, false, ENTITYNUM_WORLD,
                                 "The saved destructibles are damaged");
}

// Sends each damaged destructible as entity number, piece count and piece healths, closed by an
// end marker. CG_ParseDestructibleGamestate reads the same order. Once DESTRUCTIBLE_GAMESTATE_MAX
// entries are written, the rest are left out.
void G_WriteDestructibleGamestate(Msg *msg)
{
    int written = 0;
    for (const Destructible &record : g_serverDestructibles.records)
    {
        if (written == DESTRUCTIBLE_GAMESTATE_MAX)
            break;
        if (record.entityNum == ENTITYNUM_NONE || !record.def)
            continue;
        // Damaged means that some piece is in another state than at full health. With a first
        // threshold of 75 out of 100, a piece at 90 alone does not get its destructible sent.
        bool damaged = false;
        for (int i = 0; i < record.def->numPieces && !damaged; ++i)
            damaged = Destructible_GetPieceState(record.def, i, record.pieceHealth[i]) !=
                      Destructible_GetPieceState(record.def, i, record.def->pieces[i].maxHealth);
        if (!damaged)
            continue;
        MSG_WriteShort(msg, record.entityNum);
        MSG_WriteByte(msg, record.def->numPieces);
        for (int i = 0; i < record.def->numPieces; ++i)
            MSG_WriteShort(msg, record.pieceHealth[i]);
        ++written;
    }
    // The marker is written even when there are no entries, since the reader stops at it.
    MSG_WriteShort(msg, DESTRUCTIBLE_GAMESTATE_END);
}

// Fills the saved-state table from the message and returns the number of complete entries. Bad
// data ends the reading at once: earlier entries stay, and the rest of the message is not
// consumed.
int CG_ParseDestructibleGamestate(Msg *msg)
{
    memset(g_destructibleSavedState, 0, sizeof(g_destructibleSavedState));
    int count = 0;
    for (;;)
    {
        const int entityNum = MSG_ReadShort(msg);
        if (msg->overflowed || entityNum == DESTRUCTIBLE_GAMESTATE_END)
            break;
        // Only entities of the world's range, 32 entries of 32 pieces at most.
        if (entityNum < 0 || entityNum >= ENTITYNUM_WORLD || count == DESTRUCTIBLE_GAMESTATE_MAX)
            break;
        const int pieces = MSG_ReadByte(msg);
        // Checked before the loop below, which writes one health per piece into a fixed array.
        if (msg->overflowed || pieces > DESTRUCTIBLE_MAX_PIECES)
            break;
        DestructibleSavedState &entry = g_destructibleSavedState[count];
        for (int i = 0; i < pieces; ++i)
            entry.health[i] = (int16_t)MSG_ReadShort(msg);
        if (msg->overflowed)
            break;
        // The entry is marked and counted after all its healths arrived, so a message that ends
        // midway leaves it uncounted and it is wiped below.
        entry.used = 1;
        entry.pieceCount = (uint8_t)pieces;
        entry.entityNum = (int16_t)entityNum;
        ++count;
    }
    // An entry that did not read in full is not kept.
    for (int i = count; i < DESTRUCTIBLE_GAMESTATE_MAX; ++i)
        memset(&g_destructibleSavedState[i], 0, sizeof(g_destructibleSavedState[i]));
    return count;
}

namespace
{
// The two hit events: the destructible's number, the means of death and the
// five state masks (the first four in the part bits, the fifth in un3).
void SendHitEvent(GameEntity *ent, int event, const float *origin, const float *dir, int meansOfDeath)
{
    GameEntity *te = G_TempEntity(origin, event);
    te->s.otherEntityNum = ent->s.number;
    te->s.eventParm = meansOfDeath;
    // Explosion hits pass no direction, and the field then stays as the temporary entity was made.
    if (dir)
        memcpy(te->s.lerp.apos.trBase, dir, sizeof(te->s.lerp.apos.trBase));
    uint32_t masks[DESTRUCTIBLE_STATE_COUNT];
    // The masks show the state after the damage, so the event has to be sent once the piece
    // healths are stored.
    G_DestructibleBuildStateMasks(ent->destructible, masks);
    for (int i = 0; i < 4; ++i)
        te->s.partBits[i] = masks[i];
    te->s.un3 = (int)masks[4];
    // A developer's log shows what the clients are told.
    if (Dvar_GetInt("developer"))
        Com_Printf(CON_CHANNEL_SERVER, "destructible %i: %s hit, states 0x%x 0x%x 0x%x 0x%x 0x%x\n", ent->s.number,
                   event == EV_DESTRUCTIBLE_BULLET_HIT ? "bullet" : "explosion", masks[0], masks[1], masks[2],
                   masks[3], masks[4]);
}

bool G_IsDestructiblePieceLabelDisabled(ScrStringId label)
{
    const char *text = Scr_StringFromId(label, SCRIPTINSTANCE_SERVER);
    for (int i = 0; i < G_GetDisabledDestructiblePieceCount(); ++i)
    {
        if (!I_stricmp(G_GetDisabledDestructiblePiece(i), text))
            return true;
    }
    return false;
}

// A piece shows a model now unless it is gone: below its last state, or of a
// disabled label (whose health the set-up made -1).
bool ShowsModel(const Destructible *record, int piece)
{
    return Destructible_GetPieceState(record->def, piece, record->pieceHealth[piece]) >= 0;
}

float Length(const float *v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A hit's direction of unit length; a zero one points up.
void UnitDirection(const float *dir, float *out)
{
    // The upward default is set first, so a null dir and one shorter than 0.001 both fall through
    // to it.
    out[0] = out[1] = 0.0f;
    out[2] = 1.0f;
    if (!dir)
        return;
    const float length = Length(dir);
    if (length >= 0.001f)
        for (int k = 0; k < 3; ++k)
            out[k] = dir[k] / length;
}

// The display object is rebuilt after a piece changed state, and clients hear
// of it through the bullet-hit event.
void AfterDirectHit(GameEntity *ent, bool changed, const float *point, const float *dir, int meansOfDeath)
{
    if (!changed)
        return;
    SendHitEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT, point, dir, meansOfDeath);
    G_DObjUpdate(ent);
}

bool HasDefinition(const GameEntity *ent)
{
    return ent->destructible && ent->destructible->def;
}
}   // namespace

// Adds the model of each piece that still shows one and returns the new count. Slot 0 of the list
// is the body, and the others follow in piece order, attached to a bone of the body. body receives
// the body's state, or null when the body shows nothing.
int Destructible_AppendPieceModels(Destructible *record, DObjModel *list, int count,
                                   bool (*isDisabled)(uint16_t label, int context), int context,
                                   const DestructiblePieceState **body)
{
    const DestructibleDef *def = record->def;
    *body = nullptr;
    for (int i = 0; i < def->numPieces; ++i)
    {
        const DestructiblePiece &p = def->pieces[i];
        if (p.pieceLabel && isDisabled(p.pieceLabel, context))
        {
            // The health is written into the record itself, so the disabled piece also counts as
            // gone in later hit lookups and masks.
            record->pieceHealth[i] = -1;
            continue;
        }
        const int state = Destructible_GetPieceState(def, i, record->pieceHealth[i]);
        if (state < 0)
            continue;
        const DestructiblePieceState &s = p.states[state];
        if (i == 0)
        {
            // The body replaces whatever model is in slot 0; an empty list grows to hold it.
            if (count == 0)
                count = 1;
            list[0].model = s.model;
            *body = &s;
            continue;
        }
        // Without a root model there is nothing to attach to, and a full list takes no more.
        if (count >= DOBJ_MAX_SUBMODELS || count == 0)
            continue;
        // A piece that names no bone hangs on the root model's first bone, or on 0 when the root
        // has no bone names.
        const uint16_t bone = p.attachBone ? p.attachBone
                              : list[0].model && list[0].model->boneNames ? list[0].model->boneNames[0]
                                                                          : 0;
        list[count++] = {s.model, bone, 0};
    }
    return count;
}

// Creates the entity's record the first time it is called for a destructible, then builds its
// model list from the piece healths. Anything that is not a destructible, or whose definition
// cannot be registered, gets its count back unchanged.
int G_DestructibleUpdateModels(GameEntity *ent, DObjModel *list, int count)
{
    if (!(ent->s.lerp.eFlags & EF_DESTRUCTIBLE) || ent->s.eType == 1 || ent->s.eType == 2)
        return count;
    char name[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(CS_DESTRUCTIBLE_DEFS + ent->s.un1, name, sizeof(name));
    const DestructibleDef *def = DestructibleDef_Register(name);
    if (!def)
        return count;
    Destructible *record = ent->destructible;
    if (!record)
    {
        record = G_AllocDestructible();
        record->def = def;
        record->flags = 0;
        record->entityNum = ent->s.number;
        ent->destructible = record;
        // The entity starts with the body's full health.
        ent->health = def->pieces[0].maxHealth;
    }
    record->def = def;
    // Read before the set-up below sets the flag, because the starting loop sound further down
    // depends on whether this is the first time. The set-up itself must precede the model list,
    // which reads the healths. A record already set up keeps its damage.
    const bool setUp = (record->flags & DESTRUCTIBLE_FLAG_SET_UP) != 0;
    if (!setUp)
        G_DestructibleSetUpPieces(record);
    const DestructiblePieceState *body = nullptr;
    count = Destructible_AppendPieceModels(
        record, list, count, [](uint16_t label, int) { return G_IsDestructiblePieceLabelDisabled(label); }, 0, &body);
    if (body)
    {
        // A loading level registers the body's model for the clients.
        if (level.initializing && body->model && body->model->name)
            G_SetModel(ent, body->model->name);
        if (!setUp && body->loopSound && body->loopSound[0])
            SetLoopSound(ent, body->loopSound);
    }
    record->flags |= DESTRUCTIBLE_FLAG_SET_UP;
    return count;
}

// Finds the point of a piece that a blast at centre is measured to. It fails only when the piece
// names a bone the entity's display object lacks.
bool G_DestructiblePiecePoint(GameEntity *ent, int piece, const float *centre, float *out)
{
    const Destructible *record = ent->destructible;
    const DestructiblePiece &p = record->def->pieces[piece];
    if (!p.attachBone)
    {
        // A vehicle's body is its nearest point to the blast (the centre
        // itself when it has no vehicle record).
        Vec3 nearest = ent->currentOrigin;
        if (piece == 0 && ent->s.eType == ET_VEHICLE &&
            !VEH_NearestPoint(ent, Vec3{centre[0], centre[1], centre[2]}, &nearest))
            nearest = Vec3{centre[0], centre[1], centre[2]};
        memcpy(out, &nearest.x, sizeof(float) * 3);
        return true;
    }
    const int bone = SV_DObjGetBoneIndex(ent, p.attachBone);
    if (bone < 0)
        return false;
    Matrix43 mat;
    G_DObjGetWorldBoneMatrix(ent, bone, &mat);
    const int state = Destructible_GetPieceState(record->def, piece, record->pieceHealth[piece]);
    // A piece that shows no model has no box, and its bone's origin stands for it.
    const XModel *model = state >= 0 ? p.states[state].model : nullptr;
    const Vec3 &origin = mat.row[3];
    Vec3 at = origin;
    if (model)
    {
        // The centre in the bone's frame, held inside the model's box, and
        // back into the world.
        const Vec3 delta = {centre[0] - origin.x, centre[1] - origin.y, centre[2] - origin.z};
        const float mins[3] = {model->mins.x, model->mins.y, model->mins.z};
        const float maxs[3] = {model->maxs.x, model->maxs.y, model->maxs.z};
        for (int k = 0; k < 3; ++k)
        {
            const Vec3 &axis = mat.row[k];
            float local = delta.x * axis.x + delta.y * axis.y + delta.z * axis.z;
            // Each axis is limited on its own: with a box from -10 to 10, a centre 35 units along
            // the axis gives 10, and one at 4 stays at 4. A centre inside the box thus gives a
            // distance of about 0.
            local = local < mins[k] ? mins[k] : local > maxs[k] ? maxs[k] : local;
            at = Vec3Add(at, Vec3Scale(axis, local));
        }
    }
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
    return true;
}

// Turns a model's place in the list back into a piece by counting the pieces that show a model.
// With piece 2 of 3 gone, model 1 is piece 1, model 2 is piece 3, and model 3 gives -1. This holds
// as long as Destructible_AppendPieceModels adds one model per shown piece in the same order.
int Destructible_PieceOfModel(const Destructible *record, int modelIndex)
{
    if (modelIndex <= 0)
        return 0;
    int models = 0;
    for (int i = 1; i < record->def->numPieces; ++i)
    {
        if (ShowsModel(record, i) && ++models == modelIndex)
            return i;
    }
    return -1;
}

int G_DestructibleFindHitPiece(const GameEntity *ent, int hitModelIndex)
{
    return Destructible_PieceOfModel(ent->destructible, hitModelIndex);
}

float G_DestructibleRadiusDamage(GameEntity *ent, const float *point, float fullDamage, float edgeDamage,
                                 float radius, int meansOfDeath, GameEntity *attacker)
{
    // Without a definition no piece absorbs anything; a client-only one takes none.
    if (!HasDefinition(ent))
        return fullDamage;
    const DestructibleDef *def = ent->destructible->def;
    if (def->clientOnly)
        return 0.0f;
    // All points are taken before any piece is hurt, since they depend on the model each piece
    // shows now and the damage may change it.
    float points[DESTRUCTIBLE_MAX_PIECES][3];
    for (int i = 0; i < def->numPieces; ++i)
    {
        if (G_DestructiblePiecePoint(ent, i, point, points[i]))
            continue;
        Com_PrintError(CON_CHANNEL_PHYSICS,
                       "ERROR: expected bone not found for destructible while calculating radius damage\n");
        // Out of any blast's reach: the piece is skipped.
        points[i][0] = point[0] + 2.0f * radius + 1.0f;
        points[i][1] = point[1];
        points[i][2] = point[2];
    }
    bool changed = false;
    const float result =
        G_DestructibleBlastPieces(ent, points, point, fullDamage, edgeDamage, radius, meansOfDeath, attacker, &changed);
    // One event covers the whole blast, however many pieces changed, because its masks describe
    // all of them.
    if (changed)
    {
        SendHitEvent(ent, EV_DESTRUCTIBLE_EXPLOSION_HIT, point, nullptr, meansOfDeath);
        G_DObjUpdate(ent);
    }
    return result;
}

// Deals a direct hit to the struck piece, or a burn to all pieces, and returns the damage the
// entity itself should take. Without a definition that is the full damage.
int G_DestructibleDamage(GameEntity *targ, GameEntity *, GameEntity *attacker, const float *dir, const float *point,
                         int damage, int meansOfDeath, int hitModelIndex)
{
    if (!HasDefinition(targ))
        return damage;
    const DestructibleDef *def = targ->destructible->def;
    if (def->clientOnly)
        return 0;
    float direction[3];
    UnitDirection(dir, direction);
    const float here[3] = {point ? point[0] : targ->currentOrigin.x, point ? point[1] : targ->currentOrigin.y,
                           point ? point[2] : targ->currentOrigin.z};
    if (meansOfDeath == MOD_BURNED)
    {
        bool changed = false;
        // The test on damage also keeps the modulo below from dividing by zero.
        for (int i = 0; i < def->numPieces && damage > 0; ++i)
        {
            const uint32_t seed = G_GetRandomSeed() * 214013u + 2531011u;
            G_SetRandomSeed(seed);
            // Each piece draws its own amount from 1 to damage: with damage 10 the modulo gives 0
            // to 9, and 1 is added. The seed was stored back above, so the next piece draws
            // another number.
            const int amount = (int)((seed >> 17) % (unsigned)damage) + 1;
            // Nothing is passed to children, as the loop reaches every piece itself. The |= keeps
            // calling for the remaining pieces after one has changed.
            changed |= G_DestructiblePieceDamage(targ, i, amount, here, direction, meansOfDeath, false, attacker);
        }
        AfterDirectHit(targ, changed, here, direction, meansOfDeath);
        return damage;
    }
    const int piece = G_DestructibleFindHitPiece(targ, hitModelIndex);
    if (piece < 0)
        return 0;
    const DestructiblePiece &p = def->pieces[piece];
    // A direct grenade or projectile hit uses the explosive scale but is not splash damage, so
    // explosive-only states still hold against it.
    const bool explosive = meansOfDeath == MOD_GRENADE || meansOfDeath == MOD_PROJECTILE || meansOfDeath == MOD_EXPLOSIVE;
    const int scaled = Destructible_WholePoints((float)damage * (explosive ? p.explosiveDamageScale : p.bulletDamageScale));
    // The entity's share comes from the scaled damage, whether or not the piece itself gives way.
    // A hit of 40 at scale 0.5 costs the piece 20, and damageEntity 0.25 passes on 5.
    const int result = p.damageEntity > 0.0f ? Destructible_WholePoints((float)scaled * p.damageEntity) : 0;
    AfterDirectHit(targ, G_DestructiblePieceDamage(targ, piece, scaled, here, direction, meansOfDeath, true, attacker),
                   here, direction, meansOfDeath);
    return result;
}

// The script's way to hit a piece by number. It uses the bullet scale for every means of death and
// names no attacker, so the broken notify carries its string alone.
float G_DestructibleScriptDamage(GameEntity *ent, int piece, float damage, const float *point, const float *dir,
                                 int meansOfDeath)
{
    if (!HasDefinition(ent))
        return damage;
    const DestructibleDef *def = ent->destructible->def;
    if (piece < 0 || piece >= def->numPieces || def->clientOnly)
        return 0.0f;
    float direction[3];
    UnitDirection(dir, direction);
    const DestructiblePiece &p = def->pieces[piece];
    const float scaled = damage * p.bulletDamageScale;
    AfterDirectHit(ent, G_DestructiblePieceDamage(ent, piece, Destructible_WholePoints(scaled), point, direction, meansOfDeath, true, nullptr),
                   point, direction, meansOfDeath);
    // The result is held within plus and minus 1.0e9, which fits a 32-bit int.
    return p.damageEntity > 0.0f ? fminf(fmaxf(scaled * p.damageEntity, -1.0e9f), 1.0e9f) : 0.0f;
}

// Asking registers the definition as a side effect. A name that yields no definition answers
// false.
bool G_DestructibleDefSpawnsElsewhere(const char *name)
{
    const DestructibleDef *def = DestructibleDef_Register(name);
    return def && def->clientOnly;
}
