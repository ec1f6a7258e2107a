// Shader text assembly: the defines block, the shader file, and the library
// files it includes, with comments folded away so that the compiler's line
// numbers map back to the files through the include records.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/shadercompiler/sc_local.h"
#include "tools/tool_files.h"

namespace
{
// Builds the single text handed to the compiler and maps its line numbers back to source files.
// SC_AssembleShader writes these defines first, then CopyFile copies the shader, and each include
// it meets goes through Include, which calls CopyFile again for the library file. All of them
// share one Assembly, whose outputLine follows the newlines written. AddInclude saves that
// position with a file and input line, and SC_MapMessageLine later counts on from the nearest
// saved record.
const char *const kDefines[] = {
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

// State of one assembly, passed through the recursion. The out, includes and dependencies pointers
// refer to the caller's objects, which must outlive it.
struct Assembly
{
    std::string content;
    std::string shaderName;
    std::string *out;
    // The line, counted from 1, on which the next appended character will fall.
    int outputLine = 1;
    std::vector<ScInclude> *includes;
    std::vector<std::string> *dependencies;
    std::string error;
    int depth = 0;
};

// The one way text reaches the output, because outputLine is right only if every newline is
// counted here. The extra 1 in the test keeps the text at least one byte below SC_TEXT_LIMIT.
bool Append(Assembly *a, const char *text, size_t length)
{
    if (a->out->size() + length + 1 > SC_TEXT_LIMIT)
    {
        a->error = "shader text overflowed (" + std::to_string(SC_TEXT_LIMIT) + " bytes)";
        return false;
    }
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\n')
            ++a->outputLine;
    a->out->append(text, length);
    return true;
}

bool Append(Assembly *a, const char *text)
{
    return Append(a, text, strlen(text));
}

// Must run before the first character of the recorded line is appended, since it saves the current
// outputLine.
void AddInclude(Assembly *a, const std::string &file, int inputLine)
{
    // Past the limit the lines of later files map to the last record.
    if (a->includes->size() < SC_MAX_INCLUDES)
        a->includes->push_back(ScInclude{a->outputLine, file, inputLine});
}

// Returns false in every case, so a caller can set the error and give up in one statement.
bool Fail(Assembly *a, const std::string &file, int line, const std::string &message)
{
    a->error = "shaders/" + file + ":" + std::to_string(line) + ": " + message;
    return false;
}

bool CopyFile(Assembly *a, const std::string &file, const std::string &text, bool isLibrary);

// The file an include names, by the library's rules.
bool Include(Assembly *a, const std::string &file, int line, const std::string &name, bool fromLibrary)
{
    std::string libraryName;
    if (fromLibrary)
    {
        if (name.compare(0, 4, "lib/") == 0)
            return Fail(a, file, line,
                        "a library file includes other library files without the library folder: " + name);
        // From a library file "util.hlsl" becomes "lib/util.hlsl"; a shader has to write the
        // "lib/" itself.
        libraryName = "lib/" + name;
    }
    else
    {
        if (name.compare(0, 4, "lib/") != 0)
            return Fail(a, file, line, "shader includes '" + name + "' instead of 'lib/" + name + "'");
        libraryName = name;
    }
    // The library is the "hlsl" files of shaders/lib/, one folder deep.
    const std::string leaf = libraryName.substr(4);
    // The size test comes before the suffix test, which would otherwise point ahead of the start
    // of a short name. Case is ignored, so "A.HLSL" passes.
    if (leaf.empty() || leaf.find('/') != std::string::npos || leaf.find('\\') != std::string::npos ||
        leaf.size() < 5 || strcasecmp(leaf.c_str() + leaf.size() - 5, ".hlsl") != 0)
        return Fail(a, file, line, "'" + libraryName + "' is not a file of the shader library");
    // Bounds files that include each other in a ring. Conditionals are not evaluated here, so an
    // include guard in the file does not stop the recursion. The count is not restored on failure,
    // as the whole assembly is then given up.
    if (++a->depth > SC_MAX_INCLUDES)
        return Fail(a, file, line, "includes nest too deeply");
    std::string text, readError;
    const std::string path = a->content + "/shaders/" + libraryName;
    if (!toolfiles::ReadWhole(path, &text, &readError))
        return Fail(a, file, line, "the shader library has no file '" + libraryName + "'");
    a->dependencies->push_back(path);
    bool ok = CopyFile(a, libraryName, text, true);
    --a->depth;
    return ok;
}

// Copies one file character by character. Comments are tested before #include, so an include that
// is commented out is not followed.
bool CopyFile(Assembly *a, const std::string &file, const std::string &text, bool isLibrary)
{
    AddInclude(a, file, 1);
    int line = 1;
    bool lineStart = true;      // only white space so far on this line
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '*')
        {
            size_t close = text.find("*/", i + 2);
            if (close == std::string::npos)
                return Fail(a, file, line, "a comment is left open");
            for (size_t k = i; k < close; ++k)
                if (text[k] == '\n')
                    ++line;
            if (!Append(a, " "))
                return false;
            i = close + 2;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/')
        {
            size_t end = text.find('\n', i);
            // Written even when the file ends inside the comment, so the line is closed either
            // way.
            if (!Append(a, "\n"))
                return false;
            if (end == std::string::npos)
                break;
            ++line;
            lineStart = true;
            i = end + 1;
            continue;
        }
        if (lineStart && c == '#' && text.compare(i, 8, "#include") == 0 && i + 8 < n &&
            (text[i + 8] == ' ' || text[i + 8] == '\t'))
        {
            size_t k = i + 8;
            while (k < n && (text[k] == ' ' || text[k] == '\t'))
                ++k;
            if (k >= n || text[k] != '"')
                return Fail(a, file, line,
                            std::string("found '") + (k < n ? text[k] : ' ') + "' instead of '\"' in #include");
            size_t start = ++k;
            // Stopping at the newline reports a missing quote on its own line instead of taking in
            // the lines below.
            while (k < n && text[k] != '"' && text[k] != '\n')
                ++k;
            if (k >= n || text[k] != '"')
                return Fail(a, file, line, "missing ending '\"' in #include");
            if (!Include(a, file, line, text.substr(start, k - start), isLibrary))
                return false;
            size_t end = text.find('\n', k);
            i = end == std::string::npos ? n : end + 1;
            // Ends the included file's last line in case it has no newline of its own. What
            // followed the closing quote on the include line is dropped.
            if (!Append(a, "\n"))
                return false;
            ++line;
            // The output is back in this file, so a new record is needed; without it the lines
            // below would be counted as the library file's.
            AddInclude(a, file, line);
            lineStart = true;
            continue;
        }
        if (c == '\n')
        {
            ++line;
            lineStart = true;
        }
        else if (c != ' ' && c != '\t' && c != '\r')
            lineStart = false;
        if (!Append(a, &c, 1))
            return false;
        ++i;
    }
    return true;
}

// The first line number of a compiler message: "(12,3)", "(12)" or ":12:3:".
bool MessageLine(const std::string &message, int *line)
{
    std::string first = message.substr(0, message.find('\n'));
    size_t paren = first.find('(');
    if (paren != std::string::npos)
    {
        // Only the first parenthesis is tried; if no number followed by a comma or a closing
        // parenthesis comes after it, the colon form is tried.
        char *end = nullptr;
        long value = strtol(first.c_str() + paren + 1, &end, 10);
        if (end != first.c_str() + paren + 1 && (*end == ',' || *end == ')'))
        {
            *line = (int)value;
            return true;
        }
    }
    for (size_t colon = first.find(':'); colon != std::string::npos; colon = first.find(':', colon + 1))
    {
        const char *p = first.c_str() + colon + 1;
        char *end = nullptr;
        long value = strtol(p, &end, 10);
        // A drive letter's colon is passed over, because no number follows it: "C:\a.hlsl:12:3:"
        // gives 12.
        if (end != p && *end == ':' && value >= 0 && value < 0x7FFFFFFF)
        {
            *line = (int)value;
            return true;
        }
    }
    return false;
}
} // namespace

// Clears text and includes but adds to dependencies, so one list can gather the files of several
// shaders. On failure text is empty and error is set.
bool SC_AssembleShader(const std::string &content, const std::string &name, bool pixel, std::string *text,
                       std::vector<ScInclude> *includes, std::vector<std::string> *dependencies, std::string *error)
{
    text->clear();
    includes->clear();
    std::string source, readError;
    const std::string path = content + "/shaders/" + name;
    if (name.empty() || name.find("..") != std::string::npos || !toolfiles::ReadWhole(path, &source, &readError))
    {
        *error = "couldn't read shader '" + name + "'";
        return false;
    }
    dependencies->push_back(path);
    Assembly a;
    a.content = content;
    a.shaderName = name;
    a.out = text;
    a.includes = includes;
    a.dependencies = dependencies;
    bool ok = true;
    // Once ok is false nothing more is appended, and the first error is kept.
    for (const char *line : kDefines)
        ok = ok && Append(&a, line);
    ok = ok && Append(&a, pixel ? "#define IS_VERTEX_SHADER 0\n" : "#define IS_VERTEX_SHADER 1\n");
    ok = ok && Append(&a, pixel ? "#define IS_PIXEL_SHADER 1\n" : "#define IS_PIXEL_SHADER 0\n");
    ok = ok && CopyFile(&a, name, source, false) && Append(&a, "\n");
    if (!ok)
    {
        *error = a.error;
        text->clear();
        return false;
    }
    return true;
}

std::string SC_MapMessageLine(const std::string &message, const std::vector<ScInclude> &includes)
{
    int line = 0;
    if (!MessageLine(message, &line) || includes.empty())
        return "(no line)";
    const ScInclude *record = &includes[0];
    for (const ScInclude &include : includes)
        if (include.outputLine <= line)
            record = &include;
    return "shaders/" + record->file + "(" + std::to_string(record->inputLine + line - record->outputLine) + ")";
}
