// Zone writer: compiled technique sets, the shader compiler's text file
// (format in tools/shadercompiler/shadercompiler.h), as "techset" records.
#include "tools/zonewriter/zw_local.h"

#include <stdlib.h>
#include <string.h>

#include <deque>
#include <map>

namespace
{
// One value for the whole process, not one per zone: the last folder given to
// ZW_SetCompiledTechSetFolder holds until the next call, and it is empty before the first.
std::string zw_compiledTechSetFolder;

// The parse position and the first error. A non-empty error is what stops the line loop in
// ZW_AddCompiledTechSet, so a failing helper needs to do no more than call Fail.
struct CompiledReader
{
    int line = 0;
    std::string error;
    // Returns false in every case so that callers can write "return r.Fail(...)". The first
    // message wins: when Number has already reported a bad value and its caller fails again with a
    // broader text, the precise message stays.
    bool Fail(const std::string &message)
    {
        if (error.empty())
            error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
};

// Takes decimal, or hexadecimal after 0x; a leading zero alone does not mean octal, so "010" is
// 10. *out is written on success only.
bool Number(CompiledReader &r, const std::string &word, uint32_t max, uint32_t *out)
{
    const char *text = word.c_str();
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    {
        text += 2;
        base = 16;
    }
    // strtoull itself would accept a sign and wrap "-1" to a huge value, so signs are refused
    // before the call.
    if (!*text || *text == '-' || *text == '+' || *text == ' ')
        return r.Fail("'" + word + "' is not a number");
    char *end = nullptr;
    unsigned long long value = strtoull(text, &end, base);
    // *end is non-zero when characters are left over, as in "12a". A value too long for 64 bits
    // comes back as the largest one, which is above any 32-bit max and so fails here too.
    if (*end || value > max)
        return r.Fail("'" + word + "' is not a number up to " + std::to_string(max));
    *out = static_cast<uint32_t>(value);
    return true;
}

// Shader code words are bare hexadecimal without 0x. The limit of eight digits keeps the value
// within 32 bits, and the character check leaves strtoul nothing to reject.
bool HexWord(CompiledReader &r, const std::string &word, uint32_t *out)
{
    if (word.empty() || word.size() > 8 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return r.Fail("'" + word + "' is not a hexadecimal word");
    *out = static_cast<uint32_t>(strtoul(word.c_str(), nullptr, 16));
    return true;
}

// count includes the keyword, while the message counts only the values after it. The line must
// have at least one word, since w[0] is read for the message; the line loop skips empty lines
// before they get here.
bool Words(CompiledReader &r, const std::vector<std::string> &w, size_t count)
{
    if (w.size() != count)
        return r.Fail("'" + w[0] + "' takes " + std::to_string(count - 1) + " values, found " +
                      std::to_string(w.size() - 1));
    return true;
}

struct Shader
{
    std::string name;
    bool pixel;
    uint16_t model;
    std::vector<uint32_t> code;
};

// What has been read so far. techniques, stateMaps and materialArgs run in parallel: the
// 'technique' branch grows the three together, and one index serves them all when the set is kept.
struct Reading
{
    // A deque because push_back leaves its existing elements where they are. In a vector, growth
    // could move short strings and leave the c_str() pointers in the descriptions dangling.
    std::deque<std::string> names;            // the descriptions point into these
    std::vector<Shader> shaders;
    std::vector<ZwTechniqueDesc> techniques;
    std::vector<std::vector<std::string>> stateMaps; // per technique, per pass
    std::vector<std::vector<std::pair<uint16_t, uint32_t>>> materialArgs; // per technique: (type, name hash)
    // Counts the lines accepted since the last 'pass'. From 4 on, each argument adds one, so the
    // pass is complete at 4 plus its three argument counts.
    int passStep = 0;                          // 0 statemap, 1 decl, 2 vs, 3 ps, 4 arguments
};

// A state map's name as a file of the state-map folder: a relative path
// without "..", white space or drive letters.
bool SoundStateMapName(const std::string &name)
{
    // Any ".." is refused, also inside a longer name such as "a..b", which keeps the test simple
    // and the path inside the folder.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos)
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above would otherwise be negative
    // and count as white space.
    for (char ch : name)
        if ((unsigned char)ch <= ' ' || ch == '\\' || ch == ':' || ch == 0x7f)
            return false;
    return true;
}

// Finds a shader read earlier in the same text and copies its description into the pass. Vertex
// and pixel shaders are looked up separately, so the two kinds may share a name. A shader must
// come before the pass that uses it.
bool FillShader(CompiledReader &r, Reading &reading, bool pixel, const std::string &name, ZwShaderDesc *desc)
{
    for (const Shader &s : reading.shaders)
        if (s.pixel == pixel && s.name == name)
        {
            desc->present = true;
            desc->pixel = pixel;
            reading.names.push_back(name);
            desc->name = reading.names.back().c_str();
            desc->program = s.code;
            desc->shaderModel = s.model;
            return true;
        }
    return r.Fail(std::string("no ") + (pixel ? "pixel" : "vertex") + " shader '" + name + "' before this pass");
}

// Handles one non-empty line after the header. The check of the pass order runs first and guards
// the branches below it: statemap, decl, vs, ps, arg and literal are reached only with a pass
// open, so they use pass and the back() of the parallel vectors without testing them.
bool ReadLine(CompiledReader &r, Reading &reading, const std::vector<std::string> &w, ZwTechSetDesc *set,
              const std::string &name, bool *ended)
{
    const std::string &kind = w[0];
    ZwTechniqueDesc *technique = reading.techniques.empty() ? nullptr : &reading.techniques.back();
    // The open pass can only be the last one of the last technique. A new 'technique' line has no
    // passes yet, which makes this null until its first 'pass'.
    ZwPassDesc *pass = technique && !technique->passes.empty() ? &technique->passes.back() : nullptr;
    // With argument counts 2, 0 and 1 the pass stays open while passStep is below 7: four fixed
    // lines and three arguments. With no arguments it closes right after 'ps'.
    const bool inPass = pass && reading.passStep < 4 + pass->argCounts[0] + pass->argCounts[1] + pass->argCounts[2];
    // While a pass is open, any line but the expected one is refused, including 'slot',
    // 'technique' and 'end'. A pass can therefore not be cut short, and reaching 'end' means the
    // last pass is complete.
    if (inPass)
    {
        static const char *const steps[] = {"statemap", "decl", "vs", "ps"};
        const char *expected = reading.passStep < 4 ? steps[reading.passStep] : nullptr;
        if (expected ? kind != expected : kind != "arg" && kind != "literal")
            return r.Fail("'" + kind + "' where the pass needs " +
                          (expected ? "'" + std::string(expected) + "'" : std::string("its arguments")));
    }
    else if (kind == "statemap" || kind == "decl" || kind == "vs" || kind == "ps" || kind == "arg" ||
             kind == "literal")
        return r.Fail("'" + kind + "' outside a pass, or past its arguments");

    if (kind == "techset")
    {
        if (!Words(r, w, 2))
            return false;
        if (w[1] != name)
            return r.Fail("the file is the technique set '" + w[1] + "', not '" + name + "'");
        return true;
    }
    if (kind == "shader")
    {
        uint32_t renderer, words;
        if (w.size() < 5 || (w[1] != "vs" && w[1] != "ps"))
            return r.Fail("'shader' takes vs or ps, a name, the renderer and the words");
        if (!Number(r, w[3], 0xFFFF, &renderer) || !Number(r, w[4], 0xFFFF, &words))
            return false;
        // The five leading words are the keyword, the kind, the name, the renderer and the count,
        // so a shader of 3 words needs a line of 8. The test for at least 5 words above keeps the
        // subtraction in the message from going below zero.
        if (words == 0 || w.size() != 5 + words)
            return r.Fail("the shader '" + w[2] + "' names " + std::to_string(words) + " words and holds " +
                          std::to_string(w.size() - 5));
        Shader s{w[2], w[1] == "ps", static_cast<uint16_t>(renderer), std::vector<uint32_t>(words)};
        for (const Shader &other : reading.shaders)
            if (other.pixel == s.pixel && other.name == s.name)
                return r.Fail("the shader '" + s.name + "' is given twice");
        for (uint32_t i = 0; i < words; ++i)
            if (!HexWord(r, w[5 + i], &s.code[i]))
                return false;
        reading.shaders.push_back(std::move(s));
        return true;
    }
    if (kind == "technique")
    {
        uint32_t flags;
        if (!Words(r, w, 3) || !Number(r, w[2], 0xFFFF, &flags))
            return false;
        // Checks the technique that this line closes. The last technique of the text has no such
        // successor, so ZW_AddCompiledTechSet tests them again after the loop.
        if (technique && technique->passes.empty())
            return r.Fail("the technique '" + std::string(technique->name) + "' has no passes");
        for (const ZwTechniqueDesc &t : reading.techniques)
            if (w[1] == t.name)
                return r.Fail("the technique '" + w[1] + "' is given twice");
        ZwTechniqueDesc t;
        t.present = true;
        // The name goes into reading.names first, because w lives only as long as the current line
        // and t.name keeps a pointer.
        reading.names.push_back(w[1]);
        t.name = reading.names.back().c_str();
        t.flags = static_cast<uint16_t>(flags);
        reading.techniques.push_back(t);
        reading.stateMaps.emplace_back();
        reading.materialArgs.emplace_back();
        return true;
    }
    if (kind == "pass")
    {
        uint32_t v[4];
        if (!technique)
            return r.Fail("a pass before any technique");
        if (!Words(r, w, 5))
            return false;
        for (int i = 0; i < 4; ++i)
            if (!Number(r, w[1 + i], 255, &v[i]))
                return false;
        if (technique->passes.size() == 4)
            return r.Fail("a technique has at most 4 passes");
        // Each count may be up to 255 on its own; the sum is what is limited. 40, 20 and 4 pass,
        // 40, 20 and 5 do not.
        if (v[0] + v[1] + v[2] > 64)
            return r.Fail("a pass has at most 64 arguments");
        ZwPassDesc p;
        for (int i = 0; i < 3; ++i)
            p.argCounts[i] = static_cast<uint8_t>(v[i]);
        p.customSamplerFlags = static_cast<uint8_t>(v[3]);
        technique->passes.push_back(p);
        // Restarts the order check for the new pass, which makes 'statemap' the next line
        // accepted.
        reading.passStep = 0;
        return true;
    }
    if (kind == "statemap")
    {
        if (!Words(r, w, 2))
            return false;
        if (!SoundStateMapName(w[1]))
            return r.Fail("'" + w[1] + "' is not a state map's name");
        // One name is added per pass, so the position in this list is the index of the pass in its
        // technique.
        reading.stateMaps.back().push_back(w[1]);
        ++reading.passStep;
        return true;
    }
    if (kind == "decl")
    {
        uint32_t optional, pairs;
        // When Number fails here it has already recorded its own message, and that one is
        // reported. The general text appears for a line that is too short.
        if (w.size() < 3 || !Number(r, w[1], 1, &optional) || !Number(r, w[2], 16, &pairs))
            return r.Fail("'decl' takes the optional-source flag (0 or 1), up to 16 pairs and the pairs");
        // Two words per pair after the first three: 2 pairs make a line of 7 words.
        if (w.size() != 3 + 2 * pairs)
            return r.Fail("the declaration names " + std::to_string(pairs) + " pairs and holds " +
                          std::to_string(w.size() - 3) + " values");
        // MaterialVertexDeclaration (104): 0 pair count, 1 optional source,
        // 2 created (0 in a zone), 4 the 16 (source, destination) pairs, 36
        // the 17 device declarations (null in a zone).
        pass->hasVertexDecl = true;
        // Clearing first leaves zeros in the unused pairs, the created byte and the device
        // declarations. The pairs fill bytes 4 to 35 at most, the sixteenth landing at 34 and 35,
        // just before the declarations at 36.
        memset(pass->vertexDecl, 0, sizeof(pass->vertexDecl));
        pass->vertexDecl[0] = static_cast<uint8_t>(pairs);
        pass->vertexDecl[1] = static_cast<uint8_t>(optional);
        for (uint32_t i = 0; i < pairs; ++i)
        {
            uint32_t source, dest;
            if (!Number(r, w[3 + 2 * i], 9, &source) || !Number(r, w[4 + 2 * i], 13, &dest))
                return false;
            pass->vertexDecl[4 + 2 * i] = static_cast<uint8_t>(source);
            pass->vertexDecl[5 + 2 * i] = static_cast<uint8_t>(dest);
        }
        ++reading.passStep;
        return true;
    }
    if (kind == "vs" || kind == "ps")
    {
        if (!Words(r, w, 2) ||
            !FillShader(r, reading, kind == "ps", w[1], kind == "ps" ? &pass->pixelShader : &pass->vertexShader))
            return false;
        ++reading.passStep;
        return true;
    }
    if (kind == "arg" || kind == "literal")
    {
        const bool literal = kind == "literal";
        uint32_t type, dest;
        // A literal has the keyword, type, destination and four values, hence 7 words; another
        // argument has one value, hence 4.
        if (!Words(r, w, literal ? 7 : 4) || !Number(r, w[1], 7, &type) || !Number(r, w[2], 0xFFFF, &dest))
            return false;
        // Both sides are booleans, so this refuses a literal of another type as well as an 'arg'
        // of type 1 or 7.
        if (literal != (type == 1 || type == 7))
            return r.Fail(literal ? "a literal argument is of type 1 or 7" : "arguments of types 1 and 7 are 'literal'");
        // MaterialShaderArgument (8): 0 type, 2 destination, 4 the value or
        // (types 1 and 7) the four floats it points at.
        ZwPassArgDesc a;
        a.kind = static_cast<uint16_t>(type);
        uint32_t words[4] = {};
        for (int i = 0; i < (literal ? 4 : 1); ++i)
            if (!Number(r, w[3 + i], 0xFFFFFFFFu, &words[i]))
                return false;
        a.dest = static_cast<uint16_t>(dest);
        // The four words are the bit patterns of the floats and are copied unconverted: 0x3F800000
        // becomes 1.0, whereas a plain 1 would give a tiny denormal.
        if (literal)
            memcpy(a.literal, words, 16);
        else
            a.value = words[0];
        // Material constants (0, 6) and textures (2): what a material of the
        // set must expose.
        if (type == 0 || type == 2 || type == 6)
            reading.materialArgs.back().push_back({static_cast<uint16_t>(type), a.value});
        pass->args.push_back(a);
        ++reading.passStep;
        return true;
    }
    if (kind == "slot")
    {
        uint32_t type;
        if (!Words(r, w, 3) || !Number(r, w[1], ZW_TECHNIQUE_COUNT - 1, &type))
            return false;
        if (technique && technique->passes.empty())
            return r.Fail("the technique '" + std::string(technique->name) + "' has no passes");
        int found = -1;
        // Technique names are unique by now, so at most one entry matches.
        for (size_t i = 0; i < reading.techniques.size(); ++i)
            if (w[2] == reading.techniques[i].name)
                found = static_cast<int>(i);
        if (found < 0)
            return r.Fail("no technique '" + w[2] + "' before this slot");
        // type is below ZW_TECHNIQUE_COUNT through the limit given to Number, which keeps this
        // index in range.
        ZwTechniqueDesc &slot = set->techniques[type];
        if (slot.present || slot.sameAs >= 0)
            return r.Fail("the slot " + std::to_string(type) + " is given twice");
        // The first (lowest) slot of a technique writes it; later slots refer to it.
        for (uint32_t earlier = 0; earlier < type; ++earlier)
            if (set->techniques[earlier].present && set->techniques[earlier].name == reading.techniques[found].name)
            {
                slot.sameAs = static_cast<int>(earlier);
                return true;
            }
        // Reached when no lower slot has the technique. Finding it in a higher one means that the
        // lines came as 7, then 3, which would leave the description in the wrong slot.
        for (uint32_t later = type + 1; later < ZW_TECHNIQUE_COUNT; ++later)
            if (set->techniques[later].present && set->techniques[later].name == reading.techniques[found].name)
                return r.Fail("slots of one technique are given in rising order");
        slot = reading.techniques[found];
        return true;
    }
    if (kind == "end")
    {
        if (!Words(r, w, 1))
            return false;
        *ended = true;
        return true;
    }
    return r.Fail("unknown line '" + kind + "'");
}
} // namespace

void ZW_SetCompiledTechSetFolder(const std::string &folder)
{
    zw_compiledTechSetFolder = folder;
}

const std::string &ZW_CompiledTechSetFolder()
{
    return zw_compiledTechSetFolder;
}

// Reads the whole text into local descriptions first and touches the zone only once the parse has
// succeeded, so a bad text adds nothing to it. Then it builds and adds the record, and stores what
// each slot needs for later use under the set's name in zone->compiledSets. On failure it returns
// false with the reason in *error.
bool ZW_AddCompiledTechSet(ZwZone *zone, const char *name, const std::string &text, std::string *error)
{
    CompiledReader r;
    Reading reading;
    ZwTechSetDesc set;
    set.name = name;
    set.share = true;
    bool ended = false, headed = false;
    if (text.find('\0') != std::string::npos)
        r.Fail("the file holds a NUL byte");
    size_t start = 0;
    while (start < text.size() && r.error.empty())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Blank and comment lines count as well, so the number in a message matches the one in an
        // editor.
        ++r.line;
        std::vector<std::string> w;
        size_t i = start;
        while (i < end)
        {
            // Counting the carriage return as white space lets files with CRLF line ends read the
            // same.
            while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
                ++i;
            size_t wordStart = i;
            while (i < end && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                ++i;
            if (i > wordStart)
                w.push_back(text.substr(wordStart, i - wordStart));
        }
        // For a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
        // '#' starts a comment only at the first word of a line; later on it is part of a word.
        // Such lines are skipped before the 'end' test and may follow 'end'.
        if (w.empty() || w[0][0] == '#')
            continue;
        if (ended)
            r.Fail("text after 'end'");
        else if (!headed)
        {
            if (w.size() != 2 || w[0] != "techset-compiled" || w[1] != "2")
                r.Fail("not a compiled technique set (version 2)");
            headed = true;
        }
        else
            ReadLine(r, reading, w, &set, name, &ended);
    }
    if (r.error.empty() && !ended)
        r.Fail("the file ends before 'end'");
    if (r.error.empty())
        for (const ZwTechniqueDesc &t : reading.techniques)
            if (t.passes.empty())
                r.Fail("the technique '" + std::string(t.name) + "' has no passes");
    if (!r.error.empty())
    {
        *error = r.error;
        return false;
    }
    ZwCompiledSet kept;
    kept.record = ZW_BuildTechSet(zone, set, kept.techniques);
    ZW_AddAsset(zone, ZW_TYPE_TECHSET, kept.record);
    // The build and the add report through the zone, so both are checked here, before the set is
    // entered in compiledSets.
    if (!ZW_Error(zone).empty())
    {
        *error = ZW_Error(zone);
        return false;
    }
    for (int slot = 0; slot < ZW_TECHNIQUE_COUNT; ++slot)
    {
        // One step is enough to resolve a shared slot, since sameAs refers to a slot that holds
        // the description itself. Slots 3 and 7 of the example above both end up with the names
        // and arguments of one technique.
        const ZwTechniqueDesc &t = set.techniques[slot].sameAs >= 0 ? set.techniques[set.techniques[slot].sameAs]
                                                                    : set.techniques[slot];
        if (!t.present)
            continue;
        for (size_t i = 0; i < reading.techniques.size(); ++i)
            if (!strcmp(reading.techniques[i].name, t.name))
            {
                kept.techniqueNames[slot] = t.name;
                kept.stateMaps[slot] = reading.stateMaps[i];
                kept.materialArgs[slot] = reading.materialArgs[i];
            }
    }
    zone->compiledSets[name] = kept;
    return true;
}
