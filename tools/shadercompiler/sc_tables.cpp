// The shader compiler's tokenizer and name tables: technique types, code
// constants and code textures, vertex sources and destinations.
#include <ctype.h>
#include <string.h>

#include "tools/shadercompiler/sc_local.h"

// ---- tokens ----

namespace
{
// Compares ASCII ranges directly, so neither the locale nor a negative char affects the result.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

// Returns a reference to the token member, which the following call overwrites; a caller that
// needs the text for longer must copy it. One token can be pushed back with Unget.
const std::string &ScTokens::Next()
{
    if (unget)
    {
        // The pushed-back text is still in token, so clearing the flag is enough. The line counter
        // stays where the first reading left it.
        unget = false;
        return token;
    }
    token.clear();
    const std::string &t = *text;
    const size_t n = t.size();
    for (;;)
    {
        // The cast keeps bytes from 0x80 up out of the white space test where char is signed;
        // control characters do count as white space.
        while (pos < n && (unsigned char)t[pos] <= ' ')
        {
            if (t[pos] == '\n')
                ++line;
            ++pos;
        }
        if (pos + 1 < n && t[pos] == '/' && t[pos + 1] == '/')
        {
            // Stops at the newline without consuming it, so the white space loop counts the line.
            while (pos < n && t[pos] != '\n')
                ++pos;
            continue;
        }
        if (pos + 1 < n && t[pos] == '/' && t[pos + 1] == '*')
        {
            pos += 2;
            // An unclosed comment runs to the end of the text, where the line after the loop sets
            // pos to n and the next token is empty.
            while (pos < n && !(t[pos] == '*' && pos + 1 < n && t[pos + 1] == '/'))
            {
                if (t[pos] == '\n')
                    ++line;
                ++pos;
            }
            pos = pos < n ? pos + 2 : n;
            continue;
        }
        break;
    }
    if (pos >= n)
        return token;
    const size_t start = pos;
    char c = t[pos];
    if (c == '"')
    {
        ++pos;
        // Strings have no escapes and may span lines. An unclosed string takes the rest of the
        // text.
        while (pos < n && t[pos] != '"')
        {
            if (t[pos] == '\n')
                ++line;
            ++pos;
        }
        pos = pos < n ? pos + 1 : n;
        token.assign(t, start, pos - start);
        // Drops the opening quote, and the closing one if present: "lit" with quotes is 5
        // characters and keeps 3, while an unclosed one of 4 characters also keeps 3. A lone quote
        // becomes an empty token.
        if (!keepQuotes)
            token = token.substr(1, token.size() - (token.size() > 1 && token.back() == '"' ? 2 : 1));
        return token;
    }
    else if (IsDigit(c) || (c == '.' && pos + 1 < n && IsDigit(t[pos + 1])) ||
             (c == '-' && pos + 1 < n && (IsDigit(t[pos + 1]) || t[pos + 1] == '.')))
    {
        ++pos;
        // Repeated dots are accepted here, so 1.2.3 is one token; ParseNumber then refuses it
        // because strtof stops early.
        while (pos < n && (IsDigit(t[pos]) || t[pos] == '.'))
            ++pos;
        if (pos < n && (t[pos] == 'e' || t[pos] == 'E'))
        {
            ++pos;
            if (pos < n && (t[pos] == '-' || t[pos] == '+'))
                ++pos;
            while (pos < n && IsDigit(t[pos]))
                ++pos;
        }
    }
    else if (IsLetter(c) || c == '_' || c == '/' || c == '\\')
    {
        ++pos;
        // The slashes can start a word but not continue it: foo/bar is read as "foo" and then
        // "/bar".
        while (pos < n && (IsLetter(t[pos]) || IsDigit(t[pos]) || t[pos] == '_'))
            ++pos;
    }
    else
        ++pos;
    token.assign(t, start, pos - start);
    return token;
}

// The token is consumed even when it does not match.
bool ScTokens::Expect(const char *expected)
{
    const std::string &got = Next();
    if (got == expected)
        return true;
    return Fail(std::string("expected '") + expected + "' but found '" + (got.empty() ? "end of file" : got) +
                "'");
}

// Keeps the first message, since later failures are usually consequences of it, and stamps it with
// the line the tokenizer has reached. Returning false lets parsers write "return Fail(...)".
bool ScTokens::Fail(const std::string &message)
{
    if (error.empty())
        error = file + ":" + std::to_string(line) + ": " + message;
    return false;
}

bool ScTokens::AtEnd()
{
    if (unget)
        return false;
    // Peeks by reading a token and pushing it back, so a later Next still returns it.
    Next();
    if (token.empty())
        return true;
    unget = true;
    return false;
}

// A pushed-back token is discarded, because pos is already past it. The newline stays for Next to
// count.
void ScTokens::SkipLine()
{
    unget = false;
    while (pos < text->size() && (*text)[pos] != '\n')
        ++pos;
}

// ---- technique types ----

namespace
{
// The position of a label is its technique type and its index into a set's slots, so the order and
// the number of entries must not change on their own.
const char *const kTechniqueLabels[SC_TECHNIQUE_TYPES] = {
    "depth prepass", "build floatz", "build shadowmap depth", "build shadowmap color", "unlit", "emissive",
    "emissive shadow", "emissive reflected", "lit", "lit fade", "lit sun", "lit sun fade", "lit sun shadow",
    "lit sun shadow fade", "lit spot", "lit spot fade", "lit spot shadow", "lit spot shadow fade", "lit omni",
    "lit omni fade", "lit omni shadow", "lit omni shadow fade", "lit charred", "lit fade charred",
    "lit sun charred", "lit sun fade charred", "lit sun shadow charred", "lit sun shadow fade charred",
    "lit spot charred", "lit spot fade charred", "lit spot shadow charred", "lit spot shadow fade charred",
    "lit omni charred", "lit omni fade charred", "lit omni shadow charred", "lit omni shadow fade charred",
    "lit instanced", "lit instanced sun", "lit instanced sun shadow", "lit instanced spot",
    "lit instanced spot shadow", "lit instanced omni", "lit instanced omni shadow", "light spot", "light omni",
    "light spot shadow", "light spot charred", "light omni charred", "light spot shadow charred",
    "fakelight normal", "fakelight view", "sunlight preview", "case texture", "solid wireframe",
    "shaded wireframe", "shadowcookie caster", "shadowcookie receiver", "debug bumpmap",
    "debug bumpmap instanced",
};
} // namespace

// Expects the label with its quotes, which is why technique sets are read with keepQuotes. "lit"
// gives 8; an unquoted or unknown label gives SC_TECHNIQUE_TYPES.
int SC_TechniqueType(const std::string &label)
{
    if (label.size() < 2 || label.front() != '"' || label.back() != '"')
        return SC_TECHNIQUE_TYPES;
    const std::string inner = label.substr(1, label.size() - 2);
    for (int i = 0; i < SC_TECHNIQUE_TYPES; ++i)
        if (inner == kTechniqueLabels[i])
            return i;
    return SC_TECHNIQUE_TYPES;
}

// Types 49 to 52, "fakelight normal" to "case texture", and 54, "shaded wireframe", do not cause a
// technique to be loaded by themselves.
bool SC_TypeIsLoaded(int techType)
{
    return techType >= 0 && techType < SC_TECHNIQUE_TYPES && !(techType >= 49 && techType <= 52) && techType != 54;
}

// Setting bit 0x20 makes ASCII letters hash alike in either case. For "ab" or "AB", h is first
// 0x61, then 0x61 * 33 = 0xC81, and 0xC81 ^ 0x62 = 0xCE3. An empty name gives 0.
uint32_t SC_HashName(const char *text)
{
    uint32_t h = 0;
    for (const char *p = text; *p; ++p)
    {
        // The explicit signed char gives bytes from 0x80 up the same sign-extended value whether
        // plain char is signed or not.
        int c = (signed char)*p;
        h = (uint32_t)(c | 0x20) ^ (h * 33u);
    }
    return h;
}

// ---- code constants ----

namespace
{
struct ScChildName
{
    const char *parent;
    const char *child;
    // A code constant index in kConstantChildren, but a code texture index in kTextureChildren.
    int index;
};

const ScChildName kConstantChildren[] = {
    {"light", "position", 0},   {"light", "diffuse", 1}, {"light", "specular", 2},
    {"light", "spotDir", 3},    {"light", "spotFactors", 4}, {"light", "falloffPlacement", 11},
    {"nearPlane", "org", 5},    {"nearPlane", "dx", 6},  {"nearPlane", "dy", 7},
    {"sun", "position", 36},    {"sun", "diffuse", 37},  {"sun", "specular", 38},
};

// Single constants and arrays by source name.
const ScCodeName kConstants[] = {
    {"shadowParms", 8, 1}, {"shadowmapPolygonOffset", 9, 1}, {"renderTargetSize", 10, 1},
    {"dofEquationViewModelAndFarBlur", 12, 1}, {"dofEquationScene", 13, 1}, {"dofLerpScale", 14, 1},
    {"dofLerpBias", 15, 1}, {"dofRowDelta", 16, 1}, {"particleCloudColor", 17, 1}, {"gameTime", 18, 1},
    {"alphaFade", 19, 1}, {"pixelCostFracs", 20, 1}, {"pixelCostDecode", 21, 1}, {"filterTap", 22, 8},
    {"colorMatrixR", 30, 1}, {"colorMatrixG", 31, 1}, {"colorMatrixB", 32, 1},
    {"shadowmapSwitchPartition", 33, 1}, {"shadowmapScale", 34, 1}, {"zNear", 35, 1},
    {"lightingLookupScale", 39, 1}, {"debugBumpmap", 40, 1}, {"materialColor", 41, 1}, {"fogConsts", 42, 1},
    {"fogColor", 43, 1}, {"glowSetup", 44, 1}, {"glowApply", 45, 1}, {"colorBias", 46, 1},
    {"colorTintBase", 47, 1}, {"colorTintDelta", 48, 1}, {"outdoorFeatherParms", 49, 1},
    {"skyTransition", 50, 1}, {"envMapParms", 51, 1}, {"clipSpaceLookupScale", 53, 1},
    {"clipSpaceLookupOffset", 54, 1}, {"particleCloudMatrix", 55, 1}, {"depthFromClip", 56, 1},
    {"codeMeshArg", 57, 2}, {"baseLightingCoords", 59, 1}, {"windDirection", 60, 1}, {"waterParms", 61, 1},
    {"grassParms", 62, 1}, {"grassForce0", 63, 1}, {"grassForce1", 64, 1}, {"grassForce0Ex", 65, 1},
    {"grassForce1Ex", 66, 1}, {"grassWindForce0", 67, 1}, {"motionblurDirectionAndMagnitude", 68, 1},
    {"flameDistortion", 69, 1}, {"bloomScale", 70, 1}, {"overlayTexCoord", 71, 1}, {"colorBias1", 72, 1},
    {"colorTintBase1", 73, 1}, {"colorTintDelta1", 74, 1}, {"fadeEffect", 75, 1},
    {"viewportDimensions", 76, 1}, {"framebufferRead", 77, 1}, {"variantWindSpring", 78, 16},
    {"destructibleParms", 94, 1}, {"cloudWorldArea", 95, 1}, {"waterScroll", 96, 1}, {"crossFadeAlpha", 97, 1},
    {"__characterCharredAmount", 98, 1}, {"treeCanopyParms", 99, 1}, {"marksHitNormal", 100, 1},
    {"postFxControl0", 101, 1}, {"postFxControl1", 102, 1}, {"cinematicBlurBox", 103, 1},
    {"cinematicBlurBox2", 104, 1},
};

// Parameter names that take a dotted constant by default.
const ScCodeName kCombinedDefaults[] = {
    {"nearPlaneOrg", 5, 1}, {"nearPlaneDx", 6, 1}, {"nearPlaneDy", 7, 1}, {"sunPosition", 36, 1},
    {"sunDiffuse", 37, 1}, {"sunSpecular", 38, 1}, {"lightPosition", 0, 1}, {"lightDiffuse", 1, 1},
    {"lightSpecular", 2, 1}, {"lightSpotDir", 3, 1}, {"lightSpotFactors", 4, 1},
    {"lightFalloffPlacement", 11, 1}, {"spotShadowmapPixelAdjust", 52, 1},
};

// The matrices: nine of them, each plain, inverse, transpose, inverse transpose.
const char *const kMatrixStems[] = {"world", "view", "projection", "worldView", "viewProjection",
                                    "worldViewProjection", "shadowLookup", "worldOutdoorLookup",
                                    "modelWorldToObject"};

std::string Capitalised(const char *stem)
{
    std::string s = stem;
    s[0] = (char)toupper((unsigned char)s[0]);
    return s;
}

// Matrix m in form f has index 105 + 4 * m + f, with f 0 plain, 1 inverse, 2 transpose and 3
// inverse transpose. "inverseWorldViewMatrix" is m = 3, f = 1, so 118. EmitCodeConstant depends on
// this order of forms.
const ScCodeName *FindMatrix(const std::string &name)
{
    // Shared by all calls: a second matrix lookup overwrites the result of the first.
    static ScCodeName found;
    for (int m = 0; m < 9; ++m)
    {
        const std::string stem = kMatrixStems[m];
        const std::string forms[4] = {stem + "Matrix", "inverse" + Capitalised(kMatrixStems[m]) + "Matrix",
                                      "transpose" + Capitalised(kMatrixStems[m]) + "Matrix",
                                      "inverseTranspose" + Capitalised(kMatrixStems[m]) + "Matrix"};
        for (int f = 0; f < 4; ++f)
            if (name == forms[f])
            {
                found = ScCodeName{"matrix", SC_CODE_CONST_FIRST_MATRIX + 4 * m + f, 4};
                return &found;
            }
    }
    return nullptr;
}
} // namespace

// Meant to be called with an empty child first. If needsChild comes back true, the caller reads
// ".child" and calls again; a null result with needsChild still set means the child is unknown.
const ScCodeName *SC_FindCodeConstant(const std::string &name, const std::string &child, bool *needsChild)
{
    static ScCodeName found;
    *needsChild = false;
    for (const ScChildName &c : kConstantChildren)
        if (name == c.parent)
        {
            *needsChild = true;
            if (child == c.child)
            {
                found = ScCodeName{c.child, c.index, 1};
                return &found;
            }
        }
    // A parent name does not fall through to the single constants or the matrices.
    if (*needsChild)
        return nullptr;
    for (const ScCodeName &c : kConstants)
        if (name == c.name)
            return &c;
    return FindMatrix(name);
}

// Here a child constant goes by one joined word: "lightPosition" gives the index of
// light.position, 0. The caller has to compare the rows with the parameter's registers.
const ScCodeName *SC_DefaultCodeConstant(const std::string &parameter)
{
    for (const ScCodeName &c : kCombinedDefaults)
        if (parameter == c.name)
            return &c;
    for (const ScCodeName &c : kConstants)
        if (parameter == c.name)
            return &c;
    return FindMatrix(parameter);
}

// The result orders a pass's arguments and selects the counter they add to. Matrices are classed
// in groups of four, so the forms of one matrix share a frequency: world, 105 to 108, is 0 and
// view, 109 to 112, is 1.
int SC_CodeConstantFrequency(int i)
{
    if (i == 59 || i == 61 || i == 100 || (i >= 105 && i <= 108) || (i >= 117 && i <= 120) ||
        (i >= 125 && i <= 128) || (i >= 133 && i <= 136))
        return 0;
    if ((i >= 53 && i <= 58) || i == 60 || (i >= 109 && i <= 116) || (i >= 121 && i <= 124) ||
        (i >= 129 && i <= 132))
        return 1;
    return 2;
}

// ---- code textures ----

namespace
{
const ScCodeName kTextures[] = {
    {"black", 0, 1}, {"white", 1, 1}, {"identityNormalMap", 2, 1}, {"shadowCookie", 6, 1},
    {"shadowmapSun", 7, 1}, {"shadowmapSpot", 8, 1}, {"feedback", 9, 1}, {"resolvedPostSun", 10, 1},
    {"resolvedScene", 11, 1}, {"postEffectSrc", 12, 1}, {"postEffectGodRays", 13, 1}, {"postEffect0", 14, 1},
    {"postEffect1", 15, 1}, {"sky", 16, 1}, {"dynamicShadow", 18, 1}, {"outdoor", 19, 1}, {"floatZ", 20, 1},
    {"processedFloatZ", 21, 1}, {"rawFloatZ", 22, 1}, {"halfParticleColorSampler", 23, 1},
    {"halfParticleDepthSampler", 24, 1},
};
const ScChildName kTextureChildren[] = {
    {"lightmap", "primary", 4}, {"lightmap", "secondary", 5}, {"light", "attenuation", 17}};
// Some indices, such as 3 and 30, appear in no other texture table and so can be reached by
// parameter name alone.
const ScCodeName kSamplerDefaults[] = {
    {"shadowmapSamplerSun", 7, 1}, {"shadowmapSamplerSpot", 8, 1}, {"shadowCookieSampler", 6, 1},
    {"feedbackSampler", 9, 1}, {"dynamicShadowSampler", 18, 1}, {"floatZSampler", 20, 1},
    {"processedFloatZSampler", 21, 1}, {"rawFloatZSampler", 22, 1}, {"halfParticleColorSampler", 23, 1},
    {"halfParticleDepthSampler", 24, 1}, {"attenuationSampler", 17, 1}, {"lightmapSamplerPrimary", 4, 1},
    {"lightmapSamplerSecondary", 5, 1}, {"modelLightingSampler", 3, 1}, {"cinematicYSampler", 26, 1},
    {"cinematicCrSampler", 27, 1}, {"cinematicCbSampler", 28, 1}, {"cinematicASampler", 29, 1},
    {"reflectionProbeSampler", 30, 1}, {"terrainScorchTextureSampler0", 31, 1},
    {"terrainScorchTextureSampler1", 32, 1}, {"terrainScorchTextureSampler2", 33, 1},
    {"terrainScorchTextureSampler3", 34, 1}, {"terrainScorchTextureSampler4", 35, 1},
};
} // namespace

// Follows the same two-call use of needsChild as SC_FindCodeConstant.
int SC_FindCodeTexture(const std::string &name, const std::string &child, bool *needsChild)
{
    *needsChild = false;
    for (const ScChildName &c : kTextureChildren)
        if (name == c.parent)
        {
            *needsChild = true;
            if (child == c.child)
                return c.index;
        }
    if (*needsChild)
        return -1;
    for (const ScCodeName &c : kTextures)
        if (name == c.name)
            return c.index;
    return -1;
}

int SC_DefaultCodeTexture(const std::string &parameter)
{
    for (const ScCodeName &c : kSamplerDefaults)
        if (parameter == c.name)
            return c.index;
    return -1;
}

int SC_CodeTextureFrequency(int i)
{
    // Frequency 3 marks both lightmaps and the reflection probe, which ParsePass turns into
    // customSamplerFlags bits instead of arguments.
    if (i == 4 || i == 5 || i == 30)
        return 3;
    if (i == 9 || i == 17 || i == 18 || (i >= 25 && i <= 29) || (i >= 31 && i <= 35))
        return 1;
    return 2;
}

// ---- vertex streams ----

namespace
{
struct ScStreamName
{
    const char *name;
    // Number of element 0; the other elements follow it without gaps.
    int first;
    int count;                     // 1: not indexed
};
const ScStreamName kDestinations[] = {{"position", 0, 1}, {"normal", 1, 1},   {"color", 2, 2},
                                      {"depth", 4, 1},    {"texcoord", 5, 8}, {"blendweight", 13, 1}};
// "texcoord" is missing because its components, 2, 5 and 6, do not follow one another;
// SC_VertexSource handles it first.
const ScStreamName kSources[] = {{"position", 0, 1}, {"color", 1, 1},           {"normal", 3, 1},
                                 {"tangent", 4, 1},  {"normalTransform", 7, 2}, {"blendweight", 9, 1}};
// Indexed by destination number, so it must agree with kDestinations and with Destination in
// sc_system.cpp.
const char *const kDestinationNames[] = {"position",    "normal",      "color[0]",    "color[1]",   "depth",
                                         "texcoord[0]", "texcoord[1]", "texcoord[2]", "texcoord[3]",
                                         "texcoord[4]", "texcoord[5]", "texcoord[6]", "texcoord[7]",
                                         "blendweight"};
} // namespace

// A name without an index means its first element: "texcoord" is 5, texcoord[3] is 8 and
// texcoord[8] is -1.
int SC_VertexDestination(const std::string &name, int index, bool indexed)
{
    for (const ScStreamName &d : kDestinations)
        if (name == d.name)
        {
            if (!indexed)
                return d.first;
            return index >= 0 && index < d.count ? d.first + index : -1;
        }
    return -1;
}

int SC_VertexSource(const std::string &name, int index, bool indexed)
{
    if (name == "texcoord")
    {
        // texcoord[0] is stream component 2; texcoord[1] and [2] are 5 and 6.
        if (!indexed || index == 0)
            return 2;
        return index == 1 || index == 2 ? 4 + index : -1;
    }
    for (const ScStreamName &s : kSources)
        if (name == s.name)
        {
            if (!indexed)
                return s.first;
            return index >= 0 && index < s.count ? s.first + index : -1;
        }
    return -1;
}

const char *SC_VertexDestinationName(int dest)
{
    return dest >= 0 && dest < 14 ? kDestinationNames[dest] : "?";
}
