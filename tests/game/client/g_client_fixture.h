// A level started through G_InitGame over the least level scripts and a map
// of the world alone, with client 0 connected and begun as the local player
// (not yet spawned). Remote partners join slots 1 to 3 through the server's
// test connect; ClientSpawn places a player.
#pragma once

#include "tests/game/g_frame_fixture.h"   // first: it brings the system headers

#include <string.h>

#include <string>

#include "core/core.h"
#include "game/g_local.h"
#include "gameshared/weapon/bg_weapons.h"
#include "server/server.h"
#include "server/sv_client_local.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_sv_ring.h"

namespace gclienttest
{
inline const char kPlayerUserinfo[] = "\\name\\Player\\cg_predictItems\\1";

class ClientTest : public gframetest::GameFrameTest
{
protected:
    void SetUp() override
    {
        SV_ClearClientSlots();
        GameFrameTest::SetUp();
        testsvring::Clear();
        player = &g_entities[0];
        client = &g_clients[0];
        ConnectLocalPlayer();
    }
    // Before the level starts; a test's own override calls this one first.
    void BeforeInit() override
    {
        Scr_CreateConstStrings();   // the player's notifies and classname
    }
    void TearDown() override
    {
        GameFrameTest::TearDown();
        SV_ClearClientSlots();
    }

    // Slot 0 as the server connects it after a map spawn (the loopback
    // client, connected and begun), then given the user info.
    void ConnectLocalPlayer(const char *userinfo = kPlayerUserinfo)
    {
        SV_ConnectLocalClient();
        ASSERT_EQ(CLIENT_CONNECTED, client->connected);
        ASSERT_EQ(SV_CS_ACTIVE, SV_GetClientState(0));
        SV_SetUserinfo(0, userinfo);
    }

    // A remote partner in the slot: "" when it was admitted (and begun), else
    // the key it was refused with.
    std::string ConnectRemote(int clientNum, const char *userinfo = kPlayerUserinfo, uint8_t lastOctet = 0)
    {
        const uint8_t address[4] = {10, 0, 0, lastOctet ? lastOctet : (uint8_t)(clientNum + 1)};
        const char *refusal = SV_ConnectRemoteClient(clientNum, address, userinfo);
        return refusal ? refusal : "";
    }

    // Places a player through the client spawn.
    void Spawn(GameEntity *ent, float x = 0.0f, float y = 0.0f, float z = 0.0f, float yaw = 0.0f)
    {
        const float origin[3] = {x, y, z};
        const float angles[3] = {0.0f, yaw, 0.0f};
        ClientSpawn(ent, origin, angles);
    }

    GameEntity *player = nullptr;
    GameClient *client = nullptr;
};
// A client level whose weapon table starts empty: its weapons come only from
// the test's files (weapon files and scripts, LevelFiles()).
class WeaponFilesTest : public ClientTest
{
protected:
    virtual gloadtest::Files LevelFiles() const = 0;
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        BG_ClearWeaponDefs();
        bg_weaponTable.count = 0;
        levelFiles.Write(LevelFiles());
    }
};
// A gun the player mans: a turret record with enough for taking a player on
// and off, the player its owner and on it.
inline TurretInfo g_gunRecord;
inline GameEntity *MannedGun(GameEntity *gunner)
{
    GameEntity *gun = G_Spawn();
    g_gunRecord = TurretInfo{};
    g_gunRecord.userStance = -1;
    gun->turret = &g_gunRecord;
    gun->active = 1;
    gunner->active = 1;
    EntHandle_SetEnt(&gun->ownerNum, gunner);
    gunner->client->ps.eFlags |= EF_TURRET_ACTIVE;
    gunner->client->ps.viewlocked_entNum = gun->s.number;
    return gun;
}
}   // namespace gclienttest
