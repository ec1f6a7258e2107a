// Downloads: files a client fetches in blocks through its messages.
#include "server/sv_local.h"

#include <string.h>

#include "server/sv_client_local.h"

// Stand-in until downloads are sent: nothing was opened, so closing forgets the name.
void SV_CloseDownload(ServerClient *cl)
{
    cl->download.name[0] = 0;
}
