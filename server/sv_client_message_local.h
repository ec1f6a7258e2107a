// Internals of a client's messages: its reliable commands, its batches of
// user commands and the game's command entry as the server calls it.
#pragma once

struct ServerClient;
struct Msg;
struct UserCmd;

enum
{
    SV_MAX_PACKET_USERCMDS = 32,
    SV_FLOOD_MSEC = 800,   // between two commands of an active remote client
    SV_COMMAND_TIME_AHEAD_MSEC = 20000,
    SV_EXPANDED_PAYLOAD_SIZE = 131072,
};

// One reliable client command read from the message; false when the client
// was dropped.
bool SV_ClientCommand(ServerClient *cl, Msg *msg);
// Runs a client command through the server's table or the game; a command
// held back by flood protection (allowed false) does not reach the game.
void SV_ExecuteClientCommand(ServerClient *cl, const char *text, bool allowed);
// A batch of user commands; delta false asks for the next snapshot whole.
void SV_UserMove(ServerClient *cl, Msg *msg, bool delta);

// The game's client command entry (ClientCommand) as the server calls it for
// commands outside the table; tests put in their own. Null: the game's own,
// or nothing while the game module is replaced.
void SV_SetGameClientCommand(void (*command)(int clientNum));

// Argument index of the server argument stack as a number (0 when it is not
// one; values past the int range are clamped).
int SV_ArgNumber(int index);
