// The animation-script sets a level load fills, as the actor code finds them:
// the 21 human entries, the "init" of "animscripts/scripted", and the eight
// dog entries a level with a dog type loads.
#include "tests/game/scr/g_scr_load_fixture.h"   // first: it brings the system headers

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"

namespace
{
class AnimScriptSlotTest : public gloadtest::LevelScriptTest
{
};

const struct
{
    int slot;
    const char *dogScript;   // null: dogs have no such script
} kDogSlots[] = {
    {ANIMSCRIPT_COMBAT, "dog_combat"}, {ANIMSCRIPT_DEATH, "dog_death"}, {ANIMSCRIPT_INIT, "dog_init"},
    {ANIMSCRIPT_PAIN, "dog_pain"},     {ANIMSCRIPT_MOVE, "dog_move"},   {ANIMSCRIPT_SCRIPTED, "dog_scripted"},
    {ANIMSCRIPT_STOP, "dog_stop"},     {ANIMSCRIPT_FLASHED, "dog_flashed"},
    {ANIMSCRIPT_COVER_LEFT, nullptr},  {ANIMSCRIPT_GRENADE_COWER, nullptr},
};

TEST_F(AnimScriptSlotTest, EachSpeciesFindsTheScriptOfEachSlot)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    for (const auto &d : kDogSlots)
    {
        if (d.dogScript)
            files[std::string("animscripts/") + d.dogScript + ".gsc"] = gloadtest::Marker("main", d.dogScript);
    }
    files["aitype/dog.gsc"] = "main()\n{\n}\nprecache()\n{\n}\nspawner()\n{\n}\n";
    Write(files);
    entities = gloadtest::EntityString(gloadtest::Block("\"classname\" \"actor_dog\""));
    ASSERT_EQ(Load().error, "");

    static Actor human, dog;
    human.type = 0;
    dog.type = 1;
    for (int slot = 0; slot < ANIMSCRIPT_NAMED_COUNT; ++slot)
    {
        AnimScript *entry = Actor_GetAnimScript(&human, slot);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Run(entry->func), Scr_GetAnimScriptName(slot)) << slot;
    }
    AnimScript *scriptedInit = Actor_GetAnimScript(&human, ANIMSCRIPT_SCRIPTED_INIT);
    ASSERT_NE(scriptedInit, nullptr);
    EXPECT_EQ(Run(scriptedInit->func), "scripted init");
    for (const auto &d : kDogSlots)
    {
        AnimScript *entry = Actor_GetAnimScript(&dog, d.slot);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Run(entry->func), d.dogScript ? d.dogScript : "(no function)") << d.slot;
    }
    // Outside the sets: no entry.
    EXPECT_EQ(Actor_GetAnimScript(&dog, ANIMSCRIPT_SCRIPTED_INIT), nullptr);
    EXPECT_EQ(Actor_GetAnimScript(&human, ANIMSCRIPT_NAMED_COUNT), nullptr);
    EXPECT_EQ(Actor_GetAnimScript(&human, -2), nullptr);
    human.type = 2;
    EXPECT_EQ(Actor_GetAnimScript(&human, ANIMSCRIPT_COMBAT), nullptr);
}
}   // namespace

namespace
{
// The file-data table outlives a fast restart; the second load lists the AI
// type's handles again and its record takes them.
TEST_F(AnimScriptSlotTest, ALoadAfterAnEarlierOneKeepsTheAiTypeRecordInStep)
{
    gloadtest::Files files = gloadtest::MinimalLevel();
    files["aitype/axis_soldier.gsc"] = gloadtest::Marker("main", "first main") + "precache()\n{\n}\nspawner()\n{\n}\n";
    Write(files);
    entities = gloadtest::EntityString(gloadtest::Block("\"classname\" \"actor_axis_soldier\"") +
                                       gloadtest::Block("\"classname\" \"actor_axis_soldier\""));
    ASSERT_EQ(Load().error, "");
    const AiTypeScripts *first = static_cast<const AiTypeScripts *>(Hunk_FindDataForFile("axis_soldier", FILE_DATA_AITYPE_SCRIPTS));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Run(first->main), "first main");

    files["aitype/axis_soldier.gsc"] = gloadtest::Marker("main", "second main") + "precache()\n{\n}\nspawner()\n{\n}\n";
    Write(files);
    ASSERT_EQ(Load().error, "");
    const AiTypeScripts *second = static_cast<const AiTypeScripts *>(Hunk_FindDataForFile("axis_soldier", FILE_DATA_AITYPE_SCRIPTS));
    EXPECT_EQ(second, first);
    EXPECT_EQ(Run(second->main), "second main");
}
}   // namespace
