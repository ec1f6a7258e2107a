// Physics presets: the "PHYSIC" info file of a body's mass, material and
// buoyancy, read once a level and kept in the file-data table.
#include <stddef.h>
#include <string.h>

#include "core/core.h"
#include "physics/phys/phys_info_file_local.h"
#include "physics/phys/phys_preset.h"

namespace
{
// A push many times a bullet's or an explosion's, or a piece thrown faster
// than any body is sent across the network, is no material's.
constexpr float kMaxForceScale = 100.0f;
constexpr float kMaxPieceSpeed = 20000.0f;

// The values as the file gives them, before the clamps.
struct PhysPresetInfo
{
    float mass;
    float bounce;
    float friction;
    int isFrictionInfinity;
    float bulletForceScale;
    float explosiveForceScale;
    const char *sndAliasPrefix;
    float piecesSpreadFraction;
    float piecesUpwardVelocity;
    int canFloat;
    float gravityScale;
};

const FieldDef phys_presetFields[] = {
    {"mass", offsetof(PhysPresetInfo, mass), FIELD_TYPE_FLOAT},
    {"bounce", offsetof(PhysPresetInfo, bounce), FIELD_TYPE_FLOAT},
    {"friction", offsetof(PhysPresetInfo, friction), FIELD_TYPE_FLOAT},
    {"isFrictionInfinity", offsetof(PhysPresetInfo, isFrictionInfinity), FIELD_TYPE_BOOL},
    {"bulletForceScale", offsetof(PhysPresetInfo, bulletForceScale), FIELD_TYPE_FLOAT},
    {"explosiveForceScale", offsetof(PhysPresetInfo, explosiveForceScale), FIELD_TYPE_FLOAT},
    {"sndAliasPrefix", offsetof(PhysPresetInfo, sndAliasPrefix), FIELD_TYPE_STRING},
    {"piecesSpreadFraction", offsetof(PhysPresetInfo, piecesSpreadFraction), FIELD_TYPE_FLOAT},
    {"piecesUpwardVelocity", offsetof(PhysPresetInfo, piecesUpwardVelocity), FIELD_TYPE_FLOAT},
    {"canFloat", offsetof(PhysPresetInfo, canFloat), FIELD_TYPE_INT},
    {"gravityScale", offsetof(PhysPresetInfo, gravityScale), FIELD_TYPE_FLOAT},
};

// The string callback has no context: the allocator of the preset being read.
HunkAllocFunc phys_presetStringAlloc;

const char *Phys_CopyPresetString(const char *value)
{
    size_t length = strlen(value) + 1;
    char *copy = (char *)phys_presetStringAlloc((int)length);
    memcpy(copy, value, length);
    return copy;
}

// A value that is not a number ("nan" in the text) takes the lower bound, so
// no body gets a mass or gravity that is not a number.
float Phys_ClampPresetValue(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
}   // namespace

PhysPreset *Phys_LoadPresetFile(const char *name, HunkAllocFunc alloc)
{
    char text[PHYS_INFO_TEXT_SIZE];
    if (!Phys_ReadInfoFile(PHYS_INFO_FILE_PRESET, name, text))
        return nullptr;
    PhysPresetInfo info = {};
    info.sndAliasPrefix = "";
    info.gravityScale = 1.0f;
    phys_presetStringAlloc = alloc;
    if (!Info_ParseFieldTable(&info, phys_presetFields, (int)(sizeof(phys_presetFields) / sizeof(phys_presetFields[0])),
                              text, FIELD_TYPE_CUSTOM, nullptr, Phys_CopyPresetString))
        return nullptr;
    // The numbers that reach a body or its pushes; the friction is not read
    // when it is infinite.
    const PhysInfoRange ranges[] = {
        {"bounce", info.bounce, 0.0f, PHYS_MAX_BOUNCE},
        {"friction", info.isFrictionInfinity ? 0.0f : info.friction, 0.0f, PHYS_MAX_FRICTION},
        {"bulletForceScale", info.bulletForceScale, 0.0f, kMaxForceScale},
        {"explosiveForceScale", info.explosiveForceScale, 0.0f, kMaxForceScale},
        {"piecesSpreadFraction", info.piecesSpreadFraction, 0.0f, 1.0f},
        {"piecesUpwardVelocity", info.piecesUpwardVelocity, -kMaxPieceSpeed, kMaxPieceSpeed},
    };
    if (!Phys_CheckInfoRanges(PHYS_INFO_FILE_PRESET, name, text, ranges, (int)(sizeof(ranges) / sizeof(ranges[0]))))
        return nullptr;
    PhysPreset *preset = (PhysPreset *)alloc((int)sizeof(PhysPreset));
    memset(preset, 0, sizeof(*preset));
    preset->kind = 0;
    preset->mass = Phys_ClampPresetValue(info.mass, 1.0f, 2000.0f) * 0.001f;
    preset->bounce = info.bounce;
    preset->friction = info.isFrictionInfinity ? 1e10f : info.friction;
    preset->bulletForceScale = info.bulletForceScale;
    preset->explosiveForceScale = info.explosiveForceScale;
    preset->sndAliasPrefix = info.sndAliasPrefix;
    preset->piecesSpreadFraction = info.piecesSpreadFraction;
    preset->piecesUpwardVelocity = info.piecesUpwardVelocity;
    preset->canFloat = info.canFloat;
    preset->gravityScale = Phys_ClampPresetValue(info.gravityScale, 0.01f, 10.0f);
    return preset;
}

PhysPreset *Phys_LoadPreset(const char *name, HunkAllocFunc alloc)
{
    PhysPreset *preset = (PhysPreset *)Hunk_FindDataForFileInternal(FS_HashFileName(name, FILE_DATA_BUCKETS), name,
                                                                    PHYS_FILE_DATA_PRESET);
    if (preset)
        return preset;
    preset = Phys_LoadPresetFile(name, alloc);
    if (!preset)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: Cannot find physics preset '%s'.\n", name);
        return nullptr;
    }
    preset->name = Hunk_SetDataForFile(name, PHYS_FILE_DATA_PRESET, preset, alloc);
    return preset;
}
