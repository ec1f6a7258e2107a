// Info strings: lookup, iteration, removal, setting with its refusals and
// limits, the big info string, per-thread results and field-table parsing.
#include <gtest/gtest.h>

#include <stdio.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "effects/effects.h"
#include "renderer/material/r_material_registry_local.h"
#include "renderer/renderer.h"
#include "sound/sound.h"

namespace
{
// Runs fn under a restart point; true when it raised an error of the given
// code instead of returning.
template <typename Fn>
bool RaisesError(int code, Fn fn)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return false;
    }
    com_errorEntered = 0;   // what the error clean-up would do; lets the next error be raised
    return Com_GetLastErrorCode() == code;
}

// An info string of exactly len characters made of one pair.
std::string PairOfLength(const char *key, int len)
{
    std::string s = std::string("\\") + key + "\\";
    s += std::string(len - s.size(), 'v');
    return s;
}
} // namespace

// ---------------------------------------------------------------------------
// Lookup and iteration

TEST(ComInfo, ValueForKeyFindsKeysWithoutRegardToCase)
{
    const char *info = "\\name\\Player\\Rate\\25000\\empty\\\\last\\x";
    EXPECT_STREQ("Player", Info_ValueForKey(info, "name"));
    EXPECT_STREQ("Player", Info_ValueForKey(info, "NAME"));
    EXPECT_STREQ("25000", Info_ValueForKey(info, "rate"));
    EXPECT_STREQ("", Info_ValueForKey(info, "empty"));
    EXPECT_STREQ("x", Info_ValueForKey(info, "last"));
    EXPECT_STREQ("", Info_ValueForKey(info, "nam"));    // no prefix matches
    EXPECT_STREQ("", Info_ValueForKey(info, "names"));
    EXPECT_STREQ("", Info_ValueForKey(info, "Player"));  // values are not keys
    EXPECT_STREQ("", Info_ValueForKey(nullptr, "name"));
    EXPECT_STREQ("", Info_ValueForKey(info, nullptr));
    EXPECT_STREQ("", Info_ValueForKey("", "name"));
    EXPECT_STREQ("", Info_ValueForKey("\\dangling", "dangling"));
    // The leading backslash is optional.
    EXPECT_STREQ("2", Info_ValueForKey("a\\1\\b\\2", "b"));
    EXPECT_STREQ("1", Info_ValueForKey("a\\1\\b\\2", "a"));
}

TEST(ComInfo, TwoResultsOfOneThreadSurviveEachOther)
{
    const char *info = "\\a\\first\\b\\second";
    const char *a = Info_ValueForKey(info, "a");
    const char *b = Info_ValueForKey(info, "b");
    EXPECT_STREQ("first", a);
    EXPECT_STREQ("second", b);
    EXPECT_NE(a, b);
}

TEST(ComInfo, OversizeKeyOrValueIsADropError)
{
    std::string longValue = "\\k\\" + std::string(BIG_INFO_KEY, 'v') + "\\x\\1";
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] { Info_ValueForKey(longValue.c_str(), "x"); }));
    EXPECT_NE(nullptr, strstr(Com_GetErrorMessage(), "Info_ValueForKey: oversize key"));

    std::string longKey = "\\" + std::string(BIG_INFO_KEY, 'k') + "\\v";
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] { Info_ValueForKey(longKey.c_str(), "x"); }));

    // One character less is fine.
    std::string justFits = "\\k\\" + std::string(BIG_INFO_KEY - 1, 'v');
    EXPECT_EQ(std::string(BIG_INFO_KEY - 1, 'v'), Info_ValueForKey(justFits.c_str(), "k"));
}

TEST(ComInfo, NextPairWalksEveryPair)
{
    const char *info = "\\a\\1\\bb\\\\c\\333";
    const char *head = info;
    char key[BIG_INFO_KEY];
    char value[BIG_INFO_VALUE];
    const char *expected[][2] = {{"a", "1"}, {"bb", ""}, {"c", "333"}};
    for (const auto &pair : expected)
    {
        Info_NextPair(&head, key, value);
        EXPECT_STREQ(pair[0], key);
        EXPECT_STREQ(pair[1], value);
    }
    Info_NextPair(&head, key, value);
    EXPECT_STREQ("", key);
    EXPECT_STREQ("", value);
    EXPECT_EQ(info + strlen(info), head);
}

// ---------------------------------------------------------------------------
// Removing and setting

TEST(ComInfo, RemoveKeyIsExactAndRemovesTheFirstPair)
{
    char info[MAX_INFO_STRING] = "\\Name\\one\\name\\two\\other\\x\\name\\three";
    Info_RemoveKey(info, "NAME");
    EXPECT_STREQ("\\Name\\one\\name\\two\\other\\x\\name\\three", info);
    Info_RemoveKey(info, "name");
    EXPECT_STREQ("\\Name\\one\\other\\x\\name\\three", info);
    Info_RemoveKey(info, "Name");
    EXPECT_STREQ("\\other\\x\\name\\three", info);
    Info_RemoveKey(info, "other\\x");   // a key with a backslash does nothing
    EXPECT_STREQ("\\other\\x\\name\\three", info);
    Info_RemoveKey(info, "name");
    EXPECT_STREQ("\\other\\x", info);
    Info_RemoveKey(info, "missing");
    EXPECT_STREQ("\\other\\x", info);
    Info_RemoveKey(info, "other");
    EXPECT_STREQ("", info);

    // Without a leading backslash.
    char bare[MAX_INFO_STRING] = "a\\1\\b\\2";
    Info_RemoveKey(bare, "a");
    EXPECT_STREQ("\\b\\2", bare);
}

TEST(ComInfo, RemoveKeyOnAnOversizeInfoStringIsADropError)
{
    static char info[MAX_INFO_STRING + 16];
    std::string s = PairOfLength("k", MAX_INFO_STRING);
    I_strncpyz(info, s.c_str(), sizeof(info));
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] { Info_RemoveKey(info, "k"); }));
    EXPECT_NE(nullptr, strstr(Com_GetErrorMessage(), "Info_RemoveKey: oversize infostring"));
}

TEST(ComInfo, SetValueForKeyAddsReplacesAndRemoves)
{
    char info[MAX_INFO_STRING] = "";
    Info_SetValueForKey(info, "name", "Player");
    Info_SetValueForKey(info, "rate", "25000");
    EXPECT_STREQ("\\name\\Player\\rate\\25000", info);

    Info_SetValueForKey(info, "name", "Other");
    EXPECT_STREQ("\\rate\\25000\\name\\Other", info);

    // Values lose backslashes, semicolons and double quotes.
    Info_SetValueForKey(info, "cmd", "a;b\"c\\d");
    EXPECT_STREQ("abcd", Info_ValueForKey(info, "cmd"));

    // An empty value, or one that cleans to nothing, removes the key.
    Info_SetValueForKey(info, "cmd", "");
    EXPECT_STREQ("\\rate\\25000\\name\\Other", info);
    Info_SetValueForKey(info, "rate", ";;");
    EXPECT_STREQ("\\name\\Other", info);
    Info_SetValueForKey(info, "name", nullptr);
    EXPECT_STREQ("", info);
}

TEST(ComInfo, SetValueForKeyRefusesBadKeys)
{
    const char *original = "\\a\\1";
    const char *badKeys[] = {"back\\slash", "semi;colon", "dou\"ble"};
    for (const char *key : badKeys)
    {
        char info[MAX_INFO_STRING];
        I_strncpyz(info, original, sizeof(info));
        Info_SetValueForKey(info, key, "value");
        EXPECT_STREQ(original, info) << key;
    }
    // A refused key does not remove an existing value either.
    char info[MAX_INFO_STRING] = "\\a;\\1";
    Info_SetValueForKey(info, "a;", "");
    EXPECT_STREQ("\\a;\\1", info);

    EXPECT_TRUE(Info_Validate("plain text \\with\\ backslashes"));
    EXPECT_FALSE(Info_Validate("semi;colon"));
    EXPECT_FALSE(Info_Validate("dou\"ble"));
}

TEST(ComInfo, SetValueForKeyStaysWithinTheLimit)
{
    // Exactly 1535 characters fit.
    char info[MAX_INFO_STRING] = "\\a\\1";
    std::string value(MAX_INFO_STRING - 1 - 4 - 3, 'x');   // "\\a\\1" + "\\b\\" + value
    Info_SetValueForKey(info, "b", value.c_str());
    EXPECT_EQ((size_t)MAX_INFO_STRING - 1, strlen(info));
    EXPECT_EQ(value, Info_ValueForKey(info, "b"));

    // One more character is refused; the old pair of the key is gone.
    std::string longer = value + "y";
    Info_SetValueForKey(info, "b", longer.c_str());
    EXPECT_STREQ("\\a\\1", info);

    // A value longer than the limit on its own is refused as well.
    std::string huge(3000, 'h');
    Info_SetValueForKey(info, "c", huge.c_str());
    EXPECT_STREQ("\\a\\1", info);

    // A string that is already oversize is left alone.
    static char oversize[MAX_INFO_STRING + 16];
    std::string s = PairOfLength("k", MAX_INFO_STRING);
    I_strncpyz(oversize, s.c_str(), sizeof(oversize));
    Info_SetValueForKey(oversize, "z", "1");
    EXPECT_EQ(s, oversize);
}

TEST(ComInfo, BigInfoStringHasItsOwnLimit)
{
    char *big = Info_GetBigInfoString();
    big[0] = 0;
    std::string value(3000, 'x');
    Info_SetValueForKey_Big("a", value.c_str());
    Info_SetValueForKey_Big("b", value.c_str());
    EXPECT_EQ(2u * (3 + 3000), strlen(big));
    EXPECT_EQ(value, Info_ValueForKey(big, "b"));

    // Fill to exactly 8191 characters, then one more is refused.
    std::string rest(BIG_INFO_STRING - 1 - strlen(big) - 3, 'z');
    Info_SetValueForKey_Big("c", rest.c_str());
    EXPECT_EQ((size_t)BIG_INFO_STRING - 1, strlen(big));
    std::string tooLong = rest + "z";
    Info_SetValueForKey_Big("c", tooLong.c_str());
    EXPECT_STREQ("", Info_ValueForKey(big, "c"));

    Info_SetValueForKey_Big("semi;", "1");
    EXPECT_STREQ("", Info_ValueForKey(big, "semi;"));

    Info_RemoveKey_Big("a");
    EXPECT_STREQ("", Info_ValueForKey(big, "a"));
    EXPECT_EQ(value, Info_ValueForKey(big, "b"));
    big[0] = 0;
}

// ---------------------------------------------------------------------------
// Per-thread results

namespace
{
struct ThreadCheck
{
    const char *info;
    const char *expectA;
    const char *expectB;
    std::atomic<int> failures;
    std::atomic<bool> done;
};
ThreadCheck threadChecks[2];
constexpr unsigned kFirstTestSlot = THREAD_WORKER0 + 6;
constexpr int kRounds = 20000;

void RunInfoLookups(ThreadCheck &check)
{
    for (int i = 0; i < kRounds; ++i)
    {
        const char *a = Info_ValueForKey(check.info, "a");
        const char *b = Info_ValueForKey(check.info, "b");
        const char *v = va("%s-%d", check.expectA, i);
        if (strcmp(a, check.expectA) || strcmp(b, check.expectB) ||
            strcmp(v, (std::string(check.expectA) + "-" + std::to_string(i)).c_str()))
            check.failures++;
    }
}

void InfoThread(unsigned slot)
{
    ThreadCheck &check = threadChecks[slot - kFirstTestSlot];
    RunInfoLookups(check);
    check.done = true;
}
} // namespace

TEST(ComInfo, EngineThreadsDoNotOverwriteEachOthersResults)
{
    threadChecks[0].info = "\\a\\alpha-one\\b\\beta-one";
    threadChecks[0].expectA = "alpha-one";
    threadChecks[0].expectB = "beta-one";
    threadChecks[1].info = "\\b\\second-b\\a\\second-a";
    threadChecks[1].expectA = "second-a";
    threadChecks[1].expectB = "second-b";
    for (ThreadCheck &c : threadChecks)
    {
        c.failures = 0;
        c.done = false;
    }
    ASSERT_TRUE(Sys_CreateThread(InfoThread, kFirstTestSlot));
    ASSERT_TRUE(Sys_CreateThread(InfoThread, kFirstTestSlot + 1));
    Sys_ResumeThread(kFirstTestSlot);
    Sys_ResumeThread(kFirstTestSlot + 1);

    ThreadCheck mainCheck;
    mainCheck.info = "\\a\\main-a\\b\\main-b";
    mainCheck.expectA = "main-a";
    mainCheck.expectB = "main-b";
    mainCheck.failures = 0;
    RunInfoLookups(mainCheck);

    for (int waited = 0; waited < 30000 && !(threadChecks[0].done && threadChecks[1].done); waited += 5)
        Sleep(5);
    ASSERT_TRUE(threadChecks[0].done && threadChecks[1].done);
    EXPECT_EQ(0, threadChecks[0].failures.load());
    EXPECT_EQ(0, threadChecks[1].failures.load());
    EXPECT_EQ(0, mainCheck.failures.load());
}

// ---------------------------------------------------------------------------
// Field tables

namespace
{
struct ParsedRecord
{
    const char *copied;
    char text1024[1024];
    char text64[64];
    char text256[256];
    int number;
    int flag;
    float scale;
    int timeMs;
    EffectDef *effect;
    XModel *model;
    Material *material;
    SoundAliasList *sound;
    int custom;
    int untouched;
};

#define FIELD(name, member, type) {name, (int32_t)offsetof(ParsedRecord, member), type}
const FieldDef kFields[] = {
    FIELD("copied", copied, FIELD_TYPE_STRING),
    FIELD("text1024", text1024, FIELD_TYPE_STRING_1024),
    FIELD("text64", text64, FIELD_TYPE_STRING_64),
    FIELD("text256", text256, FIELD_TYPE_STRING_256),
    FIELD("number", number, FIELD_TYPE_INT),
    FIELD("flag", flag, FIELD_TYPE_BOOL),
    FIELD("scale", scale, FIELD_TYPE_FLOAT),
    FIELD("time", timeMs, FIELD_TYPE_MILLISECONDS),
    FIELD("custom", custom, FIELD_TYPE_CUSTOM + 1),
    FIELD("untouched", untouched, FIELD_TYPE_INT),
};
const FieldDef kAssetFields[] = {
    FIELD("effect", effect, FIELD_TYPE_FX),
    FIELD("material", material, FIELD_TYPE_MATERIAL),
    FIELD("sound", sound, FIELD_TYPE_SOUND),
    FIELD("model", model, FIELD_TYPE_XMODEL),
};
#undef FIELD

char copyStore[256];
const char *CopyString(const char *value)
{
    I_strncpyz(copyStore, value, sizeof(copyStore));
    return copyStore;
}

int customCalls;
bool customResult;
bool CustomField(unsigned char *record, const char *value, int type, int offset)
{
    ++customCalls;
    EXPECT_EQ(FIELD_TYPE_CUSTOM + 1, type);
    EXPECT_EQ((int)offsetof(ParsedRecord, custom), offset);
    *(int *)(record + offset) = atoi(value) * 2;
    return customResult;
}

void *const kSentinel = (void *)0x1234;

void ClearRecord(ParsedRecord &r)
{
    memset(&r, 0, sizeof(r));
    r.effect = (EffectDef *)kSentinel;
    r.model = (XModel *)kSentinel;
    r.material = (Material *)kSentinel;
    r.sound = (SoundAliasList *)kSentinel;
    r.untouched = 77;
}

const Dvar *RegisterIntDvar(const char *name)
{
    if (!Dvar_IsInitialized())
        Dvar_Init();
    return Dvar_RegisterInt(name, 0, 0, 2, 0, "test");
}
} // namespace

TEST(ComInfo, ParseFieldTableFillsEachBasicType)
{
    std::string long1024(1500, 'L');
    std::string info = "\\copied\\hello\\text1024\\" + long1024 + "\\text64\\" + std::string(100, 's') +
                       "\\text256\\short\\number\\-42\\flag\\7\\scale\\1.25\\time\\1.5\\custom\\21\\untouched\\";
    ParsedRecord r;
    ClearRecord(r);
    customCalls = 0;
    customResult = true;
    EXPECT_TRUE(Info_ParseFieldTable(&r, kFields, (int)(sizeof(kFields) / sizeof(kFields[0])), info.c_str(),
                                     FIELD_TYPE_CUSTOM + 2, CustomField, CopyString));
    EXPECT_STREQ("hello", r.copied);
    EXPECT_EQ(copyStore, r.copied);
    EXPECT_EQ(std::string(1023, 'L'), r.text1024);
    EXPECT_EQ(std::string(63, 's'), r.text64);
    EXPECT_STREQ("short", r.text256);
    EXPECT_EQ(-42, r.number);
    EXPECT_EQ(1, r.flag);
    EXPECT_FLOAT_EQ(1.25f, r.scale);
    EXPECT_EQ(1500, r.timeMs);
    EXPECT_EQ(42, r.custom);
    EXPECT_EQ(1, customCalls);
    EXPECT_EQ(77, r.untouched);   // an empty value leaves the field alone
}

TEST(ComInfo, ParseFieldTableConversions)
{
    struct Case
    {
        const char *info;
        int flag;
        int timeMs;
    } cases[] = {
        {"\\flag\\0\\time\\0.0015", 0, 1},
        {"\\flag\\-1\\time\\-0.0015", 1, -1},   // truncated toward zero
        {"\\flag\\abc\\time\\2", 0, 2000},
        {"\\flag\\1\\time\\0.25", 1, 250},
    };
    for (const Case &c : cases)
    {
        ParsedRecord r;
        ClearRecord(r);
        r.flag = 55;
        EXPECT_TRUE(Info_ParseFieldTable(&r, kFields, (int)(sizeof(kFields) / sizeof(kFields[0])), c.info,
                                         FIELD_TYPE_CUSTOM + 2, CustomField, CopyString));
        EXPECT_EQ(c.flag, r.flag) << c.info;
        EXPECT_EQ(c.timeMs, r.timeMs) << c.info;
    }
}

TEST(ComInfo, ParseFieldTableCustomFailureAndBadTypes)
{
    ParsedRecord r;
    ClearRecord(r);
    customCalls = 0;
    customResult = false;
    // The custom row fails; the rows after it are not read.
    EXPECT_FALSE(Info_ParseFieldTable(&r, kFields, (int)(sizeof(kFields) / sizeof(kFields[0])),
                                      "\\custom\\1\\untouched\\5\\number\\3", FIELD_TYPE_CUSTOM + 2, CustomField,
                                      CopyString));
    EXPECT_EQ(1, customCalls);
    EXPECT_EQ(3, r.number);
    EXPECT_EQ(77, r.untouched);

    // The custom type at the limit is a drop error.
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] {
        Info_ParseFieldTable(&r, kFields, (int)(sizeof(kFields) / sizeof(kFields[0])), "\\custom\\1",
                             FIELD_TYPE_CUSTOM + 1, CustomField, CopyString);
    }));
    EXPECT_NE(nullptr, strstr(Com_GetErrorMessage(), "Bad field type 13"));

    const FieldDef negative[] = {{"n", 0, -1}};
    EXPECT_TRUE(RaisesError(ERR_DROP, [&] {
        Info_ParseFieldTable(&r, negative, 1, "\\n\\1", FIELD_TYPE_CUSTOM, nullptr, CopyString);
    }));
    // A bad type whose key has no value is never looked at.
    EXPECT_TRUE(Info_ParseFieldTable(&r, negative, 1, "\\other\\1", FIELD_TYPE_CUSTOM, nullptr, CopyString));
}

TEST(ComInfo, ParseFieldTableAssetReferences)
{
    const Dvar *dedicatedDvar = RegisterIntDvar("dedicated");
    const Dvar *connectPaths = RegisterIntDvar("g_connectpaths");
    ASSERT_NE(nullptr, dedicatedDvar);
    ASSERT_NE(nullptr, connectPaths);
    Dvar_SetInt(dedicatedDvar, 0, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(connectPaths, 0, DVAR_SOURCE_INTERNAL);
    const int count = (int)(sizeof(kAssetFields) / sizeof(kAssetFields[0]));
    const char *info = "\\effect\\fx/smoke\\material\\mc/wall\\sound\\step_dirt\\model\\xmodel/tree";

    // No renderer has started: the material is registered here, as its file would give it.
    static Material wall;
    wall.name = "mc/wall";
    int slot;
    if (!Material_FindSlot(wall.name, &slot))
        Material_AddToRegistry(&wall, slot);

    ParsedRecord r;
    ClearRecord(r);
    XModel *model = R_FindOrLoadModel("xmodel/tree");
    bool ok = Info_ParseFieldTable(&r, kAssetFields, count, info, FIELD_TYPE_CUSTOM, nullptr, CopyString);
    EXPECT_EQ(FX_FindOrLoadEffectDef("fx/smoke"), r.effect);
    EXPECT_EQ(Material_Register("mc/wall", 0), r.material);
    EXPECT_EQ(Com_FindSoundAliasList("step_dirt"), r.sound);
    EXPECT_EQ(model, r.model);
    EXPECT_EQ(model != nullptr, ok);   // a missing model fails the parse

    // A dedicated server loads no effects or materials; connecting paths
    // loads no sounds. Models are always loaded.
    Dvar_SetInt(dedicatedDvar, 1, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(connectPaths, 1, DVAR_SOURCE_INTERNAL);
    ClearRecord(r);
    Info_ParseFieldTable(&r, kAssetFields, count, info, FIELD_TYPE_CUSTOM, nullptr, CopyString);
    EXPECT_EQ(kSentinel, (void *)r.effect);
    EXPECT_EQ(kSentinel, (void *)r.material);
    EXPECT_EQ(kSentinel, (void *)r.sound);
    EXPECT_EQ(model, r.model);
    Dvar_SetInt(dedicatedDvar, 0, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(connectPaths, 0, DVAR_SOURCE_INTERNAL);
}

TEST(ComInfo, ParseFieldTableLooksUpSoundsOnlyWhileConnectPathsIsRegisteredAndOff)
{
    // Dvars afresh, so that "g_connectpaths" is not registered.
    Dvar_Shutdown();
    Dvar_Init();
    const FieldDef soundOnly[] = {{"sound", (int32_t)offsetof(ParsedRecord, sound), FIELD_TYPE_SOUND}};
    ParsedRecord r;
    ClearRecord(r);
    EXPECT_TRUE(Info_ParseFieldTable(&r, soundOnly, 1, "\\sound\\step_dirt", FIELD_TYPE_CUSTOM, nullptr, CopyString));
    EXPECT_EQ(kSentinel, (void *)r.sound) << "looked up before the dvar exists";

    const Dvar *connectPaths = RegisterIntDvar("g_connectpaths");
    Dvar_SetInt(connectPaths, 0, DVAR_SOURCE_INTERNAL);
    ClearRecord(r);
    EXPECT_TRUE(Info_ParseFieldTable(&r, soundOnly, 1, "\\sound\\step_dirt", FIELD_TYPE_CUSTOM, nullptr, CopyString));
    EXPECT_EQ(Com_FindSoundAliasList("step_dirt"), r.sound);
    EXPECT_NE(kSentinel, (void *)r.sound);
}

TEST(ComInfo, ParseFieldTableReportsAMissingModelAfterFillingTheRest)
{
    const FieldDef fields[] = {
        {"model", (int32_t)offsetof(ParsedRecord, model), FIELD_TYPE_XMODEL},
        {"number", (int32_t)offsetof(ParsedRecord, number), FIELD_TYPE_INT},
    };
    const char *missing = "xmodel/this_model_does_not_exist_anywhere";
    if (R_FindOrLoadModel(missing))
        GTEST_SKIP() << "the renderer finds every model";
    std::string info = std::string("\\model\\") + missing + "\\number\\9";
    ParsedRecord r;
    ClearRecord(r);
    EXPECT_FALSE(Info_ParseFieldTable(&r, fields, 2, info.c_str(), FIELD_TYPE_CUSTOM, nullptr, CopyString));
    EXPECT_EQ(nullptr, r.model);
    EXPECT_EQ(9, r.number);
}

// A table of many keys finds in each field what Info_ValueForKey finds: the
// first pair of the key without regard to case, over strings with repeated
// keys, empty values, a key left without a value, with and without the
// leading backslash, values long and short, strings at every alignment, and
// beyond the pairs the parse indexes at once.
TEST(ComInfo, ParseFieldTableAgreesWithValueForKeyOnEveryKey)
{
    const char *const names[] = {"fireTime", "FIRETIME", "ammo", "a", "b", "clipName", "x", "longerKeyName"};
    enum
    {
        KEYS = sizeof(names) / sizeof(names[0]),
    };
    FieldDef fields[KEYS];
    static char record[KEYS][256];
    for (int i = 0; i < KEYS; ++i)
        fields[i] = {names[i], i * 256, FIELD_TYPE_STRING_256};
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 300; ++round)
    {
        std::string info = next(2) ? "\\" : "";
        const int pairs = round == 299 ? 1500 : (int)next(12);
        for (int p = 0; p < pairs; ++p)
        {
            std::string key = names[next(KEYS)];
            if (next(3) == 0)
                key[0] = (char)(key[0] ^ 0x20);   // the other case
            std::string value = next(4) ? std::to_string(next(1000)) : std::string();
            if (next(3) == 0)   // a longer value, across the 16-byte steps of the walk
                value += std::string(next(40), (char)('a' + next(26)));
            info += key + "\\" + value;
            if (p + 1 < pairs)
                info += "\\";
        }
        if (next(4) == 0)
            info += (pairs ? "\\" : "") + std::string("b");   // a key without a value
        memset(record, 0, sizeof(record));
        // The string starts at each offset within 16 bytes.
        alignas(16) static char placed[16 + 131072];
        ASSERT_LT(info.size(), sizeof(placed) - 16);
        char *at = placed + round % 16;
        memcpy(at, info.c_str(), info.size() + 1);
        ASSERT_TRUE(Info_ParseFieldTable(record, fields, KEYS, at, FIELD_TYPE_CUSTOM, nullptr, nullptr));
        for (int i = 0; i < KEYS; ++i)
            EXPECT_STREQ(Info_ValueForKey(info.c_str(), names[i]), record[i]) << info << " key " << names[i];
    }
}

namespace
{
// Each call of a custom row: the offset and the value it was given.
std::vector<std::pair<int, std::string>> handlerCalls;
bool RecordHandlerCall(unsigned char *, const char *value, int, int offset)
{
    handlerCalls.emplace_back(offset, value);
    return true;
}
} // namespace

// Rows that share a key, in any case, all get the key's first pair, and the
// handlers run in row order whatever the order of the string.
TEST(ComInfo, ParseFieldTableRowsSharingAKeyTakeItsFirstPairInRowOrder)
{
    const FieldDef fields[] = {
        {"later", 0, FIELD_TYPE_CUSTOM}, {"Key", 1, FIELD_TYPE_CUSTOM}, {"empty", 2, FIELD_TYPE_CUSTOM},
        {"KEY", 3, FIELD_TYPE_CUSTOM},   {"key", 4, FIELD_TYPE_CUSTOM}, {"absent", 5, FIELD_TYPE_CUSTOM},
    };
    handlerCalls.clear();
    unsigned char record[8];
    EXPECT_TRUE(Info_ParseFieldTable(record, fields, 6, "\\kEy\\first\\empty\\\\key\\second\\later\\x\\empty\\late",
                                     FIELD_TYPE_CUSTOM + 1, RecordHandlerCall, nullptr));
    // An empty first pair hides a later one, as Info_ValueForKey answers.
    const std::vector<std::pair<int, std::string>> expected = {{0, "x"}, {1, "first"}, {3, "first"}, {4, "first"}};
    EXPECT_EQ(expected, handlerCalls);
}

namespace
{
// A table built on the stack, as the bullet penetration rows build theirs:
// the same address and the same name pointers, the names' texts rewritten.
void ParseStackTable(const char *prefix, const char *info, float out[2])
{
    char names[2][32];
    FieldDef fields[2];
    for (int i = 0; i < 2; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "%s_%d", prefix, i);
        fields[i] = {names[i], (int32_t)(i * sizeof(float)), FIELD_TYPE_FLOAT};
    }
    ASSERT_TRUE(Info_ParseFieldTable(out, fields, 2, info, FIELD_TYPE_CUSTOM, nullptr, nullptr));
}

int nestedTables;
// Parses more different tables than a thread keeps indexed, while the outer
// parse is under way.
bool ParseOtherTables(unsigned char *, const char *, int, int)
{
    for (int t = 0; t < nestedTables; ++t)
    {
        char name[16];
        snprintf(name, sizeof(name), "inner%d", t);
        const FieldDef inner[] = {{name, 0, FIELD_TYPE_INT}, {"pad", 4, FIELD_TYPE_INT}};
        int values[2] = {0, 0};
        const std::string info = std::string("\\") + name + "\\" + std::to_string(t + 10);
        EXPECT_TRUE(Info_ParseFieldTable(values, inner, 1 + t % 2, info.c_str(), FIELD_TYPE_CUSTOM, nullptr, nullptr));
        EXPECT_EQ(t + 10, values[0]);
    }
    return true;
}
} // namespace

// A table whose rows change between parses, at the same address, is never
// served what an earlier table at that address found.
TEST(ComInfo, ParseFieldTableFollowsATableThatChangesInPlace)
{
    const char *info = "\\small_0\\1\\small_1\\2\\large_0\\3\\large_1\\4";
    for (int round = 0; round < 3; ++round)
    {
        float small[2] = {}, large[2] = {};
        ParseStackTable("small", info, small);
        ParseStackTable("large", info, large);
        EXPECT_EQ(1.0f, small[0]);
        EXPECT_EQ(2.0f, small[1]);
        EXPECT_EQ(3.0f, large[0]);
        EXPECT_EQ(4.0f, large[1]);
    }

    // The same array given other rows: other names, offsets and types.
    FieldDef rows[2] = {{"a", 0, FIELD_TYPE_INT}, {"b", 4, FIELD_TYPE_INT}};
    int values[2] = {};
    ASSERT_TRUE(Info_ParseFieldTable(values, rows, 2, "\\a\\5\\b\\6\\c\\7", FIELD_TYPE_CUSTOM, nullptr, nullptr));
    EXPECT_EQ(5, values[0]);
    EXPECT_EQ(6, values[1]);
    rows[0] = {"c", 0, FIELD_TYPE_INT};
    rows[1] = {"a", 4, FIELD_TYPE_BOOL};
    ASSERT_TRUE(Info_ParseFieldTable(values, rows, 2, "\\a\\5\\b\\6\\c\\7", FIELD_TYPE_CUSTOM, nullptr, nullptr));
    EXPECT_EQ(7, values[0]);
    EXPECT_EQ(1, values[1]);
    // Fewer rows of the same array.
    values[0] = values[1] = 0;
    ASSERT_TRUE(Info_ParseFieldTable(values, rows, 1, "\\a\\5\\b\\6\\c\\8", FIELD_TYPE_CUSTOM, nullptr, nullptr));
    EXPECT_EQ(8, values[0]);
    EXPECT_EQ(0, values[1]);

    // A handler that parses many other tables leaves the outer parse intact.
    const FieldDef outer[] = {
        {"first", 0, FIELD_TYPE_INT}, {"nest", 4, FIELD_TYPE_CUSTOM}, {"last", 8, FIELD_TYPE_INT}};
    int outerValues[3] = {};
    nestedTables = 9;
    EXPECT_TRUE(Info_ParseFieldTable(outerValues, outer, 3, "\\last\\3\\nest\\x\\first\\1", FIELD_TYPE_CUSTOM + 1,
                                     ParseOtherTables, nullptr));
    EXPECT_EQ(1, outerValues[0]);
    EXPECT_EQ(3, outerValues[2]);
}
