/*
 * Designs a half-band filter in closed form, without iterating towards a target. The transition
 * width gives the modulus k and the series base q, attenuation and q give the order, and one ratio
 * of two rapidly converging sums then gives each coefficient.
 */
#include "HalfBandDesign.h"

#include <cmath>

namespace dsp
{

namespace
{
constexpr double halfBandPi = 3.141592653589793;
constexpr double negligible = 1.0e-100;

// The elliptic-function sums behind each pole position; both stop once a term no longer
// matters (the first term at or below 1e-100 is still added).
double numeratorSum(double q, int order, int c)
{
    double sum = 0.0;
    double sign = 1.0;
    for (int i = 0;; ++i)
    {
        const double term = sign * std::pow(q, static_cast<double>(i * (i + 1))) *
                            std::sin((2 * i + 1) * c * halfBandPi / order);
        sum += term;
        sign = -sign;
        if (std::fabs(term) <= negligible)
            break;
    }
    return std::pow(q, 0.25) * sum;
}

double denominatorSum(double q, int order, int c)
{
    // Starting at 0.5 halves the whole series; numeratorSum leaves out the same factor of 2, so it
    // cancels in the ratio.
    double sum = 0.5;
    double sign = -1.0;
    for (int i = 1;; ++i)
    {
        const double term =
            sign * std::pow(q, static_cast<double>(i * i)) * std::cos(2.0 * i * c * halfBandPi / order);
        sum += term;
        sign = -sign;
        if (std::fabs(term) <= negligible)
            break;
    }
    return sum;
}
} // namespace

std::vector<double> designHalfBandCoefficients(double attenuationDb, double transitionWidth)
{
    // The width must lie strictly between 0 and 0.5: that keeps k and q between 0 and 1, as the
    // logarithm, the division by k and both series need.
    const double t = std::tan((1.0 - 2.0 * transitionWidth) * halfBandPi / 4.0);
    const double k = t * t;
    const double kk = std::pow(1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - kk) / (1.0 + kk);
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));

    double a = std::pow(10.0, -attenuationDb / 10.0);
    a = a / (1.0 - a);
    // For 60 dB and a width of 0.1, q is about 0.0204 and the quotient about 7.8, which rounds up
    // to 8, then to the odd order 9: four coefficients.
    int order = static_cast<int>(std::ceil(std::log(a * a / 16.0) / std::log(q)));
    if (order % 2 == 0)
        ++order;
    // Order 1 would leave no coefficients at all.
    if (order == 1)
        order = 3;

    const int count = (order - 1) / 2;
    std::vector<double> coefficients(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
    {
        const int c = j + 1;
        const double ratio = numeratorSum(q, order, c) / denominatorSum(q, order, c);
        const double w2 = ratio * ratio;
        // As w2 grows from 0 to k, x falls from 1 to 0 and the coefficient rises from 0 towards 1.
        const double x = std::sqrt((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
        coefficients[static_cast<size_t>(j)] = (1.0 - x) / (1.0 + x);
    }
    return coefficients;
}

} // namespace dsp
