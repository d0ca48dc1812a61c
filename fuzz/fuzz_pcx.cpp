// SPDX-License-Identifier: MIT
// Arbitrary bytes through our PCX reader, as QImageReader uses it: from a
// file-like device and from a device that cannot seek (where the 256-colour
// palette is searched for by reading on). No crash, no hang, and nothing
// allocated beyond the image allocation limit (the fuzz script runs this
// target with a malloc limit just above it).
#include "FuzzSupport.h"

#include "common/SequentialBytes.h"
#include "imaging/ImageFormats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace vornet;

namespace {

constexpr int AllocationLimitMb = 256;

void readThrough(QIODevice *device)
{
    QImageReader reader(device, "pcx");
    const QSize announced = reader.size();
    QImage image;
    const bool read = reader.read(&image);
    if (read) {
        VORNET_FUZZ_REQUIRE(!image.isNull());
        VORNET_FUZZ_REQUIRE(image.size() == announced);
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
    {
        QBuffer buffer(&bytes);
        fuzz::require(buffer.open(QIODevice::ReadOnly), "a buffer opens");
        readThrough(&buffer);
    }
    {
        test::SequentialBytes pipe(bytes);
        fuzz::require(pipe.open(QIODevice::ReadOnly), "a sequential device opens");
        readThrough(&pipe);
    }
    return 0;
}
