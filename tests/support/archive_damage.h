// Archives for the file system's seeded mutation test and its long fuzz runs:
// one sample ".zqd" of every kind of member the file system meets (deflated,
// stored, empty, a folder entry, a member larger than the reader's buffer,
// extra fields and comments), and one damage at a time (fields of the
// directory's end, of a directory entry or of a local header set to edge
// values, cuts, junk before or after, runs overwritten, byte flips in the
// members' data and anywhere, a directory entry copied over another).
#pragma once

#include <windows.h>

#include <minizip/zip.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_random.h"

#include "core/core.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "core/universal/com_memory.h"

namespace archivedamage
{
struct Member
{
    const char *name;   // a name ending in '/' is a folder entry
    std::string text;
    bool stored;        // written without compression
};

// The members of the sample archive. No two names are one byte apart (or
// apart only in case), so a damaged name never becomes another member's:
// what a damaged archive hands out under a name is that member or nothing.
inline std::vector<Member> SampleMembers()
{
    testrandom::Random rng = testrandom::Stream(1, "archive members");
    std::string readme;
    for (int line = 0; line < 60; ++line)
        readme += "line " + std::to_string(line) + " of the level's notes, " + std::to_string(rng.Below(1000)) + "\n";
    std::string noise(300, 0);
    for (char &c : noise)
        c = (char)rng.Next();
    // Larger than the reader's buffer and the inflate window, and only partly
    // compressible, so its data spans many reads.
    std::string music(70000, 0);
    for (size_t i = 0; i < music.size(); ++i)
        music[i] = (char)(rng.Below(4) ? 'a' + (i / 97) % 26 : rng.Next());
    return {
        {"maps/readme.txt", readme, false},
        {"stored.bin", noise, true},
        {"empty.cfg", "", false},
        {"folder/", "", false},
        {"sound/long_music.dat", music, false},
        {"english/strings.str", "REFERENCE HELLO\nLANG_ENGLISH \"Hello\"\n", false},
    };
}

// The sample archive's bytes, written with the zip library at scratch (and
// left there); empty when it could not be written.
inline std::vector<uint8_t> SampleArchive(const std::string &scratch)
{
    zipFile zip = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    bool ok = true;
    const char extra[] = {(char)0xCA, (char)0xFE, 4, 0, 'v', 'r', 'n', 'h'};
    for (const Member &member : SampleMembers())
    {
        zip_fileinfo info = {};
        bool last = !strcmp(member.name, "english/strings.str");
        ok = ok && zipOpenNewFileInZip(zip, member.name, &info, last ? extra : nullptr, last ? sizeof(extra) : 0,
                                       last ? extra : nullptr, last ? sizeof(extra) : 0,
                                       last ? "the strings of the level" : nullptr, member.stored ? 0 : Z_DEFLATED,
                                       member.stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK;
        if (ok && !member.text.empty())
            ok = zipWriteInFileInZip(zip, member.text.data(), (unsigned)member.text.size()) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    ok = zipClose(zip, "a sample archive") == ZIP_OK && ok;
    if (!ok)
        return {};
    std::string bytes = testfiles::ReadWholeFile(scratch);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline uint32_t Get32(const std::vector<uint8_t> &file, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && at + i < file.size(); ++i)
        value |= (uint32_t)file[at + i] << (8 * i);
    return value;
}

inline void Put(std::vector<uint8_t> *file, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes && at + i < file->size(); ++i)
        (*file)[at + i] = (uint8_t)(value >> (8 * i));
}

// Where the records with the given signature ("PK" and two bytes) start.
inline std::vector<size_t> Records(const std::vector<uint8_t> &file, uint8_t third, uint8_t fourth)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 4 <= file.size(); ++i)
    {
        if (file[i] == 'P' && file[i + 1] == 'K' && file[i + 2] == third && file[i + 3] == fourth)
            at.push_back(i);
    }
    return at;
}

// Where a member's local header (or its directory entry) starts; npos when
// the archive has none of that name.
inline size_t RecordOf(const std::vector<uint8_t> &file, const char *name, bool local)
{
    const size_t nameAt = local ? 30 : 46;
    const size_t lengthAt = local ? 26 : 28;
    const size_t length = strlen(name);
    for (size_t at : local ? Records(file, 3, 4) : Records(file, 1, 2))
    {
        if ((Get32(file, at + lengthAt) & 0xffff) == length && at + nameAt + length <= file.size() &&
            !memcmp(&file[at + nameAt], name, length))
            return at;
    }
    return std::string::npos;
}

// The first data byte of the member whose local header starts at at.
inline size_t DataOf(const std::vector<uint8_t> &file, size_t at)
{
    return at + 30 + (Get32(file, at + 26) & 0xffff) + (Get32(file, at + 26) >> 16);
}

// Whether a file handle is still open.
inline bool AnyHandleOpen()
{
    for (int f = 1; f < FS_MAX_FILE_HANDLES; ++f)
    {
        if (fsh[f].file)
            return true;
    }
    return false;
}

// A value at the edges the readers must hold to, for a field of the given
// width whose value now is current.
inline uint32_t EdgeValue(testrandom::Random &rng, int bytes, uint32_t current, uint32_t fileLength)
{
    if (bytes == 2)
    {
        const uint32_t values[] = {0, 1, 2, 5, 6, 7, 8, 12, 0x7fff, 0x8000, 0xfffe, 0xffff};
        switch (rng.Below(3))
        {
        case 0:
            return (current + (rng.Below(2) ? 1 : 0xffff)) & 0xffff;
        case 1:
            return rng.Next() & 0xffff;
        default:
            return values[rng.Below(sizeof(values) / sizeof(values[0]))];
        }
    }
    const uint32_t values[] = {0,          1,           fileLength - 1, fileLength, fileLength + 1,
                               0x7ffffffe, 0x7fffffff,  0x80000000u,    0xfffffffeu, 0xffffffffu};
    switch (rng.Below(3))
    {
    case 0:
        return current + (rng.Below(2) ? 1 : 0xffffffffu) * (1 + rng.Below(64));
    case 1:
        return rng.Next();
    default:
        return values[rng.Below(sizeof(values) / sizeof(values[0]))];
    }
}

struct Field
{
    uint8_t offset;
    uint8_t bytes;
};

// One field of a record of the given kind set to an edge value.
inline void DamageField(testrandom::Random &rng, std::vector<uint8_t> *file, const std::vector<size_t> &records,
                        const Field *fields, size_t fieldCount)
{
    if (records.empty())
        return;
    size_t at = records[rng.Below((uint32_t)records.size())];
    const Field &field = fields[rng.Below((uint32_t)fieldCount)];
    uint32_t current = Get32(*file, at + field.offset);
    if (field.bytes == 2)
        current &= 0xffff;
    Put(file, at + field.offset, EdgeValue(rng, field.bytes, current, (uint32_t)file->size()), field.bytes);
}

// One damage of a good archive.
inline std::vector<uint8_t> Damage(testrandom::Random &rng, const std::vector<uint8_t> &good)
{
    std::vector<uint8_t> file = good;
    const uint32_t length = (uint32_t)file.size();
    // The directory's end: the disk numbers, the entry counts, the directory's
    // size and offset, the comment's length.
    static const Field endFields[] = {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 2}};
    // A directory entry: versions, flags, method, time, check value, sizes,
    // the lengths of name, extra field and comment, disk, attributes and the
    // local header's offset.
    static const Field entryFields[] = {{4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 4}, {16, 4}, {20, 4}, {24, 4},
                                        {28, 2}, {30, 2}, {32, 2}, {34, 2}, {36, 2}, {38, 4}, {42, 4}};
    // A local header: version, flags, method, check value, sizes and the
    // lengths of name and extra field.
    static const Field localFields[] = {{4, 2}, {6, 2}, {8, 2}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}};
    switch (rng.Below(12))
    {
    case 0:
        DamageField(rng, &file, Records(file, 5, 6), endFields, sizeof(endFields) / sizeof(endFields[0]));
        break;
    case 1:
    case 2:
        DamageField(rng, &file, Records(file, 1, 2), entryFields, sizeof(entryFields) / sizeof(entryFields[0]));
        break;
    case 3:
        DamageField(rng, &file, Records(file, 3, 4), localFields, sizeof(localFields) / sizeof(localFields[0]));
        break;
    case 4:   // a cut
        file.resize(rng.Below(length + 1));
        break;
    case 5:   // junk after the end, or before the start
    {
        std::vector<uint8_t> junk(1 + rng.Below(600));
        for (uint8_t &byte : junk)
            byte = (uint8_t)rng.Next();
        file.insert(rng.Below(2) ? file.end() : file.begin(), junk.begin(), junk.end());
        break;
    }
    case 6:   // a run zeroed, filled or made random
    {
        uint32_t at = rng.Below(length);
        uint32_t count = 1 + rng.Below(std::min<uint32_t>(length - at, 256));
        uint32_t kind = rng.Below(3);
        for (uint32_t i = 0; i < count; ++i)
            file[at + i] = kind == 0 ? 0 : kind == 1 ? 0xff : (uint8_t)rng.Next();
        break;
    }
    case 7:   // a member's data changed (the check value must catch it)
    case 8:
    {
        std::vector<size_t> locals = Records(file, 3, 4);
        if (locals.empty())
            break;
        size_t at = locals[rng.Below((uint32_t)locals.size())];
        size_t data = DataOf(file, at);
        uint32_t size = Get32(file, at + 18);
        if (!size || data + size > file.size())
            break;
        for (uint32_t i = 1 + rng.Below(3); i > 0; --i)
            file[data + rng.Below(size)] ^= (uint8_t)(1 + rng.Below(255));
        break;
    }
    case 9:   // a directory entry copied over another (two entries of one name)
    {
        std::vector<size_t> entries = Records(file, 1, 2);
        if (entries.size() < 2)
            break;
        size_t from = entries[rng.Below((uint32_t)entries.size())];
        size_t to = entries[rng.Below((uint32_t)entries.size())];
        size_t count = std::min<size_t>(46 + rng.Below(40), std::min(file.size() - from, file.size() - to));
        std::vector<uint8_t> copy(file.begin() + (long)from, file.begin() + (long)(from + count));
        std::copy(copy.begin(), copy.end(), file.begin() + (long)to);
        break;
    }
    case 10:   // the counts of the directory's end that send a reader to the
               // 64-bit records, and at times a locator of such records
    {
        std::vector<size_t> ends = Records(file, 5, 6);
        if (ends.empty())
            break;
        size_t at = ends.back();
        Put(&file, at + 8 + 2 * rng.Below(2), 0xffff, 2);
        if (rng.Below(2))
            Put(&file, at + 12 + 4 * rng.Below(2), 0xffffffffu, 4);
        if (rng.Below(2))
        {
            std::vector<uint8_t> locator(20, 0);
            locator[0] = 'P', locator[1] = 'K', locator[2] = 6, locator[3] = 7;
            Put(&locator, 8, rng.Below(2) ? rng.Below(length + 64) : rng.Next(), 4);
            Put(&locator, 12, rng.Below(4) ? 0 : rng.Next(), 4);
            Put(&locator, 16, rng.Below(4) ? 1 : rng.Next(), 4);
            file.insert(file.begin() + (long)at, locator.begin(), locator.end());
        }
        break;
    }
    default:   // byte flips anywhere
        for (uint32_t i = 1 + rng.Below(4); i > 0 && !file.empty(); --i)
            file[rng.Below((uint32_t)file.size())] ^= (uint8_t)(1 + rng.Below(255));
        break;
    }
    return file;
}
// The archive the case damages and the good one beside it, in the base
// game folder's main folder.
constexpr const char *kDamagedName = "zq_00";
constexpr const char *kGoodName = "zq_01";
constexpr const char *kGoodMember = "beside.txt";
constexpr const char *kGoodText = "read from the archive beside the damaged one";

inline const SearchPathArchive *LoadedArchive(const char *baseName)
{
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !I_stricmp(sp->zqd->baseName, baseName))
            return sp->zqd;
    }
    return nullptr;
}

// A name's whole file through the search path: its text, or "<none>" when
// the read was refused.
inline std::string ReadWhole(const char *name)
{
    void *buffer = nullptr;
    int length = FS_ReadFile(name, &buffer);
    if (length < 0)
        return buffer ? "<a refused read left a buffer>" : "<none>";
    std::string text((const char *)buffer, (size_t)length);
    FS_FreeFile(buffer);
    return text;
}

struct Outcome
{
    bool loaded;       // the damaged archive joined the search path
    int membersRead;   // of its members, read whole
    std::string fault; // empty when the case went soundly
};

// One damaged archive through the file system's real path: the folder scan
// and the archive's directory walk at start-up, every member read whole
// (each either refused or exactly the member that was written), a member
// held open while others are read (the second reader an archive opens), the
// held member read in pieces, the listings of the archives' names and the
// loaded archives' checksums; afterwards no handle and no whole-file buffer
// may be left. With alongside, a second thread reads every member in pieces
// through the auxiliary handle (as the asset loader's reads do) while the
// main thread reads them whole. console is the text the file system printed
// (the caller's capture fills it); mainFolder is base\main of the file
// system's tree, whose settings the caller made.
inline Outcome RunCase(const std::string &mainFolder, const std::vector<uint8_t> &archive,
                       const std::vector<Member> &members, std::string *console, bool alongside = false)
{
    Outcome outcome = {false, 0, ""};
    const std::string path = mainFolder + "\\" + kDamagedName + ".zqd";
    if (!testfiles::WriteWholeFile(path, std::string(archive.begin(), archive.end())))
        return {false, 0, "cannot write " + path};
    console->clear();
    FS_InitFilesystem();
    const SearchPathArchive *damaged = LoadedArchive(kDamagedName);
    outcome.loaded = damaged != nullptr;
    if (!damaged && console->find(std::string(kDamagedName) + ".zqd is not a readable zip archive") == std::string::npos)
        outcome.fault = "the archive was left out without the reader's message";
    if (!LoadedArchive(kGoodName))
        outcome.fault = "the good archive beside it was not loaded";
    std::string auxFault;
    std::thread aux;
    if (alongside)
    {
        aux = std::thread(
            [&]
            {
                for (const Member &member : members)
                {
                    FileHandle f = 0;
                    int length = FS_FOpenFileReadAux(member.name, &f);
                    if (!f)
                        continue;
                    char piece[4096];
                    int total = 0;
                    for (int got; total <= length && (got = FS_Read(piece, (int)sizeof(piece), f)) > 0;)
                        total += got;
                    if (total > length)
                        auxFault = std::string(member.name) + " gave the second thread more bytes than its length";
                    FS_FCloseFile(f);
                }
            });
    }
    for (const Member &member : members)
    {
        if (member.name[strlen(member.name) - 1] == '/')
            continue;
        std::string text = ReadWhole(member.name);
        if (text == "<none>")
            continue;
        if (text != member.text)
            outcome.fault = std::string(member.name) + " was read as other bytes (" + std::to_string(text.size()) +
                            " against " + std::to_string(member.text.size()) + ")";
        ++outcome.membersRead;
    }
    if (aux.joinable())
        aux.join();
    if (!auxFault.empty())
        outcome.fault = auxFault;
    if (ReadWhole(kGoodMember) != kGoodText)
        outcome.fault = "the good archive's member did not read whole";

    FileHandle held = 0;
    int heldLength = FS_FOpenFileRead("sound/long_music.dat", &held);
    if (held)
    {
        std::string again = ReadWhole("maps/readme.txt");
        if (again != "<none>" && again != members[0].text)
            outcome.fault = "a member read beside a held one was read as other bytes";
        char piece[1000];
        int total = 0;
        for (int got; total <= heldLength && (got = FS_Read(piece, (int)sizeof(piece), held)) > 0;)
            total += got;
        if (total > heldLength)
            outcome.fault = "the held member gave more bytes than its length";
        FS_FCloseFile(held);
    }
    for (const char *folder : {"", "sound", "maps"})
    {
        int count = 0;
        const char **names = FS_ListFilteredFiles(searchPathHead, folder, "", nullptr, false, &count);
        for (int i = 0; i < count && names; ++i)
        {
            if (!names[i])
                outcome.fault = "a listing held a null name";
        }
        Sys_FreeFileList(names);
    }
    const char *checksums = nullptr;
    const char *names = nullptr;
    FS_LoadedZqdChecksumsAndNames(&checksums, &names);

    if (wholeFileBuffersOut != 0)
        outcome.fault = "a whole-file buffer was left out";
    if (AnyHandleOpen())
        outcome.fault = "a file handle was left open";
    FS_Shutdown();
    return outcome;
}
}   // namespace archivedamage
