// Loading the NVIDIA driver interface on first use.
#include "platform/nvapi/nv_driver.h"

#include <windows.h>

#include <string.h>

namespace
{
// Forwards each public driver call to a function pointer looked up in the driver library. The
// first call through NvApi_Entries fills one shared table under a lock, and later calls reuse it.
// NvApi_SetEntries swaps that table or clears it, which makes the next call look the entries up
// again. A null pointer in the table becomes NVAPI_NO_IMPLEMENTATION.
typedef void *(__cdecl *QueryInterfaceFn)(unsigned id);

SRWLOCK nv_lock = SRWLOCK_INIT;
bool nv_resolved;
bool nv_replaced;
NvApiEntries nv_entries;

// The library is taken from the system folder only, never from the program's
// or the working folder, where anyone could leave a file of that name.
HMODULE NvApi_LoadLibrary()
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    static const char name[] = "\\nvapi.dll";
    // Zero means the call failed, and a too small buffer returns the size needed, which this test
    // also rejects. The name takes 11 bytes with its NUL, so with a 260-byte path a length of 249
    // is the longest that fits.
    if (!length || length + sizeof(name) > sizeof(path))
        return nullptr;
    memcpy(path + length, name, sizeof(name));
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Fn> void NvApi_Resolve(QueryInterfaceFn query, uint32_t id, Fn *out)
{
    *out = query ? reinterpret_cast<Fn>(query(id)) : nullptr;
}

const NvApiEntries &NvApi_Entries()
{
    AcquireSRWLockExclusive(&nv_lock);
    // A replaced table skips the lookup, so its null entries stay null.
    if (!nv_resolved && !nv_replaced)
    {
        QueryInterfaceFn query = nullptr;
        if (HMODULE module = NvApi_LoadLibrary())
            query = reinterpret_cast<QueryInterfaceFn>(
                reinterpret_cast<void *>(GetProcAddress(module, "nvapi_QueryInterface")));
        NvApi_Resolve(query, NVAPI_ID_INITIALIZE, &nv_entries.initialize);
        NvApi_Resolve(query, NVAPI_ID_D3D_GET_CURRENT_SLI_STATE, &nv_entries.getCurrentSliState);
        NvApi_Resolve(query, NVAPI_ID_STEREO_CREATE_HANDLE_FROM_IUNKNOWN, &nv_entries.stereoCreateHandleFromIUnknown);
        NvApi_Resolve(query, NVAPI_ID_STEREO_IS_ACTIVATED, &nv_entries.stereoIsActivated);
        // Set even when the library or an entry is missing, so a failed lookup is not repeated on
        // each call.
        nv_resolved = true;
    }
    ReleaseSRWLockExclusive(&nv_lock);
    return nv_entries;
}
} // namespace

void NvApi_SetEntries(const NvApiEntries *entries)
{
    AcquireSRWLockExclusive(&nv_lock);
    nv_replaced = entries != nullptr;
    nv_resolved = false;
    // The table is copied, so the caller's may go away afterwards.
    nv_entries = entries ? *entries : NvApiEntries{};
    ReleaseSRWLockExclusive(&nv_lock);
}

NvAPI_Status NvAPI_Initialize()
{
    auto fn = NvApi_Entries().initialize;
    return fn ? fn() : NVAPI_NO_IMPLEMENTATION;
}

NvAPI_Status NvAPI_D3D_GetCurrentSLIState(IUnknown *device, NV_GET_CURRENT_SLI_STATE *state)
{
    auto fn = NvApi_Entries().getCurrentSliState;
    return fn ? fn(device, state) : NVAPI_NO_IMPLEMENTATION;
}

NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown *device, NvStereoHandle *handle)
{
    auto fn = NvApi_Entries().stereoCreateHandleFromIUnknown;
    return fn ? fn(device, handle) : NVAPI_NO_IMPLEMENTATION;
}

NvAPI_Status NvAPI_Stereo_IsActivated(NvStereoHandle handle, uint8_t *isActive)
{
    auto fn = NvApi_Entries().stereoIsActivated;
    return fn ? fn(handle, isActive) : NVAPI_NO_IMPLEMENTATION;
}
