// The file download that rides in a client's server messages: blocks of
// 2048 bytes, eight read ahead of the client's acknowledge, sent as fast as
// the client's rate allows and again when the client stays silent. Only the
// archives a level of a mod references can be fetched; a client never
// learns of any other file, and no other name reaches the file system.
#include "server/sv_local.h"

#include <stdlib.h>
#include <string.h>

#include "net/net.h"
#include "server/sv_client_message_local.h"
#include "server/sv_download_local.h"

namespace
{
enum
{
    SVC_DOWNLOAD = 9,
};

bool SV_HasExtension(const char *name, const char *extension)
{
    const size_t length = strlen(name);
    const size_t extensionLength = strlen(extension);
    return length > extensionLength && !I_stricmp(name + length - extensionLength, extension);
}

// A path that stays below the folder it is looked up in: no drive, no root,
// no backslash, no part that climbs, no control byte.
bool SV_IsPlainRelativePath(const char *name)
{
    if (!name[0] || name[0] == '/' || strchr(name, '\\') || strchr(name, ':'))
        return false;
    for (const char *s = name; *s; ++s)
    {
        if ((unsigned char)*s < ' ')
            return false;
    }
    for (const char *part = name; part;)
    {
        const char *end = strchr(part, '/');
        const size_t length = end ? (size_t)(end - part) : strlen(part);
        if (length == 0 || (length == 2 && part[0] == '.' && part[1] == '.') || (length == 1 && part[0] == '.'))
            return false;
        part = end ? end + 1 : nullptr;
    }
    return FS_IsSafeRelativeName(name);
}

// Whether the level references the archive of this name (the name without
// its ".zqd").
bool SV_IsReferencedArchive(const char *name, size_t length)
{
    const char *list = Dvar_FindVar("sv_referencedZqdNames") ? Dvar_GetString("sv_referencedZqdNames") : "";
    for (const char *s = list; *s;)
    {
        while (*s == ' ')
            ++s;
        const char *end = s;
        while (*end && *end != ' ')
            ++end;
        if ((size_t)(end - s) == length && length && !I_strnicmp(s, name, (int)length))
            return true;
        s = end;
    }
    return false;
}

// One of the base game's own archives, asked for by its file name.
bool SV_IsBaseArchive(const char *name)
{
    char archive[SV_DOWNLOAD_NAME_SIZE];
    I_strncpyz(archive, name, sizeof(archive));
    if (SV_HasExtension(archive, ".zqd"))
        archive[strlen(archive) - 4] = 0;
    return FS_IsBaseZqd(archive);
}

void SV_ResetDownloadCounters(SvClientDownload *download)
{
    download->count = 0;
    download->clientBlock = 0;
    download->currentBlock = 0;
    download->xmitBlock = 0;
    download->eof = 0;
    memset(download->blockSizes, 0, sizeof(download->blockSizes));
}

// The download's refusal: the key, 0x15 and the requested name; the request
// is forgotten.
void SV_RefuseDownload(ServerClient *cl, Msg *msg, const char *key)
{
    char text[SV_DOWNLOAD_NAME_SIZE + 64];
    Com_sprintf(text, sizeof(text), "%s" ERR_LITERAL_MARKER "%s", key, cl->download.name);
    MSG_WriteByte(msg, SVC_DOWNLOAD);
    MSG_WriteLong(msg, 0);
    MSG_WriteLong(msg, -1);
    MSG_WriteString(msg, text);
    cl->download.name[0] = 0;
}

// Opens the requested file; false when it was refused instead.
bool SV_OpenDownload(ServerClient *cl, Msg *msg)
{
    SvClientDownload *download = &cl->download;
    const int slot = SV_ClientNum(cl);
    if (!Dvar_GetBool("sv_allowDownload"))
    {
        Com_Printf(CON_CHANNEL_SERVER, "clientDownload: %d : \"%s\" download disabled", slot, download->name);
        SV_RefuseDownload(cl, msg,
                          Dvar_GetBool("sv_pure") ? "EXE_AUTODL_SERVERDISABLED_PURE" : "EXE_AUTODL_SERVERDISABLED");
        return false;
    }
    if (SV_IsBaseArchive(download->name))
    {
        Com_Printf(CON_CHANNEL_SERVER, "clientDownload: %d : \"%s\" cannot download ZQ zqd files\n", slot,
                   download->name);
        SV_RefuseDownload(cl, msg, "EXE_CANTAUTODLGAMEPAK");
        return false;
    }
    if (!SV_IsDownloadableName(download->name))
    {
        Com_Printf(CON_CHANNEL_SERVER, "clientDownload: %d : \"%s\" file not found on server\n", slot, download->name);
        SV_RefuseDownload(cl, msg, "EXE_AUTODL_FILENOTONSERVER");
        return false;
    }
    Com_Printf(CON_CHANNEL_SERVER, "clientDownload: %d : beginning \"%s\"\n", slot, download->name);
    FileHandle file = 0;
    const int size = FS_SV_FOpenFileRead(download->name, &file);
    if (size <= 0)
    {
        if (file)
            FS_FCloseFile(file);
        Com_Printf(CON_CHANNEL_SERVER, "clientDownload: %d : \"%s\" file not found on server\n", slot, download->name);
        SV_RefuseDownload(cl, msg, "EXE_AUTODL_FILENOTONSERVER");
        return false;
    }
    download->file = file;
    download->size = size;
    SV_ResetDownloadCounters(download);
    return true;
}

// Blocks read but not yet acknowledged.
int SV_BlocksAhead(const SvClientDownload *download)
{
    return download->currentBlock - download->clientBlock;
}

void SV_ReadAhead(SvClientDownload *download)
{
    while (SV_BlocksAhead(download) < SV_DOWNLOAD_WINDOW && download->count != download->size)
    {
        const int index = download->currentBlock % SV_DOWNLOAD_WINDOW;
        if (!download->blocks[index])
            download->blocks[index] = (uint8_t *)Z_Malloc(SV_DOWNLOAD_BLOCK_SIZE);
        int wanted = download->size - download->count;
        if (wanted > SV_DOWNLOAD_BLOCK_SIZE)
            wanted = SV_DOWNLOAD_BLOCK_SIZE;
        const int read = FS_Read(download->blocks[index], wanted, download->file);
        if (read <= 0)
        {
            // A file that fails or shrinks ends here; the end block follows.
            download->count = download->size;
            break;
        }
        download->blockSizes[index] = read;
        download->count += read;
        ++download->currentBlock;
    }
    if (download->count == download->size && !download->eof && SV_BlocksAhead(download) < SV_DOWNLOAD_WINDOW)
    {
        download->blockSizes[download->currentBlock % SV_DOWNLOAD_WINDOW] = 0;
        ++download->currentBlock;
        download->eof = 1;
    }
}

// Blocks one message may carry at the client's rate (one for a client
// without a rate: the rate's floor of 1000 bytes a second is one block).
int SV_BlocksPerMessage(const ServerClient *cl)
{
    const int rate = SV_ClientRate(cl);
    return (int)(((int64_t)rate * cl->snapshotMsec / 1000 + SV_DOWNLOAD_BLOCK_SIZE) / SV_DOWNLOAD_BLOCK_SIZE);
}
}   // namespace

bool SV_IsDownloadableName(const char *name)
{
    if (!name || !Dvar_FindVar("fs_game") || !Dvar_GetString("fs_game")[0])
        return false;
    if (!SV_IsPlainRelativePath(name) || !SV_HasExtension(name, ".zqd"))
        return false;
    return SV_IsReferencedArchive(name, strlen(name) - 4);
}

void SV_WriteDownloadToClient(ServerClient *cl, Msg *msg)
{
    SvClientDownload *download = &cl->download;
    if (!download->name[0])
        return;
    if (!download->file && !SV_OpenDownload(cl, msg))
        return;
    SV_ReadAhead(download);
    const int slot = SV_ClientNum(cl);
    for (int blocks = SV_BlocksPerMessage(cl); blocks > 0; --blocks)
    {
        if (download->clientBlock == download->currentBlock)
            break;
        if (download->xmitBlock == download->currentBlock)
        {
            if (SV_GetServerTime() - download->lastSendTime <= SV_DOWNLOAD_RESEND_MSEC)
                break;
            download->xmitBlock = download->clientBlock;
        }
        const int index = download->xmitBlock % SV_DOWNLOAD_WINDOW;
        const int size = download->blockSizes[index];
        MSG_WriteByte(msg, SVC_DOWNLOAD);
        MSG_WriteLong(msg, download->xmitBlock);
        if (download->xmitBlock == 0)
            MSG_WriteLong(msg, download->size);
        MSG_WriteShort(msg, size);
        if (size)
            MSG_WriteData(msg, download->blocks[index], size);
        Com_DevPrintf(CON_CHANNEL_SERVER, "clientDownload: %d : writing block %d\n", slot, download->xmitBlock);
        ++download->xmitBlock;
        download->lastSendTime = SV_GetServerTime();
    }
}

void SV_CloseDownload(ServerClient *cl)
{
    SvClientDownload *download = &cl->download;
    if (download->file)
        FS_FCloseFile(download->file);
    download->file = 0;
    download->name[0] = 0;
    for (int i = 0; i < SV_DOWNLOAD_WINDOW; ++i)
    {
        if (download->blocks[i])
            Z_Free(download->blocks[i]);
        download->blocks[i] = nullptr;
    }
    download->size = 0;
    SV_ResetDownloadCounters(download);
}

void SV_BeginDownload_f(ServerClient *cl)
{
    SV_CloseDownload(cl);
    I_strncpyz(cl->download.name, Cmd_ServerArgv(1), sizeof(cl->download.name));
}

void SV_NextDownload_f(ServerClient *cl)
{
    SvClientDownload *download = &cl->download;
    // Nothing is being sent: an acknowledge has nothing to count.
    if (!download->file)
        return;
    const int slot = SV_ClientNum(cl);
    const int block = SV_ArgNumber(1);
    // Only a block that was read can be acknowledged, and only in order.
    if (block != download->clientBlock || block >= download->currentBlock)
    {
        SV_DropClient(cl, "broken download");
        return;
    }
    Com_DevPrintf(CON_CHANNEL_SERVER, "clientDownload: %d : client acknowledge of block %d\n", slot, block);
    if (download->blockSizes[block % SV_DOWNLOAD_WINDOW])
    {
        download->lastSendTime = SV_GetServerTime();
        ++download->clientBlock;
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "clientDownload: %d : file \"%s\" completed\n", slot, download->name);
    SV_CloseDownload(cl);
    // A closed download whose end flag stays set is one that completed;
    // "donedl" waits for it.
    download->eof = 1;
}

void SV_StopDownload_f(ServerClient *cl)
{
    SvClientDownload *download = &cl->download;
    if (!download->name[0])
        return;
    if (download->file)
        Com_DevPrintf(CON_CHANNEL_SERVER, "clientDownload: %d : file \"%s\" aborted\n", SV_ClientNum(cl),
                      download->name);
    SV_CloseDownload(cl);
}

void SV_DoneDownload_f(ServerClient *cl)
{
    // Only the end of a download earns the game state again.
    if (cl->download.name[0] || !cl->download.eof)
        return;
    cl->download.eof = 0;
    Com_DevPrintf(CON_CHANNEL_SERVER, "clientDownload: %s Done\n", cl->name);
    SV_SendClientGameState(cl);
}

void SV_RetransmitDownload_f(ServerClient *cl)
{
    SvClientDownload *download = &cl->download;
    if (!download->file)
        return;
    if (SV_ArgNumber(1) == download->clientBlock)
        download->xmitBlock = download->clientBlock;
}
