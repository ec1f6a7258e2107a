// && and || keep their left operand's truth (an int 0 or 1) when it decides
// the result. Each left operand goes through every use of the result (a
// value, a stored local, an if, a while, under !) and through the ways the
// interpreter takes it: a plain push, an int local or constant worked with
// the next opcode, an int comparison taken with its jump, a float pair.
#include "tests/script/scr_vm_test_support.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct BoolRow
{
    const char *name;
    const char *setup;   // locals the operand reads
    const char *left;
    bool truth;
};

const BoolRow kBoolRows[] = {
    {"int zero", "", "0", false},
    {"int zero local", "z = 0;", "z", false},
    {"float zero", "", "0.0", false},
    {"float zero local", "f = 0.0;", "f", false},
    {"negative float zero", "f = 0.0 - 0.0;", "f", false},
    {"int compare of locals false", "a = 1; b = 0;", "(a < b)", false},
    {"int compare with constant false", "a = 1;", "(a == 2)", false},
    {"int compare through builtins false", "", "(getint(3) <= getint(2))", false},
    {"float compare false", "f = 0.5;", "(f > 1.5)", false},
    {"int one", "", "1", true},
    {"int five local", "k = 5;", "k", true},
    {"negative int", "", "-1", true},
    {"float half local", "f = 0.5;", "f", true},
    {"NaN", "f = nan();", "f", true},
    {"int compare of locals true", "a = 0; b = 1;", "(a < b)", true},
    {"int compare with constant true", "a = 7;", "(a != 300)", true},
    {"int compare through builtins true", "", "(getint(3) >= getint(2))", true},
    {"float compare true", "f = 0.5;", "(f < 1.5)", true},
};

// One script that uses the operand (each @) every way, one line (or none)
// per use.
const char kBoolUses[] = "print(\"v\", @ && 1, @ && 0, @ || 1, @ || 0);\n"
                         "print(\"r\", @ && one, @ || nought, @ && (one > 0), @ || (nought > 0));\n"
                         "x = @ && 1; y = @ || 0; print(\"s\", x, y);\n"
                         "if (@ && 1) print(\"if and\"); if (@ || 0) print(\"if or\");\n"
                         "if (@ && 1) print(\"if and\"); else print(\"else and\");\n"
                         "print(\"n\", !(@ && 1), !(@ || 0));\n"
                         "if (!(@ && 1)) print(\"if not and\"); if (!(@ || 0)) print(\"if not or\");\n"
                         "n = 0; while (@ && n < 2) n++; m = 0; while (m < 2 && @) m++; print(\"w\", n, m);\n";

std::string BoolScript(const BoolRow &row)
{
    std::string uses;
    for (const char *p = kBoolUses; *p; ++p)
        uses += *p == '@' ? std::string(row.left) : std::string(1, *p);
    return std::string("main() { ") + row.setup + " one = 1; nought = 0;\n" + uses + "}\n";
}

std::string BoolExpected(bool t)
{
    const char *b = t ? "1" : "0";
    const char *nb = t ? "0" : "1";
    std::string out;
    out += std::string("v ") + b + " 0 1 " + b + "\n";
    out += std::string("r ") + b + " " + b + " " + b + " " + b + "\n";
    out += std::string("s ") + b + " " + b + "\n";
    if (t)
        out += "if and\nif or\nif and\n";
    else
        out += "else and\n";
    out += std::string("n ") + nb + " " + nb + "\n";
    if (!t)
        out += "if not and\nif not or\n";
    out += t ? "w 2 2\n" : "w 0 0\n";
    return out;
}

// A kept value that the loop never leaves would hang the test: a clock
// that moves on at each reading has the loop guard end such a thread.
unsigned RunningClock()
{
    return scrvm::g_clock += 100;
}

class BoolTest : public VmTest, public ::testing::WithParamInterface<BoolRow>
{
};

TEST_P(BoolTest, KeptOperandIsItsTruth)
{
    const BoolRow &row = GetParam();
    ASSERT_TRUE(Load(BoolScript(row), {"main"}));
    Scr_SetLoopClock(RunningClock);
    Run("main");
    EXPECT_EQ(BoolExpected(row.truth), g_log) << BoolScript(row);
}

INSTANTIATE_TEST_SUITE_P(LeftOperands, BoolTest, ::testing::ValuesIn(kBoolRows), ScrTest_CaseName());

// Left operands that cannot be cast to bool: the cast fails, nothing is
// kept and no jump is taken, so the right operand gives the result; the
// thread goes on.
TEST_F(VmTest, UncastableLeftOperandsFallToTheRight)
{
    ASSERT_TRUE(Load("main() { s = \"\"; t = \"text\"; o = spawnstruct();\n"
                     "print(undefined && 0, s && 0, t || 1, o && 1, level || 0);\n"
                     "if (t && 0) print(\"never\"); x = s || 1; print(\"after\", x); }\n",
                     {"main"}, true));
    Run("main");
    // The arguments are worked last first.
    EXPECT_EQ("ERR cannot cast object to bool\nERR cannot cast object to bool\nERR cannot cast string to bool\n"
              "ERR cannot cast string to bool\nERR cannot cast undefined to bool\n0 0 1 1 0\n"
              "ERR cannot cast string to bool\nERR cannot cast string to bool\nafter 1\n",
              scrvm::Summarize(g_log));
}

// The shapes from the loops and stores that hung or ran wrong when a false
// left operand of && was kept as 1.
TEST_F(VmTest, ConditionsOfLoopsAndStores)
{
    ASSERT_TRUE(Load("main() { i = 0; while (i < 3 && i >= 0) i++; x = (i < 3) && (i >= 0);\n"
                     "y = (i > 3) || (i == 3); z = !((i < 3) && 1); print(i, x, y, z, 0 && 1, false && true);\n"
                     "if (false && true) print(\"never\"); for (j = 0; j < 5 && j != 2; j++) print(\"j\", j); }\n",
                     {"main"}));
    Scr_SetLoopClock(RunningClock);
    Run("main");
    EXPECT_EQ("3 0 1 1 0 0\nj 0\nj 1\n", g_log);
}
} // namespace
