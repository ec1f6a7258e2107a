// Client messages: what a client's channel packet carries behind its header.
#include "server/sv_local.h"

#include "server/sv_client_local.h"

// Stand-in until client messages are read: the rest of an accepted packet is left unread.
void SV_ExecuteClientMessage(ServerClient *, Msg *) {}
