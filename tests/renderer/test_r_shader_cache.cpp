// The shader cache's files: the reader refuses entries whose lengths do not
// fit, whose text differs or whose code is not a shader of the kind asked
// for, and seeded damage never crashes it; the clean-up deletes only old
// files that the cache named.
#include "tests/renderer/r_shader_test.h"

#include <algorithm>

#include "tests/support/test_files.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t word)
{
    // Copied bytewise because the offset need not be a multiple of 4: the code length sits right
    // behind a text of any size. The four bytes must already exist, as nothing is resized here.
    memcpy(bytes.data() + at, &word, 4);
}

// An entry as the cache writes it.
std::vector<uint8_t> Entry(const std::string &text, const std::vector<uint32_t> &code)
{
    // The layout: the text's length, the text, the code's length, the code. Both lengths count
    // bytes, so three words of code are stored as 12.
    std::vector<uint8_t> bytes(4 + text.size() + 4 + code.size() * 4);
    PutWord(bytes, 0, (uint32_t)text.size());
    memcpy(bytes.data() + 4, text.data(), text.size());
    PutWord(bytes, 4 + text.size(), (uint32_t)(code.size() * 4));
    memcpy(bytes.data() + 8 + text.size(), code.data(), code.size() * 4);
    return bytes;
}

// 54 characters, which puts the code length at offset 58 and makes the whole entry 74 bytes.
const std::string kText = "#define X 1\nfloat4 vs_main() : POSITION { return 0; }\n";
// The version token of a vs_3_0 shader, one arbitrary word and the end token. The middle word is
// no real program, which the reader does not mind: the intact entry is read back below.
const std::vector<uint32_t> kCode = {0xFFFE0300u, 0x12345678u, 0x0000FFFFu};

// Null, or code the device may be handed: a whole number of words, at most
// 256 KB, behind a vertex shader's version token.
void ExpectNullOrVertexCode(ID3DXBuffer *code, uint32_t caseIndex)
{
    // Null is a miss, and a miss is a correct answer to damage.
    if (!code)
        return;
    DWORD size = code->GetBufferSize();
    EXPECT_TRUE(size >= 8 && size % 4 == 0 && size <= 256u * 1024) << "case " << caseIndex;
    // The mask drops the version's low 12 bits, so 0xFFFE0300 passes as 0xFFFE0000 while a pixel
    // shader's 0xFFFF0300 does not.
    EXPECT_EQ(0xFFFE0000u, *(const uint32_t *)code->GetBufferPointer() & 0xFFFFF000u) << "case " << caseIndex;
    // The reader returns a reference that belongs to the caller.
    code->Release();
}

TEST(ShaderCacheReadTest, EntriesThatDoNotFitOrDifferAreMisses)
{
    const std::vector<uint8_t> good = Entry(kText, kCode);
    const size_t codeLengthAt = 4 + kText.size();
    struct Case
    {
        const char *what;
        std::vector<uint8_t> file;
        bool isPixelShader;
    };
    std::vector<Case> cases;
    // Starts each case from a fresh copy of the good entry, so a case has exactly one thing wrong
    // with it.
    auto damaged = [&](const char *what, auto change, bool isPixelShader = false)
    {
        std::vector<uint8_t> file = good;
        change(file);
        cases.push_back({what, file, isPixelShader});
    };
    // The bytes are intact here; the miss comes from asking for a pixel shader when the code has a
    // vertex shader's token.
    damaged(
        "a pixel shader asks", [](std::vector<uint8_t> &) {}, true);
    damaged("text length one short", [&](std::vector<uint8_t> &f) { PutWord(f, 0, (uint32_t)kText.size() - 1); });
    damaged("one text byte differs", [](std::vector<uint8_t> &f) { f[10] ^= 0x20; });
    // Claims 16 bytes where 12 follow.
    damaged("code length past the file", [&](std::vector<uint8_t> &f) { PutWord(f, codeLengthAt, 16); });
    // The largest length is the one that wraps round when added to an offset in 32 bits, or turns
    // negative as an int.
    damaged("code length of 4 GB", [&](std::vector<uint8_t> &f) { PutWord(f, codeLengthAt, 0xFFFFFFFFu); });
    damaged("code length not whole words", [&](std::vector<uint8_t> &f) { PutWord(f, codeLengthAt, 10); });
    damaged("code length 0", [&](std::vector<uint8_t> &f) { PutWord(f, codeLengthAt, 0); });
    damaged("no version token", [&](std::vector<uint8_t> &f) { PutWord(f, codeLengthAt + 4, 0x00000300u); });
    damaged("cut inside the code length", [&](std::vector<uint8_t> &f) { f.resize(codeLengthAt + 2); });
    damaged("cut inside the text", [](std::vector<uint8_t> &f) { f.resize(20); });
    damaged("nothing", [](std::vector<uint8_t> &f) { f.clear(); });
    for (const Case &c : cases)
    {
        // The entry ends at a page that cannot be accessed, so reading a single byte too many
        // faults instead of going unnoticed.
        testguard::GuardedBuffer guarded(c.file);
        ASSERT_TRUE(guarded.ok);
        EXPECT_EQ(nullptr, Material_ReadCachedShader(guarded.data, (int)guarded.size, kText.data(), (int)kText.size(),
                                                     c.isPixelShader))
            << c.what;
    }

    // Code of 256 KB is read; 4 bytes more are not.
    std::vector<uint32_t> largest(64 * 1024, 0);
    largest[0] = 0xFFFE0300u;
    // The temporary entries live until the whole call expression has ended, so the pointers into
    // them stay valid for the reader.
    ID3DXBuffer *code = Material_ReadCachedShader(Entry(kText, largest).data(), (int)Entry(kText, largest).size(),
                                                  kText.data(), (int)kText.size(), false);
    ASSERT_NE(nullptr, code);
    EXPECT_EQ(256u * 1024, code->GetBufferSize());
    code->Release();
    largest.push_back(0);
    EXPECT_EQ(nullptr, Material_ReadCachedShader(Entry(kText, largest).data(), (int)Entry(kText, largest).size(),
                                                 kText.data(), (int)kText.size(), false));

    // The undamaged entry is a hit with the same arguments, which shows that the misses above came
    // from the damage.
    code = Material_ReadCachedShader(good.data(), (int)good.size(), kText.data(), (int)kText.size(), false);
    ASSERT_NE(nullptr, code);
    ASSERT_EQ(12u, code->GetBufferSize());
    EXPECT_EQ(0, memcmp(kCode.data(), code->GetBufferPointer(), 12));
    code->Release();
}

// One damage of an entry: bytes flipped, a length set to an edge value, a cut
// or junk at the end.
std::vector<uint8_t> Damage(testrandom::Random &rng, std::vector<uint8_t> file)
{
    const size_t codeLengthAt = 4 + kText.size();
    // Values around what the reader compares with: the true code length 12 and its neighbour 11,
    // the text's length, the 256 KB limit and 4 bytes past it, and numbers that overflow or turn
    // negative.
    const uint32_t edges[] = {
        0,           1,           4,          8, 11, 12, (uint32_t)kText.size(), 256u * 1024, 256u * 1024 + 4,
        0x7FFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFFFu};
    switch (rng.Below(5))
    {
    // Flips one to four bits. Two flips may hit the same bit and cancel out, so a damaged entry
    // can still be a good one.
    case 0:
        for (uint32_t n = 1 + rng.Below(4); n; --n)
            file[rng.Below((uint32_t)file.size())] ^= (uint8_t)(1u << rng.Below(8));
        break;
    case 1:
        PutWord(file, rng.Below(2) ? 0 : codeLengthAt, edges[rng.Below(sizeof(edges) / sizeof(edges[0]))]);
        break;
    case 2:
        // The new size is below the old one, so at least one byte is lost, and the file may end up
        // empty.
        file.resize(rng.Below((uint32_t)file.size()));
        break;
    case 3:
        for (uint32_t n = 1 + rng.Below(64); n; --n)
            file.push_back((uint8_t)rng.Next());
        break;
    default:
        PutWord(file, codeLengthAt + 4, rng.Next());
        break;
    }
    return file;
}

class ShaderCacheFileTest : public rshadertest::ShaderTest
{
};

// Seeded damage through the reader, the entry in a buffer whose next byte is
// a no-access page, and through the cache folder.
TEST_F(ShaderCacheFileTest, SeededDamagedEntriesNeverCrashTheReader)
{
    const std::vector<uint8_t> good = Entry(kText, kCode);
    char path[FS_MAX_OSPATH];
    // The file name follows from the entry point, the target and the text, so damage written to
    // this path is what the lookup with the same arguments finds.
    ASSERT_TRUE(Material_ShaderCachePath("vs_main", "vs_3_0", kText.data(), (int)kText.size(), path));
    for (uint32_t i = 0; i < 2000; ++i)
    {
        // Each case has a stream of its own, so the case number in a failure message is enough to
        // repeat it alone.
        testrandom::Random rng = testrandom::Stream(75, "shader cache entry", i);
        std::vector<uint8_t> damaged = Damage(rng, good);
        testguard::GuardedBuffer guarded(damaged);
        ASSERT_TRUE(guarded.ok);
        // From here on a reader that wrote into its input would fault as well.
        guarded.MakeReadOnly();
        ExpectNullOrVertexCode(
            Material_ReadCachedShader(guarded.data, (int)guarded.size, kText.data(), (int)kText.size(), false), i);
        // Every twentieth case, 100 of the 2000, also goes through the file on disk and the full
        // lookup.
        if (i % 20 == 0)
        {
            fstest::WriteText(path, std::string(damaged.begin(), damaged.end()));
            ExpectNullOrVertexCode(
                Material_FindCachedShader("vs_main", "vs_3_0", kText.data(), (int)kText.size(), false), i);
        }
    }
}

TEST_F(ShaderCacheFileTest, CleanUpDeletesOnlyOldFilesTheCacheNamed)
{
    const std::string v2 = appData + "\\shadercache2\\";
    const std::string v1 = appData + "\\shadercache1\\";
    const char *const oldEntry = "vs_main_vs_3_0_0123abcd_c43";
    const char *const freshEntry = "ps_main_ps_3_0_89abcdef_c43";
    const char *const readOnlyEntry = "ps_main_ps_2_0_00000000_c0";
    const char *const otherName = "notes.txt";
    const char *const nearName = "vs_main_vs_3_0_0123abcd_c43.bak";
    for (const char *name : {oldEntry, freshEntry, readOnlyEntry, otherName, nearName})
        fstest::WriteText(v2 + name, "x");
    // A folder whose name fits the cache's pattern; the clean-up must leave it.
    testfiles::MakeFolders(v2 + "vs_main_vs_3_0_ffffffff_c43");
    fstest::WriteText(v1 + oldEntry, "x");
    fstest::WriteText(appData + "\\" + oldEntry, "x");   // outside the cache folders
    SetFileAttributesA((v2 + readOnlyEntry).c_str(), FILE_ATTRIBUTE_READONLY);

    // Everything but the fresh entry was last read a month ago.
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME nowTime;
    SystemTimeToFileTime(&now, &nowTime);
    ULARGE_INTEGER old;
    // A FILETIME is two 32-bit halves, so the subtraction is done on the joined 64-bit number,
    // where a borrow can cross them.
    old.LowPart = nowTime.dwLowDateTime;
    old.HighPart = nowTime.dwHighDateTime;
    // File times count steps of 100 ns, 10000000 to the second. The ull suffix makes the product
    // 64 bits wide; 30 days come to 25920000000000 steps.
    old.QuadPart -= 30ull * 24 * 3600 * 10000000;
    FILETIME oldTime = {old.LowPart, old.HighPart};
    for (std::string path : {v2 + oldEntry, v2 + readOnlyEntry, v2 + otherName, v2 + nearName, v1 + oldEntry})
    {
        // The read-only attribute would keep the file from being opened to set its times, so it is
        // lifted here and put back after the loop.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
        EXPECT_TRUE(SetFileTime(file, &oldTime, &oldTime, &oldTime));
        CloseHandle(file);
    }
    SetFileAttributesA((v2 + readOnlyEntry).c_str(), FILE_ATTRIBUTE_READONLY);

    // The lookup is what starts the clean-up. It finds no entry for this text, so it returns null.
    EXPECT_EQ(nullptr, Material_FindCachedShader("vs_main", "vs_3_0", kText.data(), (int)kText.size(), false));
    EXPECT_FALSE(testfiles::FileExists(v2 + oldEntry));
    EXPECT_TRUE(testfiles::FileExists(v2 + freshEntry));
    EXPECT_TRUE(testfiles::FileExists(v2 + readOnlyEntry));
    EXPECT_TRUE(testfiles::FileExists(v2 + otherName));
    EXPECT_TRUE(testfiles::FileExists(v2 + nearName));
    EXPECT_TRUE(testfiles::FileExists(v2 + "vs_main_vs_3_0_ffffffff_c43"));
    // The older cache folder goes as well once its only file is deleted.
    EXPECT_FALSE(testfiles::FileExists(appData + "\\shadercache1"));
    EXPECT_TRUE(testfiles::FileExists(appData + "\\" + oldEntry));

    // Once per run: a second lookup deletes nothing more.
    fstest::WriteText(v1 + oldEntry, "x");
    Material_FindCachedShader("vs_main", "vs_3_0", kText.data(), (int)kText.size(), false);
    EXPECT_TRUE(testfiles::FileExists(v1 + oldEntry));
    // A read-only file cannot be deleted, so the attribute is cleared before the test ends.
    SetFileAttributesA((v2 + readOnlyEntry).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(ShaderCacheNameTest, OnlyTheCachesOwnNamesMatch)
{
    struct Case
    {
        const char *name;
        bool matches;
    };
    // A name is vs_main or ps_main, a target, eight hex digits in either case, then _c and at
    // least one digit, with nothing before or after. The refused names each break one part, such
    // as the g among the hex digits.
    const Case cases[] = {
        {"vs_main_vs_3_0_0123abcd_c43", true},
        {"ps_main_ps_2_0_ABCDEF01_c0", true},
        {".", false},
        {"..", false},
        {"..\\vs_main_vs_3_0_0123abcd_c43", false},
        {"vs_main_vs_3_0_0123abcd_c43\\..", false},
        {"vs_main_vs_3_0_0123abcd", false},
        {"vs_main_vs_3_0_0123abcd_c", false},
        {"vs_main_vs_3_0_0123abcg_c43", false},
        {"xs_main_vs_3_0_0123abcd_c43", false},
        {"vs_main_vs_3_0_0123abcd_c43.txt", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.matches, Material_IsShaderCacheFileName(c.name)) << c.name;
}
}   // namespace
