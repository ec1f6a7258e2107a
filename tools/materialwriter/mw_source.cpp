// Material descriptions as text. One block per material:
//
//   material <name>                   the stored name, without a kind prefix
//     gameFlags <n>                   u8
//     sortKey <n>                     0 to 63
//     atlas <rows> <columns>          u8 each
//     materialFlags <n>               u16
//     surfaceFlags <n>                u32 (surface type in bits 20 to 24)
//     surfaceType <n>                 0 to 31, into bits 20 to 24
//     stateBits <word0> <word1>       u32 each
//     techniqueSet <name>             without the kind's prefix (required)
//     texture <sampler> <samplerState> <semantic> <image>
//     water <sampler> <samplerState> <sizeCode> <v0> ... <v5>
//     constant <name> <x> <y> <z> <w>
//   end
//
// Numbers are decimal or 0x hexadecimal; water values with a '.' or an
// exponent are floats stored as their bits. '#' starts a comment.
#include "tools/materialwriter/materialwriter.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <set>
#include <sstream>

namespace
{
// Turns material descriptions into MwMaterial records, one line at a time. Mw_ParseMaterials cuts
// comments, splits a line into words and picks a branch by the first word; the helpers here check
// and convert single words. A failing helper writes the message with the current line number and
// returns false, which is passed straight up, so parsing stops at the first fault. Finished blocks
// gather in a local list that reaches the caller only when the whole text has passed.
struct Parser
{
    // Number of the line being read, counted from 1; it goes into each message made by Fail.
    int line = 0;
    std::string *error = nullptr;

    // The constant false lets a caller report and leave in one statement. error must be set before
    // the first call.
    bool Fail(const std::string &what)
    {
        *error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool Unsigned(const std::string &text, uint64_t high, const char *what, uint64_t *out)
    {
        // strtoull accepts a sign and would wrap "-1" to a huge value, so signed text is refused
        // before it is converted.
        if (text.empty() || text[0] == '-' || text[0] == '+')
            return Fail(std::string("'") + text + "' is not a number for " + what);
        char *end = nullptr;
        // strtoull sets errno only when it fails, so an old value has to be cleared for the test
        // below to mean anything.
        errno = 0;
        const unsigned long long v = strtoull(text.c_str(), &end, 0);
        // A character left at end catches text such as "12x"; errno catches values that do not fit
        // 64 bits.
        if (*end || errno)
            return Fail(std::string("'") + text + "' is not a number for " + what);
        if (v > high)
            return Fail(std::string(what) + " " + text + " is above " + std::to_string(high));
        *out = v;
        return true;
    }

    // The cast loses nothing as long as high fits T, so a caller passes 0xFF for a byte and 0xFFFF
    // for a u16. On failure *out keeps its old value.
    template <typename T> bool Number(const std::string &text, uint64_t high, const char *what, T *out)
    {
        uint64_t v;
        if (!Unsigned(text, high, what, &v))
            return false;
        *out = T(v);
        return true;
    }

    bool Float(const std::string &text, const char *what, float *out)
    {
        char *end = nullptr;
        errno = 0;
        const float v = strtof(text.c_str(), &end);
        // Empty text needs its own test, since strtof then stops at the terminator just as it does
        // after a full number. strtof also reads "inf" and "nan", which isfinite turns away.
        if (text.empty() || *end || errno || !std::isfinite(v))
            return Fail(std::string("'") + text + "' is not a number for " + what);
        *out = v;
        return true;
    }

    // Gives the 32 bits to store, from either an integer or a float. "1" gives the integer 1,
    // while "1.0" gives 0x3F800000.
    bool Word(const std::string &text, const char *what, uint32_t *out)
    {
        // compare returns 0 on a match, so hexadecimal text skips the float branch: the E in
        // "0x1E" is a digit there and the result is 30.
        if (text.find_first_of(".eE") != std::string::npos && text.compare(0, 2, "0x") && text.compare(0, 2, "0X"))
        {
            float f;
            if (!Float(text, what, &f))
                return false;
            // Copies the bits as they are; an assignment would convert 1.0 to the integer 1.
            memcpy(out, &f, 4);
            return true;
        }
        return Number(text, 0xFFFFFFFFu, what, out);
    }
};

// The slash is part of the match, so "mc/wall" is caught while "metal/wall" is an ordinary name in
// a folder.
bool HasKindPrefix(const std::string &name)
{
    for (const char *p : {"m/", "mc/", "w/", "wc/"})
        if (name.compare(0, strlen(p), p) == 0)
            return true;
    return false;
}

// The name becomes the path "materials/<name>": nothing that leaves that folder.
bool SafeName(const std::string &name)
{
    // A leading slash would make the path absolute; backslash and colon are separators or drive
    // marks on some systems.
    if (name.empty() || name[0] == '/' || name.find_first_of("\\:") != std::string::npos)
        return false;
    // Checks the name folder by folder: "a/../b" fails at its second part and "a//b" at the empty
    // one.
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    // getline gives no empty part after a final slash, so "a/" passes the loop and has to be
    // caught here.
    return name.back() != '/';
}
} // namespace

// Appends to *out and leaves what it already holds. On failure *out is unchanged and *error says
// why. Repeated names are looked for within this text, not among the materials already in *out.
bool Mw_ParseMaterials(const std::string &text, std::vector<MwMaterial> *out, std::string *error)
{
    Parser p;
    p.error = error;
    std::vector<MwMaterial> result;
    std::set<std::string> names;
    MwMaterial cur;
    bool open = false, hasSet = false;
    // Line of the block's 'material' word, kept so that a missing 'end' can be reported where the
    // block began.
    int openLine = 0;
    // Names used in the current block. They are two sets, so a constant may share its name with a
    // sampler.
    std::set<std::string> samplers, constants;

    std::stringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw))
    {
        // Counted before blank lines are skipped, so the numbers match the text.
        ++p.line;
        // The cut is made wherever '#' stands, even inside a word, so no name can contain one.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.resize(hash);
        std::stringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty())
            continue;
        const std::string &key = w[0];
        const size_t args = w.size() - 1;
        // Requires the exact number of values. It has to run before w[1] and later words are read;
        // the branches rely on || stopping at its failure.
        auto Need = [&](size_t n) {
            if (args == n)
                return true;
            return p.Fail("'" + key + "' takes " + std::to_string(n) + " value(s), not " + std::to_string(args));
        };

        if (key == "material")
        {
            if (open)
                return p.Fail("'material' inside the block of '" + cur.name + "' (line " + std::to_string(openLine) +
                              "), which has no 'end'");
            if (!Need(1))
                return false;
            if (HasKindPrefix(w[1]))
                return p.Fail("material '" + w[1] + "': give the stored name, without its kind's prefix");
            if (!SafeName(w[1]))
                return p.Fail("material name '" + w[1] + "' is not a plain file name");
            // insert reports false in second when the name is already there.
            if (!names.insert(w[1]).second)
                return p.Fail("material '" + w[1] + "' is described twice");
            // Starts from the defaults so that nothing carries over from the block before.
            cur = MwMaterial();
            cur.name = w[1];
            open = true;
            hasSet = false;
            openLine = p.line;
            samplers.clear();
            constants.clear();
            continue;
        }
        if (!open)
            return p.Fail("'" + key + "' outside a material block");
        if (key == "end")
        {
            if (!Need(0))
                return false;
            if (!hasSet)
                return p.Fail("material '" + cur.name + "' has no techniqueSet");
            // Stores a copy, which leaves cur free to be reset by the next block.
            result.push_back(cur);
            open = false;
        }
        else if (key == "gameFlags")
        {
            if (!Need(1) || !p.Number(w[1], 0xFF, "gameFlags", &cur.gameFlags))
                return false;
        }
        else if (key == "sortKey")
        {
            if (!Need(1) || !p.Number(w[1], 63, "sortKey", &cur.sortKey))
                return false;
        }
        else if (key == "atlas")
        {
            if (!Need(2) || !p.Number(w[1], 0xFF, "atlas rows", &cur.atlasRows) ||
                !p.Number(w[2], 0xFF, "atlas columns", &cur.atlasColumns))
                return false;
        }
        else if (key == "materialFlags")
        {
            if (!Need(1) || !p.Number(w[1], 0xFFFF, "materialFlags", &cur.materialFlags))
                return false;
        }
        else if (key == "surfaceFlags")
        {
            if (!Need(1) || !p.Number(w[1], 0xFFFFFFFFu, "surfaceFlags", &cur.surfaceFlags))
                return false;
        }
        else if (key == "surfaceType")
        {
            uint32_t type;
            if (!Need(1) || !p.Number(w[1], 31, "surfaceType", &type))
                return false;
            // Replaces bits 20 to 24 and keeps the rest: type 5 puts in 0x500000. A surfaceFlags
            // line sets the whole word, so one that follows surfaceType replaces the type as well.
            cur.surfaceFlags = (cur.surfaceFlags & ~(0x1Fu << 20)) | (type << 20);
        }
        else if (key == "stateBits")
        {
            if (!Need(2) || !p.Number(w[1], 0xFFFFFFFFu, "stateBits", &cur.stateBits[0]) ||
                !p.Number(w[2], 0xFFFFFFFFu, "stateBits", &cur.stateBits[1]))
                return false;
        }
        else if (key == "techniqueSet")
        {
            if (!Need(1))
                return false;
            if (hasSet)
                return p.Fail("material '" + cur.name + "' has a second techniqueSet");
            cur.techniqueSet = w[1];
            hasSet = true;
        }
        else if (key == "texture" || key == "water")
        {
            const bool water = key == "water";
            // Water takes nine values: sampler, sampler state, size code and six words. A texture
            // takes four.
            if (!Need(water ? 9 : 4))
                return false;
            MwTexture t;
            t.sampler = w[1];
            if (!p.Number(w[2], 0xFF, "samplerState", &t.samplerState))
                return false;
            if (water)
            {
                // Mw_WriteMaterial tests for this semantic to write a water definition in place of
                // an image name.
                t.semantic = 11;
                if (!p.Number(w[3], 0xFFFF, "the water size code", &t.water.sizeCode))
                    return false;
                for (int k = 0; k < 6; ++k)
                    if (!p.Word(w[4 + size_t(k)], "a water value", &t.water.values[k]))
                        return false;
            }
            else
            {
                if (!p.Number(w[3], 0xFF, "semantic", &t.semantic))
                    return false;
                // Let through, it would make the writer emit a water definition that the text
                // never gave.
                if (t.semantic == 11)
                    return p.Fail("semantic 11 is a water surface: describe it with 'water'");
                t.image = w[4];
            }
            // Texture and water lines share this set, so a sampler can be bound once in a block,
            // whichever kind it is.
            if (!samplers.insert(t.sampler).second)
                return p.Fail("material '" + cur.name + "' names sampler '" + t.sampler + "' twice");
            // Tested before the push: the 255th texture is still taken and the 256th is refused.
            if (cur.textures.size() == 255)
                return p.Fail("material '" + cur.name + "' has more than 255 textures");
            cur.textures.push_back(t);
        }
        else if (key == "constant")
        {
            if (!Need(5))
                return false;
            MwConstant c;
            c.name = w[1];
            for (int k = 0; k < 4; ++k)
                if (!p.Float(w[2 + size_t(k)], "a constant", &c.value[k]))
                    return false;
            if (!constants.insert(c.name).second)
                return p.Fail("material '" + cur.name + "' names constant '" + c.name + "' twice");
            if (cur.constants.size() == 255)
                return p.Fail("material '" + cur.name + "' has more than 255 constants");
            cur.constants.push_back(c);
        }
        else
        {
            return p.Fail("unknown keyword '" + key + "'");
        }
    }
    if (open)
    {
        // The text has ended, so the message is pointed back at the line that opened the block.
        p.line = openLine;
        return p.Fail("material '" + cur.name + "' has no 'end'");
    }
    // Reached by text that is blank or all comments; no line is at fault, so the message carries
    // no number.
    if (result.empty())
    {
        *error = "the source describes no material";
        return false;
    }
    out->insert(out->end(), result.begin(), result.end());
    return true;
}
