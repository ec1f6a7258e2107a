// Code position tables: with the developer flag every opcode's source
// positions are kept and found again from any byte of the opcode; without
// it nothing is kept.
#include "tests/script/scr_compile_test_support.h"

namespace
{
class ScrCodePosTest : public ScrDataTest
{
protected:
    void TearDown() override
    {
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        {
            Scr_EndCompile(inst);
            Scr_DropCodePosTables(inst);
            Scr_ForgetLoadTables(inst);
            Scr_SetDebugFlags(inst, false, false);
        }
        ScrDataTest::TearDown();
    }

    // The first source position recorded for the opcode holding the byte
    // at this offset of the program, -100 when there is none.
    static int SourceAt(int offset, int index = 0, int *flags = nullptr)
    {
        int pos = -100, f = 0;
        if (!Scr_FindSourcePos(SCRIPTINSTANCE_SERVER, Scr_GetProgramStart(SCRIPTINSTANCE_SERVER) + offset, index,
                               &pos, &f))
            return -100;
        if (flags)
            *flags = f;
        return pos;
    }
};

TEST_F(ScrCodePosTest, OpcodesMapBackToTheirSource)
{
    // 00 | f: 35 4f <g> 58 00 | g: 35 00
    const std::string text = "f() { g(); }\ng() {}";
    ScrCompileTest_Begin(SCRIPTINSTANCE_SERVER, true, false);
    ScrCompileResult r = ScrCompileTest_Add(SCRIPTINSTANCE_SERVER, text);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(ScrCompileTest_Expand(0, "00 35 4f{f:g} 58 00 35 00"), ScrCompileTest_Hex(r.code));
    const int call = (int)text.find('(', 4);
    int flags = 0;
    struct Case
    {
        int offset, index, pos;
    } cases[] = {
        {0, 0, 0},                                   // the file's leading opcode 0
        {1, 0, 0},                                   // parameters checked, at the function name
        {2, 0, call},                                // the call
        {3, 0, call},                                // a byte of its target: the call's
        {6, 0, call},
        {7, 0, call},                                // the result dropped: no record, the earlier opcode's
        {8, 0, (int)text.find('}')},                 // the end at the closing brace
        {9, 0, (int)text.find("\ng") + 1},           // the next function
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.pos, SourceAt(c.offset, c.index)) << c.offset;
    EXPECT_EQ(call, SourceAt(2, 0, &flags));
    EXPECT_EQ(SOURCEPOS_CALL, flags);
    EXPECT_EQ(SOURCEPOS_END_OF_FUNCTION, SourceAt(8, 1));
    EXPECT_EQ(-100, SourceAt(2, 1));                  // one record only
    EXPECT_EQ(-100, SourceAt(-1));                    // before the first opcode

    // Without the flag no table is kept.
    ScrCompileTest_Begin(SCRIPTINSTANCE_SERVER, false, false);
    ASSERT_TRUE(ScrCompileTest_Add(SCRIPTINSTANCE_SERVER, text).ok);
    EXPECT_FALSE(Scr_HasCodePosTables(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, Scr_GetSourcePosCount(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(-100, SourceAt(2));
}

TEST_F(ScrCodePosTest, PendingRecordsAreFilledLater)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrCompileTest_Begin(inst, true, false);
    ScrCompileState &cs = scr_compile[inst];
    uint8_t *code = Scr_EmitPlaceholder(inst, 8);
    auto record = [&](int offset, bool statementStart, int pos, int flags) {
        cs.lastOpcode = code + offset;
        cs.statementStart = statementStart;
        Scr_RecordSourcePos(inst, pos, flags);
    };
    record(0, true, SOURCEPOS_PENDING, 0);
    record(1, true, 10, 0);                      // not a statement start: leaves it pending
    record(2, false, 15, SOURCEPOS_STATEMENT);   // flag 1 dropped off a statement start
    record(3, true, 20, SOURCEPOS_STATEMENT);    // fills it
    record(4, true, 30, SOURCEPOS_STATEMENT);    // nothing pending any more
    record(5, true, SOURCEPOS_END_OF_FUNCTION, 0);
    record(5, true, 40, 0);                      // a second record of the same opcode

    auto at = [&](int offset, int index, int *flags) {
        int pos = -100;
        *flags = -1;
        Scr_FindSourcePos(inst, code + offset, index, &pos, flags);
        return pos;
    };
    int flags;
    EXPECT_EQ(20, at(0, 0, &flags));
    EXPECT_EQ(10, at(1, 0, &flags));
    EXPECT_EQ(15, at(2, 0, &flags));
    EXPECT_EQ(0, flags);
    EXPECT_EQ(20, at(3, 0, &flags));
    EXPECT_EQ(SOURCEPOS_STATEMENT, flags);
    EXPECT_EQ(30, at(4, 0, &flags));
    EXPECT_EQ(SOURCEPOS_END_OF_FUNCTION, at(5, 0, &flags));
    EXPECT_EQ(40, at(5, 1, &flags));
    Scr_FillPendingSourcePos(inst, 77);
    EXPECT_EQ(77, at(5, 0, &flags));
    EXPECT_EQ(SOURCEPOS_PATCHED, flags);
    Scr_FillPendingSourcePos(inst, 88);          // filled once only
    EXPECT_EQ(77, at(5, 0, &flags));

    // Taking back the last records drops the opcode's lookup when none is
    // left; its bytes then map to the opcode before.
    Scr_UnrecordSourcePos(inst);
    Scr_UnrecordSourcePos(inst);
    EXPECT_EQ(30, at(5, 0, &flags));
    EXPECT_EQ(5, Scr_GetSourcePosCount(inst));
}
} // namespace
