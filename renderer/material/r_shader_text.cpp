// A shader's text as the compiler sees it: a fixed block of defines, the
// shader file with its comments taken out, and each library file it includes
// copied in place of the directive. Include records keep track of which
// file and line each output line came from, so that compiler messages can
// name them.
#include "renderer/material/r_shader_local.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Builds one flat text in a caller's buffer, then maps a line number in a compiler message back to
// its source. Material_AssembleShaderText resets the buffer, writes the defines and starts
// CopyText, which recurses through CopyInclude at each directive. Output passes through Append,
// whose running line count stamps the include records. A failure at any depth returns false up the
// whole chain and ends as a length of 0. Material_FileIncludeFileAndLineNumber reads those
// records, so the buffer must still hold the assembly the message is about.
constexpr int SHADER_PATH_SIZE = 128;   // within a game path the file system can open

const char *const s_commonDefines[] = {
    "#define SET_TARGET 1\n",
    "#define viewProj\t\t\t\tviewProjectionMatrix\n",
    "#define worldIT  \t\t\t\tworldMatrix\n",
    "#define world\t\t\t\t\tworldMatrix\n",
    "#define view \t\t\t\t\tviewMatrix\n",
    "#define viewInverse  \t\t\tinverseViewMatrix\n",
    "#define Projection  \t\t\tprojectionMatrix\n",
    "#define PC\n",
    "#define WEX_PC 1\n",
    "#define CONFIG_RELATIVE_WORLD  1\n",
};

// State shared by the CopyText and CopyInclude calls of one shader.
struct Assembly
{
    ShaderText *out;
    // Index of the innermost open file; 0 is the shader itself, which is why open has one slot
    // more than the depth limit.
    int depth;
    const char *open[SHADER_MAX_INCLUDE_DEPTH + 1];   // the files being copied, outermost first
};

// Adds all of the text or none of it. With 10 bytes left, 9 fit and 10 are refused. Overflow is
// sticky: after the first refusal even a short piece fails, so the text has no gaps and the error
// prints once.
bool Append(ShaderText *out, const char *text, int length)
{
    // One byte stays free for the terminating NUL.
    if (out->overflowed || length >= out->capacity - out->used)
    {
        if (!out->overflowed)
            Com_PrintError(CON_CHANNEL_GFX,
                           "Shader text overflowed. You may need to increase R_SHADER_TEXT_SIZE_LIMIT.\n");
        out->overflowed = true;
        return false;
    }
    memcpy(out->text + out->used, text, (size_t)length);
    out->used += length;
    // Keeps out->line the number of the line that the next byte falls on, counted from 1; the
    // include records depend on it.
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == '\n')
            ++out->line;
    }
    return true;
}

bool AppendChar(ShaderText *out, char c)
{
    return Append(out, &c, 1);
}

bool AppendString(ShaderText *out, const char *text)
{
    return Append(out, text, (int)strlen(text));
}

// Notes that output from the current line on comes from inputLine of fileName. When the table is
// full the text still goes on, and later lines are traced from the last record kept.
void AddIncludeRecord(ShaderText *out, int inputLine, const char *fileName)
{
    if (out->includeCount == R_SHADER_MAX_INCLUDE_FILES)
    {
        if (!out->recordsExceeded)
            Com_PrintError(CON_CHANNEL_GFX,
                           "Max shader include files exceeded.  Increase R_SHADER_MAX_INCLUDE_FILES.\n");
        out->recordsExceeded = true;
        return;
    }
    ShaderIncludeRecord *record = &out->includes[out->includeCount++];
    record->inputLine = inputLine;
    record->outputLine = out->line;
    I_strncpyz(record->fileName, fileName, sizeof(record->fileName));
}

void AssemblyError(const char *fileName, int line, const char *fmt, ...) VRN_PRINTF(3, 4);
void AssemblyError(const char *fileName, int line, const char *fmt, ...)
{
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    message[sizeof(message) - 1] = 0;
    Com_PrintError(CON_CHANNEL_GFX, "File shaders/%s, line %i: %s", fileName, line, message);
}

// The newline is left out because callers treat it as the end of a line. The carriage return
// counts as blank, so CRLF files read like LF ones.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Declared ahead because CopyInclude and CopyText call each other.
bool CopyText(Assembly *assembly, const char *fileName, const char *text, int length, bool isLibrary);

// The directive at p ("#include" and white space already seen); p is moved
// past its line.
bool CopyInclude(Assembly *assembly, const char *fileName, int *line, const char **p, const char *end, bool isLibrary)
{
    ShaderText *out = assembly->out;
    const char *s = *p + strlen("#include");
    while (s < end && IsBlank(*s))
        ++s;
    if (s == end || *s != '"')
    {
        AssemblyError(fileName, *line, "Found '%c' instead of '\"' in #include for shader %s\n", s < end ? *s : ' ',
                      assembly->open[0]);
        return false;
    }
    const char *nameStart = ++s;
    // Stopping at the newline keeps an unclosed name from running on into the next line.
    while (s < end && *s != '"' && *s != '\n')
        ++s;
    if (s == end || *s != '"')
    {
        AssemblyError(fileName, *line, "Missing ending '\"' in #include for shader %s\n", assembly->open[0]);
        return false;
    }
    char name[SHADER_INCLUDE_NAME_SIZE];
    int nameLength = (int)(s - nameStart);
    // Leaves room for the "lib/" put in front below: 4 characters, at most
    // SHADER_INCLUDE_NAME_SIZE - 5 of the name and the NUL fill lookup exactly. A longer name is
    // cut.
    if (nameLength >= SHADER_INCLUDE_NAME_SIZE - 4)
        nameLength = SHADER_INCLUDE_NAME_SIZE - 5;
    memcpy(name, nameStart, (size_t)nameLength);
    name[nameLength] = 0;

    char lookup[SHADER_INCLUDE_NAME_SIZE];
    // The shader file must write "lib/x", while a library file must write plain "x"; both end up
    // looking for "lib/x". Case is ignored in the prefix.
    bool namesLibrary = !I_strnicmp(name, "lib/", 4);
    if (isLibrary)
    {
        if (namesLibrary)
        {
            AssemblyError(fileName, *line,
                          "Shaders in the shader library folder shouldn't include the library directory when "
                          "including other shaders: %s\n",
                          name);
            return false;
        }
        Com_sprintf(lookup, sizeof(lookup), "lib/%s", name);
    }
    else
    {
        if (!namesLibrary)
        {
            AssemblyError(fileName, *line, "Shader is trying to include '%s' instead of 'lib/%s'\n", name, name);
            return false;
        }
        I_strncpyz(lookup, name, sizeof(lookup));
    }
    const ShaderLibraryFile *file = Material_FindShaderLibraryFile(lookup);
    if (!file)
    {
        AssemblyError(fileName, *line, "Didn't preload shader file '%s'\n", lookup);
        return false;
    }
    // A file that includes itself, directly or through others, would never end.
    for (int i = 0; i <= assembly->depth; ++i)
    {
        if (!I_stricmp(assembly->open[i], file->name))
        {
            AssemblyError(fileName, *line, "Shader file '%s' includes itself\n", file->name);
            return false;
        }
    }
    // Checked before the push below, so depth never passes the last slot of open.
    if (assembly->depth == SHADER_MAX_INCLUDE_DEPTH)
    {
        AssemblyError(fileName, *line, "Shader includes nest deeper than %i files\n", SHADER_MAX_INCLUDE_DEPTH);
        return false;
    }

    // Must come before the copy, while out->line is still the line where the library's first line
    // will land.
    AddIncludeRecord(out, 1, file->name);
    assembly->open[++assembly->depth] = file->name;
    bool copied = CopyText(assembly, file->name, file->text, file->length, true);
    // Only files still open count as a cycle, so once this one is closed the same library file may
    // be included again further on.
    --assembly->depth;
    if (!copied)
        return false;
    AddIncludeRecord(out, *line, fileName);

    // The rest of the directive's line is dropped.
    while (s < end && *s != '\n')
        ++s;
    if (s < end)
    {
        ++s;
        ++*line;
    }
    *p = s;
    return AppendChar(out, '\n');
}

// Copies one file, removing comments and expanding includes. line counts in this file alone, while
// out->line counts over the whole output. The two must advance together outside includes, or
// messages would name wrong lines.
bool CopyText(Assembly *assembly, const char *fileName, const char *text, int length, bool isLibrary)
{
    ShaderText *out = assembly->out;
    const char *p = text;
    const char *end = text + length;
    int line = 1;
    // True while only blanks or comments have been seen on the line, so an indented #include is
    // still found.
    bool lineStart = true;
    while (p < end)
    {
        char c = *p;
        if (c == '/' && p + 1 < end && p[1] == '*')
        {
            // One space; the lines it spanned stay, so that later lines keep their numbers.
            int commentLine = line;
            int newlines = 0;
            const char *s = p + 2;
            while (s + 1 < end && !(s[0] == '*' && s[1] == '/'))
            {
                if (*s == '\n')
                    ++newlines;
                ++s;
            }
            if (s + 1 >= end)
            {
                AssemblyError(fileName, commentLine, "Comment is not closed in shader %s\n", assembly->open[0]);
                return false;
            }
            if (!AppendChar(out, ' '))
                return false;
            for (int i = 0; i < newlines; ++i)
            {
                if (!AppendChar(out, '\n'))
                    return false;
            }
            line += newlines;
            if (newlines)
                lineStart = true;
            p = s + 2;
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '/')
        {
            while (p < end && *p != '\n')
                ++p;
            if (p < end)
                ++p;
            ++line;
            lineStart = true;
            if (!AppendChar(out, '\n'))
                return false;
            continue;
        }
        // The length test makes p[8] readable, and the test of that character keeps a longer word
        // such as "#includes" from matching.
        if (lineStart && c == '#' && end - p > 8 && !strncmp(p, "#include", 8) && (IsBlank(p[8]) || p[8] == '\n'))
        {
            if (!CopyInclude(assembly, fileName, &line, &p, end, isLibrary))
                return false;
            lineStart = true;
            continue;
        }
        if (!AppendChar(out, c))
            return false;
        if (c == '\n')
        {
            ++line;
            lineStart = true;
        }
        else if (!IsBlank(c))
        {
            lineStart = false;
        }
        ++p;
    }
    return true;
}

// A line number of at most nine digits at text; its end in *after.
bool ReadLineNumber(const char *text, const char *limit, int *number, const char **after)
{
    int digits = 0;
    int value = 0;
    // Nine digits cannot overflow an int. A tenth is left at *after, where the callers expect
    // punctuation, so they reject the number.
    while (text + digits < limit && isdigit((unsigned char)text[digits]) && digits < 9)
    {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (!digits)
        return false;
    *number = value;
    *after = text + digits;
    return true;
}

// The line of "name:line:column:" in the message's first line; -1 when absent.
int MessageLineColonForm(const char *message, const char *limit)
{
    // Tries each colon in turn, as a path may hold one too: in "C:\a.hlsl:12:5: error" the first
    // is not followed by digits and is passed over, and the second gives 12.
    for (const char *p = message; p < limit; ++p)
    {
        if (*p != ':')
            continue;
        int line;
        int column;
        const char *s;
        if (!ReadLineNumber(p + 1, limit, &line, &s) || s >= limit || *s != ':')
            continue;
        if (!ReadLineNumber(s + 1, limit, &column, &s) || s >= limit || *s != ':')
            continue;
        return line;
    }
    return -1;
}

// The line of "(line,column)" or "(line)" after the message's first "("; -1 when absent.
int MessageLineParenForm(const char *message, const char *limit)
{
    // Only the first parenthesis is tried: "a.hlsl(12,5): error" gives 12, but a path with its own
    // parenthesis gives -1 unless a number follows it.
    const char *paren = (const char *)memchr(message, '(', (size_t)(limit - message));
    if (!paren)
        return -1;
    int line;
    const char *s;
    if (!ReadLineNumber(paren + 1, limit, &line, &s) || s >= limit)
        return -1;
    if (*s == ')')
        return line;
    int column;
    if (*s == ',' && ReadLineNumber(s + 1, limit, &column, &s) && s < limit && *s == ')')
        return line;
    return -1;
}
}   // namespace

// Returns the text's length without its NUL, or 0 on failure. memory must hold
// R_SHADER_TEXT_SIZE_LIMIT bytes and outlive the buffer's use.
int Material_AssembleShaderText(ShaderText *buffer, const char *name, bool isPixelShader, char *memory)
{
    buffer->text = memory;
    buffer->used = 0;
    buffer->capacity = R_SHADER_TEXT_SIZE_LIMIT;
    buffer->line = 1;
    buffer->overflowed = false;
    buffer->recordsExceeded = false;
    buffer->includeCount = 0;
    memory[0] = 0;

    // A name from a technique file: one too long for a game path is not
    // a file there (the file system would end the program on it).
    char path[SHADER_PATH_SIZE];
    if (Com_sprintf(path, sizeof(path), "shaders/%s", name) < 0)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "Couldn't read shader '%s'\n", name);
        return 0;
    }
    int length = 0;
    const char *file = Material_ReadShaderFile(path, &length);
    if (!file)
    {
        Com_PrintWarning(CON_CHANNEL_GFX, "Couldn't read shader '%s'\n", name);
        return 0;
    }
    bool ok = true;
    for (const char *define : s_commonDefines)
        ok = ok && AppendString(buffer, define);
    ok = ok && AppendString(buffer, isPixelShader ? "#define IS_VERTEX_SHADER 0\n" : "#define IS_VERTEX_SHADER 1\n");
    ok = ok && AppendString(buffer, isPixelShader ? "#define IS_PIXEL_SHADER 1\n" : "#define IS_PIXEL_SHADER 0\n");
    if (ok)
    {
        // Comes after the defines so that the first record marks where they end. The table was
        // just emptied, so this is record 0, whose name is used below.
        AddIncludeRecord(buffer, 1, name);
        Assembly assembly = {};
        assembly.out = buffer;
        assembly.open[0] = buffer->includes[0].fileName;
        ok = CopyText(&assembly, buffer->includes[0].fileName, file, length, false);
    }
    ok = ok && AppendChar(buffer, '\n');
    // Always in bounds, as Append keeps one byte free; after a failure the part that fitted is
    // terminated too.
    buffer->text[buffer->used] = 0;
    if (!ok)
        return 0;
    return buffer->used;
}

// The name returned may point into buffer, so it lasts only until the next assembly there. A line
// of 0 means no source line is known.
const char *Material_FileIncludeFileAndLineNumber(const ShaderText *buffer, const char *message, int *line)
{
    const char *limit = message + strlen(message);
    if (const char *newline = strchr(message, '\n'))
        limit = newline;
    int messageLine = MessageLineColonForm(message, limit);
    if (messageLine < 0)
        messageLine = MessageLineParenForm(message, limit);
    if (messageLine < 0 || !buffer->includeCount)
    {
        *line = 0;
        return "Message format changed.  Update Material_FileIncludeFileAndLineNumber.";
    }
    const ShaderIncludeRecord *record = &buffer->includes[0];
    if (messageLine < record->outputLine)
    {
        // A line of the defines block.
        *line = 0;
        return record->fileName;
    }
    for (int i = 1; i < buffer->includeCount && buffer->includes[i].outputLine <= messageLine; ++i)
        record = &buffer->includes[i];
    *line = messageLine - record->outputLine + record->inputLine;
    return record->fileName;
}
