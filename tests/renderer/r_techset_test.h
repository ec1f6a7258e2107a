// Technique sets over a file system of the test's own, on the recording
// device, with techniques made in memory by the test's loader.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "renderer/device/r_dvars.h"
#include "renderer/material/r_techset_local.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_fs.h"

namespace rtechsettest
{
// One technique of one pass; a name starting with "missing" does not load.
struct FakeTechnique
{
    // The technique's passArray holds one pass inside the record, so the single pass that FakeLoad
    // fills needs no storage of its own.
    MaterialTechnique technique;
    MaterialVertexShader vertexShader;
    MaterialPixelShader pixelShader;
    MaterialVertexDeclaration vertexDecl;
    // Owns the characters that the technique and shader names point at, so it must not change once
    // FakeLoad has returned.
    std::string name;
};

// A deque, because emplace_back leaves earlier elements where they are: techniques already handed
// out, and their pointers to their own shaders and name, stay good as more load. A vector would
// move them.
inline std::deque<FakeTechnique> g_techniques;
inline std::map<std::string, int> g_loads;      // name -> loads
inline bool g_withDeviceObjects;                // passes get shaders and a vertex routing

// Byte code of the smallest shaders: the version token and the end token.
inline uint32_t g_vertexCode[2] = {0xFFFE0200u, 0x0000FFFFu};
inline uint32_t g_pixelCode[2] = {0xFFFF0200u, 0x0000FFFFu};

// Stands in for the real loader through Material_SetTechniqueLoader; a null return means the
// technique could not be loaded.
inline MaterialTechnique *FakeLoad(const char *name, int renderer)
{
    // Counted before the check for "missing", so failed loads count too and a test can see whether
    // a missing name was asked for again.
    ++g_loads[name];
    if (strncmp(name, "missing", 7) == 0)
        return nullptr;
    g_techniques.emplace_back();
    FakeTechnique &fake = g_techniques.back();
    // Cleared member by member, since a memset over the whole record would overwrite the
    // std::string.
    memset(&fake.technique, 0, sizeof(fake.technique));
    memset(&fake.vertexShader, 0, sizeof(fake.vertexShader));
    memset(&fake.pixelShader, 0, sizeof(fake.pixelShader));
    memset(&fake.vertexDecl, 0, sizeof(fake.vertexDecl));
    fake.name = name;
    fake.technique.name = fake.name.c_str();
    fake.technique.passCount = 1;
    // Without device objects the pass keeps the null shader and declaration pointers left by the
    // memset.
    if (g_withDeviceObjects)
    {
        MaterialPass &pass = fake.technique.passArray[0];
        fake.vertexShader.name = fake.technique.name;
        // The 2 is the number of 32-bit tokens in the array, not its 8 bytes.
        fake.vertexShader.loadDef = {g_vertexCode, 2, (uint16_t)renderer};
        fake.pixelShader.name = fake.technique.name;
        fake.pixelShader.loadDef = {g_pixelCode, 2, (uint16_t)renderer};
        fake.vertexDecl.streamCount = 1;
        fake.vertexDecl.routing[0] = {0, 0};
        pass.vertexShader = &fake.vertexShader;
        pass.pixelShader = &fake.pixelShader;
        pass.vertexDecl = &fake.vertexDecl;
    }
    return &fake.technique;
}

class TechsetTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        root = fstest::MakeRoot("techset");
        techsets = root + "\\base\\main_shared\\techsets\\";
        testfiles::MakeFolders(techsets);
        files.Start(root);
        g_techniques.clear();
        g_loads.clear();
        g_withDeviceObjects = false;
        Material_SetTechniqueLoader(FakeLoad);
        Material_SetTechniqueSetPreload(true);
        Material_ResetTechniqueSetRemap();
        r_dx.shadowMap.hardwareShadowMaps = false;
        testconsole::g_console.clear();
    }

    void TearDown() override
    {
        // The registries are emptied while g_techniques still holds the records they were given;
        // the deque itself is cleared last.
        Material_ClearTechniqueSets();
        Material_ClearTechniques();
        Material_SetTechniqueLoader(nullptr);
        Material_SetLayerTechniqueSetNameSource(nullptr);
        r_dx.shadowMap.hardwareShadowMaps = false;
        // Dvars outlive the fixture, so a feature switched off by one test is switched on again
        // for the next.
        for (const Dvar *dvar : {r_detail, r_specular, r_normal, r_zFeather, r_outdoor})
            Dvar_SetBool(dvar, true);
        Dvar_SetBool(r_envMapOverride, false);
        files.Stop();
        testfiles::RemoveTree(root);
        DeviceTest::TearDown();
        g_techniques.clear();
    }

    void Put(const std::string &name, const std::string &text)
    {
        // A failed ASSERT returns from Put alone: the test is marked failed but its body runs on.
        ASSERT_TRUE(testfiles::WriteWholeFile(techsets + name + ".techset", text)) << name;
    }

    static bool Printed(const std::string &text) { return testconsole::g_console.find(text) != std::string::npos; }

    std::string root;
    std::string techsets;
    fstest::OwnFileSystem files;
};
} // namespace rtechsettest
