// Runtime errors: each class of the recovery table reports its message and
// lets the thread go on with the next statement; the report's call chain;
// the stack overflow at 31 frames; the infinite-loop guard on a test clock;
// errors of the built-in interface; errors outside script code.
#include "tests/script/scr_vm_test_support.h"
#include "tests/support/test_console.h"

namespace
{
using scrvm::g_inst;
using scrvm::g_log;
using scrvm::VmTest;


struct ErrorCase
{
    const char *name;
    const char *body;   // of main()
    const char *expected;
};

const ErrorCase kErrorCases[] = {
    {"index", "x = 1; y = x[0]; print(\"next\", y);", "ERR int is not an array, string, or vector\nnext undefined\n"},
    {"element target", "a = []; a[1.5] = 2; print(\"next\", a.size);", "ERR float is not an array index\nnext 0\n"},
    {"element key range", "a = []; a[9000000] = 2; print(\"next\", a.size);",
     "ERR array index 9000000 out of range\nnext 0\n"},
    {"select self", "a = []; a h(); print(\"next\");", "ERR array is not an object\nh goes on\nnext\n"},
    {"field object", "e = 5; print(e.x); print(\"next\");", "ERR int is not a field object\nundefined\nnext\n"},
    {"level field object", "level.n = 5; level.a = []; print(level.n.x, level.a.x); print(\"next\");",
     "ERR array is not a field object\nERR int is not a field object\nundefined undefined\nnext\n"},
    {"wait", "wait \"x\"; print(\"next\");", "ERR type string is not a float\nnext\n"},
    {"too many parameters", "g(1, 2); print(\"next\");",
     "ERR function called with too many parameters\ng 1\nnext\n"},
    {"builtin", "print(getint(\"s\"), \"after\");", "ERR type string is not an int\nundefined after\n"},
    {"int reader refuses a float", "print(getint(1.5));", "ERR type float is not an int\nundefined\n"},
    {"float reader refuses a string", "print(getfloat(\"s\"));", "ERR type string is not a float\nundefined\n"},
    {"vector reader", "print(getvector(1));", "ERR type int is not a vector\nundefined\n"},
    {"missing parameter", "print(stringorundefined());", "ERR parameter 1 does not exist\nundefined\n"},
    {"string cast", "print(conststring(level));", "ERR cannot cast object to string\nundefined\n"},
    {"builtin method", "level name(); print(\"next\");", "ERR struct is not an entity\nnext\n"},
    {"call pointer", "p = 5; [[p]](); print(\"next\");", "ERR int is not a function pointer\nnext\n"},
    {"method object", "x = 5; x g(1); print(\"next\");", "ERR int is not an object\nnext\n"},
    {"thread pointer", "p = 1; thread [[p]](3); print(\"next\");", "ERR int is not a function pointer\nnext\n"},
    // The failed jump is not taken.
    {"condition", "if (level) print(\"yes\"); print(\"next\");", "ERR cannot cast object to bool\nyes\nnext\n"},
    {"binary operator", "a = \"a\"; print(1 - a); print(\"next\");", "ERR pair '1' and 'a' has unmatching types 'int' and 'string'\nundefined\nnext\n"},
    {"waittill object", "o = 5; o waittill(\"x\"); print(\"next\");", "ERR int is not an object\nnext\n"},
    {"waittill name", "level waittill(5); print(\"next\");",
     "ERR first parameter of waittill must evaluate to a string\nnext\n"},
    {"notify name", "level notify(5, 1); print(\"next\");",
     "ERR first parameter of notify must evaluate to a string\nnext\n"},
    {"endon name", "level endon(1); print(\"next\");", "ERR first parameter of endon must evaluate to a string\nnext\n"},
    {"switch type", "switch (1.5) { case 1: print(\"one\"); } print(\"next\");", "ERR cannot switch on float\nnext\n"},
    {"switch default after error", "switch (level) { case 1: print(\"one\"); break; default: print(\"dflt\"); }",
     "ERR cannot switch on struct\ndflt\n"},
    // The ends of the key range switch like any key; one past either end
    // is refused, and the switch then goes to its default as for any value
    // it cannot switch on.
    {"switch key range",
     "k = 0 - 8298498; switch (k) { case 1: print(\"one\"); break; default: print(\"low\", k); } "
     "k = 8388607; switch (k) { case 8388607: print(\"high\", k); } "
     "k = 0 - 8298499; switch (k) { default: print(\"dflt\"); } "
     "k = 8388608; switch (k) { case 1: print(\"one\"); } print(\"next\");",
     "low -8298498\nhigh 8388607\nERR switch index -8298499 out of range\ndflt\n"
     "ERR switch index 8388608 out of range\nnext\n"},
    {"increment", "s = \"a\"; s++; print(\"next\", s);", "ERR ++ must be applied to an int (applied to string)\nnext a\n"},
    {"divide by zero", "a = 1; b = 0; f = 0.0; print(a / b, a % b, 1.5 / f); print(\"next\");",
     "ERR divide by 0\nERR divide by 0\nERR divide by 0\n0 0 0\nnext\n"},
    {"size", "x = 1.5; print(x.size); print(\"next\");", "ERR size cannot be applied to float\nundefined\nnext\n"},
    {"vector", "s = \"a\"; v = (1, s, 3); print(\"next\", v);", "ERR type string is not a float\nnext undefined\n"},
    {"two errors in one handler report the first", "twoerrors(); print(\"next\");", "ERR first error\nnext\n"},
    {"read after push", "print(readafterpush());", "ERR parameter 1 does not exist\nundefined\n"},
};

class ErrorTest : public VmTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(ErrorTest, ReportsAndGoesOn)
{
    const ErrorCase &c = GetParam();
    std::string source = std::string("main() { ") + c.body + " }\ng(a) { print(\"g\", a); }\nh() { self.x = 1; print(\"h goes on\"); }\n";
    ASSERT_TRUE(Load(source, {"main"}, true));
    Run("main");
    EXPECT_EQ(c.expected, scrvm::Summarize(g_log));
}

INSTANTIATE_TEST_SUITE_P(Recovery, ErrorTest, ::testing::ValuesIn(kErrorCases), ScrTest_CaseName());

// The whole report: the faulting line with its column marker, each caller
// with "called from:", and where the thread started; game code starting a
// thread from a builtin shows as one more caller.
TEST_F(VmTest, ReportShowsTheCallChain)
{
    ASSERT_TRUE(Load("main() {\n"
                     "  f();\n"
                     "  print(\"main goes on\");\n"
                     "}\n"
                     "f() {\n"
                     "  spawn(\"child\");\n"
                     "}\n"
                     "child() {\n"
                     "  x = 1;\n"
                     "  y = x[2];\n"
                     "}\n",
                     {"main", "child"}, true));
    Run("main");
    EXPECT_EQ("\n******* script runtime error *******\n"
              "int is not an array, string, or vector: (file 'maps/test', line 10)\n"
              "  y = x[2];\n"
              "        *\n"
              // The thread that game code started, by its byte offset.
              "called from:\n"
              "@ 24\n"
              "called from:\n"
              "(file 'maps/test', line 6)\n"
              "  spawn(\"child\");\n"
              "       *\n"
              "called from:\n"
              "(file 'maps/test', line 2)\n"
              "  f();\n"
              "   *\n"
              "started from:\n"
              "(file 'maps/test', line 1)\n"
              "main() {\n"
              "*\n"
              "************************************\n"
              "main goes on\n",
              g_log);
}

// Scripts whose texts came from a saved game say so in every location of
// the report, the faulting line and the call chain alike.
TEST_F(VmTest, ReportMarksSourcesFromASavedGame)
{
    ASSERT_TRUE(Load("main() {\n"
                     "  f();\n"
                     "}\n"
                     "f() {\n"
                     "  x = 1;\n"
                     "  y = x[2];\n"
                     "}\n",
                     {"main"}, true));
    // The loader took one text from a saved game's list: a file that was
    // missing when the game was saved, which has no code of its own.
    Scr_AddSavedSourceText(g_inst, nullptr, -1);
    ScrSourceText missing;
    EXPECT_FALSE(Scr_ReadFileForInstance("maps/gone", nullptr, g_inst, &missing));
    Run("main");
    EXPECT_NE(std::string::npos, g_log.find("int is not an array, string, or vector: (file 'maps/test' (savegame), "
                                            "line 6)\n  y = x[2];\n"))
        << g_log;
    EXPECT_NE(std::string::npos, g_log.find("called from:\n(file 'maps/test' (savegame), line 2)\n  f();\n")) << g_log;
}

// Without debug information and not terminal, a runtime error prints
// nothing and the thread goes on.
TEST_F(VmTest, QuietWithoutDebugInformation)
{
    ASSERT_TRUE(Load("main() { x = 1; y = x[0]; print(\"next\"); }", {"main"}, false));
    Run("main");
    EXPECT_EQ("next\n", g_log);
}

// The 31st nested call fails and gives undefined; the callers go on.
TEST_F(VmTest, StackOverflowAtThirtyOneFrames)
{
    ASSERT_TRUE(Load("main() { f(1); print(\"main goes on\"); }\n"
                     "f(n) { r = f(n + 1); if (n >= 29) print(n, r); return n; }\n",
                     {"main"}, true));
    Run("main");
    EXPECT_EQ("ERR script stack overflow (too many embedded function calls)\n30 undefined\n29 30\nmain goes on\n",
              scrvm::Summarize(g_log));
}

// Threads that game code starts nest two frames deep each; at 30 frames the
// next one does not run and its starter goes on.
TEST_F(VmTest, GameThreadsNestUpToThirtyFrames)
{
    ASSERT_TRUE(Load("main() { g(1); print(\"main goes on\"); }\n"
                     "g(n) { print(\"depth\", n); spawn(\"g\", n + 1); }\n",
                     {"main", "g"}, true));
    Run("main");
    std::string expected;
    for (int n = 1; n <= 15; ++n)
        expected += "depth " + std::to_string(n) + "\n";
    expected += "ERR script stack overflow (too many embedded function calls)\nmain goes on\n";
    EXPECT_EQ(expected, scrvm::Summarize(g_log));
}

// An error that a built-in raises after running a thread of its own is
// recovered as the built-in call's: its result is undefined and the caller
// goes on, whatever the thread ran last.
TEST_F(VmTest, ErrorAfterANestedThreadIsTheCallers)
{
    ASSERT_TRUE(Load("main() { x = spawnthenthrow(\"g\"); print(\"after\", x); }\n"
                     "g() { a = 1; print(\"in g\", a + 1); }\n",
                     {"main", "g"}, true));
    Run("main");
    EXPECT_EQ("in g 2\nERR bad argument\nafter undefined\n", scrvm::Summarize(g_log));
}

// A loop that never waits: killed after 2.5 s of the test clock (the caller
// goes on); only warned about while the level starts; terminal with
// "developer".
TEST_F(VmTest, InfiniteLoopGuard)
{
    ASSERT_TRUE(Load("main() { thread spin(3); print(\"main goes on\"); }\n"
                     "spin(step) { for (i = 0; i < 3; i++) tick(1000 * step); print(\"spin done\"); }\n",
                     {"main"}));
    Run("main");
    EXPECT_EQ("script runtime error: potential infinite loop in script - killing thread.\n@ 50\nmain goes on\n",
              g_log);
    g_log.clear();
    scr_varPub[g_inst].levelStart = true;
    Run("main");
    scr_varPub[g_inst].levelStart = false;
    EXPECT_EQ("script runtime warning: potential infinite loop in script.\n@ 50\n"
              "script runtime warning: potential infinite loop in script.\n@ 50\n"
              "script runtime warning: potential infinite loop in script.\n@ 50\n"
              "spin done\nmain goes on\n",
              g_log);
    g_log.clear();
    Scr_SetInterpreterDeveloper(true);
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
    {
        Run("main");
        ADD_FAILURE() << "a terminal error returned";
    }
    com_errorEntered = 0;
    // Raised as a script error, which drops the level.
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    EXPECT_NE(std::string::npos, Com_GetErrorMessage() ? std::string(Com_GetErrorMessage()).find("potential infinite loop in script")
                                                       : std::string::npos);
    // The unwound level is not checked for lost variables.
    levelUp = false;
    Scr_FreeGlobalObjects(g_inst, true);
}

// Errors raised by game code while no script runs drop the level instead
// of ending the process.
TEST_F(VmTest, ErrorOutsideScriptCodeIsADrop)
{
    ASSERT_TRUE(Load("main() { }", {"main"}));
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
    {
        Scr_Error(g_inst, "outside", false);
        ADD_FAILURE() << "the error returned";
    }
    com_errorEntered = 0;
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    EXPECT_EQ(nullptr, scr_varPub[g_inst].errorMessage);
}

// An error that leaves the interpreter for the frame's restart point (a
// terminal script error, or game code that drops the level from inside a
// built-in, also from a thread a built-in started) skips the activations'
// own exits. Once the frame has cleaned up, no activation is running: a
// script error of game code drops the level again instead of jumping into
// a frame that is gone, and the next thread runs as the first of its level.
struct UnwindCase
{
    const char *name;
    const char *body;   // of main()
};

const UnwindCase kUnwindCases[] = {
    {"terminal script error", "terminal(); print(\"not reached\");"},
    {"drop from a built-in", "drop(); print(\"not reached\");"},
    {"drop from a thread a built-in started", "spawn(\"inner\"); print(\"not reached\");"},
};

class UnwindTest : public VmTest, public ::testing::WithParamInterface<UnwindCase>
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!useFastFile)
            Com_InitDvars();
        com_errorEntered = 0;
    }
};

TEST_P(UnwindTest, CleanUpLeavesNoActivationBehind)
{
    ASSERT_TRUE(Load(std::string("main() { ") + GetParam().body +
                         " }\n"
                         "inner() { drop(); }\n",
                     {"main", "inner"}));
    ComRestartPoint point;
    if (Com_SetRestartPoint(point) == 0)
    {
        Run("main");
        ADD_FAILURE() << "the error returned";
    }
    Com_ErrorCleanup();
    // The unwound level is not checked for lost variables.
    levelUp = false;
    EXPECT_EQ(0, com_errorEntered);
    EXPECT_EQ(std::string::npos, g_log.find("not reached")) << g_log;
    // Stale, the point would take the next error into the frame it belonged to.
    ASSERT_EQ(nullptr, scr_errorJump[g_inst]);
    EXPECT_EQ(-1, scr_varPub[g_inst].nesting);
    EXPECT_FALSE(scr_varPub[g_inst].inNotify);

    ComRestartPoint again;
    bool dropped = false;
    if (Com_SetRestartPoint(again) == 0)
        Scr_Error(g_inst, "outside", false);
    else
        dropped = true;
    com_errorEntered = 0;
    EXPECT_TRUE(dropped);
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());

    // The level's end starts the interpreter's records over: nothing of the
    // unwound frames is left for what runs before the next level.
    Scr_FreeGlobalObjects(g_inst, true);
    const ScrVm &vm = scr_vm[g_inst];
    EXPECT_EQ(0, vm.frameCount);
    EXPECT_EQ(&vm.stack[0], vm.top);
    EXPECT_EQ(nullptr, scr_varPub[g_inst].errorMessage);
    ASSERT_TRUE(Load("later() { print(\"later\"); }\n", {"later"}));
    g_log.clear();
    Run("later");
    EXPECT_EQ("later\n", g_log);
}

INSTANTIATE_TEST_SUITE_P(Errors, UnwindTest, ::testing::ValuesIn(kUnwindCases), ScrTest_CaseName());

// A text past the lower-casing buffer is refused before any copy.
TEST_F(VmTest, LowercaseRefusesLongText)
{
    std::string longText(8192, 'A');
    ASSERT_TRUE(Load("main(s) { print(lower(s)); print(lower(\"OK\")); }", {"main"}, true));
    Scr_AddString(g_inst, longText.c_str());
    Scr_FreeThread(Scr_ExecLevelThread(g_inst, scrvm::HandleOf("main"), 1), g_inst);
    EXPECT_EQ("ERR max string length exceeded\nundefined\nok\n", scrvm::Summarize(g_log));
}

// Pushing into the last slot of the value stack ends the process.
TEST_F(VmTest, PushIntoLastSlotIsFatal)
{
    EXPECT_DEATH(
        {
            testconsole::SendStdoutToStderr();
            Scr_ResetVm(g_inst);
            for (int i = 0; i < SCR_VM_STACK_SIZE; ++i)
                Scr_AddInt(g_inst, i);
        },
        "Internal script stack overflow");
}
} // namespace
