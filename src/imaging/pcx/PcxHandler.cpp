// SPDX-License-Identifier: MIT
#include "PcxHandler.h"

#include <QIODevice>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vornet::imaging {

namespace {

// Decodes a PCX picture in one forward pass. read() consumes the header and allocates the image;
// bytes then flow through a chunked input into a decoder that fills one scan line at a time, and
// each line is converted to the image's pixel format. The palette of an 8-bit indexed picture
// comes last, because it follows the picture data and the search depends on where the chunked
// input stopped. The header is cached and shared with option().
constexpr qint64 ChunkSize = 64 * 1024;
constexpr int PaletteMarker = 0x0c;
constexpr int PaletteBlockSize = 1 + 256 * 3;
// How far a device that cannot seek is read past the picture data in search
// of the 256-colour palette, so that an endless device cannot stall us.
constexpr qint64 MaxTrailerScan = 16 * 1024 * 1024;

enum class DecodeResult { Complete, Truncated };

// Hands out the device's bytes one at a time, refilling a buffer chunk by chunk.
class ChunkedInput
{
public:
    explicit ChunkedInput(QIODevice *device)
        : mDevice(device)
        , mBuffer(ChunkSize)
    { }

    // The next byte, or -1 when the device has nothing more.
    int next()
    {
        if (mPos == mFilled && !refill())
            return -1;
        // The bytes are unsigned, so 0xff comes out as 255 and cannot be mistaken for the -1 that
        // marks the end.
        return mBuffer[mPos++];
    }

    // Bytes fetched from the device but not handed out yet.
    QByteArrayView unread() const
    {
        // The view points into mBuffer and holds only until the next refill.
        return QByteArrayView(reinterpret_cast<const char *>(mBuffer.data()) + mPos, mFilled - mPos);
    }

    // The device position of the next byte next() would return.
    qint64 logicalPos() const { return mDevice->pos() - (mFilled - mPos); }

private:
    // Overwrites the buffer from its start, so it may run only once every fetched byte has been
    // handed out. The end of the device and a read error both leave the buffer empty.
    bool refill()
    {
        const qint64 got = mDevice->read(reinterpret_cast<char *>(mBuffer.data()), ChunkSize);
        mPos = 0;
        mFilled = got > 0 ? got : 0;
        return mFilled > 0;
    }

    QIODevice *mDevice;
    std::vector<quint8> mBuffer;
    qint64 mPos = 0;
    qint64 mFilled = 0;
};

// Unpacks the encoded stream into scan lines. A run may go on past the end
// of a line (some writers let it), so its remainder is kept for the next one.
class ScanLineDecoder
{
public:
    ScanLineDecoder(ChunkedInput &input, bool runLengthEncoded)
        : mInput(input)
        , mRunLengthEncoded(runLengthEncoded)
    { }

    DecodeResult fill(quint8 *line, qsizetype length)
    {
        qsizetype filled = 0;
        while (filled < length) {
            if (mRunLeft > 0) {
                // Clip the run to this line: with 3 bytes free and a run of 10, 3 are written now
                // and 7 stay for the next call.
                const qsizetype n = std::min<qsizetype>(mRunLeft, length - filled);
                std::memset(line + filled, mRunValue, size_t(n));
                filled += n;
                mRunLeft -= int(n);
                continue;
            }
            const int byte = mInput.next();
            if (byte < 0)
                return DecodeResult::Truncated;
            // Two set top bits mark a run: 0xc5 0x07 stands for five bytes of value 7. A literal
            // of 0xc0 or above can therefore only be stored as a run, such as 0xc1 0xf0. A count
            // of zero uses up its value byte and yields nothing.
            if (mRunLengthEncoded && (byte & 0xc0) == 0xc0) {
                const int value = mInput.next();
                if (value < 0)
                    return DecodeResult::Truncated;
                mRunLeft = byte & 0x3f;
                mRunValue = quint8(value);
            } else {
                line[filled++] = quint8(byte);
            }
        }
        return DecodeResult::Complete;
    }

private:
    ChunkedInput &mInput;
    bool mRunLengthEncoded;
    int mRunLeft = 0;
    quint8 mRunValue = 0;
};

// The planes of a line lie one after another, bpl bytes apart. The caller must have checked
// decodable(), which guarantees that bpl covers width pixels; without it these loops could read
// past the line.
void convertRow(const PcxHeader &header, const quint8 *line, uchar *out, int width)
{
    const int bpl = header.bytesPerLine();
    switch (header.layout()) {
    case PcxHeader::Layout::Monochrome:
        // Format_Mono also keeps the leftmost pixel in the highest bit, so the bytes need no
        // rearranging.
        std::memcpy(out, line, size_t((width + 7) / 8));
        break;
    case PcxHeader::Layout::Planar:
        for (int x = 0; x < width; ++x) {
            const int shift = 7 - (x & 7);
            int index = 0;
            // Plane 0 supplies the lowest bit of the index: bits 1, 0, 1 from planes 0 to 2 give
            // colour 5.
            for (int plane = 0; plane < header.planes(); ++plane)
                index |= ((line[plane * bpl + x / 8] >> shift) & 1) << plane;
            out[x] = uchar(index);
        }
        break;
    case PcxHeader::Layout::Packed: {
        const int bits = header.bitsPerPixel();
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. At 2 bits a pixel, x = 1 gives 8 - 2 *
            // 2 = 4, which picks bits 5 and 4.
            const int shift = 8 - bits * (x % perByte + 1);
            out[x] = uchar((line[x / perByte] >> shift) & mask);
        }
        break;
    }
    case PcxHeader::Layout::Indexed256:
        std::memcpy(out, line, size_t(width));
        break;
    case PcxHeader::Layout::Rgb: {
        auto *pixels = reinterpret_cast<QRgb *>(out);
        for (int x = 0; x < width; ++x)
            pixels[x] = qRgb(line[x], line[bpl + x], line[2 * bpl + x]);
        break;
    }
    case PcxHeader::Layout::Rgba: {
        auto *pixels = reinterpret_cast<QRgb *>(out);
        for (int x = 0; x < width; ++x)
            pixels[x] = qRgba(line[x], line[bpl + x], line[2 * bpl + x], line[3 * bpl + x]);
        break;
    }
    }
}

QVector<QRgb> greyRamp()
{
    QVector<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    return table;
}

QVector<QRgb> paletteFromBlock(QByteArrayView block)
{
    // A block that is short or lacks the marker is no palette, so the picture falls back to grey.
    if (block.size() != PaletteBlockSize || quint8(block[0]) != PaletteMarker)
        return greyRamp();
    QVector<QRgb> table;
    table.reserve(256);
    for (int i = 0; i < 256; ++i) {
        const int at = 1 + 3 * i;
        table.append(qRgb(quint8(block[at]), quint8(block[at + 1]), quint8(block[at + 2])));
    }
    return table;
}

// The 256-colour palette sits in the last 769 bytes of the file, behind the
// picture data, introduced by the marker byte 12; without it the picture is grey.
QVector<QRgb> readTrailingPalette(QIODevice *device, const ChunkedInput &input)
{
    if (!device->isSequential()) {
        // The bound is logicalPos() because the device itself may already stand up to a chunk
        // further on. A block that would overlap the decoded data, or a file too small to hold
        // one, gives grey.
        const qint64 at = device->size() - PaletteBlockSize;
        if (at < input.logicalPos() || !device->seek(at))
            return greyRamp();
        return paletteFromBlock(device->read(PaletteBlockSize));
    }
    // The end of a sequential device is found only by reading up to it, so a sliding tail is kept,
    // starting with the bytes that were fetched but not decoded.
    QByteArray tail = input.unread().toByteArray();
    char chunk[16 * 1024];
    qint64 scanned = 0;
    for (;;) {
        // Trimming at the top of the loop also covers the last chunk appended, so
        // paletteFromBlock() gets at most 769 bytes.
        if (tail.size() > PaletteBlockSize)
            tail.remove(0, tail.size() - PaletteBlockSize);
        const qint64 got = device->read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        scanned += got;
        if (scanned > MaxTrailerScan)
            return greyRamp();
        tail.append(chunk, got);
    }
    return paletteFromBlock(tail);
}

} // namespace

bool PcxHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("pcx");
    return true;
}

bool PcxHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    return PcxHeader::fromBytes(device->peek(PcxHeader::Size)).has_value();
}

const std::optional<PcxHeader> &PcxHandler::peekHeader() const
{
    // A failed look is remembered too, but a missing device is not, so a call after setDevice()
    // still tries.
    if (!mHeaderLooked && device()) {
        mHeaderLooked = true;
        mHeader = PcxHeader::fromBytes(device()->peek(PcxHeader::Size));
    }
    return mHeader;
}

bool PcxHandler::read(QImage *image)
{
    QIODevice *dev = device();
    if (!image || !dev)
        return false;
    // Decoding must start right behind the header, so this is a real read, not a peek. Storing the
    // result keeps option() from later peeking at picture data as if it were a header.
    mHeader = PcxHeader::fromBytes(dev->read(PcxHeader::Size));
    mHeaderLooked = true;
    if (!mHeader || !mHeader->decodable())
        return false;
    const PcxHeader &header = *mHeader;
    const QSize size = header.size();

    QImage result;
    if (!QImageIOHandler::allocateImage(size, header.imageFormat(), &result))
        return false;
    // Rows that are never decoded keep this fill. RGB32 expects an alpha byte of 0xff, hence
    // opaque black; for the other formats zero is index 0 or transparent black.
    result.fill(header.layout() == PcxHeader::Layout::Rgb ? 0xff000000u : 0u);
    if (header.layout() == PcxHeader::Layout::Monochrome)
        result.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    else if (header.layout() == PcxHeader::Layout::Planar || header.layout() == PcxHeader::Layout::Packed)
        result.setColorTable(header.headerColourTable());

    ChunkedInput input(dev);
    ScanLineDecoder decoder(input, header.isRunLengthEncoded());
    std::vector<quint8> line(size_t(header.bytesPerScanLine()));
    DecodeResult outcome = DecodeResult::Complete;
    for (int y = 0; y < size.height(); ++y) {
        outcome = decoder.fill(line.data(), qsizetype(line.size()));
        // A partly filled line is dropped, so only whole rows reach the image.
        if (outcome != DecodeResult::Complete)
            break;
        convertRow(header, line.data(), result.scanLine(y), size.width());
    }

    // When the data broke off early there is nothing behind it to search for a palette.
    if (header.layout() == PcxHeader::Layout::Indexed256)
        result.setColorTable(
            outcome == DecodeResult::Complete ? readTrailingPalette(dev, input) : greyRamp());
    *image = result;
    return outcome == DecodeResult::Complete;
}

QVariant PcxHandler::option(ImageOption option) const
{
    if (option != Size && option != ImageFormat)
        return {};
    const std::optional<PcxHeader> &header = peekHeader();
    if (!header)
        return {};
    if (option == Size) {
        const QSize size = header->size();
        return size.isValid() ? QVariant(size) : QVariant();
    }
    return QVariant(int(header->imageFormat()));
}

bool PcxHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat;
}

} // namespace vornet::imaging
