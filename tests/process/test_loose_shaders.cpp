// The loose-file start of varnhold.exe, run twice from one game folder and one
// per-user folder: the first run compiles every shader of the code
// materials' techniques into the shader cache, the second takes them all
// from it and compiles none.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "renderer/material/r_code_techsets.h"
#include "tests/process/netrun_env.h"

namespace
{
const char kLooseRun[] = "allowdupe +set useFastFile 0 +set logfile 1 +set r_fullscreen 0 "
                         "+set r_customMode 640x480 +quit";

std::string StripLineComments(const std::string &text)
{
    return std::regex_replace(text, std::regex("//[^\n]*"), "");
}

// The vertex and pixel shader names of the techniques that the code
// materials' technique sets name, read from the run folder's own files
// (the loose programs live in main_shared).
void ShadersOfCodeMaterials(const std::string &main, std::set<std::string> *vertex, std::set<std::string> *pixel)
{
    std::set<std::string> techniques;
    std::regex entry("(?:\"[^\"]+\"\\s*:\\s*)+(\\w+)\\s*;");
    for (int i = 0; i < R_CodeMaterialTechniqueSetCount(); i++)
    {
        std::string text =
            StripLineComments(netrun::ReadText(main + "\\techsets\\" + R_CodeMaterialTechniqueSetName(i) + ".techset"));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
            techniques.insert((*it)[1]);
    }
    std::regex vs("vertexShader\\s+[0-9.]+\\s+(\\w+)");
    std::regex ps("pixelShader\\s+[0-9.]+\\s+(\\w+)");
    for (const std::string &technique : techniques)
    {
        std::string text = StripLineComments(netrun::ReadText(main + "\\techniques\\" + technique + ".tech"));
        std::smatch m;
        if (std::regex_search(text, m, vs))
            vertex->insert(m[1]);
        if (std::regex_search(text, m, ps))
            pixel->insert(m[1]);
    }
}

// The shader cache's folder somewhere below folder ("" when there is none).
std::string FindCacheFolder(const std::string &folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return "";
    std::string found;
    do
    {
        std::string name = data.cFileName;
        if (name == "." || name == ".." || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (name.compare(0, 11, "shadercache") == 0)
            found = folder + "\\" + name;
        else
            found = FindCacheFolder(folder + "\\" + name);
    } while (found.empty() && FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

// The cache's files with their last write times.
std::map<std::string, ULONGLONG> CacheFiles(const std::string &folder)
{
    std::map<std::string, ULONGLONG> files;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[data.cFileName] = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                    data.ftLastWriteTime.dwLowDateTime;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
}

size_t CountWithPrefix(const std::map<std::string, ULONGLONG> &files, const std::string &prefix)
{
    size_t n = 0;
    for (const auto &file : files)
        n += file.first.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Lines of a console log that report a content or shader problem. The
// network's "Couldn't allocate IP port" is not one: it shows when other runs
// of the suite hold the ports at the same time.
std::string ProblemLines(const std::string &log)
{
    std::string problems;
    std::regex problem("[^\n]*(ERROR|compilation failed|Undefined shader parameter|Couldn't|"
                       "compiler message|doesn't have a corresponding|is not specified|has no technique set)[^\n]*");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), problem); it != std::sregex_iterator(); ++it)
        if (it->str().find("Couldn't allocate IP port") == std::string::npos)
            problems += it->str() + "\n";
    return problems;
}
}   // namespace

TEST(LooseShaderRun, FirstRunCompilesEveryShaderSecondTakesThemFromTheCache)
{
    const std::string dir = netrun::MakeRunFolder("exe_loose_shaders");
    ASSERT_FALSE(dir.empty());
    const std::string exe = std::string(VRN_EXE_DIR) + "/varnhold.exe";
    std::set<std::string> vertexShaders;
    std::set<std::string> pixelShaders;
    ShadersOfCodeMaterials(dir + "\\main_shared", &vertexShaders, &pixelShaders);
    ASSERT_FALSE(vertexShaders.empty());
    ASSERT_FALSE(pixelShaders.empty());

    PROCESS_INFORMATION first = netrun::Start(exe, kLooseRun, dir, dir + "\\first.txt");
    EXPECT_EQ(netrun::Finish(&first, 180000), 0u) << netrun::ReadText(dir + "\\first.txt");
    std::string log = netrun::ConsoleLog(dir);
    EXPECT_EQ(ProblemLines(log), "");

    // Each shader compiled once, for its stage, into a cache file of its own
    // (no two of our shaders assemble to the same text).
    const std::string cache = FindCacheFolder(dir + "\\user");
    ASSERT_FALSE(cache.empty()) << "no shader cache below the per-user folder";
    std::map<std::string, ULONGLONG> compiled = CacheFiles(cache);
    EXPECT_EQ(CountWithPrefix(compiled, "vs_main_"), vertexShaders.size());
    EXPECT_EQ(CountWithPrefix(compiled, "ps_main_"), pixelShaders.size());
    EXPECT_EQ(compiled.size(), vertexShaders.size() + pixelShaders.size());

    // Later than the file system's time resolution, so that a rewrite shows.
    Sleep(50);
    PROCESS_INFORMATION second = netrun::Start(exe, kLooseRun, dir, dir + "\\second.txt");
    EXPECT_EQ(netrun::Finish(&second, 180000), 0u) << netrun::ReadText(dir + "\\second.txt");
    EXPECT_EQ(ProblemLines(netrun::ConsoleLog(dir)), "");
    std::map<std::string, ULONGLONG> after = CacheFiles(cache);
    EXPECT_EQ(after, compiled) << "the second run compiled shaders again";
}
