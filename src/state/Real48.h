// SPDX-License-Identifier: MIT
#pragma once

namespace vornet::state {

// The 6-byte real the lifetime totals are stored in: a sign, 39 stored
// fraction bits after a hidden leading bit (40 significant bits) and an 8-bit
// exponent. Every value stored into it is rounded to the nearest such value,
// a tie away from zero.
namespace real48 {

// Largest finite magnitude: (2 - 2^-39) * 2^126.
long double maxValue();

// Whether a value, once rounded, lies within the format's range.
bool fits(long double value);

// Rounds to 40 significant bits, a tie away from zero. Magnitudes below the
// smallest normal value become 0; magnitudes beyond the range saturate at
// maxValue() (the arithmetic never gets there in practice; this keeps it defined).
long double round(long double value);

} // namespace real48
} // namespace vornet::state
