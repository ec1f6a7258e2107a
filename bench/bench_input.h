// Inputs of the benchmark programs: the source tree's data folder and the
// game folder, and whole files read from them. A benchmark whose input is
// missing has nothing to time: these end the program at once with exit code
// 2 and the path on the error stream, instead of timing an empty set.
//
// VARNHOLD_BENCH_DATA and VARNHOLD_BENCH_GAME, when set, stand in for the
// data folder and the game folder (the suite points one at a folder that
// does not exist to see a missing input fail the run).
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

[[noreturn]] inline void BenchInputMissing(const std::string &what)
{
    fflush(stdout);
    fprintf(stderr, "benchmark input missing: %s\n", what.c_str());
    fflush(stderr);
    exit(2);
}

inline bool BenchIsFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFDIR) != 0;
}

// A folder the benchmark reads; ends the program when it is not there.
inline std::string BenchRequireFolder(const std::string &path)
{
    if (!BenchIsFolder(path))
        BenchInputMissing("the folder \"" + path + "\"");
    return path;
}

// The source tree's data folder (zone descriptions, level scripts).
inline std::string BenchDataFolder()
{
    const char *set = getenv("VARNHOLD_BENCH_DATA");
    if (set && *set)
        return BenchRequireFolder(set);
    std::string here = __FILE__;
    return BenchRequireFolder(here.substr(0, here.find_last_of("/\\")) + "/../data");
}

#ifdef VRN_GAME_DIR
// The game folder the build writes (zones, configuration, weapon files).
inline std::string BenchGameFolder()
{
    const char *set = getenv("VARNHOLD_BENCH_GAME");
    return BenchRequireFolder(set && *set ? set : VRN_GAME_DIR);
}
#endif

// A whole file; ends the program when it cannot be read or is empty.
inline std::string BenchReadInput(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        BenchInputMissing("the file \"" + path + "\"");
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad() || text.str().empty())
        BenchInputMissing("the file \"" + path + "\" (unreadable or empty)");
    return text.str();
}
