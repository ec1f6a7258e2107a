// Damaged ban lists ("players/ban.txt", edited by hand) for the seeded
// mutation test and the long fuzz runs: a sample list whose last line has no
// line end, one damage at a time, and what a ban or an unban must leave of
// it: a ban added after every earlier line, an unban that removes exactly
// the lines of that name and keeps every other line byte for byte.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace bandamage
{
inline std::string SampleList()
{
    return "5 bad\r\n6 Other\r\n7 BAD\n8 badder\r\n  9 Spaced\r\n10 Last";
}

// Names an unban of a case asks for.
inline const char *const kNames[] = {"Bad", "Other", "Last", "Spaced", "badder"};

inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    const char *const pieces[] = {"\r\n", "\n", "\r",         " ",     "\t", "Bad", "bad ",
                                  "0",    "-1", "2147483648", "1234 ", "^3", "\\"};
    std::string text = good;
    if (!textdamage::CommonEdit(rng, text, rng.Below(5), pieces, 6))
        text += std::string(rng.Below(3000), (char)('a' + rng.Below(26)));
    return text;
}

// The lines of a list, each with its line end if it has one.
inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Whether a line of the list names the player: its guid, the blanks after
// it, then the name alone up to the line's end or the end of the list.
inline bool LineNames(const std::string &line, const std::string &name)
{
    size_t c = 0;
    while (c < line.size() && line[c] >= '!')
        ++c;
    while (c < line.size() && line[c] < '!' && line[c] != '\r' && line[c] != '\n')
        ++c;
    size_t end = c;
    while (end < line.size() && line[end] != '\r' && line[end] != '\n')
        ++end;
    return end - c == name.size() && memchr(line.data() + c, 0, end - c) == nullptr &&
           !I_strnicmp(line.c_str() + c, name.c_str(), (int)name.size());
}

// Empty when the list after a ban holds every line of before, in order and
// unchanged but for a line end added to the last, and one line more.
inline std::string CheckBan(const std::string &before, const std::string &after)
{
    const std::vector<std::string> old = Lines(before);
    const std::vector<std::string> now = Lines(after);
    if (now.size() != old.size() + 1)
        return "the ban is not one line more";
    for (size_t n = 0; n < old.size(); ++n)
    {
        const std::string kept = old[n].substr(0, old[n].find_last_not_of("\r\n") + 1);
        if (now[n].compare(0, kept.size(), kept) != 0)
            return "an earlier line changed: " + old[n];
    }
    return "";
}

// What an unban of name must leave of before, and how many lines it removes.
inline std::string AfterUnban(const std::string &before, const std::string &name, int *removed)
{
    std::string kept;
    *removed = 0;
    for (const std::string &line : Lines(before))
    {
        if (LineNames(line, name))
            ++*removed;
        else
            kept += line;
    }
    return kept;
}
}   // namespace bandamage
