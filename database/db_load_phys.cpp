// Layouts of the physics assets: presets, constraint sets (and the constraint
// arrays that collision maps carry) and destructible objects with their
// pieces and stages.
#include "database/db_layout.h"

#include <stddef.h>

namespace
{
// "physpreset": plain values of a body and two texts.
struct PhysPreset
{
    const char *name;
    uint8_t plain4[24];
    const char *text28;
    uint8_t plain32[16];
};
static_assert(sizeof(PhysPreset) == 48, "PhysPreset layout");
static_assert(offsetof(PhysPreset, text28) == 28, "PhysPreset layout");

// One constraint: three script strings, two texts and a material.
struct PhysConstraint
{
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
    DESTRUCTIBLE_STAGE_COUNT = 5,
};

// "physconstraints": a fixed set of 16 constraints, always all of them.
struct PhysConstraints
{
    const char *name;
    uint32_t count;
    PhysConstraint data[PHYS_CONSTRAINTS_COUNT];
};
static_assert(sizeof(PhysConstraints) == 2440, "PhysConstraints layout");

struct DestructibleStage
{
    void *model;
    uint8_t plain4[8];
    void *effect;
    void *sound;               // by name
    const char *text20;
    const char *text24;
    void *models28[3];
};
static_assert(sizeof(DestructibleStage) == 40, "DestructibleStage layout");
static_assert(offsetof(DestructibleStage, effect) == 12 && offsetof(DestructibleStage, models28) == 28,
              "DestructibleStage layout");

struct DestructiblePiece
{
    DestructibleStage stages[DESTRUCTIBLE_STAGE_COUNT];
    const char *text200;
    uint16_t scriptString204;
    uint8_t plain206[18];
    void *constraints;
    uint8_t plain228[4];
    void *sound232;            // by name
    void *effect236;
    void *sound240;             // by name
    uint16_t scriptString244;
    uint8_t plain246[2];
};
static_assert(sizeof(DestructiblePiece) == 248, "DestructiblePiece layout");
static_assert(offsetof(DestructiblePiece, text200) == 200 && offsetof(DestructiblePiece, scriptString204) == 204 &&
                  offsetof(DestructiblePiece, constraints) == 224 && offsetof(DestructiblePiece, sound232) == 232 &&
                  offsetof(DestructiblePiece, effect236) == 236 && offsetof(DestructiblePiece, sound240) == 240 &&
                  offsetof(DestructiblePiece, scriptString244) == 244,
              "DestructiblePiece layout");

// "destructibledef": a model and the pieces it breaks into.
struct DestructibleDef
{
    const char *name;
    void *model;
    int pieceCount;
    DestructiblePiece *pieces;
    uint8_t plain16[4];
};
static_assert(sizeof(DestructibleDef) == 20, "DestructibleDef layout");
static_assert(offsetof(DestructibleDef, pieces) == 12, "DestructibleDef layout");

void Load_PhysPreset(void *record)
{
    PhysPreset *preset = (PhysPreset *)record;
    DB_LoadXString(&preset->name);
    DB_LoadXString(&preset->text28);
}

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
    PhysConstraints *set = (PhysConstraints *)record;
    DB_LoadXString(&set->name);
    Load_PhysConstraintArray(set->data, PHYS_CONSTRAINTS_COUNT);
}

void Load_DestructibleStage(DestructibleStage *stage)
{
    DB_LoadAssetPtrOfType(&stage->model, ASSET_TYPE_XMODEL);
    Load_EffectDefPtr(&stage->effect);
    DB_LoadSoundAliasListByName(&stage->sound);
    DB_LoadXString(&stage->text20);
    DB_LoadXString(&stage->text24);
    for (void *&model : stage->models28)
        DB_LoadAssetPtrOfType(&model, ASSET_TYPE_XMODEL);
}

void Load_DestructiblePiece(DestructiblePiece *piece)
{
    for (DestructibleStage &stage : piece->stages)
        Load_DestructibleStage(&stage);
    DB_LoadXString(&piece->text200);
    DB_RemapScriptString(&piece->scriptString204);
    Load_PhysConstraintsPtr(&piece->constraints);
    DB_LoadSoundAliasListByName(&piece->sound232);
    Load_EffectDefPtr(&piece->effect236);
    DB_LoadSoundAliasListByName(&piece->sound240);
    DB_RemapScriptString(&piece->scriptString244);
}

void Load_DestructibleDef(void *record)
{
    DestructibleDef *def = (DestructibleDef *)record;
    DB_LoadXString(&def->name);
    DB_LoadAssetPtrOfType(&def->model, ASSET_TYPE_XMODEL);
    if (DestructiblePiece *pieces = (DestructiblePiece *)DB_LoadInline(&def->pieces, def->pieceCount,
                                                                        sizeof(DestructiblePiece), 4, nullptr))
        for (int i = 0; i < def->pieceCount; ++i)
            Load_DestructiblePiece(&pieces[i]);
}

const DbAssetLayout db_layoutPhysPreset = {ASSET_TYPE_PHYSPRESET, sizeof(PhysPreset), Load_PhysPreset, nullptr, false,
                                           nullptr};
const DbAssetLayout db_layoutPhysConstraints = {ASSET_TYPE_PHYSCONSTRAINTS, sizeof(PhysConstraints),
                                                Load_PhysConstraints, nullptr, false, nullptr};
const DbAssetLayout db_layoutDestructibleDef = {ASSET_TYPE_DESTRUCTIBLEDEF, sizeof(DestructibleDef),
                                                Load_DestructibleDef, nullptr, false, nullptr};

void Mark_DestructibleStage(const DestructibleStage *stage)
{
    DB_MarkAssetRef(ASSET_TYPE_XMODEL, stage->model);
    DB_MarkAssetRef(ASSET_TYPE_FX, stage->effect);
    DB_MarkAssetRef(ASSET_TYPE_SOUND, stage->sound);
    for (void *model : stage->models28)
        DB_MarkAssetRef(ASSET_TYPE_XMODEL, model);
}
} // namespace

DB_DEFINE_RECORD_KIND(PhysConstraint);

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

void Mark_PhysConstraints(void *header)
{
    Mark_PhysConstraintArray(((const PhysConstraints *)header)->data, PHYS_CONSTRAINTS_COUNT);
}

void Mark_DestructibleDef(void *header)
{
    const DestructibleDef *def = (const DestructibleDef *)header;
    DB_MarkAssetRef(ASSET_TYPE_XMODEL, def->model);
    if (!def->pieces)
        return;
    for (int i = 0; i < def->pieceCount; ++i)
    {
        const DestructiblePiece &piece = def->pieces[i];
        for (const DestructibleStage &stage : piece.stages)
            Mark_DestructibleStage(&stage);
        DB_MarkScriptStrings(&piece.scriptString204, 1);
        DB_MarkScriptStrings(&piece.scriptString244, 1);
        DB_MarkAssetRef(ASSET_TYPE_PHYSCONSTRAINTS, piece.constraints);
        DB_MarkAssetRef(ASSET_TYPE_SOUND, piece.sound232);
        DB_MarkAssetRef(ASSET_TYPE_SOUND, piece.sound240);
        DB_MarkAssetRef(ASSET_TYPE_FX, piece.effect236);
    }
}
