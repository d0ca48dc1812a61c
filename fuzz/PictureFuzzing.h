// SPDX-License-Identifier: MIT
#pragma once

#include "FuzzSupport.h"

#include "common/SequentialBytes.h"
#include "imaging/ImageFormats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>

// What the targets of our picture readers share: each input is read from a
// file-like device, whole and scaled, and from a device that cannot seek.
namespace vornet::fuzz {

// The one-time set-up of a target: the application, our readers, and the
// allocation limit every picture must stay within.
inline void startPictureFuzzing(int *argc, char ***argv, int allocationLimitMb)
{
    ensureApplication(argc, argc ? *argv : nullptr);
    imaging::ensureImageFormats();
    QImageReader::setAllocationLimit(allocationLimitMb);
}

// Decodes at scaled (when valid) as the loader does; a picture that reads is
// of the size asked for, or of `announced` without one, and within the limit.
inline void readChecked(QImageReader &reader, QSize announced, QSize scaled, int allocationLimitMb)
{
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    QImage image;
    const bool read = reader.read(&image);
    if (read) {
        VORNET_FUZZ_REQUIRE(!image.isNull());
        VORNET_FUZZ_REQUIRE(image.size() == (scaled.isValid() ? scaled : announced));
    }
    if (!image.isNull())
        VORNET_FUZZ_REQUIRE(image.sizeInBytes() <= qsizetype(allocationLimitMb) * 1024 * 1024);
}

// readThrough(device, scaled) over a buffer, unscaled and scaled, and over a
// sequential device, scaled.
template <class ReadThrough> void throughEachDevice(const uint8_t *data, size_t size, ReadThrough readThrough)
{
    QByteArray bytes = bytesOf(data, size);
    for (const bool scaled : { false, true }) {
        QBuffer buffer(&bytes);
        require(buffer.open(QIODevice::ReadOnly), "a buffer opens");
        readThrough(&buffer, scaled);
    }
    test::SequentialBytes pipe(bytes);
    require(pipe.open(QIODevice::ReadOnly), "a sequential device opens");
    readThrough(&pipe, true);
}

} // namespace vornet::fuzz
