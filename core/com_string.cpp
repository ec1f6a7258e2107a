// Shared text and memory routines. None of them allocates.
#include "core/com_string.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "core/com_error.h"
#include "core/sys_thread.h"

namespace
{
inline int FoldLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

inline int FoldUpper(int c)
{
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

inline bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Formats into dest; -1 when the text did not fit or could not be formatted.
int FormatBounded(char *dest, int size, const char *fmt, va_list args)
{
    // With no room for even a terminator, dest is not touched.
    if (size <= 0)
        return -1;
    int len = vsnprintf(dest, (size_t)size, fmt, args);
    // Terminates the text even with a runtime whose vsnprintf leaves a cut result open.
    dest[size - 1] = 0;
    // A text as long as the buffer counts as cut because the terminator takes one place: 8
    // characters into size 8 leave 7 in dest and return -1.
    if (len < 0 || len >= size)
        return -1;
    return len;
}
} // namespace

// ---------------------------------------------------------------------------
// Formatting

char *va(const char *fmt, ...)
{
    // The calling thread's context holds the ring, so threads do not overwrite each other's
    // results. Indexes run from 0 to 15 and wrap, so a returned text lasts until the sixteenth
    // later call on the same thread reuses its buffer. Anything kept longer must be copied.
    VaTextArea *area = Sys_GetThreadContext()->text;
    int index = area->index & 15;
    char *buf = area->buffers[index];
    area->index = (index + 1) & 15;

    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(buf, sizeof(area->buffers[0]), fmt, args);
    va_end(args);
    buf[sizeof(area->buffers[0]) - 1] = 0;
    if (len < 0 || len >= (int)sizeof(area->buffers[0]))
        Com_Error(ERR_DROP, "Attempted to overrun string in call to va()");
    return buf;
}

int Com_sprintf(char *dest, int size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int len = FormatBounded(dest, size, fmt, args);
    va_end(args);
    return len;
}

int Com_sprintfPos(char *dest, int size, int *pos, const char *fmt, ...)
{
    // A position of size - 1 marks a full buffer. Further calls then return -1 and write nothing,
    // so a caller can chain appends and check at the end.
    if (*pos >= size - 1)
        return -1;
    va_list args;
    va_start(args, fmt);
    int room = size - *pos;
    int len = FormatBounded(dest + *pos, room, fmt, args);
    va_end(args);
    // Both a cut text and an exact fit park the position at the terminator. With size 10 and
    // position 4 the room is 6: five characters return 5 and six return -1, yet the position
    // becomes 9 either way.
    if (len < 0 || len >= room - 1)
        *pos = size - 1;
    else
        *pos += len;
    return len;
}

// ---------------------------------------------------------------------------
// Copy, compare, search, case

void I_strncpyz(char *dest, const char *src, int destsize)
{
    // A null src is copied as an empty string. At most destsize - 1 characters are taken and the
    // rest of dest is not padded, so bytes after the terminator keep their old values.
    if (destsize <= 0)
        return;
    if (!src)
        src = "";
    int i = 0;
    for (; i < destsize - 1 && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

void I_strncat(char *dest, int size, const char *src)
{
    int len = (int)strlen(dest);
    // Passing this check leaves size - len at 1 or more, so the copy can at least write its
    // terminator. The size is that of the whole buffer, not of the space left.
    if (len >= size)
        Com_Error(ERR_FATAL, "I_strncat: already overflowed");
    I_strncpyz(dest + len, src, size - len);
}

int I_strnicmp(const char *s0, const char *s1, int n)
{
    // Null sorts before any string and equals only another null, so sorted lists may hold null
    // names.
    if (!s0 || !s1)
        return s0 == s1 ? 0 : (s0 ? 1 : -1);
    for (int i = 0; i < n; ++i)
    {
        // Bytes are read as unsigned, so those above 127 sort after ASCII. Only A to Z are folded,
        // independent of the locale.
        int c0 = (unsigned char)s0[i];
        int c1 = (unsigned char)s1[i];
        if (c0 != c1)
        {
            c0 = FoldLower(c0);
            c1 = FoldLower(c1);
            if (c0 != c1)
                return c0 < c1 ? -1 : 1;
        }
        // Both characters are equal here, so a zero means that both strings ended together.
        if (!c0)
            return 0;
    }
    return 0;
}

int I_stricmp(const char *s0, const char *s1)
{
    return I_strnicmp(s0, s1, I_STRNICMP_WHOLE);
}

double I_atof(const char *s)
{
    // Powers of ten a double holds exactly: a whole number of at most 15
    // digits divided by one of them is the correctly rounded value, which is
    // what the runtime's reader gives.
    static const double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The fast path gathers the digits as one whole number and scales it once: "-12.50" becomes
    // 1250 with two fraction digits, then 1250 / 100 = 12.5, negated at the end.
    const char *p = s;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    uint64_t whole = 0;
    int significant = 0;
    int fraction = 0;
    bool digits = false;
    for (; (unsigned)(*p - '0') < 10u; ++p)
    {
        digits = true;
        // Leading zeros are not significant digits, so they use up none of the 15.
        if (whole || *p != '0')
        {
            if (++significant > 15)
                return atof(s);
            whole = whole * 10 + (uint64_t)(*p - '0');
        }
    }
    if (*p == '.')
    {
        for (++p; (unsigned)(*p - '0') < 10u; ++p)
        {
            digits = true;
            // Zeros after the point still count here, because they set the divisor: "0.001" is
            // whole 1 with fraction 3. The limit of 22 is the last index of the table.
            if (++fraction > 22)
                return atof(s);
            if (whole || *p != '0')
            {
                if (++significant > 15)
                    return atof(s);
                whole = whole * 10 + (uint64_t)(*p - '0');
            }
        }
    }
    // Leading blanks, exponents, trailing text and strings without digits all go to the runtime's
    // reader from the start of s.
    if (!digits || *p)
        return atof(s);
    // Nine digits or fewer convert as a 32-bit number (one instruction here).
    const double digitsValue = whole < 1000000000u ? (double)(int32_t)whole : (double)(int64_t)whole;
    const double value = fraction ? digitsValue / tens[fraction] : digitsValue;
    // Negating the double rather than the integer keeps the sign of "-0".
    return negative ? -value : value;
}

int I_atoi(const char *s)
{
    const char *p = s;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int value = 0;
    int digits = 0;
    // Characters below '0' wrap to large unsigned values, so one comparison rejects both sides of
    // the digit range, including the terminator.
    for (; (unsigned)(*p - '0') < 10u; ++p)
    {
        // Leading zeros count here. Nine digits reach at most 999999999, so the sum cannot
        // overflow a 32-bit int.
        if (++digits > 9)
            return atoi(s);   // past what nine digits hold: the runtime's overflow rule
        value = value * 10 + (*p - '0');
    }
    if (!digits || *p)
        return atoi(s);
    return negative ? -value : value;
}

int I_strncmp(const char *s0, const char *s1, int n)
{
    // Nulls are ordered as in I_strnicmp.
    if (!s0 || !s1)
        return s0 == s1 ? 0 : (s0 ? 1 : -1);
    for (int i = 0; i < n; ++i)
    {
        int c0 = (unsigned char)s0[i];
        int c1 = (unsigned char)s1[i];
        if (c0 != c1)
            return c0 < c1 ? -1 : 1;
        if (!c0)
            return 0;
    }
    return 0;
}

int I_strcmp(const char *s0, const char *s1)
{
    return I_strncmp(s0, s1, I_STRNICMP_WHOLE);
}

const char *I_stristr(const char *text, const char *part)
{
    int partLen = (int)strlen(part);
    for (const char *p = text; *p; ++p)
    {
        if (!I_strnicmp(p, part, partLen))
            return p;
    }
    // An empty part matches at the first character of a nonempty text inside the loop, so it gets
    // here only when text is empty too.
    return partLen == 0 ? text : nullptr;
}

int I_stricmpwild(const char *pattern, const char *text)
{
    // Greedy matching that returns to the last '*' on a mismatch; that is
    // enough because a later '*' can absorb anything an earlier one could.
    const char *starPattern = nullptr;
    const char *starText = nullptr;
    while (*text)
    {
        // The star is tested before the literal comparison, so a '*' in text cannot use it up as
        // an ordinary character. At first the star absorbs nothing.
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starText = text;
            continue;
        }
        if (*pattern == '?' ||
            (*pattern && FoldLower((unsigned char)*pattern) == FoldLower((unsigned char)*text)))
        {
            ++pattern;
            ++text;
            continue;
        }
        if (starPattern)
        {
            // Lets the last star absorb one more character and retries. With "a*bc" against
            // "abbc", 'c' fails on the second 'b', so matching restarts with "bc" at that 'b' and
            // succeeds.
            pattern = starPattern;
            text = ++starText;
            continue;
        }
        // The result orders like a comparison: a pattern that ended early supplies 0 and gives -1.
        return FoldLower((unsigned char)*pattern) < FoldLower((unsigned char)*text) ? -1 : 1;
    }
    // Stars left at the end match the empty rest. Any other leftover needs a character that text
    // no longer has.
    while (*pattern == '*')
        ++pattern;
    return *pattern ? 1 : 0;
}

char *I_strlwr(char *s)
{
    for (char *p = s; *p; ++p)
        *p = (char)FoldLower((unsigned char)*p);
    return s;
}

char *I_strupr(char *s)
{
    for (char *p = s; *p; ++p)
        *p = (char)FoldUpper((unsigned char)*p);
    return s;
}

// ---------------------------------------------------------------------------
// Colour codes

bool I_IsColorCode(const char *s)
{
    // The second character is read only after a '^', so an empty string is fine here.
    return s[0] == '^' && s[1] >= '0' && s[1] <= '9';
}

int ColorIndex(char c)
{
    // Any character that is not a digit selects color 7.
    return (c >= '0' && c <= '9') ? c - '0' : 7;
}

char *I_CleanStr(char *s)
{
    // Removing a code can join a '^' with a following digit into a new code,
    // so passes repeat until one finds none.
    bool removed;
    do
    {
        removed = false;
        char *d = s;
        // The write position never passes the read position, so compacting in place loses no
        // unread character. "^^112" becomes "^12" in the first pass and "2" in the second.
        for (const char *p = s; *p; ++p)
        {
            if (I_IsColorCode(p))
            {
                ++p;
                removed = true;
            }
            else if (*p >= ' ' && *p <= '~')
            {
                *d++ = *p;
            }
        }
        *d = 0;
    } while (removed);
    return s;
}

int I_DrawStrlen(const char *s)
{
    int count = 0;
    for (const char *p = s; *p; ++p)
    {
        // Both characters of a code are skipped, so "^1Hi" counts 2. A '^' without a digit after
        // it counts as a normal character.
        if (I_IsColorCode(p))
            ++p;
        else
            ++count;
    }
    return count;
}

bool Com_IsWordChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// ---------------------------------------------------------------------------
// Matching names and paths

namespace
{
// Reads one member of a '[...]' set at p: a single character or a range.
// "]]" stands for a ']' member. Returns the position after the member.
const char *ReadSetChar(const char *p, int *c)
{
    // The caller must not be at the end of the set, since one character is consumed without a
    // check.
    if (p[0] == ']' && p[1] == ']')
    {
        *c = ']';
        return p + 2;
    }
    *c = (unsigned char)p[0];
    return p + 1;
}

bool AtSetEnd(const char *p)
{
    // A doubled ']' is a member and does not close the set. The terminator also ends it, which
    // keeps the loops in Com_Filter inside the string.
    return *p == 0 || (p[0] == ']' && p[1] != ']');
}
} // namespace

bool Com_Filter(const char *filter, const char *name)
{
    enum { MAX_PART = 1023 };
    char part[MAX_PART + 1];

    // The filter drives the loop, and matching succeeds once it is used up, whatever remains of
    // name: "ab" accepts "abc".
    while (*filter)
    {
        if (*filter == '*')
        {
            ++filter;
            int len = 0;
            // Collects the literal text up to the next wildcard. '[' does not stop it, so a
            // bracket right after a star's text is searched for literally.
            while (*filter && *filter != '*' && *filter != '?' && len < MAX_PART)
                part[len++] = *filter++;
            part[len] = 0;
            if (len)
            {
                // Takes the first occurrence and goes on behind it. For "*.cfg" and "a.cfg" the
                // part is ".cfg", and name ends at its terminator.
                const char *found = strstr(name, part);
                if (!found)
                    return false;
                name = found + len;
            }
        }
        else if (*filter == '?')
        {
            if (!*name)
                return false;
            ++filter;
            ++name;
        }
        else if (*filter == '[')
        {
            ++filter;
            if (*filter == '[')   // "[[" opens the set as one '['
                ++filter;
            int c = FoldUpper((unsigned char)*name);
            bool found = false;
            while (!AtSetEnd(filter) && !found)
            {
                int lo, hi;
                const char *next = ReadSetChar(filter, &lo);
                // A '-' makes a range only when a member follows it. In "[a-]" it is the last
                // member, so the set matches 'a' or '-'.
                if (*next == '-' && !AtSetEnd(next + 1))
                {
                    next = ReadSetChar(next + 1, &hi);
                    // Both ends are folded like the character itself, so "[a-f]" accepts 'C'.
                    found = c >= FoldUpper(lo) && c <= FoldUpper(hi);
                }
                else
                {
                    found = c == FoldUpper(lo);
                }
                filter = next;
            }
            if (!found || !*name)
                return false;
            // The search stopped at the first hit, so the remaining members are passed over to
            // reach the closing bracket.
            while (!AtSetEnd(filter))
            {
                int ignored;
                filter = ReadSetChar(filter, &ignored);
            }
            if (*filter)   // the closing ']'; an unclosed set ends the filter
                ++filter;
            ++name;
        }
        else
        {
            // An ended name supplies 0, which differs from the nonzero filter character, so name
            // never moves past its terminator.
            if (FoldUpper((unsigned char)*filter) != FoldUpper((unsigned char)*name))
                return false;
            ++filter;
            ++name;
        }
    }
    return true;
}

bool Com_FilterPath(const char *filter, const char *path)
{
    char newFilter[64];
    char newPath[64];
    int i;
    // Colons and backslashes become slashes in both strings, so "maps\a" and "maps/a" compare
    // equal. Only the first 63 characters of each take part.
    for (i = 0; i < 63 && filter[i]; ++i)
        newFilter[i] = (filter[i] == ':' || filter[i] == '\\') ? '/' : filter[i];
    newFilter[i] = 0;
    for (i = 0; i < 63 && path[i]; ++i)
        newPath[i] = (path[i] == ':' || path[i] == '\\') ? '/' : path[i];
    newPath[i] = 0;
    return Com_Filter(newFilter, newPath);
}

int Com_HashKey(const char *string, int maxlen)
{
    uint32_t sum = 0;
    // Weighting by position makes "ab" and "ba" differ. The sum is unsigned so that it wraps on
    // overflow, and the signed char cast gives bytes above 127 the same value with every compiler.
    for (int i = 0; i < maxlen && string[i]; ++i)
        sum += (uint32_t)((int)(signed char)string[i] * (i + 119));
    int32_t hash = (int32_t)sum;
    // The shifts mix high bits into the low ones: "ab" sums to 11543 + 11760 = 23303, and 23303 ^
    // 22 ^ 0 = 23313. The result can be negative, so it is no table index as it stands.
    return hash ^ (hash >> 10) ^ (hash >> 20);
}

// ---------------------------------------------------------------------------
// Paths

const char *Com_GetExtension(const char *path)
{
    const char *end = path + strlen(path);
    // Searches backwards so that the last dot wins, and a separator stops it before a dot in a
    // directory name. The result includes the dot and points at the terminator when there is no
    // extension, never null. Unlike in Com_DefaultExtension, a dot in first place counts.
    for (const char *p = end; p != path;)
    {
        --p;
        if (IsPathSeparator(*p))
            break;
        if (*p == '.')
            return p;
    }
    return end;
}

void Com_DefaultExtension(char *path, int size, const char *extension)
{
    int len = (int)strlen(path);
    // The first character is never taken for the extension's dot.
    for (int i = len - 1; i > 0; --i)
    {
        if (IsPathSeparator(path[i]))
            break;
        if (path[i] == '.')
            return;
    }
    // The whole path is kept; only the extension may be cut by the size.
    if (len < size)
        I_strncpyz(path + len, extension, size - len);
}

bool Com_NameWithDefaultExtension(char *out, int size, const char *name, const char *extension)
{
    const size_t length = strlen(name);
    if (length >= (size_t)size)
        return false;
    memcpy(out, name, length + 1);
    Com_DefaultExtension(out, size, extension);
    const size_t got = strlen(out);
    // Detects an extension cut by the size: with size 8, "maps" and ".cfg" give "maps.cf", whose
    // length 7 is neither 4 nor 8, so the result is false.
    return got == length || got == length + strlen(extension);
}

void Com_GetImagePath(const char *imageName, char *path)
{
    const char *prefix = "images/";
    const char *suffix = ".zqi";
    // The path buffer must hold COM_IMAGE_PATH_LEN characters, one of them for the terminator.
    if (strlen(prefix) + strlen(imageName) + strlen(suffix) > COM_IMAGE_PATH_LEN - 1)
    {
        Com_Error(ERR_DROP, "filepath '%s%s%s' is longer than %i characters", prefix, imageName, suffix,
                  COM_IMAGE_PATH_LEN - 1);
    }
    Com_sprintf(path, COM_IMAGE_PATH_LEN, "%s%s%s", prefix, imageName, suffix);
}

bool Com_IsXModelPath(const char *name)
{
    // Index 6 is read only after six characters matched, so it is at most the terminator. "xmodel"
    // alone and "xmodels/a" are both refused.
    return !I_strnicmp(name, "xmodel", 6) && IsPathSeparator(name[6]);
}

// ---------------------------------------------------------------------------
// Byte order

namespace
{
int16_t ShortSwap(int16_t v)
{
    uint16_t u = (uint16_t)v;
    // The shift is done in int and leaves extra high bits, which the inner cast removes: 0x1234
    // gives 0x123412, cut to 0x3412.
    return (int16_t)(uint16_t)((u >> 8) | (u << 8));
}

int16_t ShortNoSwap(int16_t v)
{
    return v;
}

uint32_t SwapBytes32(uint32_t u)
{
    // Reverses all four bytes: 0x11223344 becomes 0x44332211.
    return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

int32_t LongSwap(int32_t v)
{
    return (int32_t)SwapBytes32((uint32_t)v);
}

int32_t LongNoSwap(int32_t v)
{
    return v;
}

uint32_t ULongSwap(uint32_t v)
{
    return SwapBytes32(v);
}

uint32_t ULongNoSwap(uint32_t v)
{
    return v;
}

int64_t Long64Swap(int64_t v)
{
    uint64_t u = (uint64_t)v;
    // Each half is reversed and the halves trade places, which reverses all eight bytes.
    return (int64_t)(((uint64_t)SwapBytes32((uint32_t)u) << 32) | SwapBytes32((uint32_t)(u >> 32)));
}

int64_t Long64NoSwap(int64_t v)
{
    return v;
}

float FloatSwap(float v)
{
    uint32_t u;
    // The bytes are copied through an integer because the bit pattern is to be swapped, not the
    // numeric value converted.
    memcpy(&u, &v, sizeof(u));
    u = SwapBytes32(u);
    memcpy(&v, &u, sizeof(v));
    return v;
}

float FloatNoSwap(float v)
{
    return v;
}
} // namespace

// The initial values suit a little-endian host, so the pointers can be called before any of the
// setup functions. A big-endian host must run Swap_InitForHost first.
int16_t (*BigShort)(int16_t) = ShortSwap;
int16_t (*LittleShort)(int16_t) = ShortNoSwap;
int32_t (*BigLong)(int32_t) = LongSwap;
int32_t (*LittleLong)(int32_t) = LongNoSwap;
uint32_t (*LittleULong)(uint32_t) = ULongNoSwap;
int64_t (*LittleLong64)(int64_t) = Long64NoSwap;
float (*LittleFloat)(float) = FloatNoSwap;

void Swap_Init()
{
    BigShort = ShortSwap;
    LittleShort = ShortNoSwap;
    BigLong = LongSwap;
    LittleLong = LongNoSwap;
    LittleULong = ULongNoSwap;
    LittleLong64 = Long64NoSwap;
    LittleFloat = FloatNoSwap;
}

void Swap_InitSwapped()
{
    BigShort = ShortNoSwap;
    LittleShort = ShortSwap;
    BigLong = LongNoSwap;
    LittleLong = LongSwap;
    LittleULong = ULongSwap;
    LittleLong64 = Long64Swap;
    LittleFloat = FloatSwap;
}

void Swap_InitForHost()
{
    const unsigned char bytes[2] = {1, 0};
    uint16_t word;
    memcpy(&word, bytes, sizeof(word));
    // The bytes 1, 0 read as a word give 1 on a little-endian host and 256 on a big-endian one.
    if (word == 1)
        Swap_Init();
    else
        Swap_InitSwapped();
}

// ---------------------------------------------------------------------------
// Calendar time and memory fill

int Com_RealTime(ComTime *out)
{
    time_t t = time(nullptr);
    if (out)
    {
        // The runtime keeps localtime's result per thread.
        const struct tm *tms = localtime(&t);
        if (tms)
        {
            // The fields keep the C library's bases: months count from 0 and years from 1900, so
            // March 2024 is stored as 2 and 124.
            out->tm_sec = tms->tm_sec;
            out->tm_min = tms->tm_min;
            out->tm_hour = tms->tm_hour;
            out->tm_mday = tms->tm_mday;
            out->tm_mon = tms->tm_mon;
            out->tm_year = tms->tm_year;
            out->tm_wday = tms->tm_wday;
            out->tm_yday = tms->tm_yday;
            out->tm_isdst = tms->tm_isdst;
        }
        else
        {
            memset(out, 0, sizeof(*out));
        }
    }
    // The time in seconds is returned even when out is null or the local time could not be worked
    // out.
    return (int)t;
}

void Com_Memset4(void *dest, uint32_t value, int count)
{
    unsigned char *d = (unsigned char *)dest;
    // The count is in 4-byte words, not bytes. Copying with memcpy lets dest have any alignment.
    for (int i = 0; i < count; ++i)
        memcpy(d + 4 * i, &value, 4);
}

void Com_Memset(void *dest, int value, int size)
{
    unsigned char *d = (unsigned char *)dest;
    unsigned char b = (unsigned char)value;
    if (size > 7)
    {
        // Repeats the byte in all four places: 0xAB becomes 0xABABABAB.
        uint32_t word = b * 0x01010101u;
        Com_Memset4(d, word, size >> 2);
        // The pointer must advance before size is reduced to the tail. For 11 bytes, two words
        // fill 8, d moves by 8 and the loop below writes the last 3.
        d += size & ~3;
        size &= 3;
    }
    for (int i = 0; i < size; ++i)
        d[i] = b;
}
