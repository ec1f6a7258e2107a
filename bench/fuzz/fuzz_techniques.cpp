// Long runs of damaged material texts and shader cache files through the
// real registration path: fuzz_techniques [seed [count]]. Each case writes a
// technique set, its technique, the technique's state map and shader, and
// damages one of them (or one file of the shader cache, or the snapshot of
// the shader files that a new run takes), then registers the set on the
// recording device with a compiler that hands back real byte code
// (compiled once at the start by the system's compiler, whatever the text).
// A crash, a hang, an error that escapes, or a set that is not sound ends
// the run.
#include <windows.h>

#include <d3dx9.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/fuzz/fuzz_file_system.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "renderer/material/r_shader_local.h"
#include "renderer/material/r_techset_local.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tests/support/shader_snapshot_damage.h"
#include "tests/support/techset_text_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

namespace
{
const char kVertexSource[] = "float4x4 worldViewProjectionMatrix;\n"
                             "struct VertexInput { float4 position : POSITION; float2 texcoord : TEXCOORD0; };\n"
                             "struct VertexOutput { float4 position : POSITION; float2 texcoord : TEXCOORD0; };\n"
                             "VertexOutput vs_main(VertexInput input)\n"
                             "{\n"
                             "    VertexOutput output;\n"
                             "    output.position = mul(input.position, worldViewProjectionMatrix);\n"
                             "    output.texcoord = input.texcoord;\n"
                             "    return output;\n"
                             "}\n";
const char kPixelSource[] = "float4 materialColor;\n"
                            "float4 ps_main(float2 texcoord : TEXCOORD0) : COLOR\n"
                            "{\n"
                            "    return materialColor * float4(texcoord, 1, 1);\n"
                            "}\n";

std::map<std::string, std::vector<uint8_t>> g_code;     // target -> byte code

bool CompileSample(const char *target)
{
    const bool pixel = target[0] == 'p';
    const char *source = pixel ? kPixelSource : kVertexSource;
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *messages = nullptr;
    HRESULT hr = D3DXCompileShader(source, (UINT)strlen(source), nullptr, nullptr, pixel ? "ps_main" : "vs_main",
                                   target, SHADER_COMPILE_FLAGS, &code, &messages, nullptr);
    if (messages)
        messages->Release();
    if (FAILED(hr) || !code)
        return false;
    const uint8_t *bytes = (const uint8_t *)code->GetBufferPointer();
    g_code[target].assign(bytes, bytes + code->GetBufferSize());
    code->Release();
    return true;
}

HRESULT WINAPI FakeCompile(LPCSTR, UINT, const D3DXMACRO *, LPD3DXINCLUDE, LPCSTR, LPCSTR target, DWORD,
                           LPD3DXBUFFER *code, LPD3DXBUFFER *messages, LPD3DXCONSTANTTABLE *constants)
{
    if (messages)
        *messages = nullptr;
    if (constants)
        *constants = nullptr;
    *code = nullptr;
    auto found = g_code.find(target ? target : "");
    if (found == g_code.end())
        return E_FAIL;
    if (FAILED(D3DXCreateBuffer((DWORD)found->second.size(), code)))
        return E_FAIL;
    memcpy((*code)->GetBufferPointer(), found->second.data(), found->second.size());
    if (constants)
        D3DXGetShaderConstantTable((const DWORD *)(*code)->GetBufferPointer(), constants);
    return D3D_OK;
}

std::string StateMapText()
{
    std::string text;
    for (const char *section : {"alphaTest", "blendFunc", "separateAlphaBlendFunc", "cullFace", "depthTest",
                                "depthWrite", "colorWrite", "polygonOffset", "stencil", "wireframe"})
        text += std::string(section) + "\n{\n\tdefault:\n\t\tpassthrough;\n}\n\n";
    return text;
}

// Every punctuation mark stands apart, as a tokenizer of words separated by
// blanks reads it.
std::string TechniqueText()
{
    return "{\n"
           "\tstateMap \"fuzz\" ;\n"
           "\tvertexShader 3.0 \"fuzz_simple.hlsl\"\n"
           "\t{\n"
           "\t\tworldViewProjectionMatrix = constant . worldViewProjectionMatrix ;\n"
           "\t}\n"
           "\tpixelShader 3.0 \"fuzz_simple.hlsl\"\n"
           "\t{\n"
           "\t\tmaterialColor = constant . materialColor ;\n"
           "\t}\n"
           "\tvertex . position = code . position ;\n"
           "\tvertex . texcoord [ 0 ] = code . texcoord [ 0 ] ;\n"
           "}\n";
}

std::string TechniqueSetText()
{
    return "\"depth prepass\":\n\"unlit\": fuzz;\n\"lit\": \"fakelight view\": fuzz;\n";
}

std::string ShaderSource()
{
    return std::string("#include \"lib/fuzz_common.hlsl\"\n") + kVertexSource + "\n" + kPixelSource;
}

struct Sample
{
    std::string path;
    std::string good;
};

// The cache's files: every file below the per-user folder with a cache name.
void FindCacheFiles(const std::string &folder, std::vector<std::string> *found)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FindCacheFiles(path, found);
        else if (Material_IsShaderCacheFileName(name.c_str()))
            found->push_back(path);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// Every damaged shader text is one never seen before, and the compiler here
// takes any text, so each case that damages a source or the library leaves
// cache entries of fresh names. A real cache gains an entry only when a
// shader's text changes, and a new run deletes the entries not read for
// about ten days; here thousands of texts come and go in minutes, and the
// folder (listed by each new run and scanned for each new name) and the
// snapshot (which keeps every entry whose file is unchanged) would grow
// without end. The entries left beside the good ones are set a month back,
// for the next run to age out.
void AgeLeftEntries(const std::string &appData, const std::vector<Sample> &samples)
{
    std::vector<std::string> entries;
    FindCacheFiles(appData, &entries);
    for (const std::string &entry : entries)
    {
        bool good = false;
        for (const Sample &sample : samples)
            good = good || sample.path == entry;
        if (!good)
            testfiles::SetReadAgo(entry, 30 * 24 * 3600);
    }
}

void ClearRegistries()
{
    Material_ClearTechniqueSets();
    Material_ClearTechniques();
    Material_ClearStateMaps();
    Material_ClearTechniqueRegistries();
    Material_ClearShaderRegistries();
}


void ResetMaterials()
{
    Material_Shutdown();
    Material_ClearShaderLibrary();
    Com_ReleaseHunkMemory();
    Com_InitHunkMemoryOfSize(32 << 20);
    R_LoadShaderLibrary();
}

// The set is refused, or every technique it holds has one to four passes.
const char *Check(const TechniqueSet *set)
{
    if (!set)
        return nullptr;
    if (set->remappedTechniqueSet != set)
        return "the set does not draw with itself";
    for (const MaterialTechnique *technique : set->techniques)
    {
        if (technique && (technique->passCount < 1 || technique->passCount > MATERIAL_MAX_PASSES))
            return "a technique with a bad pass count";
    }
    return nullptr;
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    fuzzfs::StartQuietFileReader("fuzz_techniques", {"techsets", "techniques", "statemaps", "shaders\\lib"});
    R_RegisterDvars();
    for (const char *target : {"vs_2_0", "ps_2_0", "vs_3_0", "ps_3_0"})
    {
        if (!CompileSample(target))
        {
            printf("seed %u: the system's compiler did not compile the %s sample\n", seed, target);
            return 1;
        }
    }
    Material_SetShaderCompiler(FakeCompile);
    faked3d::Reset();
    faked3d::SetCallLog(false);
    r_dx.device = faked3d::NewDevice();
    Com_InitHunkMemoryOfSize(32 << 20);

    const std::string shared = fuzzfs::Root() + "\\base\\main_shared\\";
    std::vector<Sample> samples = {
        {shared + "techsets\\fuzz.techset", TechniqueSetText()},
        {shared + "techniques\\fuzz.tech", TechniqueText()},
        {shared + "statemaps\\fuzz.sm", StateMapText()},
        {shared + "shaders\\fuzz_simple.hlsl", ShaderSource()},
        {shared + "shaders\\lib\\fuzz_common.hlsl", "float4 FuzzScale(float4 v) { return v * 2; }\n"},
    };
    for (const Sample &sample : samples)
    {
        if (!testfiles::WriteWholeFile(sample.path, sample.good))
        {
            printf("seed %u: cannot write %s\n", seed, sample.path.c_str());
            return 1;
        }
    }
    R_LoadShaderLibrary();
    // The good files load whole, and fill the cache that the cases damage.
    TechniqueSet *good = Material_RegisterTechniqueSet("fuzz");
    const bool goodLoads = good && good->techniques[TECHNIQUE_UNLIT] && good->techniques[TECHNIQUE_LIT] &&
                           good->techniques[50] == good->techniques[TECHNIQUE_LIT];
    if (!goodLoads)
        printf("seed %u: note: the undamaged set does not load whole\n", seed);
    const size_t textFiles = samples.size();
    const std::string appData = fuzzfs::Root() + "\\appdata";
    std::vector<std::string> cacheFiles;
    FindCacheFiles(appData, &cacheFiles);
    for (const std::string &path : cacheFiles)
        samples.push_back({path, testfiles::ReadWholeFile(path)});
    // A file is written only when its text changes, so that the others keep
    // their stamps and the snapshot's records of them can be taken.
    std::vector<std::string> written;
    for (const Sample &sample : samples)
        written.push_back(sample.good);
    char snapshotPath[FS_MAX_OSPATH];
    if (!Material_ShaderFileSnapshotPath(snapshotPath))
    {
        printf("seed %u: no per-user folder for the shader files' snapshot\n", seed);
        return 1;
    }
    long snapshotsTaken = 0;

    std::thread(fuzzwatch::Watch, seed, 30L).detach();
    long loaded = 0;
    bool libraryWasDamaged = false;
    for (long i = 0; i < count; ++i)
    {
        testrandom::Random rng = testrandom::Stream(seed + (unsigned)i, "material file");
        fuzzwatch::g_currentSeed = seed + (unsigned)i;
        // One case in as many as there are files damages the snapshot and
        // starts a new run, which takes it.
        const size_t target = rng.Below((uint32_t)samples.size() + 1);
        const bool snapshotDamaged = target == samples.size();
        for (size_t f = 0; f < samples.size(); ++f)
        {
            const std::string text = f == target ? techsetdamage::Damage(rng, samples[f].good) : samples[f].good;
            if (text == written[f])
                continue;
            if (!testfiles::WriteWholeFile(samples[f].path, text))
            {
                printf("seed %u case %ld: cannot write %s\n", seed, i, samples[f].path.c_str());
                return 1;
            }
            written[f] = text;
        }
        std::string goodSnapshot;
        if (snapshotDamaged)
        {
            // The snapshot a run leaves over files that settled long ago:
            // every file set an hour back, read again and saved. That run
            // ages the cache out as it starts.
            for (const Sample &sample : samples)
                testfiles::SetWrittenAgo(sample.path, 3600);
            AgeLeftEntries(appData, samples);
            Material_ResetShaderCacheCleanup();
            Material_ForgetShaderFiles();
            R_LoadShaderLibrary();
            if (testerrors::RaiseOf([] { Material_RegisterTechniqueSet("fuzz"); }).code >= 0)
                Com_ResetParseSessions();
            ClearRegistries();
            Material_SaveShaderFiles();
            goodSnapshot = testfiles::ReadWholeFile(snapshotPath);
            if (!testfiles::WriteWholeFile(snapshotPath, snapshotdamage::Damage(rng, goodSnapshot)))
            {
                printf("seed %u case %ld: cannot write %s\n", seed, i, snapshotPath);
                return 1;
            }
            Material_ForgetShaderFiles();
        }
        const int readsBefore = Material_ShaderFileReadCount();
        // The library is read once; a damaged library file is read in, and
        // the good one again in the case after.
        const bool libraryDamaged = target == textFiles - 1;
        if (libraryDamaged || libraryWasDamaged)
            R_LoadShaderLibrary();
        libraryWasDamaged = libraryDamaged;
        TechniqueSet *set = nullptr;
        testerrors::Raised raised = testerrors::RaiseOf([&] {
            set = Material_RegisterTechniqueSet("fuzz");
            Material_RemapTechniqueSets();
            if (rng.Below(4) == 0)
            {
                Material_ReleaseAll();
                Material_ReloadAll();
            }
        });
        if (raised.code >= 0)
            Com_ResetParseSessions();
        if (raised.code >= 0 && raised.code != ERR_DROP)
        {
            printf("seed %u case %ld: error %d escaped: %s\n", seed, i, raised.code, raised.message.c_str());
            return 1;
        }
        if (const char *problem = Check(raised.code < 0 ? set : nullptr))
        {
            printf("seed %u case %ld: %s\n", seed, i, problem);
            return 1;
        }
        loaded += set != nullptr;
        if (snapshotDamaged)
        {
            // A damage that got through sealed may have put other bytes in
            // memory: the next case starts again from the good snapshot.
            snapshotsTaken += Material_ShaderFileReadCount() == readsBefore;
            testfiles::WriteWholeFile(snapshotPath, goodSnapshot);
            Material_ForgetShaderFiles();
        }
        if (i % 64 == 63)
            ResetMaterials();
        else
            ClearRegistries();
        ++fuzzwatch::g_progress;
    }
    Material_Shutdown();
    printf("seed %u: %ld cases over %d texts, %d cache files and the files' snapshot (%ld new runs read no file), "
           "%ld sets loaded, none unsound\n",
           seed, count, (int)textFiles, (int)(samples.size() - textFiles), snapshotsTaken, loaded);
    return 0;
}
