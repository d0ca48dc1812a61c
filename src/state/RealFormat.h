// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace vornet::state {

// The general decimal format of the settings file and the counter texts:
// at most 15 significant digits, rounded; trailing zeros and a trailing
// separator dropped; fixed notation from 0.0001 up to 15 integer digits,
// otherwise "d.dddE-5" style scientific notation; 0 is "0".
QString formatGeneral(long double value, QChar decimalSeparator);

// Strict decimal conversion: an optional sign, digits with one optional
// separator (the given one, "." or ","), an optional exponent. No spaces, grouping,
// hexadecimal, infinities or NaN; nothing beyond the 6-byte real's range.
std::optional<long double> parseStrict(QStringView text, QChar decimalSeparator);

// The decimal separator of the user's locale.
QChar systemDecimalSeparator();

// The cut of the statistics box: the first 6 characters of the general text.
QString cut6(long double value, QChar decimalSeparator);

} // namespace vornet::state
