// SPDX-License-Identifier: MIT
// Arbitrary bytes through our HEIF reader (HEIC, HEIF, AVIF), as the loader
// uses it: content detection, the stored size, the decoded size it
// announces, and a scaled decode (which may take the file's thumbnail), from
// a file-like device and from one that cannot seek. No crash, no hang, and a
// picture only of the size announced and within the allocation limit.
#include "FuzzSupport.h"

#include "common/SequentialBytes.h"
#include "imaging/DecodedSize.h"
#include "imaging/ImageFormats.h"

#include <QBuffer>
#include <QImage>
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
    if (format != "heic" && format != "heif" && format != "avif")
        return;
    (void)reader.size();
    const QSize decoded = imaging::decodedSize(reader);
    if (scaled)
        reader.setScaledSize(QSize(96, 72));
    QImage image;
    const bool read = reader.read(&image);
    if (read) {
        VORNET_FUZZ_REQUIRE(!image.isNull());
        VORNET_FUZZ_REQUIRE(image.size() == (scaled ? QSize(96, 72) : decoded));
    }
    if (!image.isNull())
        VORNET_FUZZ_REQUIRE(image.sizeInBytes() <= qsizetype(AllocationLimitMb) * 1024 * 1024);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::ensureApplication(argc, argc ? *argv : nullptr);
    imaging::ensureImageFormats();
    QImageReader::setAllocationLimit(AllocationLimitMb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = fuzz::bytesOf(data, size);
    for (const bool scaled : { false, true }) {
        QBuffer buffer(&bytes);
        fuzz::require(buffer.open(QIODevice::ReadOnly), "a buffer opens");
        readThrough(&buffer, scaled);
    }
    {
        test::SequentialBytes pipe(bytes);
        fuzz::require(pipe.open(QIODevice::ReadOnly), "a sequential device opens");
        readThrough(&pipe, true);
    }
    return 0;
}
