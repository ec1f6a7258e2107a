// Model tests: loose files served from memory, materials recorded by name,
// a hunk and script strings of their own, console text caught.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "animation/xmodel_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "tests/support/served_files.h"
#include "tests/support/test_console.h"
#include "tests/animation/model_builders.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_scr_strings.h"

namespace modeltest
{
// Holds the state behind the model loader's hooks and the fixture that installs them. A test puts
// written models into g_files, then Load runs XModelLoad, which reads through ReadFile, registers
// materials through RegisterMaterial and takes its memory through Alloc. SetUp empties this shared
// state, so files must be added after it has run.
inline std::map<std::string, std::string> g_files;
inline std::vector<std::string> g_materials;
inline int g_reads;

inline int ReadFile(const char *path, void **buffer)
{
    // Counted before the lookup, so asking for an absent file counts too.
    ++g_reads;
    return servedfiles::Read(g_files, path, buffer);
}

inline void FreeFile(void *buffer)
{
    servedfiles::Free(buffer);
}

// Each registered name gets a record of its own; the address tells which.
inline Material *RegisterMaterial(const char *name, int)
{
    // Pushing first makes the first address 0x1010 and the next 0x1020; a name registered twice
    // gets two. The addresses are only tags and must not be read through.
    g_materials.push_back(name);
    return (Material *)(uintptr_t)(0x1000 + 16 * g_materials.size());
}

inline void *Alloc(int size)
{
    return Hunk_AllocLow(size);
}

inline mw::PartsFile TwoBones()
{
    mw::PartsFile parts;
    parts.rootCount = 1;
    parts.bones = {Root("tag_origin"), Child("j_spine", 0, {0, 0, 10})};
    return parts;
}

// Puts a whole model (model, skeleton and one LOD) into the file map.
inline void AddModel(const std::string &name, const mw::ModelFile &model, const mw::PartsFile &parts,
                     const mw::SurfsFile &surfs)
{
    AddModelFiles(&g_files, name, model, parts, surfs);
}

// For "crate" this adds xmodel/crate, xmodelparts/crate_lod0 and xmodelsurfs/crate_lod0, with one
// surface to match the single material SimpleModel gives by default.
inline void AddSimpleModel(const std::string &name)
{
    mw::SurfsFile surfs;
    surfs.surfs = {Square()};
    AddModel(name, SimpleModel(name, TwoBones()), TwoBones(), surfs);
}

using testerrors::Raised;
using testerrors::RaiseOf;

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        g_files.clear();
        g_materials.clear();
        g_reads = 0;
        Com_InitHunkMemoryOfSize(16 << 20);
        testscr::InitStrings(0);
        XModel_SetFileHooks(ReadFile, FreeFile);
        XModel_SetMaterialHook(RegisterMaterial);
        // Drops what an earlier test left, so Console() starts empty.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        // Capture ends first, so text printed during shutdown stays out of g_console.
        Sys_SetConsoleCapture(nullptr);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
        XModel_SetFileHooks(nullptr, nullptr);
        XModel_SetMaterialHook(nullptr);
    }

    static XModel *Load(const char *name) { return XModelLoad(name, Alloc, Alloc); }
    // Refers to the live buffer: copy it to keep text across a clear.
    static const std::string &Console() { return testconsole::g_console; }
    static std::string BoneName(const XModel *model, int b) { return Scr_StringFromId(model->boneNames[b], 0); }
};
} // namespace modeltest
