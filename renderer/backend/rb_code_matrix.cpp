// Code matrices: the nine base matrices and their inverse, transposed and
// inverse transposed forms that shaders read as code constants 105 to 140.
//
// Nothing is computed when a base changes: its version goes up, and a form
// is derived only when a shader asks for it and its version is behind. A
// transpose comes from a current transpose partner where there is one, so
// an inverse is computed at most once per base and version.
//
// World matrices carry the eye offset subtracted (rendering is relative to
// the eye); the view-side matrices are re-based by the same offset, so that
// world x view-side gives the same product as in absolute coordinates.
#include "core/core.h"
#include "renderer/backend/rb_source_local.h"
#include "renderer/device/r_dvars.h"

namespace
{
void Multiply(const GfxMatrix &a, const GfxMatrix &b, GfxMatrix &out)
{
    GfxMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    out = r;
}

void Transpose(const GfxMatrix &in, GfxMatrix &out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = in.m[j][i];
}

// The general inverse from the 2 x 2 minors of the upper and lower row
// pairs. A singular matrix gives infinities, never a fault: it is the
// shader author's concern which forms of a projection make sense.
void Inverse(const GfxMatrix &in, GfxMatrix &out)
{
    const float(*m)[4] = in.m;
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const float inv = 1.0f / det;
    GfxMatrix r;
    r.m[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * inv;
    r.m[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * inv;
    r.m[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * inv;
    r.m[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * inv;
    r.m[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * inv;
    r.m[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * inv;
    r.m[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * inv;
    r.m[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * inv;
    r.m[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * inv;
    r.m[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * inv;
    r.m[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * inv;
    r.m[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * inv;
    r.m[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * inv;
    r.m[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * inv;
    r.m[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * inv;
    r.m[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * inv;
    out = r;
}

// A view-side matrix that takes eye-relative points: row 3 becomes
// e.x R[0] + e.y R[1] + e.z R[2] + R[3].
void Rebase(const GfxMatrix &in, const float eye[4], GfxMatrix &out)
{
    GfxMatrix r = in;
    for (int j = 0; j < 4; ++j)
        r.m[3][j] = eye[0] * in.m[0][j] + eye[1] * in.m[1][j] + eye[2] * in.m[2][j] + in.m[3][j];
    out = r;
}

// The world matrix in absolute coordinates: the eye offset added back.
GfxMatrix AbsoluteWorld(const GfxCmdBufSourceState *source)
{
    GfxMatrix w = source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)];
    w.m[3][0] += source->eyeOffset[0];
    w.m[3][1] += source->eyeOffset[1];
    w.m[3][2] += source->eyeOffset[2];
    return w;
}

bool FormCurrent(const GfxCmdBufSourceState *source, int base, int form)
{
    return source->constVersions[R_CodeMatrixIndex(base, form)] == source->matrixVersions[base];
}

float DvarValueOr(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

void DeriveBase(GfxCmdBufSourceState *source, int base);

// Base matrix m's form 0, derived first when it is behind its version.
const GfxMatrix &CurrentBase(GfxCmdBufSourceState *source, int base)
{
    if (!FormCurrent(source, base, R_FORM_MATRIX))
        DeriveBase(source, base);
    return source->matrices[R_CodeMatrixSlot(base, R_FORM_MATRIX)];
}

void DeriveBase(GfxCmdBufSourceState *source, int base)
{
    const GfxViewParms &view = source->viewParmsCopy;
    const float *eye = source->eyeOffset;
    const bool depthHack = source->depthHackFlag == R_DEPTH_HACK_VIEWMODEL;
    GfxMatrix &out = source->matrices[R_CodeMatrixSlot(base, R_FORM_MATRIX)];
    switch (base)
    {
    case R_MATRIX_VIEW:
        Rebase(view.viewMatrix, eye, out);
        break;
    case R_MATRIX_PROJECTION:
        out = view.projectionMatrix;
        // The view model keeps its own near plane in front of the scene.
        if (depthHack)
            out.m[3][2] = view.depthHackNearClip;
        break;
    case R_MATRIX_WORLD_VIEW:
        Multiply(AbsoluteWorld(source), view.viewMatrix, out);
        break;
    case R_MATRIX_VIEW_PROJECTION:
        if (depthHack)
        {
            GfxMatrix product;
            Multiply(view.viewMatrix, CurrentBase(source, R_MATRIX_PROJECTION), product);
            Rebase(product, eye, out);
        }
        else
        {
            Rebase(view.viewProjectionMatrix, eye, out);
        }
        break;
    case R_MATRIX_WORLD_VIEW_PROJECTION:
        if (depthHack)
        {
            const GfxMatrix &viewProjection = CurrentBase(source, R_MATRIX_VIEW_PROJECTION);
            Multiply(source->matrices[R_CodeMatrixSlot(R_MATRIX_WORLD, R_FORM_MATRIX)], viewProjection, out);
        }
        else
        {
            Multiply(AbsoluteWorld(source), view.viewProjectionMatrix, out);
        }
        break;
    case R_MATRIX_SHADOW_LOOKUP:
        Rebase(source->shadowLookupMatrix, eye, out);
        break;
    case R_MATRIX_WORLD_OUTDOOR_LOOKUP:
    {
        const GfxMatrix &lookup = *R_GetWorldOutdoorLookupMatrix();
        GfxMatrix product;
        Multiply(AbsoluteWorld(source), lookup, product);
        // The lookup point moves against the view's forward axis by the
        // away bias and along world z by the down bias.
        const GfxMatrix &inverseView = *R_GetCodeMatrix(source, R_CodeMatrixIndex(R_MATRIX_VIEW, R_FORM_INVERSE));
        const float away = DvarValueOr(r_outdoorAwayBias, 32.0f);
        const float down = DvarValueOr(r_outdoorDownBias, 0.0f);
        const float *forward = inverseView.m[2];
        const float bias[4] = {-away * forward[0], -away * forward[1], -away * forward[2] + down, -away * forward[3]};
        for (int j = 0; j < 4; ++j)
            product.m[3][j] += bias[0] * lookup.m[0][j] + bias[1] * lookup.m[1][j] + bias[2] * lookup.m[2][j] +
                               bias[3] * lookup.m[3][j];
        out = product;
        break;
    }
    default:
        // The world and the model world-to-object matrices are set, never
        // derived: what is stored is the base.
        break;
    }
    source->constVersions[R_CodeMatrixIndex(base, R_FORM_MATRIX)] = source->matrixVersions[base];
}
}   // namespace

const GfxMatrix *R_GetCodeMatrix(GfxCmdBufSourceState *source, int index)
{
    const int slot = index - CONST_SRC_FIRST_CODE_MATRIX;
    const int base = slot / R_MATRIX_FORM_COUNT;
    const int form = slot % R_MATRIX_FORM_COUNT;
    const uint16_t version = source->matrixVersions[base];
    uint16_t *versions = &source->constVersions[R_CodeMatrixIndex(base, 0)];
    GfxMatrix *forms = &source->matrices[R_CodeMatrixSlot(base, 0)];
    if (versions[form] == version)
        return &forms[form];
    if (versions[R_FORM_MATRIX] != version)
        DeriveBase(source, base);
    if (form == R_FORM_MATRIX)
        return &forms[R_FORM_MATRIX];

    versions[form] = version;
    const int transposePartner = form ^ R_FORM_TRANSPOSE;
    if (versions[transposePartner] == version)
    {
        Transpose(forms[transposePartner], forms[form]);
        return &forms[form];
    }
    // Only an inverted form gets here (the plain form is always current):
    // it is the inverse of the form of the same transposition, which is
    // first made current from the plain form when it is behind.
    const int uninverted = form ^ R_FORM_INVERSE;
    if (versions[uninverted] != version)
    {
        Transpose(forms[R_FORM_MATRIX], forms[uninverted]);
        versions[uninverted] = version;
    }
    Inverse(forms[uninverted], forms[form]);
    return &forms[form];
}

// Stand-in: the loaded world's outdoor lookup matrix, until the renderer world exists (identity).
const GfxMatrix *R_GetWorldOutdoorLookupMatrix()
{
    static const GfxMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return &identity;
}
