// Stand-in until the sound globals are read: a settable list of bus names.
#include "sound/sound.h"

#include "core/core.h"

namespace
{
char s_busNames[SND_MAX_BUSSES][SND_BUS_NAME_MAX];
int s_busCount;
}   // namespace

int SND_GetBusCount()
{
    return s_busCount;
}

const char *SND_GetBusName(int bus)
{
    if (bus < 0 || bus >= s_busCount)
        return nullptr;
    return s_busNames[bus];
}

void SND_SetStandInBusNames(const char *const *names, int count)
{
    if (count < 0)
        count = 0;
    if (count > SND_MAX_BUSSES)
        count = SND_MAX_BUSSES;
    for (int i = 0; i < count; ++i)
        I_strncpyz(s_busNames[i], names[i] ? names[i] : "", SND_BUS_NAME_MAX);
    s_busCount = count;
}
