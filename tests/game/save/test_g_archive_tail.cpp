// The blocks at the end of segment 3 and in segment 5: the players'
// animation records, the server's baselines and entity cache, the timed
// radius damage as the segment's last block, a display object's hidden
// parts, and the loaded player's flags. Each comes back from a save, and
// each damaged value is refused.
#include "tests/game/save/g_archive_fixture.h"

#include "animation/animation.h"
#include "core/com_dobj.h"
#include "game/game.h"
#include "game/g_frame.h"
#include "server/server.h"

namespace archivetest
{
namespace
{
// The sizes and offsets count bytes of the written block, which holds selected ranges of a record
// packed together, so they are not offsets into ClientInfo. A change to the saved ranges moves
// them.
enum
{
    PLAYER_SELECTION = 1246,   // bytes of one player record's ranges
    ACTOR_SELECTION = 974,
    // Add the start of a player's selection to get a place in the block: for the second player
    // 1266 + 1164 = 2430.
    DOBJ_WEAPON_AT = 1164,     // within a player's selection
    CRATE_ENT = 71,
};

// A writer's bytes after segment 0's length, as a reader over them takes them.
std::vector<uint8_t> Written(void (*writer)(MemoryFile *))
{
    // The buffer is static to keep 128 KiB off the stack. The next call overwrites it, so the
    // function returns a copy of the used bytes.
    static uint8_t buffer[1 << 17];
    static MemoryFile out;
    MemFile_InitForWriting(&out, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    writer(&out);
    // The segment is closed before the copy, so the bytes form a complete memory file that a
    // reader can open, and offsets into them start 4 past the block's own.
    MemFile_EndSegment(&out);
    return std::vector<uint8_t>(buffer, buffer + out.pos);
}

// The place counts from the start of the bytes, segment length included, and the caller keeps all
// four bytes inside the vector. The copy goes through memcpy because packed places need not be
// aligned: the second player's selection starts at 1266.
void Put32(std::vector<uint8_t> &bytes, size_t at, int32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

// Gives the records distinct contents. Name, client number, spare word and yaw depend on the
// index, so a record that came back in another's slot would show.
void FillPlayerRecords()
{
    for (int c = 0; c < ANIM_CLIENT_COUNT; ++c)
    {
        ClientInfo *ci = BG_GetServerClientInfo(c);
        *ci = ClientInfo{};
        // Only the first two records are valid and the others are clear, which exercises both
        // values the reader accepts.
        ci->infoValid = c < 2;
        ci->clientNum = c;
        snprintf(ci->name, sizeof(ci->name), "Player%d", c);
        strcpy(ci->model, "body_ranger");
        strcpy(ci->attachModelNames[1], "head_ranger");
        strcpy(ci->attachTagNames[1], "j_head");
        ci->team = 2;
        ci->oldTeam = 3;
        ci->spareWords[6] = 11 + c;
        ci->lerpMoveDir = 45.0f;
        ci->playerAngles = Vec3{10, 20 + (float)c, 0};
        ci->dobjDirty = 1;
        ci->controllers[7] = Vec3{0, 0, 4.5f};
        // Bit 40 lies in the upper half of the 64-bit condition, so a save that kept only the low
        // 32 bits would bring back 0.
        ci->clientConditions[ANIM_COND_MOVETYPE] = 1ull << 40;
        ci->dobjWeapon = 0;
        ci->stanceTransitionTime = 5400;
    }
}

// The records' saved fields come back; the animation layers' entries and the
// tree are the level's own, never a save's.
TEST_F(ArchiveTest, ThePlayersAnimationRecordsComeBackAndTheirPointersStayTheLevels)
{
    BuildLevel();
    FillPlayerRecords();
    PlayerAnimScriptData *shared = G_GetServerAnimScriptData();
    shared->time = 4950;
    shared->frametime = 50;
    static ClientInfo saved[ANIM_CLIENT_COUNT];
    // The expected values are copied out before the save, because the loop below wipes the live
    // records.
    memcpy(saved, shared->clientinfo, sizeof(saved));
    // The sum is 16 + 4 * 1246 + 32 * 974 = 36168 bytes, and the segment length brings the written
    // vector to 36172. A change to the ranges stops the build here before the offsets used by the
    // refusal test go stale.
    static_assert(CLIENT_INFOS_SIZE == 16 + 4 * PLAYER_SELECTION + 32 * ACTOR_SELECTION, "the ranges' sizes");
    ASSERT_EQ((size_t)CLIENT_INFOS_SIZE + 4, Written(G_WriteClientInfos).size());
    const std::vector<uint8_t> image = Save();
    // Only the addresses of these two matter, as marks to compare after the load. They are static
    // because the records still point at them when the test returns.
    static XAnimTree levelTree;
    static int layerEntry;
    for (int c = 0; c < ANIM_CLIENT_COUNT; ++c)
    {
        ClientInfo *ci = BG_GetServerClientInfo(c);
        *ci = ClientInfo{};
        ci->pXAnimTree = &levelTree;
        ci->legs.animation = &layerEntry;
    }
    // With the times cleared, 4950 and 50 can only come back from the image.
    shared->time = shared->frametime = 0;
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(4950, shared->time);
    EXPECT_EQ(50, shared->frametime);
    for (int c = 0; c < ANIM_CLIENT_COUNT; ++c)
    {
        const ClientInfo &ci = *BG_GetServerClientInfo(c);
        EXPECT_EQ(saved[c].infoValid, ci.infoValid) << c;
        EXPECT_EQ(c, ci.clientNum);
        EXPECT_STREQ(saved[c].name, ci.name);
        EXPECT_STREQ("head_ranger", ci.attachModelNames[1]);
        EXPECT_STREQ("j_head", ci.attachTagNames[1]);
        EXPECT_EQ(3, ci.oldTeam);
        EXPECT_EQ(11 + c, ci.spareWords[6]);
        EXPECT_FLOAT_EQ(20.0f + (float)c, ci.playerAngles.y);
        EXPECT_FLOAT_EQ(4.5f, ci.controllers[7].z);
        EXPECT_EQ(1ull << 40, ci.clientConditions[ANIM_COND_MOVETYPE]);
        EXPECT_EQ(5400, ci.stanceTransitionTime);
        EXPECT_EQ(&levelTree, ci.pXAnimTree);
        EXPECT_EQ(&layerEntry, ci.legs.animation);
    }
}

// Damages one field of the second player's record at a time and expects the reader to name the
// fault and store nothing. The undamaged block is read last, which shows that the refusals came
// from the damage.
TEST_F(ArchiveTest, APlayerAnimationRecordTheAnimationCodeCouldNotUseIsRefused)
{
    FillPlayerRecords();
    const std::vector<uint8_t> written = Written(G_WriteClientInfos);
    // This is 4 bytes of segment length, 16 bytes ahead of the records and the first player's
    // 1246, so 1266. The second record is used so that the reader has already passed a good one
    // when it meets the fault.
    const size_t second = 4 + 16 + PLAYER_SELECTION;   // the second player's selection
    struct Case
    {
        size_t at;
        int32_t value;
        const char *message;
    } cases[] = {
        {second + 0, 2, "a player animation record that is neither valid nor clear"},
        {second + 8, 4, "a player animation record of no client"},
        {second + 8, -1, "a player animation record of no client"},
        {second + DOBJ_WEAPON_AT, 9999, "a player animation record weapon outside the weapon table"},
        {second + DOBJ_WEAPON_AT, -1, "a player animation record weapon outside the weapon table"},
    };
    for (const Case &c : cases)
    {
        std::vector<uint8_t> damaged = written;
        Put32(damaged, c.at, c.value);
        // The block holds 5400 for this field, so a reader that stored records before checking
        // them would replace the 77.
        BG_GetServerClientInfo(1)->stanceTransitionTime = 77;
        EXPECT_TRUE(ReadsOrRefuses(G_LoadClientInfos, damaged.data(), (int)damaged.size(), c.message)) << c.message;
        EXPECT_EQ(77, BG_GetServerClientInfo(1)->stanceTransitionTime) << "a refused block keeps the records";
    }
    std::vector<uint8_t> unended = written;
    // Filling the whole field leaves no zero byte in it, so the name would run on into whatever
    // follows.
    memset(unended.data() + second + 72, 'x', CLIENTINFO_MODEL_SIZE);   // the model
    EXPECT_TRUE(ReadsOrRefuses(G_LoadClientInfos, unended.data(), (int)unended.size(),
                               "a player animation record name without its end"));
    // One missing byte at the very end is enough for a refusal.
    std::vector<uint8_t> cut(written.begin(), written.end() - 1);
    EXPECT_TRUE(ReadsOrRefuses(G_LoadClientInfos, cut.data(), (int)cut.size(), "a cut-short block"));
    EXPECT_TRUE(ReadsOrRefuses(G_LoadClientInfos, (void *)written.data(), (int)written.size(), nullptr));
}

// Builds the same record for a number each time, so a test can compare a loaded baseline with a
// fresh one. Fields not set here are zero, which the whole-record memcmp relies on. Client number
// 4 is the highest accepted, as 5 is refused below.
EntityState BaselineOf(int num)
{
    EntityState s{};
    s.number = num;
    s.eType = 5;
    s.index = 30 + num;
    s.clientNum = 4;
    return s;
}

// Empties both tables: the present flag of each entity number, and the entity cache. The baseline
// contents stay behind, since the flag alone says whether one counts. Tests call it first so that
// cache entries number from 1, and last so that the next test finds none.
void ClearBaselines()
{
    for (int num = 0; num < MAX_GENTITIES; ++num)
        SV_SvEntityForNum(num)->baselinePresent = 0;
    SV_ClearSpawnerBaselines();
}

// Baselines by entity number with what they keep of their entity, and the
// entity cache in its order, come back; the level's own are gone.
TEST_F(ArchiveTest, TheBaselinesAndTheEntityCacheComeBackFromTheSave)
{
    BuildLevel();
    ClearBaselines();
    // 1023 is the last entity number in range, so the list is tested up to its end.
    for (int num : {7, 40, 1023})
    {
        SvEntity *svEnt = SV_SvEntityForNum(num);
        svEnt->baselinePresent = 1;
        svEnt->baseline = BaselineOf(num);
        svEnt->baselineShared = SvBaselineShared{0x10, {1u, 2u}, Vec3{-8, -8, 0}, Vec3{8, 8, 72}};
    }
    EntityState cached = BaselineOf(0);
    cached.eType = 17;
    // Adding returns the entry's position counted from 1. The entries differ only in index, 30 and
    // then 99, so their order can be checked after the load.
    ASSERT_EQ(1, SV_AddSpawnerBaseline(cached));
    cached.index = 99;
    ASSERT_EQ(2, SV_AddSpawnerBaseline(cached));
    const std::vector<uint8_t> image = Save();
    ClearBaselines();
    // The load must drop both of these: entity 41's flag goes back to 0, and the cache count is 2
    // and not 3.
    SV_SvEntityForNum(41)->baselinePresent = 1;   // one of the level's own
    SV_AddSpawnerBaseline(BaselineOf(0));
    ASSERT_EQ(-1, LoadImage(image).code);
    for (int num : {7, 40, 1023})
    {
        const SvEntity *svEnt = SV_SvEntityForNum(num);
        ASSERT_EQ(1, svEnt->baselinePresent) << num;
        const EntityState expected = BaselineOf(num);
        EXPECT_EQ(0, memcmp(&svEnt->baseline, &expected, sizeof(EntityState))) << num;
        EXPECT_EQ(2u, svEnt->baselineShared.clientMask[1]);
        EXPECT_FLOAT_EQ(72.0f, svEnt->baselineShared.absmax.z);
    }
    EXPECT_EQ(0, SV_SvEntityForNum(41)->baselinePresent);
    ASSERT_EQ(2, SV_GetSpawnerBaselineCount());
    EXPECT_EQ(99, SV_GetSpawnerBaseline(2)->index);
    EXPECT_EQ(17, SV_GetSpawnerBaseline(1)->eType);
    ClearBaselines();
}

// Writes a list of one baseline, then a cache of one entry, and changes single words in each.
// Values outside the table are refused, and so are values inside it that contradict the record or
// the order.
TEST_F(ArchiveTest, ABaselineOrCacheEntryOutsideItsTableIsRefused)
{
    ClearBaselines();
    SvEntity *svEnt = SV_SvEntityForNum(40);
    svEnt->baselinePresent = 1;
    svEnt->baseline = BaselineOf(40);
    const std::vector<uint8_t> baselines = Written(G_WriteBaselines);
    // The parts are the segment length, the entity number, the 316-byte record and a closing word,
    // 328 bytes in all. The number therefore stands at 4 and the record at 8, as the cases below
    // assume.
    ASSERT_EQ((size_t)4 + 4 + 316 + 4, baselines.size());
    const struct
    {
        size_t at;
        int32_t value;
        const char *message;
    } cases[] = {
        {4, 1024, "G_LoadGame: entitynum out of range (1024, MAX = 1024)"},
        {4, -3, "G_LoadGame: entitynum out of range (-3, MAX = 1024)"},
        {4, 41, "a baseline that is not the one its number names"},
        {8 + offsetof(EntityState, clientNum), 5, "a baseline of a client outside the client slots"},
        {8 + offsetof(EntityState, clientNum), -1, "a baseline of a client outside the client slots"},
    };
    for (const auto &c : cases)
    {
        std::vector<uint8_t> damaged = baselines;
        Put32(damaged, c.at, c.value);
        EXPECT_TRUE(ReadsOrRefuses(G_LoadBaselines, damaged.data(), (int)damaged.size(), c.message)) << c.message;
    }
    // Five bytes take away the closing word and the last byte of the record.
    std::vector<uint8_t> cut(baselines.begin(), baselines.end() - 5);
    // Being static, the file can be used by the lambda below without a capture.
    static MemoryFile in;
    MemFile_InitForReading(&in, cut.data(), (int)cut.size(), false, MEMFILE_PLAIN);
    EXPECT_EQ(ERR_DROP, testerrors::RaiseOf([] { G_LoadBaselines(&in); }).code) << "cut short";

    ClearBaselines();
    SV_AddSpawnerBaseline(BaselineOf(0));
    const std::vector<uint8_t> cache = Written(G_WriteEntityCache);
    ASSERT_EQ((size_t)4 + 4 + 280 + 4, cache.size());
    const struct
    {
        int32_t index;
        const char *message;
    } cacheCases[] = {
        {0, nullptr},
        {350, "G_LoadEntityCache: entitynum out of range (350, MAX = 350)"},
        {-2, "G_LoadEntityCache: entitynum out of range (-2, MAX = 350)"},
        {1, "an entity cache entry out of its order"},
    };
    for (const auto &c : cacheCases)
    {
        std::vector<uint8_t> damaged = cache;
        Put32(damaged, 4, c.index);
        EXPECT_TRUE(ReadsOrRefuses(G_ReadEntityCache, damaged.data(), (int)damaged.size(), c.message))
            << (c.message ? c.message : "read whole");
    }
    ClearBaselines();
}

// The level's bookkeeping (the timed radius damage) closes segment 3, and a
// load leaves none of the level's own records beside the save's.
TEST_F(ArchiveTest, TheTimedRadiusDamageIsSegmentThreesLastBlockAndReplacesTheLevels)
{
    BuildLevel();
    G_ClearTimedRadiusDamage();
    g_timedRadiusDamage[0] = TimedRadiusDamage{Vec3{1, 2, 3}, 9000, 400.0f, 15, 500, 4, -1};
    g_timedRadiusDamageCount = 1;
    const std::vector<uint8_t> image = Save();
    const std::vector<size_t> segments = Segments(image);
    // Segment 4 starts where segment 3 ends. With one record the block's tail is a 4-byte count
    // and then 36 bytes of record, so the count lies 40 bytes before the end.
    const size_t end = segments[4];
    int32_t count;
    memcpy(&count, image.data() + end - 40, 4);
    EXPECT_EQ(1, count);
    EXPECT_EQ(0, memcmp(image.data() + end - 36, &g_timedRadiusDamage[0], 36));
    // Slot 5 lies past the saved count of 1. Its end time must read 0 after the load, so resetting
    // the count alone would not pass.
    g_timedRadiusDamage[5] = TimedRadiusDamage{Vec3{}, 99999, 1.0f, 1, 1, 1, -1};
    g_timedRadiusDamageCount = 6;
    ASSERT_EQ(-1, LoadImage(image).code);
    EXPECT_EQ(1, g_timedRadiusDamageCount);
    EXPECT_EQ(9000, g_timedRadiusDamage[0].endTime);
    EXPECT_EQ(0, g_timedRadiusDamage[5].endTime);
    G_ClearTimedRadiusDamage();
}

// A model entity's display object is made again by the load with the parts
// it hid; the loaded player is flagged crouched until his first move.
TEST_F(ArchiveTest, HiddenPartsComeBackWithTheDisplayObjectAndTheLoadedPlayerIsFlaggedCrouched)
{
    BuildLevel();
    PlaceModelEntity(CRATE_ENT, "crate_wood");
    DObj *obj = Com_GetServerDObj(CRATE_ENT);
    ASSERT_NE(nullptr, obj);
    // The words differ from one another and include a zero and a top bit, so a lost, swapped or
    // shifted word would show.
    const uint32_t hidden[DOBJ_PART_WORDS] = {0x5, 0, 0x100, 0x80000000u};
    memcpy(obj->hidePartBits, hidden, sizeof(hidden));
    GameEntity *player = Use(0, "player");
    player->client = &g_clients[0];
    g_clients[0].connected = 2;
    const std::vector<uint8_t> image = Save();
    ASSERT_FALSE(image.empty());
    const testerrors::Raised raised = LoadImage(image);
    ASSERT_EQ(-1, raised.code) << raised.message;
    // The load makes the object anew, so the pointer from before it must not be used again.
    obj = Com_GetServerDObj(CRATE_ENT);
    ASSERT_NE(nullptr, obj);
    EXPECT_EQ(0, memcmp(hidden, obj->hidePartBits, sizeof(hidden)));
    EXPECT_TRUE(g_clients[0].ps.eFlags & EF_CROUCHING);

    // Segment 5 ends with the crate's tree end, its four words and the view
    // extras' byte; a tree state where the crate has no tree is refused.
    std::vector<uint8_t> damaged = image;
    ASSERT_EQ(0, damaged.back());
    // Counted back from the end: 1 byte of view extras, 16 bytes of hidden parts and the 2-byte
    // end mark, 19 in all. This holds only while the crate's is the last display object in the
    // segment.
    const size_t treeEnd = damaged.size() - 1 - 16 - 2;
    uint16_t end;
    memcpy(&end, damaged.data() + treeEnd, 2);
    // Confirms the offset before the damage; a wrong one would change some other value and the
    // refusal would prove nothing.
    ASSERT_EQ(XANIM_SAVE_END, end);
    damaged[treeEnd] = 3;
    EXPECT_EQ(ERR_DROP, LoadImage(damaged).code);
    damaged = image;
    damaged.back() = 1;
    EXPECT_EQ(ERR_DROP, LoadImage(damaged).code) << "view extras this build does not keep";
    // The clients and placed entities are shared with the other tests, so both are cleared here.
    memset(g_clients, 0, sizeof(g_clients));
    ForgetPlacedEntities({0, CRATE_ENT});
}
}   // namespace
}   // namespace archivetest
