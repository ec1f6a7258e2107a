// Collision-map writer: "zqmap" version 4 text files (one entity of key/value
// pairs, then brush, box and cylinder primitives) from plain descriptions,
// for tests and content tools.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cw
{
struct Vec3f
{
    float x = 0, y = 0, z = 0;
};

// One side line: three points; the side's outward normal is
// (p[2] - p[0]) x (p[1] - p[0]). The rest of the line (material and texture
// values) is free text.
struct Side
{
    Vec3f p[3];
    std::string rest = "clip 64 64 0 0 0 0 0";
};

struct Brush
{
    std::string layer;                    // empty: no "layer" line
    std::vector<std::string> contents;    // words of a "contents" statement; empty: none
    std::vector<std::string> toolFlags;   // words of a "toolFlags" statement; empty: none
    std::vector<Side> sides;
};

struct Box
{
    Vec3f axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3f origin;
    Vec3f halfLengths;
};

struct Cylinder
{
    Vec3f direction = {1, 0, 0};
    Vec3f origin;
    float length = 0;
    float radius = 0;
};

enum class Kind
{
    Brush,
    Box,
    Cylinder,
};

struct Primitive
{
    Kind kind = Kind::Brush;
    Brush brush;
    Box box;
    Cylinder cylinder;
};

struct CollmapFile
{
    int version = 4;
    std::vector<std::pair<std::string, std::string>> keys = {{"classname", "worldspawn"}};
    std::vector<Primitive> primitives;
    bool comments = false;   // a comment line before the entity and each primitive
};

std::string WriteCollmap(const CollmapFile &file);

// A side on the plane normal . x = dist, its three points chosen so that the
// reader's normal is this one (the normal need not be unit length).
Side SideOnPlane(Vec3f normal, float dist);
// The six sides of an axis-aligned box, in the order +x, -x, +y, -y, +z, -z.
Brush BoxBrush(Vec3f mins, Vec3f maxs);

Primitive BrushPrimitive(const Brush &brush);
Primitive BoxPrimitive(const Box &box);
Primitive CylinderPrimitive(const Cylinder &cylinder);
}   // namespace cw
