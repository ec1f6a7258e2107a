// Damaged ragdoll definition files ("ragdoll.cfg", the definition commands
// the start-up executes) for the long fuzz runs: one damage of the game
// folder's file at a time (cuts, odd bytes, words swapped for numbers at and
// past their edges, junk and other names, lines dropped into others or
// repeated past the limits), and the check that whatever the commands kept
// lies inside the definitions' bounds.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "physics/physics.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace ragdolldamage
{
// Damage swaps these in for whole words and also hands them to CommonEdit. The newline entry
// breaks a command in two instead of changing one value. Damage takes the count from the array's
// size, so a row can be added without touching other code.
inline const char *const kWords[] = {
    "257",
    "-2",
    "-1",
    "0",
    "1",
    "13",
    "14",
    "28",
    "33",
    "255",
    "256",
    "65537",
    "2147483647",
    "-2147483648",
    "abc",
    "1e9",
    "-1e39",
    "nan",
    "inf",
    "3.7",
    "-0",
    "cap",
    "box",
    "brush",
    "none",
    "sphere",
    "hinge",
    "swivel",
    "ball",
    "x",
    "-z",
    "w",
    "--x",
    "j_mainroot",
    "j_head",
    "\"",
    ";",
    "//",
    "/*",
    "\n",
    "ragdoll_clear",
    "ragdoll_bone",
    "ragdoll_joint",
    "ragdoll_limit",
    "ragdoll_selfpair",
    "ragdoll_baselerp_bone",
    "ragdoll_pin_bone",
};

// Gives the offset where each run of characters above the space begins: "a  bc" gives 0 and 3.
// Where char is signed, bytes from 0x80 up are negative and separate words as blanks do.
inline std::vector<size_t> WordStarts(const std::string &text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] > ' ' && (i == 0 || text[i - 1] <= ' '))
            starts.push_back(i);
    }
    return starts;
}

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    const uint32_t kind = rng.Below(7);
    // CommonEdit returns true when it has made the edit for this kind. What it declines falls to
    // the switch, where everything but 4 and 5 lands in the default.
    if (textdamage::CommonEdit(rng, bytes, kind, kWords, 4))
        return bytes;
    switch (kind)
    {
    case 4:   // words replaced
    {
        for (uint32_t n = 1 + rng.Below(12); n > 0; --n)
        {
            // The starts are found anew each round, because the last replacement may have moved
            // the later offsets and changed the number of words.
            const std::vector<size_t> starts = WordStarts(bytes);
            if (starts.empty())
                break;
            const size_t at = starts[rng.Below((uint32_t)starts.size())];
            size_t end = at;
            while (end < bytes.size() && bytes[end] > ' ')
                ++end;
            // Seven draws in eight take a table word; the eighth makes a run of 40 to 1239
            // letters.
            const std::string word = rng.Below(8) ? kWords[rng.Below((uint32_t)(sizeof(kWords) / sizeof(kWords[0])))]
                                                  : std::string(40 + rng.Below(1200), 'j');
            bytes.replace(at, end - at, word);
        }
        break;
    }
    case 5:   // a name longer than a definition keeps
        // The + 1 lets the run of 20 to 619 letters land after the last byte too, and keeps the
        // drawn range above zero for empty text.
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1), std::string(20 + rng.Below(600), 'n'));
        break;
    default:   // a line repeated past the definition's limits
    {
        // The newline at or before a drawn byte marks where the line starts. In "ab\ncd\n" a draw
        // of 4 finds the newline at 2, so the line is "cd\n" from offset 3. A draw of 5 hits the
        // last newline, which leaves an empty line and nothing to repeat.
        const size_t start = bytes.rfind('\n', rng.Below((uint32_t)bytes.size()));
        const size_t from = start == std::string::npos ? 0 : start + 1;
        const size_t end = bytes.find('\n', from);
        // The newline is copied with the line so that each repeat stands as a command line of its
        // own; a last line without one is repeated as one long run.
        const std::string line = bytes.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
        for (uint32_t n = 1 + rng.Below(60); n > 0; --n)
            bytes += line;
        break;
    }
    }
    return bytes;
}

// Empty when both definitions lie inside their bounds; else what is wrong.
inline std::string Check()
{
    const float pi = 3.1415927f;
    for (int d = 0; d < RAGDOLL_DEF_COUNT; ++d)
    {
        // This is the game's global table, so the damaged commands must have run before the check.
        // The first problem found ends it.
        const RagdollDef &def = ragdollDefs[d];
        // The counts come first because the loops below use them as array bounds. A full list,
        // with its count equal to the limit, passes.
        if (def.boneCount < 0 || def.boneCount > RAGDOLL_MAX_BONES || def.lerpCount < 0 ||
            def.lerpCount > RAGDOLL_MAX_LERP_BONES || def.jointCount < 0 || def.jointCount > RAGDOLL_MAX_JOINTS ||
            def.pairCount < 0 || def.pairCount > RAGDOLL_MAX_SELF_PAIRS)
            return "a count outside its list";
        for (int b = 0; b < def.boneCount; ++b)
        {
            const RagdollBoneDef &bone = def.bones[b];
            // Parents must come before their children, so following parents always ends at -1 and
            // cannot loop. Bone 0 can only have -1.
            if (!(bone.parent == -1 || (bone.parent >= 0 && bone.parent < b)))
                return "a bone's parent is not an earlier bone";
            if (bone.geomType < 0 || bone.geomType >= RAGDOLL_GEOM_TYPE_COUNT)
                return "a bone's shape outside its kinds";
            if (bone.mass == 0.0f)
                return "a bone without mass";
            // memchr looks no further than the name's own field, so a missing terminator is found
            // without reading past it.
            if (!memchr(bone.name1, 0, RAGDOLL_NAME_SIZE) || !memchr(bone.name2, 0, RAGDOLL_NAME_SIZE))
                return "a bone name not terminated";
        }
        for (int j = 0; j < def.jointCount; ++j)
        {
            const RagdollJointDef &joint = def.joints[j];
            // Bone 0 has no parent to be joined to, so joints start at bone 1; with fewer than two
            // bones any joint fails.
            if (joint.bone < 1 || joint.bone >= def.boneCount)
                return "a joint on no jointed bone";
            if (joint.type < 0 || joint.type >= RAGDOLL_JOINT_TYPE_COUNT)
                return "a joint's type outside its kinds";
            if (joint.limitCount < 0 || joint.limitCount > RAGDOLL_MAX_LIMITS)
                return "a joint's limit count outside its list";
            for (int l = 0; l < joint.limitCount; ++l)
            {
                // The comparisons are negated so that a NaN, which compares false with everything,
                // is reported too.
                if (!(joint.minAngle[l] >= -pi) || !(joint.maxAngle[l] <= pi))
                    return "a limit outside half a turn";
            }
        }
        for (int p = 0; p < def.pairCount; ++p)
        {
            if (def.pairs[p].bones[0] >= def.boneCount || def.pairs[p].bones[1] >= def.boneCount)
                return "a self pair names no bone";
        }
        for (int l = 0; l < def.lerpCount; ++l)
        {
            const RagdollLerpBoneDef &entry = def.lerpBones[l];
            if (!memchr(entry.name, 0, RAGDOLL_NAME_SIZE))
                return "a lerp bone's name not terminated";
            // A time of 0 marks an entry that uses refBone, which must then name a kept bone. Any
            // other time must be 100 to 6000, and refBone is not looked at.
            if (entry.time == 0 ? (entry.refBone < 0 || entry.refBone >= def.boneCount)
                                : (entry.time < 100 || entry.time > 6000))
                return "a lerp bone's time or pinned bone out of range";
        }
    }
    return "";
}
}   // namespace ragdolldamage
