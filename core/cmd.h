// The command buffer, console commands and the splitting of command lines
// into arguments. Every action a user, a configuration file, a menu or the
// command line can trigger is a line of console text run through here.
#pragma once

typedef void (*ConsoleCommandHandler)();

// A registered command. The registering module owns the record as a static;
// it is never freed. A record whose handler is null executes as if absent.
struct ConsoleCommand
{
    ConsoleCommand *next;
    const char *name;            // the registrant's static text, not copied
    const char *autoCompleteDir;
    const char *autoCompleteExt;
    ConsoleCommandHandler function;
};
static_assert(sizeof(ConsoleCommand) == 20, "ConsoleCommand layout");

enum
{
    CMD_BUFFER_SIZE = 16384,
    CMD_MAX_NESTING = 8,
    CMD_MAX_TOKENS = 512,
    CMD_TEXT_POOL_SIZE = 8192,
    CMD_MAX_TEXT_POOL_USE = 8190,
    CMD_MAX_LINE = 4096,
    CMD_MAX_EXEC_DEPTH = 8,      // nested "exec" files
};

struct CommandBuffer
{
    char *data;
    int maxSize;
    int cursize;
};

// The stack of nested tokenised command lines.
struct CmdArgs
{
    int nesting;                      // current level, -1 when empty
    int argc[CMD_MAX_NESTING];
    const char **argv[CMD_MAX_NESTING];
};

struct CmdArgsPool
{
    char textPool[CMD_TEXT_POOL_SIZE];
    const char *argvPool[CMD_MAX_TOKENS];
    int usedTextPool[CMD_MAX_NESTING];
    int totalUsedArgvPool;
    int totalUsedTextPool;
};

// The console and server argument stacks; handlers read the current level.
extern CmdArgs cmd_args;
extern CmdArgs sv_cmd_args;

void Cbuf_Init();
void Cbuf_AddText(int localClientNum, const char *text);
void Cbuf_InsertText(int localClientNum, const char *text);
void Cbuf_Execute(int localClientNum, int controllerIndex);
void Cbuf_ExecuteBuffer(int localClientNum, int controllerIndex, const char *text);
void Cbuf_ExecuteServerBuffer();

void Cmd_Init();
void Cmd_AddCommand(const char *name, ConsoleCommandHandler function, ConsoleCommand *cmd);
void Cmd_AddServerCommand(const char *name, ConsoleCommandHandler function, ConsoleCommand *cmd);
void Cmd_RemoveCommand(const char *name);
void Cmd_Shutdown();   // quit: forgets every registered console and server command
ConsoleCommand *Cmd_FindCommand(const char *name);
void Cmd_SetAutoComplete(const char *name, const char *dir, const char *ext);
void Cmd_ForEachCommand(void (*callback)(const char *name));
void Cmd_ServerCommandStub();

void Cmd_ExecuteString(int localClientNum, int controllerIndex, const char *text);
void Cmd_ExecuteServerString(const char *text);
int Cmd_GetExecDepth();   // "exec" files open right now

// Files the console offers as the first argument of a command: a list to
// give back with Sys_FreeFileList, or null with *count 0.
const char **Cmd_GetAutoCompleteFileList(const char *cmdName, int *count);

// Tokenising. Every tokenise opens a level that must be closed again.
void Cmd_TokenizeStringToArgStack(CmdArgs *args, CmdArgsPool *pool, const char *text, int maxTokens);
void Cmd_TokenizeString(const char *text);
void Cmd_EndTokenizedString();
void Cmd_TokenizeServerString(const char *text);
void Cmd_EndTokenizedServerString();
void Cmd_ResetArgStacks();   // error clean-up: closes every open level

int Cmd_Argc();
const char *Cmd_GetArg(int index);
const char *Cmd_Argv(int index);   // the same as Cmd_GetArg
void Cmd_ArgsBuffer(int start, char *buffer, int bufferLength);
int Cmd_ServerArgc();
const char *Cmd_ServerArgv(int index);
void Cmd_ServerArgvBuffer(int index, char *buffer, int bufferLength);
void Cmd_PrintServerArgs();
