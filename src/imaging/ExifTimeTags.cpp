// SPDX-License-Identifier: MIT
#include "ExifTimeTags.h"

#include <QIODevice>
#include <QtEndian>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace vornet::imaging {

namespace {

constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kDateTimeOriginal = 0x9003;
constexpr quint16 kSubSecTimeOriginal = 0x9291;

constexpr quint16 kTypeByte = 1;
constexpr quint16 kTypeAscii = 2;
constexpr quint16 kTypeLong = 4;
constexpr quint16 kTypeUndefined = 7;
constexpr quint16 kTypeIfd = 13;

constexpr quint32 kHeaderBytes = 8;
constexpr quint32 kEntryBytes = 12;

// Where the bytes of a TIFF structure come from. Offsets count from its
// header, as the structure's own offsets do.
class TiffSource
{
public:
    explicit TiffSource(quint64 size)
        : mSize(size)
    { }
    virtual ~TiffSource() = default;

    // Copies the length bytes at offset; false, copying nothing, unless all
    // of them lie inside the structure.
    bool read(quint64 offset, char *out, quint32 length)
    {
        if (offset > mSize || length > mSize - offset)
            return false;
        return copy(offset, out, length);
    }

protected:
    virtual bool copy(quint64 offset, char *out, quint32 length) = 0;

private:
    const quint64 mSize;
};

class ByteSource : public TiffSource
{
public:
    explicit ByteSource(QByteArrayView bytes)
        : TiffSource(quint64(bytes.size()))
        , mBytes(bytes)
    { }

protected:
    bool copy(quint64 offset, char *out, quint32 length) override
    {
        if (length > 0)
            std::memcpy(out, mBytes.data() + offset, length);
        return true;
    }

private:
    QByteArrayView mBytes;
};

class DeviceSource : public TiffSource
{
public:
    DeviceSource(QIODevice &device, qint64 origin)
        : TiffSource(quint64(qMax<qint64>(0, device.size() - origin)))
        , mDevice(device)
        , mOrigin(origin)
    { }

protected:
    bool copy(quint64 offset, char *out, quint32 length) override
    {
        if (!mDevice.seek(mOrigin + qint64(offset)))
            return false;
        qint64 done = 0;
        while (done < qint64(length)) {
            const qint64 got = mDevice.read(out + done, qint64(length) - done);
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    }

private:
    QIODevice &mDevice;
    const qint64 mOrigin;
};

struct Entry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    std::array<char, 4> value {}; // the value itself when it fits, else its offset
};

class Parser
{
public:
    explicit Parser(TiffSource &source)
        : mSource(source)
    { }

    ExifTimeTags parse()
    {
        std::array<char, kHeaderBytes> header {};
        if (!mSource.read(0, header.data(), kHeaderBytes))
            return {};
        if (std::memcmp(header.data(), "II", 2) == 0)
            mLittle = true;
        else if (std::memcmp(header.data(), "MM", 2) == 0)
            mLittle = false;
        else
            return {};
        if (u16(header.data() + 2) != 42)
            return {};
        const quint32 first = u32(header.data() + 4);
        std::vector<Entry> ifd0;
        if (!readDirectory(first, ifd0))
            return {};

        ExifTimeTags fromExif;
        if (const Entry *pointer = find(ifd0, kExifPointer);
            pointer && (pointer->type == kTypeLong || pointer->type == kTypeIfd) && pointer->count == 1) {
            const quint32 at = u32(pointer->value.data());
            std::vector<Entry> exif;
            // Pointing back at IFD0 is a loop in the making, not an EXIF
            // directory.
            if (at != first && readDirectory(at, exif))
                fromExif = timeTags(exif);
        }
        // The date and its fraction are taken from one directory.
        return fromExif.dateTimeOriginal.isEmpty() ? timeTags(ifd0) : fromExif;
    }

private:
    quint16 u16(const char *bytes) const
    {
        return mLittle ? qFromLittleEndian<quint16>(bytes) : qFromBigEndian<quint16>(bytes);
    }
    quint32 u32(const char *bytes) const
    {
        return mLittle ? qFromLittleEndian<quint32>(bytes) : qFromBigEndian<quint32>(bytes);
    }

    bool readDirectory(quint32 offset, std::vector<Entry> &entries)
    {
        if (offset < kHeaderBytes)
            return false;
        std::array<char, 2> countBytes {};
        if (!mSource.read(offset, countBytes.data(), 2))
            return false;
        const quint32 count = u16(countBytes.data());
        if (count > quint32(kMaxTiffEntries))
            return false;
        std::vector<char> raw(size_t(count) * kEntryBytes);
        if (!mSource.read(quint64(offset) + 2, raw.data(), count * kEntryBytes))
            return false;
        entries.resize(count);
        for (quint32 i = 0; i < count; ++i) {
            const char *at = raw.data() + size_t(i) * kEntryBytes;
            Entry &entry = entries[i];
            entry.tag = u16(at);
            entry.type = u16(at + 2);
            entry.count = u32(at + 4);
            std::memcpy(entry.value.data(), at + 8, 4);
        }
        return true;
    }

    // The first entry of that tag: a later duplicate is not believed over it.
    static const Entry *find(const std::vector<Entry> &entries, quint16 tag)
    {
        for (const Entry &entry : entries) {
            if (entry.tag == tag)
                return &entry;
        }
        return nullptr;
    }

    QByteArray text(const Entry *entry)
    {
        if (!entry || entry->count == 0 || entry->count > quint32(kMaxTimeTagBytes))
            return {};
        // The text types, and the byte types some writers use for them.
        if (entry->type != kTypeAscii && entry->type != kTypeByte && entry->type != kTypeUndefined)
            return {};
        QByteArray bytes(qsizetype(entry->count), Qt::Uninitialized);
        if (entry->count <= 4)
            std::memcpy(bytes.data(), entry->value.data(), entry->count);
        else if (!mSource.read(u32(entry->value.data()), bytes.data(), entry->count))
            return {};
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        while (!bytes.isEmpty() && bytes.back() == ' ')
            bytes.chop(1);
        return bytes;
    }

    ExifTimeTags timeTags(const std::vector<Entry> &entries)
    {
        ExifTimeTags tags;
        tags.dateTimeOriginal = text(find(entries, kDateTimeOriginal));
        if (!tags.dateTimeOriginal.isEmpty())
            tags.subSecTimeOriginal = text(find(entries, kSubSecTimeOriginal));
        return tags;
    }

    TiffSource &mSource;
    bool mLittle = true;
};

} // namespace

ExifTimeTags readExifTimeTags(QByteArrayView tiff)
{
    ByteSource source(tiff);
    return Parser(source).parse();
}

ExifTimeTags readExifTimeTags(QIODevice &device)
{
    if (!device.isReadable())
        return {};
    if (device.isSequential()) {
        const QByteArray bytes = device.read(kMaxSequentialTiffBytes);
        return readExifTimeTags(QByteArrayView(bytes));
    }
    const qint64 origin = device.pos();
    DeviceSource source(device, origin);
    const ExifTimeTags tags = Parser(source).parse();
    device.seek(origin);
    return tags;
}

} // namespace vornet::imaging
