// SPDX-License-Identifier: MIT
// The real-number reader and writer of the settings file. Any text that reads
// as a number, once stored (rounded to the 6-byte real), is written as a text
// that reads back to the same stored value; and every value the 6-byte real
// can hold is written so that it reads back to itself.
#include "FuzzSupport.h"

#include "state/Real48.h"
#include "state/RealFormat.h"

#include <cmath>
#include <cstring>
#include <optional>

using namespace vornet;

namespace {

void textReadsBackToItsStoredValue(const QString &text, QChar separator)
{
    const std::optional<long double> parsed = state::parseStrict(text, separator);
    if (!parsed)
        return;
    VORNET_FUZZ_REQUIRE(std::isfinite(*parsed));
    const long double stored = state::real48::round(*parsed);
    const QString written = state::formatGeneral(stored, separator);
    const std::optional<long double> again = state::parseStrict(written, separator);
    VORNET_FUZZ_REQUIRE(again.has_value());
    VORNET_FUZZ_REQUIRE(state::real48::round(*again) == stored);
}

// A value made from the input's bytes: 64 bits of mantissa, a sign, and an
// exponent that reaches beyond the 6-byte real's range on both sides.
long double valueFrom(const uint8_t *data, size_t size)
{
    uint8_t raw[10] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    uint64_t mantissa = 0;
    std::memcpy(&mantissa, raw, sizeof mantissa);
    const int exponent = (int(raw[8]) | (int(raw[9] & 2) << 7)) - 250;
    const bool negative = raw[9] & 1;
    const long double value = std::ldexp((long double)mantissa, exponent - 63);
    return negative ? -value : value;
}

void storedValueReadsBackExactly(long double value, QChar separator)
{
    const long double stored = state::real48::round(value);
    VORNET_FUZZ_REQUIRE(std::isfinite(stored));
    VORNET_FUZZ_REQUIRE(state::real48::round(stored) == stored);
    const QString written = state::formatGeneral(stored, separator);
    const std::optional<long double> parsed = state::parseStrict(written, separator);
    VORNET_FUZZ_REQUIRE(parsed.has_value());
    VORNET_FUZZ_REQUIRE(state::real48::round(*parsed) == stored);
    // The statistics box shows the first six characters of the same text.
    VORNET_FUZZ_REQUIRE(state::cut6(stored, separator) == written.left(6));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QChar separator = size > 0 && (data[0] & 1) ? QLatin1Char(',') : QLatin1Char('.');
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    textReadsBackToItsStoredValue(text, separator);
    if (size > 1)
        textReadsBackToItsStoredValue(text.mid(1), separator);
    storedValueReadsBackExactly(valueFrom(data, size), separator);
    return 0;
}
