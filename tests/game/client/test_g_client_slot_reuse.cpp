// A player slot taken again: a partner leaves through the server's drop,
// another joins the same slot, and the newcomer starts as a newcomer while
// nothing in the world still holds the one who left, mid-level and across a
// restart of the level or a new level.
#include "tests/game/client/g_client_fixture.h"   // first: it brings the system headers

#include <functional>
#include <string>

#include "game/weapon/g_combat.h"
#include "server/sv_local.h"
#include "vehicles/vehicles.h"

using namespace gclienttest;

namespace
{
enum
{
    SLOT = 1,       // the slot the partners take in turn
    LISTENER = 2,   // a partner who stays
};

// One thing the leaving partner had: set up on him and his world, then
// checked on the newcomer in the same slot and on that world.
struct SlotCase
{
    const char *name;
    std::function<void(GameEntity *departing)> setUp;
    std::function<void(GameEntity *newcomer)> check;
};

class SlotReuseTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        savedState = sv.state;
        sv.state = SS_GAME;   // the game hears of a drop while a level runs
        ASSERT_EQ("", ConnectRemote(LISTENER));
    }
    void TearDown() override
    {
        sv.state = savedState;
        ClientTest::TearDown();
    }

    // The partner of the slot leaves as a disconnect drops him; the frame's
    // time-outs then free the zombie slot.
    static void Leave()
    {
        SV_DropClient(SLOT, "EXE_DISCONNECTED");
        SV_FreeClientSlot(SLOT);
        ASSERT_EQ(0, g_entities[SLOT].inUse);
        ASSERT_EQ(CLIENT_FREE, g_clients[SLOT].connected);
    }

    // A fresh partner, from another address, in the slot.
    void Join()
    {
        ASSERT_EQ("", ConnectRemote(SLOT, "\\name\\Newcomer", 77));
        ASSERT_EQ(1, g_entities[SLOT].inUse);
    }

    int savedState = 0;
};

// A vehicle record whose driver's seat holds the player, as a link leaves it.
GameEntity *DrivenVehicle(GameEntity *driver)
{
    Vehicle *record = nullptr;
    for (Vehicle &v : g_vehicles)
    {
        if (v.entNum == VEH_ENTNUM_NONE)
        {
            record = &v;
            break;
        }
    }
    if (!record)
        return nullptr;
    GameEntity *vehicle = G_Spawn();
    record->entNum = vehicle->s.number;
    record->infoIndex = 0;
    for (int32_t &occupant : record->occupant)
        occupant = VEH_ENTNUM_NONE;
    record->occupant[VEH_SEAT_DRIVER] = driver->s.number;
    record->flags |= VEH_FLAG_DRIVER;
    vehicle->vehicle = record;
    vehicle->s.lerp.eFlags |= VEH_ENT_EF_RIDDEN;
    EntHandle_SetEnt(&vehicle->ownerNum, driver);
    EntHandle_SetEnt(&driver->ownerNum, vehicle);
    driver->client->ps.eFlags |= VEH_EF_SEATED;
    driver->client->ps.viewlocked_entNum = vehicle->s.number;
    return vehicle;
}

void FreeVehicle(GameEntity *vehicle)
{
    vehicle->vehicle->entNum = VEH_ENTNUM_NONE;
    vehicle->vehicle = nullptr;
    G_FreeEntity(vehicle);
}

TEST_F(SlotReuseTest, ANewcomerInALeftSlotFindsNothingOfTheOneBefore)
{
    GameEntity *held = nullptr;
    GameEntity *other = nullptr;
    GameEntity *gun = nullptr;
    GameEntity *vehicle = nullptr;
    GameEntity *grenade = nullptr;
    GameEntity *victim = nullptr;
    GameHudElem *hud = nullptr;
    int handlesFree = 0;
    const SlotCase cases[] = {
        {"the entity he held the use key on",
         [&](GameEntity *departing)
         {
             handlesFree = EntHandle_FreeCount();
             held = G_Spawn();
             EntHandle_SetEnt(&departing->client->useHoldEnt, held);
         },
         [&](GameEntity *newcomer)
         {
             EXPECT_EQ(handlesFree, EntHandle_FreeCount()) << "every link record came back";
             EXPECT_EQ(nullptr, EntHandle_GetEnt(&newcomer->client->useHoldEnt));
             // The newcomer holds the key on another entity: the old one's free leaves that alone.
             other = G_Spawn();
             EntHandle_SetEnt(&newcomer->client->useHoldEnt, other);
             G_FreeEntity(held);
             EXPECT_EQ(other, EntHandle_GetEnt(&newcomer->client->useHoldEnt));
             EntHandle_SetEnt(&newcomer->client->useHoldEnt, nullptr);
             G_FreeEntity(other);
         }},
        {"the gun he manned", [&](GameEntity *departing) { gun = MannedGun(departing); },
         [&](GameEntity *newcomer)
         {
             EXPECT_EQ(0, gun->active) << "the gun is free for the next user";
             EXPECT_EQ(nullptr, EntHandle_GetEnt(&gun->ownerNum));
             EXPECT_EQ(0, newcomer->client->ps.eFlags & EF_TURRET_ACTIVE);
             gun->turret = nullptr;
             G_FreeEntity(gun);
         }},
        // A spectator's state is a copy of the followed player's, gun and all.
        {"the gun of the partner he followed",
         [&](GameEntity *departing)
         {
             gun = MannedGun(&g_entities[LISTENER]);
             departing->client->sessionState = SESSION_SPECTATOR;
             departing->client->followClient = LISTENER;
             departing->client->ps = g_clients[LISTENER].ps;
         },
         [&](GameEntity *)
         {
             EXPECT_EQ(1, gun->active) << "the partner is still on his gun";
             EXPECT_EQ(&g_entities[LISTENER], EntHandle_GetEnt(&gun->ownerNum));
             EXPECT_EQ(EF_TURRET_ACTIVE, g_clients[LISTENER].ps.eFlags & EF_TURRET_ACTIVE);
             EntHandle_SetEnt(&gun->ownerNum, nullptr);
             g_entities[LISTENER].active = 0;
             g_clients[LISTENER].ps.eFlags &= ~EF_TURRET_ACTIVE;
             gun->turret = nullptr;
             G_FreeEntity(gun);
         }},
        {"the vehicle he drove", [&](GameEntity *departing) { vehicle = DrivenVehicle(departing); },
         [&](GameEntity *newcomer)
         {
             ASSERT_NE(nullptr, vehicle);
             const Vehicle *record = vehicle->vehicle;
             for (int seat = 0; seat < VEH_SEAT_COUNT; ++seat)
                 EXPECT_NE(newcomer->s.number, record->occupant[seat]) << "seat " << seat;
             EXPECT_EQ(0, record->flags & VEH_FLAG_DRIVER);
             EXPECT_EQ(nullptr, EntHandle_GetEnt(&vehicle->ownerNum));
             EXPECT_EQ(0, vehicle->s.lerp.eFlags & VEH_ENT_EF_RIDDEN);
             EXPECT_EQ(nullptr, EntHandle_GetEnt(&newcomer->ownerNum));
             FreeVehicle(vehicle);
         }},
        {"the soldier he hurt",
         [&](GameEntity *departing)
         {
             victim = G_Spawn();
             victim->sentient = Sentient_Alloc();
             ASSERT_NE(nullptr, victim->sentient);
             victim->sentient->ent = victim;
             victim->sentient->team = SENTIENT_TEAM_AXIS;
             victim->sentient->attacker = departing;
         },
         [&](GameEntity *newcomer)
         {
             EXPECT_NE(newcomer, victim->sentient->attacker) << "the newcomer hurt nobody";
             EXPECT_EQ(nullptr, victim->sentient->attacker);
             G_FreeEntity(victim);
         }},
        // The frame's notifies go by what the slot's state showed last frame.
        {"the weapon state of his last frame",
         [&](GameEntity *departing)
         {
             PlayerState &ps = departing->client->ps;
             ps.weaponstate = WEAPON_FIRING;
             ps.weapFlags |= 0x40;   // night vision on
             G_ClientNotifies(departing);
         },
         [&](GameEntity *newcomer)
         {
             gframetest::g_scriptLog.clear();
             G_ClientNotifies(newcomer);
             EXPECT_TRUE(gframetest::g_scriptLog.empty()) << "first: " << gframetest::g_scriptLog[0];
         }},
        {"the mute of another partner", [&](GameEntity *) { SV_SetClientVoiceFlags(LISTENER, SLOT, true, true); },
         [&](GameEntity *)
         {
             EXPECT_TRUE(SV_ClientHearsVoiceFrom(LISTENER, SLOT));
             EXPECT_TRUE(SV_ClientHearsVoiceFrom(SLOT, LISTENER));
         }},
        // What outlives him holds nobody: the grenade he threw stays in the
        // world without an owner, not with the newcomer as its owner.
        {"the grenade he threw",
         [&](GameEntity *departing)
         {
             grenade = G_Spawn();
             EntHandle_SetEnt(&grenade->ownerNum, departing);
             EntHandle_SetEnt(&grenade->parent, departing);
         },
         [&](GameEntity *)
         {
             EXPECT_EQ(nullptr, EntHandle_GetEnt(&grenade->ownerNum));
             EXPECT_EQ(nullptr, EntHandle_GetEnt(&grenade->parent));
             G_FreeEntity(grenade);
         }},
        {"his own hud element and record",
         [&](GameEntity *departing)
         {
             hud = HudElem_Alloc(SLOT);
             departing->client->score = 12;
             departing->client->kills = 4;
             g_combatTallies[SLOT] = {3, 7};
         },
         [&](GameEntity *newcomer)
         {
             EXPECT_EQ(HE_TYPE_FREE, hud->elem.type);
             EXPECT_EQ(0, newcomer->client->score);
             EXPECT_EQ(0, newcomer->client->kills);
             EXPECT_EQ(0, g_combatTallies[SLOT].deaths);
             EXPECT_EQ(0, g_combatTallies[SLOT].kills);
             EXPECT_STREQ("Newcomer", newcomer->client->clientState.name);
             EXPECT_STREQ("Newcomer", BG_GetServerClientInfo(SLOT)->name);
             ASSERT_NE(nullptr, newcomer->sentient);
             EXPECT_EQ(newcomer, newcomer->sentient->ent);
         }},
    };
    for (const SlotCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ("", ConnectRemote(SLOT));
        GameEntity *const ent = &g_entities[SLOT];
        Spawn(ent, 32.0f, 0.0f, 0.0f);
        c.setUp(ent);
        Leave();
        Join();
        c.check(ent);
        Leave();
    }
}

// A level that starts again, or another level, between the departure and
// the arrival: what the server keeps of the slots over it keeps nothing of
// the one who left.
TEST_F(SlotReuseTest, ANewcomerAfterTheLevelStartsAgainFindsNothingOfTheOneBefore)
{
    const struct
    {
        const char *name;
        bool restart;
    } levels[] = {
        {"a quick restart", true},
        {"a new level", false},
    };
    for (const auto &l : levels)
    {
        SCOPED_TRACE(l.name);
        ASSERT_EQ("", ConnectRemote(SLOT));
        SV_SetClientVoiceFlags(LISTENER, SLOT, true, true);
        g_clients[SLOT].score = 5;
        Leave();

        G_ShutdownGame(!l.restart);
        G_SetEntityTokenPosition(gframetest::kWorldOnly);
        const std::string error = scrload::Guarded(
            [&l]
            {
                SaveGame *save = nullptr;
                G_InitGame(1234, l.restart, "", false, false, &save);
            });
        ASSERT_EQ("", error);
        SV_ConnectLocalClient();

        Join();
        EXPECT_TRUE(SV_ClientHearsVoiceFrom(LISTENER, SLOT));
        EXPECT_EQ(0, g_clients[SLOT].score);
        EXPECT_STREQ("Newcomer", g_clients[SLOT].clientState.name);
        Leave();
    }
}
}   // namespace
