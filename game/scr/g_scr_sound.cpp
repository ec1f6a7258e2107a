// The sound methods and sound built-ins: entity sounds travel as entity
// events or as the entity state's loop sound, music and volume changes as
// reliable server commands to every client, the ambience as a config string.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "gameshared/gameshared.h"
#include "script/script.h"
#include "server/server.h"
#include "sound/sound.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kReliable = 1;
const float kMaxLoopFadeSeconds = 32.0f;

enum
{
    CS_AMBIENT = 1413,
    EF_SOUND_ON_HIDDEN_MOVER = 0x10,
    MUSIC_COMMAND_SIZE = 256,
};

// Parameter index's seconds in milliseconds, rounded to the nearest.
int RoundedMsParam(unsigned index)
{
    return (int)floorf(GScr_IntRangeFloat(index, Scr_GetFloat(kInst, index), 1000.0f, "fade") + 0.5f);
}

// A name that is not a loaded alias is an error only while sounds must
// exist; otherwise the name is used as it is.
void CheckAliasName(const char *name)
{
    if (!Com_FindSoundAliasList(name) && Dvar_GetBool("snd_errorOnMissing"))
        Scr_ParamErrorf(0, kInst, "unknown sound alias '%s'", name);
}

// loopSound holds the 16-bit sound index and, above it, the 16-bit loop fade
// in milliseconds (negative while the loop fades out).
void SetLoopSound(GameEntity *ent, int index, int fadeMs)
{
    const uint16_t halves[2] = {(uint16_t)index, (uint16_t)(int16_t)fadeMs};
    memcpy(&ent->s.loopSound, halves, sizeof(halves));
}

int LoopSoundIndex(const GameEntity *ent)
{
    uint16_t halves[2];
    memcpy(halves, &ent->s.loopSound, sizeof(halves));
    return halves[0];
}

// The optional loop fade in milliseconds (truncated), 0 without one; a fade
// outside 0..32 seconds is the error named for the method.
int LoopFadeParam(unsigned index, const char *method)
{
    if (Scr_GetNumParam(kInst) <= index)
        return 0;
    const float fade = Scr_GetFloat(kInst, index);
    if (!(fade >= 0.0f && fade <= kMaxLoopFadeSeconds))
        Scr_ParamErrorf(index, kInst, "%s: invalid fade value %f. it must be between 0 and 32 seconds.", method, fade);
    return (int)(fade * 1000.0f);
}

void PlaySound(scr_entref_t entref, int plainEvent, int notifyEvent)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    CheckAliasName(name);
    const int index = G_SoundAliasIndexTransient(name);
    const unsigned count = Scr_GetNumParam(kInst);
    if (count > 3)
        Scr_Error(kInst, "Sound Error", false);
    const ScrStringId notify = count > 1 ? Scr_GetConstString(kInst, 1) : 0;
    const bool keep = count > 2 && Scr_GetInt(kInst, 2) != 0;
    if (ent->s.eType == ET_SCRIPTMOVER && (ent->svFlags & SVF_NOCLIENT))
        ent->s.lerp.eFlags |= EF_SOUND_ON_HIDDEN_MOVER;
    ent->svFlags &= ~SVF_NOCLIENT;
    if (!index)
        return;
    if (count == 1)
    {
        G_AddEvent(ent, plainEvent, index);
        return;
    }
    G_AddEvent(ent, notifyEvent, index);
    G_SetSoundNotify(ent, index, notify, keep);
}

// The optional fade of musicstop, ambientplay and ambientstop in rounded
// milliseconds, 0 without one; a negative one is the given error.
int NonNegativeFadeParam(unsigned index, const char *negativeError)
{
    if (Scr_GetNumParam(kInst) <= index)
        return 0;
    const int fadeMs = RoundedMsParam(index);
    if (fadeMs < 0)
        Scr_Error(kInst, negativeError, false);
    return fadeMs;
}

// While the cheat is on, music changes only when the script forces them.
bool MusicBlocked(unsigned forceIndex)
{
    if (!Dvar_GetBool("quilletCheat"))
        return false;
    return Scr_GetNumParam(kInst) <= forceIndex || !Scr_GetInt(kInst, forceIndex);
}
}   // namespace

// ---------------------------------------------------------------------------
// Entity methods.

void ScrCmd_PlaySound(scr_entref_t entref)
{
    PlaySound(entref, EV_SOUND_ALIAS, EV_SOUND_ALIAS_NOTIFY);
}

void ScrCmd_PlaySoundAsMaster(scr_entref_t entref)
{
    PlaySound(entref, EV_SOUND_ALIAS_AS_MASTER, EV_SOUND_ALIAS_NOTIFY_AS_MASTER);
}

void ScrCmd_PlayLoopSound(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    CheckAliasName(name);
    const int index = G_SoundAliasIndexPermanent(name);
    const int fadeMs = LoopFadeParam(1, "playloopsound");
    ent->svFlags &= ~SVF_NOCLIENT;
    SetLoopSound(ent, index, fadeMs);
}

void ScrCmd_StopLoopSound(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const int fadeMs = LoopFadeParam(0, "stoploopsound");
    // A fade too short to count stops the loop at once: a loop left with no
    // fade would go on playing.
    if (fadeMs > 0)
        SetLoopSound(ent, LoopSoundIndex(ent), -fadeMs);
    else
        SetLoopSound(ent, 0, 0);
}

void ScrCmd_StopSounds(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    ent->svFlags &= ~SVF_NOCLIENT;
    G_AddEvent(ent, EV_STOPSOUNDS, 0);
}

void ScrCmd_StopSound(scr_entref_t entref)
{
    GameEntity *ent = GScr_EntityForRef(entref);
    if (!ent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    CheckAliasName(name);
    const int index = G_SoundAliasIndexTransient(name);
    ent->svFlags &= ~SVF_NOCLIENT;
    G_AddEvent(ent, EV_STOP_SOUND_ALIAS, index);
}

void ScrCmd_IsWaitingOnSound(scr_entref_t entref)
{
    const GameEntity *ent = GScr_EntityForRef(entref);
    if (ent)
        Scr_AddInt(kInst, ent->soundNotify != 0);
}

// ---------------------------------------------------------------------------
// Built-in functions.

void GScr_SoundExists()
{
    const char *name = Scr_GetString(kInst, 0);
    const bool exists = Dvar_GetBool("useFastFile") ? Com_FindSoundAliasAsset(name) : Com_FindSoundAliasLoaded(name);
    Scr_AddInt(kInst, exists ? 1 : 0);
}

void GScr_PlaySoundAtPosition()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 2)
        Scr_Errorf(kInst, false, "playsoundatposition has %d parameters.  There should be two.", (int)count);
    const char *name = Scr_GetString(kInst, 0);
    CheckAliasName(name);
    float origin[3];
    Scr_GetVector(kInst, 1, origin);
    const int index = G_SoundAliasIndexPermanent(name);
    GameEntity *carrier = G_TempEntity(origin, EV_SOUND_ALIAS);
    carrier->svFlags |= SVF_BROADCAST;
    carrier->s.eventParm = index;
}

void GScr_MusicPlay()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 1 || count > 3)
        Scr_Error(kInst, "Incorrect number of parameters\n", false);
    if (MusicBlocked(2))
        return;
    const char *name = Scr_GetString(kInst, 0);
    if (count > 1)
        Scr_GetInt(kInst, 1);
    CheckAliasName(name);
    // The name is one word of the command: quotes, backslashes and control
    // bytes would end it or start another command on the client.
    char alias[MUSIC_COMMAND_SIZE];
    GScr_CopyQuotedCommandText(name, alias, sizeof(alias));
    SV_SendServerCommand(nullptr, kReliable, "%c %s 1", 'o', alias);
}

void GScr_MusicStop()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count > 2)
        Scr_Error(kInst, "Incorrect number of parameters\n", false);
    if (MusicBlocked(1))
        return;
    const int fadeMs = NonNegativeFadeParam(0, "musicStop: fade time must be >= 0\n");
    SV_SendServerCommand(nullptr, kReliable, "%c %i", 'p', fadeMs);
}

void GScr_SoundFade()
{
    const float volume = Scr_GetFloat(kInst, 0);
    const int timeMs =
        Scr_GetNumParam(kInst) > 1 ? (int)GScr_IntRangeFloat(1, Scr_GetFloat(kInst, 1), 1000.0f, "time") : 0;
    SV_SendServerCommand(nullptr, kReliable, "%c %f %i\n", 'q', volume, timeMs);
}

void GScr_Amplify()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count != 5 && count != 6)
        Scr_Errorf(kInst, false, "amplify takes 5 or 6 arguments: called with %i\n", (int)count);
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    const int minRange = Scr_GetInt(kInst, 1);
    const int maxRange = Scr_GetInt(kInst, 2);
    const float minVolume = Scr_GetFloat(kInst, 3);
    const float maxVolume = Scr_GetFloat(kInst, 4);
    const float falloff = count == 6 ? Scr_GetFloat(kInst, 5) : 1.0f;
    if (!(falloff >= 0.0f))
        Scr_Errorf(kInst, false, "amplify: falloff parameter must be >= 0: %f\n", falloff);
    if (minRange < 0)
        Scr_Errorf(kInst, false, "amplify: min_range parameter must be >= 0: %i\n", minRange);
    if (maxRange < minRange)
        Scr_Errorf(kInst, false, "amplify: max_range parameter must be >= min_range: %i >= %i\n", maxRange, minRange);
    if (!(minVolume >= 0.0f))
        Scr_Errorf(kInst, false, "amplify: min_vol parameter must be >= 0: %f\n", minVolume);
    if (!(maxVolume >= minVolume))
        Scr_Errorf(kInst, false, "amplify: max_vol parameter must be >= min_vol: %f >= %f\n", maxVolume, minVolume);
    SV_SendServerCommand(nullptr, kReliable, "%c %f %f %f %i %i %f %f %f\n", 'Q', origin[0], origin[1], origin[2],
                         minRange, maxRange, minVolume, maxVolume, falloff);
}

void GScr_AmplifyStop()
{
    SV_SendServerCommand(nullptr, kReliable, "%c", 'R');
}

void GScr_AmbientPlay()
{
    const unsigned count = Scr_GetNumParam(kInst);
    if (count < 1 || count > 2)
        Scr_Error(kInst, "Incorrect number of parameters", false);
    const char *name = Scr_GetString(kInst, 0);
    if (!name[0])
        Scr_Error(kInst, "ambientPlay: alias name cannot be the empty string... use stop or fade version\n", false);
    const int fadeMs = NonNegativeFadeParam(1, "ambientPlay: fade time must be >= 0\n");
    CheckAliasName(name);
    // The ambience is one config string: a name too long for it is the
    // script's error, not the level's end.
    char ambience[SV_CONFIGSTRING_SIZE];
    const int length = snprintf(ambience, sizeof(ambience), "n\\%s\\t\\%i", name, ClampedIntSum(level.time, fadeMs));
    if (length < 0 || length >= (int)sizeof(ambience))
        Scr_ParamErrorf(0, kInst, "ambientPlay: alias name too long (%i characters)", (int)strlen(name));
    SV_SetConfigstring(CS_AMBIENT, ambience);
}

void GScr_AmbientStop()
{
    if (Scr_GetNumParam(kInst) > 1)
        Scr_Error(kInst, "Incorrect number of parameters\n", false);
    const int fadeMs = NonNegativeFadeParam(0, "ambientStop: fade time must be >= 0\n");
    SV_SetConfigstring(CS_AMBIENT, va("t\\%i", ClampedIntSum(level.time, fadeMs)));
}
