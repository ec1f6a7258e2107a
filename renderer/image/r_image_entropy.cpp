// Entropy-coded image levels. Each level of at least 2 x 2 is rebuilt from
// the next smaller one: every parent pixel becomes a 2 x 2 block through
// three differences per channel, read with fixed prefix codes. The smallest
// levels (a side below 2) are plain bytes ahead of the bit stream.
#include "renderer/image/r_image_file.h"

#include <string.h>

#include <algorithm>

namespace
{
struct ImageCodeWord
{
    int magnitude;   // 0: the zero code
    const char *bits;
};

// Code A: {magnitude, codeword in stream order}.
const ImageCodeWord kCodeA[] = {
    {0, "100"},          {4, "0010"},         {3, "0101"},         {2, "1010"},         {1, "1110"},
    {12, "00000"},       {11, "00011"},       {10, "01000"},       {9, "01100"},        {8, "01111"},
    {7, "11000"},        {6, "11010"},        {5, "11111"},        {22, "000011"},      {21, "000101"},
    {20, "001101"},      {19, "010010"},      {18, "011010"},      {17, "011101"},      {16, "101101"},
    {15, "101111"},      {14, "110110"},      {13, "111100"},      {34, "0001000"},     {33, "0001001"},
    {32, "0011001"},     {31, "0011101"},     {30, "0100111"},     {29, "0111000"},     {28, "1011000"},
    {27, "1011100"},     {26, "1100100"},     {25, "1100110"},     {24, "1101110"},     {23, "1111010"},
    {49, "00001001"},    {48, "00001010"},    {47, "00110000"},    {46, "00111000"},    {45, "01001100"},
    {44, "01101100"},    {43, "01101110"},    {42, "01101111"},    {41, "01110011"},    {40, "10110011"},
    {39, "10111011"},    {38, "11001011"},    {37, "11011110"},    {36, "11011111"},    {35, "11110111"},
    {65, "000010000"},   {64, "000010001"},   {63, "000010111"},   {62, "001100010"},   {61, "001110010"},
    {60, "001110011"},   {59, "010011011"},   {58, "011011011"},   {57, "011100100"},   {56, "101100100"},
    {55, "101110100"},   {54, "101110101"},   {53, "110010101"},   {52, "110011101"},   {51, "110011111"},
    {50, "111101101"},   {81, "0000101100"},  {80, "0000101101"},  {79, "0011000110"},  {78, "0011000111"},
    {77, "0100110100"},  {76, "0100110101"},  {75, "0110110100"},  {74, "0110110101"},  {73, "0111001010"},
    {72, "0111001011"},  {71, "1011001011"},  {70, "1100101000"},  {69, "1100111000"},  {68, "1100111001"},
    {67, "1100111101"},  {66, "1111011000"},  {89, "10110010100"}, {88, "10110010101"}, {87, "11001010010"},
    {86, "11001010011"}, {85, "11001111000"}, {84, "11001111001"}, {83, "11110110010"}, {82, "11110110011"},
};
const char kEscapeA[] = "001111";

// Code B: {magnitude, codeword in stream order}.
const ImageCodeWord kCodeB[] = {
    {0, "11"},          {1, "01"},          {2, "100"},         {4, "0010"},         {3, "1011"},
    {7, "00001"},       {6, "00110"},       {5, "10101"},       {11, "000001"},      {10, "000110"},
    {9, "001110"},      {8, "101001"},      {16, "0000001"},    {15, "0001001"},     {14, "0001110"},
    {13, "0011111"},    {12, "1010001"},    {22, "00000001"},   {21, "00010001"},    {20, "00010101"},
    {19, "00011111"},   {18, "00111101"},   {17, "10100001"},   {30, "000000000"},   {29, "000000001"},
    {28, "000100001"},  {27, "000101001"},  {26, "000111100"},  {25, "001111000"},   {24, "001111001"},
    {23, "101000001"},  {37, "0001000000"}, {36, "0001000001"}, {35, "0001010000"},  {34, "0001010001"},
    {33, "0001111010"}, {32, "0001111011"}, {31, "1010000000"}, {39, "10100000010"}, {38, "10100000011"},
};
const char kEscapeB[] = "0001011";

// Code C: {magnitude, codeword in stream order}.
const ImageCodeWord kCodeC[] = {
    {0, "1"},           {1, "010"},         {2, "0011"},        {4, "00011"},       {3, "01101"},
    {7, "001000"},      {6, "001011"},      {5, "011101"},      {14, "0001000"},    {15, "0001001"},
    {13, "0001011"},    {12, "0010100"},    {11, "0110000"},    {10, "0110011"},    {9, "0111100"},
    {8, "0111111"},     {23, "00010100"},   {24, "00010101"},   {22, "00100101"},   {21, "00100111"},
    {20, "00101010"},   {19, "01100010"},   {18, "01100011"},   {17, "01110001"},   {16, "01111011"},
    {37, "001001000"},  {36, "001001001"},  {35, "001001100"},  {34, "001001101"},  {33, "001010110"},
    {128, "001010111"}, {31, "011001000"},  {30, "011001001"},  {127, "011001011"}, {29, "011100000"},
    {28, "011100100"},  {27, "011100111"},  {26, "011110101"},  {25, "011111001"},  {32, "011111010"},
    {50, "0110010100"}, {47, "0110010101"}, {49, "0111000010"}, {46, "0111000011"}, {64, "0111001010"},
    {45, "0111001011"}, {48, "0111001100"}, {44, "0111001101"}, {43, "0111101000"}, {42, "0111101001"},
    {41, "0111110000"}, {40, "0111110001"}, {39, "0111110110"}, {38, "0111110111"},
};
const char kEscapeC[] = "0000";
enum
{
    CODE_LOOKUP_BITS = 12,
    CODE_KIND_VALUE = 0,    // the value itself (the zero code)
    CODE_KIND_SIGNED = 1,   // a magnitude, a sign bit follows
    CODE_KIND_ESCAPE = 2,   // raw bits follow
};

struct CodeEntry
{
    int16_t value;    // with its sign; 0 for the escape
    uint8_t length;   // bits taken, the sign bit included
    uint8_t kind;
};

struct CodeTable
{
    CodeEntry entries[1 << CODE_LOOKUP_BITS];
    int escapeBits;
    int escapeBias;
};

// Enters a codeword (and, for a magnitude, each sign bit after it) at every
// 12-bit pattern it begins.
void AddCodeWord(CodeTable *table, const char *bits, int value, int kind)
{
    const int length = (int)strlen(bits);
    unsigned prefix = 0;
    for (int i = 0; i < length; ++i)
        prefix |= (unsigned)(bits[i] - '0') << i;   // the first bit is read first, lowest
    for (unsigned rest = 0; rest < (1u << (CODE_LOOKUP_BITS - length)); ++rest)
    {
        CodeEntry &entry = table->entries[prefix | (rest << length)];
        entry.kind = (uint8_t)kind;
        entry.length = (uint8_t)length;
        entry.value = (int16_t)value;
        if (kind == CODE_KIND_SIGNED)
        {
            // The longest magnitude code has 11 bits, so its sign is within
            // the 12 looked at: 0 positive, 1 negative.
            entry.length = (uint8_t)(length + 1);
            entry.value = (int16_t)((rest & 1) ? -value : value);
        }
    }
}

template <size_t N>
void BuildCodeTable(CodeTable *table, const ImageCodeWord (&words)[N], const char *escape, int escapeBits,
                    int escapeBias)
{
    for (const ImageCodeWord &word : words)
        AddCodeWord(table, word.bits, word.magnitude, word.magnitude ? CODE_KIND_SIGNED : CODE_KIND_VALUE);
    AddCodeWord(table, escape, 0, CODE_KIND_ESCAPE);
    table->escapeBits = escapeBits;
    table->escapeBias = escapeBias;
}

struct CodeTables
{
    CodeTable a, b, c;
    CodeTables()
    {
        BuildCodeTable(&a, kCodeA, kEscapeA, 9, 255);
        BuildCodeTable(&b, kCodeB, kEscapeB, 10, 510);
        BuildCodeTable(&c, kCodeC, kEscapeC, 9, 255);
    }
};

// Every table is a complete prefix code, so every 12-bit pattern names a
// code: a damaged stream decodes to other values or runs out, never to an
// unknown code.
const CodeTables &Tables()
{
    static const CodeTables tables;
    return tables;
}

// The bit reader of one level, kept in locals while the level decodes (the
// output bytes could alias a record reached through a pointer). The window
// holds up to 32 bits; bits past the end of the data read as 0 and bits
// counts only the real ones, so that taking more than there are marks the
// stream truncated.
struct BitReader
{
    const uint8_t *data;
    const uint8_t *end;
    uint32_t window;
    int bits;
    bool truncated;
};

inline void Refill(BitReader &r)
{
    if (r.bits > 24)
        return;
    if (r.end - r.data >= 4)
    {
        // Four bytes at once; only the whole bytes that fit are taken, and
        // the part of the next byte already in the window is read again.
        uint32_t next;
        memcpy(&next, r.data, 4);
        r.window |= next << r.bits;
        r.data += (31 - r.bits) >> 3;
        r.bits |= 24;
        return;
    }
    while (r.bits <= 24 && r.data < r.end)
    {
        r.window |= (uint32_t)*r.data++ << r.bits;
        r.bits += 8;
    }
}

inline void Consume(BitReader &r, int count)
{
    if (count > r.bits)
    {
        r.truncated = true;
        r.window = 0;
        r.bits = 0;
        return;
    }
    r.window >>= count;
    r.bits -= count;
}

inline int ReadBits(BitReader &r, int count)
{
    Refill(r);
    const int value = (int)(r.window & ((1u << count) - 1));
    Consume(r, count);
    return value;
}

inline int ReadCode(BitReader &r, const CodeTable &table)
{
    Refill(r);
    const CodeEntry &entry = table.entries[r.window & ((1u << CODE_LOOKUP_BITS) - 1)];
    Consume(r, entry.length);
    if (entry.kind != CODE_KIND_ESCAPE)
        return entry.value;
    return ReadBits(r, table.escapeBits) - table.escapeBias;
}

// The four pixels of one channel of a block, from its parent byte; pixels
// that fall outside a level of odd size are not written.
struct BlockTarget
{
    uint8_t *topLeft;
    int pixelBytes;
    int rowBytes;
    bool hasRight;
    bool hasBelow;
};

inline void PutChannel(const BlockTarget &t, int channel, int parent, int r, int a, int b, int k)
{
    int q = 2 * parent;
    uint8_t *p = t.topLeft + channel;
    p[0] = (uint8_t)(((q + a + b + k) >> 1) + r);
    if (t.hasRight)
        p[t.pixelBytes] = (uint8_t)((q + a - b - k) >> 1);
    if (t.hasBelow)
    {
        p[t.rowBytes] = (uint8_t)((q - a + b - k) >> 1);
        if (t.hasRight)
            p[t.rowBytes + t.pixelBytes] = (uint8_t)((q - a - b + k) >> 1);
    }
}

inline void FillChannel(const BlockTarget &t, int channel, uint8_t value)
{
    uint8_t *p = t.topLeft + channel;
    p[0] = value;
    if (t.hasRight)
        p[t.pixelBytes] = value;
    if (t.hasBelow)
    {
        p[t.rowBytes] = value;
        if (t.hasRight)
            p[t.rowBytes + t.pixelBytes] = value;
    }
}

inline int LevelSide(int side, int level)
{
    return std::max(1, side >> level);
}

inline BitReader TakeReader(const ImageCodecState *s)
{
    return BitReader{s->data, s->end, s->window, s->windowBits, s->truncated};
}

inline void PutReader(ImageCodecState *s, const BitReader &r)
{
    s->data = r.data;
    s->end = r.end;
    s->window = r.window;
    s->windowBits = r.bits;
    s->truncated = r.truncated;
}

// A level with a side below 2: each pixel's channel bytes as they are.
bool DecodePlainLevel(ImageCodecState *s, int width, int height, uint8_t *output)
{
    BitReader r = TakeReader(s);
    const int pixels = width * height;
    for (int i = 0; i < pixels && !r.truncated; ++i)
    {
        uint8_t *pixel = output + i * s->outputBytes;
        for (int c = 0; c < s->channels; ++c)
        {
            if (s->started)
                pixel[c] = (uint8_t)ReadBits(r, 8);   // only for sizes no writer makes
            else if (r.data < r.end)
                pixel[c] = *r.data++;
            else
                r.truncated = true;
        }
        if (s->channels == 3 && s->outputBytes == 4)
            pixel[3] = 255;
    }
    PutReader(s, r);
    return !r.truncated;
}
}   // namespace

void ImageCodec_Begin(ImageCodecState *state, const uint8_t *data, int size, int width, int height, int channels,
                      int outputBytes)
{
    memset(state, 0, sizeof(*state));
    state->data = data;
    state->end = data + (size > 0 ? size : 0);
    state->width = width;
    state->height = height;
    state->channels = channels;
    state->outputBytes = outputBytes;
}

bool ImageCodec_DecodeLevel(ImageCodecState *s, uint8_t *parent, uint8_t *output)
{
    const int width = LevelSide(s->width, s->level);
    const int height = LevelSide(s->height, s->level);
    if (width < 2 || height < 2)
        return DecodePlainLevel(s, width, height, output);
    if (!s->started)
    {
        s->window = 0;
        s->windowBits = 0;
        s->started = true;
    }
    const CodeTables &tables = Tables();
    const int parentWidth = LevelSide(s->width, s->level + 1);
    const int parentHeight = LevelSide(s->height, s->level + 1);
    const int pixelBytes = s->outputBytes;
    const int channels = s->channels;
    BitReader r = TakeReader(s);

    if (ReadBits(r, 1))
    {
        uint8_t *end = parent + parentWidth * parentHeight * pixelBytes;
        for (uint8_t *pixel = parent; pixel < end && !r.truncated; pixel += pixelBytes)
            for (int c = 0; c < channels; ++c)
                pixel[c] = (uint8_t)(pixel[c] + ReadCode(r, tables.c));
    }

    BlockTarget target;
    target.pixelBytes = pixelBytes;
    target.rowBytes = width * pixelBytes;
    const int blockColumns = (width + 1) / 2;
    const int blockRows = (height + 1) / 2;
    const int lastChannel = channels - 1;
    for (int by = 0; by < blockRows && !r.truncated; ++by)
    {
        const uint8_t *parentRow = parent + std::min(by, parentHeight - 1) * parentWidth * pixelBytes;
        target.hasBelow = 2 * by + 1 < height;
        for (int bx = 0; bx < blockColumns; ++bx)
        {
            const uint8_t *p = parentRow + std::min(bx, parentWidth - 1) * pixelBytes;
            target.topLeft = output + (2 * by * width + 2 * bx) * pixelBytes;
            target.hasRight = 2 * bx + 1 < width;
            int a = 0, b = 0, k = 0;
            if (channels >= 2)
            {
                const int round = ReadBits(r, 1);
                a = ReadCode(r, tables.a);
                b = ReadCode(r, tables.a);
                k = ReadCode(r, tables.a);
                PutChannel(target, 0, p[0], round, a, b, k);
            }
            if (channels >= 3)
            {
                for (int c = 1; c <= 2; ++c)
                {
                    const int round = ReadBits(r, 1);
                    const int ca = a + ReadCode(r, tables.b);
                    const int cb = b + ReadCode(r, tables.b);
                    const int ck = k + ReadCode(r, tables.b);
                    PutChannel(target, c, p[c], round, ca, cb, ck);
                }
            }
            if (channels != 3)
            {
                const int round = ReadBits(r, 1);
                const int ca = ReadCode(r, tables.c);
                const int cb = ReadCode(r, tables.c);
                const int ck = ReadCode(r, tables.c);
                PutChannel(target, lastChannel, p[lastChannel], round, ca, cb, ck);
            }
            else if (pixelBytes == 4)
                FillChannel(target, 3, 255);   // three channels widened to four bytes
        }
    }
    PutReader(s, r);
    return !r.truncated;
}

int Image_MinimumBlockBits(int channels)
{
    // A bit r and three codes per channel: code A's zero takes 3 bits, code
    // B's 2 and code C's 1.
    switch (channels)
    {
    case 1:
        return 1 + 3 * 1;
    case 2:
        return (1 + 3 * 3) + (1 + 3 * 1);
    case 3:
        return (1 + 3 * 3) + 2 * (1 + 3 * 2);
    default:
        return (1 + 3 * 3) + 2 * (1 + 3 * 2) + (1 + 3 * 1);
    }
}

// The chain of each face holds the levels from lastLevel down, level
// lastLevel first, and one more level past the smallest: the zero parent of
// a file whose smallest level is already 2 x 2 or more (one level only).
static void ChainOffsets(const ImageFileLayout *layout, int lastLevel, int pixelBytes, int64_t *offsets)
{
    offsets[lastLevel] = 0;
    for (int level = lastLevel; level <= layout->levelCount; ++level)
        offsets[level + 1] = offsets[level] + (int64_t)LevelSide(layout->width[0], level) *
                                                  LevelSide(layout->height[0], level) * pixelBytes;
}

int64_t Image_CodedChainBytes(const ImageFileLayout *layout, int lastLevel, int outputBytes)
{
    int64_t offsets[IMAGE_FILE_MAX_LEVELS + 2];
    ChainOffsets(layout, lastLevel, outputBytes, offsets);
    return offsets[layout->levelCount + 1];
}

bool Image_DecodeCodedLevels(ImageCodecState *state, const ImageFileLayout *layout, int lastLevel,
                             uint8_t *const *faceChains, ImageLevelSink sink, void *context)
{
    int64_t offsets[IMAGE_FILE_MAX_LEVELS + 2];
    ChainOffsets(layout, lastLevel, state->outputBytes, offsets);
    for (int level = layout->levelCount - 1; level >= lastLevel; --level)
    {
        state->level = level;
        for (int face = 0; face < layout->faceCount; ++face)
        {
            uint8_t *pixels = faceChains[face] + offsets[level];
            if (!ImageCodec_DecodeLevel(state, faceChains[face] + offsets[level + 1], pixels))
                return false;
            if (sink && !sink(context, level, face, pixels))
                return false;
        }
    }
    return true;
}
