// Packet compression: the static Huffman code every message behind its raw
// head goes through, with the raw fall-back and the read-only raw-deflate
// mode. Included through net/net.h.
#pragma once

#include <stdint.h>

enum
{
    HUFF_MODE_RAW = 0,
    HUFF_MODE_STATIC = 1,
    HUFF_MODE_DEFLATE = 2,       // accepted on reading only
    HUFF_MAX_OUTPUT = 0x20000,   // bytes a decompression writes at most
    HUFF_SYMBOL_COUNT = 257,     // the bytes and the extra symbol
};

// Builds the code once per process (later calls do nothing).
void MSG_InitHuffman();
// Builds it when no message built it yet.
void MSG_InitHuffmanOnce();

// Writes the mode byte and the code (or the raw bytes when the code is not
// shorter); dest holds 1 + length bytes. Returns the bytes written.
int MSG_CompressPacket(int length, const uint8_t *src, uint8_t *dest);
// length counts the mode byte; dest holds HUFF_MAX_OUTPUT bytes. Returns the
// bytes written, 0 for an unknown mode or a failed inflate.
int MSG_DecompressPacket(int length, const uint8_t *src, uint8_t *dest);
// A complete raw deflate stream (8 KB window) into HUFF_MAX_OUTPUT bytes at
// dest; the inflated length, 0 for anything else.
int MSG_InflatePacket(const uint8_t *src, int length, uint8_t *dest);

// The code length of each symbol (the extra symbol last), for checks.
void MSG_HuffmanCodeLengths(uint8_t lengths[HUFF_SYMBOL_COUNT]);
