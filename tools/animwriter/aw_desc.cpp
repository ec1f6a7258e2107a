// Plain-text animation descriptions, for the content of the default game:
// one statement a line, '#' starting a comment.
//   frames <1..65535>          the frame count (default 1)
//   rate <1..1000>             frames per second (default 30)
//   looping                    the animation loops
//   notetrack <name> <frame>   a note at a frame below the frame count
//   delta <x> <y> <z>          root motion in a straight line, from nothing
//                              at the first frame to (x, y, z) at the last
// An animation so described has no bones: it gives a tree its timing, its
// notes and its root motion.
#include "tools/animwriter/animwriter.h"

#include <math.h>
#include <stdlib.h>

#include <sstream>

namespace aw
{
namespace
{
bool Number(const std::string &word, long low, long high, long *out)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    const long value = strtol(word.c_str(), &end, 10);
    if (*end || value < low || value > high)
        return false;
    *out = value;
    return true;
}

bool Real(const std::string &word, float *out)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    const float value = strtof(word.c_str(), &end);
    if (*end || !isfinite(value) || fabsf(value) > 65535.0f)
        return false;
    *out = value;
    return true;
}

// Two 16-bit keys, at the first and the last frame: each component runs
// from 0 to its value.
TransTrack StraightDelta(const float delta[3], int frames)
{
    TransTrack track;
    track.small = 0;
    track.frames = {0, (uint16_t)(frames - 1)};
    TransKey first, last;
    for (int k = 0; k < 3; ++k)
    {
        track.mins[k] = delta[k] < 0 ? delta[k] : 0.0f;
        track.size[k] = fabsf(delta[k]);
        first.q[k] = delta[k] < 0 ? 65535 : 0;
        last.q[k] = delta[k] > 0 ? 65535 : 0;
    }
    track.keys = {first, last};
    return track;
}
} // namespace

bool ParseAnimDescription(const std::string &text, AnimFile *out, std::string *error)
{
    AnimFile file;
    bool hasDelta = false;
    float delta[3] = {0, 0, 0};
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string &message) {
        *error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        long value = 0;
        if (words[0] == "frames")
        {
            if (words.size() != 2 || !Number(words[1], 1, 65535, &value))
                return fail("'frames' takes a count from 1 to 65535");
            file.frameCount = (uint16_t)value;
        }
        else if (words[0] == "rate")
        {
            if (words.size() != 2 || !Number(words[1], 1, 1000, &value))
                return fail("'rate' takes frames per second from 1 to 1000");
            file.frameRate = (int16_t)value;
        }
        else if (words[0] == "looping")
        {
            if (words.size() != 1)
                return fail("'looping' takes no argument");
            file.looping = true;
        }
        else if (words[0] == "notetrack")
        {
            if (words.size() != 3 || !Number(words[2], 0, 65535, &value))
                return fail("'notetrack' takes a name and a frame");
            if (file.notetracks.size() == 255)
                return fail("more than 255 notetracks");
            file.notetracks.push_back(Notetrack{words[1], (uint16_t)value});
        }
        else if (words[0] == "delta")
        {
            if (words.size() != 4 || !Real(words[1], &delta[0]) || !Real(words[2], &delta[1]) ||
                !Real(words[3], &delta[2]))
                return fail("'delta' takes three numbers from -65535 to 65535");
            hasDelta = true;
        }
        else
        {
            return fail("unknown statement '" + words[0] + "'");
        }
    }
    for (const Notetrack &note : file.notetracks)
    {
        if (note.frame >= file.frameCount)
        {
            *error = "notetrack '" + note.name + "' lies past the last frame";
            return false;
        }
    }
    if (hasDelta)
    {
        if (Frames(file) < 2)
        {
            *error = "'delta' needs at least two frames";
            return false;
        }
        file.hasDelta = true;
        file.deltaTrans = StraightDelta(delta, Frames(file));
    }
    *out = file;
    return true;
}
} // namespace aw
