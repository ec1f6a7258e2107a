// Packet compression: one static Huffman code, built once per process from a
// table of byte counts of typical game traffic, so both ends of every
// connection hold the same tree without any per-connection state. A code
// that would not be shorter than the bytes falls back to a raw copy; raw
// deflate streams are accepted on reading.
#include "net/net.h"

#include <string.h>

#include <zlib.h>

#include "core/core.h"

namespace
{
enum
{
    HUFF_NODE_POOL = 768,
    HUFF_EXTRA_SYMBOL = 256,
    HUFF_INTERNAL = 257,
    HUFF_TABLE_BITS = 11,   // codes up to this long decode with one look-up
};

struct HuffmanNode
{
    HuffmanNode *left;    // reached by a 0 bit
    HuffmanNode *right;   // reached by a 1 bit
    HuffmanNode *parent;
    int weight;
    int symbol;   // 0..255 a byte, 256 the extra symbol, 257 internal
};

struct HuffmanCode
{
    int nodeCount;
    HuffmanNode *root;
    HuffmanNode *leaf[HUFF_SYMBOL_COUNT];
    HuffmanNode *lastInternal;
    HuffmanNode *nodePointers[HUFF_NODE_POOL];
    HuffmanNode nodes[HUFF_NODE_POOL];
};

// A count for each byte value, shaped like game traffic: zero bytes lead by
// far (about an eighth of all bytes, four times byte 1), then small numbers,
// text, 0xFF (about 1.5 %) and the high bytes (about 0.1 % each). Two pairs
// of bytes share a count, so the sort's tie order is part of the code.
const int huffmanByteWeights[256] = {
    81642, 20410, 7922, 6872, 6071, 5399, 4738, 4267, 3777, 3450, 3178, 2857, 2674, 2524, 2305, 2208, 2035, 1976, 1932,
    1803,  1782,  1672, 1668, 1669, 1579, 1591, 1607, 1528, 1550, 1477, 1503, 1531, 6020, 2657, 2694, 2634, 2671, 2611,
    2648,  2685,  2625, 2662, 2602, 2639, 2676, 2616, 2653, 2690, 3830, 3867, 3807, 3844, 3881, 3821, 3858, 3895, 3835,
    3872,  2612,  2649, 2686, 2626, 2663, 2603, 2640, 3077, 3017, 3054, 3091, 3031, 3068, 3008, 3045, 3082, 3022, 3059,
    3096,  3073,  3073, 3013, 3050, 3087, 3027, 3064, 3004, 3041, 3078, 3018, 3055, 3092, 3032, 2669, 2609, 2646, 2683,
    2623,  2660,  4200, 4237, 4274, 4214, 4251, 4288, 4228, 4265, 4205, 4242, 4279, 4219, 4256, 4293, 4233, 4270, 4210,
    4247,  4284,  4224, 4261, 4201, 4238, 4275, 4215, 4252, 2689, 2629, 2666, 2606, 2643, 2220, 2086, 2054, 2025, 1902,
    1879,  1762,  1745, 1730, 1621, 1611, 1507, 1502, 1499, 1400, 1401, 1403, 1311, 1316, 1227, 1235, 1245, 1160, 1172,
    1186,  1104,  1120, 1040, 1058, 1077, 1000, 1021, 945,  968,  991,  917,  941,  966,  895,  921,  851,  878,  905,
    836,   865,   894,  826,  856,  789,  819,  850,  784,  815,  749,  781,  813,  750,  782,  814,  751,  783,  720,
    753,   787,   724,  758,  695,  729,  764,  701,  736,  771,  743,  743,  682,  717,  752,  690,  726,  761,  700,
    737,   674,   710,  746,  685,  721,  660,  696,  732,  671,  709,  744,  683,  722,  659,  697,  733,  672,  711,
    747,   686,   723,  664,  702,  740,  681,  725,  665,  705,  748,  694,  741,  790,  745,  801,  766,  837,  914,
    908,   1014,  1140, 1194, 1377, 1505, 1783, 2130, 9642,
};

HuffmanCode huff;
bool huff_built;

// Per byte, its code with the first bit in bit 0, and the code's length.
uint32_t huff_codeBits[256];
uint8_t huff_codeLength[HUFF_SYMBOL_COUNT];

// Decoding by the next HUFF_TABLE_BITS bits: a short code's symbol and length,
// or (length 0) the node reached after all those bits, for a longer code.
struct DecodeEntry
{
    uint16_t symbol;
    uint8_t length;
    HuffmanNode *node;
};
DecodeEntry huff_decode[1 << HUFF_TABLE_BITS];

HuffmanNode *NewNode(int symbol, int weight)
{
    HuffmanNode *node = &huff.nodes[huff.nodeCount++];
    node->symbol = symbol;
    node->weight = weight;
    return node;
}

// Our own quicksort by ascending weight: the tie order of equal weights is
// part of the code, so it must not depend on a library's sort.
void SortByWeight(HuffmanNode **items, int count)
{
    while (count > 1)
    {
        int pivot = items[count / 2]->weight;
        int i = 0;
        int j = count - 1;
        while (i <= j)
        {
            while (items[i]->weight < pivot)
                ++i;
            while (items[j]->weight > pivot)
                --j;
            if (i <= j)
            {
                HuffmanNode *swap = items[i];
                items[i] = items[j];
                items[j] = swap;
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side, loop on the larger.
        if (j + 1 < count - i)
        {
            SortByWeight(items, j + 1);
            items += i;
            count -= i;
        }
        else
        {
            SortByWeight(items + i, count - i);
            count = j + 1;
        }
    }
}

HuffmanNode *Join(HuffmanNode *left, HuffmanNode *right)
{
    HuffmanNode *node = NewNode(HUFF_INTERNAL, left->weight + right->weight);
    node->left = left;
    node->right = right;
    left->parent = node;
    right->parent = node;
    huff.lastInternal = node;
    return node;
}

void BuildCodeTables()
{
    for (int symbol = 0; symbol < HUFF_SYMBOL_COUNT; ++symbol)
    {
        uint32_t reversed = 0;
        int length = 0;
        for (HuffmanNode *node = huff.leaf[symbol]; node->parent; node = node->parent)
        {
            reversed = (reversed << 1) | (node->parent->right == node ? 1u : 0u);
            ++length;
        }
        // The walk collected the bits leaf first: reversed holds the first
        // step in its lowest bit already.
        huff_codeLength[symbol] = (uint8_t)length;
        if (symbol < 256)
            huff_codeBits[symbol] = reversed;
    }
    for (int index = 0; index < (1 << HUFF_TABLE_BITS); ++index)
    {
        HuffmanNode *node = huff.root;
        int length = 0;
        while (node->symbol == HUFF_INTERNAL && length < HUFF_TABLE_BITS)
        {
            node = (index >> length) & 1 ? node->right : node->left;
            ++length;
        }
        DecodeEntry &entry = huff_decode[index];
        if (node->symbol == HUFF_INTERNAL)
        {
            entry.length = 0;
            entry.node = node;
        }
        else
        {
            entry.symbol = (uint16_t)node->symbol;
            entry.length = (uint8_t)length;
            entry.node = nullptr;
        }
    }
}

int DecodeStatic(const uint8_t *src, int bytes, uint8_t *dest)
{
    const int64_t totalBits = (int64_t)bytes * 8;
    int64_t bit = 0;
    int written = 0;
    while (bit < totalBits && written < HUFF_MAX_OUTPUT)
    {
        // The next bits, the first in bit 0; bits past the end read as 0 and
        // a code that needs them is cut off.
        uint32_t window = 0;
        int64_t at = bit >> 3;
        int shift = (int)(bit & 7);
        for (int k = 0; k < 3 && at + k < bytes; ++k)
            window |= (uint32_t)src[at + k] << (8 * k);
        window >>= shift;
        const DecodeEntry &entry = huff_decode[window & ((1u << HUFF_TABLE_BITS) - 1)];
        int symbol;
        if (entry.length)
        {
            if (bit + entry.length > totalBits)
                break;
            bit += entry.length;
            symbol = entry.symbol;
        }
        else
        {
            if (bit + HUFF_TABLE_BITS > totalBits)
                break;
            bit += HUFF_TABLE_BITS;
            HuffmanNode *node = entry.node;
            while (node->symbol == HUFF_INTERNAL)
            {
                if (bit >= totalBits)
                    return written;
                node = (src[bit >> 3] >> (bit & 7)) & 1 ? node->right : node->left;
                ++bit;
            }
            symbol = node->symbol;
        }
        dest[written++] = symbol == HUFF_EXTRA_SYMBOL ? 0 : (uint8_t)symbol;
    }
    return written;
}
}   // namespace

void MSG_InitHuffman()
{
    if (huff_built)
        return;
    int start = Sys_Milliseconds();
    memset(&huff, 0, sizeof(huff));
    HuffmanNode *extra = NewNode(HUFF_EXTRA_SYMBOL, 0);
    huff.root = extra;
    huff.leaf[HUFF_EXTRA_SYMBOL] = extra;
    HuffmanNode *work[256];
    for (int b = 0; b < 256; ++b)
    {
        work[b] = NewNode(b, huffmanByteWeights[b]);
        huff.leaf[b] = work[b];
    }
    SortByWeight(work, 256);
    work[0] = Join(extra, work[0]);
    for (int i = 0; i < 255; ++i)
    {
        SortByWeight(work + i, 256 - i);
        work[i + 1] = Join(work[i], work[i + 1]);
    }
    huff.root = work[255];
    BuildCodeTables();
    huff_built = true;
    Com_Printf(CON_CHANNEL_SYSTEM, "Huffman Took %d Milliseconds\n", Sys_Milliseconds() - start);
}

void MSG_InitHuffmanOnce()
{
    if (!huff_built)
        MSG_InitHuffman();
}

void MSG_HuffmanCodeLengths(uint8_t lengths[HUFF_SYMBOL_COUNT])
{
    MSG_InitHuffmanOnce();
    memcpy(lengths, huff_codeLength, HUFF_SYMBOL_COUNT);
}

int MSG_CompressPacket(int length, const uint8_t *src, uint8_t *dest)
{
    MSG_InitHuffmanOnce();
    if (length < 0)
        length = 0;
    dest[0] = HUFF_MODE_STATIC;
    // The code may take at most as many bytes as the raw copy.
    uint8_t *out = dest + 1;
    const int64_t limitBits = (int64_t)length * 8;
    int64_t bit = 0;
    uint64_t pending = 0;   // bits not yet stored, the first in bit 0
    int pendingBits = 0;
    int stored = 0;
    for (int i = 0; i < length; ++i)
    {
        int codeLength = huff_codeLength[src[i]];
        bit += codeLength;
        if (bit > limitBits)
        {
            dest[0] = HUFF_MODE_RAW;
            memcpy(dest + 1, src, (size_t)length);
            return 1 + length;
        }
        pending |= (uint64_t)huff_codeBits[src[i]] << pendingBits;
        pendingBits += codeLength;
        while (pendingBits >= 8)
        {
            out[stored++] = (uint8_t)pending;
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    if (pendingBits)
        out[stored++] = (uint8_t)pending;
    return 1 + stored;
}

int MSG_DecompressPacket(int length, const uint8_t *src, uint8_t *dest)
{
    MSG_InitHuffmanOnce();
    if (length < 1)
        return 0;
    int bytes = length - 1;
    switch (src[0])
    {
    case HUFF_MODE_RAW:
        if (bytes > HUFF_MAX_OUTPUT)
            bytes = HUFF_MAX_OUTPUT;
        memcpy(dest, src + 1, (size_t)bytes);
        return bytes;
    case HUFF_MODE_STATIC:
        return DecodeStatic(src + 1, bytes, dest);
    case HUFF_MODE_DEFLATE:
    {
        int result = MSG_InflatePacket(src + 1, bytes, dest);
        Com_Printf(CON_CHANNEL_SERVER, "zlib decompress %d\n", result);
        return result;
    }
    default:
        return 0;
    }
}

int MSG_InflatePacket(const uint8_t *src, int length, uint8_t *dest)
{
    if (length < 0)
        return 0;
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (inflateInit2(&stream, -13) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef *>(src);
    stream.avail_in = (uInt)length;
    stream.next_out = dest;
    stream.avail_out = HUFF_MAX_OUTPUT;
    int status = inflate(&stream, Z_FINISH);
    int total = (int)stream.total_out;
    if (inflateEnd(&stream) != Z_OK || status != Z_STREAM_END)
        return 0;
    return total;
}
