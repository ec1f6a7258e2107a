// Physics constraint files: the "PHYSCONSTRAINTS" info file of up to four
// constraints between bones of a model, read once a level and kept in the
// file-data table.
#include <float.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "physics/phys/phys_info_file_local.h"
#include "physics/phys/phys_preset.h"

namespace
{
// Coordinates beyond this lie outside every level.
constexpr float kMaxOffset = 262144.0f;

enum
{
    PHYS_FIELD_CONSTRAINT_TYPE = FIELD_TYPE_CUSTOM,
    PHYS_CONSTRAINT_FIELD_LIMIT,
};

const char *const phys_constraintTypeNames[PHYS_CONSTRAINT_TYPE_COUNT] = {
    "none", "point", "distance", "hinge", "joint", "actuator", "fake_shake", "launch", "rope",
};

// clang-format off
#define PHYS_SLOT(slot, field) (int)(offsetof(PhysConstraints, data) + (slot) * sizeof(PhysConstraint) + \
                                     offsetof(PhysConstraint, field))

// The keys every group has, for the group's slot. The type key writes the
// next free slot's type, whatever its group.
#define PHYS_GROUP_HEAD(prefix, slot)                                                                         \
    {prefix "type", (int)offsetof(PhysConstraints, count), PHYS_FIELD_CONSTRAINT_TYPE},                       \
        {prefix "bone1_name", PHYS_SLOT(slot, bone1Name), FIELD_TYPE_STRING},                                 \
        {prefix "bone2_name", PHYS_SLOT(slot, bone2Name), FIELD_TYPE_STRING},                                 \
        {prefix "offsetX", PHYS_SLOT(slot, offset[0]), FIELD_TYPE_FLOAT},                                     \
        {prefix "offsetY", PHYS_SLOT(slot, offset[1]), FIELD_TYPE_FLOAT},                                     \
        {prefix "offsetZ", PHYS_SLOT(slot, offset[2]), FIELD_TYPE_FLOAT},                                     \
        {prefix "timeout", PHYS_SLOT(slot, timeout), FIELD_TYPE_INT},                                         \
        {prefix "min_health", PHYS_SLOT(slot, minHealth), FIELD_TYPE_INT},                                    \
        {prefix "max_health", PHYS_SLOT(slot, maxHealth), FIELD_TYPE_INT},                                    \
        {prefix "damp", PHYS_SLOT(slot, damp), FIELD_TYPE_FLOAT},                                             \
        {prefix "power", PHYS_SLOT(slot, power), FIELD_TYPE_FLOAT}

#define PHYS_GROUP_TAIL(prefix, slot)                                                                         \
    {prefix "min_angle", PHYS_SLOT(slot, minAngle), FIELD_TYPE_FLOAT},                                        \
        {prefix "max_angle", PHYS_SLOT(slot, maxAngle), FIELD_TYPE_FLOAT}
// clang-format on

// Only the first group has the spin and shake keys; "c1_yaw" and "c1_pitch"
// come after the shake scales they share a field with, so they win.
const FieldDef phys_constraintFields[] = {
    PHYS_GROUP_HEAD("c1_", 0),
    {"c1_spin_scale", PHYS_SLOT(0, spinScale), FIELD_TYPE_FLOAT},
    {"c1_shakescalex", PHYS_SLOT(0, shakeScale[0]), FIELD_TYPE_FLOAT},
    {"c1_shakescaley", PHYS_SLOT(0, shakeScale[1]), FIELD_TYPE_FLOAT},
    {"c1_shakescalez", PHYS_SLOT(0, shakeScale[2]), FIELD_TYPE_FLOAT},
    PHYS_GROUP_TAIL("c1_", 0),
    {"c1_yaw", PHYS_SLOT(0, shakeScale[1]), FIELD_TYPE_FLOAT},
    {"c1_pitch", PHYS_SLOT(0, shakeScale[0]), FIELD_TYPE_FLOAT},
    PHYS_GROUP_HEAD("c2_", 1),
    PHYS_GROUP_TAIL("c2_", 1),
    PHYS_GROUP_HEAD("c3_", 2),
    PHYS_GROUP_TAIL("c3_", 2),
    PHYS_GROUP_HEAD("c4_", 3),
    PHYS_GROUP_TAIL("c4_", 3),
};
static_assert(sizeof(phys_constraintFields) / sizeof(phys_constraintFields[0]) == 58, "constraint keys");

#undef PHYS_GROUP_TAIL
#undef PHYS_GROUP_HEAD
#undef PHYS_SLOT

// Takes the next slot; a set holds 16 constraints at most.
int Phys_NextConstraintSlot(PhysConstraints *set)
{
    if (set->count >= PHYS_MAX_CONSTRAINTS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cosntraints array overflow\n");
    return set->count++;
}

bool Phys_ParseConstraintType(unsigned char *record, const char *value, int, int)
{
    PhysConstraints *set = (PhysConstraints *)record;
    for (int type = 0; type < PHYS_CONSTRAINT_TYPE_COUNT; ++type)
    {
        if (I_stricmp(value, phys_constraintTypeNames[type]) != 0)
            continue;
        if (type != PHYS_CONSTRAINT_NONE)
            set->data[Phys_NextConstraintSlot(set)].type = type;
        return true;
    }
    // The brackets hold the letter s, not the name: the message is one fixed text.
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unknown constraint type [s]\n");
}

// The range of a number key, by the part of its name after the group's prefix.
struct KeyRange
{
    const char *suffix;
    float low, high;
};

// Pivots far outside every level, timeouts that count back, negative or
// endless damping and drive, limits past a whole turn: no joint can be made
// of them.
const KeyRange phys_constraintRanges[] = {
    {"offsetX", -kMaxOffset, kMaxOffset}, {"offsetY", -kMaxOffset, kMaxOffset}, {"offsetZ", -kMaxOffset, kMaxOffset},
    {"timeout", 0.0f, 2147483647.0f},     {"damp", 0.0f, PHYS_MAX_FRICTION},     {"power", 0.0f, PHYS_MAX_FRICTION},
    {"min_angle", -360.0f, 360.0f},       {"max_angle", -360.0f, 360.0f},
};

bool Phys_KeyRange(const char *key, float *low, float *high)
{
    const char *suffix = key + 3;   // after "cN_"
    for (const KeyRange &r : phys_constraintRanges)
    {
        if (strcmp(suffix, r.suffix) == 0)
        {
            *low = r.low;
            *high = r.high;
            return true;
        }
    }
    // The health window takes any number; the shake and spin scales any
    // finite one.
    if (strstr(suffix, "health"))
        return false;
    *low = -FLT_MAX;
    *high = FLT_MAX;
    return true;
}

// Every number key the text gives, read as the parser reads it, checked
// against its range; then each slot's limits, whose maximum must not lie
// below its minimum.
bool Phys_ConstraintValuesUsable(const char *name, const char *text, const PhysConstraints *set)
{
    for (const FieldDef &field : phys_constraintFields)
    {
        if (field.type != FIELD_TYPE_FLOAT && field.type != FIELD_TYPE_INT)
            continue;
        const char *value = Info_ValueForKey(text, field.name);
        float low, high;
        if (!value[0] || !Phys_KeyRange(field.name, &low, &high))
            continue;
        PhysInfoRange range = {field.name, field.type == FIELD_TYPE_INT ? (float)atoi(value) : (float)atof(value), low,
                               high};
        if (!Phys_CheckInfoRanges(PHYS_INFO_FILE_CONSTRAINTS, name, text, &range, 1))
            return false;
    }
    static const char *const prefixes[PHYS_CONSTRAINT_FILE_GROUPS] = {"c1_", "c2_", "c3_", "c4_"};
    for (int slot = 0; slot < PHYS_CONSTRAINT_FILE_GROUPS; ++slot)
    {
        const PhysConstraint &c = set->data[slot];
        if (!(c.maxAngle < c.minAngle))
            continue;
        char key[32];
        Com_sprintf(key, sizeof(key), "%smax_angle", prefixes[slot]);
        if (!Info_ValueForKey(text, key)[0])
            Com_sprintf(key, sizeof(key), "%smin_angle", prefixes[slot]);
        Phys_PrintBadInfoValue(PHYS_INFO_FILE_CONSTRAINTS, name, text, key);
        return false;
    }
    return true;
}

const char *Phys_CopyConstraintString(const char *value)
{
    size_t length = strlen(value) + 1;
    char *copy = (char *)Hunk_AllocLow((int)length);
    memcpy(copy, value, length);
    return copy;
}
}   // namespace

PhysConstraints *Phys_LoadConstraintsFile(const char *name, HunkAllocFunc alloc)
{
    char text[PHYS_INFO_TEXT_SIZE];
    if (!Phys_ReadInfoFile(PHYS_INFO_FILE_CONSTRAINTS, name, text))
        return nullptr;
    PhysConstraints *set = (PhysConstraints *)alloc((int)sizeof(PhysConstraints));
    memset(set, 0, sizeof(*set));
    for (PhysConstraint &c : set->data)
    {
        c.end1Kind = PHYS_CONSTRAINT_END_KIND_DEFAULT;
        c.end2Kind = PHYS_CONSTRAINT_END_KIND_DEFAULT;
        c.bone1Name = "";
        c.bone2Name = "";
    }
    if (!Info_ParseFieldTable(set, phys_constraintFields,
                              (int)(sizeof(phys_constraintFields) / sizeof(phys_constraintFields[0])), text,
                              PHYS_CONSTRAINT_FIELD_LIMIT, Phys_ParseConstraintType, Phys_CopyConstraintString))
        return nullptr;
    if (!Phys_ConstraintValuesUsable(name, text, set))
        return nullptr;
    // An actuator drives a point constraint of the same ends: its companion
    // is a copy of it in the next free slot.
    const int parsed = set->count;
    for (int i = 0; i < parsed; ++i)
    {
        PhysConstraint *c = &set->data[i];
        if (c->type == PHYS_CONSTRAINT_ACTUATOR)
        {
            int slot = Phys_NextConstraintSlot(set);
            set->data[slot] = *c;
            set->data[slot].type = PHYS_CONSTRAINT_POINT;
        }
        else if (c->type == PHYS_CONSTRAINT_LAUNCH)
        {
            c->shakeScale[2] = 0.0f;
        }
    }
    return set;
}

PhysConstraints *Phys_LoadConstraints(const char *name, HunkAllocFunc alloc)
{
    PhysConstraints *set = (PhysConstraints *)Hunk_FindDataForFileInternal(FS_HashFileName(name, FILE_DATA_BUCKETS),
                                                                           name, PHYS_FILE_DATA_CONSTRAINTS);
    if (set || !alloc)
        return set;
    set = Phys_LoadConstraintsFile(name, alloc);
    if (!set)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: Cannot find physics constraints '%s'.\n", name);
        return nullptr;
    }
    set->name = Hunk_SetDataForFile(name, PHYS_FILE_DATA_CONSTRAINTS, set, alloc);
    return set;
}
