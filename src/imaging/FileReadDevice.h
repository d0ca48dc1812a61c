// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace vornet::imaging {

// The open picture file as the decoders read it, or a stretch of it (the
// preview a camera RAW file holds): read-only, with pread at a position of its
// own, so that several of these may share one descriptor. A read that fails
// keeps the system's errno (an I/O error from a failing card), which QFile
// would turn into a text of its own.
class FileReadDevice : public QIODevice
{
public:
    // The bytes [offset, offset + length) of the file open on fd, the first
    // of them read as head (a marker a container leaves out or spoils).
    // Owns fd only when ownsDescriptor.
    FileReadDevice(int fd, bool ownsDescriptor, qint64 offset, qint64 length, QByteArray head = {});
    ~FileReadDevice() override;
    FileReadDevice(const FileReadDevice &) = delete;
    FileReadDevice &operator=(const FileReadDevice &) = delete;

    // Unbuffered, so that a read of the decoder reaches the file as asked.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return mLength; }
    bool seek(qint64 pos) override;

    int descriptor() const { return mFd; }
    // The errno of the first read that failed; 0 while none has.
    int readError() const { return mReadError; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    const int mFd;
    const bool mOwnsDescriptor;
    const qint64 mOffset;
    const qint64 mLength;
    const QByteArray mHead;
    qint64 mPos = 0;
    int mReadError = 0;
};

} // namespace vornet::imaging
