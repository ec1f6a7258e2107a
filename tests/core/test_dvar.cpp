// Console variables: registration and re-registration, external dvars,
// protections, latched values, value texts and domains.
#include <gtest/gtest.h>
#include <windows.h>

#include <float.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/dvar_local.h"
#include "core/sys_console.h"
#include "script/script.h"
#include "sound/sound.h"

namespace
{
// Console output since the last clear. The capture callback takes only the text, with no user
// pointer, so what it gathers has to live at namespace scope.
std::string g_output;

// Appends rather than replaces, so a step that prints several messages can be checked for each of
// them afterwards.
void CaptureOutput(const char *text)
{
    g_output += text;
}

class DvarTest : public ::testing::Test
{
protected:
    // Runs before each test. The shutdown comes first because the table outlives a test: without
    // it the records, flags and latched values of the previous test would be merged into this
    // one's registrations. The output is cleared and the capture set only after Dvar_Init, so
    // start-up messages never count as a test's output.
    void SetUp() override
    {
        Dvar_Shutdown();
        Dvar_Init();
        g_output.clear();
        Sys_SetConsoleCapture(CaptureOutput);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
    }
};

// Matches anywhere in the output, so it passes whatever else was printed. Tests that need silence
// compare g_output with an empty string instead.
bool Printed(const std::string &text)
{
    return g_output.find(text) != std::string::npos;
}

// Index 0 is "low" and index 1 is "high"; the null entry ends the list, so 2 is the first index
// outside the domain. A domain refers to its list by pointer, hence the namespace scope.
const char *g_levelNames[] = {"low", "high", nullptr};

// Com_SetRestartPoint returns 0 when the point is set, and fn runs. An error raised inside fn
// comes back to the same call with another value, so control skips the block and the code of that
// error is compared. The result is false both when fn returns normally and when the error has a
// different code. Tests that go on using the engine after an error set com_errorEntered back to 0
// themselves.
template <typename Fn>
bool RaisesError(int code, Fn fn)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return false;
    }
    return Com_GetLastErrorCode() == code;
}

// The second call differs from the first in every argument, so each check shows which side wins:
// the value 7, the default 5 and the range 0 to 10 stay, the flags are combined and the
// description is replaced.
TEST_F(DvarTest, SecondRegistrationKeepsValueAndDomainAndMergesFlags)
{
    const Dvar *first = Dvar_RegisterInt("t_count", 5, 0, 10, DVAR_ARCHIVE, "first");
    Dvar_SetInt(first, 7, DVAR_SOURCE_INTERNAL);
    const Dvar *second = Dvar_RegisterInt("T_COUNT", 2, -5, 50, DVAR_USERINFO, "second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ("t_count", second->name);   // the first spelling stays
    EXPECT_EQ(7, second->current.integer);
    EXPECT_EQ(5, second->reset.integer);
    EXPECT_EQ(0, second->domain.integer.min);
    EXPECT_EQ(10, second->domain.integer.max);
    EXPECT_EQ(DVAR_ARCHIVE | DVAR_USERINFO, second->flags);
    EXPECT_STREQ("second", second->description);
    // A null description leaves the stored one in place, and flags of 0 take none away.
    Dvar_RegisterInt("t_count", 2, 0, 10, 0, nullptr);
    EXPECT_STREQ("second", second->description);
    EXPECT_EQ(first, Dvar_FindVar("T_Count"));
}

// A lookup folds case at every length (the name is compared four characters
// a step, with a tail of one to three), tells apart names of one bucket and
// names that share a prefix, and compares names of 255 characters and more
// as a whole.
TEST_F(DvarTest, LookupFoldsCaseAtEveryLengthAndTellsNamesApart)
{
    // Static because the records point into these strings until the table is shut down, which
    // happens in the SetUp of the next test, after this function has returned.
    static std::vector<std::string> names;   // registration keeps the pointers
    // Matters when the test is repeated in one process. SetUp has emptied the table by then, so no
    // record still points at the strings dropped here.
    names.clear();
    for (int length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 254, 255, 256, 300})
    {
        // Letters move on by 7 from a start that depends on the length, with upper case at indices
        // 1, 4, 7 and so on: length 4 gives "eLsz". The lengths chosen give each name a different
        // first letter, so none is a prefix of another.
        std::string name;
        for (int i = 0; i < length; ++i)
            name += (char)((i % 3 == 1 ? 'A' : 'a') + (i * 7 + length) % 26);
        names.push_back(name);
    }
    // Two names with the same characters in another order: the same bucket
    // sum whenever the swap keeps it.
    names.push_back("t_ab_ba");
    names.push_back("t_ba_ab");
    // Registration starts only once all names are in the vector. A later push_back could move the
    // strings, and a short string usually keeps its characters inside the object, so the pointers
    // held by the records would go stale.
    std::vector<const Dvar *> records;
    for (const std::string &name : names)
        records.push_back(Dvar_RegisterInt(name.c_str(), 1, 0, 10, 0, "d"));
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The same name with the case of each letter flipped and other characters kept: "eLsz"
        // becomes "ElSZ". It must lead to the very same record.
        std::string other = names[i];
        for (char &c : other)
            c = (char)(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
        EXPECT_EQ(records[i], Dvar_FindVar(names[i].c_str())) << names[i];
        EXPECT_EQ(records[i], Dvar_FindVar(other.c_str())) << other;
        // Same length, only the last character differs, which a comparison that stops after the
        // last full group of four would miss. A name ending in 'q' gets 'r' instead. No name here
        // ends in 'Q', and a new length must keep it so: changing 'Q' to 'q' would still match, as
        // case is ignored.
        std::string changed = names[i];
        changed.back() = changed.back() == 'q' ? 'r' : 'q';
        EXPECT_EQ(nullptr, Dvar_FindVar(changed.c_str())) << changed;
        EXPECT_EQ(nullptr, Dvar_FindVar((names[i] + "x").c_str())) << names[i];
    }
    EXPECT_NE(Dvar_FindVar("t_ab_ba"), Dvar_FindVar("T_BA_AB"));
    // An empty name is an ordinary miss, while a null name raises a drop error.
    EXPECT_EQ(nullptr, Dvar_FindVar(""));
}

TEST_F(DvarTest, RegistrationSetsAllThreeValues)
{
    const Dvar *s = Dvar_RegisterString("t_str", "abc", 0, "d");
    EXPECT_EQ(DVAR_TYPE_STRING, s->type);
    EXPECT_STREQ("abc", s->current.string);
    // Compares addresses, not characters: current, latched and reset value share a single text.
    EXPECT_EQ(s->current.string, s->latched.string);
    EXPECT_EQ(s->current.string, s->reset.string);
    EXPECT_EQ(0, s->modified);

    // Components are brought into 0 to 1 and then scaled to bytes. 2.0 ends at 255, -1.0 at 0, and
    // 0.5 gives 127.5, which is stored as 128.
    const Dvar *c = Dvar_RegisterColor("t_color", 2.0f, -1.0f, 0.5f, 1.0f, 0, "d");
    EXPECT_EQ(255, c->current.color[0]);
    EXPECT_EQ(0, c->current.color[1]);
    EXPECT_EQ(128, c->current.color[2]);
    EXPECT_EQ(255, c->current.color[3]);

    // This registration takes no range, unlike the one for three components; the domain is fixed
    // at 0 to 1.
    const Dvar *v = Dvar_RegisterVec4("t_vec4", 0.1f, 0.2f, 0.3f, 0.4f, 0, "d");
    EXPECT_EQ(0.0f, v->domain.value.min);
    EXPECT_EQ(1.0f, v->domain.value.max);
}

// A value set before the owner registers the dvar survives the registration,
// converted and brought into the domain, unless the owner forbids it.
TEST_F(DvarTest, ExternalDvarTakesRegisteredType)
{
    struct Case
    {
        const char *setText;
        const Dvar *(*registerIt)(const char *name);
        const char *expectedText;
    };
    // Each row sets a text first and registers afterwards. Numbers are brought to the nearest end
    // of the range: "15" in 0 to 10 becomes 10, "-4" becomes 0, "2.5" in 0 to 1 becomes 1. "bogus"
    // names no entry, so the default index 1 applies and reads "high". In the last two rows "7"
    // would fit the range, but the read only or cheat flag makes the owner's default 3 win.
    const Case cases[] = {
        {"15", [](const char *n) { return Dvar_RegisterInt(n, 3, 0, 10, 0, "owner"); }, "10"},
        {"-4", [](const char *n) { return Dvar_RegisterInt(n, 3, 0, 10, 0, "owner"); }, "0"},
        {"2.5", [](const char *n) { return Dvar_RegisterFloat(n, 0.5f, 0.0f, 1.0f, 0, "owner"); }, "1"},
        {"HIGH", [](const char *n) { return Dvar_RegisterEnum(n, 0, g_levelNames, 0, "owner"); }, "high"},
        {"bogus", [](const char *n) { return Dvar_RegisterEnum(n, 1, g_levelNames, 0, "owner"); }, "high"},
        {"1", [](const char *n) { return Dvar_RegisterBool(n, false, 0, "owner"); }, "1"},
        {"(1, 2, 3)", [](const char *n) { return Dvar_RegisterVec3(n, 0, 0, 0, -9, 9, 0, "owner"); }, "1 2 3"},
        {"text here", [](const char *n) { return Dvar_RegisterString(n, "def", 0, "owner"); }, "text here"},
        {"7", [](const char *n) { return Dvar_RegisterInt(n, 3, 0, 10, DVAR_READ_ONLY, "owner"); }, "3"},
        {"7", [](const char *n) { return Dvar_RegisterInt(n, 3, 0, 10, DVAR_CHEAT_PROTECTED, "owner"); }, "3"},
    };
    int index = 0;
    for (const Case &c : cases)
    {
        // Static because a record points at the registered name after this test ends. There are 16
        // slots for the rows above; more rows than that need a larger array. The index is raised
        // before the name is printed, so names[0] holds "t_ext1".
        static char names[16][32];
        char *name = names[index++];
        snprintf(name, 32, "t_ext%d", index);
        SCOPED_TRACE(name);
        // Setting an unknown name creates the dvar: a string with the external flag, waiting for
        // an owner to give it a type.
        const Dvar *external = Dvar_SetFromStringByName(name, c.setText, DVAR_SOURCE_CONSOLE);
        ASSERT_NE(nullptr, external);
        EXPECT_EQ(DVAR_TYPE_STRING, external->type);
        EXPECT_TRUE(external->flags & DVAR_EXTERNAL);
        EXPECT_STREQ("External Dvar", external->description);
        EXPECT_NE(name, external->name);   // an interned copy

        const Dvar *owned = c.registerIt(name);
        // The owner receives the same record, so a pointer taken while the dvar was external stays
        // valid after its type changes.
        EXPECT_EQ(external, owned);
        EXPECT_FALSE(owned->flags & DVAR_EXTERNAL);
        // An address check: the record now points at the caller's own characters instead of the
        // copy, so that storage has to last as long as the record.
        EXPECT_EQ(name, owned->name);
        EXPECT_STREQ("owner", owned->description);
        EXPECT_STREQ(c.expectedText, Dvar_ValueToString(owned, owned->current));
        // The converted value must reach the latched value as well, or the dvar would look as if
        // it had a change pending.
        EXPECT_FALSE(Dvar_HasLatchedValue(owned));
    }
}

// Setting by name creates string dvars, so the bool and the integer are stored as the texts "1"
// and "-3". The typed getters convert back when read, and for a name that does not exist they
// answer false, 0 or an empty text.
TEST_F(DvarTest, ByNameSettersCreateExternalStringDvars)
{
    Dvar_SetBoolByName("t_b", true);
    Dvar_SetIntByName("t_i", -3);
    Dvar_SetStringByName("t_s", "hello");
    const Dvar *b = Dvar_FindVar("t_b");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(DVAR_TYPE_STRING, b->type);
    EXPECT_STREQ("1", b->current.string);
    EXPECT_TRUE(Dvar_GetBool("t_b"));
    EXPECT_EQ(-3, Dvar_GetInt("t_i"));
    EXPECT_STREQ("hello", Dvar_GetString("t_s"));
    EXPECT_FALSE(Dvar_GetBool("t_missing"));
    EXPECT_EQ(0, Dvar_GetInt("t_missing"));
    EXPECT_STREQ("", Dvar_GetString("t_missing"));
}

TEST_F(DvarTest, ProtectionsRefuseOutsideSources)
{
    struct Case
    {
        uint16_t flags;
        DvarSetSource source;
        bool changes;
        const char *message;
    };
    // Read only and write protected refuse both console and script. Cheat protection refuses only
    // the console, and only while sv_cheats is off, as it is after Dvar_Init. An internal change
    // passes the read only flag without a message.
    const Case cases[] = {
        {DVAR_READ_ONLY, DVAR_SOURCE_CONSOLE, false, "t_prot is read only.\n"},
        {DVAR_READ_ONLY, DVAR_SOURCE_SCRIPT, false, "t_prot is read only.\n"},
        {DVAR_READ_ONLY, DVAR_SOURCE_INTERNAL, true, nullptr},
        {DVAR_WRITE_PROTECTED, DVAR_SOURCE_CONSOLE, false, "t_prot is write protected.\n"},
        {DVAR_WRITE_PROTECTED, DVAR_SOURCE_SCRIPT, false, "t_prot is write protected.\n"},
        {DVAR_CHEAT_PROTECTED, DVAR_SOURCE_CONSOLE, false, "t_prot is cheat protected.\n"},
        {DVAR_CHEAT_PROTECTED, DVAR_SOURCE_SCRIPT, true, nullptr},
        {0, DVAR_SOURCE_CONSOLE, true, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.source);
        // A fresh table for each row: registering the same name again combines flags, so
        // protections of earlier rows would otherwise pile up on "t_prot".
        Dvar_Shutdown();
        Dvar_Init();
        const Dvar *dvar = Dvar_RegisterInt("t_prot", 1, 0, 10, c.flags, "d");
        g_output.clear();
        Dvar_SetInt(dvar, 4, c.source);
        EXPECT_EQ(c.changes ? 4 : 1, dvar->current.integer);
        // A permitted change has to be silent, so the else branch wants no output at all, not
        // merely the absence of a refusal.
        if (c.message)
            EXPECT_TRUE(Printed(c.message)) << g_output;
        else
            EXPECT_EQ("", g_output);
    }
}

TEST_F(DvarTest, CheatDvarChangesFromConsoleWithCheats)
{
    const Dvar *dvar = Dvar_RegisterInt("t_cheat", 1, 0, 10, DVAR_CHEAT_PROTECTED, "d");
    // sv_cheats is itself write protected; Dvar_SetBool still changes it, since that protection
    // stops outside sources.
    Dvar_SetBool(sv_cheats, true);
    Dvar_SetInt(dvar, 4, DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(4, dvar->current.integer);
    // Registered again while cheats are off, it goes back to its default.
    Dvar_SetBool(sv_cheats, false);
    // Registration normally keeps the current value. A cheat protected dvar is the exception while
    // cheats are off: the 4 is dropped from both the current and the latched value.
    Dvar_RegisterInt("t_cheat", 1, 0, 10, DVAR_CHEAT_PROTECTED, "d");
    EXPECT_EQ(1, dvar->current.integer);
    EXPECT_EQ(1, dvar->latched.integer);
}

TEST_F(DvarTest, LatchedValueWaitsForReregistration)
{
    const Dvar *dvar = Dvar_RegisterInt("t_latch", 1, 0, 10, DVAR_LATCHED, "d");
    // The new value goes only into the latched slot. Code that reads the current value keeps
    // seeing 1 until the dvar is registered again.
    Dvar_SetInt(dvar, 6, DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(1, dvar->current.integer);
    EXPECT_EQ(6, dvar->latched.integer);
    EXPECT_TRUE(Printed("t_latch will be changed upon restarting.\n"));
    EXPECT_TRUE(Dvar_AnyLatchedValues());

    g_output.clear();
    // Setting the current value withdraws the pending change, so the two values are equal again
    // and no restart message is due.
    Dvar_SetInt(dvar, 1, DVAR_SOURCE_CONSOLE);   // back to the current value
    EXPECT_EQ("", g_output);
    EXPECT_FALSE(Dvar_HasLatchedValue(dvar));

    Dvar_SetInt(dvar, 8, DVAR_SOURCE_CONSOLE);
    // Registering again moves the latched 8 into the current value. The default of 1 passed here
    // does not override it.
    Dvar_RegisterInt("t_latch", 1, 0, 10, DVAR_LATCHED, "d");
    EXPECT_EQ(8, dvar->current.integer);
    EXPECT_FALSE(Dvar_AnyLatchedValues());
}

TEST_F(DvarTest, OutOfDomainValuesAreRefused)
{
    const Dvar *count = Dvar_RegisterInt("t_range", 3, 0, 10, 0, "d");
    // The domain binds every source: the internal one passes protections but not the range.
    Dvar_SetInt(count, 11, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(3, count->current.integer);
    EXPECT_TRUE(Printed("'11' is not a valid value for dvar 't_range'\n"));
    EXPECT_TRUE(Printed("  Domain is any integer from 0 to 10\n"));

    const Dvar *level = Dvar_RegisterEnum("t_level", 1, g_levelNames, 0, "d");
    // Moves the value away from its default of 1, so that the check below can tell falling back to
    // the reset index from simply keeping the old value.
    Dvar_SetInt(level, 0, DVAR_SOURCE_INTERNAL);
    g_output.clear();
    Dvar_SetFromString(level, "medium", DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(1, level->current.integer);   // the reset value
    EXPECT_TRUE(Printed("'medium' is not a valid value for dvar 't_level'\n"));
    EXPECT_TRUE(Printed("Domain is one of the following:\n   0: low\n   1: high")) << g_output;
}

TEST_F(DvarTest, SettingTheCurrentValueMarksNothing)
{
    const Dvar *dvar = Dvar_RegisterInt("t_same", 3, 0, 10, DVAR_ARCHIVE, "d");
    // Registration may already have raised modified flags; clearing all bits gives the checks
    // below a known start.
    Dvar_ClearModifiedFlags(~0);
    Dvar_SetInt(dvar, 3, DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(0, dvar->modified);
    EXPECT_EQ(0, dvar_modifiedFlags);
    // A real change marks the dvar and adds its flags to dvar_modifiedFlags, so code that watches
    // for archive changes need not visit each dvar.
    Dvar_SetInt(dvar, 4, DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(1, dvar->modified);
    EXPECT_EQ(DVAR_ARCHIVE, dvar_modifiedFlags);
    Dvar_ClearModified(dvar);
    EXPECT_EQ(0, dvar->modified);
}

TEST_F(DvarTest, StringValuesShareEqualTexts)
{
    const Dvar *dvar = Dvar_RegisterString("t_share", "base", 0, "d");
    Dvar_SetString(dvar, "other");
    EXPECT_STREQ("other", dvar->current.string);
    EXPECT_STREQ("base", dvar->reset.string);
    EXPECT_EQ(dvar->current.string, dvar->latched.string);
    // A local array has an address of its own. Two equal literals may be merged by the compiler,
    // and then equal pointers would prove nothing about texts being looked up by content.
    char text[] = "base";
    Dvar_SetString(dvar, text);   // back to the default's text
    EXPECT_EQ(dvar->reset.string, dvar->current.string);
    // The argument is the very text being replaced, so it has to stay readable until the setter is
    // done with it.
    Dvar_SetString(dvar, dvar->current.string);   // a value's own text
    EXPECT_STREQ("base", dvar->current.string);
}

TEST_F(DvarTest, ValueTextsRoundTrip)
{
    struct Case
    {
        const Dvar *(*registerIt)();
        const char *input;
        const char *text;
    };
    // Each row has a dvar name of its own, since a second registration would keep the first one's
    // value. A non-zero number is true for a bool, so "7" reads back as "1". Brackets and commas
    // around vector components are accepted but never written. Missing components become 0 rather
    // than keeping the default: "4 5" over 9 9 9 gives "4 5 0". An enum takes a name in any case,
    // an index, or an empty text, which selects index 0. Colour components are limited to 0 to 1.
    const Case cases[] = {
        {[] { return Dvar_RegisterBool("t_rt_bool", false, 0, "d"); }, "7", "1"},
        {[] { return Dvar_RegisterFloat("t_rt_float", 0, -100, 100, 0, "d"); }, "2.5", "2.5"},
        {[] { return Dvar_RegisterVec2("t_rt_vec2", 0, 0, -100, 100, 0, "d"); }, "1.5 -2", "1.5 -2"},
        {[] { return Dvar_RegisterVec3("t_rt_vec3", 0, 0, 0, -100, 100, 0, "d"); }, "( 1, 2, 3 )", "1 2 3"},
        {[] { return Dvar_RegisterVec3("t_rt_vec3b", 0, 0, 0, -100, 100, 0, "d"); }, "1 2 3", "1 2 3"},
        {[] { return Dvar_RegisterVec3("t_rt_vec3c", 9, 9, 9, -100, 100, 0, "d"); }, "4 5", "4 5 0"},
        {[] { return Dvar_RegisterVec4("t_rt_vec4", 0, 0, 0, 0, 0, "d"); }, "0.5 0.25 1 0", "0.5 0.25 1 0"},
        {[] { return Dvar_RegisterInt("t_rt_int", 0, -100, 100, 0, "d"); }, "-42", "-42"},
        {[] { return Dvar_RegisterEnum("t_rt_enum", 0, g_levelNames, 0, "d"); }, "HIGH", "high"},
        {[] { return Dvar_RegisterEnum("t_rt_enum2", 0, g_levelNames, 0, "d"); }, "1", "high"},
        {[] { return Dvar_RegisterEnum("t_rt_enum3", 1, g_levelNames, 0, "d"); }, "", "low"},
        {[] { return Dvar_RegisterString("t_rt_str", "", 0, "d"); }, "a b", "a b"},
        {[] { return Dvar_RegisterColor("t_rt_color", 0, 0, 0, 0, 0, "d"); }, "1 0 2 -1", "1 0 1 0"},
    };
    for (const Case &c : cases)
    {
        const Dvar *dvar = c.registerIt();
        SCOPED_TRACE(dvar->name);
        Dvar_SetFromString(dvar, c.input, DVAR_SOURCE_CONSOLE);
        EXPECT_STREQ(c.text, Dvar_ValueToString(dvar, dvar->current));
    }
}

TEST_F(DvarTest, EnumTextsSelectIndices)
{
    DvarLimits domain;
    domain.enumeration.stringCount = 2;
    domain.enumeration.strings = g_levelNames;
    EXPECT_EQ(1, Dvar_StringToEnum(&domain, "HIGH"));
    EXPECT_EQ(1, Dvar_StringToEnum(&domain, "1"));
    // A number counts as an index only below stringCount, here 2. Letters must match a whole name,
    // so "hig" fails as well.
    EXPECT_EQ(DVAR_INVALID_ENUM_INDEX, Dvar_StringToEnum(&domain, "7"));
    EXPECT_EQ(DVAR_INVALID_ENUM_INDEX, Dvar_StringToEnum(&domain, "hig"));
    EXPECT_EQ(0, Dvar_StringToEnum(&domain, ""));

    // "20" is no index in a list of two and equals no whole name, yet it begins "20x" and so
    // selects index 1. The list length set above still applies.
    const char *numbered[] = {"10x", "20x", nullptr};
    domain.enumeration.strings = numbered;
    EXPECT_EQ(1, Dvar_StringToEnum(&domain, "20"));   // a digit text may begin a name
}

TEST_F(DvarTest, DomainTexts)
{
    char buffer[1024];
    DvarLimits domain;
    // The largest finite value of a type stands for no limit on that side, so the text leaves it
    // out and names only the other end. With both ends open no number is printed at all.
    domain.value.min = -FLT_MAX;
    domain.value.max = 5.0f;
    EXPECT_STREQ("Domain is any number 5 or smaller", Dvar_DomainToString(DVAR_TYPE_FLOAT, domain, buffer, 1024, nullptr));
    domain.value.max = FLT_MAX;
    EXPECT_STREQ("Domain is any 3D vector", Dvar_DomainToString(DVAR_TYPE_VEC3, domain, buffer, 1024, nullptr));
    domain.integer.min = 2;
    domain.integer.max = INT_MAX;
    EXPECT_STREQ("Domain is any integer 2 or bigger", Dvar_DomainToString(DVAR_TYPE_INT, domain, buffer, 1024, nullptr));

    // An enum list that does not fit keeps whole lines and reports their number.
    static const char *many[200];
    // The 199 names fill many[0] to many[198]. The array is static, so the last slot is null and
    // ends the list without being assigned.
    static char names[199][16];
    for (int i = 0; i < 199; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "name%03d", i);
        many[i] = names[i];
    }
    domain.enumeration.stringCount = 199;
    domain.enumeration.strings = many;
    // A line such as "   0: name000" takes 14 characters with its line break, so 199 lines need at
    // least 2786 and cannot fit into 1024. The count must therefore lie strictly between none and
    // all of them.
    int lines = 0;
    Dvar_DomainToString(DVAR_TYPE_ENUM, domain, buffer, 1024, &lines);
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 199);
    EXPECT_LT(strlen(buffer), 1024u);
}

TEST_F(DvarTest, EnumerationIsSortedWithoutRegardToCase)
{
    Dvar_RegisterBool("b_x", false, 0, "d");
    Dvar_RegisterBool("A_y", false, 0, "d");
    std::vector<std::string> names;
    // The callback is a plain function pointer and cannot capture, so the vector travels through
    // the user argument.
    Dvar_ForEachDvar([](const Dvar *dvar, void *user) { ((std::vector<std::string> *)user)->push_back(dvar->name); },
                     &names);
    ASSERT_GE(names.size(), 2u);
    // Strictly smaller, so this also shows that no two dvars have names that differ only in case.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(I_stricmp(names[i - 1].c_str(), names[i].c_str()), 0);
}

TEST_F(DvarTest, NullNameIsADropError)
{
    EXPECT_TRUE(RaisesError(ERR_DROP, [] { Dvar_FindVar(nullptr); }));
}

TEST_F(DvarTest, SpeakerConfigurationFollowsTheSoundSystemsList)
{
    // Index 3 is valid in this list of four but past the end of the sound system's list, so
    // exchanging the list has to bring the value back into range too.
    static const char *registered[] = {"a", "b", "c", "d", nullptr};
    const Dvar *speakers = Dvar_RegisterEnum("snd_speakerConfiguration", 0, registered, DVAR_ARCHIVE, "d");
    Dvar_SetInt(speakers, 3, DVAR_SOURCE_INTERNAL);
    Dvar_UpdateSpeakerConfigDomain();
    // The list ends with a null entry, and the count found by walking it must agree with the
    // stringCount of the new domain.
    const char **names = SND_GetSpeakerConfigNames();
    int count = 0;
    while (names[count])
        ++count;
    EXPECT_EQ(names, speakers->domain.enumeration.strings);
    EXPECT_EQ(count, speakers->domain.enumeration.stringCount);
    EXPECT_LT(speakers->current.integer, count);   // index 3 fell back to the reset index
    EXPECT_EQ(0, speakers->current.integer);
    EXPECT_EQ(0, speakers->latched.integer);
    EXPECT_STREQ(names[0], Dvar_GetString("snd_speakerConfiguration"));
}

TEST_F(DvarTest, StringValuesLiveInTheScriptStringTableOnceItIsOpen)
{
    // Only when closed: Scr_InitStrings on an open table starts it afresh.
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    const Dvar *s = Dvar_RegisterString("t_scr_text", "t_scr hello", 0, "d");
    ScrStringId hello = Scr_FindString("t_scr hello", SCRIPTINSTANCE_SERVER);
    ASSERT_NE(0, hello);
    EXPECT_EQ(Scr_StringFromId(hello, SCRIPTINSTANCE_SERVER), s->current.string);
    // Current, latched and reset value all point at this text, yet together they hold one
    // reference. Counting one for each value would leave references behind at shutdown.
    EXPECT_EQ(1u, Scr_GetStringRefCount(hello, SCRIPTINSTANCE_SERVER));   // one per distinct text

    Dvar_SetString(s, "t_scr other");
    ScrStringId other = Scr_FindString("t_scr other", SCRIPTINSTANCE_SERVER);
    ASSERT_NE(0, other);
    EXPECT_EQ(1u, Scr_GetStringRefCount(other, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(1u, Scr_GetStringRefCount(hello, SCRIPTINSTANCE_SERVER));   // still the reset value

    Dvar_SetStringByName("t_scr_external", "t_scr ext");
    // The dvar's name is interned in the table as well as its value, because an external dvar has
    // no owner whose storage could hold it.
    EXPECT_NE(0, Scr_FindString("t_scr_external", SCRIPTINSTANCE_SERVER));
    Dvar_Shutdown();
    // All four texts must be gone: each reference the dvars took is given back at shutdown.
    EXPECT_EQ(0, Scr_FindString("t_scr hello", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, Scr_FindString("t_scr other", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, Scr_FindString("t_scr_external", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, Scr_FindString("t_scr ext", SCRIPTINSTANCE_SERVER));
    Dvar_Init();
}

// The server table started afresh (a second start-up in one process) under
// dvars that hold texts in it: the texts move to the dvar store first, the
// old table's references given back, and the dvars change and shut down as
// before, touching nothing of the new table.
TEST_F(DvarTest, AServerTableStartedAfreshLeavesTheDvarsTheirTexts)
{
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    const Dvar *s = Dvar_RegisterString("t_move", "t_move kept", 0, "d");
    Dvar_SetString(s, "t_move current");
    Dvar_SetStringByName("t_move_external", "t_move ext");
    const Dvar *external = Dvar_FindVar("t_move_external");
    ASSERT_NE(nullptr, external);
    const ScrStringId current = Scr_FindString("t_move current", SCRIPTINSTANCE_SERVER);
    ASSERT_NE(0, current);
    // Makes sure the texts really are in the script table before it is started afresh. Without
    // this the checks after the restart would pass without testing any move.
    ASSERT_EQ(Scr_StringFromId(current, SCRIPTINSTANCE_SERVER), s->current.string);

    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    EXPECT_STREQ("t_move current", s->current.string);
    EXPECT_STREQ("t_move kept", s->reset.string);
    EXPECT_STREQ("t_move_external", external->name);
    EXPECT_STREQ("t_move ext", external->current.string);
    // The texts live on in the dvars but must not be interned in the new table, where the dvars
    // hold no references for them.
    for (const char *text : {"t_move current", "t_move kept", "t_move_external", "t_move ext"})
        EXPECT_EQ(0, Scr_FindString(text, SCRIPTINSTANCE_SERVER)) << text << " is in the new table";

    // A change releases the moved text and interns the new one in the new
    // table; a reset goes back to the moved default.
    Dvar_SetString(s, "t_move later");
    EXPECT_NE(0, Scr_FindString("t_move later", SCRIPTINSTANCE_SERVER));
    Dvar_Reset(s, DVAR_SOURCE_INTERNAL);
    EXPECT_STREQ("t_move kept", s->current.string);
    // "t_move later" was held by the current and latched value only, so the reset gives back its
    // last reference.
    EXPECT_EQ(0, Scr_FindString("t_move later", SCRIPTINSTANCE_SERVER));
    Dvar_Shutdown();
    Dvar_Init();
}

// ---------------------------------------------------------------------------
// No error leaves the table locked: after one, another thread still looks up
// and registers dvars.

DWORD WINAPI LookUpAndRegister(LPVOID)
{
    // A distinct exit code, so a thread that finishes but cannot find a dvar counts as a failure
    // too.
    if (!Dvar_FindVar("sv_cheats"))
        return 1;
    // Registration changes the table, so it tests more than the lookup above. It also leaves one
    // more dvar behind, which matters to tests that compare counts.
    Dvar_RegisterBool("t_other_thread", true, 0, "registered by another thread");
    return 0;
}

// True when another thread can use the table within a generous bound (it
// takes microseconds; a table left locked never lets it finish).
bool TableUsableFromAnotherThread()
{
    HANDLE thread = CreateThread(nullptr, 0, LookUpAndRegister, nullptr, 0, nullptr);
    if (!thread)
        return false;
    bool finished = WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0;
    // Starts as a failure, so the result stays false if the exit code cannot be read.
    DWORD code = 1;
    if (finished)
        GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return finished && code == 0;
}

TEST_F(DvarTest, FullStringTableFailsARegistrationWithoutLockingTheTable)
{
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    // Filled from inside the code that raises the error, so it must live outside: it then holds
    // each id interned before the table ran full, and these can be released at the end.
    std::vector<ScrStringId> fill;
    // Every text is different, so each takes a new entry. The loop limit only ends the test if the
    // table never fills, in which case nothing is raised and the assertion below stops the test.
    bool full = RaisesError(ERR_DROP, [&] {
        for (int i = 0; i < 100000; ++i)
            fill.push_back(Scr_InternString(("f" + std::to_string(i)).c_str(), SCRIPTINSTANCE_SERVER, 0));
    });
    com_errorEntered = 0;
    ASSERT_TRUE(full);

    struct Case
    {
        const char *what;
        void (*registration)();
    };
    // Neither the name nor the value text has been interned before. A text already in the table
    // would be found without needing room, and no error would be raised.
    const Case cases[] = {
        {"external name", [] { Dvar_SetStringByName("t_named_when_full", "0"); }},
        {"string value", [] { Dvar_RegisterString("t_valued_when_full", "a text nobody interned", 0, "d"); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Read again for each row, because the thread check at the end of the first row adds a
        // dvar of its own.
        int count = Dvar_GetCount();
        EXPECT_TRUE(RaisesError(ERR_DROP, c.registration));
        com_errorEntered = 0;
        EXPECT_EQ(count, Dvar_GetCount());   // no half-made record
        EXPECT_TRUE(TableUsableFromAnotherThread());
    }

    // Makes room again. The same name can then be registered, which shows that the failed attempt
    // left nothing in its way.
    for (ScrStringId id : fill)
        Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
    EXPECT_NE(nullptr, Dvar_SetFromStringByName("t_named_when_full", "1", DVAR_SOURCE_INTERNAL));
}

// The error jumps out of the callback, so the enumeration that called it never gets to run the
// code after its loop.
void RaiseOnFirst(Dvar *, void *)
{
    Com_Error(ERR_DROP, "failed inside an enumeration");
}

TEST_F(DvarTest, ErrorInsideAnEnumerationLeavesTheTableUnlocked)
{
    // Both functions have the same signature, so one loop covers both orders; the error must leave
    // the table usable whichever of them it interrupts.
    void (*const enumerations[])(void (*)(Dvar *, void *), void *) = {Dvar_ForEachInHashOrder,
                                                                     Dvar_ForEachInPoolOrder};
    for (auto enumerate : enumerations)
    {
        EXPECT_TRUE(RaisesError(ERR_DROP, [&] { enumerate(RaiseOnFirst, nullptr); }));
        com_errorEntered = 0;
        EXPECT_TRUE(TableUsableFromAnotherThread());
    }
}

TEST_F(DvarTest, ResettingByFlagsAndClearingTheServerInfoBit)
{
    // Each dvar covers one case: archived can be reset by anyone, locked only from inside, cheat
    // goes with the cheat reset, and other lacks the archive flag, so both kinds of reset must
    // pass it by.
    const Dvar *archived = Dvar_RegisterInt("t_archived", 3, 0, 10, DVAR_ARCHIVE | DVAR_SERVERINFO2, "d");
    const Dvar *locked = Dvar_RegisterString("t_locked", "start", DVAR_ARCHIVE | DVAR_READ_ONLY, "d");
    const Dvar *cheat = Dvar_RegisterFloat("t_cheat", 1.0f, 0.0f, 5.0f, DVAR_CHEAT_PROTECTED, "d");
    const Dvar *other = Dvar_RegisterInt("t_other", 4, 0, 10, DVAR_SERVERINFO2, "d");
    Dvar_SetInt(archived, 7, DVAR_SOURCE_INTERNAL);
    Dvar_SetString(locked, "changed");
    Dvar_SetFloat(cheat, 2.5f, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(other, 9, DVAR_SOURCE_INTERNAL);

    // From the console the protections hold; their messages are printed
    // while the table is being changed.
    Dvar_ResetDvars(DVAR_ARCHIVE, DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(3, archived->current.integer);
    EXPECT_STREQ("changed", locked->current.string);
    EXPECT_TRUE(Printed("t_locked is read only.\n")) << g_output;
    EXPECT_EQ(9, other->current.integer);
    // The same reset from an internal source passes the read only flag, so this time "t_locked"
    // returns to its default.
    Dvar_ResetDvars(DVAR_ARCHIVE, DVAR_SOURCE_INTERNAL);
    EXPECT_STREQ("start", locked->current.string);

    Dvar_ResetCheatDvars();
    EXPECT_EQ(1.0f, cheat->current.value);
    EXPECT_EQ(9, other->current.integer);

    // Takes away a single bit: archived keeps its archive flag, while other is left with no flags.
    Dvar_ClearServerInfoFlag();
    EXPECT_EQ(DVAR_ARCHIVE, archived->flags);
    EXPECT_EQ(0, other->flags);
    EXPECT_TRUE(TableUsableFromAnotherThread());
}

TEST_F(DvarTest, ShutdownEmptiesTheTable)
{
    Dvar_SetStringByName("t_gone", "x");
    Dvar_Shutdown();
    EXPECT_EQ(nullptr, Dvar_FindVar("t_gone"));
    // The shutdown also clears the engine's own pointers to dvars, so sv_cheats must not be used
    // until Dvar_Init has set it again.
    EXPECT_EQ(nullptr, sv_cheats);
    EXPECT_FALSE(Dvar_IsInitialized());
    Dvar_Init();
    EXPECT_NE(nullptr, Dvar_FindVar("sv_cheats"));
    EXPECT_EQ(DVAR_SYSTEMINFO | DVAR_WRITE_PROTECTED, sv_cheats->flags);
}

TEST_F(DvarTest, ARefusedEnumIndexIsPrintedAsItsNumber)
{
    const Dvar *level = Dvar_RegisterEnum("t_level", 1, g_levelNames, 0, "d");
    // None of these indices has a name to print: -1 lies before the list, 2 is its null end and 3
    // lies beyond the array. The message must be built without reading the list.
    for (int index : {-1, 2, 3})   // 2 is one past the last name
    {
        SCOPED_TRACE(index);
        g_output.clear();
        Dvar_SetInt(level, index, DVAR_SOURCE_INTERNAL);
        EXPECT_EQ(1, level->current.integer);
        EXPECT_TRUE(Printed("'" + std::to_string(index) + "' is not a valid value for dvar 't_level'\n")) << g_output;
    }
}

TEST_F(DvarTest, TheTableHoldsItsLimitAndRefusesOneMore)
{
    // The pool's size is the system's: 4096 records, whatever the code's
    // own constant says.
    const int kLimit = 4096;
    // A record keeps the name it was registered with: each needs its own.
    static char names[kLimit][16];
    const char *name = "";
    // Filling up to the limit raises nothing.
    EXPECT_FALSE(RaisesError(ERR_FATAL, [&] {
        // Dvar_Init has already registered some dvars, so the count stops the loop before i
        // reaches the limit, and name is left pointing at the last one made. The range up to 1 <<
        // 20 has room for every i used as a value.
        for (int i = 0; i < kLimit && Dvar_GetCount() < kLimit; ++i)
        {
            snprintf(names[i], sizeof(names[i]), "t_fill%d", i);
            name = names[i];
            Dvar_RegisterInt(name, i, 0, 1 << 20, 0, "d");
        }
    }));
    com_errorEntered = 0;
    ASSERT_EQ(kLimit, Dvar_GetCount());
    const Dvar *last = Dvar_FindVar(name);
    ASSERT_NE(nullptr, last);
    // A full table is a fatal error, unlike the drop error of a full string table. The checks that
    // follow show that the refused dvar takes no slot and that the last one made is still found.
    EXPECT_TRUE(RaisesError(ERR_FATAL, [] { Dvar_RegisterInt("t_over", 0, 0, 1, 0, "d"); }));
    com_errorEntered = 0;
    EXPECT_STREQ("Can't create dvar 't_over': 4096 dvars already exist", Com_GetErrorMessage());
    EXPECT_EQ(kLimit, Dvar_GetCount());
    EXPECT_EQ(nullptr, Dvar_FindVar("t_over"));
    EXPECT_EQ(last, Dvar_FindVar(name));
    Dvar_Shutdown();
    Dvar_Init();
}
} // namespace
