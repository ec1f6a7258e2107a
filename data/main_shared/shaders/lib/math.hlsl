// Arithmetic that the shader compiler here lacks as intrinsics or as user
// functions: macros over multiplies, adds, min, max and reciprocals.
#ifndef LIB_MATH_HLSL
#define LIB_MATH_HLSL

// The dot product of two three-component vectors.
#define DOT3(a, b) ((a).x * (b).x + (a).y * (b).y + (a).z * (b).z)

// x clamped to [0, 1].
#define SATURATE(x) clamp((x), 0.0, 1.0)

// |x| per component.
#define ABS(x) max((x), -(x))

// Brings the local vector v to unit length: scaled by its largest component
// its squared length lies in [1, 3], where a linear guess of the reciprocal
// square root and two Newton steps are exact to a few parts in ten thousand.
// (The compiler's preprocessor does not replace a macro's parameters inside
// the arguments of another macro, so macros with parameters are written out.)
#define NORMALIZE3(v) \
    v /= max(max(max((v).x, -(v).x), max((v).y, -(v).y)), max(max((v).z, -(v).z), 1e-6)); \
    v *= 1.21 - 0.21 * ((v).x * (v).x + (v).y * (v).y + (v).z * (v).z); \
    v *= 1.5 - 0.5 * ((v).x * (v).x + (v).y * (v).y + (v).z * (v).z); \
    v *= 1.5 - 0.5 * ((v).x * (v).x + (v).y * (v).y + (v).z * (v).z)

// A byte-packed vector ([0, 255] per component) as [-1, 1].
#define UNPACK_SIGNED(v) ((v) * (2.0 / 255.0) - 1.0)

// The luminance of a linear colour.
#define LUMINANCE(c) ((c).r * 0.299 + (c).g * 0.587 + (c).b * 0.114)

#endif
