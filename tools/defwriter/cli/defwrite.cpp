// Writes a definition file of the game folder:
//   defwrite <readable source> <out file>   a weapon file or a flame table
//   defwrite --bullet-pen <out file>        the default bullet penetration table
#include <stdio.h>
#include <string.h>

#include <string>

#include "tools/defwriter/defwriter.h"

namespace
{
bool ReadWhole(const char *path, std::string *text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        text->append(chunk, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}
}   // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: defwrite <source> <out file> | defwrite --bullet-pen <out file>\n");
        return 2;
    }
    std::string text;
    if (strcmp(argv[1], "--bullet-pen") == 0)
    {
        text = bpw::WriteTableFile(bpw::DefaultTable());
    }
    else
    {
        std::string source, error;
        if (!ReadWhole(argv[1], &source))
        {
            fprintf(stderr, "defwrite: cannot read %s\n", argv[1]);
            return 1;
        }
        dfw::FileKind kind;
        if (!dfw::ConvertSource(argv[1], source, &kind, &text, &error))
        {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    FILE *f = fopen(argv[2], "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size())
    {
        fprintf(stderr, "defwrite: cannot write %s\n", argv[2]);
        if (f)
            fclose(f);
        remove(argv[2]);
        return 1;
    }
    return fclose(f) == 0 ? 0 : 1;
}
