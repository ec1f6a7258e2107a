// The renderer's query objects outside the fence ring: the wait on the main
// event query, its issue at the end of every frame, and the occlusion-query
// pool of the light coronas.
#include "renderer/r_local.h"

#include <string.h>

#include "core/core.h"

CoronaState r_coronaState[R_MAX_LOCAL_CLIENTS];

namespace
{
int R_CoronaClientCount()
{
    int count = r_rendererParams.localClientCount;
    if (count < 0)
        return 0;
    return count > R_MAX_LOCAL_CLIENTS ? R_MAX_LOCAL_CLIENTS : count;
}

int R_CoronaQuerySlotCount()
{
    unsigned count = 2 * r_dx.framesInFlight;
    return count > R_CORONA_QUERY_SLOTS ? R_CORONA_QUERY_SLOTS : (int)count;
}

template <typename Fn> void R_ForEachCoronaSlot(int clientCount, Fn fn)
{
    for (int client = 0; client < clientCount; ++client)
    {
        for (CoronaSlot &slot : r_coronaState[client].active)
            fn(slot);
        for (CoronaSlot &slot : r_coronaState[client].candidates)
            fn(slot);
    }
}
} // namespace

void R_CreateOcclusionQuery(IDirect3DQuery9 **query)
{
    *query = nullptr;
    HRESULT hr = r_dx.device->CreateQuery(D3DQUERYTYPE_OCCLUSION, query);
    if (FAILED(hr))
    {
        *query = nullptr;
        Com_Printf(CON_CHANNEL_GFX, "Occlusion query creation failed: %s (0x%08x)\n", R_ErrorDescription(hr),
                   (unsigned)hr);
    }
}

void R_WaitForEventQuery()
{
    if (!r_dx.eventQuery)
        return;
    while (r_dx.eventQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
    {
    }
}

void R_EndFrameQueries()
{
    if (r_dx.eventQuery)
    {
        int locked = R_AcquireDeviceLock();
        if (r_dx.eventQuery)
            r_dx.eventQuery->Issue(D3DISSUE_END);
        if (locked)
            R_ReleaseDeviceLock();
    }
    r_nvidia.labelCount = 0;
}

void R_CreateCoronaQueries()
{
    int slots = R_CoronaQuerySlotCount();
    R_ForEachCoronaSlot(R_CoronaClientCount(), [slots](CoronaSlot &slot) {
        for (int i = 0; i < slots; ++i)
        {
            R_CreateOcclusionQuery(&slot.depthQueries[i]);
            R_CreateOcclusionQuery(&slot.totalQueries[i]);
        }
    });
    R_ResetCoronaState();
}

// Every client and query slot is walked, not only those in use now, so that
// no query outlives the device when the counts changed since creation.
void R_ReleaseCoronaQueries()
{
    R_ForEachCoronaSlot(R_MAX_LOCAL_CLIENTS, [](CoronaSlot &slot) {
        for (int i = 0; i < R_CORONA_QUERY_SLOTS; ++i)
        {
            R_ReleaseAndClear(&slot.totalQueries[i]);
            R_ReleaseAndClear(&slot.depthQueries[i]);
        }
    });
}

void R_ResetCoronaState()
{
    int slots = R_CoronaQuerySlotCount();
    for (int client = 0; client < R_CoronaClientCount(); ++client)
    {
        r_coronaState[client].activeCount = 0;
        r_coronaState[client].candidateCount = 0;
    }
    R_ForEachCoronaSlot(R_CoronaClientCount(), [slots](CoronaSlot &slot) {
        slot.inUse = false;
        slot.light = nullptr;
        slot.ageMs = 0;
        slot.current = 0.0f;
        slot.target = 0.0f;
        slot.everVisible = false;
        memset(slot.issued, 0, (size_t)slots);
    });
}
