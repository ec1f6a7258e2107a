// The player animation script at play on the server: the legs and torso of
// the player state, the choice of items by conditions and the conditions the
// movement keeps.
#include <gtest/gtest.h>

#include <string.h>

#include "gameshared/animscript/bg_animscript_play.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/pmove/bg_pmove.h"
#include "gameshared/weapon/bg_weapons.h"
#include "tests/support/anim_script_fixture.h"
#include "tests/support/test_dvars.h"
#include "tests/support/test_errors.h"
#include "tests/support/weapon_table.h"

namespace
{
using animfixture::EVENT_ANIM_BASE;

// The code under test finds its script through globalScriptData, so each test installs a fresh one
// and TearDown clears the pointer again. The player state is zeroed for client 0: both timers are
// 0 and both toggle bits are clear, which the expected toggle values in the tests count on.
class AnimPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Some tests write into the shared weapon definitions, so the table is put back before
        // each test.
        weapontest::ResetTestWeaponTable();
        script = &animfixture::Install();
        memset(&ps, 0, sizeof(ps));
        ps.clientNum = 0;
    }
    void TearDown() override { globalScriptData = nullptr; }

    PlayerAnimScriptData &Data() { return script->data; }
    // A reference to the live record, so tests both set conditions through it and read back what
    // the code wrote.
    ClientInfo &Client(int n) { return Data().clientinfo[n]; }
    // A new item at the end of a script: conditions and commands to fill.
    PlayerAnimItem *AddItem(PlayerAnimItemList &list)
    {
        // The item is stored in the script's common pool and the list keeps just a pointer to it,
        // so both counts move on. Nothing here checks for room: the pool and the list must have a
        // free slot. Items are matched in list order, so the order of the calls is part of a
        // test's setup.
        PlayerAnimItem *item = &Data().scriptItems[Data().numScriptItems++];
        *item = PlayerAnimItem{};
        list.items[list.count++] = item;
        return item;
    }
    // Fills the first of the command's two body parts; the second stays 0, which means no part.
    // The fields are 16 bits wide, so an animation or a duration above 32767 does not fit.
    static void AddCommand(PlayerAnimItem *item, int bodyPart, int anim, int ms)
    {
        PlayerAnimItemCommand &c = item->commands[item->numCommands++];
        c = PlayerAnimItemCommand{};
        c.bodyPart[0] = (int16_t)bodyPart;
        c.animIndex[0] = (int16_t)anim;
        c.animDuration[0] = (int16_t)ms;
    }
    // The 64-bit value is split into two 32-bit words, low word first. For a condition held as a
    // set the value is a mask of accepted bits: (1 << 0) | (1 << 2) = 5 accepts class 0 or class
    // 2. For the others it is the plain value.
    static void AddCondition(PlayerAnimItem *item, int condition, uint64_t value)
    {
        PlayerAnimItemCondition &c = item->conditions[item->numConditions++];
        c.index = condition;
        c.value[0] = (uint32_t)value;
        c.value[1] = (uint32_t)(value >> 32);
    }

    animfixture::Script *script = nullptr;
    PlayerState ps;
};

// A running timer of 50 ms or more holds the current animation, while 49 already lets a new one
// start. A held call answers -1 and leaves animation, timer and duration alone.
TEST_F(AnimPlayTest, TheLegsTimerHoldsAnimationsUnlessForced)
{
    struct Case
    {
        int legsTimer;
        bool force;
        bool plays;
    } const cases[] = {{0, false, true}, {49, false, true}, {50, false, false}, {300, false, false}, {300, true, true}};
    for (const Case &c : cases)
    {
        ps.legsTimer = c.legsTimer;
        // Animation 5 has a clear toggle bit, so a start in any of the cases must give 7 with the
        // bit set.
        ps.legsAnim = 5;
        // The three flags after the duration are: set the timer, continue an animation already
        // running, and force the start past the timer.
        const int result = BG_AnimScriptSetAnim(&ps, ANIM_BP_LEGS, 7, 600, true, false, c.force);
        EXPECT_EQ(c.plays ? 600 : -1, result) << c.legsTimer;
        EXPECT_EQ(c.plays ? (7 | ANIM_TOGGLEBIT) : 5, ps.legsAnim) << c.legsTimer;
        EXPECT_EQ(c.plays ? 600 : c.legsTimer, ps.legsTimer) << c.legsTimer;
        EXPECT_EQ(c.plays ? 600 : 0, ps.legsAnimDuration) << c.legsTimer;
        // The player state is shared by the cases, and a held case expects to find the duration
        // still 0.
        ps.legsAnimDuration = 0;
    }
}

TEST_F(AnimPlayTest, EveryRestartFlipsTheToggleAndContinuingKeepsIt)
{
    // Nothing has run yet, so the toggle goes from clear to set. The timer flag is false, so the
    // timer stays 0 and cannot hold the next call.
    BG_AnimScriptSetAnim(&ps, ANIM_BP_LEGS, 7, 0, false, false, false);
    EXPECT_EQ(7 | ANIM_TOGGLEBIT, ps.legsAnim);
    EXPECT_EQ(animfixture::PLAY_MS + 50, ps.legsAnimDuration) << "duration 0: the animation's and 50";
    // The same number without the continue flag counts as a new start, so the bit flips back to
    // clear. The flip is what lets a reader of the state tell a restart from an animation that
    // goes on.
    BG_AnimScriptSetAnim(&ps, ANIM_BP_LEGS, 7, 100, false, false, false);
    EXPECT_EQ(7, ps.legsAnim) << "a restart of the same animation";
    // Continuing the same animation neither restarts it nor answers a start.
    EXPECT_EQ(-1, BG_AnimScriptSetAnim(&ps, ANIM_BP_LEGS, 7, 100, true, true, false));
    EXPECT_EQ(7, ps.legsAnim);
    EXPECT_EQ(0, ps.legsTimer) << "not looping: the timer is not refreshed";
    Data().animations[7].flags |= ANIMFL_LOOPING;
    BG_AnimScriptSetAnim(&ps, ANIM_BP_LEGS, 7, 100, true, true, false);
    EXPECT_EQ(100, ps.legsTimer) << "a looping animation refreshes its timer";
    // Zeroed so that a write by the next call would show: the animation loops and continues, and
    // the timer flag alone decides.
    ps.legsTimer = 0;
    BG_AnimScriptSetAnim(&ps, ANIM_BP_LEGS, 7, 100, false, true, false);
    EXPECT_EQ(0, ps.legsTimer) << "without setting timers";
    // The torso follows the same rules.
    Data().animations[8].flags |= ANIMFL_LOOPING;
    // The result reports the legs, so a torso start answers -1 although it succeeded. The state
    // has to be checked instead.
    EXPECT_EQ(-1, BG_AnimScriptSetAnim(&ps, ANIM_BP_TORSO, 8, 300, true, false, false));
    EXPECT_EQ(8 | ANIM_TOGGLEBIT, ps.torsoAnim);
    EXPECT_EQ(300, ps.torsoTimer);
    EXPECT_EQ(300, ps.torsoAnimDuration);
    ps.torsoTimer = 20;
    // Continuing refreshes the timer from 20 to 400, but the duration keeps the 300 of the real
    // start.
    BG_AnimScriptSetAnim(&ps, ANIM_BP_TORSO, 8, 400, true, true, false);
    EXPECT_EQ(8 | ANIM_TOGGLEBIT, ps.torsoAnim);
    EXPECT_EQ(400, ps.torsoTimer);
    EXPECT_EQ(300, ps.torsoAnimDuration);
    // 60 is past the 50 ms limit, so animation 9 is refused.
    ps.torsoTimer = 60;
    BG_AnimScriptSetAnim(&ps, ANIM_BP_TORSO, 9, 400, true, false, false);
    EXPECT_EQ(8 | ANIM_TOGGLEBIT, ps.torsoAnim) << "held by the torso timer";
}

TEST_F(AnimPlayTest, BothPlaysOnTheLegsAndClearsTheTorso)
{
    // The torso begins with a clear toggle bit. Clearing it to animation 0 is a change like any
    // other and flips the bit, so the toggle bit alone remains.
    ps.torsoAnim = 9;
    const int result = BG_AnimScriptSetAnim(&ps, ANIM_BP_BOTH, 7, 300, true, false, false);
    EXPECT_EQ(300, result);
    EXPECT_EQ(7 | ANIM_TOGGLEBIT, ps.legsAnim);
    EXPECT_EQ(ANIM_TOGGLEBIT, ps.torsoAnim) << "the torso follows the legs with animation 0";
    EXPECT_EQ(300, ps.torsoTimer);
    EXPECT_EQ(300, ps.legsTimer);
}

TEST_F(AnimPlayTest, ACommandPlaysBothPartsAndItsSound)
{
    // Slot order does not tie a slot to a body part: here the torso comes first and the legs
    // second.
    PlayerAnimItemCommand c{};
    c.bodyPart[0] = ANIM_BP_TORSO;
    c.animIndex[0] = 8;
    c.animDuration[0] = 100;
    c.bodyPart[1] = ANIM_BP_LEGS;
    c.animIndex[1] = 7;
    c.animDuration[1] = 200;
    // The address of one of the fixture's tags serves as the alias, which lets EventPlays count
    // the sound under the pain event.
    c.soundAlias = (SoundAliasList *)&script->soundTags[EVENT_ANIM_BASE + ANIM_ET_PAIN];
    // 50 ms are added to both durations, 100 to 150 and 200 to 250, and the answer is that of the
    // legs.
    EXPECT_EQ(250, BG_ExecuteCommand(&ps, &c, true, false, false));
    EXPECT_EQ(150, ps.torsoTimer);
    EXPECT_EQ(250, ps.legsTimer);
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_PAIN));
    // A duration too long for the command comes from the animation.
    Data().animations[7].flags |= ANIMFL_DURATION_OVERFLOW;
    // 70000 does not fit the command's 16-bit duration. With the flag set, the command's 200 is
    // passed over for the animation's own length: 70000 + 50 = 70050.
    Data().animations[7].duration = 70000;
    c.bodyPart[0] = 0;
    // The force flag is needed here, because the legs timer still holds 250 from the first call.
    EXPECT_EQ(70050, BG_ExecuteCommand(&ps, &c, true, false, true));
    // Only the torso: no legs part started.
    c.bodyPart[0] = ANIM_BP_TORSO;
    c.bodyPart[1] = 0;
    EXPECT_EQ(-1, BG_ExecuteCommand(&ps, &c, true, false, true));
}

TEST_F(AnimPlayTest, AMoveTypePlaysTheFirstMatchingItemOnTheLegs)
{
    PlayerAnimItemList &walk = Data().scriptAnims[0][ANIM_MT_WALK];
    // Drops what the fixture put in the list, so that the items below are the whole choice.
    walk.count = 0;
    // Rifles and SMGs, crouched; then pistols; then anything.
    PlayerAnimItem *rifle = AddItem(walk);
    // An item matches when all its conditions hold, so this one needs both an accepted class and
    // crouching.
    AddCondition(rifle, ANIM_COND_WEAPONCLASS, (1u << 0) | (1u << 2));
    AddCondition(rifle, ANIM_COND_CROUCHING, 1);
    AddCommand(rifle, ANIM_BP_LEGS, 20, 450);
    PlayerAnimItem *ads = AddItem(walk);
    AddCondition(ads, ANIM_COND_WEAPON_POSITION, 1);
    AddCommand(ads, ANIM_BP_LEGS, 21, 450);
    PlayerAnimItem *any = AddItem(walk);
    AddCommand(any, ANIM_BP_LEGS, 22, 450);

    // The cases walk down the list. Class 2, crouched and aiming, fits the first two items and
    // gets 20, since the earlier one wins. Class 0 standing and aiming fails on crouching and gets
    // 21. Class 4 without aiming falls through to 22, and so does a crouching value of 2, which
    // does not match 1.
    struct Case
    {
        uint64_t weaponClass;
        uint64_t crouching;
        uint64_t position;
        int anim;
    } const cases[] = {
        {1u << 0, 1, 0, 20}, {1u << 2, 1, 1, 20}, {1u << 0, 0, 1, 21}, {1u << 4, 1, 0, 22}, {1u << 2, 2, 0, 22},
    };
    for (const Case &c : cases)
    {
        Client(0).clientConditions[ANIM_COND_WEAPONCLASS] = c.weaponClass;
        Client(0).clientConditions[ANIM_COND_CROUCHING] = c.crouching;
        Client(0).clientConditions[ANIM_COND_WEAPON_POSITION] = c.position;
        // Two neighbouring cases may choose the same animation. Without the reset the second would
        // continue it and not answer the 500 of a start, which is 450 + 50.
        ps.legsAnim = 0;
        EXPECT_EQ(500, BG_AnimScriptAnimation(&ps, ANIM_MT_WALK, false));
        EXPECT_EQ(c.anim, ps.legsAnim & ~ANIM_TOGGLEBIT);
        EXPECT_EQ(0, ps.legsTimer) << "a move type does not set the timers";
        // Playing a move type also stores it as the client's move type condition, where items can
        // test it.
        EXPECT_EQ(ANIM_MT_WALK, BG_GetMoveTypeCondition(0));
    }
    // Walking on: the animation continues, nothing restarts.
    const int legs = ps.legsAnim;
    // Three answers are told apart: the duration for a start, 0 for an animation that goes on, and
    // -1 when nothing plays.
    EXPECT_EQ(0, BG_AnimScriptAnimation(&ps, ANIM_MT_WALK, false));
    EXPECT_EQ(legs, ps.legsAnim);
    // An item without commands ends the search.
    any->numCommands = 0;
    // Class 4 fails the first item and the position still fails the second, so the search reaches
    // the emptied one.
    Client(0).clientConditions[ANIM_COND_WEAPONCLASS] = 1u << 4;
    EXPECT_EQ(-1, BG_AnimScriptAnimation(&ps, ANIM_MT_WALK, false));
}

// The command is picked by client number modulo the number of commands, so players in the same
// state do not move in step. With three commands client 2 gets 32 and client 3 wraps round to 30.
TEST_F(AnimPlayTest, PlayersSharingACommandListPickByClientNumber)
{
    PlayerAnimItemList &idle = Data().scriptAnims[0][ANIM_MT_IDLE];
    idle.count = 0;
    PlayerAnimItem *item = AddItem(idle);
    AddCommand(item, ANIM_BP_LEGS, 30, 450);
    AddCommand(item, ANIM_BP_LEGS, 31, 450);
    AddCommand(item, ANIM_BP_LEGS, 32, 450);
    const int expected[ANIM_CLIENT_COUNT] = {30, 31, 32, 30};
    for (int client = 0; client < ANIM_CLIENT_COUNT; ++client)
    {
        // A fresh state for each client, so no animation of the one before is continued.
        PlayerState player{};
        player.clientNum = client;
        BG_AnimScriptAnimation(&player, ANIM_MT_IDLE, false);
        EXPECT_EQ(expected[client], player.legsAnim & ~ANIM_TOGGLEBIT) << client;
    }
}

TEST_F(AnimPlayTest, ADeadPlayerPlaysOnlyItsDeath)
{
    // Both events are put on the whole body, so that their effect, or the lack of it, shows in the
    // legs.
    animfixture::SetEventBodyPart(ANIM_ET_DEATH, ANIM_BP_BOTH);
    animfixture::SetEventBodyPart(ANIM_ET_PAIN, ANIM_BP_BOTH);
    ps.pm_type = PM_DEAD;
    // The force flag overrides a timer but not death: the event is refused, its item is not handed
    // out and its sound does not play.
    EXPECT_EQ(-1, BG_AnimScriptEvent(&ps, ANIM_ET_PAIN, false, true));
    EXPECT_EQ(nullptr, BG_AnimScriptItemForEvent(ANIM_ET_PAIN, &ps));
    EXPECT_EQ(0, animfixture::EventPlays(ANIM_ET_PAIN));
    EXPECT_EQ(-1, BG_AnimScriptAnimation(&ps, ANIM_MT_IDLE, true));
    EXPECT_EQ(0, ps.legsAnim);
    EXPECT_EQ(animfixture::PLAY_MS, BG_AnimScriptEvent(&ps, ANIM_ET_DEATH, false, true));
    EXPECT_EQ((EVENT_ANIM_BASE + ANIM_ET_DEATH) | ANIM_TOGGLEBIT, ps.legsAnim);
    EXPECT_EQ(animfixture::PLAY_MS, ps.legsTimer) << "an event sets the timers";
    EXPECT_EQ(1, animfixture::EventPlays(ANIM_ET_DEATH));
    // Alive, any event plays.
    ps.pm_type = PM_NORMAL;
    // Stops the test here if there is no item, because the next line dereferences it.
    ASSERT_NE(nullptr, BG_AnimScriptItemForEvent(ANIM_ET_PAIN, &ps));
    EXPECT_EQ(EVENT_ANIM_BASE + ANIM_ET_PAIN, BG_AnimScriptItemForEvent(ANIM_ET_PAIN, &ps)->animIndex[0]);
}

TEST_F(AnimPlayTest, WithoutAScriptNothingPlays)
{
    globalScriptData = nullptr;
    EXPECT_EQ(-1, BG_AnimScriptAnimation(&ps, ANIM_MT_IDLE, true));
    EXPECT_EQ(-1, BG_AnimScriptEvent(&ps, ANIM_ET_JUMP, false, true));
    EXPECT_EQ(nullptr, BG_AnimScriptItemForEvent(ANIM_ET_JUMP, &ps));
    EXPECT_EQ(0, ps.legsAnim);
    EXPECT_EQ(0, BG_GetMoveTypeCondition(0));
    // Every animation is the empty root then, with no class and no length.
    EXPECT_EQ(0, BG_AnimationDuration(0));
    // 100 is past the end of the fixture's table. Without a script that raises no error, whereas
    // with one installed an index out of range is a drop error.
    EXPECT_FALSE(BG_IsCrouchingAnim(100));
    PmoveContext pm{};
    pm.ps = &ps;
    BG_UpdateConditionsFromPlayerState(&pm);   // nothing to update
    script = &animfixture::Install();
    // A script with no animations loaded counts as no script at all.
    Data().numAnimations = 0;
    EXPECT_EQ(-1, BG_AnimScriptAnimation(&ps, ANIM_MT_IDLE, true));
    // A client slot the script has no record for plays nothing either.
    script = &animfixture::Install();
    // ANIM_CLIENT_COUNT is the first number past the last client record, so playing would have to
    // touch memory beyond the array.
    ps.clientNum = ANIM_CLIENT_COUNT;
    EXPECT_EQ(-1, BG_AnimScriptAnimation(&ps, ANIM_MT_IDLE, true));
}

TEST_F(AnimPlayTest, ConditionsFollowThePlayerState)
{
    // The player's weapon number selects this definition. Animation type, class and bayonet are
    // read from it on each update, so changing the definition changes the conditions.
    WeaponDef &def = weapontest::testWeaponDefs[3];
    def.playerAnimType = 5;
    def.weaponClass = 2;
    def.bayonet = 1;
    ps.weapon = 3;
    ps.pm_flags = PMF_SIGHT_AIMING;
    ps.eFlags = EF_TURRET_DUCK;
    // Positive pitch looks down and sets the underhand condition; the -5 used further on clears
    // it.
    ps.viewangles[0] = 10.0f;
    ps.pm_type = PM_LASTSTAND;
    PmoveContext pm{};
    pm.ps = &ps;
    pm.cmd.buttons = BUTTON_ATTACK;
    BG_UpdateConditionsFromPlayerState(&pm);
    // Points into the live record, so the same pointer shows the results of the second update too.
    const uint64_t *c = Client(0).clientConditions;
    // Type, class and seat are sets and hold a single bit, 1 << 5 = 32 for type 5. Position,
    // firing and the like hold the plain value.
    EXPECT_EQ(1u << 5, c[ANIM_COND_PLAYERANIMTYPE]);
    EXPECT_EQ(1u << 2, c[ANIM_COND_WEAPONCLASS]);
    EXPECT_EQ(1u, c[ANIM_COND_WEAPON_POSITION]);
    EXPECT_EQ(1u, c[ANIM_COND_MOUNTED]);
    EXPECT_EQ(1u, c[ANIM_COND_UNDERHAND]);
    EXPECT_EQ(1u, c[ANIM_COND_FIRING]);
    EXPECT_EQ(1u, c[ANIM_COND_PERK]);
    EXPECT_EQ(1u, c[ANIM_COND_ATTACHMENT]);
    // A player in no vehicle has 255 as the vehicle name, not 0.
    EXPECT_EQ(255u, c[ANIM_COND_VEHICLE_NAME]);

    // A revived player shows the "revivee" type; the rest goes back to none.
    bg_playerAnimTypes.revivee = 9;
    def.bayonet = 0;
    ps.pm_type = PM_LASTSTAND_LINKED;
    ps.pm_flags = 0;
    ps.eFlags = EF_VEHICLE_ACTIVE;
    ps.vehiclePos = 2;
    ps.viewangles[0] = -5.0f;
    pm.cmd.buttons = 0;
    BG_UpdateConditionsFromPlayerState(&pm);
    // The table of types is global, so the index goes back to -1 before the checks and cannot leak
    // into other tests.
    bg_playerAnimTypes.revivee = -1;
    EXPECT_EQ(1u << 9, c[ANIM_COND_PLAYERANIMTYPE]);
    EXPECT_EQ(0u, c[ANIM_COND_WEAPON_POSITION]);
    EXPECT_EQ(0u, c[ANIM_COND_MOUNTED]);
    EXPECT_EQ(0u, c[ANIM_COND_UNDERHAND]);
    EXPECT_EQ(0u, c[ANIM_COND_FIRING]);
    EXPECT_EQ(1u, c[ANIM_COND_PERK]);
    EXPECT_EQ(0u, c[ANIM_COND_ATTACHMENT]);
    EXPECT_EQ(1u << 2, c[ANIM_COND_VEHICLE_SEAT_TO]);
}

TEST_F(AnimPlayTest, ConditionsFollowTheEntityState)
{
    // Move type and strafing are taken from the legs animation the entity plays, so its table
    // entry has to carry them.
    Data().animations[12].moveTypes = 1u << ANIM_MT_RUNCR;
    Data().animations[12].flags |= ANIMFL_STRAFE_RIGHT;
    weapontest::testWeaponDefs[4].weaponClass = 3;
    EntityState es{};
    es.weapon = 4;
    es.lerp.eFlags = EF_CROUCHING | EF_FIRING | EF_ADS;
    // The toggle bit must be masked off before the number is used as an index.
    es.un2.anim.legsAnim = 12 | ANIM_TOGGLEBIT;
    ClientInfo &ci = Client(1);
    ci.playerAngles = {20.0f, 0.0f, 0.0f};
    BG_UpdateConditionsFromEntityState(&es, &ci);
    EXPECT_EQ(1u << 3, ci.clientConditions[ANIM_COND_WEAPONCLASS]);
    EXPECT_EQ(1u, ci.clientConditions[ANIM_COND_CROUCHING]);
    EXPECT_EQ(1u, ci.clientConditions[ANIM_COND_FIRING]);
    EXPECT_EQ(1u, ci.clientConditions[ANIM_COND_WEAPON_POSITION]);
    EXPECT_EQ(1u, ci.clientConditions[ANIM_COND_UNDERHAND]);
    EXPECT_EQ(1u << ANIM_MT_RUNCR, ci.clientConditions[ANIM_COND_MOVETYPE]);
    // Strafing is a plain value, and right is 2.
    EXPECT_EQ(2u, ci.clientConditions[ANIM_COND_STRAFING]);
    EXPECT_EQ(ANIM_MT_RUNCR, BG_GetMoveTypeCondition(1));
    // An animation of no move type leaves the move type as it was.
    es.un2.anim.legsAnim = EVENT_ANIM_BASE;
    es.lerp.eFlags = 0;
    BG_UpdateConditionsFromEntityState(&es, &ci);
    EXPECT_EQ(1u << ANIM_MT_RUNCR, ci.clientConditions[ANIM_COND_MOVETYPE]);
    // Unlike the move type, strafing is not kept: an animation without the flag sets it to 0.
    EXPECT_EQ(0u, ci.clientConditions[ANIM_COND_STRAFING]);
    EXPECT_EQ(0u, ci.clientConditions[ANIM_COND_CROUCHING]);
}

TEST_F(AnimPlayTest, SetConditionValueGivesSetsABitAndValuesTheValue)
{
    // The value is turned into a bit, and the getter turns the bit back into the number. The shift
    // has to be done in 64 bits, because the condition word is that wide.
    BG_SetConditionValue(2, ANIM_COND_MOVETYPE, ANIM_MT_SPRINT);
    EXPECT_EQ(1ull << ANIM_MT_SPRINT, Client(2).clientConditions[ANIM_COND_MOVETYPE]);
    EXPECT_EQ(ANIM_MT_SPRINT, BG_GetMoveTypeCondition(2));
    BG_SetConditionValue(2, ANIM_COND_VEHICLE_ANIM_STAGE, 3);
    EXPECT_EQ(3u, Client(2).clientConditions[ANIM_COND_VEHICLE_ANIM_STAGE]);
    BG_SetConditionValue(7, ANIM_COND_MOVETYPE, 1);   // no such client: ignored
    BG_SetConditionValue(2, ANIM_COND_COUNT, 1);      // no such condition: ignored
    Client(2).clientConditions[ANIM_COND_MOVETYPE] = 0;
    // An empty set has no bit to find and reads as move type 0.
    EXPECT_EQ(0, BG_GetMoveTypeCondition(2));
}

TEST_F(AnimPlayTest, AnimationClassesComeFromMoveTypesAndFlags)
{
    // A class covers chosen move types, not whatever the name suggests: the crouched run is
    // neither crouching nor walking here, while crawling backward is both walking and prone. The
    // knife class comes from a flag and needs no move type.
    struct Case
    {
        uint64_t moveTypes;
        int flags;
        bool crouching, walking, prone, knife;
    } const cases[] = {
        {1ull << ANIM_MT_IDLECR, 0, true, false, false, false},
        {1ull << ANIM_MT_STUMBLE_CROUCH_BACKWARD, 0, true, false, false, false},
        {1ull << ANIM_MT_WALKCR, 0, true, true, false, false},
        {1ull << ANIM_MT_WALKPRONEBK, 0, false, true, true, false},
        {1ull << ANIM_MT_IDLEPRONE, 0, false, false, true, false},
        {1ull << ANIM_MT_RUNCR, 0, false, false, false, false},
        {0, ANIMFL_KNIFE_MELEE, false, false, false, true},
    };
    for (const Case &c : cases)
    {
        Data().animations[40].moveTypes = c.moveTypes;
        Data().animations[40].flags = c.flags;
        const int animNum = 40 | ANIM_TOGGLEBIT;
        EXPECT_EQ(c.crouching, BG_IsCrouchingAnim(animNum)) << c.moveTypes;
        EXPECT_EQ(c.walking, BG_IsWalkingAnim(animNum)) << c.moveTypes;
        EXPECT_EQ(c.prone, BG_IsProneAnim(animNum)) << c.moveTypes;
        EXPECT_EQ(c.knife, BG_IsKnifeMeleeAnim(animNum)) << c.moveTypes;
    }
    const int beyond = animfixture::ANIM_COUNT;
    // The index is checked after the toggle bit is removed: ANIM_COUNT is the first bad one and
    // ANIM_COUNT - 1 the last good one.
    testerrors::Raised raised = testerrors::RaiseOf([&] { BG_IsProneAnim(beyond | ANIM_TOGGLEBIT); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("BG_GetAnimationForIndex: index out of bounds", raised.message);
    raised = testerrors::RaiseOf([&] { BG_AnimationDuration(-1); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(animfixture::PLAY_MS, BG_AnimationDuration(beyond - 1));
}

TEST(Collectibles, NamesCompareWithoutCaseAndUnknownIsThirteen)
{
    // The index is the place in the name table, not the number in the name: card13 is at 9 and
    // card10 at 11.
    EXPECT_EQ(1, BG_GetCollectibleIndex("COLLECTIBLE_CARD02"));
    EXPECT_EQ(9, BG_GetCollectibleIndex("collectible_card13"));
    EXPECT_EQ(12, BG_GetCollectibleIndex("Collectible_Card12"));
    EXPECT_EQ(13, BG_GetCollectibleIndex("collectible_card14"));
    EXPECT_EQ(13, BG_GetCollectibleIndex(""));
    // A null name is accepted and answers 13 like an unknown one. 13 has no name in turn, so a
    // caller has to expect null from the name lookup.
    EXPECT_EQ(13, BG_GetCollectibleIndex(nullptr));
    EXPECT_STREQ("collectible_card10", BG_GetCollectibleName(11));
    EXPECT_EQ(nullptr, BG_GetCollectibleName(13));
}
TEST(Collectibles, SettingsAreRegisteredWithTheirRanges)
{
    BG_RegisterCollectibleDvars();
    // The columns are name, type, default, minimum, maximum and description.
    const testdvars::SettingCase cases[] = {
        {"ui_hostOptions", DVAR_TYPE_INT, 0, 0, 2147483647, "Collectible host options as set from the menus"},
        {"ui_hostOptionsEnabled", DVAR_TYPE_BOOL, 0, 0, 0,
         "Enabling/Disabling toggle for the collectibles in the menu"},
        {"collectible_stoneScaleSpeed", DVAR_TYPE_FLOAT, 2, 0, 10, "Stone scale speed"},
        {"collectible_stoneScaleUp", DVAR_TYPE_FLOAT, 1, 0, 10, "Stone scale up"},
        {"collectible_hardHeaded", DVAR_TYPE_INT, 50, 0, 100, "Damage is this % of original"},
        {"collectible_flakJacket", DVAR_TYPE_INT, 10, 0, 100, "Explosive damage is this % of original"},
        {"collectible_flakJacketMaxDamage", DVAR_TYPE_INT, 25, 0, 100, "Max damage caused by grenade in %"},
    };
    for (const testdvars::SettingCase &c : cases)
        testdvars::ExpectSetting(c);
}
}   // namespace
