// Console channels that scripts open and print on.
#pragma once

enum
{
    CON_MAX_CHANNELS = 256,
    CON_CHANNEL_NAME_SIZE = 32,
};

// Opens a named channel (name up to 31 characters); false when the 256
// channels are used. A name already open gives that channel.
bool Con_OpenChannel(const char *name, bool allowScript);
// Finds an open channel by name (case ignored).
bool Con_GetChannel(const char *name, int *channel);
bool Con_IsChannelOpen(int channel);
bool Con_ScriptHasPermission(int channel);
// Forgets the channels scripts opened (tests, and a console reset).
void Con_ResetScriptChannels();
