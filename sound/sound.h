// Sound and cinematics: what the core services and the asset database use of
// it.
#pragma once

struct SoundAliasList;

void SND_Init();
void SND_StreamThread(unsigned threadIndex);
void SND_OcclusionThread(unsigned threadIndex);
void CIN_Thread(unsigned threadIndex);

SoundAliasList *Com_FindSoundAliasList(const char *name);
// Whether an alias of that name exists: a sound asset of the asset database
// that is not the default one, or an alias of the loaded alias tables
// (names compared without case).
bool Com_FindSoundAliasAsset(const char *name);
bool Com_FindSoundAliasLoaded(const char *name);

// The platform name that the sound alias tables are read for ("pc").
extern const char *snd_aliasPlatformName;

// Null-terminated names that "snd_speakerConfiguration" offers.
const char **SND_GetSpeakerConfigNames();

enum SoundStopFlags
{
    SND_STOP_STREAMED = 0x8,    // the streamed channels too
    SND_STOP_ALL = 0x20,        // every channel including streams
};
void SND_StopChannels(int flags);
void SND_CloseAllStreams();
void SND_BeginAssetChange();
void SND_EndAssetChange();
// The pause while the graphics device is lost.
void SND_PauseForLostDevice(bool paused);
bool SND_IsPausedForLostDevice();
void SND_AddPackFileIndex(void *packIndex);
void SND_UnloadPackFileIndex(void *packIndex);

#include "sound/snd_phys_aliases.h"
#include "sound/snd_entity_sounds.h"
#include "sound/snd_shock_busses.h"
#include "sound/snd_cinematic_queue.h"
