// SPDX-License-Identifier: MIT
// Arbitrary bytes through the readers of capture times: as the TIFF
// structure of an EXIF block (from an allocation of exactly its length, so
// that any read past its end is a finding), through a random-access and a
// sequential device, and as a JPEG whose EXIF block the marker walk keeps.
// No crash, no hang; the texts stay within their limit; the device and the
// bytes give the same tags, and the device is left where it was.
#include "FuzzSupport.h"

#include "common/SequentialBytes.h"
#include "imaging/CaptureTime.h"
#include "imaging/ExifTimeTags.h"
#include "imaging/JpegMarkers.h"

#include <QBuffer>

#include <cstring>
#include <memory>

using namespace vornet;

namespace {

bool sameTags(const imaging::ExifTimeTags &a, const imaging::ExifTimeTags &b)
{
    return a.dateTimeOriginal == b.dateTimeOriginal && a.subSecTimeOriginal == b.subSecTimeOriginal;
}

// The tags of the structure, read from a copy of exactly its length.
imaging::ExifTimeTags tagsOfExactCopy(const char *data, qsizetype size)
{
    const auto copy = std::make_unique<char[]>(size_t(qMax<qsizetype>(size, 1)));
    if (size > 0)
        std::memcpy(copy.get(), data, size_t(size));
    const imaging::ExifTimeTags tags = imaging::readExifTimeTags(QByteArrayView(copy.get(), size));
    VORNET_FUZZ_REQUIRE(tags.dateTimeOriginal.size() <= imaging::kMaxTimeTagBytes);
    VORNET_FUZZ_REQUIRE(tags.subSecTimeOriginal.size() <= imaging::kMaxTimeTagBytes);
    VORNET_FUZZ_REQUIRE(!tags.dateTimeOriginal.contains('\0') && !tags.subSecTimeOriginal.contains('\0'));
    VORNET_FUZZ_REQUIRE(!tags.dateTimeOriginal.isEmpty() || tags.subSecTimeOriginal.isEmpty());
    const std::optional<imaging::CaptureTime> time = imaging::captureTimeFromTags(tags);
    if (time)
        VORNET_FUZZ_REQUIRE(time->source == imaging::CaptureTime::Source::Exif);
    return tags;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::ensureApplication(argc, argc ? *argv : nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = fuzz::bytesOf(data, size);
    const imaging::ExifTimeTags tags = tagsOfExactCopy(bytes.constData(), bytes.size());

    QBuffer buffer(&bytes);
    fuzz::require(buffer.open(QIODevice::ReadOnly), "a buffer opens");
    VORNET_FUZZ_REQUIRE(sameTags(imaging::readExifTimeTags(buffer), tags));
    VORNET_FUZZ_REQUIRE(buffer.pos() == 0);
    if (bytes.size() <= imaging::kMaxSequentialTiffBytes) {
        test::SequentialBytes pipe(bytes);
        fuzz::require(pipe.open(QIODevice::ReadOnly), "a sequential device opens");
        VORNET_FUZZ_REQUIRE(sameTags(imaging::readExifTimeTags(pipe), tags));
    }

    // The EXIF block lies within its APP1 segment.
    const imaging::JpegLayout layout = imaging::walkJpegMarkers(buffer);
    VORNET_FUZZ_REQUIRE(layout.exif.size() <= 0xffff - 2 - 6);
    VORNET_FUZZ_REQUIRE(layout.exif.isEmpty() || layout.isJpeg);
    const imaging::ExifTimeTags fromJpeg = tagsOfExactCopy(layout.exif.constData(), layout.exif.size());
    buffer.seek(0);
    VORNET_FUZZ_REQUIRE(imaging::readCaptureTime(buffer, u"jpg") == imaging::captureTimeFromTags(fromJpeg));
    VORNET_FUZZ_REQUIRE(buffer.pos() == 0);
    return 0;
}
