// Damaged physics preset and constraint files for the seeded mutation test
// and the long fuzz runs: sample files from the physics writer, one damage
// at a time (cuts, damaged headers, quotes, semicolons, unknown and surplus
// types, odd bytes, numbers no body can take), and the check that a load
// either gave a sound record or refused the file with its own message.
#pragma once

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "physics/physics.h"
#include "tests/support/test_random.h"
#include "tools/physwriter/physwriter.h"

namespace physdamage
{
inline std::string SamplePreset()
{
    pw::Preset p;
    p.mass = 150;
    p.bounce = 0.25f;
    p.friction = 0.7f;
    p.bulletForceScale = 1;
    p.explosiveForceScale = 2;
    p.sndAliasPrefix = "wood";
    p.piecesSpreadFraction = 0.5f;
    p.piecesUpwardVelocity = 30;
    p.canFloat = 1;
    p.gravityScale = 0.5f;
    return pw::WritePresetFile(p);
}

inline std::string SampleConstraints()
{
    pw::Constraints c;
    c.groups[0].type = "actuator";
    c.groups[0].bone1Name = "j_lid";
    c.groups[0].bone2Name = "j_base";
    c.groups[0].offset[2] = 4;
    c.groups[0].shakeScale[0] = 1;
    c.groups[0].yaw = 2;
    c.groups[0].damp = 0.5f;
    c.groups[1].type = "launch";
    c.groups[1].timeout = 3;
    c.groups[2].type = "hinge";
    c.groups[2].minAngle = -45;
    c.groups[2].maxAngle = 45;
    return pw::WriteConstraintsFile(c);
}

// Texts that make a file interesting where they land.
inline const char *const kInserts[] = {
    "\"",
    ";",
    "\\",
    "\\\\",
    "\\c1_type\\spring",
    "\\c2_type\\Actuator\\c3_type\\ACTUATOR\\c4_type\\actuator",
    "\\c1_type\\none",
    "\\c5_type\\point",
    "\\c1_type\\",
    "\\mass\\1e39",
    "\\gravityScale\\-5",
    "\\canFloat\\x",
    "PHYSIC",
    "PHYSCONSTRAINTS",
    "\\c1_bone1_name\\",
};

// Numbers a value may be replaced by: past the float range (read as
// infinite), huge, negative, tiny, a count past the int range (read as its
// negative), a turn and more.
inline const char *const kNumbers[] = {"1e39", "-1e39", "3e38", "-5", "-1", "1e-30", "2147483648", "400", "-0", "1.5"};

// The value in the text's info string that v picks (key and value pairs
// after the header), replaced by one of kNumbers.
inline void ReplaceValue(std::string &bytes, size_t headerLength, testrandom::Random &rng)
{
    std::vector<size_t> values;   // where each value starts
    int field = 0;
    for (size_t i = headerLength; i < bytes.size(); ++i)
    {
        if (bytes[i] != '\\')
            continue;
        if (field++ % 2 == 1)
            values.push_back(i + 1);
    }
    if (values.empty())
        return;
    size_t at = values[rng() % values.size()];
    size_t end = bytes.find('\\', at);
    bytes.replace(at, (end == std::string::npos ? bytes.size() : end) - at,
                  kNumbers[rng() % (sizeof(kNumbers) / sizeof(kNumbers[0]))]);
}

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good, size_t headerLength)
{
    std::string bytes = good;
    switch (rng() % 8)
    {
    case 0:   // cut short, perhaps inside the header
        bytes.resize(rng() % (bytes.size() + 1));
        break;
    case 1:   // a damaged header byte
        bytes[rng() % headerLength] = (char)rng();
        break;
    case 2:   // a quote or a semicolon somewhere
        bytes.insert(bytes.begin() + (long)(headerLength + rng() % (bytes.size() - headerLength + 1)),
                     rng() % 2 ? '"' : ';');
        break;
    case 3:   // a key or fragment inserted anywhere after the header
    {
        const char *insert = kInserts[rng() % (sizeof(kInserts) / sizeof(kInserts[0]))];
        bytes.insert(headerLength + rng() % (bytes.size() - headerLength + 1), insert);
        break;
    }
    case 4:   // a few odd bytes
        for (int k = 1 + (int)(rng() % 6); k > 0; --k)
            bytes[rng() % bytes.size()] = (char)rng();
        break;
    case 5:   // grown to around the size limit
        bytes.append(8192 + headerLength - 4 + rng() % 8 - bytes.size(), 'a');
        break;
    case 6:   // a value replaced by a number no body can take, perhaps
        ReplaceValue(bytes, headerLength, rng);
        break;
    default:   // a type value replaced by another text
    {
        size_t at = bytes.find("type\\");
        if (at != std::string::npos)
        {
            static const char *const kTypes[] = {"spring", "HINGE", "rope", "fake_shake", "", "none", "pointy"};
            size_t end = bytes.find('\\', at + 5);
            bytes.replace(at + 5, (end == std::string::npos ? bytes.size() : end) - (at + 5),
                          kTypes[rng() % (sizeof(kTypes) / sizeof(kTypes[0]))]);
        }
        break;
    }
    }
    return bytes;
}

// What one load ended in: a record, null, or a drop error's message.
struct Outcome
{
    bool returned = false;
    const void *record = nullptr;
    std::string dropMessage;
};

inline Outcome Load(bool constraints, const char *name)
{
    Outcome outcome;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        outcome.record = constraints ? (const void *)Phys_LoadConstraints(name, Hunk_Alloc)
                                     : (const void *)Phys_LoadPreset(name, Hunk_Alloc);
        outcome.returned = true;
    }
    else
    {
        outcome.dropMessage = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
        // Literal texts keep their marker in the recorded message.
        if (outcome.dropMessage.rfind(ERR_LITERAL_MARKER, 0) == 0)
            outcome.dropMessage.erase(0, 1);
        com_errorEntered = 0;
    }
    return outcome;
}

// Empty when the outcome and the console text are ones a load may give;
// otherwise what is wrong.
inline std::string Check(bool constraints, const std::string &name, const Outcome &outcome, const std::string &console)
{
    if (!outcome.returned)
    {
        if (constraints && outcome.dropMessage.rfind("Unknown constraint type [", 0) == 0 && console.empty())
            return "";
        return "unexpected error '" + outcome.dropMessage + "' after '" + console + "'";
    }
    if (outcome.record)
    {
        if (!console.empty())
            return "loaded, yet printed '" + console + "'";
        if (constraints)
        {
            const PhysConstraints *set = (const PhysConstraints *)outcome.record;
            if (set->count < 0 || set->count > PHYS_MAX_CONSTRAINTS || strcmp(set->name, name.c_str()) != 0)
                return "bad constraint count or name";
            for (const PhysConstraint &c : set->data)
            {
                if (c.type < 0 || c.type >= PHYS_CONSTRAINT_TYPE_COUNT || !c.bone1Name || !c.bone2Name)
                    return "bad constraint row";
                const float floats[] = {c.offset[0],     c.offset[1],     c.offset[2],     c.damp,      c.power,
                                        c.shakeScale[0], c.shakeScale[1], c.shakeScale[2], c.spinScale, c.minAngle,
                                        c.maxAngle};
                for (float f : floats)
                    if (!isfinite(f))
                        return "a constraint number that is not finite";
                if (c.timeout < 0 || c.damp < 0 || c.power < 0 || c.maxAngle < c.minAngle)
                    return "a constraint number no joint can take";
            }
        }
        else
        {
            const PhysPreset *p = (const PhysPreset *)outcome.record;
            if (!(p->mass >= 0.001f && p->mass <= 2.0f) || !(p->gravityScale >= 0.01f && p->gravityScale <= 10.0f) ||
                !p->sndAliasPrefix || strcmp(p->name, name.c_str()) != 0)
                return "bad preset values";
            if (!(p->bounce >= 0 && p->bounce <= PHYS_MAX_BOUNCE) ||
                !(p->friction >= 0 && p->friction <= PHYS_MAX_FRICTION) ||
                !(p->bulletForceScale >= 0 && p->bulletForceScale <= 100) ||
                !(p->explosiveForceScale >= 0 && p->explosiveForceScale <= 100) ||
                !(p->piecesSpreadFraction >= 0 && p->piecesSpreadFraction <= 1) ||
                !(fabsf(p->piecesUpwardVelocity) <= 20000))
                return "a preset number no body can take";
        }
        return "";
    }
    const std::string path = (constraints ? "physconstraints/" : "physic/") + name;
    const std::string what = constraints ? "physics constraints" : "physics preset";
    const std::string cannot = "ERROR: Cannot find " + what + " '" + name + "'.\n";
    for (const std::string &line : {"ERROR: file [" + path + "] is not a " + what + " file\n",
                                    "ERROR: " + what + " file [" + path + "] is to big\n",
                                    "ERROR: " + what + " file [" + path + "] is not valid\n", std::string()})
    {
        if (console == line + cannot)
            return "";
    }
    // A number no body can take: the message names a key and its value.
    const std::string bad = "ERROR: " + what + " file [" + path + "] key '";
    if (console.compare(0, bad.size(), bad) == 0 && console.size() > cannot.size() &&
        console.compare(console.size() - cannot.size(), cannot.size(), cannot) == 0 &&
        console.find("' has a bad value '") != std::string::npos &&
        console.compare(console.size() - cannot.size() - 2, 2, "'\n") == 0)
        return "";
    return "refused with '" + console + "'";
}
}   // namespace physdamage
