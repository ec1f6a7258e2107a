// Long runs of damaged compiled pixel shaders through the sampling pass:
// fuzz_shader_sampling [seed [count]]. The samples are real programs from the
// system's compiler with sampling markers (compiled once at the start); each
// case damages words, bits or the length of one, reads it from behind a guard
// page and writes into a guarded output. A crash, a hang, a result past the
// output, or a rewritten program that a second pass would change (a marker
// left behind) ends the run.
#include <windows.h>

#include <d3dx9.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/fuzz/fuzz_watch.h"
#include "platform/platform.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
const char *const kSources[] = {
    "float4 __sample2d_aSampler;\nfloat4 __sample2d_bSampler;\nfloat4 tint;\n"
    "float4 ps_main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR\n"
    "{\n"
    "    float y = (float4(uv, 0.0, 0.0) * __sample2d_aSampler).r * 1.164 - 0.0729;\n"
    "    float4 b = float4(uv * 2.0, 0.0, 0.0) * __sample2d_bSampler;\n"
    "    return float4(y, b.g, b.b, 1.0) * color * tint;\n"
    "}\n",
    "float4 __sample2d_sourceSampler;\nfloat4 taps[2];\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR\n"
    "{\n"
    "    float4 sum = (float4(uv + taps[0].xy, 0.0, 0.0) * __sample2d_sourceSampler) * taps[0].z;\n"
    "    sum += (float4(uv - taps[1].xy, 0.0, 0.0) * __sample2d_sourceSampler) * taps[1].z;\n"
    "    return sum;\n"
    "}\n",
};

std::vector<uint32_t> Compile(const char *source)
{
    ID3DXBuffer *code = nullptr, *messages = nullptr;
    ID3DXConstantTable *table = nullptr;
    std::vector<uint32_t> words;
    if (SUCCEEDED(D3DXCompileShader(source, (UINT)strlen(source), nullptr, nullptr, "ps_main", "ps_3_0", 0x10002,
                                    &code, &messages, &table)) &&
        code)
    {
        words.resize(code->GetBufferSize() / 4);
        memcpy(words.data(), code->GetBufferPointer(), words.size() * 4);
    }
    if (code)
        code->Release();
    if (messages)
        messages->Release();
    if (table)
        table->Release();
    return words;
}

std::vector<uint32_t> Damage(testrandom::Random &rng, std::vector<uint32_t> code)
{
    int changes = 1 + (int)rng.Below(4);
    for (int c = 0; c < changes && !code.empty(); ++c)
    {
        size_t at = rng.Below((uint32_t)code.size());
        switch (rng.Below(5))
        {
        case 0:
            code[at] ^= 1u << rng.Below(32);
            break;
        case 1:
            code[at] = rng.Next();
            break;
        case 2:
            code[at] = (code[at] & 0xFFFFu) | (rng.Next() << 16);   // a length or a mask
            break;
        case 3:
            code[at] = (code[at] & ~0x7FFu) | rng.Below(64);        // another register
            break;
        default:
            code.resize(1 + rng.Below((uint32_t)code.size()));
            break;
        }
    }
    return code;
}

// The pass on guarded buffers; -2 when the result lies past the output.
int Rewrite(const std::vector<uint32_t> &code, std::vector<uint32_t> *result)
{
    testguard::GuardedBuffer in(code.data(), code.size() * 4);
    int capacity = ShaderSampling_ProgramCapacity((int)code.size());
    testguard::GuardedBuffer out((size_t)capacity * 4);
    if (!in.ok || !in.MakeReadOnly() || !out.ok)
        return -3;
    char error[SHADER_SAMPLING_ERROR_SIZE];
    int used = ShaderSampling_RewriteProgram((const uint32_t *)in.data, (int)code.size(), (uint32_t *)out.data,
                                             capacity, error, (int)sizeof(error));
    if (used > capacity)
        return -2;
    if (used > 0)
        result->assign((const uint32_t *)out.data, (const uint32_t *)out.data + used);
    return used;
}
}   // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    std::vector<std::vector<uint32_t>> samples;
    for (const char *source : kSources)
    {
        samples.push_back(Compile(source));
        if (samples.back().empty())
        {
            printf("the system's compiler made no sample program\n");
            return 1;
        }
    }
    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long rewritten = 0;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "shader sampling");
        std::vector<uint32_t> damaged = Damage(rng, samples[(size_t)i % samples.size()]);
        std::vector<uint32_t> once, twice;
        int used = Rewrite(damaged, &once);
        if (used == -2 || used == -3)
        {
            printf("seed %u case %ld: %s\n", seed, i, used == -2 ? "a result past the output" : "no guarded buffer");
            return 1;
        }
        if (used > 0)
        {
            ++rewritten;
            if (Rewrite(once, &twice) != (int)once.size() || twice != once)
            {
                printf("seed %u case %ld: a second pass changes the rewritten program\n", seed, i);
                return 1;
            }
        }
        fuzzwatch::g_progress = i + 1;
    }
    printf("fuzz first=%u done=%ld rewritten=%ld\n", seed, count, rewritten);
    return 0;
}
