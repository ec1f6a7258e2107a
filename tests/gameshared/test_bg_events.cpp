// The player state's event ring and its copy into the entity state.
#include <gtest/gtest.h>

#include <string.h>

#include "gameshared/gameshared.h"

namespace
{
// Holds one player state and one entity state and copies the first into the second, the way other
// players come to see a player. Tests add events to the player's four-slot ring, call Copy and
// read the entity's own ring, whose sequence counts separately. The copy also writes to the player
// state: it moves oldEventSequence and eventParmSequence forward, so the order and number of Copy
// calls decide what a test sees. The remaining tests set plain fields and check how each is cut,
// masked or scaled on the way.
class BgPlayerStateCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(&ps, 0, sizeof(ps));
        memset(&es, 0, sizeof(es));
        // With all flags zero the copy would give ET_INVISIBLE, and a target height of 60 counts
        // as standing, which keeps the prone pitch factor at 0 unless a test asks for it.
        ps.otherFlags = 0x4;
        ps.viewHeightTarget = 60;
    }

    void Copy(bool snap = false) { BG_PlayerStateToEntityState(&ps, &es, snap); }

    PlayerState ps;
    EntityState es;
};
}   // namespace

// The slot is the sequence modulo 4, so 254 and 255 fill slots 2 and 3 and the counter then wraps
// to 0. Events keep 8 bits (0x1ff becomes 0xff) and parameters 16 (0x12345 becomes 0x2345, -1
// becomes 0xffff). EV_NONE must not use up a slot, or the jump after it would land in slot 1.
TEST(BgEventRingTest, EventsAndParametersAreCutToTheirWidths)
{
    PlayerState ps = {};
    ps.eventSequence = 254;
    BG_AddPredictableEventToPlayerstate(0x1ff, 0x12345, &ps);
    BG_AddPredictableEventToPlayerstate(EV_FIRE_WEAPON, -1, &ps);
    EXPECT_EQ(0, ps.eventSequence);
    EXPECT_EQ(0xff, ps.events[2]);
    EXPECT_EQ(0x2345u, ps.eventParms[2]);
    EXPECT_EQ(EV_FIRE_WEAPON, ps.events[3]);
    EXPECT_EQ(0xffffu, ps.eventParms[3]);

    BG_AddPlayerStateEvent(&ps, EV_NONE);
    EXPECT_EQ(0, ps.eventSequence);
    BG_AddPlayerStateEvent(&ps, EV_JUMP);
    EXPECT_EQ(1, ps.eventSequence);
    EXPECT_EQ(EV_JUMP, ps.events[0]);
    EXPECT_EQ(0u, ps.eventParms[0]);
}

// The sequence is an 8-bit counter: an event added at 255 leaves it at 0 and
// must still reach the entity.
TEST_F(BgPlayerStateCopyTest, EventAcrossTheSequenceWrapReachesTheEntity)
{
    // The old sequence 255 is numerically above the new 0, so a copy that merely asked whether old
    // is less than new would lose this event. The entity's counter is on its own course: it goes
    // from 7 to 8 and the event lands in its slot 3.
    ps.eventSequence = 255;
    ps.oldEventSequence = 255;
    es.eventSequence = 7;
    BG_AddPredictableEventToPlayerstate(EV_FIRE_WEAPON, 3, &ps);
    ASSERT_EQ(0, ps.eventSequence);
    Copy();
    EXPECT_EQ(8, es.eventSequence);
    EXPECT_EQ(EV_FIRE_WEAPON, es.events[7 & 3]);
    EXPECT_EQ(3, es.eventParms[7 & 3]);
    EXPECT_EQ(0, ps.oldEventSequence);

    Copy();
    EXPECT_EQ(8, es.eventSequence) << "copied once only";
}

TEST_F(BgPlayerStateCopyTest, OnlyTheLastFourOfTheOthersEventsAreCopied)
{
    const int ownerOnly[] = {EV_FIRE_MELEE,
                             EV_RELOAD_ADDAMMO,
                             EV_RELOAD_START_NOTIFY,
                             EV_STANCE_FORCE_STAND,
                             EV_STANCE_FORCE_CROUCH,
                             EV_STANCE_FORCE_PRONE,
                             EV_SWITCH_OFFHAND,
                             EV_EMPTY_OFFHAND,
                             EV_RESET_ADS,
                             EV_PREP_OFFHAND,
                             EV_USE_OFFHAND,
                             EV_MELEE_BLOOD,
                             EV_BULLET_HIT_CLIENT_SMALL,
                             EV_BULLET_HIT_CLIENT_LARGE};
    for (int event : ownerOnly)
    {
        // An owner-only event is skipped but still counts as handled: the old sequence catches up,
        // while the entity's stays at 0.
        BG_AddPredictableEventToPlayerstate(event, 1, &ps);
        Copy();
        EXPECT_EQ(0, es.eventSequence) << "owner-only event " << event;
        EXPECT_EQ(ps.eventSequence, ps.oldEventSequence);
    }

    // Six events since the last copy: the ring holds the last four.
    const int events[] = {EV_FIRE_WEAPON, EV_RELOAD, EV_JUMP, EV_FOOTSTEP_RUN, EV_FIRE_MELEE, EV_RAISE_WEAPON};
    // The fourteen events above leave the sequence at 14, so these take 14 to 19. Numbers 18 and
    // 19 overwrite the slots of 14 and 15, which loses EV_FIRE_WEAPON and EV_RELOAD. Of the four
    // left, EV_FIRE_MELEE is owner-only and leaves no gap, so EV_RAISE_WEAPON with parameter 15
    // goes to the entity's slot 2.
    for (int i = 0; i < 6; ++i)
        BG_AddPredictableEventToPlayerstate(events[i], 10 + i, &ps);
    Copy();
    ASSERT_EQ(3, es.eventSequence) << "EV_JUMP, EV_FOOTSTEP_RUN and EV_RAISE_WEAPON";
    EXPECT_EQ(EV_JUMP, es.events[0]);
    EXPECT_EQ(12, es.eventParms[0]);
    EXPECT_EQ(EV_FOOTSTEP_RUN, es.events[1]);
    EXPECT_EQ(EV_RAISE_WEAPON, es.events[2]);
    EXPECT_EQ(15, es.eventParms[2]);
}

// One pending parameter per copy, from at most four behind.
TEST_F(BgPlayerStateCopyTest, EventParametersAreHandedOnOneAtATime)
{
    for (int i = 1; i <= 6; ++i)
        BG_AddPredictableEventToPlayerstate(EV_SOUND_ALIAS, i, &ps);
    // With the sequence at 6 and the parameter sequence at 0, the first copy jumps ahead to 2,
    // where parameter 3 lies; 1 and 2 are already overwritten. After 6 nothing is pending and the
    // copy writes 0 instead of leaving the old value.
    const int expected[] = {3, 4, 5, 6, 0, 0};
    for (int want : expected)
    {
        Copy();
        EXPECT_EQ(want, es.eventParm);
    }

    // Across the wrap: the parameter sequence is taken back into reach.
    ps.eventSequence = 1;
    // Parameter sequence 255 is two behind 1 when counted modulo 256, so slot 3 is handed on first
    // and then slot 0.
    ps.eventParmSequence = 255;
    ps.eventParms[255 & 3] = 41;
    ps.eventParms[0] = 42;
    Copy();
    EXPECT_EQ(41, es.eventParm);
    Copy();
    EXPECT_EQ(42, es.eventParm);
    Copy();
    EXPECT_EQ(0, es.eventParm);
}

TEST_F(BgPlayerStateCopyTest, PlayersNotDrawnForOthersAreInvisible)
{
    // Either of the bits 0x2 and 0x4 is enough to be drawn as a player; 0x1 does not count.
    const struct
    {
        int otherFlags;
        int eType;
    } cases[] = {{0, ET_INVISIBLE}, {0x1, ET_INVISIBLE}, {0x2, ET_PLAYER}, {0x4, ET_PLAYER}, {0x6, ET_PLAYER}};
    for (const auto &c : cases)
    {
        ps.otherFlags = c.otherFlags;
        Copy();
        EXPECT_EQ(c.eType, es.eType) << c.otherFlags;
    }
}

TEST_F(BgPlayerStateCopyTest, PositionAndAnglesAreInterpolatedAndSnapTruncates)
{
    const float origin[3] = {1.7f, -2.7f, 3.2f};
    const float angles[3] = {-10.9f, 170.5f, 0.4f};
    memcpy(ps.origin, origin, sizeof(origin));
    memcpy(ps.viewangles, angles, sizeof(angles));
    ps.movementDir = 0x1ff80;   // the low 16 bits: -128
    // A leftover delta, so the check below shows that the copy clears it.
    es.lerp.pos.trDelta[0] = 5.0f;

    Copy();
    EXPECT_EQ(TR_INTERPOLATE, es.lerp.pos.trType);
    EXPECT_EQ(TR_INTERPOLATE, es.lerp.apos.trType);
    EXPECT_EQ(0.0f, es.lerp.pos.trDelta[0]);
    EXPECT_EQ(-128, es.lerp.u.player.movementDir);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(origin[i], es.lerp.pos.trBase[i]);
        EXPECT_EQ(angles[i], es.lerp.apos.trBase[i]);
    }

    // Snapping cuts towards zero and does not round: -2.7 becomes -2, where rounding or flooring
    // would give -3.
    Copy(true);
    const float snappedOrigin[3] = {1, -2, 3};
    const float snappedAngles[3] = {-10, 170, 0};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(snappedOrigin[i], es.lerp.pos.trBase[i]) << i;
        EXPECT_EQ(snappedAngles[i], es.lerp.apos.trBase[i]) << i;
    }
}

TEST_F(BgPlayerStateCopyTest, FlagsWeaponAndVehicleSeat)
{
    ps.eFlags = EF_DEAD | EF_ADS | EF_TURRET_DUCK;
    ps.viewlocked_entNum = 300;
    ps.weapon = 5;
    ps.weaponmodels[5] = 2;
    ps.groundEntityNum = 1022;
    ps.loopSound = 9;
    Copy();
    EXPECT_EQ(EF_TURRET_DUCK, es.lerp.eFlags) << "dead and aiming come from pm_type and pm_flags";
    EXPECT_EQ(300, es.otherEntityNum);
    EXPECT_EQ(5, es.weapon);
    EXPECT_EQ(2, es.weaponModel);
    EXPECT_EQ(1022, es.groundEntityNum);
    EXPECT_EQ(9, es.loopSound);

    ps.eFlags = EF_VEHICLE_ACTIVE;
    ps.pm_type = 8;
    ps.pm_flags = 0x10;
    // The entity number keeps its low 16 bits, so 0x10000 + 77 arrives as 77.
    ps.viewlocked_entNum = 0x10000 + 77;
    ps.vehicleAnimBoneIndex = 4;
    ps.vehiclePos = 2;
    ps.vehicleType = 6;
    Copy();
    EXPECT_EQ(EF_VEHICLE_ACTIVE | EF_DEAD | EF_ADS, es.lerp.eFlags);
    EXPECT_EQ(77, es.otherEntityNum);
    EXPECT_EQ(4, es.lerp.u.player.vehicleAnimBoneIndex);
    EXPECT_EQ(2, es.lerp.u.player.vehicleSeat);
    EXPECT_EQ(6, es.lerp.u.player.vehicleType);
}

// The torso and waist pitch follow a prone player by a factor that the view
// height's transition sets.
TEST_F(BgPlayerStateCopyTest, PronePitchFollowsTheViewHeightTransition)
{
    // At rest (lerpTime 0) the target height alone decides: 11 is prone, and 22 only out of the
    // water. In a transition the factor is the elapsed share held to 0 .. 1, or one minus that
    // share on the way up. At time 1100 a start at 1000 gives 100 / 400 = 0.25 going prone and
    // 0.75 leaving; starts at 500 and 2000 run into the two ends.
    const struct
    {
        const char *what;
        int target;
        int waterLevel;
        int lerpTime;
        int lerpTarget;
        int lerpDown;
        float factor;
    } cases[] = {
        {"standing", 60, 0, 0, 0, 0, 0.0f},
        {"prone at rest", 11, 0, 0, 0, 0, 1.0f},
        {"shallow prone out of the water", 22, 0, 0, 0, 0, 1.0f},
        {"shallow prone in the water", 22, 1, 0, 0, 0, 0.0f},
        {"going prone, a quarter of 400 ms", 11, 0, 1000, 11, 1, 0.25f},
        {"leaving prone, a quarter of 400 ms", 11, 0, 1000, 11, 0, 0.75f},
        {"down to crouch, half of 200 ms", 11, 0, 1000, 40, 1, 0.5f},
        {"up to crouch, a quarter of 400 ms", 11, 0, 1000, 40, 0, 0.75f},
        {"other target, half of 200 ms", 11, 0, 1000, 60, 1, 0.5f},
        {"long over", 11, 0, 500, 11, 1, 1.0f},
        {"not yet started", 11, 0, 2000, 11, 1, 0.0f},
    };
    for (const auto &c : cases)
    {
        ps.commandTime = 1100;
        // The angle must be normalised before it is scaled: a quarter of -10 is -2.5, but a
        // quarter of 350 would be 87.5 and point the torso elsewhere.
        ps.fTorsoPitch = 350.0f;   // normalised: -10
        ps.fWaistPitch = 20.0f;
        ps.viewHeightTarget = c.target;
        ps.waterLevel = c.waterLevel;
        ps.viewHeightLerpTime = c.lerpTime;
        ps.viewHeightLerpTarget = c.lerpTarget;
        ps.viewHeightLerpDown = c.lerpDown;
        Copy();
        EXPECT_NEAR(-10.0f * c.factor, es.un2.anim.fTorsoPitch, 1e-4f) << c.what;
        EXPECT_NEAR(20.0f * c.factor, es.un2.anim.fWaistPitch, 1e-4f) << c.what;
    }
}
