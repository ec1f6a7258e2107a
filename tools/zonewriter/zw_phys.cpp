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
    if (s.float4 != 0.0f)
        ZW_SetF32(stage, 4, s.float4);
    if (s.int8)
        ZW_SetI32(stage, 8, s.int8);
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
    if (p.byte206)
        ZW_SetU8(piece, 206, p.byte206);
    for (uint32_t i = 0; i < 4; ++i)
        if (p.floats208[i] != 0.0f)
            ZW_SetF32(piece, 208 + 4 * i, p.floats208[i]);
    if (p.int228)
        ZW_SetI32(piece, 228, p.int228);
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
                              const std::vector<ZwDestructiblePiece> &pieces, int32_t int16)
{
    ZwRec rec = ZW_Asset(zone, kDestructibleSize);
    if (int16)
        ZW_SetI32(rec, 16, int16);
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
                           const std::vector<ZwDestructiblePiece> &pieces, int32_t int16)
{
    ZW_AddAsset(zone, ZW_TYPE_DESTRUCTIBLEDEF, ZW_BuildDestructibleDef(zone, name, model, pieces, int16));
}

// Preset values: 4 kind (0), 8 mass, 12 bounce, 16 friction, 20 bullet and
// 24 explosive force scales, 28 sound alias prefix, 32 pieces' spread, 36
// their upward velocity, 40 canFloat, 44 gravity scale.
ZwRec ZW_BuildPhysPreset(ZwZone *zone, const char *name, const pw::Preset &preset)
{
    const pw::PresetValues v = pw::PresetValuesOf(preset);
    ZwRec rec = ZW_BuildPhysPreset(zone, name, v.sndAliasPrefix.c_str());
    ZW_SetI32(rec, 4, 0);
    ZW_SetF32(rec, 8, v.mass);
    ZW_SetF32(rec, 12, v.bounce);
    ZW_SetF32(rec, 16, v.friction);
    ZW_SetF32(rec, 20, v.bulletForceScale);
    ZW_SetF32(rec, 24, v.explosiveForceScale);
    ZW_SetF32(rec, 32, v.piecesSpreadFraction);
    ZW_SetF32(rec, 36, v.piecesUpwardVelocity);
    ZW_SetI32(rec, 40, v.canFloat);
    ZW_SetF32(rec, 44, v.gravityScale);
    return rec;
}

void ZW_AddPhysPreset(ZwZone *zone, const char *name, const pw::Preset &preset)
{
    ZW_AddAsset(zone, ZW_TYPE_PHYSPRESET, ZW_BuildPhysPreset(zone, name, preset));
}

// Constraint values: 4 type, 8 and 24 the end kinds, 20 and 36 the bone
// names, 40 the offset, 92 timeout, 96 and 100 the health bounds, 108 damp,
// 112 power, 116 the three shake scales, 128 spin scale, 132 and 136 the
// angle bounds; the set's count at 4.
ZwRec ZW_BuildPhysConstraints(ZwZone *zone, const char *name, const pw::Constraints &constraints)
{
    const pw::ConstraintsValues v = pw::ConstraintsValuesOf(constraints);
    ZwRec rec = ZW_Asset(zone, kConstraintSetSize);
    ZW_String(rec, 0, name);
    ZW_SetI32(rec, 4, v.count);
    for (uint32_t i = 0; i < kConstraintSetCount; ++i)
    {
        const pw::ConstraintValues &c = v.slots[i];
        ZwRec slot = ZW_Sub(rec, kConstraintSetFirst + kConstraintSize * i);
        ZW_SetI32(slot, 4, c.type);
        ZW_SetI32(slot, 8, c.end1Kind);
        ZW_String(slot, 20, c.bone1Name.c_str());
        ZW_SetI32(slot, 24, c.end2Kind);
        ZW_String(slot, 36, c.bone2Name.c_str());
        for (uint32_t k = 0; k < 3; ++k)
        {
            ZW_SetF32(slot, 40 + 4 * k, c.offset[k]);
            ZW_SetF32(slot, 116 + 4 * k, c.shakeScale[k]);
        }
        ZW_SetI32(slot, 92, c.timeout);
        ZW_SetI32(slot, 96, c.minHealth);
        ZW_SetI32(slot, 100, c.maxHealth);
        ZW_SetF32(slot, 108, c.damp);
        ZW_SetF32(slot, 112, c.power);
        ZW_SetF32(slot, 128, c.spinScale);
        ZW_SetF32(slot, 132, c.minAngle);
        ZW_SetF32(slot, 136, c.maxAngle);
    }
    return rec;
}

void ZW_AddPhysConstraints(ZwZone *zone, const char *name, const pw::Constraints &constraints)
{
    ZW_AddAsset(zone, ZW_TYPE_PHYSCONSTRAINTS, ZW_BuildPhysConstraints(zone, name, constraints));
}
