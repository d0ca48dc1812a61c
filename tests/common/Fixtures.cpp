// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <sys/mount.h>

namespace vornet::test {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList allEntries(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {QStringLiteral("<cannot list %1>").arg(folder)};
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(rng.bounded(256u));
    return bytes;
}

QImage makeTestImage(int width, int height, quint32 seed)
{
    QImage img(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(rng.bounded(64u));
            line[x] = qRgb((x * 255 / qMax(1, width - 1) + noise) & 0xff,
                (y * 255 / qMax(1, height - 1) + noise) & 0xff, ((x ^ y) + noise) & 0xff);
        }
    }
    return img;
}

bool writeImage(
    const QString &path, const QImage &img, const char *format, bool progressive, qint64 padToSize)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (progressive)
        writer.setProgressiveScanWrite(true);
    if (qstrcmp(format, "jpg") == 0 || qstrcmp(format, "jpeg") == 0)
        writer.setQuality(90);
    if (!writer.write(img))
        return false;
    buffer.close();
    if (padToSize > 0) {
        if (data.size() > padToSize)
            return false;
        data.append(QByteArray(int(padToSize - data.size()), '\0'));
    }
    return writeFile(path, data);
}

TmpfsMount::TmpfsMount(const QString &parent, qint64 sizeBytes, const QString &name)
    : TmpfsMount(parent, "size=" + QByteArray::number(sizeBytes), name)
{
}

TmpfsMount::TmpfsMount(const QString &parent, const QByteArray &options, const QString &name)
    : mPath(QDir(parent).filePath(name))
{
    if (!QDir().mkpath(mPath)) {
        mError = QStringLiteral("cannot create %1").arg(mPath);
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(mPath).constData(), "tmpfs", 0, options.constData()) != 0) {
        mError = QStringLiteral("mount tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mMounted = true;
}

TmpfsMount::~TmpfsMount()
{
    if (mMounted)
        ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH);
}

ReadOnlyBindMount::ReadOnlyBindMount(const QString &source, const QString &parent, const QString &name)
    : mPath(QDir(parent).filePath(name))
{
    if (!QDir().mkpath(mPath)) {
        mError = QStringLiteral("cannot create %1").arg(mPath);
        return;
    }
    const QByteArray target = QFile::encodeName(mPath);
    if (::mount(QFile::encodeName(source).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        mError = QStringLiteral("bind mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mMounted = true;
    if (::mount(nullptr, target.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        mError = QStringLiteral("read-only remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::umount2(target.constData(), MNT_DETACH);
        mMounted = false;
    }
}

ReadOnlyBindMount::~ReadOnlyBindMount()
{
    if (mMounted)
        ::umount2(QFile::encodeName(mPath).constData(), MNT_DETACH);
}

} // namespace vornet::test
