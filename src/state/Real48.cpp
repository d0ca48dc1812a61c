// SPDX-License-Identifier: MIT
#include "Real48.h"

#include <cmath>

namespace vornet::state::real48 {

namespace {

constexpr int SignificantBits = 40;
// The smallest normal value is 2^-128.
const long double MinValue = std::ldexp(1.0L, -128);

// Nearest value with 40 significant bits; std::round takes a half away from
// zero, which is the format's tie rule.
long double roundMantissa(long double value)
{
    int exponent = 0;
    const long double mantissa = std::frexp(value, &exponent); // |mantissa| in [0.5, 1)
    return std::ldexp(std::round(std::ldexp(mantissa, SignificantBits)), exponent - SignificantBits);
}

} // namespace

long double maxValue()
{
    return std::ldexp(2.0L - std::ldexp(1.0L, -(SignificantBits - 1)), 126);
}

bool fits(long double value)
{
    return std::isfinite(value) && std::fabs(roundMantissa(value)) <= maxValue();
}

long double round(long double value)
{
    if (std::isnan(value) || value == 0.0L)
        return 0.0L;
    if (!fits(value))
        return std::copysign(maxValue(), value);
    const long double result = roundMantissa(value);
    return std::fabs(result) < MinValue ? 0.0L : result;
}

} // namespace vornet::state::real48
