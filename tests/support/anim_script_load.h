// Loading a player animation script the way a level start does, for the
// tests, the fuzz program and the benchmarks: a file system of its own that
// holds the script as the loose file "mp/playeranim.script" of main_shared
// with the player animation types, the "multiplayer" tree of the names the
// caller gives (each animation served from memory: the timeless "void" one
// unless the caller serves another), a
// fresh server script instance loading its trees, and a record of the parsed
// script for the global pointer. Load() answers the drop error's text or ""
// when the script loaded; Sound() what a loaded record holds is in range.
#pragma once

#include <windows.h>

#include <string.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "core/core.h"
#include "gameshared/animscript/bg_animscript.h"
#include "gameshared/weapon/bg_weapons.h"
#include "script/scr_compiler_local.h"
#include "server/server.h"
#include "tests/support/scr_damage_common.h"
#include "tests/support/scr_xanim_void.h"
#include "tests/support/test_files.h"

namespace animscriptload
{
const int kInst = SCRIPTINSTANCE_SERVER;
const char kScriptPath[] = "mp/playeranim.script";

inline void *AllocLow(int size)
{
    return Hunk_AllocLowAlign(32, size);
}

// A sound alias list of nobody's: the callback answers its address for every
// name, so that a command's sound can be told from none.
inline SoundAliasList *FakeSoundAlias(const char *)
{
    static char alias[4];
    return reinterpret_cast<SoundAliasList *>(alias);
}

// The animation files the tree's loader is served: those given by name, any
// other as the timeless "void" animation (looping for "void_loop"), so that
// no load looks for files or warns.
inline std::map<std::string, std::string> &ServedAnims()
{
    static std::map<std::string, std::string> served;
    return served;
}

inline int ReadServedAnim(const char *path, void **buffer)
{
    static const std::string once = aw::WriteAnim(aw::AnimFile());
    static const std::string looped = []
    {
        aw::AnimFile file;
        file.looping = true;
        return aw::WriteAnim(file);
    }();
    std::string bytes;
    if (strncmp(path, "xanim/", 6) != 0)
    {
        *buffer = nullptr;
        return -1;
    }
    const auto served = ServedAnims().find(path + 6);
    if (served != ServedAnims().end())
        bytes = served->second;
    else if (!animmantle::FileFor(path, &bytes))
        bytes = strcmp(path, "xanim/void_loop") == 0 ? looped : once;
    char *copy = new char[bytes.size() + 1];
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    *buffer = copy;
    return (int)bytes.size();
}

inline void FreeServedAnim(void *buffer)
{
    delete[] static_cast<char *>(buffer);
}

// A console sink for the programs that run many loads.
inline void DiscardConsole(const char *) {}

class Env
{
public:
    // The default game's player animation types unless others are given.
    void Start(const std::string &animTypes = "none rifle smg pistol shotgun grenade flamethrower revivee sniper "
                                              "briefcase\n")
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        Scr_ClearStringTableOpenMarks();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        com_errorEntered = 0;
        if (!Dvar_FindVar("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, DVAR_WRITE_PROTECTED, "Enables loading data from fast files.");
        if (!Dvar_FindVar("sv_running"))
            Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
        savedFastFile = Dvar_GetBool("useFastFile");
        Dvar_SetBool(Dvar_FindVar("useFastFile"), false);
        static int counter;
        root = testfiles::WorkingFolder() + "\\animscriptload_" + std::to_string(GetCurrentProcessId()) + "_" +
               std::to_string(++counter);
        testfiles::RemoveTree(root);
        testfiles::MakeFolders(root + "\\base\\main");
        testfiles::MakeFolders(root + "\\base\\main_shared\\mp");
        testfiles::MakeFolders(root + "\\base\\main_shared\\animtrees");
        testfiles::MakeFolders(root + "\\appdata");
        testfiles::WriteWholeFile(root + "\\base\\main\\fileSysCheck.cfg", "// the game runs from its own folder\n");
        testfiles::WriteWholeFile(root + "\\base\\main_shared\\mp\\playeranimtypes.txt", animTypes);
        StartFileSystem();
        Com_InitHunkMemoryOfSize(16 << 20);
        XAnimSetKeepNames(true);
        ServedAnims().clear();
        XAnim_SetFileHooks(ReadServedAnim, FreeServedAnim);
        data.reset(new PlayerAnimScriptData());
        BG_LoadPlayerAnimTypes();
        lowMark = Hunk_GetLowMark();
    }

    void Stop()
    {
        EndLoad();
        XAnimSetKeepNames(false);
        scrxanim::UseFileSystem();
        ServedAnims().clear();
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        Dvar_SetBool(Dvar_FindVar("useFastFile"), savedFastFile);
        Scr_ClearStringTableOpenMarks();
        StopFileSystem();
        testfiles::RemoveTree(root);
        scr_errorJump[kInst] = nullptr;
        globalScriptData = nullptr;
        data.reset();
    }

    // The script and the tree of the names it may play.
    void Write(const std::string &script, const std::set<std::string> &treeNames)
    {
        testfiles::WriteWholeFile(root + "\\base\\main_shared\\mp\\playeranim.script", script);
        std::string tree;
        for (const std::string &name : treeNames)
            tree += name + "\n";
        WriteTree(tree);
    }

    void WriteTree(const std::string &tree)
    {
        testfiles::WriteWholeFile(root + "\\base\\main_shared\\animtrees\\multiplayer.atr", tree);
    }

    // A fresh server script instance that compiles and loads its trees, as
    // a level start begins.
    void BeginFreshLoad()
    {
        EndLoad();
        Hunk_ClearTempMemoryHigh();
        Hunk_ResetLowToMark(lowMark);
        scrdamagecommon::ResetInstance(kInst);
        scr_errorJump[kInst] = nullptr;
        Scr_ForgetLoadTables(kInst);
        Scr_ClearCanonicalIds(kInst);
        Scr_BeginCompile(kInst);
        Scr_ForgetAnimTrees(kInst);
        Scr_BeginLoadAnimTrees(0, kInst);
        loading = true;
    }

    // A fresh record and server script instance, compiling and loading its
    // trees as in a level start, then the load of the level's script.
    std::string Load(const char *levelName = "test_level")
    {
        BeginFreshLoad();
        *data = PlayerAnimScriptData();
        data->callbacks.soundAlias = FakeSoundAlias;
        globalScriptData = data.get();
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            BG_LoadPlayerAnimScript(levelName);
        }
        else
        {
            com_errorEntered = 0;
            Cmd_ResetArgStacks();
            message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
        }
        lastLoadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Com_ResetParseSessions();
        return message;
    }

    // What a load costs beside its parsing: a fresh instance as in Load, one
    // reference of each name to the "multiplayer" tree and the tree's build.
    // The seconds of the references and the build; -1 when the build failed.
    double TreeOnly(const std::set<std::string> &names)
    {
        BeginFreshLoad();
        std::vector<uint32_t> placeholders(names.size());
        double seconds = -1;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            const auto start = std::chrono::steady_clock::now();
            size_t i = 0;
            for (const std::string &name : names)
                Scr_AddPlayerAnimReference(name.c_str(), &placeholders[i++], 0);
            Scr_PrecacheAnimTrees(kInst, AllocLow, 0, false);
            if (Scr_FindAnimTree("multiplayer"))
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        else
        {
            com_errorEntered = 0;
            Com_ResetParseSessions();
        }
        return seconds;
    }

    // What a load's read of the script's file costs: the seconds of reading
    // it as the load does; -1 when it could not be read.
    double ReadOnly()
    {
        void *buffer = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const int size = FS_ReadFile(kScriptPath, &buffer);
        if (buffer)
            FS_FreeFile(buffer);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return size < 0 ? -1 : seconds;
    }

    // The time the last Load spent in the loader alone.
    double lastLoadSeconds = 0;

    PlayerAnimScriptData &Data() { return *data; }

private:
    // A file system over root; the settings it found come back at the stop,
    // for the file systems of later tests.
    void StartFileSystem()
    {
        FS_Shutdown();
        saved.clear();
        for (const char *name : kDvars)
        {
            const bool exists = Dvar_FindVar(name) != nullptr;
            saved.push_back({exists, exists ? Dvar_GetVariantString(name) : ""});
        }
        const std::string base = root + "\\base";
        const std::string appData = root + "\\appdata";
        const char *const values[] = {base.c_str(), base.c_str(), appData.c_str(), "", "", "", "0", "0", "0", "0", "0"};
        for (size_t i = 0; i < sizeof(kDvars) / sizeof(kDvars[0]); ++i)
            Dvar_SetFromStringByName(kDvars[i], values[i], DVAR_SOURCE_INTERNAL);
        FS_InitFilesystem();
    }

    void StopFileSystem()
    {
        FS_Shutdown();
        for (size_t i = 0; i < saved.size(); ++i)
        {
            if (saved[i].first)
                Dvar_SetFromStringByName(kDvars[i], saved[i].second.c_str(), DVAR_SOURCE_INTERNAL);
        }
    }

    static constexpr const char *kDvars[] = {"fs_basepath", "fs_homepath",  "fs_localAppData", "fs_cdpath",
                                             "fs_basegame", "fs_game",      "fs_usedevdir",    "fs_restrict",
                                             "fs_debug",    "fs_copyfiles", "loc_language"};

    void EndLoad()
    {
        if (!loading)
            return;
        loading = false;
        Scr_EndCompile(kInst);
        Scr_EndLoadAnimTrees(kInst);
        Scr_ForgetAnimTrees(kInst);
    }

    std::string root;
    std::vector<std::pair<bool, std::string>> saved;   // existed, value
    bool savedFastFile = false;
    bool loading = false;
    int lowMark = 0;
    std::unique_ptr<PlayerAnimScriptData> data;
};

// Empty when a refusal is one of the loader's: a parse error
// "<function>: <text>: (mp/playeranim.script, line n)" with n from 1 to
// lines + 1, an animation the tree lacks, or a missing tree.
inline std::string CheckRefusal(const std::string &message, int lines)
{
    std::string text = message;
    if (!text.empty() && text[0] == '\x15')
        text.erase(0, 1);
    // The text of a parse error may hold any byte (the token it quotes may be
    // a quoted string over several lines), so only its ends are read.
    static const char kWhere[] = ": (mp/playeranim.script, line ";
    const size_t where = text.rfind(kWhere);
    if (text.rfind("BG_", 0) == 0 && where != std::string::npos && text.find(": ") < where && text.back() == ')')
    {
        const std::string digits =
            text.substr(where + sizeof(kWhere) - 1, text.size() - 1 - (where + sizeof(kWhere) - 1));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            return "a parse error without its line: " + message;
        const long line = strtol(digits.c_str(), nullptr, 10);
        if (line < 1 || line > lines + 1)
            return "a parse error at line " + digits + " of a text of " + std::to_string(lines) + " lines";
        return "";
    }
    static const std::string kTreeStart = "animation '", kTreeEnd = "' not defined in anim tree 'multiplayer'";
    if (text.size() > kTreeStart.size() + kTreeEnd.size() && text.rfind(kTreeStart, 0) == 0 &&
        text.compare(text.size() - kTreeEnd.size(), kTreeEnd.size(), kTreeEnd) == 0)
        return "";
    if (text == "Could not find animation tree 'multiplayer'")
        return "";
    return "refused with an unknown message: " + message;
}

// Empty when every count, index and pointer of a loaded record is in range.
inline std::string CheckSound(const PlayerAnimScriptData &d)
{
    if (d.numAnimations < 0 || d.numAnimations > ANIM_MAX_ANIMATIONS)
        return "animation count " + std::to_string(d.numAnimations);
    if (d.numScriptItems < 0 || d.numScriptItems > ANIM_MAX_ITEMS)
        return "item count " + std::to_string(d.numScriptItems);
    const PlayerAnimItemList *lists[] = {&d.scriptAnims[0][0], &d.scriptCannedAnims[0][0], &d.scriptStateChange[0][0],
                                         &d.scriptEvents[0]};
    const int counts[] = {ANIM_MT_COUNT, ANIM_MT_COUNT, 1, ANIM_ET_COUNT};
    for (int l = 0; l < 4; ++l)
    {
        for (int s = 0; s < counts[l]; ++s)
        {
            const PlayerAnimItemList &list = lists[l][s];
            if (list.count < 0 || list.count > ANIM_MAX_ITEMS_PER_SCRIPT)
                return "a script of " + std::to_string(list.count) + " items";
            for (int i = 0; i < list.count; ++i)
            {
                const PlayerAnimItem *item = list.items[i];
                if (item < d.scriptItems || item >= d.scriptItems + d.numScriptItems)
                    return "an item outside the used pool";
                if (item->numConditions < 0 || item->numConditions > ANIM_MAX_CONDITIONS_PER_ITEM)
                    return "an item of " + std::to_string(item->numConditions) + " conditions";
                for (int c = 0; c < item->numConditions; ++c)
                {
                    if (item->conditions[c].index < 0 || item->conditions[c].index >= ANIM_COND_COUNT)
                        return "condition " + std::to_string(item->conditions[c].index);
                }
                if (item->numCommands < 0 || item->numCommands > ANIM_MAX_COMMANDS_PER_ITEM)
                    return "an item of " + std::to_string(item->numCommands) + " commands";
                for (int c = 0; c < item->numCommands; ++c)
                {
                    const PlayerAnimItemCommand &command = item->commands[c];
                    for (int p = 0; p < 2; ++p)
                    {
                        if (command.bodyPart[p] < ANIM_BP_UNUSED || command.bodyPart[p] > ANIM_BP_BOTH)
                            return "body part " + std::to_string(command.bodyPart[p]);
                        if (command.bodyPart[p] &&
                            (command.animIndex[p] < 0 || command.animIndex[p] >= d.numAnimations))
                            return "animation index " + std::to_string(command.animIndex[p]);
                    }
                }
            }
        }
    }
    return "";
}
}   // namespace animscriptload
