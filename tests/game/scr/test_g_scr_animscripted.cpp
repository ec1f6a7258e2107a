// Scripted playback in "deathplant" mode on a 45-degree ramp: the entity is
// put on the ground under its start, follows the ground, and tilts to the
// slope gradually: over a second for a long animation, with the animation's
// own time for one shorter than a second.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "tests/collision/cm_trace_worlds.h"
#include "tests/game/g_dobj_test_support.h"

#include "game/g_anim_cmds.h"

namespace
{
using namespace gdobjtest;

enum
{
    LONG_ANIM = 1,    // two seconds
    SHORT_ANIM = 2,   // half a second
    ENT = 60,
};

void *Alloc(int size)
{
    return calloc(1, (size_t)size);
}

XAnimParts *Parts(int frames, float rate)
{
    XAnimParts *parts = (XAnimParts *)Alloc(sizeof(XAnimParts));
    parts->name = "test";
    parts->numframes = (uint16_t)frames;
    parts->framerate = rate;
    parts->frequency = rate / (float)frames;
    return parts;
}

class DeathplantTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        XAnimInit();
        G_InitAnimCommands();
        Load(mapwriter::BuildWorld(cmtest::RoomLayout()));
        const int size = (int)offsetof(XAnim, entries) + 3 * (int)sizeof(XAnimEntry);
        XAnim *anims = (XAnim *)Alloc(size);
        anims->size = 3;
        anims->entries[0].numChildren = 2;
        anims->entries[0].u.blend.firstChild = 1;
        anims->entries[LONG_ANIM].isAnim = 1;
        anims->entries[LONG_ANIM].u.parts = Parts(40, 20.0f);
        anims->entries[SHORT_ANIM].isAnim = 1;
        anims->entries[SHORT_ANIM].u.parts = Parts(10, 20.0f);
        GameEntity &ent = g_entities[ENT];
        ent.animTree = XAnimCreateTree(anims, Alloc);
        Modelled(ENT, "crate", {-150, 0, 60});
        ent.s.eType = ET_SCRIPTMOVER;
        ent.flags = FL_ANIMSCRIPTED_ALLOWED;
        ent.anglelerprate = 540;
    }
    // One frame: the playback moves, then the tree steps.
    static void Frame(GameEntity *ent)
    {
        G_RunAnimScriptedMove(ent);
        DObj *obj = Com_GetServerDObj(ent->s.number);
        XAnimUpdateWeightsOnly(obj, 0.05f);
        XAnimUpdateServerFrame(obj, false);
    }
};

TEST_F(DeathplantTest, TheTiltToTheSlopeRampsOverASecondOrFollowsAShortAnimation)
{
    GameEntity *ent = &g_entities[ENT];
    for (int anim : {LONG_ANIM, SHORT_ANIM})
    {
        SCOPED_TRACE(anim);
        ent->currentOrigin = {-150, 0, 60};
        ent->currentAngles = {0, 0, 0};
        G_StartAnimScripted(ent, {-150, 0, 60}, {0, 0, 0}, (unsigned)anim, 0, 0, true);
        const AnimScriptedState *state = static_cast<const AnimScriptedState *>(ent->scriptedAnim);
        ASSERT_NE(state, nullptr);
        // The box traces as a capsule: its rounded bottom (radius 15) rests on
        // the ramp, whose surface under the start is at 50.
        const float ground = 50.0f + 15.0f * sqrtf(2.0f) - 15.0f;
        EXPECT_NEAR(state->origin.z, ground, 0.5f);
        EXPECT_NEAR(fabsf(state->groundPitch), 45.0f, 0.5f);
        EXPECT_NEAR(state->groundRoll, 0.0f, 0.5f);
        EXPECT_EQ(state->tiltBlend, anim == SHORT_ANIM ? -1.0f : 0.0f);
        const float pitch = state->groundPitch;

        std::vector<float> pitches;
        for (int i = 0; i < 12 && ent->scriptedAnim; ++i)
        {
            Frame(ent);
            pitches.push_back(AngleNormalize180(ent->currentAngles.x));
            EXPECT_NEAR(ent->currentOrigin.z, ground, 0.5f) << "on the ground, frame " << i;
        }
        ASSERT_GE(pitches.size(), 10u);
        if (anim == LONG_ANIM)
        {
            // A twentieth of the slope a frame.
            for (int i = 0; i < 10; ++i)
                EXPECT_NEAR(pitches[i], pitch * 0.05f * (float)(i + 1), 0.05f) << i;
            EXPECT_NE(ent->scriptedAnim, nullptr) << "two seconds have not passed";
            G_StopAnimScripted(ent);
        }
        else
        {
            // The tilt is the animation's time: a tenth more each frame.
            for (int i = 0; i < 10; ++i)
                EXPECT_NEAR(pitches[i], pitch * 0.1f * (float)i, 0.05f) << i;
            EXPECT_EQ(ent->scriptedAnim, nullptr) << "half a second has passed";
        }
    }
}

TEST_F(DeathplantTest, TheStartClearsTheTreeAndTheFirstMoveNeverEndsPlayback)
{
    GameEntity *ent = &g_entities[ENT];
    ent->flags = 0;
    testconsole::g_console.clear();
    // Without the allowing flag nothing starts (outside a script the error drops the level).
    const testerrors::Raised refused = testerrors::RaiseOf(
        [&] {
            G_StartAnimScripted(ent, {-150, 0, 60}, {0, 0, 0}, SHORT_ANIM, 0, 0, false);
        });
    EXPECT_NE(refused.message.find("entity (classname: '') does not currently support animscripted"), std::string::npos)
        << refused.message;
    EXPECT_EQ(ent->scriptedAnim, nullptr);

    ent->flags = FL_ANIMSCRIPTED_ALLOWED;
    G_StartAnimScripted(ent, {-150, 0, 60}, {0, 0, 0}, SHORT_ANIM, 0, 0, false);
    EXPECT_NE(ent->flags & FL_ANIMS_CHANGED, 0);
    int clears = 0, sets = 0;
    for (const AnimCommand &c : g_animCommands)
    {
        clears += c.cmdTime && c.cmdType == ANIMCMD_CLEAR_CHILDREN && c.animIndex == 0;
        sets += c.cmdTime && c.cmdType == ANIMCMD_SET && c.animIndex == SHORT_ANIM &&
                c.flags == (ANIMCMD_FLAG_FULL | ANIMCMD_FLAG_RESTART);
    }
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(sets, 1);
    // Finished before the first move: that move still only places the entity.
    XAnimSetTime(ent->animTree, SHORT_ANIM, 1.0f);
    G_RunAnimScriptedMove(ent);
    EXPECT_NE(ent->scriptedAnim, nullptr);
    G_RunAnimScriptedMove(ent);
    EXPECT_EQ(ent->scriptedAnim, nullptr);
    EXPECT_EQ(ent->s.lerp.u.scriptMover.animScriptedAnim, 0);
}
}   // namespace
