// The level's entry points: the animation-script labels of the server
// instance and the client instance's labels land at fixed positions, a
// missing file or label leaving 0 in its place.
#include "tests/script/scr_load_test_support.h"

#include <vector>

namespace
{
// The order is what the tests check: handle i must belong to the file at index i. The 21 names
// fill positions 0 to 20. Position 21 is the "init" label of "scripted", which already stands at
// 17 for its "main", so loops over the labels must treat 21 apart or they would index past this
// array.
const char *const kAnimScripts[] = {
    "combat", "concealment_crouch", "concealment_prone", "concealment_stand", "cover_arrival", "cover_crouch",
    "cover_left", "cover_prone", "cover_right", "cover_stand", "cover_wide_left", "cover_wide_right", "death",
    "grenade_return_throw", "init", "pain", "move", "scripted", "stop", "grenade_cower", "flashed",
};

// Owns the storage that a ScrFunctionList points into. handles is declared first because members
// are initialised in that order and list takes handles.data(). A copy would still point into the
// source's vector. The -1 fill tells a slot never written from one set to 0.
struct List
{
    std::vector<int> handles;
    ScrFunctionList list;
    explicit List(int size) : handles((size_t)size, -1), list{size, 0, handles.data()} {}
};

class ScrEntryPointTest : public scrload::ScrLoadTest
{
protected:
    // Every animation script, each with a "main" of its own size so that no
    // two handles agree by chance, and "scripted" with its "init" too.
    void WriteAnimScripts(const char *skip = "")
    {
        scrload::Files files;
        int n = 0;
        for (const char *name : kAnimScripts)
        {
            // The default empty skip equals no name, so every file is written.
            if (!strcmp(name, skip))
                continue;
            std::string body = "main() { x = " + std::to_string(++n) + "; }";
            if (!strcmp(name, "scripted"))
                body += "\ninit() {}";
            files[std::string("animscripts/") + name + ".gsc"] = body;
        }
        Write(files);
    }
};

TEST_F(ScrEntryPointTest, AnimScriptLabelsKeepTheirPositions)
{
    for (const char *missing : {"", "cover_left"})
    {
        SCOPED_TRACE(missing);
        // Without this, the cover_left.gsc written by the first pass would still be found in the
        // second, where it must be missing.
        fstest::RemoveTree(base + "\\main_shared\\animscripts");
        WriteAnimScripts(missing);
        scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
        // Cleared after the load begins, so the search below sees what the label look-ups print.
        testconsole::g_console.clear();
        List l(32);
        ASSERT_EQ("", scrload::Guarded([&] { Scr_LoadAnimScriptLabels(&l.list); }));
        // The missing file still counts: its position is taken and later labels don't move up.
        ASSERT_EQ(SCR_ANIMSCRIPT_LABEL_COUNT, l.list.count);
        for (int i = 0; i < SCR_ANIMSCRIPT_LABEL_COUNT; ++i)
        {
            const std::string file = std::string("animscripts/") + (i == 21 ? "scripted" : kAnimScripts[i]);
            if (*missing && file == std::string("animscripts/") + missing)
            {
                EXPECT_EQ(0, l.handles[(size_t)i]) << i;
                continue;
            }
            EXPECT_NE(0, l.handles[(size_t)i]) << i;
            // The expected handle comes from a separate look-up by file and label, so a label
            // stored at the wrong position fails even though it is not 0.
            EXPECT_EQ(Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, file.c_str(), i == 21 ? "init" : "main"),
                      l.handles[(size_t)i])
                << i;
        }
        EXPECT_NE(l.handles[17], l.handles[21]);
        const bool reported =
            testconsole::g_console.find("Could not find script 'animscripts/cover_left'\n") != std::string::npos;
        EXPECT_EQ(*missing != 0, reported) << testconsole::g_console;
    }
}

TEST_F(ScrEntryPointTest, AMissingLabelAndAFullList)
{
    WriteAnimScripts();
    Write({{"animscripts/death.gsc", "notmain() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    testconsole::g_console.clear();
    // One slot too few: positions 0 to 20 fit, and the "init" of "scripted" at 21 is the one that
    // finds the list full.
    List l(SCR_ANIMSCRIPT_LABEL_COUNT - 1);
    ASSERT_EQ("", scrload::Guarded([&] { Scr_LoadAnimScriptLabels(&l.list); }));
    EXPECT_EQ(SCR_ANIMSCRIPT_LABEL_COUNT - 1, l.list.count);
    // "death" is at 12. Its file exists but has no "main", so the slot gets 0 and 13 is filled as
    // usual.
    EXPECT_EQ(0, l.handles[12]);
    EXPECT_NE(0, l.handles[13]);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Could not find label 'main' in script 'animscripts/death'\n"))
        << testconsole::g_console;
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("CODE ERROR: GScr_LoadScriptAndLabel: functions->maxSize exceeded\n"));
    // A label that does exist is refused too once the list is full, and the count stays put.
    EXPECT_FALSE(GScr_LoadScriptAndLabel(&l.list, "animscripts/combat", SCRIPTINSTANCE_SERVER, "main"));
    EXPECT_EQ(SCR_ANIMSCRIPT_LABEL_COUNT - 1, l.list.count);
}

TEST_F(ScrEntryPointTest, ClientLabelsWithAMissingFileAndAnEmptyMapName)
{
    // The client's code scripts are ".gsc" files: only names under
    // "clientscripts" take ".csc".
    Write({{"codescripts/delete.gsc", "main() {}"},
           {"codescripts/struct.gsc", "initstructs() {}\ncreatestruct() {}"},
           {"clientscripts/_callbacks.csc",
            "statechange() {}\nmaprestart() {}\nlocalclientconnect() {}\nlocalclientdisconnect() {}\n"
            "entityspawned() {}\nscriptmodelspawned() {}\ncallback_activate_exploder() {}\n"
            "callback_deactivate_exploder() {}\nlevel_notify() {}\nsound_notify() {}"},
           {"clientscripts/_footsteps.csc", "playfootstep() {}"},
           {"clientscripts/testmap.csc", "main() {}"}});
    // The empty map name still leads to a look-up, of 'clientscripts/', which is reported as
    // missing and leaves 0 at its position.
    for (const char *map : {"testmap", ""})
    {
        SCOPED_TRACE(map);
        scrload::BeginLoad(SCRIPTINSTANCE_CLIENT, false, false);
        testconsole::g_console.clear();
        List l(SCR_CLIENT_FUNCTION_LIST_SIZE);
        ASSERT_EQ("", scrload::Guarded([&] { Scr_LoadClientScriptLabels(&l.list, map); }));
        ASSERT_EQ(SCR_CLIENT_LABEL_COUNT, l.list.count);
        for (int i = 0; i < SCR_CLIENT_LABEL_COUNT; ++i)
        {
            // Position 14 is '_zombie_mode', a file this test never writes, so it is 0 in both
            // passes. Position 15 is the map's own script, absent just for the empty name.
            const bool absent = i == 14 || (i == 15 && !*map);
            EXPECT_EQ(absent, l.handles[(size_t)i] == 0) << i;
        }
        // Distinct labels of one file are distinct functions.
        EXPECT_NE(l.handles[1], l.handles[2]);
        EXPECT_NE(l.handles[3], l.handles[13]);
        EXPECT_NE(std::string::npos,
                  testconsole::g_console.find("Could not find script 'clientscripts/_zombie_mode'\n"));
        EXPECT_EQ(!*map, testconsole::g_console.find("Could not find script 'clientscripts/'\n") != std::string::npos);
        // Gives back this pass's scripts before the next pass begins a load on the same instance.
        Scr_FreeScripts(SCRIPTINSTANCE_CLIENT);
    }
}
} // namespace
