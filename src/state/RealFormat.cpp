// SPDX-License-Identifier: MIT
#include "RealFormat.h"

#include "Real48.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vornet::state {

namespace {
constexpr int SignificantDigits = 15;
}

QString formatGeneral(long double value, QChar decimalSeparator)
{
    if (value == 0.0L || std::isnan(value))
        return QStringLiteral("0");

    // 14 digits after the point round to 15 significant digits:
    // "d.ddddddddddddddde±x". Not printf: it writes the decimal separator of
    // the C library's numeric locale, which Qt sets from the user's at start.
    char buffer[64];
    const std::to_chars_result written = std::to_chars(
        buffer, buffer + sizeof buffer, value, std::chars_format::scientific, SignificantDigits - 1);
    const QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype ePos = text.indexOf(QLatin1Char('e'));
    QString digits = text.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    digits.remove(QLatin1Char('.'));
    const int exponent = text.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString out = negative ? QStringLiteral("-") : QString();
    if (exponent < -4 || exponent >= SignificantDigits) {
        out += digits[0];
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        out += QLatin1Char('E');
        if (exponent < 0)
            out += QLatin1Char('-');
        out += QString::number(std::abs(exponent));
    } else if (exponent >= 0) {
        const QString padded = digits.leftJustified(exponent + 1, QLatin1Char('0'));
        out += padded.left(exponent + 1);
        if (padded.size() > exponent + 1)
            out += decimalSeparator + padded.mid(exponent + 1);
    } else {
        out += QLatin1Char('0') + QString(decimalSeparator) + QString(-exponent - 1, QLatin1Char('0'))
            + digits;
    }
    return out;
}

std::optional<long double> parseStrict(QStringView text, QChar decimalSeparator)
{
    // Only ASCII digits, one separator, and the exponent letter may appear.
    // A file written under the other kind of locale has the other separator;
    // with no grouping in this format, either can only be the decimal one.
    QString normalised;
    normalised.reserve(text.size());
    for (const QChar c : text)
        normalised += (c == decimalSeparator || c == QLatin1Char(',')) ? QLatin1Char('.') : c;
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!pattern.match(normalised).hasMatch())
        return std::nullopt;

    const QByteArray latin = normalised.toLatin1();
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    if (*begin == '+')
        ++begin; // from_chars takes no plus sign
    long double value = 0.0L;
    const auto [ptr, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    if (!real48::fits(value))
        return std::nullopt;
    return value;
}

QChar systemDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QString cut6(long double value, QChar decimalSeparator)
{
    return formatGeneral(value, decimalSeparator).left(6);
}

} // namespace vornet::state
