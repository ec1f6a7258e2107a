// How the programs in tools/ read their inputs and write their outputs, the
// same way in each: a read takes the whole file or fails with the reason (a
// folder is refused by name, as it opens on some systems and then reads
// nothing), and a write goes to "<out>.tmp" beside the target, is checked
// through the final flush and close and is only then renamed over it, so a
// failure leaves neither a half file nor an empty one. Plain C++ and the C
// library, for the build machine's programs and the target's alike.
#pragma once

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#endif

#include <string>

namespace toolfiles
{
inline bool IsFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR;
}

// Makes the folder unless it is there already (false when the name is taken
// by something that is not a folder, or the folder cannot be made).
inline bool MakeFolder(const std::string &path)
{
#ifdef _WIN32
    const int made = mkdir(path.c_str());
#else
    const int made = mkdir(path.c_str(), 0777);
#endif
    return made == 0 || (errno == EEXIST && IsFolder(path));
}

inline std::string Reason(int error)
{
    const char *text = strerror(error);
    return text && text[0] ? text : "error " + std::to_string(error);
}

// The whole file into bytes. False with "cannot read <what> '<path>':
// <reason>" (what: "the zone source", "data file", ...; may be empty).
inline bool ReadWhole(const std::string &path, std::string *bytes, std::string *error, const char *what = "")
{
    bytes->clear();
    const std::string failure = std::string("cannot read ") + what + (what[0] ? " '" : "'") + path + "': ";
    if (IsFolder(path))
    {
        *error = failure + "it is a folder, not a file";
        return false;
    }
    errno = 0;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
    {
        *error = failure + Reason(errno);
        return false;
    }
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes->append(chunk, got);
    const int readError = ferror(f) ? (errno ? errno : EIO) : 0;
    fclose(f);
    if (readError)
    {
        bytes->clear();
        *error = failure + Reason(readError);
        return false;
    }
    return true;
}

// The bytes as the file path, through "<path>.tmp". False with
// "cannot write '<path>': <reason>"; nothing is left behind then.
inline bool WriteWhole(const std::string &path, const std::string &bytes, std::string *error)
{
    if (IsFolder(path))
    {
        *error = "cannot write '" + path + "': it is a folder";
        return false;
    }
    const std::string temporary = path + ".tmp";
    errno = 0;
    FILE *f = fopen(temporary.c_str(), "wb");
    if (!f)
    {
        *error = "cannot write '" + path + "': " + Reason(errno);
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int writeError = ok ? 0 : errno;
    if (fflush(f) != 0 && ok)
    {
        ok = false;
        writeError = errno;
    }
    if (fclose(f) != 0 && ok)
    {
        ok = false;
        writeError = errno;
    }
    if (ok)
    {
        // Some systems rename over an existing file only once it is gone.
        remove(path.c_str());
        if (rename(temporary.c_str(), path.c_str()) != 0)
        {
            ok = false;
            writeError = errno;
        }
    }
    if (!ok)
    {
        remove(temporary.c_str());
        *error = "cannot write '" + path + "': " + Reason(writeError ? writeError : EIO);
    }
    return ok;
}

// The first argument that asks for the usage: "--help" or "-h".
inline bool AsksForHelp(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h"))
            return true;
    }
    return false;
}
}   // namespace toolfiles
