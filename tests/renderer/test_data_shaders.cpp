// Checks the game's own technique sets, techniques, state maps and shaders
// under data/main_shared: every file that one names exists, and every shader
// that a technique names compiles with the platform's compiler for the
// targets the renderers ask for, without a message, and fits the technique's
// vertex mapping. Broken content fails here rather than at start-up.
#include <gtest/gtest.h>

#include <windows.h>

#include <d3dx9.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "renderer/material/r_code_techsets.h"
#include "tests/support/test_files.h"

namespace
{
const std::string kMain = VRN_SOURCE_DIR "/data/main_shared";

// The names of the files in folder whose names match pattern ("*.tech").
std::vector<std::string> FilesIn(const std::string &folder, const std::string &pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "/" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string StripLineComments(const std::string &text)
{
    return std::regex_replace(text, std::regex("//[^\n]*"), "");
}

std::string BaseName(const std::string &file)
{
    return file.substr(0, file.rfind('.'));
}

struct ShaderUse
{
    int version = 0;   // 20 or 30
    std::string name;
};

struct TechniqueFile
{
    std::string name;
    std::string stateMap;
    ShaderUse vertexShader;
    ShaderUse pixelShader;
    std::set<std::string> mapped;   // vertex destinations: "position", "texcoord[2]", ...
};

TechniqueFile ReadTechnique(const std::string &name)
{
    TechniqueFile t;
    t.name = name;
    std::string text = StripLineComments(testfiles::ReadWholeFile(kMain + "/techniques/" + name + ".tech"));
    std::smatch m;
    if (std::regex_search(text, m, std::regex("stateMap\\s+(\\w+)\\s*;")))
        t.stateMap = m[1];
    if (std::regex_search(text, m, std::regex("vertexShader\\s+(\\d)\\.(\\d)\\s+(\\w+)")))
        t.vertexShader = {std::stoi(m[1]) * 10 + std::stoi(m[2]), m[3]};
    if (std::regex_search(text, m, std::regex("pixelShader\\s+(\\d)\\.(\\d)\\s+(\\w+)")))
        t.pixelShader = {std::stoi(m[1]) * 10 + std::stoi(m[2]), m[3]};
    std::regex mapping("vertex\\s*\\.\\s*(\\w+)\\s*(\\[\\s*(\\d)\\s*\\])?\\s*=\\s*code\\s*\\.");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), mapping); it != std::sregex_iterator(); ++it)
    {
        const std::smatch &dm = *it;
        t.mapped.insert(dm[1].str() + (dm[2].matched ? "[" + dm[3].str() + "]" : ""));
    }
    return t;
}

// The technique names a technique-set file gives after its labels.
std::vector<std::string> TechniquesOfSet(const std::string &name)
{
    std::string text = StripLineComments(testfiles::ReadWholeFile(kMain + "/techsets/" + name + ".techset"));
    std::vector<std::string> names;
    std::regex entry("(?:\"[^\"]+\"\\s*:\\s*)+(\\w+)\\s*;");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

// The text the renderer compiles: its block of defines, then the shader file
// with each "lib/" include put in place (a library file includes its
// neighbours without the folder).
std::string IncludeFile(const std::string &path, bool inLibrary, std::string *error)
{
    std::string text = testfiles::ReadWholeFile(path);
    if (text.empty())
        *error += "cannot read " + path + "\n";
    std::regex include("^[ \t]*#include[ \t]+\"([^\"]+)\"[^\n]*", std::regex::multiline);
    std::string out;
    std::smatch m;
    while (std::regex_search(text, m, include))
    {
        std::string name = m[1];
        if (inLibrary == (name.compare(0, 4, "lib/") == 0))
            *error += path + " includes " + name + "\n";
        std::string file = kMain + "/shaders/" + (inLibrary ? "lib/" : "") + name;
        out += m.prefix().str() + IncludeFile(file, true, error);
        text = m.suffix();
    }
    return out + text;
}

std::string AssembleShader(const std::string &name, bool isPixelShader, std::string *error)
{
    std::string text = "#define SET_TARGET 1\n#define viewProj\t\t\t\tviewProjectionMatrix\n"
                       "#define worldIT  \t\t\t\tworldMatrix\n#define world\t\t\t\t\tworldMatrix\n"
                       "#define view \t\t\t\t\tviewMatrix\n#define viewInverse  \t\t\tinverseViewMatrix\n"
                       "#define Projection  \t\t\tprojectionMatrix\n#define PC\n#define WEX_PC 1\n"
                       "#define CONFIG_RELATIVE_WORLD  1\n";
    text += isPixelShader ? "#define IS_VERTEX_SHADER 0\n#define IS_PIXEL_SHADER 1\n"
                          : "#define IS_VERTEX_SHADER 1\n#define IS_PIXEL_SHADER 0\n";
    return text + IncludeFile(kMain + "/shaders/" + name, false, error) + "\n";
}

// The vertex destination a shader input or output semantic stands for.
std::string DestinationName(const D3DXSEMANTIC &s)
{
    switch (s.Usage)
    {
    case D3DDECLUSAGE_POSITION:
        return "position";
    case D3DDECLUSAGE_NORMAL:
        return "normal";
    case D3DDECLUSAGE_COLOR:
        return "color[" + std::to_string(s.UsageIndex) + "]";
    case D3DDECLUSAGE_DEPTH:
        return "depth";
    case D3DDECLUSAGE_TEXCOORD:
        return "texcoord[" + std::to_string(s.UsageIndex) + "]";
    case D3DDECLUSAGE_BLENDWEIGHT:
        return "blendweight";
    default:
        return "usage " + std::to_string(s.Usage) + ":" + std::to_string(s.UsageIndex);
    }
}

struct Compiled
{
    bool ok = false;
    std::string text;                // the assembled text
    std::vector<uint32_t> code;      // after the sampling pass
    std::string messages;
    std::set<std::string> inputs;
    std::set<std::string> outputs;   // without the position
};

Compiled Compile(const std::string &name, bool isPixelShader, int version)
{
    Compiled c;
    std::string error;
    std::string text = AssembleShader(name, isPixelShader, &error);
    c.text = text;
    if (!error.empty())
    {
        c.messages = error;
        return c;
    }
    std::string target =
        std::string(isPixelShader ? "ps_" : "vs_") + std::to_string(version / 10) + "_" + std::to_string(version % 10);
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *messages = nullptr;
    ID3DXConstantTable *constants = nullptr;
    HRESULT hr =
        D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr,
                          isPixelShader ? "ps_main" : "vs_main", target.c_str(), 0x10002, &code, &messages, &constants);
    // The compiler here reports features it cannot build as messages while
    // still succeeding: any message counts as a failure.
    if (messages)
    {
        c.messages = static_cast<const char *>(messages->GetBufferPointer());
        messages->Release();
    }
    c.ok = SUCCEEDED(hr) && code && constants && c.messages.empty();
    if (FAILED(hr) && c.messages.empty())
        c.messages = "failed without a message";
    if (code && c.ok)
    {
        // What the zones and the loose path keep: the program with its texture
        // reads.
        int words = (int)(code->GetBufferSize() / 4);
        c.code.assign((size_t)ShaderSampling_ProgramCapacity(words), 0);
        char refusal[SHADER_SAMPLING_ERROR_SIZE];
        int used = ShaderSampling_RewriteProgram(static_cast<const uint32_t *>(code->GetBufferPointer()), words,
                                                 c.code.data(), (int)c.code.size(), refusal, (int)sizeof(refusal));
        c.ok = used >= 0;
        c.code.resize(used >= 0 ? (size_t)used : 0);
        if (used < 0)
            c.messages = refusal;
    }
    if (code)
    {
        D3DXSEMANTIC semantics[MAXD3DDECLLENGTH];
        UINT count = 0;
        const DWORD *function = static_cast<const DWORD *>(code->GetBufferPointer());
        if (SUCCEEDED(D3DXGetShaderInputSemantics(function, semantics, &count)))
            for (UINT i = 0; i < count; i++)
                c.inputs.insert(DestinationName(semantics[i]));
        count = 0;
        if (SUCCEEDED(D3DXGetShaderOutputSemantics(function, semantics, &count)))
            for (UINT i = 0; i < count; i++)
                if (semantics[i].Usage != D3DDECLUSAGE_POSITION && semantics[i].Usage != D3DDECLUSAGE_FOG)
                    c.outputs.insert(DestinationName(semantics[i]));
        code->Release();
    }
    if (constants)
        constants->Release();
    return c;
}

// The texture reads and declared samplers of a program: (opcode 0x42 reads,
// the sampler register of each), and the samplers its dcl_2d lines declare.
struct Reads
{
    std::vector<int> texld;
    std::set<int> declared;
};

Reads ReadsOf(const std::vector<uint32_t> &code)
{
    Reads r;
    for (size_t at = 1; at < code.size();)
    {
        uint32_t token = code[at];
        uint32_t op = token & 0xFFFF;
        if (op == 0xFFFF)
            break;
        size_t length = op == 0xFFFE ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF;
        if (op == 0x42 && length == 3)
            r.texld.push_back((int)(code[at + 3] & 0x7FF));
        if (op == 0x1F && length == 2 && code[at + 1] == 0x90000000u)
            r.declared.insert((int)(code[at + 2] & 0x7FF));
        at += 1 + length;
    }
    return r;
}

// Name -> (register set, register) of a program's constant table.
std::map<std::string, std::pair<int, int>> TableOf(const std::vector<uint32_t> &code)
{
    std::map<std::string, std::pair<int, int>> constants;
    ID3DXConstantTable *table = nullptr;
    if (FAILED(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD *>(code.data()), &table)) || !table)
        return constants;
    D3DXCONSTANTTABLE_DESC desc;
    table->GetDesc(&desc);
    for (UINT i = 0; i < desc.Constants; i++)
    {
        D3DXCONSTANT_DESC c;
        UINT count = 1;
        if (SUCCEEDED(table->GetConstantDesc(table->GetConstant(nullptr, i), &c, &count)) && c.Name)
            constants[c.Name] = {(int)c.RegisterSet, (int)c.RegisterIndex};
    }
    table->Release();
    return constants;
}

// The texture reads the source asks for: the marker products left after
// preprocessing (only the branches this shader compiles).
int SamplingsInSource(const std::string &text)
{
    ID3DXBuffer *out = nullptr;
    ID3DXBuffer *messages = nullptr;
    if (FAILED(D3DXPreprocessShader(text.c_str(), (UINT)text.size(), nullptr, nullptr, &out, &messages)) || !out)
        return -1;
    std::string preprocessed(static_cast<const char *>(out->GetBufferPointer()), out->GetBufferSize());
    out->Release();
    if (messages)
        messages->Release();
    std::regex product(R"(\*\s*__sample2d_\w+)");
    return (int)std::distance(std::sregex_iterator(preprocessed.begin(), preprocessed.end(), product),
                              std::sregex_iterator());
}

std::string Join(const std::set<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}
}   // namespace

TEST(ShaderContent, EveryNamedFileExists)
{
    ASSERT_GT(R_CodeMaterialTechniqueSetCount(), 0);
    for (int i = 0; i < R_CodeMaterialTechniqueSetCount(); i++)
    {
        std::string set = R_CodeMaterialTechniqueSetName(i);
        EXPECT_TRUE(Exists(kMain + "/techsets/" + set + ".techset")) << "code material set " << set;
    }
    EXPECT_TRUE(Exists(kMain + "/techsets/default.techset"));

    std::vector<std::string> sets = FilesIn(kMain + "/techsets", "*.techset");
    ASSERT_FALSE(sets.empty());
    for (const std::string &file : sets)
    {
        std::vector<std::string> techniques = TechniquesOfSet(BaseName(file));
        EXPECT_FALSE(techniques.empty()) << file;
        for (const std::string &technique : techniques)
            EXPECT_TRUE(Exists(kMain + "/techniques/" + technique + ".tech")) << file << " names " << technique;
    }

    std::vector<std::string> techniques = FilesIn(kMain + "/techniques", "*.tech");
    ASSERT_FALSE(techniques.empty());
    for (const std::string &file : techniques)
    {
        TechniqueFile t = ReadTechnique(BaseName(file));
        EXPECT_TRUE(Exists(kMain + "/statemaps/" + t.stateMap + ".sm")) << file << " state map '" << t.stateMap << "'";
        EXPECT_TRUE(Exists(kMain + "/shaders/" + t.vertexShader.name)) << file << " vertex shader";
        EXPECT_TRUE(Exists(kMain + "/shaders/" + t.pixelShader.name)) << file << " pixel shader";
    }
}

// Every shader of every technique, for the shader model 3.0 renderer (all as
// 3.0) and, where the technique asks for 2.0, for the 2.0 renderer too.
TEST(ShaderContent, EveryShaderCompilesAndFitsItsTechnique)
{
    std::set<std::string> used;
    for (const std::string &file : FilesIn(kMain + "/techniques", "*.tech"))
    {
        TechniqueFile t = ReadTechnique(BaseName(file));
        ASSERT_FALSE(t.vertexShader.name.empty()) << file;
        ASSERT_FALSE(t.pixelShader.name.empty()) << file;
        used.insert(t.vertexShader.name);
        used.insert(t.pixelShader.name);
        std::set<int> versions = {30};
        if (t.vertexShader.version == 20 && t.pixelShader.version == 20)
            versions.insert(20);
        for (int version : versions)
        {
            SCOPED_TRACE(file + " as " + std::to_string(version));
            Compiled vs = Compile(t.vertexShader.name, false, version);
            Compiled ps = Compile(t.pixelShader.name, true, version);
            EXPECT_TRUE(vs.ok) << t.vertexShader.name << ": " << vs.messages;
            EXPECT_TRUE(ps.ok) << t.pixelShader.name << ": " << ps.messages;
            if (!vs.ok || !ps.ok)
                continue;
            EXPECT_EQ(Join(vs.inputs), Join(t.mapped)) << "vertex inputs against the vertex mapping";
            for (const std::string &input : ps.inputs)
            {
                bool fed = vs.outputs.count(input) || (input == "color[0]" && vs.outputs.count("color[1]")) ||
                           (input == "color[1]" && vs.outputs.count("color[0]"));
                EXPECT_TRUE(fed) << "pixel input " << input << " is no vertex output (" << Join(vs.outputs) << ")";
            }
        }
    }
    // No shader lies unused, where a mistake in it would go unseen.
    for (const std::string &file : FilesIn(kMain + "/shaders", "*"))
        EXPECT_TRUE(used.count(file)) << "shaders/" << file << " is named by no technique";
}

// The video quad's shader reads its four planes: four texture reads from four
// declared samplers, which the constant table names at those registers, with
// no marker left for the renderer's argument binding to see.
TEST(ShaderContent, TheCinematicPixelShaderReadsItsFourPlanes)
{
    Compiled ps = Compile("cinematic", true, 30);
    ASSERT_TRUE(ps.ok) << ps.messages;
    Reads reads = ReadsOf(ps.code);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), reads.texld);
    EXPECT_EQ((std::set<int>{0, 1, 2, 3}), reads.declared);
    std::map<std::string, std::pair<int, int>> table = TableOf(ps.code);
    std::set<int> listed;
    for (const char *sampler : {"cinematicYSampler", "cinematicCrSampler", "cinematicCbSampler", "cinematicASampler"})
    {
        ASSERT_TRUE(table.count(sampler)) << sampler;
        EXPECT_EQ(D3DXRS_SAMPLER, table[sampler].first) << sampler;
        listed.insert(table[sampler].second);
    }
    EXPECT_EQ(reads.declared, listed);
    for (const auto &entry : table)
        EXPECT_EQ(std::string::npos, entry.first.find("__sample2d_")) << entry.first;
}

// Every pixel shader of our content: each sampling its source asks for is a
// texture read, every sampler its table lists is declared, and no marker is
// left in the table.
TEST(ShaderContent, EverySamplingOfAPixelShaderIsATextureRead)
{
    std::set<std::string> seen;
    int total = 0;
    for (const std::string &file : FilesIn(kMain + "/techniques", "*.tech"))
    {
        std::string name = ReadTechnique(BaseName(file)).pixelShader.name;
        if (!seen.insert(name).second)
            continue;
        SCOPED_TRACE("shaders/" + name);
        Compiled ps = Compile(name, true, 30);
        ASSERT_TRUE(ps.ok) << ps.messages;
        Reads reads = ReadsOf(ps.code);
        int samplings = SamplingsInSource(ps.text);
        EXPECT_EQ(samplings, (int)reads.texld.size());
        total += samplings;
        std::map<std::string, std::pair<int, int>> table = TableOf(ps.code);
        for (const auto &entry : table)
        {
            EXPECT_EQ(std::string::npos, entry.first.find("__sample2d_")) << entry.first;
            if (entry.second.first == D3DXRS_SAMPLER)
            {
                EXPECT_TRUE(reads.declared.count(entry.second.second)) << entry.first << " is never read";
            }
        }
        for (int s : reads.texld)
            EXPECT_TRUE(reads.declared.count(s)) << "s" << s;
    }
    EXPECT_GT(total, 20);
}

namespace
{
// The input registers a shader model 3.0 pixel shader declares, with the
// components each declaration takes: (register, mask) per dcl line.
std::vector<std::pair<int, int>> InputDeclarations(const std::vector<uint32_t> &code)
{
    std::vector<std::pair<int, int>> inputs;
    for (size_t at = 1; at < code.size();)
    {
        const uint32_t token = code[at];
        const uint32_t op = token & 0xFFFF;
        if (op == 0xFFFF)
            break;
        const size_t length = op == 0xFFFE ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF;
        if (op == 0x1F && length == 2 && at + 2 < code.size())
        {
            const uint32_t reg = code[at + 2];
            const int type = (int)(((reg >> 28) & 7) | ((reg >> 8) & 0x18));
            if (type == 1)   // an input register
                inputs.push_back({(int)(reg & 0x7FF), (int)((reg >> 16) & 0xF)});
        }
        at += 1 + length;
    }
    return inputs;
}
}   // namespace

// Every input of every pixel shader has components of its own: two inputs
// declared over the same components of one register would make the shader
// read whichever one the device feeds there (a debug line's colour read its
// texture coordinate and the line drew with alpha 0).
TEST(ShaderContent, NoTwoPixelShaderInputsShareARegister)
{
    // Shaders whose compiled inputs still share registers; each is to get an
    // input record of only what it reads, as "vertcol" did, and leave here.
    std::set<std::string> seen;
    for (const std::string &file : FilesIn(kMain + "/techniques", "*.tech"))
    {
        const std::string name = ReadTechnique(BaseName(file)).pixelShader.name;
        if (!seen.insert(name).second)
            continue;
        SCOPED_TRACE("shaders/" + name);
        Compiled ps = Compile(name, true, 30);
        ASSERT_TRUE(ps.ok) << ps.messages;
        std::map<int, int> taken;   // register -> components declared so far
        for (const auto &input : InputDeclarations(ps.code))
        {
            EXPECT_EQ(0, taken[input.first] & input.second) << "v" << input.first << " is declared twice";
            taken[input.first] |= input.second;
        }
    }
    EXPECT_GT(seen.size(), 20u);
}
