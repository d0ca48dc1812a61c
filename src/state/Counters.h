// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace vornet::state {

// Counted in this run only; zero at every start.
struct RunCounters
{
    qint32 SpaceSavedK = 0;
    qint32 RunKTransferred = 0;
    qint32 RunFilesTransferred = 0;
};

// Persisted under "Statistics". The two space totals hold values of the
// 6-byte real (see Real48.h): every stored value has been rounded to it.
struct LifetimeTotals
{
    qint32 TotalFilesDeleted = 0;
    long double TotalSpaceDeleted = 0.0L; // megabytes
    qint32 TotalFilesTransferred = 0;
    long double TotalSpaceTransferred = 0.0L; // megabytes
};

// One file deleted or filed in this run. The run's files, in the order they
// were counted, are what the save adds to the totals in the file as it is
// then, so that another instance's counts in the meantime are kept.
struct CountedFile
{
    enum class Kind { Deletion, Transfer };
    Kind kind;
    qint64 sizeBytes;
};

// The counters of deletions and filings and every text that shows one.
class Counters
{
public:
    explicit Counters(QChar decimalSeparator);

    void countDeletion(qint64 sizeBytes);
    void countTransfer(qint64 sizeBytes);

    const RunCounters &run() const { return mRun; }
    const LifetimeTotals &totals() const { return mTotals; }
    const QList<CountedFile> &counted() const { return mCounted; }
    // Totals read from the settings file; the space totals are rounded to the
    // 6-byte real as they are stored.
    void setTotals(const LifetimeTotals &totals);

    // Main window.
    QString spaceSavedText() const; // Label4
    QString kTransferredText() const; // Label6
    QString filesTransferredText() const; // Label7
    // Statistics box.
    QString filesDeletedText() const; // Label5
    QString mbDeletedText() const; // Label6
    QString totalFilesTransferredText() const; // Label7
    QString mbTransferredText() const; // Label8

    // trunc(size * 1/1024): 1023 bytes and -1 count 0.
    static qint64 kilobytes(qint64 sizeBytes);
    // size * 1/1048576, exact.
    static long double megabytes(qint64 sizeBytes);
    // A 32-bit signed addition that wraps, without undefined behaviour.
    static qint32 wrapAdd(qint32 a, qint64 b);
    // The totals with each file added in turn, just as counting it added it.
    static LifetimeTotals withCounted(LifetimeTotals totals, const QList<CountedFile> &files);

private:
    QChar mDecimalSeparator;
    RunCounters mRun;
    LifetimeTotals mTotals;
    QList<CountedFile> mCounted;
};

} // namespace vornet::state
