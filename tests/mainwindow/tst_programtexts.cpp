// SPDX-License-Identifier: MIT
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "files/SystemError.h"
#include "mainwindow/ProgramTexts.h"

#include <QTest>

#include <cerrno>

using namespace vornet;

class ProgramTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readFailedMessage_data()
    {
        QTest::addColumn<QString>("formatName");
        QTest::addColumn<imaging::LoadStatus>("status");
        // The system's text for it comes with the status, and is the second line.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("ownReason"); // the program's own second line, if any
        using imaging::LoadStatus;
        QTest::newRow("jpg") << "jpg" << LoadStatus::Damaged << 0 << "Reading jpg file failed"
                             << "";
        QTest::newRow("pcx") << "pcx" << LoadStatus::Damaged << 0 << "Reading pcx file failed"
                             << "";
        QTest::newRow("no format known") << "" << LoadStatus::Damaged << 0 << "Reading file failed"
                                         << "";
        QTest::newRow("too large") << "jpg" << LoadStatus::TooLarge << 0 << "Reading jpg file failed"
                                   << "The picture is larger than 268 megapixels";
        QTest::newRow("too large, no format known")
            << "" << LoadStatus::TooLarge << 0 << "Reading file failed"
            << "The picture is larger than 268 megapixels";
        QTest::newRow("too many scans") << "jpg" << LoadStatus::TooManyScans << 0 << "Reading jpg file failed"
                                        << "too many scans";
        QTest::newRow("too large to decode")
            << "png" << LoadStatus::TooLargeToDecode << 0 << "Reading png file failed"
            << "too large to decode";
        QTest::newRow("refused") << "jpg" << LoadStatus::Unreadable << EACCES << "Reading jpg file failed"
                                 << "";
        QTest::newRow("i/o error") << "tif" << LoadStatus::Unreadable << EIO << "Reading tif file failed"
                                   << "";
        QTest::newRow("read failed part-way")
            << "jpg" << LoadStatus::ReadError << EIO << "Reading jpg file failed"
            << "";
        QTest::newRow("unreadable, nothing known")
            << "jpg" << LoadStatus::Unreadable << 0 << "Reading jpg file failed"
            << "";
    }
    void readFailedMessage()
    {
        QFETCH(QString, formatName);
        QFETCH(imaging::LoadStatus, status);
        QFETCH(int, error);
        QFETCH(QString, firstLine);
        QFETCH(QString, ownReason);
        const QString errorText = error != 0 ? files::systemErrorText(error) : QString();
        const QString reason = error != 0 ? errorText : ownReason;
        QCOMPARE(vornet::readFailedMessage(formatName, status, errorText),
            reason.isEmpty() ? firstLine : firstLine + QLatin1Char('\n') + reason);
    }
};

VORNET_TEST(ProgramTextsTest)
#include "tst_programtexts.moc"
