// The collision-map text: numbers in their shortest exact form, one side or
// shape line per line.
#include "tools/collmapwriter/collmapwriter.h"

#include <math.h>
#include <stdio.h>

namespace cw
{
namespace
{
// Builds collision-map text in one string and makes the primitives that go into it. WriteCollmap
// opens the entity, writes its keys, then wraps each primitive in its own braces, using the member
// that its kind selects. Number formats every coordinate, so all shapes share one number form.
// SideOnPlane works the other way from a reader, turning a plane into three points, and BoxBrush
// calls it six times.
std::string Number(float value)
{
    char text[64];
    // Whole values below 1e9 fit an int and print without a point or exponent: 64 gives "64". Nine
    // significant digits are enough to restore any other finite float, so 0.1f gives
    // "0.100000001".
    if (value == floorf(value) && fabsf(value) < 1e9f)
        snprintf(text, sizeof(text), "%d", (int)value);
    else
        snprintf(text, sizeof(text), "%.9g", (double)value);
    return text;
}

std::string Numbers(const Vec3f &v)
{
    return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

std::string Statement(const char *keyword, const std::vector<std::string> &words)
{
    std::string line = keyword;
    for (const std::string &word : words)
        line += " " + word;
    return line + ";\n";
}

void WriteBrush(std::string &out, const Brush &brush)
{
    if (!brush.layer.empty())
        out += "layer \"" + brush.layer + "\"\n";
    if (!brush.contents.empty())
        out += Statement("contents", brush.contents);
    if (!brush.toolFlags.empty())
        out += Statement("toolFlags", brush.toolFlags);
    for (const Side &side : brush.sides)
    {
        // Point order matters: swapping the second and third points would turn the side's normal
        // round.
        for (const Vec3f &p : side.p)
            out += "( " + Numbers(p) + " ) ";
        out += side.rest + "\n";
    }
}
}   // namespace

std::string WriteCollmap(const CollmapFile &file)
{
    std::string out = "zqmap\n" + std::to_string(file.version) + "\n";
    if (file.comments)
        out += "// collision map\n";
    out += "{\n";
    for (const auto &key : file.keys)
        out += "\"" + key.first + "\" \"" + key.second + "\"\n";
    int index = 0;
    for (const Primitive &prim : file.primitives)
    {
        if (file.comments)
            out += "// primitive " + std::to_string(index) + "\n";
        ++index;
        out += "{\n";
        switch (prim.kind)
        {
        case Kind::Brush:
            WriteBrush(out, prim.brush);
            break;
        case Kind::Box:
            out += "physics_box\n{\n" + Numbers(prim.box.axis[0]) + "\n" + Numbers(prim.box.axis[1]) + "\n" +
                   Numbers(prim.box.axis[2]) + " " + Numbers(prim.box.origin) + " " + Numbers(prim.box.halfLengths) +
                   "\n}\n";
            break;
        case Kind::Cylinder:
            out += "physics_cylinder\n{\n" + Numbers(prim.cylinder.direction) + " " + Numbers(prim.cylinder.origin) +
                   " " + Number(prim.cylinder.length) + " " + Number(prim.cylinder.radius) + "\n}\n";
            break;
        }
        out += "}\n";
    }
    out += "}\n";
    return out;
}

Side SideOnPlane(Vec3f normal, float dist)
{
    // The normal must not be zero, since its length is a divisor here and for the distance.
    const double len = sqrt((double)normal.x * normal.x + (double)normal.y * normal.y + (double)normal.z * normal.z);
    const double n[3] = {normal.x / len, normal.y / len, normal.z / len};
    // u and v span the plane with u x v = n; the reader forms
    // (p2 - p0) x (p1 - p0), so p1 = p0 + v and p2 = p0 + u.
    int smallest = 0;
    // The axis where n is smallest cannot be parallel to n, so the cross product below has a
    // usable length. For n = (0, 0, 1) the tie keeps x, giving u = (0, -1, 0) and v = (1, 0, 0).
    // With dist 8 the points are (0, 0, 8), (64, 0, 8) and (0, -64, 8).
    for (int i = 1; i < 3; ++i)
        if (fabs(n[i]) < fabs(n[smallest]))
            smallest = i;
    double a[3] = {0, 0, 0};
    a[smallest] = 1;
    double u[3] = {a[1] * n[2] - a[2] * n[1], a[2] * n[0] - a[0] * n[2], a[0] * n[1] - a[1] * n[0]};
    const double ul = sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double &c : u)
        c /= ul;
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    // The distance scales with the normal: (0, 0, 2) with dist 16 is the plane z = 8.
    const double d = dist / len;
    const double size = 64;
    Side side;
    double p0[3] = {n[0] * d, n[1] * d, n[2] * d};
    for (int i = 0; i < 3; ++i)
    {
        (&side.p[0].x)[i] = (float)p0[i];
        (&side.p[1].x)[i] = (float)(p0[i] + size * v[i]);
        (&side.p[2].x)[i] = (float)(p0[i] + size * u[i]);
    }
    return side;
}

Brush BoxBrush(Vec3f mins, Vec3f maxs)
{
    Brush brush;
    // The low faces point outward along negative axes, so their distances change sign: mins.x =
    // -16 gives normal (-1, 0, 0) with dist 16.
    brush.sides = {SideOnPlane({1, 0, 0}, maxs.x), SideOnPlane({-1, 0, 0}, -mins.x),
                   SideOnPlane({0, 1, 0}, maxs.y), SideOnPlane({0, -1, 0}, -mins.y),
                   SideOnPlane({0, 0, 1}, maxs.z), SideOnPlane({0, 0, -1}, -mins.z)};
    return brush;
}

// Only the member matching the kind is set; the others keep their defaults, and WriteCollmap does
// not read them.
Primitive BrushPrimitive(const Brush &brush)
{
    Primitive prim;
    prim.kind = Kind::Brush;
    prim.brush = brush;
    return prim;
}

Primitive BoxPrimitive(const Box &box)
{
    Primitive prim;
    prim.kind = Kind::Box;
    prim.box = box;
    return prim;
}

Primitive CylinderPrimitive(const Cylinder &cylinder)
{
    Primitive prim;
    prim.kind = Kind::Cylinder;
    prim.cylinder = cylinder;
    return prim;
}
}   // namespace cw
