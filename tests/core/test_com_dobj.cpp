// Display-object handle tables, animation-tree records and the decimal
// separator of the menus.
#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>
#include <windows.h>

#include <set>
#include <string>

#include "animation/animation.h"
#include "core/core.h"
#include "game/game.h"
#include "script/script.h"
#include "tests/support/test_errors.h"

namespace
{
using testerrors::Raised;
using testerrors::RaiseOf;

XModel **FakeModels()
{
    static XModel *models[2];
    return models;
}

XAnimTree *FakeTree()
{
    static XAnimTree tree;
    return &tree;
}

int g_ownPlayer = -1;

int FakeOwnPlayer(int)
{
    return g_ownPlayer;
}

class DObjTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mt_arenaBase[0])
            MT_InitArena(0);    // model lists come from the script memory tree
        Com_InitDObjs();
        g_ownPlayer = -1;
        Com_SetOwnPlayerQuery(FakeOwnPlayer);
    }

    void TearDown() override
    {
        Com_SetOwnPlayerQuery(nullptr);
        Com_InitDObjs();
    }

    static DObj *Server(int entnum) { return Com_ServerDObjCreate(entnum, FakeModels(), 2, FakeTree()); }
    static DObj *Client(int index) { return Com_ClientDObjCreate(index, FakeModels(), 2, FakeTree(), 0); }
};

TEST_F(DObjTest, CreateLookUpAndFreeInBothTables)
{
    DObj *server = Server(5);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Com_GetServerDObj(5), server);
    EXPECT_EQ(server->entnum, 6);
    EXPECT_EQ(server->flags, DOBJ_FLAG_SERVER);
    EXPECT_EQ(server->ownerClient, 255);
    EXPECT_EQ(server->tree, FakeTree());
    EXPECT_EQ(DObjGetModel(server, 1), FakeModels()[1]);
    EXPECT_EQ(server->numModels, 2);

    DObj *client = Client(5);
    ASSERT_NE(client, nullptr);
    EXPECT_NE(client, server);
    EXPECT_EQ(Com_GetClientDObj(0, 5), client);
    EXPECT_EQ(Com_GetServerDObj(5), server);   // separate tables
    EXPECT_EQ(client->entnum, 6);
    EXPECT_EQ(client->flags, 0);
    EXPECT_EQ(client->ownerClient, 0);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT - 2);

    // Entities without an object, and indexes outside the tables.
    EXPECT_EQ(Com_GetServerDObj(6), nullptr);
    EXPECT_EQ(Com_GetClientDObj(0, 6), nullptr);
    EXPECT_EQ(Com_GetClientDObj(1, 5), nullptr);
    EXPECT_EQ(Com_GetClientDObj(0, DOBJ_CLIENT_HANDLE_COUNT), nullptr);
    EXPECT_EQ(Com_GetServerDObj(-1), nullptr);
    Com_ClientDObjFree(6);
    Com_ServerDObjFree(6);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT - 2);

    Com_ClientDObjFree(5);
    EXPECT_EQ(Com_GetClientDObj(0, 5), nullptr);
    EXPECT_EQ(Com_GetServerDObj(5), server);
    EXPECT_EQ(client->models, nullptr);   // released with DObjFree
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT - 1);

    Com_ServerDObjFree(5);   // the server game's release
    EXPECT_EQ(Com_GetServerDObj(5), nullptr);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT);
    Com_ServerDObjFree(5);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT);
}

TEST_F(DObjTest, RoundRobinSkipsReleasedSlotsUntilTheSearchWraps)
{
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT);
    EXPECT_EQ(Com_GetLastDObjSlot(), 1);
    DObj *first = Server(0);
    EXPECT_EQ(Com_GetLastDObjSlot(), 2);
    Server(1);
    EXPECT_EQ(Com_GetLastDObjSlot(), 3);
    Server(2);
    EXPECT_EQ(Com_GetLastDObjSlot(), 4);

    Com_ServerDObjFree(1);          // slot 3
    DObj *next = Server(3);
    EXPECT_EQ(Com_GetLastDObjSlot(), 5);
    EXPECT_EQ(next - first, 3);     // pool order: slot 5 is three records past slot 2

    // A level reset drops everything and starts the search over.
    Com_InitDObjs();
    EXPECT_EQ(Com_GetServerDObj(0), nullptr);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT);
    EXPECT_EQ(Server(7), first);
}

// Fills the pool from both tables: every usable slot once, slot 0 never, the
// search wrapping from 3071 to 1. The creation that takes the last free slot
// builds its object and then raises "No free DObjs"; one after it finds no
// slot, raises and builds nothing; a released slot is then reused, and taking
// it raises again.
TEST_F(DObjTest, FillingThePoolUsesEverySlotButZeroThenRaises)
{
    DObj *first = Client(0);
    ASSERT_EQ(Com_GetLastDObjSlot(), 2);
    std::set<int> slots{2};
    int created = 1;
    for (int i = 1; i < DOBJ_CLIENT_HANDLE_COUNT; ++i, ++created)
    {
        DObj *obj = Client(i);
        EXPECT_EQ(obj - first, Com_GetLastDObjSlot() - 2);
        slots.insert(Com_GetLastDObjSlot());
    }
    int serverCount = DOBJ_USABLE_COUNT - created;
    for (int e = 0; e < serverCount; ++e)
    {
        Raised raised = RaiseOf(
            [&]
            {
                DObj *obj = Server(e);
                EXPECT_EQ(obj - first, Com_GetLastDObjSlot() - 2);
            });
        slots.insert(Com_GetLastDObjSlot());
        if (e + 1 < serverCount)
        {
            ASSERT_EQ(raised.code, -1) << "creation " << created + e + 1 << ": " << raised.message;
            continue;
        }
        // The 3071st creation: built in the last slot, then the error.
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, ERR_LITERAL_MARKER "No free DObjs");
        DObj *last = Com_GetServerDObj(e);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last - first, Com_GetLastDObjSlot() - 2);
        EXPECT_EQ(last->entnum, e + 1);
        EXPECT_EQ(last->flags, DOBJ_FLAG_SERVER);
        EXPECT_EQ(last->ownerClient, 255);
    }
    EXPECT_EQ(Com_GetLastDObjSlot(), 1);   // the last free slot, after the wrap
    EXPECT_EQ(Com_GetFreeDObjCount(), 0);
    EXPECT_EQ((int)slots.size(), DOBJ_USABLE_COUNT);
    EXPECT_EQ(*slots.begin(), 1);
    EXPECT_EQ(*slots.rbegin(), DOBJ_POOL_SIZE - 1);

    Raised full = RaiseOf([&] { Server(serverCount); });
    EXPECT_EQ(full.code, ERR_DROP);
    EXPECT_EQ(full.message, ERR_LITERAL_MARKER "No free DObjs");
    EXPECT_EQ(Com_GetServerDObj(serverCount), nullptr);
    EXPECT_EQ(Com_GetFreeDObjCount(), 0);

    // Every existing object is intact: the failed creation built nowhere.
    EXPECT_EQ(Com_GetClientDObj(0, 0), first);
    EXPECT_EQ(first->entnum, 1);

    DObj *released = Com_GetServerDObj(10);
    Com_ServerDObjFree(10);
    EXPECT_EQ(Com_GetFreeDObjCount(), 1);
    Raised reuse = RaiseOf([&] { Server(serverCount); });
    EXPECT_EQ(reuse.code, ERR_DROP);
    EXPECT_EQ(Com_GetServerDObj(serverCount), released);
    EXPECT_EQ(released->entnum, serverCount + 1);
    EXPECT_EQ(Com_GetFreeDObjCount(), 0);

    // A client creation that takes the last slot raises the same way.
    Com_ClientDObjFree(5);
    Raised client = RaiseOf([&] { Client(5); });
    EXPECT_EQ(client.code, ERR_DROP);
    EXPECT_EQ(client.message, ERR_LITERAL_MARKER "No free DObjs");
    EXPECT_NE(Com_GetClientDObj(0, 5), nullptr);
}

// The list form keeps each entry's ignore-collision flag and goes through
// the same slot and error handling.
TEST_F(DObjTest, TheListFormBuildsAServerObjectWithItsFlags)
{
    const DObjModel list[2] = {{FakeModels()[0], 0, 0}, {FakeModels()[1], 0, 1}};
    DObj *server = Com_ServerDObjCreate(9, list, 2, FakeTree());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(Com_GetServerDObj(9), server);
    EXPECT_EQ(server->entnum, 10);
    EXPECT_EQ(server->numModels, 2);
    EXPECT_EQ(server->ignoreCollision, 0x2u);
    EXPECT_EQ(server->flags, DOBJ_FLAG_SERVER);
    EXPECT_EQ(server->ownerClient, 255);
    EXPECT_EQ(server->tree, FakeTree());
    Raised bad = RaiseOf([&] { Com_ServerDObjCreate(-1, list, 2, FakeTree()); });
    EXPECT_EQ(bad.message, ERR_LITERAL_MARKER "Com_ServerDObjCreate: bad entity number -1");
    while (Com_AllocDObjSlot())
        ;
    Raised full = RaiseOf([&] { Com_ServerDObjCreate(11, list, 2, FakeTree()); });
    EXPECT_EQ(full.code, ERR_DROP);
    EXPECT_EQ(full.message, ERR_LITERAL_MARKER "No free DObjs");
    EXPECT_EQ(Com_GetServerDObj(11), nullptr);
}

TEST_F(DObjTest, CreationOutsideTheTableIsRefused)
{
    Raised server = RaiseOf([] { Server(DOBJ_SERVER_HANDLE_COUNT); });
    EXPECT_EQ(server.code, ERR_DROP);
    EXPECT_EQ(server.message, ERR_LITERAL_MARKER "Com_ServerDObjCreate: bad entity number 1024");
    Raised client = RaiseOf([] { Client(-1); });
    EXPECT_EQ(client.code, ERR_DROP);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT);
}

TEST_F(DObjTest, OwnPlayerEntityGetsTheLocalPlayerBit)
{
    g_ownPlayer = 42;
    EXPECT_EQ(Client(42)->flags, DOBJ_FLAG_LOCAL_PLAYER);
    EXPECT_EQ(Client(41)->flags, 0);
    EXPECT_EQ(Server(42)->flags, DOBJ_FLAG_SERVER);

    // Without a client game there is no own player.
    Com_SetOwnPlayerQuery(nullptr);
    EXPECT_EQ(Client(0)->flags, 0);
}

TEST_F(DObjTest, ResetClearsTheSkeletonsOfClientObjectsOnly)
{
    DObj *client = Client(2100);   // a client game's own object
    DObj *server = Server(3);
    for (DObj *obj : {client, server})
    {
        memset(&obj->skel, 0xab, sizeof(obj->skel));
        obj->hidePartBits[0] = 0x55;
    }
    Com_ResetClientDObjSkeletons();

    DObjSkeleton zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&client->skel, &zero, sizeof(zero)), 0);
    EXPECT_EQ(client->hidePartBits[0], 0x55u);
    EXPECT_EQ(server->skel.timeStamp, 0xababababu);
    EXPECT_EQ(server->skel.partBits[2][DOBJ_PART_WORDS - 1], 0xababababu);
}

TEST_F(DObjTest, AssetChangeKeepsEveryHandle)
{
    DObj *client = Client(1);
    DObj *server = Server(1);
    Com_DetachAllDObjs();
    Com_RebuildAllDObjs();
    EXPECT_EQ(Com_GetClientDObj(0, 1), client);
    EXPECT_EQ(Com_GetServerDObj(1), server);
    EXPECT_EQ(Com_GetFreeDObjCount(), DOBJ_USABLE_COUNT - 2);
}

TEST(AnimTreeRecord, AllocatedFromScriptInstanceZeroAndReturned)
{
    if (!mt_arenaBase[0])
        MT_InitArena(0);
    XAnim *list = reinterpret_cast<XAnim *>(0x1234);
    XAnimTree *a = Com_AllocAnimTree(list);
    XAnimTree *b = Com_AllocAnimTree(nullptr);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->anims, list);
    EXPECT_EQ(a->infoIndex, 0u);
    EXPECT_EQ(b->anims, nullptr);
    ptrdiff_t offset = reinterpret_cast<char *>(a) - mt_arenaBase[0];
    EXPECT_GT(offset, 0);
    EXPECT_EQ(offset % MT_NODE_SIZE, 0);

    // Returning both gives the blocks back: the same block comes out again.
    a->infoIndex = 7;   // released through the animation system first
    Com_FreeAnimTree(a);
    Com_FreeAnimTree(b);
    XAnimTree *again = Com_AllocAnimTree(list);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->infoIndex, 0u);
    Com_FreeAnimTree(again);
}

// Sets "loc_language" for one test and the C runtime's and the thread's
// locales when asked, restoring all of them afterwards.
class LocaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Dvar_IsInitialized())
            Dvar_Init();
        const Dvar *language = Dvar_FindVar("loc_language");
        if (!language || language->type != DVAR_TYPE_INT)
            Dvar_RegisterInt("loc_language", 0, 0, 14, DVAR_ARCHIVE | DVAR_LATCHED, "Language");
        savedLanguage = Dvar_GetInt("loc_language");
        savedNumeric = setlocale(LC_NUMERIC, nullptr);
        savedThreadLocale = GetThreadLocale();
    }

    void TearDown() override
    {
        setlocale(LC_NUMERIC, savedNumeric.c_str());
        SetThreadLocale(savedThreadLocale);
        SetLanguage(savedLanguage);
    }

    static void SetLanguage(int language)
    {
        Dvar_SetFromStringByName("loc_language", std::to_string(language).c_str(), DVAR_SOURCE_INTERNAL);
        ASSERT_EQ(Dvar_GetInt("loc_language"), language);
    }

    static std::string Format(float value)
    {
        char buffer[COM_FLOAT_TEXT_SIZE];
        memset(buffer, 'x', sizeof(buffer));
        Com_FormatFloatForLocale(value, buffer);
        return buffer;
    }

    int savedLanguage = 0;
    std::string savedNumeric;
    LCID savedThreadLocale = 0;
};

TEST_F(LocaleTest, SeparatorFollowsTheLanguage)
{
    const std::string commaLanguages = ",1,2,3,4,6,7,14,";
    for (int language = 0; language < 15; ++language)
    {
        SetLanguage(language);
        bool comma = commaLanguages.find("," + std::to_string(language) + ",") != std::string::npos;
        EXPECT_EQ(Com_GetLocaleDecimalPoint(), comma ? ',' : '.') << "language " << language;
    }
}

TEST_F(LocaleTest, FloatsHaveTwoDecimalsAndTheLanguageSeparator)
{
    struct Case
    {
        int language;
        float value;
        const char *text;
    };
    const Case cases[] = {
        {0, 0.5f, "0.50"},       {2, 0.5f, "0,50"},     {1, -3.14159f, "-3,14"}, {14, 1234.5f, "1234,50"},
        {5, 2.675f, "2.67"},     {8, 0.0f, "0.00"},     {6, 1.0f, "1,00"},       {0, -0.25f, "-0.25"},
        {3, 1e30f, "1000000015047466219876688855040,00"},
    };
    for (const Case &c : cases)
    {
        SetLanguage(c.language);
        EXPECT_EQ(Format(c.value), c.text) << "language " << c.language;
    }
}

// The process's C and thread locales do not decide the separator: with a
// German numeric locale English still shows '.', German ','.
TEST_F(LocaleTest, RuntimeLocaleDoesNotDecide)
{
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    if (!setlocale(LC_NUMERIC, "German_Germany.1252") && !setlocale(LC_NUMERIC, "German"))
        GTEST_SKIP() << "no German C locale";
    ASSERT_STREQ(localeconv()->decimal_point, ",");

    SetLanguage(0);
    EXPECT_EQ(Com_GetLocaleDecimalPoint(), '.');
    EXPECT_EQ(Format(0.5f), "0.50");
    SetLanguage(2);
    EXPECT_EQ(Com_GetLocaleDecimalPoint(), ',');
    EXPECT_EQ(Format(0.5f), "0,50");
}
} // namespace
