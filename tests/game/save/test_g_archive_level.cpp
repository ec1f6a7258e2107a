// Segment 2's difficulty block and what a load gives back beside the
// records: the game skill and damage multiplier, a pending sound notify's
// event, and the client's user command from the server's record.
#include "tests/game/save/g_archive_fixture.h"

#include <string>

#include "core/dvar.h"
#include "game/g_targets.h"
#include "net/net.h"
#include "server/sv_client_local.h"
#include "tests/support/test_console.h"

namespace archivetest
{
namespace
{
const Dvar *SkillDvar()
{
    const Dvar *d = Dvar_FindVar("g_gameskill");
    return d ? d : Dvar_RegisterInt("g_gameskill", 1, 0, 3, 0x64, "test");
}
const Dvar *DamageDvar()
{
    const Dvar *d = Dvar_FindVar("player_damageMultiplier");
    return d ? d : Dvar_RegisterFloat("player_damageMultiplier", 1.0f, 0.0f, 1000.0f, 0x3000, "test");
}

// Where the block's two whole numbers stand in the image.
size_t FindPair(const std::vector<uint8_t> &image, int32_t first, int32_t second)
{
    const int32_t pair[2] = {first, second};
    for (size_t at = 0; at + sizeof(pair) <= image.size(); ++at)
    {
        if (!memcmp(image.data() + at, pair, sizeof(pair)))
            return at;
    }
    return std::string::npos;
}

TEST_F(ArchiveTest, TheGameSkillAndDamageMultiplierComeBackAndOutOfRangeOnesAreRefused)
{
    BuildLevel();
    Dvar_SetInt(SkillDvar(), 3, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(DamageDvar(), 777.5f, DVAR_SOURCE_INTERNAL);
    const std::vector<uint8_t> image = Save();
    const size_t at = FindPair(image, 3, 777);
    ASSERT_NE(std::string::npos, at);
    Dvar_SetInt(SkillDvar(), 0, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(DamageDvar(), 1.0f, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(3, SkillDvar()->current.integer);
    EXPECT_EQ(777.5f, DamageDvar()->current.value) << "the saved dvars keep the fraction";

    struct Case
    {
        size_t offset;
        int32_t value;
    } cases[] = {{0, 4}, {0, -1}, {4, 1001}, {4, -3}};
    for (const Case &c : cases)
    {
        std::vector<uint8_t> damaged = image;
        memcpy(damaged.data() + at + c.offset, &c.value, 4);
        EXPECT_EQ(ERR_DROP, LoadImage(damaged).code) << c.offset << " " << c.value;
        BuildLevel();
    }
    // A whole number that differs from the saved dvar sets the multiplier.
    std::vector<uint8_t> other = image;
    const int32_t twelve = 12;
    memcpy(other.data() + at + 4, &twelve, 4);
    ASSERT_EQ(-1, LoadImage(other).code);
    EXPECT_EQ(12.0f, DamageDvar()->current.value);
    Dvar_SetInt(SkillDvar(), 1, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(DamageDvar(), 1.0f, DVAR_SOURCE_INTERNAL);
}
// A sound still waiting for its length from the client is asked for again;
// one whose length is known is not.
TEST_F(ArchiveTest, APendingSoundNotifyGetsItsAddNotifyEventAgainAfterALoad)
{
    BuildLevel();
    GameEntity *helmet = &g_entities[CHILD_ENT];
    helmet->soundNotify = Str("sounddone");
    helmet->soundAlias = 12;
    helmet->soundDuration = -1;
    GameEntity *barrel = &g_entities[DESTRUCTIBLE_ENT];
    barrel->soundNotify = Str("creak");
    barrel->soundAlias = 13;
    barrel->soundDuration = 800;
    const std::vector<uint8_t> image = Save();
    ASSERT_EQ(-1, LoadImage(image).code);
    const EntityState &s = g_entities[CHILD_ENT].s;
    const int slot = (s.eventSequence - 1) & (ENTITY_STATE_EVENT_SLOTS - 1);
    EXPECT_EQ(EV_SOUND_ALIAS_ADD_NOTIFY, s.events[slot]);
    EXPECT_EQ(12, s.eventParms[slot]);
    const EntityState &known = g_entities[DESTRUCTIBLE_ENT].s;
    const int knownSlot = (known.eventSequence - 1) & (ENTITY_STATE_EVENT_SLOTS - 1);
    EXPECT_FALSE(known.events[knownSlot] == EV_SOUND_ALIAS_ADD_NOTIFY && known.eventParms[knownSlot] == 13);
}

// The loaded client's command is the server's record of it, holding the
// weapons the save names.
TEST_F(ArchiveTest, AClientsCommandComesBackFromTheServersRecordWithTheSavedWeapons)
{
    BuildLevel();
    GameClient *client = &g_clients[0];
    client->connected = 2;
    client->cmd.buttons = 0x11;
    ServerClient *cl = SV_ClientSlot(0);
    ASSERT_NE(nullptr, cl);
    const std::vector<uint8_t> image = Save();
    cl->lastUsercmd = UserCmd{};
    cl->lastUsercmd.serverTime = 4950;
    cl->lastUsercmd.buttons = 0x4;
    cl->lastUsercmd.weapon = 77;
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(4950, client->cmd.serverTime);
    EXPECT_EQ(0x4, client->cmd.buttons);
    EXPECT_EQ(0, client->cmd.weapon) << "the saved weapon, not the server's";
    EXPECT_EQ(0, cl->lastUsercmd.weapon);
    *cl = ServerClient{};
    memset(g_clients, 0, sizeof(g_clients));
}
// A load starts the player's events afresh: the sequence, the ring and the
// two counters of what was handed to the entity state are all saved as zero,
// so the first event after the load hands its parameter on at once.
TEST_F(ArchiveTest, AClientsEventCountersComeBackZeroAndTheNextEventHandsItsParameterOn)
{
    BuildLevel();
    GameClient *client = &g_clients[0];
    client->connected = 2;
    client->ps.eventSequence = 57;
    client->ps.oldEventSequence = 57;
    client->ps.eventParmSequence = 57;
    for (int i = 0; i < PLAYER_STATE_EVENT_SLOTS; ++i)
    {
        client->ps.events[i] = 3;
        client->ps.eventParms[i] = 9;
    }
    const std::vector<uint8_t> image = Save();
    client->ps.oldEventSequence = 99;
    client->ps.eventParmSequence = 99;
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(0, client->ps.eventSequence);
    EXPECT_EQ(0, client->ps.oldEventSequence);
    EXPECT_EQ(0, client->ps.eventParmSequence);
    for (int i = 0; i < PLAYER_STATE_EVENT_SLOTS; ++i)
    {
        EXPECT_EQ(0, client->ps.events[i]) << i;
        EXPECT_EQ(0u, client->ps.eventParms[i]) << i;
    }
    BG_AddPredictableEventToPlayerstate(5, 42, &client->ps);
    EntityState es{};
    BG_PlayerStateToEntityState(&client->ps, &es, false);
    EXPECT_EQ(42, es.eventParm);
    *SV_ClientSlot(0) = ServerClient{};
    memset(g_clients, 0, sizeof(g_clients));
}

// The queued AI events and the level list are written empty, and a block
// that holds entries is refused; so is a weapon cue index past its pool or
// naming an entity that is not in the level.
TEST_F(ArchiveTest, TheLevelListsAreReadEmptyAndEntriesOrBadCueEntitiesAreRefused)
{
    struct Case
    {
        int at;   // which int32 of the block is changed
        int32_t value;
        const char *message;   // null: read whole
    } cases[] = {
        {-1, 0, nullptr},
        {0, 1, "queued AI events this build does not keep"},
        {0, -1, "a negative list count"},
        {1, 3, "a level list this build does not keep"},
        {2 + 31, 1025, "G_LoadWeaponCue: entity out of range (1025)"},
        {2 + 4, -1, "G_LoadWeaponCue: entity out of range (-1)"},
        {2 + 0, 1024, "a weapon cue entity that is not in the level"},
    };
    uint8_t written[256];
    static MemoryFile out;
    MemFile_InitForWriting(&out, written, sizeof(written), false, MEMFILE_PLAIN);
    G_WriteLevelLists(&out);
    MemFile_EndSegment(&out);
    ASSERT_EQ(4 + 34 * 4, out.pos);   // after segment 0's length
    for (const Case &c : cases)
    {
        int32_t block[1 + 34];
        memcpy(block, written, sizeof(block));
        if (c.at >= 0)
            block[1 + c.at] = c.value;
        EXPECT_TRUE(ReadsOrRefuses(G_ReadLevelLists, block, (int)sizeof(block), c.message))
            << (c.message ? c.message : "read whole");
    }
    // Cut short.
    static MemoryFile cut;
    MemFile_InitForReading(&cut, written, 10, false, MEMFILE_PLAIN);
    EXPECT_EQ(ERR_DROP, testerrors::RaiseOf([] { G_ReadLevelLists(&cut); }).code);

}

// The level's dropped weapons, each in its slot of the list that decides
// which old drop a new one clears away, come back on the same entities.
// Slots freed after the save come back too; a slot the save had empty stays
// empty.
TEST_F(ArchiveTest, TheDroppedWeaponsComeBackInTheirSlotsOfTheWeaponCue)
{
    BuildLevel();
    const struct
    {
        int slot;
        int num;
    } drops[] = {{0, 210}, {5, 211}, {31, 212}};
    for (const auto &d : drops)
    {
        memset(static_cast<void *>(&g_entities[d.num]), 0, sizeof(GameEntity));   // no record of a test before
        GameEntity *item = Use(d.num, "weapon_kar98k");
        item->s.eType = ET_ITEM;
        EntHandle_SetEnt(&level.entityHandles[d.slot], item);
    }
    const std::vector<uint8_t> image = Save();
    // Played on: the drops are picked up and a new one takes slot 7.
    for (const auto &d : drops)
        EntHandle_SetEnt(&level.entityHandles[d.slot], nullptr);
    EntHandle_SetEnt(&level.entityHandles[7], &g_entities[CHILD_ENT]);
    const testerrors::Raised loaded = LoadImage(image);
    ASSERT_EQ(-1, loaded.code) << loaded.message;
    for (int slot = 0; slot < LEVEL_ENTITY_HANDLES; ++slot)
    {
        const GameEntity *want = nullptr;
        for (const auto &d : drops)
            want = d.slot == slot ? &g_entities[d.num] : want;
        EXPECT_EQ(want, EntHandle_GetEnt(&level.entityHandles[slot])) << "slot " << slot;
    }
    // The handles are live: freeing a dropped weapon empties its slot.
    G_FreeEntity(&g_entities[211]);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&level.entityHandles[5]));

    // A save refused after the cue was read (its last byte, the view extras,
    // set) leaves no handle into the handle pool the refusal starts afresh.
    std::vector<uint8_t> refused = image;
    ASSERT_EQ(0, refused.back());
    refused.back() = 1;
    Sys_SetConsoleCapture([](const char *) {});
    ASSERT_EQ(ERR_DROP, LoadImage(refused).code);
    Sys_SetConsoleCapture(nullptr);
    for (int slot = 0; slot < LEVEL_ENTITY_HANDLES; ++slot)
        EXPECT_EQ(0, level.entityHandles[slot].number | level.entityHandles[slot].infoIndex) << "slot " << slot;
}

// The target list (what lock-on weapons aim at and the clients mark) is kept
// in its config strings, which the level's start reads back from the save
// before the game state; the loaded level holds the same targets in the same
// slots, and a target's entity freed later leaves the list.
TEST_F(ArchiveTest, TheTargetListComesBackFromItsConfigStringsOnTheLoadedEntities)
{
    BuildLevel();
    SV_ResetConfigstrings();
    Target_Init();
    TargetRecord &target = g_targets[3];
    target = TargetRecord{&g_entities[AXIS_ENT], Vec3{0, 0, 40}, 5, -1, TARGET_FLAG_ATTACK_MODE_TOP};
    g_entities[AXIS_ENT].flags |= FL_TARGET_LIST_REFERENCE;
    g_targetCount = 1;
    Target_WriteConfigString(3);
    const std::vector<uint8_t> image = Save();
    // The level's start empties the list; the saved config strings follow.
    for (TargetRecord &t : g_targets)
        t.entity = nullptr;
    g_targetCount = 0;
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(1, g_targetCount);
    EXPECT_EQ(3, Target_FindSlot(&g_entities[AXIS_ENT]));
    EXPECT_EQ(40.0f, g_targets[3].offset.z);
    EXPECT_EQ(5, g_targets[3].materialIndex);
    EXPECT_EQ(TARGET_FLAG_ATTACK_MODE_TOP, Target_GetAttackModeFlag(&g_entities[AXIS_ENT]));
    G_FreeEntity(&g_entities[AXIS_ENT]);
    EXPECT_EQ(0, g_targetCount);
    char info[SV_CONFIGSTRING_SIZE];
    SV_GetConfigstring(CS_TARGETS + 3, info, sizeof(info));
    EXPECT_STREQ("", info) << "the clients stop marking it";
    Target_Init();
}
// The level's script set the centre before the save and does not run again:
// the origin coding and the clients get it back from the level's record.
TEST_F(ArchiveTest, TheMapCentreComesBackToTheOriginCodingAndItsConfigString)
{
    SV_ResetConfigstrings();
    BuildLevel();
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    level.mapCenter = Vec3{200000.0f, -150000.0f, 1000.0f};
    const std::vector<uint8_t> image = Save();
    level.mapCenter = Vec3{0.0f, 0.0f, 0.0f};
    MSG_SetMapCenter(zero);   // as the level start leaves it
    SV_SetConfigstring(12, "");
    ASSERT_EQ(-1, LoadImage(image).code);
    float sent[3];
    MSG_GetMapCenter(sent);
    level.mapCenter = Vec3{0.0f, 0.0f, 0.0f};
    MSG_SetMapCenter(zero);
    EXPECT_EQ(200000.0f, sent[0]);
    EXPECT_EQ(-150000.0f, sent[1]);
    EXPECT_EQ(1000.0f, sent[2]);
    char text[64];
    SV_GetConfigstring(12, text, sizeof(text));
    EXPECT_STREQ("200000 -150000 1000", text);
}
}   // namespace
}   // namespace archivetest
