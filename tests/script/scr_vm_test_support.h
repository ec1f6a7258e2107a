// Shared set-up of the interpreter tests: a level with compiled snippets,
// test builtins that write to a log, and the runtime error reports written
// into the same log, so that a test compares one execution-order text.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "script/scr_vm_local.h"
#include "tests/script/scr_compile_test_support.h"

namespace scrvm
{
inline std::string g_log;
inline int g_inst = SCRIPTINSTANCE_SERVER;
inline std::vector<std::string> g_threadsToStart;   // names for the "spawn" builtin
inline const uint8_t *g_functions[16];
inline const char *g_functionNames[16];
inline int g_functionCount;
inline unsigned g_clock;

inline unsigned TestClock()
{
    return g_clock;
}

inline void CaptureReport(int, const char *text)
{
    g_log += text;
}

inline unsigned HandleOf(const char *name)
{
    for (int i = 0; i < g_functionCount; ++i)
        if (std::string(g_functionNames[i]) == name)
            return (unsigned)(g_functions[i] - Scr_GetProgramStart(g_inst));
    ADD_FAILURE() << "no function " << name;
    return 0;
}

// print(a, b, ...): the debug strings of the arguments, then a line break.
inline void Bi_Print()
{
    unsigned n = Scr_GetNumParam(g_inst);
    for (unsigned i = 0; i < n; ++i)
    {
        const char *s = Scr_GetDebugString(g_inst, i);
        if (i)
            g_log += ' ';
        g_log += s ? s : "";
    }
    g_log += '\n';
}

// Readers and pushers, each named for what it shows.
inline void Bi_GetInt()
{
    Scr_AddInt(g_inst, Scr_GetInt(g_inst, 0));
}
inline void Bi_GetFloat()
{
    Scr_AddFloat(g_inst, Scr_GetFloat(g_inst, 0));
}
inline void Bi_GetVector()
{
    float v[3];
    Scr_GetVector(g_inst, 0, v);
    Scr_AddVector(g_inst, v[2], v[1], v[0]);
}
inline void Bi_ConstString()
{
    // The pushes drop the arguments first: the id needs its own reference.
    ScrStringId id = Scr_GetConstString(g_inst, 0);
    g_log += "type after cast: ";
    g_log += Scr_GetTypeName(Scr_GetType(g_inst, 0));
    g_log += '\n';
    Scr_AddRefToStringId(id, g_inst);
    Scr_AddConstString(g_inst, id);
    Scr_ReleaseString(id, g_inst);
}
inline void Bi_Lower()
{
    std::string text = Scr_StringFromId(Scr_GetConstLowercaseString(g_inst, 0), g_inst);
    Scr_AddString(g_inst, text.c_str());
}
inline void Bi_StringOrUndefined()
{
    ScrStringId id = Scr_GetConstStringOrUndefined(g_inst);
    if (id)
        Scr_AddString(g_inst, std::string(Scr_StringFromId(id, g_inst)).c_str());
    else
        Scr_AddString(g_inst, "none");
}
inline void Bi_ReadAfterPush()
{
    Scr_AddInt(g_inst, 1);
    Scr_GetInt(g_inst, 0);
}
inline void Bi_TwoErrors()
{
    scr_varPub[g_inst].inNotify = false;
    Scr_SetErrorMessage(g_inst, "first error");
    Scr_Error(g_inst, "second error", false);
}
inline void Bi_MakeList()
{
    unsigned n = Scr_GetNumParam(g_inst);
    std::vector<int> values;
    for (unsigned i = 0; i < n; ++i)
        values.push_back(Scr_GetInt(g_inst, i));
    Scr_MakeArray(g_inst);
    for (int v : values)
    {
        Scr_AddInt(g_inst, v);
        Scr_AddArrayElement(g_inst);
    }
    Scr_AddString(g_inst, "keyed");
    Scr_AddArrayKeyedElement(g_inst, Scr_InternString("k", g_inst, 0));
}
inline void Bi_TypeOf()
{
    std::string name = Scr_GetTypeNameOfParam(g_inst);
    if (Scr_GetType(g_inst, 0) == SCR_TYPE_OBJECT)
        name += std::string("/") + Scr_GetTypeName(Scr_GetObjectTypeOfParam(g_inst, 0));
    Scr_AddString(g_inst, name.c_str());
}
inline void Bi_GetEnt()
{
    int n = Scr_GetInt(g_inst, 0);
    ScrClassRecord &rec = scr_varPub[g_inst].classes[SCR_CLASS_ENTITY];
    if (!rec.entArrayId)
        rec.entArrayId = (uint16_t)Scr_AllocArray(g_inst);
    Scr_AddObject(g_inst, Scr_GetEntityObject(n, g_inst, SCR_CLASS_ENTITY, 0));
}
// spawn("name", args...): game code starts a level thread with the
// arguments and prints what came back.
inline void Bi_Spawn()
{
    unsigned n = Scr_GetNumParam(g_inst);
    std::string name = Scr_GetString(g_inst, 0);
    std::vector<int> args;
    for (unsigned i = 1; i < n; ++i)
        args.push_back(Scr_GetInt(g_inst, i));
    for (size_t i = args.size(); i-- > 0;)
        Scr_AddInt(g_inst, args[i]);
    unsigned thread = Scr_ExecLevelThread(g_inst, HandleOf(name.c_str()), (unsigned)args.size());
    Scr_FreeThread(thread, g_inst);
}
// spawnthenthrow("name"): runs the thread, then raises with parameter 0.
inline void Bi_SpawnThenThrow()
{
    Bi_Spawn();
    Scr_ParamError(0, g_inst, "bad argument");
}
// notifylevel("name", arg): game code notifies level.
inline void Bi_NotifyLevel()
{
    ScrStringId name = Scr_GetConstString(g_inst, 0);
    Scr_AddRefToStringId(name, g_inst);
    bool withArg = Scr_GetNumParam(g_inst) > 1;
    int arg = withArg ? Scr_GetInt(g_inst, 1) : 0;
    if (withArg)
        Scr_AddInt(g_inst, arg);
    Scr_NotifyLevel(g_inst, name, withArg ? 1 : 0);
    Scr_ReleaseString(name, g_inst);
}
inline void Bi_Throw()
{
    Scr_ParamError(0, g_inst, "bad argument");
}
inline void Bi_Terminal()
{
    Scr_Error(g_inst, "terminal trouble", true);
}
// drop(): game code gives up on the level from inside a built-in.
inline void Bi_Drop()
{
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "dropped by a built-in");
}
inline void Bi_SpawnStruct()
{
    unsigned s = Scr_AllocStruct(g_inst);
    Scr_AddObject(g_inst, s);
    Scr_ReleaseObject(s, g_inst);
}
// cancel(object): the object is being freed: its waiters go.
inline void Bi_Cancel()
{
    Scr_CancelNotifyList(g_inst, Scr_GetObject(g_inst));
}
// setfield(): game code assigns a pushed value to level.pushed.
inline void Bi_SetField()
{
    Scr_AddInt(g_inst, 11);
    Scr_PushObjectField(g_inst, scr_varPub[g_inst].levelId, Scr_GetCanonicalId("pushed", g_inst));
}
// entthread(n, "name"): game code starts a thread on entity n.
inline void Bi_EntThread()
{
    int n = Scr_GetInt(g_inst, 0);
    std::string name = Scr_GetString(g_inst, 1);
    Scr_FreeThread(Scr_ExecEntityThread(g_inst, n, HandleOf(name.c_str()), 0, 0), g_inst);
}
// notifyent(n, "name"): game code notifies entity n.
inline void Bi_NotifyEnt()
{
    int n = Scr_GetInt(g_inst, 0);
    ScrStringId name = Scr_GetConstString(g_inst, 1);
    Scr_AddRefToStringId(name, g_inst);
    Scr_ClearReturnValues(g_inst);
    Scr_NotifyEntity(g_inst, n, SCR_CLASS_ENTITY, name, 0);
    Scr_ReleaseString(name, g_inst);
}
inline void Bi_Nan()
{
    Scr_AddFloat(g_inst, std::numeric_limits<float>::quiet_NaN());
}
inline void Bi_Tick()
{
    g_clock += (unsigned)Scr_GetInt(g_inst, 0);
}

inline void Me_Name(ScrEntRef ent)
{
    g_log += "entity " + std::to_string(ent.entnum) + " class " + std::to_string(ent.classnum) + " args " +
             std::to_string(Scr_GetNumParam(g_inst)) + "\n";
}

struct BuiltinEntry
{
    const char *name;
    ScrBuiltinFunc func;
};
inline const BuiltinEntry kFunctions[] = {
    {"print", Bi_Print},
    {"getint", Bi_GetInt},
    {"getfloat", Bi_GetFloat},
    {"getvector", Bi_GetVector},
    {"conststring", Bi_ConstString},
    {"lower", Bi_Lower},
    {"stringorundefined", Bi_StringOrUndefined},
    {"readafterpush", Bi_ReadAfterPush},
    {"twoerrors", Bi_TwoErrors},
    {"makelist", Bi_MakeList},
    {"typeof", Bi_TypeOf},
    {"getent", Bi_GetEnt},
    {"spawn", Bi_Spawn},
    {"spawnthenthrow", Bi_SpawnThenThrow},
    {"notifylevel", Bi_NotifyLevel},
    {"throw", Bi_Throw},
    {"terminal", Bi_Terminal},
    {"drop", Bi_Drop},
    {"tick", Bi_Tick},
    {"nan", Bi_Nan},
    {"entthread", Bi_EntThread},
    {"notifyent", Bi_NotifyEnt},
    {"setfield", Bi_SetField},
    {"spawnstruct", Bi_SpawnStruct},
    {"cancel", Bi_Cancel},
};

inline ScrBuiltinFunc Functions(const char **name, int *)
{
    for (const BuiltinEntry &e : kFunctions)
        if (std::string(*name) == e.name)
            return e.func;
    return nullptr;
}

inline ScrBuiltinFunc Methods(const char **name, int *)
{
    if (std::string(*name) == "name")
        return reinterpret_cast<ScrBuiltinFunc>(Me_Name);
    return nullptr;
}

// What the game's level end frees of the script machine: the entity objects
// (they belong to the game) and the global objects.
inline void FreeLevelObjects(int inst)
{
    uint16_t &entities = scr_varPub[inst].classes[SCR_CLASS_ENTITY].entArrayId;
    if (entities)
    {
        Scr_ClearObjectChildren(inst, entities);
        Scr_ReleaseObject(entities, inst);
        entities = 0;
    }
    Scr_FreeGlobalObjects(inst, true);
}

class VmTest : public ScrDataTest
{
protected:
    int objectsFree = 0;
    int childrenFree = 0;
    bool levelUp = false;
    // The builtin lookups that Load gives the compiler.
    ScrBuiltinLookup functionLookup = Functions;
    ScrBuiltinLookup methodLookup = Methods;
    // Run by Load just after the compile begins and just after it ends (null:
    // nothing), so that a fixture can build the anim trees the scripts use.
    void (*beforeCompile)() = nullptr;
    void (*afterCompile)() = nullptr;

    void SetUp() override
    {
        ScrDataTest::SetUp();
        g_log.clear();
        g_clock = 1000;
        g_functionCount = 0;
        Scr_SetLoopClock(TestClock);
        Scr_SetReportCapture(CaptureReport);
        Scr_SetInterpreterDeveloper(false);
    }
    void TearDown() override
    {
        if (levelUp)
            EndLevel();
        Scr_SetLoopClock(nullptr);
        Scr_SetReportCapture(nullptr);
        Scr_SetInterpreterDeveloper(false);
        Scr_FreeSourceBuffers(g_inst);
        ScrDataTest::TearDown();
    }

    // Compiles the text as "maps/test" and starts a level; the named
    // functions' code positions are kept for Run. Builtin calls resolve
    // through functionLookup and methodLookup (the test builtins above by
    // default). developerScript also compiles the /# ... #/ blocks.
    bool Load(const std::string &text, std::vector<const char *> functions, bool developer = false,
              bool developerScript = false)
    {
        ScrTest_ResetInstance(g_inst);
        Scr_ForgetLoadTables(g_inst);
        Scr_ClearCanonicalIds(g_inst);
        Scr_SetDebugFlags(g_inst, developer, developerScript);
        Scr_SetBuiltinLookups(g_inst, functionLookup, methodLookup);
        Scr_InitInstance(g_inst);
        objectsFree = Scr_FreeObjectCount(g_inst);
        childrenFree = Scr_FreeChildCount(g_inst);
        Scr_BeginCompile(g_inst);
        if (beforeCompile)
            beforeCompile();
        static std::string source;
        source = text;
        Scr_FreeSourceBuffers(g_inst);
        ScrCompileResult r = ScrCompileTest_Add(g_inst, source);
        if (!r.ok)
        {
            ADD_FAILURE() << r.error;
            return false;
        }
        if (afterCompile)
            afterCompile();
        g_functionCount = 0;
        for (const char *f : functions)
        {
            g_functionNames[g_functionCount] = f;
            g_functions[g_functionCount] = Scr_GetFunctionCodePos(g_inst, "maps/test", f);
            if (g_functions[g_functionCount])
                ++g_functionCount;
        }
        Scr_EndCompile(g_inst);
        Scr_CreateGlobalObjects(g_inst);
        levelUp = true;
        return true;
    }

    // Runs a function as a level thread and gives back the thread.
    void Run(const char *function)
    {
        Scr_FreeThread(Scr_ExecLevelThread(g_inst, HandleOf(function), 0), g_inst);
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            g_log += "-- frame " + std::to_string(Scr_GetScriptTime(g_inst)) + "\n";
            Scr_RunFrame(g_inst);
        }
    }

    // What the game's level end does with the class arrays of every class.
    void ReleaseClassArrays()
    {
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
        {
            ScrClassRecord &rec = scr_varPub[g_inst].classes[c];
            if (rec.entArrayId)
            {
                Scr_ClearObjectChildren(g_inst, rec.entArrayId);
                Scr_ReleaseObject(rec.entArrayId, g_inst);
            }
            if (rec.fieldArrayId)
                Scr_ReleaseObject(rec.fieldArrayId, g_inst);
            rec.entArrayId = 0;
            rec.fieldArrayId = 0;
        }
    }

    // Ends the level and checks that every object and child came back.
    void EndLevel()
    {
        levelUp = false;
        FreeLevelObjects(g_inst);
        EXPECT_EQ(objectsFree, Scr_FreeObjectCount(g_inst)) << "objects lost";
        EXPECT_EQ(childrenFree, Scr_FreeChildCount(g_inst)) << "children lost";
    }
};
// The log with each report cut down to "ERR <message>".
inline std::string Summarize(const std::string &log)
{
    std::string out;
    bool inReport = false;
    for (size_t pos = 0; pos < log.size();)
    {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(pos, end - pos);
        pos = end + 1;
        if (line == "******* script runtime error *******")
        {
            inReport = true;
            size_t next = log.find('\n', pos);
            std::string first = log.substr(pos, next - pos);
            out += "ERR " + first.substr(0, first.find(": (file")) + "\n";
            pos = next + 1;
            continue;
        }
        if (inReport)
        {
            if (line == "************************************")
                inReport = false;
            continue;
        }
        if (!line.empty())
            out += line + "\n";
    }
    return out;
}
} // namespace scrvm
