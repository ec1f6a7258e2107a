// View bob and weapon sway: the amplitude each stance takes, and how the
// weapon follows a turn of the view.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "tests/support/weapon_table.h"
#include "gameshared/gameshared.h"

namespace
{
class BgBobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BG_RegisterDvars();
        // Distinct amplitudes, so that the choice shows in the result.
        Dvar_SetFromStringByName("bg_bobAmplitudeStanding", "0.01 0.02", DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("bg_bobAmplitudeDucked", "0.03 0.04", DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("bg_bobAmplitudeSprinting", "0.05 0.06", DVAR_SOURCE_INTERNAL);
        Dvar_SetFromStringByName("bg_bobAmplitudeProne", "0.07 0.08", DVAR_SOURCE_INTERNAL);
        memset(&ps, 0, sizeof(ps));
    }
    void TearDown() override
    {
        for (const char *name :
             {"bg_bobAmplitudeStanding", "bg_bobAmplitudeDucked", "bg_bobAmplitudeSprinting", "bg_bobAmplitudeProne"})
            Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
    }
    PlayerState ps;
};

// The shape of the cycle at a bob cycle value, without the amplitude.
float VerticalShape(int cycle)
{
    const float phase = cycle * 0.024639944f + 6.2831855f;
    return (sinf(2.0f * phase) + 0.2f * sinf(4.0f * phase + 1.5707964f)) * 0.75f;
}

float HorizontalShape(int cycle)
{
    return sinf(cycle * 0.024639944f + 6.2831855f);
}

TEST_F(BgBobTest, EachStanceBobsWithItsOwnAmplitude)
{
    const struct
    {
        int height;
        bool sprinting;
        float horizontal;
        float vertical;
    } cases[] = {
        {60, false, 0.01f, 0.02f},
        {40, false, 0.03f, 0.04f},
        {60, true, 0.05f, 0.06f},
        {11, false, 0.07f, 0.08f},
        {11, true, 0.07f, 0.08f},
        // A crouched sprinter: sprint amplitude up and down, ducked sideways.
        {40, true, 0.03f, 0.06f},
    };
    const int cycle = 20;
    const float speed = 100.0f;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.height) + (c.sprinting ? " sprinting" : ""));
        ps.viewHeightTarget = c.height;
        ps.pm_flags = c.sprinting ? 0x8000 : 0;
        EXPECT_NEAR(VerticalShape(cycle) * c.vertical * speed, BG_GetVerticalBob(&ps, cycle, speed, 36.0f), 1e-5f);
        EXPECT_NEAR(HorizontalShape(cycle) * c.horizontal * speed, BG_GetHorizontalBob(&ps, cycle, speed, 36.0f),
                    1e-5f);
    }
}

TEST_F(BgBobTest, NoSpeedNoBobAndTheMaximumCapsTheAmplitude)
{
    ps.viewHeightTarget = 60;
    EXPECT_EQ(0.0f, BG_GetVerticalBob(&ps, 20, 0.0f, 8.0f));
    EXPECT_EQ(0.0f, BG_GetHorizontalBob(&ps, 20, 0.0f, 8.0f));
    EXPECT_NEAR(VerticalShape(20) * 0.5f, BG_GetVerticalBob(&ps, 20, 1000.0f, 0.5f), 1e-5f);
    EXPECT_NEAR(HorizontalShape(20) * 0.5f, BG_GetHorizontalBob(&ps, 20, 1000.0f, 0.5f), 1e-5f);
}

class BgSwayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        weapontest::ResetTestWeaponTable();
        WeaponDef &def = weapontest::testWeaponDefs[1];
        def.swayMaxAngle = 4;
        def.swayLerpSpeed = 5;
        def.swayPitchScale = 1;
        def.swayYawScale = 2;
        def.swayHorizScale = 3;
        def.swayVertScale = 4;
        def.adsSwayMaxAngle = 2;
        def.adsSwayLerpSpeed = 5;
        def.adsSwayPitchScale = 0.5f;
        def.adsSwayYawScale = 0.5f;
        def.adsSwayHorizScale = 0.5f;
        def.adsSwayVertScale = 0.5f;
        memset(&ps, 0, sizeof(ps));
        ps.weapon = 1;
    }
    void TearDown() override { weapontest::ResetTestWeaponTable(); }

    // One 50 ms frame after the view turned by yaw degrees.
    void Turn(float yaw)
    {
        previous = Vec3{0, 0, 0};
        offsets = Vec3{0, 0, 0};
        angles = Vec3{0, 0, 0};
        ps.viewangles[1] = yaw;
        BG_ComputeWeaponSway(&ps, 50, 1.0f, previous, offsets, angles);
    }

    PlayerState ps;
    Vec3 previous, offsets, angles;
};

TEST_F(BgSwayTest, ATurnSwaysTheWeaponByTheHipSettings)
{
    Turn(3.0f);   // 1 degree per 60th of a second
    // DiffTrack over 0.05 s at rate 5 moves a quarter of the way.
    EXPECT_NEAR(2.0f * 0.25f, angles.y, 1e-4f);
    EXPECT_NEAR(3.0f * 0.25f, offsets.y, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, angles.x);
    EXPECT_FLOAT_EQ(3.0f, previous.y);
}

TEST_F(BgSwayTest, ATurnFasterThanTheMaximumSwaysNoMore)
{
    Turn(12.0f);   // 4 degrees per 60th: the maximum
    const float atMaximum = angles.y;
    Turn(90.0f);
    EXPECT_FLOAT_EQ(atMaximum, angles.y);
    Turn(-200.0f);   // wraps to a turn of 160 the other way
    EXPECT_FLOAT_EQ(atMaximum, angles.y);
}

TEST_F(BgSwayTest, AimingUsesTheAdsSettingsAndAScopeHoldsStill)
{
    weapontest::testWeaponDefs[1].aimDownSight = true;
    ps.fWeaponPosFrac = 1.0f;
    Turn(3.0f);
    EXPECT_NEAR(0.5f * 0.25f, angles.y, 1e-4f);
    weapontest::testWeaponDefs[1].adsOverlayReticle = 1;
    Turn(3.0f);
    EXPECT_FLOAT_EQ(0.0f, angles.y);
    EXPECT_FLOAT_EQ(0.0f, previous.y) << "nothing is updated";
    ps.fWeaponPosFrac = 0.0f;   // a scoped weapon at the hip sways
    Turn(3.0f);
    EXPECT_NEAR(2.0f * 0.25f, angles.y, 1e-4f);
}

TEST_F(BgSwayTest, NoFrameTimeNoSwayAndTheOffhandSwaysWhileInUse)
{
    ps.viewangles[1] = 3.0f;
    previous = Vec3{0, 0, 0};
    offsets = angles = Vec3{0, 0, 0};
    BG_ComputeWeaponSway(&ps, 0, 1.0f, previous, offsets, angles);
    EXPECT_FLOAT_EQ(0.0f, angles.y);
    EXPECT_FLOAT_EQ(0.0f, previous.y);

    ps.offHandIndex = 2;   // a weapon without sway settings
    ps.weapFlags = 0x2;
    Turn(3.0f);
    EXPECT_FLOAT_EQ(0.0f, angles.y);
}

TEST(BgTurretAnimTest, WithoutATreeNothingMoves)
{
    EntityState es = {};
    es.un2.anim.legsAnim = 0x205;
    Vec3 origin = {1, 2, 3}, angles = {0, 45, 0};
    BG_ApplyTurretAnimOffset(nullptr, &es, origin, angles);
    EXPECT_FLOAT_EQ(1.0f, origin.x);
    EXPECT_FLOAT_EQ(3.0f, origin.z);
    EXPECT_NEAR(45.0f, angles.y, 1e-3f);
}
}   // namespace
