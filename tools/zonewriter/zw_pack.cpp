// Zone writer packing: the raw file header and one zlib stream (window bits
// 15) around the inflated zone stream.
#include "tools/zonewriter/zw_local.h"

#include "tools/tool_files.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

// Shifts rather than a memory copy, so the bytes come out low first on any host: 0x12345678 is
// appended as 78 56 34 12.
static void ZW_PutLE32(std::vector<uint8_t> *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool ZW_Pack(const std::vector<uint8_t> &stream, const ZwOptions &options,
             std::vector<uint8_t> *file, std::string *error)
{
    // The header is the 8 magic bytes and the 4 version bytes, 12 in all. ZW_Unpack starts
    // inflating at that same offset, so the two must change together.
    file->clear();
    file->insert(file->end(), options.magic, options.magic + 8);
    ZW_PutLE32(file, options.version);

    z_stream z;
    memset(&z, 0, sizeof(z));
    // Levels 0 to 9 pass through, 0 meaning stored without compression; -1 or 12 gives zlib's
    // default.
    int level = options.level < 0 || options.level > 9 ? Z_DEFAULT_COMPRESSION : options.level;
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        *error = "zlib deflate could not start";
        return false;
    }
    size_t header = file->size();
    // deflateBound gives the worst case for these settings, so a single deflate call with Z_FINISH
    // has room to end the stream. The unused tail is cut off afterwards by total_out.
    file->resize(header + deflateBound(&z, static_cast<uLong>(stream.size())));
    z.next_in = const_cast<Bytef *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = file->data() + header;
    z.avail_out = static_cast<uInt>(file->size() - header);
    int result = deflate(&z, Z_FINISH);
    file->resize(header + z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
    {
        *error = "zlib deflate failed (" + std::to_string(result) + ")";
        return false;
    }
    return true;
}

bool ZW_Unpack(const std::vector<uint8_t> &file, std::vector<uint8_t> *stream, std::string *error)
{
    stream->clear();
    // Without this check the subtraction of 12 below would wrap around for a short file.
    if (file.size() < 12)
    {
        *error = "file is shorter than its header";
        return false;
    }
    z_stream z;
    memset(&z, 0, sizeof(z));
    if (inflateInit2(&z, 15) != Z_OK)
    {
        *error = "zlib inflate could not start";
        return false;
    }
    z.next_in = const_cast<Bytef *>(file.data() + 12);
    z.avail_in = static_cast<uInt>(file.size() - 12);
    uint8_t chunk[65536];
    int result;
    // Z_OK means there may be more, so the loop goes on until the stream ends or fails. Truncated
    // input ends it too: inflate then makes no progress and returns Z_BUF_ERROR, which is reported
    // below.
    do
    {
        z.next_out = chunk;
        z.avail_out = sizeof(chunk);
        result = inflate(&z, Z_NO_FLUSH);
        stream->insert(stream->end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
    } while (result == Z_OK);
    inflateEnd(&z);
    if (result != Z_STREAM_END)
    {
        *error = "zlib inflate failed (" + std::to_string(result) + ")";
        return false;
    }
    return true;
}

// Lays out the zone first and packs second; if the layout fails, the output vector is left as it
// was.
bool ZW_WriteZone(ZwZone *zone, std::vector<uint8_t> *file, std::string *error)
{
    std::vector<uint8_t> stream;
    if (!ZW_BuildStream(zone, &stream, error))
        return false;
    return ZW_Pack(stream, zone->options, file, error);
}

bool ZW_WriteZoneFile(ZwZone *zone, const char *path, std::string *error)
{
    std::vector<uint8_t> file;
    if (!ZW_WriteZone(zone, &file, error))
        return false;
    return toolfiles::WriteWhole(path, std::string(file.begin(), file.end()), error);
}
