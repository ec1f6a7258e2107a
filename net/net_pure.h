// The pure check's value, which the client computes and the server checks
// the same way. The server hands the client a fresh nonce with each game
// state (the reliable server command "P <nonce>", sent while "sv_pure" is
// set); the client answers with the client command
//     cp @ <checksum 1> ... <checksum n> <value>
// naming every archive it uses by its checksum. The value is HMAC-SHA256,
// keyed with the level's checksum feed (4 bytes, little-endian), over the
// nonce (4 bytes, little-endian), the count n (4 bytes, little-endian) and
// the n checksums (4 bytes each, little-endian) in the order sent, written
// as 64 lower-case hexadecimal digits. A value over another nonce, another
// level or another list of checksums does not match. Included through
// net/net.h.
#pragma once

#include <stdint.h>

enum
{
    NET_PURE_VALUE_BYTES = 32,
    NET_PURE_VALUE_TEXT_SIZE = 2 * NET_PURE_VALUE_BYTES + 1,
    NET_PURE_NONCE_COMMAND = 'P',   // the server command that carries the nonce
};

// The value as its hexadecimal text; count below 0 counts as 0.
void NET_PureCheckValue(int checksumFeed, uint32_t nonce, const int *checksums, int count,
                        char out[NET_PURE_VALUE_TEXT_SIZE]);
// The whole "cp" command text for these checksums; false (out empty) when it
// does not fit in size bytes.
bool NET_PureCheckCommand(int checksumFeed, uint32_t nonce, const int *checksums, int count, char *out, int size);
// Compares two texts in time that depends on their lengths only.
bool NET_PureValuesEqual(const char *a, const char *b);
