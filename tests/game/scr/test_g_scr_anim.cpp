// The scripted animation methods as level scripts call them: an entity
// takes a tree with useanimtree, the set family and the time methods check
// their arguments with the exact messages, and every change is stored as a
// command for the clients.
#include <gtest/gtest.h>

#include "tests/game/scr/g_scr_builtin_test_support.h"

#include <string>

#include "animation/animation.h"
#include "animation/xanim_data_local.h"
#include "core/com_dobj.h"
#include "game/g_anim_cmds.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_load.h"
#include "game/scr/g_scr_tables.h"
#include "tests/support/actor_test_support.h"
#include "tools/animwriter/animwriter.h"

namespace
{
using scrvm::g_inst;
using scrvm::g_log;

// lid: a blend node over the two lid animations; spin: synchronized and looping.
const char kTree[] = "lid\n{\n  lid_open\n  lid_shake\n}\nspin : loopsync\n{\n  spin_fast\n}\nslide\nturn\n";

const char *TreeFile(const char *path, int *length)
{
    if (strcmp(path, "animtrees/crate.atr"))
        return nullptr;
    *length = (int)strlen(kTree);
    return kTree;
}

int ReadAnim(const char *path, void **buffer)
{
    *buffer = nullptr;
    aw::AnimFile file;
    if (!strcmp(path, "xanim/lid_open"))
    {
        file.frameCount = 11;   // 10 intervals at 20 a second: half a second
        file.frameRate = 20;
    }
    else if (!strcmp(path, "xanim/slide"))
    {
        // Half a second, 20 units ahead.
        file.frameCount = 11;
        file.frameRate = 20;
        file.hasDelta = true;
        const float mins[3] = {0, 0, 0}, size[3] = {20, 0, 0};
        file.deltaTrans = aw::Trans({0, 10}, true, mins, size, {aw::TransKey{{0, 0, 0}}, aw::TransKey{{255, 0, 0}}});
    }
    else if (!strcmp(path, "xanim/turn"))
    {
        // A quarter turn to the left over 10 frames (z = sin 45 degrees), 8 units ahead.
        file.frameCount = 11;
        file.frameRate = 20;
        file.hasDelta = true;
        file.deltaRot.frames = {0, 10};
        file.deltaRot.z = {0, 23170};
        const float mins[3] = {0, 0, 0}, size[3] = {8, 0, 0};
        file.deltaTrans = aw::Trans({0, 10}, true, mins, size, {aw::TransKey{{0, 0, 0}}, aw::TransKey{{255, 0, 0}}});
    }
    else if (!strcmp(path, "xanim/lid_shake") || !strcmp(path, "xanim/spin_fast") || !strcmp(path, "xanim/void_loop"))
    {
        file.frameCount = 31;
        file.looping = true;
    }
    else if (strcmp(path, "xanim/void"))
    {
        return -1;
    }
    const std::string bytes = aw::WriteAnim(file);
    char *copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.data(), bytes.size());
    *buffer = copy;
    return (int)bytes.size();
}

void FreeAnim(void *buffer)
{
    delete[] static_cast<char *>(buffer);
}

void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

void BeforeCompile()
{
    XAnimInit();
    Scr_BeginLoadAnimTrees(0, g_inst);
}

void AfterCompile()
{
    Scr_PrecacheAnimTrees(g_inst, AllocLow, 0, false);
    Scr_EndLoadAnimTrees(g_inst);
}

// dobj(n): entity n gets a display object without models over its tree.
void Bi_DObj()
{
    const int n = Scr_GetInt(g_inst, 0);
    Com_ServerDObjCreate(n, (const DObjModel *)nullptr, 0, g_entities[n].animTree);
}

// commands(): the live commands, one "type:anim:weight:flags" per slot in slot order.
void Bi_Commands()
{
    std::string text;
    for (const AnimCommand &c : g_animCommands)
        if (c.cmdTime)
            text += std::to_string(c.cmdType) + ":" + std::to_string(c.animIndex) + ":" +
                    std::to_string((int)(c.weight * 100)) + ":" + std::to_string(c.flags) + " ";
    g_log += text + "\n";
}

// marktree(): whether the crate still has the tree it had at the first call, and a playback.
void Bi_MarkTree()
{
    static const XAnimTree *first;
    const GameEntity &crate = g_entities[30];
    if (!first || g_log.empty())
        first = crate.animTree;
    g_log += "tree " + std::to_string(crate.animTree == first) + " playing " +
             std::to_string(crate.scriptedAnim != nullptr) + "\n";
}

ScrBuiltinFunc Functions(const char **name, int *developer)
{
    const std::string n = *name;
    if (n == "marktree")
        return Bi_MarkTree;
    if (n == "dobj")
        return Bi_DObj;
    if (n == "commands")
        return Bi_Commands;
    if (n == "getanimlength")
        return GScr_GetAnimLength;
    if (n == "getstartorigin")
        return GScr_GetStartOrigin;
    if (n == "getcycleoriginoffset")
        return GScr_GetCycleOriginOffset;
    if (n == "getatrloaded")
        return GScr_GetATRLoaded;
    if (n == "getmovedelta")
        return GScr_GetMoveDelta;
    if (n == "getangledelta")
        return GScr_GetAngleDelta;
    if (ScrBuiltinFunc f = gscrtest::Lookup(name, developer))
        return f;
    return scrvm::Functions(name, developer);
}

int Find(int entNum, int anim, int type)
{
    for (const AnimCommand &c : g_animCommands)
        if (c.cmdTime && c.entNum == entNum && c.animIndex == anim && c.cmdType == type)
            return 1;
    return 0;
}

ScrBuiltinFunc Methods(const char **name, int *developer)
{
    if (BuiltinMethod m = GScr_GetEntityMethod(*name, developer))
        return reinterpret_cast<ScrBuiltinFunc>(m);
    return scrvm::Methods(name, developer);
}

class ScrAnimTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Com_InitHunkMemoryOfSize(8 << 20);
        XAnimSetKeepNames(true);
        XAnim_SetFileHooks(ReadAnim, FreeAnim);
        Scr_SetAnimTreeFileHook(TreeFile);
        Com_InitDObjs();
        G_InitAnimCommands();
        methodLookup = Methods;
        beforeCompile = BeforeCompile;
        afterCompile = AfterCompile;
        level.time = 1000;
        GameEntity &crate = g_entities[kCrate];
        crate.inUse = 1;
        crate.s.eType = ET_SCRIPTMOVER;
        crate.flags = FL_ANIMSCRIPTED_ALLOWED;
        crate.anglelerprate = 540;
    }
    void TearDown() override
    {
        if (levelUp)
            EndLevel();
        Com_InitDObjs();
        Scr_EndLoadAnimTrees(g_inst);
        Scr_ForgetAnimTrees(g_inst);
        Scr_SetAnimTreeFileHook(nullptr);
        XAnim_SetFileHooks(nullptr, nullptr);
        XAnimSetKeepNames(false);
        memset(g_entities, 0, sizeof(g_entities));
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        GScrTest::TearDown();
    }
    // The body runs on the crate with the crate tree in use: e is the crate.
    std::string Run(const std::string &body, bool withModel = true)
    {
        Hunk_ResetLowToMark(0);
        Scr_ForgetAnimTrees(g_inst);
        // Each run is a new level: the crate starts without a tree, an object or a playback.
        Com_ServerDObjFree(kCrate);
        g_entities[kCrate].animTree = nullptr;
        g_entities[kCrate].scriptedAnim = nullptr;
        G_InitAnimCommands();
        const std::string prefix = std::string("e = getent(") + std::to_string(kCrate) +
                                   ");\ne useanimtree(#animtree);\n" +
                                   (withModel ? "dobj(" + std::to_string(kCrate) + ");\n" : "");
        return RunBodyWith(prefix + body, Functions);
    }
    std::string RunBodyWith(const std::string &body, ScrBuiltinLookup lookup)
    {
        if (levelUp)
            EndLevel();
        g_log.clear();
        functionLookup = lookup;
        if (!Load("#using_animtree(\"crate\");\nf()\n{\n" + body + "\n}\n", {"f"}, true, developerScript))
            return "compile failed";
        ScrClassRecord &rec = scr_varPub[g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(g_inst);
        scrvm::VmTest::Run("f");
        return scrvm::Summarize(g_log);
    }
    static constexpr int kCrate = 30;
    bool developerScript = false;   // the developer's /# ... #/ blocks are compiled
};

TEST_F(ScrAnimTest, MethodErrorsCarryTheirMessages)
{
    const struct
    {
        const char *call;
        const char *error;   // empty: accepted
    } cases[] = {
        {"e setanim(%lid_open, 1.5);", "must set nonnegative weight"},
        {"e setanim(%lid_open, -0.1);", "must set nonnegative weight"},
        {"e setanimknob(%lid_open, 1.5);", ""},
        {"e setanimknob(%lid_open, -1);", "must set nonnegative weight"},
        {"e setanim(%lid_open, 1, 0.2, -1);", "must set nonnegative rate"},
        // r overflows to infinity, r - r is no number.
        {"r = 10000000000.0; r = r * r * r * r; e setanim(%lid_open, 1, 0.2, r);", "must set finite rate"},
        {"r = 10000000000.0; r = r * r * r * r; e setflaggedanimknoball(\"a\", %lid_open, %lid, 1, 0.2, r - r);",
         "must set finite rate"},
        {"r = 10000000000.0; r = r * r * r * r; e setanimknob(%lid_open, 1, 0.2, 0 - r);", "must set nonnegative rate"},
        {"e setanim(%lid_open, 1, -0.2);", "must set nonnegative goal time"},
        // No number fails the weight, goal time and time checks too.
        {"r = 10000000000.0; r = r * r * r * r; e setanim(%lid_open, r - r);", "must set nonnegative weight"},
        {"r = 10000000000.0; r = r * r * r * r; e setanimknob(%lid_open, r - r);", "must set nonnegative weight"},
        {"r = 10000000000.0; r = r * r * r * r; e setflaggedanim(\"a\", %lid_open, r - r);",
         "must set positive weight"},
        {"r = 10000000000.0; r = r * r * r * r; e setanim(%lid_open, 1, r - r);", "must set nonnegative goal time"},
        {"r = 10000000000.0; r = r * r * r * r; e setanimtime(%lid_open, r - r);", "must be > 0"},
        {"e setanim(%lid_open, 1, 0.2, 1, 5);", "too many parameters"},
        {"e setanim();", "too many parameters"},
        {"e setanimknoball(%lid_open);", "incorrect number of parameters"},
        {"e setanimknoball(%lid_open, %lid_open);", "root anim is not an ancestor of the anim"},
        {"e setanimknoball(%lid_open, %lid);", ""},
        {"e setanimknoball(%lid_open, %spin);", "root anim is not an ancestor of the anim"},
        {"e setflaggedanim(\"a\", %lid_open, 0);", "must set positive weight"},
        {"e setflaggedanim(\"a\");", "incorrect number of parameters"},
        {"e setflaggedanimknob(\"a\");", "too many parameters"},
        {"e setflaggedanimknoball(\"a\", %lid_open);", "illegal call to SetFlaggedAnimKnobAll()\n"},
        {"e setflaggedanimknoballrestart(\"a\", %lid_open);", "illegal call to SetFlaggedAnimKnobAllRestart()\n"},
        {"e setflaggedanim(\"a\", %lid);", "blended nonsynchronized animation has no concept of time"},
        {"e setflaggedanim(\"a\", %spin);", "cannot flag anim since it has 0 effective goal weight"},
        {"e setanimtime(%lid_shake, 1);", "cannot set time 1 on looping animation"},
        {"e setanimtime(%lid_open, 1);", ""},
        {"e setanimtime(%lid_open, -0.5);", "must be > 0"},
        {"e setanimtime(%lid_open, 1.5);", "must be < 1"},
        {"e setanimtime(%lid, 0.5);", "not a leaf animation"},
        {"e setanimtime(%lid_open, 0.5, 1);", "too many parameters"},
        {"e getanimcurrframecount(%lid);", "non-primitive animation has no concept of length"},
        {"e getanimtime(%lid);", "blended nonsynchronized animation has no concept of time"},
        {"getanimlength(%lid);", "non-primitive animation has no concept of length"},
        {"e animscripted(\"s\", (0,0,0), (0,0,0));", "Incorrect number of parameters for animscripted command"},
        {"e animscripted(\"s\", (0,0,0), (0,0,0), %lid_open, \"normal\", %lid, 0, 0);", "too many parameters"},
        {"e animscripted(\"s\", (0,0,0), (0,0,0), %lid_open, \"sideways\");",
         "Illegal mode sideways for animScripted. Valid modes are normal and deathplant"},
        {"e animrelative(\"s\", (0,0,0), (0,0,0), %lid_open, \"normal\", %lid, 0);", "too many parameters"},
        {"e animrelative(\"s\", (0,0,0), (0,0,0));", "Incorrect number of parameters for ScrCmd_animrelative command"},
        {"getent(1) setanim(%lid_open);",
         "entity of type 'ET_GENERAL', classname '', origin (0.000000, 0.000000, 0.000000) does not have an "
         "animation tree"},
        {"getent(1) playeranimscriptevent(\"wave\");", "entity 1 is not a player"},
        {"getent(1) playeranimscripteventend();", "entity 1 is not a player"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.call);
        // The report's summary drops a message's own closing newline.
        std::string error = c.error;
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        const std::string expected = (error.empty() ? "" : "ERR " + error + "\n") + "next\n";
        EXPECT_EQ(Run(std::string(c.call) + "\nlog(\"next\");"), expected);
    }
}

TEST_F(ScrAnimTest, WithoutAModelTheCommandIsStoredBeforeTheError)
{
    EXPECT_EQ(Run("e setanim(%lid_open);\ncommands();", false), "ERR No model exists.\n3:2:100:1 \n");
    EXPECT_EQ(Run("e animscripted(\"s\", (0,0,0), (0,0,0), %lid_open);\ncommands();", false), "ERR No model exists.\n");
}

TEST_F(ScrAnimTest, TheSetFamilyStoresItsCommandAndChangesTheTree)
{
    // Entry numbers: 1 lid, 2 lid_open, 3 lid_shake, 4 spin_fast.
    EXPECT_EQ(Run("e setanim(%lid_open, 0.5);\ne setanim(%lid_open, 0.5);\n"
                  "e setanimknoblimitedrestart(%lid_shake, 2.5, 4, 10);\ncommands();\n"
                  "log(e getanimtime(%lid_open));"),
              "3:2:50:1 4:3:100:2 \n0\n");
    EXPECT_EQ(g_animCommandSequence[kCrate], 2) << "the repeat was not stored";
    const DObj *obj = Com_GetServerDObj(kCrate);
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(XAnimFindInfo(obj->tree, 2, 0), 0u);
    EXPECT_NE(g_entities[kCrate].flags & FL_ANIMS_CHANGED, 0);

    // A clear frees the commands below it.
    EXPECT_EQ(Run("e setanim(%lid_open);\ne setanimknob(%spin_fast);\ne clearanim(%lid, 0.2);\ncommands();"),
              "4:4:100:1 1:1:0:0 \n");
}

TEST_F(ScrAnimTest, UseAnimTreeWithTheSameTreeChangesNothingButEndsPlayback)
{
    EXPECT_EQ(Run("e animscripted(\"s\", (0,0,0), (0,0,0), %lid_open);\nmarktree();\n"
                  "e useanimtree(#animtree);\nmarktree();\ncommands();"),
              "tree 1 playing 1\ntree 1 playing 0\n2:0:0:0 3:2:0:0 \n");
}

// The entity as an axis actor of 100 health, with a sentient of its own.
Actor *MakeAxisActor(GameEntity &crate)
{
    static Sentient sentient;
    sentient = Sentient{};
    sentient.inUse = 1;
    sentient.team = SENTIENT_TEAM_AXIS;
    crate.sentient = &sentient;
    crate.health = 100;
    return actortest::MakeActor(0, &crate, &sentient);
}

// On an actor the method hands the animation to the actor's animscripted
// state, which kills the running animation script first: the method's own
// arguments outlive the "killanimscript" notify of that kill and all reach
// the scripted init.
TEST_F(ScrAnimTest, AnActorsScriptedInitGetsTheArgumentsAfterItsAnimationScriptIsKilled)
{
    GameEntity &crate = g_entities[kCrate];
    Actor *actor = MakeAxisActor(crate);
    Hunk_ResetLowToMark(0);
    Scr_ForgetAnimTrees(g_inst);
    functionLookup = Functions;
    ASSERT_TRUE(Load("#using_animtree(\"crate\");\n"
                     "f()\n{\ne = getent(30);\ne useanimtree(#animtree);\ndobj(30);\n}\n"
                     "g()\n{\ngetent(30) animscripted(\"s\", (1,2,3), (0,90,0), %lid_open);\nlog(\"returned\");\n}\n"
                     "holding()\n{\nself endon(\"killanimscript\");\nself waittill(\"forever\");\n}\n"
                     "scripted_init(notifyname, origin, angles, animation, mode, root)\n{\n"
                     "log(notifyname);\nlog(origin);\nlog(angles);\nlog(isdefined(animation));\n}\n",
                     {"f", "g", "holding", "scripted_init"}, true));
    Scr_CreateConstStrings();
    ScrClassRecord &rec = scr_varPub[g_inst].classes[SCR_CLASS_ENTITY];
    if (!rec.entArrayId)
        rec.entArrayId = (uint16_t)Scr_AllocArray(g_inst);
    scrvm::VmTest::Run("f");
    const int savedInit = g_scr_data.scriptedInit;
    g_scr_data.scriptedInit = (int)scrvm::HandleOf("scripted_init");
    actor->animScriptThread = (uint16_t)Scr_ExecEntityThread(g_inst, kCrate, scrvm::HandleOf("holding"), 0, 0);
    ASSERT_TRUE(Scr_IsThreadAlive(actor->animScriptThread, g_inst));
    g_log.clear();
    scrvm::VmTest::Run("g");
    g_scr_data.scriptedInit = savedInit;
    EXPECT_EQ(scrvm::Summarize(g_log), "s\n(1, 2, 3)\n(0, 90, 0)\n1\nreturned\n");
    EXPECT_EQ(0, actor->animScriptThread) << "the running script was killed";
    actortest::ClearActors();
}

// animrelative moves an actor by the animation relative to its start point;
// the mode has to be the script's as well, or the next think's refresh of
// the running animation script puts the actor's own mode back.
TEST_F(ScrAnimTest, AnimRelativeKeepsAnActorPointRelativeAcrossItsThink)
{
    GameEntity &crate = g_entities[kCrate];
    Actor *actor = MakeAxisActor(crate);
    EXPECT_EQ(Run("e animrelative(\"s\", (0,0,0), (0,0,0), %slide);"), "");
    EXPECT_EQ(actor->animMode, AI_ANIM_POINT_RELATIVE);
    EXPECT_EQ(actor->forcedAnimMode, AI_ANIM_POINT_RELATIVE);
    Actor_SetAnimScript(actor, actor->animScriptEntry, 0, AI_ANIM_GRAVITY);
    EXPECT_EQ(actor->animMode, AI_ANIM_POINT_RELATIVE);
    actortest::ClearActors();
    crate.actor = nullptr;
    crate.sentient = nullptr;
}

// One server frame of the crate: its playback moves, then its tree steps and
// the script threads hear the marks.
void Frame(GameEntity *crate)
{
    level.time += 50;
    G_RunAnimScriptedMove(crate);
    DObj *obj = Com_GetServerDObj(crate->s.number);
    XAnimUpdateWeightsOnly(obj, 0.05f);
    for (int stops = 0; XAnimUpdateServerFrame(obj, true) && stops < 10; ++stops)
    {
    }
    Scr_RunFrame(g_inst);
}

TEST_F(ScrAnimTest, PlaybackFollowsTheRootMotionBlendsOutTheStartAndEndsAtTheEnd)
{
    GameEntity &crate = g_entities[kCrate];
    crate.currentOrigin = {101, 0, 0};
    crate.currentAngles = {0, 80, 0};
    crate.anglelerprate = 100;   // 5 degrees a frame
    EXPECT_EQ(Run("e thread waitend();\ne animscripted(\"slid\", (100,0,0), (0,90,0), %slide);\n}\n"
                  "waitend()\n{\nself waittill(\"slid\", note);\nlog(\"heard\", note);"),
              "");
    const AnimScriptedState *state = static_cast<const AnimScriptedState *>(crate.scriptedAnim);
    ASSERT_NE(state, nullptr);
    EXPECT_NEAR(state->originOffset.x, 1.0f, 1e-4f);
    EXPECT_NEAR(state->angleOffset.y, -10.0f, 1e-3f);
    EXPECT_EQ(crate.s.lerp.u.scriptMover.animScriptedAnim, state->anim);
    EXPECT_NE(Find(kCrate, state->anim, ANIMCMD_SET), 0) << "the clients play it too";

    std::vector<Vec3> origins, angles;
    for (int i = 0; i < 20 && crate.scriptedAnim; ++i)
    {
        Frame(&crate);
        origins.push_back(crate.currentOrigin);
        angles.push_back(crate.currentAngles);
    }
    // The animation runs along the start's yaw (+y); each frame the pose
    // takes a step of the start's offset (a quarter unit, 5 degrees) until
    // the offset is used up.
    ASSERT_GE(origins.size(), 11u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(origins[i].x, 100.25f, 5e-3f) << i;   // the fast length is a little long
    EXPECT_NEAR(origins[4].x, 100.0f, 1e-3f);
    EXPECT_NEAR(origins[0].y, 0.0f, 1e-3f);
    EXPECT_NEAR(origins[1].y, 2.0f, 0.2f);
    EXPECT_NEAR(angles[0].y, 85.0f, 1e-3f);
    EXPECT_NEAR(angles[1].y, 85.0f, 1e-3f);
    EXPECT_NEAR(angles[2].y, 90.0f, 1e-3f);
    EXPECT_EQ(crate.scriptedAnim, nullptr);
    EXPECT_NEAR(origins.back().y, 20.0f, 0.5f);
    EXPECT_NE(scrvm::Summarize(g_log).find("heard end"), std::string::npos) << scrvm::Summarize(g_log);
    // The end leaves the mover standing where the playback put it.
    EXPECT_EQ(crate.s.lerp.u.scriptMover.animScriptedAnim, 0);
}
}   // namespace

TEST_F(ScrAnimTest, TheLoadedTreesAreListedByName)
{
    EXPECT_EQ(Run("t = getatrloaded();\nlog(t.size);\nlog(t[0]);"), "1\ncrate\n");
}

TEST_F(ScrAnimTest, AnAnimationsAssetTypeIsADevelopersQuestion)
{
    developerScript = true;
    EXPECT_EQ(Run("/#\nlog(e getanimassettype(%lid_open));\ne getanimassettype(%lid);\n#/"),
              "0\nERR non-primitive animation has no asset type\n");
}

// The root motion between two points of an animation: the translation and
// the yaw in degrees, both times within 0 .. 1.
TEST_F(ScrAnimTest, MoveAndAngleDeltasBetweenTwoTimes)
{
    EXPECT_EQ("(8, 0, 0) 90\n", Run("d = getmovedelta(%turn); log(d, getangledelta(%turn));"));
    EXPECT_EQ("(4, 0, 0) 45\n", Run("log(getmovedelta(%turn, 0, 0.5), int(getangledelta(%turn, 0, 0.5) + 0.5));"));
    EXPECT_EQ("(0, 0, 0) 0\n", Run("log(getmovedelta(%turn, 0.5, 0.5), getangledelta(%lid_open));"));
    struct Case
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"getmovedelta(%turn, -0.1);", "start time must be between 0 and 1"},
        {"getmovedelta(%turn, 0, 1.5);", "end time must be between 0 and 1"},
        {"getangledelta(%turn, 1.01, 1);", "start time must be between 0 and 1"},
        {"getangledelta(%turn, 0, -1);", "end time must be between 0 and 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string("ERR ") + c.error + "\n", Run(c.call)) << c.call;
}
