// System information: what the machine is (processors, speed, memory,
// graphics card), the choice of settings from "configure.csv" that follows
// from it, and the OS folder services of the file system and the profiles.
#include <windows.h>
#include <shlobj.h>
#include <d3d9.h>

#include "core/sys_info.h"

#include <cpuid.h>
#include <ctype.h>
#include <float.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <x86intrin.h>

#include <vector>

#include "core/cmd.h"
#include "core/com_error.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/com_random.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_main.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"

// Sys_GatherSystemInfo fills this once at the start; it describes the running machine. Functions
// that take a SysInfo pointer fall back to it on null. Com_RunAutoConfigure compares it with the
// values archived in the profile's dvars and, when settings are due, Com_AutoConfigure picks rows
// of the table by its speed, memory and card name and then archives the new measurements for the
// next start.
SysInfo sys_info;

namespace
{
constexpr uint64_t SYS_MB = 1048576;
constexpr uint64_t SYS_LOW_ADDRESS_SPACE = 128 * SYS_MB;
constexpr int SYS_MEMORY_REPORT_LIMIT_MB = 1024;
constexpr int SYS_BENCHMARK_TRIALS = 1000;
constexpr int SYS_BENCHMARK_STEPS = 1000;
// Milliseconds that the fixed workload took on the reference machine.
constexpr double SYS_BENCHMARK_REFERENCE_MS = 0.1010328;
constexpr DWORD SYS_TSC_CALIBRATION_MS = 50;

constexpr int CONFIGURE_MAX_DVARS = 64;
constexpr int CONFIGURE_MAX_NAME = 31;
constexpr int CONFIGURE_MAX_VALUE = 31;
constexpr int CONFIGURE_MAX_PATTERN = 1022;
// Serves both as the least memory a row may ask for and as the least a machine is taken to have,
// so a small machine can still reach the lowest rows.
constexpr int CONFIGURE_MIN_MB = 128;
constexpr int CONFIGURE_MARGIN_MB = 8;
constexpr double CONFIGURE_MARGIN_GHZ = 1.02;

const char *const CONFIGURE_FILE = "configure.csv";
const char *const UNKNOWN_VIDEO_CARD = "Unknown video card";

const Dvar *sys_configureGHz;
const Dvar *sys_sysMB;
const Dvar *sys_gpu;
const Dvar *sys_configSum;
const Dvar *sys_SSE;
const Dvar *sys_cpuGHz;
const Dvar *sys_cpuName;

SysInfoQuestionFn sys_infoQuestionHook;
// Zero means that the measurement failed, which is also a final result; only a negative value
// leads to a measurement.
double sys_tscFrequency = -1.0;   // negative until measured

const SysInfo *Sys_InfoOrGathered(const SysInfo *info)
{
    return info ? info : &sys_info;
}

// The yes/no questions of this file; the hook stands in for the boxes in
// tests. Unattended runs take Yes, the boxes' default button.
int Sys_InfoQuestion(const char *bodyKey, const char *titleKey, unsigned icon)
{
    if (sys_infoQuestionHook)
        return sys_infoQuestionHook(bodyKey, titleKey);
    char body[1024];
    // The body is copied before the title is looked up, so the second lookup cannot change the
    // first text.
    I_strncpyz(body, Sys_LocalizeWinText(bodyKey), sizeof(body));
    const char *title = Sys_LocalizeWinText(titleKey);
    return Sys_MessageBox(nullptr, body, title, MB_YESNO | icon, IDYES);
}

// ---------------------------------------------------------------------------
// Processor identification

void Sys_Cpuid(unsigned leaf, unsigned regs[4])
{
    // The registers are stored in the order EAX, EBX, ECX, EDX; the callers' indexes rely on it.
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
}

void Sys_CopyWithoutLeadingSpaces(char *dest, int destSize, const char *src)
{
    while (*src == ' ')
        ++src;
    I_strncpyz(dest, src, destSize);
}

// The rotated logistic workload of the benchmark; volatile sinks keep it
// from being folded away.
volatile float sys_benchmarkSink;
volatile unsigned sys_benchmarkSeedSink;
volatile float sys_benchmarkStart = 0.25f;

void Sys_BenchmarkWorkload()
{
    // The start value is read from a volatile, so the compiler cannot work out the result
    // beforehand.
    float x = sys_benchmarkStart;
    float y = 0.75f;
    unsigned seed = 0;
    float ratio = 0.0f;
    for (int step = 0; step < SYS_BENCHMARK_STEPS; ++step)
    {
        // From 0.25 the first step gives 0.25 + 2.6 * 0.25 * 0.75 = 0.7375. Later values stay
        // roughly between 0.45 and 1.25, so the division by x below never meets a zero.
        x = x + 2.6f * x * (1.0f - x);
        y = y + 2.6f * y * (1.0f - y);
        ratio = y / x;
        x = x + 2.6f * x * (1.0f - x);
        y = y + 2.6f * y * (1.0f - y);
        // Every second step mixes in integer work: 500 of the 1000 steps advance the random state
        // three times each.
        if (step & 1)
        {
            seed = Com_NextRandomState(Com_NextRandomState(Com_NextRandomState(seed)));
        }
    }
    sys_benchmarkSink = x + y + ratio;
    sys_benchmarkSeedSink = seed;
}

// ---------------------------------------------------------------------------
// Reading "configure.csv"

struct ConfigureSection
{
    int dvarCount;
    char names[CONFIGURE_MAX_DVARS][CONFIGURE_MAX_NAME + 1];
};

// One row of the table, with values[i] belonging to names[i] of the section whose header was read
// last.
typedef char ConfigureValues[CONFIGURE_MAX_DVARS][CONFIGURE_MAX_VALUE + 1];

// What a fatal error must give back before it unwinds: the file's buffer and
// the parse session.
void *com_configureText;
bool com_configureParsing;

// May be called at any stage: each part is released only if it is held, and its mark is cleared,
// so a second call does nothing. The session ends before its text is freed.
void Com_ConfigureReleaseFile()
{
    if (com_configureParsing)
    {
        Com_EndParseSession();
        com_configureParsing = false;
    }
    if (com_configureText)
    {
        FS_FreeFile(com_configureText);
        com_configureText = nullptr;
    }
}

[[noreturn]] void Com_ConfigureFatal(const char *fmt, ...) VRN_PRINTF(1, 2);

void Com_ConfigureFatal(const char *fmt, ...)
{
    // The message is built first, then the file is given back, and only then is the error raised,
    // because Com_Error is not expected to return here.
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;
    Com_ConfigureReleaseFile();
    // The finished text goes through "%s", so a percent sign taken from the table is not read as a
    // format.
    Com_Error(ERR_FATAL, "%s", text);
    // Keeps the promise of [[noreturn]] to the compiler.
    for (;;)
    {
    }
}

// A field without the blanks around it (cut at the token size).
void Com_ConfigureTrim(const char *token, char *out /* MAX_TOKEN_CHARS */)
{
    // Blanks are skipped before the copy, so they do not use up any of the token size.
    while (*token == ' ' || *token == '\t')
        ++token;
    I_strncpyz(out, token, MAX_TOKEN_CHARS);
    size_t len = strlen(out);
    while (len && (out[len - 1] == ' ' || out[len - 1] == '\t'))
        out[--len] = 0;
}

bool Com_ConfigureAtLineEnd(const char *data)
{
    // A null pointer is how the parser reports the end of the text. The pointer is passed by
    // value, so looking ahead uses up nothing.
    if (!data)
        return true;
    while (*data == '\r')
        ++data;
    return !*data || *data == '\n';
}

// The next field of the current line, trimmed.
void Com_ConfigureNextField(const char **data, char *field)
{
    Com_ConfigureTrim(Com_ParseOnLine(data), field);
}

// The first field of the next line that is neither empty nor a comment;
// false at the end of the text.
bool Com_ConfigureNextLine(const char **data, char *field)
{
    for (;;)
    {
        if (!*data)
            return false;
        const char *token = Com_Parse(data);
        // The last field of the text can come back together with a null pointer, so the end is
        // reported only if the token is empty as well.
        if (!*data && !token[0])
            return false;
        Com_ConfigureTrim(token, field);
        if (field[0] && field[0] != '#')
            return true;
        if (!*data)
            return false;
        // A comment or a line with an empty first field is dropped whole, whatever its other
        // columns hold.
        Com_SkipRestOfLine(data);
    }
}

// The dvar names behind the first field(s) of a header line.
void Com_ConfigureReadHeader(const char **data, ConfigureSection *section)
{
    char field[MAX_TOKEN_CHARS];
    // The section is reused for both parts of the table, so the count starts over; older names
    // beyond it are not read.
    section->dvarCount = 0;
    while (!Com_ConfigureAtLineEnd(*data))
    {
        Com_ConfigureNextField(data, field);
        // "a,b,," gives two names, while "a,,b" is a fatal error.
        if (!field[0])
        {
            // Empty trailing columns (as spreadsheets write them) end the
            // names; a name after a gap cannot be matched to its values.
            while (!Com_ConfigureAtLineEnd(*data))
            {
                Com_ConfigureNextField(data, field);
                if (field[0])
                    Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: empty dvar name before \"%s\"\n", field);
            }
            break;
        }
        // Both limits are checked before the copy, so a full table or a long name is reported and
        // never cut short.
        if (section->dvarCount == CONFIGURE_MAX_DVARS)
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: more than %i dvars\n", CONFIGURE_MAX_DVARS);
        if ((int)strlen(field) > CONFIGURE_MAX_NAME)
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: dvar name \"%s\" longer than %i\n", field,
                               CONFIGURE_MAX_NAME);
        I_strncpyz(section->names[section->dvarCount++], field, CONFIGURE_MAX_NAME + 1);
    }
}

// One value per dvar of the header, each present and short enough, and
// nothing after them.
void Com_ConfigureReadValues(const char **data, const ConfigureSection *section, ConfigureValues values)
{
    char field[MAX_TOKEN_CHARS];
    for (int column = 0; column < section->dvarCount; ++column)
    {
        // Emptying the field first makes a row that ends early count as a missing entry; otherwise
        // the previous column's text would be taken again. Columns are numbered from 0 in the
        // messages.
        field[0] = 0;
        if (!Com_ConfigureAtLineEnd(*data))
            Com_ConfigureNextField(data, field);
        if (!field[0])
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: missing entry in dvar value column %i\n", column);
        if ((int)strlen(field) > CONFIGURE_MAX_VALUE)
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: entry '%s' in dvar value column %i is longer than %i\n",
                               field, column, CONFIGURE_MAX_VALUE);
        I_strncpyz(values[column], field, CONFIGURE_MAX_VALUE + 1);
    }
    // Empty trailing columns pass here just as they do in the header.
    while (!Com_ConfigureAtLineEnd(*data))
    {
        Com_ConfigureNextField(data, field);
        if (field[0])
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: extra dvar value column(s): value = %s\n", field);
    }
}

// Every value of the row goes into its dvar, which then counts as a chosen
// setting of the profile.
void Com_ApplyConfigureValues(const ConfigureSection *section, const ConfigureValues values)
{
    for (int i = 0; i < section->dvarCount; ++i)
    {
        // A name that no code has registered yet is created as an external string dvar, so the
        // row's value is kept for it.
        const Dvar *dvar = Dvar_FindVar(section->names[i]);
        if (dvar)
            Dvar_SetFromString(dvar, values[i], DVAR_SOURCE_INTERNAL);
        else
            dvar = Dvar_RegisterString(section->names[i], values[i], DVAR_EXTERNAL, "External Dvar");
        // The archive flag puts the chosen value in the profile. The lookup hands out a const
        // pointer, hence the cast.
        if (dvar)
            const_cast<Dvar *>(dvar)->flags |= DVAR_ARCHIVE;
    }
}

// The table's pattern as it is matched: runs of white space become one
// blank, and '*' stands before and after it. False when it is too long.
bool Com_BuildGpuPattern(const char *pattern, char *out /* CONFIGURE_MAX_PATTERN + 1 */)
{
    int len = 0;
    // "card  6800" becomes "*card 6800*". An empty pattern becomes "*" and matches any card.
    out[len++] = '*';
    bool inSpace = false;
    for (const char *p = pattern; *p; ++p)
    {
        bool space = isspace((unsigned char)*p) != 0;
        // Only the first character of a run of white space is kept, and a tab is stored as a
        // blank.
        if (space && inSpace)
            continue;
        inSpace = space;
        // The length includes the stars. At most CONFIGURE_MAX_PATTERN characters are stored,
        // which leaves the last byte of the buffer for the terminator.
        if (len >= CONFIGURE_MAX_PATTERN)
            return false;
        out[len++] = space ? ' ' : *p;
    }
    // A pattern that already ends in a star gets no second one, and neither does the lone star of
    // an empty pattern.
    if (out[len - 1] != '*')
    {
        if (len >= CONFIGURE_MAX_PATTERN)
            return false;
        out[len++] = '*';
    }
    out[len] = 0;
    return true;
}

// Each wildcard tries every run it may take, and the rest of the pattern
// after each: a table row of many wildcards would try their combinations
// over the description. A rest that failed from one place in the text fails
// there again, so each pair of places is tried once.
struct GpuMatch
{
    const char *pattern;
    const char *text;
    size_t textLength;
    std::vector<uint8_t> failed;   // by pattern place x (text length + 1) + text place
};

bool Com_GpuPatternMatchFrom(GpuMatch &m, size_t at, size_t in);

bool Com_GpuPatternRestMatches(GpuMatch &m, size_t at, size_t in)
{
    // The table is sized once before the match and not resized, so this reference stays valid
    // through the recursion below.
    uint8_t &failed = m.failed[at * (m.textLength + 1) + in];
    if (failed)
        return false;
    const bool matches = Com_GpuPatternMatchFrom(m, at, in);
    // Only failures are noted, because a success ends the whole search at once.
    failed = !matches;
    return matches;
}

// Ordinary characters are compared in step, without regard to case. The first wildcard hands the
// rest over to Com_GpuPatternRestMatches, and its loop always returns from here.
bool Com_GpuPatternMatchFrom(GpuMatch &m, size_t at, size_t in)
{
    const char *text = m.text;
    for (; m.pattern[at]; ++at, ++in)
    {
        char p = m.pattern[at];
        if (p == '*' || p == ' ')
        {
            // '*' takes any run, a blank a run without digits; both may
            // take nothing.
            for (;;)
            {
                // The rest is tried before the wildcard takes one more character, so the empty run
                // comes first. "card 6" matches "Card6800" and "Card XT 6800" but not "Card 5600",
                // as the blank cannot pass the 5.
                if (Com_GpuPatternRestMatches(m, at + 1, in))
                    return true;
                if (!text[in] || (p == ' ' && isdigit((unsigned char)text[in])))
                    return false;
                ++in;
            }
        }
        if (!text[in])
            return false;
        if (p != '?' && tolower((unsigned char)p) != tolower((unsigned char)text[in]))
            return false;
    }
    // The pattern is used up, so the text must be too.
    return !text[in];
}

bool Com_GpuPatternMatch(const char *pattern, const char *text)
{
    GpuMatch m{pattern, text, strlen(text), {}};
    // The extra row and column stand for the ends of pattern and text, which are valid places to
    // continue from.
    m.failed.assign((strlen(pattern) + 1) * (m.textLength + 1), 0);
    return Com_GpuPatternMatchFrom(m, 0, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Processor identification

void Sys_GetCpuVendor(char *vendor)
{
    unsigned regs[4];
    Sys_Cpuid(0, regs);
    char raw[13];
    // The processor returns its vendor text in the order EBX, EDX, ECX, so the registers are not
    // copied in sequence.
    memcpy(raw + 0, &regs[1], 4);
    memcpy(raw + 4, &regs[3], 4);
    memcpy(raw + 8, &regs[2], 4);
    raw[12] = 0;
    Sys_CopyWithoutLeadingSpaces(vendor, SYS_CPU_VENDOR_SIZE, raw);
}

void Sys_GetCpuName(char *name)
{
    // The name needs the extended leaves up to 0x80000004. A processor without them gets a general
    // name chosen by its vendor.
    unsigned highest = __get_cpuid_max(0x80000000u, nullptr);
    if (highest < 0x80000004u)
    {
        char vendor[SYS_CPU_VENDOR_SIZE];
        Sys_GetCpuVendor(vendor);
        if (!strcmp(vendor, "GenuineIntel"))
            I_strncpyz(name, "Unknown Intel CPU", SYS_CPU_NAME_SIZE);
        else if (!strcmp(vendor, "AuthenticAMD"))
            I_strncpyz(name, "Unknown AMD CPU", SYS_CPU_NAME_SIZE);
        else
            I_strncpyz(name, "Unknown CPU", SYS_CPU_NAME_SIZE);
        return;
    }
    char raw[49];
    for (unsigned i = 0; i < 3; ++i)
    {
        // Each of the three leaves gives 16 characters in register order, 48 in all; the 49th byte
        // is for the terminator.
        unsigned regs[4];
        Sys_Cpuid(0x80000002u + i, regs);
        memcpy(raw + 16 * i, regs, 16);
    }
    raw[48] = 0;
    // Some processors pad the name with blanks in front, which would look odd in the log.
    Sys_CopyWithoutLeadingSpaces(name, SYS_CPU_NAME_SIZE, raw);
}

bool Sys_SupportsSSE()
{
    unsigned regs[4];
    Sys_Cpuid(1, regs);
    // Bit 25 of EDX in leaf 1 is the processor's SSE flag.
    return (regs[3] & (1u << 25)) != 0;
}

// Counts distinct processor packages by running on each allowed logical processor and reading its
// APIC id. Whenever that cannot be done or does not apply, the logical count is returned
// unchanged.
int Sys_GetPhysicalCpuCount(int logicalCount)
{
    char vendor[SYS_CPU_VENDOR_SIZE];
    Sys_GetCpuVendor(vendor);
    if (strcmp(vendor, "GenuineIntel") != 0)
        return logicalCount;
    unsigned regs[4];
    Sys_Cpuid(1, regs);
    unsigned family = (regs[0] >> 8) & 0xF;
    unsigned extendedFamily = (regs[0] >> 20) & 0xFF;
    unsigned perPackage = (regs[1] >> 16) & 0xFF;
    // The count per package is used only from family 15 on, and only when it is a plausible
    // number.
    if ((family != 15 && !extendedFamily) || perPackage == 0 || perPackage == 255)
        return logicalCount;

    // The low bits of the initial APIC id number the logical processors of
    // one package; what is left tells the packages apart.
    unsigned width = 0;
    // Rounds up to whole bits: a count of 2 gives width 1 and mask 1, a count of 3 gives width 2
    // and mask 3.
    while ((1u << width) < perPackage)
        ++width;
    unsigned packageMask = (1u << width) - 1;

    HANDLE process = GetCurrentProcess();
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(process, &processMask, &systemMask) || !processMask)
        return logicalCount;

    unsigned packages[64];
    int packageCount = 0;
    // The bit becomes 0 when it is shifted out at the top, which ends the loop if the mask uses
    // the highest processor.
    for (DWORD_PTR bit = 1; bit && bit <= processMask; bit <<= 1)
    {
        // Only processors the process may run on can be asked.
        if (!(bit & processMask) || !SetProcessAffinityMask(process, bit))
            continue;
        // Gives up the time slice, so that the thread continues on the chosen processor before the
        // id is read.
        Sleep(0);
        Sys_Cpuid(1, regs);
        // With a mask of 1 the ids 0, 1, 6 and 7 become 0, 0, 6 and 6, which makes two packages.
        unsigned package = ((regs[1] >> 24) & 0xFF) & ~packageMask;
        bool known = false;
        for (int i = 0; i < packageCount; ++i)
            known = known || packages[i] == package;
        if (!known && packageCount < 64)
            packages[packageCount++] = package;
    }
    // The process mask is put back on the thread; otherwise it would stay bound to the last
    // processor asked.
    SetProcessAffinityMask(process, processMask);
    return packageCount ? packageCount : logicalCount;
}

void Sys_GetVideoCardDescription(char *buffer, int size)
{
    // The fallback name is written first, so each failure below can simply leave it in place.
    I_strncpyz(buffer, UNKNOWN_VIDEO_CARD, size);
    IDirect3D9 *d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d)
        return;
    D3DADAPTER_IDENTIFIER9 identifier;
    memset(&identifier, 0, sizeof(identifier));
    if (d3d->GetAdapterCount() > 0 && SUCCEEDED(d3d->GetAdapterIdentifier(0, 0, &identifier)) &&
        identifier.Description[0])
    {
        identifier.Description[sizeof(identifier.Description) - 1] = 0;
        I_strncpyz(buffer, identifier.Description, size);
    }
    // The Direct3D object is needed for this one question only and is released whether or not the
    // card gave a name.
    d3d->Release();
}

// ---------------------------------------------------------------------------
// Speed

bool Sys_CalibrateTsc(SysTscCalibration *calibration)
{
    memset(calibration, 0, sizeof(*calibration));
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return false;
    HANDLE thread = GetCurrentThread();
    int priority = GetThreadPriority(thread);
    // The high priority keeps other threads from coming between the paired readings of the two
    // clocks.
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    uint64_t tscStart = __rdtsc();
    Sleep(SYS_TSC_CALIBRATION_MS);
    QueryPerformanceCounter(&end);
    uint64_t tscEnd = __rdtsc();
    SetThreadPriority(thread, priority);
    // The length of the sleep need not be exact, since both clocks are read around the same
    // interval and only their ratio counts.
    calibration->tscTicks = tscEnd - tscStart;
    calibration->counterTicks = end.QuadPart - start.QuadPart;
    calibration->counterFrequency = frequency.QuadPart;
    return calibration->counterTicks > 0 && calibration->tscTicks > 0;
}

double Sys_TscFrequencyFromCalibration(const SysTscCalibration *calibration)
{
    if (calibration->counterTicks <= 0 || calibration->counterFrequency <= 0)
        return 0.0;
    // 100,000,000 ticks during 500,000 counter ticks at 10,000,000 per second give 2e9, a 2 GHz
    // clock. The product is formed as a double, so it cannot overflow an integer.
    return (double)calibration->tscTicks * (double)calibration->counterFrequency / (double)calibration->counterTicks;
}

double Sys_GetTscFrequency()
{
    if (sys_tscFrequency < 0.0)
    {
        SysTscCalibration calibration;
        // A failed calibration is stored as 0.0 and not repeated; Sys_BenchmarkScore then returns
        // 0.0 as well.
        sys_tscFrequency = Sys_CalibrateTsc(&calibration) ? Sys_TscFrequencyFromCalibration(&calibration) : 0.0;
    }
    return sys_tscFrequency;
}

double Sys_BenchmarkScore(uint64_t smallestTicks, double tscFrequency)
{
    if (!smallestTicks || tscFrequency <= 0.0)
        return 0.0;
    double milliseconds = (double)smallestTicks * 1000.0 / tscFrequency;
    // The score is relative to the reference machine: about 202,066 ticks at 2 GHz take 0.1010328
    // ms and score 1.0, and half as many score 2.0.
    return SYS_BENCHMARK_REFERENCE_MS / milliseconds;
}

double Sys_BenchmarkCpu()
{
    HANDLE thread = GetCurrentThread();
    int priority = GetThreadPriority(thread);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    // The smallest of all trials counts, because interruptions can only make a run longer.
    uint64_t smallest = UINT64_MAX;
    for (int trial = 0; trial < SYS_BENCHMARK_TRIALS; ++trial)
    {
        // Giving up the rest of the time slice before the clock starts makes it less likely that
        // the slice ends during the workload.
        Sleep(0);
        uint64_t start = __rdtsc();
        Sys_BenchmarkWorkload();
        uint64_t elapsed = __rdtsc() - start;
        if (elapsed < smallest)
            smallest = elapsed;
    }
    SetThreadPriority(thread, priority);
    return Sys_BenchmarkScore(smallest, Sys_GetTscFrequency());
}

double Sys_TotalCpuPerformance(double benchmark, int physicalCount)
{
    if (physicalCount <= 1)
        return benchmark;
    // Further processors add less than their number: a score of 2.0 becomes 3.5 with two and 4.0
    // with three or more.
    return benchmark * (physicalCount == 2 ? 1.75 : 2.0);
}

// ---------------------------------------------------------------------------
// Memory

int Sys_MemoryMBFromBytes(uint64_t totalBytes)
{
    uint64_t mb = totalBytes / SYS_MB;
    // Rounds to the nearest megabyte, with an exact half going down: 511 MB and 600,000 bytes give
    // 512. Anything above 1024 is reported as 1024.
    if (totalBytes % SYS_MB > SYS_MB / 2)
        ++mb;
    return mb > (uint64_t)SYS_MEMORY_REPORT_LIMIT_MB ? SYS_MEMORY_REPORT_LIMIT_MB : (int)mb;
}

int Sys_GetMemoryMB()
{
    typedef BOOL(WINAPI * GlobalMemoryStatusExFn)(LPMEMORYSTATUSEX);
    // The function is looked up at run time, so the program also starts where kernel32 does not
    // export it; the older call then serves instead.
    GlobalMemoryStatusExFn statusEx =
        (GlobalMemoryStatusExFn)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "GlobalMemoryStatusEx");
    uint64_t totalPhysical = 0;
    uint64_t availableVirtual = 0;
    MEMORYSTATUSEX extended;
    memset(&extended, 0, sizeof(extended));
    // The call fails unless the structure states its size.
    extended.dwLength = sizeof(extended);
    if (statusEx && statusEx(&extended))
    {
        totalPhysical = extended.ullTotalPhys;
        availableVirtual = extended.ullAvailVirtual;
    }
    else
    {
        MEMORYSTATUS basic;
        memset(&basic, 0, sizeof(basic));
        basic.dwLength = sizeof(basic);
        GlobalMemoryStatus(&basic);
        totalPhysical = basic.dwTotalPhys;
        availableVirtual = basic.dwAvailVirtual;
    }
    // The question concerns the free address space of the process, not its physical memory. Any
    // answer but Yes ends the program.
    if (availableVirtual < SYS_LOW_ADDRESS_SPACE &&
        Sys_InfoQuestion("WIN_LOW_MEMORY_BODY", "WIN_LOW_MEMORY_TITLE", MB_ICONWARNING) != IDYES)
    {
        // ExitProcess does not come back, so the process id file has to be removed first.
        Sys_DeleteProcessIdFile();
        ExitProcess(0);
    }
    return Sys_MemoryMBFromBytes(totalPhysical);
}

// ---------------------------------------------------------------------------
// Gathering

void Sys_GatherSystemInfo()
{
    SysInfo *info = &sys_info;
    // Clears the results of an earlier run. The order below matters: the physical count needs the
    // logical one, and the performance estimate needs the physical one.
    memset(info, 0, sizeof(*info));
    info->logicalCpuCount = Sys_GetProcessorCount();
    info->cpuGHz = Sys_GetTscFrequency() / 1e9;
    info->sysMB = Sys_GetMemoryMB();
    Sys_GetVideoCardDescription(info->gpuDescription, sizeof(info->gpuDescription));
    Sys_GetCpuVendor(info->cpuVendor);
    Sys_GetCpuName(info->cpuName);
    info->SSE = Sys_SupportsSSE() ? 1 : 0;
    info->physicalCpuCount = Sys_GetPhysicalCpuCount(info->logicalCpuCount);
    info->configureGHz = Sys_TotalCpuPerformance(Sys_BenchmarkCpu(), info->physicalCpuCount);
}

// ---------------------------------------------------------------------------
// What was measured, kept in the profile

void Sys_RegisterInfoDvars()
{
    // The archived values describe the machine as it was last recorded. Their defaults of 0 and
    // the empty string stand for a profile without a record.
    const uint16_t kept = DVAR_ARCHIVE | DVAR_WRITE_PROTECTED;
    sys_configureGHz = Dvar_RegisterFloat(
        "sys_configureGHz", 0.0f, -FLT_MAX, FLT_MAX, kept,
        "Normalized total CPU power, based on cpu type, count, and speed; used in autoconfigure");
    sys_sysMB = Dvar_RegisterInt("sys_sysMB", 0, INT_MIN, INT_MAX, kept, "Physical memory in the system");
    sys_gpu = Dvar_RegisterString("sys_gpu", "", kept, "GPU description");
    sys_configSum = Dvar_RegisterInt("sys_configSum", 0, INT_MIN, INT_MAX, kept, "Configuration checksum");
    // These three take their values from sys_info at registration, so the machine must have been
    // gathered before the first call.
    sys_SSE = Dvar_RegisterBool("sys_SSE", sys_info.SSE != 0, DVAR_READ_ONLY,
                                "Operating system allows Streaming SIMD Extensions");
    sys_cpuGHz = Dvar_RegisterFloat("sys_cpuGHz", (float)sys_info.cpuGHz, -FLT_MAX, FLT_MAX, DVAR_READ_ONLY,
                                    "Measured CPU speed");
    sys_cpuName = Dvar_RegisterString("sys_cpuName", sys_info.cpuName, DVAR_READ_ONLY, "CPU name description");
}

void Sys_RecordConfiguration(int checksum, const SysInfo *info)
{
    info = Sys_InfoOrGathered(info);
    // The setters below need the dvar pointers, which are null until the registration has run.
    Sys_RegisterInfoDvars();
    Dvar_SetFloat(sys_configureGHz, (float)info->configureGHz, DVAR_SOURCE_INTERNAL);
    Dvar_SetInt(sys_sysMB, info->sysMB, DVAR_SOURCE_INTERNAL);
    Dvar_SetString(sys_gpu, info->gpuDescription);
    Dvar_SetInt(sys_configSum, checksum, DVAR_SOURCE_INTERNAL);
}

int Com_ConfigureChecksum(const char *data, int length)
{
    uint32_t hash = 0;
    // Bytes are widened with their sign, so 0xff counts as -1. Changing that would change the sum
    // of any table with such bytes and raise the update question needlessly.
    for (int i = 0; i < length; ++i)
        hash = hash * 31337u + (uint32_t)(int32_t)(signed char)data[i];
    // The result lies between 1 and 0x10000000, which leaves 0 free to mean that no table is
    // recorded. An empty table gives 1, and "AB" gives 65 * 31337 + 66 + 1 = 2036972.
    return (int)(hash & 0x0FFFFFFFu) + 1;
}

namespace
{
// The unattended path-connecting mode answers no question.
bool Sys_IsConnectingPaths()
{
    const Dvar *connectPaths = Dvar_RegisterInt("g_connectpaths", 0, 0, 2, DVAR_WRITE_PROTECTED, "Connect paths");
    return connectPaths->current.integer == 2;
}
} // namespace

bool Sys_CheckConfigureChecksum(int checksum)
{
    Sys_RegisterInfoDvars();
    // This mode leaves the stored sum alone, so the question can still come up in a normal run.
    if (Sys_IsConnectingPaths())
        return false;
    int stored = sys_configSum->current.integer;
    bool reconfigure = false;
    // A stored 0 means that nothing was recorded, so the new sum is taken over without a question.
    if (stored && stored != checksum)
        reconfigure =
            Sys_InfoQuestion("WIN_CONFIGURE_UPDATED_BODY", "WIN_CONFIGURE_UPDATED_TITLE", MB_ICONQUESTION) == IDYES;
    // The new sum is stored whatever the answer was, so the same table is asked about only once.
    if (stored != checksum)
        Dvar_SetInt(sys_configSum, checksum, DVAR_SOURCE_INTERNAL);
    return reconfigure;
}

bool Com_HasConfigureFileChanged()
{
    void *text = nullptr;
    int length = FS_ReadFile(CONFIGURE_FILE, &text);
    if (length < 0)
        return false;   // the configuration itself reports the missing table
    // The sum needs the text, so the file is freed only afterwards.
    int checksum = Com_ConfigureChecksum((const char *)text, length);
    FS_FreeFile(text);
    return Sys_CheckConfigureChecksum(checksum);
}

bool Sys_AskComputerChange(const SysInfo *info)
{
    // The new machine is recorded before the question, so a No is not asked again at the next
    // start. The checksum of 0 makes the next table check take over the table's sum silently;
    // after a Yes, Com_AutoConfigure writes the real sum.
    Sys_RecordConfiguration(0, info);
    if (Sys_IsConnectingPaths())
        return false;
    return Sys_InfoQuestion("WIN_COMPUTER_CHANGE_BODY", "WIN_COMPUTER_CHANGE_TITLE", MB_ICONQUESTION) == IDYES;
}

bool Sys_HasComputerChanged(const SysInfo *info)
{
    info = Sys_InfoOrGathered(info);
    Sys_RegisterInfoDvars();
    double storedGHz = sys_configureGHz->current.value;
    // Small differences are taken as measuring noise. With 2.0 measured now, a stored speed from
    // 1.8 to 2.2 counts as unchanged, and so does a memory difference of up to 32 MB. The card's
    // name must be identical.
    bool changed = storedGHz > 1.1 * info->configureGHz || storedGHz < 0.9 * info->configureGHz ||
                   abs(sys_sysMB->current.integer - info->sysMB) > 32 ||
                   strcmp(sys_gpu->current.string, info->gpuDescription) != 0;
    if (!changed)
        return false;
    return Sys_AskComputerChange(info);
}

bool Com_ConfigureGpuMatches(const char *pattern, const char *description)
{
    // Follows the same rules as the graphics rows of Com_AutoConfigure. No table is open here, so
    // an overlong pattern is raised directly with nothing to release.
    char built[CONFIGURE_MAX_PATTERN + 1];
    if (!Com_BuildGpuPattern(pattern, built))
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "configure.csv: \"find\" string is too long\n");
    return Com_GpuPatternMatch(built, description);
}

// ---------------------------------------------------------------------------
// Choosing the settings

void Com_AutoConfigure(int localClientNum, bool fromMenu, const SysInfo *info)
{
    info = Sys_InfoOrGathered(info);
    Com_Printf(CON_CHANNEL_SYSTEM, "========= autoconfigure\n");

    // Measurements wobble: a machine slightly below a row still gets it.
    double performance = info->configureGHz * CONFIGURE_MARGIN_GHZ;
    // 512 MB counts as 520, while anything below 128 MB counts as exactly 128.
    int memory = info->sysMB < CONFIGURE_MIN_MB ? CONFIGURE_MIN_MB : info->sysMB + CONFIGURE_MARGIN_MB;

    void *file = nullptr;
    int length = FS_ReadFile(CONFIGURE_FILE, &file);
    if (length < 0)
        Com_Error(ERR_FATAL, "EXE_ERR_NOT_FOUND" ERR_LITERAL_MARKER "%s", CONFIGURE_FILE);
    // From here on the buffer and the session belong to the two file-level marks, so errors must
    // go through Com_ConfigureFatal to have them released.
    com_configureText = file;
    Com_BeginParseSession(CONFIGURE_FILE);
    com_configureParsing = true;
    Com_SetParseCsv(1);
    const char *data = (const char *)file;

    // Static because each value table takes 2 KB; as a result this function must not be entered
    // again while it runs.
    static ConfigureSection section;
    static ConfigureValues values;
    static ConfigureValues bestValues;
    char field[MAX_TOKEN_CHARS];

    // Processor rows: the fastest row the machine reaches, and of those the
    // one with the most memory.
    if (!Com_ConfigureNextLine(&data, field))
        Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: unexpected end-of-file");
    if (I_stricmp(field, "cpu ghz") != 0)
        Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \"cpu ghz\" should be the first column\n");
    Com_ConfigureNextField(&data, field);
    if (I_stricmp(field, "sys mb") != 0)
        Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \"sys mb\" should be the second column\n");
    Com_ConfigureReadHeader(&data, &section);

    bool found = false;
    bool haveGpuSection = false;
    double bestGHz = 0.0;
    int bestMB = 0;
    while (Com_ConfigureNextLine(&data, field))
    {
        // The word "gpu" in the first column ends the processor rows and starts the header of the
        // graphics part.
        if (!I_stricmp(field, "gpu"))
        {
            haveGpuSection = true;
            break;
        }
        double lineGHz = atof(field);
        if (lineGHz < 0.0)
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \"cpu ghz\" entry '%s' is negative\n", field);
        Com_ConfigureNextField(&data, field);
        int lineMB = atoi(field);
        if (lineMB < CONFIGURE_MIN_MB)
            Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \"sys mb\" entry '%s' is below %i\n", field,
                               CONFIGURE_MIN_MB);
        Com_ConfigureReadValues(&data, &section, values);
        // With 2.04 and 520 MB, the row 2.0/512 wins over 1.5/512 and 2.0/256, and a row of 3.0 is
        // out of reach. Between equal rows the first one stays.
        if (performance >= lineGHz && memory >= lineMB &&
            (!found || lineGHz > bestGHz || (lineGHz == bestGHz && lineMB > bestMB)))
        {
            found = true;
            bestGHz = lineGHz;
            bestMB = lineMB;
            // The row is copied because the next one is read into the same array.
            memcpy(bestValues, values, sizeof(bestValues));
        }
    }
    if (!found)
        Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \x14"
                                              "EXE_ERR_COULDNT_CONFIGURE" ERR_LITERAL_MARKER " %.0f GHz %i MB\n",
                           info->configureGHz, info->sysMB);
    Com_Printf(CON_CHANNEL_SYSTEM, "configure.csv: using CPU configuration %.0f GHz %i MB\n", bestGHz, bestMB);
    // The general settings are run to the end before the row's values are set, so the table has
    // the last word where both name the same dvar.
    Cbuf_AddText(localClientNum, "exec configure.cfg\n");
    Cbuf_Execute(localClientNum, localClientNum);
    Cbuf_ExecuteServerBuffer();
    Com_ApplyConfigureValues(&section, bestValues);

    // Graphics rows: the first whose pattern matches the card.
    bool matched = false;
    if (haveGpuSection)
    {
        // This overwrites the processor part's dvar names, which is possible only because that row
        // has been applied by now.
        Com_ConfigureReadHeader(&data, &section);
        char pattern[CONFIGURE_MAX_PATTERN + 1];
        while (Com_ConfigureNextLine(&data, field))
        {
            if (!Com_BuildGpuPattern(field, pattern))
                Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \"find\" string is too long\n");
            char rowPattern[MAX_TOKEN_CHARS];
            // The pattern is kept for the message, as the next header or row would otherwise take
            // its place in the buffer.
            I_strncpyz(rowPattern, field, sizeof(rowPattern));
            Com_ConfigureReadValues(&data, &section, values);
            // After a match the remaining rows are still read, so a mistake further down the table
            // is reported on any machine.
            if (!matched && Com_GpuPatternMatch(pattern, info->gpuDescription))
            {
                matched = true;
                Com_Printf(CON_CHANNEL_SYSTEM, "configure.csv: using GPU configuration \"%s\"\n", rowPattern);
                Com_ApplyConfigureValues(&section, values);
            }
        }
    }
    if (!matched)
        Com_ConfigureFatal(ERR_LITERAL_MARKER "configure.csv: \x14"
                                              "EXE_ERR_COULDNT_CONFIGURE" ERR_LITERAL_MARKER " \"%s\"\n",
                           info->gpuDescription);

    // The sum is taken from the loaded text and so has to come before the release. The record is
    // written only when both parts were applied.
    int checksum = Com_ConfigureChecksum((const char *)file, length);
    Com_ConfigureReleaseFile();
    Sys_RecordConfiguration(checksum, info);

    // Latched values take effect only when the renderer restarts. The calls made at the start pass
    // false and so do not queue this.
    if (fromMenu && Dvar_AnyLatchedValues())
        Cbuf_AddText(localClientNum, "vid_restart\n");
}

void Com_RunAutoConfigure(int localClientNum, const SysInfo *info)
{
    const Dvar *recommendedSet = Dvar_RegisterBool("com_recommendedSet", false, DVAR_ARCHIVE, "Use recommended settings");
    // Without the recommended set the table is applied straight away, and the question about a
    // changed table is not asked.
    if (!recommendedSet->current.enabled || Com_HasConfigureFileChanged())
    {
        Com_AutoConfigure(localClientNum, false, info);
        Dvar_SetBool(recommendedSet, true);
    }
    // After a configuration just above, the stored values are the present ones, so this test finds
    // no change and the work is not done twice.
    if (Sys_HasComputerChanged(info))
        Com_AutoConfigure(localClientNum, false, info);
}

void Sys_SetInfoQuestionHook(SysInfoQuestionFn hook)
{
    sys_infoQuestionHook = hook;
}

// ---------------------------------------------------------------------------
// OS folder services

bool Sys_GetShellFolder(int folderId, char *buffer)
{
    // The buffer must hold MAX_PATH characters. It is empty on each failing return, so callers can
    // test either the result or the text.
    buffer[0] = 0;
    // A user folder of its own (a portable install, a test run) stands in
    // for the shell's per-user folders.
    const char *own = getenv(SYS_USER_FOLDER_VARIABLE);
    const char *below = folderId == CSIDL_PERSONAL       ? "\\Documents"
                        : folderId == CSIDL_LOCAL_APPDATA ? "\\AppData\\Local"
                                                          : nullptr;
    if (own && own[0] && below)
    {
        // The terminator needs a place too, so a combined length of MAX_PATH is already too long.
        // The folder "D:\Play" with the documents id gives "D:\Play\Documents".
        if (strlen(own) + strlen(below) >= MAX_PATH)
            return false;
        Com_sprintf(buffer, MAX_PATH, "%s%s", own, below);
        SHCreateDirectoryExA(nullptr, buffer, nullptr);
        return true;
    }
    // The create flag has Windows make the folder if it does not exist yet.
    if (SHGetFolderPathA(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK)
    {
        buffer[0] = 0;
        return false;
    }
    return buffer[0] != 0;
}

bool Sys_GetDocumentsFolder(char *buffer)
{
    return Sys_GetShellFolder(CSIDL_PERSONAL, buffer);
}

bool Sys_GetLocalAppDataFolder(char *buffer)
{
    return Sys_GetShellFolder(CSIDL_LOCAL_APPDATA, buffer);
}

bool Sys_RemoveDirectoryTree(const char *folder)
{
    size_t len = strlen(folder);
    bool endsInSeparator = len && (folder[len - 1] == '\\' || folder[len - 1] == '/');
    char search[MAX_PATH * 2];
    Com_sprintf(search, sizeof(search), endsInSeparator ? "%s*" : "%s\\*", folder);

    bool removed = true;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(search, &data);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            // The folder itself and its parent are listed among the entries; following them would
            // leave the tree or never end. The continue goes on to the loop's condition, which
            // fetches the next entry.
            if (!strcmp(data.cFileName, ".") || !strcmp(data.cFileName, ".."))
                continue;
            char path[MAX_PATH * 2];
            Com_sprintf(path, sizeof(path), endsInSeparator ? "%s%s" : "%s\\%s", folder, data.cFileName);
            // A directory is emptied by the same function before it goes, since Windows removes
            // only empty ones. The first failure ends the loop at this level and at those above.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removed = Sys_RemoveDirectoryTree(path);
            else
                removed = DeleteFileA(path) != 0;
        } while (removed && FindNextFileA(find, &data));
        // The search handle must be closed before the folder can be removed.
        FindClose(find);
    }
    // Even after a failure the folder is tried, so that an empty one goes.
    if (!RemoveDirectoryA(folder))
        removed = false;
    return removed;
}

const char *Sys_GetExeDirectory()
{
    static char exeDirectory[MAX_PATH];
    static bool computed;
    if (!computed)
    {
        DWORD n = GetModuleFileNameA(nullptr, exeDirectory, sizeof(exeDirectory));
        // A result equal to the buffer's size means that the path was cut off. That counts as a
        // failure, and the directory stays empty.
        if (n == 0 || n >= sizeof(exeDirectory))
            exeDirectory[0] = 0;
        char *cut = nullptr;
        for (char *p = exeDirectory; *p; ++p)
        {
            // The last separator found is where the text is cut: "C:\Games\run.exe" leaves
            // "C:\Games", and "C:\run.exe" leaves "C:".
            if (*p == '\\' || *p == '/' || *p == ':')
                cut = p;
        }
        if (cut)
            *cut = 0;
        computed = true;
    }
    return exeDirectory;
}

char *Sys_GetClipboardData()
{
    char *copy = nullptr;
    if (!OpenClipboard(nullptr))
        return nullptr;
    HANDLE handle = GetClipboardData(CF_TEXT);
    if (handle)
    {
        if (const char *text = (const char *)GlobalLock(handle))
        {
            // Only the first line is taken, and a backspace ends it too. Text that starts with one
            // of these gives an empty string, not null.
            size_t len = strcspn(text, "\n\r\b");
            // The copy belongs to the caller, since the clipboard's own memory may be used only
            // while it is locked.
            copy = (char *)Z_Malloc((int)len + 1);
            memcpy(copy, text, len);
            copy[len] = 0;
            GlobalUnlock(handle);
        }
    }
    // Reached on every path after a successful open; other programs cannot open the clipboard
    // until it is closed.
    CloseClipboard();
    return copy;
}
