// Technique sets and technique files: labels to technique types, passes with
// their shaders, the binding of every shader parameter to its source, and
// the vertex routing, as the zone's records hold them.
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "tools/shadercompiler/sc_local.h"
#include "tools/tool_files.h"

namespace
{
// True for a regular file and false for a directory or a failed stat.
bool IsFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
}

// Besides naming the kinds, these values are a sort key in ParsePass, so renumbering them would
// reorder the arguments of a pass.
enum
{
    ARG_MATERIAL_VERTEX_CONST = 0,
    ARG_LITERAL_VERTEX_CONST = 1,
    ARG_MATERIAL_SAMPLER = 2,
    ARG_CODE_VERTEX_CONST = 3,
    ARG_CODE_SAMPLER = 4,
    ARG_CODE_PIXEL_CONST = 5,
    ARG_MATERIAL_PIXEL_CONST = 6,
    ARG_LITERAL_PIXEL_CONST = 7,
};

// What the parsers share while one technique set is compiled. RegisterTechnique and RegisterShader
// add to the set through it and reuse what is already there.
struct Context
{
    const ScOptions *options;
    ScTechSet *set;
    // Runs parallel to set->shaders: the same index must refer to the same shader in both.
    std::vector<ScShaderInfo> infos;   // per shader of the set
    // Not null here, because SC_CompileTechSet supplies a list of its own when the caller gives
    // none.
    std::vector<std::string> *dependencies;
    // Set by RegisterTechnique and reported by SC_CompileTechSet through its own tokenizer.
    std::string error;
};

// Packs the index into bits 0 to 15, the first row into 16 to 23 and the row count into 24 to 31.
// Four rows of matrix 125 from row 0 give 0x0400007D. The three functions below unpack the fields.
uint32_t CodeConst(int index, int firstRow, int rowCount)
{
    return (uint32_t)index | ((uint32_t)firstRow << 16) | ((uint32_t)rowCount << 24);
}
int CodeIndex(const ScArg &a)
{
    return (int)(a.value & 0xFFFF);
}
int CodeFirstRow(const ScArg &a)
{
    return (int)((a.value >> 16) & 0xFF);
}
int CodeRowCount(const ScArg &a)
{
    return (int)(a.value >> 24);
}

bool IsTexture(const ScArg &a)
{
    return a.type == ARG_MATERIAL_SAMPLER || a.type == ARG_CODE_SAMPLER;
}

// Material and literal arguments have no table entry and take frequency 2. A code sampler's value
// is the bare texture index, so it is not unpacked.
int Frequency(const ScArg &a)
{
    if (a.type == ARG_CODE_VERTEX_CONST || a.type == ARG_CODE_PIXEL_CONST)
        return SC_CodeConstantFrequency(CodeIndex(a));
    if (a.type == ARG_CODE_SAMPLER)
        return SC_CodeTextureFrequency((int)a.value);
    return 2;
}

// ---- shaders ----

int RegisterShader(Context *ctx, ScTokens *tokens, bool pixel, const std::string &name, int version)
{
    // A shader is compiled once per set for a given kind and name. The version is not part of the
    // comparison, so later uses get the index of the first one.
    ScTechSet *set = ctx->set;
    for (size_t i = 0; i < set->shaders.size(); ++i)
        if (set->shaders[i].pixel == pixel && set->shaders[i].name == name)
            return (int)i;
    char target[16];
    // A nonzero renderer fixes the target at 3_0 whatever version the technique gives. Otherwise
    // version holds tenths: 20 becomes "vs_2_0" or "ps_2_0".
    if (ctx->options->renderer != 0)
        snprintf(target, sizeof(target), "%s_3_0", pixel ? "ps" : "vs");
    else
        snprintf(target, sizeof(target), "%s_%i_%i", pixel ? "ps" : "vs", version / 10, version % 10);
    std::string text, error;
    std::vector<ScInclude> includes;
    // The include list is kept so that SC_MapMessageLine can relate the compiler's line numbers to
    // the source.
    if (!SC_AssembleShader(ctx->options->content, name, pixel, &text, &includes, ctx->dependencies, &error))
        return tokens->Fail(error), -1;
    const char *entry = pixel ? "ps_main" : "vs_main";
    ScCompileResult result = ctx->options->compile(text, entry, target);
    // Searches the messages for "error" in any letter case. Finding it rejects the shader even
    // when the compiler reported success; other messages are printed as warnings.
    bool messageIsError = false;
    for (size_t i = 0; i + 5 <= result.messages.size() && !messageIsError; ++i)
        messageIsError = strncasecmp(result.messages.c_str() + i, "error", 5) == 0;
    if (result.ok && !result.messages.empty() && !messageIsError)
        fprintf(stderr, "warning: shaders/%s (%s, %s) at %s:\n%s\n", name.c_str(), entry, target,
                SC_MapMessageLine(result.messages, includes).c_str(), result.messages.c_str());
    if (!result.ok || messageIsError)
        return tokens->Fail("shaders/" + name + " (" + entry + ", " + target + ") does not compile, at " +
                            SC_MapMessageLine(result.messages, includes) + ":\n" + result.messages),
               -1;
    // Whole words are required because the code is copied into a vector of 32-bit words sized by
    // this division.
    if (result.code.empty() || result.code.size() % 4 || result.code.size() / 4 > 0xFFFF)
        return tokens->Fail("shaders/" + name + " compiled to " + std::to_string(result.code.size()) +
                            " bytes, not a whole number of words up to 65535"),
               -1;
    ScShader shader;
    shader.pixel = pixel;
    shader.name = name;
    shader.loadForRenderer = (uint16_t)ctx->options->renderer;
    shader.code.resize(result.code.size() / 4);
    memcpy(shader.code.data(), result.code.data(), result.code.size());
    ScShaderInfo info;
    if (!ctx->options->reflect(shader.code, &info, &error))
        return tokens->Fail("shaders/" + name + ": " + error), -1;
    // Both lists grow together, and not before compiling and reflecting have succeeded, so their
    // indices stay matched.
    set->shaders.push_back(shader);
    ctx->infos.push_back(info);
    return (int)set->shaders.size() - 1;
}

// ---- argument blocks ----

struct Param
{
    // Points into the shader's entry in Context::infos, which must not grow while a Block is in
    // use.
    const ScConstant *constant;
    // One entry per register, counted from the parameter's first.
    std::vector<bool> assigned;
};

// The working state of one shader's argument block: its parameters and the arguments gathered for
// them.
struct Block
{
    bool pixel;
    std::vector<Param> params;
    std::vector<ScArg> args;
    // The technique's flags, added to by both shaders of each pass.
    uint16_t *flags;
};

// Returns null for a name that the compiled shader's constant table does not list.
Param *FindParam(Block *block, const std::string &name)
{
    for (Param &p : block->params)
        if (p.constant->name == name)
            return &p;
    return nullptr;
}

bool ParseNumber(ScTokens *t, float *value)
{
    const std::string &tok = t->Next();
    char *end = nullptr;
    *value = strtof(tok.c_str(), &end);
    // The whole token must be consumed, so 1.2.3 fails at the second dot.
    if (tok.empty() || *end)
        return t->Fail("expected a number but found '" + tok + "'");
    return true;
}

// "[a]" or "[a, b]" after a name: the rows a to b of `rows`.
bool ParseRows(ScTokens *t, int rows, int *first, int *count)
{
    *first = 0;
    *count = rows;
    // Without a bracket the range is the whole parameter or source, and the token read is left for
    // the caller.
    if (t->Next() != "[")
    {
        t->Unget();
        return true;
    }
    float a = 0, b = 0;
    if (!ParseNumber(t, &a))
        return false;
    // The cast comparison refuses fractions such as 1.5. Both ends are counted from 0.
    if (a < 0 || a >= rows || a != (float)(int)a)
        return t->Fail("index " + std::to_string((int)a) + " is not in the range [0, " + std::to_string(rows - 1) +
                       "]");
    // A single index is a range of one. With 4 rows, "[2]" gives first 2 and count 1, and "[1, 3]"
    // gives first 1 and count 3.
    b = a;
    if (t->Next() == ",")
    {
        if (!ParseNumber(t, &b))
            return false;
        if (b < a || b >= rows || b != (float)(int)b)
            return t->Fail("ending index " + std::to_string((int)b) + " is not in the range [" +
                           std::to_string((int)a) + ", " + std::to_string(rows - 1) + "]");
    }
    else
        t->Unget();
    if (!t->Expect("]"))
        return false;
    *first = (int)a;
    *count = (int)b - (int)a + 1;
    return true;
}

// Every argument passes through here, so the check for double assignment, the register limit and
// the technique flags are handled in one place. row counts from the parameter's first register;
// explicitly is false for defaults.
bool Emit(Block *block, ScTokens *t, Param *param, int row, const ScArg &arg, bool explicitly)
{
    if (param->assigned[row])
        return t->Fail("parameter " + param->constant->name + " index " + std::to_string(row) + " already assigned");
    param->assigned[row] = true;
    ScArg a = arg;
    a.dest = (uint16_t)(param->constant->registerIndex + row);
    const bool vertexConst = a.type == ARG_MATERIAL_VERTEX_CONST || a.type == ARG_LITERAL_VERTEX_CONST ||
                             a.type == ARG_CODE_VERTEX_CONST;
    // Vertex constant arguments are limited to registers 0 to 255; pixel constants and samplers
    // are not checked here.
    if (vertexConst && a.dest > 255)
        return t->Fail("invalid vertex register index " + std::to_string(a.dest) + " for '" +
                       param->constant->name + "'");
    // Textures 10 and 11, resolvedPostSun and resolvedScene, set their flags when a statement
    // names them. The three floatZ textures, 20 to 22, set 0x40 by default as well.
    if (a.type == ARG_CODE_SAMPLER)
    {
        int index = (int)a.value;
        if (explicitly && index == 10)
            *block->flags |= 0x1;
        if (explicitly && index == 11)
            *block->flags |= 0x2;
        if (index >= 20 && index <= 22)
            *block->flags |= 0x40;
    }
    // These flags depend on constants bound by parameter name. A technique that writes the same
    // binding out as a statement does not set them.
    if (!explicitly && (a.type == ARG_CODE_VERTEX_CONST || a.type == ARG_CODE_PIXEL_CONST))
    {
        int index = CodeIndex(a);
        if (a.type == ARG_CODE_VERTEX_CONST && index == 100)
            *block->flags |= 0x100;
        // 62 to 66 are grass constants, and 137 to 140 the four forms of modelWorldToObject.
        if (a.type == ARG_CODE_VERTEX_CONST && ((index >= 62 && index <= 66) || (index >= 137 && index <= 140)))
            *block->flags |= 0x20;
        if (a.type == ARG_CODE_PIXEL_CONST && index == 4)
            *block->flags |= 0x10;
    }
    block->args.push_back(a);
    return true;
}

// A code constant's rows for a parameter: the transposed matrix for a
// column-major one.
bool EmitCodeConstant(Block *block, ScTokens *t, Param *param, int destFirst, int destCount,
                      const ScCodeName *source, int srcFirst, bool explicitly)
{
    int index = source->index;
    const bool matrix = index >= SC_CODE_CONST_FIRST_MATRIX;
    // Flipping bit 1 of the offset swaps plain with transpose and inverse with inverse transpose,
    // as each matrix starts at a multiple of 4. For 125, worldViewProjectionMatrix, the offset 20
    // becomes 22 and the index 127, its transpose.
    if (matrix && param->constant->columnMajor)
        index = SC_CODE_CONST_FIRST_MATRIX + ((index - SC_CODE_CONST_FIRST_MATRIX) ^ 2);
    ScArg arg;
    arg.type = block->pixel ? ARG_CODE_PIXEL_CONST : ARG_CODE_VERTEX_CONST;
    for (int r = 0; r < destCount; ++r)
    {
        // A matrix keeps its index and varies the row, while an array varies the index: element 2
        // of filterTap, which starts at 22, is constant 24. Matrix rows are joined again in
        // ParseArgumentBlock.
        arg.value = matrix ? CodeConst(index, srcFirst + r, 1) : CodeConst(index + srcFirst + r, 0, 1);
        if (!Emit(block, t, param, destFirst + r, arg, explicitly))
            return false;
    }
    return true;
}

// Parses one "name[rows] = source;" whose name has already been read. The source is a material
// value, a literal, a code constant or a code texture, and the parameter's kind decides which of
// them are accepted.
bool ParseStatement(Block *block, ScTokens *t, const std::string &name)
{
    Param *param = FindParam(block, name);
    if (!param)
    {
        // A compiler leaves unused parameters out of the constant table, so an assignment to an
        // unlisted name is dropped with the rest of its line instead of failing.
        if (t->Next() == "=")
        {
            t->SkipLine();
            return true;
        }
        return t->Fail("expected '=' but found '" + t->token + "'");
    }
    int destFirst = 0, destCount = 0;
    if (!ParseRows(t, param->constant->registerCount, &destFirst, &destCount) || !t->Expect("="))
        return false;
    const bool sampler = param->constant->kind != 0;
    const std::string kind = t->Next();
    if (kind == "material")
    {
        if (!t->Expect("."))
            return false;
        std::string materialName = t->Next();
        if (materialName.empty() || materialName == ";")
            return t->Fail("missing material value name");
        if (destCount != 1)
            return t->Fail("must assign material values one at a time");
        ScArg arg;
        arg.type = sampler ? ARG_MATERIAL_SAMPLER : block->pixel ? ARG_MATERIAL_PIXEL_CONST : ARG_MATERIAL_VERTEX_CONST;
        // The argument carries the hash of the name, not the name itself, so letter case makes no
        // difference.
        arg.value = SC_HashName(materialName.c_str());
        if (!Emit(block, t, param, destFirst, arg, true))
            return false;
    }
    else if (!sampler && kind.size() == 6 && kind.compare(0, 5, "float") == 0 && kind[5] >= '1' && kind[5] <= '4')
    {
        ScArg arg;
        arg.type = block->pixel ? ARG_LITERAL_PIXEL_CONST : ARG_LITERAL_VERTEX_CONST;
        // The fourth component is 1 unless float4 supplies it: float3(1, 2, 3) gives 1, 2, 3, 1.
        arg.literal[3] = 1.0f;
        if (!t->Expect("("))
            return false;
        // The digit of the type name is the exact number of values required.
        for (int i = 0; i < kind[5] - '0'; ++i)
            if ((i > 0 && !t->Expect(",")) || !ParseNumber(t, &arg.literal[i]))
                return false;
        if (!t->Expect(")"))
            return false;
        if (destCount != 1)
            return t->Fail("must assign literals to a constant one row at a time");
        if (!Emit(block, t, param, destFirst, arg, true))
            return false;
    }
    else if (!sampler && kind == "constant")
    {
        if (!t->Expect("."))
            return false;
        const std::string sourceName = t->Next();
        std::string child;
        bool needsChild = false;
        // The first lookup has an empty child and finds out whether a dotted child name must
        // follow.
        const ScCodeName *source = SC_FindCodeConstant(sourceName, child, &needsChild);
        if (needsChild)
        {
            if (!t->Expect("."))
                return false;
            child = t->Next();
            source = SC_FindCodeConstant(sourceName, child, &needsChild);
        }
        if (!source)
            return t->Fail("unknown code constant '" + sourceName + (child.empty() ? "" : "." + child) + "'");
        int srcFirst = 0, srcCount = 0;
        const bool stretch = source->rows > 1;
        if (!ParseRows(t, source->rows, &srcFirst, &srcCount))
            return false;
        // An array or matrix used whole may have more rows than are needed, and the first ones are
        // taken: a matrix given to a 3-register parameter supplies rows 0 to 2. A partial range
        // must match the destination exactly.
        const bool whole = srcFirst == 0 && srcCount == source->rows;
        if (stretch && whole)
        {
            if (srcCount < destCount)
                return t->Fail("the destination needs " + std::to_string(destCount) +
                               " entries, but the source can only provide " + std::to_string(srcCount));
        }
        else if (srcCount != destCount)
            return t->Fail("the destination needs " + std::to_string(destCount) + " entries, but the source provides " +
                           std::to_string(srcCount));
        if (!EmitCodeConstant(block, t, param, destFirst, destCount, source, srcFirst, true))
            return false;
    }
    else if (sampler && kind == "sampler")
    {
        if (!t->Expect("."))
            return false;
        const std::string sourceName = t->Next();
        std::string child;
        bool needsChild = false;
        // Uses the same two-step lookup as code constants, with -1 for unknown.
        int index = SC_FindCodeTexture(sourceName, child, &needsChild);
        if (needsChild)
        {
            if (!t->Expect("."))
                return false;
            child = t->Next();
            index = SC_FindCodeTexture(sourceName, child, &needsChild);
        }
        if (index < 0)
            return t->Fail("unknown code texture '" + sourceName + (child.empty() ? "" : "." + child) + "'");
        if (destCount != 1)
            return t->Fail("the destination needs " + std::to_string(destCount) + " entries, but the source provides 1");
        ScArg arg;
        arg.type = ARG_CODE_SAMPLER;
        arg.value = (uint32_t)index;
        if (!Emit(block, t, param, destFirst, arg, true))
            return false;
    }
    else
        return t->Fail("'" + kind + "' is not a source for the " + (sampler ? "sampler" : "constant") + " '" +
                       name + "'");
    return t->Expect(";");
}

// Reads one shader's "{ ... }" and appends its arguments to out. The order matters: statements
// come first, then defaults for what they left unset, then the completeness and collision checks,
// and last the sorting that the merging relies on.
bool ParseArgumentBlock(Context *ctx, ScTokens *t, int shader, uint16_t *flags, std::vector<ScArg> *out,
                        std::vector<std::pair<int, std::string>> *vertexRegisters)
{
    const ScShaderInfo &info = ctx->infos[shader];
    Block block;
    block.pixel = ctx->set->shaders[shader].pixel;
    block.flags = flags;
    for (const ScConstant &c : info.constants)
    {
        for (const Param &p : block.params)
            if (p.constant->name == c.name && p.constant->kind != c.kind)
                return t->Fail("param type changed from " + std::to_string(p.constant->kind) + " to " +
                               std::to_string(c.kind));
        // Checked before the count sizes the assigned vector; a parameter without registers could
        // hold no argument.
        if (c.registerCount <= 0 || c.registerCount > 256)
            return t->Fail("parameter " + c.name + " has " + std::to_string(c.registerCount) + " registers");
        block.params.push_back(Param{&c, std::vector<bool>((size_t)c.registerCount, false)});
    }
    if (!t->Expect("{"))
        return false;
    for (;;)
    {
        const std::string name = t->Next();
        if (name.empty())
            return t->Fail("unexpected end-of-file");
        if (name == "}")
            break;
        if (!ParseStatement(&block, t, name))
            return false;
    }
    // Defaults for parameters that nothing assigned.
    std::vector<std::string> undefined;
    // A default applies to a parameter with no assigned register at all. One that is partly
    // assigned gets no default and is reported as undefined below.
    for (Param &p : block.params)
    {
        bool any = false;
        for (bool a : p.assigned)
            any = any || a;
        if (!any)
        {
            const int rows = p.constant->registerCount;
            if (p.constant->kind == 0)
            {
                const ScCodeName *code = SC_DefaultCodeConstant(p.constant->name);
                // The source may be longer than the parameter, so a matrix can fill 3 registers,
                // but it must not be shorter.
                if (code && code->rows >= rows)
                {
                    if (!EmitCodeConstant(&block, t, &p, 0, rows, code, 0, false))
                        return false;
                }
                else if (p.constant->name.compare(0, 2, "__") == 0)
                {
                    // Parameters starting with "__" that have no usable code constant get a
                    // literal for each row. "__characterCharredAmount" is in the constant table,
                    // so that source is tried first.
                    ScArg zero;
                    zero.type = block.pixel ? ARG_LITERAL_PIXEL_CONST : ARG_LITERAL_VERTEX_CONST;
                    for (int r = 0; r < rows; ++r)
                        if (!Emit(&block, t, &p, r, zero, false))
                            return false;
                }
            }
            else
            {
                // A default texture fills register 0 of the sampler; further registers would
                // remain undefined.
                int index = SC_DefaultCodeTexture(p.constant->name);
                if (index >= 0)
                {
                    ScArg arg;
                    arg.type = ARG_CODE_SAMPLER;
                    arg.value = (uint32_t)index;
                    if (!Emit(&block, t, &p, 0, arg, false))
                        return false;
                }
            }
        }
        for (bool a : p.assigned)
            if (!a)
            {
                // The break lists a parameter once, however many of its rows are unset.
                undefined.push_back(p.constant->name);
                break;
            }
    }
    // Reported together, so one run names all the missing parameters of this shader.
    if (!undefined.empty())
    {
        std::string names;
        for (const std::string &n : undefined)
            names += " " + n;
        return t->Fail("undefined shader parameter(s) in shaders/" + ctx->set->shaders[shader].name + ":" + names);
    }
    // Vertex registers are one parameter's each.
    if (!block.pixel)
        for (const ScArg &a : block.args)
        {
            if (IsTexture(a))
                continue;
            // An argument does not record its parameter, so the owner is found again from the
            // register ranges of the constants.
            const std::string *owner = nullptr;
            for (const Param &p : block.params)
                if (a.dest >= p.constant->registerIndex && a.dest < p.constant->registerIndex + p.constant->registerCount &&
                    p.constant->kind == 0)
                    owner = &p.constant->name;
            // Several entries for a register are accepted when the names agree; two different
            // names would overwrite each other's value.
            for (const auto &used : *vertexRegisters)
                if (used.first == a.dest && owner && used.second != *owner)
                    return t->Fail("vertex register collision at index " + std::to_string(a.dest) + " between '" +
                                   used.second + "' and '" + *owner + "'");
            if (owner)
                vertexRegisters->push_back({a.dest, *owner});
        }
    // Constants go before textures, each by register. This puts the rows of a matrix next to each
    // other, which the merging below needs.
    std::stable_sort(block.args.begin(), block.args.end(), [](const ScArg &a, const ScArg &b) {
        if (IsTexture(a) != IsTexture(b))
            return !IsTexture(a);
        return a.dest < b.dest;
    });
    // Rows of one matrix in following registers become one argument.
    std::vector<ScArg> merged;
    for (const ScArg &a : block.args)
    {
        if (!merged.empty())
        {
            ScArg &last = merged.back();
            const bool code = a.type == ARG_CODE_VERTEX_CONST || a.type == ARG_CODE_PIXEL_CONST;
            // Joins when both the register and the matrix row continue the previous argument. Rows
            // 0 to 3 of matrix 125 in registers 0 to 3 become one argument with destination 0 and
            // value 0x0400007D. Array elements have different indices and stay separate.
            if (code && last.type == a.type && CodeIndex(a) >= SC_CODE_CONST_FIRST_MATRIX &&
                CodeIndex(last) == CodeIndex(a) && last.dest + CodeRowCount(last) == a.dest &&
                CodeFirstRow(last) + CodeRowCount(last) == CodeFirstRow(a))
            {
                last.value = CodeConst(CodeIndex(last), CodeFirstRow(last), CodeRowCount(last) + 1);
                continue;
            }
        }
        merged.push_back(a);
    }
    // Limits one shader's arguments after merging; ParsePass applies the same limit to both
    // shaders together.
    if (merged.size() > SC_MAX_PASS_ARGS)
        return t->Fail("more than " + std::to_string(SC_MAX_PASS_ARGS) + " total shader arguments");
    out->insert(out->end(), merged.begin(), merged.end());
    return true;
}

// Handles "keyword version name { ... }": the shader is registered first because its reflected
// constants decide what the argument block may contain.
bool ParseShaderStatement(Context *ctx, ScTokens *t, const char *keyword, bool pixel, int *shader,
                          uint16_t *flags, std::vector<ScArg> *args,
                          std::vector<std::pair<int, std::string>> *vertexRegisters)
{
    if (!t->Expect(keyword))
        return false;
    // The version is read as a decimal and passed on in rounded tenths, so 3.0 becomes 30.
    // Rounding keeps a float just below a tenth from losing its minor version.
    float version = 0;
    if (!ParseNumber(t, &version))
        return false;
    if (version < 0 || version > 25)
        return t->Fail("shader version " + t->token + " is out of range");
    const std::string name = t->Next();
    if (name.empty() || name == "{")
        return t->Fail(std::string("missing ") + keyword + " name");
    *shader = RegisterShader(ctx, t, pixel, name, (int)(version * 10 + 0.5f));
    if (*shader < 0)
        return false;
    return ParseArgumentBlock(ctx, t, *shader, flags, args, vertexRegisters);
}

// ---- passes ----

bool ParseVertexMapping(ScTokens *t, std::vector<uint8_t> *pairs)
{
    // Reads a name with an optional "[index]" as a destination or a source. A fractional index is
    // refused as unknown, because the cast alone would round it to a valid one.
    auto named = [t](bool dest, int *out) {
        const std::string name = t->Next();
        bool indexed = false;
        float index = 0;
        if (t->Next() == "[")
        {
            if (!ParseNumber(t, &index) || !t->Expect("]"))
                return false;
            indexed = true;
        }
        else
            t->Unget();
        *out = dest ? SC_VertexDestination(name, (int)index, indexed) : SC_VertexSource(name, (int)index, indexed);
        if (*out < 0 || index != (float)(int)index)
            return t->Fail(std::string("unknown vertex ") + (dest ? "destination '" : "source '") + name + "'");
        return true;
    };
    int dest = -1, source = -1;
    // "vertex" has already been read. ".texcoord[0] = code.texcoord[0];" gives destination 5 and
    // source 2.
    if (!t->Expect(".") || !named(true, &dest) || !t->Expect("=") || !t->Expect("code") || !t->Expect(".") ||
        !named(false, &source) || !t->Expect(";"))
        return false;
    // Pairs are stored source first, so destinations are at the odd positions. A source may feed
    // several destinations, but a destination takes one source.
    for (size_t i = 0; i < pairs->size(); i += 2)
        if ((*pairs)[i + 1] == dest)
            return t->Fail(std::string("vertex input '") + SC_VertexDestinationName(dest) +
                           "' specified more than once");
    if (pairs->size() / 2 >= SC_MAX_ROUTING)
        return t->Fail("more than " + std::to_string(SC_MAX_ROUTING) + " vertex mappings");
    pairs->push_back((uint8_t)source);
    pairs->push_back((uint8_t)dest);
    return true;
}

// Parses a pass from after its "{", which RegisterTechnique consumed, through its "}". The state
// map, the vertex shader and the pixel shader must come in that order; the vertex mappings follow.
bool ParsePass(Context *ctx, ScTokens *t, ScPass *pass, uint16_t *flags)
{
    if (!t->Expect("stateMap"))
        return false;
    std::string stateMap = t->Next();
    if (stateMap.empty() || stateMap == ";")
        return t->Fail("missing stateMap filename");
    if (stateMap.size() >= 2 && stateMap.front() == '"' && stateMap.back() == '"')
        stateMap = stateMap.substr(1, stateMap.size() - 2);
    const std::string stateMapPath = ctx->options->content + "/statemaps/" + stateMap + ".sm";
    // The compiled file carries the name as one word.
    if (stateMap.find_first_of(" \t\r\n") != std::string::npos)
        return t->Fail("the state map name '" + stateMap + "' holds white space");
    if (stateMap.find("..") != std::string::npos || !IsFile(stateMapPath))
        return t->Fail("the state map '" + stateMap + "' does not exist");
    // Recorded once the file is known to exist; its contents are not read here.
    ctx->dependencies->push_back(stateMapPath);
    if (!t->Expect(";"))
        return false;
    pass->stateMap = stateMap;

    std::vector<ScArg> vsArgs, psArgs;
    // Belongs to the pass and is handed to both argument blocks, though vertex shaders alone fill
    // it.
    std::vector<std::pair<int, std::string>> vertexRegisters;
    if (!ParseShaderStatement(ctx, t, "vertexShader", false, &pass->vertexShader, flags, &vsArgs, &vertexRegisters) ||
        !ParseShaderStatement(ctx, t, "pixelShader", true, &pass->pixelShader, flags, &psArgs, &vertexRegisters))
        return false;
    if (vsArgs.empty())
        return t->Fail("material has no vertex arguments; it should at least have a transform matrix");

    std::vector<uint8_t> pairs;
    for (;;)
    {
        const std::string tok = t->Next();
        if (tok == "}")
            break;
        if (tok == "vertex")
        {
            if (!ParseVertexMapping(t, &pairs))
                return false;
        }
        else if (tok == "declTypes")
        {
            // The contents of declTypes and vertexDef are skipped. If the text ends inside one,
            // the next Next is empty again and the final branch reports the end of file.
            while (!t->Next().empty() && t->token != "}")
            {
            }
        }
        else if (tok == "vertexDef")
        {
            while (!t->Next().empty() && t->token != ";")
            {
            }
        }
        else
            return t->Fail("expected '}' but found '" + (tok.empty() ? std::string("end of file") : tok) + "'");
    }

    // Routing against the vertex shader's inputs, and the pixel shader's
    // inputs against the vertex shader's outputs.
    const ScShaderInfo &vs = ctx->infos[pass->vertexShader];
    const ScShaderInfo &ps = ctx->infos[pass->pixelShader];
    // Together with the loop below, this makes mappings and vertex shader inputs agree in both
    // directions: none unused and none missing.
    for (size_t i = 0; i < pairs.size(); i += 2)
        if (std::find(vs.inputs.begin(), vs.inputs.end(), pairs[i + 1]) == vs.inputs.end())
            return t->Fail(std::string("vertex shader doesn't use input '") + SC_VertexDestinationName(pairs[i + 1]) +
                           "'");
    for (int input : vs.inputs)
    {
        bool given = false;
        for (size_t i = 0; i < pairs.size(); i += 2)
            given = given || pairs[i + 1] == input;
        if (!given)
            return t->Fail(std::string("vertex input '") + SC_VertexDestinationName(input) + "' is not specified");
    }
    for (int input : ps.inputs)
    {
        auto has = [&vs](int d) { return std::find(vs.outputs.begin(), vs.outputs.end(), d) != vs.outputs.end(); };
        // The two colours, 2 and 3, may stand in for each other; other inputs need the same number
        // among the outputs.
        bool found = has(input) || (input == 2 && has(3)) || (input == 3 && has(2));
        if (!found)
            return t->Fail(std::string("pixel shader input '") + SC_VertexDestinationName(input) +
                           "' doesn't have a corresponding vertex shader output");
    }
    std::vector<std::pair<uint8_t, uint8_t>> sorted;
    for (size_t i = 0; i < pairs.size(); i += 2)
        sorted.push_back({pairs[i], pairs[i + 1]});
    // Orders the routing by source and then by destination, so the order of the mappings in the
    // text does not affect the result.
    std::sort(sorted.begin(), sorted.end());
    pass->routing.clear();
    pass->hasOptionalSource = 0;
    for (const auto &p : sorted)
    {
        pass->routing.push_back(p.first);
        pass->routing.push_back(p.second);
        // Sources above 4 are texcoord[1], texcoord[2], normalTransform and blendweight.
        // RegisterTechnique turns this into technique flag 0x8.
        if (p.first > 4)
            pass->hasOptionalSource = 1;
    }

    std::vector<ScArg> all = vsArgs;
    all.insert(all.end(), psArgs.begin(), psArgs.end());
    if (all.size() > SC_MAX_PASS_ARGS)
        return t->Fail("more than " + std::to_string(SC_MAX_PASS_ARGS) + " total shader arguments");
    // Groups the arguments by frequency, so that each counter in pass->counts is the length of one
    // run in pass->args. Within a run they go by type, then by name hash for material arguments
    // and by register for the others.
    std::stable_sort(all.begin(), all.end(), [](const ScArg &a, const ScArg &b) {
        if (Frequency(a) != Frequency(b))
            return Frequency(a) < Frequency(b);
        if (a.type != b.type)
            return a.type < b.type;
        if (a.type == ARG_MATERIAL_VERTEX_CONST || a.type == ARG_MATERIAL_SAMPLER || a.type == ARG_MATERIAL_PIXEL_CONST)
            return a.value < b.value;
        return a.dest < b.dest;
    });
    pass->args.clear();
    pass->customSamplerFlags = 0;
    for (const ScArg &a : all)
    {
        int f = Frequency(a);
        if (f == 3)
        {
            // Texture 30, the reflection probe, sets 1, the primary lightmap, 4, sets 2, and the
            // secondary lightmap, 5, sets 4. They enter neither args nor counts.
            pass->customSamplerFlags |= a.value == 30 ? 1 : a.value == 4 ? 2 : 4;
            continue;
        }
        ++pass->counts[f];
        pass->args.push_back(a);
    }
    return true;
}

// Returns the technique's index in the set, or -1 with ctx->error filled. Names are compared
// without regard to case, so a technique used by several labels is parsed once.
int RegisterTechnique(Context *ctx, const std::string &name)
{
    ScTechSet *set = ctx->set;
    for (size_t i = 0; i < set->techniques.size(); ++i)
        if (strcasecmp(set->techniques[i].name.c_str(), name.c_str()) == 0)
            return (int)i;
    const std::string file = "techniques/" + name + ".tech";
    const std::string path = ctx->options->content + "/" + file;
    std::string text, readError;
    if (name.find("..") != std::string::npos || !toolfiles::ReadWhole(path, &text, &readError))
    {
        ctx->error = "couldn't open technique '" + name + "'";
        return -1;
    }
    ctx->dependencies->push_back(path);
    // The tokenizer keeps a pointer to text, which therefore has to outlive it.
    ScTokens t(file, text);
    ScTechnique technique;
    technique.name = name;
    for (;;)
    {
        const std::string tok = t.Next();
        // Reading ends at the end of the text or when SC_MAX_PASSES passes are held.
        if (tok.empty() || technique.passes.size() == SC_MAX_PASSES)
            break;
        if (tok != "{")
        {
            t.Fail("expected '{' but found '" + tok + "'");
            break;
        }
        ScPass pass;
        // The flags are passed by address and gather bits from all passes of the technique.
        if (!ParsePass(ctx, &t, &pass, &technique.flags))
            break;
        technique.passes.push_back(pass);
    }
    if (!t.error.empty())
    {
        // Adds the technique's name to a message that already has the file and line of the
        // failure.
        ctx->error = t.error + "\n(while loading pass for technique '" + name + "')";
        return -1;
    }
    if (technique.passes.empty())
    {
        ctx->error = file + ": technique '" + name + "' has no passes";
        return -1;
    }
    if (name == "zprepass")
        technique.flags |= 0x4;
    for (const ScPass &p : technique.passes)
        if (p.hasOptionalSource)
            technique.flags |= 0x8;
    // Added after a complete parse, so a failed technique leaves no entry, though shaders it
    // registered remain in the set.
    set->techniques.push_back(technique);
    return (int)set->techniques.size() - 1;
}
} // namespace

// Compiles the named set and everything it refers to. On false, error is filled and set may hold
// part of the result, so it must not be used.
bool SC_CompileTechSet(const ScOptions &options, const std::string &name, ScTechSet *set,
                       std::vector<std::string> *dependencies, std::string *error)
{
    *set = ScTechSet();
    set->name = name;
    std::vector<std::string> unused;
    // Gives the parsers a list to write to, so they need no null checks.
    if (!dependencies)
        dependencies = &unused;
    // Works on a copy, because the default compiler and reflection functions are filled in where
    // the caller gave none.
    ScOptions opts = options;
    if (!opts.compile)
        opts.compile = SC_CompileWithSystem;
    if (!opts.reflect)
        opts.reflect = SC_ReflectWithSystem;
    Context ctx{&opts, set, {}, dependencies, {}};
    const std::string file = "techsets/" + name + ".techset";
    const std::string path = options.content + "/" + file;
    std::string text, readError;
    if (name.empty() || name.find("..") != std::string::npos || !toolfiles::ReadWhole(path, &text, &readError))
    {
        *error = "couldn't open techniqueSet '" + name + "' (" + readError + ")";
        return false;
    }
    dependencies->push_back(path);
    ScTokens t(file, text);
    // The quotes distinguish a label from a technique name in the loop below.
    t.keepQuotes = true;
    // Labels waiting for their technique. In "unlit": "emissive": foo; both types, 4 and 5, are
    // collected and then receive the index of foo.
    std::vector<int> pending;
    for (;;)
    {
        const std::string tok = t.Next();
        if (tok.empty())
        {
            if (!pending.empty())
                t.Fail("the technique set ends after a label");
            break;
        }
        if (tok[0] == '"')
        {
            int type = SC_TechniqueType(tok);
            if (type == SC_TECHNIQUE_TYPES)
            {
                t.Fail("unknown technique type '" + tok + "'");
                break;
            }
            if (pending.size() == SC_TECHNIQUE_TYPES)
            {
                t.Fail("too many labels in technique set");
                break;
            }
            pending.push_back(type);
            if (!t.Expect(":"))
                break;
            continue;
        }
        if (pending.empty())
        {
            t.Fail("unknown technique type '" + tok + "'");
            break;
        }
        // One loaded type is enough to load the technique, and then every waiting label gets it,
        // including types that would not load it alone. With none, the technique file is not
        // opened and the slots are left as they were.
        bool loaded = false;
        for (int type : pending)
            loaded = loaded || SC_TypeIsLoaded(type);
        if (loaded)
        {
            int technique = RegisterTechnique(&ctx, tok);
            if (technique < 0)
            {
                // The technique's message, with its own file and line, is placed after this set's
                // position, so both locations are shown.
                t.Fail(ctx.error.empty() ? "couldn't register technique '" + tok + "'" : ctx.error);
                break;
            }
            for (int type : pending)
                set->slots[type] = technique;
        }
        // The next technique starts with no labels; a name without one is refused above.
        pending.clear();
        if (!t.Expect(";"))
            break;
    }
    if (!t.error.empty())
    {
        *error = t.error;
        return false;
    }
    return true;
}
