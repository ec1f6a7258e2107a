// Client commands: the word list, the replies, chat, menu responses, sound
// lengths and the fog switch.
#include "game/client/g_cmds.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "server/server.h"
#include "sound/sound.h"

// Runs the text commands clients send. ClientCommand finds the entity, matches the first word
// against kClientCommands and calls the handler, which reads its arguments from the server's
// current command. Checks on cheats, host rights or life sit in the handlers or in the wrapper
// around them, not in the lookup. Chat goes from G_Say, which cleans name and text once, to
// G_SayTo for each receiver. The fog limits are shared state that G_FogSwitch rewrites as a pair.
float g_fogSightLimit = 3.4028235e38f;
// Starts at the largest finite float, meaning no fog limit, and not at the square of the limit
// above, which would overflow to infinity.
float g_fogSightLimitSquared = 3.4028235e38f;

float G_FogSightLimitSq()
{
    return g_fogSightLimitSquared;
}

namespace
{
enum
{
    CS_FOG = 9,
    CS_SCRIPT_MENUS = 2658,
    SCRIPT_MENU_COUNT = 32,
    REPLY_COMMAND = 'e',
    CHAT_COMMAND = 'h',
    // The longest chat command one formatted text holds, and the characters
    // of it besides the line and the text: 'h', a blank, the two quotes,
    // the mark before the line and the colour code.
    CHAT_COMMAND_MAX = 1023,
    CHAT_COMMAND_FRAME = 7,
};

// A whole decimal integer (sign allowed) that fits an int; nothing else.
bool ParseStrictInt(const char *text, int *out)
{
    if (!text[0])
        return false;
    char *end = nullptr;
    const long value = strtol(text, &end, 10);
    // A character left at end refuses trailing text, so "12x" fails, and end == text refuses a
    // text with no digits. -2147483648 is refused too, so the result can always be negated.
    if (*end || end == text || value < -2147483647L || value > 2147483647L)
        return false;
    *out = (int)value;
    return true;
}

void Cmd_Say_f(GameEntity *ent)
{
    if (Cmd_ServerArgc() < 2)
        return;
    G_Say(ent, ConcatArgs(1));
}

void Cmd_Score_f(GameEntity *ent)
{
    G_SendScoreboardMessage(ent);
}

void Cmd_FollowNext_f(GameEntity *ent)
{
    Cmd_FollowCycle_f(ent, 1);
}

void Cmd_FollowPrev_f(GameEntity *ent)
{
    Cmd_FollowCycle_f(ent, -1);
}

void Cmd_FogSwitch_f(GameEntity *ent)
{
    if (!G_HostOrCheatsOk(ent))
        return;
    G_FogSwitch(ConcatArgs(1));
}

void Cmd_MenuResponse_f(GameEntity *ent)
{
    char menu[1024] = "";
    // Without exactly four arguments the script is still notified, with the response "bad" and an
    // empty menu name.
    char response[1024] = "bad";
    if (Cmd_ServerArgc() == 4)
    {
        char serverId[64];
        Cmd_ServerArgvBuffer(1, serverId, sizeof(serverId));
        if (atoi(serverId) != Dvar_GetInt("sv_serverid"))
            return;   // a menu of an earlier level
        char index[1024];
        Cmd_ServerArgvBuffer(2, index, sizeof(index));
        int menuIndex = 0;
        // An index from 0 to 31 is turned into the menu's name, so "5" reads config string 2663;
        // other text, "32" included, is passed on as the name itself.
        if (ParseStrictInt(index, &menuIndex) && menuIndex >= 0 && menuIndex < SCRIPT_MENU_COUNT)
            SV_GetConfigstring(CS_SCRIPT_MENUS + menuIndex, menu, sizeof(menu));
        else
            I_strncpyz(menu, index, sizeof(menu));
        Cmd_ServerArgvBuffer(3, response, sizeof(response));
    }
    if (!Scr_IsActive())
        return;
    Scr_AddString(SCRIPTINSTANCE_SERVER, response);
    Scr_AddString(SCRIPTINSTANCE_SERVER, menu);
    Scr_Notify(ent, scr_const.menuresponse, 2);
}

// The client game reports how long a sound it started on an entity lasts.
// A client can send anything here, so a bad report is logged and dropped.
void Cmd_SoundLength_f(GameEntity *)
{
    const int argc = Cmd_ServerArgc();
    if (argc != 3)
    {
        Com_Printf(CON_CHANNEL_SERVER, "'sl' client command received with %i parameters instead of 3\n", argc);
        return;
    }
    int entnum = -1;
    int length = 0;
    // The order matters: the number is parsed and held to the level's entity range before it
    // indexes g_entities to see whether the slot is in use.
    if (!ParseStrictInt(Cmd_ServerArgv(1), &entnum) || entnum < 0 || entnum >= level.num_entities ||
        !g_entities[entnum].inUse)
    {
        Com_Printf(CON_CHANNEL_SERVER, "'sl' client command received with entnum %s\n", Cmd_ServerArgv(1));
        return;
    }
    if (!ParseStrictInt(Cmd_ServerArgv(2), &length))
    {
        Com_Printf(CON_CHANNEL_SERVER, "'sl' client command received with length %s\n", Cmd_ServerArgv(2));
        return;
    }
    GameEntity *target = &g_entities[entnum];
    // Only a longer length replaces the stored one, and the start time moves with it; a repeated
    // or shorter report leaves both alone.
    if (length > target->soundDuration)
    {
        target->soundDuration = length;
        target->soundStartTime = SND_GetSoundTime();
    }
}

void Cmd_Where_f(GameEntity *ent)
{
    G_SendReply(ent, va("\x15%s\n", vtos(&ent->currentOrigin.x)));
}

void Cmd_CameraInterrupt_f(GameEntity *) {}

// The command changes and deletes actors, so only the host may send it,
// and only with cheats on.
void Cmd_AI_f(GameEntity *ent)
{
    if (!SV_IsClientLocal(ent->s.number))
    {
        G_SendReply(ent, "GAME_CHEATSNOTENABLED");
        return;
    }
    if (!CheatsOk(ent))
        return;
    AI_ConsoleCommand();
}

void Cmd_Echo_f(GameEntity *ent)
{
    if (!G_HostOrCheatsOk(ent))
        return;
    Cmd_PrintServerArgs();
}

void Cmd_PrintEntities_f(GameEntity *ent)
{
    if (!G_HostOrCheatsOk(ent))
        return;
    G_PrintEntityList();
}

// Taking the handler as a template argument makes each instance a plain function that fits the
// table, with CheatsOk run before the handler.
template <void (*Fn)(GameEntity *)> void CheatCommand(GameEntity *ent)
{
    if (CheatsOk(ent))
        Fn(ent);
}

// Kill is refused silently while the player is not playing.
void Cmd_KillChecked_f(GameEntity *ent)
{
    if (ent->client->sessionState != SESSION_PLAYING)
        return;
    if (CheatsOk(ent))
        Cmd_Kill_f(ent);
}

struct ClientCommandDef
{
    const char *name;
    void (*run)(GameEntity *ent);
};

// ClientCommand searches this from the top without regard to case and checks no permission, so a
// new entry that must be restricted needs a gate in its handler or through CheatCommand.
const ClientCommandDef kClientCommands[] = {
    {"say", Cmd_Say_f},
    {"score", Cmd_Score_f},
    {"follownext", Cmd_FollowNext_f},
    {"followprev", Cmd_FollowPrev_f},
    {"fogswitch", Cmd_FogSwitch_f},
    {"mr", Cmd_MenuResponse_f},
    {"sl", Cmd_SoundLength_f},
    {"give", CheatCommand<Cmd_Give_f>},
    {"take", CheatCommand<Cmd_Take_f>},
    {"god", CheatCommand<Cmd_God_f>},
    {"demigod", CheatCommand<Cmd_DemiGod_f>},
    {"notarget", CheatCommand<Cmd_Notarget_f>},
    {"noclip", CheatCommand<Cmd_Noclip_f>},
    {"ufo", CheatCommand<Cmd_UFO_f>},
    {"kill", Cmd_KillChecked_f},
    {"where", Cmd_Where_f},
    {"cameraInterrupt", Cmd_CameraInterrupt_f},
    {"setviewpos", CheatCommand<Cmd_SetViewpos_f>},
    {"jumptonode", CheatCommand<Cmd_JumpToNode_f>},
    {"ai", Cmd_AI_f},
    {"echo", Cmd_Echo_f},
    {"printentities", Cmd_PrintEntities_f},
    {"dropweapon", CheatCommand<Cmd_DropWeapon_f>},
};
}   // namespace

// The result is a static buffer that the next call overwrites, so a caller that needs it longer
// has to copy it.
const char *ConcatArgs(int start)
{
    static char line[CONCAT_ARGS_SIZE];
    int length = 0;
    const int argc = Cmd_ServerArgc();
    for (int i = start; i < argc; ++i)
    {
        const char *arg = Cmd_ServerArgv(i);
        const int argLength = (int)strlen(arg);
        // An argument that does not fit is dropped whole, along with those after it. The limit
        // leaves room for a blank and the final zero: with 1022 characters of text, the blank
        // lands at index 1022 and the zero at 1023.
        if (length + argLength >= CONCAT_ARGS_SIZE - 1)
            break;
        memcpy(line + length, arg, argLength);
        length += argLength;
        if (i != argc - 1)
            line[length++] = ' ';
    }
    line[length] = 0;
    return line;
}

void G_SendReply(GameEntity *ent, const char *text)
{
    SV_GameSendServerCommand(ent->s.number, 0, va("%c \"%s\"", REPLY_COMMAND, text));
}

bool CheatsOk(GameEntity *ent)
{
    if (!gdvar.sv_cheats->current.enabled)
    {
        G_SendReply(ent, "GAME_CHEATSNOTENABLED");
        return false;
    }
    if (ent->health <= 0)
    {
        G_SendReply(ent, "GAME_MUSTBEALIVECOMMAND");
        return false;
    }
    return true;
}

// Unlike CheatsOk this does not test health, so a dead player may pass, and the host passes with
// cheats off.
bool G_HostOrCheatsOk(GameEntity *ent)
{
    if (SV_IsClientLocal(ent->s.number) || gdvar.sv_cheats->current.enabled)
        return true;
    G_SendReply(ent, "GAME_CHEATSNOTENABLED");
    return false;
}

void G_CleanChatText(const char *in, char *out, int outSize)
{
    int length = 0;
    for (; *in && length < outSize - 1; ++in)
    {
        // Unsigned, so that bytes from 0x80 up are kept; as negative chars they would fall below
        // 0x20 and be dropped.
        const unsigned char c = (unsigned char)*in;
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\')
            continue;
        out[length++] = (char)c;
    }
    out[length] = 0;
}

void G_SayTo(GameEntity *ent, GameEntity *other, char colourChar, const char *name, const char *text)
{
    if (!other || !other->inUse || !other->client || other->client->connected != CLIENT_CONNECTED)
        return;
    const GameClient *sender = ent->client;
    const GameClient *receiver = other->client;
    const bool senderPlaying = sender->sessionState == SESSION_PLAYING;
    // With g_deadChat off, a sender who is not playing is heard only by receivers who are not
    // playing either.
    if (!gdvar.g_deadChat->current.enabled && !senderPlaying && receiver->sessionState == SESSION_PLAYING)
        return;
    const int team = sender->clientState.team;
    const char *colour = "";
    if (team == 1 || team == 2)
        colour = receiver->clientState.team == team ? "^8" : "^9";
    char prefix[SAY_PREFIX_SIZE];
    if (!senderPlaying)
        Com_sprintf(prefix, sizeof(prefix), "\x15%s(\x14GAME_DEAD\x15)", colour);
    else
        Com_sprintf(prefix, sizeof(prefix), "\x15%s", colour);
    char line[SAY_LINE_SIZE];
    Com_sprintf(line, sizeof(line), "%s%s%s: ", prefix, name, "^7");
    // A peer's command holds nearly a thousand characters of chat: the text is
    // cut where the command would no longer fit, rather than end the level.
    const int room = CHAT_COMMAND_MAX - CHAT_COMMAND_FRAME - (int)strlen(line);
    // With a line of 30 characters room is 1023 - 7 - 30 = 986, and %.*s cuts the text there. The
    // line holds at most 127 characters, so room stays positive.
    SV_GameSendServerCommand(other->s.number, 0,
                             va("%c \"\x15%s^%c%.*s\"", CHAT_COMMAND, line, colourChar, room, text));
}

void G_Say(GameEntity *ent, const char *text)
{
    const GameClient *client = ent->client;
    char rawName[SAY_NAME_SIZE];
    if (client->clientState.clanAbbrev[0])
        Com_sprintf(rawName, sizeof(rawName), "[%s]%s", client->clientState.clanAbbrev, client->clientState.name);
    else
        I_strncpyz(rawName, client->clientState.name, sizeof(rawName));
    I_CleanStr(rawName);
    char name[SAY_NAME_SIZE];
    G_CleanChatText(rawName, name, sizeof(name));
    // The text ends up inside a quoted server command and a ';'-separated
    // log line: nothing in it may end either early.
    char cleanText[CONCAT_ARGS_SIZE];
    G_CleanChatText(text, cleanText, sizeof(cleanText));

    G_LogPrintf("say;%d;%d;%s;%s\n", SV_GetClientLogId(ent->s.number), ent->s.number, name, cleanText);
    if (gdvar.dedicated->current.integer)
        Com_Printf(CON_CHANNEL_SERVER, "%s%.149s\n", name, cleanText);
    // The sender's own slot is in this loop too, so he can get his line back; G_SayTo skips slots
    // with no connected client.
    for (int i = 0; i < level.maxclients; ++i)
        G_SayTo(ent, &g_entities[i], '7', name, cleanText);
}

void G_FogSwitch(const char *text)
{
    char fog[MAX_INFO_STRING];
    SV_GetConfigstring(CS_FOG, fog, sizeof(fog));
    Info_SetValueForKey(fog, "0", text);
    SV_SetConfigstring(CS_FOG, fog);

    // Reset first, so a text that does not parse leaves no limit rather than the one of the
    // previous fog.
    g_fogSightLimit = 3.4028235e38f;
    g_fogSightLimitSquared = 3.4028235e38f;
    float start, second, third, r, g, b;
    int time;
    // All seven conversions have to succeed, and third is read only after that, since a short text
    // leaves it unset.
    if (sscanf(text, "%f %f %f %f %f %f %i", &start, &second, &third, &r, &g, &b, &time) == 7 && third >= 1.0f)
    {
        // A start of 100 and a second value of 1100 give 100 + 1000 * 0.828 = 928.
        g_fogSightLimit = start + (second - start) * 0.828f;
        g_fogSightLimitSquared = g_fogSightLimit * g_fogSightLimit;
    }
}

void ClientCommand(int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_GAME_CLIENTS)
        return;
    GameEntity *ent = &g_entities[clientNum];
    if (!ent->client)
        return;
    char word[CONCAT_ARGS_SIZE];
    Cmd_ServerArgvBuffer(0, word, sizeof(word));
    if (!word[0])
        return;
    for (const ClientCommandDef &def : kClientCommands)
    {
        if (!I_stricmp(word, def.name))
        {
            def.run(ent);
            return;
        }
    }
    // The key and 0x15 take 26 of the 63 characters, which leaves 37 for the word; a longer one
    // shows its first 34 and the dots.
    char reply[UNKNOWN_COMMAND_REPLY_SIZE];
    // A word too long for the reply ends in "..." where it was cut.
    if (Com_sprintf(reply, sizeof(reply), "GAME_UNKNOWNCLIENTCOMMAND\x15%s", word) < 0)
        memcpy(reply + sizeof(reply) - 4, "...", 4);
    G_SendReply(ent, reply);
}
