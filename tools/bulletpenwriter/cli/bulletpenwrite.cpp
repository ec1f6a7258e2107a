// Writes the default bullet penetration table:
//   bulletpenwrite <out file>
#include <stdio.h>

#include <string>

#include "tools/bulletpenwriter/bulletpenwriter.h"

// Builds the default table's text in memory and writes it to the named file, returning 2 for wrong
// arguments and 1 for a failed write.
int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: bulletpenwrite <out file>\n");
        return 2;
    }
    const std::string text = bpw::WriteTableFile(bpw::DefaultTable());
    FILE *f = fopen(argv[1], "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size())
    {
        fprintf(stderr, "bulletpenwrite: cannot write %s\n", argv[1]);
        if (f)
            fclose(f);
        return 1;
    }
    // Buffered bytes may reach the disk only here, so a failed close also counts as failure.
    return fclose(f) == 0 ? 0 : 1;
}
