// SPDX-License-Identifier: MIT
// Arbitrary bytes through our camera RAW reader, as the loader uses it for a
// file with a RAW suffix: the stored size, the decoded size it announces, a
// scaled decode of a bitmap thumbnail and, for a JPEG preview, where it says
// the preview lies, from a file-like device and from one that cannot seek.
// Then the whole load path on the bytes as a DNG file, which hands a JPEG
// preview to the loader's JPEG decoding. No crash, no hang, a preview only
// within the file, and a picture only of the size announced and within the
// allocation limit.
#include "PictureFuzzing.h"

#include "imaging/DecodeBudget.h"
#include "imaging/DecodedSize.h"
#include "imaging/ImageLoader.h"

#include <QImageReader>

using namespace vornet;

namespace {

constexpr int AllocationLimitMb = 256;
const QSize ViewSize(191, 188);

void readThrough(QIODevice *device, bool scaled)
{
    QImageReader reader(device, "raw");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return;
    (void)reader.size();
    if (const std::optional<imaging::EmbeddedJpeg> jpeg = imaging::embeddedJpeg(reader)) {
        VORNET_FUZZ_REQUIRE(device->isSequential() || jpeg->offset + jpeg->length <= device->size());
        return;
    }
    fuzz::readChecked(
        reader, imaging::decodedSize(reader), scaled ? QSize(72, 96) : QSize(), AllocationLimitMb);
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

    const QString path = fuzz::scratchFolder() + QStringLiteral("/input.dng");
    if (!fuzz::writeScratchFile(path, fuzz::bytesOf(data, size)))
        return 0;
    const imaging::LoadResult result = imaging::loadImage(path, ViewSize, 1.0);
    VORNET_FUZZ_REQUIRE(imaging::DecodeBudget::shared().bytesInUse() == 0);
    VORNET_FUZZ_REQUIRE(result.formatName == QLatin1String("dng"));
    if (result.status == imaging::LoadStatus::Loaded) {
        VORNET_FUZZ_REQUIRE(!result.picture.isNull());
        VORNET_FUZZ_REQUIRE(
            result.picture.width() == ViewSize.width() || result.picture.height() == ViewSize.height());
        VORNET_FUZZ_REQUIRE(
            result.picture.width() <= ViewSize.width() && result.picture.height() <= ViewSize.width());
    }
    return 0;
}
