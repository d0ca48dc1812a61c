// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "state/Real48.h"
#include "state/RealFormat.h"

#include <QTest>

#include <cmath>

using namespace vornet::state;

// Checks how reals become text, how text is read back, and how a value is rounded to the 40
// significant bits of the 6-byte real. formatGeneral gives the full text, cut6 a short form of it,
// parseStrict goes the other way, and real48::round comes before the formatting wherever a stored
// value is meant. The slots share no state; their rows come from the _data slots. The declaration
// here lets long double be a column type, which the rounding rows need.
Q_DECLARE_METATYPE(long double)

class RealFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The text has at most 15 significant digits and no trailing zeros. Values from 0.0001 up to
    // below 1E15 are written in fixed notation, others with an E and an exponent that has neither
    // a plus sign nor padding.
    void formatGeneral_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "."
                              << "0";
        QTest::newRow("half") << 0.5 << "."
                              << "0.5";
        QTest::newRow("half, comma") << 0.5 << ","
                                     << "0,5";
        QTest::newRow("integer") << 3.0 << "."
                                 << "3";
        QTest::newRow("negative") << -2.25 << "."
                                  << "-2.25";
        QTest::newRow("exact quarter") << 1234567.25 << "."
                                       << "1234567.25";
        QTest::newRow("smallest fixed") << 0.0001 << "."
                                        << "0.0001";
        // Just under the limit of 0.0001 the notation changes, though the fixed form would be
        // short as well.
        QTest::newRow("below fixed") << 0.00009999 << "."
                                     << "9.999E-5";
        QTest::newRow("100 bytes in MB") << 100.0 / 1048576.0 << "."
                                         << "9.5367431640625E-5";
        QTest::newRow("tiny, no fraction") << 1e-10 << "."
                                           << "1E-10";
        QTest::newRow("15 integer digits") << 999999999999999.0 << "."
                                           << "999999999999999";
        // One more than the row above needs a sixteenth integer digit, which 15 significant digits
        // cannot give, so the exponent form takes over.
        QTest::newRow("16 integer digits") << 1e15 << "."
                                           << "1E15";
        QTest::newRow("large with fraction") << 1.5e20 << ","
                                             << "1,5E20";
        QTest::newRow("rounds to 15 digits") << 123456789012345.6 << "."
                                             << "123456789012346";
        QTest::newRow("rounding carries into fixed") << 0.000099999999999999999 << "."
                                                     << "0.0001";
        // The zero before the separator is not a significant digit, so 15 digits follow it, the
        // last one rounded up.
        QTest::newRow("fraction rounded") << 2.0 / 3.0 << "."
                                          << "0.666666666666667";
    }
    void formatGeneral()
    {
        QFETCH(double, value);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        // The full name is needed: inside the class, formatGeneral alone means the slot. The
        // separator must not be empty, as front() needs a character.
        QCOMPARE(vornet::state::formatGeneral(value, separator.front()), expected);
    }

    // The program takes on the user's locale at start; its numeric part
    // must not put a separator of its own into the text.
    void formatGeneralUnderACommaLocale_data() { formatGeneral_data(); }
    void formatGeneralUnderACommaLocale()
    {
        QFETCH(double, value);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        // The object needs a name: a temporary would be gone before the comparison below. The
        // expected texts are the same as without the locale.
        vornet::test::CommaNumericLocale comma;
        if (!comma.isValid())
            QSKIP(qPrintable(comma.error()));
        QCOMPARE(vornet::state::formatGeneral(value, separator.front()), expected);
    }

    // Rows marked false must give no value; their 0.0 only fills the column. A dot and a comma are
    // both read as the decimal separator, whichever one is passed in.
    void parseStrict_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << "0"
                              << "." << true << 0.0;
        QTest::newRow("half") << "0.5"
                              << "." << true << 0.5;
        QTest::newRow("locale comma") << "0,5"
                                      << "," << true << 0.5;
        QTest::newRow("dot in comma locale") << "0.5"
                                             << "," << true << 0.5;
        QTest::newRow("comma in dot locale") << "0,5"
                                             << "." << true << 0.5;
        QTest::newRow("leading separator") << ".25"
                                           << "." << true << 0.25;
        QTest::newRow("trailing separator") << "5."
                                            << "." << true << 5.0;
        QTest::newRow("signs") << "-1.5"
                               << "." << true << -1.5;
        QTest::newRow("plus") << "+2"
                              << "." << true << 2.0;
        QTest::newRow("scientific") << "9.5367431640625E-5"
                                    << "." << true << 100.0 / 1048576.0;
        QTest::newRow("lower e") << "1e3"
                                 << "." << true << 1000.0;
        // From here come forms that strtold would take in whole or in part, such as leading
        // spaces, hex, inf and nan; parseStrict refuses the whole text instead.
        QTest::newRow("leading space") << " 1"
                                       << "." << false << 0.0;
        QTest::newRow("trailing space") << "1 "
                                        << "." << false << 0.0;
        // A comma counts as a decimal separator, never as grouping, so this text has two
        // separators and is refused.
        QTest::newRow("grouping") << "1,000.5"
                                  << "." << false << 0.0;
        QTest::newRow("hex") << "0x10"
                             << "." << false << 0.0;
        QTest::newRow("inf") << "inf"
                             << "." << false << 0.0;
        QTest::newRow("nan") << "nan"
                             << "." << false << 0.0;
        QTest::newRow("empty") << ""
                               << "." << false << 0.0;
        QTest::newRow("two separators") << "1.2.3"
                                        << "." << false << 0.0;
        QTest::newRow("exponent only") << "E5"
                                       << "." << false << 0.0;
        // The limit is that of the 6-byte real, just under 2^127 or about 1.7E38. So 1E39 is
        // refused and 1E38 is taken, though a long double may hold both.
        QTest::newRow("beyond the range") << "1E39"
                                          << "." << false << 0.0;
        QTest::newRow("within the range") << "1E38"
                                          << "." << true << 1e38;
        QTest::newRow("huge exponent") << "1E99999"
                                       << "." << false << 0.0;
    }
    void parseStrict()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(bool, valid);
        QFETCH(double, expected);
        const std::optional<long double> value = vornet::state::parseStrict(text, separator.front());
        // Tells a refused text from a valid zero. A mismatch ends the slot here, so the value
        // below is read only when there is one.
        QCOMPARE(value.has_value(), valid);
        if (valid)
            QCOMPARE(double(*value), expected);
    }

    void real48Rounding_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<long double>("expected");
        // With 40 significant bits, one before the point and 39 after it, neighbours between 1 and
        // 2 lie 2^-39 apart.
        const long double ulp = std::ldexp(1.0L, -39); // one unit of the last place at 1.0
        // Small enough to leave a tie only just, yet still kept beside 1.0 by a long double with a
        // 64-bit mantissa. A double would lose it, and the rows beside the tie would become the
        // tie itself.
        const long double tiny = std::ldexp(1.0L, -60);
        QTest::newRow("exact") << 1.0L << 1.0L;
        // 1 + 2^-40 lies midway between 1 and 1 + 2^-39. Rounding half to even would give 1.0, so
        // this row tells the two rules apart.
        QTest::newRow("tie away from zero") << 1.0L + ulp / 2 << 1.0L + ulp;
        QTest::newRow("just below the tie") << 1.0L + ulp / 2 - tiny << 1.0L;
        QTest::newRow("just above the tie") << 1.0L + ulp / 2 + tiny << 1.0L + ulp;
        QTest::newRow("tie at an odd last bit") << 1.0L + ulp * 1.5L << 1.0L + 2 * ulp;
        QTest::newRow("negative tie") << -(1.0L + ulp / 2) << -(1.0L + ulp);
        QTest::newRow("negative below the tie") << -(1.0L + ulp / 2 - tiny) << -1.0L;
        // The value lies midway between 2 - 2^-39 and 2. Rounding up overflows the mantissa, so
        // the exponent has to grow by one.
        QTest::newRow("carry into the exponent") << 2.0L - ulp / 2 << 2.0L;
        QTest::newRow("one tenth") << 0.1L << 0x1.999999999ap-4L; // 0xCCCCCCCCCD / 2^43
        // Below 2^-128 there is no smaller step to fall to, and 2^-130 becomes zero.
        QTest::newRow("below the smallest") << std::ldexp(1.0L, -130) << 0.0L;
        QTest::newRow("smallest") << std::ldexp(1.0L, -128) << std::ldexp(1.0L, -128);
        // Rounding gives the largest real, 2^127 - 2^87, with no infinity and no error, whereas
        // parseStrict refuses a text beyond the range.
        QTest::newRow("beyond the largest saturates") << std::ldexp(1.0L, 130) << 0x1.fffffffffep126L;
    }
    void real48Rounding()
    {
        QFETCH(long double, value);
        QFETCH(long double, expected);
        // The comparison is exact, on long double. The message prints doubles, in which the
        // positive tie and the values just beside it look the same.
        QVERIFY2(real48::round(value) == expected,
            qPrintable(QStringLiteral("%1 became %2, expected %3")
                           .arg(double(value), 0, 'g', 20)
                           .arg(double(real48::round(value)), 0, 'g', 20)
                           .arg(double(expected), 0, 'g', 20)));
    }

    void oneTenthIsWrittenAsTheRealHoldsIt()
    {
        // The nearest real lies about 2.3E-14 above 0.1. Forty bits hold some 12 decimal digits,
        // so 15 digits make the difference visible.
        QCOMPARE(vornet::state::formatGeneral(real48::round(0.1L), QLatin1Char('.')),
            QStringLiteral("0.100000000000023"));
        // 1234567.25 needs only 23 bits, 21 before the point and 2 after it, so the real holds it
        // exactly.
        QCOMPARE(vornet::state::formatGeneral(real48::round(1234567.25L), QLatin1Char('.')),
            QStringLiteral("1234567.25"));
    }

    void cut6_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("large") << 1234567.25 << "123456";
        // The text is cut, not rounded: rounding to the same length would give 12.346.
        QTest::newRow("fraction") << 12.3456789 << "12.345";
        QTest::newRow("zero") << 0.0 << "0";
        // The cut falls before the E, so the exponent is not in the result.
        QTest::newRow("scientific") << 100.0 / 1048576.0 << "9.5367";
        QTest::newRow("short") << 1.5 << "1.5";
    }
    void cut6()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        // The value is rounded to the 6-byte real first, as the stored totals are, and cut6 then
        // works on what is left.
        QCOMPARE(vornet::state::cut6(real48::round(value), QLatin1Char('.')), expected);
    }
};

VORNET_TEST(RealFormatTest)
#include "tst_realformat.moc"
