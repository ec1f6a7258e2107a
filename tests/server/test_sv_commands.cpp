// Server commands as they are kept until clients connect: formatted, cut to
// a reliable slot's 511 characters, newest last.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "server/sv_local.h"

namespace
{
TEST(ServerCommandTest, KeepsTheNewestFormattedAndCut)
{
    SV_ClearSentCommands();
    EXPECT_EQ(SV_GetSentCommandCount(), 0);
    EXPECT_EQ(SV_GetSentCommand(0), nullptr);
    std::string longText(700, 'x');
    SV_SendServerCommand(nullptr, 0, "%s", longText.c_str());
    ASSERT_EQ(SV_GetSentCommandCount(), 1);
    EXPECT_EQ(strlen(SV_GetSentCommand(0)->text), 511u);
    EXPECT_EQ(SV_GetSentCommand(0)->reliable, 0);

    for (int i = 0; i < SV_SENT_COMMAND_KEEP + 5; ++i)
        SV_SendServerCommand(nullptr, 1, "%c %d %d", '#', 78, i);
    ASSERT_EQ(SV_GetSentCommandCount(), SV_SENT_COMMAND_KEEP);
    EXPECT_STREQ(SV_GetSentCommand(0)->text, "# 78 5");
    EXPECT_STREQ(SV_GetSentCommand(SV_SENT_COMMAND_KEEP - 1)->text, "# 78 68");
    EXPECT_EQ(SV_GetSentCommand(SV_SENT_COMMAND_KEEP), nullptr);
    SV_ClearSentCommands();
}
} // namespace
