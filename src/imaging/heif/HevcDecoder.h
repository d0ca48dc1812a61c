// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

struct heif_context;

namespace libyuv {
struct YuvConstants;
}

namespace vornet::imaging {

// libheif 1.15 decodes HEVC through libde265 on one thread of libde265's
// own. The same libde265 behind libheif's decoder-plugin interface, with
// several threads for a stream that can use them (x265 writes its rows for
// parallel decoding), registered for one context at a higher priority than
// the built-in one. The pictures are the same: it is the same decoder.
void useThreadedHevcDecoder(heif_context *context);

// What the decoder did inside one DecoderScope, for the benchmarks.
struct DecoderTimes
{
    double streamMs = 0; // libde265's decoding, every picture of the scope's thread
    double colourMs = 0; // the conversion to RGB of the picture asked for
    bool converted = false;
};

// How the pictures decoded on this thread (the reader's own thread, where
// libheif decodes a picture that is not made of tiles) are decoded while the
// scope lasts. Nested scopes restore the outer one when they end.
//
// Each gets up to threads threads; a grid's tiles, which libheif decodes on
// its own tile threads side by side, get one each.
//
// libheif 1.15 converts every picture its decoder hands over to RGB 4:4:4 on
// one thread (a 4:2:0 asked of it is made again from that RGB), which for
// 24 megapixels takes as long as the threaded decoding itself. With a size
// and a matrix, the first picture of exactly that size decoded here, if it is
// 8-bit YCbCr, is converted by the decoder instead, by libyuv with that
// matrix on every core, and handed to libheif as RGB 4:4:4 planes: asked for
// RGB 4:4:4, libheif then converts nothing. The reader gives the size of the
// primary picture (its tiles differ) and only for a picture without alpha,
// so that neither a tile nor an alpha plane is taken for it; the matrix is
// the one libheif would use (the file's 'colr' nclx), one libyuv converts
// by within a few levels of libheif (HeifHandler.cpp).
class DecoderScope
{
public:
    explicit DecoderScope(int threads, DecoderTimes *times = nullptr);
    DecoderScope(
        int threads, QSize rgbSize, const libyuv::YuvConstants *matrix, DecoderTimes *times = nullptr);
    ~DecoderScope();
    DecoderScope(const DecoderScope &) = delete;
    DecoderScope &operator=(const DecoderScope &) = delete;

    int threads() const { return mThreads; }
    // Whether the next picture of width x height is to be converted here;
    // once it has been, no other is.
    const libyuv::YuvConstants *takeConversion(int width, int height);
    DecoderTimes *times() const { return mTimes; }

private:
    DecoderScope *const mOuter;
    const int mThreads;
    QSize mRgbSize;
    const libyuv::YuvConstants *mMatrix = nullptr;
    DecoderTimes *const mTimes;
};

} // namespace vornet::imaging
