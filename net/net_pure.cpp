// The pure check's value: an HMAC over the server's nonce and the client's
// archive checksums, so that an answer holds for one check only.
#include "net/net.h"

#include <stdio.h>
#include <string.h>

#include <tomcrypt.h>

namespace
{
// Shifts the bytes out one by one, so the layout does not depend on the host: 0x01020304 is stored
// as 04 03 02 01. Client and server must hash identical bytes.
void PutLittle32(uint8_t out[4], uint32_t value)
{
    out[0] = (uint8_t)value;
    out[1] = (uint8_t)(value >> 8);
    out[2] = (uint8_t)(value >> 16);
    out[3] = (uint8_t)(value >> 24);
}

int Sha256Index()
{
    // The lookup runs once. A hash that is already registered is reused, and a failed registration
    // stays negative for every later call.
    static const int index = []
    {
        const int found = find_hash("sha256");
        return found >= 0 ? found : register_hash(&sha256_desc);
    }();
    return index;
}
}   // namespace

void NET_PureCheckValue(int checksumFeed, uint32_t nonce, const int *checksums, int count,
                        char out[NET_PURE_VALUE_TEXT_SIZE])
{
    // A null list counts as an empty one; the value then covers the nonce and a count of zero.
    if (count < 0 || !checksums)
        count = 0;
    uint8_t key[4];
    PutLittle32(key, (uint32_t)checksumFeed);
    hmac_state state;
    uint8_t digest[NET_PURE_VALUE_BYTES];
    unsigned long digestLength = sizeof(digest);
    memset(digest, 0, sizeof(digest));
    uint8_t word[4];
    const int hash = Sha256Index();
    if (hash < 0 || hmac_init(&state, hash, key, sizeof(key)) != CRYPT_OK)
    {
        // No hash, no value any answer could match.
        out[0] = 0;
        return;
    }
    PutLittle32(word, nonce);
    hmac_process(&state, word, sizeof(word));
    // The count goes in before the checksums, so the length of the list is part of what is hashed.
    PutLittle32(word, (uint32_t)count);
    hmac_process(&state, word, sizeof(word));
    for (int i = 0; i < count; ++i)
    {
        PutLittle32(word, (uint32_t)checksums[i]);
        hmac_process(&state, word, sizeof(word));
    }
    if (hmac_done(&state, digest, &digestLength) != CRYPT_OK || digestLength != sizeof(digest))
    {
        out[0] = 0;
        return;
    }
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < NET_PURE_VALUE_BYTES; ++i)
    {
        // The high half of each byte comes first: 0xA7 becomes "a7".
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[2 * NET_PURE_VALUE_BYTES] = 0;
}

bool NET_PureCheckCommand(int checksumFeed, uint32_t nonce, const int *checksums, int count, char *out, int size)
{
    if (!out || size <= 0)
        return false;
    out[0] = 0;
    if (count < 0 || !checksums)
        count = 0;
    // snprintf returns the length it wanted to write, so used reaches size or more once something
    // was cut off. Each later step tests that first, which keeps size - used positive.
    int used = snprintf(out, (size_t)size, "cp @");
    for (int i = 0; i < count && used >= 0 && used < size; ++i)
        used += snprintf(out + used, (size_t)(size - used), " %i", checksums[i]);
    char value[NET_PURE_VALUE_TEXT_SIZE];
    NET_PureCheckValue(checksumFeed, nonce, checksums, count, value);
    if (used >= 0 && used < size)
        used += snprintf(out + used, (size_t)(size - used), " %s", value);
    // With size 4 even "cp @" fails, because its zero needs a fifth byte. A truncated command is
    // emptied, not handed out.
    if (used < 0 || used >= size)
    {
        out[0] = 0;
        return false;
    }
    return true;
}

bool NET_PureValuesEqual(const char *a, const char *b)
{
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    if (lengthA != lengthB)
        return false;
    // Differences are collected with OR and the loop has no early exit, so the position of a
    // mismatch does not change the time taken.
    unsigned difference = 0;
    for (size_t i = 0; i < lengthA; ++i)
        difference |= (unsigned)(uint8_t)a[i] ^ (unsigned)(uint8_t)b[i];
    return difference == 0;
}
