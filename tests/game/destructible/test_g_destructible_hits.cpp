// Server destructibles on entities with display objects: the piece a direct
// hit struck from the hit model, a blast reaching each boned piece at its
// model's box, "dodamage" on one piece, the disabled piece labels and the
// client-only definitions that the server leaves alone.
#include "tests/game/g_dobj_test_support.h"

#include "game/destructible/g_destructible.h"
#include "tests/game/destructible/destructible_entity_fixture.h"
#include "game/weapon/g_combat.h"
#include "tests/support/test_console.h"

using namespace gdobjtest;

namespace
{
using namespace destructibletest;

enum
{
    CART = 40,
};

// The body ("turret": tag_barrel at (0, 10, 20), its forward axis +y) and
// three pieces: a gun at tag_barrel (health 40, two states, a box 8 long),
// a lid without a bone (health 30) and a plate at a bone the body lacks.
class DestructibleHitTest : public DObjEntityTest
{
protected:
    void SetUp() override
    {
        DObjEntityTest::SetUp();
        level.num_entities = 100;   // the events' entities come after these
        ClearServerDestructibles();
        AddModel("lid", {modeltest::Root("tag_origin")});
        XModel *body = G_GetModel(G_ModelIndex("turret"));
        gun = G_GetModel(G_ModelIndex("gun"));
        gun->mins = {-2, -3, -4};
        gun->maxs = {6, 3, 4};
        XModel *lid = G_GetModel(G_ModelIndex("lid"));
        memset(pieces, 0, sizeof(pieces));
        pieces[0].maxHealth = 1000;
        pieces[0].states[0].model = body;
        pieces[1].maxHealth = 40;
        pieces[1].states[0].model = gun;
        pieces[1].states[0].breakHealth = 0.5f;
        pieces[1].states[1].model = gun;
        pieces[1].attachBone = Tag("tag_barrel");
        pieces[1].pieceLabel = Scr_InternString("gun", kInst, 0);
        pieces[2].maxHealth = 30;
        pieces[2].states[0].model = lid;
        pieces[2].pieceLabel = Scr_InternString("lid", kInst, 0);
        pieces[3].maxHealth = 30;
        pieces[3].states[0].model = lid;
        pieces[3].attachBone = Tag("tag_missing");
        for (DestructiblePiece &p : pieces)
        {
            p.bulletDamageScale = 1.0f;
            p.explosiveDamageScale = 1.0f;
            p.damageEntity = 0.5f;
        }
        def = {"cart", nullptr, 4, pieces, 0};
        ServeDefinition(&def);
        MakeDestructible(Ent(CART));
    }
    void TearDown() override
    {
        FreeDestructibleOf(Ent(CART));
        DObjEntityTest::TearDown();
    }
    Destructible &Record() { return *Ent(CART).destructible; }
    // The events of this frame's temporary entities of that kind.
    static std::vector<const GameEntity *> Events(int event)
    {
        std::vector<const GameEntity *> found;
        for (const GameEntity &e : g_entities)
            if (e.inUse && e.s.eType == ET_EVENTS + event)
                found.push_back(&e);
        return found;
    }
    XModel *gun = nullptr;
    DestructiblePiece pieces[4];
    DestructibleDef def;
};

TEST_F(DestructibleHitTest, TheSetUpGivesTheBodyAndEachPieceWithAModel)
{
    ASSERT_NE(Ent(CART).destructible, nullptr);
    EXPECT_EQ(Record().entityNum, CART);
    EXPECT_EQ(Ent(CART).health, 1000);
    EXPECT_EQ(Ent(CART).model, G_ModelIndex("turret")) << "a loading level names the body's model";
    const DObj *obj = Com_GetServerDObj(CART);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->numModels, 4);
    EXPECT_STREQ(DObjGetModel(obj, 1)->name, "gun");
    EXPECT_STREQ(DObjGetModel(obj, 2)->name, "lid");
}

TEST_F(DestructibleHitTest, ADirectHitReachesThePieceOfTheHitModel)
{
    // The display object lists the body, then the pieces that show a model;
    // once the gun is gone the lid is model 1.
    const struct
    {
        int gunHealth, model, piece;
    } cases[] = {
        {40, 0, 0}, {40, -1, 0}, {40, 1, 1}, {40, 2, 2}, {40, 3, 3}, {40, 4, -1},
        {-1, 1, 2}, {-1, 2, 3}, {-1, 3, -1},
    };
    for (const auto &c : cases)
    {
        Record().pieceHealth[1] = (int16_t)c.gunHealth;
        EXPECT_EQ(c.piece, G_DestructibleFindHitPiece(&Ent(CART), c.model)) << c.gunHealth << " " << c.model;
    }
    Record().pieceHealth[1] = 40;

    const float point[3] = {0, 10, 20}, dir[3] = {0, 0, -5};
    // A bullet on model 1 wears the gun into its second state: half of it
    // reaches the cart, the clients hear of it once with the states.
    EXPECT_EQ(12, G_DestructibleDamage(&Ent(CART), nullptr, nullptr, dir, point, 25, MOD_RIFLE_BULLET, 1));
    EXPECT_EQ(15, Record().pieceHealth[1]);
    EXPECT_EQ(1000, Record().pieceHealth[0]);
    const std::vector<const GameEntity *> hits = Events(EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(CART, hits[0]->s.otherEntityNum);
    EXPECT_EQ(MOD_RIFLE_BULLET, hits[0]->s.eventParm);
    EXPECT_EQ(0xDu, hits[0]->s.partBits[0]) << "body, lid and plate in state 0";
    EXPECT_EQ(0x2u, hits[0]->s.partBits[1]) << "the gun in state 1";
    EXPECT_FLOAT_EQ(-1.0f, hits[0]->s.lerp.apos.trBase[2]) << "the direction of unit length";
    // A model past the pieces (a script attachment) takes nothing.
    EXPECT_EQ(0, G_DestructibleDamage(&Ent(CART), nullptr, nullptr, dir, point, 25, MOD_RIFLE_BULLET, 4));
    EXPECT_EQ(15, Record().pieceHealth[1]);
}

TEST_F(DestructibleHitTest, ABlastReachesABonedPieceAtItsModelsBox)
{
    // The barrel's frame: forward +y, left -x, up +z, at (0, 10, 20); the
    // gun's box runs -2..6 forward, -3..3 left, -4..4 up.
    const struct
    {
        float centre[3];
        float point[3];
    } cases[] = {
        {{100, 10, 20}, {3, 10, 20}},    // to the right: the box's right side
        {{0, 100, 20}, {0, 16, 20}},     // ahead: its front
        {{0, 11, 21}, {0, 11, 21}},      // inside: the centre itself
        {{-50, -50, -50}, {-3, 8, 16}},  // the corner nearest
    };
    for (const auto &c : cases)
    {
        float at[3];
        ASSERT_TRUE(G_DestructiblePiecePoint(&Ent(CART), 1, c.centre, at));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.point[k], at[k], 1e-3f) << c.centre[0] << " " << c.centre[1] << " " << k;
    }
    // A piece without a bone is reached at the entity's origin; a bone the
    // body lacks is not found.
    float at[3];
    const float centre[3] = {100, 100, 100};
    Ent(CART).currentOrigin = {0, 0, 0};
    ASSERT_TRUE(G_DestructiblePiecePoint(&Ent(CART), 2, centre, at));
    EXPECT_EQ(0.0f, at[0] + at[1] + at[2]);
    EXPECT_FALSE(G_DestructiblePiecePoint(&Ent(CART), 3, centre, at));

    // 40 units right of the barrel: 37 from the gun's box, 40 from the
    // lid's origin point; the plate is skipped with the message.
    testconsole::g_console.clear();
    const float blast[3] = {40, 0, 20};
    const float result =
        G_DestructibleRadiusDamage(&Ent(CART), blast, 100.0f, 0.0f, 100.0f, MOD_GRENADE_SPLASH, nullptr);
    EXPECT_EQ(-1, Record().pieceHealth[1]) << "the gun took (1 - 37/100) x 100 = 63";
    EXPECT_EQ(-1, Record().pieceHealth[2]) << "the lid (1 - 44.7/100) x 100 = 55";
    EXPECT_EQ(1000 - 55, Record().pieceHealth[0]);
    EXPECT_EQ(30, Record().pieceHealth[3]);
    EXPECT_NE(testconsole::g_console.find(
                  "ERROR: expected bone not found for destructible while calculating radius damage\n"),
              std::string::npos)
        << testconsole::g_console;
    EXPECT_GT(result, 0.0f);
    EXPECT_EQ(1u, Events(EV_DESTRUCTIBLE_EXPLOSION_HIT).size());
}

TEST_F(DestructibleHitTest, DoDamageOnOnePieceScalesByTheBulletScale)
{
    pieces[2].bulletDamageScale = 0.5f;
    const float point[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    const struct
    {
        int piece;
        float damage, result;
        int lidHealth;
    } cases[] = {
        {2, 10, 2.5f, 25},   // 5 on the lid, half of that for the cart
        {4, 10, 0, 25},      // past the pieces
        {-1, 10, 0, 25},
        {2, 100, 25, -1},    // the lid goes
    };
    for (const auto &c : cases)
    {
        EXPECT_FLOAT_EQ(c.result, G_DestructibleScriptDamage(&Ent(CART), c.piece, c.damage, point, dir, MOD_EXPLOSIVE))
            << c.piece << " " << c.damage;
        EXPECT_EQ(c.lidHealth, Record().pieceHealth[2]);
    }
    EXPECT_EQ(1u, Events(EV_DESTRUCTIBLE_BULLET_HIT).size()) << "one state change";
    // A scale past all reason from a definition file stays inside the int
    // range, for the piece and for the cart.
    pieces[3].bulletDamageScale = 1e30f;
    EXPECT_FLOAT_EQ(1e9f, G_DestructibleScriptDamage(&Ent(CART), 3, 10, point, dir, MOD_EXPLOSIVE));
    EXPECT_EQ(-1, Record().pieceHealth[3]);
    def.clientOnly = 1;
    EXPECT_EQ(0.0f, G_DestructibleScriptDamage(&Ent(CART), 0, 10, point, dir, MOD_EXPLOSIVE));
    EXPECT_EQ(1000, Record().pieceHealth[0]);
}

TEST_F(DestructibleHitTest, DisabledLabelsTakeTheirPiecesAwayAtOnce)
{
    G_DisableDestructiblePieces("LID");
    G_DisableDestructiblePieces("lid");
    ASSERT_EQ(1, G_GetDisabledDestructiblePieceCount());
    EXPECT_STREQ("lid", G_GetDisabledDestructiblePiece(0));
    EXPECT_EQ(nullptr, G_GetDisabledDestructiblePiece(1));
    EXPECT_EQ(-1, Record().pieceHealth[2]);
    const DObj *obj = Com_GetServerDObj(CART);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->numModels, 3) << "the cart was rebuilt without the lid";
    EXPECT_STREQ(DObjGetModel(obj, 2)->name, "lid") << "the plate's";
    // Enabling again keeps what is gone; a label no piece has rebuilds nothing.
    G_EnableAllDestructiblePieces();
    EXPECT_EQ(0, G_GetDisabledDestructiblePieceCount());
    G_DisableDestructiblePieces("wheel");
    EXPECT_EQ(-1, Record().pieceHealth[2]);
    EXPECT_EQ(40, Record().pieceHealth[1]);
}

// The list keeps labels of 63 characters: a longer one is refused whole, so
// that it never takes away a piece whose label is only its start.
TEST_F(DestructibleHitTest, ALabelTooLongForTheListDisablesNothing)
{
    const std::string fits(63, 'k');
    pieces[2].pieceLabel = Scr_InternString(fits.c_str(), kInst, 0);
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    G_DisableDestructiblePieces((fits + "s").c_str());
    Sys_SetConsoleCapture(nullptr);
    EXPECT_EQ(0, G_GetDisabledDestructiblePieceCount());
    EXPECT_EQ(30, Record().pieceHealth[2]);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("is too long; it is not kept")) << testconsole::g_console;
    G_DisableDestructiblePieces(fits.c_str());
    ASSERT_EQ(1, G_GetDisabledDestructiblePieceCount());
    EXPECT_EQ(fits, G_GetDisabledDestructiblePiece(0));
    EXPECT_EQ(-1, Record().pieceHealth[2]);
}

TEST_F(DestructibleHitTest, OnlyClientOnlyDefinitionsSpawnElsewhere)
{
    EXPECT_FALSE(G_DestructibleDefSpawnsElsewhere("cart"));
    def.clientOnly = 1;
    EXPECT_TRUE(G_DestructibleDefSpawnsElsewhere("cart"));
    EXPECT_FALSE(G_DestructibleDefSpawnsElsewhere(""));
}
}   // namespace
