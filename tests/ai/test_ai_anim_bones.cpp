// The actor bone controller: a prone actor's root bone turns about the pitch
// axis by its body pitch, weighed by the blend; nothing else is touched.
#include "tests/game/g_dobj_test_support.h"

#include <math.h>

#include "server/sv_client.h"

namespace
{
using gdobjtest::DObjEntityTest;

class ActorBoneTest : public DObjEntityTest
{
protected:
    void TearDown() override
    {
        g_actors[2] = {};
        CM_InitGeomVisitor(&g_actors[2].physics.geomVisitor);
        g_entities[kEnt].actor = nullptr;
        DObjEntityTest::TearDown();
    }
    static constexpr int kEnt = 41;
};

TEST_F(ActorBoneTest, AProneActorsRootTurnsByTheBlendedBodyPitch)
{
    GameEntity &ent = Modelled(kEnt, "turret");
    Actor *actor = &g_actors[2];
    actor->ent = &ent;
    ent.actor = actor;
    level.time = 1000;
    const uint32_t all[4] = {0xFFFFFFFFu, 0, 0, 0};
    const uint32_t noRoot[4] = {0x7FFFFFFFu, 0, 0, 0};
    const struct
    {
        uint8_t active, dogTilt;
        int start, duration;
        const uint32_t *parts;
        bool turned;
        float angle;   // degrees
    } cases[] = {
        {0, 0, 0, 0, all, false, 0},
        {1, 1, 0, 0, all, false, 0},          // a tilted dog is no prone actor
        {1, 0, 0, 0, noRoot, false, 0},       // the root is not asked for
        {1, 0, 0, 0, all, true, 30},          // steady: the whole pitch
        {1, 0, 500, 1000, all, true, 15},     // half way into the blend
    };
    for (const auto &c : cases)
    {
        G_StartSkeletonFrame();
        DObj *obj = Com_GetServerDObj(kEnt);
        ASSERT_NE(obj, nullptr);
        ASSERT_FALSE(SV_DObjCreateSkelForBones(obj, c.parts));
        obj->skel.mat[0].quat = {0, 0, 0, 1};
        obj->skel.mat[0].trans = {1, 2, 3};
        actor->prone = {};
        actor->prone.active = c.active;
        actor->prone.dogTilt = c.dogTilt;
        actor->prone.transitionStart = c.start;
        actor->prone.transitionDuration = c.duration;
        actor->prone.groundPitch1 = 30;
        Actor_BoneController(&ent, c.parts);
        const bool controlled = (obj->skel.partBits[DOBJ_SKEL_CONTROL][0] & 0x80000000u) != 0;
        EXPECT_EQ(controlled, c.turned) << c.active << c.dogTilt << c.start;
        const Quat &q = obj->skel.mat[0].quat;
        const float half = c.angle * 0.017453292f * 0.5f;
        EXPECT_NEAR(q.y, c.turned ? sinf(half) : 0.0f, 1e-5f);
        EXPECT_NEAR(q.w, c.turned ? cosf(half) : 1.0f, 1e-5f);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_EQ(obj->skel.mat[0].trans.x, c.turned ? 0.0f : 1.0f);
        if (!c.turned)
            continue;
        // Once controlled this frame, a second call leaves the bone alone.
        obj->skel.mat[0].quat = {0, 0, 0, 1};
        Actor_BoneController(&ent, c.parts);
        EXPECT_EQ(obj->skel.mat[0].quat.w, 1.0f);
    }
}
}   // namespace
