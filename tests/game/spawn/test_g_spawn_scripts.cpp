// Map entity spawning through the real interpreter: the level editor's script
// fields of map entities, the script structs made from "script_struct"
// blocks, and the builtins getent and getentarray.
#include "tests/script/scr_vm_test_support.h"

#include <string.h>

#include <functional>
#include <string>

#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"
#include "server/server.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/test_errors.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;

// The keys text of the current run. The hook is a plain function that can't capture anything, so
// RunScript leaves the text here for Keys to hand out. The pointer from c_str() holds only while
// g_keys is unchanged.
std::string g_keys;
const char *Keys(const char *)
{
    return g_keys.c_str();
}

// num(e): the number of an entity argument.
void Bi_Num()
{
    Scr_AddInt(kInst, Scr_GetEntity(0)->s.number);
}

// The names listed here are tried first, so they win over any of the same name in
// gscrtest::Lookup. Every other name, and the developer flag with it, is left to that lookup.
ScrBuiltinFunc SpawnFunctions(const char **name, int *developer)
{
    const std::string n = *name;
    if (n == "getent")
        return GScr_GetEnt;
    if (n == "getentarray")
        return GScr_GetEntArray;
    if (n == "num")
        return Bi_Num;
    if (n == "spawnstruct")
        return GScr_SpawnStruct;
    return gscrtest::Lookup(name, developer);
}

// RunScript goes through a fixed sequence: end the previous script, compile, register the fields,
// let the test's setup fill the entities, then run main. A test states its world in the setup
// function and compares one log string.
class MapSpawnScriptTest : public gscrtest::GScrTest
{
protected:
    void TearDown() override
    {
        SV_ClearServer();
        EndScripts();
        // The handles name functions of a script that has just ended, so they must not stay set
        // for the next test.
        GScr_SetStructHandles(0, 0);
        // The parser's position points into entityString, which dies with the fixture.
        G_SetEntityTokenPosition(nullptr);
        SV_ClearServer();
        GScrTest::TearDown();
    }
    // Compiles the text with the class fields registered as the level start
    // does, the keys given as the level editor's script fields; runs setup,
    // then main; the log with each error cut to "ERR <message>".
    std::string RunScript(const std::string &text, const std::string &keys, const std::function<void()> &setup)
    {
        EndScripts();
        g_log.clear();
        // Set ahead of the load, so that the script's getent, num and the rest are looked up
        // through SpawnFunctions.
        functionLookup = SpawnFunctions;
        if (!Load(text, {"main", "initstructs", "createstruct"}, true))
            return "(compile error)";
        SV_ClearServer();
        SV_ResetConfigstrings();
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        // Gives the getent tests a key that is registered, but for sentients and not for generic
        // entities, which is refused differently from an unknown key.
        Scr_AddClassField(0, kInst, "threatbias", GFIELD_CLASS_SENTIENT);
        g_keys = keys;
        Scr_SetKeysFileHook(Keys);
        // The raised error is caught here so that the hook is taken out again on failure too. A
        // code of -1 means nothing was raised; otherwise the message becomes the result and shows
        // up in the failed comparison.
        testerrors::Raised raised = testerrors::RaiseOf([] { Scr_AddFieldsFromFile(kInst, "dezodaz", "txt"); });
        Scr_SetKeysFileHook(nullptr);
        if (raised.code != -1)
            return "(keys refused: " + raised.message + ")";
        // Setup has to come after the fields are registered, since the entity strings it spawns
        // use them, and before main, which reads the results.
        if (setup)
            setup();
        Run("main");
        return Summarize(g_log);
    }
    // Called at the start of every run and again from TearDown, so it does nothing when no level
    // is up. The entities give up their string references first, while the script system that
    // holds those strings is still running.
    void EndScripts()
    {
        if (!levelUp)
            return;
        for (GameEntity &ent : g_entities)
            G_FreeEntityFieldReferences(&ent);
        ReleaseClassArrays();
        EndLevel();
    }
    // Entity n in use with these names.
    static GameEntity &Ent(int n, const char *classname, const char *targetname = nullptr,
                           const char *noteworthy = nullptr)
    {
        GameEntity &ent = g_entities[n];
        ent.inUse = 1;
        Scr_SetStringFromText(classname, &ent.classname);
        if (targetname)
            Scr_SetStringFromText(targetname, &ent.targetname);
        if (noteworthy)
            Scr_SetStringFromText(noteworthy, &ent.script_noteworthy);
        // Keeps the count one past the highest entity number used, whatever the order of calls: 9
        // followed by 5 leaves it at 10.
        if (level.num_entities <= n)
            level.num_entities = n + 1;
        return ent;
    }
    // A member and not a local of the setup function, because the parser reads from this text in
    // place and it has to outlast the lambda.
    std::string entityString;
};

// One field per line, its type followed by its name. A map key missing from this list, such as
// "unlisted" below, does not become a script variable.
const char kKeys[] = "string script_label\nfloat radius\nint height\nvector offset\nstring note\n";

TEST_F(MapSpawnScriptTest, ScriptFieldsOfAMapEntityBecomeVariablesOfItsObject)
{
    const std::string log = RunScript(R"(
main()
{
    e = getent("lamp", "targetname");
    log(e.radius, e.height, e.offset, e.note, isdefined(e.unlisted));
}
initstructs() {}
createstruct() {}
)",
                                      kKeys,
                                      [this]
                                      {
                                          entityString = "{ classname worldspawn }\n"
                                                         "{ classname info_notnull targetname lamp radius 2.5 "
                                                         "height 7 offset \"1 2\" note \"a b\" unlisted 3 }\n";
                                          G_SetEntityTokenPosition(entityString.c_str());
                                          G_SpawnEntitiesFromString();
                                      });
    // Each value arrives in its listed type. The vector text "1 2" has no third number, so z
    // becomes 0, and the unlisted key reads as undefined.
    EXPECT_EQ("2.5 7 (1, 2, 0) a b 0\n", log);
}

TEST_F(MapSpawnScriptTest, ScriptStructBlocksBecomeStructsOfTheLevel)
{
    const std::string log =
        RunScript(R"(
main()
{
    log(level.struct.size);
    for (i = 0; i < level.struct.size; i++)
        log(level.struct[i].note, level.struct[i].radius, level.struct[i].offset, isdefined(level.struct[i].targetname));
}
initstructs()
{
    level.struct = [];
}
createstruct()
{
    s = spawnstruct();
    level.struct[level.struct.size] = s;
    return s;
}
)",
                  kKeys,
                  [this]
                  {
                      entityString = "{ classname worldspawn }\n"
                                     "{ classname script_struct note first radius 4 offset \"0 0 8\" }\n"
                                     "{ classname script_struct note skipped script_label RANDOM }\n"
                                     "{ classname script_struct note skipped script_label looper }\n"
                                     "{ classname script_struct note skipped script_label line_emitter }\n"
                                     "{ classname info_notnull note notastruct }\n"
                                     "{ classname script_struct note second script_label other }\n";
                      G_SetEntityTokenPosition(entityString.c_str());
                      // Handles exist only once the script is compiled, hence their lookup in
                      // setup. initstructs must have made level.struct before createstruct appends
                      // to it.
                      GScr_SetStructHandles((int)HandleOf("initstructs"), (int)HandleOf("createstruct"));
                      G_SpawnScriptStructs();
                      // Reading one more block shows that a later entity pass starts at the first
                      // block again.
                      SpawnVars vars;
                      EXPECT_TRUE(G_ParseSpawnVars(&vars)) << "rewound";
                      EXPECT_STREQ("worldspawn", vars.spawnVars[0][1]);
                  });
    // Of the six blocks after worldspawn two become structs: three are dropped for their
    // script_label (RANDOM, looper, line_emitter) and one for its class. The label "other" is no
    // bar, and keys that a block leaves out stay undefined.
    EXPECT_EQ("2\nfirst 4 (0, 0, 8) 0\nsecond undefined undefined 0\n", log);
}

TEST_F(MapSpawnScriptTest, GetEntFindsOneEntityByAStringField)
{
    const std::string log = RunScript(R"(
main()
{
    log(num(getent("player", "classname")));
    log(num(getent("door", "targetname")));
    log(num(getent("hinge", "TargetName")), isdefined(getent("nobody", "targetname")));
    log(isdefined(getent("door", "nosuchkey")));
    getent("door", "threatbias");
    getent("door", "count");
    getent("door");
    log(num(getent("hinge", "targetname", 1)));
}
initstructs() {}
createstruct() {}
)",
                                      kKeys,
                                      [this]
                                      {
                                          Player(0, "Ann");
                                          Ent(0, "player");
                                          Player(2, "Cid");
                                          Ent(2, "player");
                                          Ent(5, "script_model", "door");
                                          Ent(7, "script_model", "hinge");
                                          Ent(9, "script_origin", "door");
                                          // The assignment copies string ids without taking
                                          // references of its own. Clearing them below keeps
                                          // EndScripts, which visits unused entities too, from
                                          // releasing entity 5's strings twice.
                                          g_entities[6] = g_entities[5];   // a freed copy does not count
                                          g_entities[6].inUse = 0;
                                          g_entities[6].classname = 0;
                                          g_entities[6].targetname = 0;
                                          g_entities[6].script_noteworthy = 0;
                                      });
    // Two players yield the later one, 2, with no error, while two doors log an error and still
    // yield 9. The key's case doesn't matter, and an unknown key gives undefined silently. A wrong
    // argument count is reported, yet the call with three arguments still finds 7.
    EXPECT_EQ("2\n"
              "ERR getent used with more than one entity\n"
              "9\n"
              "7 0\n"
              "0\n"
              "ERR key does not internally belong to generic entities\n"
              "ERR key is not internally a string\n"
              "ERR illegal call to getent()\n"
              "ERR parameter 2 does not exist\n"
              "ERR illegal call to getent()\n"
              "7\n",
              log);
}

TEST_F(MapSpawnScriptTest, GetEntArrayFindsEveryEntityByAStringFieldOrAll)
{
    const std::string log = RunScript(R"(
main()
{
    a = getentarray("door", "targetname");
    log(a.size, num(a[0]), num(a[1]));
    log(getentarray("nobody", "targetname").size);
    all = getentarray();
    s = "";
    for (i = 0; i < all.size; i++)
        s = s + num(all[i]) + " ";
    log(all.size, s);
    getentarray("door", "nosuchkey");
    getentarray("door", "threatbias");
    getentarray("door", "spawnflags");
}
initstructs() {}
createstruct() {}
)",
                                      kKeys,
                                      [this]
                                      {
                                          Player(0, "Ann");
                                          Ent(0, "player");
                                          // Entity 9 is set up before 5 on purpose: the expected
                                          // array lists 5 first, so the order follows entity
                                          // numbers.
                                          Ent(9, "script_origin", "door");
                                          Ent(5, "script_model", "door");
                                          Ent(7, "script_model", "hinge");
                                      });
    // Without arguments all four entities in use are returned. Unlike getent, an unknown key is an
    // error here, and the messages name the key except for the one about its type.
    EXPECT_EQ("2 5 9\n"
              "0\n"
              "4 0 5 7 9 \n"
              "ERR key 'nosuchkey' does not internally belong to entities\n"
              "ERR key 'threatbias' does not internally belong to generic entities\n"
              "ERR key is not internally a string\n",
              log);
}
}   // namespace
