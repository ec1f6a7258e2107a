// The physics code's small vector and rigid-transform helpers (rotation
// rows then the translation row; the fourth column is left alone but where
// a rotation is built whole).
#include "physics/phys/phys_obj.h"

#include <math.h>
#include <string.h>

namespace
{
// Does row-vector maths on rigid transforms and three-float vectors: rows 0 to 2 hold the
// rotation, row 3 the translation. The transpose and the rotation product gather their result in a
// local before writing it, which lets a caller pass one transform as both input and output. Both
// leave row 3 alone, so a caller that needs a translation must write it, as PhysMat44_InverseRigid
// does after its transpose.
const VT_Transform kIdentity = {
    {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
}   // namespace

void PhysVec3_Scale(float *v, float s)
{
    for (int i = 0; i < 3; ++i)
        v[i] *= s;
}

double PhysVec3_Length(const float *v)
{
    // The casts make each product a double, so squaring 1e20 does not overflow as it would in
    // float.
    return sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
}

double PhysVec3_Dot(const float *a, const float *b)
{
    return (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2];
}

void PhysMat44_MultiplyRotationTransposed(const VT_Transform a, const VT_Transform b, VT_Transform out)
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[j][0] + a[i][1] * b[j][1] + a[i][2] * b[j][2];
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
    }
}

void PhysMat44_Identity(VT_Transform out)
{
    PhysMat44_CopyAffine(kIdentity, out);
}

void PhysMat44_CopyAffine(const VT_Transform in, VT_Transform out)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[i][j];
    }
}

void PhysMat44_Transpose(const VT_Transform in, VT_Transform out)
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[i][j] = in[j][i];
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
    }
}

void PhysMat44_InverseRigid(const VT_Transform in, VT_Transform out)
{
    // Saved before the transpose, since out may be in and the sum below needs the old translation
    // with the new rotation. An unrotated transform at (5, 0, 0) comes out at (-5, 0, 0).
    float t[3] = {in[3][0], in[3][1], in[3][2]};
    PhysMat44_Transpose(in, out);
    // The translation turned back into the rows' frame, negated.
    for (int j = 0; j < 3; ++j)
        out[3][j] = -(t[0] * out[0][j] + t[1] * out[1][j] + t[2] * out[2][j]);
}

void PhysMat44_InvTransformPoint(const VT_Transform m, const float *point, float *out)
{
    float d[3] = {point[0] - m[3][0], point[1] - m[3][1], point[2] - m[3][2]};
    for (int i = 0; i < 3; ++i)
        out[i] = d[0] * m[i][0] + d[1] * m[i][1] + d[2] * m[i][2];
}

void PhysMat44_FromAxisCosSin(const float *axis, float c, float s, VT_Transform out)
{
    memset(out, 0, sizeof(VT_Transform));
    float x = axis[0], y = axis[1], z = axis[2], t = 1.0f - c;
    // Row vectors: the transpose of the column-vector rotation about the axis.
    out[0][0] = c + t * x * x;
    // A quarter turn about z (c 0, s 1) makes row 0 (0, 1, 0): x turns to y.
    out[0][1] = t * x * y + s * z;
    out[0][2] = t * x * z - s * y;
    out[1][0] = t * x * y - s * z;
    out[1][1] = c + t * y * y;
    out[1][2] = t * y * z + s * x;
    out[2][0] = t * x * z + s * y;
    out[2][1] = t * y * z - s * x;
    out[2][2] = c + t * z * z;
    out[3][3] = 1.0f;
}
