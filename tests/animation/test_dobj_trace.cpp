// Hit boxes, model traces and link bounds of posed display objects.
#include "tests/animation/dobj_test_support.h"

using namespace modeltest;

namespace
{
// These values index the priority table handed to DObjTraceHitBoxes, and partClassification
// assigns one of them to each bone.
enum
{
    CLASS_NONE = 0,
    CLASS_TORSO = 2,
    CLASS_HEAD = 3,
    CLASS_LIMB = 5,     // priority 1: takes the class it hangs from
    CLASS_FINGER = 6,
};

// The squared radius is that of the sphere through the box's corners: Box(4) gives 3 * 4 * 4 = 48.
XBoneInfo Box(float half)
{
    XBoneInfo info = {};
    info.bounds[0] = {-half, -half, -half};
    info.bounds[1] = {half, half, half};
    info.radiusSquared = 3 * half * half;
    return info;
}

class HitBoxTest : public DObjTest
{
protected:
    // root; torso at (0, 0, 40) (box 5 x 5 x 15); head at (0, 0, 60) (box 4);
    // arm at (20, 0, 40) (box 3); finger with a hit volume of radius^2 3.9.
    void BuildCharacter(uint8_t headPriority)
    {
        // Offsets are relative to the parent bone, so the finger, 30 below the arm at (20, 0, 40),
        // sits at (20, 0, 10).
        body = store.Make("body", {{"root", -1, {}, 0},
                                   {"torso", 0, {0, 0, 40}, 0},
                                   {"head", 1, {0, 0, 20}, 0},
                                   {"arm", 1, {20, 0, 0}, 0},
                                   {"finger", 3, {0, 0, -30}, 0}});
        // Static because the model keeps only the pointer, which is still read after this function
        // returns.
        static uint8_t classes[5] = {CLASS_NONE, CLASS_TORSO, CLASS_HEAD, CLASS_LIMB, CLASS_FINGER};
        body->partClassification = classes;
        infos[0] = {};
        infos[1] = Box(5);
        // The torso is taller than Box(5) makes it: it spans z 25 to 55, and its squared radius
        // has to be worked out again to match.
        infos[1].bounds[0].z = -15;
        infos[1].bounds[1].z = 15;
        infos[1].radiusSquared = 25 + 25 + 225;
        infos[2] = Box(4);
        infos[3] = Box(3);
        infos[4] = Box(1);
        // Replaces the 3 that Box(1) computes. The box itself stays, so a segment through its
        // middle tests the radius alone.
        infos[4].radiusSquared = 3.9f;
        body->boneInfo = infos;
        memset(table, 0, sizeof(table));
        table[CLASS_TORSO] = 2;
        // Against the torso's 2, a 3 lets the head win from behind it, while a 2 ties and leaves
        // the choice to distance.
        table[CLASS_HEAD] = headPriority;
        table[CLASS_LIMB] = 1;
        table[CLASS_FINGER] = 5;
    }

    DObjTrace Trace(const Vec3 &start, const Vec3 &end, float fraction = 1.0f)
    {
        // The trace starts with boneIndex 0, so the 254 expected on a miss must come from the
        // call, while the fraction on a miss is the one passed in.
        DObjTrace trace = {};
        trace.fraction = fraction;
        DObjTraceHitBoxes(&obj, start, end, table, &trace);
        return trace;
    }

    XModel *body = nullptr;
    XBoneInfo infos[5];
    uint8_t table[16];
};
} // namespace

TEST_F(HitBoxTest, PriorityInheritanceAndInsideStarts)
{
    struct Case
    {
        const char *what;
        uint8_t headPriority;
        Vec3 start, end;
        int bone;
        float fraction;
        int group;
        Vec3 normal;
    };
    // Fractions follow from the box faces on segments 100 long: the head's underside is at z = 60
    // - 4 = 56, the torso's at 40 - 15 = 25, and the arm's near face at y = -3 is 47 from the
    // start. A start inside the torso counts only when the segment heads toward its axis; it then
    // hits at fraction 0 with a normal opposing the movement.
    const Case cases[] = {
        {"head over the torso it passes first", 3, {0, 0, 0}, {0, 0, 100}, 2, 0.56f, CLASS_HEAD, {0, 0, -1}},
        {"equal priorities: the nearest", 2, {0, 0, 0}, {0, 0, 100}, 1, 0.25f, CLASS_TORSO, {0, 0, -1}},
        {"the arm takes the torso's class", 3, {20, -50, 40}, {20, 50, 40}, 3, 0.47f, CLASS_TORSO, {0, -1, 0}},
        {"zero length", 3, {0, 0, 40}, {0, 0, 40}, 254, 1.0f, 0, {0, 0, 0}},
        {"starting inside and leaving", 3, {0, 0, 40}, {0, 100, 40}, 254, 1.0f, 0, {0, 0, 0}},
        {"inside, moving toward the axis", 3, {3, 0, 40}, {-1, 0, 40}, 1, 0.0f, CLASS_TORSO, {1, 0, 0}},
        {"a radius^2 of 3.9 is never hit", 3, {20, -50, 10}, {20, 50, 10}, 254, 1.0f, 0, {0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        BuildCharacter(c.headPriority);
        Create({{body, 0, 0}});
        Pose(kAllBones);
        DObjTrace trace = Trace(c.start, c.end);
        EXPECT_EQ(trace.boneIndex, c.bone);
        EXPECT_NEAR(trace.fraction, c.fraction, 1e-5f);
        EXPECT_EQ(trace.partGroup, c.group);
        EXPECT_TRUE(Near(trace.normal, c.normal)) << trace.normal.x << " " << trace.normal.y << " " << trace.normal.z;
        // 254 stands for no bone and must not be used to index boneNames.
        if (c.bone != 254)
        {
            EXPECT_EQ(trace.partName, body->boneNames[c.bone]);
        }
        DObjFree(&obj);
    }
}

TEST_F(HitBoxTest, HitMaskLeavesOutSmallHiddenAndIgnoredBones)
{
    BuildCharacter(3);
    XModel *shield = store.Make("shield", {{"shield", -1, {}, 0}});
    // The shield's near face at y = -10 comes before the arm's at y = -3, so the trace below would
    // meet it first if it were tested.
    static XBoneInfo shieldInfo = Box(10);
    shield->boneInfo = &shieldInfo;
    Create({{body, 0, 0}, {shield, Name("arm"), 1}});
    // Bone 0 is the highest bit of the first word, so bone 2 is 0x20000000. The mask expected
    // below, 0xd0000000, holds bones 0, 1 and 3.
    obj.hidePartBits[0] = 0x20000000u;      // the head
    uint32_t mask[4];
    DObjGetHitBoneMask(&obj, mask);
    // root (completing the hierarchy), torso and arm; not the hidden head,
    // the tiny finger or the ignored shield.
    EXPECT_EQ(mask[0], 0xd0000000u);
    Pose(kAllBones);
    DObjTrace trace = Trace({20, -50, 40}, {20, 50, 40});
    EXPECT_EQ(trace.modelIndex, 0);         // the shield around the arm is not tested
    EXPECT_EQ(trace.boneIndex, 3);
}

// A door whose hinge a controller turns 90 degrees: its collision triangle
// stands in the plane x = 0 in the base pose, y = 0 once posed.
TEST_F(HitBoxTest, ModelTraceNormalIsInThePosedFrame)
{
    XModel *door = store.Make("door", {{"root", -1, {}, 0}, {"hinge", 0, {0, 0, 0}, 0}});
    XModelCollTri tri;
    // The first row is the plane x = 0 as normal and distance; the other two rows measure along y
    // and z.
    const float values[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    memcpy(tri.plane, values, sizeof(values));
    XModelCollSurf surf = {};
    surf.tris = &tri;
    surf.numTris = 1;
    // The triangle is flat in x, so the small margin gives its bounds some thickness.
    surf.mins = {-0.001f, -0.001f, -0.001f};
    surf.maxs = {0.001f, 1.001f, 1.001f};
    surf.boneIdx = 1;
    surf.contents = 1;
    surf.surfFlags = 0x300;
    door->collSurfs = &surf;
    door->numCollSurfs = 1;
    door->contents = 1;
    Create({{door, 0, 1}});     // ignored by hit boxes, still traced here
    obj.skel.mat = mats;
    // Bone 1 only. The angles must be set before Pose, which builds the turned matrix from them.
    const uint32_t hinge[4] = {0x40000000u, 0, 0, 0};
    DObjSetControlBoneAngles(1, &obj, hinge, {0, 90, 0});
    Pose(kAllBones);
    uint32_t mask[4];
    DObjGetCollisionBoneMask(&obj, 1, mask);
    // The surface sits on the hinge, bit 0x40000000; its parent, the root, is added because the
    // hinge's pose depends on it.
    EXPECT_EQ(mask[0], 0xc0000000u);
    EXPECT_TRUE(DObjHasContents(&obj, 1));
    EXPECT_FALSE(DObjHasContents(&obj, 2));

    DObjTrace trace = {};
    trace.fraction = 1.0f;
    DObjTraceModels(&trace, &obj, {-0.25f, 1, 0.25f}, {-0.25f, -1, 0.25f}, 1);
    EXPECT_EQ(trace.boneIndex, 1);
    EXPECT_EQ(trace.partName, door->boneNames[1]);
    // The segment runs 2 units from y = 1 and meets the plane y = 0 halfway, but the hit is
    // reported 0.125 short of it: (1 - 0.125) / 2 = 0.4375.
    EXPECT_NEAR(trace.fraction, 0.875f / 2, 1e-5f);
    EXPECT_EQ(trace.surfaceFlags, 0x300);
    // The base normal (1, 0, 0) turned a quarter turn about z.
    EXPECT_TRUE(Near(trace.normal, {0, 1, 0})) << trace.normal.x << " " << trace.normal.y << " " << trace.normal.z;

    // The same segment misses the base-pose triangle's place once unposed.
    DObjTrace missed = {};
    missed.fraction = 1.0f;
    DObjTraceHitBoxes(&obj, {-0.25f, 1, 0.25f}, {-0.25f, -1, 0.25f}, (const uint8_t *)"\0\0\0\0", &missed);
    EXPECT_EQ(missed.boneIndex, 254);
}

TEST_F(HitBoxTest, LinkBoundsAddEachModelsOwnBounds)
{
    XModel *small = store.Make("small", {{"root", -1, {}, 0}, {"tag", 0, {0, 0, 30}, 0}});
    small->mins = {-1, -1, 0};
    small->maxs = {1, 1, 2};
    XModel *wide = store.Make("wide", {{"wide_root", -1, {}, 0}});
    wide->mins = {-50, -50, 0};
    wide->maxs = {50, 50, 100};
    XModel *hat = store.Make("hat", {{"hat_root", -1, {}, 0}});
    XModelCollSurf surf = {};
    surf.mins = {-2, -1, -1};
    surf.maxs = {2, 1, 1};
    hat->collSurfs = &surf;
    hat->numCollSurfs = 1;
    Create({{small, 0, 0}, {wide, 0, 0}, {hat, Name("tag"), 0}});
    Vec3 mins, maxs;
    DObjCalcLinkBounds(&obj, &mins, &maxs);
    // The wide model encloses the other two, hat included, so its bounds come back unchanged.
    EXPECT_TRUE(Near(mins, {-50, -50, 0})) << mins.x << " " << mins.y << " " << mins.z;
    EXPECT_TRUE(Near(maxs, {50, 50, 100})) << maxs.x << " " << maxs.y << " " << maxs.z;
    DObjFree(&obj);

    Create({{small, 0, 0}, {hat, Name("tag"), 0}});
    DObjCalcLinkBounds(&obj, &mins, &maxs);
    EXPECT_TRUE(Near(mins, {-4, -4, 0}));
    // The top is the tag's height of 30 plus the hat surface's 1; the bottom of 0 is the small
    // model's own.
    EXPECT_TRUE(Near(maxs, {4, 4, 31})) << maxs.z;
    // Unlike the link bounds, these leave out the attached hat and equal the small model's.
    DObjGetBounds(&obj, &mins, &maxs);
    EXPECT_TRUE(Near(maxs, {1, 1, 2}));
}
