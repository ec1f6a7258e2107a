// Collision-map files: "zqmap" version 4 text, one entity of key/value pairs
// and brush, box and cylinder primitives. The first pass checks the text and
// counts the primitives, the second builds them into a record of exactly that
// size. A file is outside input: anything unexpected refuses the whole map.
#include "physics/phys/phys_collmap_local.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
PhysCollmapReadFileFn collmap_readFile = nullptr;
PhysCollmapFreeFileFn collmap_freeFile = nullptr;

int ReadCollmapFile(const char *path, void **buffer)
{
    return collmap_readFile ? collmap_readFile(path, buffer) : FS_ReadFile(path, buffer);
}

void FreeCollmapFile(void *buffer)
{
    if (!buffer)
        return;
    if (collmap_freeFile)
        collmap_freeFile(buffer);
    else
        FS_FreeFile(buffer);
}

// The file text being built from, while a load builds it: a parse error
// unwinds past the loader, so the buffer is released before it is raised.
void *collmap_buildBuffer = nullptr;

// A shape's closing "}"; anything else is a parse error, raised once the
// file being built from is released (the message keeps its own copy of the
// token, and the parse session still names the file and the line).
bool MatchClosingBrace(const char **cursor)
{
    const char *token = Com_Parse(cursor);
    if (strcmp(token, "}") == 0)
        return true;
    char got[MAX_TOKEN_CHARS];
    snprintf(got, sizeof(got), "%s", token);
    void *buffer = collmap_buildBuffer;
    collmap_buildBuffer = nullptr;
    FreeCollmapFile(buffer);
    Com_ParseError("MatchToken: got '%s', expected '%s'\n", got, "}");
    return false;
}

bool EndsWith(const char *text, char c)
{
    size_t len = strlen(text);
    return len && text[len - 1] == c;
}

bool SkipEpair(const char *keyToken, const char **cursor)
{
    char key[MAX_TOKEN_CHARS];
    snprintf(key, sizeof(key), "%s", keyToken);
    const char *value = Com_ParseOnLine(cursor);
    if (EndsWith(key, '\\'))
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: key '%s' ends with a '\\'\n", key);
    else if (strpbrk(key, "\r\n"))
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: key '%s' contains a newline character\n", key);
    else if (strchr(key, '"'))
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: key '%s' contains a \" character, will cause parsing errors\n",
                       key);
    else if (EndsWith(value, '\\'))
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: value '%s' ends with a '\\'\n", value);
    else if (strpbrk(value, "\r\n"))
        Com_PrintError(CON_CHANNEL_ANIM,
                       "SkipEpair: value '%s' contains a newline character (use of '\\' at end of value?)\n", value);
    else if (strchr(value, '"'))
        Com_PrintError(CON_CHANNEL_ANIM, "SkipEpair: value '%s' contains a \" character, will cause parsing errors\n",
                       value);
    else
        return true;
    return false;
}

void BeginCollmapParse(const char *path)
{
    Com_BeginParseSession(path);
    Com_SetParseSpaceDelimited(1);
}

// The version line and the lines before the entity's "{". False for a bad
// version; *empty tells a text that ends before any entity.
bool ParseHeader(const char **cursor, const char *path, bool *empty)
{
    *empty = false;
    const char *token = Com_Parse(cursor);
    if (strcmp(token, "zqmap") != 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s' is missing 'zqmap' version specification\n", path);
        return false;
    }
    token = Com_Parse(cursor);
    if (atoi(token) != PHYS_COLLMAP_VERSION)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s' is version '%s'; should be version '%i'\n", path, token,
                       PHYS_COLLMAP_VERSION);
        return false;
    }
    Com_SkipRestOfLine(cursor);
    for (;;)
    {
        token = Com_Parse(cursor);
        if (!token[0])
        {
            *empty = true;
            return true;
        }
        if (strcmp(token, "{") == 0)
            return true;
        Com_SkipRestOfLine(cursor);
    }
}

bool RefusedPrimitive(const char *token)
{
    if (strcmp(token, "curve") == 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: cannot have curves in collision maps");
        return true;
    }
    if (strcmp(token, "mesh") == 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: cannot have patch terrain in collision maps");
        return true;
    }
    return false;
}

// Coordinates beyond this lie outside every level, let alone a model; sizes
// below this weigh nothing a body could be made of.
constexpr float kMaxExtent = 262144.0f;
constexpr float kMinSize = 0.01f;

// One number of a box or cylinder, in [low, high]; false after the message
// naming the file, the shape, the number and its text when it is not.
bool ParseShapeNumber(const char **cursor, const char *path, const char *shape, const char *what, float low,
                      float high, float *out)
{
    const char *token = Com_Parse(cursor);
    float value = (float)atof(token);
    if (!(value >= low && value <= high))
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s': physics %s %s '%s' is out of range\n", path, shape, what, token);
        return false;
    }
    *out = value;
    return true;
}

bool ParseShapeVec3(const char **cursor, const char *path, const char *shape, const char *what, float low, float high,
                    Vec3 &out)
{
    for (int i = 0; i < 3; ++i)
        if (!ParseShapeNumber(cursor, path, shape, what, low, high, &out[i]))
            return false;
    return true;
}

// Rows of unit length at right angles: a box's axis turns it, nothing more.
bool IsRotation(const Vec3 *axis)
{
    const float tolerance = 0.01f;
    for (int i = 0; i < 3; ++i)
    {
        if (fabsf(Vec3LengthSq(axis[i]) - 1.0f) > tolerance)
            return false;
        for (int j = i + 1; j < 3; ++j)
            if (fabsf(Vec3Dot(axis[i], axis[j])) > tolerance)
                return false;
    }
    return true;
}

// "(" x y z ")"; false when the text does not hold one.
bool ParsePoint(const char **cursor, Vec3 &point)
{
    if (!Com_MatchToken(cursor, "(", true))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        const char *token = Com_Parse(cursor);
        if (!token[0])
            return false;
        point[i] = (float)atof(token);
    }
    return Com_MatchToken(cursor, ")", true);
}

// "contents" or "toolFlags": words up to one that is or ends in ';', all on
// the keyword's line.
bool SkipStatement(const char **cursor, const char *keyword)
{
    for (;;)
    {
        const char *token = Com_ParseOnLine(cursor);
        if (!token[0])
        {
            Com_PrintError(CON_CHANNEL_ANIM, "missing token for '%s' on collmap\n", keyword);
            return false;
        }
        if (EndsWith(token, ';'))
            return true;
    }
}

Plane SidePlane(const Vec3 &p1, const Vec3 &p2, const Vec3 &p3)
{
    Plane plane = {};
    plane.normal = Vec3Cross(Vec3Sub(p3, p1), Vec3Sub(p2, p1));
    Vec3Normalize(plane.normal);
    for (int i = 0; i < 3; ++i)
    {
        float c = plane.normal[i];
        if (fabsf(c - 1.0f) < 1e-7f || fabsf(c + 1.0f) < 1e-7f)
        {
            Vec3 axial = {0, 0, 0};
            axial[i] = c > 0.0f ? 1.0f : -1.0f;
            plane.normal = axial;
            break;
        }
    }
    plane.dist = Vec3Dot(plane.normal, p1);
    float rounded = floorf(plane.dist + 0.5f);
    if (fabsf(plane.dist - rounded) < 0.001f)
        plane.dist = rounded;
    return plane;
}

PhysCollmapBrush *ParseBrush(const char **cursor, const char *path, int brushIndex, PhysCollmapAllocFn alloc)
{
    const char *token = Com_Parse(cursor);
    if (strcmp(token, "layer") == 0)
    {
        if (!Com_ParseOnLine(cursor)[0])
        {
            Com_PrintError(CON_CHANNEL_ANIM, "missing token for '%s' on collmap\n", "layer");
            return nullptr;
        }
        token = Com_Parse(cursor);
    }
    static const char *const statements[2] = {"contents", "toolFlags"};
    for (const char *keyword : statements)
    {
        if (strcmp(token, keyword) != 0)
            continue;
        if (!SkipStatement(cursor, keyword))
            return nullptr;
        token = Com_Parse(cursor);
    }
    Plane sides[PHYS_COLLMAP_MAX_SIDES];
    int sideCount = 0;
    for (;; token = Com_Parse(cursor))
    {
        if (!token[0])
            return nullptr;
        if (strcmp(token, "}") == 0)
            break;
        if (sideCount == PHYS_COLLMAP_MAX_SIDES)
        {
            Com_PrintError(CON_CHANNEL_ANIM,
                           "ERROR: MAX_BUILD_SIDES (%i) -- brush too many sides.  Simplify the collision geometry.",
                           PHYS_COLLMAP_MAX_SIDES);
            return nullptr;
        }
        Com_UngetToken();
        Vec3 p[3];
        for (Vec3 &point : p)
            if (!ParsePoint(cursor, point))
                return nullptr;
        Com_SkipRestOfLine(cursor);
        sides[sideCount++] = SidePlane(p[0], p[1], p[2]);
    }
    return PhysCollmap_BuildBrush(sides, sideCount, path, brushIndex, alloc);
}

// "{" numbers "}" of a box or cylinder: the opening brace is checked here,
// the closing one (a parse error) after the numbers. The message is one text
// for both shapes: it says "cylinder" for a box too.
bool OpenShape(const char **cursor)
{
    if (strcmp(Com_Parse(cursor), "{") == 0)
        return true;
    Com_PrintError(CON_CHANNEL_ANIM, "Expecting '{' while parsing physics cylinder");
    return false;
}

// The numbers of a box or cylinder must make a shape a body can have: a
// place inside the world, sizes from a hundredth of a unit up, a box turned
// by a rotation.
bool ParseBox(const char **cursor, PhysCollmapGeom *geom, const char *path)
{
    if (!OpenShape(cursor))
        return false;
    geom->type = PHYS_COLLMAP_BOX;
    for (Vec3 &row : geom->axis)
        if (!ParseShapeVec3(cursor, path, "box", "axis", -1.01f, 1.01f, row))
            return false;
    if (!ParseShapeVec3(cursor, path, "box", "origin", -kMaxExtent, kMaxExtent, geom->origin) ||
        !ParseShapeVec3(cursor, path, "box", "half length", kMinSize, kMaxExtent, geom->halfLengths))
        return false;
    if (!IsRotation(geom->axis))
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s': physics box axis is not a rotation\n", path);
        return false;
    }
    MatchClosingBrace(cursor);
    return true;
}

bool ParseCylinder(const char **cursor, PhysCollmapGeom *geom, const char *path)
{
    if (!OpenShape(cursor))
        return false;
    geom->type = PHYS_COLLMAP_CYLINDER;
    Vec3 direction, angles;
    float length, radius;
    if (!ParseShapeVec3(cursor, path, "cylinder", "direction", -kMaxExtent, kMaxExtent, direction) ||
        !ParseShapeVec3(cursor, path, "cylinder", "origin", -kMaxExtent, kMaxExtent, geom->origin) ||
        !ParseShapeNumber(cursor, path, "cylinder", "length", kMinSize, kMaxExtent, &length) ||
        !ParseShapeNumber(cursor, path, "cylinder", "radius", kMinSize, kMaxExtent, &radius))
        return false;
    geom->halfLengths[0] = length * 0.5f;
    geom->halfLengths[1] = radius;
    geom->halfLengths[2] = 0.0f;
    Vec3ToAngles(direction, angles);
    Axis3 axis;
    AnglesToAxis(angles, axis);
    for (int i = 0; i < 3; ++i)
        geom->axis[i] = axis[i];
    MatchClosingBrace(cursor);
    return true;
}

int CountPrimitives(const char **cursor, const char *path)
{
    bool empty;
    if (!ParseHeader(cursor, path, &empty) || empty)
        return 0;
    int count = 0;
    for (;;)
    {
        const char *token = Com_Parse(cursor);
        if (!token[0])
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: ParsePhysicsCollMap: EOF without closing brace");
            return 0;
        }
        if (strcmp(token, "}") == 0)
            return count;
        if (strcmp(token, "{") != 0)
        {
            if (!SkipEpair(token, cursor))
                return 0;
            continue;
        }
        token = Com_Parse(cursor);
        if (RefusedPrimitive(token))
            return 0;
        const bool shape = strcmp(token, "physics_box") == 0 || strcmp(token, "physics_cylinder") == 0;
        Com_UngetToken();
        const bool nested = Com_SkipBracedSection(cursor, 1);
        if (shape ? !Com_MatchToken(cursor, "}", true) : nested)
            return 0;
        ++count;
    }
}
}   // namespace

void PhysCollmap_SetFileHooks(PhysCollmapReadFileFn read, PhysCollmapFreeFileFn release)
{
    collmap_readFile = read;
    collmap_freeFile = release;
}

int ParsePhysicsCollMap(const char **cursor, const char *path)
{
    BeginCollmapParse(path);
    int count = CountPrimitives(cursor, path);
    Com_EndParseSession();
    return count;
}

PhysCollmap *PhysCollmap_Build(const char **cursor, const char *path, int count, PhysCollmapAllocFn alloc)
{
    if (count <= 0)
        return nullptr;
    // The count is bounded only by the text, at four bytes a primitive: the
    // record's size is checked before it is taken, as it may not fit an int.
    if ((uint64_t)count * sizeof(PhysCollmapGeom) > 0x7fffffffu)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: '%s' has %i primitives, more than a collision map can hold\n", path,
                       count);
        return nullptr;
    }
    BeginCollmapParse(path);
    bool empty;
    if (!ParseHeader(cursor, path, &empty) || empty)
    {
        Com_EndParseSession();
        return nullptr;
    }
    PhysCollmap *map = (PhysCollmap *)alloc(sizeof(PhysCollmap));
    memset(map, 0, sizeof(*map));
    map->geoms = (PhysCollmapGeom *)alloc((int)sizeof(PhysCollmapGeom) * count);
    memset(map->geoms, 0, sizeof(PhysCollmapGeom) * (size_t)count);
    bool ok = true;
    int built = 0;
    while (ok && built < count)
    {
        const char *token = Com_Parse(cursor);
        if (!token[0] || strcmp(token, "}") == 0)
        {
            ok = false;
            break;
        }
        if (strcmp(token, "{") != 0)
        {
            ok = SkipEpair(token, cursor);
            continue;
        }
        PhysCollmapGeom *geom = &map->geoms[built];
        token = Com_Parse(cursor);
        if (RefusedPrimitive(token))
            ok = false;
        else if (strcmp(token, "physics_box") == 0)
            ok = ParseBox(cursor, geom, path) && MatchClosingBrace(cursor);
        else if (strcmp(token, "physics_cylinder") == 0)
            ok = ParseCylinder(cursor, geom, path) && MatchClosingBrace(cursor);
        else
        {
            Com_UngetToken();
            geom->type = PHYS_COLLMAP_BRUSH;
            // The brush's side lines end at the primitive's own closing
            // brace: a brush has no inner block.
            geom->brush = ParseBrush(cursor, path, built, alloc);
            ok = geom->brush != nullptr;
        }
        ++built;
    }
    Com_EndParseSession();
    if (!ok)
        return nullptr;
    map->count = (uint32_t)count;
    Vec3 mins, maxs;
    PhysCollmap_GetGeomBounds(&map->geoms[0], maxs, mins);
    for (int i = 1; i < count; ++i)
    {
        Vec3 gmins, gmaxs;
        PhysCollmap_GetGeomBounds(&map->geoms[i], gmaxs, gmins);
        for (int a = 0; a < 3; ++a)
        {
            mins[a] = fminf(mins[a], gmins[a]);
            maxs[a] = fmaxf(maxs[a], gmaxs[a]);
        }
    }
    map->centre = Vec3Scale(Vec3Add(mins, maxs), 0.5f);
    return map;
}

void PhysCollmap_GetGeomBounds(const PhysCollmapGeom *geom, Vec3 &maxs, Vec3 &mins)
{
    if (geom->type == PHYS_COLLMAP_BRUSH && geom->brush)
    {
        mins = geom->brush->brush.mins;
        maxs = geom->brush->brush.maxs;
        return;
    }
    if (geom->type != PHYS_COLLMAP_BOX && geom->type != PHYS_COLLMAP_CYLINDER)
    {
        mins = geom->origin;
        maxs = geom->origin;
        return;
    }
    float h[3] = {geom->halfLengths[0], geom->halfLengths[1], geom->halfLengths[2]};
    if (geom->type == PHYS_COLLMAP_CYLINDER)
        h[2] = h[1];
    for (int i = 0; i < 3; ++i)
    {
        float extent = fabsf(geom->axis[0][i]) * h[0] + fabsf(geom->axis[1][i]) * h[1] + fabsf(geom->axis[2][i]) * h[2];
        mins[i] = geom->origin[i] - extent;
        maxs[i] = geom->origin[i] + extent;
    }
}

PhysCollmap *PhysCollmap_Load(const char *modelName, bool physics, PhysCollmapAllocFn alloc)
{
    char path[1024];
    int len = snprintf(path, sizeof(path), physics ? "phys_collmaps/%s.map" : "collmaps/%s.map", modelName);
    if (len < 0 || len >= (int)sizeof(path))
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: filename '%s' too long\n", path);
        return nullptr;
    }
    void *buffer = nullptr;
    int length = ReadCollmapFile(path, &buffer);
    if (length < 0 || !buffer)
        return nullptr;
    if (length == 0)
    {
        FreeCollmapFile(buffer);
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: physics collmap '%s' has 0 length\n", modelName);
        return nullptr;
    }
    const char *cursor = (const char *)buffer;
    int count = ParsePhysicsCollMap(&cursor, path);
    FreeCollmapFile(buffer);
    if (count == 0)
        return nullptr;
    buffer = nullptr;
    if (ReadCollmapFile(path, &buffer) <= 0 || !buffer)
    {
        FreeCollmapFile(buffer);
        return nullptr;
    }
    cursor = (const char *)buffer;
    collmap_buildBuffer = buffer;
    PhysCollmap *map = PhysCollmap_Build(&cursor, path, count, alloc);
    collmap_buildBuffer = nullptr;
    FreeCollmapFile(buffer);
    return map;
}
