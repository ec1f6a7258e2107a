// Stand-in until the party and lobby code exists: settable records that no session fills, so nobody is a member.
#include "party/party.h"

#include <string.h>

namespace
{
PartyData partyData[PARTY_INSTANCE_COUNT];
}   // namespace

PartyData *Party_GetData(int instance)
{
    if (instance < 0 || instance >= PARTY_INSTANCE_COUNT)
        return nullptr;
    return &partyData[instance];
}

void Party_InitData(PartyData *party)
{
    memset(party, 0, sizeof(*party));
}

int Party_GetPresentMemberCount(int instance)
{
    const PartyData *party = Party_GetData(instance);
    if (!party)
        return 0;
    int count = 0;
    for (const PartyMember &member : party->members)
        if (member.state > PARTY_MEMBER_PRESENT_STATE)
            ++count;
    return count;
}
