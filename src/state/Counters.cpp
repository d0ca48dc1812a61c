// SPDX-License-Identifier: MIT
#include "Counters.h"

#include "Real48.h"
#include "RealFormat.h"

#include <cmath>

namespace vornet::state {

Counters::Counters(QChar decimalSeparator)
    : mDecimalSeparator(decimalSeparator)
{ }

qint64 Counters::kilobytes(qint64 sizeBytes)
{
    return qint64(std::trunc(static_cast<long double>(sizeBytes) * (1.0L / 1024.0L)));
}

long double Counters::megabytes(qint64 sizeBytes)
{
    return static_cast<long double>(sizeBytes) * (1.0L / 1048576.0L);
}

qint32 Counters::wrapAdd(qint32 a, qint64 b)
{
    // Unsigned arithmetic wraps by definition; the conversion back is modular in C++20.
    return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(static_cast<quint64>(b)));
}

void Counters::countDeletion(qint64 sizeBytes)
{
    mRun.SpaceSavedK = wrapAdd(mRun.SpaceSavedK, kilobytes(sizeBytes));
    mTotals.TotalSpaceDeleted = real48::round(mTotals.TotalSpaceDeleted + megabytes(sizeBytes));
    mTotals.TotalFilesDeleted = wrapAdd(mTotals.TotalFilesDeleted, 1);
}

void Counters::countTransfer(qint64 sizeBytes)
{
    mRun.RunKTransferred = wrapAdd(mRun.RunKTransferred, kilobytes(sizeBytes));
    mRun.RunFilesTransferred = wrapAdd(mRun.RunFilesTransferred, 1);
    mTotals.TotalSpaceTransferred = real48::round(mTotals.TotalSpaceTransferred + megabytes(sizeBytes));
    mTotals.TotalFilesTransferred = wrapAdd(mTotals.TotalFilesTransferred, 1);
}

void Counters::setTotals(const LifetimeTotals &totals)
{
    mTotals = totals;
    mTotals.TotalSpaceDeleted = real48::round(totals.TotalSpaceDeleted);
    mTotals.TotalSpaceTransferred = real48::round(totals.TotalSpaceTransferred);
}

QString Counters::spaceSavedText() const
{
    return QStringLiteral("Space saved: ") + formatGeneral(mRun.SpaceSavedK, mDecimalSeparator)
        + QStringLiteral(" k");
}

QString Counters::kTransferredText() const
{
    return QStringLiteral("K Transfered: ") + QString::number(mRun.RunKTransferred) + QStringLiteral(" k");
}

QString Counters::filesTransferredText() const
{
    return QStringLiteral("# Transfered: ") + QString::number(mRun.RunFilesTransferred);
}

QString Counters::filesDeletedText() const
{
    return QStringLiteral("Files deleted: ") + QString::number(mTotals.TotalFilesDeleted);
}

QString Counters::mbDeletedText() const
{
    return QStringLiteral("MB deleted  : ") + cut6(mTotals.TotalSpaceDeleted, mDecimalSeparator)
        + QStringLiteral(" MB");
}

QString Counters::totalFilesTransferredText() const
{
    return QStringLiteral("Files transfered: ") + QString::number(mTotals.TotalFilesTransferred);
}

QString Counters::mbTransferredText() const
{
    return QStringLiteral("MB transfered  : ") + cut6(mTotals.TotalSpaceTransferred, mDecimalSeparator)
        + QStringLiteral(" MB");
}

} // namespace vornet::state
