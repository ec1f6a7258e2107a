// A technique pass's shader statements: the shader is registered, its
// constant table and semantics are read, and every parameter is bound to a
// literal, a material value or a code constant or texture, by the argument
// block or by its name.
#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "renderer/material/r_technique_local.h"

namespace
{
enum
{
    // Room for a name and its terminator: longer names are cut to 255 characters.
    NAME_CHARS = 256,
};

// One row per register, not per parameter. A matrix of four registers has four adjacent rows with
// the same name, row 0 to 3 and paramRowCount 4, so stepping by paramRowCount moves from parameter
// to parameter; it is at least 1, since a parameter without registers gets no row.
struct ParamTable
{
    ShaderParamRow rows[SHADER_MAX_PARAM_ROWS];
    int count;
};

// Shaders are read on the main thread only, one statement at a time.
ParamTable g_params;

bool IsSamplerKind(int kind)
{
    return kind != SHADER_PARAM_FLOAT;
}

// Flattens the constant table into rows. Row names point into the table's own memory, so the table
// has to stay alive while they are used, until StoreShaderInfo swaps them for copies.
bool ReadParams(ID3DXConstantTable *table, ParamTable *params)
{
    params->count = 0;
    D3DXCONSTANTTABLE_DESC tableDesc;
    if (FAILED(table->GetDesc(&tableDesc)))
    {
        Com_ParsePrintError("Couldn't read the constant table\n");
        return false;
    }
    for (UINT c = 0; c < tableDesc.Constants; ++c)
    {
        D3DXHANDLE handle = table->GetConstant(nullptr, c);
        D3DXCONSTANT_DESC desc;
        // Room for one description on the way in, the number found on the way out.
        UINT descCount = 1;
        if (!handle || FAILED(table->GetConstantDesc(handle, &desc, &descCount)) || descCount < 1 || !desc.Name)
        {
            Com_ParsePrintError("Couldn't read the constant table\n");
            return false;
        }
        uint8_t kind;
        switch (desc.Type)
        {
        case D3DXPT_FLOAT:
            kind = SHADER_PARAM_FLOAT;
            break;
        // This compiler lists the sampler of a SamplerState as a plain one:
        // it binds as a 2-D sampler.
        case D3DXPT_SAMPLER:
        case D3DXPT_SAMPLER2D:
            kind = SHADER_PARAM_SAMPLER_2D;
            break;
        case D3DXPT_SAMPLER3D:
            kind = SHADER_PARAM_SAMPLER_3D;
            break;
        case D3DXPT_SAMPLERCUBE:
            kind = SHADER_PARAM_SAMPLER_CUBE;
            break;
        // Integer and boolean constants end up here too: only float registers and samplers can be
        // bound.
        default:
            Com_ParsePrintError("Unknown constant type '%i'\n", (int)desc.Type);
            return false;
        }
        for (int i = 0; i < params->count; ++i)
            if (Material_TokenIs(params->rows[i].name, desc.Name) && params->rows[i].kind != kind)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "param type changed from %i to %i", params->rows[i].kind, kind);
        // Tested for the whole parameter before any row is written, so a parameter is never half
        // present.
        if (params->count + (int)desc.RegisterCount > SHADER_MAX_PARAM_ROWS)
        {
            Com_ParsePrintError("more than %i shader constant registers\n", (int)SHADER_MAX_PARAM_ROWS);
            return false;
        }
        for (UINT r = 0; r < desc.RegisterCount; ++r)
        {
            ShaderParamRow &row = params->rows[params->count++];
            // All rows of a parameter share one name pointer; StoreShaderInfo relies on a changed
            // pointer to see where the next parameter starts.
            row.name = desc.Name;
            row.reg = (uint16_t)(desc.RegisterIndex + r);
            row.kind = kind;
            row.row = (uint8_t)r;
            row.paramRowCount = (uint16_t)desc.RegisterCount;
            // Read by CodeConstantIndex, which picks another matrix entry when the registers hold
            // columns.
            row.columnMajor = desc.Class == D3DXPC_MATRIX_COLUMNS;
            row.assigned = false;
        }
    }
    return true;
}

// Whether a row names the statement's parameter: the statement's name is
// read as at most NAME_CHARS - 1 characters.
bool SameName(const char *row, const char *name)
{
    for (int i = 0; i < NAME_CHARS - 1; ++i)
    {
        if (row[i] != name[i])
            return false;
        if (!row[i])
            return true;
    }
    // Reached when 255 characters agree: a row name ending right there matches, a longer one
    // can't.
    return !row[NAME_CHARS - 1];
}

// The first row of a parameter, or -1 (the rows of a parameter follow its
// first one).
int FindParam(const ParamTable *params, const char *name)
{
    for (int i = 0; i < params->count; i += params->rows[i].paramRowCount)
        if (SameName(params->rows[i].name, name))
            return i;
    return -1;
}

// Turns the D3D usage pairs of a program's inputs or outputs into vertex destinations, each listed
// once in the order first met. A usage without a destination fails the shader.
bool ReadSemantics(const DWORD *program, bool inputs, bool skipPositionAndFog, uint8_t *dests, int *destCount)
{
    D3DXSEMANTIC semantics[MAXD3DDECLLENGTH + 1];
    UINT count = 0;
    // Asks for the count alone, so that it can be checked before the second call writes into the
    // fixed array.
    HRESULT hr = inputs ? D3DXGetShaderInputSemantics(program, nullptr, &count)
                        : D3DXGetShaderOutputSemantics(program, nullptr, &count);
    if (FAILED(hr) || count > MAXD3DDECLLENGTH)
    {
        Com_ParsePrintError("Couldn't get the shader's %s semantics (%08x)\n", inputs ? "input" : "output",
                            (unsigned)hr);
        return false;
    }
    hr = inputs ? D3DXGetShaderInputSemantics(program, semantics, &count)
                : D3DXGetShaderOutputSemantics(program, semantics, &count);
    if (FAILED(hr) || count > MAXD3DDECLLENGTH)
    {
        Com_ParsePrintError("Couldn't get the shader's %s semantics (%08x)\n", inputs ? "input" : "output",
                            (unsigned)hr);
        return false;
    }
    *destCount = 0;
    for (UINT i = 0; i < count; ++i)
    {
        // Set for vertex shader outputs: the position and fog written there go to the rasterizer,
        // not to the pixel shader's inputs.
        if (skipPositionAndFog &&
            (semantics[i].Usage == D3DDECLUSAGE_POSITION || semantics[i].Usage == D3DDECLUSAGE_FOG))
            continue;
        int dest = Material_VertexDestForUsage((int)semantics[i].Usage, (int)semantics[i].UsageIndex);
        if (dest < 0)
        {
            Com_ParsePrintError("Unknown shader input/output usage %i:%i\n", (int)semantics[i].Usage,
                                (int)semantics[i].UsageIndex);
            return false;
        }
        // Should two usages map to one destination, it is listed once.
        bool seen = false;
        for (int k = 0; k < *destCount; ++k)
            seen = seen || dests[k] == dest;
        if (!seen)
            dests[(*destCount)++] = (uint8_t)dest;
    }
    return true;
}

bool ParseInt(const char **text, int *value)
{
    const char *token = Com_Parse(text);
    long parsed;
    // Takes -65536 to 65536, both included; anything else, or text after the digits, is an error
    // and leaves *value alone.
    if (!Material_ParseLongToken(token, &parsed) || parsed < -0x10000 || parsed > 0x10000)
    {
        Com_ParsePrintError("expected an integer but found '%s'\n", token);
        return false;
    }
    *value = (int)parsed;
    return true;
}

bool Match(const char **text, const char *expected)
{
    return Com_MatchToken(text, expected, true);
}

// What the right-hand side of one statement names.
struct ArgumentSource
{
    enum Kind
    {
        LITERAL,
        MATERIAL,
        CODE_CONSTANT,
        CODE_TEXTURE,
    } kind;
    float literal[4];
    // Material value name; empty for the other kinds.
    char name[NAME_CHARS];
    int index;      // code constant or texture
    int firstRow;   // of an array or matrix
    // Rows on offer: for a source that doesn't stretch, it must equal the destination's.
    int rowCount;
    bool stretches;   // a whole array or matrix, cut to the destination
    bool isMatrix;
};

// A name after a dot, and its child after a further dot when the entry has children.
const CodeSourceName *ParseCodeSourceName(const char **text, const CodeSourceTable *table, const char *what)
{
    if (!Match(text, "."))
        return nullptr;
    const char *token = Com_Parse(text);
    const CodeSourceName *entry = Material_FindCodeSource(table, token);
    // An entry with children is only a group: the statement has to name one of them after a second
    // dot.
    if (entry && entry->children)
    {
        // Kept for the message, because the child's token replaces the parent's.
        char parent[NAME_CHARS];
        I_strncpyz(parent, token, sizeof(parent));
        if (!Match(text, "."))
            return nullptr;
        token = Com_Parse(text);
        // A table over the children alone lets the same lookup serve both levels.
        CodeSourceTable children = {entry->children, entry->childCount};
        entry = Material_FindCodeSource(&children, token);
        if (!entry)
        {
            Com_ParsePrintError("unknown %s '%s.%s'\n", what, parent, token);
            return nullptr;
        }
        return entry;
    }
    // A negative index marks a name that can't be bound on its own, so it is reported like an
    // unknown one.
    if (!entry || entry->index < 0)
    {
        Com_ParsePrintError("unknown %s '%s'\n", what, token);
        return nullptr;
    }
    return entry;
}

bool ParseSource(const char **text, bool samplerParam, ArgumentSource *source)
{
    // Every use of the keyword comes before the next token replaces it;
    // messages print it as a name of at most NAME_CHARS - 1 characters.
    const char *keyword = Com_Parse(text);
    // Defaults for all forms: only a code constant changes the row fields.
    source->firstRow = 0;
    source->rowCount = 1;
    source->stretches = false;
    source->isMatrix = false;
    source->index = 0;
    source->name[0] = 0;
    // Tested before the parameter's kind is looked at, because samplers and constants can both
    // take a material value. Only the name is noted here; AssignRows hashes it.
    if (Material_TokenIs(keyword, "material"))
    {
        if (!Match(text, "."))
            return false;
        const char *token = Com_Parse(text);
        if (!*token)
        {
            Com_ParsePrintError("missing material value name\n");
            return false;
        }
        I_strncpyz(source->name, token, sizeof(source->name));
        source->kind = ArgumentSource::MATERIAL;
        return true;
    }
    // A sampler parameter goes no further than this block, so 'constant' and literals are refused
    // for it, just as 'sampler' is refused for a constant below.
    if (samplerParam)
    {
        if (!Material_TokenIs(keyword, "sampler"))
        {
            Com_ParsePrintError("a sampler needs a 'sampler' or 'material' source, not '%.255s'\n", keyword);
            return false;
        }
        const CodeSourceName *entry = ParseCodeSourceName(text, &g_codeTextureSources, "code texture");
        if (!entry)
            return false;
        source->kind = ArgumentSource::CODE_TEXTURE;
        source->index = entry->index;
        return true;
    }
    if (Material_TokenIs(keyword, "constant"))
    {
        const CodeSourceName *entry = ParseCodeSourceName(text, &g_codeConstantSources, "code constant");
        if (!entry)
            return false;
        source->kind = ArgumentSource::CODE_CONSTANT;
        source->index = entry->index;
        source->isMatrix = entry->isMatrix;
        source->rowCount = entry->rowCount;
        // Without an index the whole array or matrix is offered, and AssignRows uses as many
        // leading rows as the destination has.
        source->stretches = entry->rowCount > 1;
        // A cheap look ahead avoids reading a token only to give it back; a 'maybe' is settled by
        // the parse below.
        if (!Material_NextTokenMayBe(*text, '['))
            return true;
        const char *token = Com_Parse(text);
        if (!Material_TokenIs(token, "["))
        {
            Com_UngetToken();
            return true;
        }
        int row;
        if (!ParseInt(text, &row))
            return false;
        if (row < 0 || row >= entry->rowCount)
        {
            Com_ParsePrintError("array index must be in range [0, %i]\n", entry->rowCount - 1);
            return false;
        }
        // An index picks exactly one row: it fills one destination register and no longer
        // stretches.
        source->firstRow = row;
        source->rowCount = 1;
        source->stretches = false;
        return Match(text, "]");
    }
    // The digit test leaves 'float1' to 'float4', and the check of keyword[6] turns away longer
    // words such as 'float44'.
    if (keyword[0] == 'f' && strncmp(keyword, "float", 5) == 0 && keyword[5] >= '1' && keyword[5] <= '4' && !keyword[6])
    {
        int count = keyword[5] - '0';
        source->kind = ArgumentSource::LITERAL;
        // Components not given stay 0, 0, 0, 1: 'float2(0.5, 2)' becomes 0.5, 2, 0, 1.
        source->literal[0] = source->literal[1] = source->literal[2] = 0.0f;
        source->literal[3] = 1.0f;
        if (!Match(text, "("))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (i > 0 && !Match(text, ","))
                return false;
            const char *token = Com_Parse(text);
            if (!Material_ParseFloatToken(token, &source->literal[i]))
            {
                Com_ParsePrintError("expected a number but found '%s'\n", token);
                return false;
            }
        }
        return Match(text, ")");
    }
    Com_ParsePrintError("a constant needs a 'float1' to 'float4', 'constant' or 'material' source, not '%.255s'\n",
                        keyword);
    return false;
}

struct BlockContext
{
    const char *shaderName;
    bool isPixelShader;
    PassArgumentList *list;
    int firstArg;   // of this block in the list
};

// Appends one register's argument after checking for room. A vertex constant also claims its
// register in the list: the same name may claim it again, a different name is a collision.
bool AddArgument(BlockContext *ctx, const ShaderParamRow &row, const MaterialShaderArgument &arg)
{
    PassArgumentList *list = ctx->list;
    if (list->count == MATERIAL_MAX_PASS_ARGS)
    {
        Com_ParsePrintError("more than %i total shader arguments\n", (int)MATERIAL_MAX_PASS_ARGS);
        return false;
    }
    // Samplers are numbered apart from constant registers, so they claim nothing here.
    if (!ctx->isPixelShader && arg.type != MTL_ARG_MATERIAL_PIXEL_SAMPLER && arg.type != MTL_ARG_CODE_PIXEL_SAMPLER)
    {
        if (row.reg >= VERTEX_REGISTER_COUNT)
        {
            Com_ParsePrintError("Invalid vertex register index %d in '%s' for '%s'\n", (int)row.reg, ctx->shaderName,
                                row.name);
            return false;
        }
        const char *owner = list->vertexRegisterOwner[row.reg];
        if (owner && !Material_TokenIs(owner, row.name))
        {
            Com_ParsePrintError("Vertex register collision at index %d in '%s' between '%s' and '%s'\n", (int)row.reg,
                                ctx->shaderName, owner, row.name);
            return false;
        }
        list->vertexRegisterOwner[row.reg] = row.name;
    }
    list->args[list->count++] = arg;
    return true;
}

// An array row is an index of its own: index 20 with row 3 gives 23. A matrix keeps one index and
// puts the row in *firstRow, which lets SortAndMergeBlock join its rows later.
uint16_t CodeConstantIndex(const ShaderParamRow &row, int index, bool isMatrix, int sourceRow, int *firstRow)
{
    *firstRow = 0;
    if (isMatrix)
    {
        *firstRow = sourceRow;
        // Flipping bit 1 of the offset pairs matrix entries two apart: offset 0 becomes 2 and 2
        // becomes 0, 5 becomes 7.
        if (row.columnMajor)
            index = CODE_CONSTANT_FIRST_MATRIX + ((index - CODE_CONSTANT_FIRST_MATRIX) ^ 2);
        return (uint16_t)index;
    }
    return (uint16_t)(index + sourceRow);
}

// The rows first .. first + count - 1 of a parameter take the source.
bool AssignRows(BlockContext *ctx, ShaderParamRow *rows, int count, const ArgumentSource &source)
{
    // A stretching source may have rows to spare, a fixed one must match exactly: a four-row
    // matrix can fill a three-row parameter, but a single indexed row can't fill two.
    if (source.stretches)
    {
        if (source.rowCount < count)
        {
            Com_ParsePrintError("The destination needs %i entries, but the source can only provide %i\n", count,
                                source.rowCount);
            return false;
        }
    }
    else if (source.rowCount != count)
    {
        Com_ParsePrintError("The destination needs %i entries, but the source provides %i\n", count, source.rowCount);
        return false;
    }
    if (source.kind == ArgumentSource::LITERAL && count != 1)
    {
        Com_ParsePrintError("Must assign literals to a constant one row at a time\n");
        return false;
    }
    if (source.kind == ArgumentSource::MATERIAL && count != 1)
    {
        Com_ParsePrintError("Must assign material values one at a time\n");
        return false;
    }
    // One argument per register, even for a matrix; a failure midway leaves the rows before it
    // bound, and the statement is given up.
    for (int k = 0; k < count; ++k)
    {
        ShaderParamRow &row = rows[k];
        // Catches a row bound twice in one block. Defaults don't trip it, since they are given
        // only to parameters with no row bound.
        if (row.assigned)
        {
            Com_ParsePrintError("parameter %s index %i already assigned\n", row.name, (int)row.row);
            return false;
        }
        MaterialShaderArgument arg = {};
        arg.dest = row.reg;
        bool pixel = ctx->isPixelShader;
        switch (source.kind)
        {
        case ArgumentSource::LITERAL:
            arg.type = pixel ? MTL_ARG_LITERAL_PIXEL_CONST : MTL_ARG_LITERAL_VERTEX_CONST;
            arg.u.literalConst = Material_RegisterLiteral(source.literal);
            break;
        case ArgumentSource::MATERIAL:
            // The parameter's kind decides first: a sampler gets the sampler type whichever shader
            // it is for, as vertex samplers are turned away before this point.
            arg.type = IsSamplerKind(row.kind) ? MTL_ARG_MATERIAL_PIXEL_SAMPLER
                       : pixel                 ? MTL_ARG_MATERIAL_PIXEL_CONST
                                               : MTL_ARG_MATERIAL_VERTEX_CONST;
            // The argument carries only the hash, so the text itself is registered next to it.
            arg.u.nameHash = R_HashString(source.name);
            Material_RegisterString(source.name);
            break;
        case ArgumentSource::CODE_CONSTANT:
        {
            arg.type = pixel ? MTL_ARG_CODE_PIXEL_CONST : MTL_ARG_CODE_VERTEX_CONST;
            int firstRow;
            arg.u.codeConst.index =
                CodeConstantIndex(row, source.index, source.isMatrix, source.firstRow + k, &firstRow);
            arg.u.codeConst.firstRow = (uint8_t)firstRow;
            arg.u.codeConst.rowCount = 1;
            break;
        }
        case ArgumentSource::CODE_TEXTURE:
            arg.type = MTL_ARG_CODE_PIXEL_SAMPLER;
            // A sampler array takes consecutive code textures, one per register.
            arg.u.codeSampler = (uint32_t)(source.index + k);
            break;
        }
        if (!AddArgument(ctx, row, arg))
            return false;
        row.assigned = true;
    }
    return true;
}

// One "parameter [rows] = source ;" statement, the parameter's name read.
bool ParseStatement(const char **text, BlockContext *ctx, const char *paramName)
{
    // Looked up before the next token replaces the name.
    int first = FindParam(&g_params, paramName);
    const char *token = Com_Parse(text);
    if (first < 0)
    {
        // Nothing is bound in this branch, yet a missing '=' is still an error.
        if (Material_TokenIs(token, "="))
        {
            // A parameter the compiler left out of the shader: nothing to bind.
            Com_SkipRestOfLine(text);
            return true;
        }
        Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "=");
        return false;
    }
    // The whole parameter unless a range is given. On a four-row parameter '[1, 3]' gives rowFirst
    // 1 and rowCount 3, '[2]' just row 2.
    int paramRows = g_params.rows[first].paramRowCount;
    int rowFirst = 0;
    int rowCount = paramRows;
    if (Material_TokenIs(token, "["))
    {
        if (!ParseInt(text, &rowFirst))
            return false;
        if (rowFirst < 0 || rowFirst >= paramRows)
        {
            Com_ParsePrintError("index %i is not in the range [0, %i]\n", rowFirst, paramRows - 1);
            return false;
        }
        rowCount = 1;
        token = Com_Parse(text);
        if (Material_TokenIs(token, ","))
        {
            int rowLast;
            if (!ParseInt(text, &rowLast))
                return false;
            // The last row is included in the range, hence the + 1 below; a reversed range is
            // refused, so rowCount is at least 1.
            if (rowLast < rowFirst || rowLast >= paramRows)
            {
                Com_ParsePrintError("ending index %i is not in the range [%i, %i]\n", rowLast, rowFirst, paramRows - 1);
                return false;
            }
            rowCount = rowLast - rowFirst + 1;
            token = Com_Parse(text);
        }
        if (!Material_TokenIs(token, "]"))
        {
            Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "]");
            return false;
        }
        token = Com_Parse(text);
    }
    if (!Material_TokenIs(token, "="))
    {
        Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "=");
        return false;
    }
    ArgumentSource source;
    if (!ParseSource(text, IsSamplerKind(g_params.rows[first].kind), &source))
        return false;
    if (!Match(text, ";"))
        return false;
    if (!ctx->isPixelShader && IsSamplerKind(g_params.rows[first].kind))
    {
        Com_ParsePrintError("vertex shader sampler '%s' can't be bound\n", g_params.rows[first].name);
        return false;
    }
    return AssignRows(ctx, &g_params.rows[first + rowFirst], rowCount, source);
}

// Parameters the block left alone take what their names ask for; the rest
// are listed and fail the pass.
bool AssignDefaults(BlockContext *ctx)
{
    int undefined = 0;
    for (int first = 0; first < g_params.count; first += g_params.rows[first].paramRowCount)
    {
        ShaderParamRow *rows = &g_params.rows[first];
        int count = rows[0].paramRowCount;
        bool anyAssigned = false;
        // One bound row is enough to rule out a default: the rows the block left open then count
        // as undefined.
        for (int k = 0; k < count; ++k)
            anyAssigned = anyAssigned || rows[k].assigned;
        if (!anyAssigned)
        {
            ArgumentSource source = {};
            bool found = false;
            if (IsSamplerKind(rows[0].kind))
            {
                // A negative result means the name has no code texture; in a vertex shader, a
                // sampler is left undefined either way.
                int texture = Material_DefaultCodeTexture(rows[0].name);
                if (texture >= 0 && ctx->isPixelShader)
                {
                    source.kind = ArgumentSource::CODE_TEXTURE;
                    source.index = texture;
                    // Equal to the destination, since a texture source doesn't stretch and
                    // AssignRows wants matching counts.
                    source.rowCount = count;
                    found = true;
                }
            }
            else if (const CodeSourceName *entry = Material_DefaultCodeConstant(rows[0].name))
            {
                // A code constant with fewer rows than the parameter is not used, and the
                // parameter is reported as undefined.
                if (entry->rowCount >= count)
                {
                    source.kind = ArgumentSource::CODE_CONSTANT;
                    source.index = entry->index;
                    source.isMatrix = entry->isMatrix;
                    source.rowCount = entry->rowCount;
                    source.stretches = true;
                    found = true;
                }
            }
            else if (strncmp(rows[0].name, "__", 2) == 0)
            {
                // Parameters with a leading '__' and no code constant of their name become zero in
                // all four components, w included, because the source starts out cleared. Literals
                // go in one row at a time, as AssignRows takes them.
                source.kind = ArgumentSource::LITERAL;
                source.rowCount = 1;
                found = true;
                for (int k = 0; k < count && found; ++k)
                    found = AssignRows(ctx, &rows[k], 1, source);
                if (!found)
                    return false;
                continue;
            }
            if (found && !AssignRows(ctx, rows, count, source))
                return false;
        }
        for (int k = 0; k < count; ++k)
        {
            if (rows[k].assigned)
                continue;
            // The heading goes out once, before the first name.
            if (undefined++ == 0)
                Com_PrintWarning(CON_CHANNEL_GFX, "Undefined shader parameter(s) in %s\n", ctx->shaderName);
            Com_PrintWarning(CON_CHANNEL_GFX, "  %s\n", rows[k].name);
            // One line per parameter, however many of its rows are open.
            break;
        }
    }
    if (undefined)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "%i parameter(s) were undefined\n", undefined);
        return false;
    }
    return true;
}

// What was read of each program, by its code: the code is kept, so that a
// program is known again by comparing it whole (a checksum would be as
// costly to take, and could match another program). Each entry remembers
// where its code was last found and is tried there first: registered
// shaders keep their code in place, so most statements find theirs at once.
struct ShaderInfoEntry
{
    const uint32_t *program;   // where the code was last found
    uint32_t byteSize;
    bool isPixelShader;
    // Start of the kept copy in the cache's code pool; lookups compare against this copy, not
    // against what program points to.
    int firstCodeWord;
    int firstRow;
    int rowCount;
    uint8_t inputs[SHADER_MAX_SEMANTICS];
    int inputCount;
    uint8_t outputs[SHADER_MAX_SEMANTICS];
    int outputCount;
};

enum
{
    INFO_CACHE_ENTRIES = 512,
    INFO_CACHE_ROWS = 8192,
    INFO_CACHE_NAME_BYTES = 128 * 1024,
    INFO_CACHE_CODE_WORDS = 256 * 1024,
};

// Four pools filled side by side and emptied together: entries refer to code and rows by offset,
// and rows point into names. Nothing is dropped singly, so each pool needs only a fill count.
struct ShaderInfoCache
{
    ShaderInfoEntry entries[INFO_CACHE_ENTRIES];
    int entryCount;
    ShaderParamRow rows[INFO_CACHE_ROWS];
    int rowCount;
    char names[INFO_CACHE_NAME_BYTES];
    int nameBytes;
    uint32_t code[INFO_CACHE_CODE_WORDS];
    int codeWords;
};
ShaderInfoCache g_infoCache;

// Every word compared, with no early exit: the loop stays simple enough to
// run several words at a time, and a mismatch is rare.
bool SameCode(const uint32_t *a, const uint32_t *b, uint32_t words)
{
    uint32_t difference = 0;
    for (uint32_t i = 0; i < words; ++i)
        difference |= a[i] ^ b[i];
    return difference == 0;
}

bool EntryHolds(const ShaderInfoEntry &entry, const uint32_t *program, uint32_t byteSize, bool isPixelShader)
{
    // Size and shader kind come first: with equal sizes, the comparison stays within both code
    // blocks.
    return entry.byteSize == byteSize && entry.isPixelShader == isPixelShader &&
           SameCode(&g_infoCache.code[entry.firstCodeWord], program, byteSize / 4);
}

// On a hit the parameter rows and semantics are as the first read left them.
bool FindShaderInfo(const uint32_t *program, uint32_t byteSize, bool isPixelShader, ShaderStatementInfo *info)
{
    int found = -1;
    // A matching address isn't proof, since the memory may hold another program by now; the code
    // is compared here too.
    for (int i = 0; i < g_infoCache.entryCount && found < 0; ++i)
        if (g_infoCache.entries[i].program == program &&
            EntryHolds(g_infoCache.entries[i], program, byteSize, isPixelShader))
            found = i;
    // The same code elsewhere (another record, or a record made anew).
    for (int i = 0; i < g_infoCache.entryCount && found < 0; ++i)
        if (EntryHolds(g_infoCache.entries[i], program, byteSize, isPixelShader))
            found = i;
    if (found < 0)
        return false;
    ShaderInfoEntry &entry = g_infoCache.entries[found];
    // Remembered so that the next statement with this program finds it in the first loop.
    entry.program = program;
    // The rows were stored before anything was bound, so each comes back with assigned false.
    memcpy(g_params.rows, &g_infoCache.rows[entry.firstRow], sizeof(ShaderParamRow) * entry.rowCount);
    g_params.count = entry.rowCount;
    memcpy(info->inputs, entry.inputs, sizeof(info->inputs));
    info->inputCount = entry.inputCount;
    memcpy(info->outputs, entry.outputs, sizeof(info->outputs));
    info->outputCount = entry.outputCount;
    return true;
}

// Keeps what was read (the rows then name the cache's copies); false when it
// does not fit even an emptied cache.
bool StoreShaderInfo(const uint32_t *program, uint32_t byteSize, bool isPixelShader, const ShaderStatementInfo *info)
{
    int nameBytes = 0;
    // Counts each name once, at the row where the pointer changes, with its terminator.
    for (int i = 0; i < g_params.count; ++i)
        if (i == 0 || g_params.rows[i].name != g_params.rows[i - 1].name)
            nameBytes += (int)strlen(g_params.rows[i].name) + 1;
    int codeWords = (int)(byteSize / 4);
    // Measured against whole pools: a program this large would not fit after a clear either.
    if (g_params.count > INFO_CACHE_ROWS || nameBytes > INFO_CACHE_NAME_BYTES || codeWords > INFO_CACHE_CODE_WORDS)
        return false;
    // One full pool empties all of them. The rows waiting in g_params still use the constant
    // table's names here, so the clear takes nothing from them.
    if (g_infoCache.entryCount == INFO_CACHE_ENTRIES || g_infoCache.rowCount + g_params.count > INFO_CACHE_ROWS ||
        g_infoCache.nameBytes + nameBytes > INFO_CACHE_NAME_BYTES ||
        g_infoCache.codeWords + codeWords > INFO_CACHE_CODE_WORDS)
        Material_ClearShaderInfoCache();
    ShaderInfoEntry &entry = g_infoCache.entries[g_infoCache.entryCount++];
    entry.program = program;
    entry.byteSize = byteSize;
    entry.isPixelShader = isPixelShader;
    entry.firstCodeWord = g_infoCache.codeWords;
    memcpy(&g_infoCache.code[g_infoCache.codeWords], program, (size_t)codeWords * 4);
    g_infoCache.codeWords += codeWords;
    entry.firstRow = g_infoCache.rowCount;
    entry.rowCount = g_params.count;
    memcpy(entry.inputs, info->inputs, sizeof(entry.inputs));
    entry.inputCount = info->inputCount;
    memcpy(entry.outputs, info->outputs, sizeof(entry.outputs));
    entry.outputCount = info->outputCount;
    const char *copied = nullptr;
    for (int i = 0; i < g_params.count; ++i)
    {
        ShaderParamRow &row = g_params.rows[i];
        if (i == 0 || row.name != g_params.rows[i - 1].name)
        {
            char *copy = &g_infoCache.names[g_infoCache.nameBytes];
            size_t length = strlen(row.name) + 1;
            memcpy(copy, row.name, length);
            g_infoCache.nameBytes += (int)length;
            copied = copy;
        }
        // The live rows switch to the copy as well, which lets the caller release the constant
        // table before the block is parsed.
        row.name = copied;
        g_infoCache.rows[g_infoCache.rowCount++] = row;
    }
    return true;
}
}   // namespace

void Material_ClearShaderInfoCache()
{
    // Resetting the counts is enough: lookups stop at entryCount, and the pools are written over
    // from the start.
    g_infoCache.entryCount = 0;
    g_infoCache.rowCount = 0;
    g_infoCache.nameBytes = 0;
    g_infoCache.codeWords = 0;
}

namespace
{

bool IsTextureArgument(const MaterialShaderArgument &arg)
{
    return arg.type == MTL_ARG_MATERIAL_PIXEL_SAMPLER || arg.type == MTL_ARG_CODE_PIXEL_SAMPLER;
}

bool IsCodeConstant(const MaterialShaderArgument &arg)
{
    return arg.type == MTL_ARG_CODE_VERTEX_CONST || arg.type == MTL_ARG_CODE_PIXEL_CONST;
}

// The block's arguments: constants before textures, then by register; rows
// of one matrix in following registers become one argument.
void SortAndMergeBlock(PassArgumentList *list, int firstArg)
{
    // Works on this block alone; arguments of an earlier shader in the list stay as they are.
    MaterialShaderArgument *begin = list->args + firstArg;
    MaterialShaderArgument *end = list->args + list->count;
    Material_InsertionSort(begin, (int)(end - begin),
                           [](const MaterialShaderArgument &a, const MaterialShaderArgument &b)
                           {
                               bool at = IsTextureArgument(a), bt = IsTextureArgument(b);
                               if (at != bt)
                                   return !at;
                               return a.dest < b.dest;
                           });
    // Compacts in place: out never passes i, so each argument is read before its slot can be
    // overwritten.
    int out = firstArg;
    for (int i = firstArg; i < list->count; ++i)
    {
        const MaterialShaderArgument &arg = list->args[i];
        if (out > firstArg)
        {
            MaterialShaderArgument &prev = list->args[out - 1];
            // Only matrix entries join, when index, registers and rows all run on. Four rows of
            // one matrix in registers 4 to 7 with firstRow 0 to 3 end as one argument: dest 4,
            // firstRow 0, rowCount 4.
            if (IsCodeConstant(arg) && prev.type == arg.type && arg.u.codeConst.index >= CODE_CONSTANT_FIRST_MATRIX &&
                prev.u.codeConst.index == arg.u.codeConst.index && prev.dest + prev.u.codeConst.rowCount == arg.dest &&
                prev.u.codeConst.firstRow + prev.u.codeConst.rowCount == arg.u.codeConst.firstRow)
            {
                prev.u.codeConst.rowCount++;
                continue;
            }
        }
        list->args[out++] = arg;
    }
    list->count = out;
}
}   // namespace

int Material_ArgumentFrequency(const MaterialShaderArgument *arg)
{
    if (arg->type == MTL_ARG_CODE_VERTEX_CONST || arg->type == MTL_ARG_CODE_PIXEL_CONST)
        return Material_CodeConstantFrequency(arg->u.codeConst.index);
    if (arg->type == MTL_ARG_CODE_PIXEL_SAMPLER)
        return Material_CodeTextureFrequency((int)arg->u.codeSampler);
    // Left for literal and material arguments, which name no code source to ask about.
    return CODE_FREQ_STABLE;
}

// One value per argument; Material_ParseShaderStatement ORs them together for the technique.
uint16_t Material_ArgumentTechniqueFlags(const MaterialShaderArgument *arg)
{
    if (arg->type == MTL_ARG_CODE_PIXEL_SAMPLER)
    {
        uint32_t texture = arg->u.codeSampler;
        if (texture == CODE_TEXTURE_RESOLVED_POST_SUN)
            return TECHNIQUE_FLAG_RESOLVED_POST_SUN;
        if (texture == CODE_TEXTURE_RESOLVED_SCENE)
            return TECHNIQUE_FLAG_RESOLVED_SCENE;
        if (texture >= CODE_TEXTURE_FLOAT_Z && texture <= CODE_TEXTURE_RAW_FLOAT_Z)
            return TECHNIQUE_FLAG_FLOAT_Z;
        return 0;
    }
    // The index has meaning for code constants only, so both uses below also check the type.
    int index = arg->u.codeConst.index;
    if (arg->type == MTL_ARG_CODE_VERTEX_CONST)
    {
        if (index == 100)
            return TECHNIQUE_FLAG_MARKS_HIT_NORMAL;
        if ((index >= 62 && index <= 66) || (index >= 137 && index <= 140))
            return TECHNIQUE_FLAG_VERTEX_GRASS_OR_MODEL;
    }
    if (arg->type == MTL_ARG_CODE_PIXEL_CONST && index == 4)
        return TECHNIQUE_FLAG_SPOT_FACTORS;
    return 0;
}

namespace
{
// The digits of a plain decimal ("-12", "0.25", ".5", "3."): false for any
// other text, and for one whose digits or fraction this does not convert
// exactly (the callers then ask the C library).
struct PlainDecimal
{
    bool negative;
    bool point;
    uint32_t digits;   // the number without its point, below 2^24
    int fractionDigits;
};

// Reads '-0.25' as negative, digits 25 and fractionDigits 2. The result is complete only on
// success.
bool ReadPlainDecimal(const char *token, PlainDecimal *decimal)
{
    const char *p = token;
    decimal->negative = *p == '-';
    if (decimal->negative)
        ++p;
    uint32_t digits = 0;
    int count = 0, fraction = 0;
    bool point = false;
    for (; *p; ++p)
    {
        // A second point falls through to the digit test and fails.
        if (*p == '.' && !point)
        {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9')
            return false;
        digits = digits * 10 + (uint32_t)(*p - '0');
        // Keeps digits exact as a float and the count of fraction digits within the table of
        // powers, 10 at most. With digits below 2^24, the next step can't overflow 32 bits either.
        if (digits >= (1u << 24) || ++count > 10)
            return false;
        if (point)
            ++fraction;
    }
    // Turns away an empty token, '-' and '.'.
    if (!count)
        return false;
    decimal->point = point;
    decimal->digits = digits;
    decimal->fractionDigits = fraction;
    return true;
}
}   // namespace

bool Material_ParseLongToken(const char *token, long *value)
{
    PlainDecimal decimal;
    // '3.' passes as a plain decimal but not as an integer; strtol then stops at the point and it
    // fails below.
    if (ReadPlainDecimal(token, &decimal) && !decimal.point)
    {
        *value = decimal.negative ? -(long)decimal.digits : (long)decimal.digits;
        return true;
    }
    char *end = nullptr;
    *value = strtol(token, &end, 10);
    // The whole token has to be used up, and an empty one is refused even though strtol reaches
    // its end.
    return *token && !*end;
}

bool Material_ParseFloatToken(const char *token, float *value)
{
    PlainDecimal decimal;
    if (ReadPlainDecimal(token, &decimal))
    {
        // Both operands are exact floats (below 2^24, and 10^10 = 2^10 * 5^10
        // with 5^10 below 2^24), so the one rounding of the division is the
        // rounding of the decimal's own value, as strtof gives it.
        static const float kPowers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        // '-0.25' gives 25 / 100 = 0.25, then the sign; '-0' gives negative zero, as strtof would.
        float magnitude = (float)decimal.digits / kPowers[decimal.fractionDigits];
        *value = decimal.negative ? -magnitude : magnitude;
        return true;
    }
    char *end = nullptr;
    *value = strtof(token, &end);
    return *token && !*end;
}

bool Material_ParseShaderVersion(const char *token, uint8_t *version)
{
    // "d", "dd", "d.d" or "dd.d" in tenths; within 1 to 25 the double's
    // error never moves the rounded byte.
    PlainDecimal decimal;
    if (ReadPlainDecimal(token, &decimal) && !decimal.negative && decimal.fractionDigits <= 1 && decimal.digits < 1000)
    {
        // '2.0' has digits 20 and one fraction digit, so tenths is 20; '3' has none and becomes
        // 30.
        uint32_t tenths = decimal.fractionDigits ? decimal.digits : decimal.digits * 10;
        // 1.0 to 25.0 as tenths, which also keeps the result inside a byte.
        if (tenths < 10 || tenths > 250)
            return false;
        *version = (uint8_t)tenths;
        return true;
    }
    // "nan" is no version (its byte would be undefined).
    char *end = nullptr;
    // Other spellings come here: '3.00' has two fraction digits and becomes 3.0 * 10 + 0.5, cut to
    // 30.
    double value = strtod(token, &end);
    if (!*token || *end || !(value >= 1.0 && value <= 25.0))
        return false;
    *version = (uint8_t)(value * 10.0 + 0.5);
    return true;
}

// Reads one 'version name { ... }' statement. The order matters: the parameter rows must be ready
// before the block binds them, defaults fill what the block left open, and sorting comes last,
// when every row has its argument. On failure, the list can still hold arguments that were added.
bool Material_ParseShaderStatement(const char **text, int renderer, bool isPixelShader, void **outShader,
                                   ShaderStatementInfo *info, PassArgumentList *list, uint16_t *techniqueFlags)
{
    memset(info, 0, sizeof(*info));
    info->isPixelShader = isPixelShader;
    *outShader = nullptr;
    const char *token = Com_Parse(text);
    uint8_t versionByte;
    if (!Material_ParseShaderVersion(token, &versionByte))
    {
        Com_ParsePrintError("expected a shader version but found '%s'\n", token);
        return false;
    }
    char name[NAME_CHARS];
    I_strncpyz(name, Com_Parse(text), sizeof(name));
    // A brace here means the name was left out; taking it as a name would hide that.
    if (!name[0] || Material_TokenIs(name, "{"))
    {
        Com_ParsePrintError("missing %s name\n", isPixelShader ? "pixel shader" : "vertex shader");
        return false;
    }
    const uint32_t *program = nullptr;
    if (isPixelShader)
    {
        MaterialPixelShader *shader = Material_RegisterPixelShader(renderer, name, versionByte);
        if (shader)
            program = shader->loadDef.program;
        *outShader = shader;
    }
    else
    {
        MaterialVertexShader *shader = Material_RegisterVertexShader(renderer, name, versionByte);
        if (shader)
            program = shader->loadDef.program;
        *outShader = shader;
    }
    if (!*outShader || !program)
    {
        Com_ParsePrintError("Couldn't load %s '%s'\n", isPixelShader ? "pixel shader" : "vertex shader", name);
        *outShader = nullptr;
        return false;
    }
    info->name = isPixelShader ? ((MaterialPixelShader *)*outShader)->name : ((MaterialVertexShader *)*outShader)->name;
    if (!info->name)
        info->name = "";

    // Techniques share their shaders: what the constant table and the
    // semantics say of a program is read once.
    uint32_t byteSize = isPixelShader ? ((MaterialPixelShader *)*outShader)->loadDef.programSize * 4u
                                      : ((MaterialVertexShader *)*outShader)->loadDef.programSize * 4u;
    ID3DXConstantTable *table = nullptr;
    bool ok = true;
    // A hit fills g_params and info in full, so the constant table isn't opened and table stays
    // null.
    if (!FindShaderInfo(program, byteSize, isPixelShader, info))
    {
        HRESULT hr = D3DXGetShaderConstantTable((const DWORD *)program, &table);
        if (FAILED(hr) || !table)
        {
            Com_ParsePrintError("Couldn't get the constant table: %s (%08x)\n", "D3DXGetShaderConstantTable",
                                (unsigned)hr);
            return false;
        }
        ok = ReadParams(table, &g_params);
        if (ok)
            ok = ReadSemantics((const DWORD *)program, true, false, info->inputs, &info->inputCount);
        // Read for vertex shaders only; a pixel shader keeps the zero count from the memset.
        if (ok && !isPixelShader)
            ok = ReadSemantics((const DWORD *)program, false, true, info->outputs, &info->outputCount);
        // The rows now name the cache's copies. Without a stored copy the table has to live until
        // the defaults are done, as the names still point into it.
        if (ok && StoreShaderInfo(program, byteSize, isPixelShader, info))
        {
            table->Release();
            table = nullptr;
        }
    }

    // firstArg is the count on entry, so this block's arguments run from there to the end of the
    // list.
    BlockContext ctx = {info->name, isPixelShader, list, list->count};
    if (ok)
        ok = Match(text, "{");
    while (ok)
    {
        token = Com_Parse(text);
        if (!*token)
        {
            Com_ParsePrintError("unexpected end-of-file\n");
            ok = false;
            break;
        }
        if (Material_TokenIs(token, "}"))
            break;
        ok = ParseStatement(text, &ctx, token);
    }
    if (ok)
        ok = AssignDefaults(&ctx);
    if (table)
        table->Release();
    if (!ok)
        return false;
    SortAndMergeBlock(list, ctx.firstArg);
    // Counted after the merge, so a joined matrix is one argument.
    info->argCount = list->count - ctx.firstArg;
    for (int i = ctx.firstArg; i < list->count; ++i)
        *techniqueFlags |= Material_ArgumentTechniqueFlags(&list->args[i]);
    return true;
}
