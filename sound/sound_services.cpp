// Services that other subsystems use of sound and cinematics: start-up, the
// thread routines, alias lookup, channel and stream control and pack files.
// No sound plays until the sound core exists.
#include "sound/sound.h"

#include "core/core.h"
#include "database/database.h"

// The sound start-up state is prepared in snd_static_init.cpp, which nothing
// else refers to; this reference keeps it linked.
extern int snd_staticInitAnchor;
int *snd_staticInitLink = &snd_staticInitAnchor;

namespace
{
const char *snd_speakerConfigNames[] = {"Windows default", nullptr};
} // namespace

void SND_Init()
{
    Dvar_RegisterBool("snd_errorOnMissing", false, 0, "Cause a Com_Error if a sound file is missing.");
}

void SND_StreamThread(unsigned) {}

void SND_OcclusionThread(unsigned) {}

void CIN_Thread(unsigned) {}

// Stand-in until the sound system loads alias tables: the loaded aliases are the names tests add.
SoundAliasList *Com_FindSoundAliasList(const char *name)
{
    return SND_FindAddedAliasList(name);
}

bool Com_FindSoundAliasAsset(const char *name)
{
    return !DB_IsDefaultAsset(ASSET_TYPE_SOUND, name);
}

bool Com_FindSoundAliasLoaded(const char *name)
{
    return SND_FindAddedAliasList(name) != nullptr;
}

const char **SND_GetSpeakerConfigNames()
{
    return snd_speakerConfigNames;
}

void SND_StopChannels(int) {}

void SND_CloseAllStreams() {}

void SND_BeginAssetChange() {}

void SND_EndAssetChange() {}

// Stand-in until sound plays: the device-lost pause is only kept.
static bool snd_pausedForLostDevice;

void SND_PauseForLostDevice(bool paused)
{
    snd_pausedForLostDevice = paused;
}

bool SND_IsPausedForLostDevice()
{
    return snd_pausedForLostDevice;
}

void SND_AddPackFileIndex(void *) {}

void SND_UnloadPackFileIndex(void *) {}
