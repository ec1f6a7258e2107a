// Player use: taps and holds of the use buttons, and the look-at strings.
#include "tests/game/client/g_client_think_fixture.h"

#include "ai/ai.h"
#include "game/g_dvars.h"
#include "game/g_entity_pool.h"
#include "game/g_use.h"
#include "game/g_use_standins.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/weapon/bg_weapons.h"

using namespace gthinktest;

namespace
{
// Presses and releases the use buttons through Run, moves level.time by hand between the calls,
// and reads the outcome from the player's client and from the entity used. A hurt trigger serves
// as the target because being used changes its handler from 6 to 7, which the tests can see. The
// look-at test runs no buttons: it sets the look-at handle itself, calls G_UpdateLookAtStrings and
// reads the config strings back.
enum
{
    HURT_TRIGGER_OFF = 6,   // its use routine turns it on (handler 7)
    HURT_TRIGGER_ON = 7,
};

class PlayerUseTest : public ClientThinkTest
{
protected:
    void SetUp() override
    {
        ClientThinkTest::SetUp();
        G_ResetUseStandins();
        // No entity is named at the start, so a test has something to use only after UseTarget.
        player->client->ps.cursorHintEntIndex = ENTITYNUM_NONE;
    }
    void TearDown() override
    {
        // An entity may have been freed during the test, hence the inUse check; the rest go before
        // the base class takes the level down.
        for (GameEntity *ent : spawned)
            if (ent->inUse)
                G_FreeEntity(ent);
        G_ResetUseStandins();
        ClientThinkTest::TearDown();
    }
    // A linked box of contents at the point (its bounds' centre).
    GameEntity *Box(const Vec3 &at, int contents, float half = 4.0f)
    {
        GameEntity *ent = G_Spawn();
        spawned.push_back(ent);
        const float origin[3] = {at.x, at.y, at.z};
        G_SetOrigin(ent, origin);
        ent->mins = {-half, -half, -half};
        ent->maxs = {half, half, half};
        ent->contents = contents;
        ent->svFlags = SVF_BROADCAST;   // the test level has no leaves to place it in
        // Linked last, because the link works from the origin, bounds and contents set above; a
        // later change to them needs another link.
        SV_LinkEntity(ent);
        return ent;
    }
    // What the hint would name: the use button is pressed while it names it.
    GameEntity *UseTarget()
    {
        GameEntity *target = Box({40, 0, 60}, 0x200000);
        target->handler = HURT_TRIGGER_OFF;
        player->client->ps.cursorHintEntIndex = target->s.number;
        return target;
    }
    std::vector<GameEntity *> spawned;
};

TEST_F(PlayerUseTest, ATapOfTheCombinedButtonReloadsAndAHoldUses)
{
    PlayerState &ps = player->client->ps;
    GameEntity *target = UseTarget();
    // Read from the dvar, so the waits below follow the setting.
    const int hold = gdvar.g_useholdtime->current.integer;
    Run(BUTTON_USE_OR_RELOAD);
    // With a target the press only starts the hold and remembers the entity; whether it becomes a
    // reload or a use is still open.
    EXPECT_EQ(EntHandle_GetEnt(&player->client->useHoldEnt), target);
    EXPECT_EQ(ps.weapFlags & WEAPFLAG_RELOAD_REQUEST, 0);
    level.time += hold - 50;
    Run(BUTTON_USE_OR_RELOAD);
    EXPECT_EQ(target->handler, HURT_TRIGGER_OFF) << "not held long enough";
    Run(0);
    EXPECT_EQ(ps.weapFlags & WEAPFLAG_RELOAD_REQUEST, WEAPFLAG_RELOAD_REQUEST) << "released early: a reload";
    EXPECT_EQ(target->handler, HURT_TRIGGER_OFF);

    Run(BUTTON_USE_OR_RELOAD);
    EXPECT_EQ(ps.weapFlags & WEAPFLAG_RELOAD_REQUEST, 0);
    // The second press starts its own wait, so a full hold time is added from here; the time spent
    // on the first press does not count.
    level.time += hold;
    Run(BUTTON_USE_OR_RELOAD);
    EXPECT_EQ(target->handler, HURT_TRIGGER_ON) << "held: used";
    EXPECT_EQ(EntHandle_GetEnt(&player->client->useHoldEnt), nullptr);
    Run(0);
    EXPECT_EQ(ps.weapFlags & WEAPFLAG_RELOAD_REQUEST, 0) << "a completed hold is no tap";
}

TEST_F(PlayerUseTest, ThePureUseButtonUsesAtOnceAndNothingToUseReloads)
{
    GameEntity *target = UseTarget();
    Run(BUTTON_USE_ONLY);
    EXPECT_EQ(target->handler, HURT_TRIGGER_ON);
    EXPECT_EQ(player->client->useButtonConsumed, 1);

    // The release makes the next Run a fresh press.
    Run(0);
    player->client->ps.cursorHintEntIndex = ENTITYNUM_NONE;
    // With nothing to use there is no hold to wait for: the reload is requested on the press
    // itself, and the button is not marked consumed.
    Run(BUTTON_USE_OR_RELOAD);
    EXPECT_EQ(player->client->ps.weapFlags & WEAPFLAG_RELOAD_REQUEST, WEAPFLAG_RELOAD_REQUEST);
    EXPECT_EQ(player->client->useButtonConsumed, 0);
}

TEST_F(PlayerUseTest, LookAtStringsGoToTheClientsPairOfConfigStrings)
{
    GameEntity *other = Begin(1);
    GameEntity *named = Box({300, 0, 0}, 0);
    named->lookAtName = scr_const.touch;   // freeing the entity gives these references back
    named->lookAtText = scr_const.trigger;
    // Without these added references, freeing the entity would give back ones that belong to the
    // string constants.
    Scr_AddRefToStringId(named->lookAtName, 0);
    Scr_AddRefToStringId(named->lookAtText, 0);
    auto Strings = [](int client)
    {
        char first[64], second[64];
        // Client n owns strings 269 + 2n and 270 + 2n: 269 and 270 for client 0, 271 and 272 for
        // client 1.
        SV_GetConfigstring(269 + 2 * client, first, sizeof(first));
        SV_GetConfigstring(270 + 2 * client, second, sizeof(second));
        return std::string(first) + "|" + second;
    };
    EntHandle_SetEnt(&other->client->lookAtEnt, named);
    G_UpdateLookAtStrings(other);
    EXPECT_EQ(Strings(1), "touch|trigger");
    // Released before the field is zeroed, since afterwards the entity no longer knows which
    // string to give back.
    Scr_ReleaseString(named->lookAtText, 0);
    named->lookAtText = 0;
    G_UpdateLookAtStrings(other);
    EXPECT_EQ(Strings(1), "touch|none");
    EntHandle_SetEnt(&other->client->lookAtEnt, nullptr);
    G_UpdateLookAtStrings(other);
    EXPECT_EQ(Strings(1), "none|none");

    I_strncpyz(other->client->netname, "Mason", sizeof(other->client->netname));
    EntHandle_SetEnt(&player->client->lookAtEnt, other);
    G_UpdateLookAtStrings(player);
    // A client is shown by its netname. Six characters cover the five letters and the separator,
    // so the second string is left unchecked.
    EXPECT_EQ(Strings(0).substr(0, 6), "Mason|");
}
}   // namespace
