// Vehicle nodes seen by level scripts through the real interpreter: the
// eight read-only fields, lookup by key with its two errors, the node list,
// the node argument of the vehicle methods, and the objects going with the
// level.
#include "tests/script/scr_vm_test_support.h"
#include "tests/vehicles/veh_nodes_fixture.h"

#include <string.h>

#include <string>

#include "game/game.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;

// The level editor's script fields: a node's other keys of these types
// become variables of its object; a vector is not taken.
const char *Keys(const char *)
{
    return "float radius\nint height\nstring note\nvector offset\n";
}

void Bi_NodeIndex()
{
    const int index = Scr_GetVehicleNodeArg(0);
    Scr_AddInt(kInst, index);
}

ScrBuiltinFunc NodeFunctions(const char **name, int *developer)
{
    struct Row
    {
        const char *name;
        ScrBuiltinFunc func;
    };
    static const Row rows[] = {
        {"getvehiclenode", GScr_GetVehicleNode},
        {"getvehiclenodearray", GScr_GetVehicleNodeArray},
        {"getallvehiclenodes", GScr_GetAllVehicleNodes},
        {"nodeindex", Bi_NodeIndex},
    };
    for (const Row &row : rows)
    {
        if (!strcmp(*name, row.name))
            return row.func;
    }
    return Functions(name, developer);
}

// Nodes: 0 "a" at 10 mph, 1 "b" with every string key, 2 "c" at 20 mph,
// 3 and 4 both named "twin".
class NodeScriptTest : public VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        functionLookup = NodeFunctions;
        g_vehicleNodeCount = 0;
    }
    void TearDown() override
    {
        EndScripts();
        Scr_SetFieldHandlers(kInst, {});
        VmTest::TearDown();
    }

    std::string RunBody(const std::string &body)
    {
        EndScripts();
        g_log.clear();
        if (!Load("main()\n{\n" + body + "\n}\n", {"main"}, true))
            return "(compile error)";
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        VEH_AddNodeFields();
        Scr_SetKeysFileHook(Keys);
        const testerrors::Raised keys = testerrors::RaiseOf([] { Scr_AddFieldsFromFile(kInst, "dezodaz", "txt"); });
        Scr_SetKeysFileHook(nullptr);
        EXPECT_EQ(-1, keys.code) << keys.message;
        EXPECT_TRUE(vehnodes::SpawnPath({
            {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "1"}}},
            {{{"targetname", "b"},
              {"target", "c"},
              {"script_linkname", "link"},
              {"script_noteworthy", "note"},
              {"origin", "100 0 0"}}},
            {{{"targetname", "c"},
              {"origin", "400 0 0"},
              {"speed", "20"},
              {"radius", "2.5"},
              {"height", "7"},
              {"note", "a b"},
              {"offset", "1 2 3"},
              {"unlisted", "3"}}},
            {{{"targetname", "twin"}, {"origin", "10 10 0"}, {"script_noteworthy", "note"}}},
            {{{"targetname", "twin"}, {"origin", "20 20 0"}}},
        }));
        Run("main");
        return Summarize(g_log);
    }

    // The level's end: the node objects are removed and freed with the
    // strings, and every object comes back.
    void EndScripts()
    {
        if (!levelUp)
            return;
        VEH_FreePathNodes();
        Scr_FreeEntityList(kInst);
        ReleaseClassArrays();
        EndLevel();
    }
};

TEST_F(NodeScriptTest, FieldsReadTheNodeAndRefuseWrites)
{
    EXPECT_EQ("b c link note\n"
              "(100, 0, 0) (0, 0, 0) 220 1\n"
              "a undefined undefined\n"
              "ERR vehicle node is read-only\n"
              "(100, 0, 0)\n",
              RunBody(R"(
    n = getvehiclenode("b", "targetname");
    print(n.targetname, n.target, n.script_linkname, n.script_noteworthy);
    print(n.origin, n.angles, n.speed, n.lookahead);
    a = getvehiclenode("a", "TargetName");
    print(a.targetname, typeof(a.script_linkname), typeof(a.script_noteworthy));
    thread write(n);
    print(n.origin);
}
write(n) { n.origin = (1, 2, 3);)"));
}

// getvehiclenode: one match, none, an unknown key (nothing), a non-string
// key and a second match (errors); getvehiclenodearray: the matches in node
// order, nothing for an unknown key; getallvehiclenodes: every node.
TEST_F(NodeScriptTest, LookupByKey)
{
    EXPECT_EQ("(400, 0, 0)\n"
              "undefined undefined undefined\n"
              "ERR key is not internally a string\n"
              "ERR GetVehicleNode used with more than one node\n"
              "ERR key is not internally a string\n"
              "2 (10, 10, 0) (20, 20, 0)\n"
              "2 b twin\n"
              "0\n"
              "5 a twin\n",
              RunBody(R"(
    print(getvehiclenode("c", "targetname").origin);
    print(typeof(getvehiclenode("nobody", "targetname")), typeof(getvehiclenode("a", "bogus")),
          typeof(getvehiclenodearray("a", "bogus")));
    thread notstring();
    thread twice();
    thread notstringarray();
    twins = getvehiclenodearray("twin", "targetname");
    print(twins.size, twins[0].origin, twins[1].origin);
    notes = getvehiclenodearray("note", "script_noteworthy");
    print(notes.size, notes[0].targetname, notes[1].targetname);
    print(getvehiclenodearray("nobody", "targetname").size);
    all = getallvehiclenodes();
    print(all.size, all[0].targetname, all[4].targetname);
}
notstring() { getvehiclenode("a", "speed"); }
twice() { getvehiclenode("twin", "targetname"); }
notstringarray() { getvehiclenodearray("a", "origin");)"));
}

TEST_F(NodeScriptTest, ScriptFieldKeysBecomeVariablesOfTheNode)
{
    EXPECT_EQ("2.5 7 a b undefined undefined\n", RunBody(R"(
    c = getvehiclenode("c", "targetname");
    print(c.radius, c.height, c.note, typeof(c.offset), typeof(c.unlisted));)"));
}

TEST_F(NodeScriptTest, TheNodeArgumentIsANodeOrAnError)
{
    EXPECT_EQ("1\n"
              "ERR Not a vehicle node\n",
              RunBody(R"(
    print(nodeindex(getvehiclenode("b", "targetname")));
    thread notnode();
}
notnode() { nodeindex(getent(1));)"));
}
}   // namespace
