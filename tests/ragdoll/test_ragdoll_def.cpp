// Ragdoll definition commands: what each one stores, the lines they ignore
// without a word, the one message of each refusal (which leaves the counts as
// they were), the name tables, the settings, and the resolution of the bone
// names of the writer's human definition.
#include "tests/ragdoll/ragdoll_test_support.h"

#include <fstream>
#include <sstream>

#include "tools/ragdollwriter/ragdollwriter.h"

using namespace ragdolltest;

namespace
{
bool SameCounts(const Counts &a, const Counts &b)
{
    // The totals are compared and nothing else, so a change inside an entry that leaves the counts
    // alone is not seen here. The test of ignored lines compares bytes instead.
    return a.bones == b.bones && a.lerps == b.lerps && a.joints == b.joints && a.pairs == b.pairs &&
           a.limits == b.limits;
}

// Each copy ends in a newline, so the result can be joined to other blocks and RunAll can split it
// again. With 0 times it is empty, which RunAll takes as no commands.
std::string Repeat(const std::string &line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line + "\n";
    return out;
}

// Bones b0..b(n-1) in definition 1, each the child of the one before.
std::string Chain(int n)
{
    std::string out;
    // Bone 0 gets parent i - 1 = -1, which marks a root. Chain(3) therefore gives the parents -1,
    // 0 and 1. A parent must already be stored when its child arrives, so the lines have to stay
    // in this order.
    for (int i = 0; i < n; ++i)
        out += BoneLine(1, "b" + std::to_string(i), i - 1) + "\n";
    return out;
}
}   // namespace

TEST_F(RagdollDefTest, LinesWithABadIndexOrTooFewArgumentsDoNothingAndSayNothing)
{
    // Definition 1 gets three bones and joint 0, so that the lines below name things that exist.
    // What stops them is then the index or the word count, not a bone or joint that is absent.
    ASSERT_EQ("", RunAll(Chain(3) + "ragdoll_joint 1 1 hinge\n"));
    RagdollDef before[RAGDOLL_DEF_COUNT];
    // The snapshot holds the bytes of both definitions, so a write to a wrong definition, or
    // beyond a count, shows up too.
    memcpy(before, ragdollDefs, sizeof(before));
    int restarts = Ragdoll_GetRestartCount();
    // The command itself counts as a word: ragdoll_bone needs 12, ragdoll_limit 7, ragdoll_joint
    // and ragdoll_selfpair 4. Each line here either is one word short or names a definition other
    // than 0 and 1.
    const char *lines[] = {
        "ragdoll_bone 2 a none 2 0 1000 0 -1 0 cap 1",   // index 2
        "ragdoll_bone -1 a none 2 0 1000 0 -1 0 cap 1",
        "ragdoll_bone 3 a none 2 0 1000 0 -1 0 cap 1",
        "ragdoll_bone 1 a none 2 0 1000 0 -1 0 cap",   // 11 words
        "ragdoll_clear",
        "ragdoll_clear 2",
        "ragdoll_baselerp_bone 1",
        "ragdoll_baselerp_bone 5 b1",
        "ragdoll_pin_bone 1",
        "ragdoll_pin_bone 2 b1 0",
        "ragdoll_joint 1 2",
        "ragdoll_joint 11 2 hinge",
        "ragdoll_limit 1 0 x 0 -45",
        "ragdoll_limit 2 0 x 0 -45 45",
        "ragdoll_selfpair 1 0",
        "ragdoll_selfpair 3 0 1",
    };
    for (const char *line : lines)
    {
        EXPECT_EQ("", Run(line)) << line;
        // The snapshot is not taken again between lines, so a change made by one line also fails
        // the lines after it. Look at the first failure.
        EXPECT_EQ(0, memcmp(before, ragdollDefs, sizeof(before))) << line;
    }
    EXPECT_EQ(restarts, Ragdoll_GetRestartCount());
}

TEST_F(RagdollDefTest, EachRefusalPrintsItsOneMessageAndKeepsTheCounts)
{
    // The setup must run without printing anything. After it, the line must print exactly the
    // message, newline included.
    struct Case
    {
        std::string setup;
        std::string line;
        std::string message;
    };
    // Joint 0 sits on bone 1 and has no limits yet, so a refused limit is down to its joint number
    // or axis, or to limits the setup adds.
    const std::string human = Chain(3) + "ragdoll_joint 1 1 hinge\n";
    // The bone number in a message is the index the bone would have taken, so after Chain(2) it is
    // 2. A parent must be -1 or below that index, which is why parent 1 fails after Chain(1). The
    // value 257 would become 1, a valid bone, if it were cut to a byte before the check. The full
    // lists are filled exactly to their limits first: 14 bones, 28 joints, 33 pairs, 9 lerp
    // entries, and 3 limits on one joint.
    const Case cases[] = {
        {"", BoneLine(1, "a", -1, "0"), "Ragdoll: Bone 0 validation failed\n"},
        {Chain(2), BoneLine(1, "c", -1, "0.0000001"), "Ragdoll: Bone 2 validation failed\n"},
        {Chain(14), BoneLine(1, "c", 0), "Ragdoll: Too many ragdoll bones, max 14\n"},
        {Chain(1), BoneLine(1, "c", 1), "Ragdoll: Child bones must come after parent bones: 1\n"},
        {Chain(3), BoneLine(1, "c", -2), "Ragdoll: Child bones must come after parent bones: -2\n"},
        {"", BoneLine(1, "c", -1, "1000", "sphere"), "Ragdoll: Unknown bone geom type sphere\n"},
        {Chain(2), "ragdoll_joint 1 257 hinge", "Ragdoll: Joint referenced nonexistent bone\n"},
        {Chain(2), "ragdoll_joint 1 2 hinge", "Ragdoll: Joint referenced nonexistent bone\n"},
        {Chain(2), "ragdoll_joint 1 -1 hinge", "Ragdoll: Joint referenced nonexistent bone\n"},
        {Chain(2), "ragdoll_joint 1 0 hinge", "Ragdoll: Joint referenced bone with no parent (0)\n"},
        {Chain(2), "ragdoll_joint 1 1 ball", "Ragdoll: Unknown joint type ball\n"},
        {Chain(2), "ragdoll_joint 1 1 hing", "Ragdoll: Unknown joint type hing\n"},
        {Chain(14) + Repeat("ragdoll_joint 1 1 swivel", 28), "ragdoll_joint 1 1 hinge",
         "Ragdoll: Too many ragdoll joints, max 28\n"},
        {human, "ragdoll_limit 1 1 x 0 -45 45", "Ragdoll: Angular limit added to nonexistent joint 1\n"},
        {human, "ragdoll_limit 1 -1 x 0 -45 45", "Ragdoll: Angular limit added to nonexistent joint -1\n"},
        {human + Repeat("ragdoll_limit 1 0 x 0 -45 45", 3), "ragdoll_limit 1 0 y 0 -45 45",
         "Ragdoll: Too many limit axes for joint 0, max 3\n"},
        {human, "ragdoll_limit 1 0 w 0 -45 45", "Ragdoll: Unknown bone axis w\n"},
        {human, "ragdoll_limit 1 0 --x 0 -45 45", "Ragdoll: Unknown bone axis --x\n"},
        {Chain(2), "ragdoll_selfpair 1 257 1", "Ragdoll: Bad self collision pair bone 257\n"},
        {Chain(2), "ragdoll_selfpair 1 0 258", "Ragdoll: Bad self collision pair bone 258\n"},
        {Chain(2), "ragdoll_selfpair 1 0 2", "Ragdoll: Bad self collision pair bone 2\n"},
        {Chain(2), "ragdoll_selfpair 1 -1 0", "Ragdoll: Bad self collision pair bone -1\n"},
        {Chain(2) + Repeat("ragdoll_selfpair 1 0 1", 33), "ragdoll_selfpair 1 1 0",
         "Ragdoll: Too many ragdoll self collision pairs, max 33\n"},
        {Chain(2) + Repeat("ragdoll_baselerp_bone 1 b0", 9), "ragdoll_baselerp_bone 1 b1",
         "Ragdoll: Too many base pose lerping bones, max 9\n"},
        {Chain(2) + Repeat("ragdoll_baselerp_bone 1 b0", 9), "ragdoll_pin_bone 1 rdt_pinned 0",
         "Ragdoll: Too many base pose lerping bones, max 9\n"},
        {Chain(2), "ragdoll_pin_bone 1 rdt_never_interned 0",
         "Ragdoll: Couldn't find pinned bone named rdt_never_interned\n"},
        {Chain(2), "ragdoll_pin_bone 1 rdt_pinned 2", "Ragdoll: Pinned bone has invalid parent index 2\n"},
        {Chain(2), "ragdoll_pin_bone 1 rdt_pinned -1", "Ragdoll: Pinned bone has invalid parent index -1\n"},
    };
    // Once is enough, because clearing the definitions in the loop does not touch the string
    // table. Without this name the pin cases would stop at the missing string and not reach the
    // full list or the parent check. For the same reason no test may intern rdt_never_interned.
    Intern("rdt_pinned");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.line);
        // Cases must not build on each other: bone numbers in the messages and the full lists both
        // depend on starting from empty definitions.
        memset(ragdollDefs, 0, sizeof(ragdollDefs));
        ASSERT_EQ("", RunAll(c.setup));
        // Both readings come after the setup, since the setup adds entries and its bone lines
        // raise the restart count.
        Counts before = CountsOf(ragdollDefs[1]);
        int restarts = Ragdoll_GetRestartCount();
        EXPECT_EQ(c.message, Run(c.line));
        EXPECT_TRUE(SameCounts(before, CountsOf(ragdollDefs[1])));
        EXPECT_EQ(restarts, Ragdoll_GetRestartCount());
        // The lines all name definition 1, so definition 0 must stay empty whatever the setup
        // stored.
        EXPECT_EQ(0, ragdollDefs[0].boneCount);
    }
}

// Numbers no body can take are refused, each with a message naming the bone,
// the number's name and the number as written ("nan" and "inf" read as 0
// here, "1e39" as infinity); the ends of each range apply, and limits past
// half a turn still clamp.
TEST_F(RagdollDefTest, NumbersNoBodyCanTakeAreRefusedWithTheValue)
{
    struct Case
    {
        // The numbers are kept as text because the message has to repeat the spelling that was
        // typed, such as 1e39, and not the value it was read as.
        const char *radius, *mass, *friction, *buoyancy;
        const char *refused;   // the value's name and text, or null when the bone applies
    };
    // A refused row has one bad number and ordinary values elsewhere, so the message can name just
    // one. The last two rows hold the accepted ends: radius 0.25 and 256, friction 1e10 and 0,
    // buoyancy 10 and -10. Mass 0 is absent because it gets the separate validation message.
    const Case cases[] = {
        {"0", "1000", "0.5", "1", "radius 0"},
        {"1e-30", "1000", "0.5", "1", "radius 1e-30"},
        {"nan", "1000", "0.5", "1", "radius nan"},
        {"inf", "1000", "0.5", "1", "radius inf"},
        {"-inf", "1000", "0.5", "1", "radius -inf"},
        {"300", "1000", "0.5", "1", "radius 300"},
        {"2", "1e39", "0.5", "1", "mass 1e39"},
        {"2", "-1e39", "0.5", "1", "mass -1e39"},
        {"2", "-1000", "0.5", "1", "mass -1000"},
        {"2", "1000", "-1e39", "1", "friction -1e39"},
        {"2", "1000", "-0.5", "1", "friction -0.5"},
        {"2", "1000", "1e39", "1", "friction 1e39"},
        {"2", "1000", "0.5", "1e39", "buoyancy 1e39"},
        {"2", "1000", "0.5", "-11", "buoyancy -11"},
        {"0.25", "900000", "1e10", "10", nullptr},
        {"256", "1", "0", "-10", nullptr},
    };
    for (const Case &c : cases)
    {
        // The words after the two names are radius, a 0 that lands in the unused field, mass,
        // friction, parent -1, flip 0, geom cap and buoyancy. Changing this order would put a
        // number under the wrong name in the message.
        const std::string line = std::string("ragdoll_bone 1 b none ") + c.radius + " 0 " + c.mass + " " + c.friction +
                                 " -1 0 cap " + c.buoyancy;
        SCOPED_TRACE(line);
        // The expected message says Bone 0, which holds just while the definition is empty.
        memset(ragdollDefs, 0, sizeof(ragdollDefs));
        int restarts = Ragdoll_GetRestartCount();
        if (!c.refused)
        {
            EXPECT_EQ("", Run(line));
            EXPECT_EQ(1, ragdollDefs[1].boneCount);
            // An applied bone raises the restart count, so these rows must skip the check below
            // that it stayed the same.
            continue;
        }
        EXPECT_EQ(std::string("Ragdoll: Bone 0 ") + c.refused + " is out of range\n", Run(line));
        EXPECT_EQ(0, ragdollDefs[1].boneCount);
        EXPECT_EQ(restarts, Ragdoll_GetRestartCount());
    }
    // A limit's friction and angles.
    memset(ragdollDefs, 0, sizeof(ragdollDefs));
    // A limit needs joint 0, and a joint needs a bone with a parent, so two bones are the least
    // that will do.
    ASSERT_EQ("", RunAll(Chain(2) + "ragdoll_joint 1 1 hinge\n"));
    const std::pair<const char *, const char *> limits[] = {
        {"ragdoll_limit 1 0 x 1e39 -45 45", "friction 1e39"},
        {"ragdoll_limit 1 0 x -1 -45 45", "friction -1"},
    };
    for (const auto &l : limits)
        EXPECT_EQ(std::string("Ragdoll: Joint 0 limit ") + l.second + " is out of range\n", Run(l.first)) << l.first;
    // Both refused limits must have left the joint empty, otherwise the accepted limit below would
    // not land in slot 0.
    EXPECT_EQ(0, ragdollDefs[1].joints[0].limitCount);
    // The size that is refused as friction is accepted as an angle: -1e39 and 1e39 are clamped to
    // minus and plus pi.
    EXPECT_EQ("", Run("ragdoll_limit 1 0 x 0 -1e39 1e39"));
    ASSERT_EQ(1, ragdollDefs[1].joints[0].limitCount);
    // Exact comparison works here because the clamp stores the bound itself, with no rounding from
    // the conversion to radians.
    EXPECT_EQ(-3.1415927f, ragdollDefs[1].joints[0].minAngle[0]);
    EXPECT_EQ(3.1415927f, ragdollDefs[1].joints[0].maxAngle[0]);
}

TEST_F(RagdollDefTest, ABoneStoresEveryArgumentAndRestartsTheRagdolls)
{
    int restarts = Ragdoll_GetRestartCount();
    // The arguments differ from one another, so two fields stored the wrong way round would fail.
    // The upper-case NONE and the mixed-case Capsule also show that the name is stored as typed
    // while the geom is matched without regard to case.
    ASSERT_EQ("", Run("ragdoll_bone 0 j_a_bone_name_of_25_chars NONE 3.5 7 2500 0.25 -1 4 Capsule 1.5"));
    ASSERT_EQ(1, ragdollDefs[0].boneCount);
    EXPECT_EQ(0, ragdollDefs[1].boneCount);
    const RagdollBoneDef &b = ragdollDefs[0].bones[0];
    EXPECT_STREQ("j_a_bone_name_of_25", b.name1);   // 19 characters kept
    EXPECT_EQ(19u, strlen(b.name1));
    EXPECT_STREQ("NONE", b.name2);
    EXPECT_FLOAT_EQ(3.5f, b.radius);
    EXPECT_FLOAT_EQ(7.0f, b.unused);
    // Mass is stored as a thousandth of the number in the command: 2500 becomes 2.5. The 1000 that
    // BoneLine uses by default is therefore stored as 1.
    EXPECT_FLOAT_EQ(2.5f, b.mass);
    EXPECT_FLOAT_EQ(0.25f, b.friction);
    EXPECT_EQ(-1, b.parent);
    // The 4 in the command comes back as 1, so flip is kept as yes or no and not as the number
    // given.
    EXPECT_EQ(1, b.flip);
    EXPECT_EQ(RAGDOLL_GEOM_CAPSULE, b.geomType);
    EXPECT_FLOAT_EQ(1.5f, b.buoyancy);
    EXPECT_EQ(restarts + 1, Ragdoll_GetRestartCount());
}

TEST_F(RagdollDefTest, GeomNamesMatchOverTheirOwnLengthAndJointNamesWhole)
{
    // Each text goes through both parsers, and -1 means that parser does not know it. The word
    // none is known to both, as a geom and as joint type 0.
    const struct
    {
        const char *text;
        int geom;
        int joint;
    } cases[] = {
        {"Capsule", RAGDOLL_GEOM_CAPSULE, -1},
        {"cap", RAGDOLL_GEOM_CAPSULE, -1},
        {"none", RAGDOLL_GEOM_NONE, 0},
        {"n", RAGDOLL_GEOM_NONE, -1},
        {"BOX", RAGDOLL_GEOM_BOX, -1},
        {"brushmodel", 2, -1},
        {"brush", RAGDOLL_GEOM_BRUSH, -1},
        {"cylinder", 4, -1},
        {"c", -1, -1},
        {"", -1, -1},
        {"sphere", -1, -1},
        {"HINGE", -1, 1},
        {"swivel", -1, 2},
        {"swivels", -1, -1},
    };
    for (const auto &c : cases)
    {
        // A geom matches when the text begins with the known name, so Capsule passes through cap,
        // while c is too short for any. As brushmodel also begins with brush, it has to be tried
        // first to give 2. Joint types compare the whole word, so swivels fails although swivel is
        // known.
        EXPECT_EQ(c.geom, Ragdoll_ParseGeomType(c.text)) << c.text;
        EXPECT_EQ(c.joint, Ragdoll_ParseJointType(c.text)) << c.text;
    }
    Vec3 axis;
    ASSERT_TRUE(Ragdoll_ParseAxis("-Y", &axis));
    EXPECT_EQ(0.0f, axis.x);
    EXPECT_EQ(-1.0f, axis.y);
    // The call before left y at -1, so a sum of 0 also shows that n is accepted and overwrites the
    // axis.
    ASSERT_TRUE(Ragdoll_ParseAxis("n", &axis));
    EXPECT_EQ(0.0f, axis.x + axis.y + axis.z);
    // After at most one minus sign the text must be a single known letter. Two letters fail, and
    // so does a minus sign alone.
    EXPECT_FALSE(Ragdoll_ParseAxis("xy", &axis));
    EXPECT_FALSE(Ragdoll_ParseAxis("-", &axis));
}

TEST_F(RagdollDefTest, LimitsTurnDegreesIntoClampedRadians)
{
    // The bones and the joint restart the ragdolls as well, so the count is read after this line.
    ASSERT_EQ("", RunAll(Chain(2) + "ragdoll_joint 1 1 swivel\n"));
    int restarts = Ragdoll_GetRestartCount();
    // 45 degrees times pi / 180 is about 0.785 radians. The minus sign flips the axis and leaves
    // the two angles as they are.
    ASSERT_EQ("", Run("ragdoll_limit 1 0 -z 0 -45 45"));
    // 400 degrees would be about 6.98 radians, beyond half a turn, so both ends are clamped to pi.
    ASSERT_EQ("", Run("ragdoll_limit 1 0 X 3 -400 400"));
    EXPECT_EQ(restarts + 2, Ragdoll_GetRestartCount());
    // A limit is spread over parallel arrays: slot i of limitAxis, minAngle, maxAngle and friction
    // belongs together, and limitCount says how many slots are used. The first command fills slot
    // 0 and the second slot 1.
    const RagdollJointDef &j = ragdollDefs[1].joints[0];
    ASSERT_EQ(2, j.limitCount);
    EXPECT_EQ(1, j.bone);
    EXPECT_EQ(RAGDOLL_JOINT_SWIVEL, j.type);
    EXPECT_EQ(0.0f, j.limitAxis[0].x);
    EXPECT_EQ(0.0f, j.limitAxis[0].y);
    EXPECT_EQ(-1.0f, j.limitAxis[0].z);
    EXPECT_NEAR(-0.785f, j.minAngle[0], 0.001f);
    EXPECT_NEAR(0.785f, j.maxAngle[0], 0.001f);
    EXPECT_EQ(0.0f, j.friction[0]);
    EXPECT_EQ(1.0f, j.limitAxis[1].x);
    EXPECT_EQ(-3.1415927f, j.minAngle[1]);
    EXPECT_EQ(3.1415927f, j.maxAngle[1]);
    EXPECT_EQ(3.0f, j.friction[1]);
}

TEST_F(RagdollDefTest, AFullJointListStillTakesTheLimitsOfItsJoints)
{
    // The joints all sit on bone 1, as duplicates are accepted. That makes 28 joints possible with
    // two bones.
    ASSERT_EQ("", RunAll(Chain(2) + Repeat("ragdoll_joint 1 1 hinge", 28)));
    ASSERT_EQ(28, ragdollDefs[1].jointCount);
    // Joint 27 is the last index of the full list. A limit has to be checked against the joint it
    // names and not against room for another joint, which is gone here.
    EXPECT_EQ("", Run("ragdoll_limit 1 27 z 0 -10 10"));
    EXPECT_EQ(1, ragdollDefs[1].joints[27].limitCount);
}

TEST_F(RagdollDefTest, BaseLerpTimesDefaultToTheSettingAndClamp)
{
    ASSERT_EQ("", RunAll(Chain(3)));
    int restarts = Ragdoll_GetRestartCount();
    // With no time given the entry takes the setting, 1000 after the reset in SetUp. Then 50 is
    // raised to 100 and 9000 lowered to 6000.
    ASSERT_EQ("", Run("ragdoll_baselerp_bone 1 b1"));
    ASSERT_EQ("", Run("ragdoll_baselerp_bone 1 b1 50"));
    ASSERT_EQ("", Run("ragdoll_baselerp_bone 1 b1 9000 2"));
    // The setting is read when a command runs: the next entry gets 2500 while the first keeps its
    // 1000. SetUp resets the setting, so the change does not reach other tests.
    Dvar_SetInt(ragdoll_baselerp_time, 2500, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ("", Run("ragdoll_baselerp_bone 1 b2"));
    const RagdollDef &def = ragdollDefs[1];
    ASSERT_EQ(4, def.lerpCount);
    const int times[] = {1000, 100, 6000, 2500};
    // The third line gives its reference bone, 2. The others leave it out and hold 0 until the
    // definition is resolved.
    const int refs[] = {0, 0, 2, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(times[i], def.lerpBones[i].time) << i;
        EXPECT_EQ(refs[i], def.lerpBones[i].refBone) << i;
        // A lerp bone is stored by name alone. Its string id stays 0 until
        // Ragdoll_ResolveDefinition looks it up.
        EXPECT_EQ(0, def.lerpBones[i].nameId) << i;
    }
    // Pinned bones share the list, take the interned id and time 0.
    ScrStringId id = Intern("rdt_pin_share");
    // Unlike a lerp bone, a pinned bone needs its name interned before the command runs, because
    // the id is stored at once.
    ASSERT_EQ("", Run("ragdoll_pin_bone 1 rdt_pin_share 1"));
    ASSERT_EQ(5, def.lerpCount);
    EXPECT_EQ(id, def.lerpBones[4].nameId);
    EXPECT_EQ(1, def.lerpBones[4].refBone);
    // Time 0 is what tells a pinned entry from a lerp entry, whose time is never below 100 after
    // the clamp.
    EXPECT_EQ(0, def.lerpBones[4].time);
    // Lerp and pinned bones do not restart live ragdolls.
    EXPECT_EQ(restarts, Ragdoll_GetRestartCount());
}

TEST_F(RagdollDefTest, ClearEmptiesTheWholeDefinitionAndRestarts)
{
    ASSERT_EQ("", RunAll(Chain(2) + "ragdoll_joint 1 1 hinge\nragdoll_selfpair 1 0 1\n"));
    // These two are set by hand because nothing above sets them. They show that clearing reaches
    // the state outside the lists, so that new bones do not inherit an old resolved mark.
    ragdollDefs[1].resolved = 1;
    ragdollDefs[1].flag = 1;
    int restarts = Ragdoll_GetRestartCount();
    ASSERT_EQ("", Run("ragdoll_clear 1"));
    RagdollDef empty;
    // Zeroing with memset also covers any padding between the fields, which memcmp compares as
    // well.
    memset(&empty, 0, sizeof(empty));
    EXPECT_EQ(0, memcmp(&empty, &ragdollDefs[1], sizeof(empty)));
    EXPECT_EQ(restarts + 1, Ragdoll_GetRestartCount());
}

TEST_F(RagdollDefTest, SettingsHaveTheirDefaultsRangesAndFlags)
{
    const struct
    {
        const char *name;
        DvarType type;
        // One type has to serve all three kinds of setting. A double holds 2147483647 exactly, so
        // the casts back to int lose nothing. The zero ranges of the two boolean settings are not
        // checked.
        double value, min, max;
        int flags;
    } settings[] = {
        {"ragdoll_enable", DVAR_TYPE_BOOL, 1, 0, 0, 0},
        {"ragdoll_debug", DVAR_TYPE_INT, 0, 0, 2147483647, 0x80},
        {"ragdoll_fps", DVAR_TYPE_INT, 20, 0, 100, 0x80},
        {"ragdoll_max_life", DVAR_TYPE_INT, 9000, 0, 2147483647, 0x80},
        {"ragdoll_max_simulating", DVAR_TYPE_INT, 16, 0, 32, 0x1},
        {"ragdoll_explode_force", DVAR_TYPE_FLOAT, 18000, 0, 60000, 0x80},
        {"ragdoll_explode_upbias", DVAR_TYPE_FLOAT, 0.8, 0, 2, 0x80},
        {"ragdoll_bullet_force", DVAR_TYPE_FLOAT, 500, 0, 10000, 0x80},
        {"ragdoll_bullet_upbias", DVAR_TYPE_FLOAT, 0.5, 0, 10000, 0x80},
        {"ragdoll_baselerp_time", DVAR_TYPE_INT, 1000, 100, 6000, 0x80},
        {"ragdoll_jointlerp_time", DVAR_TYPE_INT, 3000, 100, 6000, 0x80},
        {"ragdoll_rotvel_scale", DVAR_TYPE_FLOAT, 1, 0, 2000, 0x80},
        {"ragdoll_jitter_scale", DVAR_TYPE_FLOAT, 1, 0, 10, 0x80},
        {"ragdoll_self_collision_scale", DVAR_TYPE_FLOAT, 1.2, 0.1, 10, 0x80},
        {"ragdoll_dump_anims", DVAR_TYPE_BOOL, 0, 0, 0, 0},
    };
    for (const auto &s : settings)
    {
        SCOPED_TRACE(s.name);
        const Dvar *dvar = Dvar_FindVar(s.name);
        ASSERT_NE(nullptr, dvar);
        EXPECT_EQ(s.type, dvar->type);
        // The mask leaves two flag bits in the comparison. Other bits of the setting may differ
        // without failing the test.
        EXPECT_EQ(s.flags, dvar->flags & 0x81);
        if (s.type == DVAR_TYPE_FLOAT)
        {
            // The reset value is compared and not the current one, so a setting that another test
            // has changed still passes.
            EXPECT_FLOAT_EQ((float)s.value, dvar->reset.value);
            EXPECT_FLOAT_EQ((float)s.min, dvar->domain.value.min);
            EXPECT_FLOAT_EQ((float)s.max, dvar->domain.value.max);
        }
        else if (s.type == DVAR_TYPE_INT)
        {
            EXPECT_EQ((int)s.value, dvar->reset.integer);
            EXPECT_EQ((int)s.min, dvar->domain.integer.min);
            EXPECT_EQ((int)s.max, dvar->domain.integer.max);
        }
        else
        {
            EXPECT_EQ(s.value != 0.0, dvar->reset.enabled);
        }
    }
}

// ---------------------------------------------------------------------------
// Resolution

namespace
{
rw::Definition HumanDefinition()
{
    // The path starts at the source tree, so the result does not depend on the directory the test
    // runs in.
    std::ifstream in(VRN_SOURCE_DIR "/data/ragdolls/human.ragdoll", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rw::Definition def;
    std::string error;
    // An ASSERT cannot be used here because it returns without a value. A failed parse is recorded
    // as a failure and the caller goes on with whatever def holds.
    EXPECT_TRUE(rw::ParseDescription(text.str(), &def, &error)) << error;
    return def;
}
}   // namespace

TEST_F(RagdollDefTest, TheWritersHumanLoadsIntoDefinitionOneAndResolves)
{
    rw::Definition human = HumanDefinition();
    std::string commands, error;
    ASSERT_TRUE(rw::WriteCommands(human, 1, &commands, &error)) << error;
    // The writer's own output must run without a single message. A refused line would otherwise
    // shift the indices that later lines refer to.
    ASSERT_EQ("", RunAll(commands));
    const RagdollDef &def = ragdollDefs[1];
    ASSERT_EQ(14, def.boneCount);
    EXPECT_EQ(13, def.jointCount);
    EXPECT_EQ(8, def.pairCount);
    EXPECT_EQ(1, def.lerpCount);
    int limits = 0;
    for (int j = 0; j < def.jointCount; ++j)
        limits += def.joints[j].limitCount;
    EXPECT_EQ(23, limits);
    EXPECT_EQ(0, ragdollDefs[0].boneCount);

    // The bone names are not script strings until a model brings them.
    EXPECT_FALSE(Ragdoll_ResolveDefinition());
    // A failed attempt must leave the definition unresolved, so that the call after the names
    // exist tries again.
    EXPECT_EQ(0, def.resolved);
    for (const rw::Bone &b : human.bones)
    {
        Intern(b.name1.c_str());
        // The word none stands for a bone without a second name, so it is not interned as one.
        // That is also why the loop below requires a nonzero id for name1 and not for name2.
        if (b.name2 != "none")
            Intern(b.name2.c_str());
    }
    ASSERT_TRUE(Ragdoll_ResolveDefinition());
    EXPECT_EQ(1, def.resolved);
    for (int b = 0; b < def.boneCount; ++b)
    {
        SCOPED_TRACE(def.bones[b].name1);
        EXPECT_EQ(Scr_FindString(human.bones[b].name1.c_str(), SCRIPTINSTANCE_SERVER), def.bones[b].name1Id);
        EXPECT_EQ(Scr_FindString(human.bones[b].name2.c_str(), SCRIPTINSTANCE_SERVER), def.bones[b].name2Id);
        EXPECT_NE(0, def.bones[b].name1Id);
        // Parents come before their children, so one pass in index order meets each parent first.
        // A root passes too, as -1 is below 0.
        EXPECT_LT(def.bones[b].parent, b);
    }
    // The base-pose bone without a reference takes the bone it starts.
    EXPECT_EQ(rw::BoneIndex(human, "j_neck"), def.lerpBones[0].refBone);
    // The single lerp entry was stored with a name alone; resolving has now filled in both its
    // bone and its string id.
    EXPECT_EQ(Scr_FindString("j_neck", SCRIPTINSTANCE_SERVER), def.lerpBones[0].nameId);
    // Asking again once the definition is resolved still reports success.
    EXPECT_TRUE(Ragdoll_ResolveDefinition());
}

TEST_F(RagdollDefTest, ResolutionNeedsBonesAndEveryName)
{
    // Both definitions are empty here, and without bones there is nothing to resolve.
    EXPECT_FALSE(Ragdoll_ResolveDefinition());
    // Both names are interned first, so the failure below cannot come from a missing string.
    Intern("rdt_root");
    Intern("rdt_tip");
    ASSERT_EQ("", Run(BoneLine(1, "rdt_root", -1)));
    ASSERT_EQ("", Run("ragdoll_baselerp_bone 1 rdt_tip"));
    // A lerp bone that starts no bone cannot be placed: not resolved, and
    // tried again next time.
    EXPECT_FALSE(Ragdoll_ResolveDefinition());
    EXPECT_EQ(0, ragdollDefs[1].resolved);
    // The lerp entry that cannot be placed has to go, or it would also block the resolution tested
    // next.
    ASSERT_EQ("", Run("ragdoll_clear 1"));
    ASSERT_EQ("", Run("ragdoll_bone 1 rdt_root rdt_unknown_end 2 0 1000 0 -1 0 cap 1"));
    // The first name is known and the second is not. One unknown name is enough to hold back the
    // whole definition.
    EXPECT_FALSE(Ragdoll_ResolveDefinition());
    // Adding the missing string is all it takes. The commands need not run again, because the
    // definition keeps the names as text.
    Intern("rdt_unknown_end");
    EXPECT_TRUE(Ragdoll_ResolveDefinition());
}

TEST_F(RagdollDefTest, APinnedBoneKeepsItsParentWhenTheDefinitionResolves)
{
    Intern("rdt_pelvis");
    Intern("rdt_spine");
    Intern("rdt_weapon");
    ASSERT_EQ("", Run(BoneLine(1, "rdt_pelvis", -1)));
    ASSERT_EQ("", Run(BoneLine(1, "rdt_spine", 0)));
    // The pinned bone goes in first and so becomes entry 0, with the lerp bone as entry 1. Its
    // name belongs to no bone of the definition, which would stop a lerp bone from resolving. A
    // pinned bone already carries its parent.
    ASSERT_EQ("", Run("ragdoll_pin_bone 1 rdt_weapon 0"));
    ASSERT_EQ("", Run("ragdoll_baselerp_bone 1 rdt_spine"));
    ASSERT_TRUE(Ragdoll_ResolveDefinition());
    EXPECT_EQ(0, ragdollDefs[1].lerpBones[0].refBone);
    EXPECT_STREQ("rdt_weapon", ragdollDefs[1].lerpBones[0].name);
    EXPECT_EQ(Scr_FindString("rdt_weapon", SCRIPTINSTANCE_SERVER), ragdollDefs[1].lerpBones[0].nameId);
    // Both entries held 0 before resolving. The spine is bone 1, so its entry moves to 1 while the
    // pinned entry keeps the parent it was given.
    EXPECT_EQ(1, ragdollDefs[1].lerpBones[1].refBone);
}

TEST_F(RagdollDefTest, TheWriterRefusesNamesItCannotTurnIntoIndices)
{
    rw::Definition def;
    std::string out, error;
    // Parsing accepts a parent that does not exist, since names become indices later, in
    // WriteCommands. The error therefore appears there.
    ASSERT_TRUE(rw::ParseDescription("bone a none parent b\n", &def, &error)) << error;
    EXPECT_FALSE(rw::WriteCommands(def, 1, &out, &error));
    EXPECT_NE(std::string::npos, error.find("no bone named b"));
    // A limit belongs to the joint above it, so it cannot open a description.
    EXPECT_FALSE(rw::ParseDescription("limit x min 1\n", &def, &error));
    EXPECT_EQ("line 1: a limit before any joint", error);
    // This name has 21 characters. The console command would cut it to 19, but the writer refuses
    // it, so no bone is silently renamed.
    EXPECT_FALSE(rw::ParseDescription("bone a_name_longer_than_19 none\n", &def, &error));
    EXPECT_FALSE(rw::ParseDescription("# fine\nbone a none radius two\n", &def, &error));
    EXPECT_EQ("line 2: bad value for radius", error);
}
