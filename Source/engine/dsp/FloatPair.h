#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp
{

/**
    Two floats, one per stereo channel, run through the same arithmetic side by side: every operation is
    the plain IEEE single-precision one per lane, so a lane gives exactly what the scalar code gives for
    that channel. With SSE2 the pair lives in the low half of one register (the upper lanes stay zero);
    without it, two plain floats. Two independent recursions in one register run at the speed of one.
*/
struct FloatPair
{
#if defined(__SSE2__)
    __m128 v;

    static FloatPair of(float left, float right) noexcept
    {
        return {_mm_setr_ps(left, right, 0.0f, 0.0f)};
    }
    static FloatPair both(float value) noexcept
    {
        return of(value, value);
    }
    /** Two consecutive floats (left, right) of an interleaved buffer. */
    static FloatPair load(const float* p) noexcept
    {
        return {_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)))};
    }
    void store(float* p) const noexcept
    {
        _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
    }
    float left() const noexcept
    {
        return _mm_cvtss_f32(v);
    }
    float right() const noexcept
    {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    }

    friend FloatPair operator+(FloatPair a, FloatPair b) noexcept
    {
        return {_mm_add_ps(a.v, b.v)};
    }
    friend FloatPair operator-(FloatPair a, FloatPair b) noexcept
    {
        return {_mm_sub_ps(a.v, b.v)};
    }
    friend FloatPair operator*(FloatPair a, FloatPair b) noexcept
    {
        return {_mm_mul_ps(a.v, b.v)};
    }
#else
    float l;
    float r;

    static FloatPair of(float left, float right) noexcept
    {
        return {left, right};
    }
    static FloatPair both(float value) noexcept
    {
        return {value, value};
    }
    static FloatPair load(const float* p) noexcept
    {
        return {p[0], p[1]};
    }
    void store(float* p) const noexcept
    {
        p[0] = l;
        p[1] = r;
    }
    float left() const noexcept
    {
        return l;
    }
    float right() const noexcept
    {
        return r;
    }

    friend FloatPair operator+(FloatPair a, FloatPair b) noexcept
    {
        return {a.l + b.l, a.r + b.r};
    }
    friend FloatPair operator-(FloatPair a, FloatPair b) noexcept
    {
        return {a.l - b.l, a.r - b.r};
    }
    friend FloatPair operator*(FloatPair a, FloatPair b) noexcept
    {
        return {a.l * b.l, a.r * b.r};
    }
#endif

    FloatPair& operator+=(FloatPair other) noexcept
    {
        return *this = *this + other;
    }
};

} // namespace dsp
