// Server destructibles: the piece health of entities built from the pieces
// of a definition, damage state by state, the saved block and the game-state
// entries a connecting client receives.
#pragma once

#include "game/game.h"

struct GameEntity;
struct Msg;

enum
{
    DESTRUCTIBLE_FLAG_SET_UP = 2,
    DESTRUCTIBLE_FLAG_LEFT_PRISTINE = 4,
    DESTRUCTIBLE_GAMESTATE_MAX = 32,   // damaged destructibles a connecting client is told of
    DESTRUCTIBLE_GAMESTATE_END = 1023,
};

// The state 0..4 of the piece at that health, or -1 when it shows no model:
// the body (piece 0) keeps its last defined state, other pieces vanish.
int Destructible_GetPieceState(const DestructibleDef *def, int piece, int health);
// The piece that a display object's model index shows: the body for 0, then
// the pieces from 1 that show a model now; -1 past them.
int Destructible_PieceOfModel(const Destructible *record, int modelIndex);

// The health of the piece after the damage, with the states before and
// after: a bullet never damages a piece in an explosive-only state (false)
// and stops at the first explosive-only state it would pass, at that state's
// threshold + 1; health never falls below -1.
bool Destructible_HealthAfterDamage(const DestructibleDef *def, int piece, int health, int damage, int meansOfDeath,
                                    int *healthOut, int *oldState, int *newState);

// Calls take(child, share) for each piece whose parent is this one, in piece
// order, with its share int(damage x parentDamage) when that is not 0.
template <typename Take>
inline void Destructible_PassToChildren(const DestructibleDef *def, int piece, int damage, Take take)
{
    for (int child = 0; child < def->numPieces; ++child)
    {
        if (child == piece || def->pieces[child].parentPiece != piece)
            continue;
        const int passed = (int)((float)damage * def->pieces[child].parentDamage);
        if (passed)
            take(child, passed);
    }
}

// A free server record (count raised, times cleared); a full pool ends the
// level with "Ran out of destructibles Max is %d".
Destructible *G_AllocDestructible();
void G_FreeDestructible(Destructible *record);

// The record's pieces at full health (the first set-up of an entity).
void G_DestructibleSetUpPieces(Destructible *record);

// Damage to one piece of ent's destructible: true when the piece changed
// state. Bullets stop at explosive-only states; with propagate, the pieces
// whose parent this is take their share. A vehicle's piece at a wheel's bone
// wears that wheel down with its state; a script model whose piece now shows
// a model with a physics preset (its body without a physics constraint) is
// thrown along dir from point, with "dynEnt_explodeForce" for explosions,
// 0.1 for burns and "dynEnt_bulletForce" otherwise.
bool G_DestructiblePieceDamage(GameEntity *ent, int piece, int damage, const float *point, const float *dir,
                               int meansOfDeath, bool propagate, GameEntity *attacker);

// A blast of the given damages over the pieces, each at its point (the
// caller's bone lookups): pieces labelled "left_tread" and "right_tread" take
// theirs last, less the largest damage the other pieces absorbed. Returns the
// damage for the entity; *changed tells whether any piece changed state.
float G_DestructibleBlastPieces(GameEntity *ent, const float (*points)[3], const float *centre, float inner,
                                float outer, float radius, int meansOfDeath, GameEntity *attacker, bool *changed);

// A blast at point: the damage for the entity itself (fullDamage passes whole
// for a record without a definition; a client-only one takes none). Pieces
// that change state send the explosion-hit event and rebuild the display
// object.
float G_DestructibleRadiusDamage(GameEntity *targ, const float *point, float fullDamage, float edgeDamage,
                                 float radius, int meansOfDeath, GameEntity *attacker);
// The point of a blast that reaches a piece with an attach bone: the point of
// its model's box, in the bone's frame, nearest to the centre (the bone
// itself without a model); a piece without a bone is reached at the entity's
// origin. False when the display object has no such bone.
bool G_DestructiblePiecePoint(GameEntity *ent, int piece, const float *centre, float *out);
// The piece a direct hit on the display object's model hitModelIndex struck:
// 0 the body, then the pieces from 1 that show a model now, in piece order
// (the script's attached models come after them); -1 past the pieces.
int G_DestructibleFindHitPiece(const GameEntity *ent, int hitModelIndex);
// A direct hit on the display object's model hitModelIndex: the damage for
// the entity itself, scaled by the struck piece's damageEntity (0 past the
// pieces); "MOD_BURNED" wears every piece down by a random share.
int G_DestructibleDamage(GameEntity *targ, GameEntity *inflictor, GameEntity *attacker, const float *dir,
                         const float *point, int damage, int meansOfDeath, int hitModelIndex);
// "dodamage" on one piece: the piece takes damage x bulletDamageScale with
// its children and no attacker; the damage for the entity itself is that x
// damageEntity. A piece outside the definition, or a client-only one, takes
// none and passes none (0); a record without a definition passes it whole.
float G_DestructibleScriptDamage(GameEntity *ent, int piece, float damage, const float *point, const float *dir,
                                 int meansOfDeath);

// The level's disabled piece labels (disabledestructiblepieces), kept in
// lower case in the order given: a piece of such a label is gone the next
// time its entity's models are set up, and the destructibles with one are
// rebuilt at once. Emptied by enablealldestructiblepieces and at level start.
void G_DisableDestructiblePieces(const char *label);
void G_EnableAllDestructiblePieces();
int G_GetDisabledDestructiblePieceCount();
const char *G_GetDisabledDestructiblePiece(int index);   // null past the last
// Whether a script model of that definition is left to the clients: the
// definition exists and is client-only.
bool G_DestructibleDefSpawnsElsewhere(const char *name);

// Five masks: bit i of mask s is set when piece i is in state s.
void G_DestructibleBuildStateMasks(const Destructible *record, uint32_t masks[DESTRUCTIBLE_STATE_COUNT]);

// The saved block: the count in use, then each record's index and image. The
// reader refuses a count above the pool, an index outside it or not above the
// one before, and a record whose entity number is outside 0..1022.
void G_WriteDestructibles(MemoryFile *file);
// Both pools' blocks: withNames writes each definition's name after its
// record (the client's block) and registers it again on reading; entity
// numbers run from 0 to entityLimit - 1, never 1023. A refused block leaves
// the pool empty and marks the file (a drop error for a fatal one).
void Destructible_WritePool(MemoryFile *file, const DestructiblePool *pool, bool withNames);
bool Destructible_ReadPool(MemoryFile *file, DestructiblePool *pool, bool withNames, int entityLimit,
                           const char *message);
bool G_ReadDestructibles(MemoryFile *file);

// Game-state entries for a connecting client: at most 32 damaged
// destructibles {int16 entity, byte count, int16 health per piece}, then
// int16 1023.
void G_WriteDestructibleGamestate(Msg *msg);

// What a client keeps of them until its entities are set up.
struct DestructibleSavedState
{
    uint8_t used;
    uint8_t pieceCount;
    int16_t entityNum;
    int16_t health[DESTRUCTIBLE_MAX_PIECES];
};
static_assert(sizeof(DestructibleSavedState) == 68, "DestructibleSavedState layout");
extern DestructibleSavedState g_destructibleSavedState[DESTRUCTIBLE_GAMESTATE_MAX];
// Reads entries until 1023: at most 32 entries of at most 32 pieces for
// entities 0..1022; anything else ends the read with the entries so far.
int CG_ParseDestructibleGamestate(Msg *msg);

// The pieces' models into a display object's list: the body's (piece 0)
// state model at list[0], then every other piece that shows one, at its
// attach bone or else the body's first bone. A piece whose label isDisabled
// names is gone (health -1). Returns the new count; *body is the body's
// state, null when it shows none.
struct DObjModel;
int Destructible_AppendPieceModels(Destructible *record, DObjModel *list, int count,
                                   bool (*isDisabled)(uint16_t label, int context), int context,
                                   const DestructiblePieceState **body);
// Called while an entity's display object is built: sets the pieces up and
// appends their models to the list; returns the new model count.
int G_DestructibleUpdateModels(GameEntity *ent, DObjModel *list, int count);
