// Snapshot frames: what each due client may see now, copied into its slot's
// rings, and the context the message writers read.
#include "server/sv_snapshot_local.h"

#include <string.h>

SnapshotContext sv_snapshotContext;

ClientSnapshotFrame *SV_SnapshotFrame(ServerClient *cl, int messageNum)
{
    return &cl->frames[messageNum & (SV_SNAPSHOT_FRAME_COUNT - 1)];
}

void SV_ClearNextSnapshotFrame(NetChan *chan, ServerClient *cl)
{
    ClientSnapshotFrame *frame = SV_SnapshotFrame(cl, chan->outgoingSequence);
    memset(frame, 0, sizeof(*frame));
    const int slot = SV_ClientNum(cl);
    frame->firstEntity = svs.snapshotEntities.written[slot];
    frame->firstClient = svs.snapshotClients.written[slot];
}

void SV_AdvanceSnapshotCounter(int *counter, int)
{
    ++*counter;
}

bool SV_IsCullableEvent(int)
{
    return false;
}

void SV_BuildClientSnapshot(ServerClient *)
{
}

void SV_BeginSnapshotContext()
{
}

void SV_EndSnapshotContext()
{
}
