// SPDX-License-Identifier: MIT
// Arbitrary bytes through our WebP reader, as the loader uses it for a still
// WebP picture: the size and a scaled decode, from a file-like device and
// from one that cannot seek. No crash, no hang, and a picture only of the
// size asked for and within the allocation limit.
#include "PictureFuzzing.h"

#include "imaging/webp/WebpHandler.h"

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
    fuzz::readChecked(reader, announced, scaled ? QSize(96, 72) : QSize(), AllocationLimitMb);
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
    return 0;
}
