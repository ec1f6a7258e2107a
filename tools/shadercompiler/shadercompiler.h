// The shader compiler: turns one technique set of the content folder into
// what a zone holds of it (techniques, passes, arguments, vertex routings and
// compiled shaders), at build time, through the system's HLSL compiler.
//
// It reads "techsets/<name>.techset", each technique file it names
// ("techniques/<name>.tech"), and each shader ("shaders/<name>") with the
// library files they include ("shaders/lib/*.hlsl"); it checks that each
// pass's state map ("statemaps/<name>.sm") exists. Its parsers are its own,
// written from the formats' grammars, so the renderer's loose loading and the
// zones built from this tool check each other.
//
// ---------------------------------------------------------------------------
// The compiled technique-set file (text, one record per line, '#' starts a
// comment line). Numbers are decimal unless written 0x...; literal floats
// are written as the hexadecimal bits of their IEEE single value.
//
//   techset-compiled 2                       first line: format and version
//   techset <name>
//   shader vs|ps <name> <loadForRenderer> <words> <hex word> ...
//                                            a shader, before its first use;
//                                            names are unique per kind
//   technique <name> <flags>
//   pass <perPrim> <perObj> <stable> <customSamplerFlags>
//   statemap <name>                          the pass's state map
//                                            ("statemaps/<name>.sm")
//   decl <hasOptionalSource> <pairs> <source> <dest> ...
//   vs <name>                                the pass's vertex shader
//   ps <name>                                the pass's pixel shader
//   arg <type> <dest> <value>                an argument (not a literal)
//   literal <type> <dest> <x> <y> <z> <w>    a literal argument (types 1, 7)
//   slot <techType> <technique name>         a technique of the set
//   end                                      last line
//
// A pass's lines follow its "pass" line in this order: statemap, decl, vs, ps, then
// exactly perPrim + perObj + stable argument lines in their group order.
// "technique" lines come in the order the set first uses them, and "slot"
// lines after all techniques.
// ---------------------------------------------------------------------------
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

enum
{
    SC_TECHNIQUE_TYPES = 59,
    SC_MAX_PASSES = 4,
    SC_MAX_PASS_ARGS = 64,
    SC_MAX_ROUTING = 16,
    SC_TEXT_LIMIT = 0x80000,
    SC_MAX_INCLUDES = 128,
};

struct ScShader
{
    bool pixel = false;
    std::string name;
    uint16_t loadForRenderer = 0;
    std::vector<uint32_t> code;
};

struct ScArg
{
    uint16_t type = 0;
    uint16_t dest = 0;
    uint32_t value = 0;            // code constant (index, first row, row count), code texture, name hash
    float literal[4] = {};         // types 1 and 7
};

struct ScPass
{
    std::string stateMap;          // the state map's name (without folder or ".sm")
    uint8_t hasOptionalSource = 0;
    std::vector<uint8_t> routing;  // (source, dest) pairs, sorted
    int vertexShader = -1;         // index into ScTechSet::shaders
    int pixelShader = -1;
    uint8_t counts[3] = {};        // per primitive, per object, stable
    uint8_t customSamplerFlags = 0;
    std::vector<ScArg> args;       // in group order
};

struct ScTechnique
{
    std::string name;
    uint16_t flags = 0;
    std::vector<ScPass> passes;
};

struct ScTechSet
{
    std::string name;
    int slots[SC_TECHNIQUE_TYPES];  // index into techniques, -1 for none
    std::vector<ScTechnique> techniques;
    std::vector<ScShader> shaders;
    ScTechSet()
    {
        for (int &slot : slots)
            slot = -1;
    }
};

// What the compiler returns (byte code and messages), as plain bytes.
struct ScCompileResult
{
    bool ok = false;
    std::vector<uint8_t> code;
    std::string messages;
};
// The HLSL compiler: text, entry point ("vs_main", "ps_main"), target
// ("vs_3_0"). The tool's own is the system compiler with the flags 0x10002.
using ScCompileFn = ScCompileResult (*)(const std::string &text, const char *entryPoint, const char *target);

// A shader's parameters and semantics, read from its byte code.
struct ScConstant
{
    std::string name;
    int kind = 0;                  // 0 float, 1 2-D sampler, 2 3-D sampler, 3 cube sampler
    int registerIndex = 0;
    int registerCount = 0;
    bool columnMajor = false;
};
struct ScShaderInfo
{
    std::vector<ScConstant> constants;
    std::vector<int> inputs;       // vertex destinations (0 position ... 13 blendweight)
    std::vector<int> outputs;      // without POSITION and FOG
};
using ScReflectFn = bool (*)(const std::vector<uint32_t> &code, ScShaderInfo *info, std::string *error);

struct ScOptions
{
    std::string content;           // the content folder ("data/main_shared")
    int renderer = 1;              // 0 shader model 2.0, 1 shader model 3.0
    ScCompileFn compile = nullptr;
    ScReflectFn reflect = nullptr;
};

// Reads and compiles the set. False with the first error ("<file>:<line>:
// <message>" where a file is at fault). `dependencies` receives every file
// read.
bool SC_CompileTechSet(const ScOptions &options, const std::string &name, ScTechSet *set,
                       std::vector<std::string> *dependencies, std::string *error);

// The assembled text of a shader, as the renderer assembles it for its
// compiler: the defines block, the shader and its library includes. Zero
// length with `error` set on failure. `includes` receives, per include
// record, (output line, file, input line).
struct ScInclude
{
    int outputLine;
    std::string file;
    int inputLine;
};
bool SC_AssembleShader(const std::string &content, const std::string &name, bool pixel, std::string *text,
                       std::vector<ScInclude> *includes, std::vector<std::string> *dependencies,
                       std::string *error);
// "<file>(<line>)" for the first line number of a compiler message, in the
// "(%d,%d)", "(%d)" or ":%d:%d:" form, mapped through the include records.
std::string SC_MapMessageLine(const std::string &message, const std::vector<ScInclude> &includes);

// The compiled file's text.
std::string SC_WriteCompiled(const ScTechSet &set);

// The technique type of a quoted label ("\"lit sun\""), SC_TECHNIQUE_TYPES
// when unknown; whether this build loads techniques of a type.
int SC_TechniqueType(const std::string &label);
bool SC_TypeIsLoaded(int techType);

// The name hash of material constants and textures.
uint32_t SC_HashName(const char *text);

// The system compiler and reflection (the target build only).
ScCompileResult SC_CompileWithSystem(const std::string &text, const char *entryPoint, const char *target);
bool SC_ReflectWithSystem(const std::vector<uint32_t> &code, ScShaderInfo *info, std::string *error);
