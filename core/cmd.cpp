// The command buffer, the console and server command lists, the argument
// stacks and the execution of one command line.
#include "core/cmd.h"

#include <stdlib.h>
#include <string.h>

#include "client/client.h"
#include "database/database.h"
#include "game/game.h"
#include "server/server.h"
#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/fs_searchpath.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"

CmdArgs cmd_args = {-1, {}, {}};
CmdArgs sv_cmd_args = {-1, {}, {}};
static CmdArgsPool s_cmdArgsPool;
static CmdArgsPool s_svCmdArgsPool;

static ConsoleCommand *s_cmdFunctions;
static ConsoleCommand *s_svCmdFunctions;

// Calls of Cbuf_Execute that stop before their next command.
static int s_cmdWait;

// Configuration files executed from inside configuration files. Each one
// needs an argument level for its lines, so one that executes itself stops
// with a message instead of running off the argument stack.
static int s_execDepth;

// The text of each file being run, a copy of its own at each depth: a line
// of the file may load a map, which takes back the temporary memory the
// file was read into and unloads the zones a raw file lives in, while the
// rest of the file still has to run. An error that leaves the files frees
// what they held.
static char *s_execText[CMD_MAX_EXEC_DEPTH];

static void Cmd_FreeExecText(int depth)
{
    Z_Free(s_execText[depth]);
    s_execText[depth] = nullptr;
}

static char s_cmdTextBuffer[CMD_BUFFER_SIZE];
static char s_svCmdTextBuffer[CMD_BUFFER_SIZE];
static CommandBuffer s_cmdText;
static CommandBuffer s_svCmdText;

// ---------------------------------------------------------------------------
// The command buffer.

void Cbuf_Init()
{
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    s_cmdText.data = s_cmdTextBuffer;
    s_cmdText.maxSize = CMD_BUFFER_SIZE;
    s_cmdText.cursize = 0;
    s_cmdTextBuffer[0] = 0;
    s_svCmdText.data = s_svCmdTextBuffer;
    s_svCmdText.maxSize = CMD_BUFFER_SIZE;
    s_svCmdText.cursize = 0;
    s_svCmdTextBuffer[0] = 0;
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

// There is one local client; every local client number queues into its
// buffer. A leading "p0" names that client explicitly and is removed.
void Cbuf_AddText(int localClientNum, const char *text)
{
    (void)localClientNum;
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    if ((text[0] == 'p' || text[0] == 'P') && text[1] == '0')
    {
        text += 2;
        while (*text == ' ')
            ++text;
    }
    CommandBuffer *buffer = &s_cmdText;
    int length = (int)strlen(text);
    if (buffer->cursize + length >= buffer->maxSize)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Cbuf_AddText: overflow\n");
    }
    else
    {
        memcpy(buffer->data + buffer->cursize, text, length + 1);
        buffer->cursize += length;
    }
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

void Cbuf_InsertText(int localClientNum, const char *text)
{
    (void)localClientNum;
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    CommandBuffer *buffer = &s_cmdText;
    int length = (int)strlen(text);
    // Room is kept for the terminator after the queued text.
    if (buffer->cursize + length + 1 >= buffer->maxSize)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "Cbuf_InsertText overflowed\n");
    }
    else
    {
        memmove(buffer->data + length + 1, buffer->data, buffer->cursize);
        memcpy(buffer->data, text, length);
        buffer->data[length] = '\n';
        buffer->cursize += length + 1;
        buffer->data[buffer->cursize] = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

// Copies the first command of a text into line (4096 characters) and
// returns how many characters it consumed. A command ends at a ';' outside
// quotes, at a line break, or at the end of the text; a long one is cut to
// 4095 characters and the character after the cut is consumed with it.
static int Cbuf_TakeCommand(const char *text, int length, char *line)
{
    int quotes = 0;
    int end = 0;
    for (; end < length; ++end)
    {
        char c = text[end];
        if (c == '"')
            ++quotes;
        if ((c == ';' && !(quotes & 1)) || c == '\n' || c == '\r')
            break;
    }
    int commandLength = end < CMD_MAX_LINE - 1 ? end : CMD_MAX_LINE - 1;
    memcpy(line, text, commandLength);
    line[commandLength] = 0;
    if (commandLength == length)
        return length;
    return commandLength + 1;
}

void Cbuf_Execute(int localClientNum, int controllerIndex)
{
    CommandBuffer *buffer = &s_cmdText;
    char line[CMD_MAX_LINE];
    for (;;)
    {
        Sys_EnterCriticalSection(CRITSECT_CBUF);
        if (buffer->cursize == 0)
        {
            Sys_LeaveCriticalSection(CRITSECT_CBUF);
            return;
        }
        if (s_cmdWait)
        {
            --s_cmdWait;
            Sys_LeaveCriticalSection(CRITSECT_CBUF);
            return;
        }
        int consumed = Cbuf_TakeCommand(buffer->data, buffer->cursize, line);
        buffer->cursize -= consumed;
        memmove(buffer->data, buffer->data + consumed, buffer->cursize);
        buffer->data[buffer->cursize] = 0;
        Sys_LeaveCriticalSection(CRITSECT_CBUF);
        Cmd_ExecuteString(localClientNum, controllerIndex, line);
    }
}

void Cbuf_ExecuteBuffer(int localClientNum, int controllerIndex, const char *text)
{
    char line[CMD_MAX_LINE];
    int length = (int)strlen(text);
    while (length > 0)
    {
        int consumed = Cbuf_TakeCommand(text, length, line);
        text += consumed;
        length -= consumed;
        Cmd_ExecuteString(localClientNum, controllerIndex, line);
    }
}

void Cbuf_ExecuteServerBuffer()
{
    CommandBuffer *buffer = &s_svCmdText;
    char line[CMD_MAX_LINE];
    while (buffer->cursize > 0)
    {
        int consumed = Cbuf_TakeCommand(buffer->data, buffer->cursize, line);
        buffer->cursize -= consumed;
        memmove(buffer->data, buffer->data + consumed, buffer->cursize);
        buffer->data[buffer->cursize] = 0;
        if (SV_IsGameFramePending())
            SV_RunGameFrame();
        Cmd_ExecuteServerString(line);
    }
}

// ---------------------------------------------------------------------------
// Splitting a line into arguments.

static bool Cmd_IsSeparator(unsigned char c)
{
    return (c >= 0x07 && c <= 0x0D) || (c >= 0x18 && c <= 0x1B) || c == ' ';
}

// Past the pool's last usable character every further one lands on it, so
// the pool never overflows and the last token stays terminated.
static void Cmd_PutChar(CmdArgsPool *pool, int *cursor, char c)
{
    if (*cursor < CMD_MAX_TEXT_POOL_USE)
        pool->textPool[(*cursor)++] = c;
    else
        pool->textPool[CMD_MAX_TEXT_POOL_USE] = c;
}

void Cmd_TokenizeStringToArgStack(CmdArgs *args, CmdArgsPool *pool, const char *text, int maxTokens)
{
    if (args->nesting >= CMD_MAX_NESTING - 1)
    {
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cmd_TokenizeString: command lines nested too deeply");
        return;
    }
    int level = ++args->nesting;
    int budget = maxTokens;
    if (budget > CMD_MAX_TOKENS - pool->totalUsedArgvPool)
        budget = CMD_MAX_TOKENS - pool->totalUsedArgvPool;
    const char **argv = &pool->argvPool[pool->totalUsedArgvPool];
    args->argv[level] = argv;
    int argc = 0;
    int start = pool->totalUsedTextPool;
    int cursor = start;
    const char *p = text ? text : "";

    while (budget > 0)
    {
        while (*p && Cmd_IsSeparator((unsigned char)*p))
            ++p;
        if (!*p)
            break;
        if (p[0] == '/' && p[1] == '/')
            break;
        if (p[0] == '/' && p[1] == '*')
        {
            const char *close = strstr(p + 2, "*/");
            if (!close)
                break;
            p = close + 2;
            continue;
        }

        argv[argc++] = &pool->textPool[cursor];
        if (--budget == 0)
        {
            // The last token the budget allows takes the rest verbatim.
            while (*p)
                Cmd_PutChar(pool, &cursor, *p++);
            Cmd_PutChar(pool, &cursor, 0);
            break;
        }
        if (*p == '"')
        {
            ++p;
            while (*p && *p != '"')
            {
                if (p[0] == '\\' && p[1] == '"')
                {
                    Cmd_PutChar(pool, &cursor, '"');
                    p += 2;
                }
                else
                {
                    Cmd_PutChar(pool, &cursor, *p++);
                }
            }
            if (*p == '"')
                ++p;
        }
        else
        {
            while (*p && !Cmd_IsSeparator((unsigned char)*p) && !(p[0] == '/' && (p[1] == '/' || p[1] == '*')))
                Cmd_PutChar(pool, &cursor, *p++);
        }
        Cmd_PutChar(pool, &cursor, 0);
    }

    args->argc[level] = argc;
    pool->totalUsedArgvPool += argc;
    pool->usedTextPool[level] = cursor - start;
    pool->totalUsedTextPool = cursor;
}

static void Cmd_EndTokenizedStringOnStack(CmdArgs *args, CmdArgsPool *pool)
{
    if (args->nesting < 0)
        return;
    int level = args->nesting;
    pool->totalUsedArgvPool -= args->argc[level];
    pool->totalUsedTextPool -= pool->usedTextPool[level];
    args->argc[level] = 0;
    pool->usedTextPool[level] = 0;
    --args->nesting;
}

void Cmd_TokenizeString(const char *text)
{
    Cmd_TokenizeStringToArgStack(&cmd_args, &s_cmdArgsPool, text, CMD_MAX_TOKENS - s_cmdArgsPool.totalUsedArgvPool);
}

void Cmd_EndTokenizedString()
{
    Cmd_EndTokenizedStringOnStack(&cmd_args, &s_cmdArgsPool);
}

void Cmd_TokenizeServerString(const char *text)
{
    Cmd_TokenizeStringToArgStack(&sv_cmd_args, &s_svCmdArgsPool, text,
                                 CMD_MAX_TOKENS - s_svCmdArgsPool.totalUsedArgvPool);
}

void Cmd_EndTokenizedServerString()
{
    Cmd_EndTokenizedStringOnStack(&sv_cmd_args, &s_svCmdArgsPool);
}

static void Cmd_ResetArgStack(CmdArgs *args, CmdArgsPool *pool)
{
    args->nesting = -1;
    pool->totalUsedArgvPool = 0;
    pool->totalUsedTextPool = 0;
    for (int i = 0; i < CMD_MAX_NESTING; ++i)
    {
        args->argc[i] = 0;
        pool->usedTextPool[i] = 0;
    }
}

void Cmd_ResetArgStacks()
{
    // An error inside an executed file leaves through here, not through exec.
    for (int depth = 0; depth < CMD_MAX_EXEC_DEPTH; ++depth)
        Cmd_FreeExecText(depth);
    s_execDepth = 0;
    Cmd_ResetArgStack(&cmd_args, &s_cmdArgsPool);
    Cmd_ResetArgStack(&sv_cmd_args, &s_svCmdArgsPool);
}

static int Cmd_StackArgc(const CmdArgs *args)
{
    return args->nesting < 0 ? 0 : args->argc[args->nesting];
}

static const char *Cmd_StackArgv(const CmdArgs *args, int index)
{
    if (index < 0 || index >= Cmd_StackArgc(args))
        return "";
    return args->argv[args->nesting][index];
}

int Cmd_Argc()
{
    return Cmd_StackArgc(&cmd_args);
}

const char *Cmd_GetArg(int index)
{
    return Cmd_StackArgv(&cmd_args, index);
}

const char *Cmd_Argv(int index)
{
    return Cmd_StackArgv(&cmd_args, index);
}

int Cmd_ServerArgc()
{
    return Cmd_StackArgc(&sv_cmd_args);
}

const char *Cmd_ServerArgv(int index)
{
    return Cmd_StackArgv(&sv_cmd_args, index);
}

void Cmd_ArgsBuffer(int start, char *buffer, int bufferLength)
{
    if (bufferLength <= 0)
        return;
    char *out = buffer;
    int room = bufferLength;
    int argc = Cmd_Argc();
    for (int i = start < 0 ? 0 : start; i < argc; ++i)
    {
        const char *arg = Cmd_GetArg(i);
        while (*arg && room > 1)
        {
            *out++ = *arg++;
            --room;
        }
        if (room <= 1)
            break;
        if (i != argc - 1)
        {
            *out++ = ' ';
            --room;
        }
    }
    *out = 0;
}

void Cmd_ServerArgvBuffer(int index, char *buffer, int bufferLength)
{
    if (bufferLength <= 0)
        return;
    strncpy(buffer, Cmd_ServerArgv(index), bufferLength - 1);
    buffer[bufferLength - 1] = 0;
}

void Cmd_PrintServerArgs()
{
    int argc = Cmd_ServerArgc();
    for (int i = 1; i < argc; ++i)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "^3%s ", Cmd_ServerArgv(i));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

// ---------------------------------------------------------------------------
// Command lists.

// Names compare without regard to case everywhere (registering, finding,
// removing and executing), so a name registered twice in different cases is
// one command and the second registration cannot shadow or be shadowed.
static ConsoleCommand *Cmd_FindInList(ConsoleCommand *list, const char *name)
{
    for (ConsoleCommand *cmd = list; cmd; cmd = cmd->next)
    {
        if (I_stricmp(name, cmd->name) == 0)
            return cmd;
    }
    return nullptr;
}

ConsoleCommand *Cmd_FindCommand(const char *name)
{
    return Cmd_FindInList(s_cmdFunctions, name);
}

void Cmd_AddCommand(const char *name, ConsoleCommandHandler function, ConsoleCommand *cmd)
{
    if (Cmd_FindCommand(name))
    {
        if (function)
            Com_Printf(CON_CHANNEL_SYSTEM, "Cmd_AddCommand: %s already defined\n", name);
        return;
    }
    cmd->name = name;
    cmd->function = function;
    cmd->next = s_cmdFunctions;
    s_cmdFunctions = cmd;
}

void Cmd_AddServerCommand(const char *name, ConsoleCommandHandler function, ConsoleCommand *cmd)
{
    if (Cmd_FindInList(s_svCmdFunctions, name))
    {
        if (function)
            Com_Printf(CON_CHANNEL_SYSTEM, "Cmd_AddServerCommand: %s already defined\n", name);
        return;
    }
    cmd->name = name;
    cmd->function = function;
    cmd->next = s_svCmdFunctions;
    s_svCmdFunctions = cmd;
}

void Cmd_RemoveCommand(const char *name)
{
    for (ConsoleCommand **link = &s_cmdFunctions; *link; link = &(*link)->next)
    {
        if (I_stricmp(name, (*link)->name) == 0)
        {
            *link = (*link)->next;
            return;
        }
    }
}

// The records are the registrants' static ones: a start-up after the quit
// (the benchmark hook's next run) registers them afresh.
void Cmd_Shutdown()
{
    s_cmdFunctions = nullptr;
    s_svCmdFunctions = nullptr;
}

void Cmd_SetAutoComplete(const char *name, const char *dir, const char *ext)
{
    ConsoleCommand *cmd = Cmd_FindCommand(name);
    if (!cmd)
        return;
    cmd->autoCompleteDir = dir;
    cmd->autoCompleteExt = ext;
}

const char **Cmd_GetAutoCompleteFileList(const char *cmdName, int *count)
{
    *count = 0;
    const ConsoleCommand *cmd = Cmd_FindCommand(cmdName);
    if (!cmd || !cmd->autoCompleteDir || !cmd->autoCompleteExt)
        return nullptr;
    return FS_ListFilteredFiles(searchPathHead, cmd->autoCompleteDir, cmd->autoCompleteExt, nullptr, true, count);
}

void Cmd_ForEachCommand(void (*callback)(const char *name))
{
    for (ConsoleCommand *cmd = s_cmdFunctions; cmd; cmd = cmd->next)
        callback(cmd->name);
}

// Marks console records whose real handler is in the server list.
void Cmd_ServerCommandStub()
{
}

// Finds a command case-insensitively and moves it to the front of its list.
static ConsoleCommand *Cmd_FindAndPromote(ConsoleCommand **list, const char *name)
{
    for (ConsoleCommand **link = list; *link; link = &(*link)->next)
    {
        ConsoleCommand *cmd = *link;
        if (I_stricmp(name, cmd->name) == 0)
        {
            *link = cmd->next;
            cmd->next = *list;
            *list = cmd;
            return cmd;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Execution.

void Cmd_ExecuteString(int localClientNum, int controllerIndex, const char *text)
{
    (void)controllerIndex;
    if (cmd_args.nesting >= CMD_MAX_NESTING - 1)
    {
        // A configuration that executes itself ends here instead of running
        // off the argument stack.
        Com_Printf(CON_CHANNEL_ERROR, "Cmd_ExecuteString: commands nested too deeply, dropped \"%s\"\n", text);
        return;
    }
    Cmd_TokenizeString(text);
    if (!Cmd_Argc())
    {
        Cmd_EndTokenizedString();
        return;
    }

    ConsoleCommand *cmd = Cmd_FindAndPromote(&s_cmdFunctions, Cmd_GetArg(0));
    if (cmd && cmd->function == Cmd_ServerCommandStub)
    {
        if (SV_IsGameFramePending())
            SV_RunGameFrame();
        Cmd_ExecuteServerString(text);
        Cmd_EndTokenizedString();
        return;
    }
    if (cmd && cmd->function)
    {
        cmd->function();
        Cmd_EndTokenizedString();
        return;
    }

    bool done = Dvar_Command();
    if (!done && Dvar_GetBool("sv_running") && SV_GetState() == SS_GAME)
        done = G_ConsoleCommand();
    if (!done && localClientNum >= 0)
        CL_ForwardUnknownCommand();
    Cmd_EndTokenizedString();
}

void Cmd_ExecuteServerString(const char *text)
{
    if (sv_cmd_args.nesting >= CMD_MAX_NESTING - 1)
    {
        Com_Printf(CON_CHANNEL_ERROR, "Cmd_ExecuteServerString: commands nested too deeply, dropped \"%s\"\n", text);
        return;
    }
    Cmd_TokenizeServerString(text);
    if (Cmd_ServerArgc())
    {
        ConsoleCommand *cmd = Cmd_FindAndPromote(&s_svCmdFunctions, Cmd_ServerArgv(0));
        if (cmd && cmd->function)
            cmd->function();
    }
    Cmd_EndTokenizedServerString();
}

// ---------------------------------------------------------------------------
// Built-in commands.

static void Cmd_Wait_f()
{
    // A negative count would stop the buffer for good; it waits for nothing.
    int count = Cmd_Argc() == 2 ? atoi(Cmd_GetArg(1)) : 1;
    s_cmdWait = count > 0 ? count : 0;
}

static void Cmd_Vstr_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "vstr <variablename> : execute a variable command\n");
        return;
    }
    const Dvar *dvar = Dvar_FindVar(Cmd_GetArg(1));
    if (!dvar)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s doesn't exist\n", Cmd_GetArg(1));
        return;
    }
    if (dvar->type != DVAR_TYPE_STRING && dvar->type != DVAR_TYPE_ENUM)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s is not a string-based dvar\n", dvar->name);
        return;
    }
    // The longest value with its line break is more than a va() text holds.
    char text[DVAR_MAX_STRING_LENGTH + 2];
    Com_sprintf(text, sizeof(text), "%s\n", Dvar_ValueToString(dvar, dvar->current));
    Cbuf_InsertText(0, text);
}

static bool Cmd_IsProfileConfig(const char *name)
{
    const char *base = name;
    for (const char *p = name; *p; ++p)
    {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return I_stricmp(base, "config.cfg") == 0;
}

// Runs a file's text from a copy; the file's own buffer (when it was read
// from disk) goes back before the first line runs.
static void Cmd_ExecFileText(const char *text, void *fileBuffer)
{
    const size_t length = strlen(text);
    char *copy = (char *)Z_Malloc((int)length + 1);
    memcpy(copy, text, length + 1);
    FS_FreeFile(fileBuffer);
    const int depth = s_execDepth++;
    s_execText[depth] = copy;
    Cbuf_ExecuteBuffer(0, 0, copy);
    Cmd_FreeExecText(depth);
    --s_execDepth;
}

static void Cmd_Exec_f()
{
    if (Cmd_Argc() != 2)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "exec <filename> : execute a script file\n");
        return;
    }
    char name[64];
    if (!Com_NameWithDefaultExtension(name, sizeof(name), Cmd_GetArg(1), ".cfg"))
    {
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s: the name is too long\n", Cmd_GetArg(1));
        return;
    }

    if (s_execDepth >= CMD_MAX_EXEC_DEPTH || cmd_args.nesting >= CMD_MAX_NESTING - 1)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s: configuration files nested too deeply\n", name);
        return;
    }

    // The profile's own configuration is written by the program and lives
    // on disk only; any other may come from the asset zones first.
    if (!Cmd_IsProfileConfig(name) && Dvar_GetBool("useFastFile"))
    {
        XAssetHeader header = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, name, true, -1);
        if (header.rawfile && header.rawfile->buffer)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from fastfile\n", name);
            Cmd_ExecFileText(header.rawfile->buffer, nullptr);
            return;
        }
    }
    void *text = nullptr;
    if (FS_ReadFile(name, &text) < 0 || !text)
    {
        Com_PrintError(CON_CHANNEL_ERROR, "couldn't exec %s\n", Cmd_GetArg(1));
        return;
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "execing %s from disk\n", name);
    Cmd_ExecFileText((const char *)text, text);
}

int Cmd_GetExecDepth()
{
    return s_execDepth;
}

static void Cmd_List_f()
{
    const char *filter = Cmd_Argc() > 1 ? Cmd_GetArg(1) : nullptr;
    int count = 0;
    for (ConsoleCommand *cmd = s_cmdFunctions; cmd; cmd = cmd->next)
    {
        if (filter && !Com_Filter(filter, cmd->name))
            continue;
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", cmd->name);
        ++count;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%i commands\n", count);
}

void Cmd_Init()
{
    static ConsoleCommand s_cmdlistCmd;
    static ConsoleCommand s_execCmd;
    static ConsoleCommand s_vstrCmd;
    static ConsoleCommand s_waitCmd;
    Cmd_ResetArgStacks();
    Cmd_AddCommand("cmdlist", Cmd_List_f, &s_cmdlistCmd);
    Cmd_AddCommand("exec", Cmd_Exec_f, &s_execCmd);
    Cmd_AddCommand("vstr", Cmd_Vstr_f, &s_vstrCmd);
    Cmd_AddCommand("wait", Cmd_Wait_f, &s_waitCmd);
}
