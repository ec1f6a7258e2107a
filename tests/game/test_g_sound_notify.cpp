// A second sound with a notify on one entity: a script waiting for the first
// notify is woken by it, with the error or without it.
#include "tests/script/scr_vm_test_support.h"
#include "tests/support/test_errors.h"

#include "game/g_local.h"
#include "tests/support/test_scr_strings.h"

using namespace scrvm;

namespace
{
class SoundNotifyScriptTest : public VmTest
{
protected:
    void TearDown() override
    {
        VmTest::TearDown();
        // The pool tests of this program find the constant strings again.
        testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        Scr_CreateConstStrings();
    }
};

TEST_F(SoundNotifyScriptTest, PendingNotifyIsSentWhenTheSecondSoundStarts)
{
    ASSERT_TRUE(Load("waiter() { self waittill(\"first_done\"); print(\"heard first\"); }\n", {"waiter"}));
    const ScrStringId first = Scr_InternString("first_done", g_inst, 0);
    const ScrStringId second = Scr_InternString("second_done", g_inst, 0);
    for (bool bothKeep : {true, false})
    {
        GameEntity &ent = g_entities[4];
        memset(&ent, 0, sizeof(ent));
        ent.s.number = 4;
        g_log.clear();
        Scr_FreeThread(Scr_ExecEntityThread(g_inst, 4, HandleOf("waiter"), 0, 0), g_inst);
        G_SetSoundNotify(&ent, 5, first, bothKeep);
        EXPECT_EQ("", g_log) << "nothing is pending yet";
        testerrors::Raised raised = testerrors::RaiseOf([&] { G_SetSoundNotify(&ent, 6, second, bothKeep); });
        Frames(1);
        EXPECT_NE(std::string::npos, g_log.find("heard first\n")) << g_log;
        EXPECT_EQ(bothKeep ? -1 : ERR_DROP, raised.code);
        EXPECT_EQ(second, ent.soundNotify);
        Scr_ReleaseString(ent.soundNotify, g_inst);
        ent.soundNotify = 0;
    }
    Scr_ReleaseString(first, g_inst);
    Scr_ReleaseString(second, g_inst);
}
} // namespace
