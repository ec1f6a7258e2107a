// Path nodes seen by level scripts through the real interpreter: the node
// fields (read-only), node lookup by key, the node list, priority, occupancy,
// turret nodes and the route test, on a hand-built graph.
#include "tests/script/scr_vm_test_support.h"
#include "tests/ai/path_graph_fixture.h"

#include <string.h>

#include <functional>
#include <string>

#include "ai/ai.h"
#include "ai/ai_path_local.h"
#include "game/g_local.h"

namespace
{
using namespace scrvm;

const int kInst = SCRIPTINSTANCE_SERVER;
const int kTurretEnt = 7;
const int kPlainEnt = 8;

void Bi_Ent()
{
    Scr_AddEntity(&g_entities[Scr_GetInt(kInst, 0)]);
}

ScrBuiltinFunc NodeFunctions(const char **name, int *developer)
{
    struct Row
    {
        const char *name;
        ScrBuiltinFunc func;
    };
    static const Row rows[] = {
        {"ent", Bi_Ent},
        {"getnode", GScr_GetNode},
        {"getnodearray", GScr_GetNodeArray},
        {"getallnodes", GScr_GetAllNodes},
        {"setnodepriority", GScr_SetNodePriority},
        {"isnodeoccupied", GScr_IsNodeOccupied},
        {"setturretnode", GScr_SetTurretNode},
        {"unsetturretnode", GScr_UnsetTurretNode},
        {"findpath", GScr_FindPath},
    };
    for (const Row &row : rows)
    {
        if (!strcmp(*name, row.name))
            return row.func;
    }
    return Functions(name, developer);
}

// Nodes: 0 a path node "a", 1 a cover crouch node "cover" with every field
// set, 2 and 3 path nodes both named "twin", 4 a turret node.
class PathScriptTest : public VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        functionLookup = NodeFunctions;
        memset(g_entities, 0, sizeof(g_entities));
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        g_entities[kTurretEnt].inUse = 1;
        g_entities[kTurretEnt].turret = reinterpret_cast<TurretInfo *>(&turretStorage);
        g_entities[kPlainEnt].inUse = 1;
        level.time = 10000;
        path_test::Begin();
        path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
        path_test::AddNode(NODE_COVER_CROUCH, {100, 50, 8}, PNF_DONTPRONE | PNF_ANGLE_VALID, 90.0f);
        path_test::AddNode(NODE_PATHNODE, {200, 0, 0});
        path_test::AddNode(NODE_PATHNODE, {300, 0, 0});
        path_test::AddNode(NODE_TURRET, {400, 0, 0});
        path_test::LinkBoth(0, 1);
        path_test::Finish();
        PathNode *cover = Path_NodeAt(1);
        cover->radius = 64.0f;
        cover->minusedistsq = 256.0f;
    }

    void TearDown() override
    {
        EndScripts();
        Scr_SetFieldHandlers(kInst, {});
        g_entities[kTurretEnt].turret = nullptr;
        path_test::Begin();
        level.time = 0;
        VmTest::TearDown();
    }

    // Compiles main() with the body, gives the nodes their names in this
    // level's string table and the class fields as the level start does, and
    // runs it; the log with each runtime error cut down to "ERR <message>".
    std::string RunBody(const std::string &body, const std::function<void()> &beforeRun = nullptr)
    {
        EndScripts();
        g_log.clear();
        if (!Load("main()\n{\n" + body + "\n}\n", {"main"}, true))
            return "(compile error)";
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        Path_AddScriptFields();
        Name(0, &PathNode::targetname, "a");
        Name(1, &PathNode::targetname, "cover");
        Name(1, &PathNode::target, "a");
        Name(1, &PathNode::animscript, "walk");
        Name(1, &PathNode::script_linkname, "link");
        Name(1, &PathNode::script_noteworthy, "note");
        Name(2, &PathNode::targetname, "twin");
        Name(3, &PathNode::targetname, "twin");
        if (beforeRun)
            beforeRun();
        Run("main");
        g_rawLog = g_log;
        return Summarize(g_log);
    }

    void Name(int node, ScrStringId PathNode::*field, const char *text)
    {
        Path_NodeAt(node)->*field = Scr_InternString(text, kInst, 0);
    }

    void EndScripts()
    {
        if (!levelUp)
            return;
        for (uint32_t i = 0; i < g_path.nodeCount; ++i)
        {
            PathNode *node = Path_NodeAt((int)i);
            for (ScrStringId *s : {&node->targetname, &node->target, &node->animscript, &node->script_linkname,
                                   &node->script_noteworthy})
            {
                if (*s)
                    Scr_ReleaseString(*s, kInst);
                *s = 0;
            }
        }
        ReleaseClassArrays();
        EndLevel();
    }

    int turretStorage[64] = {};
    std::string g_rawLog;   // the last run's log before errors are cut down
};

// Every field reads what the node holds; "angles" is (0, yaw, 0) and "type"
// the display name. None of them can be written, with the field's name in
// the error; any other name is a plain variable of the node.
TEST_F(PathScriptTest, NodeFieldsReadAndRefuseWrites)
{
    EXPECT_EQ("cover a walk link note\n"
              "(100, 50, 8) (0, 90, 0) 64 256\n"
              "32784 Cover Crouch\n"
              "ERR pathnode property 'origin' is read-only\n"
              "ERR pathnode property 'type' is read-only\n"
              "ERR pathnode property 'spawnflags' is read-only\n"
              "(100, 50, 8) Cover Crouch 32784\n"
              "7\n",
              RunBody(R"(
    n = getnode("cover", "targetname");
    print(n.targetname, n.target, n.animscript, n.script_linkname, n.script_noteworthy);
    print(n.origin, n.angles, n.radius, n.minusedistsq);
    print(n.spawnflags & 65535, n.type);
    thread write_origin(n);
    thread write_type(n);
    thread write_flags(n);
    print(n.origin, n.type, n.spawnflags & 65535);
    n.mine = 7;
    print(n.mine);
}
write_origin(n) { n.origin = (1, 2, 3); }
write_type(n) { n.type = "Path"; }
write_flags(n) { n.spawnflags = 0;)"));
}

// getnode: one match, none, an unknown key (nothing), a non-string key and a
// second match (errors). getnodearray: every match in node order, errors for
// unknown and non-string keys. getallnodes: every spawned node.
TEST_F(PathScriptTest, LookupByKey)
{
    EXPECT_EQ("(0, 0, 0)\n"
              "undefined\n"
              "undefined\n"
              "ERR key is not internally a string\n"
              "ERR getnode used with more than one node\n"
              "2 (200, 0, 0) (300, 0, 0)\n"
              "0\n"
              "ERR key 'bogus' does not internally belong to nodes\n"
              "ERR key is not internally a string\n"
              "5 (400, 0, 0)\n",
              RunBody(R"(
    print(getnode("a", "targetname").origin);
    print(typeof(getnode("nobody", "targetname")));
    print(typeof(getnode("a", "bogus")));
    thread by_radius();
    thread twins();
    t = getnodearray("twin", "TargetName");
    print(t.size, t[0].origin, t[1].origin);
    print(getnodearray("nobody", "target").size);
    thread array_bogus();
    thread array_radius();
    all = getallnodes();
    print(all.size, all[4].origin);
}
by_radius() { getnode("a", "radius"); }
twins() { getnode("twin", "targetname"); }
array_bogus() { getnodearray("a", "bogus"); }
array_radius() { getnodearray("a", "origin");)"));
}

// Priority switches only on the nine priority types; occupancy follows the
// free time; turret nodes take and drop a turret entity.
TEST_F(PathScriptTest, PriorityOccupancyAndTurrets)
{
    Path_NodeAt(1)->freeTime = PATH_FREE_TIME_HELD;   // held
    Path_NodeAt(2)->freeTime = 12000;                  // released with a hold that runs 2 s more
    Path_NodeAt(3)->freeTime = 9000;                   // the hold is over
    const std::string log = RunBody(R"(
    n = getallnodes();
    setnodepriority(n[1], 1);
    thread prio_path(n[0]);
    thread prio_args(n[1]);
    print(isnodeoccupied(n[0]), isnodeoccupied(n[1]), isnodeoccupied(n[2]), isnodeoccupied(n[3]));
    thread occ_args(n[1]);
    setturretnode(n[4], ent(7));
    thread turret_args(n[4]);
    thread turret_type(n[0]);
    thread turret_ent(n[4]);
    thread unset_args();
    thread unset_type(n[0]);
}
prio_path(n) { setnodepriority(n, 1); }
prio_args(n) { setnodepriority(n); }
occ_args(n) { isnodeoccupied(n, n); }
turret_args(n) { setturretnode(n); }
turret_type(n) { setturretnode(n, ent(7)); }
turret_ent(n) { setturretnode(n, ent(8)); }
unset_args() { unsetturretnode(); }
unset_type(n) { unsetturretnode(n);)");
    EXPECT_EQ("ERR Cannot enable disable priority for this node type. Priority can only be set for :\n"
              "ERR Illegal call to setnodepriority\n"
              "0 1 1 0\n"
              "ERR illegal call to isnodeoccupied()\n"
              "ERR Wrong number of arguments to setturretnode\n"
              "ERR Can only set arc angle for node_turret\n"
              "ERR Entity is not a turret\n"
              "ERR  USAGE : Must have a node_turret as a parameter.\n"
              "ERR Can only do this call for node_turret\n",
              log);
    // The error names the nine types on lines of their own.
    EXPECT_NE(g_rawLog.find("Priority can only be set for :\nTurret\nCover Stand\nCover Crouch\nCover Prone\n"
                            "Conceal Stand\nConceal Crouch\nConceal Prone\nCover Right\nCover Left"),
              std::string::npos)
        << g_rawLog;
    EXPECT_TRUE(Path_NodeAt(1)->spawnflags & PNF_PRIORITY);
    EXPECT_FALSE(Path_NodeAt(0)->spawnflags & PNF_PRIORITY);
    EXPECT_EQ(kTurretEnt, Path_NodeAt(4)->turretEntNumber);

    RunBody("    setnodepriority(getallnodes()[1], 0);\n    unsetturretnode(getallnodes()[4]);");
    EXPECT_FALSE(Path_NodeAt(1)->spawnflags & PNF_PRIORITY);
    EXPECT_EQ(-1, Path_NodeAt(4)->turretEntNumber);
}

// No node lies within 192 units of the points: no route, and the scratch
// path of an earlier call is cleared.
TEST_F(PathScriptTest, FindPathWithoutNearbyNodes)
{
    Path_ScriptScratchPath()->pointCount = 5;
    EXPECT_EQ("0 0\n", RunBody("    print(findpath((5000, 5000, 0), (0, 0, 0)), findpath((0, 0, 0), (0, 0, 400)));"));
    EXPECT_EQ(0, Path_ScriptScratchPath()->pointCount);
}
}   // namespace
