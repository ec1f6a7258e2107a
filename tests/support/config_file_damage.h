// Damaged configuration files for the seeded mutation test and the long fuzz
// runs of the command layer's file road: the start-up's configuration files
// ("default.cfg", "language.cfg" and a user's, which executes a fourth) as a
// mod ships them, one damage each from a stream of its own (cuts, odd bytes,
// separators, quotes and comments, commands that execute files or dvars,
// lines past the line limit, runs of tokens past the argument pool's, lines
// repeated), run through the start-up's executions on a file system of its
// own, and the check that the command layer and every dvar came out sound.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/com_main.h"
#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "core/sys_console.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tests/support/text_file_damage.h"

namespace cfgdamage
{
// The files of one case, as the start-up reads them: paths under main_shared.
enum
{
    FILE_DEFAULT,
    FILE_LANGUAGE,
    FILE_USER,
    FILE_EXTRA,
    FILE_COUNT,
};
inline const char *const kFileNames[FILE_COUNT] = {"default.cfg", "language.cfg", "fz/user.cfg", "fz/extra.cfg"};
// The stream name of each file's damage.
inline const char *const kStreamNames[FILE_COUNT] = {"default config", "language config", "user config",
                                                     "extra config"};
const char kUserConfig[] = "fz/user.cfg";

// Commands, separators, quotes and comments on lines and across them, every
// kind of set, dvars registered and read back, an execution of a dvar's text
// and of another file, and a wait.
inline std::string SampleFile(int file)
{
    switch (file)
    {
    case FILE_DEFAULT:
        return "// the settings every player starts from\n"
               "set fz_name \"Varnhold player\"\n"
               "seta fz_sensitivity 5.5\r\n"
               "sets fz_server \"a server\"; setu fz_user 1\n"
               "dvar_int fz_limit 12 0 64\n"
               "dvar_float fz_scale 0.5 0 2\n"
               "dvar_bool fz_flag 1\n"
               "set fz_script \"set fz_count 3; set fz_more 4\"\n"
               "vstr fz_script\n"
               "toggle fz_flag\n"
               "reset fz_scale\n"
               "setfromdvar fz_copy fz_name\n"
               "/* a block comment\n"
               "   over two lines */ set fz_after_block 1\n"
               "set fz_quoted \"semi;colon\" // a trailing comment\n"
               "exec fz/extra\n"
               "wait\n"
               "set fz_waited 1\n";
    case FILE_LANGUAGE:
        return "seta loc_language 0\n"
               "set fz_language \"english\"\n";
    case FILE_USER:
        return "bind w +forward\n"
               "seta fz_user_a 1; seta fz_user_b \"two words\"\n"
               "set fz_read_only 99\n"
               "set fz_protected 99\n"
               "fz_limit 70\n"
               "exec fz/extra.cfg\n"
               "wait 2; set fz_user_done 1\n";
    default:
        return "set fz_extra 1\n"
               "fz_scale -3\n"
               "fz_limit 40\n"
               "set fz_escaped \"a \\\"quoted\\\" word\"\n";
    }
}

// Texts that make a configuration interesting where they land.
inline const char *const kInserts[] = {
    "\"", ";", "\n", "\r", " ", "\t", "//", "/*", "*/", "\\\"", "\"\"", "p0 ", "p0",
    "exec fz/extra\n", "exec default\n", "exec fz/user.cfg\n", "exec language;exec language\n",
    "exec ../default.cfg\n", "exec fz\\extra\n", "exec config.cfg\n", "exec\n", "exec a b\n",
    "vstr fz_script\n", "vstr fz_name\n", "vstr fz_limit\n", "vstr\n", "vstr nothing_here\n",
    "set fz_script \"exec fz/extra\"\n", "set fz_script \"vstr fz_name\"\n",
    "wait 5\n", "wait -1\n", "wait 2147483647\n", "wait 0\n",
    "set\n", "set fz_name\n", "set 1bad value\n", "set fz_name \"\n", "seta \"\" x\n",
    "toggle fz_name\n", "toggle fz_limit 1 2 3\n", "reset fz_nothing\n", "reset fz_limit\n",
    "setfromdvar fz_limit fz_name\n", "setfromdvar fz_name fz_name\n", "setfromlocString fz_name FZ_TEXT\n",
    "dvar_int fz_limit 5 10 0\n", "dvar_int fz_new 2147483647 -2147483648 2147483647\n",
    "dvar_float fz_scale nan 0 1\n", "dvar_float fz_scale 1e39 -1e39 1e39\n", "dvar_bool fz_name 1\n",
    "fz_limit -2147483648\n", "fz_limit 1e10\n", "fz_scale inf\n", "fz_scale 1e-45\n", "fz_flag 7\n",
    "fz_read_only 5\n", "useFastFile 1\n", "set useFastFile 1\n", "seta fs_game mods/other\n",
    "restoreDvars\n", "dvarlist fz\n", "cmdlist\n", "unknown_command with args\n", "-attack\n", "+attack\n",
};

// The tokens of one long line: more than the argument pool holds.
inline std::string ManyTokens(testrandom::Random &rng)
{
    std::string line = "set fz_tokens";
    for (uint32_t n = 400 + rng.Below(400); n > 0; --n)
        line += rng.Below(3) ? " t" : " \"q q\"";
    return line + "\n";
}

// One damaged copy of good.
inline std::string Damage(testrandom::Random &rng, const std::string &good)
{
    std::string bytes = good;
    const uint32_t kind = rng.Below(8);
    if (textdamage::CommonEdit(rng, bytes, kind, kInserts, 3))
        return bytes;
    switch (kind)
    {
    case 4:   // a line past the line limit, its rest read as the next command
    {
        std::string line = rng.Below(2) ? "set fz_long " : "";
        line += std::string(CMD_MAX_LINE - 64 + rng.Below(4096), rng.Below(2) ? 'x' : ' ');
        if (rng.Below(2))
            line += "; set fz_after_long 1";
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1), line);
        break;
    }
    case 5:   // more tokens than the argument pool holds
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1), ManyTokens(rng));
        break;
    case 6:   // a token longer than the text pool
        bytes.insert(rng.Below((uint32_t)bytes.size() + 1),
                     "set fz_huge \"" + std::string(CMD_TEXT_POOL_SIZE + rng.Below(4096), 'h') + "\"\n");
        break;
    default:   // the lines repeated
    {
        const std::string body = bytes;
        for (uint32_t n = 1 + rng.Below(4); n > 0; --n)
            bytes += body;
        break;
    }
    }
    return bytes;
}

// Dvars registered before the files run with protections that no command of
// a file may pass: they keep their values.
struct Protected
{
    const char *name;
    uint16_t flags;
    int value;
};
inline const Protected kProtected[] = {
    {"fz_read_only", DVAR_READ_ONLY, 7},
    {"fz_protected", DVAR_WRITE_PROTECTED, 8},
};

inline std::string &Console()
{
    static std::string text;
    return text;
}
inline void KeepConsole(const char *text)
{
    if (Console().size() < (1u << 20))
        Console() += text;
}

// The frames the buffer's rest runs for after the start-up's files.
constexpr int kFrames = 64;

inline bool g_sentinelRan;
inline void Sentinel_f()
{
    g_sentinelRan = true;
}

// A fresh command layer, dvar table and file system over root (its "base"
// folder with main and main_shared, and "appdata"), as the start-up has them
// before its configuration files run: the fast files off, as a mod's loose
// files are read.
inline void Restart(const std::string &root)
{
    FS_Shutdown();
    Dvar_Shutdown();
    Dvar_Init();
    Cbuf_Init();
    Cmd_Init();
    // The buffer's wait count outlives the buffer: no wait of a case before.
    Cmd_ExecuteString(0, 0, "wait 0");
    static ConsoleCommand sentinelCmd;
    Cmd_AddCommand("fz_sentinel", Sentinel_f, &sentinelCmd);
    Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
    for (const Protected &p : kProtected)
        Dvar_RegisterInt(p.name, p.value, 0, 100, p.flags, "a dvar the files may not change");
    const std::string base = root + "\\base";
    Dvar_SetFromStringByName("fs_basepath", base.c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", base.c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_game", "", DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("loc_language", "0", DVAR_SOURCE_INTERNAL);
    modFolderOverride = 0;
    checksumFeed = 0;
    looseFileMarker = 0;
    FS_InitFilesystem();
}

// Writes the files of one case under root's main_shared: each damaged from
// its own stream of seed, or left good when the stream says so (at least one
// is damaged); all good when good.
inline bool WriteCase(const std::string &root, uint32_t seed, bool good)
{
    testrandom::Random pick = testrandom::Stream(seed, "config files");
    uint32_t damaged = good ? 0 : pick.Below((1u << FILE_COUNT) - 1) + 1;
    for (int file = 0; file < FILE_COUNT; ++file)
    {
        std::string text = SampleFile(file);
        if (damaged & (1u << file))
        {
            testrandom::Random rng = testrandom::Stream(seed, kStreamNames[file]);
            text = Damage(rng, text);
        }
        std::string path = root + "\\base\\main_shared\\" + kFileNames[file];
        for (char &c : path)
            c = c == '/' ? '\\' : c;
        if (!testfiles::WriteWholeFile(path, text))
            return false;
    }
    return true;
}

struct DvarCheck
{
    std::string problem;
};

inline void CheckOneDvar(const Dvar *dvar, void *data)
{
    std::string &problem = ((DvarCheck *)data)->problem;
    if (!problem.empty())
        return;
    const std::string what = std::string("dvar '") + (dvar->name ? dvar->name : "(null)") + "' ";
    // The registering commands take any token as a name, odd bytes and all,
    // and an empty name is one too: a look-up by it finds this record.
    if (!dvar->name || Dvar_FindVar(dvar->name) != dvar)
    {
        problem = what + "is not found by its name";
        return;
    }
    // A registration keeps the default it is given, whatever its domain (the
    // registering commands take default, minimum and maximum as written);
    // every later value is brought into the domain.
    if (!memcmp(&dvar->current, &dvar->reset, sizeof(dvar->current)))
        return;
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        if (*(const uint8_t *)&dvar->current.enabled > 1)
            problem = what + "holds a bool that is neither";
        break;
    case DVAR_TYPE_INT:
        if (dvar->current.integer < dvar->domain.integer.min || dvar->current.integer > dvar->domain.integer.max)
            problem = what + "is outside its domain: " + std::to_string(dvar->current.integer) + " of " +
                      std::to_string(dvar->domain.integer.min) + " to " + std::to_string(dvar->domain.integer.max);
        break;
    case DVAR_TYPE_FLOAT:
    case DVAR_TYPE_VEC2:
    case DVAR_TYPE_VEC3:
    case DVAR_TYPE_VEC4:
    {
        int n = dvar->type == DVAR_TYPE_FLOAT ? 1 : dvar->type - DVAR_TYPE_VEC2 + 2;
        for (int i = 0; i < n; ++i)
        {
            float v = dvar->current.vector[i];
            if (isnan(v) || v < dvar->domain.value.min || v > dvar->domain.value.max)
                problem = what + "is outside its domain: " + std::to_string(v) + " of " +
                          std::to_string(dvar->domain.value.min) + " to " + std::to_string(dvar->domain.value.max);
        }
        break;
    }
    case DVAR_TYPE_ENUM:
        if (dvar->current.integer < 0 || dvar->current.integer >= dvar->domain.enumeration.stringCount)
            problem = what + "is outside its list";
        break;
    case DVAR_TYPE_STRING:
        if (!dvar->current.string || strnlen(dvar->current.string, DVAR_MAX_STRING_LENGTH + 1) > DVAR_MAX_STRING_LENGTH)
            problem = what + "holds a text longer than a dvar keeps";
        break;
    case DVAR_TYPE_COLOR:
        break;
    default:
        problem = what + "has no type";
        break;
    }
}

// What is wrong after the files ran ("" when nothing): the command layer
// back at rest (no open file, no open argument level, both argument pools
// whole) after the buffer's rest ran for some frames, every dvar in its
// domain, and the dvars the files may not change as registered. A file may
// leave the buffer running for good (a dvar that executes itself after a
// wait runs once a frame, as such loops are written), so the frames are
// counted, not waited out; *stillRunning tells whether the buffer still had
// commands after them.
inline std::string Check(bool *stillRunning)
{
    if (Cmd_GetExecDepth() != 0)
        return "an executed file is still open: depth " + std::to_string(Cmd_GetExecDepth());
    if (cmd_args.nesting != -1 || sv_cmd_args.nesting != -1)
        return "an argument level is still open";
    g_sentinelRan = false;
    Console().clear();
    Cbuf_AddText(0, "fz_sentinel\n");
    const bool queued = Console().find("Cbuf_AddText: overflow") == std::string::npos;
    for (int frame = 0; frame < kFrames && !g_sentinelRan; ++frame)
        Cbuf_Execute(0, 0);
    *stillRunning = !g_sentinelRan || !queued;
    if (Cmd_GetExecDepth() != 0 || cmd_args.nesting != -1)
        return "the buffer's rest left the command layer open";
    // Both pools whole: as many arguments as a line may have, and one as
    // long as the text pool allows.
    std::string probe = "fz_probe";
    for (int i = 1; i < CMD_MAX_TOKENS - 1; ++i)
        probe += " a";
    Cmd_TokenizeString(probe.c_str());
    const int argc = Cmd_Argc();
    Cmd_EndTokenizedString();
    if (argc != CMD_MAX_TOKENS - 1)
        return "the argument pool lost room: " + std::to_string(argc) + " arguments";
    const std::string longArg(CMD_MAX_TEXT_POOL_USE - 1, 'p');
    Cmd_TokenizeString(longArg.c_str());
    const size_t kept = strlen(Cmd_Argv(0));
    Cmd_EndTokenizedString();
    if (kept != longArg.size())
        return "the text pool lost room: " + std::to_string(kept) + " characters kept";

    DvarCheck check;
    Dvar_ForEachDvar(CheckOneDvar, &check);
    if (!check.problem.empty())
        return check.problem;
    if (Dvar_GetBool("useFastFile"))
        return "a file turned the fast files on";
    for (const Protected &p : kProtected)
    {
        const Dvar *dvar = Dvar_FindVar(p.name);
        if (!dvar || dvar->type != DVAR_TYPE_INT || dvar->current.integer != p.value)
            return std::string("a file changed the protected dvar '") + p.name + "'";
    }
    return std::string();
}

struct Outcome
{
    std::string problem;   // "" when sound
    bool stillRunning = false;   // the buffer still had commands after the frames
};

// One case: the files of seed written under root, the command layer and
// file system started afresh, the start-up's configuration files executed
// and checked. A drop error is wrong too, since no command a file can run
// raises one. good: the sample files.
inline Outcome RunCase(const std::string &root, uint32_t seed, bool good = false)
{
    Outcome outcome;
    if (!WriteCase(root, seed, good))
    {
        outcome.problem = "the case's files could not be written";
        return outcome;
    }
    Restart(root);
    Sys_SetConsoleCapture(KeepConsole);
    Console().clear();
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Com_ExecStartupConfigs(0, kUserConfig);
        outcome.problem = Check(&outcome.stillRunning);
    }
    else
    {
        outcome.problem = std::string("an error was raised: ") + Com_GetErrorMessage();
        com_errorEntered = 0;
        Cmd_ResetArgStacks();
    }
    return outcome;
}
}   // namespace cfgdamage
