// Definition files from readable sources, and their text read back.
#include "tools/defwriter/defwriter.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>

namespace dfw
{
namespace
{
// Carriage return counts as a blank, so Trim also removes the end of a CRLF line. Line feed does
// not; Words tests for it separately.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(const std::string &s)
{
    size_t first = 0;
    while (first < s.size() && IsSpace(s[first]))
        ++first;
    size_t last = s.size();
    while (last > first && IsSpace(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

std::vector<std::string> Words(const std::string &value)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < value.size())
    {
        while (i < value.size() && (IsSpace(value[i]) || value[i] == '\n'))
            ++i;
        size_t start = i;
        while (i < value.size() && !IsSpace(value[i]) && value[i] != '\n')
            ++i;
        if (i > start)
            words.push_back(value.substr(start, i - start));
    }
    return words;
}

// A decimal number: sign, digits, at most one point, an exponent.
bool IsDecimal(const std::string &value, bool integer)
{
    // ParseInt, ParseFloat and ParseTime run this check before the C library's conversion, which
    // by itself would skip leading blanks, ignore trailing text and, for strtod, accept "inf" or
    // hexadecimal.
    size_t i = 0;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < value.size(); ++i)
    {
        char c = value[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point && !integer)
            point = true;
        else
            break;
    }
    // Digits on either side of the point are enough: ".5" and "5." pass, "." and "-" do not.
    if (!digits)
        return false;
    if (!integer && i < value.size() && (value[i] == 'e' || value[i] == 'E'))
    {
        ++i;
        if (i < value.size() && (value[i] == '-' || value[i] == '+'))
            ++i;
        size_t expDigits = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9')
        {
            ++i;
            ++expDigits;
        }
        if (!expDigits)
            return false;
    }
    // Whatever stopped the scan early is still unread here, so "12x" fails, and so does "1.5" when
    // an integer is asked for.
    return i == value.size();
}

// The value's check against its field's type; empty when it reads.
std::string CheckValue(FileKind kind, const Field &field, const std::string &value)
{
    // These characters are refused for every type; ReadFile would take a backslash for a separator
    // and rejects a file with either of the other two.
    if (value.find_first_of("\";\\") != std::string::npos)
        return "the value of " + std::string(field.key) + " holds a double quote, a semicolon or a backslash";
    if (value.find('\n') != std::string::npos)
        return "the value of " + std::string(field.key) + " holds a line break";
    int i;
    float f;
    switch (field.type)
    {
    // A T_BOOL is checked as an integer only, so 2 passes as well as 0 and 1.
    case T_INT:
    case T_BOOL:
        if (!ParseInt(value, &i))
            return std::string(field.key) + " takes a decimal integer, not '" + value + "'";
        return "";
    case T_STRING:
        // The length limit applies to vehicle files alone; strings of other kinds are bounded just
        // by the limit on the whole text.
        if (kind == FILE_VEHICLE && value.size() >= VEHICLE_STRING_SIZE)
            return std::string(field.key) + " holds more than 63 characters";
        return "";
    case T_FLOAT:
    case T_MPH:
    case T_THOUSANDTH:
        if (!ParseFloat(value, &f))
            return std::string(field.key) + " takes a decimal number, not '" + value + "'";
        return "";
    case T_TIME:
        if (!ParseTime(value, &i))
            return std::string(field.key) + " takes seconds as a decimal number, not '" + value + "'";
        return "";
    case T_HIDETAGS:
        if (Words(value).size() > HIDE_TAG_COUNT)
            return std::string(field.key) + " names more than 8 tags";
        return "";
    case T_NOTETRACKMAP:
    {
        // Words alternate between notetrack and sound, so an odd count means that the last
        // notetrack lacks its sound.
        std::vector<std::string> words = Words(value);
        if (words.size() % 2)
            return std::string(field.key) + " holds a notetrack without a sound";
        if (words.size() > 2 * NOTETRACK_COUNT)
            return std::string(field.key) + " holds more than 20 pairs";
        // Steps by two to measure the notetrack names; the sounds between them have no length
        // limit here.
        for (size_t n = 0; n < words.size(); n += 2)
        {
            if (words[n].size() >= 63)
                return std::string(field.key) + ": the notetrack '" + words[n] + "' is 63 characters or longer";
        }
        return "";
    }
    default:
        // A type without a name list is accepted as it is.
        if (EnumNamesFor(field.type) && EnumIndex(field.type, value) < 0)
            return std::string(field.key) + " has no value named '" + value + "'";
        return "";
    }
}
}   // namespace

bool ParseInt(const std::string &value, int *out)
{
    if (!IsDecimal(value, true))
        return false;
    // strtoll reports a number too large for long long through errno, which it never resets
    // itself, so an old error must be cleared first.
    errno = 0;
    long long n = strtoll(value.c_str(), nullptr, 10);
    if (errno || n < -2147483647LL - 1 || n > 2147483647LL)
        return false;
    *out = (int)n;
    return true;
}

std::string FloatText(float value)
{
    char text[64];
    snprintf(text, sizeof(text), "%.9g", (double)value);
    return text;
}

bool ParseFloat(const std::string &value, float *out)
{
    if (!IsDecimal(value, false))
        return false;
    double d = strtod(value.c_str(), nullptr);
    // The bound lies just under the largest float, so the narrowing below cannot overflow. A tiny
    // number may still become 0.
    if (!isfinite(d) || fabs(d) > 3.4e38)
        return false;
    *out = (float)d;
    return true;
}

// Gives whole milliseconds, cut towards zero: "1.2345" becomes 1234.5 and then 1234, "-0.0015"
// becomes -1.
bool ParseTime(const std::string &value, int *out)
{
    if (!IsDecimal(value, false))
        return false;
    // The reader's rule: seconds times 1000 in double, truncated.
    double ms = strtod(value.c_str(), nullptr) * 1000.0;
    // Tested before the cast, since converting a double outside int's range is undefined; "1e999",
    // which reads as infinity, stops here too.
    if (!(ms > -2147483648.0 && ms < 2147483648.0))
        return false;
    *out = (int)ms;
    return true;
}

std::string Value(const Pairs &pairs, const std::string &key)
{
    for (const auto &pair : pairs)
    {
        if (pair.first == key)
            return pair.second;
    }
    return "";
}

// Checks every pair first, then writes them in the order of the key table, whatever order they
// came in. *text changes only on success.
bool WriteFile(FileKind kind, const Pairs &pairs, std::string *text, std::string *error)
{
    std::set<std::string> seen;
    for (const auto &pair : pairs)
    {
        const Field *field = FindField(kind, pair.first);
        if (!field)
        {
            *error = "unknown key '" + pair.first + "'";
            return false;
        }
        if (!seen.insert(pair.first).second)
        {
            *error = "the key '" + pair.first + "' is given twice";
            return false;
        }
        if (pair.second.empty())
        {
            *error = "the key '" + pair.first + "' has no value";
            return false;
        }
        std::string problem = CheckValue(kind, *field, pair.second);
        if (!problem.empty())
        {
            *error = problem;
            return false;
        }
    }
    std::string out = HeaderWord(kind);
    int count;
    const Field *fields = KeyTable(kind, &count);
    // Keeps a key that the table lists more than once from being written more than once.
    std::set<std::string> written;
    for (int i = 0; i < count; ++i)
    {
        if (!seen.count(fields[i].key) || !written.insert(fields[i].key).second)
            continue;
        out += std::string("\\") + fields[i].key + "\\" + Value(pairs, fields[i].key);
    }
    size_t rest = out.size() - strlen(HeaderWord(kind));
    if (rest >= (size_t)TextLimit(kind))
    {
        *error = "the file would hold " + std::to_string(rest) + " bytes after its header word, at most " +
                 std::to_string(TextLimit(kind) - 1) + " are read";
        return false;
    }
    *text = out;
    return true;
}

// Cuts a source into trimmed lines, each split at its first blank: "  speed  40 " gives key
// "speed", value "40" and row "speed  40". A # starts a comment only at the beginning of a line;
// later it belongs to the value.
bool SplitSource(const std::string &name, const std::string &source, std::vector<SourceLine> *lines,
                 std::string *error)
{
    lines->clear();
    int line = 0;
    size_t start = 0;
    while (start < source.size())
    {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        // Counted before blank and comment lines are skipped, so messages give the line's true
        // place in the source.
        ++line;
        std::string row = Trim(source.substr(start, end - start));
        start = end + 1;
        if (row.empty() || row[0] == '#')
            continue;
        if (row.find('\0') != std::string::npos)
        {
            *error = name + ":" + std::to_string(line) + ": the line holds a NUL byte";
            return false;
        }
        size_t gap = 0;
        while (gap < row.size() && !IsSpace(row[gap]))
            ++gap;
        // A line without a blank has gap equal to its size, so its value is empty; that is how a
        // header line comes through, and a key without a value is left for the writer to refuse.
        lines->push_back({line, row.substr(0, gap), Trim(row.substr(gap)), row});
    }
    return true;
}

// Runs the writer on the growing list after each added line, so the first line that breaks a rule
// is the one named, be it a repeated key or the line that exceeds the size limit. On failure *text
// may hold the result of the lines before it.
bool WriteLines(const std::string &name, const std::vector<SourceLine> &lines,
                const std::function<bool(const Pairs &, std::string *, std::string *)> &write, Pairs *pairs,
                std::string *text, std::string *error)
{
    for (size_t i = 1; i < lines.size(); ++i)
    {
        pairs->push_back({lines[i].key, lines[i].value});
        // Checked one line at a time so that the message names the line.
        std::string lineError;
        if (!write(*pairs, text, &lineError))
        {
            *error = name + ":" + std::to_string(lines[i].line) + ": " + lineError;
            return false;
        }
    }
    return true;
}

bool ConvertSource(const std::string &name, const std::string &source, FileKind *kind, std::string *text,
                   std::string *error)
{
    std::vector<SourceLine> lines;
    if (!SplitSource(name, source, &lines, error))
        return false;
    if (lines.empty())
    {
        *error = name + ": no header word (WEAPONFILE, FLAMETABLEFILE or VEHICLEFILE)";
        return false;
    }
    if (lines[0].row == HeaderWord(FILE_WEAPON))
        *kind = FILE_WEAPON;
    else if (lines[0].row == HeaderWord(FILE_FLAME))
        *kind = FILE_FLAME;
    else if (lines[0].row == HeaderWord(FILE_VEHICLE))
        *kind = FILE_VEHICLE;
    else
    {
        *error = name + ":" + std::to_string(lines[0].line) +
                 ": the first line must be WEAPONFILE, FLAMETABLEFILE or VEHICLEFILE";
        return false;
    }
    Pairs pairs;
    if (!WriteLines(name, lines, [kind](const Pairs &p, std::string *t, std::string *e) { return WriteFile(*kind, p, t, e); },
                    &pairs, text, error))
        return false;
    // Needed for a source with only a header, for which WriteLines never calls the writer. Its
    // message carries no file name yet, unlike those from WriteLines.
    if (!WriteFile(*kind, pairs, text, error))
    {
        *error = name + ": " + *error;
        return false;
    }
    return true;
}

// Keeps pairs in file order and, unlike WriteFile, lets empty values and repeated keys through.
// Values are not checked against their field's type.
bool ReadFile(FileKind kind, const std::string &text, Pairs *pairs, std::string *error)
{
    const std::string header = HeaderWord(kind);
    if (text.compare(0, header.size(), header) != 0)
    {
        *error = "the file does not begin with " + header;
        return false;
    }
    std::string rest = text.substr(header.size());
    if (rest.size() >= (size_t)TextLimit(kind))
    {
        *error = "the file holds " + std::to_string(rest.size()) + " bytes after its header word, at most " +
                 std::to_string(TextLimit(kind) - 1) + " are read";
        return false;
    }
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    if (rest.find_first_of(std::string("\";\0", 3)) != std::string::npos)
    {
        *error = "the file holds a double quote, a semicolon or a NUL byte";
        return false;
    }
    pairs->clear();
    // The first separator is optional: "\a\1\b\2" and "a\1\b\2" split into the same two pairs.
    size_t i = !rest.empty() && rest[0] == '\\' ? 1 : 0;
    while (i < rest.size())
    {
        size_t keyEnd = rest.find('\\', i);
        if (keyEnd == std::string::npos)
        {
            *error = "the key '" + rest.substr(i) + "' has no value";
            return false;
        }
        size_t valueEnd = rest.find('\\', keyEnd + 1);
        if (valueEnd == std::string::npos)
            valueEnd = rest.size();
        std::string key = rest.substr(i, keyEnd - i);
        if (!FindField(kind, key))
        {
            *error = "unknown key '" + key + "'";
            return false;
        }
        pairs->push_back({key, rest.substr(keyEnd + 1, valueEnd - keyEnd - 1)});
        // Steps over the separator, so a single backslash at the very end of the file closes the
        // last value and starts no new key.
        i = valueEnd + 1;
    }
    return true;
}
}   // namespace dfw
