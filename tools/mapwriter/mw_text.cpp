// The plain-text description of a map (see mapwriter.h) and the compiled
// map file made from it.
#include "tools/mapwriter/mapwriter.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

namespace mapwriter
{
namespace
{
// The words of a line: quoted texts keep their spaces; '#' outside quotes ends the line.
bool Words(const std::string &line, std::vector<std::string> *words)
{
    // The caller passes the same vector for each line, so the words of the line before must go
    // first.
    words->clear();
    size_t p = 0;
    while (p < line.size())
    {
        // A carriage return counts as a space, so a text with CR LF line ends gives the same words
        // as one with plain line feeds.
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r'))
            ++p;
        // The '#' is looked for only where a word would start: in `a #b` it ends the line, but
        // `a#b` stays one word.
        if (p >= line.size() || line[p] == '#')
            break;
        if (line[p] == '"')
        {
            size_t close = line.find('"', p + 1);
            if (close == std::string::npos)
                return false;
            // The quotes themselves are dropped, so `""` gives an empty word and a quoted
            // statement name reads the same as a bare one.
            words->push_back(line.substr(p + 1, close - p - 1));
            p = close + 1;
            continue;
        }
        size_t start = p;
        while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r')
            ++p;
        words->push_back(line.substr(start, p - start));
    }
    return true;
}

// Reads the numbers of one statement from left to right. A failure only clears `ok`, so a
// statement can read all its fields first and test once at the end.
struct Reader
{
    // Held by reference: the word list must outlive the reader and stay unchanged while it is
    // used. Reading starts at word 1, since word 0 is the statement's name.
    const std::vector<std::string> &w;
    size_t at = 1;
    bool ok = true;

    // A double holds every 32-bit integer exactly, so flag words pass through it without losing
    // bits, which a float would not allow.
    bool Number(const std::string &text, double *out)
    {
        char *end = nullptr;
        *out = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')
                   ? (double)strtoul(text.c_str(), &end, 16)
                   : strtod(text.c_str(), &end);
        // The number must fill the whole word, so `12a` fails. An empty word needs its own test,
        // because there the end pointer already stands on the terminating zero.
        return end && !*end && !text.empty();
    }
    double Next()
    {
        double v = 0;
        if (at >= w.size() || !Number(w[at], &v))
            ok = false;
        // Moves on even after a failure, so reading past the last word also leaves `at` beyond the
        // size.
        ++at;
        return v;
    }
    float F() { return (float)Next(); }
    // Going through int64_t lets a negative number wrap: -1 becomes 0xFFFFFFFF, where a direct
    // cast from a negative double to an unsigned type is undefined.
    uint32_t U() { return (uint32_t)(int64_t)Next(); }
    int32_t I() { return (int32_t)Next(); }
    void Vec(float *v)
    {
        for (int k = 0; k < 3; ++k)
            v[k] = F();
    }
    // True only when each number was good and no word is left over. `brush 0 0 0 0 64 64 8` has 8
    // words, and after seven reads `at` is 8; a ninth word would make this false.
    bool Done() const { return ok && at == w.size(); }
};

std::string Quote(const std::string &text)
{
    return "\"" + text + "\"";
}
} // namespace

// Reads the text line by line, with `block` telling which kinds of line are allowed. Materials are
// referred to by their position in the list, counted from 0, so a material must come before the
// statements that name it, and reordering material lines changes what those numbers mean. On
// failure `*error` is set and `*out` keeps what was read up to that point, so callers should use
// it only after a true result.
bool ParseMapSource(const std::string &text, MapSource *out, std::string *error)
{
    *out = MapSource();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    enum { TOP, MODEL, TERRAIN, ENTITY } block = TOP;
    // Where brush, side and drawn lines go: the world's own list, or the newest model's while a
    // model block is open.
    std::vector<BrushDesc> *brushes = &out->world.brushes;
    std::vector<std::string> words;
    PathNodeDesc entity;   // the keys of the entity block being read
    // Takes `number` by reference, so the message names the line being read when it is called;
    // after the loop that is the last line.
    auto fail = [&](const std::string &message) {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        if (!Words(line, &words))
            return fail("a quoted text is not closed");
        if (words.empty())
            continue;
        const std::string &kind = words[0];
        Reader r{words};
        // Tested before the block branches, since every kind of block closes with this word. An
        // entity key can therefore not be called `end`.
        if (kind == "end")
        {
            if (block == TOP)
                return fail("end without a block");
            if (block == ENTITY)
            {
                out->world.entities += "}\n";
                // With a repeated classname key the last one wins.
                for (const auto &kv : entity.keys)
                    if (kv.first == "classname")
                        entity.classname = kv.second;
                // Path nodes are ordinary entities that are also copied into the path data, in the
                // order their blocks end.
                if (entity.classname.compare(0, 5, "node_") == 0)
                    out->paths.nodes.push_back(entity);
            }
            block = TOP;
            brushes = &out->world.brushes;
            continue;
        }
        if (block == ENTITY)
        {
            if (words.size() != 2)
                return fail("an entity line is a key and a value");
            // Each pair is kept twice: as text for the entity string, and in `entity` so that the
            // end of the block can tell a path node.
            out->world.entities += Quote(words[0]) + " " + Quote(words[1]) + "\n";
            entity.keys.emplace_back(words[0], words[1]);
            continue;
        }
        if (block == TERRAIN)
        {
            if (kind != "tri")
                return fail("a terrain block holds only tri lines");
            TriangleDesc tri;
            for (auto &v : tri.v)
                r.Vec(v);
            if (!r.Done())
                return fail("tri takes three points of three numbers");
            out->world.terrain.back().triangles.push_back(tri);
            continue;
        }
        bool statementOk = true;
        std::string statementError;
        // A true result means the statement was recognised and handled there, even if it was bad;
        // `statementOk` tells the two apart.
        if (ParseDynamicEntityStatement(words, &out->world.entities, &statementOk, &statementError))
        {
            if (!statementOk)
                return fail(statementError);
            continue;
        }
        if (kind == "version")
        {
            out->version = r.U();
            if (!r.Done() || out->version < 6 || out->version > 31)
                return fail("version is a number from 6 to 31");
        }
        else if (kind == "material")
        {
            if (words.size() != 4)
                return fail("material takes a name and two flag words");
            Material m{words[1], 0, 0};
            // Word 1 is the name, so the numbers start at word 2.
            r.at = 2;
            m.surfaceFlags = r.U();
            m.contentFlags = r.U();
            if (!r.Done())
                return fail("bad material flags");
            out->world.materials.push_back(m);
        }
        else if (kind == "brush")
        {
            BrushDesc b{};
            b.material = r.U();
            r.Vec(b.mins);
            r.Vec(b.maxs);
            if (!r.Done())
                return fail("brush takes a material and two points");
            if (b.material >= out->world.materials.size())
                return fail("brush names a material not given before it");
            // Equal values pass, so a brush may be flat along an axis.
            for (int k = 0; k < 3; ++k)
                if (b.mins[k] > b.maxs[k])
                    return fail("a brush's minimum lies above its maximum");
            brushes->push_back(b);
        }
        else if (kind == "side")
        {
            SideDesc s{};
            r.Vec(s.normal);
            s.dist = r.F();
            s.material = r.U();
            if (!r.Done() || brushes->empty())
                return fail("side takes a normal, a distance and a material, after a brush");
            if (s.material >= out->world.materials.size())
                return fail("side names a material not given before it");
            brushes->back().sides.push_back(s);
        }
        else if (kind == "drawn")
        {
            if (words.size() != 2 || brushes->empty())
                return fail("drawn takes a world material name, after a brush");
            // The name is not looked up in the material list. BuildRenderWorld prefers it to the
            // name of the brush's own material.
            brushes->back().drawMaterial = words[1];
        }
        else if (kind == "model")
        {
            if (block != TOP || words.size() != 1)
                return fail("model opens a block of brushes");
            out->world.models.emplace_back();
            // Taken again after each emplace_back, which may move the models and leave an older
            // pointer dangling.
            brushes = &out->world.models.back();
            block = MODEL;
        }
        else if (kind == "terrain")
        {
            TerrainDesc t{};
            t.material = r.U();
            if (!r.Done() || t.material >= out->world.materials.size())
                return fail("terrain takes a material given before it");
            out->world.terrain.push_back(t);
            block = TERRAIN;
        }
        else if (kind == "entity")
        {
            if (words.size() != 1)
                return fail("entity opens a block of keys");
            out->world.entities += "{\n";
            entity = PathNodeDesc();
            block = ENTITY;
        }
        else if (kind == "static")
        {
            if (words.size() != 15)
                return fail("static takes a model, origin, angles, scale and the model's collision box");
            ModelBox box;
            box.name = words[1];
            float origin[3], angles[3];
            r.at = 2;
            r.Vec(origin);
            r.Vec(angles);
            float scale = r.F();
            r.Vec(box.mins);
            r.Vec(box.maxs);
            if (!r.Done())
                return fail("bad numbers in static");
            // A float printed with %g takes about 12 characters, so seven of them and the 44 fixed
            // characters come to about 128 of the 160.
            char values[160];
            snprintf(values, sizeof(values),
                     "\"origin\" \"%g %g %g\"\n\"angles\" \"%g %g %g\"\n\"modelscale\" \"%g\"\n", origin[0],
                     origin[1], origin[2], angles[0], angles[1], angles[2], scale);
            out->world.entities += "{\n\"classname\" \"misc_model\"\n\"model\" " + Quote("xmodel/" + box.name) +
                                   "\n" + values + "}\n";
            // Every static line writes an entity, but a model's box is stored once; the first line
            // that names the model decides it.
            bool known = false;
            for (const ModelBox &b : out->modelBoxes)
                known = known || b.name == box.name;
            if (!known)
                out->modelBoxes.push_back(box);
        }
        else if (kind == "light")
        {
            if (words.size() != 12 && words.size() != 13)
                return fail("light takes a type, origin, direction, radius, two cosines, a rotation limit and a name");
            PrimaryLight l{};
            l.type = (uint8_t)r.U();
            r.Vec(l.origin);
            r.Vec(l.dir);
            l.radius = r.F();
            l.cosOuter = r.F();
            l.cosInner = r.F();
            l.rotationLimit = r.F();
            if (words.size() == 13)
                l.defName = words[12];
            // The optional name is no number, so Done() would not fit here; the word count was
            // checked above and only `ok` matters.
            r.at = words.size();
            if (!r.ok)
                return fail("bad numbers in light");
            out->record.lights.push_back(l);
        }
        else if (kind == "grid" || kind == "burn")
        {
            int32_t *bounds = kind == "grid" ? out->record.gridBounds : out->record.burnBounds;
            for (int i = 0; i < 4; ++i)
                bounds[i] = r.I();
            if (!r.Done())
                return fail(kind + " takes four bounds");
            (kind == "grid" ? out->record.hasGrid : out->record.hasBurnMap) = true;
        }
        else if (kind == "gridcell")
        {
            GridCell c{};
            c.value = (uint16_t)r.U();
            c.a = (uint8_t)r.U();
            c.b = (uint8_t)r.U();
            c.word = r.U();
            if (!r.Done() || !out->record.hasGrid)
                return fail("gridcell takes four numbers, after grid");
            out->record.gridCells.push_back(c);
        }
        else if (kind == "burncell")
        {
            BurnCell c{};
            c.column = r.I();
            c.row = r.I();
            // The count is tested before words[3] is touched. The 64 digits give a bitmap of 32
            // bytes.
            if (words.size() != 4 || !r.ok || words[3].size() != 64 || !out->record.hasBurnMap)
                return fail("burncell takes a column, a row and 64 hexadecimal digits, after burn");
            std::vector<uint8_t> bitmap;
            for (size_t i = 0; i < 64; i += 2)
            {
                char *end = nullptr;
                std::string pair = words[3].substr(i, 2);
                bitmap.push_back((uint8_t)strtoul(pair.c_str(), &end, 16));
                if (!end || *end)
                    return fail("burncell bits are hexadecimal digits");
            }
            // The index is taken before the push, so the first cell refers to bitmap 0.
            c.bitmap = (uint32_t)out->record.burnBitmaps.size();
            out->record.burnBitmaps.push_back(bitmap);
            out->record.burnCells.push_back(c);
        }
        else if (kind == "pathlink")
        {
            // The node numbers are not checked here, so a link may stand before the nodes it
            // joins.
            PathLinkDesc link{};
            link.from = r.U();
            link.to = r.U();
            link.distance = r.F();
            if (!r.Done())
                return fail("pathlink takes two node numbers and a distance");
            out->paths.links.push_back(link);
        }
        else if (kind == "pathvis")
        {
            // Bytes add up over words and lines: `0a ff` appends 10 and 255. A byte may not be
            // split between two words.
            for (size_t i = 1; i < words.size(); ++i)
            {
                const std::string &digits = words[i];
                if (digits.size() % 2)
                    return fail("pathvis takes bytes of two hexadecimal digits");
                for (size_t d = 0; d < digits.size(); d += 2)
                {
                    // The casts matter because isxdigit is undefined for a negative char.
                    if (!isxdigit((unsigned char)digits[d]) || !isxdigit((unsigned char)digits[d + 1]))
                        return fail("pathvis takes bytes of two hexadecimal digits");
                    out->paths.vis.push_back((uint8_t)strtoul(digits.substr(d, 2).c_str(), nullptr, 16));
                }
            }
            out->paths.hasVis = true;
        }
        else
            return fail("unknown statement '" + kind + "'");
    }
    if (block != TOP)
        return fail("a block is not ended");
    std::string graphError;
    // Runs after the loop because nodes, links and visibility bytes may come in any order. It is
    // called even for a map without nodes.
    if (!CompilePathGraph(out->paths, &out->pathGraph, &graphError))
    {
        *error = "path graph: " + graphError;
        return false;
    }
    if (out->world.materials.empty())
        return fail("a map needs a material");
    // Versions below 15 are accepted with fewer lights or none.
    if (out->version >= 15 && out->record.lights.size() < 2)
        return fail("a map needs at least two primary lights");
    return true;
}

// Expects a source filled by ParseMapSource: the path lump comes from the compiled `pathGraph`, so
// later changes to `paths` have no effect here until the graph is compiled again.
std::vector<uint8_t> BuildMapFile(const MapSource &source)
{
    std::vector<Lump> lumps = WorldLumps(BuildWorld(source.world), source.version);
    for (const Lump &l : WorldRecordLumps(source.record, source.version))
        lumps.push_back(l);
    // A map without path nodes gets no path lump at all, not an empty one.
    if (!source.pathGraph.nodes.empty())
        lumps.push_back(PathLump(source.pathGraph));
    // The version picks the container: 19 and up go through BuildDirectory, 18 and below through
    // BuildFixed.
    return source.version >= 19 ? BuildDirectory(source.version, lumps) : BuildFixed(source.version, lumps);
}
} // namespace mapwriter
