// Physics writer: the two info-string files and the values the engine keeps
// of them, from the key tables of the formats.
//
// Preset keys, in order: "mass", "bounce", "friction", "isFrictionInfinity",
// "bulletForceScale", "explosiveForceScale", "sndAliasPrefix",
// "piecesSpreadFraction", "piecesUpwardVelocity", "canFloat", "gravityScale".
// Kept: mass clamped to 1..2000 (absent: 0, so 1) times 0.001; friction 1e10
// when isFrictionInfinity is a non-zero integer; gravityScale clamped to
// 0.01..10 (absent: 1); the rest as written (absent: 0 or "").
//
// Constraint keys, groups "c1_" to "c4_", in order: type, bone1_name,
// bone2_name, offsetX, offsetY, offsetZ, timeout, min_health, max_health,
// damp, power, then (first group only) spin_scale, shakescalex, shakescaley,
// shakescalez, then min_angle, max_angle, then (first group only) yaw (into
// shake y) and pitch (into shake x). Empty values count as absent. Each type
// names the next free slot (case ignored, "none" takes none); the other keys
// fill their group's slot. Then, for every slot typed so far, an actuator
// gains a copy of itself typed point in the next free slot and a launch
// loses its third shake scale.
#include "tools/physwriter/physwriter.h"

#include <stdio.h>
#include <strings.h>

namespace pw
{
const char *const constraintTypeNames[CONSTRAINT_TYPE_COUNT] = {
    "none", "point", "distance", "hinge", "joint", "actuator", "fake_shake", "launch", "rope",
};

namespace
{
std::string FloatText(float value)
{
    char text[64];
    snprintf(text, sizeof(text), "%.9g", (double)value);
    return text;
}

void Put(std::string &out, const std::string &key, const std::string &value)
{
    out += '\\';
    out += key;
    out += '\\';
    out += value;
}

void Put(std::string &out, const std::string &key, const std::optional<float> &value)
{
    if (value)
        Put(out, key, FloatText(*value));
}

void Put(std::string &out, const std::string &key, const std::optional<int> &value)
{
    if (value)
        Put(out, key, std::to_string(*value));
}

void Put(std::string &out, const std::string &key, const std::optional<std::string> &value)
{
    if (value)
        Put(out, key, *value);
}

void PutExtra(std::string &out, const Pairs &extra)
{
    for (const auto &pair : extra)
        Put(out, pair.first, pair.second);
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

template <typename T> T Or(const std::optional<T> &value, T absent)
{
    return value ? *value : absent;
}

std::string TextOr(const std::optional<std::string> &value, const std::string &absent)
{
    return value && !value->empty() ? *value : absent;
}
}   // namespace

std::string WritePresetFile(const Preset &p)
{
    std::string out = "PHYSIC";
    Put(out, "mass", p.mass);
    Put(out, "bounce", p.bounce);
    Put(out, "friction", p.friction);
    Put(out, "isFrictionInfinity", p.isFrictionInfinity);
    Put(out, "bulletForceScale", p.bulletForceScale);
    Put(out, "explosiveForceScale", p.explosiveForceScale);
    Put(out, "sndAliasPrefix", p.sndAliasPrefix);
    Put(out, "piecesSpreadFraction", p.piecesSpreadFraction);
    Put(out, "piecesUpwardVelocity", p.piecesUpwardVelocity);
    Put(out, "canFloat", p.canFloat);
    Put(out, "gravityScale", p.gravityScale);
    PutExtra(out, p.extra);
    return out;
}

PresetValues PresetValuesOf(const Preset &p)
{
    PresetValues v;
    v.mass = Clamp(Or(p.mass, 0.0f), 1.0f, 2000.0f) * 0.001f;
    v.bounce = Or(p.bounce, 0.0f);
    v.friction = Or(p.isFrictionInfinity, 0) != 0 ? 1e10f : Or(p.friction, 0.0f);
    v.bulletForceScale = Or(p.bulletForceScale, 0.0f);
    v.explosiveForceScale = Or(p.explosiveForceScale, 0.0f);
    v.sndAliasPrefix = TextOr(p.sndAliasPrefix, "");
    v.piecesSpreadFraction = Or(p.piecesSpreadFraction, 0.0f);
    v.piecesUpwardVelocity = Or(p.piecesUpwardVelocity, 0.0f);
    v.canFloat = Or(p.canFloat, 0);
    v.gravityScale = Clamp(Or(p.gravityScale, 1.0f), 0.01f, 10.0f);
    return v;
}

std::string WriteConstraintsFile(const Constraints &c)
{
    std::string out = "PHYSCONSTRAINTS";
    for (int g = 0; g < 4; ++g)
    {
        const Constraint &k = c.groups[g];
        const std::string prefix = "c" + std::to_string(g + 1) + "_";
        Put(out, prefix + "type", k.type);
        Put(out, prefix + "bone1_name", k.bone1Name);
        Put(out, prefix + "bone2_name", k.bone2Name);
        Put(out, prefix + "offsetX", k.offset[0]);
        Put(out, prefix + "offsetY", k.offset[1]);
        Put(out, prefix + "offsetZ", k.offset[2]);
        Put(out, prefix + "timeout", k.timeout);
        Put(out, prefix + "min_health", k.minHealth);
        Put(out, prefix + "max_health", k.maxHealth);
        Put(out, prefix + "damp", k.damp);
        Put(out, prefix + "power", k.power);
        if (g == 0)
        {
            Put(out, prefix + "spin_scale", k.spinScale);
            Put(out, prefix + "shakescalex", k.shakeScale[0]);
            Put(out, prefix + "shakescaley", k.shakeScale[1]);
            Put(out, prefix + "shakescalez", k.shakeScale[2]);
        }
        Put(out, prefix + "min_angle", k.minAngle);
        Put(out, prefix + "max_angle", k.maxAngle);
        if (g == 0)
        {
            Put(out, prefix + "yaw", k.yaw);
            Put(out, prefix + "pitch", k.pitch);
        }
    }
    PutExtra(out, c.extra);
    return out;
}

ConstraintsValues ConstraintsValuesOf(const Constraints &c)
{
    ConstraintsValues v;
    for (int g = 0; g < 4; ++g)
    {
        const Constraint &k = c.groups[g];
        ConstraintValues &slot = v.slots[g];
        if (k.type && !k.type->empty())
        {
            int type = -1;
            for (int t = 0; t < CONSTRAINT_TYPE_COUNT; ++t)
                if (strcasecmp(k.type->c_str(), constraintTypeNames[t]) == 0)
                    type = t;
            if (type < 0)
            {
                v.error = "Unknown constraint type [s]\n";
                return v;
            }
            if (type != 0)
                v.slots[v.count++].type = type;
        }
        slot.bone1Name = TextOr(k.bone1Name, "");
        slot.bone2Name = TextOr(k.bone2Name, "");
        for (int i = 0; i < 3; ++i)
            slot.offset[i] = Or(k.offset[i], 0.0f);
        slot.timeout = Or(k.timeout, 0);
        slot.minHealth = Or(k.minHealth, 0);
        slot.maxHealth = Or(k.maxHealth, 0);
        slot.damp = Or(k.damp, 0.0f);
        slot.power = Or(k.power, 0.0f);
        slot.minAngle = Or(k.minAngle, 0.0f);
        slot.maxAngle = Or(k.maxAngle, 0.0f);
        if (g == 0)
        {
            slot.spinScale = Or(k.spinScale, 0.0f);
            for (int i = 0; i < 3; ++i)
                slot.shakeScale[i] = Or(k.shakeScale[i], 0.0f);
            slot.shakeScale[1] = Or(k.yaw, slot.shakeScale[1]);
            slot.shakeScale[0] = Or(k.pitch, slot.shakeScale[0]);
        }
    }
    const int typed = v.count;
    for (int i = 0; i < typed; ++i)
    {
        if (v.slots[i].type == 5)   // actuator
        {
            v.slots[v.count] = v.slots[i];
            v.slots[v.count].type = 1;   // point
            ++v.count;
        }
        else if (v.slots[i].type == 7)   // launch
        {
            v.slots[i].shakeScale[2] = 0;
        }
    }
    return v;
}
}   // namespace pw
