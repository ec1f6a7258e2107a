// What the operator reads of the server: "status", "serverinfo",
// "systeminfo" and "dumpuser".
#include <string.h>

#include "server/sv_local.h"
#include "server/sv_operator_local.h"

namespace
{
enum
{
    // Both widths include the gap before the next column and match the header printed by
    // SV_Status_f, so a change here needs the header changed too.
    SV_STATUS_NAME_COLUMNS = 16,
    SV_STATUS_ADDRESS_COLUMNS = 22,
    SV_STATUS_MAX_PING = 9999,
};

void SV_PrintPadding(int count)
{
    // A zero or negative count prints nothing: a name or address wider than its column pushes the
    // rest of its row to the right and is not cut.
    for (int i = 0; i < count; ++i)
        Com_Printf(CON_CHANNEL_DONT_FILTER, " ");
}

// The user info without the keys that hold secrets.
void SV_PrintUserinfoWithoutSecrets(const char *userinfo)
{
    char shown[SV_USERINFO_SIZE];
    // The key is removed from a copy, so the client's own userinfo keeps its password.
    I_strncpyz(shown, userinfo, sizeof(shown));
    Info_RemoveKey(shown, "password");
    Info_Print(shown);
}
}   // namespace

void SV_Status_f()
{
    if (!SV_RunningOrSay())
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "map: %s\n", Dvar_GetString("mapname"));
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "num score ping guid   name            lastmsg address               qport rate\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "--- ----- ---- ------ --------------- ------- --------------------- ----- -----\n");
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        const ServerClient *cl = &svs.clients[i];
        if (cl->state == SV_CS_FREE)
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i ", i);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%5i ", G_GetClientScore(i));
        // The state words take the place of the ping and are as wide. In the other states the ping
        // is capped to keep four digits: 12000 prints as 9999.
        if (cl->state == SV_CS_CONNECTED)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "CNCT ");
        else if (cl->state == SV_CS_ZOMBIE)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "ZMBI ");
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%4i ", cl->ping < SV_STATUS_MAX_PING ? cl->ping : SV_STATUS_MAX_PING);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%6i ", cl->guid);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s^7", cl->name);
        // The padding is measured on the cleaned name, not on the one printed above, which may
        // hold colour codes that take no room on screen. A name that cleans to 10 characters gets
        // 6 spaces.
        char clean[SV_CLEAN_NAME_SIZE];
        SV_CleanClientName(cl, clean);
        SV_PrintPadding(SV_STATUS_NAME_COLUMNS - (int)strlen(clean));
        // Both times are on the server's clock. SV_SetServerTime pulls lastPacketTime down when it
        // sets an earlier time, so that step does not make this negative.
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%7i ", SV_GetServerTime() - cl->lastPacketTime);
        const char *address = NET_AdrToString(cl->netchan.remoteAddress);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", address);
        SV_PrintPadding(SV_STATUS_ADDRESS_COLUMNS - (int)strlen(address));
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%5i", cl->netchan.qport);
        Com_Printf(CON_CHANNEL_DONT_FILTER, " %5i", cl->rate);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

void SV_ServerInfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server info settings:\n");
    // Built from dvars alone, so there is no check for a running server as in SV_Status_f.
    Info_Print(Dvar_InfoString(0, DVAR_SERVERINFO));
}

void SV_SystemInfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "System info settings:\n");
    Info_Print(Dvar_InfoStringBig(DVAR_SYSTEMINFO));
}

void SV_DumpUser_f()
{
    if (!SV_RunningOrSay())
        return;
    // The count includes the command's own name, so 2 means exactly one argument.
    if (Cmd_ServerArgc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: info <userid>\n");
        return;
    }
    const ServerClient *cl = SV_GetPlayerByName();
    if (!cl)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "userinfo\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------\n");
    SV_PrintUserinfoWithoutSecrets(cl->userinfo);
}
