// Radix-2 decimation in time over tables built once: the 8-bit bit reversal
// and the 256 unit twiddles e^(2 pi i k / 256).
#include "renderer/image/r_fft.h"

#include <math.h>

namespace
{
// Both tables are zero until R_FFTInitTables has run. R_FFT does not check this, so the tables
// must be built first.
uint8_t s_bitReverse[R_FFT_TABLE_SIZE];
GfxComplex s_twiddles[R_FFT_TABLE_SIZE];
} // namespace

void R_FFTInitTables()
{
    for (int i = 0; i < R_FFT_TABLE_SIZE; ++i)
    {
        int reversed = 0;
        // Bit 0 moves to bit 7, bit 1 to bit 6 and so on: 1 becomes 128 and 6 becomes 96.
        for (int bit = 0; bit < R_FFT_MAX_LOG2; ++bit)
            reversed |= ((i >> bit) & 1) << (R_FFT_MAX_LOG2 - 1 - bit);
        s_bitReverse[i] = (uint8_t)reversed;
        double angle = 6.283185307179586 * i / R_FFT_TABLE_SIZE;
        s_twiddles[i].real = (float)cos(angle);
        s_twiddles[i].imag = (float)sin(angle);
    }
}

// A log2Count outside 1 to 8 leaves the values untouched.
void R_FFT(GfxComplex *values, int log2Count)
{
    if (log2Count <= 0 || log2Count > R_FFT_MAX_LOG2)
        return;
    const int count = 1 << log2Count;
    const int shift = R_FFT_MAX_LOG2 - log2Count;
    for (int i = 0; i < count; ++i)
    {
        // The shift cuts the 8-bit reversal down to log2Count bits: for 8 points, 1 gives 128 >> 5
        // = 4. Swapping only when i < j keeps a pair from being swapped back.
        int j = s_bitReverse[i] >> shift;
        if (i < j)
        {
            GfxComplex swap = values[i];
            values[i] = values[j];
            values[j] = swap;
        }
    }
    for (int half = 1; half < count; half *= 2)
    {
        // Spreads the 256 twiddles over this pass: with half = 4 the step is 32, so k = 1 takes
        // e^(2 pi i / 8).
        const int step = R_FFT_TABLE_SIZE / (2 * half);
        for (int start = 0; start < count; start += 2 * half)
        {
            GfxComplex *even = values + start;
            GfxComplex *odd = even + half;
            for (int k = 0; k < half; ++k)
            {
                const GfxComplex w = s_twiddles[k * step];
                const float re = w.real * odd[k].real - w.imag * odd[k].imag;
                const float im = w.real * odd[k].imag + w.imag * odd[k].real;
                // The odd half is written first because it needs the even values before they
                // change.
                odd[k].real = even[k].real - re;
                odd[k].imag = even[k].imag - im;
                even[k].real += re;
                even[k].imag += im;
            }
        }
    }
}
