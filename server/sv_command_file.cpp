// The command-file reader shared by the loopback client and the movement
// runner: statements line by line, every number checked before use.
#include "server/sv_local.h"

#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{
enum
{
    WORD_SIZE = 64,   // a longer word is no number any statement takes
    MAX_WORDS = 8,    // one more than the longest statement
};

struct Words
{
    int count;   // up to MAX_WORDS; a line with more counts as MAX_WORDS
    char word[MAX_WORDS][WORD_SIZE];
    bool cut[MAX_WORDS];   // longer than a word buffer holds
};

// A newline is not a blank here, because SV_ParseCommandFile has already cut the text into lines.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Works on a range rather than a terminated string and copies each word out, since strtod and
// strtoll need a zero at the end.
void SplitWords(const char *line, const char *end, Words *out)
{
    out->count = 0;
    const char *at = line;
    while (at < end)
    {
        while (at < end && IsBlank(*at))
            ++at;
        const char *start = at;
        while (at < end && !IsBlank(*at))
            ++at;
        // Trailing blanks bring the scan to the end with no word begun; the outer loop then stops.
        if (at == start)
            continue;
        // Tested before the copy, so an eighth word is stored but a ninth never is. A count of 8
        // already fails both the test for 4 words and the test for 7.
        if (out->count == MAX_WORDS)
            return;
        const size_t length = (size_t)(at - start);
        // A word of 64 characters keeps 63 and the terminator, and is then marked as cut.
        const size_t kept = length < WORD_SIZE ? length : WORD_SIZE - 1;
        memcpy(out->word[out->count], start, kept);
        out->word[out->count][kept] = 0;
        // A word with a zero byte inside, or too long to keep, is not a number.
        out->cut[out->count] = kept != length || strlen(out->word[out->count]) != length;
        ++out->count;
    }
}

// A finite number within the range the world's coordinates can take.
bool Number(const Words &w, int i, float *out)
{
    if (w.cut[i])
        return false;
    const char *word = w.word[i];
    char *end = nullptr;
    // strtod sets errno on failure but never clears it, so an old error would refuse a good
    // number.
    errno = 0;
    const double v = strtod(word, &end);
    // The range test is written as a negation so that NaN, which fails every comparison, is
    // refused along with the infinities.
    if (end == word || *end || errno || !(v >= -1e6 && v <= 1e6))
        return false;
    *out = (float)v;
    return true;
}

// A whole number in [low, high], decimal or with 0x hexadecimal.
bool Whole(const Words &w, int i, long long low, long long high, long long *out)
{
    if (w.cut[i])
        return false;
    const char *word = w.word[i];
    char *end = nullptr;
    errno = 0;
    // long long holds the full unsigned 32-bit range even where long has 32 bits.
    const long long v = strtoll(word, &end, 0);
    if (end == word || *end || errno || v < low || v > high)
        return false;
    *out = v;
    return true;
}

bool AddCommand(SvCommandFile *out, const SvFileCommand &command)
{
    if (out->commandCount == out->commandCapacity)
    {
        // Capacity runs 64, 128, 256 and so on.
        const int capacity = out->commandCapacity ? out->commandCapacity * 2 : 64;
        void *grown = realloc(out->commands, (size_t)capacity * sizeof(SvFileCommand));
        if (!grown)
            return false;
        // Stored only once realloc has succeeded; on failure the old array stays in the record for
        // SV_FreeCommandFile to release.
        out->commands = (SvFileCommand *)grown;
        out->commandCapacity = capacity;
    }
    out->commands[out->commandCount++] = command;
    return true;
}

// Always returns false, so a caller can record the fault and fail in one statement. A longer
// message is cut to the fault buffer.
bool Refuse(SvCommandFile *out, const char *fmt, ...) VRN_PRINTF(2, 3);
bool Refuse(SvCommandFile *out, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(out->fault, sizeof(out->fault), fmt, args);
    va_end(args);
    return false;
}

// One statement; false with the fault.
bool ParseStatement(const Words &w, int number, SvCommandFile *out)
{
    const bool origin = !strcmp(w.word[0], "origin");
    if (origin || !strcmp(w.word[0], "angles"))
    {
        Vec3 v;
        // The count is tested first because the words past it still hold text from earlier lines.
        // A repeated origin or angles line replaces the earlier one.
        if (w.count != 4 || !Number(w, 1, &v.x) || !Number(w, 2, &v.y) || !Number(w, 3, &v.z))
            return Refuse(out, "%s takes three numbers", w.word[0]);
        if (out->commandCount)
            return Refuse(out, "%s comes before the first command", w.word[0]);
        if (origin)
        {
            out->hasOrigin = true;
            out->originLine = number;
            out->origin = v;
        }
        else
        {
            out->hasAngles = true;
            out->anglesLine = number;
            out->angles = v;
        }
        return true;
    }
    // Any other first word is taken as a command's time, so a misspelt keyword is reported here or
    // as a bad time.
    if (w.count != 7)
        return Refuse(out, "%s", "a command is: time buttons forward right pitch yaw roll");
    long long time, buttons, forward, right;
    Vec3 angles;
    if (!Whole(w, 0, 0, 0x7fffffff, &time))
        return Refuse(out, "the time is a whole number of ms from 0, not '%s'", w.word[0]);
    if (!Whole(w, 1, 0, 0xffffffffLL, &buttons))
        return Refuse(out, "the buttons are a whole number of 32 bits, not '%s'", w.word[1]);
    if (!Whole(w, 2, -127, 127, &forward) || !Whole(w, 3, -127, 127, &right))
        return Refuse(out, "%s", "the forward and right moves are whole numbers from -127 to 127");
    if (!Number(w, 4, &angles.x) || !Number(w, 5, &angles.y) || !Number(w, 6, &angles.z))
        return Refuse(out, "%s", "the view angles are three numbers of degrees");
    SvFileCommand c;
    memset(&c, 0, sizeof(c));
    c.line = number;
    c.cmd.serverTime = (int)time;
    // Going through uint32_t keeps the bit pattern: 0x80000000 becomes the sign bit of the int.
    c.cmd.buttons = (int)(uint32_t)buttons;
    c.cmd.forwardmove = (int8_t)forward;
    c.cmd.rightmove = (int8_t)right;
    const float a[3] = {angles.x, angles.y, angles.z};
    // Degrees become 16-bit turns that wrap: 90 gives 16384, -90 gives 49152 and 360 gives 0. The
    // million limit in Number keeps the product near 182 million, well inside an int.
    for (int i = 0; i < 3; ++i)
        c.cmd.angles[i] = (int)lrintf(a[i] * 65536.0f / 360.0f) & 0xffff;
    if (!AddCommand(out, c))
        return Refuse(out, "%s", "out of memory for the commands");
    return true;
}
}   // namespace

bool SV_ParseCommandFile(const char *text, int size, SvCommandFile *out)
{
    // The old contents are overwritten, not freed, so a record that still holds commands must go
    // through SV_FreeCommandFile first.
    memset(out, 0, sizeof(*out));
    if (!text || size < 0)
        size = 0;
    const char *const end = text + size;
    const char *at = text;
    int number = 0;
    Words words;
    while (at < end)
    {
        const char *lineEnd = (const char *)memchr(at, '\n', (size_t)(end - at));
        if (!lineEnd)
            lineEnd = end;
        const char *line = at;
        at = lineEnd + 1;
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++number;
        const char *hash = (const char *)memchr(line, '#', (size_t)(lineEnd - line));
        SplitWords(line, hash ? hash : lineEnd, &words);
        if (!words.count)
            continue;
        if (!ParseStatement(words, number, out))
        {
            // Freeing the commands clears the whole record, the fault included, so the message is
            // kept aside and put back afterwards.
            char fault[SV_COMMAND_FAULT_SIZE];
            memcpy(fault, out->fault, sizeof(fault));
            SV_FreeCommandFile(out);
            out->badLine = number;
            memcpy(out->fault, fault, sizeof(fault));
            return false;
        }
    }
    return true;
}

// Clearing the pointer and counts makes a second call harmless and leaves the record ready for
// another read.
void SV_FreeCommandFile(SvCommandFile *file)
{
    free(file->commands);
    memset(file, 0, sizeof(*file));
}
