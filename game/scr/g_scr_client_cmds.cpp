// The player methods that reach the player's own client: menus, sound
// environments and channel volumes, local sounds, client dvars and printed
// messages, each a short text command sent through the server.
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "script/script.h"
#include "server/server.h"
#include "sound/sound.h"

namespace
{
// Turns script calls on a player into one-letter text commands for that player's client. Each
// method first resolves the entity reference and returns if that yields no entity, then reads and
// checks its parameters, formats the command and hands it to Send. Free text such as a room type
// or dvar value is filtered before it goes between double quotes, because a stray quote would end
// the word early. Most commands go out as reliable; only the start of a local sound does not.
const int kInst = SCRIPTINSTANCE_SERVER;
const int kUnreliable = 0;
const int kReliable = 1;

enum
{
    CLIENT_CONNECTED = 2,
    CLIENT_DVAR_VALUE_SIZE = 1536,
    CLIENT_DVAR_COMMAND_SIZE = 2 * CLIENT_DVAR_VALUE_SIZE,   // the command letter, a name and a whole value
    REVERB_ROOM_SIZE = 256,
    TYPOGRAPHIC_APOSTROPHE = 146,
};

// The entity number doubles as the client number, so ent has to be a player.
void Send(const GameEntity *ent, int type, const char *text)
{
    SV_GameSendServerCommand(ent->s.number, type, text);
}

// openmenunomouse adds a trailing " 1".
void OpenMenu(scr_entref_t entref, bool noMouse)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    // A player who is not fully connected gets no command, and the script receives 0 instead of 1.
    if (ent->client->connected != CLIENT_CONNECTED)
    {
        Scr_AddInt(kInst, 0);
        return;
    }
    const int menu = GScr_GetMenuIndex(Scr_GetString(kInst, 0));
    // Menu 5 gives "t 5", or "t 5 1" without the mouse.
    Send(ent, kReliable, noMouse ? va("%c %i 1", 't', menu) : va("%c %i", 't', menu));
    Scr_AddInt(kInst, 1);
}

// Constant strings are compared by id, so no text comparison is needed. An unknown priority raises
// the error and yields 0, which no valid name maps to.
int ReverbPriority()
{
    const ScrStringId priority = Scr_GetConstString(kInst, 0);
    if (priority == scr_const.snd_enveffectsprio_level)
        return 1;
    if (priority == scr_const.snd_enveffectsprio_shellshock)
        return 2;
    Scr_Error(kInst, "priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n", false);
    return 0;
}

int ChannelVolumePriority()
{
    const ScrStringId priority = Scr_GetConstString(kInst, 0);
    if (priority == scr_const.snd_busvolprio_holdbreath)
        return 2;
    if (priority == scr_const.snd_busvolprio_pain)
        return 3;
    if (priority == scr_const.snd_busvolprio_shellshock)
        return 4;
    Scr_Error(kInst,
              "priority must be 'snd_channelvolprio_holdbreath', 'snd_channelvolprio_pain', or "
              "'snd_channelvolprio_shellshock'\n",
              false);
    return 0;
}

// Indexes count from 0, so parameter 2 exists only when at least three were passed.
float OptionalFloat(unsigned index, float fallback)
{
    return Scr_GetNumParam(kInst) > index ? Scr_GetFloat(kInst, index) : fallback;
}

// Both bounds are inclusive and count parameters without the player the method is called on.
void CheckArgumentCount(unsigned least, unsigned most)
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < least || count > most)
        Scr_Error(kInst, "Incorrect number of parameters\n", false);
}

// A client command's dvar name: an empty one, which the dvar rules allow,
// would leave the value as the command's first word.
void CheckDvarName(const char *name)
{
    if (!Dvar_IsValidName(name) || !*name)
        Scr_Errorf(kInst, false, "Dvar %s has an invalid dvar name", name);
}

// A dvar value for the quoted word of a 'v' command: the typographic
// apostrophe and the double quote become apostrophes, then what would end the
// word or start another command goes. A message built from a localized
// string keeps its separator bytes; its builder has already replaced line
// breaks and the other control bytes.
void CopyDvarValue(const char *value, bool message, char *out, int size)
{
    // Holds at most 1535 characters and the terminator; the rest of a longer value is dropped.
    char replaced[CLIENT_DVAR_VALUE_SIZE];
    int length = 0;
    for (const char *p = value; *p && length < (int)sizeof(replaced) - 1; ++p)
    {
        // The unsigned cast matters: where char is signed, byte 146 would read as -110 and never
        // match the constant.
        const unsigned char c = (unsigned char)*p;
        replaced[length++] = (c == TYPOGRAPHIC_APOSTROPHE || c == '"') ? '\'' : (char)c;
    }
    replaced[length] = 0;
    if (!message)
    {
        GScr_CopyQuotedCommandText(replaced, out, size);
        return;
    }
    int written = 0;
    for (const char *p = replaced; *p && written < size - 1; ++p)
    {
        // Double quotes are already gone from replaced, so the backslash is all that is left to
        // drop in a message. The general filter is not used for it because the separator bytes
        // have to survive.
        if (*p != '\\')
            out[written++] = *p;
    }
    out[written] = 0;
}
}   // namespace

void PlayerCmd_OpenMenu(scr_entref_t entref)
{
    OpenMenu(entref, false);
}

void PlayerCmd_OpenMenuNoMouse(scr_entref_t entref)
{
    OpenMenu(entref, true);
}

void PlayerCmd_CloseMenu(scr_entref_t entref)
{
    if (const GameEntity *ent = GScr_PlayerMethodEntity(entref))
        Send(ent, kReliable, va("%c", 'u'));
}

void PlayerCmd_CloseInGameMenu(scr_entref_t entref)
{
    if (const GameEntity *ent = GScr_PlayerMethodEntity(entref))
        Send(ent, kReliable, va("%c", 'L'));
}

// A call with only a priority and a room type sends, for the level priority, r 1 "room" 1 0.5 0:
// full dry level, half wet level and no fade.
void PlayerCmd_SetReverb(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    CheckArgumentCount(2, 5);
    const int priority = ReverbPriority();
    // The room type is the command's quoted word.
    char room[REVERB_ROOM_SIZE];
    GScr_CopyQuotedCommandText(Scr_GetString(kInst, 1), room, sizeof(room));
    const float dryLevel = OptionalFloat(2, 1.0f);
    const float wetLevel = OptionalFloat(3, 0.5f);
    const float fade = OptionalFloat(4, 0.0f);
    Send(ent, kReliable, va("%c %i \"%s\" %g %g %g", 'r', priority, room, dryLevel, wetLevel, fade));
}

void PlayerCmd_DeactivateReverb(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    CheckArgumentCount(1, 2);
    const int priority = ReverbPriority();
    const float fade = OptionalFloat(1, 0.0f);
    Send(ent, kReliable, va("%c %i %g", 'D', priority, fade));
}

void PlayerCmd_SetChannelVolumes(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    CheckArgumentCount(2, 3);
    const int priority = ChannelVolumePriority();
    // Only a shell shock registered already counts; none is registered here.
    const int shock = G_FindConfigstringIndex(Scr_GetString(kInst, 1), CS_SHELLSHOCKS, MAX_SHELLSHOCKS, false, nullptr);
    const float fade = OptionalFloat(2, 0.0f);
    Send(ent, kReliable, va("%c %i %i %g", 'E', priority, shock, fade));
}

void PlayerCmd_DeactivateChannelVolumes(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    CheckArgumentCount(1, 2);
    const int priority = ChannelVolumePriority();
    const float fade = OptionalFloat(1, 0.0f);
    Send(ent, kReliable, va("%c %i %g", 'F', priority, fade));
}

void PlayerCmd_PlayLocalSound(scr_entref_t entref)
{
    GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    // An unknown alias is an error only while snd_errorOnMissing is set; stopping a sound is
    // stricter and always raises it.
    if (!Com_FindSoundAliasList(name) && Dvar_GetBool("snd_errorOnMissing"))
        Scr_ParamErrorf(0, kInst, "unknown sound alias '%s'", name);
    const int index = G_SoundAliasIndexTransient(name);
    const unsigned count = Scr_GetNumParam(kInst);
    if (count > 3)
        Scr_Error(kInst, "Sound Error", false);
    // Without a notify name the command is just "s 12" for index 12, and nothing is recorded on
    // the entity.
    if (count == 1)
    {
        Send(ent, kUnreliable, va("%c %i", 's', index));
        return;
    }
    const ScrStringId notify = Scr_GetConstString(kInst, 1);
    const bool keep = count > 2 && Scr_GetInt(kInst, 2) != 0;
    // The notify is recorded before the command leaves. The entity number added to the command, as
    // in "s 12 3", is what sets it apart from a plain start.
    G_SetSoundNotify(ent, index, notify, keep);
    Send(ent, kUnreliable, va("%c %i %i", 's', index, ent->s.number));
}

void PlayerCmd_StopLocalSound(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    if (!Com_FindSoundAliasList(name))
        Scr_ParamErrorf(0, kInst, "unknown sound alias '%s'", name);
    const int index = G_SoundAliasIndexTransient(name);
    // Index 0 stands for no alias, so there would be nothing to stop.
    if (!index)
        Scr_Error(kInst, "Unknown soundalias.", false);
    Send(ent, kReliable, va("%c %i", 'k', index));
}

void PlayerCmd_SetClientDvar(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 2)
        Scr_Errorf(kInst, false, "parameter %d does not exist", 2);
    char built[CLIENT_DVAR_VALUE_SIZE];
    // A localized string is built into a message from all the parameters after the name; with a
    // plain string only parameter 1 is used and further ones are ignored.
    const bool message = Scr_GetType(kInst, 1) == SCR_TYPE_ISTRING;
    const char *value = message ? GScr_BuildMessageString(1, (int)count - 1, "Client Dvar Value", built, sizeof(built))
                                : Scr_GetString(kInst, 1);
    const char *name = Scr_GetString(kInst, 0);
    CheckDvarName(name);
    // A second buffer is needed because value may point into built, and the filter writes its
    // result apart from its source.
    char copied[CLIENT_DVAR_VALUE_SIZE];
    CopyDvarValue(value, message, copied, sizeof(copied));
    // Client entities take the numbers below maxclients; from there on no client would receive the
    // command.
    if (ent->s.number >= level.maxclients)
        return;
    // A local buffer rather than va, as a value may run to 1535 characters before the name and
    // quotes are added.
    char command[CLIENT_DVAR_COMMAND_SIZE];
    Com_sprintf(command, sizeof(command), "%c %s \"%s\"", 'v', name, copied);
    Send(ent, kReliable, command);
}

void PlayerCmd_SetClientDvars(scr_entref_t entref)
{
    const GameEntity *ent = GScr_PlayerMethodEntity(entref);
    if (!ent)
        return;
    const unsigned count = Scr_GetNumParam(kInst);
    // An odd count leaves a name without its value, and the loop below would read one parameter
    // past the end.
    if (count & 1)
        Scr_Error(kInst,
                  "Not enough parameters to setclientdvar() - must be an even number of parameters (dvar, value, dvar, "
                  "value, etc.)\n",
                  false);
    // All pairs share this one buffer, so the whole list is bound by the size that a single value
    // may have in the one-dvar method.
    char command[CLIENT_DVAR_VALUE_SIZE];
    int length = 0;
    Com_sprintfPos(command, sizeof(command), &length, "%c", 'v');
    // Each round takes a name at i and its value at i + 1. The parameters a, 1, b, 2 build v a "1"
    // b "2", with length carrying the end of the text from one round to the next.
    for (unsigned i = 0; i < count; i += 2)
    {
        const char *name = Scr_GetString(kInst, i);
        CheckDvarName(name);
        char copied[CLIENT_DVAR_VALUE_SIZE];
        // Values are read as plain strings here, so they always get the full filter; localized
        // messages are built only by the one-dvar method.
        CopyDvarValue(Scr_GetString(kInst, i + 1), false, copied, sizeof(copied));
        Com_sprintfPos(command, sizeof(command), &length, " %s \"%s\"", name, copied);
    }
    Send(ent, kReliable, command);
}

void PlayerCmd_IPrintLn(scr_entref_t entref)
{
    // The message parameters are read by the shared sender; this method and the bold one differ
    // only in the command letter, f or g.
    if (const GameEntity *ent = GScr_PlayerMethodEntity(entref))
        GScr_SendGameMessage(ent->s.number, "f");
}

void PlayerCmd_IPrintLnBold(scr_entref_t entref)
{
    if (const GameEntity *ent = GScr_PlayerMethodEntity(entref))
        GScr_SendGameMessage(ent->s.number, "g");
}
