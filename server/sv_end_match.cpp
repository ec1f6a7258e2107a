// The end of a co-operative match: every active player's score becomes its
// party member's last-round result, then the server is asked to stop.
#include "game/game.h"
#include "party/party.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"

// Slots and party members are numbered separately, so the network address links them. A player
// without a member record is reported and skipped, and the others still get their results.
void SV_RecordRoundResults()
{
    if (!Dvar_GetBool("onlinegame"))
        return;
    PartyData *party = Party_GetData(PARTY_INSTANCE_PARTY);
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        const ServerClient *cl = &svs.clients[i];
        if (cl->state != SV_CS_ACTIVE)
            continue;
        const int member = Party_FindMemberByAddr(party, cl->netchan.remoteAddress);
        if (member < 0 || member >= PARTY_MAX_MEMBERS)
        {
            Com_PrintError(CON_CHANNEL_SERVER, "Unable to set last round results for client num: %i\n", i);
            continue;
        }
        party->members[member].lastRoundResult = G_GetClientScore(i);
        party->members[member].lastRoundResultSent = false;
        party->memberStateChanged = true;
    }
}

// Results are copied first, while the slots are still active. The stop itself is only requested
// here: SV_Frame carries it out when it next finds killServer set.
void SV_EndMatch()
{
    SV_RecordRoundResults();
    const bool online = Dvar_GetBool("onlinegame");
    // Only an online server whose machine is not the party's host gives "hostquit"; offline, the
    // host test makes no difference.
    const char *reason = Party_IsHost(PARTY_INSTANCE_PARTY) || !online ? "EXE_MATCHENDED" : "hostquit";
    svs.killServer = true;
    I_strncpyz(svs.killReason, reason, (int)sizeof(svs.killReason));
}
