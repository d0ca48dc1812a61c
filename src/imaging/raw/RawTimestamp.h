// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

class QIODevice;

namespace vornet::imaging {

// The capture time LibRaw reads from the headers of the camera RAW file that
// device holds from its current position: imgdata.other.timestamp, whole
// seconds since the epoch as LibRaw makes them of the file's local date and
// time (with mktime, in this process's time zone). Nothing when LibRaw cannot
// read the headers or finds no time. Only the headers are read (no thumbnail,
// no sensor data); a random-access device is left where it was.
std::optional<qint64> rawTimestamp(QIODevice &device);

} // namespace vornet::imaging
