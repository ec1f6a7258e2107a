// Zone writer: an image asset from a text image description (the image
// writer's, tools/imagewriter/imagewriter.h). Its "zone" lines set the record:
//   zone semantic <n>   zone category <n>   zone source <n> (default 3)
//   zone pixels here|file|delayed
// "here" (the default) carries every level of every face in the load
// definition, in the texture's own bytes; "file" leaves the definition
// without data, so the renderer reads "images/<name>.zqi" while the zone
// loads; "delayed" also marks the record to be read after the zone has
// loaded.
#include "tools/zonewriter/zw_local.h"

#include "tools/imagewriter/imagewriter.h"

#include <sstream>

namespace
{
// The texture format a file format makes, and its bytes of one RGBA pixel.
int TextureFormat(uint8_t format)
{
    switch (format)
    {
    case iw::FORMAT_ARGB8:
    case iw::FORMAT_CODED_ARGB8:
        return 21;
    case iw::FORMAT_RGB8:
    case iw::FORMAT_CODED_RGB8:
        return 22;
    case iw::FORMAT_LA8:
    case iw::FORMAT_CODED_LA8:
        return 51;
    case iw::FORMAT_L8:
    case iw::FORMAT_CODED_L8:
        return 50;
    case iw::FORMAT_A8:
    case iw::FORMAT_CODED_A8:
        return 28;
    default:
        return 0;
    }
}

void AppendTexels(int textureFormat, const std::vector<uint8_t> &rgba, std::vector<uint8_t> *out)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        const uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
        switch (textureFormat)
        {
        case 21:
            out->insert(out->end(), {b, g, r, a});
            break;
        case 22:
            out->insert(out->end(), {b, g, r, 255});
            break;
        case 51:
            out->insert(out->end(), {r, a});
            break;
        case 50:
            out->push_back(r);
            break;
        default:
            out->push_back(a);
            break;
        }
    }
}

bool Fail(std::string *error, int line, const std::string &why)
{
    *error = std::to_string(line) + ": " + why;
    return false;
}
} // namespace

bool ZW_DescribeImage(const std::string &text, ZwImageDesc *desc, std::string *error)
{
    int semantic = 0, category = 0, source = 3;
    std::string pixels = "here";
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number)
    {
        std::istringstream in(raw.substr(0, raw.find('#')));
        std::string word, key;
        if (!(in >> word) || word != "zone")
            continue;
        int value = 0;
        if (!(in >> key))
            return Fail(error, number, "expected zone semantic|category|source <n> or zone pixels here|file|delayed");
        if (key == "pixels")
        {
            if (!(in >> pixels) || (pixels != "here" && pixels != "file" && pixels != "delayed"))
                return Fail(error, number, "expected zone pixels here|file|delayed");
        }
        else if ((key == "semantic" || key == "category" || key == "source") && (in >> value) && value >= 0 &&
                 value <= 255)
            (key == "semantic" ? semantic : key == "category" ? category : source) = value;
        else
            return Fail(error, number, "expected zone semantic|category|source <0-255>");
        if (in >> word)
            return Fail(error, number, "unexpected '" + word + "'");
    }
    iw::Image image;
    if (!iw::ParseImageSource(text, &image, error))
        return false;
    const int format = TextureFormat(image.format);
    const int levels = int(image.levels.size());

    desc->hasLoadDef = true;
    uint8_t *head = desc->loadDefHead;
    head[0] = uint8_t(levels);
    head[1] = image.flags;
    const int sides[3] = {image.width, image.height, image.depth};
    for (int i = 0; i < 3; ++i)
        head[2 + 2 * i] = uint8_t(sides[i]), head[3 + 2 * i] = uint8_t(sides[i] >> 8);
    for (int i = 0; i < 4; ++i)
        head[8 + i] = uint8_t(format >> (8 * i));

    desc->data.clear();
    const int faces = iw::FaceCount(image.flags);
    for (int face = 0; face < faces; ++face)
        for (int level = 0; level < levels; ++level)
            AppendTexels(format, image.levels[size_t(level)][size_t(face)], &desc->data);
    // The texture's bytes, counted as the renderer's memory columns count
    // them before any level is dropped.
    const uint32_t cost = uint32_t(desc->data.size());
    if (pixels != "here")
        desc->data.clear();

    // The record's map type: the resource type of its texture.
    uint8_t *plain = desc->plain;
    plain[0] = (image.flags & iw::FLAG_CUBE) ? 5 : (image.flags & iw::FLAG_VOLUME) ? 4 : 3;
    plain[10] = (image.flags & iw::FLAG_NO_PICMIP) ? 1 : 0;
    plain[11] = uint8_t(semantic);
    plain[12] = uint8_t(category);
    for (int column = 0; column < 2; ++column)
        for (int i = 0; i < 4; ++i)
            plain[16 + 4 * column + i] = uint8_t(cost >> (8 * i));
    for (int i = 0; i < 3; ++i)
        plain[24 + 2 * i] = uint8_t(sides[i]), plain[25 + 2 * i] = uint8_t(sides[i] >> 8);
    plain[30] = uint8_t(source);
    plain[31] = pixels == "delayed" ? 1 : 0;
    return true;
}
