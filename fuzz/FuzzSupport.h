// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// What the fuzz targets share: one application object for the whole run (Qt's
// plugin loader and its caches are set up once, not per input), a scratch
// folder on a RAM disk where there is one, and the check that turns a broken
// promise into a finding.
namespace vornet::fuzz {

// Aborts with the promise that did not hold: libFuzzer (and the replay driver)
// report an abort as a crash and keep the input.
inline void require(bool holds, const char *promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

#define VORNET_FUZZ_REQUIRE(condition) ::vornet::fuzz::require((condition), #condition)

// The decoders warn about every damaged file; millions of inputs would drown
// the fuzzer's own report (and slow it down) in them.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// Made on the first call and kept until the process ends.
inline void ensureApplication(int *argc, char **argv)
{
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(quietMessages);
    // The arguments must outlive the application object.
    static int count = argc ? *argc : 0;
    static char **arguments = argv;
    static QCoreApplication *app = new QCoreApplication(count, arguments);
    (void)app;
}

// One folder for the whole run; files are overwritten input after input so
// that the file system is not filled.
inline const QString &scratchFolder()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QString base = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
        auto made = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vornet-fuzz-XXXXXX"));
        require(made->isValid(), "a scratch folder can be made");
        return made;
    }();
    static const QString path = dir->path();
    return path;
}

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// False when the scratch file could not be written (a full RAM disk): the
// input is then skipped rather than reported.
inline bool writeScratchFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

} // namespace vornet::fuzz
