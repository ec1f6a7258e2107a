// The gamestate section of the dynamic entities on the test level: what the
// server sends, what our decoder reads of it, what the client takes of our
// writer's sections and the sections it refuses.
#include <math.h>

#include "net/net.h"
#include "tests/dynent/dynent_level_support.h"
#include "tools/dynstatewriter/dynstatewriter.h"

using namespace dynenttest;

namespace
{
// The section the engine writes into an empty message of the size.
std::vector<uint8_t> WriteSection(int size = 4096, Msg *out = nullptr)
{
    // The size is the message's hard limit as well as the buffer's, so a small one makes the
    // writer overflow.
    std::vector<uint8_t> buffer((size_t)size);
    Msg msg;
    MSG_Init(&msg, buffer.data(), size);
    DynEnt_WriteGameState(&msg);
    // The copy is there for overflowed and curSize, which the returned bytes alone cannot tell.
    if (out)
        *out = msg;
    // Cut to what was written, so that the vector's size is the section's size.
    buffer.resize((size_t)msg.curSize);
    return buffer;
}

// Runs the client's reader over the bytes and returns what it raised; a code of -1 means that
// nothing was raised. The bytes are taken by value, so the message reads from a copy that lives as
// long as the call.
cmtest::Raised ReadSection(std::vector<uint8_t> bytes)
{
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, bytes.data(), (int)bytes.size());
    MSG_BeginReading(&msg);
    return cmtest::RaiseOf([&] { DynEnt_ReadGameState(&msg); });
}

// Loads the test level afresh for each test. Here the same lists serve as the server's props for
// the writer and as the client's props for the reader, so a test can send a section to itself.
class GameStateTest : public LevelTest
{
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        LoadLevel();
    }
    // An entry that leaves the prop where the level placed it. Tests then change just the fields
    // they check, so any other movement shows up as an error.
    static dsw::GameStateEntry EntryFor(int index)
    {
        dsw::GameStateEntry e;
        // The id equals the index for model props only; brush props come after the models and the
        // 256 extra slots.
        e.id = (uint16_t)index;
        for (int k = 0; k < 3; ++k)
            e.origin[k] = Def(0, index).origin[k];
        return e;
    }
};

TEST_F(GameStateTest, APropIsSentOnceItMovedMoreThanAHundredth)
{
    // The crate stands at z 0, where a hundredth is exactly a hundredth.
    ASSERT_EQ(Def(0, 0).origin.z, 0.0f);
    // A section with no entries is its two terminator bytes. A moved, sleeping prop adds 2 for the
    // id, 12 for the origin, 4 for the rotation and 1 for the byte of awake bits, so 19 + 2 = 21.
    // Exactly 0.01 is not enough, in either direction.
    struct Case
    {
        float dz;
        size_t size;
    } cases[] = {{0, 2}, {0.01f, 2}, {-0.01f, 2}, {0.0101f, 2 + 12 + 4 + 1 + 2}, {-0.0101f, 19 + 2}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.dz);
        // Cleared for each case, or the line printed by an earlier case of the same size would
        // satisfy the search.
        testconsole::g_console.clear();
        Pose(0, 0).origin.z = c.dz;
        EXPECT_EQ(WriteSection().size(), c.size);
        std::string print = "--\nDynEnt_WriteGameState wrote " + std::to_string(c.size) + " bytes\n--\n";
        EXPECT_NE(testconsole::g_console.find(print), std::string::npos) << testconsole::g_console;
    }
    // An inactive prop is never sent.
    Client(0, 0).flags &= (uint16_t)~DYNENT_CL_ACTIVE;
    // The prop still stands 0.0101 off its place from the last case, so the cleared flag alone
    // keeps it out.
    EXPECT_EQ(WriteSection().size(), 2u);
}

TEST_F(GameStateTest, TheEngineSectionDecodesFieldByField)
{
    // Prop 1 is moved but gets no body, so its entry is a sleeping one without velocities.
    Pose(0, 1).origin = {1, -2, 3.5f};
    Pose(0, 1).rotation = {0, 0, 0, 1};
    Pose(0, 4).origin.x += 8;
    Pose(0, 4).rotation = {0.5f, -0.5f, 0.5f, -0.5f};
    // The physics object is what makes the entry an awake one, with 24 more bytes for the two
    // velocities.
    PhysObj *obj = Wake(0, 4);
    ASSERT_NE(obj, nullptr);
    for (int k = 0; k < 3; ++k)
    {
        obj->body->linearVelocity[k] = 10.0f * (float)(k + 1);
        obj->body->angularVelocity[k] = -(float)(k + 1);
    }
    std::vector<uint8_t> section = WriteSection();
    std::vector<dsw::GameStateEntry> entries;
    std::string error;
    ASSERT_TRUE(dsw::ReadGameState(section, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    // rfind with position 0 is a test for a prefix. The w of 1 shows up as byte 0, not 255.
    EXPECT_EQ(dsw::DumpGameState(entries).rfind(" id 1 origin 1 -2 3.5 rotation 128 128 128 0 awake 0\n", 0), 0u);
    const dsw::GameStateEntry &e = entries[1];
    EXPECT_EQ(e.id, 4);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(e.origin[k], Pose(0, 4).origin[k]);
        EXPECT_EQ(e.velocity[k], 10.0f * (float)(k + 1));
        EXPECT_EQ(e.angularVelocity[k], -(float)(k + 1));
    }
    // A component becomes 128 + 128 times its value: 0.5 gives 192 and -0.5 gives 64.
    const uint8_t rotation[4] = {192, 64, 192, 64};
    EXPECT_EQ(memcmp(e.rotation, rotation, 4), 0);
    EXPECT_TRUE(e.awake);
    // The second awake bit shares the first entry's bit byte: no byte of its own.
    EXPECT_EQ(section.size(), 19u + 18u + 24u + 2u);
    // Writing the decoded entries again must give the engine's bytes, so the tool's writer and the
    // engine agree on the layout.
    EXPECT_EQ(dsw::WriteGameState(entries), section);
}

TEST_F(GameStateTest, OurSectionsMoveAndWakeTheClientsProps)
{
    dsw::GameStateEntry moved = EntryFor(0);
    moved.origin[0] += 30;
    moved.rotation[0] = 128 + 64;   // 0.5, 0, 0, 0.5 before normalisation
    moved.rotation[3] = 128 + 64;
    dsw::GameStateEntry awake = EntryFor(1);
    awake.origin[2] = 40;
    // Velocities travel only with an awake entry, so the flag has to be set for the values below
    // to be sent.
    awake.awake = true;
    awake.velocity[0] = 100;
    awake.velocity[1] = 1e30f;   // beyond any speed: clamped
    awake.angularVelocity[2] = -3;
    ASSERT_EQ(ReadSection(dsw::WriteGameState({moved, awake})).code, -1);
    EXPECT_EQ(Pose(0, 0).origin.x, Def(0, 0).origin.x + 30);
    // 0.5, 0, 0, 0.5 has the length sqrt(0.5), and 0.5 / sqrt(0.5) is again sqrt(0.5), about
    // 0.7071.
    EXPECT_NEAR(Pose(0, 0).rotation.x, sqrtf(0.5f), 1e-6f);
    EXPECT_NEAR(Pose(0, 0).rotation.w, sqrtf(0.5f), 1e-6f);
    // A sleeping entry moves the pose and makes no body; the awake one below gets a body from the
    // reader.
    EXPECT_EQ(Client(0, 0).physObj, nullptr);
    PhysObj *obj = Client(0, 1).physObj;
    ASSERT_NE(obj, nullptr);
    // The body's previous origin is the sent one too, not the place where the level put the prop.
    EXPECT_EQ(obj->prevOrigin.z, 40.0f);
    EXPECT_EQ(obj->body->linearVelocity[0], 100.0f);
    EXPECT_EQ(obj->body->linearVelocity[1], 20000.0f);
    EXPECT_EQ(obj->body->angularVelocity[2], -3.0f);
    // Without a terminator the end of the data ends the section.
    EXPECT_EQ(ReadSection(dsw::WriteGameState({EntryFor(2)}, false)).code, -1);
}

TEST_F(GameStateTest, ASimulatedPropMovesItsBodyAndItsLink)
{
    // The prop has a body before the section arrives, so the reader must move that one; the same
    // pointer is expected afterwards.
    PhysObj *obj = Wake(0, 0);
    ASSERT_NE(obj, nullptr);
    // The bounds in the collision list are a copy of the prop's place in the world. They must be
    // linked anew after the move, or traces would still find the prop at its old place.
    float minX = Lists().colls[0][0].absMins.x;
    dsw::GameStateEntry moved = EntryFor(0);
    moved.origin[0] += 30;
    moved.awake = true;
    ASSERT_EQ(ReadSection(dsw::WriteGameState({moved})).code, -1);
    EXPECT_EQ(Client(0, 0).physObj, obj);
    Axis3 axis;
    Vec3 origin;
    // Asks the body itself, since the pose could be right while the body stayed behind.
    Phys_ObjGetTransform(obj, axis, origin);
    EXPECT_NEAR(origin.x, Def(0, 0).origin.x + 30, 1e-3f);
    EXPECT_NEAR(Lists().colls[0][0].absMins.x, minX + 30, 1e-3f);
    EXPECT_TRUE(Client(0, 0).flags & DYNENT_CL_LINKED);
}

TEST_F(GameStateTest, ARotationComponentOfOneIsByteZeroAndReadsBackMinusOne)
{
    uint8_t buffer[8];
    Msg msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    DynEnt_WriteQuat(&msg, {0, 0, 0, 1});
    DynEnt_WriteQuat(&msg, {-1, 0.5f, -0.999f, NAN});
    // 1 gives 256, which wraps to byte 0, the same byte as -1. -0.999 x 128 is -127.872, cut
    // towards zero to -127, and 128 more makes 1. NaN is written as 128, the byte of zero.
    const uint8_t expected[8] = {128, 128, 128, 0, 0, 192, 1, 128};
    ASSERT_EQ(msg.curSize, 8);
    EXPECT_EQ(memcmp(buffer, expected, 8), 0);
    MSG_BeginReading(&msg);
    Quat q;
    DynEnt_ReadQuat(&msg, &q);
    // Byte 0 reads as (0 - 128) / 128 = -1, so the sign of w is lost on the way.
    EXPECT_EQ(q.w, -1.0f);
    EXPECT_EQ(q.x, 0.0f);

    // Through the client: -q turns the prop as q does.
    Pose(0, 0).origin.x += 5;
    ASSERT_EQ(ReadSection(WriteSection()).code, -1);
    EXPECT_EQ(Pose(0, 0).rotation.w, -1.0f);
    Axis3 axis;
    // 0, 0, 0, -1 and 0, 0, 0, 1 are the same rotation, so the axes must come out as the identity.
    UnitQuatToAxis(Pose(0, 0).rotation, axis);
    EXPECT_EQ(axis[0].x, 1.0f);
    EXPECT_EQ(axis[1].y, 1.0f);
    EXPECT_EQ(axis[2].z, 1.0f);
}

TEST_F(GameStateTest, TheWriterStopsAtTheFirstOverflow)
{
    Pose(0, 0).origin.x += 5;
    Pose(0, 1).origin.x += 5;
    // The first entry takes 19 bytes; of the second the id and two origin
    // values fit, the third does not, and the rotation byte that would still
    // fit must not follow it.
    Msg msg;
    std::vector<uint8_t> bytes = WriteSection(30, &msg);
    EXPECT_EQ(msg.overflowed, 1);
    // 19 + 2 + 4 + 4 = 29. A count of 30 would mean that a single byte was put after the value
    // that did not fit.
    EXPECT_EQ(msg.curSize, 29);
    // The line with the byte count is printed only for a section that was written whole.
    EXPECT_EQ(testconsole::g_console.find("DynEnt_WriteGameState wrote"), std::string::npos);

    // A message that overflowed before gets nothing.
    uint8_t buffer[64];
    MSG_Init(&msg, buffer, sizeof(buffer));
    // The message is empty and has room, so the flag alone must stop the writer.
    msg.overflowed = 1;
    DynEnt_WriteGameState(&msg);
    EXPECT_EQ(msg.curSize, 0);
    // One byte left for the id: it is not written.
    MSG_Init(&msg, buffer, 1);
    DynEnt_WriteGameState(&msg);
    EXPECT_EQ(msg.overflowed, 1);
    EXPECT_EQ(msg.curSize, 0);
}

TEST_F(GameStateTest, BadSectionsDropTheConnection)
{
    // Ids below this count are the map's models, the next 256 are the extra slots, and brush props
    // follow. 0x8000 is negative when the id is read as a signed 16-bit value.
    int models = MapModels();
    auto entry = [](int id)
    {
        dsw::GameStateEntry e;
        e.id = (uint16_t)id;
        return e;
    };
    // The values that make rows 5 to 9 bad are set below by row number, so a row added or moved
    // above them needs those numbers changed. The repeated id in the row before them is not next
    // to its twin: the reader has to remember all the ids it has seen.
    struct Case
    {
        const char *name;
        std::vector<dsw::GameStateEntry> entries;
        bool terminate;
        const char *reason;
    } cases[] = {
        {"an extra slot", {entry(models)}, true, "no such entity, entity "},
        {"the last extra slot", {entry(models + 255)}, true, "no such entity, entity "},
        {"a brush the level lacks", {entry(models + 256)}, true, "no such entity, entity "},
        {"a negative id", {entry(0x8000)}, true, "no such entity, entity "},
        {"sent twice", {entry(1), entry(2), entry(1)}, true, "sent twice, entity "},
        {"origin not a number", {entry(0)}, true, "origin, entity "},
        {"origin outside every level", {entry(0)}, true, "origin, entity "},
        {"velocity infinite", {entry(0)}, true, "velocity, entity "},
        {"angular velocity not a number", {entry(0)}, true, "velocity, entity "},
        {"no rotation", {entry(0)}, true, "rotation, entity "},
    };
    cases[5].entries[0].origin[1] = NAN;
    // Finite, so a test for NaN alone would let it through; the reader also limits how far out an
    // origin may lie.
    cases[6].entries[0].origin[2] = -1e7f;
    cases[7].entries[0].awake = true;
    cases[7].entries[0].velocity[2] = INFINITY;
    cases[8].entries[0].awake = true;
    cases[8].entries[0].angularVelocity[0] = NAN;
    // 128 on all four reads as a quaternion of length zero, which cannot be normalised.
    for (uint8_t &b : cases[9].entries[0].rotation)
        b = 128;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        cmtest::Raised raised = ReadSection(dsw::WriteGameState(c.entries, c.terminate));
        EXPECT_EQ(raised.code, ERR_DROP);
        // The string is split after \x15 because a hex escape takes in every hex digit that
        // follows, and the D of DynEnt is one. The comparison stops after the word "entity", so
        // the number behind it is not checked.
        EXPECT_EQ(raised.message.rfind("\x15"
                                       "DynEnt_ReadGameState: bad dynamic entity section (" +
                                           std::string(c.reason),
                                       0),
                  0u)
            << raised.message;
    }
    // Cut inside an entry.
    std::vector<uint8_t> bytes = dsw::WriteGameState({entry(0)}, false);
    // The last byte of a lone sleeping entry is its byte of awake bits, so the id, origin and
    // rotation are still complete when the data ends.
    bytes.pop_back();
    cmtest::Raised raised = ReadSection(bytes);
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, "\x15"
                              "DynEnt_ReadGameState: bad dynamic entity section (cut short, entity 0)");
}

// Needs no level: the tool's writer and reader are held against bytes laid out by hand, so a
// change of layout made in both at once is still noticed.
TEST(GameStateGolden, TwoEntriesShareOneBitByte)
{
    dsw::GameStateEntry a;
    a.id = 5;
    a.origin[0] = 1;
    a.origin[2] = -2;
    a.rotation[3] = dsw::RotationByte(1.0f);
    a.awake = true;
    a.velocity[0] = 0.5f;
    dsw::GameStateEntry b;
    b.id = 0x123;
    b.rotation[0] = dsw::RotationByte(-1.0f);
    b.rotation[3] = dsw::RotationByte(0.5f);
    // Numbers are little-endian. The byte of awake bits stands where the first entry needs it, and
    // the second entry's bit goes into that same byte, so b is 18 bytes long and a is 19 + 24.
    const std::vector<uint8_t> golden = {
        0x05, 0x00,                                                               // id 5
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,   // 1 0 -2
        0x80, 0x80, 0x80, 0x00,                                                   // w = 1 gives byte 0
        0x01,                                                                     // the bit byte: a awake
        0x00, 0x00, 0x00, 0x3F, 0,    0,    0,    0,    0,    0,    0,    0,      // velocity
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,      // angular velocity
        0x23, 0x01,                                                               // id 0x123
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,      // origin 0
        0x00, 0x80, 0x80, 0xC0,                                                   // -1 and 0.5; asleep: bit 1 is 0
        0xFF, 0xFF,                                                               // terminator
    };
    EXPECT_EQ(dsw::WriteGameState({a, b}), golden);
    std::vector<dsw::GameStateEntry> entries;
    std::string error;
    ASSERT_TRUE(dsw::ReadGameState(golden, &entries, &error)) << error;
    EXPECT_EQ(dsw::DumpGameState(entries), " id 5 origin 1 0 -2 rotation 128 128 128 0 awake 1 velocity 0.5 0 0 "
                                           "angularVelocity 0 0 0\n id 291 origin 0 0 0 rotation 0 128 128 192 awake "
                                           "0\nend\n");
    // Half of the terminator is left, too short for an id. Entries count from 0, so the failing
    // one is number 2.
    std::vector<uint8_t> cut(golden.begin(), golden.end() - 1);
    EXPECT_FALSE(dsw::ReadGameState(cut, &entries, &error));
    EXPECT_EQ(error, "section stops at id of entry 2");
}
}   // namespace
