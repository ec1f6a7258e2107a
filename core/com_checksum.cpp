// Checksums: CRC-32 through zlib, MD4 through LibTomCrypt.
//
// The MD4 context keeps the classic layout (state, bit count, partial block)
// because the statistics code drives the steps itself; each step moves the
// context into LibTomCrypt's hash state and back.
#include "core/com_checksum.h"

#include <string.h>

#include <tomcrypt.h>
#include <zlib.h>

uint32_t Com_Crc32(uint32_t start, const void *data, int length)
{
    // zlib treats a null buffer as a request for the initial value, so an
    // empty buffer must not reach it.
    if (length <= 0 || !data)
        return start;
    return (uint32_t)crc32((uLong)start, (const Bytef *)data, (uInt)length);
}

static uint64_t Md4_BitCount(const Md4Context *ctx)
{
    return (uint64_t)ctx->count[0] | (uint64_t)ctx->count[1] << 32;
}

static void Md4_ToHashState(const Md4Context *ctx, hash_state *hs)
{
    memset(hs, 0, sizeof(*hs));
    const uint64_t bits = Md4_BitCount(ctx);
    const uint32_t pending = (uint32_t)(bits >> 3) & 63;
    // LibTomCrypt counts the bits of whole blocks only and keeps the partial
    // block's length apart.
    hs->md4.length = bits - (uint64_t)pending * 8;
    hs->md4.curlen = pending;
    for (int i = 0; i < 4; ++i)
        hs->md4.state[i] = ctx->state[i];
    memcpy(hs->md4.buf, ctx->buffer, sizeof(ctx->buffer));
}

static void Md4_FromHashState(const hash_state *hs, Md4Context *ctx)
{
    const uint64_t bits = hs->md4.length + (uint64_t)hs->md4.curlen * 8;
    ctx->count[0] = (uint32_t)bits;
    ctx->count[1] = (uint32_t)(bits >> 32);
    for (int i = 0; i < 4; ++i)
        ctx->state[i] = (uint32_t)hs->md4.state[i];
    memcpy(ctx->buffer, hs->md4.buf, sizeof(ctx->buffer));
}

void Md4_Update(Md4Context *ctx, const void *data, unsigned int length)
{
    if (length == 0)
        return;
    hash_state hs;
    Md4_ToHashState(ctx, &hs);
    md4_process(&hs, (const unsigned char *)data, length);
    Md4_FromHashState(&hs, ctx);
}

void Md4_Final(Md4Context *ctx, uint8_t digest[16])
{
    hash_state hs;
    Md4_ToHashState(ctx, &hs);
    md4_done(&hs, digest);
    memset(ctx, 0, sizeof(*ctx));
}

void Md4_Transform(Md4Context *ctx, const uint8_t block[64])
{
    // A whole block fed to an empty hash state goes straight through the
    // compression function.
    hash_state hs;
    memset(&hs, 0, sizeof(hs));
    for (int i = 0; i < 4; ++i)
        hs.md4.state[i] = ctx->state[i];
    md4_process(&hs, block, 64);
    for (int i = 0; i < 4; ++i)
        ctx->state[i] = (uint32_t)hs.md4.state[i];
}

void Md4_DigestWithPrefixWord(const void *data, unsigned int length, uint32_t word, uint8_t digest[16])
{
    Md4Context ctx;
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.count[0] = 0;
    ctx.count[1] = 0;
    memset(ctx.buffer, 0, sizeof(ctx.buffer));

    const uint8_t prefix[4] = {(uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16),
                               (uint8_t)(word >> 24)};
    Md4_Update(&ctx, prefix, sizeof(prefix));
    Md4_Update(&ctx, data, length);
    Md4_Final(&ctx, digest);
}
