// The default game's soldier content as the build makes it: the model the
// model compiler writes from its description, with the tags the actor code
// and the weapons look up, and the soldier and animation scripts compiling
// in a level that has soldiers, a dog type and a traversal.
#include "tests/game/scr/g_scr_load_fixture.h"   // first: it brings the system headers

#include <fstream>
#include <sstream>
#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/weapon/g_bullet_local.h"
#include "game/weapon/g_combat.h"
#include "tests/animation/dobj_test_support.h"

namespace
{
std::string SourceText(const std::string &path)
{
    std::ifstream in(std::string(VRN_SOURCE_DIR "/data/") + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SoldierModelTest : public modeltest::DObjTest
{
};

TEST_F(SoldierModelTest, TheDefaultActorHasTheTagsOfASoldier)
{
    mw::ModelSource source;
    std::string error;
    ASSERT_TRUE(mw::ParseModelSource(SourceText("models/defaultactor.model"), &source, &error)) << error;
    std::string parts;
    for (const auto &file : mw::ModelSourceFiles(source, "defaultactor"))
    {
        modeltest::g_files[file.first] = file.second;
        if (file.first.rfind("xmodelparts/", 0) == 0)
            parts = file.second;
    }
    // Pinned: version 25, four bones below the one root, then the eye's
    // record (parent 0, at 4 0 64, no turn, six unused bytes).
    const unsigned char golden[] = {0x19, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(parts.size(), sizeof(golden));
    EXPECT_EQ(parts.substr(0, sizeof(golden)), std::string(reinterpret_cast<const char *>(golden), sizeof(golden)));

    XModel *model = Load("defaultactor");
    ASSERT_FALSE(XModelBad(model)) << Console();
    ASSERT_EQ(model->numBones, 5);
    const struct
    {
        const char *tag;
        float x, y, z;   // where the tag lies in the model
    } tags[] = {
        {"tag_origin", 0, 0, 0}, {"tag_eye", 4, 0, 64}, {"tag_weapon", 12, -8, 44},
        {"tag_flash", 44, -8, 48}, {"tag_inhand", 12, 8, 44},
    };
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ(BoneName(model, b), tags[b].tag);
        const Vec3 &at = model->baseMat[b].trans;
        EXPECT_NEAR(at.x, tags[b].x, 1e-3) << tags[b].tag;
        EXPECT_NEAR(at.y, tags[b].y, 1e-3) << tags[b].tag;
        EXPECT_NEAR(at.z, tags[b].z, 1e-3) << tags[b].tag;
    }
    EXPECT_FLOAT_EQ(model->boneInfo[0].bounds[1].z, 72) << "the body's hit box";

    // A bullet's trace meets the body's box: rifle and other bullets alike,
    // from in front at chest height, on the upper torso. A box of class
    // "none" on the root is never hit, so the bullets would pass through.
    Create({{model, 0, 0}});
    Pose(modeltest::kAllBones);
    for (int rifle : {1, 0})
    {
        WeaponDef weapon = {};
        weapon.rifleBullet = rifle;
        DObjTrace trace = {};
        trace.fraction = 1.0f;
        DObjTraceHitBoxes(&obj, {-200, 0, 40}, {200, 0, 40}, Bullet_HitLocationPriorities(&weapon), &trace);
        EXPECT_NEAR(trace.fraction * 400, 185, 0.01f) << "rifle " << rifle;
        EXPECT_EQ(trace.boneIndex, 0) << "rifle " << rifle;
        EXPECT_EQ(trace.partGroup, 4) << "the upper torso, rifle " << rifle;
    }
}

class SoldierScriptsTest : public gloadtest::LevelScriptTest
{
};

TEST_F(SoldierScriptsTest, TheSoldierAnimationAndTraversalScriptsLoadInALevelWithSoldiersAndDogs)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    files["animtrees/generic_human.atr"] = SourceText("zones/common/animtrees/generic_human.atr");
    files["animtrees/dog.atr"] = SourceText("zones/common/animtrees/dog.atr");
    std::vector<std::string> scripts = {"utility"};
    for (int i = 0; i < ANIMSCRIPT_NAMED_COUNT; ++i)
        scripts.push_back(Scr_GetAnimScriptName(i));
    for (const char *dog : {"combat", "death", "init", "pain", "move", "scripted", "stop", "flashed"})
        scripts.push_back(std::string("dog_") + dog);
    for (const std::string &name : scripts)
        files["animscripts/" + name + ".gsc"] = SourceText("zones/common/scripts/animscripts/" + name + ".gsc");
    for (const char *type : {"axis_soldier", "allies_soldier", "dog"})
        files[std::string("aitype/") + type + ".gsc"] = SourceText(std::string("zones/common/scripts/aitype/") + type + ".gsc");
    files["animscripts/traverse/ledge_drop.gsc"] = SourceText("zones/common/scripts/animscripts/traverse/ledge_drop.gsc");
    Write(files);
    entities = gloadtest::EntityString(
        gloadtest::Block("\"classname\" \"actor_axis_soldier\"") +
        gloadtest::Block("\"classname\" \"actor_allies_soldier\"") + gloadtest::Block("\"classname\" \"actor_dog\"") +
        gloadtest::Block("\"classname\" \"node_negotiation_begin\"\n\"animscript\" \"ledge_drop\""));
    ASSERT_EQ(Load().error, "");
    // The test level's traversal, under the name its begin node gives.
    EXPECT_NE(Hunk_FindDataForFile("ledge_drop", FILE_DATA_TRAVERSAL_SCRIPT), nullptr);
    static Actor human, dog;
    human.type = 0;
    dog.type = 1;
    for (int slot = 0; slot < ANIMSCRIPT_NAMED_COUNT; ++slot)
        EXPECT_NE(Actor_GetAnimScript(&human, slot)->func, 0) << Scr_GetAnimScriptName(slot);
    EXPECT_NE(Actor_GetAnimScript(&human, ANIMSCRIPT_SCRIPTED_INIT)->func, 0);
    for (int slot : {ANIMSCRIPT_COMBAT, ANIMSCRIPT_DEATH, ANIMSCRIPT_INIT, ANIMSCRIPT_PAIN, ANIMSCRIPT_MOVE,
                     ANIMSCRIPT_SCRIPTED, ANIMSCRIPT_STOP, ANIMSCRIPT_FLASHED})
        EXPECT_NE(Actor_GetAnimScript(&dog, slot)->func, 0) << slot;
    for (const char *type : {"axis_soldier", "allies_soldier", "dog"})
    {
        const AiTypeScripts *s = static_cast<const AiTypeScripts *>(Hunk_FindDataForFile(type, FILE_DATA_AITYPE_SCRIPTS));
        ASSERT_NE(s, nullptr) << type;
        EXPECT_TRUE(s->main && s->precache && s->spawner) << type;
    }
    // The pain and death scripts play the tree's pain and death animations.
    EXPECT_NE(files["animscripts/pain.gsc"].find("setflaggedanimknob(\"painanim\", %pain_front"), std::string::npos);
    EXPECT_NE(files["animscripts/death.gsc"].find("setflaggedanimknob(\"deathanim\", %death_front"), std::string::npos);
    EXPECT_NE(files["animscripts/dog_death.gsc"].find("setflaggedanimknob(\"deathanim\", %dog_death"), std::string::npos);
}
}   // namespace
