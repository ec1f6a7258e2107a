// Stand-in of the client's parser until the client exists: server messages, their commands and the game state.
//
// A server message is the number of the last client command the server ran
// (4 raw bytes), then, compressed, operations up to the end marker: server
// commands (8, number and text), the game state (1), a snapshot (10,
// cl_net_snapshot.cpp) and download blocks (9). Every count,
// index and number is checked before use; a message that is not sound ends
// the connection with the reason, and nothing of it past the fault is kept.
#include "client/cl_net_local.h"

#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
enum
{
    CONFIGSTRING_INDEX_BITS = 12,
    CONFIGSTRING_CASELESS_FROM = 1413,   // texts from here on compare without regard to case
    SYSTEM_INFO_CONFIGSTRING = 1,
};

uint8_t cl_expanded[HUFF_MAX_OUTPUT];

bool Fail(ClNetConnection *conn, const char *reason)
{
    CL_NetEnd(conn, reason);
    return false;
}

bool StoreConfigString(ClNetConnection *conn, int index, const char *text)
{
    ClNetConfigStrings &cs = conn->configStrings;
    if (!text[0])
    {
        cs.offsets[index] = 0;
        return true;
    }
    const int length = (int)strlen(text) + 1;
    if (length > CL_NET_CONFIGSTRING_CHARS - cs.used)
        return false;
    memcpy(cs.pool + cs.used, text, (size_t)length);
    cs.offsets[index] = cs.used;
    cs.used += length;
    return true;
}

void ClearGameState(ClNetConnection *conn)
{
    memset(&conn->configStrings, 0, sizeof(conn->configStrings));
    conn->configStrings.used = 1;   // offset 0 is the empty text
    memset(conn->baselines, 0, sizeof(conn->baselines));
    memset(conn->baselineSet, 0, sizeof(conn->baselineSet));
    conn->spawnerBaselineCount = 0;
    CL_NetClearSnapshots(conn);
}

// Explicit entries, then every preset index the server left out holds its
// preset text.
bool ParseConfigStrings(ClNetConnection *conn, Msg *msg)
{
    const int count = MSG_ReadShort(msg);
    if (msg->overflowed || count < 0 || count > CL_NET_MAX_CONFIGSTRINGS)
        return Fail(conn, "CL_ParseGamestate: bad config string count");
    static uint8_t sent[CL_NET_MAX_CONFIGSTRINGS];
    memset(sent, 0, sizeof(sent));
    int index = -1;
    for (int i = 0; i < count; ++i)
    {
        const int previous = index;
        if (MSG_ReadBit(msg) == 1)
            index = previous + 1;
        else
            index = MSG_ReadBits(msg, CONFIGSTRING_INDEX_BITS);
        if (msg->overflowed || index <= previous || index >= CL_NET_MAX_CONFIGSTRINGS)
            return Fail(conn, "CL_ParseGamestate: bad config string index");
        const char *text = MSG_ReadBigString(msg);
        if (msg->overflowed)
            return Fail(conn, "CL_ParseGamestate: config strings cut short");
        if (!StoreConfigString(conn, index, text))
            return Fail(conn, "CL_ParseGamestate: MAX_GAMESTATE_CHARS exceeded");
        sent[index] = 1;
    }
    const NetConfigstringPreset *presets = NET_ConfigstringPresets();
    for (int i = 0; i < NET_CONFIGSTRING_PRESET_COUNT; ++i)
    {
        const int at = presets[i].index;
        if (at < 0 || at >= CL_NET_MAX_CONFIGSTRINGS || sent[at])
            continue;
        if (!StoreConfigString(conn, at, presets[i].text))
            return Fail(conn, "CL_ParseGamestate: MAX_GAMESTATE_CHARS exceeded");
    }
    return true;
}

// A baseline: the 10-bit list index, then the state against a zeroed one.
bool ParseBaseline(ClNetConnection *conn, Msg *msg, bool spawner)
{
    const int number = MSG_ReadEntityIndex(msg, 10);
    if (msg->overflowed || number < 0 || number >= CL_NET_MAX_BASELINES)
        return Fail(conn, "CL_ParseGamestate: bad baseline number");
    EntityState state;
    MSG_ReadDeltaEntity(msg, 0, nullptr, &state, number);
    if (msg->overflowed)
        return Fail(conn, "CL_ParseGamestate: bad baseline");
    if (spawner)
    {
        if (conn->spawnerBaselineCount >= CL_NET_MAX_SPAWNER_BASELINES)
            return Fail(conn, "CL_ParseGamestate: too many spawner baselines");
        conn->spawnerBaselines[conn->spawnerBaselineCount++] = state;
        return true;
    }
    conn->baselines[number] = state;
    conn->baselineSet[number] = 1;
    return true;
}

// The moved dynamic entities: an id, the origin, the rotation, the awake bit
// and, awake, both speeds; the id -1 ends the list. Only stepped over: the
// client game takes them into its dynamic entities.
bool SkipDynEnts(ClNetConnection *conn, Msg *msg)
{
    for (int entries = 0; entries <= 0xffff; ++entries)
    {
        const int id = MSG_ReadShort(msg);
        if (msg->overflowed)
            return Fail(conn, "CL_ParseGamestate: dynamic entities cut short");
        if (id == -1)
            return true;
        for (int k = 0; k < 3; ++k)
            MSG_ReadLong(msg);
        for (int k = 0; k < 4; ++k)
            MSG_ReadByte(msg);
        if (MSG_ReadBit(msg) == 1)
            for (int k = 0; k < 6; ++k)
                MSG_ReadLong(msg);
        if (msg->overflowed)
            return Fail(conn, "CL_ParseGamestate: dynamic entities cut short");
    }
    return Fail(conn, "CL_ParseGamestate: too many dynamic entities");
}

bool ParseGameState(ClNetConnection *conn, Msg *msg, int messageSize)
{
    const int sequence = MSG_ReadLong(msg);
    if (msg->overflowed || sequence < 0)
        return Fail(conn, "CL_ParseGamestate: bad server command sequence");
    ClearGameState(conn);
    conn->serverCommandSequence = sequence;
    msg->lastEntityRef = -1;
    bool haveConfigStrings = false;
    for (;;)
    {
        const int op = MSG_ReadByte(msg);
        if (msg->overflowed)
            return Fail(conn, "CL_ParseGamestate: read past end of server message");
        if (op == SVC_EOF)
            break;
        if (op == SVC_CONFIGSTRING && !haveConfigStrings)
        {
            haveConfigStrings = true;
            if (!ParseConfigStrings(conn, msg))
                return false;
        }
        else if (op == SVC_BASELINE || op == SVC_SPAWNER_BASELINE)
        {
            if (!ParseBaseline(conn, msg, op == SVC_SPAWNER_BASELINE))
                return false;
        }
        else
            return Fail(conn, "CL_ParseGamestate: bad command byte");
    }
    const int clientNum = MSG_ReadLong(msg);
    const int feed = MSG_ReadLong(msg);
    if (msg->overflowed || clientNum < 0 || clientNum >= 4)
        return Fail(conn, "CL_ParseGamestate: bad client number");
    if (MSG_ReadByte(msg) != SVC_DYNENTS || !SkipDynEnts(conn, msg))
        return conn->state == CA_DISCONNECTED ? false : Fail(conn, "CL_ParseGamestate: no dynamic entities");
    // The destructibles' and the rope ends' sections follow, then the end
    // marker. The rope ends carry no count (both sides load the same map), so
    // only the client game, which has the map, can read them; the connection
    // needs nothing of them and stops at their marker.
    if (MSG_ReadByte(msg) != SVC_DESTRUCTIBLES || msg->overflowed)
        return Fail(conn, "CL_ParseGamestate: no destructibles");

    conn->clientNum = clientNum;
    conn->checksumFeed = feed;
    const char *serverId = Info_ValueForKey(CL_NetConfigString(conn, SYSTEM_INFO_CONFIGSTRING), "sv_serverid");
    conn->serverId = atoi(serverId) & 0xff;
    conn->gameStateMessageNum = conn->serverMessageSequence;
    conn->gameStateSize = messageSize;
    conn->state = CA_PRIMED;
    Com_DevPrintf(CON_CHANNEL_CLIENT, "Game state of %i bytes from %s, client %i\n", messageSize,
                  NET_AdrToString(conn->serverAddress), clientNum);
    return true;
}

bool ParseServerCommand(ClNetConnection *conn, Msg *msg)
{
    const int sequence = MSG_ReadLong(msg);
    char text[MSG_MAX_STRING_CHARS];
    MSG_ReadString(msg, text, sizeof(text));
    if (msg->overflowed)
        return Fail(conn, "CL_ParseServerMessage: server command cut short");
    if (sequence <= conn->serverCommandSequence)
        return true;   // had it already
    // A server never has more than its ring unacknowledged.
    if (sequence - conn->serverCommandSequence > CL_NET_COMMAND_RING)
        return Fail(conn, "CL_ParseServerMessage: bad server command sequence");
    conn->serverCommandSequence = sequence;
    I_strncpyz(conn->serverCommands[sequence & (CL_NET_COMMAND_RING - 1)], text, CL_NET_SERVER_COMMAND_SIZE);
    CL_NetServerCommand(conn, text);
    return true;
}

// A download block, or the refusal of one. The client asks for no download,
// so whatever comes is stepped over and no file is written.
bool SkipDownload(ClNetConnection *conn, Msg *msg)
{
    const int block = MSG_ReadLong(msg);
    if (block == 0)
    {
        const int size = MSG_ReadLong(msg);
        if (size < 0)
        {
            char text[MSG_MAX_STRING_CHARS];
            MSG_ReadString(msg, text, sizeof(text));
            return msg->overflowed ? Fail(conn, "CL_ParseDownload: cut short") : true;
        }
    }
    const int size = MSG_ReadShort(msg);
    if (msg->overflowed || size < 0 || size > 2048)
        return Fail(conn, "CL_ParseDownload: bad block size");
    uint8_t data[2048];
    MSG_ReadData(msg, data, size);
    return msg->overflowed ? Fail(conn, "CL_ParseDownload: cut short") : true;
}
}   // namespace

const char *CL_NetConfigString(const ClNetConnection *conn, int index)
{
    if (index < 0 || index >= CL_NET_MAX_CONFIGSTRINGS)
        return "";
    const int offset = conn->configStrings.offsets[index];
    if (offset <= 0 || offset >= conn->configStrings.used)
        return "";
    return conn->configStrings.pool + offset;
}

namespace
{
// Of the config strings the connection keeps only the system info's server
// id, which a map restart moves on (a client whose id lags has its moves
// passed over).
void SystemInfoChanged(ClNetConnection *conn, const char *info)
{
    const char *serverId = Info_ValueForKey(info, "sv_serverid");
    if (serverId[0])
        conn->serverId = atoi(serverId) & 0xff;
}

// A hex number and the blank after it; false when there is none.
bool ReadHexWord(const char **s, unsigned long *value)
{
    char *end = nullptr;
    *value = strtoul(*s, &end, 16);
    if (end == *s || *end != ' ')
        return false;
    *s = end + 1;
    return true;
}

// A 'd' command's entries, each "<index> <length> <text>" in hex.
void ReadConfigStringChanges(ClNetConnection *conn, const char *entries)
{
    const char *s = entries;
    while (*s)
    {
        unsigned long index = 0;
        unsigned long length = 0;
        if (!ReadHexWord(&s, &index) || !ReadHexWord(&s, &length) || length > strlen(s))
            return;
        // A system info too long for the room is left alone: a good server
        // sends one this long in pieces ('x', 'y', 'z'), never whole.
        char info[CL_NET_SERVER_COMMAND_SIZE];
        if (index == SYSTEM_INFO_CONFIGSTRING && length < sizeof(info))
        {
            I_strncpyz(info, s, (int)(length + 1));
            SystemInfoChanged(conn, info);
        }
        s += length;
    }
}

// A text too long for one command: 'x' "<index> <length> <piece>", then 'y'
// pieces and a last 'z' piece.
void ReadBigConfigStringPiece(ClNetConnection *conn, char kind, const char *text)
{
    if (kind == 'x')
    {
        unsigned long index = 0;
        unsigned long length = 0;
        conn->systemInfoLength = -1;
        if (!ReadHexWord(&text, &index) || !ReadHexWord(&text, &length) || index != SYSTEM_INFO_CONFIGSTRING ||
            length >= sizeof(conn->systemInfo))
            return;
        conn->systemInfoLength = 0;
    }
    if (conn->systemInfoLength < 0)
        return;
    const size_t piece = strlen(text);
    if ((size_t)conn->systemInfoLength + piece >= sizeof(conn->systemInfo))
    {
        conn->systemInfoLength = -1;
        return;
    }
    memcpy(conn->systemInfo + conn->systemInfoLength, text, piece);
    conn->systemInfoLength += (int)piece;
    conn->systemInfo[conn->systemInfoLength] = 0;
    if (kind == 'z')
    {
        SystemInfoChanged(conn, conn->systemInfo);
        conn->systemInfoLength = -1;
    }
}
}   // namespace

void CL_NetServerCommand(ClNetConnection *conn, const char *text)
{
    if (text[0] == 'd' && text[1] == ' ')
    {
        ReadConfigStringChanges(conn, text + 2);
        return;
    }
    if ((text[0] == 'x' || text[0] == 'y' || text[0] == 'z') && text[1] == ' ')
    {
        ReadBigConfigStringPiece(conn, text[0], text + 2);
        return;
    }
    if (text[0] == 'a' && text[1] == ' ')
    {
        char *end = nullptr;
        const long weapon = strtol(text + 2, &end, 10);
        if (end != text + 2 && !*end && weapon >= 0 && weapon < 128)
            conn->selectedWeapon = (int)weapon;
        return;
    }
    if (text[0] == 'w' && (text[1] == ' ' || !text[1]))
    {
        char reason[CL_NET_REASON_SIZE];
        const char *s = text[1] ? text + 2 : "";
        if (*s == '"')
            ++s;
        I_strncpyz(reason, s, sizeof(reason));
        const size_t length = strlen(reason);
        if (length && reason[length - 1] == '"')
            reason[length - 1] = 0;
        CL_NetEnd(conn, reason);
    }
}

bool CL_NetParseServerMessage(ClNetConnection *conn, Msg *msg)
{
    const int packetSize = msg->curSize;
    const int acknowledge = MSG_ReadLong(msg);
    if (msg->overflowed)
        return Fail(conn, "CL_ParseServerMessage: message cut short");
    // The server ran commands up to this one; a number outside what was
    // sent and not yet acknowledged is ignored.
    if (acknowledge >= conn->reliableAcknowledge && acknowledge <= conn->reliableSequence)
        conn->reliableAcknowledge = acknowledge;

    const int compressed = msg->curSize - msg->readCount;
    int length = 0;
    if (compressed > 0)
        length = MSG_DecompressPacket(compressed, msg->data + msg->readCount, cl_expanded);
    if (length <= 0)
        return Fail(conn, "CL_ParseServerMessage: bad compressed message");
    Msg body = {};
    MSG_InitReadOnly(&body, cl_expanded, length);
    MSG_BeginReading(&body);
    body.lastEntityRef = -1;

    for (;;)
    {
        const int op = MSG_ReadByte(&body);
        if (body.overflowed)
            return Fail(conn, "CL_ParseServerMessage: read past end of server message");
        switch (op)
        {
        case SVC_EOF:
            return true;
        case SVC_SERVERCOMMAND:
            if (!ParseServerCommand(conn, &body))
                return false;
            if (conn->state == CA_DISCONNECTED)
                return true;
            break;
        case SVC_GAMESTATE:
            return ParseGameState(conn, &body, packetSize);
        case SVC_SNAPSHOT:
            // Before the game state a snapshot can only be of the map the
            // server left ("loadingnewmap" overtook it): there is no base to
            // read it against, and nothing after it can be read.
            if (conn->state < CA_PRIMED)
                return true;
            if (!CL_NetParseSnapshot(conn, &body))
                return false;
            break;
        case SVC_DOWNLOAD:
            if (!SkipDownload(conn, &body))
                return false;
            break;
        default:
            return Fail(conn, "CL_ParseServerMessage: Illegible server message");
        }
    }
}
