// Snapshot frames: what each due client may see now, copied into its slot's
// rings, and the context the message writers read.
#include "server/sv_snapshot_local.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

#include "ai/ai.h"
#include "vehicles/vehicles.h"

// Copies what one client may see into its slot's rings and hands the message writers a context of
// pointers, strides and counters to read it by. The send path builds first, then begins the
// context, writes the message and ends the context; beginning before the build would give the
// writers old counters. The written counters of a slot only grow: a frame keeps the number of its
// first record and a count for each kind, and a record's place is its number modulo the ring size.
// The cached-snapshot counters go out through the context and come back when it ends.
SnapshotContext sv_snapshotContext;

namespace
{
// The definition type of each of the level's vehicle definitions, by the
// index a vehicle entity carries as its vehicle type.
int sv_vehicleDefTypes[VEH_MAX_INFOS];

// The game's actor slots as the game registered them: each actor record
// holds its in-use word and the network state sent for it.
SvActorSource SV_GameActors()
{
    // With no actors registered the source stays all zero; callers take a null base to mean there
    // is nothing to copy.
    SvActorSource source = {};
    if (!sv_gamePools.actors)
        return source;
    const Actor *first = (const Actor *)sv_gamePools.actors;
    source.base = sv_gamePools.actors;
    source.stride = sv_gamePools.actorSize ? sv_gamePools.actorSize : (int)sizeof(Actor);
    // Both offsets are measured inside the first record, so readers can step by the registered
    // stride, which may differ from sizeof(Actor).
    source.inUseOffset = (int)((const uint8_t *)&first->inUse - source.base);
    source.stateOffset = (int)((const uint8_t *)&first->state - source.base);
    return source;
}

// The default case serves the anim commands, so a ring number outside the enumeration would end up
// there too.
SvSnapshotBuffer *SV_SnapshotBuffer(int ring)
{
    switch (ring)
    {
    case SV_RING_ENTITIES:
        return &svs.snapshotEntities;
    case SV_RING_CLIENTS:
        return &svs.snapshotClients;
    case SV_RING_ACTORS:
        return &svs.snapshotActors;
    default:
        return &svs.snapshotAnimCommands;
    }
}

// Indexed by ring number, as sv_ringSizes is: both lists must keep the order of the SV_RING
// values.
const char *const sv_counterWrapErrors[SV_RING_COUNT] = {
    "svs.nextSnapshotEntities wrapped",
    "svs.nextSnapshotClients wrapped",
    "svs.nextSnapshotActors wrapped",
    "svs.nextSnapshotAnimCmds wrapped",
};

const int sv_ringSizes[SV_RING_COUNT] = {SV_SNAPSHOT_ENTITIES, SV_SNAPSHOT_CLIENTS, SV_SNAPSHOT_ACTORS,
                                         SV_SNAPSHOT_ANIM_COMMANDS};

// When true, every listed entity gets its send flag without a distance test, and entityDistSq is
// not refreshed for it.
bool SV_AnimCullingOff(const ServerClient *cl)
{
    return SV_IsLoopbackClient(cl) || !SV_DvarIsSet("sv_useAnimCulling");
}

// The entity-state copy the ring keeps: the target-name hash in the upper
// half of the targetname word when the entity asks for it.
void SV_CopySnapshotEntity(EntityState *out, const GameEntity *ent)
{
    memcpy(out, &ent->s, sizeof(*out));
    // The upper half is cleared even when no hash follows, so nothing left in the entity's word
    // goes out. With id 0x0042 and a hash ending in 0xABCD the word becomes 0xABCD0042.
    uint32_t word = (uint32_t)out->targetname & 0xFFFFu;
    if (ent->targetname && (ent->svFlags & SVF_TARGETNAME_HASH))
    {
        const char *name = Scr_StringFromId(ent->targetname, 0);
        // Hashed as the script string table hashes, the zero included.
        word |= (Scr_HashString((int)strlen(name) + 1, name) & 0xFFFFu) << 16;
    }
    out->targetname = (int)word;
}

// The entities must be gathered before the anim commands: the last loop reads the added marks and
// send flags that the first one sets. The rings are those of the slot, while the entity list is
// made for the player state's clientNum.
void SV_AddSnapshotEntities(ServerClient *cl, ClientSnapshotFrame *frame, const Vec3 &viewOrigin, int slot)
{
    SnapshotEntityList list;
    list.count = 0;
    SV_CollectVisibleEntities(viewOrigin, frame->ps.clientNum, &list);
    // Static storage keeps the table off the stack; it is shared by all calls, hence the clearing
    // on each one.
    static uint8_t added[SV_SNAPSHOT_MAX_ENTITY_NUMS];
    memset(added, 0, sizeof(added));
    // Degrees to radians: a yaw of 90 becomes about 1.5708. The sine and cosine are taken once
    // here for all the entities.
    const float yaw = frame->ps.viewangles[1] * 0.017453292f;
    const float yawCos = cosf(yaw);
    const float yawSin = sinf(yaw);
    const bool cullingOff = SV_AnimCullingOff(cl);
    // A reference into svs, so each advance moves the slot's lasting counter and not a local copy.
    int &next = svs.snapshotEntities.written[slot];
    for (int i = 0; i < list.count; ++i)
    {
        const int num = list.numbers[i];
        const GameEntity *ent = SV_GentityNum(num);
        cl->entitySendFlags[num] = cullingOff || SV_EntityPassesAnimCulling(cl, &ent->s, viewOrigin, yawCos, yawSin);
        SV_CopySnapshotEntity(&svs.snapshotRings[slot].entities[next % SV_SNAPSHOT_ENTITIES], ent);
        SV_AdvanceSnapshotCounter(&next, SV_RING_ENTITIES);
        ++frame->numEntities;
        added[num] = 1;
    }

    // The game clients' network states; a record that names another slot is
    // overwritten by the next one.
    const SvGamePools &pools = sv_gamePools;
    if (pools.clients)
    {
        // A registered size of 0 falls back to the compiled record size.
        const int stride = pools.clientSize ? pools.clientSize : (int)sizeof(GameClient);
        int &nextClient = svs.snapshotClients.written[slot];
        for (int i = 0; i < SV_GetMaxClients(); ++i)
        {
            if (svs.clients[i].state < SV_CS_CONNECTED)
                continue;
            const ClientState *state =
                (const ClientState *)(pools.clients + (size_t)i * stride + offsetof(GameClient, clientState));
            ClientState *out = &svs.snapshotRings[slot].clients[nextClient % SV_SNAPSHOT_CLIENTS];
            memcpy(out, state, sizeof(*out));
            if (out->clientIndex != i)
                continue;
            SV_AdvanceSnapshotCounter(&nextClient, SV_RING_CLIENTS);
            ++frame->numClients;
        }
    }

    const SvActorSource actors = SV_GameActors();
    if (actors.base)
    {
        int &nextActor = svs.snapshotActors.written[slot];
        for (int i = 0; i < SV_SNAPSHOT_ACTOR_SLOTS; ++i)
        {
            const uint8_t *actor = actors.base + (size_t)i * actors.stride;
            // Copied out bytewise, since the record is addressed only by byte offsets.
            int inUse;
            memcpy(&inUse, actor + actors.inUseOffset, sizeof(inUse));
            if (!inUse)
                continue;
            ActorState *out = &svs.snapshotRings[slot].actors[nextActor % SV_SNAPSHOT_ACTORS];
            memcpy(out, actor + actors.stateOffset, sizeof(*out));
            if (out->actorIndex != i)
                continue;
            SV_AdvanceSnapshotCounter(&nextActor, SV_RING_ACTORS);
            ++frame->numActors;
        }
    }

    // Anim commands: those newer than the acknowledged frame (all of them
    // without acknowledges) and those held back, once their entity goes.
    if (!pools.animCommands)
        return;
    const int commandStride = pools.commandSize ? pools.commandSize : (int)sizeof(AnimCommand);
    // With -1 every command with a positive time counts as newer. With an acknowledged frame of
    // time 5000, a command of 4950 is passed over unless it is pending, and one of 5050 is taken.
    int base = -1;
    if (SV_DvarIsSet("sv_useAnimAcks") && cl->deltaMessage != -1 && !SV_IsLoopbackClient(cl))
        base = SV_SnapshotFrame(cl, cl->messageAcknowledge)->serverTime;
    int &nextCmd = svs.snapshotAnimCommands.written[slot];
    for (int i = 0; i < SV_SNAPSHOT_ANIM_SLOTS; ++i)
    {
        const AnimCommand *cmd = (const AnimCommand *)(pools.animCommands + (size_t)i * commandStride);
        // A time of 0 marks a slot without a command. The pending flag keeps an unsent command
        // eligible after the acknowledged time has passed it.
        if (!cmd->cmdTime || (cmd->cmdTime <= base && !cl->animCmdPending[i]))
            continue;
        // As unsigned, a negative entity number becomes a huge one and fails the single range
        // check below.
        const unsigned entNum = (unsigned)cmd->entNum;
        // The command goes only along with its entity: the entity must be in this frame's list and
        // have passed anim culling for this client.
        if (entNum < SV_SNAPSHOT_MAX_ENTITY_NUMS && added[entNum] && cl->entitySendFlags[entNum])
        {
            cl->animCmdPending[i] = 0;
            memcpy(&svs.snapshotRings[slot].animCmds[nextCmd % SV_SNAPSHOT_ANIM_COMMANDS], cmd, sizeof(AnimCommand));
            SV_AdvanceSnapshotCounter(&nextCmd, SV_RING_ANIM_COMMANDS);
            ++frame->numAnimCmds;
        }
        else
            cl->animCmdPending[i] = 1;
    }
}
}   // namespace

ClientSnapshotFrame *SV_SnapshotFrame(ServerClient *cl, int messageNum)
{
    // The mask acts as a modulo, which needs a power of two as the frame count. A frame is
    // therefore reused once that many later messages have gone by.
    return &cl->frames[messageNum & (SV_SNAPSHOT_FRAME_COUNT - 1)];
}

// The send path calls this when no fragment is left unsent, so the sequence names the message to
// come. The whole frame is wiped, sizes and times included, but its first entity and client
// numbers are set so that a message without a build still holds a valid empty range.
void SV_ClearNextSnapshotFrame(NetChan *chan, ServerClient *cl)
{
    ClientSnapshotFrame *frame = SV_SnapshotFrame(cl, chan->outgoingSequence);
    memset(frame, 0, sizeof(*frame));
    const int slot = SV_ClientNum(cl);
    frame->firstEntity = svs.snapshotEntities.written[slot];
    frame->firstClient = svs.snapshotClients.written[slot];
}

void SV_AdvanceSnapshotCounter(int *counter, int ring)
{
    // The map restarts long before (the frame's counter check); reaching the
    // limit means the record numbers would wrap into negative ring places.
    if (*counter + 1 >= SV_SNAPSHOT_COUNTER_LIMIT)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "%s", sv_counterWrapErrors[ring]);
    // The highest value reached is the limit minus 1; the advance after that raises the error.
    ++*counter;
}

void SV_BuildClientSnapshot(ServerClient *cl)
{
    ClientSnapshotFrame *frame = SV_SnapshotFrame(cl, cl->netchan.outgoingSequence);
    // The counts are zeroed before any early return, so a zombie, whose snapshot is still written,
    // gets empty lists rather than those of an older message.
    frame->numEntities = 0;
    frame->numClients = 0;
    frame->numActors = 0;
    frame->numAnimCmds = 0;
    if (!cl->gentity || cl->state == SV_CS_ZOMBIE)
        return;
    const int slot = SV_ClientNum(cl);
    // Taken before anything is copied: the frame's records are the ones from each first number up
    // to it plus the count.
    frame->firstEntity = svs.snapshotEntities.written[slot];
    frame->firstClient = svs.snapshotClients.written[slot];
    frame->firstActor = svs.snapshotActors.written[slot];
    frame->firstAnimCmd = svs.snapshotAnimCommands.written[slot];
    if (sv.state != SS_GAME || !sv_gamePools.clients)
        return;

    const int clientStride = sv_gamePools.clientSize ? sv_gamePools.clientSize : (int)sizeof(GameClient);
    // The player state is read from the very start of the client record, so it must remain the
    // first member there.
    memcpy(&frame->ps, sv_gamePools.clients + (size_t)slot * clientStride, sizeof(frame->ps));
    // The unsigned compare also catches negative numbers.
    if ((unsigned)frame->ps.clientNum >= SV_SNAPSHOT_MAX_ENTITY_NUMS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_BuildClientSnapshot: bad gEnt");

    Vec3 viewOrigin = {frame->ps.origin[0], frame->ps.origin[1], frame->ps.origin[2]};
    // Visibility is judged from the eye, not the feet: an origin at height 100 with a view height
    // of 60 looks from 160, and the lean then shifts that point.
    viewOrigin.z += frame->ps.viewHeightCurrent;
    AddLeanToPosition(viewOrigin, frame->ps.viewangles[1], frame->ps.leanf);
    SV_AddSnapshotEntities(cl, frame, viewOrigin, slot);

    // Reached only after a full build; the early returns above leave the sequences alone.
    memset(g_animCommandSequence, 0, sizeof(g_animCommandSequence));
}

void SV_BeginSnapshotContext()
{
    SnapshotContext &ctx = sv_snapshotContext;
    ctx.serverTime = SV_GetServerTime();
    ctx.snapFlagServerBit = svs.snapFlagServerBit;
    for (int ring = 0; ring < SV_RING_COUNT; ++ring)
        ctx.ringSizes[ring] = sv_ringSizes[ring];
    // The rings of all slots are filled in, not just those of the client being sent to or of the
    // first sv_maxclients.
    for (int slot = 0; slot < SV_MAX_CLIENTS; ++slot)
    {
        SnapshotSlotRings &rings = ctx.slots[slot];
        rings.entities = svs.snapshotRings[slot].entities;
        rings.clients = svs.snapshotRings[slot].clients;
        rings.actors = svs.snapshotRings[slot].actors;
        rings.animCmds = svs.snapshotRings[slot].animCmds;
        for (int ring = 0; ring < SV_RING_COUNT; ++ring)
            rings.next[ring] = SV_SnapshotBuffer(ring)->written[slot];
    }
    ctx.gameEntities = (const uint8_t *)(SV_GetGameEntityCount() ? SV_GentityNum(0) : nullptr);
    // The stride is measured between entities 0 and 1, which takes at least two; otherwise the
    // compiled size stands in.
    ctx.gameEntityStride = ctx.gameEntities && SV_GetGameEntityCount() > 1
                               ? (int)((const uint8_t *)SV_GentityNum(1) - ctx.gameEntities)
                               : (int)sizeof(GameEntity);
    ctx.gameEntityCount = SV_GetGameEntityCount();
    ctx.gameClients = sv_gamePools.clients;
    ctx.gameClientStride = sv_gamePools.clientSize ? sv_gamePools.clientSize : (int)sizeof(GameClient);
    ctx.gameClientStateOffset = (int)offsetof(GameClient, clientState);
    const SvActorSource actors = SV_GameActors();
    ctx.actors = actors.base;
    ctx.actorStride = actors.stride;
    ctx.actorInUseOffset = actors.inUseOffset;
    ctx.actorStateOffset = actors.stateOffset;
    ctx.animCommands = sv_gamePools.animCommands;
    ctx.animCommandStride = sv_gamePools.commandSize ? sv_gamePools.commandSize : (int)sizeof(AnimCommand);
    ctx.svEntities = SV_SvEntityForNum(0);
    // Stand-in: no server entity names its entry of the game state's entity cache yet.
    ctx.entityCache = nullptr;
    ctx.entityCacheCount = 0;
    // Wheeled vehicles, tanks and planes are sent farther than other movers
    // when the message is large: the writers need each definition's type.
    int vehicleDefCount = 0;
    // The limit is tested before the lookup, and the first missing definition ends the list. With
    // three definitions entries 0 to 2 are written and the count is 3; later entries may hold old
    // values, so readers must keep to the count.
    for (const VehicleInfo *info; vehicleDefCount < VEH_MAX_INFOS && (info = VEH_GetVehicleInfo(vehicleDefCount));)
        sv_vehicleDefTypes[vehicleDefCount++] = info->type;
    // The table has file lifetime, so the pointer stays valid after this function returns.
    ctx.vehicleDefTypes = sv_vehicleDefTypes;
    ctx.vehicleDefCount = vehicleDefCount;
    ctx.maxClients = SV_GetMaxClients();
    ctx.snapshotPeek = SV_DvarIsSet("sv_SnapshotPeek");
    ctx.nextCachedSnapshotEntities = svs.nextCachedSnapshotEntities;
    ctx.nextCachedSnapshotClients = svs.nextCachedSnapshotClients;
    ctx.nextCachedSnapshotFrames = svs.nextCachedSnapshotFrames;
}

// Only the cached-snapshot counters are stored back. The slot rings' counters need no return trip,
// because the build advances them in svs directly.
void SV_EndSnapshotContext()
{
    const SnapshotContext &ctx = sv_snapshotContext;
    svs.nextCachedSnapshotEntities = ctx.nextCachedSnapshotEntities;
    svs.nextCachedSnapshotClients = ctx.nextCachedSnapshotClients;
    svs.nextCachedSnapshotFrames = ctx.nextCachedSnapshotFrames;
}
