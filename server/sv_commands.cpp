// Server commands: texts the server sends to its clients. No client record
// exists yet, so a command is formatted, cut to a slot's size as the reliable
// ring would cut it, and kept in a short ring of its own.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "server/sv_local.h"

namespace
{
char sv_commandText[131072];
SvSentCommand sv_sent[SV_SENT_COMMAND_KEEP];
unsigned sv_sentTotal;   // wraps at a multiple of the ring's size

} // namespace

void SV_SendServerCommand(ServerClient *client, int reliable, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(sv_commandText, sizeof(sv_commandText), fmt, args);
    va_end(args);
    SvSentCommand &sent = sv_sent[sv_sentTotal % SV_SENT_COMMAND_KEEP];
    sent.client = client;
    sent.reliable = reliable;
    size_t length = strnlen(sv_commandText, sizeof(sent.text) - 1);
    memcpy(sent.text, sv_commandText, length);
    sent.text[length] = 0;
    ++sv_sentTotal;
}

int SV_GetSentCommandCount()
{
    return sv_sentTotal < (unsigned)SV_SENT_COMMAND_KEEP ? (int)sv_sentTotal : SV_SENT_COMMAND_KEEP;
}

const SvSentCommand *SV_GetSentCommand(int index)
{
    int count = SV_GetSentCommandCount();
    if (index < 0 || index >= count)
        return nullptr;
    return &sv_sent[(sv_sentTotal - (unsigned)count + (unsigned)index) % SV_SENT_COMMAND_KEEP];
}

void SV_ClearSentCommands()
{
    memset(sv_sent, 0, sizeof(sv_sent));
    sv_sentTotal = 0;
}
