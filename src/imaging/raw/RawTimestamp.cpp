// SPDX-License-Identifier: MIT
#include "RawTimestamp.h"

#include "DeviceStream.h"

#include <QIODevice>

#include <libraw/libraw.h>

#include <memory>

namespace vornet::imaging {

namespace {

// LibRaw's default reports every damaged file on standard error.
void ignoreDataError(void *, const char *, const int) { }

} // namespace

std::optional<qint64> rawTimestamp(QIODevice &device)
{
    if (!device.isReadable())
        return std::nullopt;
    const qint64 origin = device.isSequential() ? 0 : device.pos();
    std::optional<qint64> found;
    {
        DeviceStream stream(&device);
        if (stream.valid()) {
            // The LibRaw object is far too large for a worker's stack.
            const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
            raw->set_dataerror_handler(&ignoreDataError, nullptr);
            if (raw->open_datastream(&stream) == LIBRAW_SUCCESS && raw->imgdata.other.timestamp > 0)
                found = qint64(raw->imgdata.other.timestamp);
        }
    }
    if (!device.isSequential())
        device.seek(origin);
    return found;
}

} // namespace vornet::imaging
