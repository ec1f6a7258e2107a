// The opcodes that only the script debugger writes, and bytes that are no
// opcode, through a hand-assembled code buffer that calls the compiled
// print builtin.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_inst;
using scrvm::g_log;
using scrvm::VmTest;

struct Assembler
{
    std::vector<uint8_t> code;
    void Op(int op)
    {
        code.push_back((uint8_t)op);
    }
    void U16(unsigned v)
    {
        code.push_back((uint8_t)v);
        code.push_back((uint8_t)(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            code.push_back((uint8_t)(v >> (8 * i)));
    }
    // print(top): one argument, builtin 0, result dropped.
    void Print()
    {
        Op(OP_CallBuiltin0 + 1);
        U16(0);
        Op(OP_Pop);
    }
};

TEST_F(VmTest, DebuggerOpcodes)
{
    // Registers print as builtin 0.
    ASSERT_TRUE(Load("main() { print(); }", {"main"}, true));
    ScrClassRecord &rec = scr_varPub[g_inst].classes[SCR_CLASS_ENTITY];
    rec.entArrayId = (uint16_t)Scr_AllocArray(g_inst);
    unsigned entity = Scr_GetEntityObject(5, g_inst, SCR_CLASS_ENTITY, 0);
    Scr_SetVariableValue(g_inst, {9, SCR_TYPE_INT}, Scr_GetVariable(g_inst, entity, 77));
    const unsigned localName = 600;

    Assembler a;
    a.Op(OP_CheckParamsUsed);
    a.Op(OP_CreateLocal);
    a.U16(localName);
    a.Op(OP_PushByte);
    a.code.push_back(5);
    a.Op(OP_SetLocal0);
    a.Op(OP_PushLocalByName);   // the local by its name: 5
    a.U16(localName);
    a.Print();
    a.Op(OP_TargetLocalByName);   // assigned through its name: 7
    a.U16(localName);
    a.Op(OP_PushByte);
    a.code.push_back(7);
    a.Op(OP_SetTarget);
    a.Op(0xFF);   // not an opcode: skipped
    a.Op(OP_Nop);
    a.Op(OP_ProfBegin);
    a.code.push_back(3);
    a.Op(OP_PushLocal0);
    a.Print();
    a.Op(OP_PushLocalByName);   // no such local: undefined
    a.U16(localName + 1);
    a.Print();
    a.Op(OP_TargetLocalByName);   // no such local: refused, the store goes nowhere
    a.U16(localName + 1);
    a.Op(OP_PushByte);
    a.code.push_back(8);
    a.Op(OP_SetTarget);
    a.Op(OP_PushEntityObject);   // entity 5's object and its field 77
    a.U32(SCR_CLASS_ENTITY);
    a.U32(5);
    a.Op(OP_SelectTopObject);
    a.Op(OP_PushField);
    a.U16(77);
    a.Print();
    a.Op(OP_PushEntityObject);   // entity 6 has none
    a.U32(SCR_CLASS_ENTITY);
    a.U32(6);
    a.Print();
    a.Op(OP_PushObject);   // the level object by id
    a.U16(scr_varPub[g_inst].levelId);
    a.Op(OP_SelectTopObject);
    a.Op(OP_PushField);
    a.U16(78);
    a.Print();
    a.Op(OP_RemoveLocals);
    a.code.push_back(1);
    a.Op(OP_End);
    Scr_SetVariableValue(g_inst, {4, SCR_TYPE_INT}, Scr_GetVariable(g_inst, scr_varPub[g_inst].levelId, 78));

    Scr_AddRefToObject(g_inst, scr_varPub[g_inst].levelId);
    unsigned thread = Scr_AllocThread(g_inst, scr_varPub[g_inst].levelId);
    Scr_ExecuteThread(g_inst, thread, a.code.data(), 0);
    Scr_ReleaseStackSlot(g_inst, scr_vm[g_inst].argTop);
    --scr_vm[g_inst].argTop;
    --scr_vm[g_inst].pushedCount;
    Scr_FreeThread(thread, g_inst);
    // The report of a position outside the program prints it as a text; the
    // code here is no text, so only the messages are compared.
    std::string messages;
    for (size_t pos = g_log.find("******* script runtime error *******\n"); pos != std::string::npos;
         pos = g_log.find("******* script runtime error *******\n", pos + 1))
    {
        size_t start = pos + 37;
        messages += g_log.substr(start, g_log.find(':', start) - start) + "\n";
    }
    EXPECT_EQ("cannot create a new local variable in the debugger\nunknown object\n", messages);
    std::string prints;
    for (size_t pos = 0; pos < g_log.size();)
    {
        size_t end = g_log.find('\n', pos);
        std::string line = g_log.substr(pos, end - pos);
        if (line == "5" || line == "7" || line == "undefined" || line == "9" || line == "4")
            prints += line + " ";
        pos = end + 1;
    }
    EXPECT_EQ("5 7 undefined 9 undefined 4 ", prints);
}
} // namespace

namespace
{
// The debugger's reads in a function called in line, as the first steps
// after its parameter: its local object by id is the call's (made then,
// with the id the frame has), and its parameter by name the one passed.
TEST_F(VmTest, DebuggerReadsInAFunctionCalledInLine)
{
    ASSERT_TRUE(Load("main() { print(); }", {"main"}, true));
    const unsigned paramName = 600;
    Assembler a;
    a.Op(OP_CheckParamsUsed);
    a.Op(OP_PushArgMarker);
    a.Op(OP_PushByte);
    a.code.push_back(5);
    a.Op(OP_CallScript);
    const size_t targetAt = a.code.size();
    a.U32(0);
    a.Op(OP_Pop);
    a.Op(OP_End);
    const size_t callee = a.code.size();
    a.Op(OP_CreateLocalFromParam);
    a.U16(paramName);
    a.Op(OP_CheckParamsUsed);
    a.Op(OP_PushObject);
    const size_t idAt = a.code.size();
    a.U16(0);
    a.Print();
    a.Op(OP_PushLocalByName);
    a.U16(paramName);
    a.Print();
    a.Op(OP_End);
    const uint32_t target = (uint32_t)(uintptr_t)(a.code.data() + callee);
    memcpy(&a.code[targetAt], &target, sizeof(target));

    const unsigned level = scr_varPub[g_inst].levelId;
    Scr_AddRefToObject(g_inst, level);
    unsigned thread = Scr_AllocThread(g_inst, level);
    // The call's local object takes the next free id.
    const uint16_t local = (uint16_t)(Scr_ObjectEntry(g_inst, 0)->u.value & 0xFFFF);
    memcpy(&a.code[idAt], &local, sizeof(local));
    Scr_ExecuteThread(g_inst, thread, a.code.data(), 0);
    Scr_ReleaseStackSlot(g_inst, scr_vm[g_inst].argTop);
    --scr_vm[g_inst].argTop;
    --scr_vm[g_inst].pushedCount;
    Scr_FreeThread(thread, g_inst);
    EXPECT_EQ(std::string::npos, g_log.find("unknown object")) << g_log;
    EXPECT_NE(std::string::npos, g_log.find("\n5\n")) << g_log;
}
} // namespace
