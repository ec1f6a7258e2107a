// Small shared value types of the engine: vectors, matrices, quaternions and
// planes. World space is right-handed with z up; angles are pitch, yaw, roll
// in degrees; matrices take row vectors with the translation in the last row.
#pragma once

#include <stdint.h>

struct Vec2
{
    float x, y;
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
};

struct Vec3
{
    float x, y, z;
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
};

struct Vec4
{
    float x, y, z, w;
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
};

// Rows: forward, left, up.
struct Axis3
{
    Vec3 row[3];
    Vec3 &operator[](int i) { return row[i]; }
    const Vec3 &operator[](int i) const { return row[i]; }
};

// Rotation rows followed by the translation row.
struct Matrix43
{
    Vec3 row[4];
    Vec3 &operator[](int i) { return row[i]; }
    const Vec3 &operator[](int i) const { return row[i]; }
};

// Row-major 4x4.
struct Matrix44
{
    Vec4 row[4];
    Vec4 &operator[](int i) { return row[i]; }
    const Vec4 &operator[](int i) const { return row[i]; }
};

struct Quat
{
    float x, y, z, w;
    float &operator[](int i) { return (&x)[i]; }
    const float &operator[](int i) const { return (&x)[i]; }
};

// Normal, distance, axial type (0..2 for x/y/z-aligned, 3 otherwise) and the
// sign bits of the normal's components.
struct Plane
{
    Vec3 normal;
    float dist;
    uint8_t type;
    uint8_t signbits;
    uint8_t pad[2];
};

// A bone transform of the model code: a rotation quaternion that need not be
// unit length, a translation, and the quaternion scale 2 / |quat|^2 kept so
// that turning it into a matrix never needs a square root or a division.
struct BoneMatrix
{
    Quat quat;
    Vec3 trans;
    float transWeight;
};

static_assert(sizeof(Vec3) == 12, "Vec3 layout");
static_assert(sizeof(Axis3) == 36, "Axis3 layout");
static_assert(sizeof(Matrix43) == 48, "Matrix43 layout");
static_assert(sizeof(Matrix44) == 64, "Matrix44 layout");
static_assert(sizeof(Plane) == 20, "Plane layout");
static_assert(sizeof(BoneMatrix) == 32, "BoneMatrix layout");

// Whether two records of 32-bit fields (no padding) hold the same bits, word
// by word in line: memos compare their keys every frame, and a library call
// for a few dozen bytes costs more than the comparison. Floats compare by
// their bits, so -0 differs from 0 and a NaN equals itself.
template <typename T>
inline bool Com_SameBits(const T &a, const T &b)
{
    static_assert(sizeof(T) % 4 == 0, "compared as 32-bit words");
    const unsigned char *pa = reinterpret_cast<const unsigned char *>(&a);
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(&b);
    uint32_t diff = 0;
    for (unsigned i = 0; i < sizeof(T); i += 4)
    {
        uint32_t wa, wb;
        __builtin_memcpy(&wa, pa + i, 4);
        __builtin_memcpy(&wb, pb + i, 4);
        diff |= wa ^ wb;
    }
    return diff == 0;
}
