// The NVIDIA driver interface, reached at run time: "nvapi.dll" from the
// system folder and its one export "nvapi_QueryInterface", which hands out
// each entry by its interface id. Without the library, or without an entry,
// every call answers an error status, which callers treat as "not there".
#pragma once

#include <stdint.h>

struct IUnknown;

typedef int NvAPI_Status;
enum
{
    NVAPI_OK = 0,
    NVAPI_ERROR = -1,
    NVAPI_LIBRARY_NOT_FOUND = -2,
    NVAPI_NO_IMPLEMENTATION = -3,
};

enum NvApiInterfaceId : uint32_t
{
    NVAPI_ID_INITIALIZE = 0x0150E828,
    NVAPI_ID_D3D_GET_CURRENT_SLI_STATE = 0x4B708B54,
    NVAPI_ID_STEREO_CREATE_HANDLE_FROM_IUNKNOWN = 0xAC7E37F4,
    NVAPI_ID_STEREO_IS_ACTIVATED = 0x1FB0BC30,
};

typedef void *NvStereoHandle;

// The multi-GPU state of a device (structure version 1).
struct NV_GET_CURRENT_SLI_STATE
{
    uint32_t version;               // NV_GET_CURRENT_SLI_STATE_VER
    uint32_t maxNumAFRGroups;
    uint32_t numAFRGroups;          // alternate-frame groups in use
    uint32_t currentAFRIndex;
    uint32_t nextFrameAFRIndex;
    uint32_t previousFrameAFRIndex;
    uint32_t bIsCurAFRGroupNew;
};
static_assert(sizeof(NV_GET_CURRENT_SLI_STATE) == 28, "NV_GET_CURRENT_SLI_STATE layout");
enum : uint32_t
{
    NV_GET_CURRENT_SLI_STATE_VER = sizeof(NV_GET_CURRENT_SLI_STATE) | (1u << 16),
};

NvAPI_Status NvAPI_Initialize();
NvAPI_Status NvAPI_D3D_GetCurrentSLIState(IUnknown *device, NV_GET_CURRENT_SLI_STATE *state);
NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown *device, NvStereoHandle *handle);
NvAPI_Status NvAPI_Stereo_IsActivated(NvStereoHandle handle, uint8_t *isActive);

// The entries as the driver hands them out (its calling convention).
struct NvApiEntries
{
    NvAPI_Status(__cdecl *initialize)();
    NvAPI_Status(__cdecl *getCurrentSliState)(IUnknown *device, NV_GET_CURRENT_SLI_STATE *state);
    NvAPI_Status(__cdecl *stereoCreateHandleFromIUnknown)(IUnknown *device, NvStereoHandle *handle);
    NvAPI_Status(__cdecl *stereoIsActivated)(NvStereoHandle handle, uint8_t *isActive);
};

// Puts a table of entries in place of the driver's (a null entry answers
// NVAPI_NO_IMPLEMENTATION); null goes back to the driver's own, which is
// then looked up again on the next call.
void NvApi_SetEntries(const NvApiEntries *entries);
