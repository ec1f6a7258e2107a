// What the shader compiler's files share: the tokenizer of the text formats
// and the name tables of code constants, code textures and vertex streams.
#pragma once

#include <string>
#include <vector>

#include "tools/shadercompiler/shadercompiler.h"

// Tokens: words (a letter, '_', '/' or '\' first, then letters, digits and
// '_'), numbers (digits and dots, an optional exponent, a '-' before a
// digit), quoted strings (with their quotes when keepQuotes is set) and single punctuation
// characters. White space and both comment styles are skipped.
struct ScTokens
{
    std::string file;              // for messages
    const std::string *text = nullptr;
    size_t pos = 0;
    int line = 1;
    std::string token;
    bool unget = false;
    bool keepQuotes = false;       // technique-set labels keep their quotes
    std::string error;

    ScTokens(const std::string &fileName, const std::string &source) : file(fileName), text(&source) {}
    // The next token; empty at the end of the text.
    const std::string &Next();
    void Unget() { unget = true; }
    // Consumes `expected` or fails with "expected '<x>' but found '<y>'".
    bool Expect(const char *expected);
    bool Fail(const std::string &message);
    bool AtEnd();
    // Drops the rest of the current line.
    void SkipLine();
};

// A code constant or code texture's source name.
struct ScCodeName
{
    const char *name;
    int index;
    int rows;                      // 1, an array's length, or 4 for a matrix
};

enum
{
    SC_CODE_CONST_FIRST_MATRIX = 105,
    SC_CODE_CONST_COUNT = 141,
};

// "constant.<name>[.<child>]": null when unknown.
const ScCodeName *SC_FindCodeConstant(const std::string &name, const std::string &child, bool *needsChild);
// A parameter named like a code constant (the default source); null if none.
const ScCodeName *SC_DefaultCodeConstant(const std::string &parameter);
// "sampler.<name>[.<child>]": -1 when unknown.
int SC_FindCodeTexture(const std::string &name, const std::string &child, bool *needsChild);
// A sampler parameter named like a code texture's sampler: -1 if none.
int SC_DefaultCodeTexture(const std::string &parameter);
int SC_CodeConstantFrequency(int index);
int SC_CodeTextureFrequency(int index);

// Vertex mappings: destinations and sources by name and index; -1 if none.
int SC_VertexDestination(const std::string &name, int index, bool indexed);
int SC_VertexSource(const std::string &name, int index, bool indexed);
const char *SC_VertexDestinationName(int dest);
