// A function called in line keeps its first parameter in the interpreter,
// and its local object unmade, until something may look at them, where they
// are then made and placed as the plain call makes and places them. A
// method call on level (the self a level thread has anyway) takes the
// plain path: each case runs the same code both ways, and the two logs
// (error reports with their positions, waits, saves, threads, and every
// object record with the running frames' local objects, wherever pool()
// is called and after each run and frame) must be the same, with every
// variable given back at the level's end.
#include "tests/script/scr_vm_test_support.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "core/core.h"
#include "tests/support/test_console.h"

namespace
{
using scrvm::g_log;
using scrvm::VmTest;

struct HeldCase
{
    const char *name;
    const char *callee;   // defines f, with its first parameter p
    const char *args;     // what the calls pass
};

// The callees, each read by calls with every kind of first argument.
const HeldCase kCases[] = {
    {"read", "f(p) { return p; }", ""},
    {"worked", "f(p) { q = p + 1; return q * 2; }", ""},
    {"assigned", "f(p) { p = p + \"x\"; return p; }", ""},
    {"counted", "f(p) { p++; p--; p++; return p; }", ""},
    {"made an array", "f(p) { p[0] = 5; p[1] = p[0] + 1; return p[1]; }", ""},
    {"field of", "f(p) { p.v = 3; return p.v; }", ""},
    {"block locals", "f(p) { if (1) { t = p; u = t; print(u); } return p; }", ""},
    {"second parameter", "f(p, q) { return q; }", ", 4"},
    {"missing second", "f(p, q) { print(p, q); return p; }", ""},
    {"too many", "f(p) { return p; }", ", 1, 2"},
    {"wait inside", "f(p) { wait 0.05; print(p); return p; }", ""},
    {"wait two calls down", "f(p) { return g(p) + p; } g(q) { wait 0.05; return q; }", ""},
    {"waittill inside", "f(p) { level waittill(\"go\", v); return p + v; }", ""},
    {"endon inside", "f(p) { self endon(\"never\"); return p; }", ""},
    {"thread from inside", "f(p) { thread g(p); return p; } g(q) { wait 0.05; print(\"thread\", q); }", ""},
    {"error inside", "f(p) { z = 0; x = p / z; return p; }", ""},
    {"error two calls down", "f(p) { return g(p); } g(q) { return q.nofield.x; }", ""},
    {"builtin inside", "f(p) { print(typeof(p)); return p; }", ""},
    {"recursion", "f(p) { if (!isdefined(p) || p < 1) return p; return f(p - 1) + p; }", ""},
    {"returns nothing", "f(p) { p = 2; }", ""},
    // A self that only the caller's local object holds: the in-line calls
    // take no reference of their own on it until something is placed.
    {"struct self", "f(p) { return spawnstruct() h(p); } h(q) { return k(q) + k(q); } k(r) { self.v = r; return self.v; }",
     ""},
    {"struct self waits", "f(p) { return spawnstruct() h(p); } h(q) { return k(q); } k(r) { self.v = r; wait 0.05; return self.v; }",
     ""},
    // Objects given back and taken while local objects are not made.
    {"frees a struct", "f(p) { level.s = 0; pool(); return p; }", ""},
    {"frees two calls down", "f(p) { return g(p) + 1; } g(q) { level.s = 0; return h(q); } h(r) { pool(); return r; }",
     ""},
    {"frees and returns", "f(p) { return g(p) + 1; } g(q) { level.s = 0; return 2; }", ""},
    {"drops its parameter's object", "f(p) { return 1; }", ""},
    {"drops it two calls down", "f(p) { return g(p); } g(q) { return 1; }", ""},
    {"makes a struct", "f(p) { return g(p, spawnstruct()); } g(q, s) { s.v = q; return s.v; }", ""},
    {"recursion reads the pool", "f(p) { if (!isdefined(p) || p < 1) { pool(); return p; } return f(p - 1) + f(p - 1); }",
     ""},
    {"no parameter", "f(p) { return g() + p; } g() { pool(); return 1; }", ""},
    {"returns the parameter's object", "f(p) { return g(p); } g(q) { return q; }", ""},
    {"waits two calls down, no parameter", "f(p) { return g() + p; } g() { wait 0.05; pool(); return 2; }", ""},
    {"thread two calls down", "f(p) { return g(); } g() { thread h(); return 1; } h() { pool(); wait 0.05; pool(); }", ""},
    {"endon two calls down", "f(p) { return g(); } g() { level endon(\"never\"); return 1; }", ""},
    {"error two calls down, no parameter", "f(p) { return g(); } g() { return level.nofield.x; }", ""},
    // Functions that test their parameter first, called with an int: a
    // test that holds returns at the call, from a frame whose local object
    // is made or not, and the pool is read after it.
    {"tests its parameter first",
     "f(p) { if (p < 2) return p; return g(p - 1) + p; } g(q) { if (q > 1) return q; pool(); return 0; }", ""},
    {"tests after a made frame",
     "f(p) { pool(); return g(3) + g(p); } g(q) { if (q >= 3) return q; pool(); return 1; }", ""},
    {"tests two calls down",
     "f(p) { return h(p); } h(q) { return g(5) + g(q); } g(r) { if (r == 5) return r; pool(); return 2; }", ""},
};

const char *const kArgs[] = {"3", "\"s\"", "0.5", "undefined", "spawnstruct()", "(1, 2, 3)", "[]", "::g0"};

// The same calls in line (fused) or as methods of level (plain): padded so
// that every position reports the same line and column.
std::string Program(const HeldCase &c, bool plain)
{
    std::string text = std::string(c.callee) + "\ng0() {}\nmain() {\n";
    for (const char *arg : kArgs)
        text += std::string("  level.s = spawnstruct(); print(") + (plain ? "level " : "      ") + "f(" + arg + c.args +
                "));\n";
    text += "}\nnotifier() { wait 0.05; level.s = spawnstruct(); level notify(\"go\", 10); }\n";
    // A thread waiting with an end-on registration: while it waits no
    // return is made in line.
    text += "holder() { level endon(\"never\"); wait 0.1; }\n";
    return text;
}

uint32_t Fnv(uint32_t h, const void *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        h = (h ^ static_cast<const uint8_t *>(data)[i]) * 16777619u;
    return h;
}

// Every object record (free ones too: the free list's order is what the
// next ids come from) and the running frames' local objects. (The child
// records are not compared: a held parameter placed takes other records
// than the plain call's parameter.)
void LogPool()
{
    const ScrVm &vm = scr_vm[scrvm::g_inst];
    const uint32_t objects = Fnv(2166136261u, Scr_ObjectEntry(scrvm::g_inst, 0),
                                 sizeof(ScrVariable) * VARIABLELIST_CHILD_BEGIN);
    g_log += "pool " + std::to_string(objects) + " frames";
    for (int k = 1; k <= vm.frameCount; ++k)
        g_log += " " + std::to_string(vm.frames[k].localId);
    g_log += "\n";
}

void Bi_Pool()
{
    LogPool();
}

ScrBuiltinFunc FunctionsWithPool(const char **name, int *type)
{
    return std::string(*name) == "pool" ? Bi_Pool : scrvm::Functions(name, type);
}

class HeldParamTest : public VmTest, public ::testing::WithParamInterface<HeldCase>
{
protected:
    // Between runs: the pools, the waiting threads as the dump shows them,
    // and a save's length (its code positions are offsets into the program,
    // which the plain calls make longer).
    void LogState()
    {
        LogPool();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        Scr_DumpScriptThreads(scrvm::g_inst);
        Sys_SetConsoleCapture(nullptr);
        g_log += testconsole::g_console;
        static MemoryFile file;
        static uint8_t image[1 << 18];
        MemFile_InitForWriting(&file, image, (int)sizeof(image), false, MEMFILE_PLAIN);
        Scr_SavePrepare(scrvm::g_inst);
        Scr_SaveState(&file, scrvm::g_inst);
        MemFile_EndSegment(&file);
        EXPECT_FALSE(file.hasError);
        g_log += "save " + std::to_string(file.pos) + "\n";
    }

    std::string RunBoth(bool plain, bool holder)
    {
        g_log.clear();
        functionLookup = FunctionsWithPool;
        if (!Load(Program(GetParam(), plain), {"main", "notifier", "holder"}, true))
        {
            ADD_FAILURE() << "does not compile";
            return g_log;
        }
        if (holder)
            Run("holder");
        Run("notifier");
        Run("main");
        LogState();
        for (int i = 0; i < 3; ++i)
        {
            Frames(1);
            LogState();
        }
        EndLevel();
        return g_log;
    }
};

TEST_P(HeldParamTest, HeldAndPlacedParametersGiveWhatThePlainCallGives)
{
    // Returns in line, and (with a thread holding an end-on) the general ones.
    for (const bool holder : {false, true})
    {
        const std::string fused = RunBoth(false, holder);
        std::string plain = RunBoth(true, holder);
        // The reports quote the call's line: the same but for its "level".
        for (size_t at; (at = plain.find("level f(")) != std::string::npos;)
            plain.replace(at, 5, "     ");
        EXPECT_EQ(plain, fused) << (holder ? "with a thread holding an end-on" : "");
        EXPECT_FALSE(fused.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, HeldParamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeldCase> &param) {
                             std::string name;
                             for (const char *p = param.param.name; *p; ++p)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });
} // namespace

namespace
{
// refs(s): the string's reference count (-1 for anything else).
void Bi_Refs()
{
    const ScrStackValue v = scr_vm[scrvm::g_inst].argTop[0];
    Scr_AddInt(scrvm::g_inst, v.type == SCR_TYPE_STRING ? (int)Scr_GetStringRefCount((ScrStringId)v.value, scrvm::g_inst)
                                                         : -1);
}

ScrBuiltinFunc FunctionsWithRefs(const char **name, int *type)
{
    return std::string(*name) == "refs" ? Bi_Refs : scrvm::Functions(name, type);
}
} // namespace

// A held parameter that holds a string gives its reference back at the
// return, whether the call's local object was made or not, in line or as a
// method: the string's count is where it was after each call.
TEST_F(VmTest, HeldParametersGiveTheirStringsBack)
{
    functionLookup = FunctionsWithRefs;
    ASSERT_TRUE(Load("f(p) { return 1; }\n"
                     "g(p) { return f(p) + 1; }\n"
                     "h(p) { wait 0.05; return p; }\n"
                     "main() { s = \"x\" + 1; n = refs(s);\n"
                     "  f(s); print(refs(s) - n); g(s); print(refs(s) - n); level f(s); print(refs(s) - n);\n"
                     "  t = h(s); print(refs(s) - n); }\n",
                     {"main"}));
    Run("main");
    Frames(2);
    // t holds one reference after the wait.
    EXPECT_EQ("0\n0\n0\n-- frame 0\n-- frame 1\n1\n", g_log);
}

namespace
{
// take(): takes every free object id, so that the next object made finds
// none.
void Bi_TakeEveryObjectId()
{
    while (Scr_ObjectEntry(scrvm::g_inst, 0)->u.value & 0xFFFF)
        Scr_AllocStruct(scrvm::g_inst);
}

ScrBuiltinFunc FunctionsWithTake(const char **name, int *type)
{
    return std::string(*name) == "take" ? Bi_TakeEveryObjectId : scrvm::Functions(name, type);
}

void ConsoleToStderr(const char *text)
{
    fputs(text, stderr);
}
} // namespace

// A call in line whose local object would find no free id goes the plain
// call's way, which meets the variable limit (a terminal error: the process
// ends with it): it never runs on an id that is not free.
TEST_F(VmTest, ACallThatFindsNoFreeObjectIdMeetsTheVariableLimit)
{
    functionLookup = FunctionsWithTake;
    ASSERT_TRUE(Load("f(p) { return p + 1; }\nmain() { take(); print(f(1)); }\n", {"main"}));
    EXPECT_EXIT(
        {
            Sys_SetConsoleCapture(ConsoleToStderr);
            Run("main");
            fputs("the call ran\n", stderr);
            exit(0);
        },
        ::testing::ExitedWithCode(1), "exceeded maximum number of script variables");
}
