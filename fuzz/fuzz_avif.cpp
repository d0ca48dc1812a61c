// SPDX-License-Identifier: MIT
// Arbitrary bytes through our AVIF reader (libavif), as the loader uses it:
// content detection, the stored size (from libheif where libavif refuses the
// file for its size), the decoded size it announces (cropped and turned), and
// a decode whole and scaled, from a file-like device and from one that cannot
// seek. No crash, no hang, and a picture only of the size announced and
// within the allocation limit.
#include "PictureFuzzing.h"

#include "imaging/DecodedSize.h"

#include <QImageReader>

using namespace vornet;

namespace {

constexpr int AllocationLimitMb = 256;

void readThrough(QIODevice *device, bool scaled)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || reader.format() != "avif")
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
    return 0;
}
