// The mover step of a script mover playing a scripted animation: it follows
// the animation's root motion with interpolated trajectories that carry the
// animation's placement, and a mover that was physics-driven keeps a physics
// type through the animation and after it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "tests/collision/cm_trace_worlds.h"
#include "tests/game/g_dobj_test_support.h"

#include "game/g_anim_cmds.h"
#include "game/g_init_seams.h"

namespace
{
using namespace gdobjtest;

enum
{
    HALF_SECOND_ANIM = 1,
    ENT = 60,
};

void *Alloc(int size)
{
    // Zeroed memory matters here: SetUp fills in just some of the tree and parts fields and leaves
    // the rest at zero.
    return calloc(1, (size_t)size);
}

class MoverAnimScriptedTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        XAnimInit();
        G_InitAnimCommands();
        Load(mapwriter::BuildWorld(cmtest::RoomLayout()));
        // XAnim ends in its entry array, so the size is the offset of that array plus two entries:
        // entry 0, a blend whose one child is entry 1, and entry 1, the animation itself.
        const int size = (int)offsetof(XAnim, entries) + 2 * (int)sizeof(XAnimEntry);
        XAnim *anims = (XAnim *)Alloc(size);
        anims->size = 2;
        anims->entries[0].numChildren = 1;
        anims->entries[0].u.blend.firstChild = 1;
        anims->entries[HALF_SECOND_ANIM].isAnim = 1;
        XAnimParts *parts = (XAnimParts *)Alloc(sizeof(XAnimParts));
        parts->name = "test";
        // Ten frames at 20 per second last 10 / 20 = 0.5 seconds, and the frequency is the inverse
        // of that, 2.
        parts->numframes = 10;
        parts->framerate = 20.0f;
        parts->frequency = 2.0f;
        anims->entries[HALF_SECOND_ANIM].u.parts = parts;
        GameEntity &ent = g_entities[ENT];
        ent.animTree = XAnimCreateTree(anims, Alloc);
        Modelled(ENT, "crate", {-150, 0, 60});
        ent.s.eType = ET_SCRIPTMOVER;
        ent.flags = FL_ANIMSCRIPTED_ALLOWED;
        ent.anglelerprate = 540;
    }
    static void Frame(GameEntity *ent)
    {
        // The mover step runs before the animation advances by 0.05 seconds, so each call moves
        // the entity by the state the previous call left.
        G_RunScriptMoverEntity(ent);
        DObj *obj = Com_GetServerDObj(ent->s.number);
        XAnimUpdateWeightsOnly(obj, 0.05f);
        XAnimUpdateServerFrame(obj, false);
    }
};

TEST_F(MoverAnimScriptedTest, APlayingMoverInterpolatesAndAPhysicsMoverStaysPhysicsDriven)
{
    GameEntity *ent = &g_entities[ENT];
    // The trajectory types set here are the ones the end of the test expects back, so they must be
    // in place before the animation starts.
    ent->s.lerp.pos.trType = TR_XY_LINEAR_ALT;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    G_StartAnimScripted(ent, {-150, 0, 60}, {0, 90, 0}, HALF_SECOND_ANIM, 0, 0, false);
    ASSERT_NE(nullptr, ent->scriptedAnim);
    Frame(ent);
    EXPECT_EQ(TR_RAGDOLL, ent->s.lerp.pos.trType) << "physics-driven while it plays";
    EXPECT_EQ(TR_INTERPOLATE, ent->s.lerp.apos.trType);
    EXPECT_NEAR(-150.0f, ent->s.lerp.pos.trDelta[0], 0.01f) << "the animation's placement for the clients";
    EXPECT_NEAR(90.0f, ent->s.lerp.apos.trDelta[1], 0.01f);
    EXPECT_EQ(1, ent->linked);
    // Half a second at 0.05 a frame takes about ten frames. The bound of 20 makes an animation
    // that never ends fail the next check instead of hanging the test.
    for (int frame = 0; frame < 20 && ent->scriptedAnim; ++frame)
        Frame(ent);
    EXPECT_EQ(nullptr, ent->scriptedAnim) << "the animation ended";
    EXPECT_EQ(TR_XY_LINEAR_ALT, ent->s.lerp.pos.trType) << "back to physics once it ended";
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.apos.trType);
}
}   // namespace
