// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <libraw/libraw_datastream.h>

namespace vornet::imaging {

// LibRaw's input over a QIODevice, so that no file name is ever handed to
// LibRaw (names need not be UTF-8, and the device counts what is read).
// LibRaw reads its headers a few bytes at a time, so small reads are served
// from a window of the file read ahead in one go.
//
// A device that cannot seek is read whole first. The device is not owned and
// must outlive the stream.
class DeviceStream : public LibRaw_abstract_datastream
{
public:
    explicit DeviceStream(QIODevice *device);

    int valid() override;
    int read(void *data, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override;
    INT64 size() override;
    int get_char() override;
    char *gets(char *text, int size) override;
    int scanf_one(const char *format, void *value) override;
    int eof() override;
    void *make_jas_stream() override;

    // Where the stream's byte 0 lies on the device.
    qint64 origin() const { return mOrigin; }

    // A read ended early because the file did (or the device failed).
    bool shortRead() const { return mShortRead; }
    void clearShortRead() { mShortRead = false; }

private:
    // Makes the window hold mPos, unless it lies at or after the end.
    bool fillWindow();
    qint64 readAt(qint64 pos, char *out, qint64 length);

    QIODevice *mDevice;
    qint64 mOrigin = 0;
    qint64 mSize = 0;
    qint64 mPos = 0;
    QByteArray mDrained;
    QByteArray mWindow;
    qint64 mWindowStart = 0;
    bool mValid = false;
    bool mShortRead = false;
};

} // namespace vornet::imaging
