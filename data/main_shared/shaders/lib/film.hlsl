// The film grade of a colour through one film set's three constants, as
// the film pass draws it. With a the set's desaturation, c its contrast
// times a and d its brightness offset, the constants hold
// bias = (d, d, d, 1/a - 1), base = dark tint x c and
// delta = (light - dark tint) x c, so that
//   graded = d + tint(lum) x (lum + colour x (1/a - 1))
//          = d + contrast x tint(lum) x (a x lum + (1 - a) x colour).
// `colour` is a float3 variable; the result is not clamped.
// (Written out: the compiler's preprocessor does not replace a macro's
// parameters inside the arguments of another macro.)
#ifndef LIB_FILM_HLSL
#define LIB_FILM_HLSL

#define FILM_GRADE(colour, bias, base, delta) \
    ((bias).rgb + ((base).rgb + (delta).rgb * ((colour).r * 0.299 + (colour).g * 0.587 + (colour).b * 0.114)) * \
                      (((colour).r * 0.299 + (colour).g * 0.587 + (colour).b * 0.114) + (colour) * (bias).w))

#endif
