/*
 * Checks the language name lookup both ways: name to index, including names it must refuse, and
 * index to name across the table and just past both ends.
 */
#include <gtest/gtest.h>

#include "ui/ui.h"

TEST(LocLanguages, NamesMatchWithoutRegardToCase)
{
    struct Case
    {
        const char *name;
        int index;
    };
    const Case cases[] = {
        {"english", 0}, {"French", 1}, {"GERMAN", 2}, {"british", 5},
        {"Korean", 8}, {"leet", 13}, {"czech", 14}, {"cZeCh", 14},
    };
    for (const Case &c : cases)
    {
        // No language has index -1, so a lookup that succeeds without writing fails even for
        // english, whose index is 0.
        int index = -1;
        EXPECT_TRUE(Loc_LanguageIndexFromName(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
}

TEST(LocLanguages, UnknownOrPartialNamesGiveIndexZero)
{
    // Near misses: a cut name, and names with a trailing space, letter or newline, so neither
    // prefix matching nor trimming passes.
    const char *const names[] = {"", "klingon", "englis", "english ", "englishx", "czech\n"};
    for (const char *name : names)
    {
        // Starts nonzero to prove that a failed lookup itself writes 0.
        int index = 7;
        EXPECT_FALSE(Loc_LanguageIndexFromName(name, &index)) << name;
        EXPECT_EQ(0, index) << name;
    }
    int index = 7;
    EXPECT_FALSE(Loc_LanguageIndexFromName(nullptr, &index));
    EXPECT_EQ(0, index);
}

TEST(LocLanguages, TableHoldsFifteenNamesInOrder)
{
    const char *const expected[] = {
        "english", "french", "german", "italian", "spanish", "british", "russian", "polish",
        "korean", "taiwanese", "japanese", "chinese", "thai", "leet", "czech",
    };
    // A language added to the count needs its name in expected too, at the same index.
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
    {
        ASSERT_NE(nullptr, Loc_GetLanguageName(i));
        EXPECT_STREQ(expected[i], Loc_GetLanguageName(i));
    }
    EXPECT_EQ(nullptr, Loc_GetLanguageName(-1));
    EXPECT_EQ(nullptr, Loc_GetLanguageName(LANGUAGE_COUNT));
}
