// SPDX-License-Identifier: MIT
// Arbitrary bytes through our HEIF reader (HEIC, HEIF; AVIF is fuzz_avif's),
// as the loader uses it: content detection, the stored size, the decoded size
// it announces, and a scaled decode (which may take the file's thumbnail),
// from a file-like device and from one that cannot seek. No crash, no hang,
// and a picture only of the size announced and within the allocation limit.
// The primary image's EXIF block too (of AVIF files as well), as capture
// times are read from it: within its limit, the device left where it was.
#include "PictureFuzzing.h"

#include "imaging/CaptureTime.h"
#include "imaging/DecodedSize.h"
#include "imaging/heif/HeifHandler.h"

#include <QImageReader>

using namespace vornet;

namespace {

constexpr int AllocationLimitMb = 256;

void readThrough(QIODevice *device, bool scaled)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return;
    const QByteArray format = reader.format();
    if (format != "heic" && format != "heif")
        return;
    (void)reader.size();
    fuzz::readChecked(
        reader, imaging::decodedSize(reader), scaled ? QSize(96, 72) : QSize(), AllocationLimitMb);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startPictureFuzzing(argc, argv, AllocationLimitMb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::throughEachDevice(data, size, readThrough);
    QByteArray bytes = fuzz::bytesOf(data, size);
    QBuffer buffer(&bytes);
    fuzz::require(buffer.open(QIODevice::ReadOnly), "a buffer opens");
    if (!imaging::HeifHandler::formatOf(&buffer).isEmpty()) {
        const QByteArray exif = imaging::HeifHandler::exifOf(&buffer);
        VORNET_FUZZ_REQUIRE(exif.size() <= imaging::HeifHandler::kMaxExifBytes);
        VORNET_FUZZ_REQUIRE(buffer.pos() == 0);
        (void)imaging::captureTimeFromExif(exif);
    }
    return 0;
}
