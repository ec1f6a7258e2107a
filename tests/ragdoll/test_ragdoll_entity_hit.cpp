// A bullet that strikes a client entity with a ragdoll pushes the body of
// the hit location's bone, and only that one.
#include "tests/ragdoll/ragdoll_sim_support.h"

#include <math.h>

using namespace ragdolltest;

namespace
{
TEST_F(RagdollSimTest, ABulletPushesTheBodyOfTheHitLocationsBone)
{
    LoadLevel();
    RagdollBody *r = Simulating(Vec3{0.0f, 0.0f, 20.0f});
    ASSERT_NE(nullptr, r);
    CG_ResetDynEntView();
    CG_ResetHitSeam();
    // The entity refers to its ragdoll by handle, which is how the hit finds the bodies.
    CG_GetHitEntity(kCharacter)->ragdoll = Ragdoll_HandleOf(r);
    const RagdollDef *def = &ragdollDefs[r->defIndex];
    struct Case
    {
        const char *name;
        int hitLocation;
        const char *bone;   // null: no body is pushed
    } cases[] = {
        {"head", 2, "j_head"},       {"helmet", 1, "j_head"},         {"left foot", 17, "j_ankle_le"},
        {"no location", 0, nullptr}, {"past the table", 18, nullptr},
    };
    // The bullet flies along +y at a constant height, so a push can show in force[1] alone.
    const Vec3 start = {0.0f, -100.0f, 30.0f}, hitPos = {0.0f, 0.0f, 30.0f};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The bodies are reused from case to case, so a force left by the last one would be
        // counted again.
        for (int i = 0; i < r->boneCount; ++i)
            memset(r->bones[i].obj->body->force, 0, sizeof(r->bones[i].obj->body->force));
        TraceResult trace;
        CM_ClearTraceResult(&trace);
        trace.hitType = CM_TRACE_HIT_ENTITY;
        trace.hitId = kCharacter;
        // The hit location travels in the trace's part group.
        trace.partGroup = (uint16_t)c.hitLocation;
        DynEntCl_EntityHit(trace, 0, CM_ENTITYNUM_NONE, start, hitPos);
        // With no bone the id is 0, so the expected force below is 0 for each body.
        ScrStringId bone = c.bone ? Scr_FindString(c.bone, SCRIPTINSTANCE_SERVER) : 0;
        int pushed = 0;
        for (int i = 0; i < r->boneCount; ++i)
        {
            const float *force = r->bones[i].obj->body->force;
            // Along the bullet, three times the bullet force.
            float expected = bone && def->bones[i].name2Id == bone ? 800.0f * 3.0f * 0.001f : 0.0f;
            // The push is 800 * 3 * 0.001 = 2.4, on the body whose second bone name matches.
            EXPECT_NEAR(expected, force[1], 1e-5f) << "bone " << i;
            EXPECT_NEAR(0.0f, fabsf(force[0]) + fabsf(force[2]), 1e-6f) << "bone " << i;
            pushed += force[1] != 0.0f;
        }
        // Head and helmet both lead to j_head, yet each hit moves one body.
        EXPECT_EQ(pushed, bone ? 1 : 0);
    }
    CG_ResetHitSeam();
}
}   // namespace
