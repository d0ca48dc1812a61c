// SPDX-License-Identifier: MIT
#include "FileNames.h"

#include <algorithm>

namespace vornet::files {

namespace {

// Turns file names from bytes into UTF-16 strings and back without losing a byte, and makes a
// readable form for display. Decoding checks for a well-formed UTF-8 sequence at each position
// and, where there is none, stores a single byte as a lone low surrogate. Encoding undoes this by
// telling surrogate pairs from lone ones. Both directions and the display form must agree on the
// same escape range.
constexpr char16_t EscapeBase = 0xDC00;
constexpr char16_t FirstEscape = 0xDC80;
constexpr char16_t LastEscape = 0xDCFF;

bool continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at data[0..size), and its code
// point; 0 when none starts there (the table of well-formed byte sequences in
// the Unicode standard, chapter 3).
int wellFormed(const unsigned char *data, qsizetype size, char32_t *codePoint)
{
    const unsigned char lead = data[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; they end in
    // the last branch, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // shorter forms are overlong
        else if (lead == 0xED)
            high = 0x9F; // ED A0..BF would encode a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of the name is invalid and is not
    // read past.
    if (size < length || !continuation(data[1], low, high))
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!continuation(data[i]))
            return 0;
    }
    // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, and the value goes
    // from 0x2 over 0x82 to 0x20AC.
    char32_t value = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (data[i] & 0x3F);
    *codePoint = value;
    return length;
}

// Expects no surrogate: toFileName() deals with those before it calls this.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

QString fromFileName(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Most names and settings lines are ASCII, which decodes as it is.
    if (std::all_of(data, data + size, [](unsigned char byte) { return byte < 0x80; }))
        return QString::fromLatin1(bytes);
    QString name;
    name.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t codePoint;
        const int length = wellFormed(data + i, size - i, &codePoint);
        if (length == 0) {
            // Only bytes from 0x80 up can begin an invalid sequence.
            name.append(QChar(char16_t(EscapeBase + data[i])));
            // Goes on by one byte only, so the next one is judged afresh: E2 82 41 becomes U+DCE2,
            // U+DC82 and "A".
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            name.append(QChar(QChar::highSurrogate(codePoint)));
            name.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            name.append(QChar(char16_t(codePoint)));
        }
        i += length;
    }
    return name;
}

std::optional<QByteArray> toFileName(const QString &name)
{
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return name.toLatin1();
    QByteArray bytes;
    bytes.reserve(name.size());
    const char16_t *units = reinterpret_cast<const char16_t *>(name.utf16());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit)) {
            // Pairs come before escapes, since the low half of a real character can lie in the
            // escape range: U+1F480 is D83D DC80.
            if (i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                appendUtf8(bytes, QChar::surrogateToUcs4(unit, units[i + 1]));
                ++i;
                continue;
            }
            return std::nullopt;
        }
        if (QChar::isLowSurrogate(unit)) {
            // Below this range the unit would stand for an ASCII byte, which is never escaped;
            // above it, for no byte at all.
            if (unit < FirstEscape || unit > LastEscape)
                return std::nullopt;
            // U+DCE9 gives back the byte E9.
            bytes.append(char(unit - EscapeBase));
            continue;
        }
        appendUtf8(bytes, unit);
    }
    return bytes;
}

QString displayName(const QString &name)
{
    QString shown = name;
    // The non-const data() detaches the copy, so the caller's string keeps its escapes. Each
    // replacement is one unit for one, which leaves the length as it was.
    char16_t *units = reinterpret_cast<char16_t *>(shown.data());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t unit = units[i];
        // A low surrogate right after a high one is half of a real character.
        if (unit >= FirstEscape && unit <= LastEscape && !(i > 0 && QChar::isHighSurrogate(units[i - 1])))
            units[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace vornet::files
