// Zone descriptions: what a source file turns into, its errors with file and
// line, and the zone the build makes from data/zones/.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_files.h"
#include "tests/support/test_zones.h"
#include "tools/animwriter/animzone.h"

using testzones::ReadU32;
using testzones::Stream;
using testzones::Zone;

namespace
{
// Writes the data files the sources below name, in a folder of this test.
std::string DataFolder()
{
    // Each test that needs these files calls this itself, so none depends on another having run
    // first.
    std::string folder = testfiles::WorkingFolder() + "\\zonesrc";
    testfiles::MakeFolders(folder + "\\sub");
    testfiles::WriteWholeFile(folder + "\\sub\\script.txt", "line one\nline two\n");
    // One table carries several reader rules: a CRLF and then bare LF line ends, a comma inside
    // quotes that must not split the cell, an empty line, and doubled quotes that stand for one
    // quote character.
    testfiles::WriteWholeFile(folder + "\\table.csv",
                              "id,text\r\n1,\"quoted, with comma\"\n\n2,\"say \"\"hi\"\"\"\n");
    testfiles::WriteWholeFile(folder + "\\ragged.csv", "a,b\nc\n");
    // A 20-byte header and two 12-byte entries, the smallest shape here that has more than one
    // entry. The 21 bytes of short.bin leave one byte after the header, which is no whole entry.
    testfiles::WriteWholeFile(folder + "\\pack.bin", std::string(20 + 24, '\x01'));
    testfiles::WriteWholeFile(folder + "\\short.bin", std::string(21, '\x01'));
    testfiles::WriteWholeFile(folder + "\\globals.bin", std::string(16, '\x02'));
    // The refusal expected in kSourceErrors quotes this size, so the two must change together.
    testfiles::WriteWholeFile(folder + "\\huge.bin", std::string(23553, '\x02'));
    return folder;
}

bool Contains(const std::vector<uint8_t> &stream, const std::string &text)
{
    // The needle includes the terminating NUL, so the text must end where a string in the stream
    // ends: "walk" is not found in "walking", though it would be found at the end of "sidewalk".
    std::string needle(text.c_str(), text.size() + 1);
    return std::search(stream.begin(), stream.end(), needle.begin(), needle.end()) != stream.end();
}
} // namespace

TEST(ZoneWriterSource, EveryKindOfLine)
{
    std::string folder = DataFolder();
    std::string source = folder + "\\test.zone";
    // The text passes through two levels of escapes. After the C++ compiler, the localize line
    // still holds a backslash before each inner quote and before the n, and the zone reader turns
    // these into a quote and a newline. The packindex line ends in CRLF, to show that the CR does
    // not become part of the file name.
    const char *text = "# a comment line\n"
                       "rawfile scripts/one.gsc sub/script.txt   # trailing comment\n"
                       "localize MENU_TITLE \"Title \\\"quoted\\\"\\n\"\n"
                       "stringtable \"tables/t.csv\" table.csv\n"
                       "\n"
                       "packindex sound/pack pack.bin\r\n"
                       "snddriverglobals singleton globals.bin\n";
    Zone zone;
    std::vector<std::string> deps;
    std::string error;
    ASSERT_TRUE(ZW_ReadSourceText(zone, source.c_str(), text, &deps, &error)) << error;
    EXPECT_EQ(ZW_AssetCount(zone), 5u);
    // Five assets but four files: localize carries its text on the line itself.
    ASSERT_EQ(deps.size(), 4u);
    // A data file is looked up beside the source, and its name is joined on as written, which is
    // why the forward slash survives.
    EXPECT_EQ(deps[0], folder + "\\sub/script.txt");

    std::vector<uint8_t> stream = Stream(zone);
    const uint32_t types[] = {ZW_TYPE_RAWFILE, ZW_TYPE_LOCALIZE, ZW_TYPE_STRINGTABLE,
                              ZW_TYPE_PACKINDEX, ZW_TYPE_SNDDRIVERGLOBALS};
    // The records start after the 36-byte sizes and the 16-byte list header, 8 bytes each with the
    // type first. The localize type, at i = 1, is therefore read at 36 + 16 + 8 = 60. This holds
    // only because the zone has no script strings.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(ReadU32(stream, 36 + 16 + 8 * i), types[i]) << "entry " << i;
    EXPECT_TRUE(Contains(stream, "scripts/one.gsc"));
    EXPECT_TRUE(Contains(stream, "line one\nline two\n"));
    EXPECT_TRUE(Contains(stream, "Title \"quoted\"\n"));
    EXPECT_TRUE(Contains(stream, "quoted, with comma"));
    EXPECT_TRUE(Contains(stream, "say \"hi\""));
    // The table: 2 columns, 3 rows (the empty line is skipped).
    std::vector<uint8_t> record = testzones::Bytes().u32(0xFFFFFFFFu).u32(2).u32(3).data;
    // The three words must be adjacent: the marker of a pointer whose data follows, then columns,
    // then rows. Swapped counts would not match.
    EXPECT_NE(std::search(stream.begin(), stream.end(), record.begin(), record.end()), stream.end());
}

namespace
{
struct SourceErrorCase
{
    const char *text;
    const char *message; // after "<source>:"
};

const SourceErrorCase kSourceErrors[] = {
    {"frobnicate a b\n", "1: unknown asset kind 'frobnicate'"},
    {"\n# nothing\nrawfile a\n", "3: 'rawfile' takes 2 arguments (name and data file), found 1"},
    {"localize A \"x\" extra\n", "1: 'localize' takes 2 arguments (key and text), found 3"},
    {"rawfile a missing.txt\n", "1: cannot read data file '"},
    {"localize KEY \"not closed\n", "1: quoted text is not closed"},
    {"localize KEY \"a\\qb\"\n", "1: unknown escape '\\q' in a quoted text"},
    {"localize KEY \"a\"b\n", "1: a quoted text must be followed by a space"},
    {"localize KEY a\"b\n", "1: a quote inside a word"},
    {"localize K \"a\"\nlocalize K \"b\"\n", "2: a localize named 'K' is already in this zone"},
    {"xmodelpieces m file\n", "1: asset kind 'xmodelpieces' cannot be written from a description"},
    {"rawfile \"\" sub/script.txt\n", "1: the asset name is empty"},
    {"stringtable t ragged.csv\n", "ragged.csv:2: row has 1 cells, the first row has 2"},
    {"packindex p short.bin\n", "1: pack index data must be a 20-byte header and 12-byte entries"},
    {"snddriverglobals s huge.bin\n", "1: sound driver globals data holds 23553 bytes"},
};

class ZoneWriterSourceError : public ::testing::TestWithParam<SourceErrorCase>
{
};
} // namespace

TEST_P(ZoneWriterSourceError, NamesFileAndLine)
{
    const SourceErrorCase &c = GetParam();
    // The sources are passed as text and bad.zone is never written; its path supplies the folder
    // for data files and the start of the messages.
    std::string source = DataFolder() + "\\bad.zone";
    Zone zone;
    std::string error;
    EXPECT_FALSE(ZW_ReadSourceText(zone, source.c_str(), c.text, nullptr, &error));
    std::string message = c.message;
    // Messages about a data file's own lines name that file instead.
    std::string prefix = message.find(".csv:") != std::string::npos ? "" : source + ":";
    // A substring is enough because some messages go on with a path that depends on the working
    // folder.
    EXPECT_NE(error.find(prefix + message), std::string::npos) << "got: " << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoneWriterSourceError, ::testing::ValuesIn(kSourceErrors),
                         [](const ::testing::TestParamInfo<SourceErrorCase> &testInfo) {
                             // Test names may hold only letters, digits and underscores, so the
                             // case's index is used. The number is the place in the table, counted
                             // from 0, not a source line.
                             return "line" + std::to_string(testInfo.index);
                         });

TEST(ZoneWriterSource, MissingSourceFile)
{
    Zone zone;
    std::string error;
    EXPECT_FALSE(ZW_ReadSource(zone, "no-such.zone", nullptr, &error));
    // Searching backwards from position 0 tests for a prefix; the reason after the colon is left
    // open.
    EXPECT_EQ(error.rfind("cannot read the zone source 'no-such.zone': ", 0), 0u) << error;
}

// The build turns data/zones/patch.zone into the game folder's patch zone.
TEST(ZoneWriterSource, BuildMakesThePatchZone)
{
    std::string data;
    ASSERT_TRUE(testfiles::ReadWholeFile(std::string(VRN_GAME_DIR) + "/zone/english/patch.ff", &data));
    std::vector<uint8_t> file(data.begin(), data.end());
    std::vector<uint8_t> stream;
    std::string error;
    ASSERT_TRUE(ZW_Unpack(file, &stream, &error)) << error;
    EXPECT_EQ(std::string(data, 0, 8), "ZQffu100");
    // This offset is in the packed file, just past the 8-byte mark; the offsets below are in the
    // unpacked stream.
    EXPECT_EQ(ReadU32(file, 8), 387u);
    EXPECT_EQ(ReadU32(stream, 36 + 8), 1u);              // one asset
    EXPECT_EQ(ReadU32(stream, 36 + 16), ZW_TYPE_RAWFILE); // a raw file
    EXPECT_TRUE(Contains(stream, "patch.cfg"));
}

// Animations described in text go through the animation writer's hook; a
// bad description names its line, and without the hook the line is refused.
TEST(ZoneWriterSource, DescribedAnimationsArePackedByTheAnimationWriter)
{
    std::string folder = DataFolder();
    testfiles::WriteWholeFile(folder + "\\walk.anim", "# a walk\nframes 30\nrate 30\nlooping\nnotetrack step 15\n");
    testfiles::WriteWholeFile(folder + "\\late.anim", "frames 10\nnotetrack step 10\n");
    testfiles::WriteWholeFile(folder + "\\bad.anim", "frames 10\nspeed 3\n");
    testfiles::WriteWholeFile(folder + "\\flat.anim", "frames 10\ndelta 16 0\n");
    testfiles::WriteWholeFile(folder + "\\still.anim", "delta 16 0 57\n");
    const std::string source = folder + "\\anims.zone";
    // The hook is set without naming a zone, so it applies to whichever zone is read next.
    // Clearing it first makes the refusal below independent of earlier tests.
    ZW_SetXAnimDescriptionHook(nullptr);
    {
        Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, source.c_str(), "xanim walk walk.anim\n", nullptr, &error));
        EXPECT_NE(error.find("needs the animation writer"), std::string::npos) << error;
    }
    ZW_SetXAnimDescriptionHook(aw::AddDescribedXAnim);
    {
        Zone zone;
        std::vector<std::string> deps;
        std::string error;
        ASSERT_TRUE(ZW_ReadSourceText(zone, source.c_str(), "xanim walk walk.anim\nxanim void\n", &deps, &error))
            << error;
        EXPECT_EQ(ZW_AssetCount(zone), 2u);
        // "xanim void" names no file, so it adds an asset but no dependency.
        ASSERT_EQ(deps.size(), 1u);
        const std::vector<uint8_t> stream = Stream(zone);
        EXPECT_TRUE(Contains(stream, "walk"));
        EXPECT_TRUE(Contains(stream, "step"));
    }
    struct Case
    {
        const char *line;
        const char *message;
    };
    // Frames count from 0, so with 10 frames the last is 9 and a note at 10 is too late. The delta
    // in still.anim has its three numbers and fails only because no frames are given.
    const Case cases[] = {
        {"xanim late late.anim\n", "late.anim: notetrack 'step' lies past the last frame"},
        {"xanim bad bad.anim\n", "bad.anim: line 2: unknown statement 'speed'"},
        {"xanim flat flat.anim\n", "flat.anim: line 2: 'delta' takes three numbers from -65535 to 65535"},
        {"xanim still still.anim\n", "still.anim: 'delta' needs at least two frames"},
        {"xanim walk walk.anim\nxanim walk walk.anim\n", "a xanim named 'walk' is already in this zone"},
    };
    for (const Case &c : cases)
    {
        // A new zone for each case, so a name is a duplicate only when its own text repeats it.
        Zone zone;
        std::string error;
        EXPECT_FALSE(ZW_ReadSourceText(zone, source.c_str(), c.line, nullptr, &error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    ZW_SetXAnimDescriptionHook(nullptr);
}
