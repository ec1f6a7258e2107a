// Zone writer: physics presets, constraint sets and destructibles.
//
// PhysPreset (48): 0 name (rule 3), 28 text (rule 3).
// PhysConstraint (152): script strings at 0, 16, 32; 20 text, 36 text,
// 140 material (rule 4); walked in that order.
// PhysConstraints (2440): 0 name, then 16 constraints from offset 8.
// DestructibleDef (20): 0 name, 4 model (rule 4), 8 piece count, 12 pieces
// (rule 1, 248 bytes each, align 4).
// DestructiblePiece (248): five 40-byte stages from 0, then 200 text, 204
// script string, 224 constraint set (rule 4), 232 sound by name, 236 effect
// (rule 4), 240 sound by name, 244 script string.
// DestructibleStage (40): 0 model, 12 effect, 16 sound by name, 20 text,
// 24 text, 28/32/36 models.
#include "tools/zonewriter/zw_local.h"

namespace
{
constexpr uint32_t kPresetSize = 48;
constexpr uint32_t kConstraintSize = 152;
constexpr uint32_t kConstraintSetSize = 2440;
constexpr uint32_t kConstraintSetFirst = 8;
constexpr uint32_t kConstraintSetCount = 16;
constexpr uint32_t kDestructibleSize = 20;
constexpr uint32_t kPieceSize = 248;
constexpr uint32_t kStageSize = 40;
constexpr uint32_t kStageCount = 5;

void FillStage(ZwRec stage, const ZwDestructibleStage &s)
{
    ZW_SetLinkedAsset(stage, 0, s.model);
    ZW_SetLinkedAsset(stage, 12, s.effect);
    ZW_ByNameStub(stage, 16, s.sound);
    ZW_String(stage, 20, s.text20);
    ZW_String(stage, 24, s.text24);
    for (uint32_t i = 0; i < 3; ++i)
        ZW_SetLinkedAsset(stage, 28 + 4 * i, s.models28[i]);
}

void FillPiece(ZwRec piece, const ZwDestructiblePiece &p)
{
    for (uint32_t i = 0; i < kStageCount; ++i)
        FillStage(ZW_Sub(piece, kStageSize * i), p.stages[i]);
    ZW_String(piece, 200, p.text200);
    ZW_SetScriptString(piece, 204, p.scriptString204);
    ZW_SetLinkedAsset(piece, 224, p.constraints);
    ZW_ByNameStub(piece, 232, p.sound232);
    ZW_SetLinkedAsset(piece, 236, p.effect236);
    ZW_ByNameStub(piece, 240, p.sound240);
    ZW_SetScriptString(piece, 244, p.scriptString244);
}
} // namespace

ZwRec ZW_BuildPhysPreset(ZwZone *zone, const char *name, const char *text28)
{
    ZwRec rec = ZW_Asset(zone, kPresetSize);
    ZW_String(rec, 0, name);
    ZW_String(rec, 28, text28);
    return rec;
}

void ZW_AddPhysPreset(ZwZone *zone, const char *name, const char *text28)
{
    ZW_AddAsset(zone, ZW_TYPE_PHYSPRESET, ZW_BuildPhysPreset(zone, name, text28));
}

void ZW_FillPhysConstraint(ZwRec rec, const ZwPhysConstraint &c)
{
    ZW_SetScriptString(rec, 0, c.scriptStrings[0]);
    ZW_SetScriptString(rec, 16, c.scriptStrings[1]);
    ZW_String(rec, 20, c.text20);
    ZW_SetScriptString(rec, 32, c.scriptStrings[2]);
    ZW_String(rec, 36, c.text36);
    ZW_SetLinkedAsset(rec, 140, c.material);
}

ZwRec ZW_BuildPhysConstraints(ZwZone *zone, const char *name, const ZwPhysConstraint *constraints16)
{
    ZwRec rec = ZW_Asset(zone, kConstraintSetSize);
    ZW_String(rec, 0, name);
    if (constraints16)
        for (uint32_t i = 0; i < kConstraintSetCount; ++i)
            ZW_FillPhysConstraint(ZW_Sub(rec, kConstraintSetFirst + kConstraintSize * i), constraints16[i]);
    return rec;
}

void ZW_AddPhysConstraints(ZwZone *zone, const char *name, const ZwPhysConstraint *constraints16)
{
    ZW_AddAsset(zone, ZW_TYPE_PHYSCONSTRAINTS, ZW_BuildPhysConstraints(zone, name, constraints16));
}

ZwRec ZW_BuildDestructibleDef(ZwZone *zone, const char *name, const ZwLinkedAsset &model,
                              const std::vector<ZwDestructiblePiece> &pieces)
{
    ZwRec rec = ZW_Asset(zone, kDestructibleSize);
    ZW_SetU32(rec, 8, static_cast<uint32_t>(pieces.size()));
    ZW_String(rec, 0, name);
    ZW_SetLinkedAsset(rec, 4, model);
    if (pieces.empty())
        return rec;
    ZwRec array = ZW_Array(zone, kPieceSize, static_cast<uint32_t>(pieces.size()));
    ZW_Inline(rec, 12, array, 4);
    for (uint32_t i = 0; i < pieces.size(); ++i)
        FillPiece(ZW_Elem(array, i, kPieceSize), pieces[i]);
    return rec;
}

void ZW_AddDestructibleDef(ZwZone *zone, const char *name, const ZwLinkedAsset &model,
                           const std::vector<ZwDestructiblePiece> &pieces)
{
    ZW_AddAsset(zone, ZW_TYPE_DESTRUCTIBLEDEF, ZW_BuildDestructibleDef(zone, name, model, pieces));
}
