// Attached models and tag links: the 31-slot attachment list, links to a
// parent's origin or tag, cycles, unlinking in place, the client offsets,
// bone indexes after the parent's display object changed, the view clamp of
// linked players, the ground tilt and the missing-tag error.
#include "tests/animation/dobj_test_support.h"
#include "tests/collision/cm_test_support.h"

#include <string>

#include "core/com_dobj.h"
#include "game/g_anim_cmds.h"
#include "game/g_configstrings.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "gameshared/pmove/bg_pmove.h"
#include "script/script.h"
#include "server/server.h"
#include "tests/script/scr_test_support.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
// Linking and attaching are checked through the fields they leave on both sides. A linked child
// owns a tagInfo record with its parent, the bone index and the next sibling, while the parent
// holds only the head of that list in tagChildren. G_EntLinkTo builds these and G_EntUnlink undoes
// them, putting the child's placement back into its own state. Tag names are counted script
// strings, so the fixture resets the script instance before a case interns any. Cases undo their
// links before they end, because TearDown wipes the entities without unlinking them.
enum
{
    PARENT = 50,
    CHILD = 51,
    OTHER = 52,
    THIRD = 53,
};
constexpr int kInst = SCRIPTINSTANCE_SERVER;

// Reports each model file as absent, with a null buffer and a length of -1, so models can be
// attached by name with nothing on disk. No buffer is ever handed out, so the matching free hook
// has nothing to do.
int NoModelFile(const char *, void **buffer)
{
    *buffer = nullptr;
    return -1;
}
void NoFileToFree(void *) {}

// Holds the hooks and global tables that links and attachments need. The hooks and the console
// capture are set for each case and taken out in TearDown, so they do not reach other tests of the
// program.
class TagLinkTest : public cmtest::CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        SV_ClearServer();   // gives back the last case's ids before their instance goes
        ScrTest_ResetInstance(kInst);
        MT_InitArena(kInst);
        Com_InitDObjs();
        SV_ResetConfigstrings();
        G_ClearModelTable();
        level.initializing = true;
        XModel_SetFileHooks(NoModelFile, NoFileToFree);
        Sys_SetConsoleCapture(testconsole::CaptureConsole);   // the missing model files are reported
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
    }
    void TearDown() override
    {
        Com_InitDObjs();
        DObjShutdown();
        XModel_SetFileHooks(nullptr, nullptr);
        Sys_SetConsoleCapture(nullptr);
        // The entities are wiped with memset, which gives back neither link records nor string
        // references. A case that makes links has to unlink them itself.
        memset(g_entities, 0, sizeof(g_entities));
        SV_ClearServer();
        CollisionTest::TearDown();
    }
    // Interning gives the same id for the same name, so cases can compare tag fields with the
    // result of a second call.
    static ScrStringId Tag(const char *name) { return Scr_InternString(name, kInst, 0); }
    GameEntity &Ent(int n) { return g_entities[n]; }
    // A display object for the parent with a root and one tag bone.
    void GiveParentModel()
    {
        // tag_base is the root at index 0. tag_gun hangs from it 10 units up at index 1, the index
        // that a link to this tag must store.
        XModel *model = store.Make("turret", {{"tag_base", -1, {}, 0}, {"tag_gun", 0, {0, 0, 10}, 0}});
        // A failed ASSERT in a helper returns only from the helper, so the calling case would go
        // on without a display object.
        ASSERT_NE(Com_ServerDObjCreate(PARENT, &model, 1, nullptr), nullptr);
    }
    // The store is a member, so the models live until after TearDown has shut the display objects
    // down.
    modeltest::ModelStore store;
};

TEST_F(TagLinkTest, ThirtyOneAttachmentsFitAndTheThirtySecondIsRefused)
{
    GameEntity &ent = Ent(CHILD);
    for (int i = 0; i < MAX_ATTACHED_MODELS; ++i)
    {
        const std::string name = "gear_" + std::to_string(i);
        // Odd slots are attached with collision ignored and even ones without, so a bit written to
        // the wrong slot changes the mask.
        ASSERT_EQ(G_EntAttach(&ent, name.c_str(), Tag("tag_gun"), (i & 1) != 0), 1) << i;
    }
    EXPECT_EQ(G_EntAttach(&ent, "gear_extra", Tag("tag_gun"), true), 0);
    // Bits 1, 3 and so on up to 29 are set for the odd slots. The refused attachment asked for its
    // bit too, and the unchanged mask shows that it left nothing behind.
    EXPECT_EQ((unsigned)ent.attachIgnoreCollision, 0x2AAAAAAAu);
    for (int i = 0; i < MAX_ATTACHED_MODELS; ++i)
    {
        EXPECT_TRUE(G_ModelIndexIsNamed(ent.attachModelNames[i], ("gear_" + std::to_string(i)).c_str())) << i;
        EXPECT_EQ(ent.attachTagNames[i], Tag("tag_gun"));
    }
    G_EntDetachAll(&ent);
    for (int i = 0; i < MAX_ATTACHED_MODELS; ++i)
    {
        EXPECT_EQ(ent.attachModelNames[i], 0);
        EXPECT_EQ(ent.attachTagNames[i], 0);
    }
    EXPECT_EQ(ent.attachIgnoreCollision, 0);
}

TEST_F(TagLinkTest, DetachingTheMiddleMovesTheLaterSlotsDownWithTheirBits)
{
    GameEntity &ent = Ent(CHILD);
    const ScrStringId tagA = Tag("tag_a"), tagB = Tag("tag_b"), tagC = Tag("tag_c");
    ASSERT_EQ(G_EntAttach(&ent, "helmet", tagA, false), 1);
    ASSERT_EQ(G_EntAttach(&ent, "pack", tagB, false), 1);
    ASSERT_EQ(G_EntAttach(&ent, "radio", tagC, true), 1);
    const uint16_t radio = ent.attachModelNames[2];
    // The count is taken after attaching, so it includes the reference held by the slot. Detaching
    // must give back exactly that one.
    const unsigned tagBRefs = Scr_GetStringRefCount(tagB, kInst);

    // The model must hang at that very tag; an unknown name is no match.
    EXPECT_EQ(G_EntDetach(&ent, "pack", tagA), 0);
    EXPECT_EQ(G_EntDetach(&ent, "never_registered_model", tagB), 0);
    ASSERT_EQ(G_EntDetach(&ent, "pack", tagB), 1);

    EXPECT_EQ(Scr_GetStringRefCount(tagB, kInst), tagBRefs - 1);
    EXPECT_EQ(ent.attachTagNames[0], tagA);
    EXPECT_EQ(ent.attachModelNames[1], radio);
    EXPECT_EQ(ent.attachTagNames[1], tagC);
    EXPECT_EQ(ent.attachModelNames[2], 0);
    EXPECT_EQ(ent.attachTagNames[2], 0);
    // The radio had bit 2 (0x4) in slot 2. It moves to slot 1 and its bit moves with it, giving
    // 0x2. If the bits stayed put, the flag would belong to an empty slot.
    EXPECT_EQ(ent.attachIgnoreCollision, 0x2);
    EXPECT_EQ(G_EntDetach(&ent, "pack", tagB), 0);
}

// A cycle would leave no top parent to place the others from. The check has to follow the whole
// chain of parents: with a on b and b on c, linking c to a closes a ring of three that a look at
// the direct parent would miss.
TEST_F(TagLinkTest, LinksThatCloseACycleAreRefused)
{
    GameEntity &a = Ent(CHILD), &b = Ent(PARENT), &c = Ent(OTHER);
    ASSERT_EQ(G_EntLinkTo(&a, &b, 0), 1);
    EXPECT_EQ(G_EntLinkTo(&b, &a, 0), 0);
    // A refused link must leave both sides untouched: no record on the child and no entry in the
    // parent's list.
    EXPECT_EQ(b.tagInfo, nullptr);
    EXPECT_EQ(a.tagChildren, nullptr);
    // Through a longer chain, and onto itself.
    ASSERT_EQ(G_EntLinkTo(&b, &c, 0), 1);
    EXPECT_EQ(G_EntLinkTo(&c, &a, 0), 0);
    EXPECT_EQ(G_EntLinkTo(&c, &c, 0), 0);
    EXPECT_EQ(c.tagInfo, nullptr);
    EXPECT_EQ(a.tagInfo->parent, &b);
    EXPECT_EQ(b.tagInfo->parent, &c);
    // This bit goes on with a link and off with the unlink. Players are the exception, as the move
    // type case checks.
    EXPECT_NE(a.s.lerp.eFlags & 0x80000, 0);
    G_EntUnlink(&a);
    G_EntUnlink(&b);
}

TEST_F(TagLinkTest, TagLinksNeedTheParentsBoneAndFollowItsDisplayObject)
{
    GameEntity &parent = Ent(PARENT), &atTag = Ent(CHILD), &atOrigin = Ent(OTHER);
    const ScrStringId gun = Tag("tag_gun");
    // No display object, then a bone the object lacks.
    EXPECT_EQ(G_EntLinkTo(&atTag, &parent, gun), 0);
    GiveParentModel();
    EXPECT_EQ(G_EntLinkTo(&atTag, &parent, Tag("tag_missing")), 0);
    EXPECT_EQ(parent.tagChildren, nullptr);

    // The count is taken after the two refused links, so the next check sees only the one
    // reference that a successful tag link holds.
    const unsigned refs = Scr_GetStringRefCount(gun, kInst);
    ASSERT_EQ(G_EntLinkTo(&atTag, &parent, gun), 1);
    EXPECT_EQ(atTag.tagInfo->index, 1);
    EXPECT_EQ(Scr_GetStringRefCount(gun, kInst), refs + 1);
    ASSERT_EQ(G_EntLinkTo(&atOrigin, &parent, 0), 1);
    // A link to the parent's origin has no bone and stores -1, so it needs no display object and
    // survives the loss of one.
    EXPECT_EQ(atOrigin.tagInfo->index, -1);
    // New children go to the head of the list, so the one linked last comes first.
    EXPECT_EQ(parent.tagChildren, &atOrigin);
    EXPECT_EQ(atOrigin.tagInfo->next, &atTag);

    // The parent loses its model: the tag child goes, the origin child stays.
    Com_ServerDObjRelease(PARENT);
    // The stored bone index is only good for the display object it was looked up in. After a
    // change it has to be looked up again, and a child whose bone is gone is unlinked, which also
    // returns its tag string.
    G_UpdateLinkBoneIndexes(&parent, true);
    EXPECT_EQ(atTag.tagInfo, nullptr);
    EXPECT_EQ(Scr_GetStringRefCount(gun, kInst), refs);
    ASSERT_NE(atOrigin.tagInfo, nullptr);
    EXPECT_EQ(atOrigin.tagInfo->index, -1);
    EXPECT_EQ(parent.tagChildren, &atOrigin);
    EXPECT_EQ(atOrigin.tagInfo->next, nullptr);
    G_EntUnlink(&atOrigin);
}

TEST_F(TagLinkTest, UnlinkingKeepsTheWorldPlacementAndLeavesTheOtherChildren)
{
    GameEntity &parent = Ent(PARENT), &mover = Ent(CHILD), &first = Ent(OTHER), &last = Ent(THIRD);
    mover.s.eType = ET_SCRIPTMOVER;
    mover.s.index = 7;   // the model index of a script model
    ASSERT_EQ(G_EntLinkTo(&first, &parent, 0), 1);
    // Linked second of three, the mover sits in the middle of the list: last, mover, first.
    // Unlinking it has to join its two neighbours.
    ASSERT_EQ(G_EntLinkTo(&mover, &parent, 0), 1);
    ASSERT_EQ(G_EntLinkTo(&last, &parent, 0), 1);
    EXPECT_EQ(mover.s.lerp.u.scriptMover.attachedEntNum, PARENT);

    // These values stand for a placement reached while linked. The leftover interpolation below
    // must not survive the unlink, or clients would go on moving the entity from its new base.
    mover.currentOrigin = {10.25f, -3.5f, 77.0f};
    mover.currentAngles = {5.0f, 190.0f, -2.0f};
    mover.s.lerp.pos.trType = TR_INTERPOLATE;
    mover.s.lerp.pos.trDelta[0] = 40.0f;
    mover.s.lerp.apos.trType = TR_INTERPOLATE;
    G_EntUnlink(&mover);

    EXPECT_EQ(mover.tagInfo, nullptr);
    EXPECT_EQ(mover.s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(mover.s.lerp.apos.trType, TR_STATIONARY);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mover.s.lerp.pos.trBase[i], mover.currentOrigin[i]);
        EXPECT_EQ(mover.s.lerp.pos.trDelta[i], 0.0f);
        EXPECT_EQ(mover.s.lerp.apos.trBase[i], mover.currentAngles[i]);
    }
    EXPECT_EQ(mover.s.lerp.eFlags & 0x80000, 0);
    EXPECT_EQ(mover.s.lerp.u.scriptMover.attachedEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(parent.tagChildren, &last);
    EXPECT_EQ(last.tagInfo->next, &first);
    EXPECT_EQ(first.tagInfo->next, nullptr);
    // Unlinking an entity without a link must do nothing, so callers need not check first.
    G_EntUnlink(&mover);   // nothing left to undo
    G_EntUnlink(&first);
    G_EntUnlink(&last);
    EXPECT_EQ(parent.tagChildren, nullptr);

    // A brush-model mover keeps no attachment for its clients.
    mover.bmodel = 1;
    ASSERT_EQ(G_EntLinkTo(&mover, &parent, 0), 1);
    EXPECT_EQ(mover.s.lerp.u.scriptMover.attachedEntNum, ENTITYNUM_NONE);
    G_EntUnlink(&mover);
}

// A child that plays a scripted animation keeps the animation's world
// placement when it is linked, and carries the moved link into the
// animation's placement when it is unlinked.
TEST_F(TagLinkTest, AScriptedAnimationStaysInPlaceAcrossLinkAndUnlink)
{
    GameEntity &parent = Ent(PARENT), &child = Ent(CHILD);
    parent.currentOrigin = {100.0f, -20.0f, 8.0f};
    parent.currentAngles = {0.0f, 90.0f, 0.0f};
    AnimScriptedState state = {};
    state.origin = {10.0f, 20.0f, 30.0f};
    AnglesToAxis(Vec3{0.0f, 30.0f, 0.0f}, state.axis);
    state.originOffset = {1.0f, 0.0f, 0.0f};
    // The entity points at a local variable, so the pointer is cleared before the case returns.
    child.scriptedAnim = &state;

    ASSERT_EQ(G_EntLinkTo(&child, &parent, 0), 1);
    // This reference points into the child's link record, which is gone after G_EntUnlink.
    // Everything read through it has to be read before that call.
    const TagLinkInfo &link = *child.tagInfo;
    Matrix43 tag;
    G_GetTagLinkMatrix(&child, &tag);
    for (const Vec3 &point : {Vec3{0, 0, 0}, Vec3{10, 20, 30}, Vec3{-5, 7, 1}})
    {
        // animAxis and animOrigin take a world point into the space of the link. Sent back through
        // the link matrix, it must land where it began, since linking may not move the animation.
        const Vec3 inLink = Vec3Add(MatrixTransformVector(point, link.animAxis), link.animOrigin);
        const Vec3 world = MatrixTransformVector43(inLink, tag);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(world[i], point[i], 1e-3f) << i;
    }

    // The parent turns and moves on; unlinked, the animation goes on there.
    parent.currentOrigin = {0.0f, 50.0f, 0.0f};
    parent.currentAngles = {0.0f, 180.0f, 0.0f};
    G_GetTagLinkMatrix(&child, &tag);
    // The expected placement sends the animation's origin through the stored link transform and
    // then through the parent's new matrix. It is worked out now because unlinking overwrites
    // state.origin.
    const Vec3 expected =
        MatrixTransformVector43(Vec3Add(MatrixTransformVector(state.origin, link.animAxis), link.animOrigin), tag);
    Axis3 expectedAxis;
    {
        Axis3 inLink;
        MatrixMultiply(state.axis, link.animAxis, inLink);
        // The first three rows of the matrix are its rotation. The animation's axis is turned by
        // the link first and by the parent second; the other order would give a different
        // rotation.
        const Axis3 tagAxis = {{tag.row[0], tag.row[1], tag.row[2]}};
        MatrixMultiply(inLink, tagAxis, expectedAxis);
    }
    G_EntUnlink(&child);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(state.origin[i], expected[i], 1e-3f) << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(state.axis[i][j], expectedAxis[i][j], 1e-4f) << i << j;
    }
    // The parent turned a quarter on since the link: so did the offset.
    EXPECT_NEAR(state.originOffset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(state.originOffset.y, 1.0f, 1e-4f);
    child.scriptedAnim = nullptr;
}

TEST_F(TagLinkTest, LinkedPlayersChangeTheirMoveType)
{
    GameEntity &player = Ent(CHILD);
    GameClient client = {};
    player.client = &client;
    const struct
    {
        // Noclip has no linked form and passes through unchanged, while the other two must return
        // to their old type on unlinking.
        int before, linked;
    } cases[] = {{PM_NORMAL, PM_NORMAL_LINKED}, {PM_DEAD, PM_DEAD_LINKED}, {PM_NOCLIP, PM_NOCLIP}};
    for (const auto &c : cases)
    {
        client.ps.pm_type = c.before;
        ASSERT_EQ(G_EntLinkTo(&player, &Ent(PARENT), 0), 1);
        EXPECT_EQ(client.ps.pm_type, c.linked);
        EXPECT_EQ(player.s.lerp.eFlags & 0x80000, 0);
        G_EntUnlink(&player);
        EXPECT_EQ(client.ps.pm_type, c.before);
    }
    player.client = nullptr;
}

TEST_F(TagLinkTest, StateOffsetsGoToMoversAndActorsWithoutAScriptedAnimation)
{
    const struct
    {
        int eType;
        bool scripted;
        bool written;
    } cases[] = {{ET_SCRIPTMOVER, false, true},
                 {ET_ACTOR, false, true},
                 {ET_SCRIPTMOVER, true, false},
                 {ET_GENERAL, false, false}};
    // Serves only as a non-null address, to make the entity look as if it played a scripted
    // animation. Nothing may read or write an animation state through it.
    int marker = 0;
    for (const auto &c : cases)
    {
        GameEntity &ent = Ent(CHILD);
        ent.s.eType = c.eType;
        ent.s.index = 0;
        ent.scriptedAnim = c.scripted ? &marker : nullptr;
        ASSERT_EQ(G_EntLinkTo(&ent, &Ent(PARENT), 0), 1);
        // The link is given an offset by hand, because parent and child both stand at the origin
        // and would give zeros whether or not anything was written.
        ent.tagInfo->origin = {1, 2, 3};
        AnglesToAxis(Vec3{0, 90, 0}, ent.tagInfo->axis);
        memset(ent.s.lerp.pos.trDelta, 0, sizeof(ent.s.lerp.pos.trDelta));
        memset(ent.s.lerp.apos.trDelta, 0, sizeof(ent.s.lerp.apos.trDelta));
        G_SetLinkedEntityStateOffsets(&ent);
        EXPECT_EQ(ent.s.lerp.pos.trDelta[2], c.written ? 3.0f : 0.0f) << c.eType;
        EXPECT_NEAR(ent.s.lerp.apos.trDelta[1], c.written ? 90.0f : 0.0f, 0.01f) << c.eType;
        // The pointer must go before the unlink, which carries the link into the animation's state
        // and would here write over a plain int.
        ent.scriptedAnim = nullptr;
        G_EntUnlink(&ent);
    }
}

TEST_F(TagLinkTest, TheViewClampCentresOnTheArcs)
{
    const struct
    {
        // The centre is the angle plus the middle of the arc, brought into 0 to 360, and the range
        // is half the arc. For -10 to 50 at 340 that is 340 + 20 = 360, so 0, with a range of 30;
        // for -60 to 0 at 10 it is 10 - 30 = -20, so 340.
        float lower, upper, angle, centre, range;
    } cases[] = {{-30, 30, 350, 350, 30}, {0, 90, 300, 345, 45}, {-10, 50, 340, 0, 30}, {-60, 0, 10, 340, 30}};
    for (const auto &c : cases)
    {
        PlayerState ps = {};
        const float arcs[4] = {c.lower, c.upper, c.lower, c.upper};
        G_SetViewAngleClampFromLink(&ps, arcs, Vec3{c.angle, c.angle, 0});
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_FLOAT_EQ(ps.viewAngleClampBase[i], c.centre) << c.lower << " " << c.upper << " " << c.angle;
            EXPECT_FLOAT_EQ(ps.viewAngleClampRange[i], c.range);
        }
    }
}

TEST_F(TagLinkTest, TheGroundTiltFollowsTheReferenceEntityInUse)
{
    PlayerState ps = {};
    ps.groundTiltAngles[0] = 4;
    Ent(OTHER).currentAngles = {7, 8, 9};
    G_CopyLinkedEntityAngles(&ps, OTHER);   // not in use: left as it was
    EXPECT_EQ(ps.groundTiltAngles[0], 4);
    Ent(OTHER).inUse = 1;
    G_CopyLinkedEntityAngles(&ps, OTHER);
    EXPECT_EQ(ps.groundTiltAngles[2], 9);
    // No reference entity clears the tilt to zero, unlike an entity that is not in use, which
    // leaves the old values standing.
    G_CopyLinkedEntityAngles(&ps, ENTITYNUM_NONE);
    EXPECT_EQ(ps.groundTiltAngles[0], 0);
    EXPECT_EQ(ps.groundTiltAngles[2], 0);
}

TEST_F(TagLinkTest, TheCentroidTurnsTheBoundsCentreWithTheEntity)
{
    GameEntity &ent = Ent(OTHER);
    ent.mins = {0, -2, 0};
    ent.maxs = {20, 2, 10};
    ent.currentOrigin = {100, 50, 0};
    ent.currentAngles = {0, 90, 0};
    Vec3 centre;
    G_EntityCentroid(&ent, &centre);
    // The centre of the bounds is (10, 0, 5). A yaw of 90 turns it to (0, 10, 5), and the origin
    // (100, 50, 0) brings it to (100, 60, 5).
    EXPECT_NEAR(centre.x, 100, 1e-4f);
    EXPECT_NEAR(centre.y, 60, 1e-4f);
    EXPECT_NEAR(centre.z, 5, 1e-4f);
    // Bounds passed in are used instead of the entity's own: their centre (-2, 0, 0) turns to (0,
    // -2, 0), which gives y = 48.
    G_EntityBoundsCenter(&ent, Vec3{-4, 0, 0}, Vec3{0, 0, 0}, &centre);
    EXPECT_NEAR(centre.x, 100, 1e-4f);
    EXPECT_NEAR(centre.y, 48, 1e-4f);
}

TEST_F(TagLinkTest, AMissingTagNamesTheEntityAndItsFirstModel)
{
    const testerrors::Raised bare = testerrors::RaiseOf([&] { G_ReportMissingTag(&Ent(PARENT), "tag_eye"); });
    EXPECT_EQ(bare.code, ERR_DROP);
    EXPECT_EQ(bare.message, "Missing tag [tag_eye] on entity [50]\n");
    // With a display object the message also names the model, in brackets after the entity number.
    // Without one that part is left out.
    GiveParentModel();
    const testerrors::Raised named = testerrors::RaiseOf([&] { G_ReportMissingTag(&Ent(PARENT), "tag_eye"); });
    EXPECT_EQ(named.code, ERR_DROP);
    EXPECT_EQ(named.message, "Missing tag [tag_eye] on entity [50] (turret)\n");
}
}   // namespace
