// Building the level's dynamic entities from maps written by our map writer:
// the lists and ids, the limit, the drop errors, the preset chain, names.
#include "tests/dynent/dynent_test_support.h"

using namespace dynenttest;

namespace
{
int g_effectA, g_effectB;   // effects the lookup is told of

// Writes one prop's entity. A model name that begins with '*' makes a dyn_brushmodel, so "*1" is
// inline model 1, and any other name makes a dyn_model. The keys in more follow model and origin,
// in the order given.
std::string Prop(const std::string &model, const std::string &origin, const Keys &more = {})
{
    Keys keys = {{"model", model}, {"origin", origin}};
    keys.insert(keys.end(), more.begin(), more.end());
    return Entity(model.size() && model[0] == '*' ? "dyn_brushmodel" : "dyn_model", keys);
}

TEST_F(DynEntTest, PropsAreSortedIntoTheModelAndBrushLists)
{
    AddModel("crate");
    AddModel("barrel", 12);
    std::string entities = Prop("xmodel/crate", "0 0 0") + Prop("*1", "8 0 0") + Prop("barrel", "16 0 0") +
                           Prop("XMODEL\\crate", "24 0 0", {{"spawnflags", "63"}}) + Prop("*1", "32 0 0");
    cmtest::Raised raised = Load(entities);
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntLists l = Lists();
    EXPECT_EQ(l.counts[DYNENT_COUNT_MAP_MODELS], 3);
    EXPECT_EQ(l.counts[DYNENT_COUNT_BRUSHES], 2);
    EXPECT_EQ(l.counts[DYNENT_COUNT_SERVER_MODELS], 3);
    EXPECT_EQ(l.counts[DYNENT_COUNT_SERVER_BRUSHES], 2);
    // Brush entities come first, then the model list with the extra slots after it.
    ASSERT_NE(l.defs[DYNENT_LIST_BRUSH], nullptr);
    EXPECT_EQ(l.defs[DYNENT_LIST_MODEL], l.defs[DYNENT_LIST_BRUSH] + 2);
    for (int i = 0; i < 2; ++i)
    {
        const DynEntDef &def = l.defs[DYNENT_LIST_BRUSH][i];
        EXPECT_EQ(def.brushModel, 1);
        EXPECT_EQ(def.model, nullptr);
        EXPECT_TRUE(def.flags & DYNENT_DEF_IN_BRUSH_LIST);
        EXPECT_EQ(def.contents, CM_InlineModelContents(1));
    }
    // One model's entities lie side by side; "xmodel/" names the same model.
    const DynEntDef *models = l.defs[DYNENT_LIST_MODEL];
    int crates = 0;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(models[i].model, nullptr);
        EXPECT_TRUE(models[i].flags & DYNENT_DEF_IN_MODEL_LIST);
        crates += !strcmp(models[i].model->name, "crate");
    }
    EXPECT_EQ(crates, 2);
    // Which model comes first is left open. With two crates and one barrel, the crates are
    // neighbours when the first pair or the last pair matches; crate, barrel, crate would fail
    // both.
    EXPECT_TRUE(models[0].model == models[1].model || models[1].model == models[2].model);
    // Spawn flag 16 makes no definition flag; the other five bits are kept.
    bool sawFlags = false;
    // The prop is found by its x of 24 because sorting may have moved it. Its spawn flags 63 are
    // 0x3F, and without 0x10 that leaves 0x2F, to which the list's own bit is added.
    for (int i = 0; i < 3; ++i)
        if (models[i].origin.x == 24)
            sawFlags = models[i].flags == (0x2F | DYNENT_DEF_IN_MODEL_LIST);
    EXPECT_TRUE(sawFlags);
    for (int i = 3; i < 3 + DYNENT_EXTRA_SLOTS; ++i)
        for (uint8_t slot : models[i].constraints)
            ASSERT_EQ(slot, DYNENT_CONSTRAINT_NONE) << i;

    // Ids: model-list indexes stand for themselves, brush index i is i + 3 + 256.
    EXPECT_EQ(DynEnt_MakeId(DYNENT_LIST_MODEL, 2), 2);
    // The ids of three map models and 256 extra slots run from 0 to 258, so brush index 1 becomes
    // 260.
    EXPECT_EQ(DynEnt_MakeId(DYNENT_LIST_BRUSH, 1), 1 + 3 + 256);
    EXPECT_EQ(DynEnt_GetDef(DynEnt_MakeId(DYNENT_LIST_BRUSH, 1)), &l.defs[DYNENT_LIST_BRUSH][1]);
    EXPECT_EQ(DynEnt_GetDef(3 + 255), &l.defs[DYNENT_LIST_MODEL][3 + 255]);   // the last extra slot
    // Id 261 would be brush index 2, one past the two brushes, so there is no definition to
    // return.
    EXPECT_EQ(DynEnt_GetDef(3 + 256 + 2), nullptr);
    EXPECT_EQ(DynEnt_GetDef(DYNENT_ID_NONE), nullptr);
    int list;
    uint16_t index;
    ASSERT_TRUE(DynEnt_SplitId(260, &list, &index));
    EXPECT_EQ(list, DYNENT_LIST_BRUSH);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(DynEnt_IndexOfDef(&l.defs[DYNENT_LIST_MODEL][1], &list, &index));
    EXPECT_EQ(list, DYNENT_LIST_MODEL);
    EXPECT_EQ(index, 1);
}

// With no map models, the extra slots alone make up the model list. Brush ids therefore begin at
// 256, and the model list still needs a real start: right after the two brush definitions.
TEST_F(DynEntTest, WithoutModelEntitiesTheModelListFollowsTheBrushes)
{
    cmtest::Raised raised = Load(Prop("*1", "0 0 0") + Prop("*1", "8 0 0"));
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntLists l = Lists();
    EXPECT_EQ(l.counts[DYNENT_COUNT_MAP_MODELS], 0);
    EXPECT_EQ(l.defs[DYNENT_LIST_MODEL], l.defs[DYNENT_LIST_BRUSH] + 2);
    EXPECT_EQ(DynEnt_MakeId(DYNENT_LIST_BRUSH, 0), 256);
    DynEntCl_SetViewOrigin({0, 0, 0});
    // The first spawned prop takes the first slot after the map's models. With no map models that
    // is index 0, and the id is the same number.
    EXPECT_EQ(DynEntCl_Spawn({0, 0, 0, 1}, nullptr, {5, 0, 0}, {}, {}, 0, nullptr), 0);
}

// Brush props need no model file; spawn flag 16 gives each a preset of its own without reading files.
std::string BrushProps(int count)
{
    std::string one = Prop("*1", "0 0 0", {{"spawnflags", "16"}});
    std::string text;
    text.reserve(one.size() * count);
    for (int i = 0; i < count; ++i)
        text += one;
    return text;
}

// The limit is tried on both sides: 4095 props load, and one more abandons the load with a message
// that gives both the number found and the limit.
TEST_F(DynEntTest, AMapHoldsAtMost4095Props)
{
    cmtest::Raised raised = Load(BrushProps(4095));
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(Lists().counts[DYNENT_COUNT_BRUSHES], 4095);
    EXPECT_EQ(DynEnt_GeneratedPresetCount(), 4095);   // one each, none past the props

    raised = Load(BrushProps(4096));
    EXPECT_EQ(raised.code, ERR_DROP);
    // The literal is split after \x15 because a hex escape takes in the hex digits that follow it:
    // joined to "Found", the F would be read as part of the number.
    EXPECT_EQ(raised.message, "\x15"
                              "Found [4096] Dyn Entities, Max is [4095]\n");
}

// Each case puts one fault into a prop, and the whole message is compared, so a fault caught under
// another check's name fails the test too.
TEST_F(DynEntTest, BadPropsAbandonTheLoad)
{
    AddModel("crate");
    AddModel("nolod", 16, -1);
    FX_AddDynEntEffect("fx/burst", (EffectDef *)&g_effectA);
    // The messages show what the loader has already done to a name: fx/gone.efx is reported as
    // fx/gone, gone.xpc as gone, and a prop with no model key as an empty name. Inline model *0 is
    // refused just like *7.
    struct Case
    {
        std::string entities, message;
    } cases[] = {
        {Prop("crate", "1 2 3", {{"type", "bogus"}}), "Invalid Dyn Entity type [bogus]\n"},
        {Prop("crate", "1 2 3", {{"type", "invalid"}}), "Invalid Dyn Entity type [invalid]\n"},
        {Prop("missing", "1 2 3"), "Couldn't find xmodel [missing] for Dyn Entity.\n"},
        {Entity("dyn_model", {{"origin", "0 0 0"}}), "Couldn't find xmodel [] for Dyn Entity.\n"},
        {Prop("nolod", "1 2 3"), "Dyn Entity xmodel [nolod] has no collision LOD set.\n"},
        {Prop("crate", "1 2 3", {{"destroyEfx", "fx/gone.efx"}}), "Couldn't find fx [fx/gone] for Dyn Entity.\n"},
        {Prop("crate", "1 2 3", {{"destroyPieces", "gone.xpc"}}), "Couldn't find pieces [gone] for Dyn Entity.\n"},
        {Prop("*7", "1 2 3"), "Dyn Entity inline model [*7] does not exist\n"},
        {Prop("*0", "1 2 3"), "Dyn Entity inline model [*0] does not exist\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.message);
        cmtest::Raised raised = Load(c.entities);
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, "\x15" + c.message);
    }
}

TEST_F(DynEntTest, EffectAndPiecesNamesLoseTheirExtension)
{
    AddModel("crate");
    AddModel("chunk", 4);
    AddPieces("crate_pieces", "chunk");
    FX_AddDynEntEffect("fx/burst", (EffectDef *)&g_effectA);
    // The dot here is in the folder. If the name were cut there, the lookup would ask for "fx",
    // find no such effect and abandon the load.
    FX_AddDynEntEffect("fx.d/burst", (EffectDef *)&g_effectB);
    cmtest::Raised raised =
        Load(Prop("crate", "0 0 0", {{"destroyEfx", "fx/burst.efx"}, {"destroyPieces", "crate_pieces.xpc"}}) +
             Prop("crate", "8 0 0", {{"destroyEfx", "fx.d/burst"}}));
    ASSERT_EQ(raised.code, -1) << raised.message;
    const DynEntDef *defs = Lists().defs[DYNENT_LIST_MODEL];
    const DynEntDef &a = defs[0].origin.x == 0 ? defs[0] : defs[1];
    const DynEntDef &b = defs[0].origin.x == 0 ? defs[1] : defs[0];
    EXPECT_EQ(a.destroyFx, (EffectDef *)&g_effectA);
    ASSERT_NE(a.destroyPieces, nullptr);
    EXPECT_STREQ(a.destroyPieces->name, "crate_pieces");
    EXPECT_EQ(b.destroyFx, (EffectDef *)&g_effectB);   // a dot before the last separator is no extension
}

// Five keys times six names give thirty loads. The names climb to a parent folder, start with a
// separator or hold a colon, with both kinds of slash tried, and the error must give the key and
// the name unchanged.
TEST_F(DynEntTest, UnsafeNamesAreRefused)
{
    AddModel("crate");
    const char *keys[] = {"model", "physicsmodel", "destroyEfx", "destroyPieces", "physPreset"};
    const char *names[] = {"../crate", "..\\crate", "/crate", "\\crate", "c:crate", "a:b"};
    for (const char *key : keys)
    {
        for (const char *name : names)
        {
            SCOPED_TRACE(std::string(key) + " " + name);
            // The model key is written directly because Prop would add a model key of its own
            // beside it. The bad name stands behind "xmodel/", yet the message shows it without
            // that prefix, so the check has to look at what follows the prefix.
            std::string entities = !strcmp(key, "model")
                                       ? Entity("dyn_model", {{"model", std::string("xmodel/") + name}})
                                       : Prop("crate", "0 0 0", {{key, name}});
            cmtest::Raised raised = Load(entities);
            EXPECT_EQ(raised.code, ERR_DROP);
            EXPECT_EQ(raised.message, std::string("\x15"
                                                  "Dyn Entity ") +
                                          key + " [" + name + "] has a bad name\n");
        }
    }
}

TEST_F(DynEntTest, PresetsComeFromTheKeyTheModelGeneratedOrDefault)
{
    pw::Preset wood, metal, fallback;
    wood.mass = 100;
    metal.mass = 900;
    fallback.mass = 50;
    tree.Write("physic/wood", pw::WritePresetFile(wood));
    tree.Write("physic/metal", pw::WritePresetFile(metal));
    tree.Write("physic/default", pw::WritePresetFile(fallback));
    AddModel("crate", 16, 0, "wood");
    AddModel("plain");
    physfiletest::TakeConsole();
    // Each prop has its own x from 1 to 8, which serves as its name below. They try in turn: the
    // model's preset, a key over it, a key whose preset cannot be read, flag 16 twice on one
    // model, no preset on a model and on a brush, and flag 16 on a brush.
    cmtest::Raised raised =
        Load(Prop("crate", "1 0 0") + Prop("crate", "2 0 0", {{"physPreset", "metal"}}) +
             Prop("crate", "3 0 0", {{"physPreset", "gone"}}) + Prop("crate", "4 0 0", {{"spawnflags", "16"}}) +
             Prop("crate", "5 0 0", {{"spawnflags", "16"}}) + Prop("plain", "6 0 0") + Prop("*1", "7 0 0") +
             Prop("*1", "8 0 0", {{"type", "destruct"}, {"spawnflags", "16"}}));
    ASSERT_EQ(raised.code, -1) << raised.message;
    std::string console = physfiletest::TakeConsole();
    DynEntLists l = Lists();
    // Finds a prop by its x in either list, since loading sorts them. When no prop is there it
    // records a failure and returns the first model definition, because the reference has to refer
    // to something; the test then goes on.
    auto at = [&](float x) -> const DynEntDef &
    {
        for (int list = 0; list < 2; ++list)
        {
            int n = list == 0 ? l.counts[DYNENT_COUNT_MAP_MODELS] : l.counts[DYNENT_COUNT_BRUSHES];
            for (int i = 0; i < n; ++i)
                if (l.defs[list][i].origin.x == x)
                    return l.defs[list][i];
        }
        ADD_FAILURE() << "no prop at " << x;
        return l.defs[0][0];
    };
    EXPECT_STREQ(at(1).physPreset->name, "wood");
    EXPECT_STREQ(at(2).physPreset->name, "metal");
    EXPECT_STREQ(at(3).physPreset->name, "wood");   // a preset that cannot be read leaves the model's
    // Spawn flag 16: one generated preset of the model's name, shared, and a warning for each.
    ASSERT_NE(at(4).physPreset, nullptr);
    EXPECT_STREQ(at(4).physPreset->name, "crate");
    EXPECT_EQ(at(4).physPreset, at(5).physPreset);
    EXPECT_EQ(at(4).physPreset->mass, 0.0f);
    EXPECT_STREQ(at(4).physPreset->sndAliasPrefix, "");
    EXPECT_STREQ(at(8).physPreset->name, "2");   // without a model: the list's length
    // Three props carry flag 16 but two presets are made: one named "crate" for the props at 4 and
    // 5, and one for the brush at 8.
    EXPECT_EQ(DynEnt_GeneratedPresetCount(), 2);
    EXPECT_NE(console.find("WARNING: auto generating new PhysPreset for dynent [4.0,0.0,0.0] with preset [wood]\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("WARNING: auto generating new PhysPreset for dynent [5.0,0.0,0.0] with preset [wood]\n"),
              std::string::npos);
    EXPECT_EQ(console.find("for dynent [8.0"), std::string::npos);   // no preset found, no warning
    // None at all: "default", with an error naming the model when there is one.
    EXPECT_STREQ(at(6).physPreset->name, "default");
    EXPECT_STREQ(at(7).physPreset->name, "default");
    EXPECT_NE(
        console.find("ERROR: no physics preset specified for the DynEntity at [6.0,0.0,0.0] with xModel [plain]\n"),
        std::string::npos);
    EXPECT_NE(console.find("ERROR: no physics preset specified for the DynEntity at [7.0,0.0,0.0]\n"),
              std::string::npos);
}
}   // namespace

namespace
{
// The map description's statements write the entities with the keys their classes take, and refuse others.
TEST(DynEntMapSourceTest, StatementsWriteThePropAndJointEntities)
{
    const std::string head = "material concrete 0x100 0x1\nlight 0 0 0 0 0 0 0 0 0 0 1\nlight 1 0 0 0 0 0 0 0 0 0 1\n";
    mapwriter::MapSource source;
    std::string error;
    ASSERT_TRUE(mapwriter::ParseMapSource(head + "dynmodel crate origin \"1 2 3\" physPreset wood\n"
                                                 "dynbrushmodel 1 type destruct\n"
                                                 "pointconstraint target a target2 b\n"
                                                 "hingeconstraint min_angle -10 max_angle 10\n"
                                                 "rope target top distance 50 length_scale 2\n"
                                                 "infonull targetname top origin \"0 0 9\"\n",
                                          &source, &error))
        << error;
    const std::string &text = source.world.entities;
    // The first two texts are whole entities from brace to brace, so an extra key would break
    // them; the others are parts of entities. The model name gains "xmodel/" in front and the
    // brush number gains '*'.
    for (const char *expected :
         {"{\n\"classname\" \"dyn_model\"\n\"model\" \"xmodel/crate\"\n\"origin\" \"1 2 3\"\n\"physPreset\" \"wood\"\n}\n",
          "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"destruct\"\n}\n",
          "\"classname\" \"dyn_pointconstraint\"\n\"target\" \"a\"\n\"target2\" \"b\"\n",
          "\"classname\" \"dyn_hingeconstraint\"\n", "\"classname\" \"rope\"\n\"target\" \"top\"\n\"distance\" \"50\"\n",
          "\"classname\" \"info_null\"\n\"targetname\" \"top\"\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;

    struct Case
    {
        const char *line, *message;
    } bad[] = {
        {"dynmodel crate width 3\n", "line 4: 'dyn_model' takes no key 'width'"},
        {"rope model crate\n", "line 4: 'rope' takes no key 'model'"},
        {"infonull health 5\n", "line 4: 'info_null' takes no key 'health'"},
        {"pointconstraint target\n", "line 4: pointconstraint takes keys and values in pairs"},
        {"dynmodel\n", "line 4: dynmodel takes a model, then keys and values"},
        {"dynmodel crate classname rope\n", "line 4: 'dyn_model' takes no key 'classname'"},
    };
    // The error string is reused from case to case, so the parser must replace its text and not
    // add to it. A classname key is refused like an unknown one, since it would change the
    // entity's class.
    for (const Case &c : bad)
    {
        EXPECT_FALSE(mapwriter::ParseMapSource(head + c.line, &source, &error)) << c.line;
        EXPECT_EQ(error, c.message);
    }
}
} // namespace
