// The trace runner: loads a compiled map file and answers queries read line
// by line from standard input, one answer line per query, in a fixed form
// that tests compare with golden text.
//
//   tracerunner <map file>
//
// Queries (numbers separated by blanks; mask defaults to every content bit,
// model to 0, the world):
//   point    sx sy sz  ex ey ez                          [mask [model]]
//   box      sx sy sz  ex ey ez  x0 y0 z0  x1 y1 z1      [mask [model]]
//   capsule  sx sy sz  ex ey ez  radius halfheight       [mask [model]]
//   contents x y z                                       [model]
//   sight    sx sy sz  ex ey ez                          [mask [hint]]
//   boxsight sx sy sz  ex ey ez  x0 y0 z0  x1 y1 z1      [mask [hint]]
// Blank lines and lines starting with '#' are skipped. A line that is not a
// query gets "error: <line>" and the run goes on; the exit status is then 1.
// A map lying in <game folder>/main_shared/maps is loaded as a level loads it, its
// static models read from that game folder (the queries answer the world's
// brushes, patches and brush models; dynamic props are not loaded).
// Answers go to standard output, everything the engine prints to standard
// error. Exit status 2: bad use, a file that cannot be read or is no
// compiled map, or a map the loader refuses (its message).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"
#include "script/script.h"
#include "tools/runner_maps.h"
#include "tools/tool_files.h"

namespace
{
// The answers' stream: standard output, which the engine's own prints leave.
FILE *g_results = stdout;

// Negative zero prints as zero.
float Clean(float v)
{
    return v + 0.0f;
}

bool ReadNumbers(const char *text, std::vector<double> *out)
{
    out->clear();
    const char *p = text;
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p || *p == '\r' || *p == '\n')
            return true;
        char *next = nullptr;
        double v = strtod(p, &next);
        if (next == p)
            return false;
        out->push_back(v);
        p = next;
    }
}

Vec3 At(const std::vector<double> &n, size_t i)
{
    return Vec3{(float)n[i], (float)n[i + 1], (float)n[i + 2]};
}

void PrintTrace(const TraceResult &r, const Vec3 &start, const Vec3 &end)
{
    Vec3 stop = Vec3Lerp(start, end, r.fraction);
    fprintf(g_results,
            "fraction %.6f end %.3f %.3f %.3f normal %.4f %.4f %.4f contents 0x%x surface 0x%x startsolid %d "
            "allsolid %d walkable %d\n",
            Clean(r.fraction), Clean(stop.x), Clean(stop.y), Clean(stop.z), Clean(r.normal.x), Clean(r.normal.y),
            Clean(r.normal.z), (unsigned)r.contents, (unsigned)r.surfaceFlags, r.startsolid, r.allsolid, r.walkable);
}

// One query; false when the line is not one.
bool Answer(const char *line)
{
    char verb[16] = {};
    int used = 0;
    if (sscanf(line, "%15s%n", verb, &used) != 1)
        return false;
    std::vector<double> n;
    if (!ReadNumbers(line + used, &n))
        return false;
    size_t count = n.size();
    auto option = [&](size_t at, double fallback) { return count > at ? n[at] : fallback; };
    auto whole = [](double v) { return (double)(long long)v == v; };
    for (size_t i = 0; i < count; ++i)
        if (n[i] != n[i] || n[i] > 1e9 || n[i] < -1e9)
            return false;
    const std::string v = verb;
    if (v == "point" || v == "box" || v == "capsule")
    {
        size_t fixed = v == "point" ? 6 : (v == "box" ? 12 : 8);
        if (count < fixed || count > fixed + 2 || !whole(option(fixed, 0)) || !whole(option(fixed + 1, 0)))
            return false;
        Vec3 start = At(n, 0), end = At(n, 3), mins = {0, 0, 0}, maxs = {0, 0, 0};
        if (v == "box")
        {
            mins = At(n, 6);
            maxs = At(n, 9);
        }
        else if (v == "capsule")
        {
            float r = (float)n[6], h = (float)n[7];
            if (r < 0 || h < 0)
                return false;
            mins = Vec3{-r, -r, -(r + h)};
            maxs = Vec3{r, r, r + h};
        }
        int mask = (int)(long long)option(fixed, -1);
        ClipHandle model = (ClipHandle)(long long)option(fixed + 1, 0);
        TraceResult r;
        CM_ClearTraceResult(&r);
        CM_BoxTrace(&r, start, end, mins, maxs, model, mask);
        PrintTrace(r, start, end);
        return true;
    }
    if (v == "contents")
    {
        if (count < 3 || count > 4 || !whole(option(3, 0)))
            return false;
        fprintf(g_results, "contents 0x%x\n",
                (unsigned)CM_PointContents(At(n, 0), (ClipHandle)(long long)option(3, 0)));
        return true;
    }
    if (v == "sight" || v == "boxsight")
    {
        size_t fixed = v == "sight" ? 6 : 12;
        if (count < fixed || count > fixed + 2 || !whole(option(fixed, 0)) || !whole(option(fixed + 1, 0)))
            return false;
        Vec3 mins = {0, 0, 0}, maxs = {0, 0, 0};
        if (v == "boxsight")
        {
            mins = At(n, 6);
            maxs = At(n, 9);
        }
        int mask = (int)(long long)option(fixed, -1);
        int hint = (int)(long long)option(fixed + 1, 0);
        fprintf(g_results, "blocker %d\n", CM_BoxSightTrace(hint, At(n, 0), At(n, 3), mins, maxs, 0, mask));
        return true;
    }
    return false;
}

const char kUsage[] = "usage: tracerunner <map file>\n"
                      "  loads a compiled map (.d3dbsp) and answers the trace, contents and sight queries read\n"
                      "  from standard input, one answer line each; a map in <game folder>/main_shared/maps reads its\n"
                      "  models from that game folder\n";
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-')
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const char *mapPath = argv[1];
    std::string bytes, error;
    if (!toolfiles::ReadWhole(mapPath, &bytes, &error, "the map"))
    {
        fprintf(stderr, "tracerunner: %s\n", error.c_str());
        return 2;
    }
    const std::string wrongKind = runnermaps::WrongKind(bytes);
    if (!wrongKind.empty())
    {
        fprintf(stderr, "tracerunner: %s %s\n", mapPath, wrongKind.c_str());
        return 2;
    }
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitDvars();
    // The map comes from the file named on the command line, never a zone;
    // its models and their parts are loose files of its game folder.
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(64 << 20);
    // The names of the map's models and their parts are script strings.
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    g_results = runnermaps::SeparateResults();
    std::string gameFolder;
    const bool inGameFolder = runnermaps::GameFolderOf(mapPath, &gameFolder);
    if (inGameFolder)
        runnermaps::ReadModelsFrom(gameFolder);
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            const std::string text = runnermaps::ErrorText(mapPath);
            fprintf(stderr, "tracerunner: %s: %s\n", mapPath, text.c_str());
            if (!inGameFolder && text.find("xmodel") != std::string::npos)
                fprintf(stderr, "tracerunner: the map's models are read from the game folder it lies in "
                                "(<game folder>/main_shared/maps/<map>); this map lies in none\n");
            return 2;
        }
        // The level's dynamic props move as physics bodies, outside the
        // world that the queries ask about: they are not loaded.
        CM_SetDynEntLoader(nullptr);
        Com_AdoptBsp("maps/tracerunner.d3dbsp", (uint8_t *)&bytes[0], (uint32_t)bytes.size(), false);
        int checksum = 0;
        CM_LoadMap("tracerunner", &checksum);
        // A level start reads the lights and grids too; a map whose world
        // record is damaged is refused here as it would be there.
        Com_LoadComMapFromBsp("tracerunner");
    }
    int status = 0;
    char line[1024];
    while (fgets(line, sizeof(line), stdin))
    {
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p || *p == '#' || *p == '\n' || *p == '\r')
            continue;
        if (!Answer(p))
        {
            size_t len = strcspn(p, "\r\n");
            fprintf(g_results, "error: %.*s\n", (int)len, p);
            status = 1;
        }
    }
    fflush(g_results);
    return status;
}
