// The three prefix codes of entropy-coded levels. Codewords are written as
// their bits in stream order, first bit first; a magnitude's codeword is
// followed by a sign bit (0 positive, 1 negative), the zero and escape
// codewords are not. After an escape come raw bits, least significant first:
// 9 for codes A and C (value + 255), 10 for code B (value + 510).
#include "tools/imagewriter/iw_local.h"

namespace iw
{
namespace
{
// One row of a code's list. The order of the rows carries no meaning, since Build files each one
// under its magnitude, and signs are absent because EncodeValue adds them.
struct Entry
{
    int magnitude; // 0 the zero code, -1 the escape
    // Zero-terminated text of '0' and '1'. Parse takes the length of the text as the length of the
    // codeword, so leading zeros count.
    const char *bits;
};

// Code A.
const Entry kCodeA[] = {
    {0, "100"}, {-1, "001111"}, {4, "0010"}, {3, "0101"}, {2, "1010"}, {1, "1110"}, {12, "00000"}, {11, "00011"},
    {10, "01000"}, {9, "01100"}, {8, "01111"}, {7, "11000"}, {6, "11010"}, {5, "11111"}, {22, "000011"},
    {21, "000101"}, {20, "001101"}, {19, "010010"}, {18, "011010"}, {17, "011101"}, {16, "101101"}, {15, "101111"},
    {14, "110110"}, {13, "111100"}, {34, "0001000"}, {33, "0001001"}, {32, "0011001"}, {31, "0011101"},
    {30, "0100111"}, {29, "0111000"}, {28, "1011000"}, {27, "1011100"}, {26, "1100100"}, {25, "1100110"},
    {24, "1101110"}, {23, "1111010"}, {49, "00001001"}, {48, "00001010"}, {47, "00110000"}, {46, "00111000"},
    {45, "01001100"}, {44, "01101100"}, {43, "01101110"}, {42, "01101111"}, {41, "01110011"}, {40, "10110011"},
    {39, "10111011"}, {38, "11001011"}, {37, "11011110"}, {36, "11011111"}, {35, "11110111"}, {65, "000010000"},
    {64, "000010001"}, {63, "000010111"}, {62, "001100010"}, {61, "001110010"}, {60, "001110011"}, {59, "010011011"},
    {58, "011011011"}, {57, "011100100"}, {56, "101100100"}, {55, "101110100"}, {54, "101110101"}, {53, "110010101"},
    {52, "110011101"}, {51, "110011111"}, {50, "111101101"}, {81, "0000101100"}, {80, "0000101101"},
    {79, "0011000110"}, {78, "0011000111"}, {77, "0100110100"}, {76, "0100110101"}, {75, "0110110100"},
    {74, "0110110101"}, {73, "0111001010"}, {72, "0111001011"}, {71, "1011001011"}, {70, "1100101000"},
    {69, "1100111000"}, {68, "1100111001"}, {67, "1100111101"}, {66, "1111011000"}, {89, "10110010100"},
    {88, "10110010101"}, {87, "11001010010"}, {86, "11001010011"}, {85, "11001111000"}, {84, "11001111001"},
    {83, "11110110010"}, {82, "11110110011"},
};
// Code B.
const Entry kCodeB[] = {
    {0, "11"}, {-1, "0001011"}, {1, "01"}, {2, "100"}, {4, "0010"}, {3, "1011"}, {7, "00001"}, {6, "00110"},
    {5, "10101"}, {11, "000001"}, {10, "000110"}, {9, "001110"}, {8, "101001"}, {16, "0000001"}, {15, "0001001"},
    {14, "0001110"}, {13, "0011111"}, {12, "1010001"}, {22, "00000001"}, {21, "00010001"}, {20, "00010101"},
    {19, "00011111"}, {18, "00111101"}, {17, "10100001"}, {30, "000000000"}, {29, "000000001"}, {28, "000100001"},
    {27, "000101001"}, {26, "000111100"}, {25, "001111000"}, {24, "001111001"}, {23, "101000001"}, {37, "0001000000"},
    {36, "0001000001"}, {35, "0001010000"}, {34, "0001010001"}, {33, "0001111010"}, {32, "0001111011"},
    {31, "1010000000"}, {39, "10100000010"}, {38, "10100000011"},
};
// Code C.
const Entry kCodeC[] = {
    {0, "1"}, {-1, "0000"}, {1, "010"}, {2, "0011"}, {4, "00011"}, {3, "01101"}, {7, "001000"}, {6, "001011"},
    {5, "011101"}, {14, "0001000"}, {15, "0001001"}, {13, "0001011"}, {12, "0010100"}, {11, "0110000"},
    {10, "0110011"}, {9, "0111100"}, {8, "0111111"}, {23, "00010100"}, {24, "00010101"}, {22, "00100101"},
    {21, "00100111"}, {20, "00101010"}, {19, "01100010"}, {18, "01100011"}, {17, "01110001"}, {16, "01111011"},
    {37, "001001000"}, {36, "001001001"}, {35, "001001100"}, {34, "001001101"}, {33, "001010110"}, {128, "001010111"},
    {31, "011001000"}, {30, "011001001"}, {127, "011001011"}, {29, "011100000"}, {28, "011100100"}, {27, "011100111"},
    {26, "011110101"}, {25, "011111001"}, {32, "011111010"}, {50, "0110010100"}, {47, "0110010101"},
    {49, "0111000010"}, {46, "0111000011"}, {64, "0111001010"}, {45, "0111001011"}, {48, "0111001100"},
    {44, "0111001101"}, {43, "0111101000"}, {42, "0111101001"}, {41, "0111110000"}, {40, "0111110001"},
    {39, "0111110110"}, {38, "0111110111"},
};

// A code turned into a direct lookup by magnitude. The block coder asks for the cost of 63 wraps
// per channel, several times over, so a search through the rows would be slow.
struct Table
{
    Codeword zero, escape;
    // Indexed by magnitude up to 128, the largest in the three lists. Code C has gaps: 51 to 63
    // and 65 to 126 keep length 0 and go through the escape.
    Codeword magnitude[129]; // length 0: not in the code
    // The offset makes a signed value non-negative before it is stored raw: 9 bits with 255 cover
    // -255 to 256, and 10 bits with 510 cover -510 to 513.
    int rawBits, rawOffset;
};

// The first character lands in bit 0, because BitWriter sends the lowest bit first. "0010" becomes
// bits 4, length 4. The loop counts in word.length itself, so a new Codeword has to start at zero.
Codeword Parse(const char *bits)
{
    Codeword word;
    for (; bits[word.length]; ++word.length)
        word.bits |= uint32_t(bits[word.length] == '1') << word.length;
    return word;
}

Table Build(const Entry *entries, size_t count, int rawBits, int rawOffset)
{
    // Zeroing everything first is what marks magnitudes without a row as length 0.
    Table table = {};
    table.rawBits = rawBits;
    table.rawOffset = rawOffset;
    for (size_t i = 0; i < count; ++i)
    {
        const Codeword word = Parse(entries[i].bits);
        if (entries[i].magnitude == 0)
            table.zero = word;
        else if (entries[i].magnitude < 0)
            table.escape = word;
        else
            table.magnitude[entries[i].magnitude] = word;
    }
    return table;
}

const Table &TableOf(Code code)
{
    // Built once, on the first call. The order of the three has to match the numeric values of
    // Code, which index the array below.
    static const Table tables[3] = {
        Build(kCodeA, sizeof(kCodeA) / sizeof(kCodeA[0]), 9, 255),
        Build(kCodeB, sizeof(kCodeB) / sizeof(kCodeB[0]), 10, 510),
        Build(kCodeC, sizeof(kCodeC) / sizeof(kCodeC[0]), 9, 255),
    };
    return tables[code];
}
} // namespace

// Tries the short codeword first and the escape second. On false *out is left untouched; Cost
// turns that into kOutOfRange, while BitWriter::Put ignores it and so must be given values in
// range.
bool EncodeValue(Code code, int value, Codeword *out)
{
    const Table &table = TableOf(code);
    if (value == 0)
    {
        *out = table.zero;
        return true;
    }
    const int magnitude = value < 0 ? -value : value;
    // The bound is tested before the array is read, since larger magnitudes have no slot.
    if (magnitude <= 128 && table.magnitude[magnitude].length)
    {
        *out = table.magnitude[magnitude];
        // The sign goes just past the codeword, so it must be placed before the length grows. In
        // code C, -3 is "01101" (22, length 5) plus 32 for the sign: 54, length 6.
        out->bits |= uint32_t(value < 0) << out->length;
        out->length += 1;
        return true;
    }
    // In code C, 60 has no codeword: raw is 315, and the result is the 4-bit escape followed by 9
    // raw bits, 13 in all.
    const int raw = value + table.rawOffset;
    // In codes A and C, 257 gives 512 and -256 gives -1; both are refused, as they would not fit
    // the 9 bits.
    if (raw < 0 || raw >= (1 << table.rawBits))
        return false;
    *out = table.escape;
    out->bits |= uint32_t(raw) << out->length;
    out->length += table.rawBits;
    return true;
}
} // namespace iw
