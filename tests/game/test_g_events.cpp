// Event carriers (the bullet-hit cap with a remote client), the event rings
// of entities and players, sounds by alias and by name, and the notify of a
// script's sound.
#include "tests/game/g_pool_test_support.h"

using namespace gpooltest;

namespace
{
using EventCarrierTest = PoolTest;

// The carrier's position is cut toward zero on each axis, and both the entity origin and the
// trajectory base are checked against the cut value.
TEST_F(EventCarrierTest, CarrierIsAStationaryLinkedTempEntity)
{
    level.time = 1200;
    const float origin[3] = {10.9f, -20.5f, 0.75f};
    GameEntity *ent = G_TempEntity(origin, EV_SOUND_ALIAS);
    // The event number travels inside the entity type, offset by ET_EVENTS, so the type alone says
    // which event this is.
    EXPECT_EQ(ET_EVENTS + EV_SOUND_ALIAS, ent->s.eType);
    EXPECT_EQ(scr_const.tempEntity, ent->classname);
    EXPECT_EQ(EVENTFLAG_FREE_AFTER_EVENT, ent->eventFlags);
    EXPECT_EQ(1200, ent->eventTime);
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.pos.trType);
    EXPECT_EQ(10.0f, ent->currentOrigin.x);
    // -20.5 becomes -20, where rounding down would give -21; likewise 0.75 becomes 0.
    EXPECT_EQ(-20.0f, ent->s.lerp.pos.trBase[1]);
    EXPECT_EQ(0.0f, ent->currentOrigin.z);
    EXPECT_EQ(1, ent->linked);
}

// With one remote client the first six bullet hits take pool slots and the seventh call returns
// the scratch entity. Another event type gets seven real carriers even with two remote clients.
TEST_F(EventCarrierTest, BulletHitsBeyondSixWithARemoteClientAreNeverSent)
{
    const float origin[3] = {0, 0, 0};
    struct Case
    {
        int remoteClients;
        int event;
        int realCarriers;   // of seven asked for
    } cases[] = {
        {1, EV_BULLET_HIT, 6},
        {0, EV_BULLET_HIT, 7},   // only the local player: every carrier is real
        {2, EV_BULLET_HIT_CLIENT_SMALL, 7},
    };
    for (const Case &c : cases)
    {
        // Each case needs an empty pool, because both the carrier count and num_entities are
        // compared with absolute values below.
        G_ResetEntityPool();
        SV_SetRemoteClientCount(c.remoteClients);
        int real = 0;
        GameEntity *last = nullptr;
        for (int i = 0; i < 7; ++i)
        {
            last = G_TempEntity(origin, c.event);
            if (!G_IsScratchEntity(last))
                ++real;
        }
        EXPECT_EQ(c.realCarriers, real) << c.remoteClients << " " << c.event;
        EXPECT_EQ(MAX_GAME_CLIENTS + c.realCarriers, level.num_entities) << "the scratch entity is outside the pool";
        if (c.realCarriers == 6)
        {
            EXPECT_EQ(0u, last->clientMask[0]);
            G_InitGentity(&g_entities[0]);
            EntHandle toPlayer = {};
            // A handle stores the entity number plus one, so entity 0 reads as 1. If freeing the
            // scratch entity also released slot 0, this handle would show it.
            EntHandle_SetEnt(&toPlayer, &g_entities[0]);
            G_FreeEventCarrier(last);
            EXPECT_EQ(1, toPlayer.number) << "the scratch entity is no slot to free";
            // The handle is a local with a link record in the handle pool, so it is detached
            // before it goes out of scope.
            EntHandle_SetEnt(&toPlayer, nullptr);
            // Freeing the scratch entity must not lower the count, as it was never counted.
            EXPECT_EQ(6, G_GetBulletHitCarrierCount());
            // A carrier freed after its event makes room for one more.
            G_FreeEventCarrier(&g_entities[MAX_GAME_CLIENTS + 2]);
            EXPECT_EQ(5, G_GetBulletHitCarrierCount());
            // The order matters: this call brings the count from five back to six, so the next one
            // gets the scratch entity again.
            EXPECT_FALSE(G_IsScratchEntity(G_TempEntity(origin, EV_BULLET_HIT)));
            EXPECT_TRUE(G_IsScratchEntity(G_TempEntity(origin, EV_BULLET_HIT)));
        }
    }
}

TEST_F(EventCarrierTest, EventsGoToThePlayerStateOfAClientAndToTheEntityStateOtherwise)
{
    GameEntity *ent = G_Spawn();
    G_InitGentity(&g_entities[1]);
    GameEntity *player = &g_entities[1];
    // The client pointer decides the route: with it set, G_AddEvent writes to the player state's
    // ring instead of the entity's.
    player->client = &g_clients[1];
    level.time = 400;
    // The ring has four slots, so sequence 255 lands in slot 3, and the sequence then wraps to 0.
    // The event is cut to 8 bits (0x1ff to 0xff) and the parameter to 16 (0x12345 to 0x2345).
    ent->s.eventSequence = 255;
    G_AddEvent(ent, 0x1ff, 0x12345);
    EXPECT_EQ(0xff, ent->s.events[3]);
    EXPECT_EQ(0x2345, ent->s.eventParms[3]);
    EXPECT_EQ(0, ent->s.eventSequence);
    EXPECT_EQ(400, ent->eventTime);

    G_AddEvent(player, EV_BULLET_HIT, 9);
    EXPECT_EQ(EV_BULLET_HIT, g_clients[1].ps.events[0]);
    EXPECT_EQ(0, player->s.eventSequence);
    EXPECT_EQ(400, player->eventTime);
    // The clock moves on so that an untouched event time, still 400, can be told from one stamped
    // again.
    level.time = 450;
    G_AddPlayerStateEvent(player, EV_SOUND_ALIAS, 4);
    EXPECT_EQ(EV_SOUND_ALIAS, g_clients[1].ps.events[1]);
    EXPECT_EQ(400, player->eventTime) << "a player-state event leaves the entity's event time";

    G_PlaySoundAlias(ent, 0);
    EXPECT_EQ(0, ent->s.eventSequence) << "alias 0 plays nothing";
    G_PlaySoundAlias(ent, 17);
    // The wrapped sequence of 0 puts this event in slot 0.
    EXPECT_EQ(EV_SOUND_ALIAS, ent->s.events[0]);
    EXPECT_EQ(17, ent->s.eventParms[0]);
    EXPECT_EQ(1, ent->s.eventSequence);
}

TEST_F(EventCarrierTest, SoundByNameRegistersThePermanentAlias)
{
    SND_ClearPhysAliases();
    ASSERT_TRUE(SND_AddPhysAlias("weap_fire"));
    ASSERT_TRUE(SND_AddPhysAlias("step_dirt"));
    GameEntity *ent = G_Spawn();
    // Indexes follow the order of first play, not the order of adding: step_dirt gets 1 and
    // weap_fire 2, and the repeat reuses 1.
    EXPECT_EQ(0, G_PlaySoundAliasByName(ent->s.number, SND_FindAliasListNoDefault("step_dirt")));
    EXPECT_EQ(0, G_PlaySoundAliasByName(ent->s.number, SND_FindAliasListNoDefault("weap_fire")));
    EXPECT_EQ(0, G_PlaySoundAliasByName(ent->s.number, SND_FindAliasListNoDefault("step_dirt")));
    EXPECT_EQ(3, ent->s.eventSequence);
    EXPECT_EQ(1, ent->s.eventParms[0]);
    EXPECT_EQ(2, ent->s.eventParms[1]);
    EXPECT_EQ(1, ent->s.eventParms[2]);
    char name[64];
    // Alias index 2 has its name in config string 1934 + 2.
    SV_GetConfigstring(1934 + 2, name, sizeof(name));
    EXPECT_STREQ("weap_fire", name);
    // MAX_GENTITIES is one past the last entity number; the call returns 0 there too.
    EXPECT_EQ(0, G_PlaySoundAliasByName(MAX_GENTITIES, SND_FindAliasListNoDefault("weap_fire")));
    // The alias list is global, so it is emptied again for whatever runs next.
    SND_ClearPhysAliases();
}

TEST_F(EventCarrierTest, SecondPlaysoundWithANotifyIsAnErrorUnlessBothKeep)
{
    // The error text takes the alias names from these config strings, by the alias indexes 5 and 6
    // passed below.
    SV_SetConfigstring(1934 + 5, "alias_one");
    SV_SetConfigstring(1934 + 6, "alias_two");
    const ScrStringId first = Str("first_done"), second = Str("second_done");
    struct Case
    {
        bool keepFirst, keepSecond, error;
    } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const Case &c : cases)
    {
        // The reset makes the spawned entity number 4 in every case, which the expected message
        // relies on.
        G_ResetEntityPool();
        GameEntity *ent = G_Spawn();
        ent->targetname = Str("speaker");
        ent->currentOrigin = {1, 2.5f, -3};
        level.time = 900;
        SND_SetSoundTime(300);
        // Counts are taken before the calls, so the checks measure only the references the entity
        // takes and gives back.
        const unsigned firstRefs = Refs(first), secondRefs = Refs(second);
        // A code of -1 means that no error was raised.
        EXPECT_EQ(-1, RaiseOf([&] { G_SetSoundNotify(ent, 5, first, c.keepFirst); }).code);
        EXPECT_EQ(firstRefs + 1, Refs(first));
        EXPECT_EQ(300, ent->soundStartTime);
        EXPECT_EQ(-1, ent->soundDuration);
        // Two clocks are in play: the recorded start follows the sound time (300, then 700), while
        // the message gives the new sound's time from level.time, 900.
        SND_SetSoundTime(700);
        Raised raised = RaiseOf([&] { G_SetSoundNotify(ent, 6, second, c.keepSecond); });
        if (c.error)
        {
            EXPECT_EQ(ERR_DROP, raised.code) << c.keepFirst << c.keepSecond;
            EXPECT_EQ(ERR_LITERAL_MARKER
                      "issued a second playsound with notification string before the first finished on entity 4 "
                      "classname noclass targetname speaker location 1 2.5 -3 old string first_done alias alias_one at "
                      "time 300 new string second_done alias alias_two at time 900\n",
                      raised.message);
        }
        else
            EXPECT_EQ(-1, raised.code);
        // Either way the new sound is the one recorded and the old notify let go.
        EXPECT_EQ(second, ent->soundNotify);
        EXPECT_EQ(6, ent->soundAlias);
        EXPECT_EQ(700, ent->soundStartTime);
        EXPECT_EQ(c.keepSecond ? 1 : 0, ent->soundNotifyKeep);
        EXPECT_EQ(firstRefs, Refs(first));
        EXPECT_EQ(secondRefs + 1, Refs(second));
        // Freeing the entity must give back the reference its pending notify holds.
        G_FreeEntity(ent);
        EXPECT_EQ(secondRefs, Refs(second));
    }
}
}   // namespace
