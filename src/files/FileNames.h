// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vornet::files {

// Linux file names are bytes, and not every byte string is UTF-8. Qt's own
// decoding turns each invalid byte into U+FFFD, so that two different files
// can get one name and neither can be opened again. These two functions map
// any bytes to a string and back without loss: valid UTF-8 is decoded as
// usual, and each byte of an invalid sequence becomes the lone surrogate
// U+DC80 + byte (as Python's "surrogateescape" does). Such strings must never
// reach QFile, QFileInfo, QDir, QString::toUtf8() or QFile::encodeName(),
// which would damage them: the file layer opens files with the bytes.

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF; everything else is escaped byte by byte.
QString fromFileName(const QByteArray &bytes);

// The bytes a string from fromFileName() came from: U+DC80..U+DCFF become the
// single byte again, everything else UTF-8. Any other unpaired surrogate
// names no file: nullopt.
std::optional<QByteArray> toFileName(const QString &name);

// The text to show for a name or path: each escaped byte shows as U+FFFD.
// Never for finding, sorting or comparing files: two different names may
// look alike here.
QString displayName(const QString &name);

} // namespace vornet::files
