// Saved script state: a world built by running scripts goes through a
// memory file into a freshly compiled instance, then dumps and behaves as
// the original; the byte layout pinned by hand; and damaged states refused
// with a drop error, never crashing.
#include <functional>
#include <map>
#include <set>

#include "core/core.h"
#include "script/scr_savestate_local.h"
#include "tests/script/scr_vm_test_support.h"
#include "tests/support/scr_state_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_random.h"

namespace
{
using scrvm::g_inst;
using scrvm::g_log;
using scrvm::VmTest;

const char kWorld[] =
    "main()\n"
    "{\n"
    "  s = spawnstruct(); s.me = s; s.n = 3; level.s = s;\n"
    "  a = []; a[0] = \"zero\"; a[100] = 1.5; a[1000] = (1, 2, 3); a[100000] = 7; a[\"s\"] = \"str\";\n"
    "  level.a = a;\n"
    "  v = (4, 5, 6); level.v1 = v; level.v2 = v;\n"
    "  e = getent(3); e.hp = 10; level.e = e;\n"
    "  level.f = ::twice;\n"
    "  game[\"kept\"] = \"across\";\n"
    "  thread waiter(\"go\");\n"
    "  thread matcher();\n"
    "  thread sleeper();\n"
    "  thread deep();\n"
    "  thread ender();\n"
    "}\n"
    "waiter(n) { level waittill(n, x); print(\"woke\", x, level.a.size, level.a[100000]); }\n"
    "matcher() { level waittillmatch(\"m\", 2); print(\"matched\"); }\n"
    "sleeper() { wait 0.15; level.v1 = level.v1 + (1, 1, 1); print(\"slept\", level.s.me == level.s, level.v1, level.v2); }\n"
    "deep() { r = inner(5); print(\"deep\", r, [[level.f]](r)); }\n"
    "inner(k) { t = k; wait 0.1; return t * 2; }\n"
    "twice(x) { return x * 2; }\n"
    "ender() { level endon(\"stop\"); for (;;) { wait 0.05; print(\"tick\", level.e.hp); } }\n";

// Every object reachable from the roots, numbered in the order first met,
// with its kind, its children in sibling order and their values; saved
// stacks with their positions relative to the program and their values.
class WorldDump
{
public:
    std::string Run()
    {
        const ScrVarPub &pub = scr_varPub[g_inst];
        std::string out = "time " + std::to_string(pub.time) + "\n";
        out += "level " + Ref(pub.levelId) + " anim " + Ref(pub.animId) + " times " + Ref(pub.timeArrayId) +
               " pause " + Ref(pub.pauseArrayId) + " queue " + Ref(pub.freeEntList);
        for (const ScrClassRecord &c : pub.classes)
            out += " class " + Ref(c.entArrayId);
        out += "\ngame " + (pub.gameId ? Value(ValueOf(pub.gameId)) : Value(ScrStackValue{0, SCR_TYPE_UNDEFINED}));
        out += "\n";
        for (size_t i = 0; i < order.size(); ++i)
            out += Object(order[i]);
        return out;
    }

private:
    std::map<unsigned, unsigned> numbers;
    std::vector<unsigned> order;

    static ScrStackValue ValueOf(unsigned record)
    {
        const ScrVariable *c = Scr_ChildEntry(g_inst, record);
        return ScrStackValue{c->u.value, Scr_EntryType(c)};
    }

    std::string Ref(unsigned object)
    {
        if (!object)
            return "-";
        auto it = numbers.find(object);
        if (it == numbers.end())
        {
            it = numbers.emplace(object, (unsigned)order.size() + 1).first;
            order.push_back(object);
        }
        return "#" + std::to_string(it->second);
    }

    std::string Pos(uint32_t value)
    {
        if (!value)
            return "null";
        return "@" + std::to_string(reinterpret_cast<const uint8_t *>((uintptr_t)value) - Scr_GetProgramStart(g_inst));
    }

    std::string Value(ScrStackValue v)
    {
        switch (v.type)
        {
        case SCR_TYPE_OBJECT:
            return Ref(v.value);
        case SCR_TYPE_STRING:
        case SCR_TYPE_ISTRING:
            return "'" + std::string(Scr_StringFromId((ScrStringId)v.value, g_inst)) + "'";
        case SCR_TYPE_VECTOR:
        {
            const float *f = Scr_VectorOf(v.value);
            return "(" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ")";
        }
        case SCR_TYPE_FLOAT:
            return std::to_string(v.value) + "f";
        case SCR_TYPE_CODEPOS:
        case SCR_TYPE_FUNCTION:
            return std::to_string(v.type) + Pos(v.value);
        case SCR_TYPE_STACK:
        {
            const uint8_t *b = reinterpret_cast<const uint8_t *>((uintptr_t)v.value);
            uint32_t pos;
            uint16_t count, local;
            memcpy(&pos, b + SCR_STACK_POS, 4);
            memcpy(&count, b + SCR_STACK_COUNT, 2);
            memcpy(&local, b + SCR_STACK_LOCAL, 2);
            std::string s = "stack " + Pos(pos) + " local " + Ref(local) + " time " + std::to_string(b[SCR_STACK_TIME]) + " [";
            for (unsigned i = 0; i < count; ++i)
            {
                const uint8_t *p = b + SCR_STACK_HEADER + SCR_STACK_VALUE_SIZE * i;
                uint32_t value;
                memcpy(&value, p + 1, 4);
                s += " " + Value(ScrStackValue{value, p[0]});
            }
            return s + " ]";
        }
        default:
            return std::to_string(v.type) + ":" + std::to_string(v.value);
        }
    }

    std::string Name(unsigned parent, unsigned name)
    {
        if (Scr_GetObjectType(g_inst, parent) != SCR_TYPE_ARRAY)
            return std::to_string(name);
        if (name < VAR_OBJECT_KEY_BASE)
            return "\"" + std::string(Scr_StringFromId((ScrStringId)name, g_inst)) + "\"";
        if (name < VAR_INT_KEY_NAME_MIN)
            return "[" + Ref(name - VAR_OBJECT_KEY_BASE) + "]";
        return "[" + std::to_string(Scr_NameIntKey(name)) + "]";
    }

    std::string Object(unsigned object)
    {
        const ScrVariable *o = Scr_ObjectEntry(g_inst, object);
        const unsigned kind = Scr_EntryType(o);
        std::string out = "#" + std::to_string(numbers[object]) + " kind " + std::to_string(kind) + " refs " +
                          std::to_string(o->u.o.refCount);
        if (kind == SCR_TYPE_ARRAY)
            out += " size " + std::to_string(o->u.o.kindData);
        else if (kind == SCR_TYPE_ENTITY)
            out += " ent " + std::to_string(o->u.o.kindData) + " class " + std::to_string(Scr_EntryName(o));
        else if (kind == SCR_TYPE_CHILD_THREAD)
            out += " self " + Ref(o->u.o.kindData) + " parent " + Ref(Scr_EntryName(o));
        else if (kind == SCR_TYPE_NOTIFY_THREAD)
            out += " self " + Ref(o->u.o.kindData) + " on " +
                   (Scr_EntryName(o) ? Scr_StringFromId((ScrStringId)Scr_EntryName(o), g_inst) : "-");
        else if (kind != SCR_TYPE_STRUCT)
            out += " data " + (kind == SCR_TYPE_ENTITY ? std::string() : Ref(o->u.o.kindData)) + " name " +
                   std::to_string(Scr_EntryName(o));
        out += "\n";
        for (unsigned id = Scr_GetFirstChildId(object, g_inst); id; id = Scr_GetNextSiblingId(g_inst, id))
        {
            const unsigned record = Scr_RecordOfId(g_inst, id);
            out += "  " + Name(object, Scr_GetVariableName(g_inst, record)) + " = " +
                   Value(ValueOf(record)) + "\n";
        }
        return out;
    }
};

std::string DumpWorld()
{
    return WorldDump().Run();
}

std::string DumpThreads()
{
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    Scr_DumpScriptThreads(g_inst);
    Sys_SetConsoleCapture(nullptr);
    return testconsole::g_console;
}

std::vector<uint8_t> SaveWorld(MemFileCoding coding = MEMFILE_ZERO_RUN)
{
    static MemoryFile file;
    std::vector<uint8_t> image(1 << 20);
    MemFile_InitForWriting(&file, image.data(), (int)image.size(), false, coding);
    Scr_SavePrepare(g_inst);
    Scr_SaveState(&file, g_inst);
    MemFile_EndSegment(&file);
    EXPECT_FALSE(file.hasError);
    image.resize((size_t)file.pos);
    return image;
}

// A plain image of state bytes.
std::vector<uint8_t> PlainImage(const std::vector<uint8_t> &state)
{
    std::vector<uint8_t> image(4 + state.size());
    int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    if (!state.empty())
        memcpy(image.data() + 4, state.data(), state.size());
    return image;
}

class SaveStateTest : public VmTest
{
protected:
    // Compiles the world's scripts into a fresh instance and loads the
    // image into it; false with the drop error's message when refused.
    bool LoadInto(const std::vector<uint8_t> &image, MemFileCoding coding, std::string *error = nullptr,
                  const char *source = kWorld, std::vector<const char *> functions = {"main"})
    {
        if (!Load(source, functions))
            return false;
        Scr_FreeGlobalObjects(g_inst, true);
        static MemoryFile file;
        MemFile_InitForReading(&file, image.data(), (int)image.size(), false, coding);
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            com_errorEntered = 0;
            if (error)
                *error = Com_GetErrorMessage();
            EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
            EXPECT_EQ(0, scr_varPub[g_inst].levelId) << "a refused state builds nothing";
            // Nothing to end: the next level starts from a reset instance.
            levelUp = false;
            return false;
        }
        Scr_LoadState(&file, g_inst);
        Scr_LoadFinish(g_inst);
        return true;
    }

    // What the world does from here: frames, a notify from game code with
    // an argument, a match, the end-on.
    std::string Continue()
    {
        g_log.clear();
        Frames(2);
        Scr_AddInt(g_inst, 42);
        Scr_NotifyLevel(g_inst, Scr_InternString("go", g_inst, 0), 1);
        Scr_ReleaseString(Scr_FindString("go", g_inst), g_inst);
        Scr_AddInt(g_inst, 2);
        Scr_NotifyLevel(g_inst, Scr_InternString("m", g_inst, 0), 1);
        Scr_ReleaseString(Scr_FindString("m", g_inst), g_inst);
        Frames(2);
        Scr_NotifyLevel(g_inst, Scr_InternString("stop", g_inst, 0), 0);
        Scr_ReleaseString(Scr_FindString("stop", g_inst), g_inst);
        Frames(2);
        return g_log;
    }
};

TEST_F(SaveStateTest, WorldComesBackAndGoesOnAsBefore)
{
    ASSERT_TRUE(Load(kWorld, {"main"}));
    Run("main");
    Frames(1);
    ASSERT_EQ("-- frame 0\n", g_log) << "the world runs without errors";
    const std::string world = DumpWorld();
    const std::string threads = DumpThreads();
    const std::vector<uint8_t> image = SaveWorld();
    EXPECT_EQ(world, DumpWorld()) << "saving changes nothing";
    const std::string expected = Continue();
    EndLevel();

    ASSERT_TRUE(LoadInto(image, MEMFILE_ZERO_RUN));
    EXPECT_EQ(world, DumpWorld());
    EXPECT_EQ(threads, DumpThreads());
    EXPECT_EQ(expected, Continue());
    EndLevel();

    // The continuation shows the parts of the world: the array's size, the
    // self-reference, two vectors that were one, the function, the entity.
    EXPECT_NE(std::string::npos, expected.find("woke 42 5 7\n"));
    EXPECT_NE(std::string::npos, expected.find("matched\n"));
    EXPECT_NE(std::string::npos, expected.find("slept 1 (5, 6, 7) (4, 5, 6)\n"));
    EXPECT_NE(std::string::npos, expected.find("deep 10 20\n"));
    EXPECT_NE(std::string::npos, expected.find("tick 10\n"));
}

// Thread states a save can meet, each taken at the "|" step and compared
// with a run that was not saved: the world, the thread dump, saving again
// and what the threads do afterwards. Steps: "F<n>" runs n frames, other
// names run that function as a level thread started by game code; "T<n>"
// sets the script time.
struct ThreadSaveCase
{
    const char *name;
    const char *source;
    std::vector<const char *> steps;
    const char *shows;   // in the log of the run after the save
};

const ThreadSaveCase kThreadSaveCases[] = {
    // The freed object's waiter is frozen in the innermost called function
    // with an end-on; the end-on fires after the load: the function's caller
    // resumes with undefined, its own caller after it.
    {"frozen thread, end-on fires",
     "main() { s = spawnstruct(); thread t(s); wait 0.05; cancel(s); }\n"
     "t(s) { a = 1; r = mid(s); print(\"t\", a, r); }\n"
     "mid(s) { b = 2; c = 3; r = inner(s); print(\"mid\", b, c, r); return b + c; }\n"
     "inner(s) { level endon(\"end2\"); x = 4; s waittill(\"never\"); print(\"inner never\"); }\n"
     "later() { level notify(\"end2\"); print(\"notified\"); }\n",
     {"main", "F2", "|", "later", "F2"},
     "notified\n-- frame 2\nmid 2 3 undefined\nt 1 5\n"},
    // The end-on never fires: the frozen thread goes with the level.
    {"frozen thread, end-on never fires",
     "main() { s = spawnstruct(); thread t(s); wait 0.05; cancel(s); }\n"
     "t(s) { r = inner(s); print(\"t never\", r); }\n"
     "inner(s) { level endon(\"end2\"); s waittill(\"never\"); }\n"
     "later() { level notify(\"other\"); print(\"later\"); }\n",
     {"main", "F2", "|", "later", "F2"},
     "later\n"},
    // The end-on's own object goes after the load: the freeze moves out to
    // the caller, which has an end-on of its own that then fires.
    {"frozen thread moves outward",
     "main() { s = spawnstruct(); level.k = spawnstruct(); thread t(s); wait 0.05; cancel(s); }\n"
     "t(s) { r = mid(s); print(\"t\", r); }\n"
     "mid(s) { level endon(\"outer\"); r = inner(s); print(\"mid never\", r); }\n"
     "inner(s) { level.k endon(\"x\"); s waittill(\"never\"); }\n"
     "later() { cancel(level.k); wait 0.05; level notify(\"outer\"); }\n",
     {"main", "F2", "|", "later", "F3"},
     "t undefined\n"},
    // Saved after the freeze moved outward.
    {"frozen thread saved after moving outward",
     "main() { s = spawnstruct(); level.k = spawnstruct(); thread t(s); wait 0.05; cancel(s); wait 0.05;\n"
     "  cancel(level.k); }\n"
     "t(s) { r = mid(s); print(\"t\", r); }\n"
     "mid(s) { level endon(\"outer\"); r = inner(s); print(\"mid never\", r); }\n"
     "inner(s) { level.k endon(\"x\"); s waittill(\"never\"); }\n"
     "later() { level notify(\"outer\"); }\n",
     {"main", "F3", "|", "later", "F2"},
     "t undefined\n"},
    // Woken by notifies from game code, saved before they run: their stacks
    // carry the arguments (an object, a string, a vector, a function);
    // a matched waittillmatch does not; waittillframeend comes last.
    {"woken threads and frame end in the current time",
     "main() { thread w(); thread w2(); thread m(); }\n"
     "w() { level waittill(\"go\", a, b, c, d); print(\"w\", a.n, b, c, [[d]](3)); }\n"
     "w2() { level waittill(\"go\", a); print(\"w2\", a.n); }\n"
     "m() { level waittillmatch(\"m\", 2, \"two\"); print(\"matched\"); }\n"
     "twice(x) { return x * 2; }\n"
     "wake() { s = spawnstruct(); s.n = 7; thread late(); level notify(\"m\", 2, \"one\");\n"
     "  level notify(\"m\", 2, \"two\", 9); level notify(\"go\", s, \"str\", (1, 2, 3), ::twice); thread soon(); }\n"
     "late() { waittillframeend; print(\"frame end\"); }\n"
     "soon() { wait 0; print(\"soon\"); }\n",
     {"main", "F1", "wake", "|", "F2"},
     "-- frame 1\nsoon\nw2 7\nw 7 str (1, 2, 3) 6\nmatched\nframe end\n"},
    // A thread waits for the wake time 90110, the number that also names
    // an object's notify list.
    {"waiting for the time named like a notify list",
     "main() { thread sl(); }\nsl() { wait 1; print(\"slept\"); }\n",
     {"T90090", "main", "|", "F21"},
     "-- frame 90110\nslept\n"},
    // An end-on of a called function fired while the thread waited inside
    // it: its caller resumes this frame with undefined.
    {"caller resumed after a fired end-on",
     "main() { thread t(); }\n"
     "t() { a = 5; r = inner(); print(\"t\", a, r); }\n"
     "inner() { level endon(\"k\"); wait 1; print(\"inner never\"); }\n"
     "kill() { level notify(\"k\"); }\n",
     {"main", "F1", "kill", "|", "F1"},
     "t 5 undefined\n"},
};

class SaveThreadStateTest : public SaveStateTest, public ::testing::WithParamInterface<ThreadSaveCase>
{
protected:
    // Runs the steps from `first` on: to the save point (its index), or to
    // the end.
    size_t Steps(size_t first)
    {
        const std::vector<const char *> &steps = GetParam().steps;
        for (size_t i = first; i < steps.size(); ++i)
        {
            if (!strcmp(steps[i], "|"))
                return i;
            if (steps[i][0] == 'F')
                Frames(atoi(steps[i] + 1));
            else if (steps[i][0] == 'T')
                Scr_SetScriptTime(g_inst, (unsigned)atoi(steps[i] + 1));
            else
                Run(steps[i]);
        }
        return steps.size();
    }

    // The functions that the steps run.
    std::vector<const char *> Functions()
    {
        std::vector<const char *> out;
        for (const char *s : GetParam().steps)
            if (strcmp(s, "|") && s[0] != 'F' && s[0] != 'T')
                out.push_back(s);
        return out;
    }
};

TEST_P(SaveThreadStateTest, ComesBackAndGoesOnAsBefore)
{
    const ThreadSaveCase &c = GetParam();
    const std::vector<const char *> functions = Functions();
    ASSERT_TRUE(Load(c.source, functions));
    const size_t save = Steps(0);
    ASSERT_LT(save, c.steps.size());
    ASSERT_EQ(std::string::npos, g_log.find("script runtime error")) << g_log;
    const std::string world = DumpWorld();
    const std::string threads = DumpThreads();
    const std::vector<uint8_t> image = SaveWorld();
    g_log.clear();
    Steps(save + 1);
    const std::string expected = g_log;
    EXPECT_NE(std::string::npos, expected.find(c.shows)) << expected;
    EndLevel();

    std::string error;
    ASSERT_TRUE(LoadInto(image, MEMFILE_ZERO_RUN, &error, c.source, functions)) << error;
    EXPECT_EQ(world, DumpWorld());
    EXPECT_EQ(threads, DumpThreads());
    EXPECT_EQ(image, SaveWorld()) << "saved again, the state is the same bytes";
    g_log.clear();
    Steps(save + 1);
    EXPECT_EQ(expected, g_log);
    EndLevel();
}

// Damaged copies of each thread state are refused by the loader or the
// memory file, or load and run on: never a crash or a hang.
TEST_P(SaveThreadStateTest, DamagedStatesNeverCrash)
{
    const ThreadSaveCase &c = GetParam();
    const std::vector<const char *> functions = Functions();
    ASSERT_TRUE(Load(c.source, functions));
    const size_t save = Steps(0);
    const std::vector<uint8_t> image = SaveWorld(MEMFILE_PLAIN);
    const int programSize = (int)(Scr_GetProgramEnd(g_inst) - Scr_GetProgramStart(g_inst));
    EndLevel();
    int loaded = 0;
    for (int i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(7, "thread state", i);
        std::string error;
        if (!LoadInto(scrstate::Damage(image, rng, programSize), MEMFILE_PLAIN, &error, c.source, functions))
        {
            EXPECT_TRUE(error.find("Scr_LoadState: corrupt script state") != std::string::npos ||
                        error.find("Trying to read corrupted file") != std::string::npos)
                << "case " << i << ": " << error;
            continue;
        }
        ++loaded;
        Steps(save + 1);
        levelUp = false;
        Scr_FreeGlobalObjects(g_inst, true);
    }
    EXPECT_GT(loaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, SaveThreadStateTest, ::testing::ValuesIn(kThreadSaveCases), ScrTest_CaseName());

// A busy world: waits in loops and switches, notifies with arguments to
// waittill and waittillmatch, end-ons, waittillframeend, a call waiting
// among its caller's arguments, an entity notified, threads frozen and
// thawed, one frozen further out, one ended by its object's freeing.
const char kBusyWorld[] =
    "main() { level.s = spawnstruct(); level.k = spawnstruct(); level.e = getent(1);\n"
    "  thread ticker(); thread waiter(); thread hitter(); thread matcher(); thread freezer(level.s);\n"
    "  thread freezer2(level.s); thread lost(level.s); thread argcall(); thread framer(); thread loops();\n"
    "  thread driver(); }\n"
    "ticker() { level endon(\"stop\"); n = 0; for (;;) { wait 0.05; n++; level notify(\"tick\", n, \"t\" + n, (n, 0, 0)); } }\n"
    "waiter() { for (;;) { level waittill(\"tick\", n, s, v); if (n % 3 == 0) print(\"waiter\", n, s, v); } }\n"
    "hitter() { level endon(\"stop\"); for (;;) { level.e waittill(\"hit\", who); print(\"hit\", who); } }\n"
    "matcher() { level waittillmatch(\"tick\", 5); print(\"matched 5\"); level waittillmatch(\"tick\", 8, \"t8\");\n"
    "  print(\"matched 8\"); }\n"
    "freezer(s) { r = fmid(s); print(\"freezer got\", r); }\n"
    "fmid(s) { a = 1; level endon(\"thaw\"); r = finner(s); print(\"fmid resumed\", a, r); return a; }\n"
    "finner(s) { b = 2; level endon(\"thaw2\"); s waittill(\"never\"); }\n"
    "freezer2(s) { c = 3; r = gmid(s); print(\"freezer2 got\", c, r); }\n"
    "gmid(s) { level endon(\"thaw3\"); r = ginner(s); print(\"gmid never\"); }\n"
    "ginner(s) { level.k endon(\"x\"); s waittill(\"never\"); }\n"
    "lost(s) { d = 4; s waittill(\"never\"); print(\"lost never\"); }\n"
    "argcall() { x = add(1, slow(2), 3); print(\"argcall\", x); }\n"
    "slow(k) { wait 0.1; return k * 10; }\n"
    "add(a, b, c) { return a + b + c; }\n"
    "framer() { for (i = 0; i < 3; i++) { wait 0.05; thread late(i); } }\n"
    "late(i) { waittillframeend; print(\"late\", i); }\n"
    "loops() { for (i = 0; i < 4; i++) { if (i % 2) { t = i * 2; wait 0.05; print(\"odd\", i, t); }\n"
    "  else { switch (i) { case 0: u = \"zero\"; wait 0.05; print(u); break; default: wait 0.05; break; } } } }\n"
    "driver() { wait 0.2; level.e notify(\"hit\", \"me\"); wait 0.1; cancel(level.s); wait 0.1;\n"
    "  level notify(\"thaw2\"); cancel(level.k); wait 0.1; level notify(\"thaw3\"); wait 0.1; level notify(\"stop\"); }\n";

// Waits in method calls, thread calls on other selves and pointer calls; a
// notify sent while a notify is delivered; end-ons on the object waited
// on; a thread on a struct that goes away.
const char kBusyWorld2[] =
    "main() { level.e = getent(2); s = spawnstruct(); s.n = 5; level.s = s; f = ::ptr;\n"
    "  level thread meth(1, 2); level.e thread onent(); s thread onstruct(); thread viaptr(f);\n"
    "  thread relay(); thread relayed(); thread sw(\"b\"); thread cont(); thread driver2(); }\n"
    "meth(a, b) { r = self m2(a + b); print(\"meth\", a, b, r); }\n"
    "m2(x) { wait 0.05; return x * self.e.hp; }\n"
    "onent() { self endon(\"die\"); self.hp = 3; for (;;) { self waittill(\"poke\", v); print(\"poked\", v, self.hp); } }\n"
    "onstruct() { wait 0.1; print(\"struct self\", self.n); self waittill(\"never\"); }\n"
    "viaptr(f) { r = [[f]](4); print(\"ptr\", r); }\n"
    "ptr(k) { q = k; waittillframeend; wait 0.05; return q + 1; }\n"
    "relay() { level waittill(\"first\", x); level notify(\"second\", x + 1); print(\"relay\", x); }\n"
    "relayed() { level waittill(\"second\", y); print(\"relayed\", y); }\n"
    "sw(k) { switch (k) { case \"a\": break; case \"b\": z = \"bee\"; wait 0.1; print(z); break; } }\n"
    "cont() { n = 0; while (n < 3) { n++; if (n == 2) { wait 0.05; continue; } wait 0.05; print(\"cont\", n); } }\n"
    "driver2() { wait 0.05; level.e notify(\"poke\", \"one\"); level notify(\"first\", 10); wait 0.15;\n"
    "  cancel(level.s); level.e notify(\"poke\", \"two\"); wait 0.05; level.e notify(\"die\");\n"
    "  level.e notify(\"poke\", \"three\"); }\n";

// Saved and restored into a fresh instance at every frame, the worlds run
// as they do without.
TEST_F(SaveStateTest, BusyWorldsRestoredEveryFrameRunAsNeverSaved)
{
    struct World
    {
        const char *source;
        int frames;
        std::vector<const char *> shows;
    };
    const World worlds[] = {
        {kBusyWorld, 14,
         {"waiter 3 t3 (3, 0, 0)", "hit me", "matched 5", "matched 8", "fmid resumed 1 undefined", "freezer got 1",
          "freezer2 got 3 undefined", "argcall 24", "late 2", "odd 3 6", "zero"}},
        {kBusyWorld2, 6,
         {"meth 1 2 9", "poked one 3", "poked two 3", "struct self 5", "ptr 5", "relay 10", "relayed 11", "bee",
          "cont 3"}},
    };
    for (const World &w : worlds)
    {
        SCOPED_TRACE(w.source);
        g_log.clear();
        ASSERT_TRUE(Load(w.source, {"main"}));
        Run("main");
        Frames(w.frames);
        const std::string expected = g_log;
        EndLevel();
        for (const char *shows : w.shows)
            EXPECT_NE(std::string::npos, expected.find(shows)) << shows << " in\n" << expected;
        EXPECT_EQ(std::string::npos, expected.find("never")) << expected;

        g_log.clear();
        ASSERT_TRUE(Load(w.source, {"main"}));
        Run("main");
        for (int i = 0; i < w.frames; ++i)
        {
            SCOPED_TRACE("frame " + std::to_string(i));
            const std::string world = DumpWorld();
            const std::vector<uint8_t> image = SaveWorld();
            EndLevel();
            std::string error;
            ASSERT_TRUE(LoadInto(image, MEMFILE_ZERO_RUN, &error, w.source)) << error;
            ASSERT_EQ(world, DumpWorld());
            Frames(1);
        }
        EXPECT_EQ(expected, g_log);
        EndLevel();
    }
}

// The live world's saved stacks, where they are kept.
struct LiveStack
{
    unsigned thread;
    unsigned record;   // the child that holds the stack
    uint8_t *Block() const
    {
        return reinterpret_cast<uint8_t *>((uintptr_t)Scr_ChildEntry(g_inst, record)->u.value);
    }
    uint32_t Pos() const
    {
        uint32_t pos;
        memcpy(&pos, Block() + SCR_STACK_POS, 4);
        return pos;
    }
    void SetPos(uint32_t pos) const
    {
        memcpy(Block() + SCR_STACK_POS, &pos, 4);
    }
};

std::vector<LiveStack> ListStacks(unsigned list)
{
    std::vector<LiveStack> out;
    for (unsigned id = Scr_GetFirstChildId(list, g_inst); id; id = Scr_GetNextSiblingId(g_inst, id))
    {
        const unsigned record = Scr_RecordOfId(g_inst, id);
        if (Scr_EntryType(Scr_ChildEntry(g_inst, record)) == SCR_TYPE_STACK)
            out.push_back({Scr_GetVariableName(g_inst, record) - VAR_OBJECT_KEY_BASE, record});
    }
    return out;
}

std::vector<LiveStack> TimeListStacks()
{
    std::vector<LiveStack> out;
    const unsigned times = scr_varPub[g_inst].timeArrayId;
    for (unsigned id = Scr_GetFirstChildId(times, g_inst); id; id = Scr_GetNextSiblingId(g_inst, id))
    {
        std::vector<LiveStack> list = ListStacks(Scr_ChildEntry(g_inst, Scr_RecordOfId(g_inst, id))->u.value);
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

// The waiters on level for a notify name.
std::vector<LiveStack> LevelWaiters(const char *name)
{
    const unsigned notify = Scr_FindVariable(scr_varPub[g_inst].levelId, VAR_NAME_NOTIFY_LIST, g_inst);
    const unsigned list = notify ? Scr_FindVariable(Scr_ChildEntry(g_inst, notify)->u.value,
                                                    Scr_FindString(name, g_inst), g_inst)
                                 : 0;
    return list ? ListStacks(Scr_ChildEntry(g_inst, list)->u.value) : std::vector<LiveStack>{};
}

std::vector<LiveStack> FrozenStacks()
{
    std::vector<LiveStack> out;
    for (unsigned object = 1; object < VARIABLELIST_OBJECT_COUNT; ++object)
    {
        const ScrVariable *o = Scr_ObjectEntry(g_inst, object);
        if (Scr_EntryStat(o) == VAR_STAT_FREE || Scr_EntryType(o) != SCR_TYPE_NOTIFY_THREAD)
            continue;
        if (unsigned record = Scr_FindVariable(object, VAR_NAME_ENDON_LIST, g_inst))
            out.push_back({object, record});
    }
    return out;
}

// Thread states the writer never makes, forged in the live world just for
// the save (and put back after it): the loader refuses each, since the
// thread built from it would run wrongly.
struct ForgedCase
{
    const char *name;
    const char *source;
    int frames;
    // Forges the world; gives back what puts it back, or nothing when the
    // world is not as expected.
    std::function<std::function<void()>()> forge;
    const char *message;
};

const char kFrozenWorld[] = "main() { s = spawnstruct(); thread t(s); thread sl(); wait 0.05; cancel(s); }\n"
                            "t(s) { r = inner(s); print(\"t\", r); }\n"
                            "inner(s) { level endon(\"end2\"); s waittill(\"never\"); }\n"
                            "sl() { wait 1; }\n";
const char kWaitWorld[] = "main() { thread sl(); thread sl(); thread w(); level.a = []; }\n"
                          "sl() { a = 1; wait 1; print(\"slept\", a); }\n"
                          "w() { level waittillmatch(\"m\", 1); print(\"matched\"); }\n";

std::function<void()> SetType(unsigned record, unsigned type)
{
    ScrVariable *v = Scr_ChildEntry(g_inst, record);
    const uint32_t old = v->typeWord;
    v->typeWord = (old & ~(uint32_t)VAR_TYPE_MASK) | type;
    return [v, old] { v->typeWord = old; };
}

const ForgedCase kForgedCases[] = {
    {"frozen thread without its stack", kFrozenWorld, 2,
     [] {
         std::vector<LiveStack> f = FrozenStacks();
         return f.size() == 1 ? SetType(f[0].record, SCR_TYPE_INT) : std::function<void()>();
     },
     "frozen thread without its stack"},
    {"frozen stack of a thread waiting for a name", kFrozenWorld, 2,
     [] {
         std::vector<LiveStack> f = FrozenStacks();
         if (f.size() != 1)
             return std::function<void()>();
         ScrVariable *t = Scr_ObjectEntry(g_inst, f[0].thread);
         const uint32_t old = t->typeWord;
         t->typeWord |= (uint32_t)Scr_FindString("never", g_inst) << VAR_NAME_SHIFT;
         return std::function<void()>([t, old] { t->typeWord = old; });
     },
     "frozen stack of a thread that is not frozen"},
    {"frozen stack with a resume position", kFrozenWorld, 2,
     [] {
         std::vector<LiveStack> f = FrozenStacks(), sleepers = TimeListStacks();
         if (f.size() != 1 || sleepers.empty())
             return std::function<void()>();
         f[0].SetPos(sleepers[0].Pos());
         return std::function<void()>([f] { f[0].SetPos(0); });
     },
     "frozen thread with a resume position"},
    // Put back in front of its count byte, a matched waittillmatch would
    // run the byte as an instruction.
    {"time list thread at a match's count byte", kWaitWorld, 0,
     [] {
         std::vector<LiveStack> w = LevelWaiters("m");
         if (w.size() != 1)
             return std::function<void()>();
         const LiveStack m = w[0];
         Scr_AddInt(g_inst, 1);
         Scr_NotifyLevel(g_inst, Scr_FindString("m", g_inst), 1);
         for (const LiveStack &s : TimeListStacks())
             if (s.thread == m.thread)
                 s.SetPos(s.Pos() - 1);
         return std::function<void()>([] {});
     },
     "resume position not after a wait"},
    // Waiting on a name just after a wait, a notify would wake it as a
    // waittill, with arguments its code never takes.
    {"name list thread after a wait", "main() { thread w(); thread sl(); }\nw() { level waittill(\"go\"); }\nsl() { wait 1; }\n",
     0,
     [] {
         std::vector<LiveStack> w = LevelWaiters("go"), sleepers = TimeListStacks();
         if (w.size() != 1 || sleepers.empty())
             return std::function<void()>();
         const uint32_t pos = w[0].Pos();
         w[0].SetPos(sleepers[0].Pos());
         return std::function<void()>([w, pos] { w[0].SetPos(pos); });
     },
     "resume position not after a wait"},
    // Two sleepers with each other's stacks: each would run the other's
    // frames.
    {"stacks of other threads", kWaitWorld, 0,
     [] {
         std::vector<LiveStack> s = TimeListStacks();
         if (s.size() != 2)
             return std::function<void()>();
         std::swap(Scr_ChildEntry(g_inst, s[0].record)->u.value, Scr_ChildEntry(g_inst, s[1].record)->u.value);
         return std::function<void()>([s] {
             std::swap(Scr_ChildEntry(g_inst, s[0].record)->u.value, Scr_ChildEntry(g_inst, s[1].record)->u.value);
         });
     },
     "saved stack of another thread"},
    // A sleeper's stack also in a script array, under the sleeper.
    {"stack outside the thread lists", kWaitWorld, 0,
     [] {
         std::vector<LiveStack> s = TimeListStacks();
         const unsigned a = Scr_FindVariable(scr_varPub[g_inst].levelId, Scr_GetCanonicalId("a", g_inst), g_inst);
         if (s.empty() || !a)
             return std::function<void()>();
         const unsigned array = Scr_ChildEntry(g_inst, a)->u.value;
         const unsigned id = Scr_GetNewObjectVariable(s[0].thread, g_inst, array);
         ScrVariable *v = Scr_ChildEntry(g_inst, Scr_ChildEntry(g_inst, id)->index);
         v->u.value = Scr_ChildEntry(g_inst, s[0].record)->u.value;
         SetType(Scr_ChildEntry(g_inst, id)->index, SCR_TYPE_STACK);
         const unsigned thread = s[0].thread;
         return std::function<void()>([v, array, thread] {
             v->typeWord &= ~(uint32_t)VAR_TYPE_MASK;
             Scr_RemoveVariable(VAR_OBJECT_KEY_BASE + thread, g_inst, array);
         });
     },
     "saved stack outside the thread lists"},
    // A sleeper's two locals under one name: the loaded frame would have
    // one local fewer than its code reads.
    {"two locals of one name", "main() { thread twice(3); }\ntwice(k) { b = k; c = 2; wait 1; return b * c; }\n", 0,
     [] {
         std::vector<LiveStack> s = TimeListStacks();
         if (s.size() != 1)
             return std::function<void()>();
         const unsigned first = Scr_GetFirstChildId(s[0].thread, g_inst);
         const unsigned second = first ? Scr_GetNextSiblingId(g_inst, first) : 0;
         if (!second)
             return std::function<void()>();
         ScrVariable *v = Scr_ChildEntry(g_inst, Scr_RecordOfId(g_inst, second));
         const uint32_t old = v->typeWord;
         v->typeWord = (old & ~((uint32_t)VAR_NAME_MASK << VAR_NAME_SHIFT)) |
                       Scr_GetVariableName(g_inst, Scr_RecordOfId(g_inst, first)) << VAR_NAME_SHIFT;
         return std::function<void()>([v, old] { v->typeWord = old; });
     },
     "two children of one name"},
};

TEST_F(SaveStateTest, ForgedThreadStatesAreRefused)
{
    for (const ForgedCase &c : kForgedCases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.source, {"main"}));
        Run("main");
        Frames(c.frames);
        std::function<void()> undo = c.forge();
        ASSERT_TRUE(undo) << "the world is not as the case expects";
        const std::vector<uint8_t> image = SaveWorld();
        undo();
        EndLevel();
        std::string error;
        EXPECT_FALSE(LoadInto(image, MEMFILE_ZERO_RUN, &error, c.source));
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
}

// Arrays are copied on write, so no script makes one that holds itself or
// two that hold each other; a saved state can name them so. The copy of a
// shared array copies each array in it, one call inside the other, and so
// would the stripping of the game variable: such a state is refused.
TEST_F(SaveStateTest, ArraysThatHoldEachOtherAreRefused)
{
    static const char kSource[] = "main() { a = []; a[0] = 1; b = []; b[0] = 1; level.a = a; level.b = b; }\n";
    const struct
    {
        const char *what;
        const char *holder;   // its element 0 takes...
        const char *held;     // ...this array, and b's element 0 takes a
    } cases[] = {
        {"an array holding itself", "a", "a"},
        {"two arrays holding each other", "a", "b"},
        {"an array holding one that holds it", "b", "a"},
    };
    auto arrayOf = [](const char *field) {
        const unsigned record = Scr_FindVariable(scr_varPub[g_inst].levelId, Scr_GetCanonicalId(field, g_inst), g_inst);
        return Scr_ChildEntry(g_inst, record)->u.value;
    };
    auto element0 = [](unsigned array) { return Scr_RecordOfId(g_inst, Scr_FindArrayVariable(array, 0, g_inst)); };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(kSource, {"main"}));
        Run("main");
        std::vector<std::pair<unsigned, unsigned>> links = {{arrayOf(c.holder), arrayOf(c.held)}};
        if (strcmp(c.holder, c.held))
            links.push_back({arrayOf(c.held), arrayOf(c.holder)});
        for (const auto &link : links)
        {
            Scr_AddRefToObject(g_inst, link.second);
            Scr_SetVariableValue(g_inst, ScrStackValue{link.second, SCR_TYPE_OBJECT}, element0(link.first));
        }
        const std::vector<uint8_t> image = SaveWorld();
        for (const auto &link : links)
            Scr_SetVariableValue(g_inst, ScrStackValue{1, SCR_TYPE_INT}, element0(link.first));
        EndLevel();
        std::string error;
        EXPECT_FALSE(LoadInto(image, MEMFILE_ZERO_RUN, &error, kSource));
        EXPECT_NE(std::string::npos, error.find("array holds itself")) << error;
    }
    // One array held twice, in one array and in one held by it, comes back.
    static const char kShared[] = "main() { b = []; b[0] = 1; a = []; a[0] = b; a[1] = b; a[2] = a; level.a = a; }\n";
    ASSERT_TRUE(Load(kShared, {"main"}));
    Run("main");
    const std::string world = DumpWorld();
    const std::vector<uint8_t> image = SaveWorld();
    EndLevel();
    std::string error;
    ASSERT_TRUE(LoadInto(image, MEMFILE_ZERO_RUN, &error, kShared)) << error;
    EXPECT_EQ(world, DumpWorld());
}

// Array elements whose int keys stand for the reserved names of notify
// lists and frozen stacks are plain elements.
TEST_F(SaveStateTest, ArrayKeysOfReservedNames)
{
    static const char kSource[] = "main() { a = []; a[-8298498] = 1; a[-8298497] = []; level.a = a; }\n";
    ASSERT_TRUE(Load(kSource, {"main"}));
    Run("main");
    const std::string world = DumpWorld();
    const std::vector<uint8_t> image = SaveWorld();
    EndLevel();
    std::string error;
    ASSERT_TRUE(LoadInto(image, MEMFILE_ZERO_RUN, &error, kSource)) << error;
    EXPECT_EQ(world, DumpWorld());
}

TEST_F(SaveStateTest, ArrayKeysAndSelfReferenceInTheirBytes)
{
    static const char kSource[] = "main() { a = []; a[0] = 1; a[100] = 1; a[1000] = 1; a[100000] = 1; a[\"s\"] = 1;\n"
                                  "  level.a = a; s = spawnstruct(); s.me = s; level.s = s; }\n";
    ASSERT_TRUE(Load(kSource, {"main"}));
    Run("main");
    const std::vector<uint8_t> image = SaveWorld(MEMFILE_PLAIN);
    const std::vector<uint8_t> state(image.begin() + 4, image.end());
    const unsigned a = Scr_GetCanonicalId("a", g_inst), s = Scr_GetCanonicalId("s", g_inst);
    const unsigned me = Scr_GetCanonicalId("me", g_inst);
    auto name = [](unsigned n) { return std::vector<uint8_t>{(uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16)}; };
    // Marking: level #1, its children last to first: a's array #2, then
    // the struct #3 (first child); anim #4, the time table #5, the pause
    // table #6.
    std::vector<uint8_t> expected = {0, 0, 0, 0, 6, 0};
    auto add = [&](std::vector<uint8_t> bytes) { expected.insert(expected.end(), bytes.begin(), bytes.end()); };
    // level: two fields, written last to first: "a" (#2: not in the
    // cache of zeros, code 0 and the index), then "s" (#3: one more than
    // #2, code 1).
    add({0x88, 2, 0});
    add({0x01, 2, 0});
    add(name(a));
    add({0x09});
    add(name(s));
    // The array: keys 0, 100, 1000, 100000, "s" in 1, 2, 3, 5 and text bytes.
    add({0xA0, 5, 0});
    add({0x30, 1, 0, 0, 0, 0});
    add({0x30, 1, 0, 0, 0, 1, 100});
    add({0x30, 1, 0, 0, 0, 2, 0xE8, 0x03});
    add({0x30, 1, 0, 0, 0, 3, 0xA0, 0x86, 0x01, 0x00});
    add({0x30, 1, 0, 0, 0, 4, 's', 0});
    // The struct holds itself: #3 is the cache's newest value (code 2).
    add({0x88, 1, 0, 0x11});
    add(name(me));
    add({0x88, 0, 0, 0x88, 0, 0, 0xA0, 0, 0});
    // No game variable. The cache, newest first, holds 3, 3, 2 and zeros:
    // level #1 is the fourth slot's 0 plus 1 (code 7); anim #4 is the
    // second slot's 3 plus 1 (code 3, as #1 went in front); #5 and #6 one
    // more than the newest (code 1).
    add({0x00});
    add({0x38, 0x18, 0x08, 0x08});
    // After #6 the slots visited hold 6, 5, 4, 1, 3, 3, 2, 0: the 0 is the
    // eighth, code 16; then each 0 is the newest, code 2.
    add({0x80, 0x10, 0x10, 0x10, 0x10});
    EXPECT_EQ(expected, state);


    const std::string world = DumpWorld();
    EndLevel();
    ASSERT_TRUE(LoadInto(PlainImage(state), MEMFILE_PLAIN, nullptr, kSource));
    EXPECT_EQ(world, DumpWorld());
}

// Int keys at each edge of the saved key widths (one byte, two bytes, four
// bytes) and at the ends of the key range come back as the same keys: the
// loaded array finds each element by its key, and clearing by key empties it.
TEST_F(SaveStateTest, ArrayKeysAtEachWidthLimitComeBack)
{
    static const char kSource[] =
        "keys() { k = [];\n"
        "  k[0] = 127; k[1] = 128; k[2] = -128; k[3] = -129; k[4] = 32767; k[5] = 32768; k[6] = -32768;\n"
        "  k[7] = -32769; k[8] = 8388607; k[9] = -8298498; k[10] = 255; k[11] = 65535; k[12] = 0; k[13] = -1;\n"
        "  return k; }\n"
        "main() { a = []; k = keys(); for (i = 0; i < k.size; i++) a[k[i]] = i; level.a = a; }\n"
        "check() { k = keys(); s = \"\"; for (i = 0; i < k.size; i++) s += \" \" + level.a[k[i]];\n"
        "  print(\"read\" + s);\n"
        "  for (i = 0; i < k.size; i++) level.a[k[i]] = undefined;\n"
        "  print(\"left\", level.a.size); }\n";
    ASSERT_TRUE(Load(kSource, {"main", "check"}));
    Run("main");
    const std::string world = DumpWorld();
    const std::vector<uint8_t> image = SaveWorld(MEMFILE_PLAIN);
    EndLevel();
    std::string error;
    ASSERT_TRUE(LoadInto(image, MEMFILE_PLAIN, &error, kSource, {"main", "check"})) << error;
    EXPECT_EQ(world, DumpWorld());
    for (int key : {128, -129, 32768, -32769, 8388607, -8298498})
        EXPECT_NE(std::string::npos, world.find("[" + std::to_string(key) + "]")) << key << " in\n" << world;
    g_log.clear();
    Run("check");
    EXPECT_EQ("read 0 1 2 3 4 5 6 7 8 9 10 11 12 13\nleft 0\n", g_log);
}
} // namespace
