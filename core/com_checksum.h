// CRC-32 as zip and zlib compute it, and the MD4 message digest.
#pragma once

#include <stdint.h>

// The CRC-32 of the data continued from the starting value: 0 starts a new
// checksum, a previous result continues it over further data. An empty
// buffer returns the starting value.
uint32_t Com_Crc32(uint32_t start, const void *data, int length);

// Running state of one MD4 computation. There is no initialisation call:
// callers set state to 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 and
// clear count before the first update.
struct Md4Context
{
    uint32_t state[4]; // chaining values A, B, C, D
    uint32_t count[2]; // bits digested so far, low word first
    uint8_t buffer[64]; // the partial block not yet transformed
};

static_assert(sizeof(Md4Context) == 88, "Md4Context layout");

void Md4_Update(Md4Context *ctx, const void *data, unsigned int length);
// Pads, appends the bit count and writes the 16-byte digest (the four state
// words little-endian, A first); then clears the whole context to zero.
void Md4_Final(Md4Context *ctx, uint8_t digest[16]);
// The compression function over one 64-byte block; the count is not touched.
void Md4_Transform(Md4Context *ctx, const uint8_t block[64]);
// MD4 of the word's four bytes (little-endian) followed by the data.
void Md4_DigestWithPrefixWord(const void *data, unsigned int length, uint32_t word, uint8_t digest[16]);
