// Internals of the server world shared by the files of the server folder.
#pragma once

#include <stdint.h>

#include "core/core.h"
#include "server/server.h"


// Until clients connect the server keeps the commands it was asked to send,
// newest last, so that what goes out can be read back.
enum
{
    SV_COMMAND_TEXT_SIZE = 512,    // a reliable command slot: at most 511 characters
    SV_SENT_COMMAND_KEEP = 64,
};
struct SvSentCommand
{
    ServerClient *client;          // null: every client
    int reliable;
    char text[SV_COMMAND_TEXT_SIZE];
};
int SV_GetSentCommandCount();
// Index 0 is the oldest kept.
const SvSentCommand *SV_GetSentCommand(int index);
void SV_ClearSentCommands();
