// The two save contexts and their fixed buffers, the header of a new save,
// committing, and one save request from the game state to the device.
#include "game/save/g_save_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "game/g_local.h"
#include "game/game.h"
#include "script/script.h"
#include "server/server.h"

namespace
{
// Backing storage for the two contexts: pair A belongs to contexts[0], pair B to contexts[1]. A
// save's bytes stay in their pair; committing only swaps the pointers that give the contexts their
// roles.
uint8_t g_saveGameBufferA[SAVE_GAME_BUFFER_SIZE];
uint8_t g_saveClientBufferA[SAVE_CLIENT_BUFFER_SIZE];
uint8_t g_saveGameBufferB[SAVE_GAME_BUFFER_SIZE];
uint8_t g_saveClientBufferB[SAVE_CLIENT_BUFFER_SIZE];

// The pointers all aim into contexts, and several may name the same one. After a commit with a
// deferred device write, current, waiting and lastWritten are one context.
struct SaveGames
{
    SaveGame contexts[SAVE_CONTEXT_COUNT];
    SaveGame *current;
    SaveGame *pending;
    SaveGame *waiting;   // committed, its device write waiting for the client part
    int lastSaveTime;    // Sys_Milliseconds when a loaded save stayed committed
    bool committedByCode;
    int autosaveId;
    int lastSaveId;      // the save id of the last committed save
    SaveGame *lastWritten;
    SaveGame *loadedForClient;   // a load's client part the client has not read yet
    char paths[2][SAVE_PATH_SIZE];   // each context's whole path
    int commits;
    // Counts requests as they arrive, refused ones included, and so also gives the next slot in
    // the handed ring.
    int requests;
    SvSaveRequest handed[SAVE_WRITTEN_KEEP];
    std::string notified;   // for tests: the commands sent, one a line
};
SaveGames g_saves;

void SaveGame_AttachBuffers(SaveGame *save, uint8_t *game, uint8_t *client)
{
    MemFile_InitForWriting(&save->gameFile, game, SAVE_GAME_BUFFER_SIZE, false, MEMFILE_ZERO_RUN);
    MemFile_InitForWriting(&save->clientFile, client, SAVE_CLIENT_BUFFER_SIZE, false, MEMFILE_ZERO_RUN);
    save->hasBuffers = 1;
}

// Only the memory file records are cleared, not the static bytes. With hasBuffers at 0, the next
// SaveGame_EnsureBuffers resets both contexts if this one is current or pending.
void SaveGame_DetachBuffers(SaveGame *save)
{
    memset(&save->gameFile, 0, sizeof(save->gameFile));
    memset(&save->clientFile, 0, sizeof(save->clientFile));
    save->hasBuffers = 0;
    save->state = SAVE_STATE_FREE;
}

// The buffer a context's memory file was attached to, by the context.
uint8_t *SaveGame_GameBuffer(const SaveGame *save)
{
    return save == &g_saves.contexts[0] ? g_saveGameBufferA : g_saveGameBufferB;
}
uint8_t *SaveGame_ClientBuffer(const SaveGame *save)
{
    return save == &g_saves.contexts[0] ? g_saveClientBufferA : g_saveClientBufferB;
}

// Copies a text into a header field, cut so that it ends within the field.
template <size_t N> void SaveGame_CopyField(char (&field)[N], const char *text)
{
    I_strncpyz(field, text ? text : "", (int)N);
}

// The result stays within 1 to 100. Health 45 of 150 gives 30; 1 of 300 truncates to 0 and is
// raised to 1. A player without a client also gives 1, which avoids dividing by zero.
int SaveGame_PlayerHealthPercent()
{
    const GameEntity *player = &g_entities[0];
    const int maxHealth = player->client ? player->client->maxHealth : 0;
    if (!player->health || !maxHealth)
        return 1;
    int percent = (int)((float)player->health * 100.0f / (float)maxHealth);
    if (percent < 1)
        percent = 1;
    if (percent > 100)
        percent = 100;
    return percent;
}

void SaveGame_Keep(const SvSaveRequest *request)
{
    g_saves.handed[g_saves.requests % SAVE_WRITTEN_KEEP] = *request;
    ++g_saves.requests;
}
}   // namespace

// When saves are disabled or the name is an internal one, the dvar keeps the path it had.
void SaveGame_SetLastSaveGame(const char *path)
{
    if (!SV_SaveGamesDisabled() && !SV_IsInternalSaveName(path))
        Dvar_SetStringByName("sv_lastSaveGame", path);
}

void SaveGame_Notify(const char *command)
{
    SV_SendServerCommand(nullptr, 1, "%s", command);
    // The cap limits only the test log; the command has been sent by then. The size is checked
    // before appending, so the last entry may run past 4096.
    if (g_saves.notified.size() < 4096)
        g_saves.notified.append(command).append("\n");
}

// The swap empties the log, so each call returns only what was sent since the one before.
std::string SaveGame_TakeNotificationsForTest()
{
    std::string sent;
    sent.swap(g_saves.notified);
    return sent;
}

const char *SaveGame_GetPath(const SaveGame *save)
{
    return g_saves.paths[save == &g_saves.contexts[0] ? 0 : 1];
}

void SaveGame_SetPath(SaveGame *save, const char *path)
{
    I_strncpyz(g_saves.paths[save == &g_saves.contexts[0] ? 0 : 1], path ? path : "", SAVE_PATH_SIZE);
}

SaveGame *SaveGame_GetContext(int index)
{
    return index >= 0 && index < SAVE_CONTEXT_COUNT ? &g_saves.contexts[index] : nullptr;
}

SaveGame *SaveGame_GetCurrent()
{
    return g_saves.current;
}

SaveGame *SaveGame_GetPending()
{
    return g_saves.pending;
}

SaveGame *SaveGame_GetWaitingSave()
{
    return g_saves.waiting;
}

void SaveGame_ClearContextPointers()
{
    g_saves.current = nullptr;
    g_saves.pending = nullptr;
    g_saves.waiting = nullptr;
    g_saves.loadedForClient = nullptr;
}

// Both contexts lose whatever save they held, so every pointer to one is set anew or cleared. The
// counters, the last save id and the load time survive.
void SaveGame_InitBuffers()
{
    memset(g_saves.contexts, 0, sizeof(g_saves.contexts));
    memset(g_saves.paths, 0, sizeof(g_saves.paths));
    SaveGame_AttachBuffers(&g_saves.contexts[0], g_saveGameBufferA, g_saveClientBufferA);
    SaveGame_AttachBuffers(&g_saves.contexts[1], g_saveGameBufferB, g_saveClientBufferB);
    g_saves.current = &g_saves.contexts[0];
    g_saves.pending = &g_saves.contexts[1];
    g_saves.waiting = nullptr;
    g_saves.lastWritten = nullptr;
    g_saves.loadedForClient = nullptr;
}

// The repair is all or nothing: one context without buffers resets both, along with any committed
// save in the other.
void SaveGame_EnsureBuffers()
{
    if (!g_saves.current || !g_saves.pending || !g_saves.current->hasBuffers || !g_saves.pending->hasBuffers)
        SaveGame_InitBuffers();
}

void G_ClearSavedGameBuffers()
{
    SaveGame_ClearContextPointers();
    SaveGame_InitBuffers();
    g_saves.lastSaveTime = 0;
}

// A written but uncommitted save is given up, and so is a device write still short of its client
// part. A waiting save whose client part is ready stays, for SaveGame_FinishCommit to write.
void SaveGame_ForgetPending()
{
    if (g_saves.pending && g_saves.pending->state == SAVE_STATE_WRITTEN)
        g_saves.pending->state = SAVE_STATE_FREE;
    if (g_saves.waiting && !g_saves.waiting->clientPartReady)
        g_saves.waiting = nullptr;
}

void SaveGame_BeginWrite(SaveGame *save)
{
    // Starting afresh restores the full capacity, which G_SaveGame cuts down to the used length
    // after each successful write and SaveGame_BeginRead replaces with the loaded length.
    MemFile_InitForWriting(&save->gameFile, SaveGame_GameBuffer(save), SAVE_GAME_BUFFER_SIZE, false,
                           MEMFILE_ZERO_RUN);
    MemFile_InitForWriting(&save->clientFile, SaveGame_ClientBuffer(save), SAVE_CLIENT_BUFFER_SIZE, false,
                           MEMFILE_ZERO_RUN);
    save->state = SAVE_STATE_WRITING;
    // While this is 0, a device write is deferred and SaveGame_BeginClientPart may hand out the
    // client file.
    save->clientPartReady = 0;
    if (g_saves.loadedForClient == save)
        g_saves.loadedForClient = nullptr;   // its client part is written over
    g_saves.lastSaveTime = 0;
}

// The compiled program's checksum and its code length (the third word is
// kept 0): scripts compiled from the same files give the same words.
void SaveGame_GetScriptChecksums(uint32_t out[3])
{
    const int inst = SCRIPTINSTANCE_SERVER;
    out[0] = Scr_GetChecksum(inst);
    const uint8_t *start = Scr_GetProgramStart(inst);
    const uint8_t *end = Scr_GetProgramEnd(inst);
    // A missing program, or an end before the start, gives length 0 rather than a wrapped
    // difference.
    out[1] = start && end && end >= start ? (uint32_t)(end - start) : 0;
    out[2] = 0;
}

// Call this once the game part is finished, as its size is taken from the write position. The
// client size stays 0 from the memset until SaveGame_EndClientPart sets it.
void SaveGame_FillHeader(SaveGame *save, const char *fileName, const char *description, const char *screenShotName,
                         int mapChecksum, uint8_t suppressNotify, int type, int saveId)
{
    SaveHeader &h = save->header;
    memset(&h, 0, sizeof(h));
    h.saveVersion = SAVE_CURRENT_VERSION;
    h.mapChecksum = mapChecksum;
    h.saveId = saveId;
    SaveGame_GetScriptChecksums(h.scriptChecksum);
    SaveGame_CopyField(h.mapName, Dvar_GetString("mapname"));
    char build[sizeof(h.buildString)];
    Com_sprintf(build, (int)sizeof(build), "%d %s %s CL(%s)", VRN_BUILD_NUMBER, VRN_BUILD_MACHINE, VRN_CHANGE_NUMBER,
                Com_GetBuildDateTime());
    SaveGame_CopyField(h.buildString, build);
    const Dvar *campaign = Dvar_FindVar("ui_campaign");
    SaveGame_CopyField(h.campaign, campaign ? Dvar_GetString("ui_campaign") : "american");
    SaveGame_CopyField(h.screenShotName, screenShotName);
    SaveGame_CopyField(h.description, description);
    SaveGame_CopyField(h.filename, fileName);
    // Later lookups and the device write use this copy, not the header's filename, which is cut to
    // its own field.
    SaveGame_SetPath(save, fileName);
    h.health = SaveGame_PlayerHealthPercent();
    h.skill = Dvar_FindVar("g_gameskill") ? Dvar_GetInt("g_gameskill") : 0;
    // Marks a request of type 0, for which the device write takes no thumbnail.
    h.untyped = type == 0 ? 1 : 0;
    Com_RealTime(&h.saveTime);
    h.gameFileSize = (uint32_t)save->gameFile.pos;
    save->suppressNotify = suppressNotify;
    save->writtenToDevice = 0;
}

// Only a context in the written state is accepted, so a failed or repeated commit changes nothing.
// If contexts[1] is pending, it becomes current and contexts[0] becomes pending, so the next save
// goes over the older one.
bool SaveGame_Commit(SaveGame *save)
{
    if (!save || save->state != SAVE_STATE_WRITTEN)
    {
        Com_Printf(CON_CHANNEL_FILES, "Attempting to commit an invalid save buffer\n");
        return false;
    }
    if (save == g_saves.pending)
    {
        g_saves.pending = g_saves.current;
        g_saves.current = save;
    }
    save->state = SAVE_STATE_COMMITTED;
    ++g_saves.commits;
    g_saves.lastSaveId = save->header.saveId;
    SaveGame_SetLastSaveGame(SaveGame_GetPath(save));
    SaveGame_Notify(":");
    if (!save->suppressNotify)
        SaveGame_Notify("S");
    return true;
}

// With no pending context the null check in the other overload refuses the commit.
bool SaveGame_Commit()
{
    return SaveGame_Commit(g_saves.pending);
}

void G_SaveError(int code, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    text[sizeof(text) - 1] = 0;
    // The finished text goes through "%s", so a percent sign in it is not read as a format again.
    Com_Error(code, "%s", text);
}

void G_WriteSaveToDevice(SaveGame *save)
{
    Dvar_SetBoolByName("cl_paused", true);
    SaveGame_WriteToDevice(save);
    Dvar_SetBoolByName("cl_paused", false);
}

// The device file holds both parts, so a save lacking its client part is only remembered here.
// Once the client has delivered it, SaveGame_FinishCommit comes back through this function.
void G_WriteSaveToDeviceOrDefer(SaveGame *save)
{
    if (save->clientPartReady)
    {
        // Cleared before the write, because a failing write leaves through Com_Error and does not
        // return here.
        if (g_saves.waiting == save)
            g_saves.waiting = nullptr;
        G_WriteSaveToDevice(save);
        return;
    }
    // There is one waiting slot: a later deferred save takes the place of an earlier one.
    g_saves.waiting = save;
}

void SaveGame_WriteLastToDevice()
{
    SaveGame *save = g_saves.lastWritten ? g_saves.lastWritten : g_saves.current;
    if (save)
        G_WriteSaveToDevice(save);
}

// Turns false as soon as the client part is ready, even though the device write may still be due.
bool SaveGame_IsCommitInProgress()
{
    return g_saves.waiting && !g_saves.waiting->clientPartReady;
}

void SaveGame_FinishCommit()
{
    if (g_saves.waiting && g_saves.waiting->clientPartReady)
        G_WriteSaveToDeviceOrDefer(g_saves.waiting);
}

// The client writes into the returned file and passes the same pointer to SaveGame_EndClientPart.
// A save waiting for the device comes first, then a written pending one. Null means no part is
// wanted, for instance because it was already delivered.
MemoryFile *SaveGame_BeginClientPart()
{
    SaveGame *save = g_saves.waiting;
    if (!save && g_saves.pending && g_saves.pending->state == SAVE_STATE_WRITTEN)
        save = g_saves.pending;
    // A save committed without a device write takes its part now too: a
    // later write of it to the disk has the client state of its own time.
    if (!save && g_saves.lastWritten && g_saves.lastWritten->state == SAVE_STATE_COMMITTED)
        save = g_saves.lastWritten;
    if (!save || save->clientPartReady || !save->hasBuffers)
        return nullptr;
    return &save->clientFile;
}

// Hands the part out once: the pointer is cleared before the checks, so a second call returns null
// until another load finishes.
MemoryFile *SaveGame_TakeLoadedClientPart()
{
    SaveGame *save = g_saves.loadedForClient;
    g_saves.loadedForClient = nullptr;
    if (!save || !save->hasBuffers)
        return nullptr;
    MemoryFile *file = &save->clientFile;
    // Reading starts again at the beginning of the buffer and is bounded by the size in the loaded
    // header.
    MemFile_InitForReading(file, SaveGame_ClientBuffer(save), (int)save->header.clientFileSize, false,
                           MEMFILE_ZERO_RUN);
    return file;
}

// The context is found by the file's address; a pointer to some other file changes nothing.
void SaveGame_EndClientPart(MemoryFile *clientFile)
{
    for (SaveGame &save : g_saves.contexts)
    {
        if (&save.clientFile != clientFile)
            continue;
        MemFile_EndSegment(clientFile);
        // Taken after the segment is ended, the same order G_SaveGame uses for the game part.
        save.header.clientFileSize = (uint32_t)clientFile->pos;
        save.clientPartReady = 1;
    }
}

// Settles the previous save before a new one takes the pending context. A written save left
// uncommitted is committed now if the player is alive; with a dead player it stays pending and is
// written over.
void G_PrepareSaveRequest(int flags)
{
    SaveGame *pending = g_saves.pending;
    if (pending && pending->state == SAVE_STATE_WRITTEN && g_entities[0].health > 0 &&
        (flags & (SAVE_FLAG_COMMIT | SAVE_FLAG_WRITE_TO_DEVICE)))
    {
        g_saves.committedByCode = true;
        SaveGame_Commit(pending);
    }
    // Read only now, since the commit above may have swapped the roles and made the former pending
    // save current.
    SaveGame *current = g_saves.current;
    if (current && current->state == SAVE_STATE_COMMITTED && (flags & SAVE_FLAG_WRITE_TO_DEVICE) &&
        !current->writtenToDevice)
        G_WriteSaveToDeviceOrDefer(current);
}

// The commit may swap current and pending, but save still names the same context for the device
// write. With the device flag alone, roles do not change and SaveGame_WriteToDevice marks the save
// committed where it stands.
void G_FinishSaveRequest(SaveGame *save, const SvSaveRequest *request)
{
    if (request->flags & SAVE_FLAG_COMMIT)
    {
        g_saves.committedByCode = true;
        SaveGame_Commit(save);
    }
    if (request->flags & SAVE_FLAG_WRITE_TO_DEVICE)
        G_WriteSaveToDeviceOrDefer(save);
}

bool G_SaveGame(const SvSaveRequest *request, int mapChecksum)
{
    SaveGame_Keep(request);
    // A dead player blocks typed saves only; a request of type 0 goes on.
    if (request->type != 0 && g_entities[0].health <= 0)
        return false;
    SaveGame_Notify("5");
    if (!g_saves.pending)
        SaveGame_InitBuffers();
    G_PrepareSaveRequest(request->flags);
    // A save that waits for its client part keeps its context until written.
    if (g_saves.waiting && g_saves.waiting == g_saves.pending)
        return false;

    SaveGame *save = g_saves.pending;
    Com_Printf(CON_CHANNEL_FILES, "G_WriteGame '%s' '%s'\n", request->name, request->description);
    char fileName[SAVE_PATH_SIZE];
    const bool named = SaveGame_BuildFileName(request->name, fileName, request->type);
    // The context is taken over before the name is judged. A refused name therefore still discards
    // what pending held and leaves it in the writing state, which SaveGame_Commit rejects.
    SaveGame_BeginWrite(save);
    // Set before the outcome is known, so SaveGame_LastSaveFailed can see the error marks of a
    // write that returns early.
    g_saves.lastWritten = save;
    if (!named)
        return false;
    G_WriteGame(&save->gameFile);
    MemFile_EndSegment(&save->gameFile);
    if (save->gameFile.hasError || save->clientFile.hasError)
        return false;
    save->gameFile.bufferSize = save->gameFile.pos;
    SaveGame_FillHeader(save, fileName, request->description, request->screenShotName, mapChecksum,
                        request->suppressNotify, request->type, request->saveId);
    if (!save->hasBuffers)
    {
        SaveGame_DetachBuffers(save);
        return true;
    }
    save->state = SAVE_STATE_WRITTEN;
    G_FinishSaveRequest(save, request);
    return true;
}

// The reading state keeps the context from being committed or written to the device until
// SaveGame_FinishLoad.
void SaveGame_BeginRead(SaveGame *save, int gameLength, int clientLength)
{
    MemFile_InitForReading(&save->gameFile, SaveGame_GameBuffer(save), gameLength, false, MEMFILE_ZERO_RUN);
    MemFile_InitForReading(&save->clientFile, SaveGame_ClientBuffer(save), clientLength, false, MEMFILE_ZERO_RUN);
    save->state = SAVE_STATE_READING;
}

// The load becomes committed without SaveGame_Commit, so no commands are sent, no roles swap and
// the commit count stays.
void SaveGame_FinishLoad(SaveGame *save)
{
    if (!save->hasBuffers)
    {
        SaveGame_DetachBuffers(save);
        return;
    }
    save->state = SAVE_STATE_COMMITTED;
    // The loaded save is the last committed one: the commit its restored
    // threads still ask for is of its id, not of a save the load left behind.
    g_saves.lastSaveId = save->header.saveId;
    g_saves.lastSaveTime = Sys_Milliseconds();
    g_saves.loadedForClient = save;
}

int SaveGame_NextAutosaveId()
{
    return ++g_saves.autosaveId;
}

// Takes the id to hand out next: after 5 the stored value is 4, and SaveGame_NextAutosaveId
// returns 5.
void SaveGame_SetAutosaveId(int nextId)
{
    g_saves.autosaveId = nextId - 1;
}

// What the save built-ins read.
int SaveGame_GetPendingState()
{
    return g_saves.pending ? g_saves.pending->state : SAVE_STATE_FREE;
}

int SaveGame_GetPendingSaveId()
{
    return g_saves.pending ? g_saves.pending->header.saveId : 0;
}

int SaveGame_GetLastSaveId()
{
    return g_saves.lastSaveId;
}

bool SaveGame_LastSaveFailed()
{
    const SaveGame *save = g_saves.lastWritten;
    return save && (save->gameFile.hasError || save->clientFile.hasError);
}

bool SaveGame_IsCommittedByCode()
{
    return g_saves.committedByCode;
}

void SaveGame_SetCommittedByCode(bool committed)
{
    g_saves.committedByCode = committed;
}

// Gives 0 again once a new write begins, as SaveGame_BeginWrite clears the time.
int SaveGame_GetLastLoadTime()
{
    return g_saves.lastSaveTime;
}

namespace
{
// The committed current save, when it names a file.
const SaveGame *SaveGame_CommittedCurrent()
{
    const SaveGame *current = g_saves.current;
    if (!current || !SaveGame_GetPath(current)[0] || current->state != SAVE_STATE_COMMITTED)
        return nullptr;
    return current;
}

// The path begins with the save's file name.
bool SaveGame_NamesPath(const SaveGame *save, const char *path)
{
    const char *own = SaveGame_GetPath(save);
    // A prefix match without regard to case: "save/a.svg" also matches "SAVE/A.SVG.bak". An empty
    // own name would match everything, which is why SaveGame_CommittedCurrent demands a path.
    return !I_strnicmp(path, own, (int)strlen(own));
}
}   // namespace

bool SaveGame_HoldsSave(const char *path)
{
    const SaveGame *current = SaveGame_CommittedCurrent();
    return current && SaveGame_NamesPath(current, path);
}

// With saves disabled the path is not compared and the map checksum alone decides;
// SaveGame_HoldsSave compares the name in either case.
bool SaveGame_MatchesCurrent(const char *path, int mapChecksum)
{
    const SaveGame *current = SaveGame_CommittedCurrent();
    if (!current || (!SV_SaveGamesDisabled() && !SaveGame_NamesPath(current, path)))
        return false;
    return current->header.mapChecksum == mapChecksum;
}

// For tests.
void SaveGame_ResetForTest()
{
    g_saves.current = g_saves.pending = g_saves.waiting = nullptr;
    g_saves.lastSaveTime = 0;
    g_saves.committedByCode = false;
    g_saves.autosaveId = 0;
    g_saves.lastSaveId = 0;
    g_saves.commits = 0;
    g_saves.requests = 0;
    // Also clears lastWritten and the paths. The notification log is left alone;
    // SaveGame_TakeNotificationsForTest empties it.
    SaveGame_InitBuffers();
    SaveDevice_Set(nullptr);
}

void SaveGame_SetPendingForTest(int state, int saveId)
{
    if (!g_saves.pending)
        SaveGame_InitBuffers();
    g_saves.pending->state = state;
    g_saves.pending->header.saveId = saveId;
}

void SaveGame_SetLastSaveForTest(int saveId, bool gameFileError, bool clientFileError)
{
    if (!g_saves.pending)
        SaveGame_InitBuffers();
    g_saves.lastSaveId = saveId;
    // SaveGame_LastSaveFailed looks at lastWritten, so it must point to the context that gets the
    // marks.
    g_saves.lastWritten = g_saves.pending;
    g_saves.pending->gameFile.hasError = gameFileError;
    g_saves.pending->clientFile.hasError = clientFileError;
}

void SaveGame_SetLastLoadTimeForTest(int time)
{
    g_saves.lastSaveTime = time;
}

int SaveGame_GetCommitCountForTest()
{
    return g_saves.commits;
}

void SaveGame_SetCommitInProgressForTest(bool inProgress)
{
    if (!g_saves.pending)
        SaveGame_InitBuffers();
    g_saves.waiting = inProgress ? g_saves.current : nullptr;
    if (inProgress)
        g_saves.current->clientPartReady = 0;
}

void SaveGame_SetCurrentForTest(const char *path)
{
    if (!g_saves.current)
        SaveGame_InitBuffers();
    SaveGame_CopyField(g_saves.current->header.filename, path);
    SaveGame_SetPath(g_saves.current, path);
    // An empty or null path frees the context, so the lookups by path find no current save.
    g_saves.current->state = path && path[0] ? SAVE_STATE_COMMITTED : SAVE_STATE_FREE;
}

int SaveGame_GetWriteCountForTest()
{
    return g_saves.requests;
}

// Index 0 is the oldest request still kept. With room for 8 and 10 requests made, 8 are kept and
// index 0 reads slot (10 - 8 + 0) % 8 = 2.
const SvSaveRequest *SaveGame_GetWrittenForTest(int index)
{
    const int kept = g_saves.requests < SAVE_WRITTEN_KEEP ? g_saves.requests : SAVE_WRITTEN_KEEP;
    if (index < 0 || index >= kept)
        return nullptr;
    return &g_saves.handed[(g_saves.requests - kept + index) % SAVE_WRITTEN_KEEP];
}
