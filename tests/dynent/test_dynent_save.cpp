// The saved game's block of the dynamic entities: round trips through the
// test level, the engine's blocks read by our decoder, our writer's blocks
// loaded by the engine, and the blocks the reader refuses.
#include <float.h>
#include <math.h>

#include <memory>

#include "net/net.h"
#include "tests/dynent/dynent_level_support.h"
#include "tests/support/test_run_program.h"
#include "tools/dynstatewriter/dynstatewriter.h"

using namespace dynenttest;

namespace
{
// The block as DynEnt_SaveState appends it to one plain segment.
std::vector<uint8_t> SaveBlock()
{
    // Writes into a buffer of one mebibyte and returns only the segment's contents. The segment
    // starts with a four-byte length that counts itself, so a length of 14 means ten bytes of
    // block, taken from offset 4 up to offset 14.
    std::vector<uint8_t> image(1 << 20);
    std::unique_ptr<MemoryFile> file(new MemoryFile());
    MemFile_InitForWriting(file.get(), image.data(), (int)image.size(), true, MEMFILE_PLAIN);
    DynEnt_SaveState(file.get());
    MemFile_EndSegment(file.get());
    int32_t length;
    memcpy(&length, image.data(), 4);
    return std::vector<uint8_t>(image.begin() + 4, image.begin() + length);
}

// Reads a block through a plain segment; errors raise when fatal is set.
cmtest::Raised LoadBlock(const std::vector<uint8_t> &block, bool fatal = true)
{
    // Puts back the length that SaveBlock took off. The four bytes count themselves, so ten bytes
    // of block give 14. The returned code is -1 when nothing was raised.
    std::vector<uint8_t> image(4 + block.size());
    int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    memcpy(image.data() + 4, block.data(), block.size());
    std::unique_ptr<MemoryFile> file(new MemoryFile());
    MemFile_InitForReading(file.get(), image.data(), (int)image.size(), fatal, MEMFILE_PLAIN);
    return cmtest::RaiseOf([&] { DynEnt_LoadState(file.get()); });
}

class DynEntSaveTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        LoadLevel();
    }
    // The test level's block as our writer makes it for the props at map state.
    dsw::SavedBlock MapState()
    {
        // Copies the flags, health and pose the props have at this moment, so changes made before
        // the call go into the block. The other fields keep the entry's defaults: asleep, with a
        // null physics reference. The brush list stays empty, as the level has no brush props.
        dsw::SavedBlock block;
        block.lists[0].count = (uint16_t)MapModels();
        for (int i = 0; i < MapModels(); ++i)
        {
            dsw::SavedEntry e;
            e.flags = Client(0, i).flags;
            e.health = Client(0, i).health;
            const DynEntPose &p = Pose(0, i);
            for (int k = 0; k < 4; ++k)
                e.rotation[k] = p.rotation[k];
            for (int k = 0; k < 3; ++k)
                e.origin[k] = p.origin[k];
            e.radius = p.radius;
            block.lists[0].entries.push_back(e);
        }
        return block;
    }
};

TEST_F(DynEntSaveTest, ARoundTripKeepsMovedAwakeAndDestroyedPropsAndDropsTheExtras)
{
    // 0 moved and asleep, 1 awake and moving, 2 destroyed, 3 as the map put it.
    Pose(0, 0).origin = {10, 20, 30};
    // The rotation already has unit length, 0.36 plus 0.64 being 1, so its parts can be compared
    // exactly after the load.
    Pose(0, 0).rotation = {0, 0, 0.6f, 0.8f};
    PhysObj *obj = Wake(0, 1);
    ASSERT_NE(obj, nullptr);
    obj->body->linearVelocity[0] = 40;
    obj->body->angularVelocity[2] = 2;
    obj->mass = 3;
    // The destroyed state is built by hand: active but no longer solid, no health left, and then
    // taken out of the sector tree, so that flags and links agree when the block is written.
    Client(0, 2).flags = DYNENT_CL_ACTIVE;
    Client(0, 2).health = 0;
    DynEnt_UnlinkEntity(DYNENT_TREE_CLIENT_MODEL, 2);
    DynEntCl_SetViewOrigin({0, 0, 0});
    DynEntId extra = DynEntCl_Spawn({0, 0, 0, 1}, Def(0, 0).model, {0, 0, 400}, {}, {}, 7, &g_cratePreset);
    ASSERT_EQ(extra, MapModels());
    Vec3 savedOrigin;
    Quat savedRotation;
    Phys_ObjGetInterpolatedState(obj, savedOrigin, savedRotation);
    std::vector<uint8_t> block = SaveBlock();

    // Changes after saving, the extra still live: the load undoes them.
    Pose(0, 0).origin = Def(0, 0).origin;
    // Each change works against one part of the load: prop 0 is back where the map had it, the
    // destroyed prop is solid again, and prop 3 gets a physics object that the save does not know
    // of.
    Client(0, 2).flags = DYNENT_CL_ACTIVE | DYNENT_CL_SOLID;
    ASSERT_NE(Wake(0, 3), nullptr);
    cmtest::Raised raised = LoadBlock(block);
    ASSERT_EQ(raised.code, -1) << raised.message;

    DynEntLists l = Lists();
    EXPECT_EQ(Pose(0, 0).origin.y, 20.0f);
    EXPECT_EQ(Pose(0, 0).rotation.z, 0.6f);
    EXPECT_EQ(Client(0, 0).physObj, nullptr);
    EXPECT_NE(l.colls[0][0].sector, 0) << "a solid prop is linked again";
    PhysObj *restored = Client(0, 1).physObj;
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->body->linearVelocity[0], 40.0f);
    EXPECT_EQ(restored->body->angularVelocity[2], 2.0f);
    EXPECT_EQ(restored->mass, 3.0f);
    EXPECT_EQ(restored->ownerId, -1);
    EXPECT_EQ(Client(0, 2).flags & DYNENT_CL_SOLID, 0);
    EXPECT_EQ(Client(0, 2).health, 0);
    EXPECT_EQ(l.colls[0][2].sector, 0) << "a destroyed prop stays out of the sectors";
    EXPECT_EQ(Client(0, 3).physObj, nullptr);
    EXPECT_EQ(Pose(0, 3).origin.x, Def(0, 3).origin.x);
    // The extra is gone and the used length is the map's again.
    EXPECT_EQ(l.counts[DYNENT_COUNT_CLIENT_MODELS], MapModels());
    EXPECT_EQ(DynEntCl_SpawnedCount(), 0);
    EXPECT_EQ(Client(0, extra).physObj, nullptr);
    EXPECT_EQ(Client(0, extra).flags, 0);
    // One object is left, prop 1's. The extra's, prop 3's and the one prop 1 had before the load
    // would raise this count if any of them were kept.
    EXPECT_EQ(Phys_ObjCount(PHYS_OBJ_KIND_GENERAL), 1);
}

TEST_F(DynEntSaveTest, TheEngineBlockIsOurWritersAndDecodesFieldByField)
{
    // Asleep props only: every byte is known, the physics references are null.
    Pose(0, 0).origin = {-1.5f, 2, 8};
    Client(0, 2).health = 77;
    dsw::SavedBlock expected = MapState();
    std::vector<uint8_t> block = SaveBlock();
    EXPECT_EQ(block, dsw::WriteSavedBlock(expected));

    // An awake prop: our decoder reads the engine's physics state.
    PhysObj *obj = Wake(0, 3);
    ASSERT_NE(obj, nullptr);
    obj->body->linearVelocity[1] = -5;
    block = SaveBlock();
    dsw::SavedBlock decoded;
    std::string error;
    size_t used = 0;
    // The reader must be told the number of map models: a list's count includes the extras in use,
    // but entries are written for the map's props only.
    ASSERT_TRUE(dsw::ReadSavedBlock(block, MapModels(), &decoded, &error, &used)) << error;
    EXPECT_EQ(used, block.size());
    EXPECT_EQ(decoded.lists[0].count, MapModels());
    EXPECT_EQ(decoded.lists[1].count, 0);
    ASSERT_EQ(decoded.lists[0].entries.size(), (size_t)MapModels());
    const dsw::SavedEntry &e = decoded.lists[0].entries[3];
    // The block holds 32 bits of the object's address, so the pointer is narrowed the same way
    // before the two are compared.
    EXPECT_EQ(e.physRef, (uint32_t)(uintptr_t)obj);
    EXPECT_EQ(e.awake, 1);
    EXPECT_EQ(e.phys.velocity[1], -5.0f);
    EXPECT_EQ(e.phys.mass, obj->mass);
    EXPECT_EQ(e.phys.ownerId, -1);
    EXPECT_EQ(e.phys.origin[0], Def(0, 3).origin.x);
    EXPECT_EQ(decoded.lists[0].entries[0].origin[0], -1.5f);
    EXPECT_EQ(decoded.lists[0].entries[2].health, 77);
    std::string text = dsw::DumpSavedBlock(decoded);
    EXPECT_NE(text.find("models count " + std::to_string(MapModels()) + "\n"), std::string::npos) << text;
    std::string first = " entry 0 flags " + std::to_string(Client(0, 0).flags) + " unused 0 health " +
                        std::to_string(Client(0, 0).health) + " burnTime 0 fadeTime 0 rotation 0 0 0 1 origin -1.5 2 8";
    EXPECT_NE(text.find(first), std::string::npos) << text;
    EXPECT_NE(text.find("velocity 0 -5 0"), std::string::npos) << text;
    EXPECT_NE(text.find("brushes count 0\n"), std::string::npos) << text;
}

// The build's folder of test programs, where the dumper's files go.
std::string ProgramFolder()
{
    // The running program's path is cut at its last separator, of either kind. The length n leaves
    // out the terminating null, so the string ends with the program's name.
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/"));
}

// Runs the dumper with the arguments; its output, or "" when it could not
// run. *code receives its exit code.
std::string RunDumper(const std::string &args, DWORD *code)
{
    // The TRUE makes the file handle inheritable; without it the child process could not write its
    // output through the handle.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    std::string outPath = ProgramFolder() + "\\dynstatedump_out.txt";
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return "";
    PROCESS_INFORMATION pi;
    const std::string exe = ProgramFolder() + "\\..\\tools\\dynstatewriter\\dynstatedump.exe";
    bool started = testproc::Start(exe, args, nullptr, out, out, &pi);
    // The child has its own inherited copy, so this one is closed at once, also when the start
    // failed.
    CloseHandle(out);
    if (!started)
        return "";
    bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    // The code is asked for before a hung dumper is ended. One still running after 60 seconds
    // gives STILL_ACTIVE, 259, which is neither the 0 nor the 1 that callers expect, so their
    // check fails.
    GetExitCodeProcess(pi.hProcess, code);
    if (!ended)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Binary mode would keep a carriage return in the text, so the comparison with the library's
    // dump covers the line ends too.
    std::ifstream in(outPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Windows refuses to delete a file that this stream still holds open, so it is closed first.
    in.close();
    DeleteFileA(outPath.c_str());
    return text.str();
}

TEST_F(DynEntSaveTest, TheDumperPrintsTheEngineBlocks)
{
    Pose(0, 0).origin = {-1.5f, 2, 8};
    ASSERT_NE(Wake(0, 1), nullptr);
    std::vector<uint8_t> block = SaveBlock();
    std::string blockFile = ProgramFolder() + "\\dynstate_saved.bin";
    // The temporary stream is destroyed at the end of the statement, which closes the file with
    // all its bytes before the dumper opens it.
    std::ofstream(blockFile, std::ios::binary).write((const char *)block.data(), (long)block.size());
    dsw::SavedBlock decoded;
    std::string error;
    ASSERT_TRUE(dsw::ReadSavedBlock(block, MapModels(), &decoded, &error)) << error;
    // RunDumper leaves the code alone when the dumper does not start, so it begins at 99, which
    // cannot pass for the expected 0.
    DWORD code = 99;
    std::string text = RunDumper("save \"" + blockFile + "\" " + std::to_string(MapModels()), &code);
    EXPECT_EQ(code, 0u) << text;
    EXPECT_EQ(text, dsw::DumpSavedBlock(decoded));
    EXPECT_NE(text.find(" entry 1 "), std::string::npos);
    EXPECT_NE(text.find(" awake 1\n  physOrigin "), std::string::npos) << text;

    // A cut block: the dumper says where it stops.
    block.resize(block.size() - 5);
    std::ofstream(blockFile, std::ios::binary).write((const char *)block.data(), (long)block.size());
    text = RunDumper("save \"" + blockFile + "\" " + std::to_string(MapModels()), &code);
    EXPECT_EQ(code, 1u);
    EXPECT_NE(text.find("error: list block stops at awake\n"), std::string::npos) << text;

    // The gamestate section of the same props.
    std::vector<uint8_t> section(4096);
    Msg msg;
    MSG_Init(&msg, section.data(), (int)section.size());
    DynEnt_WriteGameState(&msg);
    section.resize((size_t)msg.curSize);
    std::ofstream(blockFile, std::ios::binary).write((const char *)section.data(), (long)section.size());
    std::vector<dsw::GameStateEntry> entries;
    ASSERT_TRUE(dsw::ReadGameState(section, &entries, &error)) << error;
    // Prop 0 was moved and is the one entry. Prop 1 is awake but has not moved, and makes none.
    ASSERT_EQ(entries.size(), 1u);
    text = RunDumper("gamestate \"" + blockFile + "\"", &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(text, dsw::DumpGameState(entries));
    // With position 0, rfind can match only at the very start, so a result of 0 means that the
    // dump begins with this line.
    EXPECT_EQ(text.rfind(" id 0 origin -1.5 2 8 rotation 128 128 128 0 awake 0\n", 0), 0u) << text;
    DeleteFileA(blockFile.c_str());
}

TEST_F(DynEntSaveTest, OurBlocksLoadInTheEngine)
{
    dsw::SavedBlock block = MapState();
    block.lists[0].count = (uint16_t)(MapModels() + 3);   // extras in use when it was saved
    std::vector<dsw::SavedEntry> &e = block.lists[0].entries;
    e[0].origin[2] = 50;
    e[0].health = 12;
    e[0].burnTime = 300;
    e[0].physRef = 0xDEADBEEF;
    e[1].awake = 1;
    // Four units off the map's place, so the body shows whether its origin came from the physics
    // state or from the map.
    e[1].phys.origin[0] = Def(0, 1).origin.x + 4;
    e[1].phys.mass = 2.5f;
    e[1].phys.velocity[2] = 9;
    e[1].phys.ownerId = 77;   // a shared object's id: the restored one is its own
    e[2].awake = 1;
    e[2].phys.mass = 0;   // no body can be made from a massless state
    e[3].awake = 1;
    // A speed that is merely too large is clamped, as a later test shows, but one that is not a
    // number leaves the prop without a body while the rest of the block still loads.
    e[3].phys.velocity[0] = NAN;
    ASSERT_EQ(LoadBlock(dsw::WriteSavedBlock(block)).code, -1);

    EXPECT_EQ(Pose(0, 0).origin.z, 50.0f);
    EXPECT_EQ(Client(0, 0).health, 12);
    EXPECT_EQ(Client(0, 0).burnTime, 300);
    EXPECT_EQ(Client(0, 0).physObj, nullptr) << "the saved reference is not used";
    PhysObj *obj = Client(0, 1).physObj;
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ownerId, -1);
    EXPECT_EQ(obj->mass, 2.5f);
    EXPECT_EQ(obj->body->linearVelocity[2], 9.0f);
    EXPECT_EQ(obj->prevOrigin.x, Def(0, 1).origin.x + 4);
    EXPECT_EQ(Client(0, 2).physObj, nullptr);
    EXPECT_EQ(Client(0, 3).physObj, nullptr);
    EXPECT_EQ(Lists().counts[DYNENT_COUNT_CLIENT_MODELS], MapModels());
}

TEST_F(DynEntSaveTest, BlocksUnlikeTheLevelAreRefusedUntouched)
{
    struct Case
    {
        const char *name;
        // The damage is given the level's model count because the limits depend on it: m - 1 is
        // one too few, and with 256 extra slots m + 257 is one too many.
        void (*damage)(dsw::SavedBlock *block, int mapModels);
        const char *message;
    } cases[] = {
        {"fewer models", [](dsw::SavedBlock *b, int m) { b->lists[0].count = (uint16_t)(m - 1); }, "model count"},
        {"more than the extra slots", [](dsw::SavedBlock *b, int m) { b->lists[0].count = (uint16_t)(m + 257); },
         "model count"},
        {"brushes the level lacks",
         [](dsw::SavedBlock *b, int)
         {
             // The count and the entry are added together, so the block stays well formed and is
             // refused only because the level has no brush props.
             b->lists[1].count = 1;
             b->lists[1].entries.resize(1);
         },
         "brush count"},
        {"awake byte 2", [](dsw::SavedBlock *b, int) { b->lists[0].entries[1].awake = 2; }, "awake byte"},
        {"pose not a number", [](dsw::SavedBlock *b, int) { b->lists[0].entries[2].origin[1] = NAN; }, "pose"},
        {"radius infinite", [](dsw::SavedBlock *b, int) { b->lists[0].entries[0].radius = INFINITY; }, "pose"},
    };
    Pose(0, 0).origin = {1, 2, 3};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        dsw::SavedBlock block = MapState();
        // Every entry would move its prop to x 999. Prop 0 stands at x 1, so a reader that applied
        // entries while still reading would show itself, even where the fault lies in a later
        // entry.
        for (dsw::SavedEntry &e : block.lists[0].entries)
            e.origin[0] = 999;
        c.damage(&block, MapModels());
        cmtest::Raised raised = LoadBlock(dsw::WriteSavedBlock(block));
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_EQ(raised.message, std::string("\x15"
                                              "DynEnt_LoadState: corrupt dynamic entity state (") +
                                      c.message + ")");
        EXPECT_EQ(Pose(0, 0).origin.x, 1.0f) << "nothing changes before the block is read whole";
    }
    // Cut short: the memory file refuses it, or the reader when the file only reports.
    std::vector<uint8_t> bytes = dsw::WriteSavedBlock(MapState());
    // Three bytes off the end take away the two of the empty brush list's count and the awake byte
    // of the last model entry.
    bytes.resize(bytes.size() - 3);
    cmtest::Raised raised = LoadBlock(bytes);
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, "\x15Trying to read corrupted file");
    // With fatal off, the file raises nothing itself, so DynEnt_LoadState has to notice the short
    // read and raise its own error.
    raised = LoadBlock(bytes, false);
    EXPECT_EQ(raised.message, "\x15"
                              "DynEnt_LoadState: corrupt dynamic entity state (cut short)");
    EXPECT_EQ(Pose(0, 0).origin.x, 1.0f);
}

// Saved numbers no prop or body can take, as the gamestate reader takes them:
// a place outside the world, a rotation of no length or an axis that is no
// rotation refuse the block; speeds clamp; other pose rotations are made
// unit length.
TEST_F(DynEntSaveTest, PosesAndBodiesOutsideTheWorldAreRefusedAndSpeedsClamp)
{
    struct Case
    {
        const char *name;
        void (*damage)(dsw::SavedEntry *e);
        const char *refused;   // the reason, or null when the block loads
    };
    const Case cases[] = {
        {"pose origin FLT_MAX", [](dsw::SavedEntry *e) { e->origin[0] = FLT_MAX; }, "pose origin"},
        {"pose origin past the world", [](dsw::SavedEntry *e) { e->origin[2] = -300000; }, "pose origin"},
        {"pose rotation of no length",
         [](dsw::SavedEntry *e)
         {
             for (float &c : e->rotation)
                 c = 0;
         },
         "pose rotation"},
        {"physics origin FLT_MAX", [](dsw::SavedEntry *e) { e->phys.origin[1] = FLT_MAX; }, "physics origin"},
        {"physics axis FLT_MAX", [](dsw::SavedEntry *e) { e->phys.axis[4] = FLT_MAX; }, "physics axis"},
        {"physics axis of no length",
         [](dsw::SavedEntry *e)
         {
             for (float &c : e->phys.axis)
                 c = 0;
         },
         "physics axis"},
        {"physics axis skewed", [](dsw::SavedEntry *e) { e->phys.axis[1] = 0.5f; }, "physics axis"},
        {"velocity FLT_MAX", [](dsw::SavedEntry *e) { e->phys.velocity[0] = FLT_MAX; }, nullptr},
        {"angular velocity -FLT_MAX", [](dsw::SavedEntry *e) { e->phys.angularVelocity[2] = -FLT_MAX; }, nullptr},
        {"pose rotation of length 0.5", [](dsw::SavedEntry *e) { e->rotation[3] = 0.5f; }, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A case that loads leaves prop 1 awake, so the props are put back to their map state
        // before the next one.
        DynEntCl_InitEntities();
        Pose(0, 0).origin = {1, 2, 3};
        dsw::SavedBlock block = MapState();
        dsw::SavedEntry &e = block.lists[0].entries[1];
        e.awake = 1;
        // The body starts at the prop's map place. This comes before the damage, or the case with
        // the physics origin at FLT_MAX would have its value overwritten.
        for (int k = 0; k < 3; ++k)
            e.phys.origin[k] = Def(0, 1).origin[k];
        c.damage(&e);
        cmtest::Raised raised = LoadBlock(dsw::WriteSavedBlock(block));
        if (c.refused)
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            EXPECT_EQ(raised.message, std::string("\x15"
                                                  "DynEnt_LoadState: corrupt dynamic entity state (") +
                                          c.refused + ")");
            EXPECT_EQ(Pose(0, 0).origin.x, 1.0f) << "nothing changes before the block is read whole";
            continue;
        }
        ASSERT_EQ(raised.code, -1) << raised.message;
        const DynEntPose &pose = Pose(0, 1);
        // The sum of squares must be 1 whatever the case. A rotation of 0 0 0 0.5 sums to 0.25 and
        // has to come out as 0 0 0 1.
        float lengthSq = 0;
        for (int k = 0; k < 4; ++k)
            lengthSq += pose.rotation[k] * pose.rotation[k];
        EXPECT_FLOAT_EQ(lengthSq, 1.0f);
        PhysObj *obj = Client(0, 1).physObj;
        ASSERT_NE(obj, nullptr);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_LE(fabsf(obj->body->linearVelocity[k]), 20000.0f);
            EXPECT_LE(fabsf(obj->body->angularVelocity[k]), 100.0f);
        }
        // The entry still holds what was saved, so it tells the cases apart: FLT_MAX must come out
        // as exactly the limit, and in the other cases the speed stays 0.
        EXPECT_EQ(obj->body->linearVelocity[0], e.phys.velocity[0] == FLT_MAX ? 20000.0f : 0.0f);
        EXPECT_EQ(obj->body->angularVelocity[2], e.phys.angularVelocity[2] == -FLT_MAX ? -100.0f : 0.0f);
    }
}

TEST(SavedBlockGolden, OneModelEntryAndNoBrushes)
{
    dsw::SavedBlock block;
    block.lists[0].count = 2;   // one map model and one extra
    dsw::SavedEntry e;
    // The numbers are made of differing bytes so that the stored order shows: 0x11223344 becomes
    // 44 33 22 11, and burnTime 0x0102 becomes 02 01, which the dump prints as 258.
    e.physRef = 0x11223344;
    e.flags = 7;
    e.health = -2;
    e.burnTime = 0x0102;
    e.fadeTime = 0x0304;
    e.origin[0] = 1;
    e.origin[1] = 2;
    e.origin[2] = -2;
    e.radius = 0.5f;
    block.lists[0].entries = {e};
    const std::vector<uint8_t> golden = {
        0x02, 0x00,                                       // count
        0x44, 0x33, 0x22, 0x11, 0x07, 0x00, 0x00, 0x00,   // reference, flags, unused
        0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x04, 0x03,   // health, burnTime, fadeTime
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // rotation x, y
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,   // z, w = 1
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,   // origin 1, 2
        0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,   // -2, radius 0.5
        0x00,                                             // asleep
        0x00, 0x00,                                       // no brushes
    };
    EXPECT_EQ(dsw::WriteSavedBlock(block), golden);
    dsw::SavedBlock decoded;
    std::string error;
    // The block's count says 2 but one map model is passed in, so one entry is read and the next
    // two bytes are the brush count.
    ASSERT_TRUE(dsw::ReadSavedBlock(golden, 1, &decoded, &error)) << error;
    EXPECT_EQ(dsw::DumpSavedBlock(decoded),
              "models count 2\n entry 0 flags 7 unused 0 health -2 burnTime 258 fadeTime 772 rotation 0 0 0 1 origin "
              "1 2 -2 radius 0.5 awake 0\nbrushes count 0\n");
    // Without the last two bytes the brush list has no count, so reading stops there although the
    // model list was complete.
    std::vector<uint8_t> cut(golden.begin(), golden.end() - 2);
    EXPECT_FALSE(dsw::ReadSavedBlock(cut, 1, &decoded, &error));
    EXPECT_EQ(error, "list block stops at count");
}

// A brush prop saved destroyed comes back out of the sectors and undrawn.
TEST_F(DynEntTest, ABrushPropSavedDestroyedStaysUnlinked)
{
    // This test uses the base fixture, so it starts the physics itself and shuts the entities down
    // at its own end.
    Phys_Init();
    ASSERT_EQ(Load(Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "0 0 0"}}) +
                   Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "0 0 64"}}))
                  .code,
              -1);
    DynEntCl_InitEntities();
    DynEntLists l = Lists();
    ASSERT_EQ(l.counts[DYNENT_COUNT_BRUSHES], 2);
    l.clients[1][0].flags = DYNENT_CL_ACTIVE;   // destroyed: no longer solid
    l.clients[1][0].health = 0;
    std::vector<uint8_t> block = SaveBlock();
    // Starting the entities again links the brush props, which the next check confirms for the
    // first; otherwise finding it unlinked after the load would prove nothing.
    DynEntCl_InitEntities();
    ASSERT_NE(l.colls[1][0].sector, 0);
    // The log is emptied here so that it counts the load's calls and not those of the level start.
    R_ClearDynEntUnlinkLog();
    ASSERT_EQ(LoadBlock(block).code, -1);
    EXPECT_EQ(l.colls[1][0].sector, 0);
    EXPECT_EQ(l.clients[1][0].flags & (DYNENT_CL_LINKED | DYNENT_CL_SOLID), 0);
    EXPECT_NE(l.colls[1][1].sector, 0);
    EXPECT_TRUE(l.clients[1][1].flags & DYNENT_CL_LINKED);
    const RDynEntUnlinkLog *log = R_GetDynEntUnlinkLog();
    // Both leave the renderer's bits; only the solid one is drawn again.
    EXPECT_GE(log->cellUnlinks, 2);
    EXPECT_EQ(log->lastList, 1);
    EXPECT_EQ(log->links, 1);
    EXPECT_EQ(log->lastLinkList, 1);
    EXPECT_EQ(log->lastLinkIndex, 1);
    DynEntCl_Shutdown(0);
}
}   // namespace

// No fire travels in a save: a prop saved burning comes back unlit and can
// be set alight again, and the fires of the game left behind go out.
TEST_F(DynEntSaveTest, ALoadLeavesNoFireAndAPropSavedBurningCatchesFireAgain)
{
    // Only the address is used, as the effect's pointer. It is static so that the registered
    // pointer stays valid after the test returns.
    static char fire;
    FX_AddDynEntEffect("destructibles/fx_dest_fire_trail_sm", (EffectDef *)(void *)&fire);
    DynEntCl_SetBurning(DYNENT_LIST_MODEL, 0, true);
    ASSERT_TRUE(Client(0, 0).flags & DYNENT_CL_BURNING);
    std::vector<uint8_t> block = SaveBlock();

    struct Case
    {
        const char *name;
        bool newLevel;   // the level starts again before the load, or the load runs over the level
    } cases[] = {{"after a level start", true}, {"over the running level", false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.newLevel)
            DynEntCl_InitEntities();
        // Prop 1 was not burning when the block was saved, so its fire can only belong to the
        // running game.
        DynEntCl_SetBurning(DYNENT_LIST_MODEL, 1, true);   // a fire of the game left behind
        ASSERT_EQ(LoadBlock(block).code, -1);
        EXPECT_EQ(DynEntCl_BurningCount(), 0);
        EXPECT_EQ(FX_LiveDynEntEffectCount(), 0);
        EXPECT_FALSE(Client(0, 0).flags & DYNENT_CL_BURNING);
        EXPECT_FALSE(Client(0, 1).flags & DYNENT_CL_BURNING);
        // A burning flag left behind without its fire could get in the way here: setting the prop
        // alight must give exactly one fire and one live effect.
        DynEntCl_SetBurning(DYNENT_LIST_MODEL, 0, true);
        EXPECT_EQ(DynEntCl_BurningCount(), 1);
        EXPECT_EQ(FX_LiveDynEntEffectCount(), 1);
        DynEntCl_ClearBurning();
    }
}
