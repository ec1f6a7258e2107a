// The Direct3D call log: the file "dx.log" in the working folder, the
// per-frame countdown of "r_logFile", the line writer every renderer topic
// logs through, and the readable dumps of technique types and state words.
#include "renderer/backend/rb_call_log.h"

#include <stdio.h>
#include <time.h>

#include <mutex>

#include "core/core.h"
#include "renderer/r_local.h"

namespace
{
// The main thread (shader and declaration creation) and the Backend thread
// both write; a line goes out whole.
std::mutex rg_logLock;
// Guarded by rg_logLock and null while the log is closed. Only RB_UpdateLogging opens or closes
// it, so the writers must test it under the lock before each use.
FILE *rg_logFile;
// The last attempt to open the file failed: the count still runs down, so
// that the dvar returns to 0 as it would with a file.
bool rg_openFailed;

// Indexed directly by technique type, so the order of the names is the mapping. The last entry
// also serves as the answer for an index outside the table.
const char *const s_techniqueLogNames[] = {
    "TECHNIQUE_DEPTH_PREPASS",
    "TECHNIQUE_BUILD_FLOAT_Z",
    "TECHNIQUE_BUILD_SHADOWMAP_DEPTH",
    "TECHNIQUE_BUILD_SHADOWMAP_COLOR",
    "TECHNIQUE_UNLIT",
    "TECHNIQUE_EMISSIVE",
    "TECHNIQUE_EMISSIVE_SHADOW",
    "TECHNIQUE_EMISSIVE_REFLECTED",
    "TECHNIQUE_LIT",
    "TECHNIQUE_LIT_FADE",
    "TECHNIQUE_LIT_SUN",
    "TECHNIQUE_LIT_SUN_FADE",
    "TECHNIQUE_LIT_SUN_SHADOW",
    "TECHNIQUE_LIT_SUN_SHADOW_FADE",
    "TECHNIQUE_LIT_SPOT",
    "TECHNIQUE_LIT_SPOT_FADE",
    "TECHNIQUE_LIT_SPOT_SHADOW",
    "TECHNIQUE_LIT_SPOT_SHADOW_FADE",
    "TECHNIQUE_LIT_OMNI",
    "TECHNIQUE_LIT_OMNI_FADE",
    "TECHNIQUE_LIT_OMNI_SHADOW",
    "TECHNIQUE_LIT_OMNI_SHADOW_FADE",
    "TECHNIQUE_LIT_CHARRED",
    "TECHNIQUE_LIT_FADE_CHARRED",
    "TECHNIQUE_LIT_SUN_CHARRED",
    "TECHNIQUE_LIT_SUN_FADE_CHARRED",
    "TECHNIQUE_LIT_SUN_SHADOW_CHARRED",
    "TECHNIQUE_LIT_SUN_SHADOW_FADE_CHARRED",
    "TECHNIQUE_LIT_SPOT_CHARRED",
    "TECHNIQUE_LIT_SPOT_FADE_CHARRED",
    "TECHNIQUE_LIT_SPOT_SHADOW_CHARRED",
    "TECHNIQUE_LIT_SPOT_SHADOW_FADE_CHARRED",
    "TECHNIQUE_LIT_OMNI_CHARRED",
    "TECHNIQUE_LIT_OMNI_FADE_CHARRED",
    "TECHNIQUE_LIT_OMNI_SHADOW_CHARRED",
    "TECHNIQUE_LIT_OMNI_SHADOW_FADE_CHARRED",
    "TECHNIQUE_LIT_INSTANCED",
    "TECHNIQUE_LIT_INSTANCED_SUN",
    "TECHNIQUE_LIT_INSTANCED_SUN_SHADOW",
    "TECHNIQUE_LIT_INSTANCED_SPOT",
    "TECHNIQUE_LIT_INSTANCED_SPOT_SHADOW",
    "TECHNIQUE_LIT_INSTANCED_OMNI",
    "TECHNIQUE_LIT_INSTANCED_OMNI_SHADOW",
    "TECHNIQUE_LIGHT_SPOT",
    "TECHNIQUE_LIGHT_OMNI",
    "TECHNIQUE_LIGHT_SPOT_SHADOW",
    "TECHNIQUE_LIGHT_SPOT_CHARRED",
    "TECHNIQUE_LIGHT_OMNI_CHARRED",
    "TECHNIQUE_LIGHT_SPOT_SHADOW_CHARRED",
    "TECHNIQUE_FAKELIGHT_NORMAL",
    "TECHNIQUE_FAKELIGHT_VIEW",
    "TECHNIQUE_SUNLIGHT_PREVIEW",
    "TECHNIQUE_CASE_TEXTURE",
    "TECHNIQUE_WIREFRAME_SOLID",
    "TECHNIQUE_WIREFRAME_SHADED",
    "TECHNIQUE_SHADOWCOOKIE_CASTER",
    "TECHNIQUE_SHADOWCOOKIE_RECEIVER",
    "TECHNIQUE_DEBUG_BUMPMAP",
    "TECHNIQUE_DEBUG_BUMPMAP_INSTANCED",
    "TECHNIQUE_COUNT",
};
// Catches a name added or dropped without its counterpart, but not two names swapped.
static_assert(sizeof(s_techniqueLogNames) / sizeof(s_techniqueLogNames[0]) == 60, "technique log names");

// The index is the four-bit factor code. There are 14 names, so codes 14 and 15 have none and must
// go through CodeName.
const char *const s_blendFactorNames[] = {
    "Disabled",  "Zero",         "One",       "SrcColor",     "InvSrcColor", "SrcAlpha",    "InvSrcAlpha",
    "DestAlpha", "InvDestAlpha", "DestColor", "InvDestColor", "SrcAlphaSat", "BlendFactor", "InvBlendFactor",
};
const char *const s_blendOpNames[] = {"Disabled", "Add", "Subtract", "RevSubtract", "Min", "Max"};
// This table and the stencil operation table hold eight names each, one for every value of a
// three-bit code, so they can be indexed without a bounds check.
const char *const s_stencilFuncNames[] = {"Never",   "Less",     "Equal",        "LessEqual",
                                          "Greater", "NotEqual", "GreaterEqual", "Always"};
const char *const s_stencilOpNames[] = {"Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr"};

// A field value in its position and its name.
struct LogValueName
{
    // Kept unshifted, as it stands in the state word, so that LogField can compare it with the
    // masked word directly.
    uint32_t value;
    const char *name;
};

// Matched under mask 0x3800. Zero is not in the list, so a word with none of these bits set is
// logged as unknown, unlike the depth test, where zero means "Always".
const LogValueName s_alphaTestNames[] = {{0x800, "Disabled"}, {0x1000, "GT0"}, {0x2000, "LT128"}, {0x3000, "GE128"}};
const LogValueName s_cullNames[] = {{0x4000, "None"}, {0x8000, "Back"}, {0xC000, "Front"}};
const LogValueName s_depthTestNames[] = {{2, "Disabled"}, {4, "Less"}, {12, "LessEqual"}, {8, "Equal"}, {0, "Always"}};
const LogValueName s_polygonOffsetNames[] = {{0, "0"}, {16, "1"}, {32, "2"}, {48, "shadowmap"}};

struct StencilFace
{
    const char *name;
    // The enable bit is a mask, while the four members after it are shift counts of three-bit
    // codes. Front codes fill bits 8 to 19 and back codes bits 20 to 31, without overlap.
    uint32_t enableBit;
    int passShift;
    int failShift;
    int zFailShift;
    int funcShift;
};
const StencilFace s_stencilFaces[] = {{"Front", 0x40, 8, 11, 14, 17}, {"Back", 0x80, 20, 23, 26, 29}};

// Blend factors have four bits and blend operations three, more than the
// tables name; a state word from a damaged material must not read past them.
template <size_t N> const char *CodeName(const char *const (&names)[N], uint32_t code)
{
    return code < N ? names[code] : "unknown";
}

// One changed bit anywhere in the field is enough for the star.
char Marker(uint32_t changed, uint32_t mask)
{
    return (changed & mask) ? '*' : ' ';
}

// Finds the name by exact match on the masked bits. A value without a name is still logged, in
// hexadecimal and in its original position, so nothing is silently dropped.
void LogField(uint32_t changed, uint32_t bits, uint32_t mask, const char *label, const LogValueName *names,
              int nameCount)
{
    uint32_t value = bits & mask;
    for (int i = 0; i < nameCount; ++i)
    {
        if (names[i].value == value)
        {
            RB_LogPrint(va("---------- (%c)%-14s: %s\n", Marker(changed, mask), label, names[i].name));
            return;
        }
    }
    RB_LogPrint(va("---------- (%c)%-14s: unknown - %08x\n", Marker(changed, mask), label, value));
}

template <size_t N>
void LogField(uint32_t changed, uint32_t bits, uint32_t mask, const char *label, const LogValueName (&names)[N])
{
    LogField(changed, bits, mask, label, names, (int)N);
}

// One blend equation: its operation at shift + 8, source and destination
// factors at shift and shift + 4.
void LogBlend(uint32_t changed, uint32_t bits, int shift, const char *label)
{
    // The mask 0x7FF spans the whole equation: two four-bit factors and a three-bit operation.
    RB_LogPrint(va("---------- (%c)%s: ", Marker(changed, 0x7FFu << shift), label));
    // For example, bits 0x165 at shift 0 give operation 1, source 5 and destination 6, logged as
    // "Add( SrcAlpha, InvSrcAlpha )".
    uint32_t op = (bits >> (shift + 8)) & 7;
    // With operation 0 the factors are left out, whatever their bits hold, and the line ends here.
    if (!op)
    {
        RB_LogPrint("Disabled\n");
        return;
    }
    RB_LogPrint(va("%s( ", CodeName(s_blendOpNames, op)));
    RB_LogPrint(va("%s, ", CodeName(s_blendFactorNames, (bits >> shift) & 0xF)));
    RB_LogPrint(va("%s )\n", CodeName(s_blendFactorNames, (bits >> (shift + 4)) & 0xF)));
}

const char *TrueFalse(uint32_t bits, uint32_t mask)
{
    return (bits & mask) ? "true" : "false";
}

const char *EnabledDisabled(uint32_t bits, uint32_t mask)
{
    return (bits & mask) ? "Enabled" : "Disabled";
}
}   // namespace

// The answer can be out of date once the lock is released, so it only serves to spare callers
// work; RB_LogPrint repeats both tests itself.
bool RB_IsLogging()
{
    if (!r_logFile || !r_logFile->current.integer)
        return false;
    std::lock_guard<std::mutex> lock(rg_logLock);
    return rg_logFile != nullptr;
}

void RB_LogPrint(const char *text)
{
    // Tested before the lock, so that calls made while logging is off cost no locking.
    if (!r_logFile || !r_logFile->current.integer)
        return;
    std::lock_guard<std::mutex> lock(rg_logLock);
    if (!rg_logFile)
        return;
    // The text is passed as an argument, not as the format, so a percent sign in it is written
    // literally. No newline is added: callers end their own lines.
    fprintf(rg_logFile, "%s", text);
    // Flushed at each call so that the last device calls are in the file if the program crashes.
    fflush(rg_logFile);
}

// With a count of 2, the first call opens the file and leaves the count alone, the second lowers
// it to 1 and the third to 0, which closes the file. Two full frames are logged.
void RB_UpdateLogging()
{
    if (!r_logFile)
        return;
    bool open;
    {
        std::lock_guard<std::mutex> lock(rg_logLock);
        open = rg_logFile != nullptr || rg_openFailed;
    }
    // The dvar is set outside the file's lock: its own lock comes first
    // wherever both are held.
    int count = r_logFile->current.integer;
    if (count && open)
        Dvar_SetInt(r_logFile, count - 1, DVAR_SOURCE_INTERNAL);
    std::lock_guard<std::mutex> lock(rg_logLock);
    // Read afresh, since the countdown above may just have reached 0.
    if (r_logFile->current.integer)
    {
        if (rg_logFile)
            return;
        // Text mode "wt" empties an existing file, so each new count replaces the previous log.
        // After a failure, the open is tried again on each call while the count lasts.
        rg_logFile = fopen("dx.log", "wt");
        rg_openFailed = rg_logFile == nullptr;
        if (!rg_logFile)
            return;
        time_t now = time(nullptr);
        // asctime ends its text with a newline already, so a blank line follows the date.
        fprintf(rg_logFile, "%s\n", asctime(localtime(&now)));
        fflush(rg_logFile);
    }
    else
    {
        // Forgotten at 0, so the next request again gets its opening call before the countdown
        // starts.
        rg_openFailed = false;
        if (rg_logFile)
            fclose(rg_logFile);
        rg_logFile = nullptr;
    }
}

const char *RB_TechniqueTypeName(int techType)
{
    const int count = (int)(sizeof(s_techniqueLogNames) / sizeof(s_techniqueLogNames[0]));
    return techType >= 0 && techType < count ? s_techniqueLogNames[techType] : s_techniqueLogNames[count - 1];
}

void RB_LogStateBits0(uint32_t changed, uint32_t bits)
{
    LogBlend(changed, bits, 0, "Blend         ");
    LogBlend(changed, bits, 16, "SeparateAlpha ");
    LogField(changed, bits, 0x3800, "AlphaTest", s_alphaTestNames);
    RB_LogPrint(va("---------- (%c)Color Write   : ", Marker(changed, 0x18000000)));
    // Red, green and blue share one write bit, so the same word is printed three times; alpha has
    // its own bit. The star covers both bits.
    const char *rgb = TrueFalse(bits, 0x8000000);
    RB_LogPrint(va("%s, ", rgb));
    RB_LogPrint(va("%s, ", rgb));
    RB_LogPrint(va("%s, ", rgb));
    RB_LogPrint(va("%s\n", TrueFalse(bits, 0x10000000)));
    LogField(changed, bits, 0xC000, "Cull Face", s_cullNames);
}

void RB_LogStateBits1(uint32_t changed, uint32_t bits)
{
    RB_LogPrint(va("---------- (%c)%-14s: %s\n", Marker(changed, 0x1), "Depth Write", EnabledDisabled(bits, 0x1)));
    LogField(changed, bits, 0xE, "Depth Test", s_depthTestNames);
    LogField(changed, bits, 0x30, "Polygon Offset", s_polygonOffsetNames);
    for (const StencilFace &face : s_stencilFaces)
    {
        char label[32];
        snprintf(label, sizeof(label), "Stencil %s", face.name);
        RB_LogPrint(va("---------- (%c)%-14s: %s\n", Marker(changed, face.enableBit), label,
                       EnabledDisabled(bits, face.enableBit)));
        // The codes of a disabled face are not logged, even when they changed.
        if (!(bits & face.enableBit))
            continue;
        struct
        {
            const char *what;
            int shift;
            bool isFunc;
        } fields[] = {{"Func", face.funcShift, true},
                      {"Pass", face.passShift, false},
                      {"Fail", face.failShift, false},
                      {"ZFail", face.zFailShift, false}};
        for (const auto &field : fields)
        {
            snprintf(label, sizeof(label), "%s %s", face.name, field.what);
            // The mask keeps the code within 0 to 7. Front function bits 0x60000, shifted by 17,
            // give 3, "LessEqual".
            uint32_t code = (bits >> field.shift) & 7;
            RB_LogPrint(va("---------- (%c)%-14s: %s\n", Marker(changed, 7u << field.shift), label,
                           field.isFunc ? s_stencilFuncNames[code] : s_stencilOpNames[code]));
        }
    }
}
