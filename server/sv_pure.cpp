// The pure check: a client proves which archives it runs with by naming
// their checksums under a value bound to a nonce of this check alone, so an
// answer seen once (or made up without the archives' list) never passes.
#include "server/sv_local.h"

#include <stdlib.h>
#include <string.h>

#include "net/net.h"
#include "server/sv_pure_local.h"

namespace
{
enum
{
    SV_PURE_MAX_CHECKSUMS = 1024,
};

// A whole decimal integer; false for anything else.
bool SV_ParseChecksum(const char *text, int *out)
{
    if (!text || !text[0])
        return false;
    char *end = nullptr;
    const long value = strtol(text, &end, 10);
    if (!end || *end)
        return false;
    *out = (int)value;
    return true;
}

// The numbers of a blank-separated list, at most max of them.
int SV_SplitChecksums(const char *text, int *out, int max)
{
    int count = 0;
    for (const char *s = text ? text : ""; *s && count < max;)
    {
        while (*s == ' ')
            ++s;
        if (!*s)
            break;
        char word[32];
        int length = 0;
        while (*s && *s != ' ')
        {
            if (length < (int)sizeof(word) - 1)
                word[length++] = *s;
            ++s;
        }
        word[length] = 0;
        if (SV_ParseChecksum(word, &out[count]))
            ++count;
    }
    return count;
}

bool SV_Contains(const int *list, int count, int value)
{
    for (int i = 0; i < count; ++i)
    {
        if (list[i] == value)
            return true;
    }
    return false;
}

// 0 means no check is open, so it is never a nonce.
uint32_t SV_DrawNonce()
{
    uint32_t nonce = 0;
    while (!nonce)
        nonce = SV_RandomChallenge();
    return nonce;
}
}   // namespace

int SV_PureStateOfArguments(uint32_t nonce, int checksumFeed, const char *loadedChecksums,
                            const char *referencedChecksums)
{
    const int argc = Cmd_ServerArgc();
    // "cp", "@", the checksums and the value; without a nonce nothing was asked.
    if (!nonce || argc < 3 || Cmd_ServerArgv(1)[0] != '@')
        return SV_PURE_INVALID;
    const int count = argc - 3;
    if (count < 1 || count > SV_PURE_MAX_CHECKSUMS)
        return SV_PURE_INVALID;
    static int sent[SV_PURE_MAX_CHECKSUMS];
    static int loaded[SV_PURE_MAX_CHECKSUMS];
    static int referenced[SV_PURE_MAX_CHECKSUMS + 2];
    for (int i = 0; i < count; ++i)
    {
        if (!SV_ParseChecksum(Cmd_ServerArgv(2 + i), &sent[i]) || SV_Contains(sent, i, sent[i]))
            return SV_PURE_INVALID;
    }
    const int loadedCount = SV_SplitChecksums(loadedChecksums, loaded, SV_PURE_MAX_CHECKSUMS);
    for (int i = 0; i < count; ++i)
    {
        if (!SV_Contains(loaded, loadedCount, sent[i]))
            return SV_PURE_INVALID;
    }
    // The referenced list ends in its check word, which names no archive.
    const char *afterMark = referencedChecksums ? strchr(referencedChecksums, '@') : nullptr;
    const int referencedCount =
        SV_SplitChecksums(afterMark ? afterMark + 1 : referencedChecksums, referenced, SV_PURE_MAX_CHECKSUMS + 2) -
        (afterMark ? 1 : 0);
    for (int i = 0; i < referencedCount; ++i)
    {
        if (!SV_Contains(sent, count, referenced[i]))
            return SV_PURE_INVALID;
    }
    char value[NET_PURE_VALUE_TEXT_SIZE];
    NET_PureCheckValue(checksumFeed, nonce, sent, count, value);
    if (!value[0] || !NET_PureValuesEqual(value, Cmd_ServerArgv(argc - 1)))
        return SV_PURE_INVALID;
    return SV_PURE_VALID;
}

void SV_BeginPureCheck(ServerClient *cl)
{
    cl->pureState = SV_PURE_UNCHECKED;
    cl->pureNonce = SV_DrawNonce();
    if (Dvar_GetBool("sv_pure"))
        SV_SendServerCommand(cl, 1, "%c %u", NET_PURE_NONCE_COMMAND, cl->pureNonce);
}

void SV_VerifyPure_f(ServerClient *cl)
{
    cl->pureState = SV_PureStateOfArguments(cl->pureNonce, sv.checksumFeed, FS_LoadedZqdPureChecksums(),
                                            FS_ReferencedZqdPureChecksums());
    // One answer per nonce: a replay or a second try meets none.
    cl->pureNonce = 0;
}

void SV_ResetPure_f(ServerClient *cl)
{
    cl->pureState = SV_PURE_UNCHECKED;
}
