// The opcodes run through compiled snippets: each case's main() prints what
// it computes, and the log must match exactly. Every level ends with all
// its objects and children given back, so a lost reference fails too.
#include "tests/script/scr_vm_test_support.h"

#include <string.h>

#include <vector>

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct OpCase
{
    const char *name;
    const char *source;
    const char *expected;
};

const OpCase kOpCases[] = {
    {"constants",
     "main() { print(undefined, 0, 7, -7, 300, -300, 100000, 1.5, \"s\", &\"LOC\", (1, 2, 3)); }",
     "undefined 0 7 -7 300 -300 100000 1.5 s LOC (1, 2, 3)\n"},
    {"locals and arithmetic",
     "main() { a = 6; b = 4; print(a + b, a - b, a * b, a / b, a % b, a & b, a | b, a ^ b, ~a, a << 2, (0 - a) >> 1); }",
     "10 2 24 1.5 2 4 6 2 -7 24 -3\n"},
    {"comparisons and logic",
     "main() { a = 1; b = 2; print(a == b, a != b, a < b, a > b, a <= b, a >= b, !a, a && b, a || 0); }",
     "0 1 1 0 1 0 0 1 1\n"},
    {"string concatenation", "main() { s = \"ab\"; print(s + 1 + \"c\", s.size, s[1]); }", "ab1c 2 b\n"},
    {"vectors", "main() { x = 2; v = (x, 3, 4); print(v, v[2], v + (1, 1, 1)); }",
     "(2, 3, 4) 4 (3, 4, 5)\n"},
    {"if else while for",
     "main() { s = 0; for (i = 0; i < 5; i++) { if (i == 3) continue; s += i; } while (s > 3) s--; "
     "if (s) print(\"yes\", s); else print(\"no\"); }",
     "yes 3\n"},
    {"arrays and undefined removal",
     "main() { a = []; a[0] = 1; a[100] = 2; a[\"k\"] = 3; print(a.size); a[100] = undefined; "
     "print(a.size, isdefined_(a[100])); } isdefined_(x) { return x; }",
     "3\n2 undefined\n"},
    {"arrays copy on write", "main() { a = []; a[0] = 1; b = a; b[0] = 2; print(a[0], b[0]); }", "1 2\n"},
    {"structs through level fields",
     "main() { level.x = 5; level.x++; level.y = level.x * 2; print(level.x, level.y); level.x = undefined; "
     "print(level.x); }",
     "6 12\nundefined\n"},
    {"self fields", "main() { self.v = 3; self.v += 2; print(self.v, level.v); }", "5 5\n"},
    {"game variable", "main() { game[\"a\"] = 4; print(game[\"a\"]); }", "4\n"},
    {"calls with fewer arguments",
     "main() { f(1); print(g(2, 3)); } f(a, b) { print(a, b); } g(a, b) { return a * b; }",
     "1 undefined\n6\n"},
    {"function pointers", "main() { p = ::f; [[p]](5); level [[p]](6); } f(a) { print(a); }", "5\n6\n"},
    {"method calls set self", "main() { s = spawnstruct_(); s.n = 9; s f(); } f() { print(self.n); } "
                              "spawnstruct_() { s = []; return level; }",
     "9\n"},
    {"switch",
     "main() { foreach_(1); foreach_(\"b\"); foreach_(7); } foreach_(x) { switch (x) { case 1: print(\"one\"); "
     "break; case \"b\": print(\"bee\"); default: print(\"default\"); } }",
     "one\nbee\ndefault\ndefault\n"},
    {"switch without default continues after it",
     "main() { x = 9; switch (x) { case 1: print(\"one\"); break; } print(\"after\"); }", "after\n"},
    {"thread call returns before waiting",
     "main() { print(thread f(2)); print(thread g()); } f(x) { return x + 1; } g() { wait 1; return 5; }",
     "3\nundefined\n"},
    {"builtin results and arguments", "main() { print(getint(4), getfloat(3), getvector((1, 2, 3))); }",
     "4 3 (3, 2, 1)\n"},
    {"builtin arrays", "main() { a = makelist(5, 6); print(a.size, a[0], a[1], a[\"k\"]); }", "3 5 6 keyed\n"},
    {"const string casts the argument", "main() { print(conststring(5)); }", "type after cast: string\n5\n"},
    {"lower case", "main() { print(lower(\"MiXed\"), stringorundefined(undefined), stringorundefined(\"x\")); }",
     "mixed none x\n"},
    {"type names", "main() { print(typeof(1), typeof([]), typeof(level), typeof(::main)); }",
     "int object/array object/struct function\n"},
    {"methods on entities", "main() { e = getent(3); e name(1, 2); e.health = 10; print(e.health); }",
     "entity 3 class 0 args 2\n10\n"},
    {"game code sets a field", "main() { r = setfield(); print(r, level.pushed); }", "undefined 11\n"},
    // Two ints and two floats are worked without the general pairing; the
    // results must be the general evaluator's.
    {"float pairs",
     "main() { a = 1.5; b = 0.25; print(a + b, a - b, a * b, a / b, a < b, a > b, a <= b, a >= b, a == b, a != b, "
     "a == a + 0.0000001, a != a + 0.0000001); }",
     "1.75 1.25 0.375 6 0 1 0 1 0 1 1 0\n"},
    {"int edges",
     "main() { m = -2147483647 - 1; n = -1; print(m % n, m - 1, 7 / 2, 6 / 3, 0 - 7 % 3, 1 << 33, (0 - 8) >> 33, "
     "2147483647 + 1, 5 == 5, 5 != 5, 5 <= 5, 5 >= 6); }",
     "0 2147483647 3.5 2 -1 2 -4 -2147483648 1 0 1 0\n"},
    {"mixed numbers", "main() { i = 3; f = 0.5; print(i + f, f * i, i < f, f == 0.5, i == 3.0, i / f); }",
     "3.5 1.5 0 1 1 6\n"},
    {"kept conditions are 0 or 1", "main() { a = 5; f = 0.5; print(a && f, f || 0, 0 || a, a && 0); }",
     "1 1 1 0\n"},
    {"counters", "main() { i = 2147483647; i++; j = 0; j--; level.k = 1; level.k++; print(i, j, level.k); }",
     "-2147483648 -1 2\n"},
    // Int-keyed array reads, field reads and int comparisons that feed a
    // condition are worked inline; they must leave what the general paths
    // leave, references included.
    {"array element reads",
     "main() { a = []; a[0] = \"x\"; a[1] = spawnstruct(); a[1].n = 4; a[2] = 7; k = 1; "
     "print(a[0], a[k].n, a[2], a[5], a[\"z\"], a[k - 1] + a[2], a[0 - 1]); s = a[1]; a = undefined; "
     "print(s.n, list(2)[1]); } list(n) { b = []; b[0] = n; b[1] = \"kept\" + n; return b; }",
     "x 4 7 undefined undefined x7 undefined\n4 kept2\n"},
    {"field reads through objects",
     "main() { level.s = spawnstruct(); level.s.t = spawnstruct(); level.s.t.v = \"deep\"; level.s.n = 2; "
     "e = getent(3); e.health = 10; print(level.s.t.v, level.s.n, level.s.missing, e.health, e.missing); }",
     "deep 2 undefined 10 undefined\n"},
    {"comparisons feeding conditions",
     "main() { a = 1; b = 2; m = -5; f = 0.5; s = \"\"; if (a < b) s += \"<\"; if (a > b) s += \">\"; "
     "if (a <= b) s += \"le\"; if (a >= b) s += \"ge\"; if (a == b) s += \"eq\"; if (a != b) s += \"ne\"; "
     "if (b <= b) s += \"LE\"; if (b >= b) s += \"GE\"; if (b == b) s += \"EQ\"; if (b != b) s += \"NE\"; "
     "if (b < b) s += \"LT\"; if (m < a) s += \"m\"; if (f < a) s += \"f\"; if (a < f) s += \"F\"; print(s); }",
     "<leneLEGEEQmf\n"},
    {"worked values stored into locals",
     "main() { a = 7; b = 2; c = 0; c = a * b; a = c - b; x = 0.5; x = x * x; y = 3; y = y * x; s = \"\"; "
     "s = s + a; i = 0; i++; i++; i--; print(a, b, c, x, y, s, i); }",
     "12 2 14 0.25 0.75 12 1\n"},
    {"int constants worked at once",
     "main() { a = 7; m = -2147483647 - 1; s = \"\"; if (a < 8) s += \"a\"; if (a > 300) s += \"b\"; "
     "if (a <= 7) s += \"c\"; if (a >= 100000) s += \"d\"; if (a == 7) s += \"e\"; if (a != 7) s += \"f\"; "
     "b = 0; c = 0; b = a + 1; c = a - 300; c = c * 100000; d = a % 3; e = m % 1; f = 0.5; f = f + 1; "
     "print(s, b, c, d, e, f, a < 8, a - 1, m - 1); }",
     "ace 8 -29300000 1 0 1.5 1 6 2147483647\n"},
    // Calls take their parameters and end their locals in line when they
    // can: locals of every kind, missing parameters, a self freed at the
    // return, must leave what the general paths leave.
    {"calls with locals of every kind",
     "main() { s = spawnstruct(); s.n = 1; print(f(3, \"a\", s, (1, 2, 3)), g()); spawnstruct() h(); "
     "print(s.n); } f(n, t, o, v) { if (n < 1) return t + o.n + v[0]; a = []; a[0] = n; w = t + n; "
     "return f(n - 1, w, o, v) + a.size; } g(x) { return x; } h() { self.k = \"k\"; q = self; print(q.k); }",
     "a32111111 undefined\nk\n1\n"},
    // A level field that is selected at once and read on, and an int read
    // that an add takes at once, must leave what the general paths leave.
    {"field and element reads taken by the next opcode",
     "main() { a = []; a[0] = 2; a[1] = \"s\"; a[2] = 0.5; level.s = spawnstruct(); level.s.y = 3; "
     "level.s.w = \"w\"; level.e = getent(3); level.e.health = 10; level.x = 1; level.f = 1.5; level.t = \"t\"; "
     "k = 4; print(level.x + a[k % 4] + level.s.y, level.f + a[0], level.t + a[1], level.x + a[2] + level.s.w, "
     "level.s.y + level.e.health, level.s.missing, level.missing.y, level.x + level.s.missing); "
     "o = level.s; level.s = undefined; print(o.y); }",
     "6 3.5 ts 1.5w 13 undefined undefined undefined\n3\n"},
    {"deep recursion", "main() { print(fib(20)); } fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }",
     "6765\n"},
    {"pushes and int operators taken in a run",
     "main() { i = 5; k = 3; f = 0.5; s = \"x\"; h = 2147483647; n = 0; "
     "for (j = 0; j < 1000; j++) { t = j * k; n = n + t - j % 7; } "
     "print(i * k - i % 7, i * k + f, i % 7 - f, f + i * k, s + i * k, i * k * 2, h * k + 1, n, j); }",
     "10 15.5 4.5 15.5 x15 30 2147483646 1495503 1000\n"},
    {"NaN comparisons are negations",
     "main() { n = nan(); print(n < 1, n > 1, n <= 1, n >= 1, n != n); }",
     "0 0 1 1 1\n"},
};

class OpTest : public VmTest, public ::testing::WithParamInterface<OpCase>
{
};

TEST_P(OpTest, PrintsExpectedLog)
{
    const OpCase &c = GetParam();
    ASSERT_TRUE(Load(c.source, {"main"}));
    Run("main");
    Frames(30);
    // The thread-call case prints before its waits end; frames only run on.
    std::string log = g_log;
    std::string noFrames;
    for (size_t pos = 0; pos < log.size();)
    {
        size_t end = log.find('\n', pos);
        std::string line = log.substr(pos, end - pos + 1);
        if (line.rfind("-- frame", 0) != 0)
            noFrames += line;
        pos = end + 1;
    }
    EXPECT_EQ(c.expected, noFrames);
}

// A loop of inline opcodes alone still meets the infinite-loop guard: with
// a clock that moves 100 ms at each reading it is killed long before its
// end, and its caller goes on.
unsigned RunningClock()
{
    return scrvm::g_clock += 100;
}

TEST_F(VmTest, InlineLoopMeetsTheGuard)
{
    ASSERT_TRUE(Load("main() { thread spin(); print(\"main goes on\"); }\n"
                     "spin() { s = 0; for (i = 0; i < 100000; i++) s += i; print(\"spin done\", s); }\n",
                     {"main"}));
    Scr_SetLoopClock(RunningClock);
    Run("main");
    EXPECT_EQ("script runtime error: potential infinite loop in script - killing thread.\n@ 49\nmain goes on\n",
              g_log);
}

// A wait of the int 0 puts the thread back at the front of the list being
// drained, so it runs again at once: such a wait must not restart the loop
// guard's clock, or a loop of them would never let the frame end.
TEST_F(VmTest, ZeroWaitsInOneDrainMeetTheGuard)
{
    ASSERT_TRUE(Load("main() { thread spin(); print(\"main goes on\"); }\n"
                     "spin() { for (i = 0; i < 100000; i++) wait 0; print(\"spin done\"); }\n",
                     {"main"}));
    Scr_SetLoopClock(RunningClock);
    Run("main");
    Scr_RunFrame(scrvm::g_inst);
    EXPECT_EQ("main goes on\nscript runtime error: potential infinite loop in script - killing thread.\n@ 41\n", g_log);
}

// A called function's first parameter goes straight into its new local
// object only when its bucket is free, and a frame's only local is freed in
// line only when it is alone in its bucket. Here the bucket that the
// parameter would take under each of the next free object ids is held by an
// element of an array: the parameter (of a function with a second one, and
// of one with no other local) must take the general paths, get its value,
// and leave every element as it was.
TEST_F(VmTest, FirstParameterInAnOccupiedBucket)
{
    ASSERT_TRUE(Load("f(x, y) { return x * 10 + y; }\n"
                     "g(x) { return x + 1; }\n"
                     "main() { print(f(4, 2), g(4)); }\n",
                     {"main", "f"}));
    const uint8_t *f = scrvm::g_functions[1];
    ASSERT_EQ(OP_CreateLocalFromParam, f[0]);
    uint16_t name;
    memcpy(&name, f + 1, sizeof(name));
    const unsigned array = Scr_AllocArray(scrvm::g_inst);
    std::vector<int> keys;
    unsigned id = Scr_ObjectEntry(scrvm::g_inst, 0)->u.value & 0xFFFF;
    for (int i = 0; i < 16 && id; ++i, id = Scr_ObjectEntry(scrvm::g_inst, id)->u.value & 0xFFFF)
    {
        // (key name + array) folds to the bucket of (name + id).
        const unsigned bucket = Scr_ChildBucket(id, name);
        const int key =
            (int)((bucket - 1 + 2u * VARIABLELIST_CHILD_HASH - (VAR_INT_KEY_BIAS + array) % VARIABLELIST_CHILD_HASH) %
                  VARIABLELIST_CHILD_HASH);
        ASSERT_EQ(bucket, Scr_ChildBucket(array, Scr_IntKeyName(key)));
        const unsigned element = Scr_GetArrayVariable(key, scrvm::g_inst, array);
        ASSERT_EQ(bucket, element) << "the element heads the bucket";
        Scr_SetVariableValue(scrvm::g_inst, ScrStackValue{(uint32_t)key, SCR_TYPE_INT},
                             Scr_ChildEntry(scrvm::g_inst, element)->index);
        keys.push_back(key);
    }
    Run("main");
    EXPECT_EQ("42 5\n", g_log);
    for (int key : keys)
    {
        const unsigned record = Scr_FindArrayVariable(array, key, scrvm::g_inst);
        ASSERT_NE(0u, record);
        EXPECT_EQ((uint32_t)key, Scr_ChildEntry(scrvm::g_inst, record)->u.value);
    }
    Scr_ReleaseObject(array, scrvm::g_inst);
}

INSTANTIATE_TEST_SUITE_P(Snippets, OpTest, ::testing::ValuesIn(kOpCases), ScrTest_CaseName());
} // namespace
