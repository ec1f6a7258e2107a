// Animations in the built-in interface and notetracks heard by scripts: a
// level whose scripts use two anim trees, builtins that read animation and
// anim-tree arguments and push animations back, and entity threads that
// wait for the notetracks of an animation playing on a display object over
// stepped server frames.
#include <windows.h>

#include "tests/script/scr_vm_test_support.h"

#include <string>
#include <vector>

#include "animation/xanim_local.h"
#include "tests/animation/dobj_test_support.h"
#include "animation/xanim_data_local.h"
#include "tools/animwriter/animwriter.h"

namespace
{
using scrvm::g_inst;
using scrvm::g_log;

void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

const char *TreeFile(const char *path, int *length)
{
    static const std::string human = "idle\nwalk\nrun\n";
    static const std::string other = "jump\n";
    const std::string *text = nullptr;
    if (!strcmp(path, "animtrees/human.atr"))
        text = &human;
    else if (!strcmp(path, "animtrees/other.atr"))
        text = &other;
    if (!text)
        return nullptr;
    *length = (int)text->size();
    return text->c_str();
}

// The animations of the trees: "walk" plays 20 frame intervals at 30 a
// second (0.075 of it per server step) with two marks at time 0.25 (step 4)
// and one at 0.65 (step 9); the others are one-frame stand-ins.
aw::AnimFile WalkFile()
{
    aw::AnimFile file;
    file.frameCount = 21;
    file.frameRate = 30;
    file.notetracks = {{"left", 5}, {"right", 5}, {"late", 13}};
    return file;
}

int ReadAnim(const char *path, void **buffer)
{
    *buffer = nullptr;
    static const char *const names[] = {"xanim/walk", "xanim/run", "xanim/jump", "xanim/idle", "xanim/void"};
    bool known = false;
    for (const char *n : names)
        known = known || !strcmp(path, n);
    if (!known)
        return -1;
    const std::string bytes = aw::WriteAnim(strcmp(path, "xanim/walk") ? aw::AnimFile() : WalkFile());
    char *copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *buffer = copy;
    return (int)bytes.size();
}

void FreeAnim(void *buffer)
{
    delete[] static_cast<char *>(buffer);
}

std::string Hex(uint32_t v)
{
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "0x%x", v);
    return buffer;
}

// animvalue(anim): the value the reader gives, pushed back as an animation.
void Bi_AnimValue()
{
    uint32_t v = Scr_GetAnim(0, nullptr);
    g_log += "value " + Hex(v) + "\n";
    Scr_AddAnimation(v);
}

// animin(tree, anim): the animation read for an entity playing that tree.
void Bi_AnimIn()
{
    static XAnimTree tree;
    tree.anims = Scr_GetAnimTree();
    tree.infoIndex = 0;
    g_log += "tree of " + std::to_string(tree.anims->size) + " entries\n";
    Scr_AddAnimation(Scr_GetAnim(1, &tree));
}

// notetracktimes(anim, name): the times of the animation's marks of that
// name, as an array built on the stack.
void Bi_NotetrackTimes()
{
    const char *treeName;
    const uint32_t anim = Scr_GetAnim(0, nullptr);
    const XAnim *anims = Scr_GetScriptAnimTree((int)(anim >> 16), &treeName);
    const ScrStringId name = Scr_GetConstString(g_inst, 1);
    Scr_AddRefToStringId(name, g_inst);
    Scr_MakeArray(g_inst);
    XAnimAddNotetrackTimes(anims, anim & 0xFFFF, name);
    Scr_ReleaseString(name, g_inst);
}

// pendinganim(x): an earlier message is replaced by the reader's own.
void Bi_PendingAnim()
{
    scr_varPub[g_inst].inNotify = false;
    Scr_SetErrorMessage(g_inst, "earlier message");
    Scr_GetAnim(0, nullptr);
}

// The display object of entity 7 whose tree the "playwalk" method drives.
DObj g_obj;

// self playwalk(anim, notifyname): the entity plays the animation at full
// weight, its marks notified to the entity under the name.
void Me_PlayWalk(ScrEntRef ent)
{
    const uint32_t anim = Scr_GetAnim(0, g_obj.tree);
    const ScrStringId name = Scr_GetConstString(g_inst, 1);
    g_log += "entity " + std::to_string(ent.entnum) + " plays\n";
    XAnimSetGoalWeight(&g_obj, anim & 0xFFFF, 1.0f, 0.0f, 1.0f, name, 0, false);
}

ScrBuiltinFunc AnimMethods(const char **name, int *developer)
{
    if (std::string(*name) == "playwalk")
        return reinterpret_cast<ScrBuiltinFunc>(Me_PlayWalk);
    return scrvm::Methods(name, developer);
}


ScrBuiltinFunc AnimFunctions(const char **name, int *developer)
{
    const std::string n = *name;
    if (n == "animvalue")
        return Bi_AnimValue;
    if (n == "animin")
        return Bi_AnimIn;
    if (n == "pendinganim")
        return Bi_PendingAnim;
    if (n == "notetracktimes")
        return Bi_NotetrackTimes;
    return scrvm::Functions(name, developer);
}

class AnimCallTest : public scrvm::VmTest
{
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        Scr_ClearStringTableOpenMarks();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        if (!Dvar_FindVar("sv_running"))
            Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
        Dvar_SetBool(Dvar_FindVar("sv_running"), false);
        Com_InitHunkMemoryOfSize(8 << 20);
        XAnimSetKeepNames(true);
        XAnim_SetFileHooks(ReadAnim, FreeAnim);
        Scr_SetAnimTreeFileHook(TreeFile);
    }
    void TearDown() override
    {
        if (levelUp)
            EndLevel();
        Scr_EndLoadAnimTrees(g_inst);
        Scr_ForgetAnimTrees(g_inst);
        Scr_SetAnimTreeFileHook(nullptr);
        XAnim_SetFileHooks(nullptr, nullptr);
        XAnimSetKeepNames(false);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        Scr_ClearStringTableOpenMarks();
        VmTest::TearDown();
    }

    // As Load, with the trees of the scripts built after the compile.
    bool LoadWithTrees(const std::string &text, std::vector<const char *> functions,
                       ScrBuiltinLookup lookup = AnimFunctions)
    {
        // The last load's animations give their names back while the string
        // table they took them from is still the one in use.
        Hunk_ResetLowToMark(0);
        ScrTest_ResetInstance(g_inst);
        Scr_ForgetLoadTables(g_inst);
        Scr_ClearCanonicalIds(g_inst);
        Scr_ForgetAnimTrees(g_inst);
        Scr_SetDebugFlags(g_inst, true, false);
        Scr_SetBuiltinLookups(g_inst, lookup, AnimMethods);
        Scr_InitInstance(g_inst);
        // The node pool and the "end" mark's name, which the loaded
        // animations' appended end marks carry.
        XAnimInit();
        objectsFree = Scr_FreeObjectCount(g_inst);
        childrenFree = Scr_FreeChildCount(g_inst);
        Scr_BeginCompile(g_inst);
        Scr_BeginLoadAnimTrees(0, g_inst);
        static std::string source;
        source = text;
        Scr_FreeSourceBuffers(g_inst);
        ScrCompileResult r = ScrCompileTest_Add(g_inst, source);
        if (!r.ok)
        {
            ADD_FAILURE() << r.error;
            return false;
        }
        Scr_PrecacheAnimTrees(g_inst, AllocLow, 0, false);
        Scr_EndLoadAnimTrees(g_inst);
        scrvm::g_functionCount = 0;
        for (const char *f : functions)
        {
            scrvm::g_functionNames[scrvm::g_functionCount] = f;
            scrvm::g_functions[scrvm::g_functionCount] = Scr_GetFunctionCodePos(g_inst, "maps/test", f);
            if (scrvm::g_functions[scrvm::g_functionCount])
                ++scrvm::g_functionCount;
        }
        Scr_EndCompile(g_inst);
        Scr_CreateGlobalObjects(g_inst);
        levelUp = true;
        return true;
    }
};

const char *const kTwoTrees = "#using_animtree(\"human\");\n"
                              "walk() { return %walk; }\n"
                              "run() { return %run; }\n"
                              "human() { return #animtree; }\n"
                              "#using_animtree(\"other\");\n"
                              "jump() { return %jump; }\n"
                              "other() { return #animtree; }\n";

TEST_F(AnimCallTest, ReadersAndPusherOfAnimations)
{
    struct Case
    {
        const char *body;   // of main()
        const char *expected;
    };
    const Case cases[] = {
        // Tree slot in the high half, index in the low; the pusher's value
        // reads back the same.
        {"a = animvalue(run()); animvalue(a);", "value 0x10002\nvalue 0x10002\n"},
        {"animvalue(jump());", "value 0x20001\n"},
        {"a = animin(human(), walk()); animvalue(a);", "tree of 3 entries\nvalue 0x10001\n"},
        {"animin(other(), jump()); print(\"next\");", "tree of 2 entries\nnext\n"},
        {"t = notetracktimes(walk(), \"left\"); print(t.size, t[0]);", "1 0.25\n"},
        {"t = notetracktimes(walk(), \"end\"); print(t.size, t[0]);", "1 1\n"},
        {"t = notetracktimes(run(), \"left\"); print(t.size);", "0\n"},
        // Errors leave the caller running.
        {"print(animvalue(5), \"next\");", "ERR type int is not an anim\nundefined next\n"},
        {"print(animvalue(), \"next\");", "ERR parameter 1 does not exist\nundefined next\n"},
        {"print(animin(human(), jump()), \"next\");",
         "tree of 3 entries\n"
         "ERR anim 'jump' in animtree 'other' does not belong to the entity's animtree 'human'\n"
         "undefined next\n"},
        {"print(animin(other(), walk()), \"next\");",
         "tree of 2 entries\n"
         "ERR anim 'walk' in animtree 'human' does not belong to the entity's animtree 'other'\n"
         "undefined next\n"},
        {"print(animin(\"human\", walk()), \"next\");", "ERR type string is not an animtree\nundefined next\n"},
        {"print(animin(3, walk()), \"next\");", "ERR bad anim tree\nundefined next\n"},
        {"print(animin(0, walk()), \"next\");", "ERR bad anim tree\nundefined next\n"},
        {"pendinganim(1); print(\"next\");", "ERR type int is not an anim\nnext\n"},
        // Messages name an animation by its tree's name for it.
        {"print(walk(), jump(), run(), animvalue(run()));", "value 0x10002\nwalk jump run run\n"},
        {"a = jump() + 1; print(\"next\");",
         "ERR pair 'jump' and '1' has unmatching types 'animation' and 'int'\nnext\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.body);
        g_log.clear();
        ASSERT_TRUE(LoadWithTrees(std::string(kTwoTrees) + "main() { " + c.body + " }\n", {"main"}));
        Run("main");
        EXPECT_EQ(c.expected, scrvm::Summarize(g_log));
        EndLevel();
    }
}
// Entity threads wait for an animation's marks while server frames step:
// two marks of one time arrive in order, the waiting threads resumed between
// them so that a thread waiting again hears the second; "end" follows.
TEST_F(AnimCallTest, NotetracksReachWaitingEntityThreads)
{
    ASSERT_TRUE(LoadWithTrees(std::string(kTwoTrees) +
                                  "main()\n"
                                  "{\n"
                                  "    ent = getent(7);\n"
                                  "    ent thread watch();\n"
                                  "    ent thread late();\n"
                                  "    thread ticker();\n"
                                  "    ent playwalk(walk(), \"walkanim\");\n"
                                  "}\n"
                                  "watch()\n"
                                  "{\n"
                                  "    for (;;)\n"
                                  "    {\n"
                                  "        self waittill(\"walkanim\", note);\n"
                                  "        print(\"heard\", note);\n"
                                  "        if (note == \"end\")\n"
                                  "            return;\n"
                                  "    }\n"
                                  "}\n"
                                  "late()\n"
                                  "{\n"
                                  "    self waittillmatch(\"walkanim\", \"late\");\n"
                                  "    print(\"late one\");\n"
                                  "}\n"
                                  "ticker()\n"
                                  "{\n"
                                  "    for (i = 1; i <= 3; i++)\n"
                                  "    {\n"
                                  "        wait 0.05;\n"
                                  "        print(\"frame\", i);\n"
                                  "    }\n"
                                  "}\n",
                              {"main"}));
    memset(&g_obj, 0, sizeof(g_obj));
    g_obj.entnum = 8;   // entity 7
    g_obj.tree = XAnimCreateTree(Scr_GetAnimTreeOfSlot(g_inst, 0, 1), AllocLow);
    Run("main");
    // A server frame: the animations step (stopping at each mark), then the
    // script frame resumes what waits for this time.
    for (int frame = 1; frame <= 15; ++frame)
    {
        g_log += "-- step " + std::to_string(frame) + "\n";
        XAnimUpdateWeightsOnly(&g_obj, 0.05f);
        int stops = 0;
        while (XAnimUpdateServerFrame(&g_obj, true) && ++stops < 10)
        {
        }
        Scr_RunFrame(g_inst);
    }
    // The ticker's waits end in the frames after they began; the waiting
    // threads run between the two marks of step 4 resume the ticker too. A
    // non-looping node stops just short of the end first and says "end" on
    // the step that reaches it.
    EXPECT_EQ("entity 7 plays\n"
              "-- step 1\n"
              "-- step 2\n"
              "frame 1\n"
              "-- step 3\n"
              "frame 2\n"
              "-- step 4\n"
              "heard left\n"
              "frame 3\n"
              "heard right\n"
              "-- step 5\n-- step 6\n-- step 7\n-- step 8\n"
              "-- step 9\n"
              "heard late\n"
              "late one\n"
              "-- step 10\n-- step 11\n-- step 12\n-- step 13\n-- step 14\n"
              "-- step 15\n"
              "heard end\n",
              scrvm::Summarize(g_log));
    XAnimFreeInfo(g_obj.tree, XAnim_TreeRoot(g_obj.tree));
    g_obj.tree = nullptr;
}
} // namespace
