// Technique files ("techniques/%s.tech"): one to four passes, each a state
// map, a vertex and a pixel shader with their argument blocks, and the
// routing of vertex components to the vertex shader's inputs.
#include <stdlib.h>
#include <string.h>

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/files.h"
#include "core/universal/com_memory.h"
#include "renderer/material/r_technique_local.h"

namespace
{
// Reads the text of a technique and builds a MaterialTechnique on the hunk. Each pass goes in file
// order through state map, vertex shader, pixel shader and vertex mappings. Both shader statements
// add their arguments to one PassArgumentList, which is sorted and copied to the hunk once the
// pass has been read. The inputs and outputs the statements report decide which mappings are
// accepted and whether the two shaders fit together. One parse session spans all the passes, and a
// failed step returns false up the chain, so no technique results.
bool Match(const char **text, const char *expected)
{
    return Com_MatchToken(text, expected, true);
}

// An optional "[n]" after a vertex component's name; 0 without one.
bool ParseComponentIndex(const char **text, int maxIndex, const char *name, int *index)
{
    *index = 0;
    // Looks ahead without tokenizing, so a name with no index leaves no token to give back. A '/'
    // also passes, since a comment may precede the bracket; hence the real token is still checked
    // below.
    if (!Material_NextTokenMayBe(*text, '['))
        return true;
    const char *token = Com_Parse(text);
    if (!Material_TokenIs(token, "["))
    {
        Com_UngetToken();
        return true;
    }
    token = Com_Parse(text);
    long value;
    // The whole token must be a number: with maxIndex 7, "7" passes while "8" and "7x" fail.
    // Callers add the index to a fixed base, so this test keeps them inside the name tables.
    if (!Material_ParseLongToken(token, &value) || value < 0 || value > maxIndex)
    {
        Com_ParsePrintError("%s index must be in range [0, %i], not '%s'\n", name, maxIndex, token);
        return false;
    }
    *index = (int)value;
    return Match(text, "]");
}

// The names are looked at before the next token replaces them; messages
// print them as names of at most 63 characters.
int ParseVertexDest(const char **text)
{
    // Returns the destination's place in g_vertexDestNames, or -1 when the text gives none.
    // Indexed names count up from a base: "texcoord[3]" gives 5 + 3 = 8, and a bare "color" gives
    // 2.
    const char *name = Com_Parse(text);
    int index;
    if (Material_TokenIs(name, "position"))
        return 0;
    if (Material_TokenIs(name, "normal"))
        return 1;
    if (Material_TokenIs(name, "depth"))
        return 4;
    if (Material_TokenIs(name, "blendweight"))
        return 13;
    if (Material_TokenIs(name, "color"))
        return ParseComponentIndex(text, 1, "color", &index) ? 2 + index : -1;
    if (Material_TokenIs(name, "texcoord"))
        return ParseComponentIndex(text, 7, "texcoord", &index) ? 5 + index : -1;
    Com_ParsePrintError("unknown vertex shader input '%.63s'\n", name);
    return -1;
}

// Numbers the components in the order of g_vertexSourceNames, which differs from the destinations:
// "normal" is 3 here and 1 in ParseVertexDest.
int ParseVertexSource(const char **text)
{
    const char *name = Com_Parse(text);
    int index;
    if (Material_TokenIs(name, "position"))
        return 0;
    if (Material_TokenIs(name, "color"))
        return 1;
    if (Material_TokenIs(name, "normal"))
        return 3;
    if (Material_TokenIs(name, "tangent"))
        return 4;
    if (Material_TokenIs(name, "blendweight"))
        return 9;
    if (Material_TokenIs(name, "texcoord"))
    {
        if (!ParseComponentIndex(text, 2, "texcoord", &index))
            return -1;
        // Source texture coordinates are not consecutive: index 0 is 2, but 1 and 2 are 5 and 6,
        // because normal and tangent hold 3 and 4.
        return index == 0 ? 2 : 4 + index;
    }
    if (Material_TokenIs(name, "normalTransform"))
        return ParseComponentIndex(text, 1, "normalTransform", &index) ? 7 + index : -1;
    Com_ParsePrintError("unknown vertex component '%.63s'\n", name);
    return -1;
}

bool HasDest(const uint8_t *dests, int count, int dest)
{
    for (int i = 0; i < count; ++i)
        if (dests[i] == dest)
            return true;
    return false;
}

// "vertex" already read: ". destination = code . source ;".
bool ParseVertexMapping(const char **text, const ShaderStatementInfo &vs, MaterialStreamRouting *routing, int *count,
                        bool *given)
{
    if (!Match(text, "."))
        return false;
    int dest = ParseVertexDest(text);
    if (dest < 0 || !Match(text, "=") || !Match(text, "code") || !Match(text, "."))
        return false;
    int source = ParseVertexSource(text);
    if (source < 0 || !Match(text, ";"))
        return false;
    // Destinations the shader does not read are refused, and ParsePass later demands a mapping for
    // each input it does read. After both checks the mapped destinations are exactly the shader's
    // inputs.
    if (!HasDest(vs.inputs, vs.inputCount, dest))
    {
        Com_ParsePrintError("vertex shader doesn't use input '%s'.\n", g_vertexDestNames[dest]);
        return false;
    }
    if (given[dest])
    {
        Com_ParsePrintError("vertex input '%s' specified more than once.\n", g_vertexDestNames[dest]);
        return false;
    }
    if (*count == MAX_VERTEX_ROUTING_PAIRS)
    {
        Com_ParsePrintError("More than %i vertex mappings\n", (int)MAX_VERTEX_ROUTING_PAIRS);
        return false;
    }
    given[dest] = true;
    // The text puts the destination first, the pair puts the source first: "vertex.texcoord[3] =
    // code.texcoord[1];" is stored as {5, 8}.
    routing[(*count)++] = {(uint8_t)source, (uint8_t)dest};
    return true;
}

// Skips tokens up to and including the given one.
bool SkipThrough(const char **text, const char *last)
{
    for (;;)
    {
        const char *token = Com_Parse(text);
        if (!*token)
        {
            Com_ParsePrintError("unexpected end-of-file\n");
            return false;
        }
        if (Material_TokenIs(token, last))
            return true;
    }
}

bool ArgumentBefore(const MaterialShaderArgument &a, const MaterialShaderArgument &b)
{
    int fa = Material_ArgumentFrequency(&a), fb = Material_ArgumentFrequency(&b);
    if (fa != fb)
        return fa < fb;
    if (a.type != b.type)
        return a.type < b.type;
    if (a.type == MTL_ARG_MATERIAL_VERTEX_CONST || a.type == MTL_ARG_MATERIAL_PIXEL_SAMPLER ||
        a.type == MTL_ARG_MATERIAL_PIXEL_CONST)
        return a.u.nameHash < b.u.nameHash;
    return a.dest < b.dest;
}

// The bits are combined over a pass: one that uses both lightmaps ends with 2 | 4 = 6. A texture
// without a bit adds 0 and would leave no trace in the flags.
uint8_t CustomSamplerBit(uint32_t texture)
{
    switch (texture)
    {
    case CODE_TEXTURE_REFLECTION_PROBE:
        return 1;
    case CODE_TEXTURE_LIGHTMAP_PRIMARY:
        return 2;
    case CODE_TEXTURE_LIGHTMAP_SECONDARY:
        return 4;
    default:
        return 0;
    }
}

// Expects the opening brace to have been read and takes the closing one itself. Flags are added to
// techniqueFlags with OR, so they gather over the passes. On false the pass may be half filled and
// must not be used.
bool ParsePass(const char **text, int renderer, MaterialPass *pass, uint16_t *techniqueFlags, StateMap **stateMap)
{
    memset(pass, 0, sizeof(*pass));
    *stateMap = nullptr;
    if (!Match(text, "stateMap") || !Material_ParseStateMapReference(text, stateMap))
        return false;

    PassArgumentList list;
    memset(&list, 0, sizeof(list));
    ShaderStatementInfo vs, ps;
    void *shader = nullptr;
    if (!Match(text, "vertexShader") ||
        !Material_ParseShaderStatement(text, renderer, false, &shader, &vs, &list, techniqueFlags))
        return false;
    // Taken now, because the pixel statement writes its result to the same variable.
    pass->vertexShader = (MaterialVertexShader *)shader;
    if (!Match(text, "pixelShader") ||
        !Material_ParseShaderStatement(text, renderer, true, &shader, &ps, &list, techniqueFlags))
        return false;
    pass->pixelShader = (MaterialPixelShader *)shader;
    if (vs.argCount == 0)
    {
        Com_ParsePrintError("material has no vertex arguments; it should at least have a transform matrix.\n");
        return false;
    }
    for (int i = 0; i < ps.inputCount; ++i)
    {
        int input = ps.inputs[i];
        bool found = HasDest(vs.outputs, vs.outputCount, input);
        // Either vertex color output feeds either pixel color input.
        if (!found && (input == 2 || input == 3))
            found = HasDest(vs.outputs, vs.outputCount, input == 2 ? 3 : 2);
        if (!found)
        {
            Com_ParsePrintError("Pixel shader input '%s' doesn't have a corresponding vertex shader output.\n",
                                g_vertexDestNames[input]);
            return false;
        }
    }

    MaterialStreamRouting routing[MAX_VERTEX_ROUTING_PAIRS];
    int routingCount = 0;
    bool given[VERTEX_DEST_COUNT] = {};
    for (;;)
    {
        const char *token = Com_Parse(text);
        if (!*token)
        {
            Com_ParsePrintError("unexpected end-of-file\n");
            return false;
        }
        // The pass's own closing brace. A declTypes block is skipped together with its brace,
        // which would otherwise end the pass here.
        if (Material_TokenIs(token, "}"))
            break;
        bool ok;
        if (Material_TokenIs(token, "vertex"))
            ok = ParseVertexMapping(text, vs, routing, &routingCount, given);
        else if (Material_TokenIs(token, "declTypes"))
            ok = SkipThrough(text, "}");
        else if (Material_TokenIs(token, "vertexDef"))
            ok = SkipThrough(text, ";");
        else
        {
            Com_ParsePrintError("MatchToken: got '%s', expected '%s'\n", token, "}");
            ok = false;
        }
        if (!ok)
            return false;
    }
    for (int i = 0; i < vs.inputCount; ++i)
    {
        if (!given[vs.inputs[i]])
        {
            Com_ParsePrintError("vertex input '%s' is not specified.\n", g_vertexDestNames[vs.inputs[i]]);
            return false;
        }
    }

    // After the sort the arguments lie in runs: primitive, object, stable, custom. Three counts
    // are then enough to find each kept group: with counts 2, 1 and 3, the groups start at 0, 2
    // and 3.
    Material_InsertionSort(list.args, list.count, ArgumentBefore);
    int kept = 0;
    int groupCounts[3] = {};
    for (int i = 0; i < list.count; ++i)
    {
        const MaterialShaderArgument &arg = list.args[i];
        int frequency = Material_ArgumentFrequency(&arg);
        // Custom arguments must leave before the counting: groupCounts has three slots and
        // CODE_FREQ_CUSTOM is 3. They survive as bits in customSamplerFlags.
        if (frequency == CODE_FREQ_CUSTOM)
        {
            pass->customSamplerFlags |= CustomSamplerBit(arg.u.codeSampler);
            continue;
        }
        ++groupCounts[frequency];
        list.args[kept++] = arg;
    }
    pass->perPrimArgCount = (uint8_t)groupCounts[CODE_FREQ_PRIMITIVE];
    pass->perObjArgCount = (uint8_t)groupCounts[CODE_FREQ_OBJECT];
    pass->stableArgCount = (uint8_t)groupCounts[CODE_FREQ_STABLE];

    // Makes the list independent of the order the mappings were written in, so equal routings
    // reach Material_RegisterVertexDeclaration as equal lists.
    Material_InsertionSort(routing, routingCount,
                           [](const MaterialStreamRouting &a, const MaterialStreamRouting &b)
                           { return a.source != b.source ? a.source < b.source : a.dest < b.dest; });
    pass->vertexDecl = Material_RegisterVertexDeclaration(routing, routingCount);
    if (pass->vertexDecl->hasOptionalSource)
        *techniqueFlags |= TECHNIQUE_FLAG_OPTIONAL_SOURCE;
    // With nothing kept, args stays null from the memset at the start. Otherwise the arguments
    // must move out of the local list.
    if (kept)
    {
        pass->args = (MaterialShaderArgument *)Hunk_Alloc((int)(kept * sizeof(MaterialShaderArgument)));
        memcpy(pass->args, list.args, kept * sizeof(MaterialShaderArgument));
    }
    return true;
}

// Where the state map pointers start, counted from the name's first character: the length with its
// terminator, rounded up to a multiple of 4. A name of 7 characters gives 8, one of 8 gives 12.
size_t StateMapTableOffset(size_t nameLength)
{
    return (nameLength + 1 + 3) & ~(size_t)3;
}
}   // namespace

bool Material_ParsePass(const char **text, int renderer, MaterialPass *pass, uint16_t *techniqueFlags)
{
    StateMap *stateMap;
    return ParsePass(text, renderer, pass, techniqueFlags, &stateMap);
}

// Relies on the layout ParseTechnique builds, with the name directly after the last pass and the
// pointers after the name. A technique laid out otherwise must not be passed in.
const StateMap *Material_TechniqueStateMap(const MaterialTechnique *technique, int passIndex)
{
    if (!technique || passIndex < 0 || passIndex >= technique->passCount)
        return nullptr;
    const char *name = (const char *)&technique->passArray[technique->passCount];
    const StateMap *stateMaps[MATERIAL_MAX_PASSES];
    // Copied out rather than read in place: the offset is only a multiple of 4, and a pointer may
    // need stricter alignment.
    memcpy(stateMaps, name + StateMapTableOffset(strlen(name)), sizeof(StateMap *) * technique->passCount);
    return stateMaps[passIndex];
}

namespace
{
// The text of "techniques/<name>.tech" (path names the parse session).
MaterialTechnique *ParseTechnique(const char *name, const char *path, const char *source, int renderer)
{
    MaterialPass passes[MATERIAL_MAX_PASSES];
    StateMap *stateMaps[MATERIAL_MAX_PASSES] = {};
    uint16_t flags = 0;
    int passCount = 0;
    bool ok = true;
    const char *text = source;
    Com_BeginParseSession(path);
    Com_SetParseErrorPrefix("^1ERROR: ");
    Com_SetParseWarningPrefix("^1ERROR: ");
    Com_SetParseSpaceDelimited(0);
    Com_SetParseNegativeNumbers(1);
    while (passCount < MATERIAL_MAX_PASSES)
    {
        const char *token = Com_Parse(&text);
        if (!*token)
            break;
        if (!Material_TokenIs(token, "{"))
        {
            Com_ParsePrintError("expected '{' but found '%s'\n", token);
            ok = false;
            break;
        }
        if (!ParsePass(&text, renderer, &passes[passCount], &flags, &stateMaps[passCount]))
        {
            Com_ParsePrintError("Error loading pass for dx9 technique '%s'\n", name);
            ok = false;
            break;
        }
        ++passCount;
    }
    if (ok && passCount == 0)
    {
        Com_ParsePrintError(
            "Technique '%s' has no passes.  The technique should be left blank in the techniqueset instead.\n", name);
        ok = false;
    }
    // Errors break out of the loop instead of returning, so the session is closed here on success
    // and on failure.
    Com_EndParseSession();
    if (!ok)
        return nullptr;

    if (Material_TokenIs(name, "zprepass"))
        flags |= TECHNIQUE_FLAG_ZPREPASS;
    size_t nameLength = strlen(name);
    // The block holds the fixed part, the passes, the name, padding, and one state map pointer per
    // pass. With a 7-character name and 2 passes, 8 bytes and 2 pointers follow nameOffset.
    size_t nameOffset = offsetof(MaterialTechnique, passArray) + sizeof(MaterialPass) * passCount;
    size_t size = nameOffset + StateMapTableOffset(nameLength) + sizeof(StateMap *) * passCount;
    MaterialTechnique *technique = (MaterialTechnique *)Hunk_Alloc((int)size);
    char *nameCopy = (char *)technique + nameOffset;
    memcpy(nameCopy, name, nameLength + 1);
    memcpy(nameCopy + StateMapTableOffset(nameLength), stateMaps, sizeof(StateMap *) * passCount);
    technique->name = nameCopy;
    technique->flags = flags;
    technique->passCount = (uint16_t)passCount;
    memcpy(technique->passArray, passes, sizeof(MaterialPass) * passCount);
    return technique;
}

// The technique's game path. A name too long for a game path is not a file
// there (the file system would end the program on it).
bool TechniquePath(const char *name, char (&path)[128])
{
    // path is a reference to the array, so sizeof gives 128 and not a pointer's size. The fixed
    // parts take 16 characters and the terminator 1, which leaves 111 for the name.
    if (Com_sprintf(path, sizeof(path), "techniques/%s.tech", name) >= 0)
        return true;
    Com_PrintError(CON_CHANNEL_GFX, "Couldn't open technique '%s'\n", name);
    return false;
}
}   // namespace

MaterialTechnique *Material_LoadTechnique(const char *name, int renderer)
{
    char path[128];
    if (!TechniquePath(name, path))
        return nullptr;
    void *buffer = nullptr;
    if (FS_ReadFile(path, &buffer) < 0 || !buffer)
    {
        Com_PrintError(CON_CHANNEL_GFX, "Couldn't open technique '%s'\n", name);
        return nullptr;
    }
    MaterialTechnique *technique = ParseTechnique(name, path, (const char *)buffer, renderer);
    // Reached whether or not parsing succeeded, so the file's buffer is released either way.
    FS_FreeFile(buffer);
    return technique;
}

MaterialTechnique *Material_ParseTechniqueText(const char *name, const char *text, int renderer)
{
    char path[128];
    if (!TechniquePath(name, path))
        return nullptr;
    return ParseTechnique(name, path, text, renderer);
}
