// Small file helpers shared by the tests and benchmarks: folders, whole-file
// reads and writes, tree copies and removal. They report failure by their result, so a
// test wraps them in its own assertion and a benchmark may use them too.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>

namespace testfiles
{
// The process's current folder.
inline std::string WorkingFolder()
{
    char folder[MAX_PATH];
    DWORD len = GetCurrentDirectoryA(sizeof(folder), folder);
    return len && len < sizeof(folder) ? std::string(folder) : std::string(".");
}

// Creates every folder of path (separators '\\' or '/'), the last one too;
// folders that already exist are left as they are.
inline void MakeFolders(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i == path.size() || path[i] == '\\' || path[i] == '/')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
}

// Removes a folder and all below it, read-only files included.
inline void RemoveTree(const std::string &path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
            {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

// Copies a folder and all below it into another, making its folders; false
// when the source cannot be read or a file does not copy (the rest is still
// copied).
inline bool CopyTree(const std::string &from, const std::string &to)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do
    {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            MakeFolders(to + "\\" + name);
            ok = CopyTree(from + "\\" + name, to + "\\" + name) && ok;
        }
        else
            ok = CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return ok;
}

inline bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes text byte for byte, creating the folders of path first. False where
// the file does not open; written (if given) receives the bytes written.
inline bool WriteWholeFile(const std::string &path, const std::string &text, size_t *written = nullptr)
{
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        MakeFolders(path.substr(0, slash));
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    size_t count = fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    if (written)
        *written = count;
    return true;
}

// Reads a whole file in the given fopen mode; false (text untouched) where it
// does not open.
inline bool ReadFileInMode(const std::string &path, const char *mode, std::string *text)
{
    FILE *f = fopen(path.c_str(), mode);
    if (!f)
        return false;
    text->clear();
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0)
        text->append(chunk, got);
    fclose(f);
    return true;
}

// Byte for byte.
inline bool ReadWholeFile(const std::string &path, std::string *text)
{
    return ReadFileInMode(path, "rb", text);
}

// Byte for byte; empty where the file does not open.
inline std::string ReadWholeFile(const std::string &path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

// In text mode, so line ends read as '\n'; empty where the file does not open.
inline std::string ReadTextFile(const std::string &path)
{
    std::string text;
    ReadFileInMode(path, "rt", &text);
    return text;
}

// Sets the file's last write time (or last access time) the given seconds
// before now; false when it cannot be set.
inline bool SetTimeAgo(const std::string &path, int seconds, bool written)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time;
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= (ULONGLONG)seconds * 10000000ull;
    FILETIME ago;
    ago.dwLowDateTime = time.LowPart;
    ago.dwHighDateTime = time.HighPart;
    bool set = SetFileTime(file, nullptr, written ? nullptr : &ago, written ? &ago : nullptr) != 0;
    CloseHandle(file);
    return set;
}

inline bool SetWrittenAgo(const std::string &path, int seconds)
{
    return SetTimeAgo(path, seconds, true);
}

inline bool SetReadAgo(const std::string &path, int seconds)
{
    return SetTimeAgo(path, seconds, false);
}
} // namespace testfiles
