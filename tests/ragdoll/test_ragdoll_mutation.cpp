// Seeded mutation of generated definitions: the writer's commands for
// random definitions, with words replaced by out-of-range numbers, junk and
// other names, words dropped or added, and lines repeated past the limits.
// Every line either applies (exactly one count goes up by one, nothing is
// printed), prints one "Ragdoll: " message and changes no count, or - with a
// bad index or too few words - does nothing and prints nothing. Whatever
// happens, every stored index stays in range.
#include "tests/ragdoll/ragdoll_test_support.h"

#include <stdlib.h>

#include <sstream>
#include <vector>

#include "tests/support/test_random.h"
#include "tools/ragdollwriter/ragdollwriter.h"

using namespace ragdolltest;

namespace
{
// The order matters: RandomDefinition draws from the first four entries, which are valid, while
// Mutate draws from all ten. A new entry needs both numbers checked.
const char *const kGeoms[] = {"cap", "Capsule", "box", "cyl", "brush", "brushmodel", "n", "none", "sphere", "c"};
// RandomDefinition uses the first three, so a generated joint has a known type.
const char *const kJointTypes[] = {"hinge", "swivel", "none", "HINGE", "ball", "hing"};
// The first six are valid axes and the last four are not. The generator stays within the six;
// Mutate draws from all ten.
const char *const kAxes[] = {"x", "y", "z", "n", "-x", "-Z", "w", "--x", "-", "xy"};
// The numbers sit around the list limits and the edges of a byte, 16 bits and an int. Mutate takes
// the length from the array, so entries can be added freely.
const char *const kJunk[] = {"257", "-2",    "-1",         "0",           "1",   "13",  "14", "28",  "33",        "255",
                             "256", "65537", "2147483647", "-2147483648", "abc", "1e9", "-0", "3.7", "rdm_bone_0"};

// The seed fixes the definition through the order of the draws. Adding or moving a draw changes
// what each seed generates.
rw::Definition RandomDefinition(testrandom::Random &rng)
{
    rw::Definition def;
    // Below(n) gives 0 to n - 1, so with 14 bones allowed this makes 1 to 16, sometimes past the
    // limit. The lists below overshoot in the same way: up to 31 joints, 36 pairs and 11 lerp
    // bones.
    int bones = 1 + (int)rng.Below(RAGDOLL_MAX_BONES + 3);
    for (int b = 0; b < bones; ++b)
    {
        rw::Bone bone;
        bone.name1 = "rdm_bone_" + std::to_string(b);
        bone.name2 = rng.Below(3) ? "rdm_end_" + std::to_string(b) : "none";
        // Mass and radius can come out as 0, which ragdoll_bone refuses, so lines that are not
        // mutated meet refusals too.
        bone.mass = (float)rng.Below(5000);
        bone.radius = (float)rng.Below(10);
        // The test for bone 0 comes first, so Below is not asked for a number below 0. Later bones
        // pick a parent among those before them, as the command requires.
        bone.parent = b == 0 || !rng.Below(4) ? "none" : "rdm_bone_" + std::to_string(rng.Below(b));
        bone.geom = kGeoms[rng.Below(4)];
        bone.flip = rng.Below(2) != 0;
        def.bones.push_back(bone);
    }
    int joints = (int)rng.Below(RAGDOLL_MAX_JOINTS + 4);
    for (int j = 0; j < joints; ++j)
    {
        rw::Joint joint;
        joint.bone = "rdm_bone_" + std::to_string(rng.Below(bones));
        joint.type = kJointTypes[rng.Below(3)];
        // Up to four limits are made where a joint holds three, and the angles reach 499 degrees,
        // so both the refusal and the clamp are met.
        int limits = (int)rng.Below(5);
        for (int l = 0; l < limits; ++l)
        {
            rw::Limit limit;
            limit.axis = kAxes[rng.Below(6)];
            limit.minDegrees = -(float)rng.Below(500);
            limit.maxDegrees = (float)rng.Below(500);
            joint.limits.push_back(limit);
        }
        def.joints.push_back(joint);
    }
    int pairs = (int)rng.Below(RAGDOLL_MAX_SELF_PAIRS + 4);
    for (int p = 0; p < pairs; ++p)
        def.pairs.push_back(
            {"rdm_bone_" + std::to_string(rng.Below(bones)), "rdm_bone_" + std::to_string(rng.Below(bones))});
    int lerps = (int)rng.Below(RAGDOLL_MAX_LERP_BONES + 3);
    for (int l = 0; l < lerps; ++l)
    {
        rw::LerpBone lerp;
        lerp.name = "rdm_bone_" + std::to_string(rng.Below(bones));
        // About half the entries keep the default time of the writer's type; the rest can fall
        // outside the 100 to 6000 that is stored.
        if (rng.Below(2))
            lerp.time = (int)rng.Below(10000);
        def.lerpBones.push_back(lerp);
        // Pinned bones take places in the same list as lerp bones, so they help to fill it.
        if (rng.Below(3) == 0)
            def.pinBones.push_back(
                {"rdm_bone_" + std::to_string(rng.Below(bones)), "rdm_bone_" + std::to_string(rng.Below(bones))});
    }
    return def;
}

std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

std::string Join(const std::vector<std::string> &words)
{
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string Mutate(const std::string &line, testrandom::Random &rng)
{
    std::vector<std::string> words = Words(line);
    // Of eight equal draws, three replace a word, one cuts the line short, one adds a word, one
    // changes the definition index and two leave the line alone.
    switch (rng.Below(8))
    {
    case 0:
    case 1:
    case 2:
    {
        // Starting at 1 keeps the command name, which CheckLine needs to know what to expect. The
        // line must have at least two words.
        size_t at = 1 + rng.Below((uint32_t)words.size() - 1);
        uint32_t pick = rng.Below(4);
        // This gives -300 to 299, which covers negative numbers and values just past a byte.
        if (pick == 0)
            words[at] = std::to_string((int)rng.Below(600) - 300);
        else if (pick == 1)
            words[at] = kAxes[rng.Below(10)];
        else if (pick == 2)
            words[at] = kGeoms[rng.Below(10)];
        else
            words[at] = kJunk[rng.Below(sizeof(kJunk) / sizeof(kJunk[0]))];
        break;
    }
    case 3:
        // At least the command name stays, and sometimes the whole line does.
        words.resize(1 + rng.Below((uint32_t)words.size()));
        break;
    case 4:
        words.push_back(kJunk[rng.Below(sizeof(kJunk) / sizeof(kJunk[0]))]);
        break;
    case 5:
        // The index becomes -1, 0, 1 or 2, half of them valid.
        words[1] = std::to_string((int)rng.Below(4) - 1);
        break;
    default:
        break;   // unchanged
    }
    return Join(words);
}

// The counts include the command name and have to agree with the commands' own checks. CheckLine
// expects silence below them.
int Needed(const std::string &command)
{
    if (command == "ragdoll_clear")
        return 2;
    if (command == "ragdoll_bone")
        return 12;
    if (command == "ragdoll_baselerp_bone" || command == "ragdoll_pin_bone")
        return 3;
    if (command == "ragdoll_joint" || command == "ragdoll_selfpair")
        return 4;
    return 7;   // ragdoll_limit
}

void ExpectInRange(const RagdollDef &def)
{
    // The counts are asserted before the loops below use them as bounds, so a bad count ends this
    // check instead of reading past an array.
    ASSERT_GE(def.boneCount, 0);
    ASSERT_LE(def.boneCount, RAGDOLL_MAX_BONES);
    ASSERT_GE(def.lerpCount, 0);
    ASSERT_LE(def.lerpCount, RAGDOLL_MAX_LERP_BONES);
    ASSERT_GE(def.jointCount, 0);
    ASSERT_LE(def.jointCount, RAGDOLL_MAX_JOINTS);
    ASSERT_GE(def.pairCount, 0);
    ASSERT_LE(def.pairCount, RAGDOLL_MAX_SELF_PAIRS);
    for (int b = 0; b < def.boneCount; ++b)
    {
        const RagdollBoneDef &bone = def.bones[b];
        EXPECT_TRUE(bone.parent == -1 || (bone.parent >= 0 && bone.parent < b)) << b << ": " << bone.parent;
        EXPECT_TRUE(bone.geomType >= 0 && bone.geomType < RAGDOLL_GEOM_TYPE_COUNT);
        EXPECT_NE(0.0f, bone.mass);
        EXPECT_LT(strlen(bone.name1), (size_t)RAGDOLL_NAME_SIZE);
        EXPECT_LT(strlen(bone.name2), (size_t)RAGDOLL_NAME_SIZE);
    }
    for (int j = 0; j < def.jointCount; ++j)
    {
        const RagdollJointDef &joint = def.joints[j];
        // Bone 0 can have no parent, since a parent must come earlier, so no joint can sit on it.
        EXPECT_TRUE(joint.bone >= 1 && joint.bone < def.boneCount) << j << ": " << joint.bone;
        EXPECT_TRUE(joint.type >= 0 && joint.type < RAGDOLL_JOINT_TYPE_COUNT);
        EXPECT_TRUE(joint.limitCount >= 0 && joint.limitCount <= RAGDOLL_MAX_LIMITS);
        for (int l = 0; l < joint.limitCount; ++l)
        {
            EXPECT_GE(joint.minAngle[l], -3.1415927f);
            EXPECT_LE(joint.maxAngle[l], 3.1415927f);
        }
    }
    for (int p = 0; p < def.pairCount; ++p)
    {
        EXPECT_LT(def.pairs[p].bones[0], def.boneCount);
        EXPECT_LT(def.pairs[p].bones[1], def.boneCount);
    }
    for (int l = 0; l < def.lerpCount; ++l)
    {
        const RagdollLerpBoneDef &entry = def.lerpBones[l];
        EXPECT_LT(strlen(entry.name), (size_t)RAGDOLL_NAME_SIZE);
        if (entry.time == 0)   // pinned: a bone of the definition
            EXPECT_TRUE(entry.refBone >= 0 && entry.refBone < def.boneCount);
        else
            EXPECT_TRUE(entry.time >= 100 && entry.time <= 6000);
    }
}

void CheckLine(const std::string &line)
{
    std::vector<std::string> words = Words(line);
    // Without an index word the line counts as a bad index. atoi stops at the first character that
    // is not a digit: 1e9 gives 1 and selects definition 1, while abc gives 0 and selects
    // definition 0.
    int index = words.size() > 1 ? atoi(words[1].c_str()) : -1;
    RagdollDef *def = index == 0 || index == 1 ? &ragdollDefs[index] : nullptr;
    // A line with fewer than two words has no definition, so the check stops there and words[0] is
    // not read on an empty line.
    bool silent = !def || (int)words.size() < Needed(words[0]);
    RagdollDef before[RAGDOLL_DEF_COUNT];
    memcpy(before, ragdollDefs, sizeof(before));
    std::string printed = RagdollDefTest::Run(line);
    SCOPED_TRACE(line);
    if (silent)
    {
        EXPECT_EQ("", printed);
        EXPECT_EQ(0, memcmp(before, ragdollDefs, sizeof(before)));
        return;
    }
    RagdollDef &other = ragdollDefs[1 - index];
    // With index 0 or 1, 1 - index is the other definition, which must not change by a single
    // byte.
    EXPECT_EQ(0, memcmp(&before[1 - index], &other, sizeof(other)));
    ExpectInRange(*def);
    if (words[0] == "ragdoll_clear")
    {
        EXPECT_EQ("", printed);
        // ExpectInRange has just shown that the counts are not negative, so a sum of 0 means that
        // each of them is 0.
        EXPECT_EQ(0, def->boneCount + def->jointCount + def->pairCount + def->lerpCount + def->resolved);
        return;
    }
    Counts a = CountsOf(before[index]), b = CountsOf(*def);
    // A sum alone could hide one count rising while another falls, so the branch below also
    // requires that none of them dropped. Together they mean that a single count went up by one.
    int grown =
        (b.bones - a.bones) + (b.lerps - a.lerps) + (b.joints - a.joints) + (b.pairs - a.pairs) + (b.limits - a.limits);
    bool unchanged =
        a.bones == b.bones && a.lerps == b.lerps && a.joints == b.joints && a.pairs == b.pairs && a.limits == b.limits;
    if (printed.empty())
    {
        EXPECT_EQ(1, grown);
        EXPECT_TRUE(b.bones >= a.bones && b.lerps >= a.lerps && b.joints >= a.joints && b.pairs >= a.pairs &&
                    b.limits >= a.limits);
    }
    else
    {
        EXPECT_TRUE(unchanged);
        EXPECT_EQ(0u, printed.find("Ragdoll: ")) << printed;
        // The first newline must be the last character, which rules out a second message behind
        // the first.
        EXPECT_EQ(printed.size() - 1, printed.find('\n')) << printed;
    }
}
}   // namespace

TEST_F(RagdollDefTest, MutatedDefinitionsApplyOrPrintOneMessageAndStayInRange)
{
    // A few names exist as script strings so that pinned bones can apply.
    for (int b = 0; b < 6; ++b)
        Intern(("rdm_bone_" + std::to_string(b)).c_str());
    const uint32_t kSeeds = 200;
    int lines = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        testrandom::Random rng(seed);
        SCOPED_TRACE(seed);
        rw::Definition generated = RandomDefinition(rng);
        std::string commands, error;
        // Either definition can be the target, so both are exercised.
        ASSERT_TRUE(rw::WriteCommands(generated, (int)rng.Below(2), &commands, &error)) << error;
        std::istringstream in(commands);
        std::string line;
        while (std::getline(in, line))
        {
            // About one line in ten is repeated, up to 40 times. That is more than the 33 pairs of
            // the longest list, so repeats can run any list full.
            int repeats = rng.Below(10) == 0 ? 1 + (int)rng.Below(40) : 1;
            for (int r = 0; r < repeats; ++r)
            {
                // Each repeat decides anew whether to mutate, so a run mixes the plain line with
                // different variants of it.
                CheckLine(rng.Below(3) == 0 ? Mutate(line, rng) : line);
                ++lines;
                // A fatal failure inside CheckLine leaves just that function. Stopping here keeps
                // the first bad line from being buried under failures that follow from it.
                if (HasFatalFailure() || ::testing::Test::HasFailure())
                    return;
            }
        }
    }
    // This guards against a generator that yields so few lines that the test passes without
    // checking much.
    EXPECT_GT(lines, 1000);
}
