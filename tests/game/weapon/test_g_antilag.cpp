// Lag rewind: which shots are old enough and young enough to rewind, which
// clients move, and that the restore puts every origin back bit for bit.
#include "tests/game/client/g_client_think_fixture.h"

#include <string.h>

#include "game/weapon/g_antilag.h"
#include "server/sv_client_local.h"
#include "server/sv_commands_local.h"
#include "server/sv_local.h"

using namespace gthinktest;

namespace
{
// SetUp writes a known walk into the server's position history and TearDown empties it again. Each
// test picks a time inside that walk, rewinds, and compares the entities with the interpolated x.
// At age 200 the time falls on frame 5, so x is 50.1.
class AntilagTest : public ClientThinkTest
{
protected:
    void SetUp() override
    {
        ClientThinkTest::SetUp();
        if (!Dvar_FindVar("sv_fps"))
            Dvar_RegisterInt("sv_fps", 20, 10, 1000, 0, "Server frames per second");
        Dvar_SetIntByName("sv_fps", 20);
        Dvar_SetBool(gdvar.g_antilag, true);
        // The recording loop below overwrites svs.time, so its value is kept here for TearDown.
        savedServerTime = svs.time;
        for (int n = 1; n < ANTILAG_CLIENTS; ++n)
            Begin(n);
        for (int n = 0; n < ANTILAG_CLIENTS; ++n)
        {
            SV_ClientSlot(n)->state = SV_CS_ACTIVE;
            // An empty history means the ten frames recorded below are the only past a rewind can
            // find.
            SV_ClientSlot(n)->positions.count = 0;
            g_clients[n].ps.otherFlags = 4;
        }
        // Ten frames 50 ms apart: client n walks 10 units along x each frame
        // on its own line y = 100 n, at an origin that is not a round number.
        const int start = level.time - 450;
        for (int frame = 0; frame < 10; ++frame)
        {
            // The clock and the origins must both be set before SV_RecordClientPositions, which is
            // handed neither. The last frame lands on level.time itself, at x 90.1.
            svs.time = start + 50 * frame;
            for (int n = 0; n < ANTILAG_CLIENTS; ++n)
            {
                g_clients[n].ps.origin[0] = 10.0f * (float)frame + 0.1f;
                g_clients[n].ps.origin[1] = 100.0f * (float)n;
                g_clients[n].ps.origin[2] = 0.3f;
            }
            SV_RecordClientPositions();
        }
        for (int n = 0; n < ANTILAG_CLIENTS; ++n)
        {
            // The entities stand where the last frame left the players, so 90.1 is the x expected
            // after a restore. The origin has to be set before linking, because absmin follows
            // from it.
            g_entities[n].currentOrigin = {g_clients[n].ps.origin[0], g_clients[n].ps.origin[1], 0.3f};
            SV_LinkEntity(&g_entities[n]);
        }
    }
    void TearDown() override
    {
        for (int n = 0; n < ANTILAG_CLIENTS; ++n)
        {
            SV_ClientSlot(n)->positions.count = 0;
            SV_ClientSlot(n)->state = 0;
        }
        svs.time = savedServerTime;
        // The rewind cases change sv_fps and finish at 10.
        Dvar_SetIntByName("sv_fps", 20);
        ClientThinkTest::TearDown();
    }
    // Reads the entity, which the rewind moves, not the player state the history was recorded
    // from.
    static float X(int n) { return g_entities[n].currentOrigin.x; }

    int savedServerTime = 0;
};

// The lower limit is one server frame and is itself excluded: 50 ms at 20 fps, 100 ms at 10 fps.
// The upper limit of 400 ms is included. Age 51 lies 399 ms into the walk, 399 / 50 = 7.98 frames,
// hence x 79.9.
TEST_F(AntilagTest, OnlyShotsOlderThanAFrameAndAtMost400MsAreRewound)
{
    const struct
    {
        int fps;
        int age;
        bool rewound;
        float x;   // where client 1 is taken back to
    } cases[] = {
        {20, 400, true, 10.1f}, {20, 401, false, 0}, {20, 50, false, 0}, {20, 51, true, 79.9f},
        {20, 0, false, 0},      {20, -20, false, 0}, {10, 100, false, 0}, {10, 101, true, 69.9f},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.age << " ms");
        Dvar_SetIntByName("sv_fps", c.fps);
        const float absminBefore = g_entities[1].absmin.x;
        // The record is not initialised, so the test relies on the rewind to write the moved flags
        // even when it refuses the shot.
        AntilagRecord record;
        G_AntiLagRewindClientPositions(level.time - c.age, &record);
        EXPECT_EQ(c.rewound, record.moved[1] != 0);
        if (c.rewound)
        {
            EXPECT_NEAR(c.x, X(1), 0.001f);
            EXPECT_FLOAT_EQ(100.0f, g_entities[1].currentOrigin.y);
            EXPECT_TRUE(g_entities[1].linked);
            // The box must shift by as much as the origin: for age 400 that is 10.1 - 90.1, 80
            // units back.
            EXPECT_NEAR(absminBefore + c.x - 90.1f, g_entities[1].absmin.x, 0.01f) << "linked where it was moved to";
        }
        else
        {
            EXPECT_FLOAT_EQ(90.1f, X(1));
        }
        // Runs for refused shots too, where it must change nothing.
        G_AntiLagRestoreClientPositions(&record);
        EXPECT_FLOAT_EQ(90.1f, X(1));
    }
}

TEST_F(AntilagTest, ConnectingClientsAndSpectatorsNeverMove)
{
    // Both clients already have a full history from SetUp, so it is their state that keeps them in
    // place, not a missing past.
    g_clients[2].connected = CLIENT_CONNECTING;
    g_clients[3].sessionState = SESSION_SPECTATOR;
    AntilagRecord record;
    G_AntiLagRewindClientPositions(level.time - 200, &record);
    EXPECT_EQ(1, record.moved[0]);
    EXPECT_EQ(1, record.moved[1]);
    EXPECT_EQ(0, record.moved[2]);
    EXPECT_EQ(0, record.moved[3]);
    EXPECT_FLOAT_EQ(50.1f, X(0));
    EXPECT_FLOAT_EQ(90.1f, X(2));
    EXPECT_FLOAT_EQ(90.1f, X(3));
    // Each rewind is undone before the next, or the second record would save rewound origins as
    // the ones to restore.
    G_AntiLagRestoreClientPositions(&record);

    // A client the server keeps no past for stays where it is.
    SV_ClientSlot(1)->positions.count = 0;
    // The record is reused with moved[1] still 1 from the first rewind, so the 0 below shows that
    // the flag is written afresh.
    G_AntiLagRewindClientPositions(level.time - 200, &record);
    EXPECT_EQ(0, record.moved[1]);
    G_AntiLagRestoreClientPositions(&record);

    // Only the level's client slots are visited.
    level.maxclients = 1;
    G_AntiLagRewindClientPositions(level.time - 200, &record);
    EXPECT_EQ(1, record.moved[0]);
    EXPECT_EQ(0, record.moved[1] + record.moved[2] + record.moved[3]);
    G_AntiLagRestoreClientPositions(&record);
    level.maxclients = MAX_GAME_CLIENTS;
}

TEST_F(AntilagTest, RewindAndRestoreLeaveEveryOriginBitForBit)
{
    // Awkward values: what a subtraction and addition would not give back.
    const Vec3 odd[ANTILAG_CLIENTS] = {
        {90.1f, 1e-7f, 0.3f}, {-0.0f, 100.0f, 12345.678f}, {1.17549435e-38f, 200.1f, -7.7f}, {90.1f, 300.0f, 0.3f}};
    // Only the entities get these values; the history and the player states keep the walk. A
    // restore that took its origins from either would give client 1 an x of 90.1 instead of -0.0.
    for (int n = 0; n < ANTILAG_CLIENTS; ++n)
        g_entities[n].currentOrigin = odd[n];
    const Vec3 angles = g_entities[1].currentAngles;
    // All four ages are within the limits, so every client moves each time. 250 falls exactly on
    // frame 4, the others between two frames.
    for (int age : {60, 123, 250, 399})
    {
        AntilagRecord record;
        G_AntiLagRewindClientPositions(level.time - age, &record);
        EXPECT_EQ(4, record.moved[0] + record.moved[1] + record.moved[2] + record.moved[3]);
        EXPECT_EQ(0, memcmp(&angles, &g_entities[1].currentAngles, sizeof(angles))) << "only the origin moves";
        G_AntiLagRestoreClientPositions(&record);
        // memcmp tells -0.0 from 0.0, which a float comparison would call equal.
        for (int n = 0; n < ANTILAG_CLIENTS; ++n)
            EXPECT_EQ(0, memcmp(&odd[n], &g_entities[n].currentOrigin, sizeof(Vec3))) << n << " after " << age;
    }
}

TEST_F(AntilagTest, OffItMovesNobodyAndLeavesTheRecordAlone)
{
    Dvar_SetBool(gdvar.g_antilag, false);
    AntilagRecord record;
    // The fill makes any write to the record visible, and leaves every moved flag non-zero with
    // meaningless origins beside it for the restore further down.
    memset(&record, 0xab, sizeof(record));
    // With the dvar on, a shot of this age would take the clients back to x 50.1.
    G_AntiLagRewindClientPositions(level.time - 200, &record);
    for (int n = 0; n < ANTILAG_CLIENTS; ++n)
        EXPECT_FLOAT_EQ(90.1f, X(n));
    EXPECT_EQ(0xab, record.moved[0]);
    // The restore checks the dvar as well: a record that says "moved" is not obeyed.
    G_AntiLagRestoreClientPositions(&record);
    for (int n = 0; n < ANTILAG_CLIENTS; ++n)
        EXPECT_FLOAT_EQ(90.1f, X(n));
    // TearDown does not touch g_antilag, so the test switches it back on itself.
    Dvar_SetBool(gdvar.g_antilag, true);
}
}   // namespace
