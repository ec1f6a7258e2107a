// Destructible definitions: the records that the definition files fill and
// that "destructibledef" assets of the zones carry, byte for byte.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct XModel;
struct EffectDef;
struct SoundAliasList;
struct PhysConstraints;

enum
{
    DESTRUCTIBLE_STATE_COUNT = 5,
    DESTRUCTIBLE_PIECE_LIMIT = 32,
    DESTRUCTIBLE_SPAWN_MODELS = 3,
};

// One damage state of a piece; breakHealth is a fraction of the piece's
// maxHealth.
struct DestructiblePieceState
{
    XModel *model;
    float breakHealth;
    int explosiveDamageOnly;   // bit 0
    const EffectDef *breakEffect;
    SoundAliasList *breakSound;
    const char *breakNotify;
    const char *loopSound;   // a sound alias name
    XModel *spawnModel[DESTRUCTIBLE_SPAWN_MODELS];   // the third has no key and stays none
};
static_assert(sizeof(DestructiblePieceState) == 40, "DestructiblePieceState layout");
static_assert(offsetof(DestructiblePieceState, breakEffect) == 12 && offsetof(DestructiblePieceState, breakNotify) == 20 &&
                  offsetof(DestructiblePieceState, loopSound) == 24 && offsetof(DestructiblePieceState, spawnModel) == 28,
              "DestructiblePieceState layout");

struct DestructiblePiece
{
    DestructiblePieceState states[DESTRUCTIBLE_STATE_COUNT];
    const char *attachBoneName;
    uint16_t attachBone;   // script string of the bone, lower-case
    uint8_t parentPiece;
    uint8_t pad207;
    float parentDamage;
    float bulletDamageScale;
    float explosiveDamageScale;
    float damageEntity;
    PhysConstraints *physConstraint;
    int maxHealth;
    SoundAliasList *damageSound;
    const EffectDef *burnEffect;
    SoundAliasList *burnSound;
    uint16_t pieceLabel;   // script string, lower-case
    uint16_t pad246;
};
static_assert(sizeof(DestructiblePiece) == 248, "DestructiblePiece layout");
static_assert(offsetof(DestructiblePiece, attachBoneName) == 200 && offsetof(DestructiblePiece, attachBone) == 204 &&
                  offsetof(DestructiblePiece, parentPiece) == 206 && offsetof(DestructiblePiece, parentDamage) == 208 &&
                  offsetof(DestructiblePiece, damageEntity) == 220 && offsetof(DestructiblePiece, physConstraint) == 224 &&
                  offsetof(DestructiblePiece, maxHealth) == 228 && offsetof(DestructiblePiece, damageSound) == 232 &&
                  offsetof(DestructiblePiece, burnEffect) == 236 && offsetof(DestructiblePiece, burnSound) == 240 &&
                  offsetof(DestructiblePiece, pieceLabel) == 244,
              "DestructiblePiece layout");

struct DestructibleDef
{
    const char *name;
    XModel *pristineModel;
    int numPieces;   // 1..32
    DestructiblePiece *pieces;
    int clientOnly;
};
static_assert(sizeof(DestructibleDef) == 20, "DestructibleDef layout");
static_assert(offsetof(DestructibleDef, numPieces) == 8 && offsetof(DestructibleDef, pieces) == 12 &&
                  offsetof(DestructibleDef, clientOnly) == 16,
              "DestructibleDef layout");

// A product of values from definition files in whole points: past the int
// range it is held inside +/-1e9, and not a number counts as 0.
inline int Destructible_WholePoints(float value)
{
    const float most = 1.0e9f;
    if (!(value > -most))
        return value != value ? 0 : -(int)most;
    return value < most ? (int)value : (int)most;
}

// The health under which a piece leaves the state, in whole points: the
// server and the client must agree on it.
inline int Destructible_BreakThreshold(const DestructiblePiece &piece, int state)
{
    return Destructible_WholePoints(piece.states[state].breakHealth * (float)piece.maxHealth);
}

// Damage passes from a piece to every piece that names it as parent with a
// share that is not 0 (a piece naming itself, or a number past the pieces,
// passes nothing), and on from there in the same call: parents that lead
// back to a piece would pass it on for ever. A piece on such a loop, or -1.
inline int Destructible_FindParentLoop(const DestructibleDef *def)
{
    auto parentOf = [def](int piece) {
        const DestructiblePiece &p = def->pieces[piece];
        return p.parentPiece != piece && p.parentPiece < def->numPieces && p.parentDamage != 0.0f ? (int)p.parentPiece
                                                                                                   : -1;
    };
    for (int piece = 0; piece < def->numPieces; ++piece)
    {
        // With one parent each, a chain longer than the pieces loops.
        int up = piece;
        for (int steps = 0; up >= 0; ++steps)
        {
            if (steps > def->numPieces)
                return piece;
            up = parentOf(up);
        }
    }
    return -1;
}
