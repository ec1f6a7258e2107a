// Reads the plain-text ragdoll description.
#include "tools/ragdollwriter/ragdollwriter.h"

#include <stdlib.h>

#include <sstream>

namespace rw
{
namespace
{
// Parses the description line by line into a Definition. ParseDescription strips comments and
// takes the first word of a line as its kind, ParseLine picks the form for that kind, and the
// ParseBone, ParseLimit and ParseLerp helpers read the key and value words that follow. A failure
// travels back as a short reason, to which ParseDescription adds the line number. Bone references
// stay plain names here and are resolved when the commands are written, so a line may mention a
// bone that is defined further down.
bool ReadFloat(std::istringstream &in, float *out)
{
    std::string word;
    if (!(in >> word))
        return false;
    char *end = nullptr;
    *out = strtof(word.c_str(), &end);
    // The whole word must be a number: "1.5" passes, while "1.5x" stops at the x and fails.
    return end && *end == 0 && end != word.c_str();
}

// Reads one whole word in base 10, so "010" is 10 and "2.5" is refused.
bool ReadInt(std::istringstream &in, int *out)
{
    std::string word;
    if (!(in >> word))
        return false;
    char *end = nullptr;
    long v = strtol(word.c_str(), &end, 10);
    *out = (int)v;
    return end && *end == 0 && end != word.c_str();
}

// Names become single command arguments: no spaces, quotes or separators.
bool GoodName(const std::string &name)
{
    if (name.empty() || name.size() > 19)
        return false;
    for (char c : name)
    {
        // The cast keeps bytes above 127 from comparing as negative where char is signed; without
        // it they would be refused along with spaces and control characters.
        if (c == '"' || c == ';' || c == '/' || (unsigned char)c <= ' ')
            return false;
    }
    return true;
}

// Two names come first, then keys in any order. A key that is left out keeps the Bone's initial
// value, and a repeated key overwrites the earlier one. "flip" stands alone and takes no value.
bool ParseBone(std::istringstream &in, Bone *bone, std::string *why)
{
    if (!(in >> bone->name1 >> bone->name2) || !GoodName(bone->name1) || !GoodName(bone->name2))
    {
        *why = "a bone needs two names of 1 to 19 characters";
        return false;
    }
    std::string key;
    while (in >> key)
    {
        bool ok = true;
        if (key == "radius")
            ok = ReadFloat(in, &bone->radius);
        else if (key == "mass")
            ok = ReadFloat(in, &bone->mass);
        else if (key == "friction")
            ok = ReadFloat(in, &bone->friction);
        else if (key == "buoyancy")
            ok = ReadFloat(in, &bone->buoyancy);
        else if (key == "value")
            ok = ReadFloat(in, &bone->value);
        else if (key == "parent")
            ok = static_cast<bool>(in >> bone->parent);
        else if (key == "geom")
            ok = static_cast<bool>(in >> bone->geom);
        else if (key == "flip")
            bone->flip = true;
        else
        {
            *why = "unknown bone key " + key;
            return false;
        }
        // A key at the end of the line without its value lands here too.
        if (!ok)
        {
            *why = "bad value for " + key;
            return false;
        }
    }
    return true;
}

bool ParseLimit(std::istringstream &in, Limit *limit, std::string *why)
{
    if (!(in >> limit->axis))
    {
        *why = "a limit needs an axis";
        return false;
    }
    std::string key;
    while (in >> key)
    {
        float *target = key == "friction" ? &limit->friction
                        : key == "min"    ? &limit->minDegrees
                        : key == "max"    ? &limit->maxDegrees
                                          : nullptr;
        // An unknown key leaves target null, which is tested before a value is read into it.
        if (!target || !ReadFloat(in, target))
        {
            *why = "bad limit key " + key;
            return false;
        }
    }
    return true;
}

// Accepts "time" and "ref" in any order and does not check them against each other; WriteCommands
// refuses a reference whose time is negative.
bool ParseLerp(std::istringstream &in, LerpBone *lerp, std::string *why)
{
    if (!(in >> lerp->name) || !GoodName(lerp->name))
    {
        *why = "a base-pose bone needs a name of 1 to 19 characters";
        return false;
    }
    std::string key;
    while (in >> key)
    {
        bool ok = key == "time"  ? ReadInt(in, &lerp->time)
                  : key == "ref" ? static_cast<bool>(in >> lerp->refBone)
                                 : false;
        if (!ok)
        {
            *why = "bad base-pose key " + key;
            return false;
        }
    }
    return true;
}

bool ParseLine(std::istringstream &in, const std::string &kind, Definition *def, std::string *why)
{
    std::string extra;
    if (kind == "bone")
    {
        // The entry is added first and filled in place. If parsing fails a partly filled bone
        // stays in def, which ParseDescription then drops.
        def->bones.emplace_back();
        return ParseBone(in, &def->bones.back(), why);
    }
    if (kind == "joint")
    {
        Joint joint;
        // Reading one more word must fail, otherwise the line has too many.
        if (!(in >> joint.bone >> joint.type) || (in >> extra))
        {
            *why = "a joint is: joint <bone> <type>";
            return false;
        }
        def->joints.push_back(joint);
        return true;
    }
    if (kind == "limit")
    {
        if (def->joints.empty())
        {
            *why = "a limit before any joint";
            return false;
        }
        // A limit belongs to the joint line most recently read, so the order of lines matters:
        // joint, its limits, then the next joint.
        def->joints.back().limits.emplace_back();
        return ParseLimit(in, &def->joints.back().limits.back(), why);
    }
    if (kind == "selfpair")
    {
        SelfPair pair;
        if (!(in >> pair.a >> pair.b) || (in >> extra))
        {
            *why = "a pair is: selfpair <bone> <bone>";
            return false;
        }
        def->pairs.push_back(pair);
        return true;
    }
    if (kind == "baselerp")
    {
        def->lerpBones.emplace_back();
        return ParseLerp(in, &def->lerpBones.back(), why);
    }
    if (kind == "pin")
    {
        PinBone pin;
        if (!(in >> pin.name >> pin.parent) || (in >> extra) || !GoodName(pin.name))
        {
            *why = "a pinned bone is: pin <name> <parent bone>";
            return false;
        }
        def->pinBones.push_back(pin);
        return true;
    }
    *why = "unknown item " + kind;
    return false;
}
}   // namespace

bool ParseDescription(const std::string &text, Definition *out, std::string *error)
{
    // Filled aside and copied at the end, so *out is untouched when a line is refused.
    Definition def;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the text.
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind))
            continue;
        std::string why;
        if (!ParseLine(in, kind, &def, &why))
        {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    *out = def;
    return true;
}
}   // namespace rw
