// Seeded damage to the engine's own saved-game block and gamestate section
// of the test level: every damaged block either loads, leaving props the
// game can use, or is refused with the reader's message. The long runs are
// bench/fuzz_dynstate's.
#include <chrono>

#include "tests/dynent/dynent_level_support.h"
#include "tests/support/dynstate_damage.h"

using namespace dynenttest;

namespace
{
class StateMutationTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        LoadLevel();
        // Moved, awake, destroyed and spawned props, so that every field is in the blocks.
        Pose(0, 0).origin = {30, -20, 5};
        PhysObj *obj = Wake(0, 1);
        ASSERT_NE(obj, nullptr);
        obj->body->linearVelocity[0] = 12;
        Pose(0, 4).origin.z += 3;
        ASSERT_NE(Wake(0, 4), nullptr);
        Client(0, 2).flags = DYNENT_CL_ACTIVE;
        Client(0, 2).health = 0;
        DynEntCl_SetViewOrigin({0, 0, 0});
        DynEntCl_Spawn({0, 0, 0, 1}, Def(0, 0).model, {0, 0, 300}, {}, {}, 7, &g_cratePreset);
        saved = dynstatedamage::EngineSavedBlock();
        gamestate = dynstatedamage::EngineGameState();
        ASSERT_GT(gamestate.size(), 40u);
    }
    // Runs the reader on damaged copies of the block for the seeds; a fault
    // fails the test with its seed.
    template <typename Read, typename IsRefusal>
    void Run(const std::vector<uint8_t> &good, Read read, IsRefusal isRefusal, uint32_t seeds)
    {
        int loaded = 0, refused = 0;
        auto began = std::chrono::steady_clock::now();
        for (uint32_t seed = 1; seed <= seeds; ++seed)
        {
            testrandom::Random rng(seed);
            int kind;
            std::vector<uint8_t> bytes = dynstatedamage::Mutate(good, rng, &kind);
            bool fatal = rng.Below(2) != 0;
            DynEntCl_InitEntities();
            cmtest::Raised raised = cmtest::RaiseOf([&] { read(bytes, fatal); });
            if (raised.code == -1)
            {
                ++loaded;
                std::string wrong = dynstatedamage::CheckProps();
                ASSERT_EQ(wrong, "") << "seed " << seed << " (" << dynstatedamage::KindName(kind) << ")";
            }
            else
            {
                ++refused;
                ASSERT_EQ(raised.code, ERR_DROP) << "seed " << seed;
                ASSERT_TRUE(isRefusal(raised.message)) << "seed " << seed << ": " << raised.message;
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_LT(seconds, 60.0) << "the damaged blocks take too long";
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
    std::vector<uint8_t> saved, gamestate;
};

TEST_F(StateMutationTest, DamagedSavedBlocksLoadOrAreRefused)
{
    Run(
        saved, [](const std::vector<uint8_t> &b, bool fatal) { dynstatedamage::LoadSaved(b, fatal); },
        dynstatedamage::IsSaveRefusal, 400);
}

TEST_F(StateMutationTest, DamagedGameStatesLoadOrAreRefused)
{
    Run(
        gamestate, [](const std::vector<uint8_t> &b, bool) { dynstatedamage::ReadGameState(b); },
        dynstatedamage::IsGameStateRefusal, 400);
}
}   // namespace
