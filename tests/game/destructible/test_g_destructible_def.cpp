// Destructible definition and piece files: the pieces and their settings as
// the files give them, every refusal with its message, the zone asset's
// records field by field, and damaged files that never crash the readers.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>

#include "tests/support/test_fs.h"
#include "tests/support/test_guard.h"

#include "animation/animation.h"
#include "game/destructible/g_destructible_def.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "tests/support/destructible_file_damage.h"
#include "tests/support/test_random.h"
#include "tests/support/test_scr_strings.h"
#include "tools/defwriter/defwriter.h"

namespace
{
// The body padded to `length` bytes with pairs of short keys and values.
std::string Padded(std::string body, size_t length)
{
    // The loop condition leaves at least one byte to fill, so the unsigned subtraction below
    // cannot wrap. A round adds one backslash and up to 4000 letters, and the result ends at
    // exactly `length`. For the 12 bytes of "\piece0\body" and a length of 16384, four rounds of
    // 4001 bytes leave 368, filled by a backslash and 367 letters. A body already that long comes
    // back unchanged.
    while (body.size() < length)
        body += "\\" + std::string(std::min<size_t>(length - body.size() - 1, 4000), 'y');
    return body;
}

// Fixture that gives a test its own file tree, hunk and server script strings. Tests write their
// files first and load afterwards. Definitions live in the hunk, so a pointer to one is good until
// the hunk is reset or shut down.
class DestructibleDefTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below already use the tree's `root` and
        // `base`.
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        // 4 << 20 is 4194304 bytes, the whole hunk a test has for its loads.
        Com_InitHunkMemoryOfSize(4 << 20);
        // Piece labels are interned in the server instance, and the tests look them up there too;
        // another instance would not know the ids.
        testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        // These are the two folders that Write chooses between, made here so that the helpers can
        // put files straight into them.
        for (const char *folder : {"destructibledef", "destructiblepiece"})
            testfiles::MakeFolders(base + "\\main_shared\\" + folder);
    }
    // The hunk is shut down while its memory still exists, then the memory is released, and the
    // file tree goes last, in the reverse order of SetUp.
    void TearDown() override
    {
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        fstest::TreeTest::TearDown();
    }
    // Takes the text as it stands, with no header added and no check made, which is how the tests
    // get malformed files onto the disk.
    void WriteRaw(const char *folder, const std::string &name, const std::string &text)
    {
        fstest::WriteEveryByte(base + "\\main_shared\\" + folder + "\\" + name, text);
    }
    // Builds the text with the definition writer, so it can only produce files the writer accepts.
    // The ASSERT ends this helper and not the calling test: on a failure the test is marked failed
    // but goes on without the file.
    void Write(ddw::Kind kind, const std::string &name, const ddw::Pairs &pairs)
    {
        std::string text, error;
        ASSERT_TRUE(ddw::WriteFile(kind, pairs, &text, &error)) << error;
        WriteRaw(kind == ddw::KIND_DEF ? "destructibledef" : "destructiblepiece", name, text);
    }
    // The models load as the game loads them (here the default model of each name).
    static XModel *Model(const char *name) { return XModelLoad(name, R_ModelAlloc, R_ModelAlloc); }
    // Clears the console first, so a message found afterwards belongs to this load and not to an
    // earlier one. Tests that need the definition registered call DestructibleDef_LoadFromFile
    // instead.
    const DestructibleDef *Load(const char *name)
    {
        fstest::g_console.clear();
        return DestructibleDef_Load(name);
    }
    // Writes the definition and the two piece files it uses. The door file holds a model and
    // nothing else, so other settings of a door piece come from the definition or from defaults.
    void WriteCar()
    {
        WriteRaw("destructibledef", destructibledamage::kDefName, destructibledamage::DefFile());
        WriteRaw("destructiblepiece", destructibledamage::kPieceName, destructibledamage::PieceFile());
        Write(ddw::KIND_PIECE, destructibledamage::kDoorName, {{"model", "door"}});
    }
};

TEST_F(DestructibleDefTest, PiecesAndTheirSettingsComeFromBothFiles)
{
    WriteCar();
    const DestructibleDef *def = Load(destructibledamage::kDefName);
    ASSERT_NE(nullptr, def) << fstest::g_console;
    ASSERT_EQ(3, def->numPieces);
    EXPECT_EQ(nullptr, def->pristineModel);
    EXPECT_EQ(0, def->clientOnly);
    const DestructiblePiece &body = def->pieces[0];
    ASSERT_NE(nullptr, body.states[0].model);
    // Models are compared by pointer: this relies on a second load of the same name handing back
    // the model the reader already got.
    EXPECT_EQ(Model("fuzz_body"), body.states[0].model);
    EXPECT_EQ(Model("fuzz_body_d1"), body.states[1].model);
    EXPECT_EQ(200, body.maxHealth);
    // "breakHealthD1" 50 is half the piece's health.
    EXPECT_FLOAT_EQ(0.5f, body.states[1].breakHealth);
    // The cast truncates, so this is stricter than the float comparison above: a fraction one step
    // below 0.5 would still pass there, but would give 99 here.
    EXPECT_EQ(100, (int)(body.states[1].breakHealth * (float)body.maxHealth));
    EXPECT_EQ(0, body.states[0].explosiveDamageOnly);
    EXPECT_EQ(1, body.states[1].explosiveDamageOnly);
    EXPECT_STREQ("dented", body.states[0].breakNotify);
    EXPECT_STREQ("fire_loop", body.states[0].loopSound);
    // A stage or spawn slot that the file does not fill stays null, and code that walks them has
    // to test for that.
    EXPECT_EQ(nullptr, body.states[2].model);
    EXPECT_EQ(nullptr, body.states[0].spawnModel[2]);
    EXPECT_FLOAT_EQ(1.0f, body.bulletDamageScale);
    EXPECT_FLOAT_EQ(2.5f, body.explosiveDamageScale);
    EXPECT_FLOAT_EQ(0.5f, body.damageEntity);
    // "parentDamage1" 25 passes a quarter of the parent's damage.
    EXPECT_EQ(0, def->pieces[1].parentPiece);
    EXPECT_FLOAT_EQ(0.25f, def->pieces[1].parentDamage);
    EXPECT_EQ(50, def->pieces[1].maxHealth);
    EXPECT_STREQ("left_door", Scr_StringFromId(def->pieces[2].pieceLabel, SCRIPTINSTANCE_SERVER));
    // Id 0 means that the piece has no label.
    EXPECT_EQ(0, def->pieces[1].pieceLabel);

    // Registered once under its name in the file-data table.
    const DestructibleDef *first = DestructibleDef_LoadFromFile(destructibledamage::kDefName);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ(destructibledamage::kDefName, first->name);
    // The same pointer shows that the second call found the registered definition instead of
    // building another.
    EXPECT_EQ(first, DestructibleDef_LoadFromFile(destructibledamage::kDefName));
    EXPECT_EQ(nullptr, DestructibleDef_Register(""));
}

TEST_F(DestructibleDefTest, PieceCountIsTheLargestPieceKeyAndPiece0NeedsAModel)
{
    Write(ddw::KIND_PIECE, "body", {{"model", "body"}});
    Write(ddw::KIND_PIECE, "nomodel", {{"breakHealth", "10"}});
    // The count is the highest number in a plain "pieceN" key plus one: piece5 gives 6, although
    // pieces 1 to 4 are not named.
    Write(ddw::KIND_DEF, "sparse", {{"piece0", "body"}, {"piece5", "body"}, {"piece5Health", "9"}});
    const DestructibleDef *def = Load("sparse");
    ASSERT_NE(nullptr, def) << fstest::g_console;
    ASSERT_EQ(6, def->numPieces);
    // Pieces in the gap exist in the array but have no model and no health, so a valid definition
    // can hold empty pieces after piece 0.
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(nullptr, def->pieces[i].states[0].model) << i;
        EXPECT_EQ(0, def->pieces[i].maxHealth) << i;
    }
    EXPECT_EQ(9, def->pieces[5].maxHealth);
    // Keys of pieces past the count are ignored.
    Write(ddw::KIND_DEF, "short", {{"piece0", "body"}, {"piece3Health", "7"}, {"parentPiece9", "1"}});
    def = Load("short");
    ASSERT_NE(nullptr, def);
    // "piece3Health" and "parentPiece9" carry piece numbers but do not raise the count; "piece0"
    // alone sets it to 1.
    EXPECT_EQ(1, def->numPieces);

    // Piece 1 has a model here, but that does not make up for piece 0 lacking one.
    Write(ddw::KIND_DEF, "nobody", {{"piece0", "nomodel"}, {"piece1", "body"}});
    EXPECT_EQ(nullptr, Load("nobody"));
    Write(ddw::KIND_DEF, "nopieces", {{"clientOnly", "1"}});
    EXPECT_EQ(nullptr, Load("nopieces"));
    Write(ddw::KIND_DEF, "client", {{"piece0", "body"}, {"clientOnly", "1"}, {"pristineModel", "new"}});
    def = Load("client");
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(1, def->clientOnly);
    ASSERT_NE(nullptr, def->pristineModel);
    EXPECT_EQ(Model("new"), def->pristineModel);
}

// The size limits count the bytes after the header word, which is why the padding is applied to
// the body alone: 16383 bytes load and 16384 are refused for a definition, 8191 and 8192 for a
// piece.
TEST_F(DestructibleDefTest, FilesAreRefusedWithTheReadersMessages)
{
    Write(ddw::KIND_PIECE, "body", {{"model", "body"}});
    const std::string pieceBody = "\\model\\body";
    const struct
    {
        const char *what;
        const char *folder;   // null: no file written
        const char *name;
        std::string text;
        const char *message;   // null: loads
    } cases[] = {
        {"no such file", nullptr, "missing", "", "ERROR: destructible 'missing' not found\n"},
        {"another header", "destructibledef", "other", "WEAPONFILE\\piece0\\body",
         "ERROR: file [destructibledef/other] is not a destructible file\n"},
        {"header in lower case", "destructibledef", "lower", "destructibledef\\piece0\\body",
         "ERROR: file [destructibledef/lower] is not a destructible file\n"},
        // Mended: a file shorter than its header is refused before comparing.
        {"shorter than the header", "destructibledef", "short", "DESTRUCT",
         "ERROR: file [destructibledef/short] is not a destructible file\n"},
        {"a semicolon", "destructibledef", "semi", "DESTRUCTIBLEDEF\\piece0\\bo;dy",
         "ERROR: destructible file [destructibledef/semi] is not valid\n"},
        {"a double quote", "destructibledef", "quote", "DESTRUCTIBLEDEF\\piece0\\\"body",
         "ERROR: destructible file [destructibledef/quote] is not valid\n"},
        {"16384 body bytes", "destructibledef", "big",
         "DESTRUCTIBLEDEF" + Padded("\\piece0\\body", 16384),
         "ERROR: destructible file [destructibledef/big] is too big\n"},
        {"16383 body bytes", "destructibledef", "fits",
         "DESTRUCTIBLEDEF" + Padded("\\piece0\\body", 16383), nullptr},
        {"a value too long for an info string", "destructibledef", "longvalue",
         "DESTRUCTIBLEDEF\\piece0\\body\\x\\" + std::string(8192, 'y'),
         "ERROR: destructible file [destructibledef/longvalue] is not valid\n"},
        {"a piece of 8192 body bytes", "destructiblepiece", "bigpiece",
         "DESTRUCTIBLEPIECE" + Padded(pieceBody, 8192),
         "ERROR: destructible piece file [destructiblepiece/bigpiece] is to big\n"},
        {"a piece of 8191 body bytes", "destructiblepiece", "fitpiece",
         "DESTRUCTIBLEPIECE" + Padded(pieceBody, 8191), nullptr},
        {"a piece with a semicolon", "destructiblepiece", "semipiece", "DESTRUCTIBLEPIECE\\model\\a;b",
         "ERROR: destructible piece file [destructiblepiece/semipiece] is not valid\n"},
        {"a piece of another kind", "destructiblepiece", "otherpiece", "DESTRUCTIBLEDEF\\model\\a",
         "ERROR: file [destructiblepiece/otherpiece] is not a destructible piece file\n"},
        {"a missing piece", "destructiblepiece", "unused", "DESTRUCTIBLEPIECE",
         "ERROR: destructible piece 'nothere' not found\n"},
        {"a long name", nullptr, "a_name_that_makes_the_path_longer_than_sixty_four_characters_x", "",
         "ERROR: filename 'a_name_that_makes_the_path_longer_than_sixty_four_characters_x' too long\n"},
        // Mended: names come from config strings and stay in the folders.
        {"a path out of the folder", nullptr, "..\\..\\main\\config", "",
         "ERROR: destructible name '..\\..\\main\\config' leaves the content folders\n"},
    };
    // The long name has 62 characters; with the 16 of "destructibledef/" the path comes to 78,
    // past the limit of 64.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string defName = c.name;
        // The loader takes the name of a definition, so a piece file is tested through a sound
        // definition that names it as piece 0. The expected message then carries the piece's name,
        // not that of the "uses_" definition.
        if (c.folder && !strcmp(c.folder, "destructiblepiece"))
        {
            WriteRaw(c.folder, c.name, c.text);
            defName = std::string("uses_") + c.name;
            // In the "unused" case the file on disk is not the one asked for: the definition names
            // "nothere", which has no file.
            const char *piece = !strcmp(c.name, "unused") ? "nothere" : c.name;
            Write(ddw::KIND_DEF, defName, {{"piece0", piece}});
        }
        else if (c.folder)
        {
            WriteRaw(c.folder, c.name, c.text);
        }
        const DestructibleDef *def = Load(defName.c_str());
        // Both sides are truth values: a case without a message must load, and a case with one
        // must give null.
        EXPECT_EQ(c.message == nullptr, def != nullptr) << fstest::g_console;
        if (c.message)
        {
            // A substring search, so other console output around the message does not matter.
            EXPECT_NE(std::string::npos, fstest::g_console.find(c.message)) << fstest::g_console;
        }
    }
}

// Damage passes down from a piece to the pieces that name it as parent, one
// call inside the other: parents that lead back to a piece are refused, a
// chain of them, a piece naming itself or a parent past the pieces loads.
TEST_F(DestructibleDefTest, PiecesWhoseParentsLoopAreRefused)
{
    Write(ddw::KIND_PIECE, "body", {{"model", "body"}});
    // A piece without a "parentPiece" key has piece 0 as its parent, and the cases build on that.
    // In "pair" piece 0 names piece 1, piece 1 falls back to 0, and both pass damage, so the links
    // loop. "silent" has the same links, but piece 0 takes no damage from its parent, which breaks
    // the circle. "three" runs 0 to 2, 2 to 1 and 1 back to 0.
    const ddw::Pairs pieces = {{"piece0", "body"}, {"piece1", "body"}, {"piece2", "body"}};
    const struct
    {
        const char *name;
        ddw::Pairs links;
        bool loads;
    } cases[] = {
        {"chain", {{"parentPiece2", "1"}, {"parentDamage1", "100"}, {"parentDamage2", "100"}}, true},
        {"itself", {{"parentPiece1", "1"}, {"parentDamage1", "100"}}, true},
        {"past", {{"parentPiece0", "7"}, {"parentDamage0", "100"}, {"parentDamage1", "100"}}, true},
        {"silent", {{"parentPiece0", "1"}, {"parentDamage1", "100"}}, true},
        {"pair", {{"parentPiece0", "1"}, {"parentDamage0", "100"}, {"parentDamage1", "100"}}, false},
        {"three", {{"parentPiece0", "2"}, {"parentPiece2", "1"}, {"parentDamage0", "50"}, {"parentDamage1", "50"},
                   {"parentDamage2", "50"}}, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        ddw::Pairs pairs = pieces;
        pairs.insert(pairs.end(), c.links.begin(), c.links.end());
        Write(ddw::KIND_DEF, c.name, pairs);
        const DestructibleDef *def = Load(c.name);
        EXPECT_EQ(c.loads, def != nullptr) << fstest::g_console;
        const std::string message =
            std::string("ERROR: destructible file [destructibledef/") + c.name + "] has pieces whose parents loop\n";
        // The message must appear exactly when the case is refused, so a refusal for some other
        // reason fails the test as well.
        EXPECT_EQ(!c.loads, fstest::g_console.find(message) != std::string::npos) << fstest::g_console;
    }
}

// A parent number is a byte: one past the pieces names no piece, and the
// search reads nothing beyond them.
TEST(DestructibleParents, ANumberPastThePiecesIsNoParent)
{
    for (int count : {1, 3, (int)DESTRUCTIBLE_PIECE_LIMIT})
    {
        SCOPED_TRACE(count);
        // Sized for exactly `count` pieces, with no spare element that a read past the last piece
        // could land in.
        testguard::GuardedBuffer bytes((size_t)count * sizeof(DestructiblePiece));
        ASSERT_TRUE(bytes.ok);
        DestructiblePiece *pieces = reinterpret_cast<DestructiblePiece *>(bytes.data);
        for (int i = 0; i < count; ++i)
        {
            // Piece 0 names the first number past the end, the nearest wrong value, and the others
            // name 255, the largest a byte can hold. With a count of 3 the parents are 3, 255 and
            // 255.
            pieces[i].parentPiece = (uint8_t)(i == 0 ? count : 255);
            // The damage must not be zero: a link that passes none cannot be part of a loop, and
            // the test would then succeed without the parent number mattering.
            pieces[i].parentDamage = 1.0f;
        }
        // Filled by position (name, pristine model, count, pieces, client-only flag), so a change
        // in the order of the struct's fields has to be followed here.
        const DestructibleDef def = {"past", nullptr, count, pieces, 0};
        // -1 is the answer for no loop.
        EXPECT_EQ(-1, Destructible_FindParentLoop(&def));
    }
}

// The definition writer refuses what the readers would refuse.
TEST(DestructibleDefWriter, RefusesKeysAndValuesTheReadersCannotTake)
{
    std::string text, error;
    // The limits are tested from both sides: the last piece number, one below
    // DESTRUCTIBLE_PIECE_LIMIT, is written and the limit itself is refused; stage D4 is written
    // and D5 is refused. The other refusals are a repeated key, a separator inside a value, text
    // where a number belongs, an empty piece name, a key of the other file kind and a value too
    // long for a piece file.
    const struct
    {
        ddw::Kind kind;
        ddw::Pairs pairs;
        bool written;
    } cases[] = {
        {ddw::KIND_DEF,
         {{"piece0", "body"},
          {destructibledamage::PieceKey(DESTRUCTIBLE_PIECE_LIMIT - 1, "Health"), "5"},
          {"pieceLabel" + std::to_string(DESTRUCTIBLE_PIECE_LIMIT - 1), "x"}},
         true},
        {ddw::KIND_DEF, {{destructibledamage::PieceKey(DESTRUCTIBLE_PIECE_LIMIT), "body"}}, false},
        {ddw::KIND_DEF, {{"piece0", "body"}, {"piece0", "other"}}, false},
        {ddw::KIND_DEF, {{"piece0", "bo;dy"}}, false},
        {ddw::KIND_DEF, {{"piece0", "bo\\dy"}}, false},
        {ddw::KIND_DEF, {{"piece0Health", "lots"}}, false},
        {ddw::KIND_DEF, {{"piece0", ""}}, false},
        {ddw::KIND_DEF, {{"model", "x"}}, false},
        {ddw::KIND_PIECE, {{"modelD4", "x"}, {"explosiveDamageOnlyD4", "1"}}, true},
        {ddw::KIND_PIECE, {{"modelD5", "x"}}, false},
        {ddw::KIND_PIECE, {{"model", std::string(8200, 'x')}}, false},
    };
    for (const auto &c : cases)
    {
        // The trace shows the first key, so a case needs at least one pair. Several cases share a
        // first key; the printed error helps to tell them apart.
        SCOPED_TRACE(c.pairs[0].first);
        EXPECT_EQ(c.written, ddw::WriteFile(c.kind, c.pairs, &text, &error)) << error;
    }
    // 2 + 13 * 32 = 418 names, so a key added for every piece raises the total by 32.
    EXPECT_EQ(2u + 13u * 32u, ddw::KeyNames(ddw::KIND_DEF).size());
    EXPECT_EQ(45u, ddw::KeyNames(ddw::KIND_PIECE).size());
}

// Mended: the piece labels are script strings the definition holds. A
// definition the hunk drops (a level reset; here a reset to a mark) gives
// them back, and so does one that is refused after its labels were read; a
// label another holder has keeps that holder's reference.
TEST_F(DestructibleDefTest, ADroppedOrRefusedDefinitionGivesItsLabelsBack)
{
    Write(ddw::KIND_PIECE, "body", {{"model", "body"}});
    Write(ddw::KIND_PIECE, "nomodel", {{"breakHealth", "10"}});
    Write(ddw::KIND_DEF, "kept", {{"piece0", "body"}, {"piece1", "body"}, {"pieceLabel0", "Hood"},
                                  {"pieceLabel1", "Trunk"}});
    // Differs from "kept" in piece 0 alone. Its labels are the same, so both files put the same
    // two strings at stake.
    Write(ddw::KIND_DEF, "refused", {{"piece0", "nomodel"}, {"piece1", "body"}, {"pieceLabel0", "Hood"},
                                     {"pieceLabel1", "Trunk"}});
    const int mark = Hunk_GetLowMark();
    // What the first loads keep for good (the default model) comes first.
    ASSERT_NE(nullptr, DestructibleDef_LoadFromFile("kept")) << fstest::g_console;
    // Drops the first definition again, so that one-time costs are paid before any free units are
    // counted and the cases start without the labels.
    Hunk_ResetLowToMark(mark);
    ASSERT_EQ(0u, Scr_FindString("hood", SCRIPTINSTANCE_SERVER));

    const struct
    {
        const char *what;
        const char *name;
        bool loads;
        bool scriptHoldsHood;
    } cases[] = {
        {"registered, then dropped by the hunk", "kept", true, false},
        {"registered while a script holds a label", "kept", true, true},
        {"refused: piece 0 has no model", "refused", false, false},
        {"refused while a script holds a label", "refused", false, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stands in for a script that already uses the label. The string is interned before the
        // free units are counted and before the load, so the definition meets a label that exists.
        const ScrStringId held = c.scriptHoldsHood ? Scr_InternString("hood", SCRIPTINSTANCE_SERVER, 0) : 0;
        const int freeUnits = destructibledamage::FreeScriptUnits();
        fstest::g_console.clear();
        const DestructibleDef *def = DestructibleDef_LoadFromFile(c.name);
        ASSERT_EQ(c.loads, def != nullptr) << fstest::g_console;
        if (def)
        {
            // The file says "Hood", but the label is held in lower case, so lookups by name have
            // to use "hood".
            EXPECT_STREQ("hood", Scr_StringFromId(def->pieces[0].pieceLabel, SCRIPTINSTANCE_SERVER));
            EXPECT_STREQ("trunk", Scr_StringFromId(def->pieces[1].pieceLabel, SCRIPTINSTANCE_SERVER));
        }
        // `def` points into the hunk and is dead after this reset, which is why its labels are
        // read above. A refused load has left no definition to drop, yet its labels must be gone
        // all the same.
        Hunk_ResetLowToMark(mark);
        // Nobody else holds "trunk", so it must disappear in all four cases.
        EXPECT_EQ(0u, Scr_FindString("trunk", SCRIPTINSTANCE_SERVER));
        if (held)
        {
            EXPECT_EQ(held, Scr_FindString("hood", SCRIPTINSTANCE_SERVER));
            // One reference is the test's own. Two would mean that the definition kept its share,
            // and a release too many would have freed the string under its holder.
            EXPECT_EQ(1u, Scr_GetStringRefCount(held, SCRIPTINSTANCE_SERVER));
            // Gives back the test's own reference, without which "hood" would survive into the
            // check below and the next case.
            Scr_ReleaseString(held, SCRIPTINSTANCE_SERVER);
        }
        else
        {
            // Compared only when nothing was held, so the number has to return to exactly what it
            // was before the load.
            EXPECT_EQ(freeUnits, destructibledamage::FreeScriptUnits());
        }
        EXPECT_EQ(0u, Scr_FindString("hood", SCRIPTINSTANCE_SERVER));
    }
}

// Damaged files (mod folders supply them) never crash or hang the readers,
// and every definition, sound or refused, gives back the script memory it
// took once the hunk drops it, as the level reset does.
TEST_F(DestructibleDefTest, SeededDamagedFilesAreRefusedOrLoadSoundly)
{
    WriteCar();
    // The sound texts are kept so that a round can damage one file and restore the other.
    const std::string goodDef = destructibledamage::DefFile();
    const std::string goodPiece = destructibledamage::PieceFile();
    const int mark = Hunk_GetLowMark();
    // What the first loads keep for good (the default model) comes first.
    ASSERT_NE(nullptr, DestructibleDef_LoadFromFile(destructibledamage::kDefName)) << fstest::g_console;
    Hunk_ResetLowToMark(mark);
    int refused = 0;
    for (int i = 0; i < 300; ++i)
    {
        // The stream is made anew from the seed, the label and the case number, so a failing case
        // can be repeated without running those before it.
        testrandom::Random rng = testrandom::Stream(20270101, "destructible file", i);
        // Even cases damage the definition and odd ones the piece file, 150 of each, so one load
        // meets damage in one file at a time.
        const bool damagePiece = i % 2 == 1;
        const std::string damaged = damagePiece ? destructibledamage::Damage(rng, goodPiece, 17)
                                                : destructibledamage::Damage(rng, goodDef, 15);
        // Both files are rewritten in each round; otherwise the damage of the round before would
        // still be in the file that should be sound.
        WriteRaw("destructibledef", destructibledamage::kDefName, damagePiece ? goodDef : damaged);
        WriteRaw("destructiblepiece", destructibledamage::kPieceName, damagePiece ? damaged : goodPiece);
        // Counted afresh for this case, after the files are written and just before the load, so
        // the difference after the reset is due to this load alone.
        const int freeUnits = destructibledamage::FreeScriptUnits();
        fstest::g_console.clear();
        const DestructibleDef *def = DestructibleDef_LoadFromFile(destructibledamage::kDefName);
        refused += def ? 0 : 1;
        // An empty result means that Check found nothing to object to. It has to run before the
        // reset, while the definition is still in the hunk. The ASSERT stops at the first bad case
        // and prints its number.
        ASSERT_EQ("", destructibledamage::Check(def, fstest::g_console)) << "case " << i;
        Hunk_ResetLowToMark(mark);
        ASSERT_EQ(freeUnits, destructibledamage::FreeScriptUnits()) << "case " << i;
    }
    // Guards the test itself: if no file were refused, the damage would not be reaching the
    // refusal paths.
    EXPECT_GT(refused, 0);
}
}   // namespace
