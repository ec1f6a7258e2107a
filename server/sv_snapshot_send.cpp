// The per-frame pass of snapshots: which clients are due, the fragments
// still queued for some, the frames and messages of the others.
#include "server/sv_snapshot_local.h"

#include "party/party.h"
#include "server/sv_send_local.h"

namespace
{
enum
{
    SV_DUE_EARLY_MSEC = 10,         // a client is due this long before its time
    SV_FRAGMENT_RESEND_MSEC = 50,   // per resend pass of the channel
    SV_IN_GAME_CONNECTION_STATE = 10,
};

// In an online or system-link game the network warnings go once every
// present party member is in the game.
void SV_ClearNetworkWarnings(int inGame)
{
    if (!SV_DvarIsSet("onlinegame") && !SV_DvarIsSet("systemlink"))
        return;
    const PartyData *party = Party_GetData(PARTY_INSTANCE_PARTY);
    int expected = party && party->active ? Party_GetPresentMemberCount(PARTY_INSTANCE_PARTY) : 1;
    if (expected < 1)
        expected = 1;
    if (expected != inGame)
        return;
    if (Dvar_FindVar("sv_network_warning"))
        Dvar_SetBoolByName("sv_network_warning", false);
    if (Dvar_FindVar("cl_network_warning"))
        Dvar_SetBoolByName("cl_network_warning", false);
}
}   // namespace

void SV_SendClientSnapshots()
{
    SV_ResetFrameByteTotals();
    const int now = SV_GetServerTime();
    bool due[SV_MAX_CLIENTS] = {};
    int dueCount = 0;
    int inGame = 0;
    const int maxClients = SV_GetMaxClients();
    for (int i = 0; i < maxClients; ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state == SV_CS_ACTIVE && cl->reportedConnectionState == SV_IN_GAME_CONNECTION_STATE)
            ++inGame;
        if (cl->state == SV_CS_FREE || now < cl->nextSnapshotTime - SV_DUE_EARLY_MSEC)
            continue;
        ++dueCount;
        if (cl->netchan.unsentFragments)
        {
            if (SV_IsNearClient(cl))
                cl->nextSnapshotTime = now - 1;
            else
                cl->nextSnapshotTime = now + SV_SnapshotRateMsec(cl, Netchan_NextFragmentLength(&cl->netchan)) +
                                       SV_FRAGMENT_RESEND_MSEC * cl->netchan.resendPass;
            SV_TransmitNextFragment(cl);
            continue;
        }
        due[i] = true;
        if (cl->state == SV_CS_ACTIVE || cl->state == SV_CS_ZOMBIE)
            SV_BuildClientSnapshot(cl);
    }
    SV_ClearNetworkWarnings(inGame);

    SV_BeginSnapshotContext();
    static Msg msg;
    for (int i = 0; i < maxClients; ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (!due[i])
            continue;
        SV_BeginClientMessage(cl, &msg);
        if (cl->state == SV_CS_ACTIVE || cl->state == SV_CS_ZOMBIE)
            SV_WriteClientSnapshot(&msg, cl);
        SV_FinishClientMessage(&msg, cl);
        SV_SendClientVoiceData(cl);
    }
    SV_EndSnapshotContext();
    SV_ReportAverageBPS(dueCount);
}
