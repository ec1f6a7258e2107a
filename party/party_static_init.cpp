// Start-up state of the party layer, given before WinMain: both party
// records (the party and the game lobby) start initialised.
#include "party/party.h"

// Referred to by the party services so that this file is always linked.
int party_staticInitAnchor;

// The online-services library is reached only through this layer; its
// start-up file (the random source) is kept linked from here.
extern int nk_platformRandomAnchor;
int *party_staticInitOnlineLink = &nk_platformRandomAnchor;

namespace
{
struct PartyStaticInit
{
    PartyStaticInit()
    {
        for (int i = 0; i < PARTY_INSTANCE_COUNT; ++i)
            Party_InitData(Party_GetData(i));
    }
};

PartyStaticInit party_staticInit;
} // namespace
