// Zone writer text descriptions: one asset a line, data files relative to the
// description.
#include "tools/zonewriter/zw_local.h"

#include "tools/defwriter/defwriter.h"
#include "tools/tool_files.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <map>
#include <set>
#include <utility>

namespace
{

// The state of one description while it is read. ZW_ReadSourceText makes it and hands it to the
// handler of each line, and what one line leaves for later ones goes through it or through the
// zone. Line order therefore matters: the state map folder, the animation types and the accuracy
// graphs must be set before a line that uses them.
struct SourceContext
{
    ZwZone *zone;
    std::string path;
    // Either empty or ending in a separator, as FolderOf returns it, so a relative path can be
    // appended directly.
    std::string folder;
    int line;
    // May be null, in which case the data files read are not recorded.
    std::vector<std::string> *dependencies;
    // Keyed by type and name together, so an image and a material may share a name but two images
    // may not.
    std::set<std::pair<int, std::string>> names;
    std::string error;
    std::vector<std::string> animTypes;   // of the rawfile "mp/playeranimtypes.txt", once given
    bool hasStateMapFolder = false;
    std::string stateMapFolder;           // of the "statemaps" line, relative to the source
    std::map<std::string, ZwStateMap> stateMaps; // read so far, by path
    std::map<std::string, std::string> accuracyGraphs;   // the rawfiles "accuracy/...", by name
};

// Keeps the first message and drops later ones, so the most precise report, made deepest in the
// calls, survives while the callers unwind. It returns false in all cases, which lets a handler
// end with "return Fail(...)" or "ok || Fail(...)". The place goes in front, as in "a.txt:12:
// message".
bool Fail(SourceContext &c, const std::string &message)
{
    if (c.error.empty())
        c.error = c.path + ":" + std::to_string(c.line) + ": " + message;
    return false;
}

// Splits a line into words; "..." groups a word with \" \\ \n \t escapes and
// '#' outside quotes starts a comment.
bool SplitLine(SourceContext &c, const std::string &line, std::vector<std::string> *words)
{
    size_t i = 0;
    while (i < line.size())
    {
        char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r')
        {
            ++i;
            continue;
        }
        // Reached where a word would start, so a '#' inside a bare word belongs to it: "a#b" is
        // one word, while "a #b" is the word "a" and a comment.
        if (ch == '#')
            break;
        std::string word;
        if (ch == '"')
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                ch = line[i++];
                if (ch == '"')
                {
                    closed = true;
                    break;
                }
                if (ch != '\\')
                {
                    word += ch;
                    continue;
                }
                // A backslash that ends the line has nothing to escape; closed is still false, so
                // this is reported as an unclosed text.
                if (i >= line.size())
                    break;
                char esc = line[i++];
                switch (esc)
                {
                case 'n': word += '\n'; break;
                case 't': word += '\t'; break;
                case '"': word += '"'; break;
                case '\\': word += '\\'; break;
                default:
                    return Fail(c, std::string("unknown escape '\\") + esc + "' in a quoted text");
                }
            }
            if (!closed)
                return Fail(c, "quoted text is not closed");
            // Refuses "a"b, which would otherwise turn silently into two words.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                return Fail(c, "a quoted text must be followed by a space or the end of the line");
        }
        else
        {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            {
                if (line[i] == '"')
                    return Fail(c, "a quote inside a word; quote the whole word");
                word += line[i++];
            }
        }
        // A quoted "" is pushed as an empty word and counts as an argument. That allows an empty
        // localized text, while CheckName refuses an empty name.
        words->push_back(word);
    }
    return true;
}

// Keeps the separator: "maps/a.txt" gives "maps/" and "a.txt" gives an empty string.
std::string FolderOf(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DataPath(const SourceContext &c, const std::string &relative)
{
    // A leading slash or backslash, or a colon in second place as in "C:", marks a path that is
    // used as given; other paths are taken from the description's folder.
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\' ||
                              (relative.size() > 1 && relative[1] == ':')))
        return relative;
    return c.folder + relative;
}

bool ReadDataFile(SourceContext &c, const std::string &relative, std::string *data)
{
    std::string path = DataPath(c, relative);
    // Recorded before the read, so a file that is missing or refused is still listed as a
    // dependency.
    if (c.dependencies)
        c.dependencies->push_back(path);
    std::string why;
    if (!toolfiles::ReadWhole(path, data, &why, "data file"))
        return Fail(c, why);
    // Checked here once for the handlers that read through this function; several of them cast the
    // size to 32 bits afterwards.
    if (data->size() > ZW_MAX_BLOCK_OFFSET)
        return Fail(c, "data file '" + path + "' is too large for a zone");
    return true;
}

// Comma-separated cells; "..." quotes a cell, "" inside it is one quote.
// Every row must have as many cells as the first. Empty lines are skipped.
bool ParseCsv(SourceContext &c, const std::string &file, const std::string &text,
              std::vector<std::string> *cells, int *columns, int *rows)
{
    *columns = 0;
    *rows = 0;
    size_t i = 0;
    int csvLine = 0;
    // One pass reads one row, which may span several text lines when a quoted cell holds line
    // breaks.
    while (i < text.size())
    {
        ++csvLine;
        std::vector<std::string> row;
        std::string cell;
        bool lineEnd = false;
        // Tells an empty line from a row of empty cells: a lone comma sets it and gives two empty
        // cells, and "" gives one, while a blank line sets nothing and is skipped.
        bool any = false;
        while (!lineEnd)
        {
            // The last row may lack a line break; leaving the loop here still stores it below.
            if (i >= text.size())
                break;
            char ch = text[i];
            // A quote opens a quoted part only while the cell is empty, so the quote in ab"c is
            // kept as a plain character. Text after the closing quote is added to the same cell.
            if (ch == '"' && cell.empty())
            {
                ++i;
                bool closed = false;
                while (i < text.size())
                {
                    if (text[i] == '"')
                    {
                        // The doubled quote has to be tested before the closing one: "a""b" gives
                        // a"b instead of ending after a.
                        if (i + 1 < text.size() && text[i + 1] == '"')
                        {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Breaks inside a cell are counted as well, so messages keep naming the line
                    // of the file and not the number of the row.
                    if (text[i] == '\n')
                        ++csvLine;
                    cell += text[i++];
                }
                if (!closed)
                    return Fail(c, file + ":" + std::to_string(csvLine) + ": quoted cell is not closed");
                any = true;
                continue;
            }
            ++i;
            if (ch == ',')
            {
                row.push_back(cell);
                cell.clear();
                any = true;
            }
            else if (ch == '\n')
            {
                // Carriage returns outside quotes fall through both branches and are dropped, so
                // files with CRLF line ends read like those with LF.
                lineEnd = true;
            }
            else if (ch != '\r')
            {
                cell += ch;
                any = true;
            }
        }
        if (!any)
            continue;
        // The last cell of a row has no comma after it and is pushed here; "a," therefore gives
        // two cells, the second empty.
        row.push_back(cell);
        if (*rows == 0)
            *columns = static_cast<int>(row.size());
        else if (static_cast<int>(row.size()) != *columns)
            return Fail(c, file + ":" + std::to_string(csvLine) + ": row has " +
                               std::to_string(row.size()) + " cells, the first row has " +
                               std::to_string(*columns));
        // Cells are stored row after row, so cell k of row r is at r * columns + k. The equal row
        // lengths enforced above make that index valid.
        cells->insert(cells->end(), row.begin(), row.end());
        ++*rows;
    }
    return true;
}

// Takes the name as it checks it, so call it once for each asset. Nothing gives the name back if
// the line fails later, which does no harm because the first error ends the reading. The
// comparison is case-sensitive.
bool CheckName(SourceContext &c, int type, const std::string &name)
{
    if (name.empty())
        return Fail(c, "the asset name is empty");
    if (!c.names.insert(std::make_pair(type, name)).second)
        return Fail(c, std::string("a ") + ZW_AssetTypeName(type) + " named '" + name +
                           "' is already in this zone");
    return true;
}

// "<kind> <name>": the least record of a default asset.
bool DefaultAssetLine(SourceContext &c, int type, const std::vector<std::string> &words)
{
    if (words.size() != 2)
        return Fail(c, "'" + words[0] + "' takes 1 argument (name), found " + std::to_string(words.size() - 1));
    if (!CheckName(c, type, words[1]))
        return false;
    // The types written by name alone, then the least records of the others.
    if (!ZW_AddNamedAsset(c.zone, type, words[1].c_str()))
        ZW_AddDefaultAsset(c.zone, type, words[1].c_str());
    // The functions that add assets keep their failures in the zone's own error, so it is looked
    // at after the call and, if set, moved to the context with the line's place. Other handlers
    // end in the same way.
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// Null until ZW_SetXAnimDescriptionHook is called. It is shared by all zones of the process, not
// kept in the context.
ZwXAnimDescriptionHook zw_xanimDescriptionHook;

// "xanim <name> <description file>": an animation written from its text.
bool DescribedXAnimLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_XANIM, words[1]))
        return false;
    // Without the hook only the form with a description file is refused; "xanim <name>" still
    // works through DefaultAssetLine.
    if (!zw_xanimDescriptionHook)
        return Fail(c, "'xanim' with a description file needs the animation writer");
    std::string text;
    if (!ReadDataFile(c, words[2], &text))
        return false;
    std::string error;
    if (!zw_xanimDescriptionHook(c.zone, words[1].c_str(), text, &error))
        return Fail(c, words[2] + ": " + error);
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// The counterpart for models, set by ZW_SetXModelDescriptionHook and null before that.
ZwXModelDescriptionHook zw_xmodelDescriptionHook;

// "xmodel <name> <description file>": a model written from its description.
bool DescribedXModelLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_XMODEL, words[1]))
        return false;
    if (!zw_xmodelDescriptionHook)
        return Fail(c, "'xmodel' with a description file needs the model writer");
    std::string text;
    if (!ReadDataFile(c, words[2], &text))
        return false;
    std::string error;
    if (!zw_xmodelDescriptionHook(c.zone, words[1].c_str(), text, &error))
        return Fail(c, words[2] + ": " + error);
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// "weapon <name> <weapon file>": the whole weapon from its file; the flame
// tables it names are files of the weapon file's folder.
// "vehiclefile <name> <readable source>": the built vehicle file as the
// rawfile "vehicles/<name>", where the game's vehicle loader finds it.
bool VehicleFileLine(SourceContext &c, const std::vector<std::string> &words)
{
    // Line sends this kind here whatever the number of words, so the count is checked before
    // words[1] and words[2] are touched.
    if (words.size() != 3)
        return Fail(c, "'vehiclefile' takes 2 arguments (name and readable source), found " +
                           std::to_string(words.size() - 1));
    // The name is checked with its prefix and as a rawfile, so a "rawfile" line that already gave
    // "vehicles/<name>" is found as a duplicate.
    const std::string name = "vehicles/" + words[1];
    if (!CheckName(c, ZW_TYPE_RAWFILE, name))
        return false;
    std::string source;
    if (!ReadDataFile(c, words[2], &source))
        return false;
    dfw::FileKind kind;
    std::string text, error;
    if (!dfw::ConvertSource(words[2], source, &kind, &text, &error))
        return Fail(c, error);
    // The converter reports which kind of file the source turned out to be. A source of another
    // kind can convert without error, so the kind needs its own check.
    if (kind != dfw::FILE_VEHICLE)
        return Fail(c, "'" + words[2] + "' is not a vehicle file");
    ZW_AddRawFile(c.zone, name.c_str(), text.data(), static_cast<uint32_t>(text.size()));
    return true;
}

// Works in three steps on one ZwWeaponFile: parse the text, with flame tables fetched on demand;
// fill in the accuracy graphs; add the finished definition to the zone. The animation types come
// from the rawfile "mp/playeranimtypes.txt" on an earlier line, and the list is empty if there was
// none.
bool WeaponFileLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_WEAPON, words[1]))
        return false;
    std::string text;
    if (!ReadDataFile(c, words[2], &text))
        return false;
    // Still relative to the description: for "weapons/a" it is "weapons/", and ReadDataFile puts
    // the description's folder in front.
    const std::string folder = FolderOf(words[2]);
    ZwFlameTableReader readFlameTable =
        [&c, &folder](const std::string &name, std::string *data, std::string *readError)
    {
        if (ReadDataFile(c, folder + name, data))
            return true;
        // The message without its place: the weapon line adds it again.
        const std::string place = c.path + ":" + std::to_string(c.line) + ": ";
        *readError = c.error.compare(0, place.size(), place) == 0 ? c.error.substr(place.size()) : c.error;
        // Fail keeps the first message, so leaving this one set would hide whatever the weapon
        // reader reports, and would stop the reading even if the reader went on without the table.
        c.error.clear();
        return false;
    };
    ZwWeaponFile weapon;
    std::string error;
    if (!ZW_ReadWeaponFile(words[1].c_str(), text, c.animTypes, readFlameTable, &weapon, &error))
        return Fail(c, error);
    // Graphs are not read from disk here. They must be rawfiles already given in this description,
    // looked up by their full name with the "accuracy/" prefix.
    ZwAccuracyReader readGraph = [&c](const std::string &path, std::string *data, std::string *readError)
    {
        const auto found = c.accuracyGraphs.find(path);
        if (found == c.accuracyGraphs.end())
        {
            *readError = "the accuracy graph '" + path + "' is no rawfile given before the weapon";
            return false;
        }
        *data = found->second;
        return true;
    };
    if (!ZW_ReadWeaponAccuracyGraphs(&weapon, readGraph, &error))
        return Fail(c, error);
    ZW_AddWeaponDef(c.zone, weapon.def);
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// "image <name> <image description>": the image with its pixels (or the
// image file it is read from) as the description's "zone" lines say.
bool DescribedImageLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_IMAGE, words[1]))
        return false;
    std::string text;
    if (!ReadDataFile(c, words[2], &text))
        return false;
    ZwImageDesc image;
    std::string error;
    if (!ZW_DescribeImage(text, &image, &error))
        return Fail(c, words[2] + ":" + error);
    // The name comes from the line, not from the description file. The pointer borrows from words,
    // which lives until after ZW_AddImage returns.
    image.name = words[1].c_str();
    ZW_AddImage(c.zone, image);
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// "techset <name> <compiled file>": a technique set the shader compiler
// compiled; "$techsets/<file>" is a file of the build's compiled sets.
bool CompiledTechSetLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_TECHSET, words[1]))
        return false;
    std::string file = words[2];
    const std::string prefix = "$techsets/";
    // With the folder "out", "$techsets/a" becomes "out/a". The result still goes through
    // DataPath, so a relative folder counts from the description's own folder.
    if (file.compare(0, prefix.size(), prefix) == 0)
    {
        if (ZW_CompiledTechSetFolder().empty())
            return Fail(c, "'" + file + "' needs the folder of the compiled technique sets (--techsets)");
        file = ZW_CompiledTechSetFolder() + "/" + file.substr(prefix.size());
    }
    std::string text, error;
    if (!ReadDataFile(c, file, &text))
        return false;
    // This call reports its failure by result and message, so the zone's error is not consulted
    // here.
    if (!ZW_AddCompiledTechSet(c.zone, words[1].c_str(), text, &error))
        return Fail(c, DataPath(c, file) + ": " + error);
    return true;
}

// "font <name> <font file>": the font's glyphs from its file, linked to the
// sheet's material that the file names and to its "%s_glow", both described
// earlier in the zone; "$fonts/<file>" is a file of the font writer's output.
bool FontFileLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_FONT, words[1]))
        return false;
    std::string file = words[2];
    const std::string prefix = "$fonts/";
    // Resolved in the same way as "$techsets/" above, with the folder of the written fonts.
    if (file.compare(0, prefix.size(), prefix) == 0)
    {
        if (ZW_FontFolder().empty())
            return Fail(c, "'" + file + "' needs the folder of the written fonts (--fonts)");
        file = ZW_FontFolder() + "/" + file.substr(prefix.size());
    }
    std::string bytes, error;
    if (!ReadDataFile(c, file, &bytes))
        return false;
    ZwFontFile font;
    if (!ZW_ReadFontFile(bytes, &font, &error))
        return Fail(c, "font file '" + DataPath(c, file) + "' refused: " + error);
    ZwLinkedAsset materials[2];
    // Both are required: a font file that names "fonts/a" needs the materials "fonts/a" and
    // "fonts/a_glow" in the zone.
    const std::string names[2] = {font.materialName, font.materialName + "_glow"};
    for (int i = 0; i < 2; ++i)
    {
        // The zone's table holds just what has been added so far, so the material lines must stand
        // above the font line.
        auto found = c.zone->materials.find(names[i]);
        if (found == c.zone->materials.end())
            return Fail(c, "font '" + words[1] + "': the zone has no material '" + names[i] + "' before it");
        materials[i] = ZW_Earlier(found->second);
    }
    ZW_AddFont(c.zone, words[1].c_str(), materials[0], materials[1], font.glyphs.data(), font.glyphCount,
               font.pixelHeight);
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// "statemaps <folder>": where the state maps of later "materials" lines are.
bool StateMapFolderLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (words.size() != 2)
        return Fail(c, "'statemaps' takes 1 argument (folder), found " + std::to_string(words.size() - 1));
    // A flag of its own is needed because an empty folder is a valid choice: it means the
    // description's folder. A later "statemaps" line replaces the folder for the lines after it.
    c.hasStateMapFolder = true;
    c.stateMapFolder = words[1];
    // The lookup in MaterialsLine joins folder and file name directly, so the separator must be
    // there.
    if (!c.stateMapFolder.empty() && c.stateMapFolder.back() != '/' && c.stateMapFolder.back() != '\\')
        c.stateMapFolder += '/';
    return true;
}

// "materials <description file> [<kind prefix>]": every material of the
// file, with its state from the state maps of its technique set's passes.
bool MaterialsLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (words.size() != 2 && words.size() != 3)
        return Fail(c, "'materials' takes a description file and an optional kind prefix, found " +
                           std::to_string(words.size() - 1) + " arguments");
    const std::string prefix = words.size() == 3 ? words[2] : std::string();
    if (!prefix.empty() && prefix != "m/" && prefix != "mc/" && prefix != "w/" && prefix != "wc/")
        return Fail(c, "'" + prefix + "' is not a material kind prefix (m/, mc/, w/ or wc/)");
    if (!c.hasStateMapFolder)
        return Fail(c, "'materials' needs a 'statemaps <folder>' line before it");
    std::string text;
    if (!ReadDataFile(c, words[1], &text))
        return false;
    // The whole file is parsed before the first material is added, so a syntax error in it adds
    // none of its materials.
    std::vector<MwMaterial> materials;
    std::string error;
    if (!Mw_ParseMaterials(text, &materials, &error))
        return Fail(c, words[1] + ": " + error);
    // Reads a state map when it is first asked for and then answers from c.stateMaps, across
    // "materials" lines too. Failures go back through why and not through Fail, so that the caller
    // can report them with the description file's name.
    ZwStateMapLookup lookup = [&c](const std::string &name, std::string *why) -> const ZwStateMap *
    {
        // The full path is the key, so after a new "statemaps" line the same map name is looked up
        // in the new folder instead of returning the old map.
        const std::string path = DataPath(c, c.stateMapFolder + name + ".sm");
        auto found = c.stateMaps.find(path);
        if (found != c.stateMaps.end())
            return &found->second;
        if (c.dependencies)
            c.dependencies->push_back(path);
        std::string data, readError;
        if (!toolfiles::ReadWhole(path, &data, &readError, "state map"))
        {
            *why = "Couldn't open statemap '" + name + "' (" + readError + ")";
            return nullptr;
        }
        ZwStateMap map;
        // A map that fails to parse is not stored, so the cache holds complete maps.
        if (!ZW_ParseStateMap(name, data, &map, why))
            return nullptr;
        // std::map does not move its elements when others are added, so pointers handed out
        // earlier stay valid during later lookups.
        return &c.stateMaps.emplace(path, map).first->second;
    };
    for (const MwMaterial &m : materials)
    {
        // The prefixed name is the one checked and written: "mc/" and "metal" give "mc/metal". The
        // same file can thus be used again with another prefix.
        const std::string name = prefix + m.name;
        if (!CheckName(c, ZW_TYPE_MATERIAL, name))
            return false;
        if (!ZW_AddDescribedMaterial(c.zone, m, name, lookup, &error))
            return Fail(c, words[1] + ": " + error);
    }
    return true;
}

// The record of an earlier asset of the zone by type and name (its name
// field, at 0), or none.
ZwRec EarlierAsset(const ZwZone *zone, int type, const std::string &name)
{
    // A plain search through the assets in the order they were added; the first match wins and the
    // comparison is case-sensitive.
    for (const ZwAssetEntry &entry : zone->assets)
    {
        if (entry.type != type || !entry.node.node)
            continue;
        for (const ZwAttach &attach : entry.node.node->attaches)
        {
            // Asset entries are matched by the text attached at the record's base offset, where
            // the name field lies. The target's bytes are read as a zero-terminated string, so the
            // kind must be checked before they are used.
            if (attach.offset == entry.node.base && attach.kind == ZW_ATTACH_TEXT && attach.target.node &&
                name == reinterpret_cast<const char *>(attach.target.node->bytes.data()))
                return entry.node;
        }
    }
    return ZwRec{nullptr, 0};
}

// Reads a source of keys and values and insists that its first line is the given header, so a file
// of another kind is refused before its keys are looked at. The header is then removed, and
// callers see just the key lines.
bool ReadKeyedSource(SourceContext &c, const std::string &file, const char *header,
                     std::vector<dfw::SourceLine> *lines)
{
    std::string text, error;
    if (!ReadDataFile(c, file, &text))
        return false;
    if (!dfw::SplitSource(file, text, lines, &error))
        return Fail(c, error);
    if (lines->empty() || (*lines)[0].row != header)
        return Fail(c, file + ": the first line must be " + header);
    lines->erase(lines->begin());
    return true;
}

// "destructibledef <name> <definition source>": a destructible definition
// and its pieces from their readable sources (the pieces' sources in the
// folder "destructibleparts" beside the definition's folder), with the
// models the zone holds before it. Effects, sounds and physics constraints
// are not written yet: a source that names one is refused.
bool DestructibleDefLine(SourceContext &c, const std::vector<std::string> &words)
{
    if (!CheckName(c, ZW_TYPE_DESTRUCTIBLEDEF, words[1]))
        return false;
    std::vector<dfw::SourceLine> def;
    if (!ReadKeyedSource(c, words[2], "DESTRUCTIBLEDEF", &def))
        return false;
    // Pieces hold plain char pointers into these strings. A deque does not move its elements on
    // push_back; a vector would, and the pointers taken earlier would dangle.
    std::deque<std::string> texts;   // kept while the record is built
    auto lower = [&texts](const std::string &value) {
        std::string out = value;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char above 127 can become.
        for (char &ch : out)
            ch = (char)tolower((unsigned char)ch);
        texts.push_back(out);
        return texts.back().c_str();
    };
    auto model = [&](const std::string &name, ZwLinkedAsset *out) {
        ZwRec rec = EarlierAsset(c.zone, ZW_TYPE_XMODEL, name);
        if (!rec.node)
            return Fail(c, "destructibledef '" + words[1] + "': the zone has no xmodel '" + name + "' before it");
        *out = ZW_Earlier(rec);
        return true;
    };
    auto number = [&](const std::string &key, const std::string &value, float *out) {
        char *end = nullptr;
        *out = strtof(value.c_str(), &end);
        // The whole value must be used up: "12" passes, while "12x" and an empty value are
        // refused.
        return (end && !*end && !value.empty()) || Fail(c, words[2] + ": '" + key + "' takes a number");
    };
    std::vector<ZwDestructiblePiece> pieces;
    // Stays without an asset if the source has no "pristineModel" key.
    ZwLinkedAsset pristine;
    int32_t clientOnly = 0;
    static const char *const kGroups[] = {"pieceLabel", "parentPiece", "parentDamage", "bulletDamageScale",
                                          "explosiveDamageScale", "damageEntity"};
    for (const dfw::SourceLine &line : def)
    {
        const std::string &key = line.key;
        float value = 0.0f;
        if (key == "clientOnly")
        {
            if (!number(key, line.value, &value))
                return false;
            clientOnly = value != 0.0f;
            continue;
        }
        if (key == "pristineModel")
        {
            if (!model(line.value, &pristine))
                return false;
            continue;
        }
        // "piece<n>[Health|AttachBone]" or "<group><n>".
        std::string group, suffix;
        size_t digits = 0;
        for (const char *g : kGroups)
            if (key.compare(0, strlen(g), g) == 0)
                group = g;
        // Tried after the table because "pieceLabel" also starts with "piece"; testing the short
        // name first would read "pieceLabel3" as a piece with no number.
        if (group.empty() && key.compare(0, 5, "piece") == 0)
            group = "piece";
        if (group.empty())
            return Fail(c, words[2] + ": '" + key + "' is not written to zones");
        // For "piece3Health" the group is "piece", one digit is counted and the suffix is
        // "Health", which gives index 3. "parentDamage12" gives index 12 and no suffix.
        while (group.size() + digits < key.size() && isdigit((unsigned char)key[group.size() + digits]))
            ++digits;
        suffix = key.substr(group.size() + digits);
        // At least one digit is required and two are the most, which keeps atoi far from overflow.
        // Suffixes are allowed after "piece" alone.
        if (!digits || digits > 2 || (group != "piece" && !suffix.empty()))
            return Fail(c, words[2] + ": '" + key + "' is not written to zones");
        const int index = atoi(key.c_str() + group.size());
        if (index >= 32)
            return Fail(c, words[2] + ": '" + key + "' names a piece past 31");
        // Keys may come in any order, so the list grows to the highest index seen; pieces skipped
        // on the way keep their default values.
        if ((int)pieces.size() <= index)
            pieces.resize((size_t)index + 1);
        // The reference holds for this pass only: a resize for a later key may move the pieces.
        ZwDestructiblePiece &piece = pieces[(size_t)index];
        if (group == "piece" && suffix.empty())
        {
            std::vector<dfw::SourceLine> states;
            // The path climbs out of the definition's folder: "defs/a" with the value "b" reads
            // "defs/../destructibleparts/b".
            if (!ReadKeyedSource(c, FolderOf(words[2]) + "../destructibleparts/" + line.value, "DESTRUCTIBLEPIECE",
                                 &states))
                return false;
            for (const dfw::SourceLine &s : states)
            {
                std::string base = s.key;
                int state = 0;
                // A key without an ending sets stage 0, and "D1" to "D4" select stages 1 to 4.
                // "spawnModel1D3" becomes "spawnModel1" for stage 3, whereas "spawnModel1" itself
                // has no 'D' before its digit and is left whole.
                if (base.size() > 2 && base[base.size() - 2] == 'D' && base.back() >= '1' && base.back() <= '4')
                {
                    state = base.back() - '0';
                    base.erase(base.size() - 2);
                }
                ZwDestructibleStage &stage = piece.stages[state];
                if (base == "model" || base == "spawnModel1" || base == "spawnModel2")
                {
                    // The last character picks the slot: "spawnModel1" goes to models28[0] and
                    // "spawnModel2" to models28[1].
                    if (!model(s.value, base == "model" ? &stage.model : &stage.models28[base.back() - '1']))
                        return false;
                }
                else if (base == "breakHealth" || base == "explosiveDamageOnly")
                {
                    if (!number(s.key, s.value, &value))
                        return false;
                    // breakHealth is scaled by a hundredth, so 250 is stored as 2.5. The flag is
                    // cut to a whole number first, so 0.5 counts as 0.
                    if (base == "breakHealth")
                        stage.float4 = value * 0.01f;
                    else
                        stage.int8 = (int)value != 0;
                }
                else if (base == "breakNotify" || base == "loopSound")
                {
                    texts.push_back(s.value);
                    (base == "breakNotify" ? stage.text20 : stage.text24) = texts.back().c_str();
                }
                else
                    return Fail(c, line.value + ": '" + s.key + "' is not written to zones");
            }
            continue;
        }
        // The bone is stored twice: as a text in its original spelling and as a script string in
        // lower case.
        if (suffix == "AttachBone")
        {
            texts.push_back(line.value);
            piece.text200 = texts.back().c_str();
            piece.scriptString204 = lower(line.value);
            continue;
        }
        // Handled before the number check below, because a label is a name and not a number.
        if (group == "pieceLabel")
        {
            piece.scriptString244 = lower(line.value);
            continue;
        }
        // What is left for "piece" must be "Health"; another suffix such as "piece3Foo" is refused
        // here.
        if (suffix != "Health" && group == "piece")
            return Fail(c, words[2] + ": '" + key + "' is not written to zones");
        if (!number(key, line.value, &value))
            return false;
        // The two damage values lose their fraction before scaling: 75.9 becomes 75 and is stored
        // as 0.75. The two scale values are stored as they are given.
        if (suffix == "Health")
            piece.int228 = (int32_t)value;
        else if (group == "parentPiece")
            piece.byte206 = (uint8_t)value;
        else if (group == "parentDamage")
            piece.floats208[0] = (float)(int)value * 0.01f;
        else if (group == "bulletDamageScale")
            piece.floats208[1] = value;
        else if (group == "explosiveDamageScale")
            piece.floats208[2] = value;
        else
            piece.floats208[3] = (float)(int)value * 0.01f;
    }
    // Also catches a source that names other pieces but not piece 0, since the resize leaves that
    // one with default values.
    if (pieces.empty() || !pieces[0].stages[0].model.asset.node)
        return Fail(c, words[2] + ": piece 0 has no model");
    // The records are built inside this call, so the strings in texts and words have to live until
    // it returns. clientOnly is written as the definition's value at offset 16.
    ZW_AddDestructibleDef(c.zone, words[1].c_str(), pristine, pieces, clientOnly);
    return ZW_Error(c.zone).empty() || Fail(c, ZW_Error(c.zone));
}

// Picks the handler by the first word and, for many kinds, by the number of words: "xmodel a"
// writes a default asset, while "xmodel a a.txt" reads a description. The caller makes sure that
// there is at least one word.
bool Line(SourceContext &c, const std::vector<std::string> &words)
{
    const std::string &kind = words[0];
    // These three are not asset kinds, so they are compared by name before the type lookup, which
    // would not know them.
    if (kind == "statemaps")
        return StateMapFolderLine(c, words);
    if (kind == "materials")
        return MaterialsLine(c, words);
    if (kind == "vehiclefile")
        return VehicleFileLine(c, words);
    int type = ZW_AssetTypeForName(kind.c_str());
    if (type == ZW_TYPE_TECHSET && words.size() == 3)
        return CompiledTechSetLine(c, words);
    if (type == ZW_TYPE_XANIM && words.size() == 3)
        return DescribedXAnimLine(c, words);
    if (type == ZW_TYPE_XMODEL && words.size() == 3)
        return DescribedXModelLine(c, words);
    if (type == ZW_TYPE_WEAPON && words.size() == 3)
        return WeaponFileLine(c, words);
    if (type == ZW_TYPE_IMAGE && words.size() == 3)
        return DescribedImageLine(c, words);
    if (type == ZW_TYPE_FONT && words.size() == 3)
        return FontFileLine(c, words);
    if (type == ZW_TYPE_DESTRUCTIBLEDEF && words.size() == 3)
        return DestructibleDefLine(c, words);
    // Must stay below the tests for three words, or the forms with a file would never be reached.
    // A line with a wrong count also lands here, and DefaultAssetLine reports it.
    if (type == ZW_TYPE_XANIM || type == ZW_TYPE_XMODEL || type == ZW_TYPE_MATERIAL || type == ZW_TYPE_TECHSET ||
        type == ZW_TYPE_IMAGE || type == ZW_TYPE_SOUND || type == ZW_TYPE_LOADED_SOUND ||
        type == ZW_TYPE_PHYSPRESET || type == ZW_TYPE_PHYSCONSTRAINTS || type == ZW_TYPE_FONT ||
        type == ZW_TYPE_MENUFILE || type == ZW_TYPE_MENU || type == ZW_TYPE_WEAPON || type == ZW_TYPE_FX ||
        type == ZW_TYPE_IMPACTFX)
        return DefaultAssetLine(c, type, words);
    bool known = type == ZW_TYPE_RAWFILE || type == ZW_TYPE_LOCALIZE || type == ZW_TYPE_STRINGTABLE ||
                 type == ZW_TYPE_PACKINDEX || type == ZW_TYPE_SNDDRIVERGLOBALS || type == ZW_TYPE_LIGHTDEF ||
                 type == ZW_TYPE_MAP_ENTS;
    // A negative type means that the word names no asset kind; otherwise the kind exists but has
    // no text form, and the message tells the two apart.
    if (!known)
        return Fail(c, type < 0 ? "unknown asset kind '" + kind + "'"
                                : "asset kind '" + kind + "' cannot be written from a description");
    if (type == ZW_TYPE_LIGHTDEF)
    {
        // A light definition by name alone (its image stays null).
        if (words.size() != 2)
            return Fail(c, "'lightdef' takes 1 argument (name), found " + std::to_string(words.size() - 1));
        if (!CheckName(c, type, words[1]))
            return false;
        ZW_AddLightDef(c.zone, words[1].c_str(), ZwRec{nullptr, 0});
        return true;
    }
    if (words.size() != 3)
        return Fail(c, "'" + kind + "' takes 2 arguments (" +
                           (type == ZW_TYPE_LOCALIZE ? std::string("key and text")
                                                     : std::string("name and data file")) +
                           "), found " + std::to_string(words.size() - 1));
    const std::string &name = words[1];
    if (!CheckName(c, type, name))
        return false;
    ZwZone *zone = c.zone;
    // Must come before the read below, since the third word is the text itself and not a file.
    if (type == ZW_TYPE_LOCALIZE)
    {
        ZW_AddLocalize(zone, name.c_str(), words[2].c_str());
        return true;
    }
    std::string data;
    if (!ReadDataFile(c, words[2], &data))
        return false;
    switch (type)
    {
    case ZW_TYPE_RAWFILE:
        ZW_AddRawFile(zone, name.c_str(), data.data(), static_cast<uint32_t>(data.size()));
        // Weapon lines after it read their player animation types from it.
        if (name == "mp/playeranimtypes.txt")
            c.animTypes = ZW_PlayerAnimTypeNames(data);
        // ... and the AI accuracy graphs they name.
        if (name.compare(0, 9, "accuracy/") == 0)
            c.accuracyGraphs[name] = data;
        return true;
    case ZW_TYPE_STRINGTABLE:
    {
        std::vector<std::string> cells;
        int columns, rows;
        if (!ParseCsv(c, DataPath(c, words[2]), data, &cells, &columns, &rows))
            return false;
        // Filled after the cells are complete, because growing that vector would invalidate the
        // pointers.
        std::vector<const char *> pointers;
        for (const std::string &cell : cells)
        {
            // The pointers carry no length, so a zero byte inside a cell would silently cut its
            // text short.
            if (memchr(cell.data(), 0, cell.size()))
                return Fail(c, "a cell of '" + words[2] + "' holds a NUL byte");
            pointers.push_back(cell.c_str());
        }
        ZW_AddStringTable(zone, name.c_str(), columns, rows, pointers.data());
        return ZW_Error(zone).empty() || Fail(c, ZW_Error(zone));
    }
    case ZW_TYPE_PACKINDEX:
        // A 44-byte file holds the header and two entries; one of exactly 20 bytes is accepted and
        // holds none.
        if (data.size() < 20 || (data.size() - 20) % 12)
            return Fail(c, "pack index data must be a 20-byte header and 12-byte entries, found " +
                               std::to_string(data.size()) + " bytes");
        ZW_AddPackIndex(zone, name.c_str(), data.data(), data.data() + 20,
                        static_cast<uint32_t>((data.size() - 20) / 12));
        return true;
    case ZW_TYPE_MAP_ENTS:
        // The entity text with its terminating zero, counted in its length.
        if (memchr(data.data(), 0, data.size()))
            return Fail(c, "entity text '" + words[2] + "' holds a NUL byte");
        // c_str() guarantees the zero after the text, so size() + 1 bytes can be read: "abc" is
        // passed with length 4.
        ZW_AddMapEnts(zone, name.c_str(), data.c_str(), static_cast<uint32_t>(data.size() + 1));
        return true;
    // The known kinds are listed above; light definitions and localized texts have already
    // returned, and the other cases are taken, so one kind remains.
    default: // ZW_TYPE_SNDDRIVERGLOBALS
        if (data.size() > ZW_SNDDRIVERGLOBALS_SIZE - 4)
            return Fail(c, "sound driver globals data holds " + std::to_string(data.size()) +
                               " bytes, at most " + std::to_string(ZW_SNDDRIVERGLOBALS_SIZE - 4) +
                               " fit");
        ZW_AddSndDriverGlobals(zone, name.c_str(), data.data(), static_cast<uint32_t>(data.size()));
        return true;
    }
}

} // namespace

// Must be called before a description with such lines is read. Passing null removes the writer,
// and those lines are refused again.
void ZW_SetXAnimDescriptionHook(ZwXAnimDescriptionHook hook)
{
    zw_xanimDescriptionHook = hook;
}

void ZW_SetXModelDescriptionHook(ZwXModelDescriptionHook hook)
{
    zw_xmodelDescriptionHook = hook;
}

// Reads the text line by line and stops at the first error, which is returned with its path and
// line number. Assets from the lines before the error stay in the zone; nothing is rolled back.
// The path serves for messages and for finding the data files, and is not opened here.
bool ZW_ReadSourceText(ZwZone *zone, const char *sourcePath, const std::string &text,
                       std::vector<std::string> *dependencies, std::string *error)
{
    SourceContext c;
    c.zone = zone;
    c.path = sourcePath;
    c.folder = FolderOf(c.path);
    c.line = 0;
    c.dependencies = dependencies;
    size_t start = 0;
    // With "<=" a text that ends in a line break gets one more, empty line, which does nothing.
    // For "a\nb" start goes 0, 2, 4 and the loop ends, as 4 is past the size of 3.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++c.line;
        std::vector<std::string> words;
        std::string line = text.substr(start, end - start);
        // Words are passed on as C strings, which would end at a zero byte.
        if (line.find('\0') != std::string::npos)
            Fail(c, "the line holds a NUL byte");
        else if (SplitLine(c, line, &words) && !words.empty())
            Line(c, words);
        // The results of SplitLine and Line are not used to detect failure; the recorded message
        // is. A handler that returns false without calling Fail would go unnoticed.
        if (!c.error.empty())
        {
            *error = c.error;
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Opens the description and leaves the rest to ZW_ReadSourceText. The description's own path is
// not added to the dependencies; the list receives the data files it leads to.
bool ZW_ReadSource(ZwZone *zone, const char *sourcePath, std::vector<std::string> *dependencies,
                   std::string *error)
{
    std::string text;
    if (!toolfiles::ReadWhole(sourcePath, &text, error, "the zone source"))
        return false;
    return ZW_ReadSourceText(zone, sourcePath, text, dependencies, error);
}
