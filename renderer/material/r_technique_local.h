// What the technique topics share among themselves: the names technique
// files give code constants, code textures and vertex components, and the
// registries of literals, string identifiers and vertex declarations.
#pragma once

#include "renderer/material/r_material_local.h"

enum
{
    VERTEX_SOURCE_COUNT = 10,   // position ... blendweight
    VERTEX_DEST_COUNT = 14,     // position ... blendweight
    VERTEX_SOURCE_FIRST_OPTIONAL = 5,
    CODE_FREQ_PRIMITIVE = 0,
    CODE_FREQ_OBJECT = 1,
    CODE_FREQ_STABLE = 2,
    CODE_FREQ_CUSTOM = 3,   // bound by the draw code itself
    CODE_TEXTURE_LIGHTMAP_PRIMARY = 4,
    CODE_TEXTURE_LIGHTMAP_SECONDARY = 5,
    CODE_TEXTURE_RESOLVED_POST_SUN = 10,
    CODE_TEXTURE_RESOLVED_SCENE = 11,
    CODE_TEXTURE_FLOAT_Z = 20,
    CODE_TEXTURE_RAW_FLOAT_Z = 22,
    CODE_TEXTURE_REFLECTION_PROBE = 30,
};

// A name after "constant." or "sampler." in a technique file. Entries with
// children have no index of their own; the children follow after a dot.
struct CodeSourceName
{
    const char *name;
    int index;
    int rowCount;   // 1, the array's length, or 4 for a matrix
    bool isMatrix;
    const CodeSourceName *children;
    int childCount;
};

struct CodeSourceTable
{
    const CodeSourceName *entries;
    int count;
};

extern const CodeSourceTable g_codeConstantSources;
extern const CodeSourceTable g_codeTextureSources;

// A parameter left unassigned that is named like a code constant or a code
// texture's sampler; null when none is.
const CodeSourceName *Material_DefaultCodeConstant(const char *paramName);
int Material_DefaultCodeTexture(const char *paramName);   // -1 when none
// The first sampler that defaults to a code texture ("cinematicYSampler" for
// 26); null when none does.
const char *Material_CodeTextureSamplerName(int texture);
int Material_CodeConstantFrequency(int index);
int Material_CodeTextureFrequency(int index);
const CodeSourceName *Material_FindCodeSource(const CodeSourceTable *table, const char *name);

// Vertex components: the source and destination names of vertex mappings
// and messages ("texcoord[1]"), and the destinations' Direct3D usages.
extern const char *const g_vertexSourceNames[VERTEX_SOURCE_COUNT];
extern const char *const g_vertexDestNames[VERTEX_DEST_COUNT];
// The destination of a Direct3D usage and usage index; -1 when there is none.
int Material_VertexDestForUsage(int usage, int usageIndex);

// Empties the literal and string tables (the vertex declarations are
// emptied by Material_ClearTechniqueRegistries with them).
void Material_ClearShaderLiteralsAndStrings();
void Material_ClearVertexDeclarations();
// Forgets what was read of shader programs' constant tables and semantics.
void Material_ClearShaderInfoCache();

// One register of a shader parameter, from the shader's constant table.
enum ShaderParamKind : uint8_t
{
    SHADER_PARAM_FLOAT = 0,
    SHADER_PARAM_SAMPLER_2D = 1,
    SHADER_PARAM_SAMPLER_3D = 2,
    SHADER_PARAM_SAMPLER_CUBE = 3,
};

enum
{
    SHADER_MAX_PARAM_ROWS = 1024,
    SHADER_MAX_SEMANTICS = 16,
    VERTEX_REGISTER_COUNT = 256,
};

struct ShaderParamRow
{
    const char *name;   // the constant table's text
    uint16_t reg;
    uint8_t kind;   // ShaderParamKind
    uint8_t row;
    uint16_t paramRowCount;   // rows of the whole parameter
    bool columnMajor;
    bool assigned;
};

// What a shader statement learnt of its shader.
struct ShaderStatementInfo
{
    bool isPixelShader;
    const char *name;
    int argCount;                           // arguments the statement added
    uint8_t inputs[SHADER_MAX_SEMANTICS];   // vertex destinations
    int inputCount;
    uint8_t outputs[SHADER_MAX_SEMANTICS];
    int outputCount;
};

// The arguments of one pass while it is read.
struct PassArgumentList
{
    MaterialShaderArgument args[MATERIAL_MAX_PASS_ARGS];
    int count;
    const char *vertexRegisterOwner[VERTEX_REGISTER_COUNT];   // the parameter using each register
};

// "vertexShader" or "pixelShader" already read: the version, the shader's
// name and its argument block.
bool Material_ParseShaderStatement(const char **text, int renderer, bool isPixelShader, void **outShader,
                                   ShaderStatementInfo *info, PassArgumentList *list, uint16_t *techniqueFlags);
// The update frequency of an argument (CODE_FREQ_*).
int Material_ArgumentFrequency(const MaterialShaderArgument *arg);
// The technique flags an argument of a pass raises.
uint16_t Material_ArgumentTechniqueFlags(const MaterialShaderArgument *arg);

// A technique from the text of its file (what Material_LoadTechnique does
// once it has read "techniques/<name>.tech"); null after printing why not.
MaterialTechnique *Material_ParseTechniqueText(const char *name, const char *text, int renderer);

// The state map a loose technique's pass named (techniques from zones carry
// none: their materials hold the finished state words).
const StateMap *Material_TechniqueStateMap(const MaterialTechnique *technique, int passIndex);

// A stable insertion sort: the lists are short (at most 64 arguments, 16
// routing pairs) and are sorted on every pass of every technique.
template <typename T, typename Before> void Material_InsertionSort(T *items, int count, Before before)
{
    for (int i = 1; i < count; ++i)
    {
        T item = items[i];
        int at = i;
        while (at > 0 && before(item, items[at - 1]))
        {
            items[at] = items[at - 1];
            --at;
        }
        items[at] = item;
    }
}

// False when the text's next token cannot be the punctuation mark c (it
// starts with another character, and no comment comes first): a look-ahead
// that does not tokenize, and so need not be given back.
inline bool Material_NextTokenMayBe(const char *text, char c)
{
    if (!text)
        return false;
    while (*text && (unsigned char)*text <= ' ')
        ++text;
    return *text == c || *text == '/';
}

// Whether a token is exactly the word: the parse compares nearly every token
// with a few short words, and most differ at the first character.
inline bool Material_TokenIs(const char *token, const char *word)
{
    while (*token == *word)
    {
        if (!*token)
            return true;
        ++token;
        ++word;
    }
    return false;
}

// A whole token as a number, as strtol, strtof and strtod read it: false
// when the token is empty or anything follows the number. Plain decimals are
// converted without the C library (whose conversions lock), to the same
// value.
bool Material_ParseLongToken(const char *token, long *value);
bool Material_ParseFloatToken(const char *token, float *value);
// A shader version ("3.0"): false unless it is a number from 1 to 25; the
// byte is the value times ten, rounded.
bool Material_ParseShaderVersion(const char *token, uint8_t *version);
