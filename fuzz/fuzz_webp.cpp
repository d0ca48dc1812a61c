// SPDX-License-Identifier: MIT
// Arbitrary bytes through our WebP reader, as the loader uses it for a still
// WebP picture: the size and a scaled decode, from a file-like device and
// from one that cannot seek. No crash, no hang, and a picture only of the
// size asked for and within the allocation limit.
#include "FuzzSupport.h"

#include "common/SequentialBytes.h"
#include "imaging/ImageFormats.h"
#include "imaging/webp/WebpHandler.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace vornet;

namespace {

constexpr int AllocationLimitMb = 256;

void readThrough(QIODevice *device, bool scaled)
{
    if (!imaging::WebpHandler::isStillWebp(device))
        return;
    QImageReader reader(device, "libwebp");
    reader.setAutoDetectImageFormat(false);
    const QSize announced = reader.size();
    if (scaled)
        reader.setScaledSize(QSize(96, 72));
    QImage image;
    const bool read = reader.read(&image);
    if (read) {
        VORNET_FUZZ_REQUIRE(!image.isNull());
        VORNET_FUZZ_REQUIRE(image.size() == (scaled ? QSize(96, 72) : announced));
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
