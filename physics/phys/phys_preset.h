// Physics presets ("physic/<name>") and constraint files
// ("physconstraints/<name>"): the records, and the loaders that read them
// once a level through the file-data table.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

// What a body's material may be: friction up to the "infinite" friction of
// "isFrictionInfinity" (a negative one turns the friction impulse round and
// throws the body), bounce the share of the closing speed a contact gives
// back, from none to all of it.
constexpr float PHYS_MAX_FRICTION = 1e10f;
constexpr float PHYS_MAX_BOUNCE = 1.0f;

// How a body behaves: mass, material and buoyancy. The record of a
// "physpreset" asset in zones, too.
struct PhysPreset
{
    const char *name;
    int kind;     // 0 for presets read from files
    float mass;   // "mass" clamped to 1..2000, times 0.001
    float bounce;
    float friction;   // 1e10 when "isFrictionInfinity" is set
    float bulletForceScale;
    float explosiveForceScale;
    const char *sndAliasPrefix;   // "" when absent
    float piecesSpreadFraction;
    float piecesUpwardVelocity;
    int canFloat;
    float gravityScale;   // clamped to 0.01..10; 1 when absent
};
static_assert(sizeof(PhysPreset) == 48, "PhysPreset layout");
static_assert(offsetof(PhysPreset, sndAliasPrefix) == 28, "PhysPreset layout");

enum PhysConstraintType
{
    PHYS_CONSTRAINT_NONE = 0,
    PHYS_CONSTRAINT_POINT = 1,
    PHYS_CONSTRAINT_DISTANCE = 2,
    PHYS_CONSTRAINT_HINGE = 3,
    PHYS_CONSTRAINT_JOINT = 4,
    PHYS_CONSTRAINT_ACTUATOR = 5,
    PHYS_CONSTRAINT_FAKE_SHAKE = 6,
    PHYS_CONSTRAINT_LAUNCH = 7,
    PHYS_CONSTRAINT_ROPE = 8,
    PHYS_CONSTRAINT_TYPE_COUNT = 9,
};

enum
{
    PHYS_CONSTRAINT_END_KIND_DEFAULT = 3,
    PHYS_MAX_CONSTRAINTS = 16,
    PHYS_CONSTRAINT_FILE_GROUPS = 4,
    PHYS_FILE_DATA_PRESET = 7,   // file-data table types
    PHYS_FILE_DATA_CONSTRAINTS = 8,
};

// One constraint between two bones of a model. In zones the words at 0, 16
// and 32 hold script strings and the word at 140 a material.
struct PhysConstraint
{
    int targetName;   // 0 in rows read from files
    int type;         // PhysConstraintType
    int end1Kind;     // 3 by default
    int end1Words[2];
    const char *bone1Name;   // "" by default
    int end2Kind;
    int end2Words[2];
    const char *bone2Name;
    float offset[3];
    int reserved52[10];
    int timeout;   // seconds
    int minHealth;
    int maxHealth;
    int reserved104;
    float damp;
    float power;
    float shakeScale[3];   // [0] is also the pitch, [1] the yaw
    float spinScale;
    float minAngle;   // degrees
    float maxAngle;
    int reserved140[3];
};
static_assert(sizeof(PhysConstraint) == 152, "PhysConstraint layout");
static_assert(offsetof(PhysConstraint, bone1Name) == 20 && offsetof(PhysConstraint, bone2Name) == 36 &&
                  offsetof(PhysConstraint, timeout) == 92 && offsetof(PhysConstraint, damp) == 108 &&
                  offsetof(PhysConstraint, shakeScale) == 116 && offsetof(PhysConstraint, maxAngle) == 136,
              "PhysConstraint layout");

// The record of a "physconstraints" asset, too.
struct PhysConstraints
{
    const char *name;
    int count;   // constraints in use
    PhysConstraint data[PHYS_MAX_CONSTRAINTS];
};
static_assert(sizeof(PhysConstraints) == 2440, "PhysConstraints layout");

// The cached preset of the name, or the file read with alloc (the high
// hunk's zeroing allocator) and entered in the file-data table; null with
// "ERROR: Cannot find physics preset '%s'.\n" when it cannot be read.
PhysPreset *Phys_LoadPreset(const char *name, HunkAllocFunc alloc);
// The same for constraint files; a name not in the table is read only when
// alloc is given. An unknown constraint type, or more than 16 constraints,
// is a drop error.
PhysConstraints *Phys_LoadConstraints(const char *name, HunkAllocFunc alloc);

// The file readers behind them: null (after the file's message) for a file
// that cannot be used. Nothing is cached. A number that no body can take is
// refused with "ERROR: physics preset file [%s] key '%s' has a bad value
// '%s'\n" (or the constraints file's form) naming the path, the key and the
// value as written; "mass" and "gravityScale" clamp instead. Presets take
// "bounce" 0..1, "friction" 0..1e10 (unread when "isFrictionInfinity" is
// set), the force scales 0..100, "piecesSpreadFraction" 0..1 and
// "piecesUpwardVelocity" -20000..20000. Constraint files take offsets within
// 262144 units, a "timeout" of 0 or more seconds, "damp" and "power"
// 0..1e10, angles -360..360 degrees with "max_angle" not below "min_angle",
// and finite shake and spin scales.
PhysPreset *Phys_LoadPresetFile(const char *name, HunkAllocFunc alloc);
PhysConstraints *Phys_LoadConstraintsFile(const char *name, HunkAllocFunc alloc);
