// Services that other subsystems use of sound and cinematics: start-up, the
// thread routines, alias lookup, channel and stream control and pack files.
// No sound plays until the sound core exists.
#include "sound/sound.h"

// The sound start-up state is prepared in snd_static_init.cpp, which nothing
// else refers to; this reference keeps it linked.
extern int snd_staticInitAnchor;
int *snd_staticInitLink = &snd_staticInitAnchor;

namespace
{
const char *snd_speakerConfigNames[] = {"Windows default", nullptr};
} // namespace

void SND_Init() {}

void SND_StreamThread(unsigned) {}

void SND_OcclusionThread(unsigned) {}

void CIN_Thread(unsigned) {}

SoundAliasList *Com_FindSoundAliasList(const char *)
{
    return nullptr;
}

const char **SND_GetSpeakerConfigNames()
{
    return snd_speakerConfigNames;
}

void SND_StopChannels(int) {}

void SND_CloseAllStreams() {}

void SND_BeginAssetChange() {}

void SND_EndAssetChange() {}

void SND_AddPackFileIndex(void *) {}

void SND_UnloadPackFileIndex(void *) {}
