// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace vornet::imaging {

// More scans than this in a progressive JPEG are refused before decoding:
// every scan is a pass over the whole coefficient buffer, so a file that
// repeats one scan thousands of times keeps the decoder busy for minutes and
// still shows as a clean picture. libjpeg-turbo's own fuzzers stop at the
// same count; the libjpeg-turbo of Debian 12 has no such limit itself.
inline constexpr int kMaxJpegScans = 500;

// What the marker segments of a JPEG say before it is decoded.
struct JpegLayout
{
    bool isJpeg = false; // starts with a start-of-image marker
    bool progressive = false; // its frame header is SOF2 or SOF10
    // From the frame header; 0 when none was read.
    qint32 width = 0;
    qint32 height = 0;
    qint32 components = 0;
    // What libjpeg holds of a progressive file's coefficients while it
    // decodes: each component's blocks at its own sampling, 64 coefficients
    // of 2 bytes a block. 0 when the frame header did not tell.
    qint64 coefficientBytes = 0;
    // The start-of-scan markers of a progressive file, counted up to
    // kMaxJpegScans + 1; 0 for any other file.
    int scans = 0;
    // The TIFF structure of the first APP1 segment before the frame header
    // that is an EXIF block (what follows its "Exif" identifier), within the
    // segment's own bytes; empty when there was none. The capture time is read
    // from it (CaptureTime.h) without reading the file again.
    QByteArray exif;

    bool tooManyScans() const { return scans > kMaxJpegScans; }
};

// Walks the marker segments of the JPEG that device holds from its current
// position, reading forward only. Segment payloads (an EXIF thumbnail in
// APP1 among them, apart from keeping the first EXIF block) and entropy-coded
// data are skipped, FF00 and FFD0..FFD7
// in the data are no markers. Only a progressive file is walked past its
// frame header; the walk stops at the end of the image, at the end of the
// data, at anything libjpeg would reject anyway, or once the scans are too
// many. Leaves the device wherever it stopped.
//
// HeaderOnly stops at the frame header in every file: what comes before it
// (the EXIF block among them) is all a reader of the header needs, and the
// scans of a progressive file are most of it.
enum class JpegWalk { Scans, HeaderOnly };
JpegLayout walkJpegMarkers(QIODevice &device, JpegWalk walk = JpegWalk::Scans);

} // namespace vornet::imaging
