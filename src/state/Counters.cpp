// SPDX-License-Identifier: MIT
#include "Counters.h"

#include "Real48.h"
#include "RealFormat.h"

#include <QCoreApplication>
#include <cmath>

namespace vornet::state {

// Keeps two sets of figures on deleted and transferred files: 32-bit run counters in whole
// kilobytes, and lifetime totals in megabytes at the precision of the 6-byte real. Counting a file
// updates the run counters, appends the file to mCounted and folds that one entry into mTotals
// through withCounted. A save can replay mCounted through the same function onto totals read
// afresh, so both paths round alike.
Counters::Counters(QChar decimalSeparator)
    : mDecimalSeparator(decimalSeparator)
{ }

qint64 Counters::kilobytes(qint64 sizeBytes)
{
    // The fraction is dropped per file, not per run: two files of 1023 bytes add 0, and 2047 bytes
    // count 1.
    return qint64(std::trunc(static_cast<long double>(sizeBytes) * (1.0L / 1024.0L)));
}

long double Counters::megabytes(qint64 sizeBytes)
{
    return static_cast<long double>(sizeBytes) * (1.0L / 1048576.0L);
}

// Only the low 32 bits of b take part: 2147483647 plus 1 gives -2147483648.
qint32 Counters::wrapAdd(qint32 a, qint64 b)
{
    // Unsigned arithmetic wraps by definition; the conversion back is modular in C++20.
    return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(static_cast<quint64>(b)));
}

LifetimeTotals Counters::withCounted(LifetimeTotals totals, const QList<CountedFile> &files)
{
    for (const CountedFile &file : files) {
        if (file.kind == CountedFile::Kind::Deletion) {
            // Rounding after every file makes the result depend on the order; summing the sizes
            // first could end in different last bits.
            totals.TotalSpaceDeleted = real48::round(totals.TotalSpaceDeleted + megabytes(file.sizeBytes));
            totals.TotalFilesDeleted = wrapAdd(totals.TotalFilesDeleted, 1);
        } else {
            totals.TotalSpaceTransferred
                = real48::round(totals.TotalSpaceTransferred + megabytes(file.sizeBytes));
            totals.TotalFilesTransferred = wrapAdd(totals.TotalFilesTransferred, 1);
        }
    }
    return totals;
}

void Counters::countDeletion(qint64 sizeBytes)
{
    mRun.SpaceSavedK = wrapAdd(mRun.SpaceSavedK, kilobytes(sizeBytes));
    mCounted.append({ CountedFile::Kind::Deletion, sizeBytes });
    // Only the newest entry is passed, since mTotals already includes the earlier ones.
    mTotals = withCounted(mTotals, { mCounted.back() });
}

void Counters::countTransfer(qint64 sizeBytes)
{
    mRun.RunKTransferred = wrapAdd(mRun.RunKTransferred, kilobytes(sizeBytes));
    mRun.RunFilesTransferred = wrapAdd(mRun.RunFilesTransferred, 1);
    mCounted.append({ CountedFile::Kind::Transfer, sizeBytes });
    mTotals = withCounted(mTotals, { mCounted.back() });
}

void Counters::setTotals(const LifetimeTotals &totals)
{
    // This replaces the totals but leaves mCounted and the run counters as they are.
    mTotals = totals;
    mTotals.TotalSpaceDeleted = real48::round(totals.TotalSpaceDeleted);
    mTotals.TotalSpaceTransferred = real48::round(totals.TotalSpaceTransferred);
}

QString Counters::spaceSavedText() const
{
    return QCoreApplication::translate("vornet::Counters", "Space saved: ")
        + formatGeneral(mRun.SpaceSavedK, mDecimalSeparator) + QStringLiteral(" k");
}

QString Counters::kTransferredText() const
{
    return QCoreApplication::translate("vornet::Counters", "K Transfered: ")
        + QString::number(mRun.RunKTransferred) + QStringLiteral(" k");
}

QString Counters::filesTransferredText() const
{
    return QCoreApplication::translate("vornet::Counters", "# Transfered: ")
        + QString::number(mRun.RunFilesTransferred);
}

QString Counters::filesDeletedText() const
{
    return QCoreApplication::translate("vornet::Counters", "Files deleted: ")
        + QString::number(mTotals.TotalFilesDeleted);
}

QString Counters::mbDeletedText() const
{
    return QCoreApplication::translate("vornet::Counters", "MB deleted  : ")
        + cut6(mTotals.TotalSpaceDeleted, mDecimalSeparator) + QStringLiteral(" MB");
}

QString Counters::totalFilesTransferredText() const
{
    return QCoreApplication::translate("vornet::Counters", "Files transfered: ")
        + QString::number(mTotals.TotalFilesTransferred);
}

QString Counters::mbTransferredText() const
{
    return QCoreApplication::translate("vornet::Counters", "MB transfered  : ")
        + cut6(mTotals.TotalSpaceTransferred, mDecimalSeparator) + QStringLiteral(" MB");
}

} // namespace vornet::state
