// Loose models name a physics preset and a constraints file; loading the
// model loads both (once a level) or leaves the field empty.
// The file-system helpers bring the system headers first.
#include "tests/physics/phys_file_test_support.h"

#include "tests/animation/model_test_support.h"
#include "tests/support/phys_file_damage.h"

using namespace physfiletest;

namespace
{
int g_frees;

void CountingFree(void *buffer)
{
    ++g_frees;
    modeltest::FreeFile(buffer);
}

// The model tests' file hooks and materials, over a file system for the
// physics files. The script strings stay open across tests: the file
// system's settings hold strings of the table, so it is never started anew.
class PhysModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.Start();
        modeltest::g_files.clear();
        modeltest::g_reads = 0;
        g_frees = 0;
        Com_InitHunkMemoryOfSize(16 << 20);
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        XModel_SetFileHooks(modeltest::ReadFile, CountingFree);
        XModel_SetMaterialHook(modeltest::RegisterMaterial);
    }

    void TearDown() override
    {
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        tree.Stop();
    }

    static XModel *Load(const char *name) { return XModelLoad(name, modeltest::Alloc, modeltest::Alloc); }
    static std::string Console() { return fstest::g_console; }

    void AddModel(const char *name, const char *preset, const char *constraints)
    {
        mw::ModelFile model = modeltest::SimpleModel(name, modeltest::TwoBones());
        model.physPreset = preset;
        model.physConstraints = constraints;
        mw::SurfsFile surfs;
        surfs.surfs = {modeltest::Square()};
        modeltest::AddModel(name, model, modeltest::TwoBones(), surfs);
    }

    PhysTree tree;
};

TEST_F(PhysModelTest, ModelsShareThePresetAndConstraintsTheyName)
{
    pw::Preset preset;
    preset.mass = 400;
    preset.sndAliasPrefix = "wood";
    tree.Write("physic/crate", pw::WritePresetFile(preset));
    pw::Constraints lid;
    lid.groups[0].type = "actuator";
    lid.groups[0].bone1Name = "j_spine";
    tree.Write("physconstraints/lid", pw::WriteConstraintsFile(lid));
    AddModel("crate_a", "crate", "lid");
    AddModel("crate_b", "crate", "");

    XModel *a = Load("crate_a");
    XModel *b = Load("crate_b");
    ASSERT_FALSE(XModelBad(a)) << Console();
    ASSERT_FALSE(XModelBad(b)) << Console();
    const PhysPreset *p = (const PhysPreset *)a->physPreset;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "crate");
    EXPECT_FLOAT_EQ(p->mass, 0.4f);
    EXPECT_STREQ(p->sndAliasPrefix, "wood");
    EXPECT_EQ(b->physPreset, a->physPreset);
    EXPECT_EQ(a->physPreset, Phys_LoadPreset("crate", Hunk_Alloc));
    const PhysConstraints *set = (const PhysConstraints *)a->physConstraints;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 2);
    EXPECT_STREQ(set->data[1].bone1Name, "j_spine");
    EXPECT_EQ(a->physConstraints, Phys_LoadConstraints("lid", nullptr));
    EXPECT_EQ(b->physConstraints, nullptr);
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(PhysModelTest, MissingFilesLeaveTheFieldsEmpty)
{
    AddModel("orphan", "gone", "lost");
    XModel *model = Load("orphan");
    ASSERT_FALSE(XModelBad(model)) << Console();
    EXPECT_EQ(model->physPreset, nullptr);
    EXPECT_EQ(model->physConstraints, nullptr);
    const std::string console = TakeConsole();
    EXPECT_NE(console.find("ERROR: Cannot find physics preset 'gone'.\n"), std::string::npos) << console;
    EXPECT_NE(console.find("ERROR: Cannot find physics constraints 'lost'.\n"), std::string::npos) << console;
}

// A model whose constraints file names an unknown type ends the level load,
// with every file buffer of the model given back first.
TEST_F(PhysModelTest, UnknownConstraintTypeEndsTheLoadWithTheFilesReleased)
{
    tree.Write("physconstraints/bad", "PHYSCONSTRAINTS\\c1_type\\spring");
    AddModel("broken", "", "bad");
    modeltest::Raised raised = modeltest::RaiseOf([] { XModelLoadFile("broken", modeltest::Alloc, modeltest::Alloc); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("Unknown constraint type [s]\n"), std::string::npos) << raised.message;
    EXPECT_EQ(g_frees, modeltest::g_reads);
}
}   // namespace
