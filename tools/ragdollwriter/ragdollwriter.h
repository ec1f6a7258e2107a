// The ragdoll-definition writer: a definition written as the seven console
// commands that build it ("ragdoll_clear", "ragdoll_bone",
// "ragdoll_baselerp_bone", "ragdoll_pin_bone", "ragdoll_joint",
// "ragdoll_limit", "ragdoll_selfpair"), each with its arguments in the order
// the command takes them.
//
// Bones, joints and pairs are named in the writer's own terms (bones by their
// first end's name) and become the indices the commands take.
//
// The plain-text description (data/ragdolls/*.ragdoll, one item a line, '#'
// starts a comment):
//   bone <name1> <name2|none> radius R mass M friction F parent <bone|none>
//        geom <type> buoyancy B [value V] [flip]
//   joint <bone> <none|hinge|swivel>
//   limit <axis> friction F min DEGREES max DEGREES   (of the last joint)
//   selfpair <bone> <bone>
//   baselerp <name> [time MSEC [ref <bone>]]
//   pin <name> <parent bone>
#pragma once

#include <string>
#include <vector>

namespace rw
{
struct Bone
{
    std::string name1;
    std::string name2 = "none";
    float radius = 1.0f;
    float value = 0.0f;   // the command's fourth number
    float mass = 1.0f;    // as written; the command scales it by 0.001
    float friction = 0.0f;
    std::string parent = "none";
    bool flip = false;
    std::string geom = "cap";
    float buoyancy = 0.0f;
};

struct Limit
{
    std::string axis;   // "x", "-y", ...
    float friction = 0.0f;
    float minDegrees = 0.0f;
    float maxDegrees = 0.0f;
};

struct Joint
{
    std::string bone;
    std::string type;
    std::vector<Limit> limits;
};

struct SelfPair
{
    std::string a;
    std::string b;
};

struct LerpBone
{
    std::string name;
    int time = -1;         // -1: the setting's default
    std::string refBone;   // empty: found by name when resolved
};

struct PinBone
{
    std::string name;
    std::string parent;
};

struct Definition
{
    std::vector<Bone> bones;
    std::vector<Joint> joints;
    std::vector<SelfPair> pairs;
    std::vector<LerpBone> lerpBones;
    std::vector<PinBone> pinBones;
};

// The index of the bone whose first end is named so; -1 when none.
int BoneIndex(const Definition &def, const std::string &name);

// The commands for definition slot `index`, one a line, starting with its
// "ragdoll_clear". False (with a reason) when a name the commands need as an
// index names no bone, or a time is given to a reference without a time.
bool WriteCommands(const Definition &def, int index, std::string *out, std::string *error);

// Reads a plain-text description; false with "line N: reason".
bool ParseDescription(const std::string &text, Definition *out, std::string *error);
}   // namespace rw
