// The sampling pass on hand-built constant tables and programs: the table's
// golden bytes, the texture read a marker product becomes, and each way a
// marker can be read that the pass must refuse rather than rewrite.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_guard.h"

namespace
{
// Feeds hand-assembled shader model 3 pixel programs and their constant tables to the sampling
// pass and compares the words that come back. Hex strings become tables, Program wraps a table and
// a list of instructions into a complete token stream, and Rewrite runs the pass on it with an
// output buffer of the size the pass asks for. The table tests call the read and rewrite steps
// directly, and the rewrite needs the marker list that the read filled in. The remaining tests
// cover exact output, refusals, random damage and a large table.
std::vector<uint8_t> FromHex(const std::string &hex)
{
    std::vector<uint8_t> bytes;
    // Digits are taken in pairs, so an unpaired last digit is dropped; a pair that does not start
    // with a hex digit makes stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((uint8_t)std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A table of two float4 constants: "color" at c0 and the marker of sampler
// "aSampler" at c1, sharing one type record.
const std::vector<uint8_t> kTable = FromHex("1c000000000000000003ffff020000001c000000000000000000000054000000"
                                            "020000000100000044000000000000005a000000020001000100000044000000"
                                            "0000000001000300010004000100000000000000636f6c6f72005f5f73616d70"
                                            "6c6532645f6153616d706c6572000000");

// The same table rewritten: the old entry list and the marker's name cleared,
// a new list (color, then aSampler as a 2-D sampler at s0) with its sampler
// type record and name after the old data.
const std::vector<uint8_t> kRewrittenTable =
    FromHex("1c000000000000000003ffff0200000070000000000000000000000000000000"
            "0000000000000000000000000000000000000000000000000000000000000000"
            "0000000001000300010004000100000000000000636f6c6f7200000000000000"
            "0000000000000000000000000000000054000000020000000100000044000000"
            "00000000a80000000300000001000000980000000000000004000a0001000100"
            "01000000000000006153616d706c657200000000");

// Up to three bytes beyond the last whole word are dropped, so tables passed here are padded to a
// multiple of four. The copy keeps host byte order.
std::vector<uint32_t> Words(const std::vector<uint8_t> &bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Wraps a table as a comment token, whose upper half holds the length in words after the token
// itself. That length counts the CTAB tag as well: the 112-byte kTable is 28 words, plus one for
// the tag gives 29, so the token is 0x001DFFFE.
std::vector<uint32_t> Comment(const std::vector<uint8_t> &table)
{
    std::vector<uint32_t> words = Words(table);
    std::vector<uint32_t> comment = {(uint32_t)(words.size() + 1) << 16 | 0xFFFEu, 0x42415443u};
    comment.insert(comment.end(), words.begin(), words.end());
    return comment;
}

// In an instruction token the low half is the opcode and bits 24 to 27 count the words that
// follow: 0x03000005 in kProduct is mul with one destination and two sources. A changed operand
// list needs a matching count.
const std::vector<uint32_t> kDeclareTexcoord = {0x0200001Fu, 0x80000005u, 0x900F0000u};   // dcl_texcoord0 v0
const std::vector<uint32_t> kCoordinate = {0x02000001u, 0x800F0000u, 0x90E40000u};        // mov r0, v0
const std::vector<uint32_t> kCopyMarker = {0x02000001u, 0x800F0001u, 0xA0E40001u};        // mov r1, c1
const std::vector<uint32_t> kProduct = {0x03000005u, 0x800F0002u, 0x80E40000u, 0x80E40001u};   // mul r2, r0, r1
const std::vector<uint32_t> kOutput = {0x02000001u, 0x800F0800u, 0x80E40002u};            // mov oC0, r2

// Puts the version word first, then the table comment, the instructions and the end token. Every
// program built here carries kTable, so c1 is the marker whatever the body does; a test wanting
// another shader type overwrites word 0 afterwards.
std::vector<uint32_t> Program(const std::vector<std::vector<uint32_t>> &instructions)
{
    std::vector<uint32_t> code = {0xFFFF0300u};
    std::vector<uint32_t> comment = Comment(kTable);
    code.insert(code.end(), comment.begin(), comment.end());
    for (const std::vector<uint32_t> &i : instructions)
        code.insert(code.end(), i.begin(), i.end());
    code.push_back(0x0000FFFFu);
    return code;
}

// Returns the word count from the pass, or its negative result on refusal. Only a result of zero
// or more trims out to the words used; after a refusal it keeps its full capacity, so its contents
// are worth comparing only on success.
int Rewrite(const std::vector<uint32_t> &code, std::vector<uint32_t> *out, std::string *error)
{
    out->assign((size_t)ShaderSampling_ProgramCapacity((int)code.size()), 0);
    // Copied into error on success too, so the pass has to leave a terminated string here on every
    // path.
    char message[SHADER_SAMPLING_ERROR_SIZE];
    int used = ShaderSampling_RewriteProgram(code.data(), (int)code.size(), out->data(), (int)out->size(), message,
                                             (int)sizeof(message));
    *error = message;
    if (used >= 0)
        out->resize((size_t)used);
    return used;
}
}   // namespace

TEST(ShaderSamplingTable, RewritesAHandBuiltTableToGoldenBytes)
{
    ShaderSamplingTable markers;
    char error[SHADER_SAMPLING_ERROR_SIZE] = "";
    ASSERT_TRUE(ShaderSampling_ReadConstantTable(kTable.data(), (int)kTable.size(), &markers, error, sizeof(error)))
        << error;
    ASSERT_EQ(1, markers.markerCount);
    EXPECT_STREQ("aSampler", markers.markers[0].sampler);
    // The entry is the position in the table's constant list, while constRegister is the c
    // register; both happen to be 1 here because color takes entry 0 and c0.
    EXPECT_EQ(1, markers.markers[0].entry);
    EXPECT_EQ(1, markers.markers[0].constRegister);
    EXPECT_EQ(0, markers.markers[0].samplerRegister);

    std::vector<uint8_t> out((size_t)ShaderSampling_ConstantTableCapacity((int)kTable.size()));
    int size = ShaderSampling_RewriteConstantTable(kTable.data(), (int)kTable.size(), &markers, out.data(),
                                                   (int)out.size());
    ASSERT_GT(size, 0);
    out.resize((size_t)size);
    // The 112 input bytes grow to 180: two 20-byte entries at 112, a 16-byte type record at 152,
    // and the name at 168, whose nine bytes are padded to twelve.
    EXPECT_EQ(kRewrittenTable, out);
    // Too little room is refused, not overrun.
    EXPECT_EQ(-1, ShaderSampling_RewriteConstantTable(kTable.data(), (int)kTable.size(), &markers, out.data(),
                                                      size - 4));
}

TEST(ShaderSamplingTable, RefusesATableThatDoesNotFitItsSize)
{
    struct Case
    {
        const char *what;
        int at;          // the byte to set, or -1 to cut the table instead
        uint8_t value;
        // Read only when at is -1.
        int size;
    } cases[] = {
        {"shorter than its header", -1, 0, 24},
        {"a header size that is not 28", 0, 0x20, 0},
        {"more constants than fit", 12, 0x40, 0},
        {"the entry list past the end", 16, 0x68, 0},
        {"a name outside the table", 28 + 20, 0xF0, 0},
        {"a name without its terminator", -1, 0, 108},
    };
    // Each case breaks one bound of the 112-byte table. A count of 64 needs 1280 bytes of entries;
    // a list at 0x68 would end at 144; byte 48 is the low byte of the marker's name offset, and
    // 0xF0 points to 240. The marker name's terminator is byte 109, so a cut to 108 loses it while
    // the entries still fit.
    for (const Case &c : cases)
    {
        std::vector<uint8_t> table = kTable;
        if (c.at >= 0)
            table[(size_t)c.at] = c.value;
        else
            table.resize((size_t)c.size);
        ShaderSamplingTable markers;
        char error[SHADER_SAMPLING_ERROR_SIZE] = "";
        EXPECT_FALSE(ShaderSampling_ReadConstantTable(table.data(), (int)table.size(), &markers, error, sizeof(error)))
            << c.what;
        // The buffer began empty, so this proves the refusal gave a reason.
        EXPECT_NE(0, error[0]) << c.what;
    }
}

TEST(ShaderSamplingProgram, AMarkerProductBecomesATextureReadOfItsSampler)
{
    // The copy of the marker goes, the product becomes texld r2, r0, s0, and
    // s0 is declared after the program's own declarations.
    std::vector<uint32_t> expected = {0xFFFF0300u};
    // The comment length has to follow the larger table: 180 bytes are 45 words, plus the tag
    // gives 46, so the token becomes 0x002EFFFE.
    std::vector<uint32_t> comment = Comment(kRewrittenTable);
    expected.insert(expected.end(), comment.begin(), comment.end());
    for (uint32_t w : kDeclareTexcoord)
        expected.push_back(w);
    // A dcl_2d of s0. It comes after the texcoord declaration and before the first arithmetic
    // instruction.
    for (uint32_t w : {0x0200001Fu, 0x90000000u, 0xA00F0800u})
        expected.push_back(w);
    for (uint32_t w : kCoordinate)
        expected.push_back(w);
    for (uint32_t w : {0x03000042u, 0x800F0002u, 0x80E40000u, 0xA0E40800u})
        expected.push_back(w);
    for (uint32_t w : kOutput)
        expected.push_back(w);
    expected.push_back(0x0000FFFFu);

    // Three spellings of the same product, all held to one expected program: operand order must
    // not matter, and neither must whether the marker goes through r1 or is read straight from c1.
    struct Case
    {
        const char *what;
        std::vector<std::vector<uint32_t>> body;
    } cases[] = {
        {"copy, then coordinate times copy", {kDeclareTexcoord, kCoordinate, kCopyMarker, kProduct, kOutput}},
        {"copy times coordinate",
         {kDeclareTexcoord, kCoordinate, kCopyMarker, {0x03000005u, 0x800F0002u, 0x80E40001u, 0x80E40000u}, kOutput}},
        {"the marker read directly",
         {kDeclareTexcoord, kCoordinate, {0x03000005u, 0x800F0002u, 0x80E40000u, 0xA0E40001u}, kOutput}},
    };
    for (const Case &c : cases)
    {
        std::vector<uint32_t> out;
        std::string error;
        ASSERT_GT(Rewrite(Program(c.body), &out, &error), 0) << c.what << ": " << error;
        EXPECT_EQ(expected, out) << c.what;
    }
}

TEST(ShaderSamplingProgram, ProgramsWithoutMarkersAndVertexShadersComeBackUnchanged)
{
    std::vector<uint32_t> noTable = {0xFFFF0300u, kCoordinate[0], kCoordinate[1], kCoordinate[2], 0x0000FFFFu};
    std::vector<uint32_t> vertex = Program({kCoordinate, kCopyMarker, kProduct});
    // Only the version word changes, to vs_3_0. The table still lists the marker and the body
    // still multiplies by it, so the shader type alone must keep the pass from touching the
    // program.
    vertex[0] = 0xFFFE0300u;
    for (const std::vector<uint32_t> &code : {noTable, vertex})
    {
        std::vector<uint32_t> out;
        std::string error;
        ASSERT_EQ((int)code.size(), Rewrite(code, &out, &error)) << error;
        EXPECT_EQ(code, out);
    }
}

TEST(ShaderSamplingProgram, RefusesAMarkerItCannotRewriteExactly)
{
    // Overwrites only x, so r1 holds the marker in y, z and w alone and the following product can
    // no longer become a plain texture read.
    const std::vector<uint32_t> partCopy = {0x02000001u, 0x80010001u, 0x90E40000u};   // mov r1.x, v0
    // Most bodies differ from the accepted product in a single detail. In a destination, bits 16
    // to 19 are the write mask, so 0x80010002 writes r2.x only, and bit 20 saturates, as in
    // 0x801F0002. In a source, 0x81E40000 is r0 negated, and 0xA0550001 reads c1.yyyy.
    struct Case
    {
        const char *what;
        std::vector<std::vector<uint32_t>> body;
    } cases[] = {
        {"a product under a write mask",
         {kCoordinate, kCopyMarker, {0x03000005u, 0x80010002u, 0x80E40000u, 0x80E40001u}, kOutput}},
        {"a saturated product", {kCoordinate, kCopyMarker, {0x03000005u, 0x801F0002u, 0x80E40000u, 0x80E40001u}}},
        {"a swizzled copy", {kCoordinate, {0x02000001u, 0x800F0001u, 0xA0000001u}, kProduct}},
        {"a copy in part", {kCoordinate, {0x02000001u, 0x80030001u, 0xA0E40001u}, kProduct}},
        {"a negated coordinate", {kCoordinate, kCopyMarker, {0x03000005u, 0x800F0002u, 0x81E40000u, 0x80E40001u}}},
        {"the marker added", {kCoordinate, kCopyMarker, {0x03000002u, 0x800F0002u, 0x80E40000u, 0x80E40001u}}},
        {"the marker in a multiply-add",
         {kCoordinate, kCopyMarker, {0x04000004u, 0x800F0002u, 0x80E40000u, 0x80E40001u, 0x80E40000u}}},
        {"the marker folded into a constant read", {kCoordinate, {0x02000001u, 0x800F0002u, 0xA0550001u}}},
        {"a copy partly overwritten, then read", {kCoordinate, kCopyMarker, partCopy, kProduct}},
        {"a copy never multiplied (the read was left out)", {kCoordinate, kCopyMarker, kOutput}},
        {"flow control", {kCoordinate, kCopyMarker, {0x01000028u, 0xE0E40800u}, kProduct}},
    };
    for (const Case &c : cases)
    {
        std::vector<uint32_t> out;
        std::string error;
        EXPECT_EQ(-1, Rewrite(Program(c.body), &out, &error)) << c.what;
        // The message must name the sampler, so that a refused shader can be traced to the texture
        // read that caused it.
        EXPECT_NE(std::string::npos, error.find("aSampler")) << c.what << ": " << error;
    }
}

TEST(ShaderSamplingProgram, RefusesADamagedProgramWithoutReadingPastIt)
{
    std::vector<uint32_t> code = Program({kCoordinate, kCopyMarker, kProduct});
    std::vector<uint32_t> noEnd(code.begin(), code.end() - 1);
    // Drops the end token and both sources of the mul. Its token still announces three operand
    // words but only the destination is left, so the length must be checked before the operands
    // are read.
    std::vector<uint32_t> cut(code.begin(), code.end() - 3);   // the product runs past the end
    for (const std::vector<uint32_t> &damaged : {noEnd, cut})
    {
        std::vector<uint32_t> out;
        std::string error;
        EXPECT_EQ(-1, Rewrite(damaged, &out, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Seeded damage to a good program and its table, read from behind a guard
// page into a guarded output: the pass refuses or rewrites, and never reads
// or writes past either buffer.
TEST(ShaderSamplingProgram, SurvivesSeededDamage)
{
    const std::vector<uint32_t> good = Program({kDeclareTexcoord, kCoordinate, kCopyMarker, kProduct, kOutput});
    uint32_t seed = 0x5A3C1u;
    // A fixed seed makes each run repeat the same sequence. The low bits of such a generator cycle
    // quickly, and next() % 4 would expose them, so the lowest eight are shifted out; results are
    // therefore 24 bits wide.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int rewritten = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint32_t> code = good;
        int changes = 1 + (int)(next() % 4);
        for (int c = 0; c < changes; ++c)
        {
            // The size is read again for each change, since an earlier change in the same round
            // may have cut the program short.
            size_t at = next() % code.size();
            switch (next() % 4)
            {
            case 0:
                code[at] ^= 1u << (next() % 32);
                break;
            case 1:
                // One draw gives only 24 bits, so a second one fills the top byte.
                code[at] = next() | (next() << 24);
                break;
            case 2:
                // Keeps the low half, where an instruction has its opcode, and clears random bits
                // of the upper half, so operand counts and comment lengths can shrink but not
                // grow.
                code[at] &= 0xFFFFu | (next() << 16);
                break;
            default:
                // Leaves between one word and the current size, so the program is never empty and
                // never grows.
                code.resize(1 + next() % code.size());
                break;
            }
        }
        // Sized to the damaged program, not the original, so the guard starts where the shortened
        // input ends.
        testguard::GuardedBuffer in(code.data(), code.size() * 4);
        ASSERT_TRUE(in.ok);
        int capacity = ShaderSampling_ProgramCapacity((int)code.size());
        testguard::GuardedBuffer out((size_t)capacity * 4);
        ASSERT_TRUE(out.ok);
        char error[SHADER_SAMPLING_ERROR_SIZE];
        int used = ShaderSampling_RewriteProgram((const uint32_t *)in.data, (int)code.size(), (uint32_t *)out.data,
                                                 capacity, error, (int)sizeof(error));
        // A refusal is negative and passes as well; what fails is a claim of more words than the
        // buffer holds.
        ASSERT_LE(used, capacity) << round;
        rewritten += used > 0;
    }
    // Guards the test itself: if every round were refused, the writing side would go untested.
    EXPECT_GT(rewritten, 0);
}

// A table of many constants (more entries than the samplers' room) still has
// room for its new entry list.
TEST(ShaderSamplingTable, ATableOfManyConstantsIsRewritten)
{
    const int constants = 120;
    // Header, 121 entries of 20 bytes and one shared 16-byte type record, 2464 bytes in all; the
    // names are appended behind them.
    std::vector<uint8_t> table(28 + (constants + 1) * 20 + 16);
    // Looks up the address on every call, because appending names can move the vector's storage.
    auto put32 = [&table](size_t at, uint32_t v) { memcpy(&table[at], &v, 4); };
    put32(0, 28);
    put32(8, 0xFFFF0300u);
    put32(12, constants + 1);
    put32(16, 28);
    const size_t type = 28 + (size_t)(constants + 1) * 20;
    put32(type, 0x00030001u);
    put32(type + 4, 0x00040001u);
    put32(type + 8, 1);
    for (int i = 0; i <= constants; ++i)
    {
        std::string name = i < constants ? "c" + std::to_string(i) : "__sample2d_lastSampler";
        size_t entry = 28 + (size_t)i * 20;
        // The name goes at the current end of the table, so its offset has to be stored before the
        // name is appended.
        put32(entry, (uint32_t)table.size());
        // The low half is the register set, 2 for float constants, and the high half is the
        // register number.
        put32(entry + 4, 2u | (uint32_t)i << 16);
        put32(entry + 8, 1);
        put32(entry + 12, (uint32_t)type);
        table.insert(table.end(), name.begin(), name.end());
        table.push_back(0);
    }
    // Rounds up to a multiple of four, since the names have uneven lengths.
    table.resize((table.size() + 3) & ~(size_t)3);
    ShaderSamplingTable markers;
    char error[SHADER_SAMPLING_ERROR_SIZE] = "";
    ASSERT_TRUE(ShaderSampling_ReadConstantTable(table.data(), (int)table.size(), &markers, error, sizeof(error)))
        << error;
    ASSERT_EQ(1, markers.markerCount);
    // The marker is the last entry, i = 120, and registers follow the entry index, so it sits at
    // c120.
    EXPECT_EQ(constants, markers.markers[0].constRegister);
    std::vector<uint8_t> out((size_t)ShaderSampling_ConstantTableCapacity((int)table.size()));
    // The new entry list goes after the old data, so success must give a size larger than the
    // input; a refusal would fail here too.
    EXPECT_GT(ShaderSampling_RewriteConstantTable(table.data(), (int)table.size(), &markers, out.data(),
                                                  (int)out.size()),
              (int)table.size());
}
