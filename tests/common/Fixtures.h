// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vornet::test {

// Writes bytes to a file, failing the test (QVERIFY semantics are the caller's)
// by returning false when anything goes wrong.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Every name in a folder, hidden ones and dangling links included, straight
// from readdir so that nothing (a ".vornet-….part") can be filtered away; sorted.
QStringList allEntries(const QString &folder);

// Bytes that no encoder or file system can shrink or share, from a fixed seed.
QByteArray randomBytes(qsizetype size, quint32 seed);

// A picture with fine detail, so that encoders cannot make it trivially small.
QImage makeTestImage(int width, int height, quint32 seed = 1);

// Encodes img as format ("jpg", "png", "bmp", "gif", "tif") to path. A JPEG may
// be progressive. padToSize > 0 appends zero bytes after the encoded data
// (decoders ignore them) so that a file of an exact length can be made.
bool writeImage(const QString &path, const QImage &img, const char *format, bool progressive = false,
    qint64 padToSize = 0);

// Mounts a tmpfs of the given size on a fresh folder inside parent. Needs the
// right to mount (root in a namespace that allows it); isValid() says whether
// it worked so that the caller can skip cleanly.
class TmpfsMount
{
public:
    TmpfsMount(const QString &parent, qint64 sizeBytes, const QString &name = QStringLiteral("tmpfs"));
    // With mount options of its own ("size=4m,nr_inodes=2").
    TmpfsMount(const QString &parent, const QByteArray &options, const QString &name);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isValid() const { return mMounted; }
    QString path() const { return mPath; }
    QString error() const { return mError; }

private:
    QString mPath;
    QString mError;
    bool mMounted = false;
};

// A read-only bind mount of an existing folder onto a fresh folder in parent.
class ReadOnlyBindMount
{
public:
    ReadOnlyBindMount(
        const QString &source, const QString &parent, const QString &name = QStringLiteral("ro"));
    ~ReadOnlyBindMount();
    ReadOnlyBindMount(const ReadOnlyBindMount &) = delete;
    ReadOnlyBindMount &operator=(const ReadOnlyBindMount &) = delete;

    bool isValid() const { return mMounted; }
    QString path() const { return mPath; }
    QString error() const { return mError; }

private:
    QString mPath;
    QString mError;
    bool mMounted = false;
};

} // namespace vornet::test
