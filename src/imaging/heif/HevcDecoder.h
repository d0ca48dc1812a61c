// SPDX-License-Identifier: MIT
#pragma once

struct heif_context;

namespace vornet::imaging {

// libheif 1.15 decodes HEVC through libde265 on one thread of libde265's
// own. The same libde265 behind libheif's decoder-plugin interface, with
// several threads for a stream that can use them (x265 writes its rows for
// parallel decoding), registered for one context at a higher priority than
// the built-in one. The pictures are the same: it is the same decoder.
//
// A picture decoded on a thread inside a DecoderThreadsScope (the reader's
// own thread, where libheif decodes a picture that is not made of tiles)
// gets up to that many threads; a grid's tiles, which libheif decodes on
// its own tile threads side by side, get one each.
void useThreadedHevcDecoder(heif_context *context);

class DecoderThreadsScope
{
public:
    explicit DecoderThreadsScope(int threads);
    ~DecoderThreadsScope();
    DecoderThreadsScope(const DecoderThreadsScope &) = delete;
    DecoderThreadsScope &operator=(const DecoderThreadsScope &) = delete;

private:
    const int mOuter;
};

} // namespace vornet::imaging
