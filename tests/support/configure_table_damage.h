// Damaged automatic-configuration tables ("configure.csv") for the seeded
// mutation test and the long fuzz runs: a sample table of processor and
// graphics rows, one damage at a time (cuts, odd bytes, separators, long
// fields, many columns, numbers out of range, lines repeated), and one case
// run through the start-up's automatic configuration on a command layer,
// dvar table and file system of its own. A table either configures the
// machine or stops the program with the table's own fatal message.
#pragma once

#include <windows.h>

#include <string.h>

#include <string>

#include "core/core.h"
#include "tests/support/config_file_damage.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace configuredamage
{
inline std::string SampleTable()
{
    return "# processor rows\r\n"
           "cpu ghz,sys mb,cz_cpuRow,cz_quality,r_cz_texture\r\n"
           "0,128,base,low,0\r\n"
           "\r\n"
           "2.0,512,a512,medium,1\r\n"
           "2.0,1024,a1024,medium,1\r\n"
           ",,,,\r\n"
           "2.4,512,b,high,2\r\n"
           "3.0,2048,c,extra,3\r\n"
           "gpu,cz_gpuRow,cz_shadows\r\n"
           "# graphics rows\r\n"
           "Radeon X1,x1,0\r\n"
           "GeForce 7,g7,1\r\n"
           "8800 GT?,g8800gt,1\r\n"
           "*,any,0\r\n";
}

inline const char *const kInserts[] = {
    ",",       ",,",     "\n", "\r\n", "\"",    "#",      "//",  "*",           "?",       "**?*",  "gpu\n", "gpu,",
    "cpu ghz", "sys mb", "-1", "64",   "1e308", "-1e308", "nan", "99999999999", "0,128\n", "*,x\n", "\t",    " ",
};

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    const uint32_t kind = rng.Below(7);
    if (textdamage::CommonEdit(rng, bytes, kind, kInserts, 4))
        return bytes;
    switch (kind)
    {
    case 4:   // a field longer than a token, a name or a pattern holds
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1),
                     std::string(20 + rng.Below(2500), (char)('a' + rng.Below(26))));
        break;
    case 5:   // a line of many columns
    {
        std::string line = rng.Below(2) ? "cpu ghz,sys mb" : "0,128";
        for (uint32_t n = 1 + rng.Below(100); n > 0; --n)
            line += ",c" + std::to_string(rng.Below(1000));
        bytes.insert(rng.Below(2) ? 0 : bytes.size(), line + "\n");
        break;
    }
    default:   // a line repeated many times
        textdamage::RepeatLine(rng, bytes, 200);
        break;
    }
    return bytes;
}

inline int AnswerYes(const char *, const char *)
{
    return IDYES;
}

// The machine of a case: one of a few speeds, memories and cards.
inline SysInfo Machine(testrandom::Random &rng)
{
    SysInfo info;
    memset(&info, 0, sizeof(info));
    const double speeds[] = {0.5, 2.0, 2.4, 3.0, 8.0};
    const int memories[] = {64, 512, 1016, 2048, 1 << 20};
    const char *const cards[] = {"ATI Radeon X1950 Pro", "NVIDIA GeForce 8800 GT", "NVIDIA GeForce 7900", "Unknown"};
    info.configureGHz = info.cpuGHz = speeds[rng.Below(5)];
    info.sysMB = memories[rng.Below(5)];
    info.logicalCpuCount = info.physicalCpuCount = 1;
    I_strncpyz(info.gpuDescription, cards[rng.Below(4)], sizeof(info.gpuDescription));
    return info;
}

// How every refusal of the table begins.
inline const char kRefusal[] = ERR_LITERAL_MARKER "configure.csv: ";

struct Outcome
{
    bool configured = false;
    std::string problem;   // "" when sound
    std::string message;   // the fatal error's, when refused
};

// One case: the table written under root's main_shared, the command layer,
// dvars and file system started afresh, and the start-up's automatic
// configuration run for the case's machine. Sound: it configures, or stops
// with a fatal error of the table's own ("configure.csv: ..."); either way
// the parse session is closed.
inline Outcome RunCase(const std::string &root, const std::string &table, testrandom::Random &rng)
{
    Outcome outcome;
    if (!testfiles::WriteWholeFile(root + "\\base\\main_shared\\configure.csv", table))
    {
        outcome.problem = "the table could not be written";
        return outcome;
    }
    cfgdamage::Restart(root);
    Sys_RegisterInfoDvars();
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    Sys_SetInfoQuestionHook(AnswerYes);
    const SysInfo info = Machine(rng);
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Com_RunAutoConfigure(0, &info);
        outcome.configured = true;
    }
    else
    {
        outcome.message = Com_GetErrorMessage();
        const int code = Com_GetLastErrorCode();
        com_errorEntered = 0;
        Cmd_ResetArgStacks();
        if (code != ERR_FATAL)
            outcome.problem = "an error other than the table's fatal one: " + outcome.message;
        else if (outcome.message.compare(0, strlen(kRefusal), kRefusal) != 0)
            outcome.problem = "a fatal error not of the table: " + outcome.message;
    }
    Sys_SetInfoQuestionHook(nullptr);
    if (outcome.problem.empty() && Com_GetParseThreadInfo()->parseInfoNum != 0)
        outcome.problem = "the parse session was left open";
    return outcome;
}
}   // namespace configuredamage
