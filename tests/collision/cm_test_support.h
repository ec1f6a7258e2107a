// Shared pieces of the collision tests: a small hunk, errors caught at a
// restart point, and maps handed to the loader from memory.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "tools/mapwriter/mapwriter.h"

namespace cmtest
{
struct Raised
{
    int code = -1;   // -1: nothing raised
    std::string message;
};

inline Raised RaiseOf(const std::function<void()> &operation)
{
    Raised result;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        operation();
    else
    {
        result.code = Com_GetLastErrorCode();
        result.message = Com_GetErrorMessage();
    }
    com_errorEntered = 0;
    return result;
}

class CollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        com_errorEntered = 0;
        Com_InitHunkMemoryOfSize(32 << 20);
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
    void TearDown() override
    {
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Com_ReleaseHunkMemory();
    }
    // The bytes stay in the fixture until the file is freed.
    Raised Adopt(const std::vector<uint8_t> &bytes, const char *path = "maps/test.d3dbsp")
    {
        file = bytes;
        return RaiseOf([&] { Com_AdoptBsp(path, file.data(), (uint32_t)file.size(), false); });
    }
    Raised LoadClipMap(const std::vector<uint8_t> &bytes, const char *name = "test")
    {
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Raised adopted = Adopt(bytes);
        if (adopted.code != -1)
            return adopted;
        return RaiseOf([&] {
            int checksum;
            CM_LoadMap(name, &checksum);
        });
    }
    std::vector<uint8_t> file;
};

inline std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace cmtest
