// SPDX-License-Identifier: MIT
// The preview's whole load path on arbitrary bytes: the file is written under
// a picture name (the first byte chooses which) and loaded as the main
// preview loads it, at 191 x 188, with format detection from the content,
// the header, the marker walk that counts a progressive JPEG's scans, the
// scaled decode and the EXIF orientation. No crash, no hang, and a picture
// that loads comes out at the size it is drawn at.
#include "FuzzSupport.h"

#include "imaging/DecodeBudget.h"
#include "imaging/ImageLoader.h"
#include "imaging/JpegMarkers.h"

#include <QBuffer>
#include <QImage>

#include <array>
#include <atomic>

using namespace vornet;

namespace {

constexpr std::array<const char *, 6> Suffixes = { "jpg", "gif", "bmp", "png", "tif", "pcx" };
const QSize ViewSize(191, 188);

// The percentage at which the progress callback asks the decoder to stop; above
// 100 it never does.
std::atomic<int> gStopAt { 101 };
std::atomic<int> gReports { 0 };
std::atomic<int> gLastReport { -1 };

bool onProgress(qint32 percent)
{
    fuzz::require(percent >= 0 && percent <= 100, "progress lies in 0..100");
    ++gReports;
    gLastReport = percent;
    return percent < gStopAt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::ensureApplication(argc, argc ? *argv : nullptr);
    return 0;
}

// The first byte: the name's suffix (bits 0..2, modulo 6), whether progress is
// reported (bit 3), a device pixel ratio of 2 (bit 4), and a stop at some
// percentage (bits 5..7: 0 never stops). The bytes after it are the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const char *suffix = Suffixes[(control & 7) % Suffixes.size()];
    const bool reportProgress = control & 8;
    const qreal ratio = (control & 16) ? 2.0 : 1.0;
    const int stopChoice = control >> 5;
    gStopAt = stopChoice == 0 ? 101 : (stopChoice - 1) * 20;
    gReports = 0;
    gLastReport = -1;

    const QString path = fuzz::scratchFolder() + QStringLiteral("/input.") + QLatin1String(suffix);
    const QByteArray file = fuzz::bytesOf(data + 1, size - 1);
    if (!fuzz::writeScratchFile(path, file))
        return 0;

    // The walk on its own: it stops counting past the limit, and only a
    // progressive JPEG has scans counted.
    QByteArray walked = file;
    QBuffer buffer(&walked);
    VORNET_FUZZ_REQUIRE(buffer.open(QIODevice::ReadOnly));
    const imaging::JpegLayout layout = imaging::walkJpegMarkers(buffer);
    VORNET_FUZZ_REQUIRE(layout.scans >= 0 && layout.scans <= imaging::kMaxJpegScans + 1);
    VORNET_FUZZ_REQUIRE(layout.scans == 0 || (layout.isJpeg && layout.progressive));
    VORNET_FUZZ_REQUIRE(layout.isJpeg || (layout.width == 0 && layout.height == 0 && !layout.progressive));

    const imaging::LoadResult result = imaging::loadImage(path, ViewSize, ratio,
        reportProgress ? imaging::ProgressCallback(onProgress) : imaging::ProgressCallback());
    VORNET_FUZZ_REQUIRE(result.info.fileSize == file.size());
    // Too many scans are never decoded; whatever was claimed is given back.
    VORNET_FUZZ_REQUIRE(!(layout.tooManyScans() && result.status == imaging::LoadStatus::Loaded));
    VORNET_FUZZ_REQUIRE(imaging::DecodeBudget::shared().bytesInUse() == 0);
    if (result.status == imaging::LoadStatus::Loaded) {
        VORNET_FUZZ_REQUIRE(!result.picture.isNull());
        // Fitted into the view: one side fills it, the other is not larger
        // than the longer side of the view.
        const int width = qRound(ViewSize.width() * ratio);
        const int height = qRound(ViewSize.height() * ratio);
        VORNET_FUZZ_REQUIRE(result.picture.width() == width || result.picture.height() == height);
        VORNET_FUZZ_REQUIRE(result.picture.width() <= width && result.picture.height() <= width);
        VORNET_FUZZ_REQUIRE(!result.formatName.isEmpty());
    }
    if (result.status == imaging::LoadStatus::Stopped)
        VORNET_FUZZ_REQUIRE(reportProgress && stopChoice != 0);
    // A decoding that reported anything ends with exactly 100.
    if (gReports > 0)
        VORNET_FUZZ_REQUIRE(gLastReport == 100);
    if (!reportProgress)
        VORNET_FUZZ_REQUIRE(gReports == 0);
    return 0;
}
