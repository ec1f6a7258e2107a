// Writes a definition as its console commands.
#include "tools/ragdollwriter/ragdollwriter.h"

#include <stdio.h>

namespace rw
{
namespace
{
// Turns a Definition into the text of console commands that rebuild it in one numbered slot.
// WriteCommands goes through bones, joints with their limits, self pairs, base-pose bones and
// pinned bones in turn, and replaces bone names with list positions through IndexOf and BoneIndex.
// The first name that does not resolve ends the work with an error.
std::string Number(float v)
{
    // Nine significant digits let a float be read back as the same value: 0.1f is written as
    // 0.100000001.
    char buf[64];
    snprintf(buf, sizeof(buf), "%.9g", (double)v);
    return buf;
}

// "none" is -1 for a parent.
bool IndexOf(const Definition &def, const std::string &name, bool allowNone, int *out, std::string *error)
{
    // Tested before the lookup, so a parent given as "none" is -1 even if a bone has that name.
    if (allowNone && name == "none")
    {
        *out = -1;
        return true;
    }
    *out = BoneIndex(def, name);
    if (*out < 0)
    {
        *error = "no bone named " + name;
        return false;
    }
    return true;
}
}   // namespace

// Compares name1 alone, and the first of two equal names wins. Bones are written in list order, so
// the position found here is also the bone's place among the ragdoll_bone commands.
int BoneIndex(const Definition &def, const std::string &name)
{
    for (size_t i = 0; i < def.bones.size(); ++i)
    {
        if (def.bones[i].name1 == name)
            return (int)i;
    }
    return -1;
}

bool WriteCommands(const Definition &def, int index, std::string *out, std::string *error)
{
    // Built aside, so *out keeps its old content when a name fails halfway through.
    std::string text;
    const std::string slot = " " + std::to_string(index);
    text += "ragdoll_clear" + slot + "\n";
    for (const Bone &b : def.bones)
    {
        int parent;
        // The whole list is searched, so a parent may stand after its child.
        if (!IndexOf(def, b.parent, true, &parent, error))
            return false;
        text += "ragdoll_bone" + slot + " " + b.name1 + " " + b.name2 + " " + Number(b.radius) + " " + Number(b.value) +
                " " + Number(b.mass) + " " + Number(b.friction) + " " + std::to_string(parent) + " " +
                (b.flip ? "1" : "0") + " " + b.geom + " " + Number(b.buoyancy) + "\n";
    }
    // A joint's limits name it by its place in the joint list.
    for (size_t j = 0; j < def.joints.size(); ++j)
    {
        const Joint &joint = def.joints[j];
        int bone;
        if (!IndexOf(def, joint.bone, false, &bone, error))
            return false;
        text += "ragdoll_joint" + slot + " " + std::to_string(bone) + " " + joint.type + "\n";
        for (const Limit &l : joint.limits)
            text += "ragdoll_limit" + slot + " " + std::to_string(j) + " " + l.axis + " " + Number(l.friction) + " " +
                    Number(l.minDegrees) + " " + Number(l.maxDegrees) + "\n";
    }
    for (const SelfPair &p : def.pairs)
    {
        int a, b;
        if (!IndexOf(def, p.a, false, &a, error) || !IndexOf(def, p.b, false, &b, error))
            return false;
        text += "ragdoll_selfpair" + slot + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
    }
    for (const LerpBone &l : def.lerpBones)
    {
        text += "ragdoll_baselerp_bone" + slot + " " + l.name;
        if (l.time >= 0)
            text += " " + std::to_string(l.time);
        if (!l.refBone.empty())
        {
            int ref;
            // The reference is written after the time; without a time it would stand in the time's
            // place.
            if (l.time < 0)
            {
                *error = "the base-pose bone " + l.name + " names a reference without a time";
                return false;
            }
            if (!IndexOf(def, l.refBone, false, &ref, error))
                return false;
            text += " " + std::to_string(ref);
        }
        text += "\n";
    }
    for (const PinBone &p : def.pinBones)
    {
        int parent;
        if (!IndexOf(def, p.parent, false, &parent, error))
            return false;
        text += "ragdoll_pin_bone" + slot + " " + p.name + " " + std::to_string(parent) + "\n";
    }
    *out = text;
    return true;
}
}   // namespace rw
