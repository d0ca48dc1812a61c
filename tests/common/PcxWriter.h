// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <algorithm>

// Encodes pictures as ZSoft PCX files, so that tests can make every depth
// and layout the reader knows from an image built in code.
namespace vornet::test {

struct PcxWriteOptions
{
    int bitsPerPixel = 8; // per plane
    int planes = 1;
    int extraBytesPerLine = 0; // padding added to the shortest BytesPerLine
    bool runLengthEncoded = true;
    bool paletteBlock = true; // 8 bits, 1 plane: append the 0x0C marker and 768 colour bytes
    int xMin = 0;
    int yMin = 0;
    int version = 5;
};

inline void putWord(QByteArray &bytes, int offset, int value)
{
    bytes[offset] = char(value & 0xff);
    bytes[offset + 1] = char((value >> 8) & 0xff);
}

// The 128-byte header; Xmax and Ymax follow from the window's size.
inline QByteArray pcxHeader(int bitsPerPixel, int planes, int width, int height, int bytesPerLine,
    bool runLengthEncoded = true, const QVector<QRgb> &palette16 = {}, int xMin = 0, int yMin = 0,
    int version = 5)
{
    QByteArray header(128, '\0');
    header[0] = char(0x0a);
    header[1] = char(version);
    header[2] = char(runLengthEncoded ? 1 : 0);
    header[3] = char(bitsPerPixel);
    putWord(header, 4, xMin);
    putWord(header, 6, yMin);
    putWord(header, 8, xMin + width - 1);
    putWord(header, 10, yMin + height - 1);
    putWord(header, 12, 72);
    putWord(header, 14, 72);
    for (int i = 0; i < std::min<int>(16, int(palette16.size())); ++i) {
        header[16 + 3 * i] = char(qRed(palette16[i]));
        header[17 + 3 * i] = char(qGreen(palette16[i]));
        header[18 + 3 * i] = char(qBlue(palette16[i]));
    }
    header[65] = char(planes);
    putWord(header, 66, bytesPerLine);
    putWord(header, 68, 1);
    return header;
}

// Runs of up to 63 equal bytes become a count byte and the value; a single
// byte below 0xC0 stands for itself, one at or above it needs a count of 1.
inline QByteArray pcxRunLengthEncode(const QByteArray &line)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < line.size()) {
        qsizetype run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        const auto value = quint8(line[i]);
        if (run > 1 || value >= 0xc0)
            out.append(char(0xc0 | run));
        out.append(char(value));
        i += run;
    }
    return out;
}

inline int pcxBytesPerLine(int width, int bitsPerPixel, int extra)
{
    return (width * bitsPerPixel + 7) / 8 + extra;
}

// For layouts with a palette, image is Format_Indexed8 whose pixel values are
// the colour indices and whose colour table is written as the file's palette
// (in the header up to 16 colours, else behind the data). For 8 bits in 3 or
// 4 planes any image will do; its red, green, blue (and alpha) are stored.
inline QByteArray encodePcx(const QImage &image, const PcxWriteOptions &options)
{
    const int width = image.width();
    const int height = image.height();
    const int bits = options.bitsPerPixel;
    const int planes = options.planes;
    const int bpl = pcxBytesPerLine(width, bits, options.extraBytesPerLine);
    const bool direct = bits == 8 && planes >= 3;
    const QImage source
        = direct ? image.convertToFormat(planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32) : image;

    QByteArray out = pcxHeader(bits, planes, width, height, bpl, options.runLengthEncoded,
        source.colorTable(), options.xMin, options.yMin, options.version);
    for (int y = 0; y < height; ++y) {
        QByteArray line(qsizetype(bpl) * planes, '\0');
        for (int x = 0; x < width; ++x) {
            if (direct) {
                const QRgb pixel = source.pixel(x, y);
                const int channels[4] = { qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) };
                for (int plane = 0; plane < planes; ++plane)
                    line[plane * bpl + x] = char(channels[plane]);
                continue;
            }
            const int index = source.pixelIndex(x, y);
            if (bits == 8) {
                line[x] = char(index);
            } else if (bits == 1) {
                for (int plane = 0; plane < planes; ++plane) {
                    if ((index >> plane) & 1)
                        line[plane * bpl + x / 8]
                            = char(quint8(line[plane * bpl + x / 8]) | (0x80 >> (x % 8)));
                }
            } else {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                line[x / perByte] = char(quint8(line[x / perByte]) | (index << shift));
            }
        }
        out.append(options.runLengthEncoded ? pcxRunLengthEncode(line) : line);
    }
    if (bits == 8 && planes == 1 && options.paletteBlock) {
        out.append(char(0x0c));
        const QVector<QRgb> table = source.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb colour = i < table.size() ? table[i] : qRgb(0, 0, 0);
            out.append(char(qRed(colour)));
            out.append(char(qGreen(colour)));
            out.append(char(qBlue(colour)));
        }
    }
    return out;
}

} // namespace vornet::test
