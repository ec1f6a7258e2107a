// Layouts of the physics assets: presets, constraint sets (and the constraint
// arrays that collision maps carry) and destructible objects with their
// pieces and stages.
#include "database/db_layout.h"
#include "database/db_destructible.h"

#include <stddef.h>

namespace
{
// "physpreset": plain values of a body and two texts.
struct PhysPreset
{
    const char *name;
    uint8_t plain4[24];
    // Read from the stream after the name, so the two loads in Load_PhysPreset must keep their
    // order.
    const char *text28;
    uint8_t plain32[16];
};
static_assert(sizeof(PhysPreset) == 48, "PhysPreset layout");
// The size check alone would not notice this field moving: 20 plain bytes before it and 20 after
// it would still add up to 48.
static_assert(offsetof(PhysPreset, text28) == 28, "PhysPreset layout");

// One constraint: three script strings, two texts and a material.
struct PhysConstraint
{
    // The three script strings are remapped in place by Load_PhysConstraint and marked one by one
    // in Mark_PhysConstraintArray, since other fields lie between them.
    uint16_t scriptString0;
    uint8_t plain2[14];
    uint16_t scriptString16;
    uint8_t plain18[2];
    const char *text20;
    uint8_t plain24[8];
    uint16_t scriptString32;
    uint8_t plain34[2];
    const char *text36;
    uint8_t plain40[100];
    void *material;
    uint8_t plain144[8];
};
static_assert(sizeof(PhysConstraint) == 152, "PhysConstraint layout");
static_assert(offsetof(PhysConstraint, scriptString16) == 16 && offsetof(PhysConstraint, text20) == 20 &&
                  offsetof(PhysConstraint, scriptString32) == 32 && offsetof(PhysConstraint, text36) == 36 &&
                  offsetof(PhysConstraint, material) == 140,
              "PhysConstraint layout");

enum
{
    PHYS_CONSTRAINTS_COUNT = 16,
};

// "physconstraints": a fixed set of 16 constraints, always all of them.
struct ZonePhysConstraints
{
    const char *name;
    // The walkers in this file do not consult this value; they go through all 16 slots.
    uint32_t count;
    PhysConstraint data[PHYS_CONSTRAINTS_COUNT];
};
// Two 4-byte fields and 16 constraints of 152 bytes: 8 + 2432 = 2440.
static_assert(sizeof(ZonePhysConstraints) == 2440, "PhysConstraints layout");

// The plain values arrived with the record, so only the two pointers are left to follow.
void Load_PhysPreset(void *record)
{
    PhysPreset *preset = (PhysPreset *)record;
    DB_LoadXString(&preset->name);
    DB_LoadXString(&preset->text28);
}

// The texts and the material must be taken in this order, as the stream holds them. The record
// itself has to be in place before the call.
void Load_PhysConstraint(PhysConstraint *constraint)
{
    DB_RemapScriptString(&constraint->scriptString0);
    DB_RemapScriptString(&constraint->scriptString16);
    DB_LoadXString(&constraint->text20);
    DB_RemapScriptString(&constraint->scriptString32);
    DB_LoadXString(&constraint->text36);
    DB_LoadAssetPtrOfType(&constraint->material, ASSET_TYPE_MATERIAL);
}

void Load_PhysConstraints(void *record)
{
    ZonePhysConstraints *set = (ZonePhysConstraints *)record;
    DB_LoadXString(&set->name);
    // The constraints are part of the record and were read with it, so no array load comes first;
    // only what they point to is still to be read.
    Load_PhysConstraintArray(set->data, PHYS_CONSTRAINTS_COUNT);
}

// Follows the references of one stage in stream order. The casts hand over the address of each
// field, so that the loaders can replace what the zone stored there.
void Load_DestructiblePieceState(DestructiblePieceState *state)
{
    DB_LoadAssetPtrOfType((void **)&state->model, ASSET_TYPE_XMODEL);
    Load_EffectDefPtr((void **)&state->breakEffect);
    DB_LoadSoundAliasListByName((void **)&state->breakSound);
    DB_LoadXString(&state->breakNotify);
    // Loaded as a plain text, unlike breakSound, which is why Mark_DestructiblePieceState marks no
    // sound asset for it.
    DB_LoadXString(&state->loopSound);
    // Taken by reference so that the slot in the record is updated; a copy of the pointer would
    // leave the zone's value behind.
    for (XModel *&model : state->spawnModel)
        DB_LoadAssetPtrOfType((void **)&model, ASSET_TYPE_XMODEL);
}

// The stages are embedded in the piece, and everything they refer to comes in the stream before
// the piece's own references.
void Load_DestructiblePiece(DestructiblePiece *piece)
{
    for (DestructiblePieceState &state : piece->states)
        Load_DestructiblePieceState(&state);
    // The bone appears twice, as a text here and as a script string on the next line. Only the
    // second one needs marking.
    DB_LoadXString(&piece->attachBoneName);
    DB_RemapScriptString(&piece->attachBone);
    Load_PhysConstraintsPtr((void **)&piece->physConstraint);
    DB_LoadSoundAliasListByName((void **)&piece->damageSound);
    Load_EffectDefPtr((void **)&piece->burnEffect);
    DB_LoadSoundAliasListByName((void **)&piece->burnSound);
    DB_RemapScriptString(&piece->pieceLabel);
}

// The order of the checks matters. The piece count is tested before it sizes the array, and the
// parents are tested once the pieces are in place. If piece 3 had parent 5 and piece 5 had parent
// 3, damage handed down to children would never end; a result of zero or more from the search
// refuses the zone.
void Load_DestructibleDef(void *record)
{
    DestructibleDef *def = (DestructibleDef *)record;
    DB_LoadXString(&def->name);
    DB_LoadAssetPtrOfType((void **)&def->pristineModel, ASSET_TYPE_XMODEL);
    // The game indexes its fixed 32-slot piece arrays by piece number and
    // takes a parent's number from the record: both must stay inside them.
    if (def->numPieces < 1 || def->numPieces > DESTRUCTIBLE_PIECE_LIMIT)
        DB_ZoneCorrupt();
    // All piece records are read as one block, then each is walked in turn, so the data of piece 0
    // comes after the record of the last piece.
    if (DestructiblePiece *pieces = (DestructiblePiece *)DB_LoadInline(&def->pieces, def->numPieces,
                                                                        sizeof(DestructiblePiece), 4, nullptr))
        for (int i = 0; i < def->numPieces; ++i)
            Load_DestructiblePiece(&pieces[i]);
    // The damage of a piece goes down its children, one call inside the other.
    if (def->pieces && Destructible_FindParentLoop(def) >= 0)
        DB_ZoneCorrupt();
}

const DbAssetLayout db_layoutPhysPreset = {ASSET_TYPE_PHYSPRESET, sizeof(PhysPreset), Load_PhysPreset, nullptr, false,
                                           nullptr};
const DbAssetLayout db_layoutPhysConstraints = {ASSET_TYPE_PHYSCONSTRAINTS, sizeof(ZonePhysConstraints),
                                                Load_PhysConstraints, nullptr, false, nullptr};
const DbAssetLayout db_layoutDestructibleDef = {ASSET_TYPE_DESTRUCTIBLEDEF, sizeof(DestructibleDef),
                                                Load_DestructibleDef, nullptr, false, nullptr};

// Marks the assets Load_DestructiblePieceState loads. The notify and loop sound texts are not
// assets and are left out.
void Mark_DestructiblePieceState(const DestructiblePieceState *state)
{
    DB_MarkAssetRef(ASSET_TYPE_XMODEL, state->model);
    DB_MarkAssetRef(ASSET_TYPE_FX, (void *)state->breakEffect);
    DB_MarkAssetRef(ASSET_TYPE_SOUND, state->breakSound);
    for (XModel *model : state->spawnModel)
        DB_MarkAssetRef(ASSET_TYPE_XMODEL, model);
}
} // namespace

DB_DEFINE_RECORD_KIND(PhysConstraint);

// Takes an untyped pointer because PhysConstraint is known only inside this file. The caller must
// already have count records of 152 bytes in place; a count of zero does nothing.
void Load_PhysConstraintArray(void *constraints, int64_t count)
{
    PhysConstraint *records = (PhysConstraint *)constraints;
    for (int64_t i = 0; i < count; ++i)
        Load_PhysConstraint(&records[i]);
}

void Load_PhysPresetPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutPhysPreset);
}

void Load_PhysConstraintsPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutPhysConstraints);
}

void Load_DestructibleDefPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutDestructibleDef);
}

// Counterpart of Load_PhysConstraintArray: it marks the three script strings and the material, but
// not the two texts. Both functions must change together when a reference is added.
void Mark_PhysConstraintArray(const void *constraints, int64_t count)
{
    const PhysConstraint *records = (const PhysConstraint *)constraints;
    for (int64_t i = 0; i < count; ++i)
    {
        const PhysConstraint &c = records[i];
        DB_MarkScriptStrings(&c.scriptString0, 1);
        DB_MarkScriptStrings(&c.scriptString16, 1);
        DB_MarkScriptStrings(&c.scriptString32, 1);
        DB_MarkAssetRef(ASSET_TYPE_MATERIAL, c.material);
    }
}

// Uses the same fixed count as Load_PhysConstraints, so each slot that was loaded is also marked.
void Mark_PhysConstraints(void *header)
{
    Mark_PhysConstraintArray(((const ZonePhysConstraints *)header)->data, PHYS_CONSTRAINTS_COUNT);
}

void Mark_DestructibleDef(void *header)
{
    const DestructibleDef *def = (const DestructibleDef *)header;
    DB_MarkAssetRef(ASSET_TYPE_XMODEL, def->pristineModel);
    // The pristine model is marked before this return, so it stays covered even when there are no
    // pieces.
    if (!def->pieces)
        return;
    // Load_DestructibleDef has limited the count to 1 through DESTRUCTIBLE_PIECE_LIMIT, so it can
    // be used here as it stands.
    for (int i = 0; i < def->numPieces; ++i)
    {
        const DestructiblePiece &piece = def->pieces[i];
        for (const DestructiblePieceState &state : piece.states)
            Mark_DestructiblePieceState(&state);
        DB_MarkScriptStrings(&piece.attachBone, 1);
        DB_MarkScriptStrings(&piece.pieceLabel, 1);
        // These four are the asset references Load_DestructiblePiece resolves outside the stages.
        DB_MarkAssetRef(ASSET_TYPE_PHYSCONSTRAINTS, piece.physConstraint);
        DB_MarkAssetRef(ASSET_TYPE_SOUND, piece.damageSound);
        DB_MarkAssetRef(ASSET_TYPE_SOUND, piece.burnSound);
        DB_MarkAssetRef(ASSET_TYPE_FX, (void *)piece.burnEffect);
    }
}
