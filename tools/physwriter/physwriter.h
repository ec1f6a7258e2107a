// Physics writer: physics preset files ("physic/<name>") and constraint files
// ("physconstraints/<name>") from plain descriptions, and the values the
// engine keeps of each description, which the zone writer stores in its
// "physpreset" and "physconstraints" assets. A preset file is the word
// "PHYSIC" and then an info string ("\key\value..."); a constraints file is
// "PHYSCONSTRAINTS" and an info string.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pw
{
// Raw key and value pairs written after the table's keys, as they are:
// unknown keys, or damaged values for tests.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Every key absent unless set; floats are written so that they read back
// exactly.
struct Preset
{
    std::optional<float> mass;
    std::optional<float> bounce;
    std::optional<float> friction;
    std::optional<int> isFrictionInfinity;
    std::optional<float> bulletForceScale;
    std::optional<float> explosiveForceScale;
    std::optional<std::string> sndAliasPrefix;
    std::optional<float> piecesSpreadFraction;
    std::optional<float> piecesUpwardVelocity;
    std::optional<int> canFloat;
    std::optional<float> gravityScale;
    Pairs extra;
};

// What the engine keeps of a preset (the extra pairs play no part).
struct PresetValues
{
    float mass = 0;   // clamped to 1..2000, times 0.001
    float bounce = 0;
    float friction = 0;   // 1e10 with isFrictionInfinity
    float bulletForceScale = 0;
    float explosiveForceScale = 0;
    std::string sndAliasPrefix;
    float piecesSpreadFraction = 0;
    float piecesUpwardVelocity = 0;
    int canFloat = 0;
    float gravityScale = 1;   // clamped to 0.01..10
};

std::string WritePresetFile(const Preset &preset);
PresetValues PresetValuesOf(const Preset &preset);

// One group of a constraints file ("c1_" to "c4_"). The spin, shake, yaw and
// pitch keys exist in the first group only; the writer leaves them out of
// the others.
struct Constraint
{
    std::optional<std::string> type;   // "none", "point", ... "rope", any case
    std::optional<std::string> bone1Name;
    std::optional<std::string> bone2Name;
    std::optional<float> offset[3];
    std::optional<int> timeout;
    std::optional<int> minHealth;
    std::optional<int> maxHealth;
    std::optional<float> damp;
    std::optional<float> power;
    std::optional<float> spinScale;
    std::optional<float> shakeScale[3];
    std::optional<float> minAngle;
    std::optional<float> maxAngle;
    std::optional<float> yaw;     // the second shake scale, written after it
    std::optional<float> pitch;   // the first shake scale, written after it
};

struct Constraints
{
    Constraint groups[4];
    Pairs extra;
};

enum
{
    MAX_CONSTRAINTS = 16,
    CONSTRAINT_TYPE_COUNT = 9,
    END_KIND_DEFAULT = 3,
};

// The type names in the order of their numbers.
extern const char *const constraintTypeNames[CONSTRAINT_TYPE_COUNT];

struct ConstraintValues
{
    int type = 0;
    int end1Kind = END_KIND_DEFAULT;
    std::string bone1Name;
    int end2Kind = END_KIND_DEFAULT;
    std::string bone2Name;
    float offset[3] = {0, 0, 0};
    int timeout = 0;
    int minHealth = 0;
    int maxHealth = 0;
    float damp = 0;
    float power = 0;
    float shakeScale[3] = {0, 0, 0};
    float spinScale = 0;
    float minAngle = 0;
    float maxAngle = 0;
};

// What the engine keeps of a constraints file, or the drop error's text
// (error not empty) for a file it refuses.
struct ConstraintsValues
{
    int count = 0;
    ConstraintValues slots[MAX_CONSTRAINTS];
    std::string error;
};

std::string WriteConstraintsFile(const Constraints &constraints);
ConstraintsValues ConstraintsValuesOf(const Constraints &constraints);
}   // namespace pw
